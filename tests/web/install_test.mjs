// Delivery and installation: the game's own server (apps/web/site_server.mjs) with the build's
// compressed copies and the folder's _headers, and the page played through it.
import crypto from 'node:crypto';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {chromium} from 'playwright-core';
import {runHeadless, findChain, chainPoints} from './headless.mjs';
import {decodePng} from './png.mjs';
import {test, check, eq, sleep, browser, here, PHONE, PHONE_FRAME, CLOCK, CHROMIUM_FLAGS, chromiumPath, toBoard,
        scriptQuery, waitScript, waitMenu, waitDump, dump, lastDump, player, webDir, scriptedRound,
        touchDrag} from './harness.mjs';
import {pageHeaders} from './serve.mjs';
import {startSiteServer, parseHeaders, headersFor} from '../../apps/web/site_server.mjs';

// One raw request: the status, the headers and the body's bytes exactly as sent.
function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, {headers}, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks)}));
    }).on('error', reject);
  });
}
const DECODE = {br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, '': (b) => b};
// The build names each file by its content; the files list maps the plain names.
const filesList = () => JSON.parse(fs.readFileSync(path.join(webDir, 'files.json'), 'utf8'));
const served = (name) => filesList().names[name];

test('the site server: the copy the browser takes, the type, the headers of _headers, nothing outside', async () => {
  const wasm = served('drummelfoss.wasm');
  const raw = fs.readFileSync(path.join(webDir, wasm));
  for (const copy of ['.br', '.gz']) check(fs.existsSync(path.join(webDir, wasm + copy)), 'no ' + wasm + copy + ' in the build');
  const rules = parseHeaders(fs.readFileSync(path.join(webDir, '_headers'), 'utf8'));
  const s = await startSiteServer({root: webDir});
  try {
    const cases = [
      {accept: 'gzip, deflate, br', sent: 'br'},
      {accept: 'gzip', sent: 'gzip'},
      {accept: 'br;q=0, gzip;q=0.5', sent: 'gzip'},
      {accept: 'identity', sent: ''},
      {accept: '', sent: ''},
    ];
    for (const c of cases) {
      const r = await get(s.url + wasm, c.accept ? {'Accept-Encoding': c.accept} : {});
      eq(r.status, 200, `status for Accept-Encoding '${c.accept}'`);
      eq(r.headers['content-encoding'] || '', c.sent, `encoding for '${c.accept}'`);
      eq(r.headers['content-type'], 'application/wasm', `type for '${c.accept}'`);
      eq(Number(r.headers['content-length']), r.body.length, `length for '${c.accept}'`);
      eq(r.headers.vary, 'Accept-Encoding', `Vary for '${c.accept}'`);
      check(DECODE[c.sent](r.body).equals(raw), `the body sent for '${c.accept}' is not the file`);
    }
    // The headers the folder lists reach the response, for the page as for its address; the
    // page's policy among them, for every file the page or the worker loads.
    for (const p of ['/', '/index.html', '/' + wasm, '/sw.js', '/manifest.webmanifest', '/files.json']) {
      const r = await get(s.url + p.slice(1));
      const want = headersFor(rules, p);
      for (const [k, v] of Object.entries(pageHeaders)) eq(want[k], v, `${k} listed for ${p}`);
      for (const [k, v] of Object.entries(want)) eq(r.headers[k.toLowerCase()], v, `${k} of ${p}`);
    }
    // A file whose name carries its content's hash is kept a year; the names a visitor reaches
    // by address, or that say which build is current, are asked for again each time.
    const YEAR = 'public, max-age=31536000, immutable';
    const lifetimes = [['', 'no-cache'], ['index.html', 'no-cache'], ['sw.js', 'no-cache'],
                       ['manifest.webmanifest', 'no-cache'], ['files.json', 'no-cache'], [wasm, YEAR],
                       [served('page.js'), YEAR], [filesList().sets.and1920x1080.groups[0].pack, YEAR]];
    for (const [p, want] of lifetimes) eq((await get(s.url + p)).headers['cache-control'], want, 'Cache-Control of /' + p);
    // A copy asked for again with its ETag is not sent again.
    const first = await get(s.url + 'index.html', {'Accept-Encoding': 'br'});
    eq((await get(s.url + 'index.html', {'Accept-Encoding': 'br', 'If-None-Match': first.headers.etag})).status, 304,
       'a second request with the ETag');
    for (const p of ['_headers', '..%2fCMakeCache.txt', 'assets/..%2f..%2fCMakeCache.txt', 'no-such-file.js'])
      eq((await get(s.url + p)).status, 404, 'status of ' + p);
  } finally {
    await s.close();
  }
});

// Behind a server that compresses, the page still gets every byte: the dealt board and every
// field of the game equal the headless player's.
for (const encoding of ['gzip', 'br']) {
  test(`through a server that sends ${encoding}, the game loads and plays`, async () => {
    const s = await startSiteServer({root: webDir, encodings: [encoding]});
    const ctx = await browser.newContext(PHONE);
    try {
      const page = await ctx.newPage();
      const sent = new Map();
      page.on('response', (r) => sent.set(new URL(r.url()).pathname, r.headers()['content-encoding'] || ''));
      const script = toBoard() + 'dump\n';
      await page.goto(s.url + 'index.html' + scriptQuery(script));
      await waitScript(page);
      const web = (await page.evaluate(() => drummelfoss.output)).pop();
      eq(web, lastDump(runHeadless(player, ['--frame', PHONE_FRAME, '--clock', String(CLOCK)], script)), 'the dump');
      // Each file came as its copy where the build made one (a pack of pictures only compresses
      // too little to have one), and as it is where not.
      const copy = {gzip: '.gz', br: '.br'}[encoding];
      const coded = [...sent].filter(([p]) => fs.existsSync(path.join(webDir, p + copy)));
      for (const [p, e] of sent) eq(e, coded.some(([c]) => c === p) ? encoding : '', 'the encoding of ' + p);
      for (const want of [/\.wasm$/, /\.js$/, /\.pack$/])
        check(coded.some(([p]) => want.test(p)), `no ${want} file came as ${encoding}: ${JSON.stringify([...sent])}`);
    } finally {
      await ctx.close();
      await s.close();
    }
  });
}

test('the deploy folder: every file named by its content, all the page names there, nothing else', async () => {
  const list = filesList();
  const servedNames = new Set(Object.values(list.names));
  for (const [name, at] of Object.entries(list.names)) {
    const hash = crypto.createHash('sha256').update(fs.readFileSync(path.join(webDir, at))).digest('hex').slice(0, 10);
    eq(at, name.replace(/(\.[^./]+)?$/, (ext) => '.' + hash + ext), 'the served name of ' + name);
  }
  const entries = ['index.html', 'sw.js', 'manifest.webmanifest', 'files.json', '_headers'];
  const walk = (d) => fs.readdirSync(path.join(webDir, d), {withFileTypes: true})
    .flatMap((e) => (e.isDirectory() ? walk(path.join(d, e.name)) : [path.join(d, e.name)]));
  for (const f of walk('')) {
    const plain = f.replace(/\.(br|gz)$/, '');
    check(entries.includes(plain) || servedNames.has(plain), 'a file of no build in the folder: ' + f);
  }
  const page = fs.readFileSync(path.join(webDir, 'index.html'), 'utf8');
  const refs = [...page.matchAll(/(?:src|href)="([^"]+)"/g)].map((m) => m[1]).filter((r) => !r.startsWith('data:'));
  check(refs.length >= 5, 'the page names too few files: ' + refs);
  for (const r of refs) check(fs.existsSync(path.join(webDir, r)), 'the page names a missing file: ' + r);
  eq(page.match(/<meta name="drummelfoss-build" content="([^"]*)"/)[1], list.build, 'the build the page says it is');
  const worker = fs.readFileSync(path.join(webDir, 'sw.js'), 'utf8');
  const build = JSON.parse(worker.match(/^const BUILD = (.*);$/m)[1]);
  eq(build.id, list.build, 'the service worker\'s build');
  for (const f of build.core) check(fs.existsSync(path.join(webDir, f)), 'a core file is missing: ' + f);
  // The worker takes a name without a hash only with these bytes: a wrong digest would fail every install.
  eq(Object.keys(build.digests).sort().join(), ['files.json', 'index.html', 'manifest.webmanifest'].join(), 'the names with digests');
  for (const [f, digest] of Object.entries(build.digests))
    eq(crypto.createHash('sha256').update(fs.readFileSync(path.join(webDir, f))).digest('hex'), digest, 'the digest of ' + f);
  // Every file the page fetches by the files list is there under its served name.
  const fetched = [list.program.wasm, ...Object.values(list.sets).flatMap((s) => s.groups.map((g) => g.pack))];
  for (const f of fetched) check(servedNames.has(f) && fs.existsSync(path.join(webDir, f)), 'the files list names a missing file: ' + f);
});

// --- installation -------------------------------------------------------------------------------

// The page through the game's own server, in a profile of its own on disk (Chromium never calls
// a page of an off-the-record profile installable).
test('the manifest: installable, portrait, the page\'s colours, every icon at its stated size', async () => {
  const s = await startSiteServer({root: webDir});
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'df-web-install-'));
  const ctx = await chromium.launchPersistentContext(profile, {executablePath: chromiumPath, headless: true,
                                                                args: CHROMIUM_FLAGS, ...PHONE});
  try {
    const page = ctx.pages()[0] || (await ctx.newPage());
    await page.goto(s.url);
    await page.waitForFunction(() => window.drummelfoss && drummelfoss.offline && drummelfoss.offline.state !== 'off' &&
                                     drummelfoss.offline.state !== 'registering', null, {timeout: 60000});
    const cdp = await ctx.newCDPSession(page);
    const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
    eq(JSON.stringify(installabilityErrors), '[]', 'installability errors');
    const {url, errors, data} = await cdp.send('Page.getAppManifest');
    eq(JSON.stringify(errors), '[]', 'manifest errors');
    const m = JSON.parse(data);
    const colours = await page.evaluate(() => ({
      loader: getComputedStyle(document.getElementById('loader')).backgroundColor,
      theme: document.querySelector('meta[name="theme-color"]').content,
    }));
    // One colour from the splash an installed app shows to the loader and the browser's bars.
    const rgb = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;
    eq(rgb(m.background_color), colours.loader, 'the background colour against the loader\'s');
    eq(rgb(m.theme_color), colours.loader, 'the theme colour against the loader\'s');
    eq(m.theme_color, colours.theme, 'the theme colour against the page\'s theme-color');
    eq(m.orientation, 'portrait', 'orientation');
    check(['standalone', 'fullscreen'].includes(m.display), 'display ' + m.display);
    check(m.name && m.short_name && m.short_name.length <= 12, 'names ' + m.name + ', ' + m.short_name);
    eq(new URL(m.start_url, url).href, s.url, 'the start address');
    const sizes = new Set();
    for (const icon of m.icons) {
      const r = await get(new URL(icon.src, url).href);
      eq(r.status, 200, 'status of ' + icon.src);
      eq(r.headers['content-type'], icon.type, 'type of ' + icon.src);
      const png = decodePng(r.body);
      eq(`${png.width}x${png.height}`, icon.sizes, 'the size of ' + icon.src);
      if (icon.purpose === 'maskable') {
        // A maskable icon is cut to any shape: it has no transparent corner to show.
        for (let i = 3; i < png.rgba.length; i += 4) check(png.rgba[i] === 255, icon.src + ' is not opaque');
      }
      sizes.add(icon.sizes + ' ' + icon.purpose);
    }
    for (const want of ['192x192 any', '512x512 any', '512x512 maskable']) check(sizes.has(want), 'no icon ' + want);
  } finally {
    await ctx.close();
    await s.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
});

// --- offline --------------------------------------------------------------------------------------

const waitOffline = async (page, timeout = 60000) => {
  await page.waitForFunction(() => window.drummelfoss && drummelfoss.offline && ['ready', 'failed', 'unsupported']
    .includes(drummelfoss.offline.state), null, {timeout, polling: 100});
  const o = await page.evaluate(() => drummelfoss.offline);
  check(o.state === 'ready', 'the game was not kept for offline play: ' + JSON.stringify(o));
};
const waitRunning = (page) =>
  page.waitForFunction(() => window.drummelfoss && drummelfoss.state !== 'loading', null, {timeout: 60000})
    .then(() => page.evaluate(() => [drummelfoss.state, drummelfoss.error]))
    .then(([state, error]) => check(state === 'running', 'the page did not start: ' + error));
const waitSynced = (page) => page.waitForFunction(() => {
  const s = drummelfoss.storage();
  return s.state === 'synced' && s.completed === s.requested;
}, null, {timeout: 10000});
const cacheNames = (page) => page.evaluate(() => caches.keys());
// A page opened once and kept for offline play.
async function visited(ctx, url) {
  const page = await ctx.newPage();
  await page.goto(url);
  await waitMenu(page);
  await waitOffline(page);
  return page;
}
async function toMenu(page, url) {
  await (url ? page.goto(url) : page.reload());
  await waitRunning(page);
  await waitMenu(page);
}

// A small phone, whose frames software WebGL draws quickly: the round is a minute of play.
const SMALL_PHONE = {viewport: {width: 480, height: 800}, deviceScaleFactor: 1, hasTouch: true, isMobile: true};

test('after one visit, offline: a reload reaches the menu, a round plays, a reload keeps the score', async () => {
  const round = await scriptedRound('480x800');
  const s = await startSiteServer({root: webDir});
  const ctx = await browser.newContext(SMALL_PHONE);
  // The site's policy holds for the page as the worker gives it back.
  await ctx.addInitScript(() => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' +
                                                                                           e.blockedURI));
  });
  try {
    const page = await visited(ctx, s.url);
    // The packs the page brings in as the game plays are kept; one it brings only when the
    // game asks for it, only once it has been fetched.
    const groups = filesList().sets[await page.evaluate(() => drummelfoss.artSet)].groups;
    const kept = (pack) => cachedFiles(page).then((c) => c.split('\n').some((l) => l.endsWith(' ' + s.url + pack)));
    for (const g of groups) eq(await kept(g.pack), !g.onDemand, 'kept after the visit: ' + g.pack);
    const asked = groups.filter((g) => g.onDemand);
    check(asked.length, 'no pack brought on demand in the files list');
    // Fetched by a page the worker answers (the first visit's page came before it). A script
    // plays on the exact clock, which has every pack in before the first frame.
    await toMenu(page);
    const size = (g) => fs.statSync(path.join(webDir, g.pack)).size;
    const fetchPack = (p) => page.evaluate((p) => fetch(p).then((r) => r.arrayBuffer()).then((b) => b.byteLength), p);
    for (const g of asked) {
      eq(await fetchPack(g.pack), size(g), 'the pack brought on demand: ' + g.name);
      await until(() => kept(g.pack), 'the pack brought on demand to be kept: ' + g.name, 20000);
    }
    await ctx.setOffline(true);
    for (const g of asked) eq(await fetchPack(g.pack), size(g), 'the pack brought on demand, offline: ' + g.name);
    await toMenu(page);
    // A whole round, saved as always.
    await page.goto(s.url + 'index.html' + scriptQuery(round.script));
    await waitScript(page);
    // The store also holds the rating prompt's counts of the earlier visits; the round is the
    // headless player's to the last field.
    const web = JSON.parse((await page.evaluate(() => drummelfoss.output)).pop());
    const native = JSON.parse(round.headlessDump);
    const won = web.store;
    eq(JSON.stringify({...web, store: null}), JSON.stringify({...native, store: null}),
       `the dump after ${round.chains} chains and the round's end, offline`);
    for (const key of ['HighScore', 'TotalCoins', 'GameRounds']) eq(won[key], native.store[key], 'the saved ' + key);
    check(won.HighScore > 0, 'nothing won');
    await waitSynced(page);
    await toMenu(page, s.url);
    const again = await dump(page);
    eq(again.store.HighScore, won.HighScore, 'the high score after an offline reload');
    eq(again.store.TotalCoins, won.TotalCoins, 'the coins after an offline reload');
    eq(await page.evaluate(() => [document.querySelector('meta[http-equiv="Content-Security-Policy"]') !== null,
                                  JSON.stringify(window.__violations)].join()), 'true,[]', 'the policy offline');
  } finally {
    await ctx.close();
    await s.close();
  }
});

// Every address in the game's cache, sorted.
const cachedFiles = (page) => page.evaluate(async () => {
  const out = [];
  for (const k of await caches.keys()) for (const r of await (await caches.open(k)).keys()) out.push(k + ' ' + r.url);
  return out.sort().join('\n');
});

// Damage done to the cache under a running page, one after the other in one browser: each time
// the page comes from the network and the game starts, and once its menu is up the cache is
// whole again, so that in the end a reload with no network still plays.
test('a damaged cache falls back to the network and is mended once the menu is up', async () => {
  const list = filesList();
  const cases = [
    {what: 'the program lost', drop: [list.names['drummelfoss.wasm']]},
    {what: 'the page lost', drop: ['index.html']},
    {what: 'the files list lost', drop: ['files.json']},
    {what: 'every cache deleted', drop: null},
  ];
  const asked = [];
  const s = await startSiteServer({root: webDir, onRequest: (p) => asked.push(p)});
  const ctx = await browser.newContext(SMALL_PHONE);
  try {
    const page = await visited(ctx, s.url);
    const whole = await cachedFiles(page);
    for (const c of cases) {
      try {
        await page.evaluate(async (drop) => {
          for (const k of await caches.keys()) {
            if (!drop) await caches.delete(k);
            else for (const f of drop) check(await (await caches.open(k)).delete(new URL(f, location.href).href));
          }
          function check(deleted) {
            if (!deleted) throw new Error('nothing to delete');
          }
        }, c.drop);
        asked.length = 0;
        await toMenu(page);
        check(asked.includes('/'), 'the page did not come from the network: ' + asked.join(' '));
        // Mended as soon as the menu is up, never after the browser's own update check (which
        // Chromium holds for up to a minute after a navigation).
        await waitOffline(page, 20000);
        eq(await cachedFiles(page), whole, 'the cache after the menu');
      } catch (e) {
        throw new Error(c.what + ': ' + e.message);
      }
    }
    await ctx.setOffline(true);
    await toMenu(page);
  } finally {
    await ctx.close();
    await s.close();
  }
});

// Another build of the same staged files: one more line in the offline script, made into a
// site of its own beside a copy of this one (the copies of unchanged files are kept).
function anotherBuild(dir) {
  const stage = path.join(dir, 'stage'), site = path.join(dir, 'site');
  fs.cpSync(path.join(webDir, '..', 'web-stage'), stage, {recursive: true});
  fs.appendFileSync(path.join(stage, 'offline.js'), '// another build\n');
  fs.cpSync(webDir, site, {recursive: true});
  execFileSync('/usr/bin/python3', ['-B', path.join(here, '../../apps/web/make_site.py'), '--stage', stage, '--out', site]);
  return {site, build: JSON.parse(fs.readFileSync(path.join(site, 'files.json'), 'utf8')).build};
}

// The new build's site in the middle of its upload: the files that keep their names still the
// first build's.
function halfPutUp(dir, site) {
  const half = path.join(dir, 'half');
  fs.cpSync(site, half, {recursive: true});
  for (const f of ['index.html', 'files.json', 'manifest.webmanifest'])
    for (const copy of ['', '.br', '.gz'])
      if (fs.existsSync(path.join(webDir, f + copy))) fs.copyFileSync(path.join(webDir, f + copy), path.join(half, f + copy));
  return half;
}

// Polls fn until it is true.
async function until(fn, what, timeout) {
  for (const end = Date.now() + timeout; !(await fn());) {
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(200);
  }
}

test('a new build served in a round does not interrupt it; the next launch runs the new build', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'df-web-builds-'));
  const current = path.join(dir, 'current');
  fs.symlinkSync(webDir, current);
  const s = await startSiteServer({root: current});
  const ctx = await browser.newContext(SMALL_PHONE);
  // The browser's own account of the workers (their states by id), from a page outside the game.
  const versions = new Map();
  const cdp = await ctx.newCDPSession(await ctx.newPage());
  cdp.on('ServiceWorker.workerVersionUpdated', (e) => e.versions.forEach((v) => versions.set(v.versionId, v.status)));
  await cdp.send('ServiceWorker.enable');
  try {
    const next = anotherBuild(dir);
    const first = filesList().build;
    check(next.build !== first, 'the second build has the first one\'s id');
    let page = await visited(ctx, s.url);
    // Chromium holds the first update check after a registration until that has settled, which
    // takes it tens of seconds on a loaded machine while the game draws: one check with nothing
    // new, the game put away, so that the round's own check starts at once.
    await page.goto(s.url + 'manifest.webmanifest');
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    const firstWorkers = new Set(versions.keys());
    await page.goto(s.url + 'index.html' + scriptQuery(toBoard('480x800')));
    await waitScript(page);
    await page.evaluate(() => (window.__sameDocument = true));
    const putUp = async (site) => {
      fs.symlinkSync(site, current + '.new');
      fs.renameSync(current + '.new', current);
      // The browser finds it as it does on its own.
      await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()).catch(() => {}));
    };
    // The new build half put up: its worker and hashed files, the old page, list and manifest.
    // The new worker takes none of the old build's and gives up; the first build plays on.
    await putUp(halfPutUp(dir, next.site));
    await until(() => [...versions].some(([id, status]) => !firstWorkers.has(id) && status === 'redundant'),
                'the half put up build to be refused', 60000);
    eq((await cacheNames(page)).join(), 'drummelfoss-' + first, 'the caches after a half put up build');
    // The new build whole.
    await putUp(next.site);
    await page.waitForFunction(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return r.waiting && r.waiting.state === 'installed';
    }, null, {timeout: 60000, polling: 200});
    // The round goes on under the first build: same document, clock running, a chain scores.
    const d = await dump(page);
    check(d.screens.includes('InGameMainLayer') && !d.screens.includes('PauseLayer') && d.GameScene.isGameRunning,
          'the round stopped: ' + d.screens);
    const chain = findChain(d.InGameMainLayer);
    check(chain, 'the board has no chain of three');
    await touchDrag(page, chainPoints(d.InGameMainLayer, chain));
    await waitDump(page, (x) => x.MySingleton.currentScore > d.MySingleton.currentScore, 'a score');
    // The clock counts whole seconds: a score may come within the one it was in.
    await waitDump(page, (x) => x.InGameMainLayer.elapsedSeconds > d.InGameMainLayer.elapsedSeconds,
                   'the round\'s clock to run on');
    eq(await page.evaluate(() => [window.__sameDocument, drummelfoss.offline.build].join()), `true,${first}`, 'the page');
    eq((await cacheNames(page)).length, 2, 'caches while both builds live');
    // The window closed: once the browser has let it go, it switches to the waiting build.
    await page.close();
    await until(() => [...versions].some(([id, status]) => !firstWorkers.has(id) && status === 'activated'),
                'the browser to switch builds', 60000);
    // The next launch.
    page = await ctx.newPage();
    await page.goto(s.url);
    await waitRunning(page);
    eq(await page.evaluate(() => drummelfoss.offline.build), next.build, 'the build of the next launch');
    await waitMenu(page);
    await page.waitForFunction(async (b) => {
      const k = await caches.keys();
      return k.length === 1 && k[0].endsWith(b);
    }, next.build, {timeout: 20000, polling: 200});
  } finally {
    await ctx.close();
    await s.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
