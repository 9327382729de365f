// The playground page: a picture, a style made of effects with one control
// per option (built from the option table the renderer sends), a live
// preview rendered in a worker, and the style as a file.

import {newStyle, newEffect, findEffect, parseStyle, writeStyle, checkValue, StyleError} from './style-doc.js';
import {encodePng} from './png.js';
import {kSamples} from './samples.js';

const $ = (id) => document.getElementById(id);
const el = (tag, props = {}, ...children) => {
  const node = Object.assign(document.createElement(tag), props);
  for (const c of children) node.append(c);
  return node;
};

const state = {
  table: null,
  style: newStyle(),
  picture: null,   // {width, height, rgba}: what the effects are drawn on
  result: null,    // {width, height, rgba, seq}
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

function setBusy() {
  document.body.dataset.renderState = inFlight || wanted ? 'rendering' : 'idle';
}

// The newest settings replace any not yet sent: one request is in flight at
// a time, and whatever was asked while it ran is sent as one when it ends.
function requestRender() {
  if (!state.table || !state.picture) return;
  wanted = {seq: ++seq, style: structuredClone(state.style), inputAt: lastInputAt || performance.now()};
  pump();
  setBusy();
}

function pump() {
  if (inFlight || !wanted) return;
  inFlight = wanted;
  wanted = null;
  worker.postMessage({type: 'render', seq: inFlight.seq, style: inFlight.style});
}

worker.onmessage = ({data}) => {
  if (data.type === 'ready') {
    state.table = data.table;
    $('status').textContent = `grouped pixels: ${data.groupForm}`;
    document.body.dataset.groupForm = data.groupForm;
    buildAddMenu();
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
      state.result = {width: data.width, height: data.height, rgba: new Uint8Array(data.rgba), seq: data.seq};
      paint();
      const latency = performance.now() - request.inputAt;
      showTimes(data, latency);
      document.dispatchEvent(new CustomEvent('rendered', {detail: {seq: data.seq, ms: data.ms, times: data.times, latency}}));
    }
    pump();
    setBusy();
    if (document.body.dataset.renderState === 'idle') clearMessageIfRender();
  } else if (data.type === 'error') {
    if (data.seq !== undefined) inFlight = null;
    showMessage(data.seq === undefined && state.opening ? `${state.opening}: ${data.message}` : data.message);
    messageFromRender = data.seq !== undefined;
    document.body.dataset.lastError = data.kind;
    pump();
    setBusy();
    document.dispatchEvent(new CustomEvent('render-error', {detail: data}));
  }
};

function clearMessageIfRender() { if (messageFromRender) { clearMessage(); messageFromRender = false; } }

function showTimes(data, latency) {
  const parts = data.times.map((t) => `${t.effect} ${t.ms.toFixed(1)} ms`);
  $('times').textContent = `${data.width}x${data.height}: ${data.ms.toFixed(1)} ms` +
    (parts.length ? ` (${parts.join(', ')})` : '') + `; shown ${latency.toFixed(0)} ms after the change`;
}

// ---- the preview ----------------------------------------------------------------

function paint() {
  const shown = state.view === 'before' || !state.result ? state.picture : state.result;
  if (!shown) return;
  const canvas = $('preview');
  if (canvas.width !== shown.width || canvas.height !== shown.height) {
    canvas.width = shown.width;
    canvas.height = shown.height;
  }
  canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(shown.rgba), shown.width, shown.height), 0, 0);
  canvas.dataset.view = shown === state.picture ? 'before' : 'after';
  canvas.dataset.seq = state.result && shown === state.result ? String(state.result.seq) : '';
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

// ---- controls -------------------------------------------------------------------

// One control per option, from the option's entry in the table; Get and Set
// read and write the value in the style.
function optionControl(option, id, get, set) {
  const row = el('div', {className: 'option'});
  row.dataset.option = option.name;
  const unit = option.unit ? ` (${option.unit})` : '';
  const label = el('label', {htmlFor: id, title: option.meaning}, option.name, el('span', {className: 'unit'}, unit));
  row.append(label);
  const fallback = typeof option.default === 'boolean' ? (option.default ? 'yes' : 'no') : String(option.default);
  const note = (text) => el('div', {className: 'range-note'}, text);
  const changed = () => { lastInputAt = performance.now(); requestRender(); };

  if (option.kind === 'integer' || option.kind === 'number') {
    const ranged = option.min !== null && option.max !== null;
    const degrees = option.unit === '°';
    const field = el('input', {type: 'number', id, value: get(), title: option.meaning});
    field.step = option.kind === 'integer' ? '1' : 'any';
    if (ranged) { field.min = option.min; field.max = option.max; }
    let slider = null;
    if (ranged || degrees) {
      slider = el('input', {type: 'range', id: `${id}-slider`, min: ranged ? option.min : -180, max: ranged ? option.max : 180,
        step: 1, value: get(), title: option.meaning});
      slider.setAttribute('aria-label', `${option.name} slider`);
      slider.addEventListener('input', () => {
        field.value = slider.value;
        field.removeAttribute('aria-invalid');
        set(Number(slider.value));
        changed();
      });
      row.append(slider, field);
    } else {
      field.classList.add('wide');
      row.append(field);
    }
    field.addEventListener('input', () => {
      if (field.value === '') return;
      try {
        const v = checkValue(option, Number(field.value), option.name);
        field.removeAttribute('aria-invalid');
        field.title = option.meaning;
        if (slider) slider.value = String(v);
        set(v);
        changed();
      } catch (e) {
        field.setAttribute('aria-invalid', 'true');
        field.title = e.message;
      }
    });
    row.append(note(`${ranged ? `${option.min}..${option.max}${option.unit ? ' ' + option.unit : ''}, ` : ''}default ${fallback}`));
  } else if (option.kind === 'switch') {
    const box = el('input', {type: 'checkbox', id, checked: get(), title: option.meaning});
    box.addEventListener('change', () => { set(box.checked); changed(); });
    row.append(box, note(`default ${fallback}`));
  } else if (option.kind === 'color') {
    const picker = el('input', {type: 'color', id: `${id}-picker`, value: get(), title: option.meaning});
    picker.setAttribute('aria-label', `${option.name} picker`);
    const field = el('input', {type: 'text', id, value: get(), title: option.meaning, size: 8});
    picker.addEventListener('input', () => { field.value = picker.value; set(picker.value); changed(); });
    field.addEventListener('input', () => {
      try {
        const v = checkValue(option, field.value, option.name);
        field.removeAttribute('aria-invalid');
        picker.value = v;
        set(v);
        changed();
      } catch {
        field.setAttribute('aria-invalid', 'true');
      }
    });
    row.append(picker, field, note(`default ${fallback}`));
  } else {
    const names = option.kind === 'picture' ? ['@tiles'] : option.names;
    const select = el('select', {id, title: option.meaning});
    for (const n of names) select.append(el('option', {value: n, textContent: n}));
    select.value = get();
    select.addEventListener('change', () => { set(select.value); changed(); });
    row.append(select, note(`default ${fallback}`));
  }
  return row;
}

function buildAddMenu() {
  const menu = $('add-effect');
  menu.replaceChildren(...state.table.effects.map((e) => el('option', {value: e.name, textContent: e.name, title: e.summary})));
}

function buildStyleWide() {
  const percent = {kind: 'integer', min: 0, max: 100, unit: '%'};
  $('style-percent').replaceChildren(
    optionControl({...percent, name: 'fill-opacity', default: 100, meaning: "the layer's own pixels' opacity; effects keep the shape"},
      'style-fill-opacity', () => state.style['fill-opacity'], (v) => { state.style['fill-opacity'] = v; }),
    optionControl({...percent, name: 'opacity', default: 100, meaning: 'the layer\'s opacity, kept in the style for whoever lays the result over something (not applied to the preview)'},
      'style-opacity', () => state.style.opacity, (v) => { state.style.opacity = v; }));
  $('style-order').value = state.style.order;
  $('style-name').value = state.style.name ?? '';
}

function buildEffects() {
  const list = $('effects');
  list.replaceChildren(...state.style.effects.map((effect, index) => {
    const def = findEffect(state.table, effect.effect);
    const item = el('li', {className: 'effect' + (effect.enabled ? '' : ' disabled')});
    item.dataset.effect = effect.effect;
    item.dataset.index = String(index);
    const enabled = el('input', {type: 'checkbox', checked: effect.enabled, title: 'on or off'});
    enabled.setAttribute('aria-label', `${effect.effect} on`);
    enabled.addEventListener('change', () => {
      effect.enabled = enabled.checked;
      item.classList.toggle('disabled', !effect.enabled);
      lastInputAt = performance.now();
      requestRender();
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
    item.append(el('p', {className: 'summary', textContent: def.summary}));
    const options = el('div', {className: 'options'});
    for (const o of def.options) {
      options.append(optionControl(o, `fx${index}-${o.name}`, () => effect[o.name], (v) => { effect[o.name] = v; }));
    }
    item.append(options);
    return item;
  }));
}

function structureChanged() {
  buildEffects();
  lastInputAt = performance.now();
  requestRender();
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
  try {
    state.style = parseStyle(await file.text(), state.table);
  } catch (e) {
    if (!(e instanceof StyleError)) throw e;
    showMessage(`${file.name}: ${e.message}`);
    document.body.dataset.lastError = 'style';
    return;
  }
  clearMessage();
  buildStyleWide();
  structureChanged();
}

// ---- wiring ---------------------------------------------------------------------

$('message-close').addEventListener('click', clearMessage);
$('open-png').addEventListener('click', () => $('png-file').click());
$('png-file').addEventListener('change', (e) => { openFile(e.target.files[0]); e.target.value = ''; });
$('sample-word').addEventListener('click', () => openSample('word'));
$('sample-shape').addEventListener('click', () => openSample('shape'));
$('load-style').addEventListener('click', () => $('style-file').click());
$('style-file').addEventListener('change', (e) => { loadStyleFile(e.target.files[0]); e.target.value = ''; });
$('download-style').addEventListener('click', () => {
  const name = (state.style.name || 'style').replace(/[^A-Za-z0-9._-]+/g, '-');
  download(`${name}.json`, new Blob([writeStyle(state.style, state.table)], {type: 'application/json'}));
});
$('download-png').addEventListener('click', async () => {
  const shown = state.result ?? state.picture;
  if (!shown) return;
  download(`${state.name}-styled.png`, new Blob([await encodePng(shown.width, shown.height, shown.rgba)], {type: 'image/png'}));
});
$('add-button').addEventListener('click', () => {
  state.style.effects.push(newEffect(state.table, $('add-effect').value));
  structureChanged();
});
$('style-order').addEventListener('change', (e) => { state.style.order = e.target.value; lastInputAt = performance.now(); requestRender(); });
$('style-name').addEventListener('input', (e) => {
  if (e.target.value) state.style.name = e.target.value; else delete state.style.name;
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
