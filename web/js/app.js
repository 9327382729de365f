// The playground page: a picture, a style made of effects with one control
// per option (built from the styles library's own option table, which the
// renderer sends), a live preview rendered in a worker, and the style as a
// file. The style is held as the library's canonical document (every
// option of every effect present); the library reads every document the
// page renders, loads or downloads, so the page refuses what it refuses.

import {encodePng} from './png.js';
import {kSamples} from './samples.js';

const $ = (id) => document.getElementById(id);
const el = (tag, props = {}, ...children) => {
  const node = Object.assign(document.createElement(tag), props);
  for (const c of children) node.append(c);
  return node;
};
const kPadAuto = -1;

const state = {
  table: null,
  blankEffects: null,  // effect name -> the effect with its defaults, as the library writes it
  style: null,         // the canonical document as an object
  pad: {auto: true, value: 0},
  patterns: [],        // names of the pictures opened for pattern-fills
  picture: null,       // {width, height, rgba}: what the effects are drawn on
  result: null,        // {width, height, left, top, rgba, seq}
  view: 'after',
  zoom: 'fit',
  name: 'sample-word',
};

// ---- messages ---------------------------------------------------------------

function showMessage(text) {
  $('message-text').textContent = text;
  $('message').hidden = false;
}
function clearMessage() { $('message').hidden = true; }

// ---- the renderer -------------------------------------------------------------

const worker = new Worker(new URL('./worker.js', import.meta.url), {type: 'module'});
let seq = 0, inFlight = null, wanted = null, lastInputAt = 0, pictureSeq = 0, messageFromRender = false;

// Calls of the worker that answer: canonical text, presets, colours, patterns.
let callId = 0;
const pending = new Map();
function call(what, args = {}, transfer = []) {
  const id = ++callId;
  worker.postMessage({type: 'call', id, what, ...args}, transfer);
  const answer = new Promise((resolve, reject) => pending.set(id, {resolve, reject}));
  setBusy();
  return answer;
}
class RefusedError extends Error {
  constructor(error) {
    super(error.message);
    this.kind = error.kind;
    this.place = error.place;
  }
}

const currentDoc = () => JSON.stringify(state.style);
const currentPad = () => (state.pad.auto ? kPadAuto : state.pad.value);

// 'idle' once the newest settings are shown and no call of the worker is
// pending (a colour being read may still change them).
function setBusy() {
  document.body.dataset.renderState = inFlight || wanted || pending.size ? 'rendering' : 'idle';
}

// The newest settings replace any not yet sent: one request is in flight at
// a time, and whatever was asked while it ran is sent as one when it ends.
function requestRender() {
  if (!state.table || !state.picture) return;
  wanted = {seq: ++seq, doc: currentDoc(), pad: currentPad(), inputAt: lastInputAt || performance.now()};
  pump();
  setBusy();
}

function pump() {
  if (inFlight || !wanted) return;
  inFlight = wanted;
  wanted = null;
  worker.postMessage({type: 'render', seq: inFlight.seq, doc: inFlight.doc, pad: inFlight.pad});
}

function changed() {
  lastInputAt = performance.now();
  requestRender();
}

worker.onmessage = ({data}) => {
  if (data.type === 'ready') {
    state.table = data.table;
    state.blankEffects = data.blankEffects;
    state.style = data.blank;
    $('status').textContent = `grouped pixels: ${data.groupForm}`;
    document.body.dataset.groupForm = data.groupForm;
    buildAddMenu();
    buildPresetMenu(data.presets);
    buildStyleWide();
    buildEffects();
    openSample('word');
  } else if (data.type === 'picture') {
    state.opening = null;
    state.picture = {width: data.width, height: data.height, rgba: new Uint8Array(data.rgba)};
    state.result = null;
    pictureSeq = seq + 1;
    paint();
    requestRender();
  } else if (data.type === 'result') {
    const request = inFlight;
    inFlight = null;
    if (data.seq >= pictureSeq) {
      state.result = {width: data.width, height: data.height, left: data.left, top: data.top,
        rgba: new Uint8Array(data.rgba), seq: data.seq};
      paint();
      const latency = performance.now() - request.inputAt;
      showTimes(data, latency);
      markInvalid(null);
      document.dispatchEvent(new CustomEvent('rendered', {detail: {seq: data.seq, ms: data.ms, latency}}));
    }
    pump();
    setBusy();
    if (document.body.dataset.renderState === 'idle') clearMessageIfRender();
  } else if (data.type === 'error') {
    if (data.seq !== undefined) inFlight = null;
    showMessage(data.seq === undefined && state.opening ? `${state.opening}: ${data.message}` : data.message);
    messageFromRender = data.seq !== undefined;
    if (data.seq !== undefined) markInvalid(data.place);
    document.body.dataset.lastError = data.kind;
    pump();
    setBusy();
    document.dispatchEvent(new CustomEvent('render-error', {detail: data}));
  } else if (data.type === 'reply') {
    const p = pending.get(data.id);
    pending.delete(data.id);
    if (data.error) p.reject(new RefusedError(data.error));
    else p.resolve(data.value);
    // After the caller's own reaction (which may ask for a render).
    queueMicrotask(setBusy);
  }
};

function clearMessageIfRender() { if (messageFromRender) { clearMessage(); messageFromRender = false; } }

// The control a refusal's place names ("effects[1].size", "fill-opacity"), marked.
function markInvalid(place) {
  for (const c of document.querySelectorAll('[data-refused]')) {
    c.removeAttribute('aria-invalid');
    c.removeAttribute('data-refused');
  }
  const m = place && /^effects\[(\d+)\](?:\.([a-z-]+))?$/.exec(place);
  const id = m ? (m[2] ? `fx${m[1]}-${m[2]}` : null) : place ? `style-${place}` : null;
  const control = id && $(id);
  if (control) {
    control.setAttribute('aria-invalid', 'true');
    control.dataset.refused = '';
  }
}

function showTimes(data, latency) {
  const p = state.picture, padded = data.width !== p.width || data.height !== p.height;
  $('times').textContent = `${p.width}x${p.height}` +
    (padded ? ` → ${data.width}x${data.height} (layer at +${data.left}+${data.top})` : '') +
    `: ${data.ms.toFixed(1)} ms; shown ${latency.toFixed(0)} ms after the change`;
}

// ---- the preview ----------------------------------------------------------------

// The original picture where it lies in the result (the result may be padded).
function beforeImage() {
  const p = state.picture, r = state.result;
  if (!r || (r.width === p.width && r.height === p.height)) return p;
  if (state.beforeCache?.result === r) return state.beforeCache.image;
  const rgba = new Uint8Array(r.width * r.height * 4);
  for (let y = 0; y < p.height; ++y) {
    rgba.set(p.rgba.subarray(y * p.width * 4, (y + 1) * p.width * 4), ((y + r.top) * r.width + r.left) * 4);
  }
  const image = {width: r.width, height: r.height, rgba};
  state.beforeCache = {result: r, image};
  return image;
}

function paint() {
  const before = state.view === 'before' || !state.result;
  const shown = !state.picture ? null : before ? beforeImage() : state.result;
  if (!shown) return;
  const canvas = $('preview');
  if (canvas.width !== shown.width || canvas.height !== shown.height) {
    canvas.width = shown.width;
    canvas.height = shown.height;
  }
  canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(shown.rgba.buffer, shown.rgba.byteOffset,
    shown.rgba.length), shown.width, shown.height), 0, 0);
  canvas.dataset.view = before ? 'before' : 'after';
  canvas.dataset.seq = state.result && !before ? String(state.result.seq) : '';
  fitCanvas();
}

function fitCanvas() {
  const canvas = $('preview'), stage = $('stage');
  let scale = 1;
  if (state.zoom === 'fit') {
    scale = Math.min((stage.clientWidth - 16) / canvas.width, (stage.clientHeight - 16) / canvas.height);
    scale = Math.max(scale, 0.01);
  }
  canvas.style.width = `${canvas.width * scale}px`;
  canvas.style.height = `${canvas.height * scale}px`;
  stage.className = state.zoom === 'fit' ? 'fit' : 'actual';
}
window.addEventListener('resize', fitCanvas);

function setView(view) {
  state.view = view;
  $('toggle-before').setAttribute('aria-pressed', String(view === 'before'));
  $('toggle-before').textContent = view === 'before' ? 'Before (showing the original)' : 'Before';
  paint();
}
function setZoom(zoom) {
  state.zoom = zoom;
  $('zoom-100').setAttribute('aria-pressed', String(zoom === '100'));
  $('zoom-fit').setAttribute('aria-pressed', String(zoom === 'fit'));
  fitCanvas();
}

// ---- pictures -------------------------------------------------------------------

function openSample(which) {
  const s = kSamples[which]();
  state.opening = null;
  state.name = `sample-${which}`;
  worker.postMessage({type: 'picture', width: s.width, height: s.height, rgba: s.rgba}, [s.rgba.buffer]);
}

async function openFile(file) {
  if (!file) return;
  state.name = file.name.replace(/\.png$/i, '');
  state.opening = file.name;
  const bytes = await file.arrayBuffer();
  worker.postMessage({type: 'open', bytes}, [bytes]);
}

// A picture for the pattern-fills: it takes the file's name, which the
// document holds and which a host resolves to the same file.
async function openPattern(file, effect) {
  if (!file) return;
  const bytes = await file.arrayBuffer();
  try {
    await call('pattern', {name: file.name, bytes}, [bytes]);
  } catch (e) {
    showMessage(`${file.name}: ${e.message}`);
    document.body.dataset.lastError = e.kind;
    return;
  }
  if (!state.patterns.includes(file.name)) state.patterns.push(file.name);
  effect.pattern = file.name;
  structureChanged();
}

// ---- controls -------------------------------------------------------------------

const kUnits = {percent: '%', pixels: 'px', degrees: '°'};
const shownUnit = (unit) => kUnits[unit] ?? unit;

// One control per option, from the option's entry in the library's table;
// Get and Set read and write the value in the document.
function optionControl(option, id, get, set, place) {
  const row = el('div', {className: 'option'});
  row.dataset.option = option.name;
  const unit = option.unit ? ` (${shownUnit(option.unit)})` : '';
  const label = el('label', {htmlFor: id, title: option.meaning}, option.name, el('span', {className: 'unit'}, unit));
  row.append(label);
  const note = (text) => el('div', {className: 'range-note'}, text);
  const invalid = (control, message) => {
    control.setAttribute('aria-invalid', 'true');
    control.title = message;
  };
  const valid = (control) => {
    control.removeAttribute('aria-invalid');
    control.title = option.meaning;
  };

  if (option.kind === 'integer' || option.kind === 'number') {
    const ranged = option.min !== undefined && option.max !== undefined;
    const field = el('input', {type: 'number', id, value: get(), title: option.meaning});
    field.step = option.kind === 'integer' ? '1' : 'any';
    if (ranged) { field.min = option.min; field.max = option.max; }
    let slider = null;
    if (ranged) {
      slider = el('input', {type: 'range', id: `${id}-slider`, min: option.min, max: option.max, step: 1, value: get(),
        title: option.meaning});
      slider.setAttribute('aria-label', `${option.name} slider`);
      slider.addEventListener('input', () => {
        field.value = slider.value;
        valid(field);
        set(Number(slider.value));
        changed();
      });
      row.append(slider, field);
    } else {
      field.classList.add('wide');
      row.append(field);
    }
    // The library's ranges, checked here so a refused number never reaches
    // the document; the render's refusal would say the same.
    field.addEventListener('input', () => {
      if (field.value === '') return;
      const v = Number(field.value);
      if (!Number.isFinite(v) || (option.kind === 'integer' && !Number.isInteger(v))) {
        invalid(field, `${place}: ${field.value} is not ${option.kind === 'integer' ? 'an integer' : 'a number'}`);
      } else if (ranged && (v < option.min || v > option.max)) {
        invalid(field, `${place}: ${v} is outside ${option.min}..${option.max}`);
      } else {
        valid(field);
        if (slider) slider.value = String(v);
        set(v);
        changed();
      }
    });
    const range = ranged ? `${option.min}..${option.max}${option.unit ? ' ' + shownUnit(option.unit) : ''}, ` : '';
    row.append(note(`${range}default ${option.default}`));
  } else if (option.kind === 'switch') {
    const box = el('input', {type: 'checkbox', id, checked: get(), title: option.meaning});
    box.addEventListener('change', () => { set(box.checked); changed(); });
    row.append(box, note(`default ${option.default}`));
  } else if (option.kind === 'color') {
    const picker = el('input', {type: 'color', id: `${id}-picker`, value: get(), title: option.meaning});
    picker.setAttribute('aria-label', `${option.name} picker`);
    const field = el('input', {type: 'text', id, value: get(), title: option.meaning, size: 10});
    field.placeholder = '#rgb, name, rgb()';
    picker.addEventListener('input', () => { field.value = picker.value; valid(field); set(picker.value); changed(); });
    // The library reads the text (VXS_ParseColor): #rgb, #rrggbb, rgb(r, g, b), CSS names.
    let asked = 0;
    field.addEventListener('input', async () => {
      const mine = ++asked, text = field.value;
      try {
        const hex = await call('color', {text});
        if (mine !== asked) return;
        valid(field);
        picker.value = hex;
        set(hex);
        changed();
      } catch (e) {
        if (mine === asked) invalid(field, `${place}: ${e.message}`);
      }
    });
    row.append(picker, field, note(`default ${option.default}; #rgb, #rrggbb, rgb(r, g, b) or a CSS name`));
  } else if (option.kind === 'pattern') {
    const select = el('select', {id, title: option.meaning});
    const names = ['@tiles', ...state.patterns];
    if (!names.includes(get())) names.push(get());
    for (const n of names) {
      const known = n === '@tiles' || state.patterns.includes(n);
      select.append(el('option', {value: n, textContent: known ? n : `${n} (not opened)`}));
    }
    select.value = get();
    select.addEventListener('change', () => { set(select.value); changed(); });
    const input = el('input', {type: 'file', id: `${id}-file`, accept: 'image/png,.png', hidden: true});
    const open = el('button', {type: 'button', id: `${id}-open`, textContent: 'Open PNG…', title: 'a picture of your own as the pattern'});
    open.addEventListener('click', () => input.click());
    row.append(select, open, input, note(`default ${option.default}; or a PNG of your own`));
    row.patternInput = input;
  } else if (option.names && option.kind !== 'gradient' && option.names.includes(get())) {
    const select = el('select', {id, title: option.meaning});
    for (const n of option.names) select.append(el('option', {value: n, textContent: n}));
    select.value = get();
    select.addEventListener('change', () => { set(select.value); changed(); });
    row.append(select, note(`default ${option.default}`));
  } else {
    // Text, and any kind this page does not know (its names offered, a value
    // that is not text shown and read as JSON): the library checks it.
    const text = typeof get() === 'string';
    const field = el('input', {type: 'text', id, value: text ? get() : JSON.stringify(get()), title: option.meaning});
    field.classList.add('wide');
    if (option.names) {
      const list = el('datalist', {id: `${id}-names`}, ...option.names.map((n) => el('option', {value: n})));
      field.setAttribute('list', list.id);
      row.append(list);
    }
    field.addEventListener('input', () => {
      let v = field.value;
      if (!text) {
        try {
          v = JSON.parse(field.value);
        } catch {
          invalid(field, `${place}: not a JSON value`);
          return;
        }
      }
      valid(field);
      set(v);
      changed();
    });
    row.append(field, note(`default ${option.default || '(none)'}`));
  }
  return row;
}

function buildAddMenu() {
  $('add-effect').replaceChildren(...state.table.effects.map((e) => el('option', {value: e.name, textContent: e.name, title: e.meaning})));
}

function buildPresetMenu(names) {
  $('preset').replaceChildren(el('option', {value: '', textContent: 'Preset…'}),
    ...names.map((n) => el('option', {value: n, textContent: n})));
}

function buildStyleWide() {
  const percent = state.table['style-options'].filter((o) => o.name === 'fill-opacity' || o.name === 'opacity');
  $('style-percent').replaceChildren(...percent.map((o) =>
    optionControl(o, `style-${o.name}`, () => state.style[o.name], (v) => { state.style[o.name] = v; }, o.name)));
  $('style-order').value = state.style.order;
  $('style-name').value = state.style.name ?? '';
  $('pad-auto').checked = state.pad.auto;
  $('pad').value = String(state.pad.value);
  $('pad').disabled = state.pad.auto;
}

function buildEffects() {
  const list = $('effects');
  list.replaceChildren(...state.style.effects.map((effect, index) => {
    const def = state.table.effects.find((e) => e.name === effect.effect);
    const item = el('li', {className: 'effect' + (effect.enabled ? '' : ' disabled')});
    item.dataset.effect = effect.effect;
    item.dataset.index = String(index);
    const enabled = el('input', {type: 'checkbox', id: `fx${index}-enabled`, checked: effect.enabled, title: 'on or off'});
    enabled.setAttribute('aria-label', `${effect.effect} on`);
    enabled.addEventListener('change', () => {
      effect.enabled = enabled.checked;
      item.classList.toggle('disabled', !effect.enabled);
      changed();
    });
    const button = (text, label, action, disabled = false) => {
      const b = el('button', {type: 'button', textContent: text, title: label, disabled});
      b.setAttribute('aria-label', label);
      b.dataset.action = label;
      b.addEventListener('click', action);
      return b;
    };
    const move = (to) => () => {
      const [e] = state.style.effects.splice(index, 1);
      state.style.effects.splice(to, 0, e);
      structureChanged();
    };
    item.append(el('div', {className: 'effect-head'}, enabled, el('h3', {textContent: effect.effect}),
      button('↑', 'move up', move(index - 1), index === 0),
      button('↓', 'move down', move(index + 1), index === state.style.effects.length - 1),
      button('✕', 'remove', () => { state.style.effects.splice(index, 1); structureChanged(); })));
    item.append(el('p', {className: 'summary', textContent: def.meaning}));
    const options = el('div', {className: 'options'});
    for (const o of def.options) {
      if (o.name === 'enabled') continue;
      const row = optionControl(o, `fx${index}-${o.name}`, () => effect[o.name], (v) => { effect[o.name] = v; },
        `effects[${index}].${o.name}`);
      if (row.patternInput) {
        row.patternInput.addEventListener('change', (e) => { openPattern(e.target.files[0], effect); e.target.value = ''; });
      }
      options.append(row);
    }
    item.append(options);
    return item;
  }));
}

function structureChanged() {
  buildEffects();
  changed();
}

// A new document (canonical text from the library) in the controls.
function setStyle(text) {
  state.style = JSON.parse(text);
  buildStyleWide();
  structureChanged();
}

// ---- files ----------------------------------------------------------------------

function download(name, blob) {
  const a = el('a', {href: URL.createObjectURL(blob), download: name});
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

async function loadStyleFile(file) {
  if (!file) return;
  let text;
  try {
    text = await call('canonical', {text: await file.text()});
  } catch (e) {
    showMessage(`${file.name}: ${e.message}`);
    messageFromRender = false;
    document.body.dataset.lastError = e.kind;
    return;
  }
  clearMessage();
  setStyle(text);
}

async function choosePreset(name) {
  if (!name) return;
  try {
    setStyle(await call('preset', {name}));
  } catch (e) {
    showMessage(`preset ${name}: ${e.message}`);
  }
}

// ---- wiring ---------------------------------------------------------------------

$('message-close').addEventListener('click', clearMessage);
$('open-png').addEventListener('click', () => $('png-file').click());
$('png-file').addEventListener('change', (e) => { openFile(e.target.files[0]); e.target.value = ''; });
$('sample-word').addEventListener('click', () => openSample('word'));
$('sample-shape').addEventListener('click', () => openSample('shape'));
$('load-style').addEventListener('click', () => $('style-file').click());
$('style-file').addEventListener('change', (e) => { loadStyleFile(e.target.files[0]); e.target.value = ''; });
$('preset').addEventListener('change', (e) => { choosePreset(e.target.value); e.target.value = ''; });
$('download-style').addEventListener('click', async () => {
  let text;
  try {
    text = await call('canonical', {text: currentDoc()});
  } catch (e) {
    showMessage(`the style cannot be written: ${e.message}`);
    return;
  }
  const name = (state.style.name || 'style').replace(/[^A-Za-z0-9._-]+/g, '-');
  download(`${name}.json`, new Blob([text], {type: 'application/json'}));
});
$('download-png').addEventListener('click', async () => {
  const shown = state.result ?? state.picture;
  if (!shown) return;
  download(`${state.name}-styled.png`, new Blob([await encodePng(shown.width, shown.height, shown.rgba)], {type: 'image/png'}));
});
$('add-button').addEventListener('click', () => {
  state.style.effects.push(structuredClone(state.blankEffects[$('add-effect').value]));
  structureChanged();
});
$('style-order').addEventListener('change', (e) => { state.style.order = e.target.value; changed(); });
$('style-name').addEventListener('input', (e) => {
  if (e.target.value) state.style.name = e.target.value; else delete state.style.name;
});
$('pad-auto').addEventListener('change', (e) => {
  state.pad.auto = e.target.checked;
  $('pad').disabled = state.pad.auto;
  changed();
});
$('pad').addEventListener('input', (e) => {
  const v = Number(e.target.value);
  if (e.target.value === '' || !Number.isInteger(v) || v < 0) {
    e.target.setAttribute('aria-invalid', 'true');
    return;
  }
  e.target.removeAttribute('aria-invalid');
  state.pad.value = v;
  changed();
});
$('toggle-before').addEventListener('click', () => setView(state.view === 'before' ? 'after' : 'before'));
$('zoom-100').addEventListener('click', () => setZoom('100'));
$('zoom-fit').addEventListener('click', () => setZoom('fit'));

const stage = $('stage');
stage.addEventListener('dragover', (e) => { e.preventDefault(); stage.classList.add('drag'); });
stage.addEventListener('dragleave', () => stage.classList.remove('drag'));
stage.addEventListener('drop', (e) => {
  e.preventDefault();
  stage.classList.remove('drag');
  openFile(e.dataTransfer.files[0]);
});

// For the speed report: the worker's own times of documents on the current
// picture (the page's tests call it; nothing on the page does).
window.playground = {time: (docs, pad, runs) => call('time', {docs, pad, runs}), doc: currentDoc};
