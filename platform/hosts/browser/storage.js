// SPDX-License-Identifier: GPL-2.0-or-later
// The working folder in the browser's storage, shared by every tab of the
// page. Each program runs on its own copy in memory, read whole at its start;
// a save writes back only the file it changed, and a score-list save locks
// the list (Web Locks, as flock does natively) and takes it fresh from the
// storage first, so the program merges into what other tabs saved.
//
// The records keep the layout of Emscripten's IDBFS, which earlier builds
// used, so the files stored by them are still found.
'use strict';

window.TumbarokStorage = (function () {
  const Folder = '/tumbarok';
  const DatabaseName = '/tumbarok';
  const DatabaseVersion = 21;
  const StoreName = 'FILE_DATA';
  const FileMode = 0o100644;
  // A storage that neither takes a file nor says why has refused it.
  const StoreTimeoutMs = 10000;

  let opening = null;        // the promise of the open database
  const held = new Map();    // lock name -> its release
  // The names stored, as last seen: the page offers the recorded games
  // among them (web/replay.js listens for 'tumbarok-stored').
  let stored = new Set();
  function Seen(names) {
    stored = new Set(names);
    window.dispatchEvent(new Event('tumbarok-stored'));
  }

  // --- what the page says about the storage ----------------------------------
  // In the bar below the picture, which makes room for it.
  const note = document.getElementById('storage-note');
  function Say(text) {
    note.textContent = text;
    note.hidden = false;
    window.dispatchEvent(new Event('resize'));
  }

  // --- IndexedDB ---------------------------------------------------------------
  function Done(request) {
    return new Promise((resolve, reject) => {
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  function Open() {
    if (opening) return opening;
    opening = new Promise((resolve, reject) => {
      let request;
      try {
        request = indexedDB.open(DatabaseName, DatabaseVersion);
      } catch (e) {
        reject(e);
        return;
      }
      request.onupgradeneeded = () => {
        const db = request.result;
        const store = db.objectStoreNames.contains(StoreName)
          ? request.transaction.objectStore(StoreName) : db.createObjectStore(StoreName);
        if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
      };
      request.onsuccess = () => {
        const db = request.result;
        // Deleted by another tab, the browser's settings or the developer
        // tools: let the delete go through and say so; the next save starts
        // the storage afresh with the file it writes.
        db.onversionchange = () => {
          db.close();
          Lost('were deleted (by another tab or the browser)');
        };
        db.onclose = () => Lost('were closed by the browser (its site data cleared?)');
        resolve(db);
      };
      request.onerror = () => reject(request.error);
      request.onblocked = () => Say('Waiting for another tab of the game to let go of its storage.');
    });
    opening.catch(() => { opening = null; });
    return opening;
  }

  function Lost(how) {
    opening = null;
    Say("The game's stored files " + how + ". This tab goes on with its own copy; " +
      'what it saves from now on is stored afresh, and the rest starts from the defaults.');
  }

  async function Transaction(mode) {
    const db = await Open();
    return db.transaction([StoreName], mode).objectStore(StoreName);
  }

  const KeyOf = (name) => (name.startsWith('/') ? name : Folder + '/' + name);
  const BaseOf = (key) => key.slice(Folder.length + 1);
  const InFolder = (key) => typeof key === 'string' && key.startsWith(Folder + '/') && !BaseOf(key).includes('/');

  // The stored records of the folder, [name, record] each, those whose name
  // matches `only` without regard to case if given.
  async function ReadRecords(only) {
    const store = await Transaction('readonly');
    const [keys, values] = await Promise.all([Done(store.getAllKeys()), Done(store.getAll())]);
    const records = [];
    keys.forEach((key, i) => {
      if (!InFolder(key)) return;
      const name = BaseOf(key);
      if (only === undefined || name.toLowerCase() === only.toLowerCase()) records.push([name, values[i]]);
    });
    return records;
  }

  function BytesOf(record) {
    const contents = record && record.contents;
    if (contents instanceof Uint8Array) return contents;
    if (contents instanceof ArrayBuffer) return new Uint8Array(contents);
    if (ArrayBuffer.isView(contents)) return new Uint8Array(contents.buffer, contents.byteOffset, contents.byteLength);
    return null;
  }

  // Puts stored records into the program's folder. A record without usable
  // contents becomes an empty file, so the program stops on it with its own
  // runtime error, which the page shows with the offer to reset.
  function Place(FS, records) {
    const broken = [];
    for (const [name, record] of records) {
      const path = Folder + '/' + name;
      const isDir = record && typeof record.mode === 'number' && FS.isDir(record.mode);
      if (isDir) {
        try { FS.mkdir(path); } catch (e) { /* already there */ }
        continue;
      }
      let bytes = BytesOf(record);
      if (!bytes) {
        broken.push(name);
        bytes = new Uint8Array(0);
      }
      FS.writeFile(path, bytes);
    }
    return broken;
  }

  async function Put(name, bytes, mode) {
    const store = await Transaction('readwrite');
    const done = new Promise((resolve, reject) => {
      store.transaction.oncomplete = resolve;
      store.transaction.onabort = () => reject(store.transaction.error || new Error('aborted'));
    });
    store.put({ timestamp: new Date(), mode, contents: bytes }, KeyOf(name));
    await done;
  }

  async function Delete(name) {
    const store = await Transaction('readwrite');
    const done = new Promise((resolve, reject) => {
      store.transaction.oncomplete = resolve;
      store.transaction.onabort = () => reject(store.transaction.error || new Error('aborted'));
    });
    // Under any spelling: the folder matches names without regard to case.
    const keys = (await Done(store.getAllKeys())).filter((key) => InFolder(key) &&
      BaseOf(key).toLowerCase() === name.toLowerCase());
    for (const key of keys) store.delete(key);
    await done;
  }

  // Looks again at what is stored (another tab may have saved since).
  function Look() {
    return Transaction('readonly').then((store) => Done(store.getAllKeys()))
      .then((keys) => Seen(keys.filter(InFolder).map(BaseOf)), () => {});
  }

  // The stored bytes of `name`, or null.
  async function Read(name) {
    const records = await ReadRecords(name);
    return records.length ? BytesOf(records[0][1]) : null;
  }

  async function ClearAll() {
    try {
      await ClearRecords();
    } catch (e) {
      // A storage that cannot even be opened goes whole.
      opening = null;
      await Done(indexedDB.deleteDatabase(DatabaseName));
    }
  }

  async function ClearRecords() {
    const store = await Transaction('readwrite');
    const keys = (await Done(store.getAllKeys())).filter(InFolder);
    for (const key of keys) store.delete(key);
    await new Promise((resolve, reject) => {
      store.transaction.oncomplete = resolve;
      store.transaction.onabort = () => reject(store.transaction.error || new Error('aborted'));
    });
  }

  // --- the program's side --------------------------------------------------------
  // The program goes on in a task of its own, not in a promise's reaction:
  // an exit there unwinds as an exception, which the page expects as an
  // error event (web/page.js), not as a rejected promise.
  // A run the page has left (for a replay) is never woken again.
  const Resume = (host, wakeUp, value) => setTimeout(() => { if (!host.abandoned) wakeUp(value); }, 0);

  // The host's storage calls (library.js).
  function Attach(host) {
    host.storageBroken = false;

    // Writes the one file just saved; wakeUp(0) once it is stored.
    host.storeFile = (FS, name, wakeUp) => {
      let done = false;
      const finish = (ok, why) => {
        if (done) return;
        done = true;
        clearTimeout(timer);
        if (!ok) Say("The browser's storage refused " + name + (why ? ' (' + why + ')' : '') + '.');
        if (!ok) host.refused = true; // the end box offers to free space
        if (ok) Seen([...stored, name.startsWith('/') ? BaseOf(name) : name]);
        Resume(host, wakeUp, ok ? 0 : 1);
      };
      const timer = setTimeout(() => finish(false, 'no answer'), StoreTimeoutMs);
      if (host.storageBroken) return finish(false, 'the storage could not be opened');
      try {
        const path = KeyOf(name);
        const bytes = FS.readFile(path);
        Put(path, bytes, FS.stat(path).mode).then(() => finish(true), (e) => finish(false, e && e.message));
      } catch (e) {
        finish(false, e && e.message);
      }
    };

    // Locks `name` across tabs for up to timeoutMs and brings in its stored
    // contents; wakeUp(1) holding the lock, wakeUp(0) without it.
    host.lockFile = (FS, name, timeoutMs, wakeUp) => {
      const lockName = 'tumbarok:' + name.toLowerCase();
      // Unreadable, the program merges into this tab's own copy.
      const refresh = () => ReadRecords(name).then((records) => { Place(FS, records); }, (error) => {
        Say('The stored ' + name + ' could not be read (' + (error && error.message || error) +
          "): this tab's own copy is saved instead.");
      });
      if (!navigator.locks) {
        refresh().then(() => Resume(host, wakeUp, 0));
        return;
      }
      const abort = new AbortController();
      const timer = setTimeout(() => abort.abort(), timeoutMs);
      navigator.locks.request(lockName, { signal: abort.signal }, () => {
        clearTimeout(timer);
        return new Promise((release) => {
          held.set(lockName, release);
          refresh().then(() => Resume(host, wakeUp, 1));
        });
      }).catch(() => {
        clearTimeout(timer);
        if (!held.has(lockName)) refresh().then(() => Resume(host, wakeUp, 0));
      });
    };

    // Removes the file the program removed; wakeUp(0) once it is gone.
    host.removeFile = (name, wakeUp) => {
      const base = name.startsWith('/') ? BaseOf(name) : name;
      const finish = (ok, why) => {
        // One the storage kept is still stored, and still offered.
        if (!ok) Say("The browser's storage kept " + base + (why ? ' (' + why + ')' : '') + '.');
        else Seen([...stored].filter((kept) => kept.toLowerCase() !== base.toLowerCase()));
        Resume(host, wakeUp, ok ? 0 : 1);
      };
      if (host.storageBroken) return finish(false, 'the storage could not be opened');
      Delete(base).then(() => finish(true), (e) => finish(false, e && e.message));
    };

    host.unlockFile = (name) => {
      const lockName = 'tumbarok:' + name.toLowerCase();
      const release = held.get(lockName);
      held.delete(lockName);
      if (release) release();
    };
  }

  // Before the program starts: its folder, filled from the storage.
  function PreRun(module, host) {
    const FS = module.FS;
    FS.mkdir(Folder);
    FS.chdir(Folder);
    module.addRunDependency('stored files');
    ReadRecords().then((records) => {
      const broken = Place(FS, records);
      Seen(records.map(([name]) => name));
      if (broken.length) Say('Stored without contents: ' + broken.join(', ') + '.');
    }, (error) => {
      // The program goes on with what it has; its first save then fails
      // with its own error instead of being lost without a word.
      host.storageBroken = true;
      Say("The browser's storage could not be opened (" + (error && error.message || error) +
        "): the game cannot keep its files.");
    }).then(() => module.removeRunDependency('stored files'));
  }

  // A run has ended or was left: its locks go (a program that stops in a
  // save never gives them back).
  function Ended() {
    for (const release of held.values()) release();
    held.clear();
  }

  // Every stored file of the game goes, for every tab (the player's word).
  async function Reset() {
    await ClearAll();
    Seen([]);
    Say("The game's stored files were reset to the defaults.");
  }

  // The stored recordings, which can go to make room without losing a list.
  const Recordings = () => [...stored].filter((name) => /\.rec$/i.test(name));
  async function RemoveRecordings() {
    for (const name of Recordings()) await Delete(name);
    Seen([...stored].filter((name) => !/\.rec$/i.test(name)));
    Say('The stored recordings were removed.');
  }

  // The page leaves a run that has not ended: its locks go, and it is
  // never woken again.
  function Abandon(host) {
    host.abandoned = true;
    Ended();
  }

  return { Attach, PreRun, Ended, Abandon, Reset, Recordings, RemoveRecordings, Say, Look, Read,
    get stored() { return stored; } };
})();
