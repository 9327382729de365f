// PNG files to and from straight-alpha RGBA bytes, exactly: a canvas keeps
// premultiplied colours, so reading a picture through one (or writing one
// from it) changes every pixel that is not opaque. Decoding converts like
// the tool's reader: palette, grey and RGB expanded, transparency chunks
// turned into alpha, 16-bit samples scaled to 8 bits with libpng's rounding,
// interlaced files de-interlaced. Works in a page, a worker and node (it
// needs DecompressionStream and CompressionStream).

export class PngError extends Error {}

// Pictures above this many pixels are refused from the header, as the tool
// does: a file of a few bytes can claim billions of pixels.
export const kMaxPixels = 2 ** 28;

const kSignature = [137, 80, 78, 71, 13, 10, 26, 10];

const kCrcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes, start, end, crc = 0xffffffff) {
  for (let i = start; i < end; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return crc;
}

async function transform(bytes, stream) {
  const blob = new Blob([bytes]);
  const out = await new Response(blob.stream().pipeThrough(stream)).arrayBuffer();
  return new Uint8Array(out);
}

function readU32(b, at) {
  return ((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]) >>> 0;
}

// The header alone: width, height, bit depth, colour type, interlace, or a
// PngError for a file that is not a PNG. Cheap, for refusing early.
export function readPngHeader(bytes) {
  if (bytes.length < 33 || kSignature.some((v, i) => bytes[i] !== v)) throw new PngError('not a PNG file');
  if (readU32(bytes, 8) !== 13 || String.fromCharCode(...bytes.subarray(12, 16)) !== 'IHDR') {
    throw new PngError('a corrupt PNG file: no header chunk');
  }
  const header = {
    width: readU32(bytes, 16),
    height: readU32(bytes, 20),
    depth: bytes[24],
    colorType: bytes[25],
    interlace: bytes[28],
  };
  const okDepths = {0: [1, 2, 4, 8, 16], 2: [8, 16], 3: [1, 2, 4, 8], 4: [8, 16], 6: [8, 16]}[header.colorType];
  if (!okDepths || !okDepths.includes(header.depth) || bytes[26] !== 0 || bytes[27] !== 0 || header.interlace > 1) {
    throw new PngError('a corrupt PNG file: bad header');
  }
  if (header.width < 1 || header.height < 1 || header.width > 0x7fffffff || header.height > 0x7fffffff) {
    throw new PngError('a corrupt PNG file: bad size');
  }
  return header;
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the row filters of one (sub-)image in place; returns the next offset.
function unfilter(data, at, rowBytes, rows, bpp) {
  let prev = null;
  for (let y = 0; y < rows; ++y) {
    const type = data[at];
    const row = data.subarray(at + 1, at + 1 + rowBytes);
    if (row.length < rowBytes) throw new PngError('a corrupt PNG file: image data too short');
    for (let x = 0; x < rowBytes; ++x) {
      const a = x >= bpp ? row[x - bpp] : 0, b = prev ? prev[x] : 0, c = prev && x >= bpp ? prev[x - bpp] : 0;
      switch (type) {
        case 0: break;
        case 1: row[x] = (row[x] + a) & 0xff; break;
        case 2: row[x] = (row[x] + b) & 0xff; break;
        case 3: row[x] = (row[x] + ((a + b) >> 1)) & 0xff; break;
        case 4: row[x] = (row[x] + paeth(a, b, c)) & 0xff; break;
        default: throw new PngError('a corrupt PNG file: bad row filter');
      }
    }
    prev = row;
    at += 1 + rowBytes;
  }
  return at;
}

// libpng's 16-to-8-bit scaling (png_set_scale_16).
const scale16 = (hi, lo) => hi + ((((lo - hi + 128) * 65535) >> 24));

// Decodes a PNG file into {width, height, rgba (Uint8Array), hasAlpha}.
// Throws PngError with a message for the page.
export async function decodePng(bytes, maxPixels = kMaxPixels) {
  bytes = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const h = readPngHeader(bytes);
  const {width, height, depth, colorType} = h;
  if (width * height > maxPixels) {
    throw new PngError(`${width}x${height} is ${width * height} pixels, above the limit of ${maxPixels}`);
  }
  let palette = null, trns = null;
  const idat = [];
  let at = 8, sawEnd = false;
  while (at + 12 <= bytes.length) {
    const length = readU32(bytes, at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    const end = at + 8 + length;
    if (end + 4 > bytes.length) throw new PngError(`a corrupt PNG file: chunk ${type} cut short`);
    const critical = (bytes[at + 4] & 0x20) === 0;
    const crcOk = (crc32(bytes, at + 4, end) ^ 0xffffffff) >>> 0 === readU32(bytes, end);
    if (!crcOk && critical) throw new PngError(`a corrupt PNG file: bad checksum in chunk ${type}`);
    const body = bytes.subarray(at + 8, end);
    if (crcOk) {
      if (type === 'PLTE') palette = body;
      else if (type === 'tRNS') trns = body;
      else if (type === 'IDAT') idat.push(body);
      else if (type === 'IEND') { sawEnd = true; break; }
    }
    at = end + 4;
  }
  if (!idat.length) throw new PngError('a corrupt PNG file: no image data');
  if (!sawEnd) throw new PngError('a corrupt PNG file: no end chunk');
  if (colorType === 3 && !palette) throw new PngError('a corrupt PNG file: palette missing');
  let inflated;
  try {
    inflated = await transform(await new Blob(idat).arrayBuffer(), new DecompressionStream('deflate'));
  } catch (e) {
    throw new PngError('a corrupt PNG file: ' + (e instanceof RangeError ? 'out of memory' : 'bad compressed data'));
  }
  const channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colorType];
  const bitsPerPixel = channels * depth;
  const bpp = Math.max(1, bitsPerPixel >> 3);
  const rgba = new Uint8Array(width * height * 4);
  const maxSample = (1 << depth) - 1;
  // Transparency of grey and RGB files: one sample value (at the file's depth).
  const key = trns && colorType === 0 && trns.length >= 2 ? (trns[0] << 8) | trns[1] : -1;
  const keyRgb = trns && colorType === 2 && trns.length >= 6
    ? [(trns[0] << 8) | trns[1], (trns[2] << 8) | trns[3], (trns[4] << 8) | trns[5]] : null;
  const hasAlpha = colorType === 4 || colorType === 6 || trns !== null;

  const sample = (row, x, c) => {  // sample c of pixel x at the file's depth
    if (depth === 16) return (row[(x * channels + c) * 2] << 8) | row[(x * channels + c) * 2 + 1];
    if (depth === 8) return row[x * channels + c];
    const bit = (x * channels + c) * depth;
    return (row[bit >> 3] >> (8 - depth - (bit & 7))) & maxSample;
  };
  const to8 = (v) => depth === 16 ? scale16(v >> 8, v & 0xff) : depth === 8 ? v : Math.floor((v * 255) / maxSample);

  const put = (row, x, out) => {
    const o = out * 4;
    if (colorType === 3) {
      const i = sample(row, x, 0);
      if (3 * i + 2 < palette.length) {
        rgba[o] = palette[3 * i]; rgba[o + 1] = palette[3 * i + 1]; rgba[o + 2] = palette[3 * i + 2];
      }
      rgba[o + 3] = trns && i < trns.length ? trns[i] : 255;
    } else if (colorType === 0 || colorType === 4) {
      const v = sample(row, x, 0);
      rgba[o] = rgba[o + 1] = rgba[o + 2] = to8(v);
      rgba[o + 3] = colorType === 4 ? to8(sample(row, x, 1)) : v === key ? 0 : 255;
    } else {
      const r = sample(row, x, 0), g = sample(row, x, 1), b = sample(row, x, 2);
      rgba[o] = to8(r); rgba[o + 1] = to8(g); rgba[o + 2] = to8(b);
      rgba[o + 3] = colorType === 6 ? to8(sample(row, x, 3)) : keyRgb && r === keyRgb[0] && g === keyRgb[1] && b === keyRgb[2] ? 0 : 255;
    }
  };

  const passes = h.interlace
    ? [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]]
    : [[0, 0, 1, 1]];
  let offset = 0;
  for (const [x0, y0, dx, dy] of passes) {
    const pw = Math.ceil((width - x0) / dx), ph = Math.ceil((height - y0) / dy);
    if (pw <= 0 || ph <= 0) continue;
    const rowBytes = Math.ceil((pw * bitsPerPixel) / 8);
    const start = offset;
    offset = unfilter(inflated, offset, rowBytes, ph, bpp);
    for (let py = 0; py < ph; ++py) {
      const row = inflated.subarray(start + py * (rowBytes + 1) + 1, start + (py + 1) * (rowBytes + 1));
      const y = y0 + py * dy;
      for (let px = 0; px < pw; ++px) put(row, px, y * width + x0 + px * dx);
    }
  }
  return {width, height, rgba, hasAlpha};
}

function chunk(type, body) {
  const out = new Uint8Array(12 + body.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, body.length);
  for (let i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
  out.set(body, 8);
  view.setUint32(8 + body.length, (crc32(out, 4, 8 + body.length) ^ 0xffffffff) >>> 0);
  return out;
}

// Encodes straight-alpha RGBA bytes as an 8-bit RGBA PNG file (Uint8Array).
export async function encodePng(width, height, rgba) {
  const ihdr = new Uint8Array(13);
  const v = new DataView(ihdr.buffer);
  v.setUint32(0, width);
  v.setUint32(4, height);
  ihdr[8] = 8; ihdr[9] = 6;  // 8 bits, RGBA
  const raw = new Uint8Array((width * 4 + 1) * height);
  for (let y = 0; y < height; ++y) {
    // Filter "up" on every row but the first: smaller files at no cost.
    const o = y * (width * 4 + 1), s = y * width * 4;
    raw[o] = y ? 2 : 0;
    if (y) {
      for (let x = 0; x < width * 4; ++x) raw[o + 1 + x] = (rgba[s + x] - rgba[s + x - width * 4]) & 0xff;
    } else {
      raw.set(rgba.subarray(s, s + width * 4), o + 1);
    }
  }
  const idat = await transform(raw, new CompressionStream('deflate'));
  const parts = [new Uint8Array(kSignature), chunk('IHDR', ihdr), chunk('IDAT', idat), chunk('IEND', new Uint8Array(0))];
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) { out.set(p, at); at += p.length; }
  return out;
}
