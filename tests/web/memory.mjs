// The browser game's memory, printed as the Markdown docs/performance.md keeps: at the menu
// and mid-round, on a phone (390x844 at 3) and a small phone (360x640 at 2): the wasm memory
// (which only grows, so its size is its peak so far), the page's renderer process's own
// memory (its private pages: the browser's code, shared by every renderer, left out) and its
// whole resident set, now and at its peak. Each figure is the median of fresh loads; beside
// them, an empty page's renderer in the same browser, the floor.
//
//   node memory.mjs --web DIR --player FILE [--runs N] [--label TEXT]
import {chromium} from 'playwright-core';
import fs from 'node:fs';
import path from 'node:path';
import {serve} from './serve.mjs';
import {playButton} from './headless.mjs';
import {args, webDir, runs, chromiumPath, FLAGS, PHONES, median} from './bench_setup.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const player = path.resolve(args.player || path.join(here, '../../build/apps/drummelfoss/drummelfoss'));
const label = args.label || path.basename(path.dirname(webDir));
const CLOCK = 1700000000;
const MiB = 1048576;

// A process's resident memory now and at its peak (VmRSS, VmHWM), and the part of it that is
// its own (private pages: not the browser's code, not memory shared with other processes), bytes.
function status(pid) {
  const text = fs.readFileSync(`/proc/${pid}/status`, 'utf8') + fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const kib = (key) => Number((text.match(new RegExp(`^${key}:\\s+(\\d+)`, 'm')) || [0, 0])[1]) * 1024;
  return {rss: kib('VmRSS'), peak: kib('VmHWM'), own: kib('Private_Clean') + kib('Private_Dirty')};
}

// The browser's renderer processes, from /proc: descendants of this script with --type=renderer.
function renderers() {
  const parent = new Map();
  const cmd = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      parent.set(Number(pid), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
      cmd.set(Number(pid), fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
    } catch {}
  }
  const mine = (pid) => {
    for (let p = pid; p > 1 && parent.has(p); p = parent.get(p)) if (p === process.pid) return true;
    return false;
  };
  return [...cmd].filter(([pid, c]) => c.includes('--type=renderer') && mine(pid)).map(([pid]) => pid);
}

// The page's renderer: the one of this browser that holds the most of its own (a spare one,
// or one of a closed page on its way out, holds little).
function pageRenderer() {
  const all = renderers().map((pid) => ({pid, ...status(pid)}));
  if (!all.length) throw new Error('no renderer process');
  return all.reduce((a, b) => (b.own > a.own ? b : a));
}

async function measure(browser, url, phone, until) {
  const ctx = await browser.newContext(phone);
  const page = await ctx.newPage();
  await page.goto(url);
  if (until) {
    await page.waitForFunction(() => ['done', 'failed'].includes(window.drummelfoss && drummelfoss.script), null,
                               {timeout: 120000, polling: 100});
    if ((await page.evaluate(() => drummelfoss.script)) !== 'done') throw new Error('the script failed: ' + url);
    // A second of real time, as a player would look at the screen.
    await page.waitForTimeout(1000);
  }
  const wasm = until ? await page.evaluate(() => drummelfoss.module.HEAPU8.length) : 0;
  const r = pageRenderer();
  await ctx.close();
  return {wasm, rss: r.rss, peak: r.peak, own: r.own};
}

// The floor: a page with nothing but a canvas, from the same server.
const floorDir = fs.mkdtempSync(path.join(fs.realpathSync('/tmp'), 'df-web-floor-'));
fs.writeFileSync(path.join(floorDir, 'index.html'), '<!doctype html><meta charset="utf-8"><canvas></canvas>\n');
const site = await serve({'/': webDir, '/floor/': floorDir});
const browser = await chromium.launch({executablePath: chromiumPath, headless: true, args: FLAGS});
const rows = [];
for (const [name, phone] of Object.entries(PHONES)) {
  const {viewport, deviceScaleFactor: scale} = phone;
  const frame = `${viewport.width * scale}x${viewport.height * scale}`;
  const [px, py] = playButton(player, frame);
  const scripts = {
    'the menu': 'start\nadvance 8\n',
    'mid-round': `start\nadvance 7.5\ntap ${px} ${py}\nadvance 25\n`,
  };
  const empty = [];
  for (let i = 0; i < runs; ++i) empty.push(await measure(browser, site.url + 'floor/', phone, null));
  for (const [when, script] of Object.entries(scripts)) {
    const got = [];
    const url = site.url + `index.html?clock=${CLOCK}&script=${encodeURIComponent(script)}`;
    for (let i = 0; i < runs; ++i) got.push(await measure(browser, url, phone, true));
    const m = (k) => (median(got.map((g) => g[k])) / MiB).toFixed(1);
    const e = (k) => (median(empty.map((g) => g[k])) / MiB).toFixed(1);
    rows.push(`| ${label} | ${name} (frame ${frame}) | ${when} | ${m('wasm')} | ${m('own')} (${e('own')}) | ` +
              `${m('rss')} / ${m('peak')} (${e('rss')}) |`);
  }
}
await browser.close();
site.server.close();
fs.rmSync(floorDir, {recursive: true, force: true});
console.log('| build | viewport | at | wasm memory, MiB | the renderer\'s own memory, MiB (an empty page\'s) | ' +
            'its resident set now / at its peak, MiB (an empty page\'s) |');
console.log('|---|---|---|---|---|---|');
console.log(rows.join('\n'));
