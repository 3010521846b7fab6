// SPDX-License-Identifier: GPL-2.0-or-later
// "Reset the stored files…" in the bar, at any time: a stored language the
// programs have no texts for leaves screens without a word and no way out,
// so the way back cannot wait for a program to stop. It asks first.
'use strict';

(function () {
  const button = document.getElementById('reset-stored');
  const dialog = document.getElementById('reset-dialog');
  const note = document.getElementById('reset-dialog-note');
  if (!button || !dialog || typeof dialog.showModal !== 'function') return;
  button.hidden = false;
  button.addEventListener('click', () => {
    note.textContent = '';
    dialog.showModal();
    document.getElementById('reset-dialog-no').focus();
  });
  document.getElementById('reset-dialog-no').addEventListener('click', () => dialog.close());
  // The page starts afresh: a run still going would save its own copy later.
  document.getElementById('reset-dialog-yes').addEventListener('click', () => {
    TumbarokStorage.Reset().then(() => location.reload(), (error) => {
      note.textContent = 'The stored files could not be reset (' + (error && error.message || error) + ').';
    });
  });
  dialog.addEventListener('close', () => {
    const canvas = document.getElementById('screen');
    if (document.getElementById('ended').hidden) canvas.focus({ preventScroll: true });
  });
})();
