// The page's PNG reader against the tool's (libpng): files of every colour
// type and bit depth, with transparency chunks, a palette, Adam7 interlacing
// and every row filter, each decoded by the page and by the native tool
// (a colour fill at opacity 0 writes the picture it read as 8-bit RGBA).
// Plus the refusals: not a PNG, a damaged chunk, a picture above the limit.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {decodePng, encodePng, PngError} from '../js/png.js';
import {kBuild} from './harness.mjs';

const kTool = path.join(kBuild, 'native', 'bin', 'tessary');

const crcTable = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, 'latin1');
  let crc = 0xffffffff;
  for (const b of Buffer.concat([head.subarray(4), body])) crc = crcTable[(crc ^ b) & 0xff] ^ (crc >>> 8);
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE((crc ^ 0xffffffff) >>> 0, 0);
  return Buffer.concat([head, body, tail]);
}

// A PNG of Samples (width x height x channels values at Depth), each row
// with filter (row % 5), optionally Adam7-interlaced.
function makePng({width, height, colorType, depth, samples, palette, trns, interlace = false}) {
  const channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colorType];
  const bits = channels * depth, bpp = Math.max(1, bits >> 3);
  const passes = interlace ? [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]] : [[0, 0, 1, 1]];
  const out = [];
  let rowIndex = 0;
  for (const [x0, y0, dx, dy] of passes) {
    const pw = Math.ceil((width - x0) / dx), ph = Math.ceil((height - y0) / dy);
    if (pw <= 0 || ph <= 0) continue;
    const rowBytes = Math.ceil((pw * bits) / 8);
    let prev = Buffer.alloc(rowBytes);
    for (let py = 0; py < ph; ++py) {
      const row = Buffer.alloc(rowBytes);
      for (let px = 0; px < pw; ++px) {
        const at = ((y0 + py * dy) * width + x0 + px * dx) * channels;
        for (let c = 0; c < channels; ++c) {
          const v = samples[at + c], bit = (px * channels + c) * depth;
          if (depth === 16) row.writeUInt16BE(v, bit >> 3);
          else if (depth === 8) row[bit >> 3] = v;
          else row[bit >> 3] |= v << (8 - depth - (bit & 7));
        }
      }
      const type = rowIndex++ % 5, filtered = Buffer.alloc(rowBytes + 1);
      filtered[0] = type;
      for (let x = 0; x < rowBytes; ++x) {
        const a = x >= bpp ? row[x - bpp] : 0, b = prev[x], c = x >= bpp ? prev[x - bpp] : 0;
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][type];
        filtered[x + 1] = (row[x] - pred) & 0xff;
      }
      out.push(filtered);
      prev = row;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = depth; ihdr[9] = colorType; ihdr[12] = interlace ? 1 : 0;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
    ...(palette ? [chunk('PLTE', Buffer.from(palette))] : []), ...(trns ? [chunk('tRNS', Buffer.from(trns))] : []),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(out))), chunk('IEND', Buffer.alloc(0))]);
}

function random(seed) {
  let s = seed >>> 0;
  return () => ((s = (Math.imul(s, 1664525) + 1013904223) >>> 0) >>> 8) / 2 ** 24;
}

function toolReads(file) {
  const out = file.replace(/\.png$/, '.tool.png');
  execFileSync(kTool, ['apply', file, out, 'color-fill', '--opacity', '0'], {stdio: ['ignore', 'ignore', 'ignore']});
  return out;
}

test('the page reads every kind of PNG file as the tool does', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tessary-png-'));
  const w = 13, h = 11, rnd = random(7);
  const cases = [];
  for (const [colorType, depths] of [[0, [1, 2, 4, 8, 16]], [2, [8, 16]], [3, [1, 2, 4, 8]], [4, [8, 16]], [6, [8, 16]]]) {
    for (const depth of depths) {
      const channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colorType];
      const max = colorType === 3 ? Math.min(2 ** depth, 7) - 1 : 2 ** depth - 1;
      const samples = Array.from({length: w * h * channels}, () => Math.floor(rnd() * (max + 1)));
      const base = {width: w, height: h, colorType, depth, samples};
      if (colorType === 3) {
        base.palette = Array.from({length: (max + 1) * 3}, () => Math.floor(rnd() * 256));
        cases.push({name: `palette-${depth}`, ...base});
        cases.push({name: `palette-${depth}-trns`, ...base, trns: [0, 128, 255].slice(0, max + 1)});
      } else {
        cases.push({name: `type${colorType}-${depth}`, ...base});
        cases.push({name: `type${colorType}-${depth}-interlaced`, ...base, interlace: true});
        if (colorType === 0 || colorType === 2) {
          const key = samples.slice(0, channels), trns = [];
          for (const v of key) trns.push(v >> 8, v & 255);
          cases.push({name: `type${colorType}-${depth}-trns`, ...base, trns});
        }
      }
    }
  }
  for (const c of cases) {
    const file = path.join(dir, `${c.name}.png`);
    fs.writeFileSync(file, makePng(c));
    const mine = await decodePng(fs.readFileSync(file));
    const tool = await decodePng(fs.readFileSync(toolReads(file)));
    assert.equal(mine.width, w, c.name);
    assert.deepEqual(Buffer.from(mine.rgba), Buffer.from(tool.rgba), `${c.name}: the page and the tool read other bytes`);
  }
  fs.rmSync(dir, {recursive: true, force: true});
});

test('the page writes PNG files the tool reads back byte for byte', async () => {
  const rnd = random(11), w = 37, h = 5;
  const rgba = Uint8Array.from({length: w * h * 4}, () => Math.floor(rnd() * 256));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tessary-png-'));
  const file = path.join(dir, 'written.png');
  fs.writeFileSync(file, await encodePng(w, h, rgba));
  const back = await decodePng(fs.readFileSync(toolReads(file)));
  assert.deepEqual(Buffer.from(back.rgba), Buffer.from(rgba));
  fs.rmSync(dir, {recursive: true, force: true});
});

test('files that are not PNG pictures are refused with a reason', async () => {
  const good = makePng({width: 2, height: 2, colorType: 6, depth: 8, samples: new Array(16).fill(9)});
  const damaged = Buffer.from(good);
  damaged[good.length - 20] ^= 0xff;  // inside IDAT: its checksum fails
  const huge = Buffer.from(good);
  huge.writeUInt32BE(20000, 16); huge.writeUInt32BE(20000, 20);
  const cases = [
    [Buffer.from('{"tessary-style": 1}'), /not a PNG file/],
    [good.subarray(0, 40), /corrupt PNG file/],
    [damaged, /bad checksum in chunk IDAT/],
    [huge, /above the limit/],
  ];
  for (const [bytes, message] of cases) {
    await assert.rejects(decodePng(bytes), (e) => e instanceof PngError && message.test(e.message));
  }
});
