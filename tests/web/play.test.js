// The page served by the practice relay: the terminal, dialling, logging
// in, the relay, the entry window and play; options from the address.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {
  startRelay, servedPage, screen, count, until, pagePoint, runDesktop,
  Console, white, area, enter, joinKlingon,
} = require('./harness');

const Galactic = [376, 20, 625, 268];
const WarpBar = [440, 326, 530, 332];
const lit = (r, g, b) => r || g || b;

const shared = servedPage(test);

// The page is to have the classic terminal, whose text is on the canvas.
const Classic = '?terminal=classic';

test('the page dials, logs in, starts the relay and plays', async () => {
  const page = await shared.browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(shared.server.url + Classic);
  await enter(page);
  assert.strictEqual(await page.title(), "You're In!");
  await joinKlingon(page);
  await until(page, 'planets and letters on the galactic map', (s) => count(s, Galactic, lit) > 300);
  await page.mouse.move(...await pagePoint(page, 188, 206));
  const still = count(await screen(page), WarpBar, lit);
  await page.keyboard.type('5');
  await until(page, 'the warp gauge rising', (s) => count(s, WarpBar, lit) > still + 100);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('the end of the line brings the terminal back', async () => {
  const own = await startRelay();
  const page = await shared.browser.newPage();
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

// A menu's item that opens a dialog, by the keyboard from the menu bar's
// title at x; fill answers it. Keys typed ahead of the dialog would go to
// the window under it, so each step waits for the dialog to show or go.
const caption = (r, g, b) => r < 64 && g < 64 && b > 96;
const dialogShown = (s) => count(s, [0, 0, 640, 480], caption) > 500;
async function dialog(page, x, downs, fill) {
  await page.mouse.click(...await pagePoint(page, x, 8));
  for (let i = 0; i < downs; ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await until(page, 'the dialog', dialogShown);
  await fill();
  await until(page, 'the dialog gone', (s) => !dialogShown(s));
}
const Menu = { file: 20, preference: 82 };

// Where the record keeps Klingon's colour (an int16 of the colour table).
const KlingonColour = 1067 + 2 * 5;
const Magenta = 3;

// Klingon's colour becomes magenta and is saved; after a reload the program
// starts from that file again: what it saves then has the colour.
test('options saved with Save As come back after a reload', async () => {
  const page = await shared.browser.newPage();
  const saved = (name) => page.evaluate((file) => Array.from(FS.readFile(file)), `${Saved}/${name}`);
  const type = async (text) => {
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
  };
  const saveAs = async (name) => {
    await dialog(page, Menu.file, 4, async () => {  // Save As ...
      // The dialog proposes the last name chosen.
      await page.keyboard.press('End');
      for (let i = 0; i < 16; ++i) await page.keyboard.press('Backspace');
      await type(name);
    });
    await page.waitForFunction((file) => FS.analyzePath(file).exists && !QBX.saving, `${Saved}/${name}`, { timeout: 10000 });
  };
  await page.goto(shared.server.url);
  await until(page, 'the terminal', (s) => count(s, Console, white) > area(Console) / 2);
  await dialog(page, Menu.preference, 2, async () => {  // Color ...
    // Tab goes through the controls in order: Klingon, then the colour Magenta.
    for (const tabs of [5, 7]) {
      for (let i = 0; i < tabs; ++i) await page.keyboard.press('Tab');
      await page.keyboard.press('Space');
    }
    await page.keyboard.press('Enter');
  });
  await saveAs('mine.prf');
  const mine = await saved('mine.prf');
  assert.strictEqual(mine[KlingonColour], Magenta, 'the changed colour was saved');
  await page.reload();
  await until(page, 'the terminal after the reload', (s) => count(s, Console, white) > area(Console) / 2);
  await saveAs('again.prf');
  assert.deepStrictEqual(await saved('again.prf'), mine);
  await page.close();
});

// Each query against the same options on the command line.
const BadOptions = [
  ['scale=99', ['--scale=99']],
  ['port=COM9=ws://127.0.0.1:1', ['--port=COM9=ws://127.0.0.1:1']],
  ['speed=fast', ['--speed=fast']],
  ['terminal=fancy', ['--terminal=fancy']],
  ['hold=1', ['--hold=1']],
  ['record=a&replay=b', ['--record=a', '--replay=b']],
  ['nosuch', ['--nosuch']],
];

test('a bad option from the address shows on the page what the command line says', async () => {
  const page = await shared.browser.newPage();
  for (const [query, args] of BadOptions) {
    const desktop = await runDesktop(args);
    assert.strictEqual(desktop.code, 2, args.join(' '));
    await page.goto(`${shared.server.url}?${query}`);
    const first = desktop.stderr.split('\n')[0];
    await page.waitForFunction((text) => document.getElementById('messages').textContent.includes(text), first,
      { timeout: 10000 });
    // The page may say more before (which line an address sets); the error ends it.
    const shown = await page.locator('#messages').textContent();
    assert.ok(shown.endsWith(desktop.stderr), `${query}: ${JSON.stringify(shown)} ends in ${JSON.stringify(desktop.stderr)}`);
  }
  await page.close();
});
