// The page's modern terminal: xterm.js laid over the console window's cells.
// Its screen is read from xterm.js's buffer; where it lies, from the page's
// layout against the console drawn on the canvas.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { servedPage, screen, count, pagePoint } = require('./harness');

const white = (r, g, b) => r === 255 && g === 255 && b === 255;
const dark = (r, g, b) => r + g + b < 384;

const shared = servedPage(test);

// Waits (bounded) until fn(arg) holds in the page.
async function until(page, what, fn, arg, ms = 10000) {
  try {
    await page.waitForFunction(fn, arg, { timeout: ms, polling: 100 });
  } catch (e) {
    throw new Error(`timed out waiting for ${what}: ${JSON.stringify(await viewText(page))}`);
  }
}

// The terminal's view, row by row, as xterm.js holds it.
function viewText(page) {
  return page.evaluate(() => {
    const b = QBXTerm.term.buffer.active, rows = [];
    for (let i = 0; i < 24; ++i) rows.push(b.getLine(b.viewportY + i).translateToString(true));
    return rows;
  });
}

const shows = (page, line) =>
  until(page, `a line "${line}"`, (l) => {
    const b = QBXTerm.term.buffer.active;
    for (let i = 0; i < 24; ++i) if (b.getLine(b.viewportY + i).translateToString(true) === l) return true;
    return false;
  }, line);

const overlayShown = (page) => page.evaluate(() =>
  getComputedStyle(document.getElementById('terminal')).visibility === 'visible');
const untilShown = (page, shown, what) => until(page, what, (want) => {
  const box = document.getElementById('terminal');
  return !!box && (getComputedStyle(box).visibility === 'visible') === want;
}, shown);

// The overlay's rectangle in screen pixels (through the canvas's scale).
async function overlayOnScreen(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen').getBoundingClientRect();
    const o = document.getElementById('terminal').getBoundingClientRect();
    const s = c.width / 640;
    return { left: (o.left - c.left) / s, top: (o.top - c.top) / s, width: o.width / s, height: o.height / s };
  });
}

// Where the console's white client area begins: the first white pixel of
// the run that goes from (x, y) by (dx, dy) to the window's edge.
function whiteEdge(s, x, y, dx, dy) {
  const isWhite = (px, py) => {
    const o = (py * s.width + px) * 4;
    return white(s.data[o], s.data[o + 1], s.data[o + 2]);
  };
  while (x + dx >= 0 && y + dy >= 0 && isWhite(x + dx, y + dy)) {
    x += dx;
    y += dy;
  }
  return dx ? x : y;
}

// The overlay lies on the console's 80 x 24 cells: whole cells, 5 pixels of
// margin and 4 label columns in from the client area's left, 5 down from its top.
async function cellsOf(page) {
  await untilShown(page, true, 'the terminal over the console');
  const o = await overlayOnScreen(page);
  const cell = { w: o.width / 80, h: o.height / 24 };
  const s = await screen(page);
  // The cells' first row and the labels' column left of them are blank.
  const clientLeft = whiteEdge(s, Math.round(o.left - 1), Math.round(o.top + 1), -1, 0);
  const clientTop = whiteEdge(s, Math.round(o.left - 1), Math.round(o.top + 1), 0, -1);
  return { o, cell, clientLeft, clientTop };
}

test('the terminal lies on the console window\'s cells at every scale', async () => {
  for (const scale of [1, 2, 3]) {
    const page = await shared.browser.newPage();
    try {
      await page.goto(shared.server.url + '?scale=' + scale);
      const { o, cell, clientLeft, clientTop } = await cellsOf(page);
      const near = (a, b) => Math.abs(a - b) < 0.05;
      assert.ok(near(cell.w, Math.round(cell.w)) && near(cell.h, Math.round(cell.h)) && cell.w >= 5 && cell.h >= 8,
        `whole cells at scale ${scale}: ${JSON.stringify(o)}`);
      assert.ok(near(o.left, clientLeft + 5 + 4 * Math.round(cell.w)), `left at scale ${scale}: ${o.left} ${clientLeft}`);
      assert.ok(near(o.top, clientTop + 5), `top at scale ${scale}: ${o.top} ${clientTop}`);
    } finally {
      await page.close();
    }
  }
});

// What the page sends down the line, kept as a string of bytes.
function recordSent() {
  const send = WebSocket.prototype.send;
  window.sentBytes = '';
  WebSocket.prototype.send = function(data) {
    window.sentBytes += String.fromCharCode(...new Uint8Array(data));
    return send.call(this, data);
  };
}
const sentCount = (page) => page.evaluate(() => window.sentBytes.length);
const untilSent = (page, from, bytes) =>
  until(page, `${JSON.stringify(bytes)} sent`, ([at, want]) => window.sentBytes.slice(at) === want, [from, bytes]);

// A screen point of the console's cell boundary (row, column).
async function cellPoint(page, o, cell, row, column) {
  return pagePoint(page, Math.round(o.left + column * cell.w), Math.round(o.top + (row + 0.5) * cell.h));
}

test('log in, type, keys, selection, paste and scrollback on xterm.js; hidden under a menu, a dialog and the entry window', async () => {
  const page = await shared.browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    await page.addInitScript(recordSent);
    await page.goto(shared.server.url);
    const { o, cell, clientTop } = await cellsOf(page);
    await page.keyboard.press('Alt+d');
    await shows(page, 'login: ');
    await page.keyboard.type('pilot');
    await page.keyboard.press('Enter');
    await page.keyboard.type('secret');
    await page.keyboard.press('Enter');
    await shows(page, 'Practice relay host. Type elx to start the relay.');
    await page.keyboard.type('hello');
    await page.keyboard.press('Enter');
    await shows(page, 'sh: hello: command not found');

    let mark = await sentCount(page);
    for (const key of ['ArrowUp', 'Control+ArrowRight', 'Home', 'Delete', 'F2']) await page.keyboard.press(key);
    await untilSent(page, mark, '\x1b[A\x1b[1;5C\x1b[H\x1b[3~\x1bOQ');
    await page.keyboard.press('Enter');

    // A drag over "hello" of the host's answer copies it; the terminal shows it selected.
    const rows = await viewText(page);
    const row = rows.indexOf('sh: hello: command not found');
    await page.mouse.move(...await cellPoint(page, o, cell, row, 4));
    await page.mouse.down();
    await page.mouse.move(...await cellPoint(page, o, cell, row, 9), { steps: 3 });
    await page.mouse.up();
    await until(page, 'the selection copied', () => QBX.clipboard === 'hello');
    assert.strictEqual(await page.evaluate(() => QBXTerm.term.getSelection()), 'hello');

    // A paste types its line ends as Return.
    await page.evaluate(() => { QBX.clipboard = 'one\ntwo'; });
    mark = await sentCount(page);
    await page.keyboard.press('Shift+Insert');
    await untilSent(page, mark, 'one\rtwo');
    await shows(page, 'sh: one: command not found');
    await shows(page, '$ two');
    await page.keyboard.press('Enter');

    // Enough lines for a scrollback; Shift+PgUp shows the lines of a screen
    // ago and says so on the status line; a key typed brings the live screen.
    for (let i = 0; i < 30; ++i) await page.keyboard.press('Enter');
    await until(page, 'lines scrolled off', () => QBXTerm.term.buffer.active.baseY >= 24);
    const statusRow = [Math.round(o.left), Math.round(clientTop + 24.5 * cell.h), Math.round(o.left + o.width),
      Math.round(clientTop + 25.5 * cell.h)];
    const dashes = count(await screen(page), statusRow, dark);
    const live = await viewText(page);
    await page.keyboard.press('Shift+PageUp');
    await until(page, 'the view a screen back', () => {
      const b = QBXTerm.term.buffer.active;
      return b.baseY - b.viewportY === 24;
    });
    assert.strictEqual((await viewText(page))[0], await page.evaluate(() => {
      const b = QBXTerm.term.buffer.active;
      return b.getLine(b.baseY - 24).translateToString(true);
    }));
    assert.notDeepStrictEqual(await viewText(page), live);
    const scrolled = count(await screen(page), statusRow, dark);
    assert.ok(scrolled > dashes * 1.5, `the status line says how far back: ${dashes} then ${scrolled} dark pixels`);
    await page.keyboard.type('x');
    await until(page, 'the live screen', () => {
      const b = QBXTerm.term.buffer.active;
      return b.baseY === b.viewportY;
    });
    await shows(page, '$ x');
    await page.keyboard.press('Backspace');

    // An open menu covers the terminal; closed, it shows again.
    assert.ok(await overlayShown(page));
    await page.mouse.click(...await pagePoint(page, 20, 8));  // File
    await untilShown(page, false, 'the terminal hidden under the menu');
    await page.keyboard.press('Escape');
    await untilShown(page, true, 'the terminal back after the menu');
    // So does a dialog: File > Save As.
    await page.mouse.click(...await pagePoint(page, 20, 8));
    for (let i = 0; i < 4; ++i) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await untilShown(page, false, 'the terminal hidden under the Save As dialog');
    await page.keyboard.press('Escape');
    await untilShown(page, true, 'the terminal back after the dialog');

    await page.keyboard.press('Alt+n');
    await untilShown(page, false, 'the terminal hidden when the entry window comes up');
    assert.deepStrictEqual(errors, []);
  } finally {
    await page.close();
  }
});
