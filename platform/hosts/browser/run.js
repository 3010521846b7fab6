// SPDX-License-Identifier: GPL-2.0-or-later
// One run of a program: the host object the browser machine's imports call
// (library.js), its sleeps in the browser's event loop, and the page's keys
// handed to the machine's own key ring while it sleeps.
'use strict';

window.TumbarokRun = (function () {
  let current = null;

  // Starts the program `factory` makes. `page` takes what the program tells:
  // showing(screen, language), text(heap, cells), replayView(paused, eighths), print(line),
  // ended(status); `preRun` runs before it with its module.
  function Start(factory, args, page, preRun) {
    const channel = new MessageChannel();
    const host = {
      waiter: null,
      errorLines: [],
      finished: false,
      abandoned: false,
      live: false,    // a machine takes keys
      early: [],      // keys that came before it did, for it once it is there
      frames: 0,      // drawn frames, for the curious and the bench
      firstFrameMs: 0,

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
      machine(live) {
        host.live = live;
        // Handed on once the program first sleeps, not from inside its start.
        if (live && host.early.length) queueMicrotask(() => {
          for (const key of host.early.splice(0)) SendKey(host, key);
        });
      },
      present: TumbarokPicture.Present,
      drawNow: TumbarokPicture.DrawNow,
      speaker: TumbarokSpeaker.Set,
      showing: (screen, language) => page.showing(screen, language),
      text: (heap, cells) => page.text(heap, cells),
      replayView: (paused, eighths) => page.replayView(paused, eighths),
    };
    TumbarokStorage.Attach(host);
    // A run left or ended lets go of its port, which would keep it alive.
    host.close = () => channel.port1.close();
    channel.port1.onmessage = () => {
      const wake = host.zero;
      host.zero = null;
      if (wake) wake();
    };
    TumbarokPicture.Drop();
    TumbarokPicture.drawn = () => {
      host.frames += 1;
      if (!host.firstFrameMs) host.firstFrameMs = performance.now();
    };
    const Ended = (status) => {
      if (host.abandoned) return;
      host.finished = true;
      host.live = false;
      host.close();
      TumbarokSpeaker.Off();
      page.ended(status);
    };
    factory({
      tumbarok: host,
      noInitialRun: false,
      arguments: args,
      print: (line) => {
        console.log(line);
        if (!host.abandoned) page.print(line);
      },
      printErr: (line) => { host.errorLines.push(line); console.error(line); },
      onExit: Ended,
      onAbort: (what) => { host.errorLines.push(String(what)); Ended(-1); },
      preRun: [(module) => {
        host.module = module; // for the tests and the curious
        TumbarokStorage.PreRun(module, host);
        if (preRun) preRun(module);
      }],
    });
    current = host;
    return host;
  }

  function Wake(host, byKey) {
    if (host.waiter && (!byKey || host.waiter.wakeOnKey)) host.waiter.wake();
  }

  // One key event (page.hpp) for the machine's ring: only while the program
  // sleeps, which is whenever the page runs.
  function SendKey(host, number) {
    if (!host || host.finished || host.abandoned) return;
    // Keys typed while the program loads are the machine's once it is there
    // (a few dozen at most).
    if (!host.live) {
      if (host.early.length < 64) host.early.push(number);
      return;
    }
    host.module._tmb_page_key(number);
    Wake(host, true);
  }

  // The page leaves a run that has not ended (a game given up, as by
  // closing the tab): it is never woken again.
  function Leave(host) {
    if (host.finished) return;
    TumbarokStorage.Abandon(host);
    host.close();
    TumbarokSpeaker.Off();
    TumbarokPicture.Drop();
  }

  document.addEventListener('visibilitychange', () => {
    if (current) Wake(current, false);
  });

  return { Start, SendKey, Leave };
})();
