// How fast the page arrives on a phone's network: Chromium's network emulation, the cache
// off, medians of RUNS loads. With --before DIR (another build's site, e.g. main's), each load
// of this build is paired with one of that build in the same minutes, so a busy machine
// weighs on both alike; the before site is served as it is (plain), this one with brotli as a
// compressing static host sends it (the older page cannot read a compressed body).
//
//   node tests/web/bench-delivery.mjs [--web build-web/web] [--before DIR] [--runs 3]
//
// For each phone (390x844 at 3, 360x640 at 2) and network (slow 4G, fast 4G): the first game
// pixel (the first frame the game draws) and the bytes on the wire before it; the menu
// playable (its first frame); the art set's packs on the wire once all are in (but those
// brought on demand, which no screen of the game asks for). Prints a Markdown table.
import {chromium} from 'playwright-core';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {serve} from './serve.mjs';
import {args, webDir, runs, chromiumPath, FLAGS, PHONES, median, seconds as s} from './bench_setup.mjs';

const NETWORKS = {
  'slow 4G': {latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8},
  'fast 4G': {latency: 60, downloadThroughput: 9e6 / 8, uploadThroughput: 1.5e6 / 8},
};

// The packs a site's page fetches for an art set: files.json's groups but those on demand, or
// an older site's one pack per set.
function packsOf(dir, set) {
  const listing = path.join(dir, 'files.json');
  if (!fs.existsSync(listing)) return ['assets/' + set + '.pack'];
  return JSON.parse(fs.readFileSync(listing, 'utf8')).sets[set].groups.filter((g) => !g.onDemand).map((g) => g.pack);
}

async function load(browser, site, phone, network) {
  const ctx = await browser.newContext(phone);
  const page = await ctx.newPage();
  const cdp = await ctx.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
  await cdp.send('Network.emulateNetworkConditions', {offline: false, ...network});
  let wire = 0;
  const urls = new Map(), done = new Map();  // request id -> path; path -> bytes on the wire
  cdp.on('Network.dataReceived', (e) => (wire += e.encodedDataLength));
  cdp.on('Network.requestWillBeSent', (e) => urls.set(e.requestId, new URL(e.request.url).pathname.slice(1)));
  const marks = {};
  let finish;
  const finished = new Promise((r) => (finish = r));
  let packs = null;
  const check = () => {
    if (marks.menu && packs && packs.every((p) => done.has(p))) finish();
  };
  cdp.on('Network.loadingFinished', (e) => {
    done.set(urls.get(e.requestId), e.encodedDataLength);
    check();
  });
  await page.exposeFunction('dfBenchMark', (name, artSet) => {
    marks[name] = {ms: Date.now() - t0, wire};
    if (artSet && !packs) packs = packsOf(site.dir, artSet);
    check();
  });
  await page.addInitScript(() => {
    addEventListener('drummelfoss:ready', (e) => dfBenchMark('ready', e.detail.artSet));
    addEventListener('drummelfoss:first-frame', () => dfBenchMark('first'));
    addEventListener('drummelfoss:first-menu-frame', () => dfBenchMark('menu'));
  });
  const t0 = Date.now();
  await page.goto(site.url + 'index.html');
  await Promise.race([finished, new Promise((_, no) => setTimeout(() => no(new Error('no menu in 240 s')), 240000))]);
  await ctx.close();
  return {...marks, set: packs.reduce((n, p) => n + done.get(p), 0)};
}

// Every file asked for once, so the compressing server has its copies ready before the clock runs.
async function warm(site) {
  const walk = (d) => fs.readdirSync(d, {withFileTypes: true})
    .flatMap((e) => (e.isDirectory() ? walk(path.join(d, e.name)) : [path.join(d, e.name)]));
  for (const f of walk(site.dir)) {
    await new Promise((resolve) => http.get(site.url + path.relative(site.dir, f), {headers: {'Accept-Encoding': 'br'}},
                                            (r) => r.resume().on('end', resolve)));
  }
}

const sites = [{name: 'this build (brotli)', dir: webDir, encoding: 'br'}];
if (args.before) sites.unshift({name: 'before (plain)', dir: path.resolve(args.before), encoding: ''});
for (const site of sites) {
  Object.assign(site, await serve({'/': site.dir}, {encoding: site.encoding}));
  await warm(site);
}
const browser = await chromium.launch({executablePath: chromiumPath, headless: true, args: FLAGS});
console.log(`Medians of ${runs} loads; each row's loads taken in turn with the other build's.\n`);
console.log('| phone | network | build | first pixel | bytes before it | menu playable | menu − first pixel | art set on the wire |');
console.log('|---|---|---|---|---|---|---|---|');
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
for (const [phoneName, phone] of Object.entries(PHONES)) {
  for (const [netName, net] of Object.entries(NETWORKS)) {
    const results = sites.map(() => []);
    for (let i = 0; i < runs; ++i) {
      for (const [k, site] of sites.entries()) results[k].push(await load(browser, site, phone, net));
    }
    for (const [k, site] of sites.entries()) {
      const m = (f) => median(results[k].map(f));
      console.log(`| ${phoneName} | ${netName} | ${site.name} | ${s(m((x) => x.first.ms))} | ${mb(m((x) => x.first.wire))} | ` +
                  `${s(m((x) => x.menu.ms))} | ${s(m((x) => x.menu.ms - x.first.ms))} | ${mb(m((x) => x.set))} |`);
    }
    if (sites.length === 2) {
      const ratio = (f) => (median(results[1].map(f)) / median(results[0].map(f))).toFixed(2);
      console.log(`| ${phoneName} | ${netName} | after / before | ${ratio((x) => x.first.ms)} | ${ratio((x) => x.first.wire)} | ` +
                  `${ratio((x) => x.menu.ms)} | | ${ratio((x) => x.set)} |`);
    }
  }
}
await browser.close();
for (const site of sites) site.server.close();
