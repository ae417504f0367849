// The page served by the practice relay: the terminal, dialling, logging
// in, the relay, the entry window and play; options from the address.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startRelay, launchBrowser, screen, count, until, pagePoint } = require('./harness');

// Where the windows land on the screen.
const Console = [10, 30, 590, 380];
const RaceBoxes = [2, 322, 300, 392];
const OwnShipArea = [178, 196, 198, 216];
const Galactic = [376, 20, 625, 268];
const WarpBar = [440, 326, 530, 332];
const TerminalText = [40, 30, 480, 360];  // right of the row labels, above the status line

const white = (r, g, b) => r === 255 && g === 255 && b === 255;
const green = (r, g, b) => r < 128 && g > 128 && b < 128;
const lit = (r, g, b) => r || g || b;
const area = (r) => (r[2] - r[0]) * (r[3] - r[1]);
// Yellow, red, green and cyan pixels: the four races' insignia.
function raceColours(s, r) {
  const kinds = [(R, G, B) => R > 128 && G > 128 && B < 128, (R, G, B) => R > 128 && G < 128 && B < 128,
    green, (R, G, B) => R < 128 && G > 128 && B > 128];
  return kinds.filter((k) => count(s, r, k) > 5).length;
}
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

let server, browser;
test.before(async () => {
  server = await startRelay();
  browser = await launchBrowser();
});
test.after(async () => {
  await browser?.close();
  server?.relay.kill();
});

// Dials, logs in and starts the relay: the entry window shows. The page is
// to have the classic terminal, whose text is on the canvas.
const Classic = '?terminal=classic';
async function enter(page) {
  await until(page, 'the terminal', (s) => count(s, Console, white) > area(Console) / 2);
  const blank = textLines(await screen(page));
  await page.keyboard.press('Alt+d');
  await until(page, 'the modem and the login prompt', (s) => textLines(s) >= blank + 2);
  await page.keyboard.type('pilot');
  await page.keyboard.press('Enter');
  await page.keyboard.type('secret');
  await page.keyboard.press('Enter');
  await page.waitForTimeout(500);
  await page.keyboard.press('Alt+n');
  await until(page, 'the entry window', (s) => raceColours(s, RaceBoxes) === 4);
}

test('the page dials, logs in, starts the relay and plays', async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(server.url + Classic);
  await enter(page);
  assert.strictEqual(await page.title(), "You're In!");
  await page.mouse.move(...await pagePoint(page, 200, 350));
  await page.keyboard.type('c');
  await until(page, 'the own Klingon ship in play', (s) =>
    count(s, OwnShipArea, green) >= 5 && count(s, Galactic, lit) > 300);
  await page.mouse.move(...await pagePoint(page, 188, 206));
  const still = count(await screen(page), WarpBar, lit);
  await page.keyboard.type('5');
  await until(page, 'the warp gauge rising', (s) => count(s, WarpBar, lit) > still + 100);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('the end of the line brings the terminal back', async () => {
  const own = await startRelay();
  const page = await browser.newPage();
  try {
    await page.goto(own.url + Classic);
    await enter(page);
    own.relay.kill();
    await until(page, 'the terminal after the line closed', (s) => count(s, Console, white) > area(Console) / 2);
  } finally {
    own.relay.kill();
    await page.close();
  }
});

const Saved = '/home/web_user/.config/quillbex';

test('options saved with Save As survive a reload', async () => {
  const page = await browser.newPage();
  await page.goto(server.url);
  await until(page, 'the terminal', (s) => count(s, Console, white) > area(Console) / 2);
  await page.mouse.click(...await pagePoint(page, 20, 8));  // File
  for (let i = 0; i < 4; ++i) await page.keyboard.press('ArrowDown');  // Save As ...
  await page.keyboard.press('Enter');
  await page.waitForTimeout(300);
  await page.keyboard.type('mine.prf');
  await page.keyboard.press('Enter');
  await page.waitForFunction((dir) => FS.analyzePath(dir + '/mine.prf').exists && !QBX.saving, Saved, { timeout: 10000 });
  await page.reload();
  // What the page finds after a reload came from the browser's storage.
  await page.waitForFunction((dir) => typeof FS !== 'undefined' && FS.analyzePath(dir + '/mine.prf').exists, Saved,
    { timeout: 10000 });
  const saved = await page.evaluate((dir) => ({
    size: FS.stat(dir + '/mine.prf').size,
    ini: FS.analyzePath(dir + '/quillbex.ini').exists ? FS.readFile(dir + '/quillbex.ini', { encoding: 'utf8' }) : '',
  }), Saved);
  assert.ok(saved.size >= 1207, 'the whole options record');
  assert.match(saved.ini, /mine\.prf/, 'quillbex.ini names the file for the next start');
  await page.close();
});

test('a bad option from the address shows its error on the page', async () => {
  const page = await browser.newPage();
  await page.goto(server.url + '?scale=99');
  await page.locator('#messages').filter({ hasText: '--scale' }).waitFor({ timeout: 10000 });
  assert.match(await page.locator('#messages').textContent(), /--scale needs a whole number from 1 to 16, not '99'/);
  await page.close();
});
