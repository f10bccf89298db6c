// The saved progress in the browser against what browsers do to it: damaged and unexpected
// IndexedDB records, a storage that throws or never answers, a full quota, two tabs in every
// order; and the page's own guards: ?script= sizes, bytes and redirects, and its policy.
import {
  test, check, eq, browser, site, routes, PHONE, DESKTOP, CLOCK, PHONE_FRAME, player, openGame, scriptQuery,
  waitScript, waitMenu, dump, scriptedRound, toBoard, screenshot, checkNoViolations,
} from './harness.mjs';
import {runHeadless} from './headless.mjs';
import {serve, pageHeaders} from './serve.mjs';

// What DESKTOP's 1280x800 window makes of the frame: a portrait column.
const DESKTOP_FRAME = '450x800';
const storage = (page) => page.evaluate(() => drummelfoss.storage());
const note = (page) => page.evaluate(() => {
  const n = document.getElementById('storage-note');
  return n && !n.hidden ? n.textContent : '';
});
async function waitStorage(page, states, what, timeout = 20000) {
  try {
    await page.waitForFunction((states) => window.drummelfoss && drummelfoss.module &&
                                 states.includes(drummelfoss.storage().state), states, {timeout, polling: 100});
  } catch (e) {
    const s = await page.evaluate(() => window.drummelfoss && drummelfoss.module && drummelfoss.storage());
    throw new Error(`${what}: storage stayed ${JSON.stringify(s)}`);
  }
}
// Every save asked for so far has reached IndexedDB.
async function waitSaved(page, what, timeout = 20000) {
  try {
    await page.waitForFunction(() => {
      const s = drummelfoss.storage();
      return s.state === 'synced' && s.completed === s.requested;
    }, null, {timeout, polling: 100});
  } catch (e) {
    throw new Error(`${what}: not saved: ${JSON.stringify(await storage(page))}`);
  }
}
// A page of the game's origin that is not the game, to read and write its IndexedDB directly.
async function beside(ctx) {
  const p = await ctx.newPage();
  await p.goto(site.url + 'tests/boot_to_menu.script');
  return p;
}
// The saved folder's records, contents in base64, or written back from that form.
const readRecords = (p) => p.evaluate(async () => {
  const db = await new Promise((ok, no) => {
    const r = indexedDB.open('/data');
    r.onsuccess = () => ok(r.result);
    r.onerror = () => no(r.error);
  });
  const tx = db.transaction('FILE_DATA', 'readonly');
  const out = [];
  await new Promise((ok) => {
    const c = tx.objectStore('FILE_DATA').openCursor();
    c.onsuccess = () => {
      if (!c.result) return ok();
      const v = c.result.value;
      const rec = {key: c.result.primaryKey, value: v};
      if (v && v.contents) rec.value = {...v, contents: btoa(String.fromCharCode(...v.contents))};
      out.push(rec);
      c.result.continue();
    };
  });
  db.close();
  return out;
});
// Writes records (as readRecords gives them) into a fresh database, then does `damage` to it.
const seed = (p, records, damage) => p.evaluate(async ({records, damage}) => {
  const open = (version) => new Promise((ok, no) => {
    const r = version ? indexedDB.open('/data', version) : indexedDB.open('/data');
    r.onupgradeneeded = () => {
      if (!r.result.objectStoreNames.contains('FILE_DATA'))
        r.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', {unique: false});
    };
    r.onsuccess = () => ok(r.result);
    r.onerror = () => no(r.error);
  });
  let db = await open(21);
  const tx = db.transaction('FILE_DATA', 'readwrite');
  const st = tx.objectStore('FILE_DATA');
  const files = {};
  for (const r of records) {
    const v = r.value && r.value.contents ?
      {...r.value, contents: Uint8Array.from(atob(r.value.contents), (c) => c.charCodeAt(0))} : r.value;
    files[r.key] = v;
    st.put(v, r.key);
  }
  const store = '/data/progress.store';
  const date = new Date();
  switch (damage) {
    case 'no contents': st.put({timestamp: date, mode: 0o100644}, store); break;
    case 'a symlink': st.put({...files[store], mode: 0o120777}, store); break;
    case 'a FIFO': st.put({...files[store], mode: 0o010644}, store); break;
    case 'a missing folder': st.put({timestamp: date, mode: 0o100644, contents: new Uint8Array([1, 2])}, '/data/gone/x'); break;
    case 'a timestamp': st.put({...files[store], timestamp: 'yesterday'}, store); break;
    case 'not a record': st.put(42, '/data/progress.store.tmp'); break;
    case 'a generation': st.put('seven', '#generation'); break;
  }
  await new Promise((ok, no) => ((tx.oncomplete = ok), (tx.onabort = () => no(tx.error))));
  db.close();
  if (damage === 'a newer version') (await open(db.version + 4)).close();
}, {records, damage});

// A round's progress in IndexedDB, played once in a page and kept for the cases below.
let saved = null;
async function savedRound() {
  if (saved) return saved;
  const round = await scriptedRound(PHONE_FRAME);
  const ctx = await browser.newContext(PHONE);
  const page = await openGame(ctx, scriptQuery(round.script));
  await waitScript(page);
  await waitSaved(page, 'the round');
  const store = (await dump(page)).store;
  check(store.TotalCoins > 0 && store.HighScore > 0, 'nothing won: ' + JSON.stringify(store));
  const records = await readRecords(await beside(ctx));
  await ctx.close();
  return (saved = {store, records});
}

test('each damaged or unexpected IndexedDB record is skipped, reported and repaired; the game plays and saves', async () => {
  const {store, records} = await savedRound();
  // keeps: the round's progress survives the damage (only the current copy's own record is
  // beyond use in the others, and the store's backup may be older).
  const cases = [
    {damage: 'no contents', key: '/data/progress.store', keeps: false},
    {damage: 'a symlink', key: '/data/progress.store', keeps: false},
    {damage: 'a FIFO', key: '/data/progress.store', keeps: false},
    {damage: 'a missing folder', key: '/data/gone/x', keeps: true},
    {damage: 'a timestamp', key: '/data/progress.store', keeps: true},
    {damage: 'not a record', key: '/data/progress.store.tmp', keeps: true},
    {damage: 'a generation', key: '#generation', keeps: true},
    {damage: 'a newer version', key: null, keeps: true},
  ];
  await Promise.all(cases.map(async (c) => {
    const ctx = await browser.newContext(DESKTOP);
    try {
      await seed(await beside(ctx), records, c.damage);
      const page = await openGame(ctx);
      await waitMenu(page);
      await waitSaved(page, c.damage);
      const s = await storage(page);
      if (c.key) check(s.damaged.some((d) => d.key === c.key), `${c.damage}: not reported: ${JSON.stringify(s.damaged)}`);
      const d = await dump(page);
      if (c.keeps) {
        eq(d.store.TotalCoins, store.TotalCoins, c.damage + ': coins');
        eq(d.store.HighScore, store.HighScore, c.damage + ': high score');
      }
      // Repaired: the next load finds nothing wrong and the same progress.
      await page.reload();
      await page.waitForFunction(() => window.drummelfoss && drummelfoss.state === 'running', null, {timeout: 60000});
      await waitMenu(page);
      await waitSaved(page, c.damage + ', reloaded');
      eq(JSON.stringify((await storage(page)).damaged), '[]', c.damage + ': damage left after the repair');
      const again = await dump(page);
      eq(again.store.TotalCoins, d.store.TotalCoins, c.damage + ': coins after the reload');
      eq(again.store.HighScore, d.store.HighScore, c.damage + ': high score after the reload');
      eq(page.errors.join('; '), '', c.damage + ': page errors');
    } finally {
      await ctx.close();
    }
  }));
});

test('a storage that throws or never answers leaves a playable game that says so; one that answers late saves', async () => {
  const cases = [
    {name: 'an open() that never answers', init: 'indexedDB.open = function () { return {}; };',
     state: 'unavailable', note: 'does not answer'},
    {name: 'a read that never ends', state: 'unavailable', note: 'does not answer', init: `
       const t = IDBDatabase.prototype.transaction;
       IDBDatabase.prototype.transaction = function (s, mode) {
         if (mode === 'readwrite') return t.apply(this, arguments);
         const request = () => ({});
         return {objectStore: () => ({getAll: request, getAllKeys: request, openCursor: request}), abort() {}};
       };`},
    {name: 'a read-write transaction that throws', state: 'error', note: 'failed', init: `
       const t = IDBDatabase.prototype.transaction;
       IDBDatabase.prototype.transaction = function (s, mode) {
         if (mode === 'readwrite') throw new DOMException('refused', 'UnknownError');
         return t.apply(this, arguments);
       };`},
    {name: 'a read-write transaction that never ends', state: 'error', note: 'does not answer', init: `
       const t = IDBDatabase.prototype.transaction;
       IDBDatabase.prototype.transaction = function (s, mode) {
         if (mode !== 'readwrite') return t.apply(this, arguments);
         const request = () => ({});
         return {objectStore: () => ({get: request, put: request, delete: request}), abort() {}};
       };`},
    {name: 'an open() that answers 6 s late', state: 'synced', note: '', saves: true, init: `
       const open = indexedDB.open.bind(indexedDB);
       indexedDB.open = function () {
         const args = arguments, late = {};
         setTimeout(() => {
           const r = open.apply(null, args);
           Object.defineProperty(late, 'result', {get: () => r.result});
           Object.defineProperty(late, 'error', {get: () => r.error});
           for (const e of ['onupgradeneeded', 'onsuccess', 'onerror', 'onblocked'])
             r[e] = (ev) => late[e] && late[e](ev);
         }, 6000);
         return late;
       };`},
  ];
  await Promise.all(cases.map(async (c) => {
    const ctx = await browser.newContext(DESKTOP);
    try {
      const page = await ctx.newPage();
      page.errors = [];
      page.on('pageerror', (e) => page.errors.push(e.message));
      await page.addInitScript({content: c.init});
      await page.goto(site.url + 'index.html' + scriptQuery(toBoard(DESKTOP_FRAME)));
      await waitScript(page);
      check((await dump(page)).GameScene.isGameRunning, c.name + ': no round');
      await waitStorage(page, [c.state], c.name);
      if (c.note) check((await note(page)).includes(c.note), `${c.name}: the note says "${await note(page)}"`);
      else eq(await note(page), '', c.name + ': note');
      eq(page.errors.join('; '), '', c.name + ': page errors');
      if (c.saves) {
        await waitSaved(page, c.name);
        await page.close();
        const again = await openGame(ctx);
        await waitMenu(again);
        check((await dump(again)).store.GameRounds >= 2, c.name + ': the round\'s start was not saved');
      }
    } finally {
      await ctx.close();
    }
  }));
});

test('a full quota shows a note while play goes on; once lifted the save lands without a reload and persist() is asked', async () => {
  const round = await scriptedRound(PHONE_FRAME);
  const ctx = await browser.newContext(PHONE);
  await ctx.addInitScript(() => {
    window.__persist = 0;
    navigator.storage.persist = () => (window.__persist++, Promise.resolve(true));
  });
  const page = await ctx.newPage();
  const cdp = await ctx.newCDPSession(page);
  const origin = new URL(site.url).origin;
  await page.goto(site.url + 'index.html' + scriptQuery(round.script));
  // Full from the first save after the boot's.
  await waitStorage(page, ['synced'], 'the first save', 60000);
  await cdp.send('Storage.overrideQuotaForOrigin', {origin, quotaSize: 4096});
  await waitScript(page);
  await waitStorage(page, ['error'], 'the save at the round\'s end');
  eq((await storage(page)).reason, 'quota', 'reason');
  eq(await note(page), "Progress can't be saved: the browser's storage is full", 'note');
  eq(await page.evaluate(() => window.__persist), 0, 'persist() asked before a round was saved');
  const won = (await dump(page)).store;
  check(won.TotalCoins > 0, 'no coins won');

  await cdp.send('Storage.overrideQuotaForOrigin', {origin});
  await waitSaved(page, 'after the quota was lifted', 30000);
  eq(await note(page), '', 'note after the save');
  eq(await page.evaluate(() => window.__persist), 1, 'persist() calls');
  eq((await storage(page)).persisted, true, 'persisted');

  await page.evaluate(() => history.replaceState(null, '', 'index.html'));
  await page.reload();
  await page.waitForFunction(() => window.drummelfoss && drummelfoss.state === 'running', null, {timeout: 60000});
  await waitMenu(page);
  const again = (await dump(page)).store;
  eq(again.TotalCoins, won.TotalCoins, 'coins after the reload');
  eq(again.HighScore, won.HighScore, 'high score after the reload');
  await ctx.close();
});

test('a tab never saves over progress newer than the one it loaded', async () => {
  const ctx = await browser.newContext(DESKTOP);
  const page = await openGame(ctx, scriptQuery(HOST_START));
  await waitScript(page);
  await waitSaved(page, 'the boot');
  // Another writer moves the generation on, as a tab without this build's lock would.
  const side = await beside(ctx);
  const before = await side.evaluate(async () => {
    const db = await new Promise((ok) => (indexedDB.open('/data').onsuccess = (e) => ok(e.target.result)));
    const tx = db.transaction('FILE_DATA', 'readwrite');
    const st = tx.objectStore('FILE_DATA');
    st.put({generation: 1000, writer: 'elsewhere'}, '#generation');
    const store = await new Promise((ok) => (st.get('/data/progress.store').onsuccess = (e) => ok(e.target.result)));
    await new Promise((ok) => (tx.oncomplete = ok));
    db.close();
    return btoa(String.fromCharCode(...store.contents));
  });
  await page.evaluate(() => drummelfoss.module._df_web_page_event(0));  // hidden: a save
  await waitStorage(page, ['conflict'], 'the save over newer progress');
  check((await note(page)).includes('another tab'), 'note: ' + (await note(page)));
  const after = (await readRecords(side)).find((r) => r.key === '/data/progress.store').value.contents;
  eq(after, before, 'the newer progress');
  await ctx.close();
});
const HOST_START = 'host getVersion 1\nhost isInternetReachable 1\nstart\nadvance 7.1\n';

// --- two tabs ------------------------------------------------------------------------------------

// Steps: "open X" (X's round script starts once X has the game), "finish X" (X's round ends and
// is saved), "hide X", "close X", "take X" (X's "Play here"). Every order of two tabs' starts,
// ends and leaving, with a take-over before, during and after the other's round.
function interleavings() {
  const out = [];
  for (const [f, s] of [['A', 'B'], ['B', 'A']]) {
    for (const leave of ['hide', 'close']) {
      const after = leave === 'hide' ? [`take ${s}`] : [];  // a closed tab hands over by itself
      out.push([`open ${f}`, `open ${s}`, `finish ${f}`, `${leave} ${f}`, ...after, `finish ${s}`]);
      out.push([`open ${f}`, `open ${s}`, `finish ${f}`, `take ${s}`, `${leave} ${f}`, `finish ${s}`]);
      out.push([`open ${f}`, `open ${s}`, `take ${s}`, `finish ${s}`, `${leave} ${f}`]);
      out.push([`open ${f}`, `open ${s}`, `${leave} ${f}`, ...after, `finish ${s}`]);
      out.push([`open ${f}`, `finish ${f}`, `${leave} ${f}`, `open ${s}`, ...after, `finish ${s}`]);
    }
  }
  return out;
}

test('two tabs in every order keep every acknowledged coin and the higher high score', async () => {
  // A small frame: five pages at once draw it in software.
  const frame = '480x800';
  const a = await scriptedRound(frame);
  // B plays the same round with two chains fewer: fewer coins and a lower score.
  const lines = a.script.trim().split('\n');
  const drags = lines.map((l, i) => (l.startsWith('drag') ? i : -1)).filter((i) => i >= 0);
  const scriptB = [...lines.slice(0, drags[4] + 2), 'advance 75', 'dump'].join('\n') + '\n';
  const storeOf = (line) => JSON.parse(line).store;
  const won = {A: storeOf(a.headlessDump),
               B: storeOf(runHeadless(player, ['--frame', frame, '--clock', String(CLOCK)], scriptB)
                            .filter((l) => l.includes('"event":"dump"')).pop())};
  check(won.B.HighScore < won.A.HighScore && won.B.TotalCoins > 0, 'the rounds do not differ: ' + JSON.stringify(won));
  const scripts = {A: a.script, B: scriptB};

  const run = async (steps) => {
    const ctx = await browser.newContext({viewport: {width: 480, height: 800}});
    const pages = {};
    const rounds = [];
    try {
      for (const step of steps) {
        const [kind, x] = step.split(' ');
        const p = pages[x];
        if (kind === 'open') {
          pages[x] = await ctx.newPage();
          await pages[x].goto(site.url + 'index.html' + scriptQuery(scripts[x]));
          await waitStorage(pages[x], ['synced', 'syncing', 'waiting'], step);
        } else if (kind === 'finish') {
          await waitScript(p, 180000);
          await waitSaved(p, step);
          rounds.push(x);
        } else if (kind === 'hide') {
          await p.evaluate(() => {
            Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});
            Object.defineProperty(document, 'hidden', {value: true, configurable: true});
            document.dispatchEvent(new Event('visibilitychange'));
            window.dispatchEvent(new Event('pagehide'));
          });
        } else if (kind === 'close') {
          await p.close();
          delete pages[x];
        } else if (kind === 'take') {
          await waitStorage(p, ['waiting'], step);
          await p.click('#storage-cover button');
          await waitStorage(p, ['synced', 'syncing'], step + ': the game');
        }
      }
      for (const p of Object.values(pages)) await p.close();
      const last = await openGame(ctx);
      await waitMenu(last);
      const store = (await dump(last)).store;
      const coins = rounds.reduce((sum, x) => sum + won[x].TotalCoins, 0);
      const high = Math.max(0, ...rounds.map((x) => won[x].HighScore));
      eq(store.TotalCoins, coins, steps.join(', ') + ': coins');
      eq(store.HighScore, high, steps.join(', ') + ': high score');
    } catch (e) {
      throw new Error(steps.join(', ') + ': ' + e.message);
    } finally {
      await ctx.close();
    }
  };
  const all = interleavings();
  // A few contexts at a time: each is a profile of its own.
  for (let i = 0; i < all.length; i += 4) await Promise.all(all.slice(i, i + 4).map(run));
});

test('a second tab shows that the game is open elsewhere and takes it over, by Web Locks or by a lease', async () => {
  const cases = [{name: 'Web Locks', init: ''}, {name: 'a lease in IndexedDB', init: 'delete Navigator.prototype.locks;'}];
  await Promise.all(cases.map(async (c) => {
    const ctx = await browser.newContext(DESKTOP);
    try {
      await ctx.addInitScript({content: c.init});
      const a = await openGame(ctx);
      await waitMenu(a);
      eq((await storage(a)).owner, true, c.name + ': the first tab owns the progress');
      const b = await ctx.newPage();
      await b.goto(site.url + 'index.html');
      await waitStorage(b, ['waiting'], c.name + ': the second tab');
      eq(await b.locator('#storage-cover').innerText(), 'The game is open in another tab\nPlay here', c.name + ': cover');
      await screenshot(b, 'other-tab-' + (c.init ? 'lease' : 'locks') + '.png');
      await b.click('#storage-cover button');
      await waitStorage(a, ['released'], c.name + ': the first tab');
      await waitStorage(b, ['synced', 'syncing'], c.name + ': after Play here');
      await b.waitForFunction(() => drummelfoss.state === 'running', null, {timeout: 60000});
      check(await a.locator('#storage-cover').isVisible(), c.name + ': no cover on the first tab');
      eq((await storage(b)).owner, true, c.name + ': the second tab owns the progress');
    } finally {
      await ctx.close();
    }
  }));
});

// --- the page's guards ---------------------------------------------------------------------------

test('?script= plays scripts up to its limit from a file, refuses larger ones, bad bytes and other origins', async () => {
  const MB = 1 << 20;
  // A script of `size` bytes: a boot to the menu, padded with comment lines.
  const padded = (size) => {
    const head = 'start\nadvance 7.1\n', tail = 'dump\n';
    const line = '#' + 'x'.repeat(1022) + '\n';
    const fill = size - head.length - tail.length;
    const rest = fill % line.length;
    return head + line.repeat(Math.floor(fill / line.length)) + (rest ? '#'.repeat(rest - 1) + '\n' : '') + tail;
  };
  const bodies = {};
  for (const mb of [1, 2, 16, 33]) bodies[`/tests/${mb}mb.script`] = Buffer.from(padded(mb * MB));
  bodies['/tests/bad-utf8.script'] = Buffer.concat([Buffer.from('start\nadvance 1\n# caf'), Buffer.from([0xe9]),
                                                    Buffer.from('\n')]);
  for (const [p, body] of Object.entries(bodies))
    routes[p] = (req, res) => res.writeHead(200, {'Content-Type': 'text/plain', ...pageHeaders}).end(body);
  const other = await serve({'/': new URL('./scripts', import.meta.url).pathname});
  const elsewhere = other.url.replace('127.0.0.1', 'localhost') + 'boot_to_menu.script';
  routes['/tests/away.script'] = (req, res) => res.writeHead(302, {Location: elsewhere}).end();
  routes['/tests/here.script'] = (req, res) => res.writeHead(302, {Location: '/tests/boot_to_menu.script'}).end();
  const ctx = await browser.newContext(DESKTOP);
  try {
    for (const mb of [1, 2, 16]) {
      const page = await openGame(ctx, `?clock=${CLOCK}&script=tests/${mb}mb.script`);
      await waitScript(page);
      check(JSON.parse((await page.evaluate(() => drummelfoss.output)).pop()).screens.includes('MenuLayer'),
            mb + ' MB: no menu');
      check(bodies[`/tests/${mb}mb.script`].length === mb * MB, 'script size');
      await page.close();
    }
    const page = await openGame(ctx, '?script=tests/here.script');
    await waitScript(page);
    await page.close();
    const refused = [
      ['tests/33mb.script', 'larger than 32 MB'],
      ['tests/away.script', 'own server'],
      ['tests/bad-utf8.script', 'line 3: not valid UTF-8'],
      ['start\nadvance 1\n\0advance 1\n', 'line 3: a NUL byte'],
    ];
    for (const [script, error] of refused) {
      const p = await openGame(ctx, '?script=' + encodeURIComponent(script), {wait: 'any'});
      const [state, text] = await p.evaluate(() => [drummelfoss.state, drummelfoss.error]);
      eq(state, 'failed', script.slice(0, 30));
      check(text.includes(error), `${script.slice(0, 30)}: "${text}"`);
      eq(p.errors.join('; '), '', 'page errors');
      await p.close();
    }
  } finally {
    await ctx.close();
    other.server.close();
    for (const p of Object.keys(routes)) delete routes[p];
  }
});

test('the page and its server allow only the page\'s own origin, and the game runs with no violation', async () => {
  const r = await fetch(site.url + 'index.html');
  const policy = r.headers.get('content-security-policy') || '';
  eq(policy, pageHeaders['Content-Security-Policy'], 'the policy header');
  check(/script-src 'self' 'wasm-unsafe-eval'/.test(policy) && /default-src 'self'/.test(policy), 'policy: ' + policy);
  eq(r.headers.get('x-content-type-options'), 'nosniff', 'nosniff');
  const ctx = await browser.newContext(PHONE);
  const page = await openGame(ctx, scriptQuery(toBoard()));
  const meta = await page.evaluate(() => {
    const m = document.querySelector('meta[http-equiv="Content-Security-Policy"]');
    return m ? m.content : '';
  });
  // The meta says the same, less what only a header can say.
  eq(meta, policy.replace(/; frame-ancestors [^;]*/, ''), 'the policy meta');
  await waitScript(page);
  check((await dump(page)).GameScene.isGameRunning, 'no round under the policy');
  await page.evaluate(() => drummelfoss.capture());
  await checkNoViolations(page, 'a round');
  await ctx.close();
});
