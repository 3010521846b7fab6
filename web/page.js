// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the two programs: the canvas, the keyboard, the speaker,
// and the end of a run (the stored files are web/storage.js's).
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const ended = document.getElementById('ended');
  const endedText = document.getElementById('ended-text');
  const endedError = document.getElementById('ended-error');
  const again = document.getElementById('again');
  const links = document.getElementById('links');

  const program = new URLSearchParams(location.search).has('tmbclean') ? 'tmbclean' : 'tumbgame';
  const programTitle = { tumbgame: 'Tumbarok', tmbclean: 'The score-list reset tool' }[program];
  document.getElementById(program === 'tmbclean' ? 'clean-link' : 'game-link').hidden = true;
  if (program === 'tmbclean') document.title = 'Tumbarok: reset a score list';

  // The key events the machine understands (platform/browser/page.hpp).
  const ExtendedKey = 0x200000;
  const HoldKey = 0x300000;
  const ScanCodes = {
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
    Home: 71, ArrowUp: 72, PageUp: 73, ArrowLeft: 75, ArrowRight: 77,
    End: 79, ArrowDown: 80, PageDown: 81, Insert: 82, Delete: 83,
  };
  const ControlKeys = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };
  // Keys the browser must leave alone while the game has them, even when
  // they give the game nothing (with Shift, say).
  const KeptFromBrowser = new Set([...Object.keys(ScanCodes), ...Object.keys(ControlKeys), 'Pause']);

  // A key event as the machine's number, or null when it is no PC key.
  function KeyNumber(e) {
    const altGraph = e.getModifierState && e.getModifierState('AltGraph');
    const ctrl = e.ctrlKey && !altGraph;
    const alt = e.altKey && !altGraph;
    if (e.key === 'Pause' || (ctrl && !alt && !e.metaKey && (e.key === 's' || e.key === 'S'))) return HoldKey;
    if (ctrl || alt || e.metaKey) return null;
    if (e.key in ScanCodes) return e.shiftKey ? null : ExtendedKey + ScanCodes[e.key];
    if (e.key in ControlKeys) return e.shiftKey ? null : ControlKeys[e.key];
    const chars = Array.from(e.key);
    if (chars.length !== 1) return null; // Shift, Dead, Unidentified ...
    const point = chars[0].codePointAt(0);
    return point >= 32 ? point : null;
  }

  // --- the speaker ---------------------------------------------------------
  // A square wave on the audio clock. Each change is placed at its own time
  // (the machine's, on the page clock) plus one offset between the two clocks,
  // a fixed lead ahead of the audio clock, so a 2 ms blip stays 2 ms. The
  // offset is set afresh only in a silence or when the audio clock ran ahead
  // of it: the audio clock as the page reads it moves in steps of several
  // milliseconds, and following each step would stretch the tone that spans it.
  const AudioLead = 0.03;        // s
  const AudioIdle = 0.1;         // s of silence in which the offset may move back
  const AudioVolume = 0.08;
  let audio = null;
  let speakerHz = 0;             // also before the audio starts

  function StartAudio() {
    if (audio) {
      if (audio.context.state === 'suspended') audio.context.resume();
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      const context = new Context();
      const oscillator = context.createOscillator();
      oscillator.type = 'square';
      const gain = context.createGain();
      gain.gain.value = 0;
      oscillator.connect(gain).connect(context.destination);
      oscillator.start();
      audio = { context, oscillator, gain, offset: null, last: 0, lastAt: -1e9, lastHz: 0 };
      if (context.state === 'suspended') context.resume();
      if (speakerHz > 0) Speaker(speakerHz, performance.now()); // a tone that was already on
    } catch (e) {
      audio = null; // no sound, never an error
    }
  }

  function Speaker(hz, atMs) {
    speakerHz = hz;
    if (!audio) return;
    const wall = performance.now() / 1000;
    const at = Math.min(atMs / 1000, wall);
    const audioNow = audio.context.currentTime;
    const target = audioNow + AudioLead - wall; // a change made now, a lead ahead
    const silence = audio.lastHz === 0 && at - audio.lastAt > AudioIdle;
    if (audio.offset === null || silence || wall + audio.offset < audioNow) {
      audio.offset = target;
    } else if (audio.offset - target > 8 * AudioLead) {
      audio.offset = target + 8 * AudioLead; // bound the delay within a long tune
    }
    const when = Math.max(at + audio.offset, audio.last);
    if (hz > 0) {
      audio.oscillator.frequency.setValueAtTime(hz, when);
      audio.gain.gain.setValueAtTime(AudioVolume, when);
    } else {
      audio.gain.gain.setValueAtTime(0, when);
    }
    audio.last = when;
    audio.lastAt = at;
    audio.lastHz = hz;
  }

  // --- the picture ---------------------------------------------------------
  function FitCanvas() {
    const room = links.offsetHeight + 4;
    const width = Math.max(1, Math.min(window.innerWidth, (window.innerHeight - room) * 4 / 3));
    const height = width * 3 / 4;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    canvas.style.left = (window.innerWidth - width) / 2 + 'px';
    canvas.style.top = Math.max(0, (window.innerHeight - room - height) / 2) + 'px';
  }
  window.addEventListener('resize', FitCanvas);
  FitCanvas();

  // --- one run of a program ------------------------------------------------
  let run = null;

  function NewRun() {
    const channel = new MessageChannel();
    const host = {
      keys: [],
      waiter: null,
      image: null,
      errorLines: [],
      finished: false,

      sleep(ms, wakeOnKey, wakeUp) {
        let done = false;
        let timer = 0;
        const wake = () => {
          if (done) return;
          done = true;
          clearTimeout(timer);
          host.waiter = null;
          wakeUp();
        };
        host.waiter = { wake, wakeOnKey };
        if (ms === 0) {
          host.zero = wake; // no timer: a zero timeout is slowed down by the browser
          channel.port2.postMessage(0);
        } else if (ms > 0) {
          timer = setTimeout(wake, ms);
        }
      },
      takeKey() { return host.keys.length ? host.keys.shift() : -1; },
      present(heap, pointer, width, height, left, top, changedWidth, changedHeight) {
        if (!host.image || host.image.width !== width || host.image.height !== height ||
            host.imageBuffer !== heap.buffer || host.imagePointer !== pointer) {
          host.image = new ImageData(new Uint8ClampedArray(heap.buffer, pointer, width * height * 4), width, height);
          host.imageBuffer = heap.buffer;
          host.imagePointer = pointer;
        }
        context.putImageData(host.image, 0, 0, left, top, changedWidth, changedHeight);
        host.frames = (host.frames || 0) + 1;
        if (!host.firstFrameMs) host.firstFrameMs = performance.now();
      },
      speaker: Speaker,
    };
    TumbarokStorage.Attach(host);
    channel.port1.onmessage = () => {
      const wake = host.zero;
      host.zero = null;
      if (wake) wake();
    };
    return host;
  }

  function Wake(host, byKey) {
    if (host.waiter && (!byKey || host.waiter.wakeOnKey)) host.waiter.wake();
  }

  window.addEventListener('keydown', (e) => {
    if (!run || run.finished) return;
    if (e.target !== canvas && e.target !== document.body) return; // a link or button has it
    const number = KeyNumber(e);
    if (number === null && !KeptFromBrowser.has(e.key)) return;
    e.preventDefault();
    StartAudio(); // the first key is the gesture the browser wants for sound
    if (number === null) return;
    if (run.keys.length < 256) run.keys.push(number);
    Wake(run, true);
  }, true);

  document.addEventListener('visibilitychange', () => { if (run) Wake(run, false); });
  canvas.addEventListener('mousedown', () => canvas.focus());

  function ShowEnd(host, status) {
    host.finished = true;
    TumbarokStorage.Ended(host, status);
    Speaker(0, performance.now());
    endedText.textContent = status === 0 ? programTitle + ' has ended.'
      : programTitle + ' stopped with status ' + status + '.';
    const errors = host.errorLines.join('\n');
    endedError.textContent = errors;
    endedError.hidden = errors === '';
    ended.hidden = false;
    again.focus();
  }

  function Start() {
    ended.hidden = true;
    const host = NewRun();
    run = host;
    window.tumbarok = host; // for the tests and the curious
    canvas.focus();
    const factory = window[program === 'tmbclean' ? 'Tmbclean' : 'Tumbgame'];
    factory({
      tumbarok: host,
      noInitialRun: false,
      print: (line) => console.log(line),
      printErr: (line) => { host.errorLines.push(line); console.error(line); },
      onExit: (status) => ShowEnd(host, status),
      onAbort: (what) => { host.errorLines.push(String(what)); ShowEnd(host, -1); },
      preRun: [(module) => TumbarokStorage.PreRun(module, host)],
    });
  }

  // A program's exit unwinds through the browser's event loop as an
  // exception; the page has already said that the program ended.
  window.addEventListener('error', (e) => {
    if (e.error && e.error.name === 'ExitStatus') e.preventDefault();
  });

  again.addEventListener('click', Start);

  const script = document.createElement('script');
  script.src = self.TumbarokBuild + '/' + program + '.js'; // web/site.cmake names the folder
  script.onload = Start;
  script.onerror = () => {
    endedText.textContent = program + '.js could not be loaded.';
    again.hidden = true;
    ended.hidden = false;
  };
  document.body.appendChild(script);
})();
