// The merchant icons that the build generates, as the real program serves
// them: the manifest, the tiles it names and the default icon; and a
// picture of a few of them at the sizes the finance screens use.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { MERCHANT_PATTERNS } from '../../web/src/app/shared/merchant-icon/merchant-table.mjs';
import { screenshotStates } from './screenshots.mjs';
import { wexoSuite } from './suite.mjs';

/** Fetches a page file with the page's session; answers its status, type and bytes (as numbers). */
function pageFile(page, path) {
  return page.evaluate(async (path) => {
    const response = await fetch(path);
    return {
      status: response.status,
      type: response.headers.get('content-type'),
      bytes: [...new Uint8Array(await response.arrayBuffer())],
    };
  }, path);
}

/** Loads a picture in the page; answers its natural size, or an error text. */
function pictureSize(page, path) {
  return page.evaluate(
    (path) =>
      new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve({ width: image.naturalWidth, height: image.naturalHeight });
        image.onerror = () => resolve({ error: `${path} did not load` });
        image.src = path;
      }),
    path,
  );
}

const text = (bytes) => String.fromCharCode(...bytes);

describe('merchant icons', () => {
  const suite = wexoSuite({ checkPolicy: true });

  it('serves the manifest, with a file for each well-known merchant', async () => {
    const { page } = await suite.open();
    const file = await pageFile(page, '/merchant-icons/manifest.json');
    assert.equal(file.status, 200);
    assert.match(file.type, /^application\/json/);
    const manifest = JSON.parse(new TextDecoder().decode(Uint8Array.from(file.bytes)));
    assert.ok(Object.keys(manifest).length > 600, `${Object.keys(manifest).length} keys`);
    for (const { key } of MERCHANT_PATTERNS.filter((row) => row.key !== '')) {
      assert.match(manifest[key] ?? '', /^[a-z0-9_-]+\.webp$/, key);
    }
    assert.equal(manifest['amazon.com'], 'amazon_com.webp');
    assert.equal(manifest['amazon.com/prime'], 'prime_amazon_com.webp');
  });

  it('serves the tiles as WebP pictures and the default icon as SVG', async () => {
    const { page } = await suite.open();
    const tile = await pageFile(page, '/merchant-icons/amazon_com.webp');
    assert.equal(tile.status, 200);
    assert.match(tile.type, /^image\/webp/);
    assert.equal(text(tile.bytes.slice(0, 4)), 'RIFF');
    assert.equal(text(tile.bytes.slice(8, 16)), 'WEBPVP8L');
    assert.deepEqual(await pictureSize(page, '/merchant-icons/amazon_com.webp'), { width: 96, height: 96 });

    const fallback = await pageFile(page, '/merchant-icons/default.svg');
    assert.equal(fallback.status, 200);
    assert.match(fallback.type, /^image\/svg\+xml/);
    assert.deepEqual(await pictureSize(page, '/merchant-icons/default.svg'), { width: 64, height: 64 });
  });

  it('shows well-known merchants and the default icon legibly in both themes', async () => {
    const { page } = await suite.open();
    const manifest = JSON.parse(await page.evaluate(() => fetch('/merchant-icons/manifest.json').then((r) => r.text())));
    const shown = ['Amazon', 'Netflix', 'Trader Joe\'s', 'AT&T', 'T-Mobile', 'Chick-fil-A', 'GEICO', 'Whole Foods', 'Disney+']
      .map((name) => MERCHANT_PATTERNS.find((row) => row.name === name))
      .map((row) => ({ name: row.name, src: `/merchant-icons/${manifest[row.key]}` }));
    shown.push({ name: 'Unknown merchant', src: '/merchant-icons/default.svg' });

    // A plain list of icons at the sizes of the list rows (24 px) and the cards (40 px), in the page's tokens.
    await page.evaluate((shown) => {
      document.querySelector('app-root').style.display = 'none';
      const gallery = document.createElement('div');
      gallery.id = 'merchant-icon-gallery';
      gallery.style.cssText =
        'display:grid;grid-template-columns:repeat(auto-fill,minmax(180px,1fr));align-content:start;gap:var(--wx-space-3);' +
        'padding:var(--wx-space-6);background:var(--wx-page);color:var(--wx-text);font-family:var(--wx-font);min-height:100vh;box-sizing:border-box';
      for (const { name, src } of shown) {
        const card = document.createElement('div');
        card.style.cssText =
          'display:flex;align-items:center;gap:var(--wx-space-3);padding:var(--wx-space-3);border-radius:var(--wx-radius-lg);' +
          'background:var(--wx-surface);border:1px solid var(--wx-border);font-size:var(--wx-text-sm)';
        for (const size of [24, 40]) {
          const image = document.createElement('img');
          image.src = src;
          image.alt = '';
          image.style.cssText = `width:${size}px;height:${size}px;border-radius:var(--wx-radius-md);flex:none`;
          card.append(image);
        }
        card.append(document.createTextNode(name));
        gallery.append(card);
      }
      document.body.append(gallery);
    }, shown);
    await page.waitForFunction(() =>
      [...document.querySelectorAll('#merchant-icon-gallery img')].every((image) => image.complete && image.naturalWidth > 0),
    );
    const paths = await screenshotStates(page, 'merchant-icons');
    assert.equal(paths.length, 4);
  });
});
