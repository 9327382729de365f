// The playground in headless Chromium, used through its own controls: a
// style built with the buttons, sliders and fields renders the native tool's
// bytes; style files load into the controls and download as written; the
// result downloads as the same bytes; broken files and pictures too large
// for the page's memory are reported in the page while the last picture
// stays; before/after and zoom; no console error anywhere.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {decodePng, encodePng} from '../js/png.js';
import {wordSample} from '../js/samples.js';
import {kBuild, startBrowser, openPlayground, waitIdle, screenshot, waitForDownload} from './harness.mjs';

const kTool = path.join(kBuild, 'native', 'bin', 'tessary');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tessary-page-'));
const downloads = path.join(work, 'downloads');
let session, page, errors;

before(async () => {
  session = await startBrowser();
  ({page, errors} = await openPlayground(session.browser, session.url, downloads));
});
after(async () => {
  await session?.close();
  fs.rmSync(work, {recursive: true, force: true});
});

// ---- the native side --------------------------------------------------------

function toolArgs(effect) {
  const args = [];
  for (const [key, value] of Object.entries(effect)) {
    if (key === 'effect' || key === 'enabled') continue;
    args.push(`--${key}`, typeof value === 'boolean' ? (value ? 'yes' : 'no') : String(value));
  }
  return args;
}

// The style's effects run one by one with the native tool: the others first
// (in the default ranking), then the drop shadows, cast by the shape
// together with an outside or centre stroke drawn before them.
async function nativeRender(style, input) {
  const rank = ['pattern-fill', 'gradient-fill', 'color-fill', 'gloss', 'inner-shadow', 'bevel', 'stroke'];
  const on = style.effects.filter((e) => e.enabled);
  const others = on.filter((e) => e.effect !== 'drop-shadow').sort((a, b) => rank.indexOf(a.effect) - rank.indexOf(b.effect));
  const shadows = on.filter((e) => e.effect === 'drop-shadow').reverse();
  const shape = (await decodePng(fs.readFileSync(input))).rgba.filter((_, k) => k % 4 === 3);
  let current = input, step = 0, stroked = false, mask = null;
  for (const effect of [...others, ...shadows]) {
    const next = path.join(work, `step${++step}.png`);
    const args = ['apply', current, next, effect.effect, ...toolArgs(effect)];
    if (effect.effect === 'drop-shadow' && stroked) {
      if (!mask) {  // max(shape, alpha of the picture so far), as an RGBA picture whose alpha is that level
        const now = await decodePng(fs.readFileSync(current));
        const k = new Uint8Array(now.rgba.length);
        for (let i = 0; i < shape.length; ++i) k.fill(Math.max(shape[i], now.rgba[4 * i + 3]), 4 * i, 4 * i + 4);
        mask = path.join(work, `mask${step}.png`);
        fs.writeFileSync(mask, await encodePng(now.width, now.height, k));
      }
      args.push('--mask', mask);
    } else if (current !== input) {
      args.push('--mask', input);  // the layer's own shape, not the picture so far
    }
    execFileSync(kTool, args, {stdio: ['ignore', 'ignore', 'pipe']});
    if (effect.effect === 'stroke' && effect.position !== 'inside') stroked = true;
    current = next;
  }
  return decodePng(fs.readFileSync(current));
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

async function downloadBoth(tag) {
  fs.rmSync(downloads, {recursive: true, force: true});
  fs.mkdirSync(downloads, {recursive: true});
  await page.click('#download-png');
  const png = await waitForDownload(downloads, /\.png$/);
  await page.click('#download-style');
  const json = await waitForDownload(downloads, /\.json$/);
  const keep = path.join(work, tag);
  fs.mkdirSync(keep, {recursive: true});
  return {png: await decodePng(fs.readFileSync(png)), text: fs.readFileSync(json, 'utf8'), pngFile: png};
}

// ---- tests ------------------------------------------------------------------

test('the page starts on a rendered sample, with the SIMD128 kernels', async () => {
  assert.equal(await page.$eval('body', (b) => b.dataset.groupForm), 'SIMD128');
  const sample = wordSample();
  assert.equal(await canvasShows(sample), 'same');
  await screenshot(page, 'default');
});

let built;  // the style of the next test and its result, for the later tests

test('a drop shadow and a stroke set with sliders and fields render the native bytes', async () => {
  await clickAndWaitForNewResult('#sample-word');
  await addEffect('drop-shadow');
  await addEffect('stroke');
  await pressOn('#fx0-distance-slider', 'ArrowRight', 4);   // 5 -> 9
  await setField('#fx0-size', '12');
  await setField('#fx0-color', '#203080');
  await pressOn('#fx0-angle-slider', 'ArrowLeft', 30);      // 120 -> 90
  await pressOn('#fx1-size-slider', 'ArrowRight', 3);       // 3 -> 6
  await setField('#fx1-color', '#fff4b0');
  await page.select('#fx1-position', 'center');
  await waitIdle(page);
  await screenshot(page, 'with-style');

  const {png, text} = await downloadBoth('built');
  const style = JSON.parse(text);
  assert.equal(style['tessary-style'], 1);
  assert.deepEqual(style.effects.map((e) => e.effect), ['drop-shadow', 'stroke']);
  assert.deepEqual([style.effects[0].distance, style.effects[0].size, style.effects[0].color, style.effects[0].angle],
    [9, 12, '#203080', 90]);
  assert.deepEqual([style.effects[1].size, style.effects[1].color, style.effects[1].position], [6, '#fff4b0', 'center']);

  const input = path.join(work, 'word.png');
  const sample = wordSample();
  fs.writeFileSync(input, await encodePng(sample.width, sample.height, sample.rgba));
  const native = await nativeRender(style, input);
  assert.ok(Buffer.from(native.rgba).equals(Buffer.from(png.rgba)), 'the downloaded PNG differs from the native tool\'s');
  assert.equal(await canvasShows(native), 'same');
  assert.ok(!Buffer.from(native.rgba).equals(Buffer.from(sample.rgba)), 'the style changed nothing');
  built = {style, digest: await canvasDigest()};
});

test('reordering, the listed order and switching an effect off redraw as the order rules say', async () => {
  assert.ok(built, 'needs the style of the previous test');
  await page.click('.effect[data-index="1"] [data-action="move up"]');  // stroke first: the default order ranks it anyway
  await waitIdle(page);
  assert.equal(await canvasDigest(), built.digest);
  await page.select('#style-order', 'listed');                            // listed: stroke, then the shadow it casts
  await waitIdle(page);
  assert.equal(await canvasDigest(), built.digest);
  await page.click('.effect[data-index="1"] [data-action="move up"]');  // listed: the shadow first, the stroke over it
  await waitIdle(page);
  const shadowFirst = await canvasDigest();
  assert.notEqual(shadowFirst, built.digest);
  await page.click('.effect[data-index="0"] input[type="checkbox"]');  // the shadow off
  await waitIdle(page);
  const { text } = await downloadBoth('switched');
  const style = JSON.parse(text);
  assert.deepEqual(style.effects.map((e) => [e.effect, e.enabled]), [['drop-shadow', false], ['stroke', true]]);
  assert.equal(style.order, 'listed');
  await page.click('.effect[data-index="0"] [data-action="remove"]');
  await waitIdle(page);
  assert.equal(await page.$$eval('#effects .effect', (l) => l.length), 1);
  const input = path.join(work, 'word.png');
  assert.equal(await canvasShows(await nativeRender({effects: [style.effects[1]]}, input)), 'same');
});

test('a style file loads into the controls and downloads as the same style', async () => {
  const doc = {
    'tessary-style': 1, 'name': 'loaded', 'order': 'listed', 'fill-opacity': 80,
    'effects': [
      {'effect': 'inner-shadow', 'enabled': false, 'angle': 45, 'blend-mode': 'screen', 'contour': 'peak'},
      {'effect': 'gradient-fill', 'gradient-style': 'radial', 'preset': 'violet-orange', 'reverse': true, 'opacity': 60},
      {'effect': 'bevel', 'size': 12, 'highlight-color': '#FFEEAA'},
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
      contour: v('fx0-contour').value, style: v('fx1-gradient-style').value, preset: v('fx1-preset').value,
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
  const {text} = await downloadBoth('loaded');
  const written = JSON.parse(text);
  assert.equal(written.name, 'loaded');
  assert.equal(written.effects[2]['highlight-color'], '#ffeeaa');
  assert.equal(written.effects[1].scale, 100, 'options left out are written with their defaults');
  for (const [i, e] of doc.effects.entries()) {
    for (const [key, value] of Object.entries(e)) {
      assert.deepEqual(written.effects[i][key], typeof value === 'string' ? value.toLowerCase() : value, `${key}`);
    }
  }
});

test('broken files and pictures too large are reported while the picture stays', async () => {
  const shown = await canvasDigest();
  const header = Buffer.from(await encodePng(2, 2, new Uint8Array(16)));
  const huge = Buffer.from(header);
  huge.writeUInt32BE(16000, 16); huge.writeUInt32BE(16000, 20);  // 2^28 pixels at most, more than 2 GiB to render
  const cases = [
    ['#open-png', 'notes.png', Buffer.from('these are not the bytes of a picture'), /not a PNG file/],
    ['#open-png', 'cut.png', header.subarray(0, 45), /corrupt PNG file/],
    ['#open-png', 'huge.png', huge, /out of memory: a 16000x16000 picture needs \d+ MiB/],
    ['#load-style', 'broken.json', Buffer.from('{"tessary-style": 1, "effects": [{"effect": "stroke",]}'), /not a JSON document/],
    ['#load-style', 'range.json', Buffer.from('{"tessary-style": 1, "effects": [{"effect": "stroke", "size": 300}]}'),
      /effects\[0\]\.size: 300 is outside 1\.\.250/],
    ['#load-style', 'typo.json', Buffer.from('{"tessary-style": 1, "effects": [{"effect": "stroke", "sise": 3}]}'),
      /effects\[0\]: unknown key 'sise'/],
    ['#load-style', 'mode.json', Buffer.from('{"tessary-style": 1, "effects": [{"effect": "gloss", "blend-mode": "mulitply"}]}'),
      /'mulitply' is not a blend mode/],
  ];
  for (const [button, name, bytes, expected] of cases) {
    const file = path.join(work, name);
    fs.writeFileSync(file, bytes);
    await chooseFile(button, file);
    await page.waitForFunction(() => !document.getElementById('message').hidden, {timeout: 10000});
    const text = await messageText();
    assert.match(text, expected, name);
    if (name === 'notes.png') await screenshot(page, 'error');
    assert.equal(await canvasDigest(), shown, `${name}: the preview changed`);
    await page.click('#message-close');
  }
});

test('before and after, 100 % and fit', async () => {
  await clickAndWaitForNewResult('#sample-word');
  const after = await canvasDigest();
  await page.click('#toggle-before');
  assert.equal(await canvasShows(wordSample()), 'same');
  await page.click('#toggle-before');
  assert.equal(await canvasDigest(), after);
  await page.click('#zoom-100');
  assert.equal(await page.$eval('#preview', (c) => c.style.width), `${wordSample().width}px`);
  await page.click('#zoom-fit');
  assert.notEqual(await page.$eval('#preview', (c) => c.style.width), `${wordSample().width}px`);
});

test('no console error, page error or failed request', () => {
  assert.deepEqual(errors, []);
});
