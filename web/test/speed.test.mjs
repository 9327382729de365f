// Speed figures of the page, printed (not judged: the machine is shared): on
// a 1024 x 1024 picture with a drop shadow, a gradient fill and a stroke, the
// time from a slider step to the new result on the canvas, the worker's time
// per effect against the native library's (AVX2 and SSE2 forms), and the
// page's frame times while a slider is dragged.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {encodePng} from '../js/png.js';
import {kBuild, startBrowser, openPlayground, waitIdle} from './harness.mjs';

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tessary-speed-'));
let session, page, errors;
before(async () => {
  session = await startBrowser();
  ({page, errors} = await openPlayground(session.browser, session.url));
});
after(async () => {
  await session?.close();
  fs.rmSync(work, {recursive: true, force: true});
});

// A 1024 x 1024 picture: a disc and a rounded square, anti-aliased, on transparency.
function bigPicture() {
  const n = 1024, rgba = new Uint8Array(n * n * 4);
  for (let y = 0; y < n; ++y) {
    for (let x = 0; x < n; ++x) {
      const dx = x + 0.5 - 380, dy = y + 0.5 - 400, disc = 230 - Math.sqrt(dx * dx + dy * dy);
      const qx = Math.abs(x + 0.5 - 700) - 200, qy = Math.abs(y + 0.5 - 640) - 200;
      const square = 60 - (Math.sqrt(Math.max(qx, 0) ** 2 + Math.max(qy, 0) ** 2) + Math.min(Math.max(qx, qy), 0));
      const a = Math.min(1, Math.max(0, Math.max(disc, square) + 0.5));
      const o = (y * n + x) * 4;
      rgba.set([Math.round(60 + x / 8), Math.round(120 + y / 16), 200, Math.round(a * 255)], o);
    }
  }
  return {width: n, height: n, rgba};
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const fmt = (v) => v.toFixed(1).padStart(7);

test('speed on a 1024 x 1024 picture with a drop shadow, a gradient fill and a stroke', async () => {
  const pic = bigPicture();
  const file = path.join(work, 'big.png');
  fs.writeFileSync(file, await encodePng(pic.width, pic.height, pic.rgba));
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open-png')]);
  await chooser.accept([file]);
  await page.waitForFunction(() => document.getElementById('preview').width === 1024, {timeout: 30000});
  await waitIdle(page);
  for (const name of ['drop-shadow', 'gradient-fill', 'stroke']) {
    await page.select('#add-effect', name);
    await page.click('#add-button');
    await waitIdle(page);
  }
  await page.evaluate(() => {
    window.speed = {results: []};
    document.addEventListener('rendered', (e) => {
      const painted = performance.now();
      requestAnimationFrame(() => window.speed.results.push({...e.detail, onScreen: e.detail.latency + performance.now() - painted}));
    });
  });

  // Single slider steps, each waited for: the time to the result on screen.
  const steps = 15;
  for (let i = 0; i < steps; ++i) {
    await page.focus('#fx0-distance-slider');
    await page.keyboard.press(i % 2 ? 'ArrowLeft' : 'ArrowRight');
    await waitIdle(page);
    await page.waitForFunction((n) => window.speed.results.length >= n, {}, i + 1);
  }
  const single = await page.evaluate(() => window.speed.results.splice(0));
  const latency = median(single.map((r) => r.onScreen));
  const perEffect = {};
  for (const r of single) for (const t of r.times) (perEffect[t.effect] ??= []).push(t.ms);

  // A drag across the size slider: frame intervals and results shown meanwhile.
  await page.$eval('#fx2-size-slider', (e) => e.scrollIntoView({block: 'center'}));
  const box = await (await page.$('#fx2-size-slider')).boundingBox();
  await page.evaluate(() => {
    window.speed.frames = [];
    window.speed.dragging = true;
    let last = performance.now();
    const tick = (now) => {
      window.speed.frames.push(now - last);
      last = now;
      if (window.speed.dragging) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + 4, y);
  await page.mouse.down();
  const moves = 60;
  for (let i = 1; i <= moves; ++i) {
    await page.mouse.move(box.x + 4 + (box.width - 8) * (i / moves) * 0.3, y);
    await new Promise((r) => setTimeout(r, 16));
  }
  await page.mouse.up();
  await waitIdle(page);
  const drag = await page.evaluate(() => { window.speed.dragging = false; return {frames: window.speed.frames.slice(1), results: window.speed.results.splice(0)}; });
  const finalSize = await page.$eval('#fx2-size', (f) => Number(f.value));
  assert.ok(finalSize > 3, 'the drag moved the slider');
  assert.ok(drag.results.length >= 2, 'results were shown during the drag');

  // The same effects natively, with the page's settings.
  const style = await page.evaluate(() => {
    const values = {};
    for (const item of document.querySelectorAll('#effects .effect')) {
      const options = [];
      for (const row of item.querySelectorAll('.option')) {
        const control = row.querySelector('input[type="number"], input[type="text"], select, input[type="checkbox"]');
        options.push(`--${row.dataset.option}`, control.type === 'checkbox' ? (control.checked ? 'yes' : 'no') : control.value);
      }
      values[item.dataset.effect] = options;
    }
    return values;
  });
  const nativeArgs = [];
  for (const [effect, options] of Object.entries(style)) nativeArgs.push(effect, ...options, ',');
  const times = (form) => JSON.parse(execFileSync(path.join(kBuild, 'native', 'bin', 'tessary_web_times'),
    [file, '15', '--form', form, ...nativeArgs]).toString()).effects;
  const avx2 = times('avx2'), sse2 = times('sse2');

  console.log('\nspeed, 1024 x 1024, drop shadow + gradient fill + stroke, headless Chromium');
  console.log(`  slider step to the result on screen: median ${latency.toFixed(1)} ms over ${steps} steps (goal 100 ms: ${latency <= 100 ? 'met' : 'not met'})`);
  console.log(`  whole render in the worker: median ${median(single.map((r) => r.ms)).toFixed(1)} ms`);
  console.log('  effect           wasm ms  native AVX2  native SSE2  wasm/AVX2  wasm/SSE2');
  for (const e of avx2) {
    const w = median(perEffect[e.effect]), s = sse2.find((x) => x.effect === e.effect).ms;
    console.log(`  ${e.effect.padEnd(15)}${fmt(w)}  ${fmt(e.ms)}      ${fmt(s)}      ${(w / e.ms).toFixed(2).padStart(5)}      ${(w / s).toFixed(2).padStart(5)}`);
  }
  const f = drag.frames;
  console.log(`  dragging: ${f.length} frames, interval median ${median(f).toFixed(1)} ms, ` +
    `95th ${[...f].sort((a, b) => a - b)[Math.floor(f.length * 0.95)].toFixed(1)} ms, max ${Math.max(...f).toFixed(1)} ms; ` +
    `${drag.results.length} results shown, each ${median(drag.results.map((r) => r.onScreen)).toFixed(1)} ms (median) after its change`);
  assert.deepEqual(errors, []);
});
