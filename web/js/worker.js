// The page's renderer, off the main thread: it owns the WebAssembly module,
// the current picture (in the module's memory as BGRA, with its shape) and
// renders each style it is sent. The page keeps one request in flight and
// sends only its newest settings, so nothing queues up here.
//
// Messages in:  {type: 'open', bytes} (a PNG file), {type: 'picture', width,
//               height, rgba}, {type: 'render', seq, style}
// Messages out: {type: 'ready', table, groupForm}, {type: 'picture', width,
//               height, rgba} (what was opened), {type: 'result', seq, width,
//               height, rgba, times, ms}, {type: 'error', seq?, message, kind}

import {loadTessary, TessaryError} from './tessary.js';
import {decodePng, readPngHeader, PngError} from './png.js';
import {renderStyle} from './render-sequence.js';

// Where the option table comes from. With the styles library in the module
// this becomes: const loadTable = async () => JSON.parse(tessary.describeEffects());
const loadTable = async () => (await fetch(new URL('../effects.json', import.meta.url))).json();

let tessary = null, table = null, layer = null, tiles = null;
const curves = new Map();  // contour preset -> block of 256 bytes, kept for the worker's life

// The module's memory is at most 2 GiB: a picture needs its layer, its
// canvas (4 bytes a pixel each), its shape and a plane for K, plus the
// library's scratch (two planes and a band). Refused before anything is
// allocated, as out of memory.
const kMemory = 2 ** 31;
const bytesNeeded = (w, h) => w * h * (4 + 4 + 1 + 1 + 2) + 64 * 2 ** 20;

// RGBA to BGRA and back, four bytes at a time (both sides 4-byte aligned).
function swapRedBlue(from, to) {
  const a = new Uint32Array(from.buffer, from.byteOffset, from.length >> 2);
  const b = new Uint32Array(to.buffer, to.byteOffset, to.length >> 2);
  for (let k = 0; k < a.length; ++k) {
    const v = a[k];
    b[k] = (v & 0xff00ff00) | ((v >>> 16) & 0xff) | ((v & 0xff) << 16);
  }
}

function freeLayer(l) {
  if (!l) return;
  for (const p of [l.source, l.canvas, l.mask, l.scratch]) tessary.free(p);
}

// Makes {width, height, rgba} the current picture; the old one stays when
// the new one cannot be had.
function refuseTooLarge(width, height) {
  if (bytesNeeded(width, height) > kMemory) {
    throw new PageError('memory', `a ${width}x${height} picture needs ${Math.ceil(bytesNeeded(width, height) / 2 ** 20)} MiB, more than the 2048 MiB the page can have`);
  }
}

function setPicture(width, height, rgba) {
  refuseTooLarge(width, height);
  const pixels = width * height, next = {width, height};
  try {
    next.source = tessary.alloc(pixels * 4);
    next.canvas = tessary.alloc(pixels * 4);
    next.mask = tessary.alloc(pixels);
    next.scratch = tessary.alloc(pixels);
  } catch (e) {
    freeLayer(next);
    throw e;
  }
  swapRedBlue(rgba, tessary.view(next.source, pixels * 4));
  tessary.alphaChannel(next.source, next.mask, width, height, width * 4);
  freeLayer(layer);
  layer = next;
}

function curve(preset) {
  if (!curves.has(preset)) {
    const block = tessary.alloc(256);
    tessary.curveTable(preset, block);
    curves.set(preset, block);
  }
  return curves.get(preset);
}

function pattern(name) {
  if (name !== '@tiles') throw new PageError('style', `pattern '${name}': the page has only the built-in @tiles`);
  return {pattern: tiles.block, patternWidth: tiles.width, patternHeight: tiles.height, patternStride: tiles.width * 4};
}

// A refusal of the page's own, with the kind of message it is.
class PageError extends Error {
  constructor(kind, message) {
    super(message);
    this.kind = kind;
  }
}

function kindOf(e) {
  if (e instanceof PageError) return e.kind;
  if (e instanceof PngError) return 'png';
  if (e instanceof TessaryError) return e.outOfMemory ? 'memory' : 'library';
  if (e instanceof RangeError) return 'memory';  // a JavaScript array that could not be had
  return 'internal';
}

function fail(e, seq) {
  const kind = kindOf(e);
  const message = kind === 'memory' ? `out of memory: ${e.message}` : e.message;
  postMessage({type: 'error', seq, kind, message});
}

async function open(bytes) {
  const header = readPngHeader(bytes);  // refuses a huge picture before it is inflated
  refuseTooLarge(header.width, header.height);
  const png = await decodePng(bytes);
  setPicture(png.width, png.height, png.rgba);
  postMessage({type: 'picture', width: png.width, height: png.height, rgba: png.rgba}, [png.rgba.buffer]);
}

function render(seq, style) {
  if (!layer) throw new Error('no picture yet');
  const {width, height} = layer, pixels = width * height;
  const start = performance.now();
  tessary.view(layer.canvas, pixels * 4).set(tessary.view(layer.source, pixels * 4));
  const times = renderStyle(tessary, table, style, layer, {curve, pattern});
  const rgba = new Uint8Array(pixels * 4);
  swapRedBlue(tessary.view(layer.canvas, pixels * 4), rgba);
  const ms = performance.now() - start;
  postMessage({type: 'result', seq, width, height, rgba, times, ms}, [rgba.buffer]);
}

const ready = (async () => {
  [tessary, table] = await Promise.all([loadTessary(), loadTable()]);
  const tilePng = await decodePng(new Uint8Array(await (await fetch(new URL('../tiles.png', import.meta.url))).arrayBuffer()));
  tiles = {width: tilePng.width, height: tilePng.height, block: tessary.alloc(tilePng.rgba.length)};
  swapRedBlue(tilePng.rgba, tessary.view(tiles.block, tilePng.rgba.length));
  postMessage({type: 'ready', table, groupForm: tessary.groupForm});
})().catch((e) => postMessage({type: 'error', kind: 'internal', message: `the renderer did not start: ${e.message}`}));

onmessage = async ({data}) => {
  await ready;
  try {
    if (data.type === 'open') await open(new Uint8Array(data.bytes));
    else if (data.type === 'picture') {
      setPicture(data.width, data.height, data.rgba);
      postMessage({type: 'picture', width: data.width, height: data.height, rgba: data.rgba}, [data.rgba.buffer]);
    } else if (data.type === 'render') render(data.seq, data.style);
  } catch (e) {
    fail(e, data.seq);
  }
};
