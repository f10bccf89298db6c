// The browser game in Debian's Chromium, headless, through playwright-core: a phone
// (390x844 CSS pixels at devicePixelRatio 3, touch) and a desktop window (1280x800, mouse).
// The native players are the reference: the headless player for dumps, the desktop player
// for pictures. Prints one line per test and "N passed, N failed"; exits 1 on a failure.
//
//   node browser_test.mjs --web DIR --player FILE [--out DIR] [--only WORD]
//
// DIR is the built page (build-web/web), FILE the native drummelfoss. Chromium comes from
// DF_CHROMIUM, else `chromium` on PATH. Screenshots and pictures go to --out.
import {chromium} from 'playwright-core';
import {spawn, execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {serve} from './serve.mjs';
import {decodePng, comparePngs} from './png.mjs';
import {HeadlessSession, runHeadless, findChain, chainPoints, playButton} from './headless.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const args = Object.fromEntries(
  process.argv.slice(2).reduce((acc, a, i, all) => (a.startsWith('--') ? [...acc, [a.slice(2), all[i + 1]]] : acc), []));
const webDir = path.resolve(args.web || path.join(here, '../../build-web/web'));
const player = path.resolve(args.player || path.join(here, '../../build/apps/drummelfoss/drummelfoss'));
const outDir = path.resolve(args.out || fs.mkdtempSync(path.join(os.tmpdir(), 'df-web-test-')));
fs.mkdirSync(outDir, {recursive: true});

const CLOCK = 1700000000;
const PHONE = {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, hasTouch: true, isMobile: true};
const DESKTOP = {viewport: {width: 1280, height: 800}, deviceScaleFactor: 1};
const PHONE_FRAME = '1170x2532';
// Both hosts answer the same to the rating prompt's queries, so whole dumps compare.
const HOST_LINES = 'host getVersion 1\nhost isInternetReachable 1\n';
// To a round that has just been dealt, Play tapped where the frame's menu shows it.
const toBoard = (frame = PHONE_FRAME) =>
  HOST_LINES + `start\nadvance 7.1\ntap ${playButton(player, frame).join(' ')}\nadvance 6\n`;

function findChromium() {
  if (process.env.DF_CHROMIUM) return process.env.DF_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', 'command -v ' + name]).toString().trim();
    } catch {}
  }
  throw new Error('no chromium on PATH (set DF_CHROMIUM)');
}
const chromiumPath = findChromium();
// Without these Chromium reaches for the network at start, which this machine refuses.
const CHROMIUM_FLAGS = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                        '--no-first-run', '--disable-quic', '--enable-unsafe-swiftshader'];

// --- the harness ------------------------------------------------------------------------------

const tests = [];
const test = (name, fn) => tests.push({name, fn});
function check(cond, message) {
  if (!cond) throw new Error(message);
}
function eq(a, b, what) {
  if (a !== b) throw new Error(`${what}: ${JSON.stringify(a)}, expected ${JSON.stringify(b)}`);
}
const figures = [];
const figure = (text) => {
  figures.push(text);
  console.log('  ' + text);
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let site, browser;

async function openGame(context, query = '', {wait = 'running', at = ''} = {}) {
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(site.url + at + 'index.html' + query);
  await page.waitForFunction(() => window.drummelfoss && drummelfoss.state !== 'loading', null, {timeout: 60000});
  const state = await page.evaluate(() => [drummelfoss.state, drummelfoss.error]);
  if (wait === 'running') check(state[0] === 'running', 'the page did not start: ' + state[1]);
  return page;
}
const scriptQuery = (script, clock = CLOCK) => `?clock=${clock}&script=${encodeURIComponent(script)}`;
async function waitScript(page, timeout = 120000) {
  await page.waitForFunction(() => ['done', 'failed'].includes(drummelfoss.script), null, {timeout, polling: 100});
  const [state, error] = await page.evaluate(() => [drummelfoss.script, drummelfoss.scriptError]);
  check(state === 'done', 'the script failed: ' + error);
}
const waitMenu = (page) =>
  page.waitForFunction(() => drummelfoss.timings.firstMenuFrame, null, {timeout: 60000, polling: 100});
const dump = (page) => page.evaluate(() => drummelfoss.dump());
const tree = (page) => page.evaluate(() => drummelfoss.tree());
async function waitDump(page, predicate, what, timeout = 15000) {
  const until = Date.now() + timeout;
  for (;;) {
    const d = await dump(page);
    if (predicate(d)) return d;
    if (Date.now() > until) throw new Error('timed out waiting for ' + what);
    await sleep(100);
  }
}

// Design points to client CSS pixels, through the canvas's place on the page.
async function toClient(page, [x, y]) {
  return page.evaluate(([x, y]) => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    const [fw, fh] = drummelfoss.dump().Director.frameSize;
    const s = fw / 480;
    return {x: r.left + ((x * s) / fw) * r.width, y: r.top + ((fh - y * s) / fh) * r.height};
  }, [x, y]);
}
// The centre of the first menu item showing `image`, in design points.
async function buttonAt(page, image) {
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
async function tapDesign(page, point) {
  const p = await toClient(page, point);
  await page.touchscreen.tap(p.x, p.y);
}
// A real touch drag through the browser's input pipeline: start, a move per point, end.
async function touchDrag(page, points) {
  const cdp = await page.context().newCDPSession(page);
  const client = [];
  for (const p of points) client.push(await toClient(page, p));
  const at = (p) => [{x: p.x, y: p.y, id: 7, radiusX: 4, radiusY: 4, force: 1}];
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: at(client[0])});
  for (const p of client.slice(1)) {
    await sleep(40);
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: at(p)});
  }
  await sleep(40);
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await cdp.detach();
}
async function screenshot(page, name) {
  const file = path.join(outDir, name);
  await page.screenshot({path: file});
  return file;
}
function lastDump(lines) {
  const l = lines.filter((x) => x.includes('"event":"dump"'));
  return l[l.length - 1];
}

// A round worth saving, played on the headless player one chain at a time: the script
// that replays it, and the player's last dump.
let roundCache = null;
async function scriptedRound(frame) {
  if (roundCache && roundCache.frame === frame) return roundCache;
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
  roundCache = {frame, script: lines.join('\n') + '\n', chains, headlessDump: line};
  return roundCache;
}

// Chromium started by hand on a profile folder, so the test can kill it like a crash.
async function startOwnChromium(profile) {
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

// --- the tests ---------------------------------------------------------------------------------

test('phone: the page loads and shows the menu', async () => {
  const ctx = await browser.newContext(PHONE);
  const page = await openGame(ctx);
  await waitMenu(page);
  const info = await page.evaluate(() => ({frame: drummelfoss.frame, set: drummelfoss.artSet, t: drummelfoss.timings}));
  eq(`${info.frame.width}x${info.frame.height}`, PHONE_FRAME, 'frame');
  eq(info.set, 'and1920x1080', 'art set');
  const d = await dump(page);
  check(d.screens.includes('MenuLayer'), 'no menu: ' + d.screens);
  eq(d.Director.frameSize.join('x'), '1170x2532', 'the game\'s frame');
  figure(`phone: first frame ${info.t.firstFrame} ms, first menu frame ${info.t.firstMenuFrame} ms after navigation ` +
         `(the boot pictures take 7 s of it; program ${info.t.program} ms, art set ${info.t.assets} ms)`);
  await screenshot(page, 'phone-menu.png');
  check(page.errors.length === 0, 'page errors: ' + page.errors.join('; '));
  await ctx.close();
});

test('desktop: a landscape window shows a centred portrait column; the mouse is a finger', async () => {
  const ctx = await browser.newContext(DESKTOP);
  const page = await openGame(ctx);
  await waitMenu(page);
  const info = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return {frame: drummelfoss.frame, set: drummelfoss.artSet, rect: [r.left, r.top, r.width, r.height]};
  });
  eq(`${info.frame.width}x${info.frame.height}`, '450x800', 'frame');
  eq(info.set, 'and800x480', 'art set');
  check(Math.abs(info.rect[0] - (1280 - 450) / 2) < 1 && info.rect[1] === 0 && info.rect[3] === 800,
        'the column is not centred: ' + info.rect);
  figure(`desktop: first menu frame ${(await page.evaluate(() => drummelfoss.timings.firstMenuFrame))} ms`);
  await screenshot(page, 'desktop-menu.png');
  const play = await toClient(page, await buttonAt(page, 'Menu_btn_P_1.png'));
  await page.mouse.click(play.x, play.y);
  await waitDump(page, (d) => d.screens.includes('InGameMainLayer'), 'the board after a click on Play');
  await sleep(6000);
  await screenshot(page, 'desktop-round.png');
  // A resize mid-round scales the picture and rebuilds nothing.
  const before = await dump(page);
  await page.setViewportSize({width: 900, height: 1000});
  await sleep(300);
  const after = await dump(page);
  eq(after.Director.frameSize.join('x'), '450x800', 'frame after a resize');
  eq(after.InGameMainLayer.tileLoadCount, before.InGameMainLayer.tileLoadCount, 'tiles loaded across the resize');
  eq(after.GameScene.global_GameRounds, before.GameScene.global_GameRounds, 'rounds across the resize');
  const r = await page.evaluate(() => document.getElementById('canvas').getBoundingClientRect().toJSON());
  check(Math.abs(r.width / r.height - 450 / 800) < 0.01 && r.height <= 1000 && r.width <= 900,
        'the canvas lost its shape: ' + JSON.stringify(r));
  await screenshot(page, 'desktop-resized.png');
  await ctx.close();
});

test('fixed clock: the dealt board equals the headless player\'s, cell by cell', async () => {
  const script = toBoard() + 'dump\n';
  const ctx = await browser.newContext(PHONE);
  const page = await openGame(ctx, scriptQuery(script));
  await waitScript(page);
  const web = (await page.evaluate(() => drummelfoss.output)).pop();
  const native = lastDump(runHeadless(player, ['--frame', PHONE_FRAME, '--clock', String(CLOCK)], script));
  const wb = JSON.parse(web).InGameMainLayer, nb = JSON.parse(native).InGameMainLayer;
  check(wb && nb, 'no board in the dumps');
  for (let c = 0; c < 7; ++c)
    for (let r = 0; r < 9; ++r)
      eq(JSON.stringify(wb.grid[c][r]), JSON.stringify(nb.grid[c][r]), `cell (${c},${r})`);
  eq(web, native, 'the whole dump');
  // The live dump is the same object as the script's own dump line.
  const live = await dump(page);
  eq(live.event, 'dump', 'dump() event');
  check(live.Director.frameCount >= JSON.parse(web).Director.frameCount, 'dump() is behind the script');
  await ctx.close();
});

test('a chain of three drawn with real touch events scores 180', async () => {
  const ctx = await browser.newContext(PHONE);
  const page = await openGame(ctx, scriptQuery(toBoard()));
  await waitScript(page);
  const d = await dump(page);
  const chain = findChain(d.InGameMainLayer);
  check(chain, 'the dealt board has no chain of three');
  eq(d.MySingleton.currentScore, 0, 'score before');
  await touchDrag(page, chainPoints(d.InGameMainLayer, chain));
  const after = await waitDump(page, (x) => x.MySingleton.currentScore > 0, 'a score');
  eq(after.MySingleton.currentScore, 180, 'score of a chain of three');
  eq(after.MySingleton.roundCoins, 1, 'successful touches');
  await ctx.close();
});

test('a tap on the pause button pauses the round, a tap on Resume resumes it', async () => {
  const ctx = await browser.newContext(PHONE);
  const page = await openGame(ctx, scriptQuery(toBoard()));
  await waitScript(page);
  await tapDesign(page, await buttonAt(page, 'ingame_btn_pause_1.png'));
  const paused = await waitDump(page, (d) => d.screens.includes('PauseLayer'), 'the pause overlay');
  check(paused.GameScene.isPaused && paused.Director.paused, 'the round is not paused');
  const second = paused.InGameMainLayer.elapsedSeconds;
  await screenshot(page, 'phone-paused.png');
  await sleep(1500);
  eq((await dump(page)).InGameMainLayer.elapsedSeconds, second, 'the clock while paused');
  await tapDesign(page, await buttonAt(page, 'paused_btn_rs_1.png'));
  const resumed = await waitDump(page, (d) => !d.screens.includes('PauseLayer'), 'the overlay to close');
  check(!resumed.GameScene.isPaused && !resumed.Director.paused && resumed.GameScene.isGameRunning,
        'the round did not resume');
  await waitDump(page, (d) => d.InGameMainLayer.elapsedSeconds > second, 'the clock to run again', 5000);
  await ctx.close();
});

test('Escape and Backspace open the exit confirmation', async () => {
  const ctx = await browser.newContext(DESKTOP);
  const page = await openGame(ctx, scriptQuery(HOST_LINES + 'start\nadvance 7.1\n'));
  await waitScript(page);
  check(!(await dump(page)).MySingleton.isExitConfirmOpen, 'open before the key');
  await page.keyboard.press('Escape');
  await waitDump(page, (d) => d.MySingleton.isExitConfirmOpen, 'the exit confirmation');
  await screenshot(page, 'desktop-exit-confirmation.png');
  // Backspace is the back key too.
  const other = await openGame(ctx, scriptQuery(HOST_LINES + 'start\nadvance 7.1\n'));
  await waitScript(other);
  await other.keyboard.press('Backspace');
  await waitDump(other, (d) => d.MySingleton.isExitConfirmOpen, 'the exit confirmation after Backspace');
  await ctx.close();
});

// Headless Chromium never hides a page by itself (no tab or window is ever occluded), so
// the test makes the document hidden and sends the event the browser sends.
async function setHidden(page, hidden) {
  await page.evaluate((hidden) => {
    Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => (hidden ? 'hidden' : 'visible')});
    Object.defineProperty(document, 'hidden', {configurable: true, get: () => hidden});
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

test('hiding the page pauses the music, and in a round opens the pause overlay', async () => {
  const ctx = await browser.newContext(PHONE);
  const menu = await openGame(ctx, scriptQuery(HOST_LINES + 'start\nadvance 7.5\n'));
  await waitScript(menu);
  await menu.waitForFunction(() => drummelfoss.audio().music && drummelfoss.audio().music.playing, null, {timeout: 5000});
  await setHidden(menu, true);
  const m = await dump(menu);
  check(m.screens.includes('MenuLayer') && !m.screens.includes('PauseLayer'), 'the menu changed: ' + m.screens);
  const music = (await menu.evaluate(() => drummelfoss.audio())).music;
  check(music && music.paused && !music.playing, 'the music plays on: ' + JSON.stringify(music));
  await setHidden(menu, false);
  await menu.waitForFunction(() => drummelfoss.audio().music.playing, null, {timeout: 5000});
  await menu.close();

  const page = await openGame(ctx, scriptQuery(toBoard()));
  await waitScript(page);
  await setHidden(page, true);
  const d = await dump(page);
  check(d.screens.includes('PauseLayer') && d.GameScene.isPaused, 'no pause overlay: ' + d.screens);
  eq(d.Director.animating, false, 'drawing while hidden');
  await setHidden(page, false);
  const back = await dump(page);
  check(back.Director.animating && back.screens.includes('PauseLayer') && back.Director.paused,
        'coming back must show the paused round');
  // pagehide takes the same way (a page going into the back-forward cache).
  await tapDesign(page, await buttonAt(page, 'paused_btn_rs_1.png'));
  await waitDump(page, (x) => !x.screens.includes('PauseLayer'), 'the overlay to close');
  await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide', {persisted: true})));
  const hidden = await dump(page);
  check(hidden.screens.includes('PauseLayer') && !hidden.Director.animating, 'pagehide did not pause the round');
  await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pageshow', {persisted: true})));
  check((await dump(page)).Director.animating, 'pageshow did not bring the game back');
  await ctx.close();
});

test('Web Audio: the first touch unlocks it and the music plays; without Web Audio or IndexedDB the game still plays', async () => {
  // As a phone's browser does: no sound before the page is touched.
  const strict = await chromium.launch({executablePath: chromiumPath, headless: true,
                                        args: [...CHROMIUM_FLAGS, '--autoplay-policy=document-user-activation-required']});
  const ctx = await strict.newContext(PHONE);
  // Waiting by the console alone: a test's evaluate counts as a gesture to the browser.
  const page = await ctx.newPage();
  const menuDumped = page.waitForEvent('console', {predicate: (m) => m.text().includes('"event":"dump"'), timeout: 60000});
  await page.goto(site.url + 'index.html' + scriptQuery(HOST_LINES + 'start\nadvance 7.1\ndump\n'));
  await menuDumped;
  const locked = await page.evaluate(() => drummelfoss.audio());
  eq(locked.state, 'suspended', 'audio before a touch');
  check(locked.music && !locked.unlocked, 'the menu asked for no music');
  await page.touchscreen.tap(10, 10);
  await page.waitForFunction(() => drummelfoss.audio().state === 'running', null, {timeout: 5000});
  const a = await page.evaluate(() => drummelfoss.audio());
  check(a.music && a.music.path.endsWith('Sounds/PunjabiBeats.mp3') && a.music.loop, 'no music: ' + JSON.stringify(a));
  await page.waitForFunction(() => drummelfoss.audio().music.playing, null, {timeout: 5000});
  check((await page.evaluate(() => drummelfoss.audio())).unlocked, 'not unlocked by the touch');
  await strict.close();

  const silent = await browser.newContext(PHONE);
  await silent.addInitScript(() => {
    delete window.AudioContext;
    delete window.webkitAudioContext;
  });
  const p2 = await openGame(silent, scriptQuery(toBoard()));
  await waitScript(p2);
  const d = await dump(p2);
  check(d.screens.includes('InGameMainLayer') && d.GameScene.isGameRunning, 'no round without audio');
  eq((await p2.evaluate(() => drummelfoss.audio())).available, false, 'audio available');
  check(p2.errors.length === 0, 'page errors: ' + p2.errors.join('; '));
  await silent.close();

  // Nor without IndexedDB (some private modes): the progress lasts as long as the page.
  const noStorage = await browser.newContext(PHONE);
  await noStorage.addInitScript(() => {
    delete window.indexedDB;
  });
  const p3 = await openGame(noStorage, scriptQuery(toBoard()));
  await waitScript(p3);
  check((await dump(p3)).GameScene.isGameRunning, 'no round without IndexedDB');
  eq((await p3.evaluate(() => drummelfoss.storage())).state, 'unavailable', 'storage');
  await noStorage.close();
});

test('the settings sliders set the music and effects volumes; Play stops the music', async () => {
  const ctx = await browser.newContext(PHONE);
  const page = await openGame(ctx, scriptQuery(HOST_LINES + 'start\nadvance 7.1\nopen SettingLayer\nadvance 0.5\n'));
  await waitScript(page);
  const sprites = (n, image, out = []) => {
    if (n.image === image && n.type === 'Sprite') out.push(n);
    for (const c of n.children || []) sprites(c, image, out);
    return out;
  };
  const t = (await tree(page)).root;
  const knobs = sprites(t, 'settings_knob.png').sort((a, b) => b.y - a.y);  // music above effects
  const track = sprites(t, 'settings_track.png')[0];
  check(knobs.length === 2 && track, 'no sliders on the settings page');
  const [left, , right] = track.world;
  for (const [i, what] of [[0, 'musicVolume'], [1, 'effectsVolume']]) {
    const k = knobs[i];
    const target = left + (right - left) * 0.4;
    await touchDrag(page, [[k.x, k.y], [(k.x + target) / 2, k.y], [target, k.y]]);
    const v = await page.evaluate((w) => drummelfoss.audio()[w], what);
    check(v > 0.3 && v < 0.5, `${what} after the drag: ${v}`);
  }
  await ctx.close();

  const round = await browser.newContext(PHONE);
  const p2 = await openGame(round, scriptQuery(HOST_LINES + 'start\nadvance 7.5\n'));
  await waitScript(p2);
  check((await p2.evaluate(() => drummelfoss.audio().music)), 'no music on the menu');
  await tapDesign(p2, await buttonAt(p2, 'Menu_btn_P_1.png'));
  await waitDump(p2, (d) => d.screens.includes('InGameMainLayer'), 'the board');
  eq(await p2.evaluate(() => drummelfoss.audio().music), null, 'music in the round');
  await round.close();
});

test('a lost WebGL context comes back with every texture uploaded again', async () => {
  const ctx = await browser.newContext(PHONE);
  const page = await openGame(ctx, scriptQuery(toBoard()));
  await waitScript(page);
  // Pause so that the picture holds still.
  await tapDesign(page, await buttonAt(page, 'ingame_btn_pause_1.png'));
  await waitDump(page, (d) => d.screens.includes('PauseLayer'), 'the pause overlay');
  await sleep(500);
  const before = decodePng(Buffer.from(await page.evaluate(() => drummelfoss.capture()), 'base64'));
  await page.evaluate(() => {
    const gl = document.getElementById('canvas').getContext('webgl');
    window.__lose = gl.getExtension('WEBGL_lose_context');
    window.__lose.loseContext();
  });
  await page.waitForFunction(() => drummelfoss.log.some((l) => l.includes('context was lost')), null, {timeout: 5000});
  await page.evaluate(() => window.__lose.restoreContext());
  await page.waitForFunction(() => drummelfoss.log.some((l) => l.includes('uploaded again')), null, {timeout: 5000});
  const line = await page.evaluate(() => drummelfoss.log.find((l) => l.includes('uploaded again')));
  const uploaded = Number(line.match(/(\d+) textures/)[1]);
  check(uploaded > 5, 'textures uploaded again: ' + line);
  await sleep(300);
  const after = decodePng(Buffer.from(await page.evaluate(() => drummelfoss.capture()), 'base64'));
  const c = comparePngs(before, after, 8);
  check(c.over < 0.001, `the picture after the restore differs: ${(c.over * 100).toFixed(2)}% of pixels`);
  await ctx.close();
});

test('after a round a reload keeps the high score and the coins', async () => {
  const round = await scriptedRound(PHONE_FRAME);
  const ctx = await browser.newContext(PHONE);
  await ctx.addInitScript(() => {
    window.__host = [];
    window.addEventListener('drummelfoss:host', (e) => window.__host.push(e.detail));
  });
  const page = await openGame(ctx, scriptQuery(round.script));
  await waitScript(page);
  const web = (await page.evaluate(() => drummelfoss.output)).pop();
  const d = JSON.parse(web);
  check(d.screens.includes('GameOverLayer'), 'no result screen: ' + d.screens);
  check(d.store.HighScore > 0 && d.store.TotalCoins > 0, 'nothing won: ' + JSON.stringify(d.store));
  eq(web, round.headlessDump, `the dump after ${round.chains} chains and the round's end`);
  const host = await page.evaluate(() => window.__host);
  check(host.some((h) => h.method === 'sendFlurryEvent' && h.kind === 'analytics'), 'no analytics call at time-up');
  check(host.some((h) => h.method === 'showVServe' && h.kind === 'ad'), 'no advertising call');
  await screenshot(page, 'phone-result.png');
  await page.waitForFunction(() => drummelfoss.storage().state === 'synced', null, {timeout: 10000});
  // The same page again, without the script.
  await page.evaluate(() => history.replaceState(null, '', 'index.html'));
  await page.reload();
  await page.waitForFunction(() => window.drummelfoss && drummelfoss.state === 'running', null, {timeout: 60000});
  await waitMenu(page);
  const again = await dump(page);
  eq(again.store.HighScore, d.store.HighScore, 'high score after the reload');
  eq(again.store.TotalCoins, d.store.TotalCoins, 'coins after the reload');
  eq(again.GameScene.global_HighScore, d.store.HighScore, 'the game\'s high score after the reload');
  await ctx.close();
});

test('Share sends the score through the Web Share API, else the clipboard; the rating call opens the configured page', async () => {
  const round = await scriptedRound(PHONE_FRAME);
  const expected = (score) => `I just scored ${score} points in Drummel Foss. Beat my scores! Play Today! Its Free!`;
  // A browser with the Web Share API (as on phones): what the page hands it.
  const withShare = await browser.newContext(PHONE);
  await withShare.addInitScript(() => {
    window.__shared = [];
    navigator.share = (data) => (window.__shared.push(data), Promise.resolve());
  });
  let page = await openGame(withShare, scriptQuery(round.script));
  await waitScript(page);
  const score = (await dump(page)).GameScene.lastScore;
  check(score > 0, 'no score to share');
  await tapDesign(page, await buttonAt(page, 'gameO_btn_fb_1.png'));
  await page.waitForFunction(() => window.__shared.length > 0, null, {timeout: 5000});
  eq((await page.evaluate(() => window.__shared[0].text)), expected(score), 'shared text');
  await withShare.close();

  // Without it (desktop Chromium): the clipboard.
  const noShare = await browser.newContext(PHONE);
  await noShare.grantPermissions(['clipboard-read', 'clipboard-write']);
  await noShare.addInitScript(() => {
    delete Navigator.prototype.share;
    delete navigator.share;
  });
  page = await openGame(noShare, scriptQuery(round.script));
  await waitScript(page);
  check(await page.evaluate(() => typeof navigator.share === 'undefined'), 'navigator.share is still there');
  await tapDesign(page, await buttonAt(page, 'gameO_btn_fb_1.png'));
  await page.waitForFunction(async () => (await navigator.clipboard.readText()).startsWith('I just scored'), null,
                             {timeout: 5000, polling: 200});
  eq(await page.evaluate(() => navigator.clipboard.readText()), expected(score), 'copied text');

  // The rating call: the page's configured store page, and only an http(s) one.
  const opened = await page.evaluate(() => {
    const seen = [];
    window.open = (url) => (seen.push(url), null);
    const web = drummelfoss.module.dfWeb;
    web.config.rateUrl = 'https://store.example/drummelfoss';
    web.hostCall('goToRate', '', 'rate');
    web.config.rateUrl = 'javascript:alert(1)';
    web.hostCall('goToRate', '', 'rate');
    return seen;
  });
  eq(JSON.stringify(opened), JSON.stringify(['https://store.example/drummelfoss']), 'pages opened');
  await noShare.close();
});

test('killing the browser as soon as the save is synced, then starting it again, keeps the progress', async () => {
  const round = await scriptedRound('480x800');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'df-web-profile-'));
  let b = await startOwnChromium(profile);
  try {
    let page = b.context.pages()[0] || (await b.context.newPage());
    await page.setViewportSize({width: 480, height: 800});
    await page.goto(site.url + 'index.html' + scriptQuery(round.script));
    await page.waitForFunction(() => window.drummelfoss && drummelfoss.state === 'running', null, {timeout: 60000});
    eq(await page.evaluate(() => drummelfoss.frame.width + 'x' + drummelfoss.frame.height), '480x800', 'frame');
    await waitScript(page);
    const d = JSON.parse((await page.evaluate(() => drummelfoss.output)).pop());
    check(d.store.HighScore > 0 && d.store.TotalCoins > 0, 'nothing won: ' + JSON.stringify(d.store));
    await page.evaluate(() => new Promise((resolve) => {
      const done = () => {
        const s = drummelfoss.storage();
        return s.state === 'synced' && s.completed === s.requested;
      };
      if (done()) return resolve();
      window.addEventListener('drummelfoss:synced', () => done() && resolve());
    }));
    await b.kill();
    b = await startOwnChromium(profile);
    page = b.context.pages()[0] || (await b.context.newPage());
    await page.setViewportSize({width: 480, height: 800});
    await page.goto(site.url + 'index.html');
    await page.waitForFunction(() => window.drummelfoss && drummelfoss.state === 'running', null, {timeout: 60000});
    await waitMenu(page);
    const again = await dump(page);
    eq(again.store.HighScore, d.store.HighScore, 'high score after the kill');
    eq(again.store.TotalCoins, d.store.TotalCoins, 'coins after the kill');
  } finally {
    await b.kill();
    fs.rmSync(profile, {recursive: true, force: true});
  }
});

test('the dealt board at a fixed clock looks as the desktop player draws it', async () => {
  const ctx = await browser.newContext(PHONE);
  const page = await openGame(ctx, scriptQuery(toBoard()));
  await waitScript(page);
  const shot = await page.evaluate(() => ({frame: drummelfoss.dump().Director.frameCount, png: drummelfoss.capture()}));
  await ctx.close();
  const webFile = path.join(outDir, 'web-board.png');
  fs.writeFileSync(webFile, Buffer.from(shot.png, 'base64'));
  const scriptFile = path.join(outDir, 'to-board.script');
  fs.writeFileSync(scriptFile, toBoard());
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'df-web-desktop-'));
  const deskFile = path.join(outDir, 'desktop-player-board.png');
  execFileSync(player, ['--frame', PHONE_FRAME, '--clock', String(CLOCK), '--data', data, '--script', scriptFile,
                        '--screenshot', deskFile, '--at', String(shot.frame / 60)],
               {env: {...process.env, SDL_VIDEODRIVER: 'offscreen'}, stdio: ['ignore', 'ignore', 'pipe']});
  fs.rmSync(data, {recursive: true, force: true});
  const c = comparePngs(decodePng(fs.readFileSync(webFile)), decodePng(fs.readFileSync(deskFile)), 8);
  check(c.sameSize, 'the pictures differ in size');
  figure(`board picture at frame ${shot.frame}: ${(c.over * 100).toFixed(3)}% of pixels differ by more than 8, ` +
         `largest difference ${c.max}, mean ${c.mean.toFixed(3)}`);
  check(c.over < 0.005, `${(c.over * 100).toFixed(2)}% of the pixels differ by more than 8 of 255`);
});

test('?script= takes a path beside the page and refuses one elsewhere', async () => {
  const ctx = await browser.newContext(DESKTOP);
  const page = await openGame(ctx, '?clock=' + CLOCK + '&script=tests/boot_to_menu.script');
  await waitScript(page);
  const out = await page.evaluate(() => drummelfoss.output);
  check(out.length === 1 && JSON.parse(out[0]).screens.includes('MenuLayer'), 'the script did not run: ' + out);
  // The page is also served from /game/, beside which ../tests/ is not.
  for (const bad of ['../tests/boot_to_menu.script', '//example.invalid/x.script', 'http://example.invalid/x.script']) {
    const p = await openGame(ctx, '?script=' + encodeURIComponent(bad), {wait: 'any', at: 'game/'});
    const [state, error] = await p.evaluate(() => [drummelfoss.state, drummelfoss.error]);
    eq(state, 'failed', bad);
    check(error.includes('outside the page'), 'error for ' + bad + ': ' + error);
  }
  const p = await openGame(ctx, '?script=' + encodeURIComponent('start\nfly 1 2\n'), {wait: 'any'});
  check((await p.evaluate(() => drummelfoss.error)).includes("line 2: unknown command 'fly'"), 'no line error');
  await ctx.close();
});

// --- run ---------------------------------------------------------------------------------------

const only = args.only;
site = await serve({'/': webDir, '/game/': webDir, '/tests/': path.join(here, 'scripts')});
browser = await chromium.launch({executablePath: chromiumPath, headless: true, args: CHROMIUM_FLAGS});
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
