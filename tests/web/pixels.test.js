// The page draws the desktop's pixels: the same session played by the
// headless desktop client and by the page, each against a practice relay of
// its own, compared pixel for pixel where the screen holds still: the
// terminal after the login, the entry window's fixed parts, and the terminal
// after the relay was stopped in play. The terminal is the classic one on
// both: the page's modern terminal is no part of the canvas.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {
  startRelay, launchBrowser, until, runDesktop, readPng, untilSame, count, white, area,
  raceColours, inPlay, logIn, joinKlingon, Console, RaceBoxes,
} = require('./harness');

// Parts of the entry window that move: the countdown and each race's count of players.
const EntryMoving = [[326, 340, 358, 354], ...[2, 77, 152, 227].map((x) => [x + 8, 373, x + 34, 384])];

// The desktop's shots of the session; its relay stops 8.5 s in, in play.
async function desktopShots(dir) {
  const { relay, url } = await startRelay();
  const shot = (name) => path.join(dir, name + '.png');
  const script = path.join(dir, 'session.txt');
  fs.writeFileSync(script, [
    '500 alt d', '1500 text pilot', '1600 char \\r', '2000 text secret', '2100 char \\r',
    `2600 shot ${shot('term')}`, '2700 alt n', `5300 shot ${shot('entry')}`,
    '5400 move 200 350', '5500 char c', `7000 shot ${shot('play')}`,
    `11000 shot ${shot('closed')}`, '11100 quit', ''].join('\n'));
  const stop = setTimeout(() => relay.kill(), 8500);
  const run = await runDesktop(['--headless', '--terminal', 'classic', '--script', script,
    '--port', `COM2=tcp:${new URL(url).host}`]);
  clearTimeout(stop);
  relay.kill();
  assert.strictEqual(run.code, 0, run.stderr);
  const shots = Object.fromEntries(['term', 'entry', 'play', 'closed'].map((n) => [n, readPng(shot(n))]));
  // The desktop's session itself went as planned, or the comparisons mean
  // nothing; what its terminal says at the line's end its own tests check.
  assert.strictEqual(raceColours(shots.entry, RaceBoxes), 4, 'the desktop reached the entry window');
  assert.ok(inPlay(shots.play), 'the desktop was in play when the relay stopped');
  assert.ok(count(shots.closed, Console, white) > area(Console) / 2, 'the desktop went back to the terminal');
  return shots;
}

test('the page shows the desktop client\'s pixels: terminal, entry window, line closed', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qbx-pixels-'));
  const want = await desktopShots(dir);
  const { relay, url } = await startRelay();
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(url + '?terminal=classic');
    await logIn(page);
    await untilSame(page, 'the terminal after the login', want.term);
    await page.keyboard.press('Alt+n');
    await until(page, 'the entry window', (s) => raceColours(s, RaceBoxes) === 4);
    await untilSame(page, 'the entry window', want.entry, EntryMoving);
    await joinKlingon(page);
    relay.kill();
    await untilSame(page, 'the terminal after the line closed', want.closed);
  } finally {
    relay.kill();
    await browser.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
