// How fast the page arrives on a phone's network: Chromium's network emulation, the cache
// off, medians of RUNS loads. With --before DIR (another build's site, e.g. main's), each load
// of this build is paired with one of that build in the same minutes, so a busy machine
// weighs on both alike. Both are served by the site's own server (apps/web/site_server.mjs,
// what play-web.sh runs), which sends the brotli copies the build made.
//
//   node tests/web/bench-delivery.mjs [--web build-web/web] [--before DIR] [--runs 3]
//
// For each phone (390x844 at 3, 360x640 at 2) and network (slow 4G, fast 4G): the first game
// pixel (the first frame the game draws) and the bytes on the wire before it; the menu
// playable (its first frame) and when the files it waits for were in; the art set's packs on
// the wire once all are in (but those brought on demand, which no screen of the game asks
// for: their size is printed apart).
// Prints a Markdown table, and the machine's load average before and after.
import {chromium} from 'playwright-core';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {startSiteServer} from '../../apps/web/site_server.mjs';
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

// The groups of an art set brought only on demand, with their size as the server sends them.
function onDemandOf(dir, set) {
  const listing = path.join(dir, 'files.json');
  if (!fs.existsSync(listing)) return [];
  const sent = (f) => fs.statSync(fs.existsSync(f + '.br') ? f + '.br' : f).size;
  return JSON.parse(fs.readFileSync(listing, 'utf8')).sets[set].groups.filter((g) => g.onDemand)
    .map((g) => ({name: g.name, wire: sent(path.join(dir, g.pack))}));
}

async function load(browser, site, phone, network) {
  const ctx = await browser.newContext(phone);
  const page = await ctx.newPage();
  const cdp = await ctx.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
  await cdp.send('Network.emulateNetworkConditions', {offline: false, ...network});
  let wire = 0;
  // Request id -> path and bytes on the wire. Chromium reports some fetches the page read to
  // their end as cancelled, and their chunks only in part: a body counts at least its coded
  // Content-Length, and the page says when all is in.
  const urls = new Map(), bytes = new Map();
  const add = (id, n) => bytes.set(id, (bytes.get(id) || 0) + n);
  cdp.on('Network.requestWillBeSent', (e) => urls.set(e.requestId, new URL(e.request.url).pathname.slice(1)));
  cdp.on('Network.dataReceived', (e) => {
    wire += e.encodedDataLength;
    add(e.requestId, e.encodedDataLength);
  });
  const told = new Map();
  cdp.on('Network.responseReceived', (e) => {
    const h = Object.fromEntries(Object.entries(e.response.headers).map(([k, v]) => [k.toLowerCase(), v]));
    told.set(e.requestId, Number(h['content-length']) || 0);
  });
  const marks = {};
  let finish;
  const finished = new Promise((r) => (finish = r));
  let packs = null;
  await page.exposeFunction('dfBenchMark', (name, artSet) => {
    marks[name] = {ms: Date.now() - t0, wire};
    if (artSet && !packs) packs = packsOf(site.dir, artSet);
    if (marks.menu && marks.assets) finish();
  });
  await page.addInitScript(() => {
    addEventListener('drummelfoss:ready', (e) => dfBenchMark('ready', e.detail.artSet));
    addEventListener('drummelfoss:first-frame', () => dfBenchMark('first'));
    addEventListener('drummelfoss:first-menu-frame', () => dfBenchMark('menu'));
    addEventListener('drummelfoss:assets', () => dfBenchMark('assets'));
  });
  const t0 = Date.now();
  await page.goto(site.url + 'index.html');
  await Promise.race([finished, new Promise((_, no) => setTimeout(() => no(new Error('no menu, or not every pack, in 240 s')), 240000))]);
  // When the files the menu waits for were in, after the first frame: the network's part of
  // the wait for the menu (the rest is the 7 s boot, and drawing it where the CPU is slow).
  const menuFiles = await page.evaluate(() =>
    Math.max(...['boot', 'menu', 'round'].map((g) => drummelfoss.arrived[g] || 0)) - drummelfoss.timings.firstFrame);
  await ctx.close();
  const set = [...urls].filter(([, p]) => packs.includes(p))
    .reduce((n, [id]) => n + Math.max(bytes.get(id) || 0, told.get(id) || 0), 0);
  return {...marks, set, menuFiles};
}

const sites = [{name: 'this build', dir: webDir}];
if (args.before) sites.unshift({name: 'before', dir: path.resolve(args.before)});
for (const site of sites) Object.assign(site, await startSiteServer({root: site.dir}));
const load0 = os.loadavg();
const browser = await chromium.launch({executablePath: chromiumPath, headless: true, args: FLAGS});
console.log(`Medians of ${runs} loads; each row's loads taken in turn with the other build's.\n`);
console.log('| phone | network | build | first pixel | bytes before it | menu playable | menu − first pixel | menu\'s files in after first pixel | art set on the wire |');
console.log('|---|---|---|---|---|---|---|---|---|');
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
                  `${s(m((x) => x.menu.ms))} | ${s(m((x) => x.menu.ms - x.first.ms))} | ${s(m((x) => x.menuFiles))} | ` +
                  `${mb(m((x) => x.set))} |`);
    }
    if (sites.length === 2) {
      const ratio = (f) => (median(results[1].map(f)) / median(results[0].map(f))).toFixed(2);
      console.log(`| ${phoneName} | ${netName} | after / before | ${ratio((x) => x.first.ms)} | ${ratio((x) => x.first.wire)} | ` +
                  `${ratio((x) => x.menu.ms)} | | ${ratio((x) => x.menuFiles)} | ${ratio((x) => x.set)} |`);
    }
  }
}
await browser.close();
for (const site of sites) await site.close();
const kb = (n) => Math.round(n / 1000) + ' KB';
for (const site of sites) {
  const demand = onDemandOf(site.dir, 'and1920x1080');
  if (demand.length) console.log(`\n${site.name}: on demand, fetched by none of these loads: ` + demand.map((g) => `${g.name} ${kb(g.wire)}`).join(', '));
}
const la = (l) => l.map((x) => x.toFixed(1)).join(' ');
console.log(`\nLoad average (1, 5, 15 min): ${la(load0)} before, ${la(os.loadavg())} after, on ${os.cpus().length} cores.`);
