// The frame rate of a round in headless Chromium beside its floor, one run: the game at a
// phone's 390x844 CSS pixels at devicePixelRatio 3 in a round with a chain drawn every second
// through real touch events, and a bare WebGL page (pages/floor.html) that draws the round's
// own quad count in as many draw calls on a canvas of the game's size, taking the same
// touches. Runs are interleaved, game then floor, and the medians printed.
//
//   node frame_rate.mjs --web DIR --player FILE [--runs 5] [--seconds 8] [--before DIR] [--attributes JSON]
//
// --before DIR adds a third page to each run: another build of the page (e.g. the one before a
// change), played the same way. --readback instead traces the floor at canvas sizes either side
// of 2^21 pixels and prints the GPU process's CPU time per read-back of the canvas, which a
// compositor drawing in software (as headless Chromium's does) takes once per frame.
// Frames per second come from requestAnimationFrame timestamps; the main thread's CPU per
// frame is the renderer main thread's ThreadTime (CDP Performance.getMetrics) over the window,
// less the time the game's page spent on the bench's own dumps, divided by the frames in it. --attributes overrides the game's WebGL context attributes
// (e.g. '{"alpha":true}'), to try a cause without a rebuild.
import {chromium} from 'playwright-core';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {serve} from './serve.mjs';
import {findChain, chainPoints, playButton} from './headless.mjs';
import {dispatchDrag} from './touch.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const args = Object.fromEntries(
  process.argv.slice(2).reduce((acc, a, i, all) => (a.startsWith('--') ? [...acc, [a.slice(2), all[i + 1]]] : acc), []));
const webDir = path.resolve(args.web || path.join(here, '../../build-web/web'));
const player = path.resolve(args.player || path.join(here, '../../build/apps/drummelfoss/drummelfoss'));
const runs = Number(args.runs || 5);
const seconds = Number(args.seconds || 8);
const attributes = args.attributes ? JSON.parse(args.attributes) : null;
const beforeDir = args.before ? path.resolve(args.before) : null;
const chromiumPath = process.env.DF_CHROMIUM || (await import('node:child_process')).execFileSync(
  'sh', ['-c', 'command -v chromium']).toString().trim();
const FLAGS = ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
               '--disable-quic', '--enable-unsafe-swiftshader'];
const PHONE = {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, hasTouch: true, isMobile: true};
const CLOCK = 1700000000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor((v.length - 1) / 2)];

// Every page records its animation frames' timestamps once asked to.
function recorder(attrs) {
  window.__frames = {on: false, t: []};
  const tick = (t) => {
    if (window.__frames.on) window.__frames.t.push(t);
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  if (attrs) {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, a) {
      return get.call(this, type, type.startsWith('webgl') ? {...(a || {}), ...attrs} : a);
    };
  }
}

// The board now, where the canvas is, and how long the dump took on the page's main thread:
// the bench's own reading is taken off the game's figures.
const readBoard = (page) => page.evaluate(() => {
  const t0 = performance.now();
  const d = drummelfoss.dump();
  const r = document.getElementById('canvas').getBoundingClientRect();
  return {board: d.InGameMainLayer, frame: d.Director.frameSize, rect: [r.left, r.top, r.width, r.height],
          ms: performance.now() - t0};
});
// Design points to client pixels.
function toClient({frame: [fw, fh], rect: [left, top, width, height]}, pts) {
  const s = fw / 480;
  return pts.map(([x, y]) => ({x: left + ((x * s) / fw) * width, y: top + ((fh - y * s) / fh) * height}));
}

// One measured window: a chain a second (found on the game's board; the floor takes the
// same gestures at the same places), frames and main-thread CPU over `seconds`.
async function measure(page, isGame, gestures) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable', {timeDomain: 'threadTicks'});
  const metric = async () => {
    const m = (await cdp.send('Performance.getMetrics')).metrics;
    return Object.fromEntries(m.map((x) => [x.name, x.value]));
  };
  await page.evaluate(() => ((window.__frames.t = []), (window.__frames.on = true)));
  const before = await metric();
  const start = Date.now();
  const used = [];
  let readingMs = 0;
  for (let s = 0; s < seconds; ++s) {
    const due = start + s * 1000;
    if (Date.now() < due) await sleep(due - Date.now());
    let client = gestures && gestures[s];
    if (isGame) {
      const b = await readBoard(page);
      readingMs += b.ms;
      const chain = b.board && findChain(b.board);
      client = chain ? toClient(b, chainPoints(b.board, chain)) : null;
    }
    if (client) await dispatchDrag(cdp, client, 17);
    used.push(client);
  }
  await sleep(Math.max(0, start + seconds * 1000 - Date.now()));
  const after = await metric();
  const t = await page.evaluate(() => ((window.__frames.on = false), window.__frames.t));
  await cdp.detach();
  const frames = t.length - 1;
  const fps = frames / ((t[t.length - 1] - t[0]) / 1000);
  const cpuMs = ((after.ThreadTime - before.ThreadTime) * 1000 - readingMs) / frames;
  const taskMs = ((after.TaskDuration - before.TaskDuration) * 1000 - readingMs) / frames;
  return {fps, cpuMs, taskMs, gestures: used};
}

// The round's quads and draw calls per frame, as the game's renderer counted them.
async function drawStats(page) {
  const samples = [];
  for (let i = 0; i < 20; ++i) {
    samples.push(await page.evaluate(() => drummelfoss.drawStats()));
    await sleep(50);
  }
  return {quads: median(samples.map((s) => s.quads)), draws: median(samples.map((s) => s.drawCalls))};
}

// CPU time of the GPU process's read-backs of the canvas and the frames drawn, over a 3 s
// trace of the floor, at each size; medians of `runs`.
async function readbacks() {
  const sizes = [[1170, 1792], [1170, 1793], [1024, 2047], [1024, 2048], [frame.width, frame.height], [1170, 2532]];
  const rows = ['| canvas | pixels | read-back, GPU process CPU per frame | frames per second |', '|---|---|---|---|'];
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'df-trace-')), 'trace.json');
  for (const [w, h] of sizes) {
    const r = [];
    for (let i = 0; i < runs; ++i) {
      const ctx = await browser.newContext(PHONE);
      const page = await ctx.newPage();
      await page.goto(site.url + `pages/floor.html?quads=62&draws=3&width=${w}&height=${h}`);
      await page.waitForFunction(() => window.floor, null, {timeout: 10000});
      await sleep(1000);
      await browser.startTracing(page, {path: file, categories: ['gpu.angle', 'disabled-by-default-devtools.timeline']});
      await sleep(3000);
      await browser.stopTracing();
      await ctx.close();
      const events = JSON.parse(fs.readFileSync(file)).traceEvents.filter(
        (e) => e.ph === 'X' && e.name === 'ImageHelper::readPixelsImpl');
      r.push({cpu: events.reduce((n, e) => n + (e.tdur || 0), 0) / events.length / 1000, fps: events.length / 3});
    }
    rows.push(`| ${w}x${h} | ${w * h} | ${median(r.map((x) => x.cpu)).toFixed(2)} ms | ${median(r.map((x) => x.fps)).toFixed(1)} |`);
  }
  fs.rmSync(path.dirname(file), {recursive: true, force: true});
  return rows;
}

const site = await serve({'/': webDir, '/pages/': path.join(here, 'pages'), ...(beforeDir ? {'/before/': beforeDir} : {})});
const browser = await chromium.launch({executablePath: chromiumPath, headless: true, args: FLAGS});
// The frame the page takes on this phone, where its menu shows Play.
const frame = await (async () => {
  const ctx = await browser.newContext(PHONE);
  const page = await ctx.newPage();
  await page.goto(site.url + `index.html?clock=${CLOCK}&script=start`);
  await page.waitForFunction(() => window.drummelfoss && drummelfoss.frame, null, {timeout: 60000});
  const f = await page.evaluate(() => drummelfoss.frame);
  await ctx.close();
  return f;
})();
if (process.argv.includes('--readback')) {
  console.log((await readbacks()).join('\n'));
  await browser.close();
  site.server.close();
  process.exit(0);
}
const play = playButton(player, `${frame.width}x${frame.height}`);
const toBoard = `host getVersion 1\nhost isInternetReachable 1\nstart\nadvance 7.1\ntap ${play.join(' ')}\nadvance 6\n`;
const game = [], floor = [], before = [];
let stats = null;
// The game's page (at `at`) brought to a dealt board, then measured.
async function gameRun(at, into) {
  const ctx = await browser.newContext(PHONE);
  await ctx.addInitScript(recorder, attributes);
  const page = await ctx.newPage();
  await page.goto(site.url + at + `index.html?clock=${CLOCK}&script=${encodeURIComponent(toBoard)}`);
  await page.waitForFunction(() => window.drummelfoss && drummelfoss.script === 'done', null, {timeout: 120000});
  if (!stats) stats = await drawStats(page);
  const r = await measure(page, true, null);
  r.frame = await page.evaluate(() => drummelfoss.frame);
  into.push(r);
  await ctx.close();
  return r;
}
for (let run = 0; run < runs; ++run) {
  const g = await gameRun('', game);
  const fctx = await browser.newContext(PHONE);
  await fctx.addInitScript(recorder, null);
  const fpage = await fctx.newPage();
  await fpage.goto(site.url + `pages/floor.html?quads=${stats.quads}&draws=${stats.draws}` +
                   `&width=${frame.width}&height=${frame.height}`);
  await fpage.waitForFunction(() => window.floor, null, {timeout: 10000});
  floor.push(await measure(fpage, false, g.gestures));
  await fctx.close();
  if (beforeDir) await gameRun('before/', before);
  console.error(`run ${run + 1}: game ${g.fps.toFixed(1)} fps ${g.cpuMs.toFixed(2)} ms, ` +
                `floor ${floor[run].fps.toFixed(1)} fps ${floor[run].cpuMs.toFixed(2)} ms` +
                (beforeDir ? `, before ${before[run].fps.toFixed(1)} fps ${before[run].cpuMs.toFixed(2)} ms` : ''));
}
await browser.close();
site.server.close();

const row = (what, r) => `| ${what} | ${median(r.map((x) => x.fps)).toFixed(1)} | ${median(r.map((x) => x.cpuMs)).toFixed(2)} ms |` +
                         ` ${median(r.map((x) => x.taskMs)).toFixed(2)} ms |`;
const out = [
  `| 390x844 at 3 (canvas ${frame.width}x${frame.height}), ${seconds} s of a round, a chain a second | frames per second | main-thread CPU per frame | main-thread task time per frame |`,
  '|---|---|---|---|',
  row('the game', game),
  row(`the floor: a bare WebGL page, ${stats.quads} quads in ${stats.draws} draw calls`, floor),
  ...(beforeDir ? [row(`the page of --before (canvas ${before[0].frame.width}x${before[0].frame.height})`, before)] : []),
  `| ratio, game / floor | ${(median(game.map((x) => x.fps)) / median(floor.map((x) => x.fps))).toFixed(2)} | ` +
    `${(median(game.map((x) => x.cpuMs)) / median(floor.map((x) => x.cpuMs))).toFixed(2)} | ` +
    `${(median(game.map((x) => x.taskMs)) / median(floor.map((x) => x.taskMs))).toFixed(2)} |`,
  '',
  `(medians of ${runs} runs each, interleaved; ${game.filter((g) => g.gestures.every(Boolean)).length} of the game's ` +
    `runs found a chain every second${attributes ? '; context attributes ' + JSON.stringify(attributes) : ''})`,
];
console.log(out.join('\n'));
