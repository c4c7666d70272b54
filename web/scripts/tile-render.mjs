// Draws one stand-in merchant tile: a square of the merchant's colour with
// its initials in the stroke font, anti-aliased by the distance of each
// pixel from the nearest stroke. The result is a palette of 16 steps from
// the background to the ink and one palette index per pixel.
import { GLYPHS } from './tile-font.mjs';

export const TILE_SIZE = 96;

/** Font units between two glyphs, and half the stroke's width. */
const GAP = 2.2;
const HALF_STROKE = 0.8;
/** Steps of the edge's anti-aliasing: the palette's size. */
export const SHADES = 16;
/** Capitals 38 px tall, and the text no wider than this many pixels. */
const MAX_SCALE = 3.8;
const MAX_TEXT_WIDTH = 66;

/** "#rrggbb" → [r, g, b]. */
export function parseColor(hex) {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex);
  if (!m) throw new Error(`not a #rrggbb colour: ${hex}`);
  return [1, 2, 3].map((i) => parseInt(m[i], 16));
}

/** The characters of `text` that the font cannot draw. */
export function missingGlyphs(text) {
  return [...text].filter((c) => !Object.hasOwn(GLYPHS, c));
}

/**
 * The tile of `text` (drawable characters only) in `ink` on `background`,
 * both "#rrggbb": {palette, indices}, the palette SHADES colours from the
 * background (index 0) to the ink, the indices TILE_SIZE × TILE_SIZE, row by row.
 */
export function renderTile(text, background, ink) {
  const distance = new Float32Array(TILE_SIZE * TILE_SIZE).fill(Infinity);
  const { segments, radius } = layOut(text);
  for (const segment of segments) spreadDistance(distance, segment, radius + 1);

  const bg = parseColor(background);
  const fg = parseColor(ink);
  const palette = Array.from({ length: SHADES }, (_, k) =>
    bg.map((c, i) => Math.round(c + ((fg[i] - c) * k) / (SHADES - 1))),
  );
  const indices = new Uint8Array(distance.length);
  for (let i = 0; i < distance.length; i++) {
    const cover = Math.min(1, Math.max(0, radius + 0.5 - distance[i]));
    indices[i] = Math.round(cover * (SHADES - 1));
  }
  return { palette, indices };
}

/** The tile's pixels as RGB, three bytes per pixel, row by row. */
export function tileRgb({ palette, indices }) {
  const rgb = Buffer.alloc(indices.length * 3);
  indices.forEach((index, i) => rgb.set(palette[index], i * 3));
  return rgb;
}

/** The strokes of `text` as pixel segments, centred on the tile, and the stroke's radius in pixels. */
function layOut(text) {
  const glyphs = [...text].filter((c) => Object.hasOwn(GLYPHS, c)).map((c) => placedGlyph(GLYPHS[c]));
  const width = glyphs.reduce((sum, g) => sum + g.width, 0) + GAP * Math.max(0, glyphs.length - 1);
  const scale = Math.min(MAX_SCALE, MAX_TEXT_WIDTH / (width + 2 * HALF_STROKE));
  const left = TILE_SIZE / 2 - (width * scale) / 2;
  const segments = [];
  let x = 0;
  for (const glyph of glyphs) {
    for (const stroke of glyph.strokes) {
      const points = stroke.map(([px, py]) => [
        left + (x + px - glyph.minX) * scale,
        TILE_SIZE / 2 + (5 - py) * scale,
      ]);
      for (let i = 1; i < points.length; i++) segments.push([points[i - 1], points[i]]);
    }
    x += glyph.width + GAP;
  }
  return { segments, radius: HALF_STROKE * scale };
}

function placedGlyph(strokes) {
  const xs = strokes.flat().map(([x]) => x);
  const minX = Math.min(...xs);
  return { strokes, minX, width: Math.max(...xs) - minX };
}

/** Lowers each pixel's distance to that from the segment, within `reach` pixels of it. */
function spreadDistance(distance, [[ax, ay], [bx, by]], reach) {
  const x0 = Math.max(0, Math.floor(Math.min(ax, bx) - reach));
  const x1 = Math.min(TILE_SIZE - 1, Math.ceil(Math.max(ax, bx) + reach));
  const y0 = Math.max(0, Math.floor(Math.min(ay, by) - reach));
  const y1 = Math.min(TILE_SIZE - 1, Math.ceil(Math.max(ay, by) + reach));
  const dx = bx - ax;
  const dy = by - ay;
  const lengthSquared = dx * dx + dy * dy;
  for (let y = y0; y <= y1; y++) {
    for (let x = x0; x <= x1; x++) {
      // The pixel's centre, projected onto the segment and clamped to its ends.
      const cx = x + 0.5 - ax;
      const cy = y + 0.5 - ay;
      const t = lengthSquared === 0 ? 0 : Math.min(1, Math.max(0, (cx * dx + cy * dy) / lengthSquared));
      const d = Math.hypot(cx - t * dx, cy - t * dy);
      const i = y * TILE_SIZE + x;
      if (d < distance[i]) distance[i] = d;
    }
  }
}
