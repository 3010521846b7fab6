// SPDX-License-Identifier: GPL-2.0-or-later
// The box under the picture when a run has ended: what ended and how, the
// program's error lines, starting again or going back to the game, and after
// a runtime error the offer to reset the stored files.
'use strict';

window.TumbarokEndBox = (function () {
  const ended = document.getElementById('ended');
  const endedText = document.getElementById('ended-text');
  const endedError = document.getElementById('ended-error');
  const again = document.getElementById('again');
  const back = document.getElementById('back');

  const offer = document.createElement('div');
  offer.id = 'reset-offer';
  offer.hidden = true;
  offer.innerHTML =
    '<p><button id="reset-ask" type="button">Reset the stored files…</button></p>' +
    '<div id="reset-confirm" hidden>' +
    '<p>This sets the language and all four score lists back to the defaults, for every tab of the game.</p>' +
    '<p><button id="reset-yes" type="button">Reset them</button> ' +
    '<button id="reset-no" type="button">Keep them</button></p></div>';
  ended.appendChild(offer);
  const ask = offer.querySelector('#reset-ask');
  const confirmBox = offer.querySelector('#reset-confirm');
  ask.addEventListener('click', () => {
    ask.hidden = true;
    confirmBox.hidden = false;
    offer.querySelector('#reset-no').focus();
  });
  offer.querySelector('#reset-no').addEventListener('click', () => {
    confirmBox.hidden = true;
    ask.hidden = false;
    ask.focus();
  });
  offer.querySelector('#reset-yes').addEventListener('click', () => {
    TumbarokStorage.Reset().then(() => {
      offer.hidden = true;
      again.click();
    }, (error) => {
      TumbarokStorage.Say('The stored files could not be reset (' + (error && error.message || error) + ').');
    });
  });

  // A save the storage refused is a lack of room, most likely: the
  // recordings are what can go without losing a list.
  const free = document.createElement('div');
  free.id = 'free-offer';
  free.hidden = true;
  free.innerHTML =
    '<p><button id="free-ask" type="button">Free space: remove the stored recordings…</button></p>' +
    '<div id="free-confirm" hidden><p id="free-what"></p>' +
    '<p><button id="free-yes" type="button">Remove them</button> ' +
    '<button id="free-no" type="button">Keep them</button></p></div>';
  ended.appendChild(free);
  const freeAsk = free.querySelector('#free-ask');
  const freeConfirm = free.querySelector('#free-confirm');
  freeAsk.addEventListener('click', () => {
    const names = TumbarokStorage.Recordings();
    free.querySelector('#free-what').textContent = 'This removes the ' + names.length + ' recorded game' +
      (names.length === 1 ? '' : 's') + ' the page keeps (' + names.join(', ') + '); the score lists and the ' +
      'language stay.';
    freeAsk.hidden = true;
    freeConfirm.hidden = false;
    free.querySelector('#free-no').focus();
  });
  free.querySelector('#free-no').addEventListener('click', () => {
    freeConfirm.hidden = true;
    freeAsk.hidden = false;
    freeAsk.focus();
  });
  free.querySelector('#free-yes').addEventListener('click', () => {
    TumbarokStorage.RemoveRecordings().then(() => {
      free.hidden = true;
      again.click();
    }, (error) => {
      TumbarokStorage.Say('The stored recordings could not be removed (' + (error && error.message || error) + ').');
    });
  });

  // `how`: { again: its label, or null for none; back: offer the way back to
  // the game; reset: offer the reset; free: offer to remove the recordings
  // instead }.
  function Show(text, errors, how) {
    endedText.textContent = text;
    endedError.textContent = errors;
    endedError.hidden = errors === '';
    again.hidden = !how.again;
    if (how.again) again.textContent = how.again;
    back.hidden = !how.back;
    confirmBox.hidden = true;
    ask.hidden = false;
    offer.hidden = !how.reset || !!how.free;
    freeConfirm.hidden = true;
    freeAsk.hidden = false;
    free.hidden = !how.free;
    ended.hidden = false;
    TumbarokControls.OfferKeys();
    (again.hidden ? back : again).focus();
  }

  function Hide() {
    ended.hidden = true;
  }

  return { Show, Hide, onAgain: (f) => again.addEventListener('click', f), onBack: (f) => back.addEventListener('click', f) };
})();
