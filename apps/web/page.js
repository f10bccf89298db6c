// The page around the game: sizes the canvas, loads the program, the saved progress and the
// one art set the frame takes, starts the game as soon as its first frame's files are in and
// brings in the rest while it plays, and offers window.drummelfoss to the embedding page and
// to tests.
//
//   ?clock=SECONDS  the wall clock at the first frame, fixed: rounds replay exactly
//   ?script=...     a headless-format script (URL-encoded), or the path of one beside the page,
//                   of at most 32 MB
//   (with either, every file is in before the first frame, as the native players have them)
//
// What the page shares with the build and the offline cache:
// - Every file it fetches besides the page itself (index.html, page.js, ui.js, frame.js,
//   storage_ui.js, style.css, drummelfoss.js, favicon.png) is named in files.json, made at
//   build time beside this file: {"program": {"wasm", "bytes"}, "sets": {SET: {"bytes",
//   "groups": [{"name", "pack", "bytes", "files", "onDemand"?}]}}}, paths relative to the
//   page's folder. A step that gives files content-hashed names rewrites "wasm" and "pack"
//   there; the page follows. Groups come in their order after the first; one marked
//   "onDemand" (the whole fonts, the screens no screen opens) only once the game looks for
//   one of its files.
// - window.drummelfoss.files lists, once the art set is chosen, every file from files.json
//   that this frame's game may need (the wasm and its set's packs), for a cache to complete: the
//   service worker keeps them once the menu is up and they are all in (offline.js).
// - No inline script or style and no eval: the page runs under script-src 'self'
//   'wasm-unsafe-eval'.
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const loader = document.getElementById('loader');
  const fill = document.getElementById('loader-fill');
  const label = document.getElementById('loader-label');
  const ui = window.drummelfossUi;
  const frames = window.drummelfossFrame;

  const api = (window.drummelfoss = {
    state: 'loading', // loading, running, ended, failed
    error: '',
    frame: null, // {width, height}: the canvas in device pixels, once chosen
    renderer: '', // the WebGL renderer the frame was chosen for, '' where the browser hides it
    artSet: '',
    timings: {}, // milliseconds since the navigation started
    script: 'none', // none, running, done, failed
    scriptError: '',
    output: [], // what the script's dump and tree lines printed, one JSON text each
    files: [], // what this frame's game fetches, from files.json
    arrived: {}, // group -> milliseconds since the navigation started, as each is in place
    waitingFor: '', // the group a screen waits for, while it does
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
    // The draw calls, quads and texture switches of the frame drawn last.
    drawStats: () => parse(call('df_web_draw_stats')),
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
  // later resize only scales the picture to fit, so nothing is rebuilt mid-round. A touch
  // screen held landscape shows the page's hint instead, and the frame is chosen once it is
  // upright, so the art set fits the screen the game is played on. Its size is frame.js's.
  function column(vw, vh) {
    return vw > vh ? {w: Math.floor((vh * 9) / 16), h: vh} : {w: vw, h: vh};
  }
  async function chooseFrame() {
    await ui.upright();
    const start = column(window.innerWidth, window.innerHeight);
    api.frame = frames.frameFor(start.w, start.h, window.devicePixelRatio || 1, api.renderer);
    place();
    window.addEventListener('resize', place);
  }
  function place() {
    const vw = window.innerWidth, vh = window.innerHeight;
    const aspect = api.frame.width / api.frame.height;
    const w = Math.min(vw, vh * aspect), h = w / aspect;
    const left = (vw - w) / 2, top = (vh - h) / 2;
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    canvas.style.left = left + 'px';
    canvas.style.top = top + 'px';
    ui.columnPlaced({left, top, width: w, height: h});
  }

  // --- loading --------------------------------------------------------------------------------
  // The body whole, whatever Content-Length says: behind a server that compresses it is the
  // size on the wire, not the body's. `size`, when known, only scales the progress.
  async function fetchBytes(url, onProgress, size = 0) {
    const r = await fetch(url);
    if (!r.ok) throw Object.assign(new Error('cannot load ' + url + ' (' + r.status + ')'), {status: r.status});
    if (!r.body) {
      const b = new Uint8Array(await r.arrayBuffer());
      onProgress(1);
      return b;
    }
    // Content-Length of an uncoded body is its size; of a coded one, only the wire's.
    const told = r.headers.get('Content-Encoding') ? 0 : Number(r.headers.get('Content-Length')) || 0;
    const scale = size || told;
    const chunks = [];
    const reader = r.body.getReader();
    let got = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      chunks.push(value);
      got += value.length;
      if (scale) onProgress(Math.min(1, got / scale));
    }
    // Shorter: the connection broke off, and another try may do. Longer: not this build's file.
    if (size && got < size) throw new Error(url + ' arrived cut short');
    if (size && got > size) throw new SyntaxError(url + ' has ' + got + ' bytes, not the ' + size + ' it was built with');
    onProgress(1);
    if (chunks.length === 1) return chunks[0];
    const out = new Uint8Array(got);
    let at = 0;
    for (const c of chunks) {
      out.set(c, at);
      at += c.length;
    }
    return out;
  }

  // A pack: "DFPACK1\n", the index's length (32-bit little-endian), the index as JSON
  // ([{path, size}] or [{path, same}] for a copy of an earlier file of the set), then the
  // files' bytes in order.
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
      const path = root + '/' + entry.path;
      FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
      if (entry.same !== undefined) {
        FS.symlink(root + '/' + entry.same, path);
        continue;
      }
      if (at + entry.size > bytes.length) throw new Error('the art set pack is cut short');
      FS.writeFile(path, bytes.subarray(at, at + entry.size));
      at += entry.size;
    }
    return index.length;
  }

  // The program, compiled while it streams in.
  async function startProgram(program, onProgress) {
    const r = await fetch(program.wasm);
    if (!r.ok) throw new Error('cannot load ' + program.wasm + ' (' + r.status + ')');
    let got = 0;
    const counted = r.body.pipeThrough(new TransformStream({
      transform(chunk, out) {
        got += chunk.length;
        if (program.bytes) onProgress(Math.min(1, got / program.bytes));
        out.enqueue(chunk);
      },
    }));
    const wasm = new Response(counted, {headers: {'Content-Type': 'application/wasm'}});
    return createDrummelfoss({
      instantiateWasm: (imports, done) => {
        WebAssembly.instantiateStreaming(wasm, imports)
          .then((result) => done(result.instance))
          .catch((e) => fail('cannot start the game: ' + (e && e.message ? e.message : e)));
        return {};
      },
      print: (s) => console.log(s),
      printErr: (s) => console.warn(s),
      onDrummelfoss: onGame,
    });
  }

  // A group's pack into the file system. A network that fails or stalls is tried again,
  // ever more patiently: the game waits for what it needs, it does not fail.
  async function loadGroup(m, root, group, onProgress) {
    for (let wait = 500; ; wait = Math.min(wait * 2, 8000)) {
      try {
        const bytes = await fetchBytes(group.pack, onProgress, group.bytes);
        unpack(m.FS, bytes, root);
        api.arrived[group.name] = Math.round(performance.now());
        return;
      } catch (e) {
        // What a server says it has not, or a file of another build, no try mends.
        const passing = !e.status || e.status >= 500 || e.status === 408 || e.status === 429;
        if (api.state === 'failed' || e instanceof SyntaxError || !passing) throw e;
        console.warn('drummelfoss: ' + group.pack + ': ' + (e && e.message ? e.message : e) + '; trying again');
        await new Promise((r) => setTimeout(r, wait));
      }
    }
  }

  // While a screen waits for its files: a small bar over the held picture.
  const hold = document.getElementById('hold');
  const holdFill = document.getElementById('hold-fill');
  // Asked each 100 ms, and at once when a group arrives, so the bar never outlives the wait.
  function watchWaiting(m, later) {
    const streamed = later.filter((g) => !g.onDemand);
    const total = streamed.reduce((n, g) => n + g.bytes, 0) || 1;
    const refresh = () => {
      if (api.state !== 'running') return;
      api.waitingFor = m.ccall('df_web_waiting_for', 'string', [], []);
      hold.classList.toggle('shown', api.waitingFor !== '');
      const got = streamed.reduce((n, g) => n + (api.arrived[g.name] ? g.bytes : g.got || 0), 0);
      holdFill.style.width = Math.round((100 * got) / total) + '%';
      if (streamed.every((g) => api.arrived[g.name])) clearInterval(timer);
    };
    const timer = setInterval(refresh, 100);
    return refresh;
  }

  // One group at a time, in files.json's order; a group brought on demand (the whole fonts,
  // the screens no screen opens) as soon as the game looks for one of its files, and only then.
  async function loadLater(m, root, later, firstFrame, refresh) {
    // Nothing competes with the first frame; a hidden page that draws none still loads.
    await Promise.race([firstFrame, new Promise((r) => setTimeout(r, 1000))]);
    const pending = [...later];
    while (pending.length) {
      const asked = m.ccall('df_web_asked_for', 'string', [], []).split('\n');
      const g = pending.find((p) => p.onDemand && asked.includes(p.name)) || pending.find((p) => !p.onDemand);
      if (!g) {
        await new Promise((r) => setTimeout(r, 200));
        continue;
      }
      pending.splice(pending.indexOf(g), 1);
      await loadGroup(m, root, g, (f) => (g.got = f * g.bytes));
      m.ccall('df_web_files_arrived', null, ['string'], [g.name]);
      refresh();
      emit('files', {group: g.name, ms: api.arrived[g.name]});
      if (!pending.some((p) => !p.onDemand) && !api.timings.assets) {
        mark('assets');
        emit('assets', {ms: api.timings.assets});
      }
    }
  }

  function clockParam() {
    const v = params.get('clock');
    if (v === null) return {seconds: Math.floor(Date.now() / 1000), fixed: false};
    if (!/^\d{1,12}$/.test(v)) throw new Error('?clock= takes whole seconds, e.g. ?clock=1700000000');
    return {seconds: Number(v), fixed: true};
  }

  // Script text as it is, or a path beside the page (no spaces, with a '.' or '/'): its
  // bytes, at most `limit` of them, or null. Only files under the page's own folder on its own
  // server are read, wherever a redirect would lead.
  async function scriptParam(limit) {
    const v = params.get('script');
    if (v === null || v === '') return null;
    const tooLarge = () => new Error('?script= is larger than ' + (limit >> 20) + ' MB');
    if (/\s/.test(v) || !/[./]/.test(v)) {
      const bytes = new TextEncoder().encode(v);
      if (bytes.length > limit) throw tooLarge();
      return bytes;
    }
    const base = new URL('.', location.href);
    const inside = (u) => u.origin === location.origin && u.pathname.startsWith(base.pathname);
    const url = new URL(v, base);
    if (!inside(url)) throw new Error('?script= names a file outside the page\'s folder: ' + v);
    let r;
    try {
      // A same-origin request fails rather than follow a redirect to another origin.
      r = await fetch(url, {mode: 'same-origin', credentials: 'same-origin'});
    } catch (e) {
      throw new Error('?script= ' + v + ' cannot be read from the page\'s own server (' + e.message + ')');
    }
    if (!inside(new URL(r.url || url.href))) throw new Error('?script= ' + v + ' led outside the page\'s folder');
    if (!r.ok) throw new Error('cannot load the script ' + v + ' (' + r.status + ')');
    if (Number(r.headers.get('Content-Length')) > limit && !r.headers.get('Content-Encoding')) throw tooLarge();
    const parts = [];
    let got = 0;
    const reader = r.body.getReader();
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      got += value.length;
      if (got > limit) {
        reader.cancel();
        throw tooLarge();
      }
      parts.push(value);
    }
    const bytes = new Uint8Array(got);
    let at = 0;
    for (const p of parts) {
      bytes.set(p, at);
      at += p.length;
    }
    return bytes;
  }

  let firstFrameDrawn;
  const firstFrame = new Promise((r) => (firstFrameDrawn = r));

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
        firstFrameDrawn();
        ui.showControls(true);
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
        fill.parentNode.hidden = true;
        label.textContent = 'Thanks for playing.';
        ui.ended();
        emit('ended', {});
        break;
    }
  }

  async function main() {
    // Asked before anything is fetched, so a browser without WebGL hears so at once.
    const webgl = frames.probe();
    if (!webgl) return fail('This browser cannot show the game: it has no WebGL.');
    api.renderer = webgl.renderer;
    const clock = clockParam();
    progress(0, 'Loading the game');
    const listing = JSON.parse(new TextDecoder().decode(await fetchBytes('files.json', () => {})));
    const m = await startProgram(listing.program, (f) => progress(0.6 * f));
    api.module = m;
    mark('program');
    mark('runtime');
    // The script goes to the game as a file, checked line by line there.
    const script = await scriptParam(m._df_web_max_script_bytes());
    const scriptPath = script ? '/tmp/page.script' : '';
    if (script) {
      m.FS.writeFile(scriptPath, script);
      if (m.ccall('df_web_prepare_script', 'number', ['string'], [scriptPath]) !== 0)
        return fail('?script= ' + m.ccall('df_web_text', 'string', [], []));
    }
    // A fixed clock or a script plays exactly: every file is in before the first frame.
    const exact = params.has('clock') || script !== null;
    // An embedding page may set window.drummelfossConfig = {rateUrl, shareUrl, timeFrames} first.
    const config = window.drummelfossConfig || {};
    const rate = document.querySelector('meta[name="drummelfoss-rate-url"]');
    m.dfWeb.config.rateUrl = config.rateUrl || (rate ? rate.content : '');
    if (config.shareUrl) m.dfWeb.config.shareUrl = String(config.shareUrl);
    await m.dfWeb.mountStorage('/data');
    mark('storage');

    await chooseFrame();
    api.artSet = m.ccall('df_web_art_set', 'string', ['number'], [api.frame.width]);
    const set = listing.sets[api.artSet];
    if (!set) throw new Error('files.json names no art set ' + api.artSet);
    api.files = [listing.program.wasm, ...set.groups.map((g) => g.pack)];
    const root = '/assets/' + api.artSet;
    // The first frame's files first; in the exact mode all of them.
    const now = exact ? set.groups : set.groups.slice(0, 1);
    const later = exact ? [] : set.groups.slice(1);
    const nowBytes = now.reduce((n, g) => n + g.bytes, 0) || 1;
    let done = 0;
    progress(0.6, 'Loading pictures and sounds');
    for (const g of now) {
      await loadGroup(m, root, g, (f) => progress(0.6 + (0.4 * (done + f * g.bytes)) / nowBytes));
      done += g.bytes;
    }
    if (exact) mark('assets');
    for (const g of later) m.ccall('df_web_expect_files', null, ['string', 'string'], [g.name, g.files.join('\n')]);

    const rc = m.ccall('df_web_start', 'number', ['number', 'number', 'number', 'number', 'string'],
                       [api.frame.width, api.frame.height, clock.seconds, clock.fixed ? 1 : 0, scriptPath]);
    if (rc === 2) return fail('?script= ' + m.ccall('df_web_text', 'string', [], []));
    if (rc !== 0) return fail('This browser cannot show the game: ' + m.ccall('df_web_text', 'string', [], []));
    if (config.timeFrames) m._df_web_time_frames(1);
    // Turned sideways the game goes to the background, as when the page is hidden: a round
    // pauses, and upright again the pause overlay waits for the player.
    const turned = (on) => m._df_web_turned(on ? 1 : 0);
    ui.onTurned(turned);
    if (ui.turned()) turned(true);
    api.state = 'running';
    mark('started');
    emit('ready', {frame: api.frame, artSet: api.artSet});
    if (later.length) {
      const refresh = watchWaiting(m, later);
      loadLater(m, root, later, firstFrame, refresh).catch((e) => fail(e && e.message ? e.message : String(e)));
    }
  }

  main().catch((e) => fail(e && e.message ? e.message : String(e)));
})();
