// What the player sees of the saved progress: a note while it cannot be saved, and a cover
// while another tab has the game, with a button that brings it here.
'use strict';
(function () {
  const NOTES = {
    quota: "Progress can't be saved: the browser's storage is full",
    stalled: "Progress can't be saved: the browser's storage does not answer",
    failed: "Progress can't be saved: the browser's storage failed",
    none: "Progress can't be saved in this browser: it lasts until the page is closed",
    conflict: 'Progress was saved in another tab: reload the page to play on from there',
    late: 'Saved progress turned up after the game started: reload the page to play on from it',
  };
  const OTHER_TAB = 'The game is open in another tab';

  const note = document.createElement('div');
  note.id = 'storage-note';
  note.setAttribute('role', 'status');
  note.hidden = true;
  const cover = document.createElement('div');
  cover.id = 'storage-cover';
  cover.hidden = true;
  const message = document.createElement('div');
  message.textContent = OTHER_TAB;
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = 'Play here';
  cover.append(message, button);
  document.body.append(note, cover);

  const module = () => window.drummelfoss && window.drummelfoss.module;
  button.addEventListener('click', () => {
    const s = module() && module().dfWeb.storageState();
    // A tab that gave the game away has old progress in memory: it starts again from the saved one.
    if (!s || s.state === 'released') return location.reload();
    button.disabled = true;
    module().dfWeb.takeOver();
  });

  function noteFor(s) {
    if (s.state === 'error') return NOTES[s.reason] || NOTES.failed;
    if (s.state === 'unavailable') return NOTES[s.reason] || NOTES.failed;
    if (s.state === 'conflict') return s.reason === 'late' ? NOTES.late : NOTES.conflict;
    return '';
  }

  let released = false;
  window.addEventListener('drummelfoss:storage', (e) => {
    const s = e.detail;
    const text = noteFor(s);
    note.textContent = text;
    note.hidden = !text;
    const away = s.state === 'waiting' || s.state === 'taking-over' || s.state === 'released';
    cover.hidden = !away;
    button.disabled = s.state === 'taking-over';
    if (s.state === 'released' && !released) {
      released = true;
      // As if the page were hidden: a round pauses, and the player sees why.
      const m = module();
      if (m && m._df_web_page_event) m._df_web_page_event(0);
    }
  });
})();
