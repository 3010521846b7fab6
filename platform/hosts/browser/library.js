// SPDX-License-Identifier: GPL-2.0-or-later
// The browser machine's imports (page.hpp). The page hands each program a
// host object as Module.tumbarok (run.js, storage.js); these only pass the
// calls on.
//
// Under Asyncify the code before handleSleep runs again when the stack is
// rewound, so the sleeping imports do all their work inside the callback.
mergeInto(LibraryManager.library, {
  tmb_page_now: function() { return performance.now(); },
  tmb_page_local_ms: function() {
    var d = new Date();
    return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
  },
  tmb_page_sleep: function(ms, wakeOnKey) {
    Asyncify.handleSleep(function(wakeUp) { Module['tumbarok'].sleep(ms, !!wakeOnKey, wakeUp); });
  },
  tmb_page_hidden: function() { return document.hidden ? 1 : 0; },
  tmb_page_machine: function(live) { Module['tumbarok'].machine(!!live); },
  // The page draws later, at a display frame: it reads the heap then, as it
  // stands after any growth.
  $tmbPageHeap: function() { return HEAPU8; },
  tmb_page_present__deps: ['$tmbPageHeap'],
  tmb_page_present: function(rgba, width, height, left, top, changedWidth, changedHeight) {
    Module['tumbarok'].present(tmbPageHeap, rgba, width, height, left, top, changedWidth, changedHeight);
  },
  tmb_page_draw_now: function() { Module['tumbarok'].drawNow(); },
  tmb_page_text__deps: ['$tmbPageHeap'],
  tmb_page_text: function(cells, bytes) { Module['tumbarok'].text(tmbPageHeap, cells, bytes); },
  tmb_page_speaker: function(hz, atMs) { Module['tumbarok'].speaker(hz, atMs); },
  tmb_page_showing: function(screen, keys, tap, swipes, typing, language) {
    Module['tumbarok'].showing({ name: UTF8ToString(screen), keys: UTF8ToString(keys).split(' ').filter(Boolean),
      tap: UTF8ToString(tap), swipes: !!swipes, typing: !!typing }, language);
  },
  tmb_page_replay: function(paused, speedEighths) { Module['tumbarok'].replayView(!!paused, speedEighths); },
  tmb_page_store_file: function(name) {
    return Asyncify.handleSleep(function(wakeUp) { Module['tumbarok'].storeFile(FS, UTF8ToString(name), wakeUp); });
  },
  tmb_page_remove_file: function(name) {
    return Asyncify.handleSleep(function(wakeUp) { Module['tumbarok'].removeFile(UTF8ToString(name), wakeUp); });
  },
  tmb_page_lock_file: function(name, timeoutMs) {
    return Asyncify.handleSleep(function(wakeUp) {
      Module['tumbarok'].lockFile(FS, UTF8ToString(name), timeoutMs, wakeUp);
    });
  },
  tmb_page_unlock_file: function(name) { Module['tumbarok'].unlockFile(UTF8ToString(name)); },
});
