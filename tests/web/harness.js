// What the browser tests stand on: the practice relay serving the page and
// its line on a free loopback port, the system's Chromium driven by
// playwright-core, and readings of the canvas's pixels. Every wait is bounded.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const root = path.resolve(__dirname, '../..');
const buildDir = process.env.QBX_BUILD || path.join(root, 'build');
const webDir = process.env.QBX_WEB || path.join(root, 'build-web/web');

// Resolves with the relay and the page's address once it listens.
function startRelay(extra = []) {
  const relay = spawn(path.join(buildDir, 'bin/elxsim'),
    ['--listen', '127.0.0.1:0', '--web', webDir, '--seed', '5', '--bots', '12', ...extra],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  return new Promise((resolve, reject) => {
    let said = '';
    const timer = setTimeout(() => reject(new Error('elxsim did not listen: ' + said)), 10000);
    relay.stderr.on('data', (chunk) => {
      said += chunk;
      const m = /listening on (127\.0\.0\.1:\d+)/.exec(said);
      if (!m) return;
      clearTimeout(timer);
      resolve({ relay, url: `http://${m[1]}/` });
    });
    relay.on('exit', (code) => reject(new Error(`elxsim ended (${code}): ${said}`)));
  });
}

function chromiumPath() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('no chromium on PATH');
}

// A fresh profile each time: nothing saved by an earlier run.
async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qbx-web-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), args, headless: true, viewport: { width: 1280, height: 1000 },
  });
  context.close = ((close) => async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  })(context.close.bind(context));
  return context;
}

// The canvas as {width, height, data: RGBA}, sent across as base64.
async function screen(page) {
  const { width, height, base64 } = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const img = c.getContext('2d').getImageData(0, 0, c.width, c.height);
    let text = '';
    for (let i = 0; i < img.data.length; i += 0x8000) text += String.fromCharCode.apply(null, img.data.subarray(i, i + 0x8000));
    return { width: img.width, height: img.height, base64: btoa(text) };
  });
  return { width, height, data: Buffer.from(base64, 'base64') };
}

// Pixels of r = [x0, y0, x1, y1) for which test(r, g, b) holds.
function count(s, r, test) {
  let n = 0;
  for (let y = r[1]; y < r[3]; ++y)
    for (let x = r[0]; x < r[2]; ++x) {
      const o = (y * s.width + x) * 4;
      n += test(s.data[o], s.data[o + 1], s.data[o + 2]) ? 1 : 0;
    }
  return n;
}

// Polls until check(screen) holds; fails with what after ms.
async function until(page, what, check, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    if (check(await screen(page))) return;
    if (Date.now() > end) {
      if (process.env.QBX_WEB_SHOTS) await page.screenshot({ path: path.join(process.env.QBX_WEB_SHOTS, 'timeout.png') });
      throw new Error('timed out waiting for ' + what);
    }
    await page.waitForTimeout(100);
  }
}

// A screen point through the canvas's scale.
async function pagePoint(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  return [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480];
}

module.exports = { startRelay, launchBrowser, screen, count, until, pagePoint };
