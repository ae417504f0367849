// Measures what the page costs, RUNS times (3) on the loopback:
//  - load: the time from the start of the page's load to its first frame,
//    and the bytes its files transfer (as the browser counts them; what
//    they would be gzipped beside), each time in a new browser;
//  - idle: the share of a core the tab's renderer takes over SPAN seconds
//    (30) on the terminal with nothing arriving (DevTools' main-thread and
//    script figures beside it);
//  - play: the renderer's CPU over SPAN seconds in play at warp 5 against
//    the practice relay, beside the native headless client flying in the
//    same battle over the same seconds.
// CPU times come from /proc/PID/stat, for the tab from its browser's
// renderers of pages (one page: one renderer, and at most an idle spare).
//   scripts/webmeasure.sh (RUNS and SPAN from the environment)
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const {
  startRelay, launchBrowser, startDesktop, pagePoint, enter, joinKlingon,
} = require('./harness');

const RUNS = Number(process.env.RUNS || 3);
const SPAN = 1000 * Number(process.env.SPAN || 30);
const TICKS = Number(execFileSync('getconf', ['CLK_TCK']).toString()) || 100;
const webDir = process.env.QBX_WEB || path.resolve(__dirname, '../../build-web/web');

// The fields of /proc/PID/stat after the command's name: state, ppid, ...
function stat(pid) {
  const text = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  return text.slice(text.lastIndexOf(')') + 2).split(' ');
}
// User and system CPU seconds of a process so far (fields 14 and 15 of stat).
function cpuSeconds(pid) {
  const f = stat(pid);
  return (Number(f[11]) + Number(f[12])) / TICKS;
}

// Chromium rewrites its processes' titles: the command line is one text.
function processes() {
  const all = [];
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      all.push({ pid, command: fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' ') + ' ' });
    } catch {
      // ended meanwhile
    }
  }
  return all;
}

// The renderers of pages (not the browser's own user interface) of the
// browser whose profile folder is profile.
function rendererPids(profile) {
  const has = (p, arg) => p.command.includes(` ${arg} `);
  return processes().filter((p) => has(p, `--user-data-dir=${profile}`) && has(p, '--type=renderer') &&
    !has(p, '--top-chrome-webui') && !has(p, '--extension-process')).map((p) => p.pid);
}

// Shares of a core over SPAN: the tab's renderers', of it the main thread's
// tasks and scripts (as DevTools counts them), and the native pid's beside.
async function shares(page, pids, nativePid) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const renderers = () => pids.reduce((sum, pid) => sum + cpuSeconds(pid), 0);
  const native = () => (nativePid ? cpuSeconds(nativePid) : 0);
  const [m0, r0, n0, t0] = [await metrics(), renderers(), native(), Date.now()];
  await page.waitForTimeout(SPAN);
  const [m1, r1, n1, wall] = [await metrics(), renderers(), native(), (Date.now() - t0) / 1000];
  return {
    tab: (r1 - r0) / wall, task: (m1.TaskDuration - m0.TaskDuration) / wall,
    script: (m1.ScriptDuration - m0.ScriptDuration) / wall, native: (n1 - n0) / wall,
  };
}

async function load(url) {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(url);
    await page.waitForFunction(() => typeof QBX !== 'undefined' && QBX.firstFrameMs > 0, null, { timeout: 20000 });
    return await page.evaluate(() => ({
      firstFrameMs: QBX.firstFrameMs,
      files: performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
        .map((e) => ({ name: new URL(e.name).pathname, bytes: e.transferSize })),
    }));
  } finally {
    await browser.close();
  }
}

async function idle(url) {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(url);
    await page.waitForFunction(() => typeof QBX !== 'undefined' && QBX.firstFrameMs > 0, null, { timeout: 20000 });
    await page.waitForTimeout(2000);  // past the start's own work
    return await shares(page, rendererPids(browser.profile));
  } finally {
    await browser.close();
  }
}

// The native client's session: the same keys as the page's, then it flies on.
function nativePlayer(url, dir) {
  const script = path.join(dir, 'native.txt');
  fs.writeFileSync(script, ['500 alt d', '1500 text pilot', '1600 char \\r', '2000 text secret', '2100 char \\r',
    '2700 alt n', '5400 move 200 350', '5500 char c', '7000 move 188 206', '7200 char 5', ''].join('\n'));
  return startDesktop(['--headless', '--terminal', 'classic', '--script', script,
    '--port', `COM2=tcp:${new URL(url).host}`], SPAN + 60000);
}

async function play(url) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qbx-measure-'));
  const native = nativePlayer(url, dir), started = Date.now();
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(url + '?terminal=classic');
    await enter(page);
    await joinKlingon(page);
    await page.mouse.move(...await pagePoint(page, 188, 206));
    await page.keyboard.type('5');
    await page.waitForTimeout(Math.max(0, 8000 - (Date.now() - started)));  // the native one is in play too
    return await shares(page, rendererPids(browser.profile), native.child.pid);
  } finally {
    native.child.kill();
    await native.ended;
    await browser.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const pct = (x) => `${(100 * x).toFixed(2)}%`;

function reportLoad(run, { firstFrameMs, files }) {
  let total = 0, gzipped = 0;
  for (const f of files) {
    const local = path.join(webDir, f.name === '/' ? 'index.html' : f.name);
    total += f.bytes;
    gzipped += fs.existsSync(local) ? zlib.gzipSync(fs.readFileSync(local), { level: 9 }).length : 0;
    if (run === 1) console.log(`  ${f.name.padEnd(16)} ${String(f.bytes).padStart(9)} bytes`);
  }
  console.log(`load ${run}: first frame ${firstFrameMs.toFixed(0)} ms after the load began; ` +
    `${total} bytes transferred (${gzipped} gzipped)`);
}

(async () => {
  const { relay, url } = await startRelay();
  try {
    for (let run = 1; run <= RUNS; ++run) reportLoad(run, await load(url));
    for (let run = 1; run <= RUNS; ++run) {
      const i = await idle(url);
      console.log(`idle ${run}: tab ${pct(i.tab)} of a core (main thread ${pct(i.task)}, scripts ${pct(i.script)}) ` +
        `over ${SPAN / 1000} s`);
    }
  } finally {
    relay.kill();
  }
  for (let run = 1; run <= RUNS; ++run) {
    // A battle of its own each time, so that every run starts alike.
    const battle = await startRelay();
    try {
      const p = await play(battle.url);
      console.log(`play ${run}: tab ${pct(p.tab)} of a core (main thread ${pct(p.task)}, scripts ${pct(p.script)}), ` +
        `native headless ${pct(p.native)}: ${(p.tab / p.native).toFixed(2)}x over ${SPAN / 1000} s`);
    } finally {
      battle.relay.kill();
    }
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
