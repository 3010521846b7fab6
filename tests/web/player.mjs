// SPDX-License-Identifier: GPL-2.0-or-later
// What several browser scenarios share: a small automatic player that reads
// the fall space off the canvas, the stored score list set to zero, and a
// record of the page's audio.
import { Failure, OpenGame, Skip, TitlePrompt, ToMenu, WaitFor, sleep } from './page_driver.mjs';

// --- a small automatic player -----------------------------------------------
// The shaft is read as tests/support/shaft.hpp reads it (SquareAt, NumberAt).
export const SquareColumn = (c) => 3 * c + 25;
export const SquareRow = (r) => r + 3;
const IsLiveColour = (bg) => [2, 3, 5, 6, 7].includes(bg);

function NumberIn(text) {
  if (text.includes('☼')) return 1000;
  const digits = text.replace(/[^0-9]/g, '');
  return digits === '' ? -1 : Number(digits);
}

export function SeeSquare(s, c, r) {
  if (r >= 20) return { kind: 'dead' };
  const x = SquareColumn(c), y = SquareRow(r);
  let blank = true, live = true;
  for (let i = 0; i < 3; ++i) {
    const cell = s.At(x + i, y);
    blank &&= cell.bg === 0 && (cell.code === 32 || cell.fg === 0);
    live &&= IsLiveColour(cell.bg) && (cell.fg === 0 || cell.solid);
  }
  if (blank) return { kind: 'empty' };
  if (live) return { kind: 'live', value: NumberIn(s.Text(x, y, 3)) };
  return { kind: 'dead' };
}

const NowNumber = (s) => NumberIn(s.Text(18, 8, 3));
const ScoreShown = (s) => NumberIn(s.Text(10, 3, 5));

function LookAt(s, c, fallingRow) {
  let top = 20;
  for (let r = 1; r <= 19; ++r) {
    if (c === 5 && r === fallingRow) continue;
    if (SeeSquare(s, c, r).kind !== 'empty') { top = r; break; }
  }
  const a = SeeSquare(s, c, top), b = SeeSquare(s, c, top + 1);
  const column = { landing: top - 1, run: 0 };
  if (a.kind === 'live') Object.assign(column, { run: b.kind === 'live' ? 2 : 1, middle: a.value, bottom: b.value });
  return column;
}

// Plays blocks until the score shows at least one point.
// `steer` sends ArrowLeft, ArrowRight or ArrowDown (as keys unless told).
export async function ScoreAPoint(page, budgetMs, steer = (key) => page.keyboard.press(key)) {
  const until = Date.now() + budgetMs;
  while (Date.now() < until) {
    let row = 0;
    const s = await WaitFor(page, 'a new block', (g) => {
      if (ScoreShown(g) >= 1) return true;
      for (let r = 1; r <= 2; ++r) {
        const q = SeeSquare(g, 5, r);
        if (q.kind === 'live' && q.value === NowNumber(g)) { row = r; return true; }
        if (q.kind !== 'empty') break;
      }
      return false;
    }, 10000);
    if (ScoreShown(s) >= 1) return s;
    const number = SeeSquare(s, 5, row).value;
    let target = 5, best = 1000;
    for (let c = 1; c <= 9; ++c) {
      const col = LookAt(s, c, row);
      const distance = Math.abs(c - 5);
      let cost;
      if (col.run === 2 && col.landing <= 17 && col.middle + col.bottom === number && number < 1000) cost = distance;
      else if (col.run < 2 && col.landing >= 3) cost = 20 + 2 * distance + (col.run === 1 ? 0 : 1);
      else continue;
      if (cost < best) best = cost, target = c;
    }
    let column = 5;
    while (column !== target && row < 17) {
      const step = target < column ? -1 : 1;
      const moved = await Move(page, steer, step < 0 ? 'ArrowLeft' : 'ArrowRight', column, column + step, row);
      if (moved === 0) break;
      column += step;
      row = moved;
    }
    await steer('ArrowDown');
    await WaitFor(page, 'the block to leave its square', (g) => {
      const q = SeeSquare(g, column, row);
      return q.kind !== 'live' || q.value !== number;
    }, 5000).catch(() => {});
  }
  throw new Failure('no point scored in time');
}

// One step sideways; gives the row the block is on after the next fall step
// (keys that come during the wait after a move are dropped), 0 if it failed.
async function Move(page, steer, key, from, to, row) {
  for (let attempt = 0; attempt < 3; ++attempt) {
    await steer(key);
    let at = 0;
    try {
      await WaitFor(page, 'the move', (g) => {
        for (let r = row; r <= row + 3 && r <= 19; ++r)
          if (SeeSquare(g, to, r).kind === 'live' && SeeSquare(g, from, r).kind === 'empty') { at = r; return true; }
        return false;
      }, 1500);
    } catch (e) {
      continue;
    }
    const seen = at;
    await WaitFor(page, 'the next fall step', (g) => {
      for (let r = seen + 1; r <= seen + 3 && r <= 19; ++r)
        if (SeeSquare(g, to, r).kind === 'live') { at = r; return true; }
      return false;
    }, 1500).catch(() => {});
    return at;
  }
  return 0;
}

// From the menu: Addumerix at level 10, played until a point shows.
export async function PlayToAPoint(page) {
  await page.keyboard.press('Enter');
  await WaitFor(page, 'the level choice', (s) => s.Shows(22, 12, 'Choose the level (1-20): '));
  await page.keyboard.type('10');
  await page.keyboard.press('Enter');
  return ScoreAPoint(page, 90000);
}

// A fresh page whose addition list is all zeros: a point scored, then Esc.
// Returns the score list, which waits for the name of rank 1; `inLevel`
// runs while the level is on show.
export async function PlayAPointToTheList(page, origin, inLevel = async () => {}) {
  await OpenGame(page, origin);
  await ZeroStoredScores(page);
  await page.reload();
  await WaitFor(page, 'the title prompt', TitlePrompt('en'));
  await ToMenu(page);
  await PlayToAPoint(page);
  await inLevel();
  await page.keyboard.press('Escape');
  return WaitFor(page, 'the score list', (s) => s.Shows(44, 21, '       + Addumerix + '), 20000);
}

// The stored addition list with every score 0, so that one point earns a place.
export async function ZeroStoredScores(page) {
  await page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/tumbarok');
    open.onerror = () => reject(new Error('no database'));
    open.onsuccess = () => {
      const db = open.result;
      const store = db.transaction(['FILE_DATA'], 'readwrite').objectStore('FILE_DATA');
      const key = '/tumbarok/tmbPfile.dat';
      const get = store.get(key);
      get.onsuccess = () => {
        const entry = get.result;
        if (!entry) return reject(new Error('no stored list'));
        const contents = new Uint8Array(entry.contents);
        for (let i = 0; i < 12; ++i) contents[i * 260] = contents[i * 260 + 1] = 0;
        const put = store.put({ timestamp: new Date(), mode: entry.mode, contents }, key);
        put.onsuccess = () => resolve();
        put.onerror = () => reject(new Error('not stored'));
      };
    };
  }));
}

// Every audio context the page makes and every change it schedules, with the
// audio clock at the time.
export async function RecordAudio(page) {
  await page.evaluateOnNewDocument(() => {
    const made = (window.tmbAudio = { contexts: [], changes: [] });
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...options) {
        super(...options);
        made.contexts.push(this);
      }
    };
    const set = AudioParam.prototype.setValueAtTime;
    AudioParam.prototype.setValueAtTime = function (value, time) {
      made.changes.push({ value, time, audioNow: made.contexts.at(-1).currentTime, wall: performance.now() / 1000 });
      return set.call(this, value, time);
    };
  });
}

// Whether the page's audio clock runs: headless Firefox without a sound
// device keeps every context suspended.
export async function AudioClockRuns(page) {
  for (let i = 0; i < 20; ++i) {
    if (await page.evaluate(() => tmbAudio.contexts.some((c) => c.currentTime > 0))) return true;
    await sleep(100);
  }
  return false;
}

export async function NeedAudioClock(page) {
  if (!(await AudioClockRuns(page))) throw new Skip('no audio output in this browser here (its audio clock stands still)');
}
