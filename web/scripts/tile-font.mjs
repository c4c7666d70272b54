// A small stroke font for the stand-in merchant tiles: the capitals, the
// digits and the few signs that begin a merchant's words ("H&M", "7-Eleven",
// "E*TRADE", "Zip (Quadpay)"). Each glyph is a list of strokes, each stroke a
// polyline in font units: x to the right, y up from the baseline, capitals
// 10 units tall. The renderer draws every stroke with round ends and joins,
// so the glyphs need no outlines of their own.

/** Points along an ellipse around (cx, cy) from angle a0 to a1 in degrees, counter-clockwise when a1 > a0. */
function arc(cx, cy, rx, ry, a0, a1) {
  const steps = Math.max(2, Math.ceil(Math.abs(a1 - a0) / 10));
  const points = [];
  for (let i = 0; i <= steps; i++) {
    const a = ((a0 + ((a1 - a0) * i) / steps) * Math.PI) / 180;
    points.push([cx + rx * Math.cos(a), cy + ry * Math.sin(a)]);
  }
  return points;
}

/** A stroke from pieces: single points and runs of points (arcs), joined in order. */
const path = (...pieces) => pieces.flatMap((piece) => (typeof piece[0] === 'number' ? [piece] : piece));

const O = [arc(3.6, 5, 3.6, 5, 0, 360)];

/** Character → strokes. */
export const GLYPHS = {
  A: [path([0, 0], [3.5, 10], [7, 0]), path([1.3, 3.4], [5.7, 3.4])],
  B: [
    path([0, 0], [0, 10]),
    path([0, 10], [3.5, 10], arc(3.5, 7.55, 2.45, 2.45, 90, -90), [0, 5.1]),
    path([0, 5.1], [3.9, 5.1], arc(3.9, 2.55, 2.55, 2.55, 90, -90), [0, 0]),
  ],
  C: [arc(3.6, 5, 3.6, 5, 45, 315)],
  D: [path([0, 0], [0, 10], [2.3, 10], arc(2.3, 5, 4.2, 5, 90, -90), [0, 0])],
  E: [path([6, 10], [0, 10], [0, 0], [6, 0]), path([0, 5], [5, 5])],
  F: [path([6, 10], [0, 10], [0, 0]), path([0, 5], [5, 5])],
  G: [arc(3.6, 5, 3.6, 5, 45, 360), path([3.9, 5], [7.2, 5])],
  H: [path([0, 0], [0, 10]), path([6.4, 0], [6.4, 10]), path([0, 5], [6.4, 5])],
  I: [path([0, 0], [0, 10])],
  J: [path([5, 10], [5, 2.5], arc(2.5, 2.5, 2.5, 2.5, 0, -180))],
  K: [path([0, 0], [0, 10]), path([6.2, 10], [0, 3.6]), path([2.3, 6], [6.4, 0])],
  L: [path([0, 10], [0, 0], [5.6, 0])],
  M: [path([0, 0], [0, 10], [4, 1.8], [8, 10], [8, 0])],
  N: [path([0, 0], [0, 10], [6.4, 0], [6.4, 10])],
  O,
  P: [path([0, 0], [0, 10], [3.5, 10], arc(3.5, 7.3, 2.7, 2.7, 90, -90), [0, 4.6])],
  Q: [...O, path([4.6, 2.4], [7.6, -0.6])],
  R: [path([0, 0], [0, 10], [3.5, 10], arc(3.5, 7.3, 2.7, 2.7, 90, -90), [0, 4.6]), path([3.2, 4.6], [6.4, 0])],
  S: [path(arc(3.2, 7.5, 3.1, 2.5, 25, 270), arc(3.2, 2.5, 3.2, 2.5, 90, -155))],
  T: [path([0, 10], [6.4, 10]), path([3.2, 10], [3.2, 0])],
  U: [path([0, 10], [0, 3.2], arc(3.2, 3.2, 3.2, 3.2, 180, 360), [6.4, 10])],
  V: [path([0, 10], [3.5, 0], [7, 10])],
  W: [path([0, 10], [2.2, 0], [4.5, 8], [6.8, 0], [9, 10])],
  X: [path([0, 10], [6.4, 0]), path([0, 0], [6.4, 10])],
  Y: [path([0, 10], [3.3, 5], [6.6, 10]), path([3.3, 5], [3.3, 0])],
  Z: [path([0, 10], [6.4, 10], [0, 0], [6.4, 0])],
  0: [arc(3, 5, 3, 5, 0, 360)],
  1: [path([0, 7.8], [2.4, 10], [2.4, 0])],
  2: [path(arc(3, 7.1, 3, 2.9, 160, -30), [0, 0], [6.2, 0])],
  3: [path(arc(3, 7.6, 2.8, 2.4, 150, -90), arc(3, 2.7, 3.1, 2.7, 90, -150))],
  4: [path([4.8, 0], [4.8, 10], [0, 3], [6.6, 3])],
  5: [path([6, 10], [0.6, 10], [0.3, 5.4], arc(3, 3.2, 3.1, 3.2, 140, -150))],
  6: [arc(5.6, 3.4, 5.6, 6.6, 100, 180), arc(3, 3.2, 3, 3.2, 0, 360)],
  7: [path([0, 10], [6.2, 10], [2, 0])],
  8: [arc(3, 7.6, 2.6, 2.4, 0, 360), arc(3, 2.6, 3, 2.6, 0, 360)],
  9: [arc(0.4, 6.6, 5.6, 6.6, -80, 0), arc(3, 6.8, 3, 3.2, 0, 360)],
  '&': [path([6.6, 0], [1.6, 6.4], arc(2.9, 8.2, 1.8, 1.8, 234, -40), [1, 3.6], arc(2.9, 2.3, 2.2, 2.3, 150, 330), [6.2, 3.6])],
  '-': [path([0, 4.5], [4, 4.5])],
  '*': [path([2.5, 10], [2.5, 5]), path([0.3, 8.75], [4.7, 6.25]), path([0.3, 6.25], [4.7, 8.75])],
  '(': [arc(4, 5, 3.2, 6, 125, 235)],
};
