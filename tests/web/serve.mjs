// A static server for the browser game on 127.0.0.1 only: the built page, and under
// /tests/ the scripts the tests play. Serves only files under those two folders, with the
// page's own response headers (apps/web/response_headers.txt).
// {encoding: 'gzip' | 'br'} compresses every body on the fly, as most static hosts do;
// {hold: (pathname) => ms or a promise} delays the answer to a path, as a stalling network
// would, by that long or until the promise settles;
// {routes: {path: (req, res) => ...}} answers other paths by hand.
import http from 'node:http';
import zlib from 'node:zlib';
import fs from 'node:fs';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.json': 'application/json', '.pack': 'application/octet-stream',
  '.script': 'text/plain; charset=utf-8', '.png': 'image/png',
};

export const pageHeaders = Object.fromEntries(
  fs.readFileSync(new URL('../../apps/web/response_headers.txt', import.meta.url), 'utf8').split('\n')
    .filter((l) => l.trim() && !l.startsWith('#'))
    .map((l) => [l.slice(0, l.indexOf(':')).trim(), l.slice(l.indexOf(':') + 1).trim()]));

export function serve(roots, {encoding = '', hold = () => 0, routes = {}} = {}) {
  const coded_ = new Map();
  const server = http.createServer((req, res) => {
    let url;
    try {
      url = new URL(req.url, 'http://127.0.0.1');
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (routes[url.pathname]) return routes[url.pathname](req, res);
    let pathname = decodeURIComponent(url.pathname);
    if (pathname.endsWith('/')) pathname += 'index.html';
    // The longest mount that holds the path.
    const mount = Object.keys(roots).filter((m) => pathname.startsWith(m)).sort((a, b) => b.length - a.length)[0];
    if (mount === undefined) return res.writeHead(404).end();
    const root = path.resolve(roots[mount]);
    const file = path.resolve(root, '.' + pathname.slice(mount.length - 1));
    if (!file.startsWith(root + path.sep)) return res.writeHead(403).end();
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) return res.writeHead(404).end();
      const coded = encoding && (req.headers['accept-encoding'] || '').includes(encoding);
      const send = () => {
        const headers = {
          'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
          // Cross-origin isolation gives performance.now() its fine resolution for the figures.
          'Cross-Origin-Opener-Policy': 'same-origin',
          'Cross-Origin-Embedder-Policy': 'require-corp',
          ...pageHeaders,
          // Every file asked again, as the site's unhashed names are; never no-store, which
          // keeps a page out of the back/forward cache.
          'Cache-Control': 'no-cache',
        };
        if (!coded) {
          res.writeHead(200, {...headers, 'Content-Length': st.size});
          return fs.createReadStream(file).pipe(res);
        }
        // Whole, with the coded length, as a host serving precompressed copies sends it.
        const key = file + ' ' + st.mtimeMs;
        let body = coded_.get(key);
        if (!body) {
          const bytes = fs.readFileSync(file);
          const quality = {params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 5}};
          body = encoding === 'br' ? zlib.brotliCompressSync(bytes, quality) : zlib.gzipSync(bytes);
          coded_.set(key, body);
        }
        res.writeHead(200, {...headers, 'Content-Encoding': encoding, Vary: 'Accept-Encoding', 'Content-Length': body.length});
        res.end(body);
      };
      const wait = hold(pathname);
      if (wait && typeof wait.then === 'function') wait.then(send, send);
      else if (wait > 0) setTimeout(send, wait);
      else send();
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({server, url: `http://127.0.0.1:${server.address().port}/`}));
  });
}
