// The service worker: keeps one build of the game (the page, the program and the art set this
// device plays with) so the game starts and plays without a network once it has been opened.
//
// Each build has a cache of its own, named after the build. A build's worker answers only from
// its own cache, and only while that cache holds the whole page (its "core"); anything else goes
// to the network, so a damaged or emptied cache costs a download, never a blank page, and the
// next time the page asks for its art set to be kept the core is mended too. A pack the page
// brings only when the game asks for one of its files (the whole fonts) is kept once the page
// has fetched it, never downloaded only to be kept. Every file but the
// page, this worker, the manifest and the files list carries a hash of its content in its name;
// those four are taken only with the bytes this build was made with, so a cache never holds two
// builds' files. A new build installs beside the running one and takes over only when no window
// runs the old one any more (the next launch), never under a round in play; the old build's
// cache goes once the new one is active.
'use strict';

// Filled in by the build (apps/web/make_site.py): the build's id, its core files, the SHA-256 of
// each core file whose name does not carry its content's hash, and the files list's name.
const BUILD = {id: 'unbuilt', core: [], digests: {}, files: 'files.json'};

const PREFIX = 'drummelfoss-';
const CACHE = PREFIX + BUILD.id;
// Entries of a cache that are not files of the site: which art set it holds, and that it is whole.
const ART_SET = '__drummelfoss/art-set';
const COMPLETE = '__drummelfoss/complete';

const scoped = (path) => new URL(path, self.registration.scope).href;

// Responses vary by Accept-Encoding, which the browser adds below the service worker.
const find = (cache, key) => cache.match(key, {ignoreVary: true});

async function coreComplete(cache) {
  const entries = await Promise.all([COMPLETE, ...BUILD.core].map((p) => find(cache, scoped(p))));
  return entries.every(Boolean);
}

async function sha256(response) {
  const bytes = new Uint8Array(await crypto.subtle.digest('SHA-256', await response.arrayBuffer()));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

// One file of this build from the network. A name without a hash is asked past the browser's
// HTTP cache and taken only with this build's bytes: a host half-way through putting up
// another build may still answer with the old page or already with the new one.
async function fetchOwn(path) {
  const want = BUILD.digests[path];
  const r = await fetch(new Request(scoped(path), want ? {cache: 'no-cache'} : {}));
  if (!r.ok) throw new Error(path + ': ' + r.status);
  if (want && (await sha256(r.clone())) !== want) throw new Error(path + ' on the server is not build ' + BUILD.id);
  return r;
}

// Puts every core file the cache lacks in it; the cache counts as whole once all are in.
async function storeCore(cache) {
  await Promise.all(BUILD.core.map(async (p) => {
    if (!(await find(cache, scoped(p)))) await cache.put(scoped(p), await fetchOwn(p));
  }));
  await cache.put(scoped(COMPLETE), new Response(BUILD.id));
}

// The art sets of the build's files list: {SET: [{name, pack, onDemand}, ...]}.
async function listedSets(cache) {
  const r = await find(cache, scoped(BUILD.files));
  if (!r) throw new Error('no files list in the cache');
  return (await r.json()).sets || {};
}

// The packs of one art set: those the page brings in as the game plays, and those it brings
// only once the game asks for one of their files (the whole fonts).
async function artSetPacks(cache, set) {
  const sets = await listedSets(cache);
  if (!sets[set] || !Array.isArray(sets[set].groups)) throw new Error('no art set ' + set + ' in the files list');
  const packs = (onDemand) => sets[set].groups.filter((g) => !!g.onDemand === onDemand).map((g) => g.pack);
  return {streamed: packs(false), onDemand: packs(true)};
}

// The same file from an older build's cache (the same name is the same bytes), or null.
async function fromOlder(url) {
  for (const k of (await caches.keys()).filter((k) => k.startsWith(PREFIX) && k !== CACHE)) {
    const r = await find(await caches.open(k), url);
    if (r) return r;
  }
  return null;
}

// Puts every pack of the set the page brings in as it plays in this build's cache: from an
// older build's cache when it has it, else from the network. A pack brought on demand is
// never downloaded only to be kept: it is kept once the page has fetched it (keepFetched), or
// when an older build kept it.
async function storeArtSet(cache, set, extra = []) {
  const {streamed, onDemand} = await artSetPacks(cache, set);
  const files = [...new Set([...streamed, ...extra.filter((f) => !onDemand.includes(f))])];
  for (const f of files) {
    const url = scoped(f);
    if (!(await find(cache, url))) await cache.put(url, (await fromOlder(url)) || (await fetchOwn(f)));
  }
  for (const f of onDemand) {
    const url = scoped(f);
    const r = (await find(cache, url)) ? null : await fromOlder(url);
    if (r) await cache.put(url, r);
  }
  await cache.put(scoped(ART_SET), new Response(set));
  return files.length;
}

// A pack brought on demand that the page has just fetched: kept, so the game has it offline too.
async function keepFetched(url, response) {
  const cache = await caches.open(CACHE);
  const sets = await listedSets(cache).catch(() => ({}));
  const onDemand = Object.values(sets).flatMap((s) => (s.groups || []).filter((g) => g.onDemand).map((g) => scoped(g.pack)));
  if (onDemand.includes(url)) await cache.put(url, response);
}

// What a page of this build asks for once its menu is up: the core (mended if it was damaged)
// and its art set.
async function keep(build, set, extra) {
  if (build !== BUILD.id) throw new Error('the page is build ' + build + ', the offline copy build ' + BUILD.id);
  const cache = await caches.open(CACHE);
  await storeCore(cache);
  return storeArtSet(cache, set, extra);
}

// The art set an older build kept for this device, so a new build is whole when it takes over.
async function previousArtSet() {
  for (const k of (await caches.keys()).filter((k) => k.startsWith(PREFIX) && k !== CACHE)) {
    const r = await find(await caches.open(k), scoped(ART_SET));
    if (r) return r.text();
  }
  return '';
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await storeCore(cache);
    const set = await previousArtSet();
    if (set) await storeArtSet(cache, set).catch(() => {});
  })().catch(async (e) => {
    // A half-made cache is never used: the next visit installs again.
    await caches.delete(CACHE);
    throw e;
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const k of await caches.keys()) if (k.startsWith(PREFIX) && k !== CACHE) await caches.delete(k);
  })());
});

self.addEventListener('message', (event) => {
  const m = event.data || {};
  const reply = (answer) => event.ports[0] && event.ports[0].postMessage(answer);
  if (m.type === 'keep') {
    const extra = Array.isArray(m.files) ? m.files.map(String) : [];
    event.waitUntil(keep(String(m.build), String(m.set), extra).then(
      (n) => reply({ok: true, build: BUILD.id, files: n}), (e) => reply({ok: false, build: BUILD.id, error: String(e)})));
  } else if (m.type === 'take-over') {
    event.waitUntil(self.skipWaiting());
  }
});

// A navigation while a newer build waits and no window runs this one any more (a launch that
// came before the browser switched builds): the newer build takes over first and the
// navigation starts again under it. With any window open it waits: that window may be in a
// round, and a switch would hand it to the new build's files.
async function takeOver(request) {
  const waiting = self.registration.waiting;
  if (!waiting || request.mode !== 'navigate') return null;
  if ((await self.clients.matchAll({type: 'window'})).length > 0) return null;
  await new Promise((resolve) => {
    waiting.addEventListener('statechange', () => ['activated', 'redundant'].includes(waiting.state) && resolve());
    waiting.postMessage({type: 'take-over'});
  });
  return waiting.state === 'activated' ? Response.redirect(request.url, 302) : null;
}

// The page, its files list and its manifest keep their names across builds: they come only
// from a whole cache, so one build's page never meets another's list.
const UNHASHED = new Set(Object.keys(BUILD.digests).map(scoped));

async function answer(event) {
  const request = event.request;
  const next = await takeOver(request);
  if (next) return next;
  const cache = await caches.open(CACHE);
  const url = new URL(request.url);
  const bare = url.origin + url.pathname;
  const navigation = request.mode === 'navigate';
  if ((!navigation && !UNHASHED.has(bare)) || (await coreComplete(cache))) {
    const key = navigation && bare === self.registration.scope ? scoped('index.html') : bare;
    const hit = await find(cache, key);
    if (hit) return hit;
  }
  const response = await fetch(request);
  if (!navigation && response.status === 200) event.waitUntil(keepFetched(bare, response.clone()).catch(() => {}));
  return response;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(answer(event));
});
