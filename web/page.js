// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the two programs: which program, its runs one after the
// other, the keyboard, and what a run's end shows. The host's side of a run
// is platform/hosts/browser/ (run.js, picture.js, speaker.js, storage.js);
// the on-screen keys are controls.js's, watching replay.js's, the end box
// end_box.js's.
'use strict';

(function () {
  const { DivergedStatus } = window.TumbarokShared;
  const canvas = document.getElementById('screen');
  const Controls = window.TumbarokControls;
  const Replay = window.TumbarokReplay;
  const EndBox = window.TumbarokEndBox;
  const ScreenText = window.TumbarokScreenText;  // the screen's text for screen readers

  const program = new URLSearchParams(location.search).has('tmbclean') ? 'tmbclean' : 'tumbgame';
  const programTitle = { tumbgame: 'Tumbarok', tmbclean: 'The score-list reset tool' }[program];
  document.getElementById(program === 'tmbclean' ? 'clean-link' : 'game-link').hidden = true;
  if (program === 'tmbclean') document.title = 'Tumbarok: reset a score list';

  let run = null;

  function SendKey(number) {
    TumbarokSpeaker.Start(); // the first key is the gesture the browser wants for sound
    TumbarokRun.SendKey(run, number);
  }
  Controls.send = SendKey;

  window.addEventListener('keydown', (e) => {
    if (!run || run.finished) return;
    if (e.target !== canvas && e.target !== document.body) return; // a link or button has it
    if (e.key !== 'Unidentified' && e.key !== 'Process') Controls.SetTouchMode(false);
    if (e.key === 'Tab' && e.shiftKey && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      Controls.LeavePicture();
      return;
    }
    const number = Controls.KeyNumber(e);
    if (number === null && !Controls.KeptFromBrowser.has(e.key)) return;
    e.preventDefault();
    if (number === null) TumbarokSpeaker.Start();
    else SendKey(number);
  }, true);

  function Ended(host, status) {
    TumbarokStorage.Ended();
    const watching = host.watching;
    // The viewer stopped the replay, or saw its end: back to the game.
    if (watching && status === 0) return setTimeout(Replay.BackToGame, 0); // once this run has unwound
    if (watching && status !== DivergedStatus && watching === Replay.watching) Replay.Broken();
    const text = !watching ? (status === 0 ? programTitle + ' has ended.'
      : programTitle + ' stopped with status ' + status + '.')
      : status === DivergedStatus ? 'The replay left the recorded game.' : 'This recording cannot be watched.';
    EndBox.Show(text, host.errorLines.join('\n'), {
      again: !watching ? 'Start again' : watching.broken ? null : 'Watch again',
      back: !!watching,
      // A replay stores nothing: there is nothing to reset after it.
      reset: !watching && status !== 0,
      // A refused save: room made from the recordings rather than a reset.
      free: !watching && status !== 0 && host.refused === true && TumbarokStorage.Recordings().length > 0,
    });
    if (window.TumbarokSharedLists) TumbarokSharedLists.Ended(host, document.getElementById('ended'));
  }

  function Start() {
    EndBox.Hide();
    Controls.Showing(null);
    ScreenText.Reset();
    const watching = Replay.watching;
    Replay.Starting(watching);
    canvas.focus();
    const { args, preRun } = watching ? Replay.Arguments(watching) : { args: [], preRun: null };
    const factory = window[program === 'tmbclean' ? 'Tmbclean' : 'Tumbgame'];
    const host = TumbarokRun.Start(factory, args, {
      showing: (screen, language) => {
        Controls.Showing(screen, language);
        ScreenText.Showing(screen);
      },
      text: ScreenText.Cells,
      replayView: Replay.View,
      print: (line) => { if (watching) Replay.Over(line); },
      ended: (status) => Ended(host, status),
    }, preRun);
    host.watching = watching;
    run = host;
    window.tumbarok = host; // for the tests and the curious
    if (!watching && program === 'tumbgame' && window.TumbarokSharedLists) TumbarokSharedLists.RunStarted(host);
  }

  // Leaves the run on show (a game in progress is given up, as by closing
  // the tab) and starts what `next` asks for: a recording, or null for the
  // game.
  function SwitchTo(next) {
    if (run) TumbarokRun.Leave(run);
    run = null;
    if (next && next.problem) {
      Replay.Starting({ name: '', bytes: null, broken: true });
      TumbarokStorage.Ended();
      Controls.Showing(null);
      EndBox.Show('This recording cannot be watched.', next.problem, { again: null, back: true, reset: false });
      return;
    }
    Replay.Starting(next);
    Start();
  }

  Replay.Bind({ program, switchTo: SwitchTo, run: () => run });
  // The shared lists' viewer (shared_lists.js) plays an entry's recording here.
  window.TumbarokPage = { Watch: (next) => SwitchTo(next) };

  // A program's exit unwinds through the browser's event loop as an
  // exception; the page has already said that the program ended.
  window.addEventListener('error', (e) => {
    if (e.error && e.error.name === 'ExitStatus') e.preventDefault();
  });

  EndBox.onAgain(Start);
  EndBox.onBack(Replay.BackToGame);

  // --- offline use ---------------------------------------------------------------
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js').then((registration) => {
      const waiting = () => {
        if (registration.waiting && navigator.serviceWorker.controller)
          TumbarokStorage.Say('A new version of the game is ready: it is used once every tab of the game has been closed.');
      };
      waiting();
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        if (worker) worker.addEventListener('statechange', waiting);
      });
    }, (error) => console.error('no offline use: ' + error));
  }

  const script = document.createElement('script');
  script.src = self.TumbarokBuild + '/' + program + '.js'; // web/site.cmake names the folder
  script.onload = () => {
    const asked = Replay.FromFragment();
    if (asked && program === 'tumbgame') SwitchTo(asked);
    else Start();
  };
  script.onerror = () => {
    EndBox.Show(program + '.js could not be loaded.', '', { again: null, back: false, reset: false });
  };
  document.body.appendChild(script);
})();
