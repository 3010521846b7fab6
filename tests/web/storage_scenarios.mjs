// SPDX-License-Identifier: GPL-2.0-or-later
// The page's stored files, offline use and updates: several tabs of one
// browser saving different files, the page with its server stopped, a new
// build on the server, and stored files the programs stop on.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { Check, EndedText, Failure, InMenu, OpenGame, Serve, TitlePrompt, ToMenu, WaitFor, sleep } from './page_driver.mjs';

// The page's own storage, read and written as the page keeps it.
export async function StoredFile(page, name) {
  return page.evaluate((name) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/tumbarok');
    open.onerror = () => reject(new Error('no database'));
    open.onsuccess = () => {
      const db = open.result;
      const get = db.transaction(['FILE_DATA']).objectStore('FILE_DATA').get('/tumbarok/' + name);
      get.onsuccess = () => {
        db.close();
        const entry = get.result;
        resolve(entry && entry.contents ? Array.from(new Uint8Array(entry.contents)) : null);
      };
    };
  }), name);
}

// `record` is the stored value (contents as a byte array) or a function of
// the stored bytes giving new ones.
async function StoreFile(page, name, change) {
  await page.evaluate((name, change) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/tumbarok');
    open.onerror = () => reject(new Error('no database'));
    open.onsuccess = () => {
      const db = open.result;
      const transaction = db.transaction(['FILE_DATA'], 'readwrite');
      const store = transaction.objectStore('FILE_DATA');
      const key = '/tumbarok/' + name;
      store.get(key).onsuccess = (e) => {
        const old = e.target.result;
        const bytes = old && old.contents ? new Uint8Array(old.contents) : new Uint8Array(0);
        const made = new Function('bytes', change)(bytes);
        store.put(made && made.contents === undefined && !(made instanceof Uint8Array) ? made
          : { timestamp: new Date(), mode: 33188, contents: made }, key);
      };
      transaction.oncomplete = () => { db.close(); resolve(); };
      transaction.onabort = () => reject(new Error('not stored'));
    };
  }), name, change);
}

// Every score of a list 0, so that one point earns a place.
const ZeroScores = 'for (let i = 0; i < 12; ++i) bytes[i * 260] = bytes[i * 260 + 1] = 0; return bytes;';
const ScoresOf = (bytes) => Array.from({ length: 12 }, (_, i) => bytes[i * 260] | (bytes[i * 260 + 1] << 8));
const NamesOf = (bytes) => Array.from({ length: 12 },
  (_, i) => String.fromCharCode(...bytes.slice(i * 260 + 3, i * 260 + 3 + bytes[i * 260 + 2])));

export async function WorkerReady(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 15000 })
    .catch(() => page.reload());
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 15000 });
}

const Loaded = (page) => page.evaluate(() => performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname));

async function ResetMenu(page) {
  return WaitFor(page, 'the reset menu', (s) => s.Row(11).includes('1  =  Scorelijst van Addumerix'));
}

function CopySite(site) {
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'tmb-site-'));
  fs.cpSync(site, copy, { recursive: true });
  return copy;
}

export function StorageScenarios({ PlayToAPoint, site }) {
  return {
    // Four tabs opened before any of them saves, each changing another file;
    // no save undoes another tab's.
    async tabs(page, origin, server, browser) {
      await OpenGame(page, origin);
      await StoreFile(page, 'tmbPfile.dat', ZeroScores);
      await StoreFile(page, 'tmbKfile.dat', ZeroScores);
      const [b, c, d] = [await browser.newPage(), await browser.newPage(), await browser.newPage()];
      // A hidden tab holds its program, as a held PC: each is looked at in turn.
      await page.bringToFront();
      await page.reload();
      await WaitFor(page, 'the title prompt', TitlePrompt('en'));
      for (const tab of [b, d]) {
        await tab.bringToFront();
        await OpenGame(tab, origin);
      }
      await c.bringToFront();
      await c.goto(`${origin}/?tmbclean`);
      await ResetMenu(c);

      // c resets the multiplication list.
      await c.bringToFront();
      await c.keyboard.press('3');
      await WaitFor(c, 'the listing', (g) => g.Row(21).includes('Press a key.'), 10000);
      await c.keyboard.press('Enter');
      await sleep(300);
      await c.keyboard.press('9');
      await EndedText(c);

      // b switches to Frisian and ends.
      await b.bringToFront();
      await ToMenu(b);
      await b.keyboard.press('F3');
      await sleep(300);
      await b.keyboard.press('x');
      await EndedText(b);
      Check((await StoredFile(page, 'tumblang.dat'))[0] === 5, 'Frisian stored');

      // page saves a result.
      await page.bringToFront();
      await ToMenu(page);
      await PlayToAPoint(page);
      await page.keyboard.press('Escape');
      await WaitFor(page, 'the score list', (s) => s.Shows(44, 21, '       + Addumerix + '), 20000);
      await page.keyboard.type('Web Tester');
      await page.keyboard.press('Enter');
      await WaitFor(page, 'the main menu', InMenu, 30000);
      Check((await StoredFile(page, 'tumblang.dat'))[0] === 5, "the result's save kept b's language");

      // d, opened before all of it, switches to Dutch (English, Frisian, Dutch).
      await d.bringToFront();
      await ToMenu(d);
      await d.keyboard.press('F3');
      await sleep(300);
      await d.keyboard.press('F3');
      await sleep(300);
      await d.keyboard.press('x');
      await EndedText(d);

      const language = (await StoredFile(page, 'tumblang.dat'))[0];
      const addition = await StoredFile(page, 'tmbPfile.dat');
      const multiplication = await StoredFile(page, 'tmbKfile.dat');
      Check(language === 1, `the last language change is stored: ${language}`);
      Check(NamesOf(addition).includes('Web Tester'), `the result is still stored: ${NamesOf(addition)}`);
      Check(ScoresOf(multiplication)[0] === 100, `the reset list is still the default: ${ScoresOf(multiplication)}`);
      await b.bringToFront();
      await b.reload();
      await WaitFor(b, 'the title in Dutch', (g) => g.Row(25).includes('Verder'));
    },

    // After one visit the game and the reset tool start with the server gone.
    async offline(page, origin, server) {
      await OpenGame(page, origin);
      await WorkerReady(page);
      const manifest = await page.evaluate(async () => {
        const link = document.querySelector('link[rel=manifest]');
        return (await fetch(link.href)).json();
      });
      Check(manifest.display === 'standalone' && manifest.theme_color === '#000000' &&
        manifest.icons.some((i) => i.sizes === '256x256'), `the manifest: ${JSON.stringify(manifest)}`);
      server.close();
      await sleep(200);
      const network = await page.evaluate(() => fetch('missing.txt').then(() => 'answered', () => 'refused'));
      Check(network === 'refused', `the server still answers: ${network}`);
      await page.reload();
      await WaitFor(page, 'the title prompt offline', TitlePrompt('en'));
      await page.goto(`${origin}/?tmbclean`);
      await ResetMenu(page);
    },

    // A new build on the server is taken whole, once the old one's tabs are
    // closed; until then the old one goes on whole.
    async update(page, _origin, _server, browser) {
      const folder = CopySite(site);
      const local = await Serve(folder);
      try {
        const origin = local.origin;
        await OpenGame(page, origin);
        await WorkerReady(page);
        const old = await page.evaluate(() => self.TumbarokBuild);
        const next = 'b' + 'f'.repeat(old.length - 1) === old ? 'b' + '0'.repeat(old.length - 1)
          : 'b' + 'f'.repeat(old.length - 1);
        fs.renameSync(path.join(folder, old), path.join(folder, next));
        for (const file of ['build.js', 'sw.js']) {
          const name = path.join(folder, file);
          fs.writeFileSync(name, fs.readFileSync(name, 'utf8').replaceAll(old, next));
        }

        await page.reload();
        await WaitFor(page, 'the title prompt of the old build', TitlePrompt('en'));
        const first = await Loaded(page);
        Check(first.some((u) => u === `/${old}/tumbgame.wasm`) && !first.some((u) => u.includes(next)),
          `the old build whole: ${first.join(' ')}`);

        await page.waitForFunction(async () => (await navigator.serviceWorker.getRegistration()).waiting !== null,
          { timeout: 20000 });
        Check(/new version of the game is ready/.test(await page.$eval('#storage-note', (e) => e.innerText)),
          'the page says an update waits');
        const fresh = await browser.newPage();
        await page.close();
        await sleep(1000); // the old worker lets go once its last tab is gone
        await fresh.goto(`${origin}/`);
        const until = Date.now() + 20000;
        for (;;) {
          const caches = await fresh.evaluate(() => caches.keys());
          if (caches.length === 1 && caches[0] === 'tumbarok-' + next) break;
          if (Date.now() > until) throw new Failure(`the new build was not taken: caches ${caches}`);
          await sleep(200);
        }
        await fresh.reload();
        await WaitFor(fresh, 'the title prompt of the new build', TitlePrompt('en'));
        const loaded = await Loaded(fresh);
        Check(loaded.some((u) => u === `/${next}/tumbgame.js`) && loaded.some((u) => u === `/${next}/tumbgame.wasm`) &&
          !loaded.some((u) => u.includes(old)), `the new build whole: ${loaded.join(' ')}`);
        Check(await fresh.evaluate(() => self.TumbarokBuild) === next, 'the page names the new build');
      } finally {
        local.close();
        fs.rmSync(folder, { recursive: true, force: true });
      }
    },

    // A stored language file that is empty, or a record without contents,
    // is seeded afresh as any missing file; a cut-short score list stops the
    // program when it is read: its runtime error on the page, and after the
    // player's confirmation the defaults.
    async stored(page, origin) {
      for (const { what, change, note } of [
        { what: 'an empty tumblang.dat', change: 'return new Uint8Array(0);' },
        { what: 'a record without contents', change: 'return { timestamp: new Date(), mode: 33188 };',
          note: /Stored without contents: tumblang\.dat/ },
      ]) {
        await OpenGame(page, origin);
        await StoreFile(page, 'tumblang.dat', change);
        await page.reload();
        await WaitFor(page, `${what}: the title`, TitlePrompt('en'));
        if (note) Check(note.test(await page.$eval('#storage-note', (e) => e.innerText)), `${what}: the note`);
        await ToMenu(page);
        await page.keyboard.press('F3');
        await page.keyboard.press('X');
        await EndedText(page);
        Check((await StoredFile(page, 'tumblang.dat'))[0] === 5, `${what}: seeded, then the player's choice stored`);
        await StoreFile(page, 'tumblang.dat', 'return new Uint8Array([3]);');
      }
      const what = 'a cut-short tmbPfile.dat';
      await OpenGame(page, origin);
      await StoreFile(page, 'tmbPfile.dat', 'return new Uint8Array(5);');
      await page.reload();
      await WaitFor(page, 'the title prompt', TitlePrompt('en'));
      await ToMenu(page);
      await page.keyboard.press('Enter');  // Addumerix's level choice
      await sleep(1500);
      await page.keyboard.press('Escape');  // its score list
      const ended = await EndedText(page);
      Check(/Runtime error 100: tmbPfile\.dat: read past the end of the file/.test(ended), `${what}: the error: ${ended}`);
      // Starting again alone does not help; the reset asks first.
      await page.click('#again');
      await WaitFor(page, 'the title prompt again', TitlePrompt('en'));
      Check((await StoredFile(page, 'tmbPfile.dat')).length === 5, `${what}: kept when the game starts again`);
      await ToMenu(page);
      await page.keyboard.press('Enter');
      await sleep(1500);
      await page.keyboard.press('Escape');
      Check(/Runtime error 100/.test(await EndedText(page)), `${what}: the error again`);
      await page.click('#reset-ask');
      await page.click('#reset-no');
      Check((await StoredFile(page, 'tmbPfile.dat')).length === 5, `${what}: kept when the player says no`);
      await page.click('#reset-ask');
      await page.click('#reset-yes');
      await WaitFor(page, `${what}: the title after the reset`, TitlePrompt('en'));
      Check((await StoredFile(page, 'tmbPfile.dat')).length === 3120, `${what}: the default list stored`);
    },

    // The database deleted under a running game: the delete goes through and
    // the page says so.
    async deleted(page, origin, _server, browser) {
      await OpenGame(page, origin);
      await ToMenu(page);
      const other = await browser.newPage();
      await other.goto(`${origin}/page.css`);
      const result = await other.evaluate(() => new Promise((resolve) => {
        const request = indexedDB.deleteDatabase('/tumbarok');
        request.onsuccess = () => resolve('deleted');
        request.onblocked = () => setTimeout(() => resolve('blocked'), 2000);
        request.onerror = () => resolve('failed');
      }));
      Check(result === 'deleted', `the delete went through: ${result}`);
      await page.waitForFunction(() => /stored files were deleted/.test(document.getElementById('storage-note').innerText),
        { timeout: 5000 }).catch(() => { throw new Failure('the page did not say the storage was deleted'); });
      // The next save starts the storage afresh with its file.
      await page.bringToFront();
      await page.keyboard.press('F3');
      await sleep(300);
      await page.keyboard.press('x');
      await EndedText(page);
      Check((await StoredFile(page, 'tumblang.dat'))[0] === 5, 'the language saved after the delete is stored');
    },
  };
}
