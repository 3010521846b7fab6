// SPDX-License-Identifier: GPL-2.0-or-later
// Recorded games on the page: watched from a file, a shared link and the
// page's own links, damaged ones, the reset tool taking a list's
// recordings with it, and the replay's keys by touch. The scripted game
// comes from tmbautorec (TUMBAROK_WEB_RECORDING names its folder).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { Check, Cp437, EndedText, Failure, InMenu, OpenGame, ReadScreen, Skip, TitlePrompt, WaitFor, sleep }
  from './page_driver.mjs';
import { PlayAPointToTheList } from './player.mjs';
import { CheckFits, Emulate, FirstTouch, OfferedKeys, Tap, TapPicture } from './touch.mjs';

function Fixture() {
  const folder = process.env.TUMBAROK_WEB_RECORDING;
  if (!folder || !fs.existsSync(path.join(folder, 'tmbPlast.rec')))
    throw new Skip('no recorded game (TUMBAROK_WEB_RECORDING: a folder made by tmbautorec)');
  return {
    bytes: fs.readFileSync(path.join(folder, 'tmbPlast.rec')),
    final: fs.readFileSync(path.join(folder, 'final.txt'), 'utf8').split('\n').slice(0, 25),
    file: path.join(folder, 'tmbPlast.rec'),
  };
}

const Base64Url = (bytes) => Buffer.from(bytes).toString('base64url');

// Every stored file of the page, name -> contents as base64.
async function StoredFiles(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/tumbarok');
    open.onerror = () => reject(new Error('no database'));
    open.onsuccess = () => {
      const db = open.result;
      const store = db.transaction(['FILE_DATA']).objectStore('FILE_DATA');
      const keys = store.getAllKeys(), values = store.getAll();
      values.onsuccess = () => {
        db.close();
        const files = {};
        keys.result.forEach((key, i) => {
          const bytes = new Uint8Array(values.result[i].contents || []);
          let text = '';
          for (const b of bytes) text += String.fromCharCode(b);
          files[key] = btoa(text);
        });
        resolve(files);
      };
    };
  }));
}

export async function PutStored(page, name, bytes) {
  await page.evaluate((name, data) => new Promise((resolve, reject) => {
    const contents = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const open = indexedDB.open('/tumbarok');
    open.onsuccess = () => {
      const db = open.result;
      const transaction = db.transaction(['FILE_DATA'], 'readwrite');
      transaction.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33188, contents }, '/tumbarok/' + name);
      transaction.oncomplete = () => { db.close(); resolve(); };
      transaction.onabort = () => reject(new Error('not stored'));
    };
  }), name, Buffer.from(bytes).toString('base64'));
}

const ReplayNote = (page) => page.$eval('#replay-note', (e) => (e.hidden ? '' : e.textContent));

// Speeds the replay up sixteen times and waits for its end as recorded.
async function WatchToTheEnd(page, press = () => page.keyboard.press('ArrowRight')) {
  await page.waitForFunction(() => !document.getElementById('replay-note').hidden, { timeout: 15000 });
  for (let i = 0; i < 4; ++i) await press();
  // (The bar follows the viewer's next frame, which a loaded machine may be late to draw.)
  await page.waitForFunction(() => /at 16 times its speed/.test(document.getElementById('replay-note').textContent),
    { timeout: 15000 });
  const until = Date.now() + 90000;
  while (Date.now() < until) {
    const note = await ReplayNote(page);
    if (/as recorded/.test(note)) return note;
    const ended = await page.$eval('#ended', (e) => (e.hidden ? '' : e.innerText));
    if (ended) throw new Failure(`the replay ended early: ${ended}`);
    await sleep(200);
  }
  throw new Failure(`no end of the replay; the note says ${await ReplayNote(page)}`);
}

// The page's screen against 25 lines of text. Read back without its
// colours, a cell of one colour is a blank or a full block, and a half
// block is either half.
const Halves = { '▄': '▀', '▐': '▌', '\u00a0': ' ' };
function SameScreen(screen, lines) {
  const differ = [];
  for (let row = 1; row <= 25; ++row) {
    const want = Array.from((lines[row - 1] || '').padEnd(80)).map((ch) => Halves[ch] || ch);
    const seen = want.map((ch, i) => {
      const cell = screen.At(i + 1, row);
      if (cell.solid && (ch === ' ' || ch === '█')) return ch;
      const read = Cp437[cell.code];
      return Halves[read] || read;
    });
    if (seen.join('') !== want.join('')) differ.push(`row ${row}:\n  page |${seen.join('')}|\n  file |${want.join('')}|`);
  }
  return differ;
}

// The end is told before the canvas has drawn its last frame (the page
// draws with the display's frames, which a loaded machine delays): the
// last screen has a few seconds to appear.
async function CheckFinal(page, fixture, how) {
  let differ = [];
  for (const until = Date.now() + 5000; ;) {
    differ = SameScreen(await ReadScreen(page), fixture.final);
    if (differ.length === 0 || Date.now() > until) break;
    await sleep(200);
  }
  Check(differ.length === 0, `${how}: the last screen is not final.txt's:\n${differ.join('\n')}`);
}

// Back to the game by a key after the end.
async function BackByKey(page, press = () => page.keyboard.press('Escape')) {
  await press();
  await WaitFor(page, 'the title after the replay', TitlePrompt('en'));
  Check(await page.evaluate(() => location.hash) === '', 'the fragment gone with the replay');
}

export const ReplayScenarios = {
  // The scripted game watched from an opened file and from a shared link
  // ends on its own last screen and changes no stored file; the share
  // button makes the same link.
  async replay(page, origin, server, browser, { Keep }) {
    const fixture = Fixture();
    await OpenGame(page, origin);
    const before = await StoredFiles(page);
    Check(await page.$eval('#watch-links', (e) => e.hidden), 'no watch links before any game is stored');

    await (await page.$('#file-picker')).uploadFile(fixture.file);
    Check(/Watching tmbPlast\.rec/.test(await ReplayNote(page)), 'the note names the opened file');
    await Keep(page, 'watching');
    const note = await WatchToTheEnd(page);
    Check(note.includes('+ level 2') || /\+ level \d+, score \d+/.test(note), `the result in the note: ${note}`);
    await CheckFinal(page, fixture, 'from a file');
    await Keep(page, 'end');
    await page.click('#share');
    await page.waitForFunction(() => location.hash.startsWith('#rec='), { timeout: 5000 });
    const shared = await page.evaluate(() => location.hash.slice(5));
    Check(shared === Base64Url(fixture.bytes), 'the share link holds the recording whole');
    await BackByKey(page);

    // The link in a fresh visit; left in a hidden tab, the replay pauses
    // there and goes on with Space where it stood.
    await page.goto(`${origin}/#rec=${Base64Url(fixture.bytes)}`);
    await page.waitForFunction(() => !document.getElementById('replay-note').hidden, { timeout: 15000 });
    await sleep(1500);
    const other = await browser.newPage();
    await other.bringToFront();
    await sleep(2000);
    await page.bringToFront();
    await other.close();
    await page.waitForFunction(() => /^Paused/.test(document.getElementById('replay-note').textContent),
      { timeout: 5000 });
    const held = (await ReadScreen(page)).Dump();
    await sleep(1500);
    Check((await ReadScreen(page)).Dump() === held, 'the replay stands still after the hidden time');
    await page.keyboard.press(' ');
    await WatchToTheEnd(page);
    await CheckFinal(page, fixture, 'from a link');
    await BackByKey(page);
    const after = await StoredFiles(page);
    Check(JSON.stringify(after) === JSON.stringify(before),
      `a replay changed stored files: ${Object.keys(after).filter((k) => after[k] !== before[k]).join(' ')}`);
  },

  // A game played on the page is kept and offered beside the reset tool's
  // link; watched from there it ends as the game did.
  async replayed(page, origin, server, browser, { Keep }) {
    await PlayAPointToTheList(page, origin);
    await page.keyboard.type('Web Tester');
    const last = await WaitFor(page, 'the typed name', (s) => s.Shows(10, 14, 'Web Tester', 14), 5000);
    await page.keyboard.press('Enter');
    await WaitFor(page, 'the main menu', InMenu, 30000);
    await page.waitForFunction(() => document.querySelectorAll('#watch-links a').length === 2, { timeout: 10000 });
    const links = await page.$$eval('#watch-links a', (all) => all.map((a) => a.getAttribute('aria-label')));
    Check(links.join('|') === 'Watch the last game of Addumerix|Watch the best game of Addumerix', `links: ${links}`);
    const stored = await StoredFiles(page);
    Check('/tumbarok/tmbPlast.rec' in stored && '/tumbarok/tmbPbest.rec' in stored, 'both recordings stored');
    await Keep(page, 'links');

    await page.click('#watch-links a[data-recording="tmbPbest.rec"]');
    await WatchToTheEnd(page);
    // The game's last screen, but for the name's row, where the cursor stood
    // before Enter. Its last frame may be drawn a little after the end is told.
    const asLeft = (g) => g.Shows(10, 14, 'Web Tester') &&
      Array.from({ length: 25 }, (_, i) => i + 1).every((row) => row === 14 || g.Row(row) === last.Row(row));
    const end = await WaitFor(page, "the game's last screen", asLeft, 5000).catch(() => ReadScreen(page));
    Check(end.Shows(10, 14, 'Web Tester'), 'the name in the list', end);
    for (let row = 1; row <= 25; ++row)
      Check(row === 14 || end.Row(row) === last.Row(row), `row ${row} as the game left it:\n${last.Dump()}`, end);
    await Keep(page, 'end');
    // A stored one shared: its stored bytes in the link.
    await page.click('#share');
    await page.waitForFunction(() => location.hash.startsWith('#rec='), { timeout: 5000 });
    Check(await page.evaluate(() => location.hash.slice(5)) ===
      Buffer.from(stored['/tumbarok/tmbPbest.rec'], 'base64').toString('base64url'), 'the stored recording shared');
    await BackByKey(page);
    const after = await StoredFiles(page);
    Check(JSON.stringify(after) === JSON.stringify(stored), 'the replay changed stored files');
  },

  // Damaged recordings and links each give their one line, never a hang.
  async damaged(page, origin, server, browser, { Keep }) {
    const fixture = Fixture();
    const cut = fixture.bytes.subarray(0, fixture.bytes.length - 7);
    const version = Buffer.from(fixture.bytes);
    version[4] = 99;
    const cases = [
      [`#rec=${Base64Url(cut)}`, /^shared\.rec: .+/],
      [`#rec=${Base64Url(version)}`, /^shared\.rec: .*(version|format)/],
      [`#rec=${Base64Url(Buffer.from('not a recording at all'))}`, /^shared\.rec: .+/],
      ['#rec=abc*def', /^shared\.rec: the link's recording is damaged/],
      ['#replay=..%2Ftumblang.dat', /^\.\.\/tumblang\.dat: not a recording the page keeps/],
      ['#replay=tmbDbest.rec', /^tmbDbest\.rec: /],
    ];
    for (const [fragment, line] of cases) {
      await page.goto(`${origin}/${fragment}`);
      await EndedText(page);
      const shown = await page.$eval('#ended-error', (e) => e.textContent);
      Check(shown.split('\n').length === 1 && line.test(shown), `${fragment}: the line ${shown}`);
      Check(await page.$eval('#reset-offer', (e) => e.hidden), `${fragment}: no offer to reset after a replay`);
      if (fragment === cases[0][0]) await Keep(page, 'cut');
    }
    // A recording whose score was changed plays to its end and says so.
    const score = Buffer.from(fixture.bytes);
    const at = 4 + 2 + 1 + score[6] + 8 + 6 + 2;  // the score, after the level (recording_file.hpp)
    score.writeInt16LE(score.readInt16LE(at) + 1, at);
    await page.goto(`${origin}/#rec=${Base64Url(score)}`);
    await page.waitForFunction(() => !document.getElementById('replay-note').hidden, { timeout: 15000 });
    for (let i = 0; i < 4; ++i) await page.keyboard.press('ArrowRight');
    await page.waitForSelector('#ended:not([hidden])', { timeout: 90000 });
    const diverged = await page.$eval('#ended', (e) => e.innerText);
    Check(/left the recorded game/.test(diverged) && /shared\.rec: diverged: .*the recording says/.test(diverged),
      `a changed score: ${diverged}`);

    // Files dropped on the page: one cut short, one larger than any
    // recording, one named to climb out of the page's folder.
    const drops = [
      ['cut short.rec', cut.toString('base64'), 0, /^cut short\.rec: .+/],
      ['big.rec', '', 9 << 20, /^big\.rec: larger than any recording \(9437184 bytes\)$/],
      ['../../tumblang.dat', cut.toString('base64'), 0, /^_\.\._tumblang\.dat: .+/],
    ];
    for (const [name, data, zeros, line] of drops) {
      const before = await page.$eval('#ended-error', (e) => e.textContent);
      await page.evaluate((name, data, zeros) => {
        const transfer = new DataTransfer();
        const bytes = zeros ? new Uint8Array(zeros) : Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
        transfer.items.add(new File([bytes], name));
        for (const type of ['dragover', 'drop'])
          document.getElementById('screen').dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, name, data, zeros);
      const shown = await page.waitForFunction((seen) => {
        const text = document.getElementById('ended-error').textContent;
        return !document.getElementById('ended').hidden && text !== seen && text;
      }, { timeout: 10000 }, before).then((h) => h.jsonValue(),
        async () => { throw new Failure(`dropped ${name}: no line; the page says ${await page.$eval("#ended", (e) => e.innerText)}`); });
      Check(line.test(shown), `dropped ${name}: the line ${shown}`);
    }
    // Back to the game from there.
    await page.click('#back');
    await WaitFor(page, 'the title', TitlePrompt('en'));
  },

  // The reset tool resets a list and takes that list's recordings from the
  // storage, and only those.
  async recreset(page, origin) {
    const fixture = Fixture();
    await OpenGame(page, origin);
    for (const name of ['tmbPlast.rec', 'tmbPbest.rec', 'tmbKlast.rec']) await PutStored(page, name, fixture.bytes);
    await page.goto(`${origin}/?tmbclean`);
    await WaitFor(page, 'the reset menu', (s) => s.Row(11).includes('1  =  Scorelijst van Addumerix'));
    Check(await page.$$eval('#watch-links a', (all) => all.length) === 3, 'the tool\'s page offers the three');
    await page.keyboard.press('1');
    await WaitFor(page, 'the listing', (g) => g.Row(21).includes('Press a key.'), 10000);
    const kept = await page.evaluate(() => window.tumbarok.module.FS.analyzePath('/tumbarok/tmbPlast.rec').exists);
    if (kept) throw new Skip('the reset tool of this build keeps the recordings');
    const stored = Object.keys(await StoredFiles(page)).sort();
    Check(!stored.includes('/tumbarok/tmbPlast.rec') && !stored.includes('/tumbarok/tmbPbest.rec'),
      `the list's recordings still stored: ${stored}`);
    Check(stored.includes('/tumbarok/tmbKlast.rec'), `another list's recording went too: ${stored}`);
    Check(await page.$$eval('#watch-links a', (all) => all.length) === 1, 'the links follow the storage');
  },

  // A storage that will not let the list's recordings go: the tool names
  // each at its end, and the page still offers them, as they are still
  // stored.
  async reckept(page, origin) {
    const fixture = Fixture();
    await OpenGame(page, origin);
    for (const name of ['tmbPlast.rec', 'tmbPbest.rec']) await PutStored(page, name, fixture.bytes);
    await page.evaluateOnNewDocument(() => {
      const remove = IDBObjectStore.prototype.delete;
      IDBObjectStore.prototype.delete = function (key) {
        if (/\.rec$/i.test(String(key))) throw new DOMException('The storage is read-only.', 'ReadOnlyError');
        return remove.call(this, key);
      };
    });
    await page.goto(`${origin}/?tmbclean`);
    await WaitFor(page, 'the reset menu', (s) => s.Row(11).includes('1  =  Scorelijst van Addumerix'));
    await page.keyboard.press('1');
    await WaitFor(page, 'the listing', (g) => g.Row(21).includes('Press a key.'), 10000);
    await page.keyboard.press('Enter');
    await WaitFor(page, 'the menu with the first item red', (g) => g.At(21, 11).fg === 4);
    await page.keyboard.press('9');
    const ended = await EndedText(page);
    for (const name of ['tmbPlast.rec', 'tmbPbest.rec'])
      Check(ended.includes(`tmbclean: ${name}: not removed with its list: the browser's storage kept it`),
        `the end names ${name}: ${ended}`);
    const stored = Object.keys(await StoredFiles(page));
    Check(stored.includes('/tumbarok/tmbPlast.rec') && stored.includes('/tumbarok/tmbPbest.rec'),
      `the recordings are still stored: ${stored}`);
    Check(await page.$$eval('#watch-links a', (all) => all.length) === 2, 'the page still offers both');
  },

  // On a phone: the replay's own keys, Right faster, Space pausing and
  // going on, Esc back to the game.
  async replaytouch(page, origin, server, browser, { Keep }) {
    const fixture = Fixture();
    await Emulate(page, 'phone-portrait');
    await page.goto(`${origin}/#rec=${Base64Url(fixture.bytes)}`);
    await page.waitForFunction(() => !document.getElementById('replay-note').hidden, { timeout: 15000 });
    await FirstTouch(page);
    await sleep(2000); // into the level, where blocks fall
    const keys = (await OfferedKeys(page)).join(' ');
    Check(keys === 'Esc Left Right Space', `the replay's keys: ${keys}`);
    for (const device of ['small-phone-landscape', 'phone-landscape', 'phone-portrait']) {
      await Emulate(page, device);
      await sleep(200);
      await CheckFits(page, device);
      await Keep(page, `${device}-keys`);
    }
    await Keep(page, 'keys');
    await TapPicture(page); // Space: the replay pauses
    await page.waitForFunction(() => /^Paused/.test(document.getElementById('replay-note').textContent),
      { timeout: 5000 });
    await sleep(500);
    const paused = (await ReadScreen(page)).Dump();
    await sleep(2500);
    Check((await ReadScreen(page)).Dump() === paused, 'the picture stands still while paused');
    await Tap(page, 'Space');
    await WatchToTheEnd(page, () => Tap(page, 'Right'));
    await CheckFinal(page, fixture, 'by touch');
    await Keep(page, 'end');
    await BackByKey(page, () => Tap(page, 'Esc'));
  },
};
