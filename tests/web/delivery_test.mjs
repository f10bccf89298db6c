// How the page arrives: through servers that compress, on slow and stalling networks, and
// in browsers that cannot run it.
import fs from 'node:fs';
import path from 'node:path';
import {serve} from './serve.mjs';
import {decodeShipped, originalsOf} from './pictures.mjs';
import {test, check, eq, sleep, browser, site, webDir, here, PHONE, openGame, waitMenu, buttonAt, tapDesign, screenshot} from './harness.mjs';

// A server of its own for a test; closed when `fn` is done.
async function withServer(options, fn, roots = {}) {
  const s = await serve({'/': webDir, '/tests/': path.join(here, 'scripts'), ...roots}, options);
  try {
    return await fn(s.url);
  } finally {
    s.server.close();
  }
}

test('the page loads and reaches the menu through servers that send gzip and brotli', async () => {
  for (const encoding of ['gzip', 'br']) {
    await withServer({encoding}, async (url) => {
      const ctx = await browser.newContext(PHONE);
      const coded = [], fetched = [];
      ctx.on('response', (r) => r.headers()['content-encoding'] === encoding && coded.push(r.url()));
      ctx.on('request', (r) => fetched.push(new URL(r.url()).pathname));
      const page = await ctx.newPage();
      await page.goto(url + 'index.html');
      await page.waitForFunction(() => window.drummelfoss && drummelfoss.state !== 'loading', null, {timeout: 60000});
      eq(await page.evaluate(() => drummelfoss.state + drummelfoss.error), 'running', encoding + ': the page');
      await waitMenu(page);
      check(coded.some((u) => u.endsWith('.wasm')), encoding + ': the wasm did not come coded');
      // The large set keeps the 800x1232 frame's board background for when it is asked for.
      eq(fetched.filter((p) => packNamed(p, 'extra')).join(' '), '', encoding + ': packs fetched unasked');
      await ctx.close();
    });
  }
});

test('without WebGL the page says so before it fetches anything', async () => {
  const ctx = await browser.newContext(PHONE);
  await ctx.addInitScript(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return /webgl/.test(kind) ? null : get.call(this, kind, ...rest);
    };
  });
  const fetched = [];
  ctx.on('request', (r) => fetched.push(new URL(r.url()).pathname));
  const page = await openGame(ctx, '', {wait: 'failed'});
  const [state, error, shown] = await page.evaluate(() =>
    [drummelfoss.state, drummelfoss.error, document.getElementById('loader-label').textContent]);
  eq(state, 'failed', 'the state');
  check(/WebGL/.test(error) && shown === error, 'the message: ' + shown);
  const loaded = fetched.filter((p) => /\.(wasm|pack|json)$/.test(p));
  eq(loaded.join(' '), '', 'fetched before the message');
  await ctx.close();
});

test('the page has a favicon that is a picture, and a message for browsers without JavaScript', async () => {
  const ctx = await browser.newContext({...PHONE, javaScriptEnabled: false});
  const page = await ctx.newPage();
  await page.goto(site.url + 'index.html');
  const text = await page.locator('noscript').evaluate((n) => n.textContent);
  check(/JavaScript/.test(text), 'the noscript message: ' + text);
  const href = await page.locator('link[rel=icon]').getAttribute('href');
  const icon = await page.request.get(new URL(href, page.url()).href);
  eq(icon.status(), 200, 'the icon ' + href);
  const b = await icon.body();
  eq(b.subarray(1, 4).toString(), 'PNG', 'the icon is a PNG');
  check(b.readUInt32BE(16) >= 32 && b.readUInt32BE(16) === b.readUInt32BE(20), 'the icon is a square of 32 pixels or more');
  await ctx.close();
});

// Chromium's network made a phone's: {latency ms, down and up in bytes a second}.
export const SLOW_4G = {latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8};
export const FAST_4G = {latency: 60, downloadThroughput: 9e6 / 8, uploadThroughput: 1.5e6 / 8};
export async function emulateNetwork(page, conditions) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
  await cdp.send('Network.emulateNetworkConditions', {offline: false, ...conditions});
  return cdp;
}

// A path of the group's pack, under the name the build gives it: GROUP.<its content's hash>.pack.
const packNamed = (p, group) => new RegExp('/' + group + '(\\.[0-9a-f]{10})?\\.pack$').test(p);

// What the page's game reports of missing or unreadable files.
const fileFaults = (page) =>
  page.evaluate(() => drummelfoss.log.filter((l) => /not found|cannot (read|load|decode)/.test(l)));

// The tiles on the board as the tree draws them: a whole board is 7 x 8 of them.
async function tilesDrawn(page) {
  return page.evaluate(() => {
    let n = 0;
    const walk = (node) => {
      if (node.type === 'Box' && /^ingame_tile_\d\.png$/.test(node.image || '') && node.visible) ++n;
      (node.children || []).forEach(walk);
    };
    walk(drummelfoss.tree().root);
    return n;
  });
}

// A phone at devicePixelRatio 1 takes the 800x480 set: slow 4G brings it in a test's time.
const SMALL_PHONE = {...PHONE, deviceScaleFactor: 1};

test('slow 4G: the first picture shows before the set has arrived; Play tapped as the menu shows deals a whole board', async () => {
  await withServer({encoding: 'br'}, async (url) => {
    const ctx = await browser.newContext(SMALL_PHONE);
    await ctx.addInitScript(() => {
      window.addEventListener('drummelfoss:first-frame', () => {
        window.arrivedAtFirstFrame = Object.keys(drummelfoss.arrived);
      });
    });
    const page = await ctx.newPage();
    const fetched = [];
    page.on('request', (r) => fetched.push(new URL(r.url()).pathname));
    await emulateNetwork(page, SLOW_4G);
    await page.goto(url + 'index.html');
    await page.waitForFunction(() => window.arrivedAtFirstFrame, null, {timeout: 60000, polling: 50});
    const [atFirst, groups] = await page.evaluate(() =>
      [arrivedAtFirstFrame, drummelfoss.files.length - 1]);
    check(atFirst.length < groups, `every group (${groups}) was in at the first frame: ${atFirst}`);
    await page.waitForFunction(() => drummelfoss.timings.firstMenuFrame, null, {timeout: 120000, polling: 20});
    await tapDesign(page, await buttonAt(page, 'Menu_btn_P_1.png'));
    // The tip, then the tiles drop in.
    const until = Date.now() + 30000;
    let tiles = 0;
    while ((tiles = await tilesDrawn(page)) < 56 && Date.now() < until) await sleep(250);
    await screenshot(page, 'delivery-slow-4g-board.png');
    eq(tiles, 56, 'tiles on the board');
    eq((await fileFaults(page)).join('; '), '', 'files the game missed');
    eq(await page.evaluate(() => drummelfoss.state), 'running', 'the page');
    // The game's own texts need no glyph outside the fonts' subsets, and no screen opens those
    // whose pictures come only when asked for.
    eq(fetched.filter((p) => packNamed(p, 'fonts') || packNamed(p, 'extra')).join(' '), '', 'packs fetched unasked');
    await ctx.close();
  });
});

// Where the game waits for a pack that stalls: the boot on its picture for the menu's (held
// 10 s), a round on its tip for the rest of what it shows (held until the wait is seen).
const STALLS = [
  {
    pack: 'menu', on: 'its boot picture', holdFor: () => 10000,
    before: async () => {},
    shownTooSoon: async (page) => JSON.stringify(await page.evaluate(() => drummelfoss.dump().screens)).includes('MenuLayer'),
    after: async (page, start) => {
      await page.waitForFunction(() => drummelfoss.timings.firstMenuFrame, null, {timeout: 60000, polling: 50});
      check(Date.now() - start >= 10000, 'the menu came before its files');
    },
  },
  {
    pack: 'play', on: 'the round\'s tip', holdFor: (release) => release,
    before: async (page) => {
      await page.waitForFunction(() => drummelfoss.timings.firstMenuFrame, null, {timeout: 60000, polling: 50});
      await tapDesign(page, await buttonAt(page, 'Menu_btn_P_1.png'));
    },
    shownTooSoon: async (page) => (await tilesDrawn(page)) > 0 ||
      !(await page.evaluate(() => JSON.stringify(drummelfoss.tree()).includes('"tips_1.png"'))),
    after: async (page) => {
      const until = Date.now() + 30000;
      while ((await tilesDrawn(page)) < 56 && Date.now() < until) await sleep(250);
      eq(await tilesDrawn(page), 56, 'tiles on the board once the pack came');
    },
  },
];

for (const stall of STALLS) {
  test(`${stall.pack}.pack held back makes the game wait on ${stall.on}, then go on`, async () => {
    let held = 0, release;
    const released = new Promise((r) => (release = r));
    const hold = (p) => (packNamed(p, stall.pack) && held++ === 0 ? stall.holdFor(released) : 0);
    await withServer({hold}, async (url) => {
      const ctx = await browser.newContext(SMALL_PHONE);
      const page = await ctx.newPage();
      page.errors = [];
      page.on('pageerror', (e) => page.errors.push(e.message));
      const start = Date.now();
      await page.goto(url + 'index.html');
      await stall.before(page);
      await page.waitForFunction(() => drummelfoss.waitingFor !== '', null, {timeout: 30000, polling: 50});
      const waiting = await page.evaluate(() => ({
        group: drummelfoss.waitingFor, state: drummelfoss.state,
        shown: document.getElementById('hold').classList.contains('shown'),
      }));
      eq(waiting.group, stall.pack, 'the group waited for');
      eq(waiting.state, 'running', 'the page while it waits');
      check(waiting.shown, 'no progress shown while the game waits');
      check(!(await stall.shownTooSoon(page)), 'what waits for the pack showed without it, or what holds did not');
      await screenshot(page, `delivery-held-${stall.pack}.png`);
      release();
      await stall.after(page, start);
      const after = await page.evaluate(() => [drummelfoss.waitingFor, document.getElementById('hold').classList.contains('shown')]);
      eq(after.join(), ',false', 'waiting after the files came');
      // The browser asks again, unseen by the page, when the connection the request went out on
      // was one the server had just closed as idle: only the first answer is held.
      check(held >= 1, 'the held pack was never asked for');
      eq((await fileFaults(page)).join('; '), '', 'files the game missed');
      eq(page.errors.join('; '), '', 'page errors');
      await ctx.close();
    });
  });
}

test('a picture re-encoded for the web decodes to the same pixels as its PNG', async () => {
  await withServer({}, async (url) => {
    const ctx = await browser.newContext(SMALL_PHONE);
    const page = await ctx.newPage();
    await page.goto(url + 'index.html');
    await page.waitForFunction(() => window.drummelfoss && drummelfoss.state === 'running', null, {timeout: 60000});
    const sets = Object.keys(JSON.parse(fs.readFileSync(path.join(webDir, 'files.json'), 'utf8')).sets);
    for (const set of sets) {
      const pictures = await decodeShipped(page, set);
      const reencoded = pictures.filter((p) => p.format === 'webp');
      check(reencoded.length > pictures.length / 2, `${set}: only ${reencoded.length} of ${pictures.length} pictures ship re-encoded`);
      for (const p of pictures) {
        const [shipped] = p.shipped, [original] = p.original;
        check(!original.startsWith('error'), `${set}/${p.path}: the PNG: ${original}`);
        // "WIDTHxHEIGHT DIGEST": the same size and the same RGBA bytes.
        const as = p.copyOf ? `${p.format}, shipped as ${p.copyOf}` : p.format;
        eq(shipped.split(' ').slice(0, 2).join(' '), original.split(' ').slice(0, 2).join(' '), `${set}/${p.path} as ${as}`);
        if (p.format === 'webp') check(p.bytes < p.pngBytes, `${set}/${p.path}: the WebP (${p.bytes}) is no smaller than the PNG (${p.pngBytes})`);
      }
    }
    await ctx.close();
  }, {'/originals/': originalsOf(webDir)});
});
