// The page around the game: sizes the canvas, loads the program, the saved progress and the
// one art set the frame takes (with a progress bar), starts the game and offers
// window.drummelfoss to the embedding page and to tests.
//
//   ?clock=SECONDS  the wall clock at the first frame, fixed: rounds replay exactly
//   ?script=...     a headless-format script (URL-encoded), or the path of one beside the page
//
// What the build and the service worker rely on: the page fetches the files list,
// assets/sets.json, first; its "names" maps each file's own name to the address it is served
// at (the build names every file by its content's hash), and every other file the page
// fetches goes through it. "offline" lists each art set's files as served: the service
// worker keeps the set of window.drummelfoss.artSet (and any addresses in
// window.drummelfoss.files) once the menu is up (offline.js).
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const loader = document.getElementById('loader');
  const fill = document.getElementById('loader-fill');
  const label = document.getElementById('loader-label');

  const api = (window.drummelfoss = {
    state: 'loading', // loading, running, ended, failed
    error: '',
    frame: null, // {width, height}: the canvas in device pixels
    artSet: '',
    timings: {}, // milliseconds since the navigation started
    script: 'none', // none, running, done, failed
    scriptError: '',
    output: [], // what the script's dump and tree lines printed, one JSON text each
    log: [],
    module: null,
    dump: () => parse(call('df_web_dump')),
    tree: () => parse(call('df_web_tree')),
    capture: capture,
    storage: () => (api.module ? api.module.dfWeb.storageState() : null),
    audio: () => (api.module ? api.module.dfWeb.audioState() : null),
    // Times each scripted step with its drawing; frameTimes() gives [[frame, ms], ...].
    timeFrames: (on) => api.module && api.module._df_web_time_frames(on ? 1 : 0),
    frameTimes: () => parse(call('df_web_frame_times')),
  });

  function parse(text) {
    return text ? JSON.parse(text) : null;
  }
  function call(name) {
    return api.module && api.state !== 'loading' ? api.module.ccall(name, 'string', [], []) : '';
  }
  function emit(type, detail) {
    window.dispatchEvent(new CustomEvent('drummelfoss:' + type, {detail: detail}));
  }
  function mark(name) {
    api.timings[name] = Math.round(performance.now());
  }

  // A PNG of the frame on screen now, base64.
  function capture() {
    const m = api.module;
    if (!m || api.state === 'loading') return '';
    const n = m._df_web_capture();
    if (!n) return '';
    const bytes = m.HEAPU8.subarray(m._df_web_capture_data(), m._df_web_capture_data() + n);
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }

  function progress(fraction, text) {
    fill.style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + '%';
    if (text) label.textContent = text;
  }
  function fail(message) {
    api.state = 'failed';
    api.error = message;
    loader.classList.remove('gone');
    loader.classList.add('error');
    label.textContent = message;
    console.error('drummelfoss: ' + message);
    emit('failed', {message: message});
  }

  // --- the frame ----------------------------------------------------------------------------
  // The canvas fills a portrait window; a landscape one gets a centred portrait column in the
  // shape of a 16:9 phone. Its drawing buffer is that size in device pixels, chosen once: a
  // later resize only scales the picture to fit, so nothing is rebuilt mid-round.
  const dpr = window.devicePixelRatio || 1;
  function column(vw, vh) {
    return vw > vh ? {w: Math.floor((vh * 9) / 16), h: vh} : {w: vw, h: vh};
  }
  const start = column(window.innerWidth, window.innerHeight);
  api.frame = {
    width: Math.max(1, Math.round(start.w * dpr)),
    height: Math.max(1, Math.round(start.h * dpr)),
  };
  function place() {
    const vw = window.innerWidth, vh = window.innerHeight;
    const aspect = api.frame.width / api.frame.height;
    const w = Math.min(vw, vh * aspect), h = w / aspect;
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    canvas.style.left = (vw - w) / 2 + 'px';
    canvas.style.top = (vh - h) / 2 + 'px';
  }
  place();
  window.addEventListener('resize', place);

  // --- loading --------------------------------------------------------------------------------
  async function fetchBytes(url, onProgress) {
    const r = await fetch(url);
    if (!r.ok) throw new Error('cannot load ' + url + ' (' + r.status + ')');
    // A compressed response's Content-Length counts the compressed bytes, not the body's.
    const total = r.headers.get('Content-Encoding') ? 0 : Number(r.headers.get('Content-Length')) || 0;
    if (!r.body || !total) {
      const b = new Uint8Array(await r.arrayBuffer());
      onProgress(1);
      return b;
    }
    const out = new Uint8Array(total);
    const reader = r.body.getReader();
    let got = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      if (got + value.length > total) throw new Error(url + ' is longer than it said');
      out.set(value, got);
      got += value.length;
      onProgress(got / total);
    }
    if (got !== total) throw new Error(url + ' arrived cut short');
    return out;
  }

  // A pack: "DFPACK1\n", the index's length (32-bit little-endian), the index as JSON
  // ([{path, size}]), then the files' bytes in order.
  function unpack(FS, bytes, root) {
    const magic = 'DFPACK1\n';
    for (let i = 0; i < magic.length; ++i)
      if (bytes[i] !== magic.charCodeAt(i)) throw new Error('the art set is not a pack');
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const headLength = view.getUint32(magic.length, true);
    let at = magic.length + 4;
    const index = JSON.parse(new TextDecoder().decode(bytes.subarray(at, at + headLength)));
    at += headLength;
    for (const entry of index) {
      if (at + entry.size > bytes.length) throw new Error('the art set pack is cut short');
      const path = root + '/' + entry.path;
      FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
      FS.writeFile(path, bytes.subarray(at, at + entry.size));
      at += entry.size;
    }
    return index.length;
  }

  // The files list names the address of every file the page fetches: the build renames each
  // file to carry a hash of its content ("names": {file: address}).
  const FILES = 'assets/sets.json';
  async function servedNames() {
    const r = await fetch(FILES);
    if (!r.ok) throw new Error('cannot load ' + FILES + ' (' + r.status + ')');
    const names = (await r.json()).names || {};
    return (name) => (Object.prototype.hasOwnProperty.call(names, name) ? names[name] : name);
  }

  function clockParam() {
    const v = params.get('clock');
    if (v === null) return {seconds: Math.floor(Date.now() / 1000), fixed: false};
    if (!/^\d{1,12}$/.test(v)) throw new Error('?clock= takes whole seconds, e.g. ?clock=1700000000');
    return {seconds: Number(v), fixed: true};
  }

  // Script text as it is, or a path beside the page (no spaces, with a '.' or '/'). Only
  // files under the page's own folder on its own server are read.
  async function scriptParam() {
    const v = params.get('script');
    if (v === null || v === '') return '';
    if (/\s/.test(v) || !/[./]/.test(v)) return v;
    const base = new URL('.', location.href);
    const url = new URL(v, base);
    if (url.origin !== location.origin || !url.pathname.startsWith(base.pathname))
      throw new Error('?script= names a file outside the page\'s folder: ' + v);
    const r = await fetch(url);
    if (!r.ok) throw new Error('cannot load the script ' + v + ' (' + r.status + ')');
    return await r.text();
  }

  function onGame(type, text) {
    switch (type) {
      case 'output':
        api.output.push(text);
        console.log(text);
        emit('output', {text: text});
        break;
      case 'log':
        if (api.log.length < 2000) api.log.push(text);
        break;
      case 'first-frame':
        mark('firstFrame');
        loader.classList.add('gone');
        emit('first-frame', {ms: api.timings.firstFrame});
        break;
      case 'first-menu-frame':
        mark('firstMenuFrame');
        emit('first-menu-frame', {ms: api.timings.firstMenuFrame});
        break;
      case 'script':
        api.script = text;
        emit('script', {state: text});
        break;
      case 'script-error':
        api.scriptError = text;
        console.error('drummelfoss: script ' + text);
        break;
      case 'ended':
        api.state = 'ended';
        loader.classList.remove('gone', 'error');
        fill.parentNode.style.display = 'none';
        label.textContent = 'Thanks for playing. Reload the page to play again.';
        emit('ended', {});
        break;
    }
  }

  async function main() {
    const clock = clockParam();
    const script = await scriptParam();
    progress(0, 'Loading the game');
    const served = await servedNames();
    const wasm = await fetchBytes(served('drummelfoss.wasm'), (f) => progress(0.3 * f));
    mark('program');
    const m = await createDrummelfoss({
      wasmBinary: wasm,
      print: (s) => console.log(s),
      printErr: (s) => console.warn(s),
      onDrummelfoss: onGame,
    });
    api.module = m;
    mark('runtime');
    // An embedding page may set window.drummelfossConfig = {rateUrl, timeFrames} first.
    const config = window.drummelfossConfig || {};
    const rate = document.querySelector('meta[name="drummelfoss-rate-url"]');
    m.dfWeb.config.rateUrl = config.rateUrl || (rate ? rate.content : '');
    await m.dfWeb.mountStorage('/data');
    mark('storage');

    api.artSet = m.ccall('df_web_art_set', 'string', ['number'], [api.frame.width]);
    progress(0.3, 'Loading pictures and sounds');
    const pack = await fetchBytes(served('assets/' + api.artSet + '.pack'), (f) => progress(0.3 + 0.7 * f));
    unpack(m.FS, pack, '/assets/' + api.artSet);
    mark('assets');

    const rc = m.ccall('df_web_start', 'number', ['number', 'number', 'number', 'number', 'string'],
                       [api.frame.width, api.frame.height, clock.seconds, clock.fixed ? 1 : 0, script]);
    if (rc === 2) return fail('?script= ' + m.ccall('df_web_text', 'string', [], []));
    if (rc !== 0) return fail('This browser cannot show the game: ' + m.ccall('df_web_text', 'string', [], []));
    if (config.timeFrames) m._df_web_time_frames(1);
    api.state = 'running';
    mark('started');
    emit('ready', {frame: api.frame, artSet: api.artSet});
  }

  main().catch((e) => fail(e && e.message ? e.message : String(e)));
})();
