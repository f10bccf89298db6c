// What the browser benchmarks share: their command line (--web DIR, --runs N), Debian's
// Chromium and its flags, the two phones they measure, and the median they quote.
import {execFileSync} from 'node:child_process';
import path from 'node:path';

const here = path.dirname(new URL(import.meta.url).pathname);
export const args = Object.fromEntries(
  process.argv.slice(2).reduce((acc, a, i, all) => (a.startsWith('--') ? [...acc, [a.slice(2), all[i + 1]]] : acc), []));
export const webDir = path.resolve(args.web || path.join(here, '../../build-web/web'));
export const runs = Number(args.runs || 3);
export const chromiumPath =
  process.env.DF_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();
// Without these Chromium reaches for the network at start, which this machine refuses.
export const FLAGS = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                      '--no-first-run', '--disable-quic', '--enable-unsafe-swiftshader'];
export const PHONES = {
  '390x844 at 3': {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, hasTouch: true, isMobile: true},
  '360x640 at 2': {viewport: {width: 360, height: 640}, deviceScaleFactor: 2, hasTouch: true, isMobile: true},
};
export const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
export const seconds = (ms) => (ms / 1000).toFixed(2) + ' s';
