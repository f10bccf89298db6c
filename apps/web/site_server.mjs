// A static server for the browser game's folder, for playing on this computer: serves the
// brotli or gzip copy made at build time when the browser takes it, the types the page needs
// (application/wasm, so the program compiles while it streams), and the response headers the
// folder's "_headers" file lists, the file static hosts read, so every host sends the same.
//
//   node site_server.mjs --root DIR [--port 8480] [--host 127.0.0.1] [--encodings br,gzip]
//
// As a module: startSiteServer({root, port, host, encodings, onRequest}) resolves to
// {server, url, close}; onRequest(path) hears each request's path.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm', '.png': 'image/png', '.webp': 'image/webp', '.jpg': 'image/jpeg',
  '.svg': 'image/svg+xml', '.ico': 'image/x-icon', '.mp3': 'audio/mpeg', '.ttf': 'font/ttf',
  '.txt': 'text/plain; charset=utf-8', '.script': 'text/plain; charset=utf-8', '.pack': 'application/octet-stream',
};
// The copies a build leaves beside a file, best first, by their Content-Encoding.
const COPIES = [['br', '.br'], ['gzip', '.gz']];

// "_headers": a path pattern on a line of its own ('*' matches anything, also '/'), then the
// headers it adds, indented, "Name: value"; '#' starts a comment. Every matching block adds
// its headers; a header named twice is sent once with the values joined by ", ".
export function parseHeaders(text) {
  const rules = [];
  for (const raw of text.split('\n')) {
    const line = raw.replace(/\r$/, '');
    if (!line.trim() || line.trim().startsWith('#')) continue;
    if (!/^\s/.test(line)) {
      const pattern = line.trim();
      const re = new RegExp('^' + pattern.split('*').map((s) => s.replace(/[.+?^${}()|[\]\\]/g, '\\$&')).join('.*') + '$');
      rules.push({pattern, re, headers: []});
      continue;
    }
    const colon = line.indexOf(':');
    if (!rules.length || colon < 0) throw new Error('_headers: a header outside a path block: ' + line.trim());
    rules[rules.length - 1].headers.push([line.slice(0, colon).trim(), line.slice(colon + 1).trim()]);
  }
  return rules;
}
export function headersFor(rules, urlPath) {
  const out = {};
  for (const r of rules) {
    if (!r.re.test(urlPath)) continue;
    for (const [name, value] of r.headers) {
      const key = Object.keys(out).find((k) => k.toLowerCase() === name.toLowerCase()) || name;
      out[key] = out[key] ? out[key] + ', ' + value : value;
    }
  }
  return out;
}

// The encodings the request takes (q above 0), as a set of lower-case tokens.
function accepted(header) {
  const out = new Set();
  for (const part of String(header || '').split(',')) {
    const [token, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (token && !(q && Number(q.slice(2)) === 0)) out.add(token);
  }
  return out;
}

export function startSiteServer({root, port = 0, host = '127.0.0.1', encodings = ['br', 'gzip'], onRequest} = {}) {
  // The rules are read again when the file changes, so a rebuild is served as it is.
  let rules = [], rulesStamp = '';
  function currentRules() {
    const file = path.join(root, '_headers');
    let st = null;
    try {
      st = fs.statSync(file);
    } catch {}
    const stamp = st ? `${st.ino}:${st.size}:${st.mtimeMs}` : '';
    if (stamp !== rulesStamp) {
      rules = st ? parseHeaders(fs.readFileSync(file, 'utf8')) : [];
      rulesStamp = stamp;
    }
    return rules;
  }

  const server = http.createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') return res.writeHead(405, {Allow: 'GET, HEAD'}).end();
    let urlPath;
    try {
      urlPath = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      return res.writeHead(400).end();
    }
    if (onRequest) onRequest(urlPath);
    const base = path.resolve(root);
    const file = path.resolve(base, '.' + (urlPath.endsWith('/') ? urlPath + 'index.html' : urlPath));
    const name = path.basename(file);
    // Nothing outside the folder, and not the folder's own settings or hidden files.
    if (!file.startsWith(base + path.sep) || name.startsWith('.') || name === '_headers') return res.writeHead(404).end();
    let table;
    try {
      table = currentRules();
    } catch (e) {
      res.writeHead(500, {'Content-Type': 'text/plain'}).end(String(e.message) + '\n');
      return;
    }
    const ext = path.extname(file);
    const stat = (f) => {
      try {
        const st = fs.statSync(f);
        return st.isFile() ? st : null;
      } catch {
        return null;
      }
    };
    const raw = stat(file);
    if (!raw) return res.writeHead(404).end();
    const takes = accepted(req.headers['accept-encoding']);
    let served = file, st = raw, encoding = '', hasCopies = false;
    for (const [enc, suffix] of COPIES) {
      const copy = stat(file + suffix);
      if (!copy) continue;
      hasCopies = true;
      if (!encoding && encodings.includes(enc) && takes.has(enc)) [served, st, encoding] = [file + suffix, copy, enc];
    }
    const etag = `"${raw.size.toString(16)}-${Math.floor(raw.mtimeMs).toString(16)}${encoding ? '-' + encoding : ''}"`;
    const headers = {
      'Content-Type': TYPES[ext] || 'application/octet-stream',
      ETag: etag,
      'Last-Modified': raw.mtime.toUTCString(),
      ...headersFor(table, urlPath),
    };
    if (hasCopies) headers.Vary = 'Accept-Encoding';
    const match = req.headers['if-none-match'];
    if (match && match.split(',').map((s) => s.trim().replace(/^W\//, '')).includes(etag)) {
      res.writeHead(304, headers).end();
      return;
    }
    if (encoding) headers['Content-Encoding'] = encoding;
    headers['Content-Length'] = st.size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') return res.end();
    fs.createReadStream(served).on('error', () => res.destroy()).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      const url = `http://${host}:${server.address().port}/`;
      resolve({server, url, close: () => new Promise((r) => server.close(r))});
    });
  });
}

function option(argv, name, fallback) {
  const i = argv.indexOf('--' + name);
  return i >= 0 && i + 1 < argv.length ? argv[i + 1] : fallback;
}

if (process.argv[1] && path.resolve(process.argv[1]) === path.resolve(new URL(import.meta.url).pathname)) {
  const argv = process.argv.slice(2);
  const root = option(argv, 'root', '');
  if (!root || !fs.existsSync(path.join(root, 'index.html'))) {
    console.error(`site_server: no index.html in '${root}' (--root DIR names the built folder)`);
    process.exit(2);
  }
  const port = Number(option(argv, 'port', '8480'));
  const host = option(argv, 'host', '127.0.0.1');
  const encodings = option(argv, 'encodings', 'br,gzip').split(',').filter(Boolean);
  startSiteServer({root, port, host, encodings}).then(
    ({url}) => console.log(`serving ${root} at ${url}`),
    (e) => {
      console.error('site_server: ' + e.message);
      process.exit(1);
    });
}
