// What the browser tests share: the command line, Chromium, the served page, the test list
// and its runner, and helpers that play the game through the page. Each *_test.mjs beside
// this file registers its tests with test(); main.mjs loads them all and runs them.
import {chromium} from 'playwright-core';
import {spawn, execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {serve} from './serve.mjs';
import {decodePng, comparePngs} from './png.mjs';
import {dispatchDrag} from './touch.mjs';
import {HeadlessSession, runHeadless, findChain, chainPoints, playButton} from './headless.mjs';

export const here = path.dirname(new URL(import.meta.url).pathname);
export const args = Object.fromEntries(
  process.argv.slice(2).reduce((acc, a, i, all) => (a.startsWith('--') ? [...acc, [a.slice(2), all[i + 1]]] : acc), []));
export const webDir = path.resolve(args.web || path.join(here, '../../build-web/web'));
export const player = path.resolve(args.player || path.join(here, '../../build/apps/drummelfoss/drummelfoss'));
export const outDir = path.resolve(args.out || fs.mkdtempSync(path.join(os.tmpdir(), 'df-web-test-')));
fs.mkdirSync(outDir, {recursive: true});

export const CLOCK = 1700000000;
export const PHONE = {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, hasTouch: true, isMobile: true};
export const DESKTOP = {viewport: {width: 1280, height: 800}, deviceScaleFactor: 1};
// The frame the page takes on PHONE in this Chromium: its full 1170x2532 where WebGL runs on a
// GPU, smaller where it runs in software (set by run(), before any test).
export let PHONE_FRAME = '';
// Both hosts answer the same to the rating prompt's queries, so whole dumps compare.
export const HOST_LINES = 'host getVersion 1\nhost isInternetReachable 1\n';
// To a round that has just been dealt, Play tapped where the frame's menu shows it.
export const toBoard = (frame = PHONE_FRAME) =>
  HOST_LINES + `start\nadvance 7.1\ntap ${playButton(player, frame).join(' ')}\nadvance 6\n`;

export function findChromium() {
  if (process.env.DF_CHROMIUM) return process.env.DF_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', 'command -v ' + name]).toString().trim();
    } catch {}
  }
  throw new Error('no chromium on PATH (set DF_CHROMIUM)');
}
export const chromiumPath = findChromium();
// Without these Chromium reaches for the network at start, which this machine refuses.
export const CHROMIUM_FLAGS = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                        '--no-first-run', '--disable-quic', '--enable-unsafe-swiftshader'];

// --- the harness ------------------------------------------------------------------------------

export const tests = [];
export const test = (name, fn) => tests.push({name, fn});
export function check(cond, message) {
  if (!cond) throw new Error(message);
}
export function eq(a, b, what) {
  if (a !== b) throw new Error(`${what}: ${JSON.stringify(a)}, expected ${JSON.stringify(b)}`);
}
export const figures = [];
export const figure = (text) => {
  figures.push(text);
  console.log('  ' + text);
};
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export let site, browser;
// Paths the test server answers by hand, set by tests before they open them: {path: (req, res) => ...}.
export const routes = {};

// Every breach of the page's Content-Security-Policy, recorded on each page of the context.
const watchedContexts = new WeakSet();
export async function watchViolations(context) {
  if (watchedContexts.has(context)) return;
  watchedContexts.add(context);
  await context.addInitScript(() => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation',
                              (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));
  });
}
export async function checkNoViolations(page, what) {
  eq(JSON.stringify(await page.evaluate(() => window.__violations)), '[]', what + ': breaches of the policy');
}

export async function openGame(context, query = '', {wait = 'running', at = ''} = {}) {
  await watchViolations(context);
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(site.url + at + 'index.html' + query);
  await page.waitForFunction(() => window.drummelfoss && drummelfoss.state !== 'loading', null, {timeout: 60000});
  const state = await page.evaluate(() => [drummelfoss.state, drummelfoss.error]);
  if (wait === 'running') check(state[0] === 'running', 'the page did not start: ' + state[1]);
  return page;
}
export const scriptQuery = (script, clock = CLOCK) => `?clock=${clock}&script=${encodeURIComponent(script)}`;
export async function waitScript(page, timeout = 120000) {
  await page.waitForFunction(() => ['done', 'failed'].includes(drummelfoss.script), null, {timeout, polling: 100});
  const [state, error] = await page.evaluate(() => [drummelfoss.script, drummelfoss.scriptError]);
  check(state === 'done', 'the script failed: ' + error);
}
export const waitMenu = (page) =>
  page.waitForFunction(() => drummelfoss.timings.firstMenuFrame, null, {timeout: 60000, polling: 100});
export const dump = (page) => page.evaluate(() => drummelfoss.dump());
export const tree = (page) => page.evaluate(() => drummelfoss.tree());
export async function waitDump(page, predicate, what, timeout = 15000) {
  const until = Date.now() + timeout;
  for (;;) {
    const d = await dump(page);
    if (predicate(d)) return d;
    if (Date.now() > until) throw new Error('timed out waiting for ' + what);
    await sleep(100);
  }
}

// Design points to client CSS pixels, through the canvas's place on the page.
export async function toClient(page, [x, y]) {
  return page.evaluate(([x, y]) => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    const [fw, fh] = drummelfoss.dump().Director.frameSize;
    const s = fw / 480;
    return {x: r.left + ((x * s) / fw) * r.width, y: r.top + ((fh - y * s) / fh) * r.height};
  }, [x, y]);
}
// The centre of the first menu item showing `image`, in design points.
export async function buttonAt(page, image) {
  const find = (n) => {
    if (n.type === 'MenuItem' && n.image === image && n.visible) return n;
    for (const c of n.children || []) {
      const f = find(c);
      if (f) return f;
    }
    return null;
  };
  const t = await tree(page);
  const item = t && find(t.root);
  check(item, 'no button ' + image + ' on screen');
  const [x0, y0, x1, y1] = item.world;
  return [(x0 + x1) / 2, (y0 + y1) / 2];
}
export async function tapDesign(page, point) {
  const p = await toClient(page, point);
  await page.touchscreen.tap(p.x, p.y);
}
// A real touch drag through the browser's input pipeline: start, a move per point, end.
export async function touchDrag(page, points) {
  const cdp = await page.context().newCDPSession(page);
  const client = [];
  for (const p of points) client.push(await toClient(page, p));
  await dispatchDrag(cdp, client, 40);
  await cdp.detach();
}
export async function screenshot(page, name) {
  const file = path.join(outDir, name);
  await page.screenshot({path: file});
  return file;
}
export function lastDump(lines) {
  const l = lines.filter((x) => x.includes('"event":"dump"'));
  return l[l.length - 1];
}

// Headless Chromium never hides a page by itself (no tab or window is ever occluded), so
// the test makes the document hidden and sends the event the browser sends.
export async function setHidden(page, hidden) {
  await page.evaluate((hidden) => {
    Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => (hidden ? 'hidden' : 'visible')});
    Object.defineProperty(document, 'hidden', {configurable: true, get: () => hidden});
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// A round worth saving, played on the headless player one chain at a time: the script
// that replays it, and the player's last dump.
export const roundCache = {};  // by frame
export async function scriptedRound(frame) {
  if (roundCache[frame]) return roundCache[frame];
  const s = new HeadlessSession(player, ['--frame', frame, '--clock', String(CLOCK)]);
  const lines = toBoard(frame).trim().split('\n');
  for (const l of lines) s.send(l);
  let chains = 0;
  for (let i = 0; i < 12 && chains < 7; ++i) {
    const {state} = await s.dump();
    const chain = findChain(state.InGameMainLayer);
    if (!chain) {
      lines.push('advance 1');
      s.send('advance 1');
      continue;
    }
    const drag = 'drag ' + chainPoints(state.InGameMainLayer, chain).flat().join(' ');
    lines.push(drag, 'advance 1');
    s.send(drag);
    s.send('advance 1');
    ++chains;
  }
  lines.push('advance 75', 'dump');
  s.send('advance 75');
  const {line} = await s.dump();
  await s.close();
  roundCache[frame] = {frame, script: lines.join('\n') + '\n', chains, headlessDump: line};
  return roundCache[frame];
}

// Chromium started by hand on a profile folder, so the test can kill it like a crash.
export async function startOwnChromium(profile) {
  const flags = [...CHROMIUM_FLAGS, '--headless', '--remote-debugging-port=0', '--user-data-dir=' + profile,
];
  // Chromium refuses to run as root with its sandbox; users are not root.
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  const proc = spawn(chromiumPath, [...flags, 'about:blank'], {stdio: ['ignore', 'ignore', 'pipe'], detached: true});
  const ws = await new Promise((resolve, reject) => {
    let err = '';
    const t = setTimeout(() => reject(new Error('Chromium did not start: ' + err)), 20000);
    proc.stderr.on('data', (d) => {
      err += d;
      const m = err.match(/DevTools listening on (ws:\S+)/);
      if (m) {
        clearTimeout(t);
        resolve(m[1]);
      }
    });
  });
  const b = await chromium.connectOverCDP(ws);
  const killAll = () => {
    try {
      process.kill(-proc.pid, 'SIGKILL');
    } catch {}
  };
  const exited = new Promise((r) => proc.on('exit', r));
  return {browser: b, context: b.contexts()[0], proc, kill: async () => (killAll(), await exited)};
}

// The name the site serves a page file at: the build names each file by its content, and the
// files list maps the plain names.
export function servedName(name) {
  const list = JSON.parse(fs.readFileSync(path.join(webDir, 'files.json'), 'utf8'));
  return (list.names || {})[name] || name;
}

// `fn(arg)` evaluated beside frame.js alone, in a browser of `profile`.
export async function withFrameScript(profile, fn, arg) {
  const ctx = await browser.newContext(profile);
  try {
    const page = await ctx.newPage();
    await page.goto(site.url + 'pages/away.html');
    await page.addScriptTag({url: site.url + servedName('frame.js')});
    return await page.evaluate(fn, arg);
  } finally {
    await ctx.close();
  }
}
// What frame.js makes of a browser of `profile` in this Chromium: its renderer, and the frame
// it gives a portrait viewport filled. (The viewport's size comes from the profile: a page
// with no viewport <meta>, as this one, is laid out 980 CSS pixels wide on a phone.)
export const frameIn = (profile) => withFrameScript(profile, ([w, h]) => {
  const {renderer} = drummelfossFrame.probe();
  const f = drummelfossFrame.frameFor(w, h, devicePixelRatio, renderer);
  return {renderer, frame: `${f.width}x${f.height}`};
}, [profile.viewport.width, profile.viewport.height]);

// --- run ---------------------------------------------------------------------------------------

// Runs every registered test (or those whose name holds --only), prints a line each and
// "N passed, N failed", and exits 1 on a failure.
export async function run() {
  const only = args.only;
  site = await serve({'/': webDir, '/game/': webDir, '/tests/': path.join(here, 'scripts'),
                      '/pages/': path.join(here, 'pages')}, {routes});
  browser = await chromium.launch({executablePath: chromiumPath, headless: true, args: CHROMIUM_FLAGS});
  const phone = await frameIn(PHONE);
  PHONE_FRAME = phone.frame;
  console.log(`phone frame ${PHONE_FRAME} (WebGL renderer: ${phone.renderer || 'not named'})`);
  let passed = 0, failed = 0;
  for (const t of tests) {
    if (only && !t.name.includes(only)) continue;
    const start = Date.now();
    try {
      await t.fn();
      ++passed;
      console.log(`ok   ${t.name} (${((Date.now() - start) / 1000).toFixed(1)} s)`);
    } catch (e) {
      ++failed;
      console.log(`FAIL ${t.name}: ${e && e.message ? e.message : e}`);
    }
  }
  await browser.close();
  site.server.close();
  console.log('pictures in ' + outDir);
  if (figures.length) fs.writeFileSync(path.join(outDir, 'figures.txt'), figures.join('\n') + '\n');
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}
