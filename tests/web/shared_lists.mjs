#!/usr/bin/env node
// SPDX-License-Identifier: GPL-2.0-or-later
// The page's shared lists against a real tmbserve, which serves the page
// and its API on one origin: a game sent from the end box with its ticket
// and its rank shown, the room's lists as a table whose names are text,
// an entry watched in the replay viewer, a #room= link; and none of it on
// the static site.
//
//   node tests/web/shared_lists.mjs SITE_DIR TMBSERVE SCENARIO [chromium|firefox]
//
// Exits 77 (skipped) with a message when the browser, the web build or the
// driver is missing.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

import { Check, EndedText, Failure, Serve, TitlePrompt, WaitFor, sleep } from './page_driver.mjs';
import { Keeper, Prepare, RunScenario } from './scenario_runner.mjs';
import { PlayAPointToTheList } from './player.mjs';

const [siteArgument, tmbserve, scenario, engine = 'chromium'] = process.argv.slice(2);
const site = path.resolve(siteArgument || '');
const puppeteer = await Prepare({ engine, site, needs: ['build.js'] });
const Keep = Keeper(engine, scenario);

function FreePort() {
  return new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// tmbserve on SQLite in a folder of its own, serving the site.
async function StartServer() {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'tmb-serve-'));
  const port = await FreePort();
  const child = spawn(tmbserve, ['--listen', `127.0.0.1:${port}`, '--data', data, '--site', site, '--rate', '0'],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => { log += d; });
  const origin = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; ++i) {
    const up = await fetch(`${origin}/api/health`).then((r) => r.ok, () => false);
    if (up) break;
    if (child.exitCode !== null) throw new Failure(`tmbserve ended: ${log}`);
    await sleep(100);
  }
  return {
    origin,
    api: (what) => fetch(`${origin}/api/${what}`).then((r) => r.json()),
    close: () => { child.kill('SIGTERM'); fs.rmSync(data, { recursive: true, force: true }); },
  };
}

const Name = '<b>Web</b>&';

// Plays a point, types the name, and leaves the game with X: the end box.
async function PlayAndEnd(page, origin) {
  await PlayAPointToTheList(page, origin);
  await page.keyboard.type(Name);
  await page.keyboard.press('Enter');
  await WaitFor(page, 'the main menu', (s) => s.Shows(39, 20, '            v2.42'), 30000);
  await page.keyboard.press('x');
  return EndedText(page);
}

const SharedOpen = '#shared-open';

const Scenarios = {
  // The end box sends the game with the page's ticket; the rank is shown;
  // the room's lists show it as text, and its watch link plays it.
  async shared(page, server) {
    await page.goto(`${server.origin}/#room=class-web`);
    await page.waitForSelector(SharedOpen, { visible: true, timeout: 15000 });
    Check(await page.evaluate(() => localStorage.getItem('tumbarok-room')) === 'class-web', 'the #room= link set the room');
    await PlayAndEnd(page, server.origin);
    await page.waitForSelector('#ended .shared-send', { visible: true, timeout: 5000 });
    Check(await page.$eval('#ended .shared-room', (f) => f.value) === 'class-web', 'the room remembered after a reload');
    await Keep(page, 'end-box');
    await page.click('#ended .shared-send button[type=submit]');
    await page.waitForFunction(() => document.querySelector('.shared-said').dataset.status, { timeout: 20000 });
    const said = await page.$eval('.shared-said', (p) => p.textContent);
    Check(said === 'Rank 1 in room class-web.', `the end box says the rank, found "${said}"`);
    const lists = await server.api('rooms/class-web/lists');
    const entry = lists.lists[0].entries[0];
    Check(entry && entry.name === Name && entry.ticketed === true, `stored ticketed under its name: ${JSON.stringify(entry)}`);
    // Sent once: a second send would take a place of its own.
    Check(await page.$eval('#ended .shared-send button[type=submit]', (b) => b.disabled), 'the send button is spent');
    await Keep(page, 'sent');
    // The same game again, as a client without a ticket sends it.
    const bytes = await fetch(`${server.origin}/api/results/${entry.id}/recording`).then((r) => r.arrayBuffer());
    const again = await fetch(`${server.origin}/api/rooms/class-web/results`,
      { method: 'POST', body: bytes, headers: { 'Content-Type': 'application/octet-stream' } });
    Check(again.status === 201, `the recording sent again unticketed: HTTP ${again.status}`);

    await page.click(SharedOpen);
    await page.waitForSelector('#shared-lists table', { visible: true, timeout: 10000 });
    const view = await page.$eval('#shared-lists', (s) => ({
      heading: s.querySelector('h2').textContent,
      focused: document.activeElement === s.querySelector('h2'),
      captions: [...s.querySelectorAll('caption')].map((c) => c.textContent),
      headers: [...s.querySelector('thead').querySelectorAll('th')].map((h) => h.scope + ':' + h.textContent),
      name: s.querySelector('tbody td').textContent,
      second: s.querySelector('tbody tr:nth-child(2) td').textContent,
      mark: s.querySelector('tbody tr:nth-child(2) abbr.unticketed')?.title,
      markup: s.querySelector('tbody b') !== null,
      rank: s.querySelector('tbody th').textContent,
      link: s.querySelector('tbody a').getAttribute('aria-label'),
      href: s.querySelector('tbody a').getAttribute('href'),
      empty: [...s.querySelectorAll('tbody')].slice(1).map((b) => b.textContent),
    }));
    Check(view.heading === 'Shared lists of room class-web' && view.focused, `the view's heading has the focus: ${view.heading}`);
    Check(view.captions.join('|') === 'Addumerix (+)|Subumrix (-)|Mulumerix (x)|Divumerix (:)', `four lists: ${view.captions}`);
    Check(view.headers.join('|') === 'col:Rank|col:Name|col:Score|col:Level|col:Date|col:Game', `column headers: ${view.headers}`);
    Check(view.name === Name && !view.markup, `the name as text, not markup: ${view.name}`);
    Check(view.second === Name + ' unticketed' && /nothing shows it was played at the real speed/.test(view.mark),
      `the unticketed entry marked, and why: ${view.second} (${view.mark})`);
    Check(view.rank === '1' && view.link === `Watch ${Name}'s game (1, Addumerix)`, `the entry's watch link: ${view.link}`);
    Check(/\/api\/results\/\d+\/recording$/.test(view.href), `the link is the recording's address: ${view.href}`);
    Check(view.empty.every((t) => t === 'No results yet.'), `the other lists empty: ${view.empty}`);
    await Keep(page, 'lists');

    await page.click('#shared-lists tbody a');
    await page.waitForSelector('#shared-lists', { hidden: true, timeout: 10000 });
    const note = await page.waitForFunction(() => {
      const n = document.getElementById('replay-note');
      return !n.hidden && n.textContent;
    }, { timeout: 10000 }).then((h) => h.jsonValue());
    Check(/^Watching class-web-\d+\.rec/.test(note), `the viewer plays the entry: ${note}`);
    // Sixteen times the speed to its end, which the game says went as recorded.
    for (let i = 0; i < 4; ++i) await page.keyboard.press('ArrowRight');
    await sleep(1500);
    await Keep(page, 'watching');
    const end = await page.waitForFunction(() => /as recorded/.test(document.getElementById('replay-note').textContent),
      { timeout: 60000 }).then(() => page.$eval('#replay-note', (n) => n.textContent));
    Check(/as recorded/.test(end), `the replay ended as recorded: ${end}`);
    await Keep(page, 'watched');
  },

  // The view in each of the game's languages follows <html lang>; a room
  // name that is no room is refused before anything is sent.
  async sharedrooms(page, server) {
    await page.goto(`${server.origin}/`);
    await page.waitForSelector(SharedOpen, { visible: true, timeout: 15000 });
    // The title stays; the game sets the language again only on a new screen.
    await WaitFor(page, 'the title prompt', TitlePrompt('en'));
    const labels = {};
    for (const lang of ['nl', 'es', 'en', 'de', 'fy']) {
      labels[lang] = await page.evaluate(async (l) => {
        document.documentElement.lang = l;
        await new Promise((r) => setTimeout(r, 50));
        return document.getElementById('shared-open').textContent;
      }, lang);
    }
    Check(Object.values(labels).join('|') === 'Gedeelde lijsten|Listas compartidas|Shared lists|Gemeinsame Listen|Dielde listen',
      `the button in five languages: ${JSON.stringify(labels)}`);
    await page.evaluate(() => { document.documentElement.lang = 'en'; });
    await page.click(SharedOpen);
    await page.waitForSelector('#shared-lists table', { visible: true, timeout: 10000 });
    await page.$eval('#shared-lists .shared-room', (f) => { f.value = '../admin'; });
    await page.click('#shared-lists button[type=submit]');
    const said = await page.$eval('#shared-lists [role=status]', (p) => p.textContent);
    Check(/1 to 32 small letters/.test(said), `a bad room refused: ${said}`);
    Check(await page.evaluate(() => localStorage.getItem('tumbarok-room')) === null, 'a bad room is not remembered');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#shared-lists', { hidden: true, timeout: 5000 });
    Check(await page.evaluate(() => document.activeElement.id) === 'shared-open', 'Esc closes the view, back to its button');
  },

  // The same page as static files: no list server, none of it shows.
  async sharedstatic(page) {
    const plain = await Serve(site);
    try {
      const asked = [];
      page.on('request', (r) => asked.push(new URL(r.url()).pathname));
      await PlayAndEnd(page, plain.origin);
      await sleep(300);
      Check(await page.$(SharedOpen) === null, 'no "Shared lists" without a list server');
      Check(await page.$('.shared-send') === null, 'no offer to send without a list server');
      Check(!asked.includes('/api/tickets'), 'no ticket asked of a static server');
    } finally {
      plain.close();
    }
  },
};

if (!(scenario in Scenarios)) {
  console.error(`usage: shared_lists.mjs SITE_DIR TMBSERVE (${Object.keys(Scenarios).join('|')}) [chromium|firefox]`);
  process.exit(2);
}

const server = await StartServer();
await RunScenario({ puppeteer, engine, scenario, server, run: (page) => Scenarios[scenario](page, server) });
