// What decoding the page's pictures costs: every picture of an art set that ships as lossless
// WebP, decoded by the game's own decoder (libpng or libwebp in the wasm) from its PNG and from
// its WebP, side by side in the same page, and by the browser's own decoder
// (createImageBitmap) for comparison. Medians of ROUNDS decodes each; prints Markdown.
//
//   node tests/web/bench-decode.mjs [--web build-web/web] [--set and1920x1080] [--rounds 5]
import {chromium} from 'playwright-core';
import {execFileSync} from 'node:child_process';
import path from 'node:path';
import {serve} from './serve.mjs';
import {decodeShipped, originalsOf} from './pictures.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const args = Object.fromEntries(
  process.argv.slice(2).reduce((acc, a, i, all) => (a.startsWith('--') ? [...acc, [a.slice(2), all[i + 1]]] : acc), []));
const webDir = path.resolve(args.web || path.join(here, '../../build-web/web'));
const set = args.set || 'and1920x1080';
const rounds = Number(args.rounds || 5);
const chromiumPath = process.env.DF_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const wasmMs = (answers) => median(answers.map((a) => Number(a.split(' ')[2])));

const site = await serve({'/': webDir, '/originals/': originalsOf(webDir)});
const browser = await chromium.launch({executablePath: chromiumPath, headless: true,
                                       args: ['--disable-background-networking', '--no-first-run', '--enable-unsafe-swiftshader']});
const page = await (await browser.newContext({viewport: {width: 390, height: 844}, deviceScaleFactor: 1})).newPage();
await page.goto(site.url + 'index.html');
await page.waitForFunction(() => window.drummelfoss && drummelfoss.state === 'running', null, {timeout: 120000});
const pictures = (await decodeShipped(page, set, {rounds, browser: true})).filter((p) => p.format === 'webp' && !p.copyOf);
await browser.close();
site.server.close();

const rows = pictures.map((p) => ({
  path: p.path, size: p.shipped[0].split(' ')[0], png: p.pngBytes, webp: p.bytes,
  wasmPng: wasmMs(p.original), wasmWebp: wasmMs(p.shipped),
  browserPng: median(p.browserOriginal), browserWebp: median(p.browserShipped),
}));
rows.sort((a, b) => b.png - a.png);
const total = (k) => rows.reduce((n, r) => n + r[k], 0);
const ms = (x) => x.toFixed(1);
console.log(`${set}: ${rows.length} pictures as lossless WebP, medians of ${rounds} decodes each (ms)\n`);
console.log('| picture | pixels | PNG bytes | WebP bytes | wasm PNG | wasm WebP | WebP / PNG | browser PNG | browser WebP |');
console.log('|---|---|---|---|---|---|---|---|---|');
const line = (r) =>
  console.log(`| ${r.path} | ${r.size} | ${r.png} | ${r.webp} | ${ms(r.wasmPng)} | ${ms(r.wasmWebp)} | ` +
              `${(r.wasmWebp / r.wasmPng).toFixed(2)} | ${ms(r.browserPng)} | ${ms(r.browserWebp)} |`);
rows.slice(0, 5).forEach(line);
line({path: `all ${rows.length}`, size: '', png: total('png'), webp: total('webp'), wasmPng: total('wasmPng'),
      wasmWebp: total('wasmWebp'), browserPng: total('browserPng'), browserWebp: total('browserWebp')});
