// The browser half of the web backend: Web Audio, the saved store (library_df_storage.js),
// the host calls' page hook and the page's own life-cycle events. The C++ half calls the
// df_web_* functions; the page reaches the rest as Module.dfWeb.

var LibraryDfWeb = {
  $DFWEB__deps: ['$FS', '$DFSTORE'],
  $DFWEB__postset: "Module['dfWeb'] = DFWEB;",
  $DFWEB: {
    // Set by the embedding page before the game starts: the store page the rating call opens
    // (none: the rating prompt is never shown) and the address a share passes along.
    config: {rateUrl: '', shareUrl: ''},

    emit: function(type, detail) {
      if (typeof window != 'undefined') window.dispatchEvent(new CustomEvent(type, {detail: detail}));
    },

    // --- host calls ---------------------------------------------------------------------
    hostCall: function(method, text, kind) {
      console.info('drummelfoss host: ' + method + ' "' + text + '"');
      DFWEB.emit('drummelfoss:host', {method: method, text: text, kind: kind});
      if (kind === 'share') DFWEB.share(text);
      else if (kind === 'rate') DFWEB.openStorePage();
    },
    // The page's own address, without a query or fragment a test or a script put there.
    pageAddress: function() {
      return String(DFWEB.config.shareUrl || location.href.split(/[?#]/)[0]);
    },
    // The text goes with the page's address, so whoever gets it can come and play. How it went
    // is a "drummelfoss:shared" event ({via: 'share' or 'clipboard', ok}) the page can show.
    share: function(text) {
      var url = DFWEB.pageAddress();
      var done = function(via, ok) {
        DFWEB.emit('drummelfoss:shared', {via: via, ok: ok, text: text, url: url});
      };
      var toClipboard = function() {
        if (!navigator.clipboard || !navigator.clipboard.writeText) return done('clipboard', false);
        navigator.clipboard.writeText(text + ' ' + url).then(function() {
          done('clipboard', true);
        }, function(e) {
          console.warn('drummelfoss: cannot copy the share text: ' + e);
          done('clipboard', false);
        });
      };
      if (navigator.share) {
        navigator.share({text: text, url: url}).then(function() {
          done('share', true);
        }, function(e) {
          // The player closing the share sheet is an answer; only a refusal falls back.
          if (e && e.name === 'AbortError') done('share', false);
          else toClipboard();
        });
      } else {
        toClipboard();
      }
    },
    // The configured store page when it is a web address; '' otherwise.
    storePage: function() {
      var url = String(DFWEB.config.rateUrl || '');
      return /^https?:\/\//i.test(url) ? url : '';
    },
    openStorePage: function() {
      var url = DFWEB.storePage();
      if (!url) {
        console.info('drummelfoss: no store page configured for the rating call');
        return;
      }
      window.open(url, '_blank', 'noopener');
    },

    // --- saved store (library_df_storage.js) ---------------------------------------------
    mountStorage: function(dir) {
      return DFSTORE.open(dir);
    },
    storageState: function() {
      return DFSTORE.state();
    },
    takeOver: function() {
      DFSTORE.takeOver();
    },

    // --- Web Audio ------------------------------------------------------------------------
    audio: {
      ctx: null, musicGain: null, effectsGain: null, buffers: {}, track: null, effects: {},
      musicVolume: 1, effectsVolume: 1, unlocked: false, failed: {},
    },
    audioOpen: function() {
      var a = DFWEB.audio;
      var AC = typeof window != 'undefined' && (window.AudioContext || window.webkitAudioContext);
      if (!AC) return false;
      try {
        a.ctx = new AC();
        a.musicGain = a.ctx.createGain();
        a.effectsGain = a.ctx.createGain();
        a.musicGain.connect(a.ctx.destination);
        a.effectsGain.connect(a.ctx.destination);
      } catch (e) {
        console.warn('drummelfoss: no audio: ' + e);
        a.ctx = null;
        return false;
      }
      // Browsers keep audio suspended until the page gets a gesture.
      var events = ['pointerdown', 'pointerup', 'touchend', 'mousedown', 'keydown'];
      var unlock = function() {
        if (!a.ctx) return;
        a.ctx.resume().then(function() {
          if (!a.ctx || a.ctx.state !== 'running' || a.unlocked) return;
          a.unlocked = true;
          events.forEach(function(t) { window.removeEventListener(t, unlock, true); });
          DFWEB.emit('drummelfoss:audio', DFWEB.audioState());
        }).catch(function() {});
      };
      events.forEach(function(t) { window.addEventListener(t, unlock, true); });
      return true;
    },
    // Calls `use` with the decoded file once it is ready; never for one that fails.
    withBuffer: function(path, use) {
      var a = DFWEB.audio;
      // No path: the file is still on its way, and the sound is skipped as with sound off.
      if (!a.ctx || !path) return;
      var b = a.buffers[path];
      if (!b) {
        b = a.buffers[path] = {buffer: null, waiters: [], failed: false};
        var bytes;
        try {
          bytes = FS.readFile(path);
        } catch (e) {
          b.failed = true;
          console.warn('drummelfoss: no sound file ' + path);
          return;
        }
        var copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
        a.ctx.decodeAudioData(copy).then(function(buffer) {
          b.buffer = buffer;
          var w = b.waiters;
          b.waiters = [];
          w.forEach(function(f) { f(buffer); });
        }).catch(function(e) {
          b.failed = true;
          b.waiters = [];
          console.warn('drummelfoss: cannot decode ' + path + ': ' + e);
        });
      }
      if (b.failed) return;
      if (b.buffer) use(b.buffer);
      else if (use) b.waiters.push(use);
    },
    // Starts a playing record (track or effect) at its offset into the buffer.
    startVoice: function(v, gain) {
      var a = DFWEB.audio;
      var src = a.ctx.createBufferSource();
      src.buffer = v.buffer;
      src.loop = v.loop;
      src.connect(gain);
      var d = v.buffer.duration;
      var at = d > 0 ? (v.loop ? v.offset % d : Math.min(v.offset, d)) : 0;
      src.start(0, at);
      v.source = src;
      v.startedAt = a.ctx.currentTime - at;
      return src;
    },
    stopVoice: function(v) {
      if (!v.source) return;
      var a = DFWEB.audio;
      v.offset = Math.max(0, a.ctx.currentTime - v.startedAt);
      v.source.onended = null;
      try {
        v.source.stop();
      } catch (e) {
      }
      v.source.disconnect();
      v.source = null;
    },
    startTrack: function(t) {
      var a = DFWEB.audio;
      var src = DFWEB.startVoice(t, a.musicGain);
      src.onended = function() {
        if (a.track === t && t.source === src) t.source = null;
      };
    },
    audioState: function() {
      var a = DFWEB.audio;
      var t = a.track;
      var playing = 0;
      for (var id in a.effects) if (a.effects[id].source) playing++;
      return {
        available: !!a.ctx, state: a.ctx ? a.ctx.state : 'none', unlocked: a.unlocked,
        music: t ? {path: t.path, loop: t.loop, playing: !!t.source, paused: t.paused} : null,
        musicVolume: a.musicVolume, effectsVolume: a.effectsVolume, effectsPlaying: playing,
      };
    },
  },

  df_web_host_call__deps: ['$DFWEB'],
  df_web_host_call: function(method, text, kind) {
    DFWEB.hostCall(UTF8ToString(method), UTF8ToString(text), UTF8ToString(kind));
  },
  // The rating prompt's one question before it shows: with no store page to open it would
  // lead nowhere, so without one the answer is no.
  df_web_store_reachable__deps: ['$DFWEB'],
  df_web_store_reachable: function() {
    var online = typeof navigator == 'undefined' || navigator.onLine !== false;
    return online && DFWEB.storePage() ? 1 : 0;
  },
  df_web_now_ms: function() {
    return Date.now();
  },
  df_web_log: function(line) {
    console.log(UTF8ToString(line));
  },
  df_web_listen_page__deps: ['$DFWEB'],
  df_web_listen_page: function() {
    window.addEventListener('pagehide', function() { Module['_df_web_page_event'](0); });
    window.addEventListener('pageshow', function() {
      if (document.visibilityState === 'visible') Module['_df_web_page_event'](1);
    });
  },

  df_web_audio_open__deps: ['$DFWEB'],
  df_web_audio_open: function() {
    return DFWEB.audioOpen() ? 1 : 0;
  },
  df_web_audio_preload__deps: ['$DFWEB'],
  df_web_audio_preload: function(path) {
    DFWEB.withBuffer(UTF8ToString(path), null);
  },
  df_web_audio_play_music__deps: ['$DFWEB', 'df_web_audio_stop_music'],
  df_web_audio_play_music: function(path, loop) {
    var a = DFWEB.audio;
    if (!a.ctx) return;
    _df_web_audio_stop_music();
    var t = a.track = {path: UTF8ToString(path), loop: !!loop, buffer: null, source: null, offset: 0,
                       startedAt: 0, paused: false};
    DFWEB.withBuffer(t.path, function(buffer) {
      if (a.track !== t) return;
      t.buffer = buffer;
      if (!t.paused) DFWEB.startTrack(t);
    });
  },
  df_web_audio_stop_music__deps: ['$DFWEB'],
  df_web_audio_stop_music: function() {
    var a = DFWEB.audio;
    if (a.track) DFWEB.stopVoice(a.track);
    a.track = null;
  },
  df_web_audio_pause_music__deps: ['$DFWEB'],
  df_web_audio_pause_music: function() {
    var t = DFWEB.audio.track;
    if (!t || t.paused) return;
    t.paused = true;
    DFWEB.stopVoice(t);
  },
  df_web_audio_resume_music__deps: ['$DFWEB'],
  df_web_audio_resume_music: function() {
    var a = DFWEB.audio;
    var t = a.track;
    if (!t || !t.paused) return;
    t.paused = false;
    if (t.buffer) DFWEB.startTrack(t);
  },
  df_web_audio_music_volume__deps: ['$DFWEB'],
  df_web_audio_music_volume: function(v) {
    var a = DFWEB.audio;
    a.musicVolume = v;
    if (a.musicGain) a.musicGain.gain.value = v;
  },
  df_web_audio_play_effect__deps: ['$DFWEB'],
  df_web_audio_play_effect: function(path, id, loop) {
    var a = DFWEB.audio;
    if (!a.ctx) return;
    var e = a.effects[id] = {path: UTF8ToString(path), loop: !!loop, buffer: null, source: null, offset: 0,
                             startedAt: 0, paused: false};
    DFWEB.withBuffer(e.path, function(buffer) {
      if (a.effects[id] !== e) return;
      e.buffer = buffer;
      if (e.paused) return;
      var src = DFWEB.startVoice(e, a.effectsGain);
      src.onended = function() {
        if (a.effects[id] === e && e.source === src) delete a.effects[id];
      };
    });
  },
  df_web_audio_stop_effect__deps: ['$DFWEB'],
  df_web_audio_stop_effect: function(id) {
    var a = DFWEB.audio;
    var e = a.effects[id];
    if (!e) return;
    DFWEB.stopVoice(e);
    delete a.effects[id];
  },
  df_web_audio_pause_effects__deps: ['$DFWEB'],
  df_web_audio_pause_effects: function() {
    var a = DFWEB.audio;
    for (var id in a.effects) {
      var e = a.effects[id];
      if (e.paused) continue;
      e.paused = true;
      DFWEB.stopVoice(e);
    }
  },
  df_web_audio_resume_effects__deps: ['$DFWEB'],
  df_web_audio_resume_effects: function() {
    var a = DFWEB.audio;
    Object.keys(a.effects).forEach(function(id) {
      var e = a.effects[id];
      if (!e.paused) return;
      e.paused = false;
      if (!e.buffer) return;
      var src = DFWEB.startVoice(e, a.effectsGain);
      src.onended = function() {
        if (a.effects[id] === e && e.source === src) delete a.effects[id];
      };
    });
  },
  df_web_audio_effects_volume__deps: ['$DFWEB'],
  df_web_audio_effects_volume: function(v) {
    var a = DFWEB.audio;
    a.effectsVolume = v;
    if (a.effectsGain) a.effectsGain.gain.value = v;
  },
  df_web_audio_end__deps: ['$DFWEB', 'df_web_audio_stop_music', 'df_web_audio_stop_effect'],
  df_web_audio_end: function() {
    var a = DFWEB.audio;
    if (!a.ctx) return;
    _df_web_audio_stop_music();
    Object.keys(a.effects).forEach(function(id) { _df_web_audio_stop_effect(id); });
    a.ctx.close().catch(function() {});
    a.ctx = null;
  },
};

mergeInto(LibraryManager.library, LibraryDfWeb);
