// Measures what the page costs on the loopback: the bytes each file
// transfers (as the browser counts them), what they would be gzipped, the
// time from the start of the page's load to its first frame, and the share
// of a core the idle page's main thread takes over IDLE_SECONDS (10).
//   node tests/web/measure.js
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { startRelay, launchBrowser } = require('./harness');

(async () => {
  const server = await startRelay();
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => typeof QBX !== 'undefined' && QBX.firstFrameMs > 0, null, { timeout: 20000 });
    const { files, firstFrameMs } = await page.evaluate(() => ({
      files: performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
        .map((e) => ({ name: new URL(e.name).pathname, bytes: e.transferSize, body: e.decodedBodySize })),
      firstFrameMs: QBX.firstFrameMs,
    }));
    const webDir = process.env.QBX_WEB || path.resolve(__dirname, '../../build-web/web');
    let total = 0, gzipped = 0;
    for (const f of files) {
      const local = path.join(webDir, f.name === '/' ? 'index.html' : f.name);
      const gz = fs.existsSync(local) ? zlib.gzipSync(fs.readFileSync(local), { level: 9 }).length : 0;
      total += f.bytes;
      gzipped += gz;
      console.log(`${f.name.padEnd(18)} ${String(f.bytes).padStart(9)} bytes transferred ${String(gz).padStart(9)} gzipped`);
    }
    console.log(`${'total'.padEnd(18)} ${String(total).padStart(9)} bytes transferred ${String(gzipped).padStart(9)} gzipped`);
    console.log(`first frame ${firstFrameMs.toFixed(0)} ms after the page's load began`);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const metrics = async () =>
      Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const before = await metrics();
    await page.waitForTimeout(1000 * Number(process.env.IDLE_SECONDS || 10));
    const after = await metrics();
    const share = (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
    console.log(`idle: ${(100 * share).toFixed(2)}% of a core on the page's main thread (the terminal, caret blinking)`);
  } finally {
    await browser.close();
    server.relay.kill();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
