// The browser game in Debian's Chromium, headless, through playwright-core: a phone
// (390x844 CSS pixels at devicePixelRatio 3, touch) and a desktop window (1280x800, mouse).
// The native players are the reference: the headless player for dumps, the desktop player
// for pictures.
import fs from 'node:fs';
import os from 'node:os';
import {execFileSync} from 'node:child_process';
import path from 'node:path';
import {chromium} from 'playwright-core';
import {HeadlessSession, runHeadless, findChain, chainPoints, playButton} from './headless.mjs';
import {decodePng, comparePngs} from './png.mjs';
import {
  here,
  args,
  webDir,
  player,
  outDir,
  CLOCK,
  PHONE,
  DESKTOP,
  PHONE_FRAME,
  HOST_LINES,
  toBoard,
  findChromium,
  chromiumPath,
  CHROMIUM_FLAGS,
  tests,
  test,
  check,
  eq,
  figures,
  figure,
  sleep,
  openGame,
  scriptQuery,
  waitScript,
  waitMenu,
  dump,
  tree,
  waitDump,
  toClient,
  buttonAt,
  tapDesign,
  touchDrag,
  screenshot,
  lastDump,
  roundCache,
  scriptedRound,
  startOwnChromium,
  setHidden,
  site,
  browser,
} from './harness.mjs';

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
  eq(d.Director.frameSize.join('x'), PHONE_FRAME, 'the game\'s frame');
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
  // Backspace is the back key too, on a page of its own (one page at a time has the game).
  await page.close();
  const other = await openGame(ctx, scriptQuery(HOST_LINES + 'start\nadvance 7.1\n'));
  await waitScript(other);
  await other.keyboard.press('Backspace');
  await waitDump(other, (d) => d.MySingleton.isExitConfirmOpen, 'the exit confirmation after Backspace');
  await ctx.close();
});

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
  await page.waitForFunction(() => drummelfoss.log.some((l) => l.includes('context was lost')), null, {timeout: 30000});
  await page.evaluate(() => window.__lose.restoreContext());
  await page.waitForFunction(() => drummelfoss.log.some((l) => l.includes('uploaded again')), null, {timeout: 30000});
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

