// The browser tests: loads every *_test.mjs beside this file (in name order) and runs what
// they register, in one Chromium.
//
//   node main.mjs --web DIR --player FILE [--out DIR] [--only WORD]
//
// DIR is the built page (build-web/web), FILE the native drummelfoss. Chromium comes from
// DF_CHROMIUM, else `chromium` on PATH. Screenshots and pictures go to --out. Prints one line
// per test and "N passed, N failed"; exits 1 on a failure.
import fs from 'node:fs';
import path from 'node:path';
import {run} from './harness.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
for (const f of fs.readdirSync(here).filter((f) => f.endsWith('_test.mjs')).sort()) await import('./' + f);
await run();
