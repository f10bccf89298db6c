// The saved store's folder kept in the browser's IndexedDB, owned by one tab at a time.
//
// Files live in Emscripten's in-memory file system; a sync copies the ones that changed since
// this tab last loaded or wrote them into IndexedDB, in one transaction that first checks that
// no other tab wrote since (a generation record beside the files). Records keep the layout
// Emscripten's IDBFS gave them (database named by the folder, store "FILE_DATA", path ->
// {timestamp, mode, contents}), so progress saved by earlier builds loads. A record that
// cannot be a file of the folder is skipped, reported and replaced by the next save; the
// store's own backup rules decide what a skipped copy costs.
//
// One tab owns the progress (the Web Locks API, else a lease record renewed in IndexedDB);
// another waits until it closes or hands over. Nothing here blocks the game: a storage that
// does not answer within timeoutMs counts as failed, and a failed sync is retried with
// back-off until it lands.

var LibraryDfStorage = {
  $DFSTORE__deps: ['$FS'],
  $DFSTORE: {
    FILES: 'FILE_DATA',
    // Keys that are not paths, so no file of the folder can take them.
    META: '#generation',
    LEASE: '#lease',
    NAME: 'drummelfoss-progress',  // the lock's and the channel's
    IDBFS_VERSION: 21,             // the version Emscripten's IDBFS created its databases at
    // Without an answer by then, a sync has stalled, and so has loading (which waits longer:
    // a tab that was just handed the game reads after the other tab's last sync).
    timeoutMs: 5000,
    loadTimeoutMs: 10000,
    takeOverMs: 3000,
    leaseMs: 6000,
    retryMs: [1000, 2000, 4000, 8000, 10000],
    maxFileBytes: 16777216,        // the store reads no larger file

    s: {
      dir: null, state: 'idle', available: false, owner: false, reason: '', error: '',
      requested: 0, completed: 0, generation: 0, persisted: null, damaged: [],
      id: '', db: null, known: {}, stale: {}, staleKeys: [], repair: false, inFlight: false, dirty: false, scheduled: false,
      retries: 0, retryTimer: 0, attempt: 0, conflict: false, handingOver: false, afterSync: [], roundSaved: false,
      askedPersist: false, release: null, channel: null, leaseTimer: 0, stop: null,
    },

    emit: function(type) {
      if (typeof window == 'undefined') return;
      window.dispatchEvent(new CustomEvent(type, {detail: DFSTORE.state()}));
    },
    changed: function() {
      DFSTORE.emit('drummelfoss:storage');
    },
    warn: function(text) {
      console.warn('drummelfoss: ' + text);
    },
    state: function() {
      var s = DFSTORE.s;
      return {state: s.state, available: s.available, owner: s.owner, reason: s.reason, error: s.error,
              requested: s.requested, completed: s.completed, generation: s.generation,
              persisted: s.persisted, damaged: s.damaged.slice()};
    },
    // state: 'loading', 'waiting' (another tab has the progress), 'taking-over', 'synced',
    // 'syncing', 'error' (retrying; reason 'quota', 'stalled' or 'failed'), 'unavailable'
    // (in memory only; reason 'none' or 'stalled'), 'released' (another tab took over) or
    // 'conflict' (another tab saved newer progress; this one no longer saves).
    set: function(state, reason, error) {
      var s = DFSTORE.s;
      s.state = state;
      s.reason = reason || '';
      s.error = error ? String(error && error.message ? error.name + ': ' + error.message : error) : '';
      DFSTORE.changed();
    },

    // Resolves with a value, or rejects with a 'Stalled' error after ms (timeoutMs).
    guarded: function(what, start, ms) {
      ms = ms || DFSTORE.timeoutMs;
      return new Promise(function(resolve, reject) {
        var done = false;
        var timer = setTimeout(function() {
          if (done) return;
          done = true;
          var e = new Error(what + ' had no answer in ' + ms + ' ms');
          e.name = 'Stalled';
          reject(e);
        }, ms);
        var finish = function(f) {
          return function(v) {
            if (done) return;
            done = true;
            clearTimeout(timer);
            f(v);
          };
        };
        try {
          start(finish(resolve), finish(reject));
        } catch (e) {
          finish(reject)(e);
        }
      });
    },
    reasonOf: function(e) {
      if (e && e.name === 'QuotaExceededError') return 'quota';
      if (e && e.name === 'Stalled') return 'stalled';
      return 'failed';
    },

    // --- the database ---------------------------------------------------------------------
    indexedDB: function() {
      // Merely reading the property throws in some sandboxed frames.
      try {
        return typeof indexedDB != 'undefined' ? indexedDB : null;
      } catch (e) {
        return null;
      }
    },
    // Opens the folder's database at whatever version it has, adding the file store when it
    // lacks one. onLate gets a database that opens only after the request was given up.
    openDb: function(onLate) {
      var s = DFSTORE.s;
      var idb = DFSTORE.indexedDB();
      var opened = new Promise(function(resolve, reject) {
        var upgrade = function(req) {
          var db = req.result;
          if (!db.objectStoreNames.contains(DFSTORE.FILES)) {
            db.createObjectStore(DFSTORE.FILES).createIndex('timestamp', 'timestamp', {unique: false});
          }
        };
        var open = function(version) {
          var req = version ? idb.open(s.dir, version) : idb.open(s.dir);
          req.onupgradeneeded = function() { upgrade(req); };
          req.onerror = function(e) {
            e.preventDefault();
            reject(req.error);
          };
          req.onsuccess = function() {
            var db = req.result;
            if (!db.objectStoreNames.contains(DFSTORE.FILES)) {
              var next = db.version + 1;
              db.close();
              return open(next);
            }
            if (db.version > DFSTORE.IDBFS_VERSION) {
              console.info('drummelfoss: the saved progress\'s database is at version ' + db.version +
                           ', read as it is');
            }
            // Another page upgrading the database: let it, and open again for the next sync.
            db.onversionchange = function() {
              db.close();
              if (s.db === db) s.db = null;
            };
            db.onclose = function() {
              if (s.db === db) s.db = null;
            };
            resolve(db);
          };
        };
        open(0);
      });
      return DFSTORE.guarded('opening IndexedDB', function(resolve, reject) {
        opened.then(resolve, reject);
      }, DFSTORE.loadTimeoutMs).catch(function(e) {
        opened.then(function(db) {
          if (onLate) onLate(db);
          else db.close();
        }, function() {});
        throw e;
      });
    },
    // Every record of the file store, as [key, value] pairs: two requests whatever their
    // number, so that a page busy between its tasks still loads well within timeoutMs.
    readRecords: function(db) {
      return DFSTORE.guarded('reading IndexedDB', function(resolve, reject) {
        var tx = db.transaction([DFSTORE.FILES], 'readonly');
        var store = tx.objectStore(DFSTORE.FILES);
        var keys = store.getAllKeys();
        var values = store.getAll();
        tx.oncomplete = function() {
          var k = keys.result || [], v = values.result || [];
          resolve(k.map(function(key, i) { return [key, v[i]]; }));
        };
        tx.onabort = function() { reject(tx.error || new Error('reading IndexedDB was aborted')); };
      }, DFSTORE.loadTimeoutMs);
    },
    generationOf: function(meta) {
      if (meta && typeof meta.generation == 'number' && isFinite(meta.generation) && meta.generation >= 0) {
        return {generation: meta.generation, writer: typeof meta.writer == 'string' ? meta.writer : ''};
      }
      return {generation: 0, writer: ''};
    },

    // --- loading --------------------------------------------------------------------------
    // Why a record cannot be a file or folder of the store's folder, or '' when it can.
    damageOf: function(key, v, dirs) {
      var s = DFSTORE.s;
      if (typeof key != 'string' || key.indexOf(s.dir + '/') !== 0 || /\/\.{0,2}$|\/\.{1,2}\/|\/\//.test(key))
        return 'not a path in ' + s.dir;
      if (!v || typeof v != 'object') return 'not a record';
      if (typeof v.mode != 'number') return 'no mode';
      var parent = key.substring(0, key.lastIndexOf('/'));
      if (parent !== s.dir && !dirs[parent]) return 'its folder ' + parent + ' is missing';
      if (FS.isDir(v.mode)) return '';
      if (!FS.isFile(v.mode)) return 'mode ' + v.mode.toString(8) + ' is not a file or folder';
      var c = v.contents;
      if (!(c instanceof ArrayBuffer) && !ArrayBuffer.isView(c)) return 'no contents';
      if (c.byteLength > DFSTORE.maxFileBytes) return 'larger than ' + DFSTORE.maxFileBytes + ' bytes';
      return '';
    },
    bytesOf: function(c) {
      if (c instanceof ArrayBuffer) return new Uint8Array(c.slice(0));
      return new Uint8Array(c.buffer.slice(c.byteOffset, c.byteOffset + c.byteLength));
    },
    // Puts the records into the folder; the ones it skips, and any whose timestamp is not a
    // date, are replaced or removed by the next sync.
    load: function(records) {
      var s = DFSTORE.s;
      var meta = null;
      var dirs = {};
      records.forEach(function(r) {
        if (typeof r[0] == 'string' && r[1] && typeof r[1] == 'object' && typeof r[1].mode == 'number' &&
            FS.isDir(r[1].mode))
          dirs[r[0]] = true;
      });
      // A folder counts only when its own folder is there too.
      Object.keys(dirs).sort().forEach(function(d) {
        var parent = d.substring(0, d.lastIndexOf('/'));
        if (parent !== s.dir && !dirs[parent]) delete dirs[d];
      });
      var files = [];
      records.forEach(function(r) {
        var key = r[0], v = r[1];
        if (key === DFSTORE.META) return void (meta = v);
        if (key === DFSTORE.LEASE) return;
        var why = DFSTORE.damageOf(key, v, dirs);
        if (!why && !(v.timestamp instanceof Date && isFinite(v.timestamp.getTime()))) {
          // What the file holds is intact; only the record is rewritten.
          DFSTORE.note(key, 'its timestamp is not a date; kept and rewritten');
          DFSTORE.markStale(key);
        }
        if (why) {
          DFSTORE.note(key, why + '; skipped');
          DFSTORE.markStale(key);
          return;
        }
        files.push([key, v]);
      });
      files.sort(function(a, b) { return a[0] < b[0] ? -1 : 1; });
      files.forEach(function(f) {
        var key = f[0], v = f[1];
        try {
          if (FS.isDir(v.mode)) {
            FS.mkdirTree(key);
            s.known[key] = 'dir';
          } else {
            var bytes = DFSTORE.bytesOf(v.contents);
            FS.writeFile(key, bytes);
            s.known[key] = bytes;
          }
        } catch (e) {
          DFSTORE.note(key, 'cannot be made: ' + e + '; skipped');
          DFSTORE.markStale(key);
        }
      });
      if (meta !== null && DFSTORE.generationOf(meta).generation === 0 && !(meta && meta.generation === 0)) {
        DFSTORE.note(DFSTORE.META, 'not a generation record; rewritten');
        s.repair = true;
      }
      s.generation = DFSTORE.generationOf(meta).generation;
    },
    // A record the next sync replaces or removes; keys may be any IndexedDB key.
    markStale: function(key) {
      var s = DFSTORE.s;
      s.repair = true;
      s.staleKeys.push(key);
      if (typeof key == 'string') s.stale[key] = true;
    },
    note: function(key, why) {
      var s = DFSTORE.s;
      s.damaged.push({key: String(key), why: why});
      DFSTORE.warn('saved record ' + String(key) + ': ' + why);
    },

    // Mounts the folder: waits until this tab owns the progress, then fills the folder from
    // IndexedDB. Resolves either way: without a working IndexedDB the folder lives as long as
    // the page.
    open: function(dir) {
      var s = DFSTORE.s;
      s.dir = dir;
      s.id = Date.now().toString(36) + '-' + Math.random().toString(36).slice(2);
      try {
        FS.mkdir(dir);
      } catch (e) {
      }
      if (!DFSTORE.indexedDB()) {
        DFSTORE.set('unavailable', 'none', 'no IndexedDB');
        DFSTORE.warn('no IndexedDB, progress lasts only as long as the page');
        return Promise.resolve(false);
      }
      DFSTORE.set('loading');
      var late = function(db) {
        // Storage answered after the game started on an empty folder: saving goes on only
        // over nothing, never over progress the game did not load.
        DFSTORE.readRecords(db).then(function(records) {
          var any = records.some(function(r) { return r[0] !== DFSTORE.LEASE; });
          s.db = db;
          if (any) {
            s.conflict = true;
            DFSTORE.set('conflict', 'late', 'saved progress appeared after the game started');
            return;
          }
          s.available = true;
          DFSTORE.set('syncing');
          s.dirty = true;
          DFSTORE.runSync();
        }).catch(function(e) {
          db.close();
          DFSTORE.warn('IndexedDB answered late but cannot be read: ' + e);
        });
      };
      return DFSTORE.own().then(function() {
        return s.db ? s.db : DFSTORE.openDb(late);
      }).then(function(db) {
        s.db = db;
        return DFSTORE.readRecords(db).catch(function(e) {
          if (e.name !== 'Stalled') throw e;
          // Once more on a connection of its own: a read queued behind the last tab's final
          // sync, or on a connection that went bad, gets a fresh start.
          DFSTORE.warn(e.message + '; reading again');
          db.close();
          s.db = null;
          return DFSTORE.openDb(late).then(function(again) {
            s.db = again;
            return DFSTORE.readRecords(again);
          });
        });
      }).then(function(records) {
        DFSTORE.load(records);
        s.available = true;
        // Handed over while loading: the folder is filled, but this tab no longer saves.
        if (!s.owner) return true;
        DFSTORE.set('synced');
        // Damage found is repaired at once rather than at the game's next save.
        if (s.repair) DFSTORE.requestSync(false);
        return true;
      }).catch(function(e) {
        var reason = DFSTORE.reasonOf(e);
        DFSTORE.set('unavailable', reason === 'stalled' ? 'stalled' : 'failed', e);
        DFSTORE.warn('cannot read the saved progress from IndexedDB, it lasts only as long as the page: ' + e);
        return false;
      });
    },

    // --- one tab owns the progress ------------------------------------------------------------
    own: function() {
      var s = DFSTORE.s;
      var channel = null;
      try {
        channel = typeof BroadcastChannel != 'undefined' ? new BroadcastChannel(DFSTORE.NAME) : null;
      } catch (e) {
      }
      s.channel = channel;
      if (channel) {
        channel.onmessage = function(e) {
          var m = e.data || {};
          if (m.from === s.id) return;
          if (m.type === 'take-over' && s.owner) {
            // Answered at once, so that the other tab waits for this one's last sync rather
            // than taking the lock from it.
            channel.postMessage({type: 'handing-over', from: s.id});
            DFSTORE.handOver();
          } else if (m.type === 'handing-over') {
            s.handingOver = true;
          }
        };
      }
      var locks = typeof navigator != 'undefined' && navigator.locks && navigator.locks.request ? navigator.locks
                                                                                               : null;
      return locks ? DFSTORE.ownByLock(locks) : DFSTORE.ownByLease();
    },
    ownByLock: function(locks) {
      var s = DFSTORE.s;
      return new Promise(function(resolve) {
        var queued = typeof AbortController != 'undefined' ? new AbortController() : null;
        var granted = function(lock) {
          if (!lock || s.owner || s.state === 'released') return null;
          s.owner = true;
          if (queued) queued.abort();
          resolve();
          return new Promise(function(release) { s.release = release; });
        };
        var lost = function(e) {
          if (e && e.name === 'AbortError' && s.owner) DFSTORE.lose('the progress was taken over by another tab');
        };
        locks.request(DFSTORE.NAME, {ifAvailable: true}, function(lock) {
          if (lock) return granted(lock);
          DFSTORE.set('waiting');
          var options = queued ? {signal: queued.signal} : {};
          locks.request(DFSTORE.NAME, options, granted).catch(lost);
          return null;
        }).catch(lost);
        s.stop = function() {
          // Asked to take over: the owner hands over at once, or has it taken from it.
          setTimeout(function() {
            if (s.owner || s.handingOver) return;
            if (queued) queued.abort();
            locks.request(DFSTORE.NAME, {steal: true}, granted).catch(lost);
          }, DFSTORE.takeOverMs);
        };
      });
    },
    // Without Web Locks: a lease record that the owner renews; a lease not renewed in leaseMs
    // is free.
    ownByLease: function() {
      var s = DFSTORE.s;
      return DFSTORE.openDb(null).then(function(db) {
        s.db = db;
        return new Promise(function(resolve) {
          var force = false;
          var attempt = function() {
            DFSTORE.lease(force ? 'steal' : 'take').then(function(ok) {
              if (ok) {
                s.owner = true;
                s.leaseTimer = setInterval(DFSTORE.renewLease, DFSTORE.leaseMs / 3);
                return resolve();
              }
              if (s.state !== 'waiting' && s.state !== 'taking-over') DFSTORE.set('waiting');
              setTimeout(attempt, DFSTORE.leaseMs / 3);
            }, function() {
              setTimeout(attempt, DFSTORE.leaseMs / 3);
            });
          };
          s.stop = function() {
            setTimeout(function() { force = !s.handingOver; }, DFSTORE.takeOverMs);
          };
          attempt();
        });
      });
    },
    // One transaction on the lease: 'take' when free or ours, 'steal', 'renew' while ours,
    // 'drop' to give it up. Resolves whether this tab holds it afterwards.
    lease: function(how) {
      var s = DFSTORE.s;
      if (!s.db) return Promise.reject(new Error('no database'));
      var db = s.db;
      return DFSTORE.guarded('the lease', function(resolve, reject) {
        var tx = db.transaction([DFSTORE.FILES], 'readwrite');
        var store = tx.objectStore(DFSTORE.FILES);
        var held = false;
        var req = store.get(DFSTORE.LEASE);
        req.onsuccess = function() {
          var l = req.result;
          var now = Date.now();
          var ours = l && l.owner === s.id;
          var free = !l || typeof l.until != 'number' || !(l.until > now) || l.until > now + 10 * DFSTORE.leaseMs;
          if (how === 'drop') {
            if (ours) store.delete(DFSTORE.LEASE);
            return;
          }
          if (how === 'steal' || ours || (how === 'take' && free)) {
            store.put({owner: s.id, until: now + DFSTORE.leaseMs}, DFSTORE.LEASE);
            held = true;
          }
        };
        tx.oncomplete = function() { resolve(held); };
        tx.onabort = function() { reject(tx.error || new Error('the lease was aborted')); };
      });
    },
    renewLease: function() {
      var s = DFSTORE.s;
      if (!s.owner || !s.db) return;
      DFSTORE.lease('renew').then(function(held) {
        if (!held) DFSTORE.lose('the progress was taken over by another tab');
      }, function() {});
    },
    // From the waiting tab: asks the owner to hand over.
    takeOver: function() {
      var s = DFSTORE.s;
      if (s.owner || s.state !== 'waiting') return;
      DFSTORE.set('taking-over');
      if (s.channel) s.channel.postMessage({type: 'take-over', from: s.id});
      if (s.stop) s.stop();
    },
    // The owner, asked to hand over: saves what it has, then lets go.
    handOver: function() {
      var s = DFSTORE.s;
      if (!s.owner) return;
      var letGo = function() {
        if (!s.owner) return;
        s.owner = false;
        clearInterval(s.leaseTimer);
        DFSTORE.set('released');
        var release = s.release;
        s.release = null;
        if (release) return release();
        DFSTORE.lease('drop').catch(function() {});
      };
      s.afterSync.push(letGo);
      if (!s.inFlight) {
        if (s.available && s.dirty) DFSTORE.runSync();
        else DFSTORE.flushWaiters();
      }
      // A sync that cannot land does not keep the other tab waiting.
      setTimeout(letGo, DFSTORE.timeoutMs);
    },
    // Ownership taken by force: nothing more is written.
    lose: function(why) {
      var s = DFSTORE.s;
      if (!s.owner) return;
      s.owner = false;
      clearInterval(s.leaseTimer);
      DFSTORE.warn(why);
      DFSTORE.set('released');
    },
    flushWaiters: function() {
      var w = DFSTORE.s.afterSync;
      DFSTORE.s.afterSync = [];
      w.forEach(function(f) { f(); });
    },

    // --- syncing --------------------------------------------------------------------------------
    requestSync: function(now) {
      var s = DFSTORE.s;
      s.requested++;
      s.dirty = true;
      if (now) {
        DFSTORE.runSync();
      } else if (!s.scheduled) {
        // After the current call into the program: a whole flush goes in one transaction.
        s.scheduled = true;
        Promise.resolve().then(function() {
          s.scheduled = false;
          DFSTORE.runSync();
        });
      }
    },
    // What differs between the folder and what this tab last loaded or wrote.
    changes: function() {
      var s = DFSTORE.s;
      var now = {};
      var walk = function(path) {
        FS.readdir(path).forEach(function(name) {
          if (name === '.' || name === '..') return;
          var p = path + '/' + name;
          var st = FS.stat(p);
          if (FS.isDir(st.mode)) {
            now[p] = {mode: st.mode, timestamp: st.mtime};
            walk(p);
          } else if (FS.isFile(st.mode)) {
            now[p] = {mode: st.mode, timestamp: st.mtime, contents: FS.readFile(p)};
          }
        });
      };
      walk(s.dir);
      var puts = [], dels = [];
      var same = function(a, b) {
        if (a === 'dir' || b === 'dir') return a === b;
        if (!a || !b || a.length !== b.length) return false;
        for (var i = 0; i < a.length; ++i)
          if (a[i] !== b[i]) return false;
        return true;
      };
      Object.keys(now).sort().forEach(function(p) {
        var e = now[p];
        var mine = e.contents ? e.contents : 'dir';
        if (s.stale[p] || !same(mine, s.known[p])) puts.push([p, e]);
      });
      Object.keys(s.known).forEach(function(p) {
        if (!now[p]) dels.push(p);
      });
      // Deepest first, so a folder goes after what it held.
      dels.sort().reverse();
      s.staleKeys.forEach(function(k) {
        if (typeof k != 'string' || (!now[k] && dels.indexOf(k) < 0)) dels.push(k);
      });
      return {puts: puts, dels: dels, now: now};
    },
    runSync: function() {
      var s = DFSTORE.s;
      if (!s.available || !s.owner || s.conflict || s.inFlight || !s.dirty) return;
      clearTimeout(s.retryTimer);
      s.retryTimer = 0;
      if (!s.db) {
        // The connection closed (another page upgraded, or the browser dropped it): open again.
        s.inFlight = true;
        DFSTORE.openDb(null).then(function(db) {
          s.inFlight = false;
          s.db = db;
          DFSTORE.runSync();
        }, function(e) {
          s.inFlight = false;
          DFSTORE.failed(e);
        });
        return;
      }
      s.dirty = false;
      s.inFlight = true;
      DFSTORE.set('syncing');
      var upTo = s.requested;
      var c;
      try {
        c = DFSTORE.changes();
      } catch (e) {
        s.inFlight = false;
        return DFSTORE.failed(e);
      }
      var db = s.db;
      var conflict = '';
      var written = 0;
      var useLease = !s.release;
      var tx = null;
      var attempt = ++s.attempt;
      DFSTORE.guarded('saving to IndexedDB', function(resolve, reject) {
        tx = db.transaction([DFSTORE.FILES], 'readwrite');
        var store = tx.objectStore(DFSTORE.FILES);
        var metaReq = store.get(DFSTORE.META);
        var leaseReq = useLease ? store.get(DFSTORE.LEASE) : null;
        metaReq.onsuccess = function() {
          var stored = DFSTORE.generationOf(metaReq.result);
          // A later write of this tab's own (one given up as stalled that landed after all) is
          // no conflict.
          if (stored.generation !== s.generation && stored.writer !== s.id) {
            conflict = 'another tab saved generation ' + stored.generation + ' over this tab\'s ' + s.generation;
            return tx.abort();
          }
          if (leaseReq && !(leaseReq.result && leaseReq.result.owner === s.id)) {
            conflict = 'another tab holds the progress';
            return tx.abort();
          }
          c.puts.forEach(function(p) {
            var e = p[1];
            var rec = {timestamp: e.timestamp, mode: e.mode};
            if (e.contents) rec.contents = e.contents;
            store.put(rec, p[0]);
          });
          c.dels.forEach(function(p) { store.delete(p); });
          written = Math.max(stored.generation, s.generation) + 1;
          store.put({generation: written, writer: s.id}, DFSTORE.META);
        };
        tx.oncomplete = function() { resolve(); };
        tx.onabort = function() { reject(tx.error || new Error(conflict || 'saving was aborted')); };
      }).then(function() {
        if (attempt !== s.attempt) return;
        s.inFlight = false;
        s.generation = written;
        s.known = {};
        Object.keys(c.now).forEach(function(p) { s.known[p] = c.now[p].contents || 'dir'; });
        s.stale = {};
        s.staleKeys = [];
        s.repair = false;
        s.completed = upTo;
        s.retries = 0;
        if (s.dirty && s.owner) return DFSTORE.runSync();
        DFSTORE.set('synced');
        DFSTORE.emit('drummelfoss:synced');
        DFSTORE.askPersist();
        DFSTORE.flushWaiters();
      }, function(e) {
        if (attempt !== s.attempt) return;
        s.inFlight = false;
        s.dirty = true;
        if (conflict) {
          s.conflict = true;
          DFSTORE.warn('not saved: ' + conflict);
          DFSTORE.set('conflict', 'newer', conflict);
          return DFSTORE.flushWaiters();
        }
        if (e && e.name === 'Stalled' && tx) {
          try {
            tx.abort();
          } catch (x) {
          }
        }
        if (e && e.name === 'InvalidStateError') s.db = null;
        DFSTORE.failed(e);
      });
    },
    failed: function(e) {
      var s = DFSTORE.s;
      s.dirty = true;
      var delay = DFSTORE.retryMs[Math.min(s.retries, DFSTORE.retryMs.length - 1)];
      s.retries++;
      DFSTORE.warn('saving to IndexedDB failed, trying again in ' + delay / 1000 + ' s: ' + e);
      DFSTORE.set('error', DFSTORE.reasonOf(e), e);
      DFSTORE.flushWaiters();
      clearTimeout(s.retryTimer);
      s.retryTimer = setTimeout(DFSTORE.runSync, delay);
    },
    // The round's end, once saved, is when the browser is asked to keep the progress for good.
    roundSaved: function() {
      DFSTORE.s.roundSaved = true;
      if (DFSTORE.s.state === 'synced') DFSTORE.askPersist();
    },
    askPersist: function() {
      var s = DFSTORE.s;
      if (!s.roundSaved || s.askedPersist || s.dirty || s.inFlight) return;
      s.askedPersist = true;
      var st = typeof navigator != 'undefined' ? navigator.storage : null;
      if (!st || !st.persist) {
        s.persisted = 'unsupported';
        return DFSTORE.changed();
      }
      st.persist().then(function(granted) {
        s.persisted = !!granted;
        DFSTORE.changed();
      }, function(e) {
        s.persisted = false;
        DFSTORE.warn('the browser would not say whether it keeps the progress: ' + e);
        DFSTORE.changed();
      });
    },
  },

  df_web_storage_request_sync__deps: ['$DFSTORE'],
  df_web_storage_request_sync: function(now) {
    DFSTORE.requestSync(now);
  },
  df_web_storage_round_saved__deps: ['$DFSTORE'],
  df_web_storage_round_saved: function() {
    DFSTORE.roundSaved();
  },
};

mergeInto(LibraryManager.library, LibraryDfStorage);
