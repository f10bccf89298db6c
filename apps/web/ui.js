// What the page draws around the game: the "turn your phone" hint on a touch screen held
// landscape, the fullscreen control (and the F key), short notes such as "Copied", and the
// page shown once the game has ended, with a button that starts it again. page.js drives it
// through window.drummelfossUi; the game itself knows nothing of it.
'use strict';
window.drummelfossUi = (function () {
  const hint = document.getElementById('rotate-hint');
  const fullscreen = document.getElementById('fullscreen');
  const note = document.getElementById('note');
  const restart = document.getElementById('restart');

  // --- held landscape -------------------------------------------------------------------------
  // The game is a portrait column: on a phone held sideways it would be a sliver a finger
  // misses in, so a touch screen in landscape gets the hint instead and the game waits behind
  // it. A mouse or trackpad plays the column in a landscape window well.
  const touchFirst = matchMedia('(pointer: coarse)');
  const landscape = matchMedia('(orientation: landscape)');
  const turned = () => touchFirst.matches && landscape.matches;
  const turnListeners = [];
  function updateTurned() {
    const on = turned();
    if (hint.hidden === !on) return;
    hint.hidden = !on;
    turnListeners.slice().forEach((f) => f(on));
  }
  // Both the orientation query and a resize: a phone may report either first.
  landscape.addEventListener('change', updateTurned);
  touchFirst.addEventListener('change', updateTurned);
  window.addEventListener('resize', updateTurned);
  hint.hidden = !turned();

  // Resolves once the page is upright (at once when it already is): the frame and its art
  // set are chosen then, so they fit the screen the game is played on.
  function upright() {
    if (!turned()) return Promise.resolve();
    return new Promise((resolve) => {
      const f = (on) => {
        if (on) return;
        turnListeners.splice(turnListeners.indexOf(f), 1);
        resolve();
      };
      turnListeners.push(f);
    });
  }
  // `listener(on)` each time the page is turned to landscape (true) or back (false).
  function onTurned(listener) {
    turnListeners.push(listener);
  }

  // --- fullscreen -----------------------------------------------------------------------------
  const root = document.documentElement;
  const canFullscreen = !!(document.fullscreenEnabled || document.webkitFullscreenEnabled);
  const inFullscreen = () => !!(document.fullscreenElement || document.webkitFullscreenElement);
  function toggleFullscreen() {
    if (!canFullscreen) return;
    const p = inFullscreen() ? (document.exitFullscreen || document.webkitExitFullscreen).call(document)
                             : (root.requestFullscreen || root.webkitRequestFullscreen).call(root);
    // Refused (no gesture, a frame without the permission): the page stays as it is.
    if (p && p.catch) p.catch((e) => console.info('drummelfoss: fullscreen refused: ' + e));
  }
  fullscreen.addEventListener('click', () => {
    toggleFullscreen();
    fullscreen.blur();
  });
  window.addEventListener('keydown', (e) => {
    if ((e.key !== 'f' && e.key !== 'F') || e.repeat || e.ctrlKey || e.metaKey || e.altKey) return;
    e.preventDefault();
    toggleFullscreen();
  });
  const fullscreenChanged = () => fullscreen.classList.toggle('on', inFullscreen());
  document.addEventListener('fullscreenchange', fullscreenChanged);
  document.addEventListener('webkitfullscreenchange', fullscreenChanged);

  // The control sits beside the game's column, never over it: only where the window leaves
  // room at the side (a desktop window), and not while the game waits or has ended.
  const CONTROL_ROOM = 56;
  let column = null;
  let controlWanted = false;
  function placeControl() {
    const room = column ? window.innerWidth - (column.left + column.width) : 0;
    fullscreen.hidden = !(canFullscreen && controlWanted && room >= CONTROL_ROOM);
  }
  // Where the page put the game's canvas, in CSS pixels.
  function columnPlaced(rect) {
    column = rect;
    placeControl();
  }
  function showControls(on) {
    controlWanted = on;
    placeControl();
  }

  // --- notes ----------------------------------------------------------------------------------
  let noteTimer = 0;
  function showNote(text, ms = 1800) {
    note.textContent = text;
    note.classList.add('shown');
    clearTimeout(noteTimer);
    noteTimer = setTimeout(() => note.classList.remove('shown'), ms);
  }
  // The share sheet speaks for itself; a copy to the clipboard is silent unless the page says so.
  window.addEventListener('drummelfoss:shared', (e) => {
    if (e.detail.via !== 'clipboard') return;
    showNote(e.detail.ok ? 'Copied' : 'Cannot copy here');
  });

  // --- the end --------------------------------------------------------------------------------
  // The game has ended (Yes on the exit confirmation): the button loads the page again,
  // without a script it may have been started with, and the saved progress comes back with it.
  function ended() {
    showControls(false);
    restart.hidden = false;
    restart.focus();
  }
  restart.addEventListener('click', () => {
    const url = new URL(location.href);
    url.searchParams.delete('script');
    location.replace(url.href);
  });

  return {turned, upright, onTurned, columnPlaced, showControls, toggleFullscreen, showNote, ended};
})();
