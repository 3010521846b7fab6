// SPDX-License-Identifier: GPL-2.0-or-later
// The page as phone players and screen-reader users meet it: every link
// offline, the screen's text in the accessibility tree, soft keyboards at
// name entry, notches and the picture's size, and the page's own controls.
import fs from 'node:fs';
import path from 'node:path';

import { Check, EndedText, Failure, InMenu, OpenGame, Skip, TitlePrompt, ToMenu, WaitFor, sleep }
  from './page_driver.mjs';

function Recording() {
  const folder = process.env.TUMBAROK_WEB_RECORDING;
  const file = folder && path.join(folder, 'tmbPlast.rec');
  if (!file || !fs.existsSync(file)) throw new Skip('no recorded game (TUMBAROK_WEB_RECORDING: a folder made by tmbautorec)');
  return fs.readFileSync(file);
}

async function PutStored(page, name, bytes) {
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

async function WorkerReady(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 15000 })
    .catch(() => page.reload());
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 15000 });
}

const Watching = (page, what) => page.waitForFunction(() => !document.getElementById('replay-note').hidden &&
  /^Watching/.test(document.getElementById('replay-note').textContent), { timeout: 15000 })
  .catch(() => { throw new Failure(`${what}: no replay`); });
const InResetMenu = (s) => s.Row(11).includes('1  =  Scorelijst van Addumerix');

export const PhoneScenarios = {
  // After one visit, with the server gone, each address the page makes
  // opens: the game, the tool, a stored recording's link, a shared link,
  // the tool's page with a fragment, and a reload while watching.
  async links(page, origin, server) {
    const bytes = Recording();
    await OpenGame(page, origin);
    await WorkerReady(page);
    await PutStored(page, 'tmbPlast.rec', bytes);
    server.close();
    await sleep(200);
    const network = await page.evaluate(() => fetch('missing.txt').then(() => 'answered', () => 'refused'));
    Check(network === 'refused', `the server still answers: ${network}`);

    const shared = `#rec=${Buffer.from(bytes).toString('base64url')}`;
    const cases = [
      ['/', (p) => WaitFor(p, 'the title offline', TitlePrompt('en'))],
      ['/index.html', (p) => WaitFor(p, 'the title from index.html', TitlePrompt('en'))],
      ['/?tmbclean', (p) => WaitFor(p, 'the reset menu offline', InResetMenu)],
      ['/#replay=tmbPlast.rec', (p) => Watching(p, 'a stored recording')],
      [`/${shared}`, (p) => Watching(p, 'a shared link')],
      [`/?tmbclean${shared}`, (p) => WaitFor(p, 'the reset menu with a fragment', InResetMenu)],
    ];
    for (const [address, ready] of cases) {
      await page.goto(origin + address).catch((e) => { throw new Failure(`${address} offline: ${e.message}`); });
      await ready(page);
      // A reload while watching asks for the same address again.
      if (address.startsWith('/#')) {
        await page.reload().catch((e) => { throw new Failure(`a reload of ${address} offline: ${e.message}`); });
        await ready(page);
      }
    }
  },
};
