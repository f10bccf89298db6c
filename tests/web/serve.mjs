// A static server for the browser game on 127.0.0.1 only: the built page, and under
// /tests/ the scripts the tests play. Serves only files under those two folders.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.json': 'application/json', '.pack': 'application/octet-stream',
  '.script': 'text/plain; charset=utf-8', '.png': 'image/png',
};

export function serve(roots) {
  const server = http.createServer((req, res) => {
    let url;
    try {
      url = new URL(req.url, 'http://127.0.0.1');
    } catch {
      res.writeHead(400).end();
      return;
    }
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
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': st.size,
        // Always fetched again, yet kept for the back/forward cache, which no-store forbids.
        'Cache-Control': 'no-cache',
        // Cross-origin isolation gives performance.now() its fine resolution for the figures.
        'Cross-Origin-Opener-Policy': 'same-origin',
        'Cross-Origin-Embedder-Policy': 'require-corp',
      });
      fs.createReadStream(file).pipe(res);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({server, url: `http://127.0.0.1:${server.address().port}/`}));
  });
}
