// What the browser tests stand on: the practice relay serving the page and
// its line on a free loopback port, the system's Chromium driven by
// playwright-core, the desktop client run headless beside it, and readings
// of the canvas's pixels. Every wait is bounded.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { PNG } = require('pngjs');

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
  context.profile = profile;  // tells its processes apart from other browsers'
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

// Where the windows land on the screen.
const Console = [10, 30, 590, 380];
const RaceBoxes = [2, 322, 300, 392];
const TerminalText = [40, 30, 480, 360];  // right of the row labels, above the status line
const OwnShipArea = [178, 196, 198, 216];   // the middle of the tactical view

const white = (r, g, b) => r === 255 && g === 255 && b === 255;
const green = (r, g, b) => r < 128 && g > 128 && b < 128;
const area = (r) => (r[2] - r[0]) * (r[3] - r[1]);
// Yellow, red, green and cyan pixels: the four races' insignia.
function raceColours(s, r) {
  const kinds = [(R, G, B) => R > 128 && G > 128 && B < 128, (R, G, B) => R > 128 && G < 128 && B < 128,
    green, (R, G, B) => R < 128 && G > 128 && B > 128];
  return kinds.filter((k) => count(s, r, k) > 5).length;
}
const inPlay = (s) => count(s, OwnShipArea, green) >= 5;
// Runs of rows of the terminal holding something dark: its lines of text.
function textLines(s) {
  let lines = 0, inLine = false;
  const [x0, y0, x1, y1] = TerminalText;
  for (let y = y0; y < y1; ++y) {
    const dark = count(s, [x0, y, x1, y + 1], (r, g, b) => !white(r, g, b)) > 0;
    lines += dark && !inLine ? 1 : 0;
    inLine = dark;
  }
  return lines;
}

// From the page's first terminal: dials and logs in as the practice host's pilot.
async function logIn(page) {
  await until(page, 'the terminal', (s) => count(s, Console, white) > area(Console) / 2);
  const blank = textLines(await screen(page));
  await page.keyboard.press('Alt+d');
  await until(page, 'the modem and the login prompt', (s) => textLines(s) >= blank + 2);
  await page.keyboard.type('pilot');
  await page.keyboard.press('Enter');
  await page.keyboard.type('secret');
  await page.keyboard.press('Enter');
}

// Dials, logs in and starts the relay: the entry window shows.
async function enter(page) {
  await logIn(page);
  await page.waitForTimeout(500);
  await page.keyboard.press('Alt+n');
  await until(page, 'the entry window', (s) => raceColours(s, RaceBoxes) === 4);
}

// From the entry window: a Klingon cruiser, in play.
async function joinKlingon(page) {
  await page.mouse.move(...await pagePoint(page, 200, 350));
  await page.keyboard.type('c');
  await until(page, 'the own Klingon ship in play', inPlay);
}

// Starts the desktop client with args in a home of its own (no saved
// options of this machine's user); ended resolves when it ends, or after
// ms, when it is killed.
function startDesktop(args, ms = 30000) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'qbx-home-'));
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config') };
  const child = spawn(path.join(buildDir, 'bin/quillbex'), args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '', stderr = '';
  child.stdout.on('data', (chunk) => { stdout += chunk; });
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const ended = new Promise((resolve) => {
    const timer = setTimeout(() => child.kill('SIGKILL'), ms);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      fs.rmSync(home, { recursive: true, force: true });
      resolve({ code: signal ? signal : code, stdout, stderr });
    });
  });
  return { child, ended };
}

const runDesktop = (args, ms) => startDesktop(args, ms).ended;

// A PNG file as a screen: {width, height, data: RGBA}.
function readPng(file) {
  const png = PNG.sync.read(fs.readFileSync(file));
  return { width: png.width, height: png.height, data: png.data };
}

// The pixels of a and b that differ outside the masks ([x0, y0, x1, y1) each):
// how many, and the rectangle around them.
function compare(a, b, masks = []) {
  if (a.width !== b.width || a.height !== b.height) return { count: -1, box: null };
  const masked = (x, y) => masks.some((m) => x >= m[0] && x < m[2] && y >= m[1] && y < m[3]);
  let n = 0, box = null;
  for (let y = 0; y < a.height; ++y)
    for (let x = 0; x < a.width; ++x) {
      const o = (y * a.width + x) * 4;
      if ((a.data[o] === b.data[o] && a.data[o + 1] === b.data[o + 1] && a.data[o + 2] === b.data[o + 2]) || masked(x, y)) continue;
      ++n;
      box = box ? [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x + 1), Math.max(box[3], y + 1)] : [x, y, x + 1, y + 1];
    }
  return { count: n, box };
}

// Polls until the canvas equals want outside the masks; fails with the last
// difference after ms. With QBX_WEB_SHOTS set, the canvas is kept there as a PNG.
async function untilSame(page, what, want, masks = [], ms = 15000) {
  let last = { count: -1, box: null }, s;
  try {
    await until(page, what, (got) => {
      s = got;
      last = compare(got, want, masks);
      return last.count === 0;
    }, ms);
  } catch (e) {
    if (process.env.QBX_WEB_SHOTS && s) {
      const png = new PNG({ width: s.width, height: s.height });
      s.data.copy(png.data);
      fs.writeFileSync(path.join(process.env.QBX_WEB_SHOTS, what.replace(/\W+/g, '_') + '.png'), PNG.sync.write(png));
    }
    throw new Error(`${e.message}: ${last.count} pixels differ within ${JSON.stringify(last.box)}`);
  }
}

// One relay and one browser for a whole test file: the returned object's
// server and browser are there from the first test on.
function servedPage(test) {
  const shared = {};
  test.before(async () => {
    shared.server = await startRelay();
    shared.browser = await launchBrowser();
  });
  test.after(async () => {
    await shared.browser?.close();
    shared.server?.relay.kill();
  });
  return shared;
}

module.exports = {
  startRelay, launchBrowser, servedPage, screen, count, until, pagePoint, startDesktop, runDesktop, readPng, untilSame,
  Console, RaceBoxes, white, area, raceColours, inPlay, logIn, enter, joinKlingon,
};
