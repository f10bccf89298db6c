// What the page draws around the game: short notes such as "Copied", and the page shown
// once the game has ended, with a button that starts it again. page.js drives it
// through window.drummelfossUi; the game itself knows nothing of it.
'use strict';
window.drummelfossUi = (function () {
  const note = document.getElementById('note');
  const restart = document.getElementById('restart');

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
    restart.hidden = false;
    restart.focus();
  }
  restart.addEventListener('click', () => {
    const url = new URL(location.href);
    url.searchParams.delete('script');
    location.replace(url.href);
  });

  return {showNote, ended};
})();
