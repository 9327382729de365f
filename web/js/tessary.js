// The WebAssembly module with typed-array I/O: the styles library's VXS_
// functions (documents in and out as text, rendering into blocks of the
// module's memory) and the allocator. Blocks are allocated, filled and read
// through Uint8Array views, which must be taken anew after any allocation
// (the memory may have grown and moved).
//
// A status other than 0 becomes a TessaryError naming the function, the
// status and the library's message ("effects[0].size: 300 is outside
// 1..250"); a failed allocation of the page's own is the out-of-memory
// status.

export const kStatusNames = {0: 'OK', 1: 'INVALID_PARAMETER', 2: 'OUT_OF_MEMORY', 3: 'NULL_REFERENCE', 6: 'BAD_DOCUMENT'};
export const kOutOfMemory = 2;
export const kBadDocument = 6;
export const kPadAuto = -1;

export class TessaryError extends Error {
  // Message: the library's text, or empty for a status alone.
  constructor(functionName, status, message = '') {
    super(message || `${functionName} returned ${status} (${kStatusNames[status] ?? 'unknown status'})`);
    this.functionName = functionName;
    this.status = status;
  }
  get outOfMemory() { return this.status === kOutOfMemory; }
  get badDocument() { return this.status === kBadDocument; }
}

export async function loadTessary(moduleUrl = new URL('../tessary.mjs', import.meta.url).href) {
  const {default: createTessary} = await import(moduleUrl);
  return new Tessary(await createTessary());
}

const kMessageSize = 2048;
const encoder = new TextEncoder();
const decoder = new TextDecoder();

export class Tessary {
  constructor(module) {
    this.m = module;
    this.message = this.alloc(kMessageSize);
    this.slots = this.alloc(16);  // four int32 outputs
  }

  // 'SIMD128' where the grouped kernels run on wasm SIMD128, else 'scalar'.
  get groupForm() { return this.m._TessaryWebGroupForm() ? 'SIMD128' : 'scalar'; }

  // A block of Bytes bytes; a TessaryError with the out-of-memory status when
  // the module's memory cannot hold it.
  alloc(bytes) {
    const ptr = bytes > 0 && bytes < 2 ** 31 ? this.m._malloc(bytes) : 0;
    if (!ptr) throw new TessaryError('malloc', kOutOfMemory, `no block of ${bytes} bytes`);
    return ptr;
  }
  free(ptr) { if (ptr) this.m._free(ptr); }
  view(ptr, length) { return new Uint8Array(this.m.HEAPU8.buffer, ptr, length); }
  int32(k) { return new Int32Array(this.m.HEAPU8.buffer, this.slots, 4)[k]; }

  // The text at Ptr up to its NUL (or Length bytes).
  text(ptr, length = -1) {
    if (!ptr) return null;
    const heap = this.m.HEAPU8;
    let end = ptr;
    if (length < 0) while (heap[end]) ++end;
    else end = ptr + length;
    return decoder.decode(heap.subarray(ptr, end));
  }
  // Fn(ptr, length) with Text as UTF-8 and a NUL in the module's memory.
  withText(text, fn) {
    const bytes = encoder.encode(text);
    const ptr = this.alloc(bytes.length + 1);
    try {
      const v = this.view(ptr, bytes.length + 1);
      v.set(bytes);
      v[bytes.length] = 0;
      return fn(ptr, bytes.length);
    } finally {
      this.free(ptr);
    }
  }
  // Functions that take a message buffer: their refusals carry its text.
  check(name, status, hasMessage = true) {
    if (status !== 0) throw new TessaryError(name, status, hasMessage ? this.text(this.message) : '');
  }

  describeEffects() { return JSON.parse(this.text(this.m._VXS_DescribeEffects())); }
  presetNames() {
    const names = [];
    for (let i = 0, p; (p = this.m._VXS_PresetName(i)); ++i) names.push(this.text(p));
    return names;
  }

  // Styles are handles (pointers); free them with freeStyle.
  parseStyle(text) {
    return this.withText(text, (ptr, length) => {
      this.check('VXS_ParseStyle', this.m._VXS_ParseStyle(ptr, length, this.slots, this.message, kMessageSize));
      return this.int32(0);
    });
  }
  loadPreset(name) {
    return this.withText(name, (ptr) => {
      this.check('VXS_LoadPreset', this.m._VXS_LoadPreset(ptr, this.slots, this.message, kMessageSize));
      return this.int32(0);
    });
  }
  freeStyle(style) { this.m._VXS_FreeStyle(style); }

  // Text written by a function of the (Text, Capacity, Length) kind: the
  // length first, then the text.
  readText(name, call) {
    this.check(name, call(0, 0), false);
    const length = this.int32(0);
    const ptr = this.alloc(length + 1);
    try {
      this.check(name, call(ptr, length + 1), false);
      return this.text(ptr, this.int32(0));
    } finally {
      this.free(ptr);
    }
  }
  writeStyle(style) {
    return this.readText('VXS_WriteStyle', (ptr, capacity) => this.m._VXS_WriteStyle(style, ptr, capacity, this.slots));
  }
  getOption(style, index, name) {
    return this.withText(name, (namePtr) =>
      this.readText('VXS_GetOption', (ptr, capacity) => this.m._VXS_GetOption(style, index, namePtr, ptr, capacity, this.slots)));
  }
  countEffects(style) {
    this.check('VXS_CountEffects', this.m._VXS_CountEffects(style, this.slots), false);
    return this.int32(0);
  }
  // Pixels: a block of width x height BGRA pixels.
  setPattern(style, index, pixels, width, height) {
    this.check('VXS_SetPattern', this.m._VXS_SetPattern(style, index, pixels, width, height, width * 4), false);
  }

  // {width, height, left, top} of the result for a layer of Width x Height.
  paddedSize(style, width, height, pad) {
    this.check('VXS_GetPaddedSize', this.m._VXS_GetPaddedSize(style, width, height, pad, this.slots, this.slots + 4,
      this.slots + 8, this.slots + 12), false);
    return {width: this.int32(0), height: this.int32(1), left: this.int32(2), top: this.int32(3)};
  }
  // Draws Style on the layer (blocks of BGRA pixels and its shape; Alpha 0:
  // the layer's own alpha) into Dest of the padded size, no backdrop.
  render(style, src, width, height, alpha, pad, dest, destWidth, destHeight) {
    this.check('VXS_Render', this.m._VXS_Render(style, src, width, height, width * 4, alpha, pad, dest, destWidth,
      destHeight, destWidth * 4, 0, 0, 0, 0, this.message, kMessageSize));
  }

  // Colour text as documents take it: '#rrggbb'.
  parseColor(text) {
    return this.withText(text, (ptr) => {
      this.check('VXS_ParseColor', this.m._VXS_ParseColor(ptr, 0, this.slots, this.message, kMessageSize));
      const rgb = this.view(this.slots, 3);
      return '#' + [...rgb].map((v) => v.toString(16).padStart(2, '0')).join('');
    });
  }
}
