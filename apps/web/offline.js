// Offline play: once the menu is up and the art set is all in, registers the service worker
// (sw.js) and has it keep this build and the art set this device plays with
// (window.drummelfoss.files), in the background. Looks for a newer build when the page comes
// back into view, at most once an hour; a newer one is installed beside this one and runs from
// the next launch. window.drummelfoss.offline tells how far it is:
//   {state: 'off' | 'unsupported' | 'registering' | 'caching' | 'ready' | 'failed', build, error}
'use strict';
(function () {
  const api = window.drummelfoss;
  const meta = document.querySelector('meta[name="drummelfoss-build"]');
  const offline = (api.offline = {state: 'off', build: meta ? meta.content : '', error: ''});
  const UPDATE_EVERY_MS = 3600 * 1000;
  let lastCheck = Date.now();

  function set(state, error) {
    offline.state = state;
    offline.error = error || '';
    window.dispatchEvent(new CustomEvent('drummelfoss:offline', {detail: {state, error: offline.error}}));
  }

  // Sends the active worker a message; resolves with its answer.
  function ask(worker, message) {
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = (e) => resolve(e.data);
      worker.postMessage(message, [channel.port2]);
    });
  }

  async function start() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return set('unsupported');
    set('registering');
    try {
      // A page the worker already answers has its registration. Registering again would only
      // queue behind the browser's own update check after the navigation, which Chromium holds
      // for up to a minute while the game runs, and the copy would wait as long.
      if (!navigator.serviceWorker.controller) await navigator.serviceWorker.register('sw.js');
      const registration = await navigator.serviceWorker.ready;
      set('caching');
      const files = Array.isArray(api.files) ? api.files.filter((f) => typeof f === 'string') : [];
      const answer = await ask(registration.active, {type: 'keep', build: offline.build, set: api.artSet, files});
      if (answer.ok) return set('ready');
      // This page came from the network past an offline copy of another build: the host has a
      // newer one, which then installs for the next launch.
      if (answer.build !== offline.build) registration.update().catch(() => {});
      set('failed', answer.error);
    } catch (e) {
      set('failed', e && e.message ? e.message : String(e));
    }
  }

  document.addEventListener('visibilitychange', () => {
    if (!('serviceWorker' in navigator) || document.visibilityState !== 'visible') return;
    if (Date.now() - lastCheck < UPDATE_EVERY_MS) return;
    lastCheck = Date.now();
    navigator.serviceWorker.getRegistration().then((r) => r && r.update()).catch(() => {});
  });

  // Once the menu is up and the page has all its files: the worker then finds them in the
  // browser's HTTP cache and takes nothing from a network the game still needs.
  const due = () => api.timings.firstMenuFrame && api.timings.assets;
  const startWhenDue = () => {
    if (!due()) return;
    window.removeEventListener('drummelfoss:first-menu-frame', startWhenDue);
    window.removeEventListener('drummelfoss:assets', startWhenDue);
    start();
  };
  window.addEventListener('drummelfoss:first-menu-frame', startWhenDue);
  window.addEventListener('drummelfoss:assets', startWhenDue);
  startWhenDue();
})();
