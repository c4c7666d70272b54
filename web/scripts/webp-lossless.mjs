// A small lossless WebP (VP8L) encoder for images of few colours, enough
// for the stand-in merchant tiles: one colour-indexing transform (the
// palette), then the packed indices as literal pixels under prefix codes.
// No backward references and no colour cache, so it is short and fast; a
// 96 × 96 tile of 16 colours comes out at well under a kilobyte. Running
// Debian's cwebp once per tile took far longer than the build can spare.
//
// Bit order: VP8L reads bits from the least significant end of each byte,
// and each value with its least significant bit first; a prefix code is
// read from its most significant bit, so codes are written bit-reversed.

const CODE_LENGTH_ORDER = [17, 18, 0, 1, 2, 3, 4, 5, 16, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15];
/** Alphabet sizes of the five prefix codes: green (with length codes), red, blue, alpha, distance. */
const ALPHABETS = [256 + 24, 256, 256, 256, 40];
const MAX_CODE_LENGTH = 15;
const MAX_CODE_LENGTH_CODE_LENGTH = 7;
const COLOR_INDEXING = 3;

class BitWriter {
  bytes = new Uint8Array(4096);
  length = 0;
  pending = 0;
  pendingBits = 0;

  /** Writes the low `bits` bits of `value` (at most 24), least significant first. */
  write(value, bits) {
    this.pending |= value << this.pendingBits;
    this.pendingBits += bits;
    while (this.pendingBits >= 8) {
      this.pushByte(this.pending & 255);
      this.pending >>>= 8;
      this.pendingBits -= 8;
    }
  }

  pushByte(byte) {
    if (this.length === this.bytes.length) {
      const grown = new Uint8Array(this.bytes.length * 2);
      grown.set(this.bytes);
      this.bytes = grown;
    }
    this.bytes[this.length++] = byte;
  }

  finish() {
    if (this.pendingBits > 0) this.pushByte(this.pending & 255);
    this.pending = 0;
    this.pendingBits = 0;
    return Buffer.from(this.bytes.subarray(0, this.length));
  }
}

/**
 * Code lengths of a Huffman code for `counts`, none longer than `limit`.
 * Unused symbols get 0. When the tree is too deep, rare symbols are counted
 * as more frequent and the code is built again, until it fits.
 */
export function huffmanLengths(counts, limit) {
  const used = counts.flatMap((count, symbol) => (count > 0 ? [symbol] : []));
  const lengths = new Array(counts.length).fill(0);
  if (used.length === 1) return lengths;
  for (let floor = 1; ; floor *= 2) {
    // Nodes: [weight, symbols below]; two lightest joined until one is left.
    let nodes = used.map((symbol) => [Math.max(counts[symbol], floor), [symbol]]);
    lengths.fill(0);
    while (nodes.length > 1) {
      nodes.sort((a, b) => a[0] - b[0]);
      const [a, b] = nodes;
      for (const symbol of [...a[1], ...b[1]]) lengths[symbol]++;
      nodes = [[a[0] + b[0], [...a[1], ...b[1]]], ...nodes.slice(2)];
    }
    if (Math.max(...lengths) <= limit) return lengths;
  }
}

/**
 * Canonical codes for `lengths` (shorter codes first, ties by symbol, as the
 * decoder assigns them), each bit-reversed so that BitWriter.write sends its
 * most significant bit first.
 */
function canonicalCodes(lengths) {
  const codes = new Array(lengths.length).fill(0);
  let code = 0;
  for (let length = 1; length <= MAX_CODE_LENGTH; length++) {
    for (let symbol = 0; symbol < lengths.length; symbol++) {
      if (lengths[symbol] === length) codes[symbol] = reverseBits(code++, length);
    }
    code <<= 1;
  }
  return codes;
}

function reverseBits(code, length) {
  let reversed = 0;
  for (let i = 0; i < length; i++) reversed |= ((code >>> i) & 1) << (length - 1 - i);
  return reversed;
}

/** Writes one prefix code for `counts` and answers its {lengths, codes}. */
function writePrefixCode(writer, counts) {
  const used = counts.flatMap((count, symbol) => (count > 0 ? [symbol] : []));
  if (used.length <= 2 && used.every((symbol) => symbol < 256)) return writeSimpleCode(writer, counts.length, used);

  const lengths = huffmanLengths(counts, MAX_CODE_LENGTH);
  const lengthCounts = new Array(CODE_LENGTH_ORDER.length).fill(0);
  for (const length of lengths) lengthCounts[length]++;
  // A code of one symbol would be read as zero bits: give it a partner.
  if (lengthCounts.filter((count) => count > 0).length === 1) lengthCounts[lengths[0] === 0 ? 1 : 0] = 1;
  const lengthLengths = huffmanLengths(lengthCounts, MAX_CODE_LENGTH_CODE_LENGTH);
  const lengthCodes = canonicalCodes(lengthLengths);

  let written = CODE_LENGTH_ORDER.length;
  while (written > 4 && lengthLengths[CODE_LENGTH_ORDER[written - 1]] === 0) written--;
  writer.write(0, 1); // a normal code
  writer.write(written - 4, 4);
  for (let i = 0; i < written; i++) writer.write(lengthLengths[CODE_LENGTH_ORDER[i]], 3);
  writer.write(0, 1); // every symbol's length follows
  for (const length of lengths) writer.write(lengthCodes[length], lengthLengths[length]);
  return { lengths, codes: canonicalCodes(lengths) };
}

/** The short form for at most two symbols below 256: one costs no bits, two cost one bit each. */
function writeSimpleCode(writer, alphabet, used) {
  const symbols = used.length === 0 ? [0] : used;
  writer.write(1, 1);
  writer.write(symbols.length - 1, 1);
  if (symbols[0] < 2) {
    writer.write(0, 1);
    writer.write(symbols[0], 1);
  } else {
    writer.write(1, 1);
    writer.write(symbols[0], 8);
  }
  if (symbols.length === 2) writer.write(symbols[1], 8);
  const lengths = new Array(alphabet).fill(0);
  if (symbols.length === 2) for (const symbol of symbols) lengths[symbol] = 1;
  return { lengths, codes: canonicalCodes(lengths) };
}

/** Channel offsets within a pixel of `pixels` ([a, r, g, b] bytes), in the order of the codes: green, red, blue, alpha. */
const CODE_CHANNELS = [2, 1, 3, 0];

/**
 * Writes an image's pixels, given as [a, r, g, b] bytes one pixel after the
 * other, as literals under one group of five prefix codes. `main` marks the
 * main image, which states that it has no meta prefix codes.
 */
function writePixels(writer, pixels, main) {
  writer.write(0, 1); // no colour cache
  if (main) writer.write(0, 1); // one prefix-code group for the whole image
  const counts = ALPHABETS.map((size) => new Array(size).fill(0));
  for (let p = 0; p < pixels.length; p += 4) {
    for (let i = 0; i < 4; i++) counts[i][pixels[p + CODE_CHANNELS[i]]]++;
  }
  const codes = counts.map((histogram) => writePrefixCode(writer, histogram));
  for (let p = 0; p < pixels.length; p += 4) {
    for (let i = 0; i < 4; i++) {
      const value = pixels[p + CODE_CHANNELS[i]];
      writer.write(codes[i].codes[value], codes[i].lengths[value]);
    }
  }
}

/** How many bits of x the palette indices are packed by: 8 pixels of 2 colours per byte, 4 of 4, 2 of 16. */
function packingBits(colours) {
  if (colours <= 2) return 3;
  if (colours <= 4) return 2;
  if (colours <= 16) return 1;
  return 0;
}

/**
 * A lossless WebP file of a `width` × `height` image given as palette
 * indices (row by row) into `palette` (up to 256 opaque [r, g, b]).
 */
export function encodePalettedWebp(width, height, palette, indices) {
  if (palette.length < 1 || palette.length > 256) throw new Error('a palette holds 1 to 256 colours');
  if (indices.length !== width * height) throw new Error('one index per pixel');
  const writer = new BitWriter();
  writer.write(0x2f, 8);
  writer.write(width - 1, 14);
  writer.write(height - 1, 14);
  writer.write(0, 1); // every pixel is opaque
  writer.write(0, 3); // version 0

  writer.write(1, 1);
  writer.write(COLOR_INDEXING, 2);
  writer.write(palette.length - 1, 8);
  // The palette as a one-row image, each entry stored as its difference from the one before.
  const deltas = Uint8Array.from(
    palette.flatMap(([r, g, b], i) => {
      const [pr, pg, pb] = i === 0 ? [0, 0, 0] : palette[i - 1];
      return [i === 0 ? 255 : 0, r - pr, g - pg, b - pb];
    }),
  );
  writePixels(writer, deltas, false);
  writer.write(0, 1); // no further transform

  const bits = packingBits(palette.length);
  const perPixel = 8 >> bits;
  const packedWidth = Math.ceil(width / (1 << bits));
  const packed = new Uint8Array(packedWidth * height * 4);
  for (let y = 0; y < height; y++) {
    for (let px = 0; px < packedWidth; px++) {
      let green = 0;
      for (let k = 0; k < 1 << bits; k++) {
        const x = (px << bits) + k;
        if (x < width) green |= indices[y * width + x] << (perPixel * k);
      }
      const p = (y * packedWidth + px) * 4;
      packed[p] = 255;
      packed[p + 2] = green;
    }
  }
  writePixels(writer, packed, true);
  return riff(writer.finish());
}

function riff(vp8l) {
  const pad = vp8l.length % 2;
  const header = Buffer.alloc(20);
  header.write('RIFF', 0, 'ascii');
  header.writeUInt32LE(12 + vp8l.length + pad, 4);
  header.write('WEBPVP8L', 8, 'ascii');
  header.writeUInt32LE(vp8l.length, 16);
  return Buffer.concat([header, vp8l, Buffer.alloc(pad)]);
}
