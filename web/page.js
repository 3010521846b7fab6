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
  const back = document.getElementById('back');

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
          if (done || host.abandoned) return;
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
    // A run left or ended lets go of its port, which would keep it alive.
    host.close = () => channel.port1.close();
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
    if (run.replay) FollowReplay(run.replay, number);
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
    if (host.abandoned) return;
    host.finished = true;
    // A replay stores nothing: there is nothing to reset after it.
    TumbarokStorage.Ended(host, host.watching ? 0 : status);
    Speaker(0, performance.now());
    // The viewer stopped the replay, or saw its end: back to the game.
    if (host.watching && status === 0) return setTimeout(BackToGame, 0); // once this run has unwound
    // One that could not even be read is not offered again, nor shared.
    if (host.watching && status !== DivergedStatus && host.watching === watching) {
      watching.broken = true;
      ShowWatching();
    }
    const text = !host.watching ? (status === 0 ? programTitle + ' has ended.'
      : programTitle + ' stopped with status ' + status + '.')
      : status === DivergedStatus ? 'The replay left the recorded game.' : 'This recording cannot be watched.';
    ShowEndBox(text, host.errorLines.join('\n'));
    if (window.TumbarokShared) TumbarokShared.Ended(host, ended);
  }

  function ShowEndBox(text, errors) {
    endedText.textContent = text;
    endedError.textContent = errors;
    endedError.hidden = errors === '';
    again.textContent = watching ? 'Watch again' : 'Start again';
    again.hidden = watching !== null && watching.broken;
    back.hidden = !watching;
    ended.hidden = false;
    Controls.OfferKeys();
    (again.hidden ? back : again).focus();
  }

  function Start() {
    ended.hidden = true;
    Controls.SetReplay(watching !== null);
    ShowWatching();
    const host = NewRun();
    host.watching = watching;
    // What the viewer's keys made of the replay, as the replay takes them.
    if (watching) host.replay = { paused: false, eighths: 8, over: false };
    run = host;
    window.tumbarok = host; // for the tests and the curious
    if (!watching && program === 'tumbgame' && window.TumbarokShared) TumbarokShared.RunStarted(host);
    canvas.focus();
    const preRun = [(module) => {
      host.module = module; // for the tests and the curious
      TumbarokStorage.PreRun(module, host);
    }];
    let args = [];
    if (watching) {
      // An opened or shared recording goes into a folder of its own, beside
      // the working folder, under the name the viewer knows.
      const path = watching.bytes ? WatchFolder + '/' + watching.name : watching.name;
      if (watching.bytes) {
        const bytes = watching.bytes;
        preRun.push((module) => {
          module.FS.mkdir(WatchFolder);
          module.FS.writeFile(path, bytes);
        });
      }
      args = ['--replay', path];
    }
    const factory = window[program === 'tmbclean' ? 'Tmbclean' : 'Tumbgame'];
    factory({
      tumbarok: host,
      noInitialRun: false,
      arguments: args,
      print: (line) => {
        console.log(line);
        if (!host.watching || host.abandoned) return;
        host.replay.over = true;
        ShowWatching(line + ' \u2014 a key goes back to the game.');
      },
      printErr: (line) => { host.errorLines.push(line); console.error(line); },
      onExit: (status) => ShowEnd(host, status),
      onAbort: (what) => { host.errorLines.push(String(what)); ShowEnd(host, -1); },
      preRun,
    });
  }

  // --- watching a recorded game ---------------------------------------------
  // From a stored recording (#replay=NAME), a shared link (#rec=, the
  // recording in base64url: the fragment never reaches a server), an opened
  // or a dropped file. Nothing is stored while watching: the program sets
  // no storage hooks in that mode, and the page writes nothing.
  const WatchFolder = '/watch';
  const MaxRecordingBytes = (8 << 20) + 8192;  // game/replay/recording_file.hpp
  const DivergedStatus = 67;                    // game/replay/watch.hpp
  // A link of this many bytes is some 700 KB long, within what Firefox
  // (1 MB) and Chromium (2 MB) take in the address bar.
  const MaxShareBytes = 512 * 1024;
  const StoredRecording = /^tmb[pmkd](last|best)\.rec$/i;
  const Variants = { p: ['+', 'Addumerix'], m: ['-', 'Subumrix'], k: ['x', 'Mulumerix'], d: [':', 'Divumerix'] };
  let watching = null;  // { name, bytes } (bytes null for a stored one), or null: the game
  const watchLinks = document.getElementById('watch-links');
  const replayNote = document.getElementById('replay-note');
  const shareButton = document.getElementById('share');
  const openButton = document.getElementById('open-file');
  const filePicker = document.getElementById('file-picker');

  function ToBase64Url(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function FromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text)) return null;
    try {
      const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
      return Uint8Array.from(binary, (ch) => ch.charCodeAt(0));
    } catch (e) {
      return null;
    }
  }

  // What the fragment asks to watch: a recording, a line saying what is
  // wrong with it, or null for the game.
  function FromFragment() {
    const asked = new URLSearchParams(location.hash.slice(1));
    if (asked.has('rec')) {
      const text = asked.get('rec');
      if (text.length > MaxShareBytes * 4 / 3 + 4) return { problem: 'shared.rec: longer than any shared recording' };
      const bytes = FromBase64Url(text);
      return bytes ? { name: 'shared.rec', bytes } : { problem: "shared.rec: the link's recording is damaged (not base64url)" };
    }
    if (asked.has('replay')) {
      const name = asked.get('replay');
      if (!StoredRecording.test(name)) return { problem: name + ': not a recording the page keeps' };
      const kept = [...TumbarokStorage.stored].find((n) => n.toLowerCase() === name.toLowerCase());
      return { name: kept || name, bytes: null };
    }
    return null;
  }

  // Leaves the run on show (a game in progress is given up, as by closing
  // the tab) and starts what `next` asks for.
  function Switch(next) {
    if (run && !run.finished) {
      TumbarokStorage.Abandon(run);
      run.close();
      Speaker(0, performance.now());
    }
    run = null;
    if (next && next.problem) {
      watching = { name: '', bytes: null, broken: true };
      TumbarokStorage.Ended({}, 0);
      Controls.SetReplay(false);
      ShowWatching();
      ShowEndBox('This recording cannot be watched.', next.problem);
      return;
    }
    watching = next;
    Start();
  }

  function BackToGame() {
    if (location.hash) history.replaceState(null, '', location.pathname + location.search);
    if (program === 'tmbclean') return location.assign('./');
    Switch(null);
  }

  function Watch(next) {
    if (program === 'tmbclean') {
      // Only a stored one is asked for from the tool's page: by its link.
      if (next.bytes === null) location.assign('./#replay=' + encodeURIComponent(next.name));
      return;
    }
    Switch(next);
  }

  function ShowWatching(line) {
    const on = watching !== null && !watching.broken;
    document.body.classList.toggle('watching', on);
    shareButton.hidden = !on;
    replayNote.hidden = !on;
    if (on) replayNote.textContent = line || ReplayLine(run && run.replay);
    window.dispatchEvent(new Event('resize'));
  }

  function ReplayLine(replay) {
    if (replay && replay.paused) return 'Paused: Space goes on, Esc stops (' + watching.name + ').';
    const e = replay ? replay.eighths : 8;
    const speed = e === 8 ? '' : ' at ' + (e > 8 ? e / 8 + ' times' : '1/' + 8 / e + ' of') + ' its speed';
    return 'Watching ' + watching.name + speed + ': Esc stops, Space pauses, Right doubles the speed, Left halves it.';
  }

  // The viewer's keys as the replay machine takes them
  // (platform/replay/replay_machine.cpp): Space pauses and goes on, Right
  // and Left double and halve the speed, from an eighth to sixteen times.
  const RightKey = 0x200000 + 77, LeftKey = 0x200000 + 75;
  function FollowReplay(replay, number) {
    if (replay.over) return;
    if (number === 32) replay.paused = !replay.paused;
    else if (number === RightKey) replay.eighths = Math.min(128, replay.eighths * 2);
    else if (number === LeftKey) replay.eighths = Math.max(1, replay.eighths / 2);
    else return;
    ShowWatching();
  }

  // A replay left in a hidden tab pauses, so that it does not race to
  // where the recorded time has gone meanwhile: the viewer goes on with Space.
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden || !run || !run.replay || run.finished || run.replay.over || run.replay.paused) return;
    run.keys.push(32);
    FollowReplay(run.replay, 32);
    Wake(run, true);
  });

  // The stored recordings, each a link, beside the reset tool's.
  function OfferStored() {
    const names = [...TumbarokStorage.stored].filter((name) => StoredRecording.test(name));
    const order = (name) => 'pmkd'.indexOf(name[3].toLowerCase()) + (/best/i.test(name) ? 4 : 0);
    names.sort((a, b) => order(a) - order(b));
    watchLinks.replaceChildren();
    for (const name of names) {
      const [sign, variant] = Variants[name[3].toLowerCase()];
      const best = /best/i.test(name);
      const a = document.createElement('a');
      a.href = './#replay=' + encodeURIComponent(name);
      a.textContent = (best ? 'best ' : 'last ') + sign;
      a.setAttribute('aria-label', 'Watch ' + (best ? 'the best game of ' : 'the last game of ') + variant);
      a.dataset.recording = name;
      watchLinks.append(' ', a);
    }
    if (names.length) watchLinks.prepend('Watch:');
    watchLinks.hidden = names.length === 0;
    window.dispatchEvent(new Event('resize'));
  }
  window.addEventListener('tumbarok-stored', OfferStored);
  document.addEventListener('visibilitychange', () => { if (!document.hidden) TumbarokStorage.Look(); });

  window.addEventListener('hashchange', () => {
    const next = FromFragment();
    if (next) Watch(next);
    else if (watching) BackToGame();
  });

  function WatchFile(file) {
    if (!file) return;
    // The name only as the viewer sees it: the page keeps the path its own.
    const name = (file.name || '').replace(/[^A-Za-z0-9._ ()-]/g, '_').replace(/^\.+/, '').slice(-64) ||
      'recording.rec';
    if (location.hash) history.replaceState(null, '', location.pathname + location.search);
    if (file.size > MaxRecordingBytes) {
      Switch({ problem: name + ': larger than any recording (' + file.size + ' bytes)' });
      return;
    }
    file.arrayBuffer().then((buffer) => Switch({ name, bytes: new Uint8Array(buffer) }),
      (error) => Switch({ problem: name + ': ' + (error && error.message || 'cannot be read') }));
  }

  if (program === 'tumbgame') {
    openButton.hidden = false;
    openButton.addEventListener('click', () => filePicker.click());
    filePicker.addEventListener('change', () => {
      WatchFile(filePicker.files[0]);
      filePicker.value = '';
    });
    const HasFiles = (e) => e.dataTransfer && [...e.dataTransfer.types].includes('Files');
    window.addEventListener('dragover', (e) => {
      if (!HasFiles(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
    });
    window.addEventListener('drop', (e) => {
      if (!HasFiles(e)) return;
      e.preventDefault();
      WatchFile(e.dataTransfer.files[0]);
    });
  }

  shareButton.addEventListener('click', async () => {
    const shown = watching;
    if (!shown) return;
    canvas.focus({ preventScroll: true }); // the viewer's keys go on reaching the replay
    const bytes = shown.bytes || await TumbarokStorage.Read(shown.name).catch(() => null);
    if (!bytes) {
      replayNote.textContent = shown.name + ' is no longer stored.';
      return;
    }
    if (bytes.length > MaxShareBytes) {
      replayNote.textContent = shown.name + ' is too large for a link (' + Math.ceil(bytes.length / 1024) +
        ' KB; a link takes up to ' + MaxShareBytes / 1024 + ' KB): share the file itself.';
      return;
    }
    const link = location.origin + location.pathname + '#rec=' + ToBase64Url(bytes);
    history.replaceState(null, '', link);
    let copied = false;
    try {
      await navigator.clipboard.writeText(link);
      copied = true;
    } catch (e) { /* the address bar has it */ }
    replayNote.textContent = 'The link to this replay is in the address bar' + (copied ? ' and copied.' : '.') +
      ' It holds the whole recording; no server sees it.';
  });

  // A program's exit unwinds through the browser's event loop as an
  // exception; the page has already said that the program ended.
  window.addEventListener('error', (e) => {
    if (e.error && e.error.name === 'ExitStatus') e.preventDefault();
  });

  // The shared lists' viewer (shared_lists.js) plays a recording here.
  window.TumbarokPage = { Watch: (next) => Watch(next) };

  again.addEventListener('click', Start);
  back.addEventListener('click', BackToGame);

  const script = document.createElement('script');
  script.src = self.TumbarokBuild + '/' + program + '.js'; // web/site.cmake names the folder
  script.onload = () => {
    const asked = FromFragment();
    if (asked && program === 'tumbgame') Switch(asked);
    else Start();
  };
  script.onerror = () => {
    endedText.textContent = program + '.js could not be loaded.';
    again.hidden = true;
    ended.hidden = false;
    Controls.OfferKeys();
  };
  document.body.appendChild(script);
})();
