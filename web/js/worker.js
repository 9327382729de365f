// The page's renderer, off the main thread: it owns the WebAssembly module,
// the current picture (in the module's memory as BGRA, with its shape) and
// the pattern pictures the user opened, and renders each style document it
// is sent with the styles library (VXS_ParseStyle, VXS_SetPattern,
// VXS_GetPaddedSize, VXS_Render). The page keeps one render in flight and
// sends only its newest settings, so nothing queues up here. Documents are
// read and written by the library alone: what the page loads, downloads and
// takes from a preset is the library's canonical text.
//
// Messages in:  {type: 'open', bytes} (a PNG file), {type: 'picture', width,
//               height, rgba}, {type: 'render', seq, doc, pad},
//               {type: 'call', id, what, ...}: 'pattern' {name, bytes},
//               'canonical' {text}, 'preset' {name}, 'color' {text},
//               'time' {docs, pad, runs}
// Messages out: {type: 'ready', table, presets, blank, groupForm},
//               {type: 'picture', width, height, rgba} (what was opened),
//               {type: 'result', seq, width, height, left, top, rgba, ms},
//               {type: 'error', seq?, message, kind, place?},
//               {type: 'reply', id, value} or {type: 'reply', id, error}

import {loadTessary, TessaryError, kPadAuto} from './tessary.js';
import {decodePng, readPngHeader, PngError} from './png.js';

let tessary = null, layer = null, frame = null;
const patterns = new Map();  // name -> {width, height, block}: pictures opened for pattern-fills

// The module's memory is at most 2 GiB. A picture needs its layer and shape
// (5 bytes a pixel), a result of its size at least, and the library's
// scratch (two planes), plus room for the rest. A result is shown on a
// canvas, which browsers draw up to a size: at most kMaxSide pixels a side
// and kMaxPixels in all. Beyond these, pictures and results are refused
// before anything is allocated, as out of memory.
const kMemory = 2 ** 31;
const kMaxSide = 16384, kMaxPixels = 2 ** 27;
const MiB = (bytes) => Math.ceil(bytes / 2 ** 20);
const pictureBytes = (w, h) => w * h * (4 + 1 + 4 + 2) + 64 * 2 ** 20;
const tooLargeToShow = (w, h) => w > kMaxSide || h > kMaxSide || w * h > kMaxPixels;
const kShowLimit = `the page shows at most ${kMaxSide} pixels a side and ${kMaxPixels / 2 ** 20} million pixels`;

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
  if (e instanceof TessaryError) return e.outOfMemory ? 'memory' : e.badDocument ? 'style' : 'library';
  if (e instanceof RangeError) return 'memory';  // a JavaScript array that could not be had
  return 'internal';
}
const describe = (e) => {
  const kind = kindOf(e);
  const message = kind === 'memory' && !/^out of memory/.test(e.message) ? `out of memory: ${e.message}` : e.message;
  const place = /^(effects\[\d+\](?:\.[a-z-]+)?|[a-z-]+)(?=:| \()/.exec(e.message)?.[1];
  return {kind, message, place};
};

// RGBA to BGRA and back, four bytes at a time (both sides 4-byte aligned).
function swapRedBlue(from, to) {
  const a = new Uint32Array(from.buffer, from.byteOffset, from.length >> 2);
  const b = new Uint32Array(to.buffer, to.byteOffset, to.length >> 2);
  for (let k = 0; k < a.length; ++k) {
    const v = a[k];
    b[k] = (v & 0xff00ff00) | ((v >>> 16) & 0xff) | ((v & 0xff) << 16);
  }
}

function refuseTooLarge(width, height, what = 'picture') {
  if (pictureBytes(width, height) > kMemory) {
    throw new PageError('memory', `out of memory: a ${width}x${height} ${what} needs ${MiB(pictureBytes(width, height))} MiB, more than the 2048 MiB the page can have`);
  }
  if (tooLargeToShow(width, height)) throw new PageError('memory', `out of memory: a ${width}x${height} ${what}; ${kShowLimit}`);
}

function freeLayer(l) {
  if (l) for (const p of [l.source, l.mask]) tessary.free(p);
}

// Makes {width, height, rgba} the current picture; the old one stays when
// the new one cannot be had.
function setPicture(width, height, rgba) {
  refuseTooLarge(width, height);
  const pixels = width * height, next = {width, height};
  try {
    next.source = tessary.alloc(pixels * 4);
    next.mask = tessary.alloc(pixels);
  } catch (e) {
    freeLayer(next);
    throw e;
  }
  swapRedBlue(rgba, tessary.view(next.source, pixels * 4));
  // The shape: the layer's alpha, taken once (VXS_Render reads it as given).
  const bgra = tessary.view(next.source, pixels * 4), mask = tessary.view(next.mask, pixels);
  for (let i = 0; i < pixels; ++i) mask[i] = bgra[4 * i + 3];
  freeFrame();
  freeLayer(layer);
  layer = next;
}

// The blocks of a render of the current picture at one padded size, kept
// between renders of that size: the result, and when Laid the layer and its
// shape laid on a canvas of the result's size (zero around them), which
// VXS_Render then draws with pad 0. That is the library's own step 2 done
// once here: its canvas and mask are these bytes, so the result is the same,
// and the automatic pad is measured once (VXS_GetPaddedSize) instead of again
// inside VXS_Render.
function frameFor(size, pad, laid) {
  const {width, height, left, top} = size;
  if (frame && frame.layer === layer && frame.width === width && frame.height === height && frame.left === left &&
      frame.top === top && frame.laid === laid) return frame;
  freeFrame();
  const pixels = width * height;
  const what = `the result of ${width}x${height} pixels${pad === kPadAuto ? '' : ` (pad ${pad})`}`;
  if (tooLargeToShow(width, height)) throw new PageError('memory', `out of memory: ${what}; ${kShowLimit}`);
  // The result, its copy for the page, and the padded layer and shape (laid
  // here) or the library's planes of the padded size.
  const bytes = pixels * (4 + 4 + (laid ? 5 : 2));
  if (bytes + pictureBytes(layer.width, layer.height) > kMemory) {
    throw new PageError('memory', `out of memory: ${what} needs ${MiB(bytes)} MiB with its copies, ` +
      'more than the 2048 MiB the page can have');
  }
  const next = {layer, width, height, left, top, laid, source: layer.source, mask: layer.mask, owned: []};
  try {
    next.dest = tessary.alloc(pixels * 4);
    next.owned.push(next.dest);
    if (laid) {
      next.source = tessary.alloc(pixels * 4);
      next.owned.push(next.source);
      next.mask = tessary.alloc(pixels);
      next.owned.push(next.mask);
    }
  } catch (e) {
    for (const p of next.owned) tessary.free(p);
    throw e;
  }
  if (laid) {
    const source = tessary.view(next.source, pixels * 4), mask = tessary.view(next.mask, pixels);
    source.fill(0);
    mask.fill(0);
    const from = tessary.view(layer.source, layer.width * layer.height * 4), shape = tessary.view(layer.mask, layer.width * layer.height);
    for (let y = 0; y < layer.height; ++y) {
      const at = (y + top) * width + left;
      source.set(from.subarray(y * layer.width * 4, (y + 1) * layer.width * 4), at * 4);
      mask.set(shape.subarray(y * layer.width, (y + 1) * layer.width), at);
    }
  }
  frame = next;
  return frame;
}

function freeFrame() {
  if (frame) for (const p of frame.owned) tessary.free(p);
  frame = null;
}

async function openPattern(name, bytes) {
  const header = readPngHeader(bytes);
  refuseTooLarge(header.width, header.height, 'pattern');
  const png = await decodePng(bytes);
  const block = tessary.alloc(png.rgba.length);
  swapRedBlue(png.rgba, tessary.view(block, png.rgba.length));
  if (patterns.has(name)) tessary.free(patterns.get(name).block);
  patterns.set(name, {width: png.width, height: png.height, block});
  return {name, width: png.width, height: png.height};
}

// The parsed document with the pixels of its patterns attached (the opened
// picture of that name); a name the page has not got is left to the
// library's refusal.
function styleOf(doc) {
  const style = tessary.parseStyle(doc);
  try {
    const count = tessary.countEffects(style);
    for (let i = 0; i < count; ++i) {
      let name;
      try {
        name = tessary.getOption(style, i, 'pattern');
      } catch (e) {
        if (e instanceof TessaryError && e.badDocument) continue;  // no pattern option
        throw e;
      }
      const p = patterns.get(name);
      if (name !== '@tiles' && p) tessary.setPattern(style, i, p.block, p.width, p.height);
    }
    return style;
  } catch (e) {
    tessary.freeStyle(style);
    throw e;
  }
}

// Whether every enabled effect of Style is drawn on the padded canvas as it
// would be on the layer laid there, so the worker may lay it itself: the
// shadows, gloss, colour fill, bevel and colour strokes. Pattern and
// gradient fills, and strokes filled with either, are laid out on the
// layer's own rectangle in the styles library's newer form (and effects this
// page does not know may be too): for those VXS_Render pads the layer itself.
const kDrawnOnCanvas = new Set(['drop-shadow', 'inner-shadow', 'gloss', 'color-fill', 'bevel', 'stroke']);
function drawnOnCanvas(style) {
  const count = tessary.countEffects(style);
  const option = (i, name, absent) => {
    try {
      return tessary.getOption(style, i, name);
    } catch (e) {
      if (e instanceof TessaryError && e.badDocument) return absent;  // no such option
      throw e;
    }
  };
  for (let i = 0; i < count; ++i) {
    if (option(i, 'enabled', 'yes') !== 'yes') continue;
    if (!kDrawnOnCanvas.has(option(i, 'effect', ''))) return false;
    if (option(i, 'fill-type', 'color') !== 'color') return false;
  }
  return true;
}

// One render of Doc on the current picture; the result stays in the frame's block.
function draw(doc, pad) {
  const style = styleOf(doc);
  try {
    return drawStyle(style, pad);
  } finally {
    tessary.freeStyle(style);
  }
}

// One render of a parsed style.
function drawStyle(style, pad) {
  let size;
  try {
    size = tessary.paddedSize(style, layer.width, layer.height, pad);
  } catch (e) {
    // Status 1 for a valid picture and pad: the padded size is beyond the
    // library's limits (rows under 2 GiB, all of it within the address space).
    if (e instanceof TessaryError && e.status === 1) {
      throw new PageError('memory', `out of memory: pad ${pad} on a ${layer.width}x${layer.height} picture gives a result ` +
        'beyond what the library can address');
    }
    throw e;
  }
  const laid = (size.width !== layer.width || size.height !== layer.height) && drawnOnCanvas(style);
  const f = frameFor(size, pad, laid);
  try {
    if (laid) tessary.render(style, f.source, size.width, size.height, f.mask, 0, f.dest, size.width, size.height);
    else tessary.render(style, layer.source, layer.width, layer.height, layer.mask, pad, f.dest, size.width, size.height);
  } catch (e) {
    if (e instanceof TessaryError && e.badDocument && / has no pixels /.test(e.message)) {
      e.message += ' — open that picture with the pattern\'s "Open PNG…" button';
    }
    throw e;
  }
  return {...size, block: f.dest};
}

function render(seq, doc, pad) {
  if (!layer) throw new Error('no picture yet');
  const start = performance.now();
  const r = draw(doc, pad);
  const bytes = r.width * r.height * 4;
  const rgba = new Uint8Array(bytes);
  swapRedBlue(tessary.view(r.block, bytes), rgba);
  const ms = performance.now() - start;
  postMessage({type: 'result', seq, width: r.width, height: r.height, left: r.left, top: r.top, rgba, ms}, [rgba.buffer]);
}

// The document as the library writes it.
function canonical(text) {
  const style = tessary.parseStyle(text);
  try {
    return tessary.writeStyle(style);
  } finally {
    tessary.freeStyle(style);
  }
}

const calls = {
  pattern: ({name, bytes}) => openPattern(name, new Uint8Array(bytes)),
  canonical: ({text}) => canonical(text),
  preset: ({name}) => {
    const style = tessary.loadPreset(name);
    try {
      return tessary.writeStyle(style);
    } finally {
      tessary.freeStyle(style);
    }
  },
  color: ({text}) => tessary.parseColor(text),
  // For the speed report, the median milliseconds over Runs runs (after one
  // to warm up) of each document's render (padded size and render, as
  // tessary_web_bench times them natively) and of its reading (parse and
  // patterns), which every render of the page adds.
  time: ({docs, pad, runs}) => docs.map((doc) => {
    const median = (v) => v.sort((a, b) => a - b)[v.length >> 1];
    const ms = [], parseMs = [];
    for (let k = 0; k <= runs; ++k) {
      const start = performance.now();
      const style = styleOf(doc);
      const parsed = performance.now();
      try {
        drawStyle(style, pad);
      } finally {
        tessary.freeStyle(style);
      }
      if (k === 0) continue;
      parseMs.push(parsed - start);
      ms.push(performance.now() - parsed);
    }
    return {ms: median(ms), parseMs: median(parseMs)};
  }),
};

async function open(bytes) {
  const header = readPngHeader(bytes);  // refuses a huge picture before it is inflated
  refuseTooLarge(header.width, header.height);
  const png = await decodePng(bytes);
  setPicture(png.width, png.height, png.rgba);
  postMessage({type: 'picture', width: png.width, height: png.height, rgba: png.rgba}, [png.rgba.buffer]);
}

// Each effect with all its options at their defaults, as the library writes them.
function blankEffects(table) {
  const blanks = {};
  for (const e of table.effects) {
    blanks[e.name] = JSON.parse(canonical(JSON.stringify({'tessary-style': 1, 'effects': [{effect: e.name}]}))).effects[0];
  }
  return blanks;
}

const ready = (async () => {
  tessary = await loadTessary();
  const table = tessary.describeEffects();
  postMessage({type: 'ready', table, presets: tessary.presetNames(), blankEffects: blankEffects(table),
    blank: JSON.parse(canonical('{"tessary-style": 1}')), groupForm: tessary.groupForm});
})().catch((e) => postMessage({type: 'error', kind: 'internal', message: `the renderer did not start: ${e.message}`}));

onmessage = async ({data}) => {
  await ready;
  try {
    if (data.type === 'open') await open(new Uint8Array(data.bytes));
    else if (data.type === 'picture') {
      setPicture(data.width, data.height, data.rgba);
      postMessage({type: 'picture', width: data.width, height: data.height, rgba: data.rgba}, [data.rgba.buffer]);
    } else if (data.type === 'render') render(data.seq, data.doc, data.pad);
    else if (data.type === 'call') postMessage({type: 'reply', id: data.id, value: await calls[data.what](data)});
  } catch (e) {
    if (data.type === 'call') postMessage({type: 'reply', id: data.id, error: describe(e)});
    else postMessage({type: 'error', seq: data.seq, ...describe(e)});
  }
};
