// How fast the page arrives on a phone's network: Chromium's network emulation, a server
// that sends brotli as static hosts do, the cache off, medians of three loads.
//
//   node tests/web/bench-delivery.mjs [--web build-web/web] [--runs 3]
//
// For each phone (390x844 at 3, 360x640 at 2) and network (slow 4G, fast 4G): the first game
// pixel (the first frame the game draws) and the bytes on the wire before it; the menu
// playable (its first frame); the whole art set on the wire (every pack in). Prints a
// Markdown table.
import {chromium} from 'playwright-core';
import {serve} from './serve.mjs';
import {webDir, runs, chromiumPath, FLAGS, PHONES, median, seconds as s} from './bench_setup.mjs';

const NETWORKS = {
  'slow 4G': {latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8},
  'fast 4G': {latency: 60, downloadThroughput: 9e6 / 8, uploadThroughput: 1.5e6 / 8},
};

async function load(browser, url, phone, network) {
  const ctx = await browser.newContext(phone);
  const page = await ctx.newPage();
  const cdp = await ctx.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
  await cdp.send('Network.emulateNetworkConditions', {offline: false, ...network});
  let wire = 0;
  cdp.on('Network.dataReceived', (e) => (wire += e.encodedDataLength));
  const marks = {};
  let resolveAll;
  const all = new Promise((r) => (resolveAll = r));
  await page.exposeFunction('dfBenchMark', (name) => {
    marks[name] = {ms: Date.now() - t0, wire};
    if (marks.menu && marks.set) resolveAll();
  });
  await page.addInitScript(() => {
    addEventListener('drummelfoss:first-frame', () => dfBenchMark('first'));
    addEventListener('drummelfoss:first-menu-frame', () => dfBenchMark('menu'));
    addEventListener('drummelfoss:files', () => {
      if (drummelfoss.files.length - 1 === Object.keys(drummelfoss.arrived).length) dfBenchMark('set');
    });
  });
  const t0 = Date.now();
  await page.goto(url + 'index.html');
  await Promise.race([all, new Promise((_, no) => setTimeout(() => no(new Error('no menu in 180 s')), 180000))]);
  await ctx.close();
  return marks;
}

const site = await serve({'/': webDir}, {encoding: 'br'});
const browser = await chromium.launch({executablePath: chromiumPath, headless: true, args: FLAGS});
console.log('| phone | network | first pixel | bytes before it | menu playable | menu − first pixel | whole set on the wire |');
console.log('|---|---|---|---|---|---|---|');
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
for (const [phoneName, phone] of Object.entries(PHONES)) {
  for (const [netName, net] of Object.entries(NETWORKS)) {
    const r = [];
    for (let i = 0; i < runs; ++i) r.push(await load(browser, site.url, phone, net));
    const m = (f) => median(r.map(f));
    console.log(`| ${phoneName} | ${netName} | ${s(m((x) => x.first.ms))} | ${mb(m((x) => x.first.wire))} | ` +
                `${s(m((x) => x.menu.ms))} | ${s(m((x) => x.menu.ms - x.first.ms))} | ${mb(m((x) => x.set.wire))} |`);
  }
}
await browser.close();
site.server.close();
