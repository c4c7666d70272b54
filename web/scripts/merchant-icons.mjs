// Generates the page's merchant icons, which the build copies to
// "/merchant-icons/": for each merchant the program knows (the page's table
// of well-known merchants and the domains of the native merchant list) a
// stand-in tile with the merchant's initials on its colour, as WebP; the
// manifest "manifest.json" from manifest key to file name; and "default.svg",
// shown when no merchant icon is known. Wexo ships no brand logos.
//
//   node scripts/merchant-icons.mjs [--out DIR] [--merchants FILE]
//
// Runs offline; Debian's cwebp encodes the tiles, several at once. The output
// is rebuilt only when an input or this generator changed (a stamp beside the
// output folder records them).
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { MERCHANT_PATTERNS, generateInitials } from '../src/app/shared/merchant-icon/merchant-table.mjs';
import { TILE_SIZE, missingGlyphs, parseColor, renderTile, tileRgb } from './tile-render.mjs';
import { encodeWebp } from './webp-encode.mjs';

const WEB = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const DEFAULT_OUT = join(WEB, 'generated', 'merchant-icons');
export const DEFAULT_MERCHANTS = join(WEB, '..', 'src', 'teller', 'merchant_intel', 'data', 'merchants.jsonl');
const GENERATOR_FILES = [
  'scripts/merchant-icons.mjs',
  'scripts/tile-font.mjs',
  'scripts/tile-render.mjs',
  'scripts/webp-encode.mjs',
  'src/app/shared/merchant-icon/merchant-table.mjs',
].map((file) => join(WEB, file));

/** Keys whose icon is the file of another key (one merchant under two addresses). */
const SHARED_FILES = {
  'amazon.com/fresh': 'fresh.amazon.com',
  'amazon.com/prime': 'prime.amazon.com',
  'bayareafastrak.org': 'bayareafastrak.com',
  'facebook.com/ads': 'facebook.com',
};

/** Initials ink: white where it is readable as large text (contrast 3:1), else the page's text colour. */
const LIGHT_INK = '#ffffff';
const DARK_INK = '#1d2939';
const MIN_CONTRAST = 3;

/** The icon's file name for a manifest key: every "/", ":" and "." becomes "_", then ".webp". */
export function iconFileName(key) {
  const fileKey = Object.hasOwn(SHARED_FILES, key) ? SHARED_FILES[key] : key;
  return fileKey.replace(/[/:.]/g, '_') + '.webp';
}

/**
 * The merchants of the native merchant list that have a web domain, as
 * {domain, name}, `name` being the name the page shows. Lines that are empty
 * or begin with "#" are skipped; an unreadable line is an error naming it.
 */
export function listedMerchants(text, file = 'merchants') {
  const merchants = [];
  text.split('\n').forEach((line, index) => {
    const trimmed = line.trim();
    if (trimmed === '' || trimmed.startsWith('#')) return;
    let entry;
    try {
      entry = JSON.parse(trimmed);
    } catch (err) {
      throw new Error(`${file}:${index + 1}: ${err.message}`);
    }
    const domain = typeof entry.domain === 'string' ? entry.domain.trim().toLowerCase() : '';
    const name = typeof entry.display === 'string' && entry.display.trim() !== '' ? entry.display : entry.name;
    if (domain !== '' && typeof name === 'string') merchants.push({ domain, name: name.trim() });
  });
  return merchants;
}

/**
 * Manifest key → the name its tile shows: first the keys of the well-known
 * merchants (the name the page shows for them), then the listed domains.
 */
export function tileNames(listed) {
  const names = new Map();
  for (const row of MERCHANT_PATTERNS) if (row.key !== '' && !names.has(row.key)) names.set(row.key, row.name);
  for (const { domain, name } of listed) if (!names.has(domain)) names.set(domain, name);
  return names;
}

/** The manifest: the keys in sorted order, each with its file name. */
export function buildManifest(keys) {
  return Object.fromEntries([...keys].sort().map((key) => [key, iconFileName(key)]));
}

/** The ink for initials on `background`: white unless its WCAG contrast there is below 3:1. */
export function inkFor(background) {
  const contrast = (luminance(LIGHT_INK) + 0.05) / (luminance(background) + 0.05);
  return contrast >= MIN_CONTRAST ? LIGHT_INK : DARK_INK;
}

function luminance(hex) {
  const [r, g, b] = parseColor(hex).map((v) => {
    const c = v / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** The icon shown when no merchant icon is known: a storefront in the page's muted colours. */
export const DEFAULT_SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64" fill="none">
  <rect width="64" height="64" rx="14" fill="#f2f4f7"/>
  <g stroke="#667085" stroke-width="3" stroke-linecap="round" stroke-linejoin="round">
    <path d="M19 30v14a2 2 0 0 0 2 2h22a2 2 0 0 0 2-2V30"/>
    <path d="M15 23l4-8h26l4 8"/>
    <path d="M15 23a4.25 4.25 0 0 0 8.5 0a4.25 4.25 0 0 0 8.5 0a4.25 4.25 0 0 0 8.5 0a4.25 4.25 0 0 0 8.5 0"/>
    <path d="M28 46v-9h8v9"/>
  </g>
</svg>
`;

function inputsHash(merchantsFile) {
  const hash = createHash('sha256');
  for (const file of [...GENERATOR_FILES, merchantsFile]) hash.update(file).update('\0').update(readFileSync(file));
  return hash.digest('hex');
}

/**
 * Writes the tiles, "manifest.json" and "default.svg" into `out` (replacing
 * what was there), unless the stamp says they are up to date. Answers what
 * it did: `skipped`, the number of keys and files, and the names whose
 * initials the font could not draw whole. When a tile cannot be encoded the
 * error names it and the old output is left as it was.
 */
export async function generateMerchantIcons({ out = DEFAULT_OUT, merchants = DEFAULT_MERCHANTS } = {}) {
  const stamp = `${out}.stamp`;
  const hash = inputsHash(merchants);
  if (existsSync(join(out, 'manifest.json')) && existsSync(stamp) && readFileSync(stamp, 'utf8') === hash) {
    return { skipped: true };
  }

  const names = tileNames(listedMerchants(readFileSync(merchants, 'utf8'), merchants));
  const manifest = buildManifest(names.keys());
  // One tile per file; a file shared by two keys shows the first key's merchant.
  const tiles = new Map();
  for (const [key, file] of Object.entries(manifest)) if (!tiles.has(file)) tiles.set(file, names.get(key));

  const unreadable = [];
  // Merchants with the same initials and colour share one picture.
  const looks = new Map();
  const lookOf = new Map();
  for (const [file, name] of tiles) {
    const { text, color } = generateInitials(name);
    if (missingGlyphs(text).length > 0) unreadable.push(name);
    const look = `${text}\n${color}`;
    if (!looks.has(look)) {
      const rgb = tileRgb(renderTile(text, color, inkFor(color)));
      looks.set(look, { name: `${file} ("${name}")`, width: TILE_SIZE, height: TILE_SIZE, rgb });
    }
    lookOf.set(file, look);
  }
  const webp = await encodeWebp([...looks.values()]);
  const encoded = new Map([...looks.keys()].map((look, i) => [look, webp[i]]));

  rmSync(stamp, { force: true });
  rmSync(out, { recursive: true, force: true });
  mkdirSync(out, { recursive: true });
  for (const [file, look] of lookOf) writeFileSync(join(out, file), encoded.get(look));
  writeFileSync(join(out, 'manifest.json'), JSON.stringify(manifest, null, 2) + '\n');
  writeFileSync(join(out, 'default.svg'), DEFAULT_SVG);
  writeFileSync(stamp, hash);
  return { skipped: false, keys: Object.keys(manifest).length, files: tiles.size, unreadable };
}

function parseArgs(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) {
    const [flag, value] = [argv[i], argv[i + 1]];
    if ((flag !== '--out' && flag !== '--merchants') || value === undefined) {
      throw new Error('usage: merchant-icons.mjs [--out DIR] [--merchants FILE]');
    }
    options[flag.slice(2)] = resolve(value);
  }
  return options;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  try {
    const started = Date.now();
    const options = parseArgs(process.argv.slice(2));
    const result = await generateMerchantIcons(options);
    const out = options.out ?? DEFAULT_OUT;
    if (result.skipped) {
      console.log(`merchant icons: up to date in ${out}`);
    } else {
      for (const name of result.unreadable) console.warn(`merchant icons: the tile font cannot draw all of the initials of "${name}"`);
      console.log(`merchant icons: ${result.keys} keys, ${result.files} tiles in ${out} (${Date.now() - started} ms)`);
    }
  } catch (err) {
    console.error(`merchant icons: ${err.message}`);
    process.exit(1);
  }
}
