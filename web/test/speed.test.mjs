// Speed figures of the page, printed (not judged: the machine is shared): on
// a 1024 x 1024 picture with a drop shadow, a gradient fill and a stroke, the
// time from a slider step to the new result on the canvas, the worker's time
// per effect and for the whole style against node's (the same WebAssembly)
// and the native library's (AVX2 and SSE2 forms on one thread, as the
// module has one; tessary_web_bench), and the page's frame times while a
// slider is dragged.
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

  // Each effect alone (a style of that effect, pad 0) and the whole style
  // (auto pad): in the page's worker, in node (the same WebAssembly) and
  // natively with the AVX2 and the SSE2 kernels (the width of SIMD128), on
  // one thread like the module (a threaded render would time the threads'
  // start on a shared machine rather than the kernels).
  const whole = await page.evaluate(() => window.playground.doc());
  const effects = JSON.parse(whole).effects;
  const alone = effects.map((e) => JSON.stringify({'tessary-style': 1, effects: [e]}));
  const runs = 11;
  const inPage = await page.evaluate((docs, w, n) => Promise.all([window.playground.time(docs, 0, n),
    window.playground.time([w], -1, n)]), alone, whole, runs);
  const bench = (program, ...form) => JSON.parse(execFileSync(program[0], [...program.slice(1), String(runs), ...form,
    '--pad', '0', ...alone, '--pad', 'auto', whole]).toString()).times;
  const nativeBench = path.join(kBuild, 'native', 'bin', 'tessary_web_bench');
  const avx2 = bench([nativeBench], '--threads', '1', '--form', 'avx2');
  const sse2 = bench([nativeBench], '--threads', '1', '--form', 'sse2');
  const node = bench([process.execPath, path.join(kBuild, 'wasm', 'bin', 'tessary_web_bench.js')]);

  console.log('\nspeed, 1024 x 1024, drop shadow + gradient fill + stroke, headless Chromium');
  console.log(`  slider step to the result on screen: median ${latency.toFixed(1)} ms over ${steps} steps (goal 100 ms: ${latency <= 100 ? 'met' : 'not met'})`);
  console.log(`  whole render in the worker (auto pad): median ${median(single.map((r) => r.ms)).toFixed(1)} ms`);
  console.log('  milliseconds (native on one thread)');
  console.log('                       page wasm  node wasm  native AVX2  native SSE2  page/AVX2  page/SSE2');
  const row = (label, page, k) => console.log(`  ${label.padEnd(20)}${fmt(page)}    ${fmt(node[k].ms)}     ${fmt(avx2[k].ms)}      ${fmt(sse2[k].ms)}` +
    `      ${(page / avx2[k].ms).toFixed(2).padStart(5)}      ${(page / sse2[k].ms).toFixed(2).padStart(5)}`);
  effects.forEach((e, k) => row(`${e.effect} alone`, inPage[0][k].ms, k));
  row('whole, auto pad', inPage[1][0].ms, effects.length);
  const sizing = effects.length;
  console.log(`  of which the automatic pad's measure (VXS_GetPaddedSize): node wasm ${node[sizing].sizing_ms.toFixed(1)} ms, ` +
    `native AVX2 ${avx2[sizing].sizing_ms.toFixed(1)} ms, SSE2 ${sse2[sizing].sizing_ms.toFixed(1)} ms; ` +
    `reading the document (VXS_ParseStyle) in the page: ${inPage[1][0].parseMs.toFixed(1)} ms`);
  const f = drag.frames;
  console.log(`  dragging: ${f.length} frames, interval median ${median(f).toFixed(1)} ms, ` +
    `95th ${[...f].sort((a, b) => a - b)[Math.floor(f.length * 0.95)].toFixed(1)} ms, max ${Math.max(...f).toFixed(1)} ms; ` +
    `${drag.results.length} results shown, each ${median(drag.results.map((r) => r.onScreen)).toFixed(1)} ms (median) after its change`);
  assert.deepEqual(errors, []);
});
