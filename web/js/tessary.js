// The ten functions of the WebAssembly module with typed-array I/O: blocks
// of the module's memory are allocated, filled and read through Uint8Array
// views, and every status other than 0 becomes a TessaryError naming the
// function and the status. Views must be taken anew after any allocation
// (the memory may have grown and moved).

export const kStatusNames = ['VX_STATUS_OK', 'VX_STATUS_INVALID_PARAMETER', 'VX_STATUS_OUT_OF_MEMORY',
  'VX_STATUS_NULL_REFERENCE', 'VX_STATUS_NOT_SINGLE_CHANNEL', 'VX_STATUS_UNSUPPORTED_CHANNELS'];
export const kOutOfMemory = 2;

export class TessaryError extends Error {
  constructor(functionName, status, detail = '') {
    super(`${functionName} returned ${status} (${kStatusNames[status] ?? 'unknown status'})${detail}`);
    this.functionName = functionName;
    this.status = status;
  }
  get outOfMemory() { return this.status === kOutOfMemory; }
}

export async function loadTessary(moduleUrl = new URL('../tessary.mjs', import.meta.url).href) {
  const {default: createTessary} = await import(moduleUrl);
  return new Tessary(await createTessary());
}

export class Tessary {
  constructor(module) { this.m = module; }

  // 'SIMD128' where the grouped kernels run on wasm SIMD128, else 'scalar'.
  get groupForm() { return this.m._TessaryWebGroupForm() ? 'SIMD128' : 'scalar'; }

  // A block of Bytes bytes; a TessaryError with the out-of-memory status when
  // the module's memory cannot hold it.
  alloc(bytes) {
    const ptr = bytes > 0 && bytes < 2 ** 31 ? this.m._malloc(bytes) : 0;
    if (!ptr) throw new TessaryError('malloc', kOutOfMemory, ` for ${bytes} bytes`);
    return ptr;
  }
  free(ptr) { if (ptr) this.m._free(ptr); }
  view(ptr, length) { return new Uint8Array(this.m.HEAPU8.buffer, ptr, length); }
  copyIn(ptr, bytes) { this.view(ptr, bytes.length).set(bytes); }
  copyOut(ptr, length) { return this.view(ptr, length).slice(); }

  check(name, status) {
    if (status !== 0) throw new TessaryError(name, status);
  }

  // The image arguments every effect takes: {src, dest, alpha, width, height, stride}.
  curveTable(preset, tablePtr) { this.m._VX_GetCurveTable(preset, tablePtr); }
  alphaChannel(src, alpha, width, height, stride) {
    this.check('VX_GetAlphaChannel', this.m._VX_GetAlphaChannel(src, alpha, width, height, stride));
  }
  fillWithColor(i, o) {
    this.check('VX_FillWithColor', this.m._VX_FillWithColor(i.src, i.dest, i.alpha, i.width, i.height, i.stride,
      o.blendMode, o.opacity, o.blue, o.green, o.red));
  }
  dropShadow(i, o) {
    this.check('VX_DropShadow', this.m._VX_DropShadow(i.src, i.dest, i.alpha, i.width, i.height, i.stride,
      o.blendMode, o.opacity, o.blue, o.green, o.red, o.angle, o.distance, o.spread, o.size, o.noise, o.curveTable));
  }
  innerShadow(i, o) {
    this.check('VX_InnerShadow', this.m._VX_InnerShadow(i.src, i.dest, i.alpha, i.width, i.height, i.stride,
      o.blendMode, o.opacity, o.blue, o.green, o.red, o.angle, o.distance, o.choke, o.size, o.noise, o.curveTable));
  }
  gloss(i, o) {
    this.check('VX_Gloss', this.m._VX_Gloss(i.src, i.dest, i.alpha, i.width, i.height, i.stride,
      o.blendMode, o.opacity, o.blue, o.green, o.red, o.angle, o.distance, o.size, o.invert, o.curveTable));
  }
  stroke(i, o) {
    this.check('VX_Stroke', this.m._VX_Stroke(i.src, i.dest, i.alpha, i.width, i.height, i.stride,
      o.blendMode, o.opacity, o.blue, o.green, o.red, o.size, o.position, o.soften, o.invertStroke, o.noise,
      o.curveTable));
  }
  fillWithGradient(i, o) {
    this.check('VX_FillWithGradient', this.m._VX_FillWithGradient(i.src, i.dest, i.alpha, i.width, i.height,
      i.stride, o.blendMode, o.opacity, o.angle, o.scale, o.reverse, o.suppressRamp, o.smooth, o.gradientStyle,
      o.preset));
  }
  fillWithPattern(i, o) {
    this.check('VX_FillWithPattern', this.m._VX_FillWithPattern(i.src, i.dest, i.alpha, i.width, i.height,
      i.stride, o.blendMode, o.opacity, o.pattern, o.patternWidth, o.patternHeight, o.patternStride, o.scale));
  }
  bevelAndEmboss(i, o) {
    this.check('VX_BevelAndEmboss', this.m._VX_BevelAndEmboss(i.src, i.dest, i.alpha, i.width, i.height, i.stride,
      o.size, o.soften, o.angle, o.altitude, o.depth, o.highlightBlendMode, o.highlightOpacity, o.highlightBlue,
      o.highlightGreen, o.highlightRed, o.shadowBlendMode, o.shadowOpacity, o.shadowBlue, o.shadowGreen,
      o.shadowRed));
  }
}
