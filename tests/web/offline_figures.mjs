// The offline reload's figure for docs/performance.md: after one visit through the game's own
// server (apps/web/site_server.mjs), the time from a reload's navigation to the first frame,
// to every file of the art set in place and to the first menu frame with the network off,
// beside the same reload with the network on (the floor, run in turn with it), medians of
// three, at each phone profile; the boot sequence is 7 s of it.
//
//   node offline_figures.mjs [--web DIR] [--runs 3]
import {chromium} from 'playwright-core';
import {startSiteServer} from '../../apps/web/site_server.mjs';
import {webDir, runs, chromiumPath, FLAGS, PHONES, median, seconds as s} from './bench_setup.mjs';

const BOOT_MS = 7000;

async function reloadToMenu(page) {
  await page.reload();
  await page.waitForFunction(() => window.drummelfoss && drummelfoss.timings.firstMenuFrame, null, {timeout: 120000});
  await page.waitForFunction(() => drummelfoss.timings.assets, null, {timeout: 120000});
  return page.evaluate(() => ({first: drummelfoss.timings.firstFrame, files: drummelfoss.timings.assets,
                               menu: drummelfoss.timings.firstMenuFrame}));
}

async function measure(browser, url, phone) {
  const ctx = await browser.newContext(phone);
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
const out = [`| reload, median of ${runs} | art set | offline: first frame | offline: every file in | ` +
             'offline: first menu frame | online (the floor): first menu frame | offline ÷ online | ' +
             'offline past the 7 s boot |',
             '|---|---|---|---|---|---|---|---|'];
for (const [label, phone] of Object.entries(PHONES)) {
  const r = await measure(browser, site.url, phone);
  const menu = median(r.offline.map((t) => t.menu)), floor = median(r.online.map((t) => t.menu));
  const at = (what) => s(median(r.offline.map((t) => t[what])));
  out.push(`| ${label} | ${r.set} | ${at('first')} | ${at('files')} | ${s(menu)} | ${s(floor)} | ` +
           `${(menu / floor).toFixed(2)} | ${s(menu - BOOT_MS)} |`);
  console.error(label + ': ' + JSON.stringify({online: r.online, offline: r.offline}));
}
await browser.close();
await site.close();
console.log(out.join('\n'));
