// SPDX-License-Identifier: GPL-2.0-or-later
// Watching a recorded game: from a stored recording (#replay=NAME), a shared
// link (#rec=, the recording in base64url: the fragment never reaches a
// server), an opened or a dropped file. Nothing is stored while watching:
// the program sets no storage hooks in that mode, and the page writes
// nothing. Where the replay stands (paused, its speed) is the replay
// machine's, as the program tells it.
'use strict';

window.TumbarokReplay = (function () {
  const { MaxRecordingBytes } = window.TumbarokShared;
  const WatchFolder = '/watch';
  // A link of this many bytes is some 700 KB long, within what Firefox
  // (1 MB) and Chromium (2 MB) take in the address bar.
  const MaxShareBytes = 512 * 1024;
  const StoredRecording = /^tmb[pmkd](last|best)\.rec$/i;
  const Variants = { p: ['+', 'Addumerix'], m: ['-', 'Subumrix'], k: ['x', 'Mulumerix'], d: [':', 'Divumerix'] };
  const canvas = document.getElementById('screen');
  const watchLinks = document.getElementById('watch-links');
  const replayNote = document.getElementById('replay-note');
  const shareButton = document.getElementById('share');
  const openButton = document.getElementById('open-file');
  const filePicker = document.getElementById('file-picker');

  // { name, bytes (null for a stored one), broken }, or null: the game.
  let watching = null;
  // The page's side (page.js): switchTo(next), the program's name, the run on show.
  let page = null;
  // The replay on show, as the program tells it.
  let view = null;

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

  // What the program is started with for `next`: its arguments, and what
  // goes into its folder first.
  function Arguments(next) {
    // An opened or shared recording goes into a folder of its own, beside
    // the working folder, under the name the viewer knows.
    const path = next.bytes ? WatchFolder + '/' + next.name : next.name;
    const bytes = next.bytes;
    const preRun = bytes ? (module) => {
      module.FS.mkdir(WatchFolder);
      module.FS.writeFile(path, bytes);
    } : null;
    return { args: ['--replay', path], preRun };
  }

  function BackToGame() {
    if (location.hash) history.replaceState(null, '', location.pathname + location.search);
    if (page.program === 'tmbclean') return location.assign('./');
    page.switchTo(null);
  }

  function Watch(next) {
    if (page.program === 'tmbclean') {
      // Only a stored one is asked for from the tool's page: by its link.
      if (next.bytes === null) location.assign('./#replay=' + encodeURIComponent(next.name));
      return;
    }
    page.switchTo(next);
  }

  // The run for `next` starts (null: the game).
  function Starting(next) {
    watching = next;
    view = next ? { paused: false, eighths: 8, over: false, pausing: false } : null;
    Show();
  }

  function Show(line) {
    const on = watching !== null && !watching.broken;
    document.body.classList.toggle('watching', on);
    shareButton.hidden = !on;
    replayNote.hidden = !on;
    if (on) replayNote.textContent = line || Line();
    window.dispatchEvent(new Event('resize'));
  }

  function Line() {
    if (view && view.paused) return 'Paused: Space goes on, Esc stops (' + watching.name + ').';
    const e = view ? view.eighths : 8;
    const speed = e === 8 ? '' : ' at ' + (e > 8 ? e / 8 + ' times' : '1/' + 8 / e + ' of') + ' its speed';
    return 'Watching ' + watching.name + speed + ': Esc stops, Space pauses, Right doubles the speed, Left halves it.';
  }

  // The replay machine paused, went on, or changed its speed.
  function View(paused, eighths) {
    if (!view || view.over) return;
    Object.assign(view, { paused, eighths, pausing: false });
    Show();
  }

  // The program's result line: the replay has ended as recorded.
  function Over(line) {
    if (!view) return;
    view.over = true;
    Show(line + ' \u2014 a key goes back to the game.');
  }

  // One that could not even be read is not offered again, nor shared.
  function Broken() {
    if (watching) watching.broken = true;
    Show();
  }

  // A replay left in a hidden tab pauses, so that it does not race to
  // where the recorded time has gone meanwhile: the viewer goes on with Space.
  document.addEventListener('visibilitychange', () => {
    const run = page && page.run();
    if (!document.hidden || !view || !run || run.finished || view.over || view.paused || view.pausing) return;
    view.pausing = true;
    TumbarokRun.SendKey(run, 32);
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
      page.switchTo({ problem: name + ': larger than any recording (' + file.size + ' bytes)' });
      return;
    }
    file.arrayBuffer().then((buffer) => page.switchTo({ name, bytes: new Uint8Array(buffer) }),
      (error) => page.switchTo({ problem: name + ': ' + (error && error.message || 'cannot be read') }));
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

  function Bind(pageSide) {
    page = pageSide;
    if (page.program === 'tumbgame') {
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
  }

  return {
    Bind, FromFragment, Arguments, Starting, View, Over, Broken, BackToGame,
    get watching() { return watching; },
  };
})();
