// The merchant icon generator: file names, manifest, tiles (decoded with
// Debian's dwebp to check every pixel) and the up-to-date stamp.
//
//   node --test scripts/
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';

import { MERCHANT_PATTERNS, generateInitials } from '../src/app/shared/merchant-icon/merchant-table.mjs';
import {
  DEFAULT_MERCHANTS,
  buildManifest,
  generateMerchantIcons,
  iconFileName,
  inkFor,
  listedMerchants,
  tileNames,
} from './merchant-icons.mjs';
import { TILE_SIZE, missingGlyphs, renderTile } from './tile-render.mjs';
import { encodeWebp } from './webp-encode.mjs';

const scratch = mkdtempSync(join(tmpdir(), 'merchant-icons-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

/** The pixels of a WebP file as [r, g, b] rows, decoded by dwebp. */
function decode(webp) {
  const file = join(scratch, `decode-${Math.random().toString(36).slice(2)}.webp`);
  writeFileSync(file, webp);
  const ppm = execFileSync('dwebp', ['-quiet', file, '-ppm', '-o', '-']);
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.toString('latin1', 0, 32));
  assert.ok(header, 'dwebp wrote a PPM');
  const [width, height] = [Number(header[1]), Number(header[2])];
  const data = ppm.subarray(header[0].length);
  return { width, height, pixel: (x, y) => [...data.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)] };
}

describe('iconFileName', () => {
  const cases = [
    ['1password.com', '1password_com.webp'],
    ['verizon.com/fios', 'verizon_com_fios.webp'],
    ['fi.google.com', 'fi_google_com.webp'],
    ['t-mobile.com', 't-mobile_com.webp'],
    ['host:8080/x', 'host_8080_x.webp'],
    // Four keys share the file of another key.
    ['amazon.com/prime', 'prime_amazon_com.webp'],
    ['amazon.com/fresh', 'fresh_amazon_com.webp'],
    ['bayareafastrak.org', 'bayareafastrak_com.webp'],
    ['facebook.com/ads', 'facebook_com.webp'],
  ];
  for (const [key, file] of cases) it(`names ${key} ${file}`, () => assert.equal(iconFileName(key), file));
});

describe('listedMerchants', () => {
  it('reads the domain and the shown name, skipping comments, blanks and merchants without a domain', () => {
    const text = [
      '# a comment',
      '',
      '{"name": "Disney Plus", "display": "Disney+", "domain": "DisneyPlus.com "}',
      '{"name": "Corner Shop"}',
      '{"name": "Netflix", "domain": "netflix.com"}',
    ].join('\n');
    assert.deepEqual(listedMerchants(text), [
      { domain: 'disneyplus.com', name: 'Disney+' },
      { domain: 'netflix.com', name: 'Netflix' },
    ]);
  });

  it('names the line it cannot read', () => {
    assert.throws(() => listedMerchants('# x\n{"name": "A"}\n{"name": ', 'list.jsonl'), /^Error: list\.jsonl:3: /);
  });
});

describe('the manifest of the real merchant list', () => {
  const listed = listedMerchants(readFileSync(DEFAULT_MERCHANTS, 'utf8'));
  const names = tileNames(listed);
  const manifest = buildManifest(names.keys());

  it('holds every key of the well-known merchants, with the name the page shows for them', () => {
    for (const row of MERCHANT_PATTERNS.filter((r) => r.key !== '')) {
      assert.ok(Object.hasOwn(manifest, row.key), row.key);
    }
    assert.equal(names.get('amazon.com'), 'Amazon');
    assert.equal(names.get('amazon.com/prime'), 'Amazon Prime');
    assert.equal(names.get('disneyplus.com'), 'Disney+');
  });

  it('holds every domain of the merchant list and nothing else', () => {
    const expected = new Set([...listed.map((m) => m.domain), ...MERCHANT_PATTERNS.map((r) => r.key).filter(Boolean)]);
    assert.deepEqual(new Set(Object.keys(manifest)), expected);
    assert.ok(expected.size > 600, `${expected.size} keys`);
  });

  it('lists its keys sorted, each with the file its name rule gives', () => {
    const keys = Object.keys(manifest);
    assert.deepEqual(keys, [...keys].sort());
    for (const key of keys) assert.equal(manifest[key], iconFileName(key));
  });

  it('can draw the initials of every merchant', () => {
    const unreadable = [...names.values()].filter((name) => missingGlyphs(generateInitials(name).text).length > 0);
    assert.deepEqual(unreadable, []);
  });
});

describe('inkFor', () => {
  const cases = [
    ['#6366f1', '#ffffff'],
    ['#3b82f6', '#ffffff'],
    ['#eab308', '#1d2939'],
    ['#22c55e', '#1d2939'],
  ];
  for (const [background, ink] of cases) it(`writes ${ink} on ${background}`, () => assert.equal(inkFor(background), ink));
});

describe('encodeWebp', () => {
  // Widths of one pixel, odd sizes, and pictures of one colour and of many.
  const cases = [
    { width: 1, height: 1, colours: 1 },
    { width: 13, height: 4, colours: 2 },
    { width: 31, height: 7, colours: 40 },
    { width: 96, height: 96, colours: 300 },
  ];
  const pictures = cases.map(({ width, height, colours }) => {
    const palette = Array.from({ length: colours }, (_, i) => [(i * 37) & 255, (i * 91 + 5) & 255, (255 - i * 3) & 255]);
    const rgb = Buffer.alloc(width * height * 3);
    for (let i = 0; i < width * height; i++) rgb.set(palette[i % 7 === 0 ? (i * 13) % colours : 0], i * 3);
    return { name: `${width} × ${height}`, width, height, rgb };
  });

  it('encodes each picture losslessly, in order, however many run at once', async () => {
    for (const concurrency of [1, 3]) {
      const files = await encodeWebp(pictures, { concurrency });
      assert.equal(files.length, pictures.length);
      files.forEach((webp, n) => {
        const { name, width, height, rgb } = pictures[n];
        const image = decode(webp);
        assert.deepEqual([image.width, image.height], [width, height], name);
        for (let y = 0; y < height; y++) {
          for (let x = 0; x < width; x++) {
            const i = (y * width + x) * 3;
            assert.deepEqual(image.pixel(x, y), [...rgb.subarray(i, i + 3)], `${name} (${x}, ${y})`);
          }
        }
      });
    }
  });

  it('refuses pixels that do not fill the picture', async () => {
    await assert.rejects(encodeWebp([{ name: 'short', width: 2, height: 2, rgb: Buffer.alloc(11) }]), /needs 12 bytes/);
  });

  const fakes = [
    { what: 'missing', script: null, error: /^Error: cannot encode 1 × 1: cwebp is not installed \(Debian package "webp"\)$/ },
    { what: 'failing', script: '#!/bin/sh\necho "Error! Cannot read input picture" >&2\nexit 3\n', error: /^Error: cannot encode 1 × 1: cwebp exited with status 3: Error! Cannot read input picture$/ },
  ];
  for (const { what, script, error } of fakes) {
    it(`names the picture when cwebp is ${what}`, async () => {
      await withCwebp(script, () => assert.rejects(encodeWebp(pictures.slice(0, 2)), error));
    });
  }
});

/** Runs `body` with PATH holding only a folder whose cwebp is `script` (none if null). */
async function withCwebp(script, body) {
  const bin = mkdtempSync(join(scratch, 'bin-'));
  if (script !== null) writeFileSync(join(bin, 'cwebp'), script, { mode: 0o755 });
  const path = process.env.PATH;
  process.env.PATH = bin;
  try {
    await body();
  } finally {
    process.env.PATH = path;
  }
}

describe('generateMerchantIcons', () => {
  const merchants = join(scratch, 'merchants.jsonl');
  const out = join(scratch, 'icons');
  writeFileSync(
    merchants,
    ['{"name": "Corner Shop", "domain": "cornershop.example"}', '{"name": "Netflix", "domain": "netflix.com"}'].join('\n'),
  );

  it('writes a tile for every manifest file, the manifest and the default icon', async () => {
    const result = await generateMerchantIcons({ out, merchants });
    assert.equal(result.skipped, false);
    const manifest = JSON.parse(readFileSync(join(out, 'manifest.json'), 'utf8'));
    assert.equal(manifest['cornershop.example'], 'cornershop_example.webp');
    assert.equal(manifest['amazon.com/prime'], 'prime_amazon_com.webp');
    const files = new Set(readdirSync(out));
    for (const file of Object.values(manifest)) assert.ok(files.has(file), file);
    assert.equal(files.size, new Set(Object.values(manifest)).size + 2);
    assert.match(readFileSync(join(out, 'default.svg'), 'utf8'), /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg"/);
  });

  it('draws the initials in the ink on the merchant colour', () => {
    const { text, color } = generateInitials('Corner Shop');
    assert.equal(text, 'CS');
    const tile = decode(readFileSync(join(out, 'cornershop_example.webp')));
    assert.equal(tile.width, TILE_SIZE);
    const hex = (rgb) => '#' + rgb.map((v) => v.toString(16).padStart(2, '0')).join('');
    assert.equal(hex(tile.pixel(2, 2)), color);
    assert.equal(hex(tile.pixel(TILE_SIZE - 3, TILE_SIZE - 3)), color);
    // The same picture as the renderer's: ink where the letters are.
    const { palette, indices } = renderTile(text, color, inkFor(color));
    let inked = 0;
    for (let y = 0; y < TILE_SIZE; y++) {
      for (let x = 0; x < TILE_SIZE; x++) {
        const index = indices[y * TILE_SIZE + x];
        assert.deepEqual(tile.pixel(x, y), palette[index]);
        if (index === palette.length - 1) inked++;
      }
    }
    assert.ok(inked > 300, `${inked} pixels of ink`);
  });

  it('leaves an up-to-date output alone and rebuilds when the merchant list changes', async () => {
    const before = statSync(join(out, 'manifest.json')).mtimeMs;
    assert.deepEqual(await generateMerchantIcons({ out, merchants }), { skipped: true });
    assert.equal(statSync(join(out, 'manifest.json')).mtimeMs, before);
    writeFileSync(merchants, '{"name": "Other Shop", "domain": "othershop.example"}\n');
    assert.equal((await generateMerchantIcons({ out, merchants })).skipped, false);
    const manifest = JSON.parse(readFileSync(join(out, 'manifest.json'), 'utf8'));
    assert.ok(Object.hasOwn(manifest, 'othershop.example'));
    assert.ok(!Object.hasOwn(manifest, 'cornershop.example'));
    assert.ok(!readdirSync(out).includes('cornershop_example.webp'));
  });

  it('keeps the old output when a tile cannot be encoded, and says which', async () => {
    const before = readFileSync(join(out, 'manifest.json'), 'utf8');
    writeFileSync(merchants, '{"name": "Third Shop", "domain": "thirdshop.example"}\n');
    await withCwebp(null, () =>
      assert.rejects(generateMerchantIcons({ out, merchants }), /^Error: cannot encode \S+\.webp \("[^"]+"\): cwebp is not installed/),
    );
    assert.equal(readFileSync(join(out, 'manifest.json'), 'utf8'), before);
    assert.ok(readdirSync(out).includes('othershop_example.webp'));
    assert.equal((await generateMerchantIcons({ out, merchants })).skipped, false);
    assert.ok(readdirSync(out).includes('thirdshop_example.webp'));
  });
});
