// The offline reload's figure for docs/performance.md: after one visit through the game's own
// server (apps/web/site_server.mjs), the time from a reload's navigation to the first menu
// frame with the network off, beside the same reload with the network on (the floor, run in
// turn with it), medians of three, at each phone profile; the boot sequence is 7 s of it.
//
//   node offline_figures.mjs [--web DIR] [--runs 3]
import {chromium} from 'playwright-core';
import {execFileSync} from 'node:child_process';
import path from 'node:path';
import {startSiteServer} from '../../apps/web/site_server.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const args = Object.fromEntries(
  process.argv.slice(2).reduce((acc, a, i, all) => (a.startsWith('--') ? [...acc, [a.slice(2), all[i + 1]]] : acc), []));
const webDir = path.resolve(args.web || path.join(here, '../../build-web/web'));
const runs = Number(args.runs || 3);
const chromiumPath = process.env.DF_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();
const FLAGS = ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
               '--disable-quic', '--enable-unsafe-swiftshader'];
const PROFILES = [
  {label: '390x844 at 3', viewport: {width: 390, height: 844}, deviceScaleFactor: 3},
  {label: '360x640 at 2', viewport: {width: 360, height: 640}, deviceScaleFactor: 2},
];
const BOOT_MS = 7000;
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const s = (ms) => (ms / 1000).toFixed(2) + ' s';

async function reloadToMenu(page) {
  await page.reload();
  await page.waitForFunction(() => window.drummelfoss && drummelfoss.timings.firstMenuFrame, null, {timeout: 120000});
  return page.evaluate(() => ({first: drummelfoss.timings.firstFrame, menu: drummelfoss.timings.firstMenuFrame}));
}

async function measure(browser, url, profile) {
  const ctx = await browser.newContext({viewport: profile.viewport, deviceScaleFactor: profile.deviceScaleFactor,
                                        hasTouch: true, isMobile: true});
  const page = await ctx.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.drummelfoss && drummelfoss.offline &&
                                   ['ready', 'failed', 'unsupported'].includes(drummelfoss.offline.state), null,
                             {timeout: 300000});
  const state = await page.evaluate(() => drummelfoss.offline);
  if (state.state !== 'ready') throw new Error('not kept for offline play: ' + JSON.stringify(state));
  const online = [], offline = [];
  for (let i = 0; i < runs; ++i) {
    online.push(await reloadToMenu(page));
    await ctx.setOffline(true);
    offline.push(await reloadToMenu(page));
    await ctx.setOffline(false);
  }
  const set = await page.evaluate(() => drummelfoss.artSet);
  await ctx.close();
  return {set, online, offline};
}

const site = await startSiteServer({root: webDir});
const browser = await chromium.launch({executablePath: chromiumPath, headless: true, args: FLAGS});
const out = [`| reload, median of ${runs} | art set | offline: first frame | offline: first menu frame | ` +
             'online (the floor): first menu frame | offline ÷ online | offline past the 7 s boot |',
             '|---|---|---|---|---|---|---|'];
for (const p of PROFILES) {
  const r = await measure(browser, site.url, p);
  const menu = median(r.offline.map((t) => t.menu)), floor = median(r.online.map((t) => t.menu));
  out.push(`| ${p.label} | ${r.set} | ${s(median(r.offline.map((t) => t.first)))} | ${s(menu)} | ${s(floor)} | ` +
           `${(menu / floor).toFixed(2)} | ${s(menu - BOOT_MS)} |`);
  console.error(p.label + ': ' + JSON.stringify({online: r.online, offline: r.offline}));
}
await browser.close();
await site.close();
console.log(out.join('\n'));
