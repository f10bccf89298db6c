// The offline reload's figure for docs/performance.md: after one visit through the game's own
// server (apps/web/site_server.mjs), with the network off, the time from a reload's navigation to
// the first menu frame, median of three, at each phone profile; the boot sequence is 7 s of it.
//
//   node offline_figures.mjs --web DIR
import {chromium} from 'playwright-core';
import {execFileSync} from 'node:child_process';
import path from 'node:path';
import {startSiteServer} from '../../apps/web/site_server.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const args = Object.fromEntries(
  process.argv.slice(2).reduce((acc, a, i, all) => (a.startsWith('--') ? [...acc, [a.slice(2), all[i + 1]]] : acc), []));
const webDir = path.resolve(args.web || path.join(here, '../../build-web/web'));
const chromiumPath = process.env.DF_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();
const FLAGS = ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
               '--disable-quic', '--enable-unsafe-swiftshader'];
const PROFILES = [
  {label: '390x844 at 3 (frame 1170x2532)', viewport: {width: 390, height: 844}, deviceScaleFactor: 3},
  {label: '360x640 at 2 (frame 720x1280)', viewport: {width: 360, height: 640}, deviceScaleFactor: 2},
];
const BOOT_MS = 7000, RUNS = 3;
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

async function offlineReloads(browser, url, profile) {
  const ctx = await browser.newContext({viewport: profile.viewport, deviceScaleFactor: profile.deviceScaleFactor,
                                        hasTouch: true, isMobile: true});
  const page = await ctx.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.drummelfoss && drummelfoss.offline &&
                                   ['ready', 'failed'].includes(drummelfoss.offline.state), null, {timeout: 120000});
  const state = await page.evaluate(() => drummelfoss.offline);
  if (state.state !== 'ready') throw new Error('not kept for offline play: ' + JSON.stringify(state));
  await ctx.setOffline(true);
  const times = [];
  for (let i = 0; i < RUNS; ++i) {
    await page.reload();
    await page.waitForFunction(() => window.drummelfoss && drummelfoss.timings.firstMenuFrame, null, {timeout: 60000});
    times.push(await page.evaluate(() => [drummelfoss.timings.firstFrame, drummelfoss.timings.firstMenuFrame]));
  }
  const set = await page.evaluate(() => drummelfoss.artSet);
  await ctx.close();
  return {first: median(times.map((t) => t[0])), menu: median(times.map((t) => t[1])), set, all: times};
}

const site = await startSiteServer({root: webDir});
const browser = await chromium.launch({executablePath: chromiumPath, headless: true, args: FLAGS});
const out = ['| offline reload, median of 3 | art set | first frame | first menu frame | past the 7 s boot |',
             '|---|---|---|---|---|'];
for (const p of PROFILES) {
  const r = await offlineReloads(browser, site.url, p);
  out.push(`| ${p.label} | ${r.set} | ${r.first} ms | ${r.menu} ms | ${r.menu - BOOT_MS} ms |`);
  console.error(p.label + ': ' + JSON.stringify(r.all));
}
await browser.close();
await site.close();
console.log(out.join('\n'));
