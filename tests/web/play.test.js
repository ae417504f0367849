// The page served by the practice relay: the terminal, dialling, logging
// in, the relay, the entry window and play; options from the address.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startRelay, launchBrowser, count, until, pagePoint, Console, RaceBoxes, white, green, area, raceColours, logIn } =
  require('./harness');

const OwnShipArea = [178, 196, 198, 216];
const Galactic = [376, 20, 625, 268];
const lit = (r, g, b) => r || g || b;

let server, browser;
test.before(async () => {
  server = await startRelay();
  browser = await launchBrowser();
});
test.after(async () => {
  await browser?.close();
  server?.relay.kill();
});

// Dials, logs in and starts the relay: the entry window shows.
async function enter(page) {
  await logIn(page);
  await page.waitForTimeout(500);
  await page.keyboard.press('Alt+n');
  await until(page, 'the entry window', (s) => raceColours(s, RaceBoxes) === 4);
}

test('the page dials, logs in, starts the relay and plays', async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(server.url);
  await enter(page);
  assert.strictEqual(await page.title(), "You're In!");
  await page.mouse.move(...await pagePoint(page, 200, 350));
  await page.keyboard.type('c');
  await until(page, 'the own Klingon ship in play', (s) =>
    count(s, OwnShipArea, green) >= 5 && count(s, Galactic, lit) > 300);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('the end of the line brings the terminal back', async () => {
  const own = await startRelay();
  const page = await browser.newPage();
  try {
    await page.goto(own.url);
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
  assert.ok(await page.evaluate((dir) => FS.stat(dir + '/mine.prf').size, Saved) >= 1207, 'the whole options record');
  await page.close();
});

test('a bad option from the address shows its error on the page', async () => {
  const page = await browser.newPage();
  await page.goto(server.url + '?scale=99');
  await page.locator('#messages').filter({ hasText: '--scale' }).waitFor({ timeout: 10000 });
  assert.match(await page.locator('#messages').textContent(), /--scale needs a whole number from 1 to 16, not '99'/);
  await page.close();
});
