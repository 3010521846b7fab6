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

  // `how`: { again: its label, or null for none; back: offer the way back to
  // the game; reset: offer the reset }.
  function Show(text, errors, how) {
    endedText.textContent = text;
    endedError.textContent = errors;
    endedError.hidden = errors === '';
    again.hidden = !how.again;
    if (how.again) again.textContent = how.again;
    back.hidden = !how.back;
    confirmBox.hidden = true;
    ask.hidden = false;
    offer.hidden = !how.reset;
    ended.hidden = false;
    TumbarokControls.OfferKeys();
    (again.hidden ? back : again).focus();
  }

  function Hide() {
    ended.hidden = true;
  }

  return { Show, Hide, onAgain: (f) => again.addEventListener('click', f), onBack: (f) => back.addEventListener('click', f) };
})();
