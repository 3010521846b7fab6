#!/usr/bin/env node
// SPDX-License-Identifier: GPL-2.0-or-later
// The page in real browsers: Debian's chromium and firefox-esr, headless,
// driven through puppeteer-core (DevTools protocol, WebDriver BiDi). The canvas is read back pixel by
// pixel and turned into cells against the PC font, so the checks see what a
// player sees.
//
//   node tests/web/browser.mjs SITE_DIR SCENARIO [chromium|firefox]
//
// Exits 77 (skipped) with a message when the browser, the web build or the
// driver is missing.
import path from 'node:path';

import { Check, EndedText, InMenu, OpenGame, ReadScreen, Serve, TitlePrompt, ToMenu, WaitFor, sleep } from './page_driver.mjs';
import { Keeper, Prepare, RunScenario } from './scenario_runner.mjs';
import {
  AudioClockRuns, NeedAudioClock, PlayAPointToTheList, PlayToAPoint, RecordAudio, SeeSquare, SquareColumn, SquareRow,
} from './player.mjs';
import { TouchScenarios } from './touch.mjs';
import { StorageScenarios } from './storage_scenarios.mjs';
import { ReplayScenarios } from './replay_scenarios.mjs';
import { SeedScenarios } from './seed_scenarios.mjs';
import { PhoneScenarios } from './phone_scenarios.mjs';

const [siteArgument, scenario, engine = 'chromium'] = process.argv.slice(2);
const site = path.resolve(siteArgument || '');
const puppeteer = await Prepare({ engine, site, needs: ['build.js', 'sw.js'] });
const Keep = Keeper(engine, scenario); // screenshots of each check, with TUMBAROK_WEB_KEEP

// --- the scenarios ------------------------------------------------------------
const Scenarios = {
  // The title's first frame: the probe cell and the wall in VGA colours, the
  // canvas at 4:3 and sharp; Enter reaches the menu.
  async title(page, origin) {
    await OpenGame(page, origin);
    // The cursor follows the sweep's writes: a reading with it off rows 1 to 3.
    const s = await WaitFor(page, 'the cursor off the top rows', (g) =>
      [1, 2, 3].every((row) => [...Array(80).keys()].every((c) => !g.At(c + 1, row).unknown)));
    await Keep(page, 'title');
    const probe = s.At(17, 3);
    Check(probe.code === 219 || (probe.solid && probe.fg === 1), 'a solid block at (17, 3)', s);
    Check(probe.fg === 1, `(17, 3) in VGA blue, found colour ${probe.fg}`, s);
    Check(s.Pixel(16 * 9 + 4, 2 * 16 + 8) === 0x0000aa, 'the probe pixel is exactly #0000AA', s);
    Check(s.Text(1, 1, 4) === '─┘ ┌' && s.Text(1, 2, 4) === ' ┌─┘', 'the brick wall on rows 1 and 2', s);
    // Light-red streaks run over the wall; the rest of it is VGA red on black.
    const wall = [];
    for (let column = 1; column <= 80; ++column) for (const row of [1, 2]) wall.push(s.At(column, row));
    const bricks = wall.filter((cell) => cell.code !== 32);
    Check(wall.every((cell) => cell.bg === 0) && bricks.every((cell) => cell.fg === 4 || cell.fg === 12) &&
      bricks.filter((cell) => cell.fg === 4).length > bricks.length * 0.8, 'the wall in VGA red on black', s);
    const brick = wall.findIndex((cell) => cell.code !== 32 && cell.fg === 4);
    const colours = new Set();
    const [bx, by] = [Math.floor(brick / 2) * 9, (brick % 2) * 16];
    for (let y = 0; y < 16; ++y) for (let x = 0; x < 9; ++x) colours.add(s.Pixel(bx + x, by + y));
    Check([...colours].sort().join() === [0x000000, 0xaa0000].join(), 'a brick is exactly #AA0000 on #000000', s);
    const style = await page.$eval('#screen', (c) => {
      const r = c.getBoundingClientRect();
      return { width: r.width, height: r.height, rendering: getComputedStyle(c).imageRendering,
        body: getComputedStyle(document.body).backgroundColor };
    });
    Check(Math.abs(style.width / style.height - 4 / 3) < 0.01, `the canvas at 4:3, found ${style.width} x ${style.height}`);
    Check(style.rendering === 'pixelated' || style.rendering === 'crisp-edges', `sharp scaling, found ${style.rendering}`);
    Check(style.body === 'rgb(0, 0, 0)', `on black, found ${style.body}`);
    await ToMenu(page);
    await Keep(page, 'menu');
  },

  // F3 then X: the language is saved; after a reload the title speaks it.
  async language(page, origin) {
    await OpenGame(page, origin);
    await ToMenu(page);
    await page.keyboard.press('F3');
    await WaitFor(page, 'the menu in Frisian', (s) => s.Row(14).includes('Enter') && !s.Row(14).includes('Press'), 5000)
      .catch(() => {});
    await page.keyboard.press('x');
    const ended = await EndedText(page);
    Check(/has ended/.test(ended), `the page says the program ended: ${ended}`);
    Check(await page.$eval('#again', (b) => !b.hidden), 'the page offers to start again');
    await page.reload();
    const s = await WaitFor(page, 'the title in Frisian', TitlePrompt('fy'));
    await Keep(page, 'title-frisian');
    Check(s.Row(25).includes('lûd'), 'the Frisian title prompt', s);
    const lang = () => page.evaluate(() => document.documentElement.lang);
    Check(await lang() === 'fy', `<html lang> of Frisian, found ${await lang()}`);
    // Starting again without a reload runs the program anew.
    await ToMenu(page);
    await page.keyboard.press('F3'); // Frisian to Dutch
    await page.keyboard.press('X');
    await EndedText(page);
    await page.click('#again');
    await WaitFor(page, 'the title in Dutch', (g) => g.Row(25).includes('Verder'));
    Check(await lang() === 'nl', `<html lang> of Dutch, found ${await lang()}`);
  },

  // A point scored in a level, Esc, a name typed on the score list; after a
  // reload the name is still in the list.
  async scores(page, origin) {
    const list = await PlayAPointToTheList(page, origin, () => Keep(page, 'level'));
    // The name field of rank 1 is empty but for the cursor.
    Check(list.Shows(11, 14, ' '.repeat(17)), 'an empty name field on rank 1', list);
    await page.keyboard.type('Web Tester');
    await WaitFor(page, 'the typed name', (s) => s.Shows(10, 14, 'Web Tester', 14), 5000);
    await Keep(page, 'name');
    await page.keyboard.press('Enter');
    await WaitFor(page, 'the main menu', InMenu, 30000);

    await page.reload();
    await WaitFor(page, 'the title prompt', TitlePrompt('en'));
    await ToMenu(page);
    await page.keyboard.press('Enter');
    await WaitFor(page, 'the level choice', (s) => s.Shows(22, 12, 'Choose the level (1-20): '));
    await page.keyboard.press('Escape');
    const again = await WaitFor(page, 'the score list', (s) => s.Shows(44, 21, '       + Addumerix + '), 20000);
    await Keep(page, 'list-after-reload');
    Check(again.Shows(10, 14, 'Web Tester'), 'the name is still in the list after the reload', again);
  },

  // Ctrl+S holds the game until the next key, which is swallowed, and a
  // hidden tab holds it too; the game sees the time gone and raises the floor.
  async hold(page, origin, server, browser) {
    await RecordAudio(page);
    await OpenGame(page, origin);
    await ToMenu(page);
    await page.keyboard.press('Enter');
    await WaitFor(page, 'the level choice', (s) => s.Shows(22, 12, 'Choose the level (1-20): '));
    await page.keyboard.type('10');
    await page.keyboard.press('Enter');
    await WaitFor(page, 'the first block', (g) => SeeSquare(g, 5, 1).kind === 'live');
    const floorRows = (g) => {
      let rows = 0;
      for (let r = 19; r >= 1; --r) {
        let floor = true;
        for (let x = SquareColumn(1); x < SquareColumn(10); ++x) floor &&= g.At(x, SquareRow(r)).bg === 4;
        if (!floor) break;
        ++rows;
      }
      return rows;
    };
    const fallSpace = (g) => [...Array(19).keys()].map((r) => g.Text(SquareColumn(1), SquareRow(r + 1), 27)).join('|');

    await page.keyboard.down('Control');
    await page.keyboard.press('s');
    await page.keyboard.up('Control');
    await sleep(300);
    const held = await ReadScreen(page);
    await sleep(1500);
    const later = await ReadScreen(page);
    Check(fallSpace(held) === fallSpace(later), 'nothing moves while the game is held', later);
    Check(floorRows(later) === 0, 'no floor raise yet', later);
    const blockRow = (g) => [...Array(19).keys()].find((r) => SeeSquare(g, 5, r + 1).kind === 'live') + 1;
    Check(blockRow(later) <= 3, 'the block held near the top', later);
    // Down ends the hold and is swallowed: the block does not drop.
    await page.keyboard.press('ArrowDown');
    await sleep(500); // no reading back while the falling tone plays: it holds the page up for tens of ms
    const raised = await WaitFor(page, 'the floor raised for the hold', (g) => floorRows(g) === 1, 5000);
    await Keep(page, 'raised');
    Check(blockRow(raised) <= blockRow(later) + 4, 'the key that ended the hold was swallowed', raised);
    // The falling tone of the raise: ten steps of the game's own short wait,
    // as long on the audio clock as each other, however late the browser's
    // timers woke the game (only a stall of more than 20 ms, on a loaded
    // machine, may cut the chain once or twice).
    const tones = await page.evaluate(() => tmbAudio.changes.filter((c) => c.value > 1).map((c) => [c.value, c.time]));
    const first = tones.findIndex((t, i) => [...Array(10).keys()].every((k) => tones[i + k]?.[0] === 380 - 20 * k));
    Check(first >= 0, `the falling tone 380 ... 200 Hz, found ${tones.map((t) => t[0]).join(' ')}`);
    const steps = [...Array(8).keys()].map((k) => tones[first + k + 2][1] - tones[first + k + 1][1]);
    const alike = Math.max(...steps.map((a) => steps.filter((b) => Math.abs(a - b) < 1e-6).length));
    // Without a running audio clock (headless Firefox here) there is no
    // audio timing to see.
    Check(!(await AudioClockRuns(page)) || (alike >= 6 && Math.min(...steps) > 0),
      `the tone's steps alike, found ${steps.map((step) => (step * 1000).toFixed(3)).join(' ')} ms`);

    const other = await browser.newPage();
    await other.bringToFront();
    Check(await page.evaluate(() => document.hidden), 'the game\'s tab is hidden');
    await sleep(1500);
    const hidden = await ReadScreen(page);
    await page.bringToFront();
    await WaitFor(page, 'the floor raised for the hidden time', (g) => floorRows(g) === 2, 5000);
    Check(floorRows(hidden) === 1, 'the game stood still while hidden', hidden);
    await other.close();
  },

  // The first key starts the audio. A blip made across a late timer keeps
  // its own length on the audio clock, a fixed lead ahead of it, whatever
  // step the audio clock took in between.
  async sound(page, origin) {
    await RecordAudio(page);
    await OpenGame(page, origin);
    Check(await page.evaluate(() => tmbAudio.contexts.length) === 0, 'no audio before the first key');
    // Shift+F5 is kept from the browser and gives the game nothing.
    await page.keyboard.down('Shift');
    await page.keyboard.press('F5');
    await page.keyboard.up('Shift');
    await page.waitForFunction(() => tmbAudio.contexts.length === 1, { timeout: 5000 });
    await NeedAudioClock(page);
    await page.waitForFunction(() => tmbAudio.contexts.length === 1 && tmbAudio.contexts[0].state === 'running',
      { timeout: 5000 });
    const blips = await page.evaluate(async () => {
      const seen = [];
      for (let i = 0; i < 30; ++i) {
        await new Promise((resolve) => setTimeout(resolve, 110 + (7 * i) % 40)); // a silence before each
        tmbAudio.changes.length = 0;
        const start = performance.now();
        window.tumbarok.speaker(1000, start);
        await new Promise((resolve) => setTimeout(resolve, 5)); // a 2 ms wait that woke late
        window.tumbarok.speaker(0, start + 2);
        seen.push(tmbAudio.changes.filter((c) => c.value < 1));
      }
      return seen;
    });
    for (const [on, off] of blips) {
      // Only an audio clock that caught up with a stall of its own (a loaded
      // machine) may move a change, lest it fall behind.
      const caughtUp = off.audioNow - on.audioNow - (off.wall - on.wall) > 0.02;
      Check(caughtUp || Math.abs(off.time - on.time - 0.002) < 1e-6,
        `a 2 ms blip lasted ${((off.time - on.time) * 1000).toFixed(3)} ms`);
      const lead = on.time - on.audioNow;
      Check(lead > 0 && lead < 0.031, `a blip ${(lead * 1000).toFixed(3)} ms ahead of the audio clock, not up to 30`);
    }
  },

  // The browser's own keys do nothing else while the game has the keyboard;
  // a link that has it keeps Tab.
  async keys(page, origin) {
    await page.goto(`${origin}/?tmbclean`);
    await WaitFor(page, 'the reset menu', (s) => s.Row(11).includes('1  =  Scorelijst van Addumerix'));
    await page.evaluate(() => {
      window.tmbKeys = [];
      // Last of all listeners: what the page left of the key.
      window.addEventListener('keydown', (e) => {
        if (!['Shift', 'Control', 'Alt'].includes(e.key)) tmbKeys.push([e.key, e.defaultPrevented, e.target.id]);
      });
    });
    const presses = [...Array(10).keys()].map((i) => [`F${i + 1}`]).concat([
      ['ArrowUp'], ['ArrowDown'], ['ArrowLeft'], ['ArrowRight'], ['Home'], ['End'], ['PageUp'], ['PageDown'],
      ['Backspace'], ['Tab'], ['Shift', 'F5'], ['Control', 'F5'], ['Alt', 'ArrowLeft'],
      ['Control', 's'], ['Pause'], ['Escape']]);
    for (const keys of presses) {
      for (const key of keys.slice(0, -1)) await page.keyboard.down(key);
      await page.keyboard.press(keys.at(-1));
      for (const key of keys.slice(0, -1).reverse()) await page.keyboard.up(key);
    }
    let seen = await page.evaluate(() => tmbKeys);
    Check(seen.length === presses.length, `every key reached the page: ${JSON.stringify(seen)}`);
    const passed = seen.filter(([, prevented]) => !prevented).map(([key]) => key);
    Check(passed.length === 0, `keys left to the browser while the game had them: ${passed.join(' ')}`);
    await EndedText(page); // Esc ended the tool
    await page.evaluate(() => { tmbKeys.length = 0; });
    await page.focus('#game-link');
    await page.keyboard.press('Tab');
    seen = await page.evaluate(() => tmbKeys);
    Check(seen.length === 1 && !seen[0][1] && seen[0][2] === 'game-link', `Tab on a link: ${JSON.stringify(seen)}`);
  },

  // A storage that refuses the save: the game's own runtime error on the page.
  async refused(page, origin) {
    await page.evaluateOnNewDocument(() => {
      IDBObjectStore.prototype.put = function () { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
    });
    await page.goto(`${origin}/`);
    const ended = await EndedText(page);
    Check(/Runtime error 101/.test(ended), `the runtime error on the page: ${ended}`);
    Check(/tumblang\.dat/.test(ended), `the error names the file: ${ended}`);
  },

  // The reset tool from the page's link: a list reset and shown, then the end.
  async clean(page, origin) {
    await OpenGame(page, origin);
    await Promise.all([page.waitForNavigation(), page.click('#clean-link')]);
    await WaitFor(page, 'the reset menu', (s) => s.Row(11).includes('1  =  Scorelijst van Addumerix'));
    await page.keyboard.press('3');
    const s = await WaitFor(page, 'the listing', (g) => g.Row(21).includes('Press a key.'), 10000);
    await Keep(page, 'listing');
    Check(s.Row(5).includes('1 : ') && s.Row(5).includes('100'), 'rank 1 with 100 points', s);
    await page.keyboard.press('Enter');
    await WaitFor(page, 'the menu with the third item red', (g) => g.At(21, 13).fg === 4 && g.At(21, 11).fg === 12);
    await page.keyboard.press('9');
    const ended = await EndedText(page);
    Check(/reset tool has ended/.test(ended), `the page says the tool ended: ${ended}`);
  },

  // Each program's last step clears the screen, light grey on black: the
  // canvas shows that under the end box, as the terminal does, not the
  // last screen before it.
  async ended(page, origin) {
    const ends = [
      ['tumbgame', '/', TitlePrompt('en'), async () => { await ToMenu(page); await page.keyboard.press('x'); }],
      ['tmbclean', '/?tmbclean', (s) => s.Row(11).includes('1  =  Scorelijst van Addumerix'),
        () => page.keyboard.press('9')],
    ];
    for (const [program, address, ready, end] of ends) {
      await page.goto(origin + address);
      await WaitFor(page, `${program}'s first screen`, ready);
      await end();
      Check(/has ended/.test(await EndedText(page)), `${program}: the page says it ended`);
      await Keep(page, `${program}-ended`);
      // Only the cursor, a light grey line at the top left, is left on it.
      const s = await ReadScreen(page);
      const marked = s.cells.filter((cell) => !(cell.solid && cell.bg === 0));
      Check(marked.length <= 1 && marked.every((cell) => cell.fg === 7 && cell.bg === 0),
        `${program}: the cleared screen under the end box`, s);
    }
  },

  // Nothing is asked of any host but the page's own, through a whole visit.
  async origin(page, origin, server) {
    const foreign = [];
    page.on('request', (r) => {
      const url = r.url();
      if (!url.startsWith(origin + '/') && !url.startsWith('data:') && !url.startsWith('blob:')) foreign.push(url);
    });
    await OpenGame(page, origin);
    await ToMenu(page);
    await page.keyboard.press('F1');
    await sleep(1500);
    await page.keyboard.press('Escape');
    await sleep(500);
    Check(foreign.length === 0, `requests outside the page's origin: ${foreign.join(', ')}`);
    Check(server.requests.length > 0 && server.requests.every((u) => u.startsWith('/')), 'the page loaded from its server');
  },
};

// Each module of scenarios adds its own here.
Object.assign(Scenarios, TouchScenarios);
Object.assign(Scenarios, StorageScenarios({ PlayToAPoint, site }));
Object.assign(Scenarios, ReplayScenarios);
Object.assign(Scenarios, SeedScenarios);
Object.assign(Scenarios, PhoneScenarios);

if (!(scenario in Scenarios)) {
  console.error(`usage: browser.mjs SITE_DIR (${Object.keys(Scenarios).join('|')})`);
  process.exit(2);
}

const server = await Serve(site);
await RunScenario({ puppeteer, engine, scenario, server,
  run: (page, browser) => Scenarios[scenario](page, server.origin, server, browser, { Keep, engine }) });
