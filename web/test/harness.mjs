// What the browser tests share: the served page, headless Chromium from the
// system driven through puppeteer-core (installed by scripts/test-web.sh
// below the build folder, never into the checkout), console errors turned
// into failures, screenshots, and waits on the page's own render state.
import {createRequire} from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {serve} from '../serve.mjs';

export const kRoot = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
export const kBuild = path.resolve(process.env.BUILD_DIR ?? path.join(kRoot, 'build'), 'web');
export const kSite = path.join(kBuild, 'site');
export const kScreenshots = path.join(kBuild, 'screenshots');

const require = createRequire(path.join(kBuild, 'npm', 'package.json'));
const puppeteer = require('puppeteer-core');

// The browser: CHROMIUM if set, else the first chromium on PATH.
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    const file = path.join(dir, 'chromium');
    if (dir && fs.existsSync(file)) return file;
  }
  throw new Error('no chromium on PATH (Debian: apt-get install chromium), and CHROMIUM is not set');
}

export async function startBrowser() {
  const server = await serve(kSite, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tessary-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, '--window-size=1400,900'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: findChromium(), args,
    headless: true, defaultViewport: {width: 1400, height: 900}});
  const close = async () => {
    await browser.close();
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return {browser, url, close};
}

// A page on the playground with every console error, page error and failed
// request collected in Errors (the tests fail on any).
export async function openPlayground(browser, url, downloads) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()} ${r.failure()?.errorText}`));
  page.on('response', (r) => { if (r.status() >= 400) errors.push(`HTTP ${r.status()}: ${r.url()}`); });
  if (downloads) {
    fs.mkdirSync(downloads, {recursive: true});
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  }
  await page.goto(url);
  await waitIdle(page);
  return {page, errors};
}

// Until the page has shown the result of its newest settings.
export async function waitIdle(page, timeout = 30000) {
  await page.waitForFunction(() => document.body.dataset.renderState === 'idle' && document.getElementById('preview').dataset.seq !== '',
    {timeout, polling: 20});
}

export async function screenshot(page, name) {
  fs.mkdirSync(kScreenshots, {recursive: true});
  const file = path.join(kScreenshots, `${name}.png`);
  await page.screenshot({path: file});
  return file;
}

// A file of Dir named like Pattern once its download has finished.
export async function waitForDownload(dir, pattern, timeout = 10000) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    const name = fs.readdirSync(dir).find((f) => pattern.test(f) && !f.endsWith('.crdownload'));
    if (name) return path.join(dir, name);
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`no download matching ${pattern} in ${dir}`);
}
