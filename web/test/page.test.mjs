// The playground in headless Chromium, used through its own controls, its
// results set against the styles library built natively (tessary_web_style:
// VXS_ParseStyle + VXS_Render on the same document and picture) and the
// tool (apply, and style where it has that command): a style built with the buttons, sliders and fields renders the
// native bytes and downloads as the library's canonical text; style files
// and presets load into the controls; a pattern picture of the user's own;
// broken files, refused documents and results too large for the page are
// reported in the page while the last result stays; before/after and zoom;
// no console error anywhere.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {decodePng, encodePng} from '../js/png.js';
import {wordSample} from '../js/samples.js';
import {kBuild, startBrowser, openPlayground, waitIdle, screenshot, waitForDownload} from './harness.mjs';

const kNative = path.join(kBuild, 'native', 'bin', 'tessary_web_style');
const kTool = process.env.TESSARY_TOOL ?? path.join(kBuild, 'native', 'bin', 'tessary');  // another build of the tool
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tessary-page-'));
const downloads = path.join(work, 'downloads');
const wordPng = path.join(work, 'word.png');
const emptyJson = path.join(work, 'empty.json');
let session, page, errors;

before(async () => {
  const sample = wordSample();
  fs.writeFileSync(wordPng, await encodePng(sample.width, sample.height, sample.rgba));
  fs.writeFileSync(emptyJson, '{"tessary-style": 1}');
  session = await startBrowser();
  ({page, errors} = await openPlayground(session.browser, session.url, downloads));
});
after(async () => {
  await session?.close();
  fs.rmSync(work, {recursive: true, force: true});
});

// ---- the native side --------------------------------------------------------

const native = (...args) => execFileSync(kNative, args, {encoding: 'utf8'});
const writeDoc = (doc) => {
  const file = path.join(work, 'doc.json');
  fs.writeFileSync(file, JSON.stringify(doc));
  return file;
};

// The native library's refusal of a document file: its message.
function nativeRefusal(file) {
  const r = spawnSync(kNative, ['canonical', file], {encoding: 'utf8'});
  assert.equal(r.status, 1, `the native library accepted ${file}`);
  return r.stderr.trim().replace(/^tessary_web_style: /, '');
}

// Document text rendered natively on Input (patterns beside the document).
async function nativeRender(text, input, pad = 'auto', folder = work) {
  const doc = path.join(folder, `native-${Date.now()}.json`), out = path.join(work, 'native-out.png');
  fs.writeFileSync(doc, text);
  const size = native('render', doc, input, out, '--pad', pad).trim();
  return {...await decodePng(fs.readFileSync(out)), size};
}

// The same with the tool's style command, where the tool has it (null
// where it does not yet).
const toolHasStyle = !/unknown command 'style'/.test(spawnSync(kTool, ['style'], {encoding: 'utf8'}).stderr);
async function toolStyle(text, input, folder = work) {
  if (!toolHasStyle) return null;
  const doc = path.join(folder, `tool-${Date.now()}.json`), out = path.join(work, 'tool-out.png');
  fs.writeFileSync(doc, text);
  execFileSync(kTool, ['style', input, out, '--style', doc], {stdio: ['ignore', 'ignore', 'pipe']});
  return decodePng(fs.readFileSync(out));
}
async function assertToolStyleShows(text, input, folder) {
  const tool = await toolStyle(text, input, folder);
  if (tool) assert.equal(await canvasShows(tool), 'same', 'tessary style');
}

// ---- the page side ----------------------------------------------------------

async function setField(selector, text) {
  await page.click(selector, {count: 3});
  await page.keyboard.type(text);
  await page.keyboard.press('Tab');
}

async function pressOn(selector, key, times) {
  await page.focus(selector);
  for (let i = 0; i < times; ++i) await page.keyboard.press(key);
}

// A click whose render starts later (a sample goes to the worker and back):
// waits for a result newer than the one shown before it.
async function clickAndWaitForNewResult(selector) {
  const before = Number(await page.$eval('#preview', (c) => c.dataset.seq || '0'));
  await page.click(selector);
  await page.waitForFunction((n) => Number(document.getElementById('preview').dataset.seq || '0') > n, {timeout: 30000}, before);
  await waitIdle(page);
}

async function addEffect(name) {
  await page.select('#add-effect', name);
  await page.click('#add-button');
  await waitIdle(page);
}

async function chooseFile(button, file) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click(button)]);
  await chooser.accept([file]);
}

// Whether the preview canvas shows Expected (RGBA): the canvas keeps
// premultiplied colours, so Expected goes through a canvas of its own in the
// same browser and the two read-backs must be the same bytes.
async function canvasShows(expected) {
  return page.evaluate((b64, w, h) => {
    const bytes = Uint8ClampedArray.from(atob(b64), (c) => c.charCodeAt(0));
    const probe = new OffscreenCanvas(w, h).getContext('2d');
    probe.putImageData(new ImageData(bytes, w, h), 0, 0);
    const want = probe.getImageData(0, 0, w, h).data;
    const canvas = document.getElementById('preview');
    if (canvas.width !== w || canvas.height !== h) return `canvas ${canvas.width}x${canvas.height}, expected ${w}x${h}`;
    const got = canvas.getContext('2d').getImageData(0, 0, w, h).data;
    let differing = 0;
    for (let i = 0; i < got.length; ++i) differing += got[i] !== want[i];
    return differing === 0 ? 'same' : `${differing} bytes differ`;
  }, Buffer.from(expected.rgba).toString('base64'), expected.width, expected.height);
}

const canvasDigest = () => page.evaluate(() => {
  const c = document.getElementById('preview');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let h = 2166136261;
  for (let i = 0; i < d.length; ++i) h = Math.imul(h ^ d[i], 16777619) >>> 0;
  return `${c.width}x${c.height}:${h.toString(16)}`;
});

const messageText = () => page.$eval('#message', (m) => (m.hidden ? '' : document.getElementById('message-text').textContent));

async function download(button, pattern) {
  fs.rmSync(downloads, {recursive: true, force: true});
  fs.mkdirSync(downloads, {recursive: true});
  await page.click(button);
  return waitForDownload(downloads, pattern);
}
const downloadStyle = async () => fs.readFileSync(await download('#download-style', /\.json$/), 'utf8');
const downloadPng = async () => decodePng(fs.readFileSync(await download('#download-png', /\.png$/)));

// The downloaded document is the library's canonical text: the native
// library parses it and writes the same bytes.
function assertCanonical(text) {
  const file = path.join(work, 'canonical-check.json');
  fs.writeFileSync(file, text);
  assert.equal(native('canonical', file), text);
}

async function loadEmptyStyle() {
  await chooseFile('#load-style', emptyJson);
  await page.waitForFunction(() => document.querySelectorAll('#effects .effect').length === 0, {timeout: 10000});
  await waitIdle(page);
}

const effectsShown = () => page.$$eval('#effects .effect', (l) => l.map((e) => e.dataset.effect));

// ---- tests ------------------------------------------------------------------

test('the page starts on a rendered sample, built from the library\'s table and presets', async () => {
  assert.equal(await page.$eval('body', (b) => b.dataset.groupForm), 'SIMD128');
  assert.equal(await canvasShows(wordSample()), 'same');
  const table = JSON.parse(native('describe'));
  assert.deepEqual(await page.$$eval('#add-effect option', (o) => o.map((x) => x.value)), table.effects.map((e) => e.name));
  assert.deepEqual(await page.$$eval('#preset option', (o) => o.map((x) => x.value).filter(Boolean)), table.presets);
  await screenshot(page, 'default');
});

test('a drop shadow and a stroke set with sliders and fields render the native library\'s bytes', async () => {
  await clickAndWaitForNewResult('#sample-word');
  await addEffect('drop-shadow');
  await addEffect('stroke');
  await pressOn('#fx0-distance-slider', 'ArrowRight', 4);   // 5 -> 9
  await setField('#fx0-size', '12');
  await setField('#fx0-color', 'rebeccapurple');            // a CSS name, read by the library
  await pressOn('#fx0-angle-slider', 'ArrowLeft', 30);      // 120 -> 90
  await pressOn('#fx1-size-slider', 'ArrowRight', 3);       // 3 -> 6
  await setField('#fx1-color', 'rgb(255, 244, 176)');
  await page.select('#fx1-position', 'center');
  await waitIdle(page);
  assert.equal(await page.$eval('#fx0-color-picker', (p) => p.value), '#663399');
  await screenshot(page, 'with-style');

  const text = await downloadStyle();
  assertCanonical(text);
  const style = JSON.parse(text);
  assert.deepEqual(style.effects.map((e) => e.effect), ['drop-shadow', 'stroke']);
  assert.deepEqual([style.effects[0].distance, style.effects[0].size, style.effects[0].color, style.effects[0].angle],
    [9, 12, '#663399', 90]);
  assert.deepEqual([style.effects[1].size, style.effects[1].color, style.effects[1].position], [6, '#fff4b0', 'center']);

  const expected = await nativeRender(text, wordPng);
  await assertToolStyleShows(text, wordPng);
  const sample = wordSample();
  assert.ok(expected.width > sample.width && expected.height > sample.height, `auto pad: ${expected.size}`);
  assert.equal(await canvasShows(expected), 'same');
  const png = await downloadPng();
  assert.ok(Buffer.from(png.rgba).equals(Buffer.from(expected.rgba)), 'the downloaded PNG differs from the native result');
  const [size, left, top] = expected.size.split('+');
  assert.ok((await page.$eval('#times', (t) => t.textContent)).includes(`→ ${size} (layer at +${left}+${top})`));
});

test('reordering, the listed order, switching off and a pad of 0 redraw as the library does', async () => {
  const built = await canvasDigest();
  await page.click('.effect[data-index="1"] [data-action="move up"]');  // stroke first: the default order ranks it anyway
  await waitIdle(page);
  assert.equal(await canvasDigest(), built);
  await page.select('#style-order', 'listed');                            // listed: stroke, then the shadow it casts
  await waitIdle(page);
  assert.equal(await canvasDigest(), built);
  await page.click('.effect[data-index="1"] [data-action="move up"]');  // listed: the shadow first, the stroke over it
  await waitIdle(page);
  assert.notEqual(await canvasDigest(), built);
  assert.equal(await canvasShows(await nativeRender(await downloadStyle(), wordPng)), 'same');
  await page.click('#fx0-enabled');                                      // the shadow off
  await waitIdle(page);
  const text = await downloadStyle();
  const style = JSON.parse(text);
  assert.deepEqual(style.effects.map((e) => [e.effect, e.enabled]), [['drop-shadow', false], ['stroke', true]]);
  assert.equal(style.order, 'listed');
  assert.equal(await canvasShows(await nativeRender(text, wordPng)), 'same');

  // One stroke at pad 0 is the tool's stroke, in place.
  await page.click('.effect[data-index="0"] [data-action="remove"]');
  await waitIdle(page);
  assert.deepEqual(await effectsShown(), ['stroke']);
  await page.click('#pad-auto');
  await setField('#pad', '0');
  await waitIdle(page);
  // The tool is given the options that differ from the library's defaults.
  const stroke = JSON.parse(await downloadStyle()).effects[0];
  const defaults = JSON.parse(native('canonical', writeDoc({'tessary-style': 1, effects: [{effect: 'stroke'}]}))).effects[0];
  const args = Object.entries(stroke).filter(([k, v]) => k !== 'enabled' && JSON.stringify(v) !== JSON.stringify(defaults[k]))
    .flatMap(([k, v]) => [`--${k}`, typeof v === 'boolean' ? (v ? 'yes' : 'no') : String(v)]);
  const toolOut = path.join(work, 'tool-stroke.png');
  execFileSync(kTool, ['apply', wordPng, toolOut, 'stroke', ...args], {stdio: ['ignore', 'ignore', 'pipe']});
  assert.equal(await canvasShows(await decodePng(fs.readFileSync(toolOut))), 'same');
  await page.click('#pad-auto');
  await waitIdle(page);
});

test('a style file loads into the controls and downloads as the library writes it', async () => {
  const doc = {
    'tessary-style': 1, 'name': 'loaded', 'order': 'listed', 'fill-opacity': 80,
    'effects': [
      {'effect': 'inner-shadow', 'enabled': false, 'angle': 45, 'blend-mode': 'Screen', 'contour': 'peak'},
      {'effect': 'gradient-fill', 'gradient-style': 'radial', 'preset': 'violet-orange', 'reverse': 'yes', 'opacity': 60},
      {'effect': 'bevel', 'size': 12, 'highlight-color': '#FEA'},
    ],
  };
  const file = path.join(work, 'loaded.json');
  fs.writeFileSync(file, JSON.stringify(doc));
  await chooseFile('#load-style', file);  // read asynchronously: wait for its controls, then its render
  await page.waitForFunction(() => document.getElementById('style-name').value === 'loaded', {timeout: 10000});
  await waitIdle(page);
  const controls = await page.evaluate(() => {
    const v = (id) => document.getElementById(id);
    return {
      effects: [...document.querySelectorAll('#effects .effect')].map((e) => e.dataset.effect),
      on: [...document.querySelectorAll('#effects .effect .effect-head input')].map((b) => b.checked),
      angle: v('fx0-angle').value, angleSlider: v('fx0-angle-slider').value, mode: v('fx0-blend-mode').value,
      contour: v('fx0-contour').value, style: v('fx1-gradient-style').value, preset: (v('fx1-preset') ?? v('fx1-gradient')).value,  // the gradient's name, under either key
      reverse: v('fx1-reverse').checked, opacity: v('fx1-opacity-slider').value, size: v('fx2-size-slider').value,
      highlight: v('fx2-highlight-color').value, picker: v('fx2-highlight-color-picker').value,
      order: v('style-order').value, fill: v('style-fill-opacity').value, name: v('style-name').value,
    };
  });
  assert.deepEqual(controls, {
    effects: ['inner-shadow', 'gradient-fill', 'bevel'], on: [false, true, true],
    angle: '45', angleSlider: '45', mode: 'screen', contour: 'peak', style: 'radial', preset: 'violet-orange',
    reverse: true, opacity: '60', size: '12', highlight: '#ffeeaa', picker: '#ffeeaa',
    order: 'listed', fill: '80', name: 'loaded',
  });
  assert.equal(await downloadStyle(), native('canonical', file));
  assert.equal(await canvasShows(await nativeRender(native('canonical', file), wordPng)), 'same');
});

test('a preset from the menu shows its effects and renders as natively', async () => {
  const name = JSON.parse(native('describe')).presets.find((p) => p === 'sticker') ?? JSON.parse(native('describe')).presets[0];
  const text = native('preset', name);
  await page.select('#preset', name);
  await page.waitForFunction((n) => document.getElementById('style-name').value === n, {timeout: 10000}, name);
  await waitIdle(page);
  assert.deepEqual(await effectsShown(), JSON.parse(text).effects.map((e) => e.effect));
  assert.equal(await downloadStyle(), text);
  assert.equal(await canvasShows(await nativeRender(text, wordPng)), 'same');
  await assertToolStyleShows(text, wordPng);
});

test('a pattern picture of the user\'s own is attached and named in the document, and fills on a padded canvas', async () => {
  const folder = path.join(work, 'pattern');
  fs.mkdirSync(folder, {recursive: true});
  const w = 7, h = 5, rgba = new Uint8Array(w * h * 4);
  for (let i = 0; i < w * h; ++i) rgba.set([(i * 37) & 255, (i * 91) & 255, 200, i % 3 ? 255 : 128], 4 * i);
  const file = path.join(folder, 'bricks.png');
  fs.writeFileSync(file, await encodePng(w, h, rgba));
  await loadEmptyStyle();
  await addEffect('pattern-fill');
  await setField('#fx0-scale', '250');
  await chooseFile('#fx0-pattern-open', file);
  await page.waitForFunction(() => document.getElementById('fx0-pattern')?.value === 'bricks.png', {timeout: 10000});
  await waitIdle(page);
  const text = await downloadStyle();
  assert.equal(JSON.parse(text).effects[0].pattern, 'bricks.png');
  const expected = await nativeRender(text, wordPng, 'auto', folder);
  assert.equal(await canvasShows(expected), 'same');
  await assertToolStyleShows(text, wordPng, folder);
  await page.select('#fx0-pattern', '@tiles');
  await waitIdle(page);
  assert.notEqual(await canvasShows(expected), 'same');

  // Fills on a padded canvas: where they are laid out is the library's.
  await page.select('#fx0-pattern', 'bricks.png');
  await addEffect('gradient-fill');
  await page.select('#fx1-gradient-style', 'radial');
  await setField('#fx1-opacity', '60');
  await addEffect('drop-shadow');
  await setField('#fx2-distance', '14');
  await waitIdle(page);
  const padded = await downloadStyle();
  const paddedExpected = await nativeRender(padded, wordPng, 'auto', folder);
  assert.ok(paddedExpected.width > wordSample().width, `padded: ${paddedExpected.size}`);
  assert.equal(await canvasShows(paddedExpected), 'same');
  await assertToolStyleShows(padded, wordPng, folder);
});

test('broken files, refused documents and results too large are reported while the result stays', async () => {
  const shown = await canvasDigest();
  const header = Buffer.from(await encodePng(2, 2, new Uint8Array(16)));
  const huge = Buffer.from(header);
  huge.writeUInt32BE(16000, 16); huge.writeUInt32BE(16000, 20);  // 2^28 pixels at most, more than 2 GiB to render
  const documents = {
    'broken.json': '{"tessary-style": 1, "effects": [{"effect": "stroke",]}',
    'range.json': '{"tessary-style": 1, "effects": [{"effect": "stroke", "size": 300}]}',
    'typo.json': '{"tessary-style": 1, "effects": [{"effect": "stroke", "sise": 3}]}',
    'mode.json': '{"tessary-style": 1, "effects": [{"effect": "gloss", "blend-mode": "mulitply"}]}',
    'pattern.json': '{"tessary-style": 1, "effects": [{"effect": "pattern-fill", "pattern": "wood.png"}]}',
  };
  const cases = [
    ['#open-png', 'notes.png', Buffer.from('these are not the bytes of a picture'), /^notes\.png: not a PNG file/],
    ['#open-png', 'cut.png', header.subarray(0, 45), /^cut\.png: a corrupt PNG file/],
    ['#open-png', 'huge.png', huge, /^huge\.png: out of memory: a 16000x16000 picture needs \d+ MiB/],
  ];
  for (const [name, text] of Object.entries(documents)) {
    const file = path.join(work, name);
    fs.writeFileSync(file, text);
    // The page names the place as the library does: its own message.
    const message = name === 'pattern.json' ? null : nativeRefusal(file);
    cases.push(['#load-style', name, Buffer.from(text), message ? `${name}: ${message}` : /pattern 'wood\.png' has no pixels .*Open PNG/]);
  }
  for (const [button, name, bytes, expected] of cases) {
    const file = path.join(work, name);
    fs.writeFileSync(file, bytes);
    await chooseFile(button, file);
    await page.waitForFunction(() => !document.getElementById('message').hidden, {timeout: 10000});
    await waitIdle(page);
    const text = await messageText();
    if (typeof expected === 'string') assert.equal(text, expected, name);
    else assert.match(text, expected, name);
    if (name === 'broken.json') await screenshot(page, 'error');
    assert.equal(await canvasDigest(), shown, `${name}: the preview changed`);
    await page.click('#message-close');
  }
  assert.match(nativeRefusal(path.join(work, 'broken.json')), /^line 1, column \d+: /);
  assert.match(nativeRefusal(path.join(work, 'range.json')), /^effects\[0\]\.size: 300 is outside /);

  // A pad too large for the page: out of memory, the last result stays, and
  // the next pad that fits renders again. The last key of each pad is typed
  // on its own, after the render of the pad before it.
  await loadEmptyStyle();
  await addEffect('color-fill');
  await page.click('#pad-auto');
  const typeLast = async (start, last) => {
    await setField('#pad', start);
    await waitIdle(page);
    const shown = await canvasDigest();
    await page.focus('#pad');
    await page.keyboard.press('End');
    await page.keyboard.type(last);
    await page.waitForFunction(() => !document.getElementById('message').hidden, {timeout: 30000});
    await waitIdle(page);
    assert.equal(await page.$eval('body', (b) => b.dataset.lastError), 'memory');
    assert.equal(await canvasDigest(), shown, 'the preview changed');
  };
  await typeLast('900', '0');  // 18440x18200 pixels: more than a canvas shows
  assert.match(await messageText(), /^out of memory: the result of 18440x18200 pixels \(pad 9000\); the page shows at most /);
  await screenshot(page, 'out-of-memory');
  await page.click('#message-close');
  await typeLast('1200', '0');  // more bytes than the library can address in WebAssembly
  assert.match(await messageText(), /^out of memory: pad 12000 on a 440x200 picture gives a result beyond what the library can address/);
  await setField('#pad', '3');
  await waitIdle(page);
  assert.equal(await messageText(), '');
  await page.click('#pad-auto');
  await waitIdle(page);

  // A colour the library refuses marks the field and changes nothing.
  const filled = await canvasDigest();
  await setField('#fx0-color', '#12g45');  // no part of it is a colour either
  await page.waitForFunction(() => document.getElementById('fx0-color').title.includes("'#12g45'"), {timeout: 10000});  // the last key's answer
  assert.equal(await page.$eval('#fx0-color', (f) => f.getAttribute('aria-invalid')), 'true');
  assert.match(await page.$eval('#fx0-color', (f) => f.title), /^effects\[0\]\.color: '#12g45' is not a colour/);
  await waitIdle(page);
  assert.equal(await canvasDigest(), filled);
});

test('before and after, 100 % and fit', async () => {
  await addEffect('stroke');  // pads the result: the picture lies inside it
  const after = await canvasDigest();
  const {width, height} = await page.$eval('#preview', (c) => ({width: c.width, height: c.height}));
  const [, left, top] = /layer at \+(\d+)\+(\d+)/.exec(await page.$eval('#times', (t) => t.textContent)).map(Number);
  const sample = wordSample(), placed = new Uint8Array(width * height * 4);
  for (let y = 0; y < sample.height; ++y) {
    placed.set(sample.rgba.subarray(y * sample.width * 4, (y + 1) * sample.width * 4), ((y + top) * width + left) * 4);
  }
  await page.click('#toggle-before');
  assert.equal(await canvasShows({width, height, rgba: placed}), 'same');
  await page.click('#toggle-before');
  assert.equal(await canvasDigest(), after);
  await page.click('#zoom-100');
  assert.equal(await page.$eval('#preview', (c) => c.style.width), `${width}px`);
  await page.click('#zoom-fit');
  assert.notEqual(await page.$eval('#preview', (c) => c.style.width), `${width}px`);
});

test('no console error, page error or failed request', () => {
  assert.deepEqual(errors, []);
});
