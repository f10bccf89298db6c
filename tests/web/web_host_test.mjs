// The page as a web game rather than an app in a tab: the end of the game (sound closed, a
// way to start again), the rating prompt and the share as a browser answers them, the
// screens it is played on (phones held either way, tablets, desktop windows, fullscreen).
import {chromium} from 'playwright-core';
import {runHeadless, playButton} from './headless.mjs';
import {
  player,
  chromiumPath,
  CHROMIUM_FLAGS,
  PHONE,
  PHONE_FRAME,
  test,
  check,
  eq,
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
  screenshot,
  scriptedRound,
  setHidden,
  toBoard,
  watchViolations,
  checkNoViolations,
  withFrameScript,
  site,
  browser,
} from './harness.mjs';

// Every AudioContext the page makes and every buffer source it starts, as the page sees them.
function watchAudio() {
  window.__audio = {contexts: [], sources: []};
  const Base = window.AudioContext;
  window.AudioContext = class extends Base {
    constructor(...a) {
      super(...a);
      window.__audio.contexts.push(this);
    }
  };
  const start = AudioBufferSourceNode.prototype.start;
  const stop = AudioBufferSourceNode.prototype.stop;
  AudioBufferSourceNode.prototype.start = function (...a) {
    this.__record = {context: this.context, stopped: false};
    this.addEventListener('ended', () => (this.__record.stopped = true));
    window.__audio.sources.push(this.__record);
    return start.apply(this, a);
  };
  AudioBufferSourceNode.prototype.stop = function (...a) {
    if (this.__record) this.__record.stopped = true;
    return stop.apply(this, a);
  };
}
const audioSeen = (page) => page.evaluate(() => ({
  running: window.__audio.contexts.filter((c) => c.state === 'running').length,
  contexts: window.__audio.contexts.length,
  playing: window.__audio.sources.filter((s) => !s.stopped && s.context.state !== 'closed').length,
  started: window.__audio.sources.length,
}));

test('exit Yes: within a second no audio plays and the audio context is closed; Play again brings back the menu and the progress', async () => {
  const round = await scriptedRound(PHONE_FRAME);
  const ctx = await browser.newContext(PHONE);
  await ctx.addInitScript(watchAudio);
  const page = await openGame(ctx, scriptQuery(round.script));
  await waitScript(page);
  const result = await dump(page);
  check(result.store.HighScore > 0, 'the round won nothing');
  await tapDesign(page, await buttonAt(page, 'gameO_btn_menu_1.png'));
  await waitDump(page, (d) => d.screens.includes('MenuLayer'), 'the menu');
  await page.waitForFunction(() => drummelfoss.audio().music && drummelfoss.audio().music.playing, null, {timeout: 10000});
  const before = await audioSeen(page);
  check(before.running === 1 && before.playing >= 1, 'the menu plays no music: ' + JSON.stringify(before));
  await page.keyboard.press('Escape');
  await waitDump(page, (d) => d.MySingleton.isExitConfirmOpen, 'the exit confirmation');
  await tapDesign(page, await buttonAt(page, 'PU_btnY.png'));
  const yes = Date.now();
  await page.waitForFunction(() => drummelfoss.state === 'ended', null, {timeout: 5000});
  let seen;
  for (;;) {
    seen = await audioSeen(page);
    if (seen.running === 0 && seen.playing === 0) break;
    check(Date.now() - yes < 1000, 'a second after Yes: ' + JSON.stringify(seen));
    await sleep(50);
  }
  eq(seen.contexts, 1, 'audio contexts made');
  eq(await page.evaluate(() => drummelfoss.audio().available), false, 'audio after the end');
  const restart = page.locator('#restart');
  check(await restart.isVisible(), 'no button to play again');
  await screenshot(page, 'phone-ended.png');
  await checkNoViolations(page, 'the end');

  await restart.click();
  await page.waitForFunction(() => window.drummelfoss && drummelfoss.state === 'running', null, {timeout: 60000});
  check(!new URL(page.url()).searchParams.has('script'), 'the script plays again: ' + page.url());
  await waitMenu(page);
  const again = await dump(page);
  check(again.screens.includes('MenuLayer'), 'no menu after Play again: ' + again.screens);
  eq(again.store.HighScore, result.store.HighScore, 'high score after Play again');
  eq(again.store.TotalCoins, result.store.TotalCoins, 'coins after Play again');
  eq(again.store.GameRounds, result.store.GameRounds, 'rounds after Play again');
  await checkNoViolations(page, 'Play again');
  await ctx.close();
});

// --- the rating prompt ----------------------------------------------------------------------

function menuItem(node, image) {
  if (node.type === 'MenuItem' && node.image === image && node.visible) return node;
  for (const c of node.children || []) {
    const f = menuItem(c, image);
    if (f) return f;
  }
  return null;
}
// Seven menus in one script (the first use and six rounds left through the pause overlay's
// Menu): the seventh is the first that asks the rating question. Button places come from
// the headless player's tree on the same frame.
function sevenMenus(frame) {
  const play = playButton(player, frame);
  const toPause = `tap ${play.join(' ')}\nadvance 7\nback\nadvance 0.5\n`;
  const line = runHeadless(player, ['--frame', frame], `start\nadvance 7.1\n${toPause}tree\n`)
                 .find((l) => l.includes('"event":"tree"'));
  const item = menuItem(JSON.parse(line).root, 'paused_btn_M_1.png');
  check(item, 'no Menu button on the pause overlay');
  const menu = [(item.world[0] + item.world[2]) / 2, (item.world[1] + item.world[3]) / 2];
  return 'start\nadvance 7.1\n' + `${toPause}tap ${menu.join(' ')}\nadvance 1\n`.repeat(6);
}
const hostCalls = () => {
  window.__host = [];
  window.addEventListener('drummelfoss:host', (e) => window.__host.push(e.detail));
};
const hasAlert = (t) => JSON.stringify(t.root).includes('"type":"AlertView"');

test('rating: with no store page the prompt never shows; with one, RATE NOW opens it in a new tab', async () => {
  const script = sevenMenus(PHONE_FRAME);
  const STORE = 'https://store.example/drummelfoss';
  for (const rateUrl of ['', STORE]) {
    const ctx = await browser.newContext(PHONE);
    await ctx.addInitScript(hostCalls);
    await ctx.addInitScript((url) => (window.drummelfossConfig = {rateUrl: url}), rateUrl);
    await ctx.route(STORE, (route) => route.fulfill({contentType: 'text/html', body: '<title>store</title>'}));
    const page = await openGame(ctx, scriptQuery(script));
    await waitScript(page);
    const d = await dump(page);
    eq(d.store.kAppiraterUseCount, 7, 'menus counted');
    const asked = (await page.evaluate(() => window.__host)).filter((h) => h.method === 'isInternetReachable');
    eq(JSON.stringify(asked.map((h) => h.text)), JSON.stringify([rateUrl ? '1' : '0']), 'answers to the network query');
    const prompt = hasAlert(await tree(page));
    if (!rateUrl) {
      check(!prompt, 'a prompt with no store page to open');
      await ctx.close();
      continue;
    }
    check(prompt, 'no prompt at the seventh menu');
    await screenshot(page, 'phone-rating-prompt.png');
    const opened = ctx.waitForEvent('page', {timeout: 10000});
    const yes = await toClient(page, await buttonAt(page, 'PU_4_btn_1.png'));
    await page.touchscreen.tap(yes.x, yes.y);
    const store = await opened;
    await store.waitForLoadState();
    eq(store.url(), STORE, 'the page RATE NOW opened');
    eq(await store.evaluate(() => window.opener), null, 'the store page can reach the game');
    const after = await waitDump(page, (x) => x.store.kAppiraterRatedCurrentVersion === true, 'the prompt marked done');
    check(after.screens.includes('MenuLayer'), 'the game left its menu');
    // Only a web address the page configured is ever opened.
    const refused = await page.evaluate(() => {
      const seen = [];
      window.open = (url) => (seen.push(url), null);
      const web = drummelfoss.module.dfWeb;
      web.config.rateUrl = 'javascript:alert(1)';
      web.hostCall('goToRate', '', 'rate');
      return seen;
    });
    eq(refused.length, 0, 'pages opened for a javascript: address');
    await ctx.close();
  }
});

// --- share ------------------------------------------------------------------------------------

test('Share passes the page\'s address with the score; a copy to the clipboard shows "Copied"', async () => {
  const round = await scriptedRound(PHONE_FRAME);
  const text = (score) => `I just scored ${score} points in Drummel Foss. Beat my scores! Play Today! Its Free!`;
  const ctx = await browser.newContext(PHONE);
  await ctx.grantPermissions(['clipboard-read', 'clipboard-write']);
  const page = await openGame(ctx, scriptQuery(round.script));
  await waitScript(page);
  const score = (await dump(page)).GameScene.lastScore;
  check(score > 0, 'no score to share');
  const address = site.url + 'index.html';
  const share = await buttonAt(page, 'gameO_btn_fb_1.png');
  const note = page.locator('#note');
  const cases = [
    // What the browser offers, and where the text should end up.
    {name: 'the Web Share API', share: 'resolve', via: 'share'},
    {name: 'a refused share', share: 'reject', via: 'clipboard'},
    {name: 'no Web Share API', share: null, via: 'clipboard'},
  ];
  for (const c of cases) {
    await page.evaluate(async (mode) => {
      window.__shared = [];
      delete Navigator.prototype.share;
      delete navigator.share;
      await navigator.clipboard.writeText('');
      if (!mode) return;
      navigator.share = (data) => {
        window.__shared.push(data);
        return mode === 'resolve' ? Promise.resolve() : Promise.reject(new DOMException('no', 'NotAllowedError'));
      };
    }, c.share);
    await page.waitForFunction(() => !document.getElementById('note').classList.contains('shown'), null, {timeout: 5000});
    await tapDesign(page, share);
    if (c.share) {
      await page.waitForFunction(() => window.__shared.length > 0, null, {timeout: 5000});
      eq(JSON.stringify(await page.evaluate(() => window.__shared[0])), JSON.stringify({text: text(score), url: address}),
         `${c.name}: what the share sheet got`);
    }
    if (c.via === 'clipboard') {
      await page.waitForFunction(async () => (await navigator.clipboard.readText()).startsWith('I just scored'), null,
                                 {timeout: 5000, polling: 200});
      eq(await page.evaluate(() => navigator.clipboard.readText()), `${text(score)} ${address}`, `${c.name}: copied`);
      await page.waitForFunction(() => document.getElementById('note').classList.contains('shown'), null, {timeout: 5000});
      eq(await note.textContent(), 'Copied', `${c.name}: the note`);
      await screenshot(page, 'phone-copied.png');
    } else {
      await sleep(500);
      check(!(await note.evaluate((n) => n.classList.contains('shown'))), `${c.name}: a note over the share sheet`);
      eq(await page.evaluate(() => navigator.clipboard.readText()), '', `${c.name}: the clipboard`);
    }
  }
  // The note goes by itself and leaves the game as it was.
  await page.waitForFunction(() => !document.getElementById('note').classList.contains('shown'), null, {timeout: 5000});
  check((await dump(page)).screens.includes('GameOverLayer'), 'the result screen went');
  await checkNoViolations(page, 'share');
  await ctx.close();
});

// --- the screen it is played on --------------------------------------------------------------

// The seven browsers the game is played in.
const PROFILES = [
  {name: 'phone 390x844 at 3', viewport: {width: 390, height: 844}, deviceScaleFactor: 3, hasTouch: true, isMobile: true},
  {name: 'phone 412x915 at 2.625', viewport: {width: 412, height: 915}, deviceScaleFactor: 2.625, hasTouch: true,
   isMobile: true},
  {name: 'phone 360x640 at 2', viewport: {width: 360, height: 640}, deviceScaleFactor: 2, hasTouch: true, isMobile: true},
  {name: 'tablet 768x1024 at 2', viewport: {width: 768, height: 1024}, deviceScaleFactor: 2, hasTouch: true,
   isMobile: true},
  {name: 'phone held landscape 844x390 at 3', viewport: {width: 844, height: 390}, deviceScaleFactor: 3, hasTouch: true,
   isMobile: true, turned: true},
  {name: 'laptop 1280x800', viewport: {width: 1280, height: 800}, deviceScaleFactor: 1, control: true},
  {name: 'monitor 1920x1080', viewport: {width: 1920, height: 1080}, deviceScaleFactor: 1, control: true},
];
const pageState = (page) => page.evaluate(() => {
  const r = document.getElementById('canvas').getBoundingClientRect();
  return {state: drummelfoss.state, frame: drummelfoss.frame, artSet: drummelfoss.artSet, renderer: drummelfoss.renderer,
          software: drummelfossFrame.software(drummelfoss.renderer), rendererNow: drummelfossFrame.probe().renderer,
          hint: !document.getElementById('rotate-hint').hidden,
          control: !document.getElementById('fullscreen').hidden, canvas: [r.left, r.top, r.width, r.height]};
});
const CAP = 2 ** 21 - 1;
// The frame a screen of this many CSS pixels takes: its device pixels, or, drawn in software
// and over 2^21 pixels, the largest of their shape under that.
function checkFrame(what, frame, cssWidth, cssHeight, dpr, software) {
  const [w, h] = [Math.round(cssWidth * dpr), Math.round(cssHeight * dpr)];
  const got = `${frame.width}x${frame.height}`;
  if (!software || w * h <= CAP) return eq(got, `${w}x${h}`, what + ': frame');
  const pixels = frame.width * frame.height;
  check(pixels <= CAP && pixels > CAP * 0.995, `${what}: frame ${got} for ${w}x${h}`);
  check(Math.abs(frame.height - (frame.width * h) / w) <= 1, `${what}: frame ${got} is not the shape of ${w}x${h}`);
}

// Renderer names as browsers give them, and whether each draws in software.
const RENDERERS = [
  ['ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)', true],
  ['Google SwiftShader', true],
  ['llvmpipe (LLVM 15.0.6, 256 bits)', true],
  ['ANGLE (Mesa, llvmpipe (LLVM 15.0.6 256 bits), OpenGL 4.5)', true],
  ['softpipe', true],
  ['Apple Software Renderer', true],
  ['ANGLE (Microsoft, Microsoft Basic Render Driver Direct3D11 vs_5_0 ps_5_0, D3D11)', true],
  ['Adreno (TM) 740', false],
  ['ANGLE (ARM, Mali-G78, OpenGL ES 3.2)', false],
  ['Apple GPU', false],
  ['ANGLE (NVIDIA, NVIDIA GeForce RTX 3060 (0x00002504) Direct3D11 vs_5_0 ps_5_0, D3D11)', false],
  ['ANGLE (Intel, Mesa Intel(R) UHD Graphics 620 (KBL GT2), OpenGL 4.6)', false],
  ['', false], // the browser does not say
];
// Columns in CSS pixels at a density: either side of 2^21 device pixels, and the profiles'.
const SCREENS = [[390, 844, 3], [412, 915, 2.625], [360, 640, 2], [768, 1024, 2], [607, 1080, 1], [450, 800, 1],
                 [1024, 2047, 1], [1024, 2048, 1], [1, 1, 1]];

test('the frame: a screen\'s own pixels on a GPU, under 2^21 pixels where WebGL is drawn in software', async () => {
  const got = await withFrameScript(PHONE, ([renderers, screens]) => renderers.map(([r]) => ({
    software: drummelfossFrame.software(r),
    frames: screens.map(([w, h, dpr]) => drummelfossFrame.frameFor(w, h, dpr, r)),
  })), [RENDERERS, SCREENS]);
  RENDERERS.forEach(([renderer, software], i) => {
    const what = renderer || 'no renderer named';
    eq(got[i].software, software, what + ': in software');
    SCREENS.forEach(([w, h, dpr], j) => checkFrame(`${what} at ${w}x${h}@${dpr}`, got[i].frames[j], w, h, dpr, software));
  });
});

// A page that names this renderer, or none when `renderer` is null.
function claimRenderer(renderer) {
  const getExtension = WebGLRenderingContext.prototype.getExtension;
  const getParameter = WebGLRenderingContext.prototype.getParameter;
  WebGLRenderingContext.prototype.getExtension = function (name) {
    return renderer === null && name === 'WEBGL_debug_renderer_info' ? null : getExtension.call(this, name);
  };
  WebGLRenderingContext.prototype.getParameter = function (p) {
    return renderer !== null && p === 0x9246 /* UNMASKED_RENDERER_WEBGL */ ? renderer : getParameter.call(this, p);
  };
}

test('a phone whose browser draws WebGL on a GPU, or does not name its renderer, gets its full 1170x2532', async () => {
  for (const renderer of ['ANGLE (Qualcomm, Adreno (TM) 740, OpenGL ES 3.2)', null]) {
    const ctx = await browser.newContext(PHONE);
    await ctx.addInitScript(claimRenderer, renderer);
    const page = await openGame(ctx);
    await page.waitForFunction(() => drummelfoss.timings.firstFrame, null, {timeout: 60000});
    const s = await pageState(page);
    eq(s.renderer, renderer || '', 'the renderer the page saw');
    eq(`${s.frame.width}x${s.frame.height}`, '1170x2532', `${renderer || 'no renderer named'}: frame`);
    eq((await dump(page)).Director.frameSize.join('x'), '1170x2532', 'the game\'s frame');
    check(page.errors.length === 0, 'page errors: ' + page.errors.join('; '));
    await ctx.close();
  }
});

test('every browser: the frame fits the screen, under 2^21 pixels in software; a phone held landscape waits for portrait', async () => {
  for (const p of PROFILES) {
    const ctx = await browser.newContext(p);
    await watchViolations(ctx);
    const page = await ctx.newPage();
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(e.message));
    await page.goto(site.url + 'index.html');
    await page.waitForFunction(() => window.drummelfoss && (drummelfoss.state !== 'loading' ||
                                     !document.getElementById('rotate-hint').hidden), null, {timeout: 60000});
    let s = await pageState(page);
    const {width: vw, height: vh} = p.viewport;
    if (p.turned) {
      // Held sideways from the start: the hint, and no frame or art set chosen behind it.
      await sleep(1000);
      s = await pageState(page);
      check(s.hint && s.state === 'loading' && !s.frame && !s.artSet, `${p.name}: ${JSON.stringify(s)}`);
      await screenshot(page, 'landscape-phone-hint.png');
      await page.setViewportSize({width: vh, height: vw});
      await page.waitForFunction(() => drummelfoss.state === 'running', null, {timeout: 60000});
      s = await pageState(page);
      checkFrame(p.name + ' turned upright', s.frame, vh, vw, p.deviceScaleFactor, s.software);
      check(!s.hint, p.name + ': the hint stayed');
    } else {
      eq(s.state, 'running', p.name + ': state');
      check(!s.hint, p.name + ': a hint');
      const column = vw > vh ? [Math.floor((vh * 9) / 16), vh] : [vw, vh];
      checkFrame(p.name, s.frame, ...column, p.deviceScaleFactor, s.software);
      check(s.canvas[2] >= 300, `${p.name}: a column ${s.canvas[2]} CSS pixels wide`);
    }
    eq(s.renderer, s.rendererNow, p.name + ': the renderer the frame was chosen for');
    await page.waitForFunction(() => drummelfoss.timings.firstFrame, null, {timeout: 60000});
    eq((await pageState(page)).control, !!p.control, p.name + ': the fullscreen control');
    check(page.errors.length === 0, `${p.name}: page errors: ${page.errors.join('; ')}`);
    await checkNoViolations(page, p.name);
    await ctx.close();
  }
});

test('a phone turned landscape mid-round shows the hint and pauses; upright again the paused round is there', async () => {
  const ctx = await browser.newContext(PHONE);
  const page = await openGame(ctx, scriptQuery(toBoard()));
  await waitScript(page);
  const before = await dump(page);
  check(before.GameScene.isGameRunning && !before.Director.paused, 'no round in play');
  const hint = page.locator('#rotate-hint');
  await page.setViewportSize({width: 844, height: 390});
  await page.waitForFunction(() => !document.getElementById('rotate-hint').hidden, null, {timeout: 5000});
  check(await hint.isVisible(), 'the hint is not shown');
  let d = await dump(page);
  check(d.screens.includes('PauseLayer') && d.GameScene.isPaused && !d.Director.animating, 'the round plays on: ' + d.screens);
  await screenshot(page, 'phone-turned.png');
  // A hidden page shown again while still sideways stays away.
  await setHidden(page, true);
  await setHidden(page, false);
  eq((await dump(page)).Director.animating, false, 'drawing while sideways');
  await page.setViewportSize({width: 390, height: 844});
  await page.waitForFunction(() => document.getElementById('rotate-hint').hidden, null, {timeout: 5000});
  d = await dump(page);
  check(d.Director.animating && d.Director.paused && d.screens.includes('PauseLayer'), 'upright: ' + JSON.stringify(d.Director));
  eq(d.InGameMainLayer.elapsedSeconds, before.InGameMainLayer.elapsedSeconds, 'the clock while sideways');
  eq(d.Director.frameSize.join('x'), PHONE_FRAME, 'the frame after turning');
  const r = await page.evaluate(() => document.getElementById('canvas').getBoundingClientRect().toJSON());
  check(Math.abs(r.width - 390) < 1 && Math.abs(r.height - 844) < 1, 'the round is not full-screen again: ' + JSON.stringify(r));
  await screenshot(page, 'phone-upright-paused.png');
  await tapDesign(page, await buttonAt(page, 'paused_btn_rs_1.png'));
  await waitDump(page, (x) => !x.screens.includes('PauseLayer') && x.GameScene.isGameRunning, 'the round to resume');
  await checkNoViolations(page, 'turned and back');
  await ctx.close();
});

test('desktop: the fullscreen control and F fill the screen; page, loader and theme-color are one colour', async () => {
  const ctx = await browser.newContext({viewport: {width: 1920, height: 1080}, deviceScaleFactor: 1});
  const page = await openGame(ctx);
  await page.waitForFunction(() => drummelfoss.timings.firstFrame, null, {timeout: 60000});
  const control = page.locator('#fullscreen');
  check(await control.isVisible(), 'no fullscreen control');
  const inFullscreen = () => page.evaluate(() => !!document.fullscreenElement);
  await control.click();
  await page.waitForFunction(() => !!document.fullscreenElement, null, {timeout: 5000});
  check(await control.evaluate((b) => b.classList.contains('on')), 'the control does not show fullscreen');
  await screenshot(page, 'desktop-fullscreen.png');
  await page.keyboard.press('f');
  await page.waitForFunction(() => !document.fullscreenElement, null, {timeout: 5000});
  await page.keyboard.press('F');
  await page.waitForFunction(() => !!document.fullscreenElement, null, {timeout: 5000});
  // Ctrl+F stays the browser's.
  await page.keyboard.press('Control+f');
  await sleep(300);
  check(await inFullscreen(), 'Ctrl+F left fullscreen');
  await page.keyboard.press('f');
  await page.waitForFunction(() => !document.fullscreenElement, null, {timeout: 5000});
  const colours = await page.evaluate(() => {
    const bg = (id) => getComputedStyle(document.getElementById(id)).backgroundColor;
    const probe = document.createElement('div');
    probe.style.color = document.querySelector('meta[name="theme-color"]').content;
    document.body.appendChild(probe);
    const theme = getComputedStyle(probe).color;
    probe.remove();
    return {page: getComputedStyle(document.body).backgroundColor, loader: bg('loader'), hint: bg('rotate-hint'), theme};
  });
  for (const k of ['loader', 'hint', 'theme']) eq(colours[k], colours.page, k + ' colour');
  await checkNoViolations(page, 'fullscreen');
  await ctx.close();
});

// --- history ----------------------------------------------------------------------------------

test('back, then forward, in a round: the page comes back from the back/forward cache with the round paused', async () => {
  // Playwright turns the cache off in the browsers it starts; this one keeps it on.
  const b = await chromium.launch({executablePath: chromiumPath, headless: true, args: CHROMIUM_FLAGS,
                                   ignoreDefaultArgs: ['--disable-back-forward-cache']});
  try {
    const ctx = await b.newContext(PHONE);
    await ctx.addInitScript(() => {
      window.__restored = 0;
      window.addEventListener('pageshow', (e) => e.persisted && ++window.__restored);
    });
    const page = await ctx.newPage();
    const cdp = await ctx.newCDPSession(page);
    await cdp.send('Page.enable');
    const notCached = [];
    cdp.on('Page.backForwardCacheNotUsed', (e) => notCached.push(...e.notRestoredExplanations.map((x) => x.reason)));
    await page.goto(site.url + 'pages/away.html');
    await page.goto(site.url + 'index.html' + scriptQuery(toBoard()));
    await waitScript(page);
    const before = await dump(page);
    check(before.GameScene.isGameRunning, 'no round in play');
    await page.evaluate(() => (window.__sameDocument = true));
    await page.goBack({waitUntil: 'commit'});
    check(page.url().endsWith('away.html'), 'back went to ' + page.url());
    await page.goForward({waitUntil: 'commit'});
    await page.waitForFunction(() => window.drummelfoss && drummelfoss.state === 'running', null, {timeout: 60000});
    check(await page.evaluate(() => window.__sameDocument === true && window.__restored === 1),
          'the page was loaded again, not restored: ' + (notCached.join(', ') || 'no reason given'));
    const d = await dump(page);
    check(d.screens.includes('PauseLayer') && d.GameScene.isPaused && d.Director.paused && d.Director.animating,
          'the round is not there, paused: ' + d.screens);
    eq(d.InGameMainLayer.elapsedSeconds, before.InGameMainLayer.elapsedSeconds, 'the clock across the history');
    eq(d.InGameMainLayer.tileLoadCount, before.InGameMainLayer.tileLoadCount, 'tiles dealt again');
    await screenshot(page, 'phone-forward.png');
    await tapDesign(page, await buttonAt(page, 'paused_btn_rs_1.png'));
    await waitDump(page, (x) => !x.screens.includes('PauseLayer') && x.GameScene.isGameRunning, 'the round to resume');
  } finally {
    await b.close();
  }
});
