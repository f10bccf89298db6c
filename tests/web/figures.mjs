// The browser build's figures, printed as the Markdown docs/performance.md keeps:
//  - the size of the program, the page and each art set's pack, raw and gzipped;
//  - the time to the first menu frame in headless Chromium (phone and desktop, median of 3);
//  - the main thread's time per frame of a busy round (a chain every second, then time-up,
//    the sweep and the fireworks), each step drawn as it runs, at 480x800 in the browser,
//    beside the desktop player's in the same run (bench/desktop, BM_BootToResult/480/800's board
//    frames in play).
//
//   node figures.mjs --web DIR --player FILE --desktop-bench FILE
import {chromium} from 'playwright-core';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {serve} from './serve.mjs';
import {HeadlessSession, findChain, chainPoints, playButton} from './headless.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const args = Object.fromEntries(
  process.argv.slice(2).reduce((acc, a, i, all) => (a.startsWith('--') ? [...acc, [a.slice(2), all[i + 1]]] : acc), []));
const webDir = path.resolve(args.web || path.join(here, '../../build-web/web'));
const player = path.resolve(args.player || path.join(here, '../../build/apps/drummelfoss/drummelfoss'));
const bench = path.resolve(args['desktop-bench'] || path.join(here, '../../build/bench/df_desktop_bench'));
const chromiumPath = process.env.DF_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();
const FLAGS = ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
               '--disable-quic', '--enable-unsafe-swiftshader'];
const CLOCK = 1700000000;
// As the desktop benchmark: Play at 7.5 s, timed from 12.5 s to the sixtieth tick at 72 s, the
// result screen up by 88 s.
const PLAY_FRAME = 450, FIRST_TIMED = 750, BOARD_ENDS = 72 * 60, LAST_FRAME = 88 * 60;

const kb = (n) => (n / 1024).toFixed(0) + ' KiB';
const mb = (n) => (n / 1048576).toFixed(2) + ' MiB';
const size = (n) => (n >= 1048576 ? mb(n) : kb(n));
const median = (v) => percentile(v, 0.5);
function percentile(v, p) {
  const s = [...v].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.round(p * (s.length - 1)))];
}

function sizes() {
  // The build names each file by its content; the files list maps the plain names.
  const listing = JSON.parse(fs.readFileSync(path.join(webDir, 'files.json'), 'utf8'));
  const at = (name) => path.join(webDir, (listing.names || {})[name] || name);
  const rows = [];
  const row = (what, files) => {
    const raw = files.reduce((n, f) => n + fs.statSync(f).size, 0);
    const gz = files.reduce((n, f) => n + zlib.gzipSync(fs.readFileSync(f), {level: 9}).length, 0);
    rows.push(`| ${what} | ${size(raw)} | ${size(gz)} |`);
  };
  row('drummelfoss.wasm', [at('drummelfoss.wasm')]);
  row('drummelfoss.js', [at('drummelfoss.js')]);
  const page = ['index.html', 'page.js', 'ui.js', 'frame.js', 'storage_ui.js', 'offline.js', 'style.css'];
  row(`the page (${page.join(', ')})`, page.map(at));
  for (const [set, {groups}] of Object.entries(listing.sets))
    row(`art set ${set} (${groups.length} packs)`, groups.map((g) => path.join(webDir, g.pack)));
  return rows;
}

async function firstMenuFrames(browser, context, label) {
  const times = [];
  for (let i = 0; i < 3; ++i) {
    const ctx = await browser.newContext(context);
    const page = await ctx.newPage();
    await page.goto(site.url + 'index.html');
    await page.waitForFunction(() => window.drummelfoss && drummelfoss.timings.firstMenuFrame, null, {timeout: 60000});
    times.push(await page.evaluate(() => [drummelfoss.timings.firstFrame, drummelfoss.timings.firstMenuFrame,
                                          `frame ${drummelfoss.frame.width}x${drummelfoss.frame.height}, ${drummelfoss.artSet}`]));
    await ctx.close();
  }
  const first = median(times.map((t) => t[0])), menu = median(times.map((t) => t[1]));
  return `| ${label} (${times[0][2]}) | ${first} ms | ${menu} ms | ${menu - 7000} ms |`;
}

// The busy round as a script: Play, then a chain every second of the round (down, a move a
// frame, up), found on the headless player's board of the moment.
async function busyRoundScript() {
  const s = new HeadlessSession(player, ['--frame', '480x800', '--clock', String(CLOCK)]);
  const lines = ['start', `frames ${PLAY_FRAME}`, `tap ${playButton(player, '480x800').join(' ')}`];
  lines.forEach((l) => s.send(l));
  let frame = PLAY_FRAME + 1, chains = 0;
  const to = (target) => {
    if (target > frame) {
      lines.push(`frames ${target - frame}`);
      s.send(`frames ${target - frame}`);
      frame = target;
    }
  };
  for (let second = Math.ceil(FIRST_TIMED / 60) * 60; second < BOARD_ENDS; second += 60) {
    to(second);
    const {state} = await s.dump();
    eq(state.Director.frameCount, frame);
    const board = state.InGameMainLayer;
    const chain = board && findChain(board);
    if (!chain) continue;
    const pts = chainPoints(board, chain);
    const cmds = [`down ${pts[0].join(' ')}`, 'frames 1', `move ${pts[1].join(' ')}`, 'frames 1',
                  `move ${pts[2].join(' ')}`, 'frames 1', `up ${pts[2].join(' ')}`];
    cmds.forEach((c) => (lines.push(c), s.send(c)));
    frame += 3;
    ++chains;
  }
  to(LAST_FRAME);
  const {state} = await s.dump();
  await s.close();
  return {script: lines.join('\n') + '\n', chains, screens: state.screens};
}
function eq(a, b) {
  if (a !== b) throw new Error(`frame count ${a}, expected ${b}`);
}

// CPU seconds of a process and all its descendants (here: the browsers this script started), from /proc.
function treeCpu(root) {
  const tick = 100;  // USER_HZ on Linux
  const procs = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      procs.set(Number(pid), {ppid: Number(f[1]), cpu: (Number(f[11]) + Number(f[12])) / tick});
    } catch {}
  }
  let total = 0;
  for (const [pid, p] of procs) {
    for (let q = pid; q > 1 && procs.has(q); q = procs.get(q).ppid) {
      if (q === root) {
        total += p.cpu;
        break;
      }
    }
  }
  return total;
}

async function browserRound(browser, script) {
  const ctx = await browser.newContext({viewport: {width: 480, height: 800}, deviceScaleFactor: 1});
  await ctx.addInitScript(() => (window.drummelfossConfig = {timeFrames: true}));
  const page = await ctx.newPage();
  await page.goto(site.url + `index.html?clock=${CLOCK}&script=${encodeURIComponent(script)}`);
  await page.waitForFunction(() => window.drummelfoss && drummelfoss.state === 'running', null, {timeout: 60000});
  const cpu0 = treeCpu(process.pid);
  await page.waitForFunction(() => ['done', 'failed'].includes(drummelfoss.script), null,
                             {timeout: 300000, polling: 250});
  const cpu1 = treeCpu(process.pid);
  const [state, times, isolated, frame] = await page.evaluate(
    () => [drummelfoss.script, drummelfoss.frameTimes(), self.crossOriginIsolated, drummelfoss.frame]);
  await ctx.close();
  if (state !== 'done') throw new Error('the busy round script failed');
  if (frame.width !== 480 || frame.height !== 800) throw new Error('frame ' + JSON.stringify(frame));
  const ms = times.filter(([f]) => f >= FIRST_TIMED && f < BOARD_ENDS).map(([, t]) => t);
  return {median: median(ms) * 1000, p99: percentile(ms, 0.99) * 1000, frames: ms.length, isolated,
          allProcessesUs: ((cpu1 - cpu0) / times.length) * 1e6, allFrames: times.length};
}

function desktopRound() {
  const out = execFileSync(bench, ['--benchmark_filter=^BM_BootToResult/480/800', '--benchmark_format=json'],
                           {env: {...process.env, SDL_VIDEODRIVER: 'offscreen'}, stdio: ['ignore', 'pipe', 'ignore']});
  const b = JSON.parse(out.toString()).benchmarks.find((x) => x.name.startsWith('BM_BootToResult/480/800'));
  if (!b || b.error_occurred) throw new Error('the desktop benchmark did not run: ' + (b && b.error_message));
  return {median: b.board_frame_median_us, p99: b.board_frame_p99_us};
}

const site = await serve({'/': webDir});
const browser = await chromium.launch({executablePath: chromiumPath, headless: true, args: FLAGS});
const out = [];
out.push('| file | raw | gzipped |', '|---|---|---|', ...sizes(), '');
out.push('| viewport | first frame | first menu frame | less the 7 s boot sequence |', '|---|---|---|---|');
out.push(await firstMenuFrames(browser, {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, hasTouch: true,
                                         isMobile: true}, 'phone 390x844 at 3'));
out.push(await firstMenuFrames(browser, {viewport: {width: 1280, height: 800}}, 'desktop 1280x800'));
out.push('');
const round = await busyRoundScript();
const web = await browserRound(browser, round.script);
await browser.close();
site.server.close();
const desk = desktopRound();
out.push('| busy round, 480x800, per frame | median | 99th percentile |', '|---|---|---|');
out.push(`| browser (headless Chromium, WebGL on SwiftShader) | ${web.median.toFixed(0)} µs | ${web.p99.toFixed(0)} µs |`);
out.push(`| desktop player (SDL offscreen, llvmpipe) | ${desk.median.toFixed(0)} µs | ${desk.p99.toFixed(0)} µs |`);
out.push(`| ratio, browser / desktop | ${(web.median / desk.median).toFixed(2)} | ${(web.p99 / desk.p99).toFixed(2)} |`);
out.push('', `All of Chromium's processes (page, GPU, browser) spent ${web.allProcessesUs.toFixed(0)} µs of CPU per ` +
             `frame over the whole script (${web.allFrames} frames, boot and menu included).`);
out.push('', `(${round.chains} chains, ${web.frames} frames timed in the browser; ` +
             `fine timer: ${web.isolated ? 'yes' : 'no, 0.1 ms steps'}; ends on ${round.screens.join(', ')})`);
console.log(out.join('\n'));
