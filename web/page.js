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

  const program = new URLSearchParams(location.search).has('tmbclean') ? 'tmbclean' : 'tumbgame';
  const programTitle = { tumbgame: 'Tumbarok', tmbclean: 'The score-list reset tool' }[program];
  document.getElementById(program === 'tmbclean' ? 'clean-link' : 'game-link').hidden = true;
  if (program === 'tmbclean') document.title = 'Tumbarok: reset a score list';

  // The PC's keys, the on-screen keys and the layout (controls.js).
  const Controls = window.TumbarokControls;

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
  // The output is suspended after this much silence and while the tab is
  // hidden, so the browser does not keep producing silent sound.
  const AudioRestMs = 500;
  let audio = null;
  let speakerHz = 0;             // also before the audio starts
  let restTimer = 0;

  function StartAudio() {
    if (audio) return;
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
      if (context.state === 'suspended') context.resume().catch(() => {}); // Firefox starts it so
      if (speakerHz > 0) Speaker(speakerHz, performance.now()); // a tone that was already on
      else RestAudioSoon();
    } catch (e) {
      audio = null; // no sound, never an error
    }
  }

  function RestAudio() {
    clearTimeout(restTimer);
    restTimer = 0;
    if (audio && audio.context.state === 'running') audio.context.suspend().catch(() => {});
  }

  function RestAudioSoon() {
    clearTimeout(restTimer);
    restTimer = setTimeout(RestAudio, AudioRestMs);
  }

  function WakeAudio() {
    clearTimeout(restTimer);
    restTimer = 0;
    if (audio.context.state === 'suspended') audio.context.resume().catch(() => {});
  }

  function Speaker(hz, atMs) {
    speakerHz = hz;
    if (!audio) return;
    // A suspended clock stands still: the change is placed as after a
    // silence, a lead ahead of it, and resuming takes less than the lead.
    if (hz > 0 && !document.hidden) WakeAudio();
    else if (hz === 0) RestAudioSoon();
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

  document.addEventListener('visibilitychange', () => {
    if (!audio) return;
    if (document.hidden) RestAudio();
    else if (speakerHz > 0) WakeAudio();
  });

  // --- the picture ---------------------------------------------------------
  // The program hands over each changed picture; the page draws it at the
  // next display frame, once, however often it changed in between.
  const picture = { heap: null, pointer: 0, width: 0, height: 0, image: null, dirty: null, frame: 0 };

  function Draw() {
    picture.frame = 0;
    const d = picture.dirty;
    picture.dirty = null;
    if (!d || !run) return;
    const heap = picture.heap();
    if (!picture.image || picture.image.data.buffer !== heap.buffer) {
      picture.image = new ImageData(new Uint8ClampedArray(heap.buffer, picture.pointer,
        picture.width * picture.height * 4), picture.width, picture.height);
    }
    context.putImageData(picture.image, 0, 0, d.left, d.top, d.right - d.left, d.bottom - d.top);
    run.frames = (run.frames || 0) + 1;
    if (!run.firstFrameMs) run.firstFrameMs = performance.now();
  }

  function Present(heap, pointer, width, height, left, top, changedWidth, changedHeight) {
    if (picture.pointer !== pointer || picture.width !== width || picture.height !== height) picture.image = null;
    Object.assign(picture, { heap, pointer, width, height });
    const d = picture.dirty;
    const right = left + changedWidth, bottom = top + changedHeight;
    picture.dirty = d ? { left: Math.min(d.left, left), top: Math.min(d.top, top), right: Math.max(d.right, right),
      bottom: Math.max(d.bottom, bottom) } : { left, top, right, bottom };
    if (!picture.frame) picture.frame = requestAnimationFrame(Draw);
  }

  // --- one run of a program ------------------------------------------------
  let run = null;

  function NewRun() {
    const channel = new MessageChannel();
    const host = {
      keys: [],
      waiter: null,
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
        // A hidden tab holds the game: nothing is due until it is seen again
        // (visibilitychange wakes it), not even a blink of the cursor.
        if (document.hidden) return;
        if (ms === 0) {
          host.zero = wake; // no timer: a zero timeout is slowed down by the browser
          channel.port2.postMessage(0);
        } else if (ms > 0) {
          timer = setTimeout(wake, ms);
        }
      },
      takeKey() { return host.keys.length ? host.keys.shift() : -1; },
      present: Present,
      speaker: Speaker,
      showing: Controls.Showing,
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

  function SendKey(number) {
    StartAudio(); // the first key is the gesture the browser wants for sound
    if (!run || run.finished) return;
    if (run.keys.length < 256) run.keys.push(number);
    Wake(run, true);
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
    if (number === null) StartAudio();
    else SendKey(number);
  }, true);

  document.addEventListener('visibilitychange', () => { if (run) Wake(run, false); });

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
    Controls.OfferKeys();
    again.focus();
  }

  function Start() {
    ended.hidden = true;
    Controls.OfferKeys();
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
    Controls.OfferKeys();
  };
  document.body.appendChild(script);
})();
