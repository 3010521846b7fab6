// SPDX-License-Identifier: GPL-2.0-or-later
// What the page benches share: a browser's CPU and wake-ups from /proc, over
// every process and thread it started, the static pages it is held against,
// and the page's levels and score list set up the same way.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';

import { InMenu, OpenGame, Serve, WaitFor, sleep } from '../../tests/web/page_driver.mjs';

const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

// A process's threads; none once it has ended.
function Tasks(pid) {
  try {
    return fs.readdirSync(`/proc/${pid}/task`);
  } catch (e) {
    return [];
  }
}

// Every process under the browser: some are started by its other threads
// (the audio service among them), so each thread's children count.
export function Descendants(pid) {
  const all = [pid];
  const walk = (p) => {
    for (const task of Tasks(p)) {
      let list = '';
      try {
        list = fs.readFileSync(`/proc/${p}/task/${task}/children`, 'utf8');
      } catch (e) {
        continue;
      }
      for (const c of list.trim().split(/\s+/).filter(Boolean)) {
        all.push(Number(c));
        walk(c);
      }
    }
  };
  walk(pid);
  return all;
}

function Kind(pid) {
  try {
    const args = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/);
    const type = args.find((a) => a.startsWith('--type='));
    const sub = args.find((a) => a.startsWith('--utility-sub-type='));
    if (!type) return 'browser';
    return sub ? sub.slice(sub.lastIndexOf('.') + 1) : type.slice(7);
  } catch (e) {
    return '?';
  }
}

// CPU ticks and voluntary switches (a thread going to sleep and woken
// again; a switch forced on a running thread is no wake-up) of every
// thread, keyed by process kind and thread name.
export function Sample(browserPid) {
  const by = new Map();
  for (const pid of Descendants(browserPid)) {
    const kind = Kind(pid);
    for (const task of Tasks(pid)) {
      try {
        const stat = fs.readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const ticks = Number(fields[11]) + Number(fields[12]); // utime + stime
        const status = fs.readFileSync(`/proc/${pid}/task/${task}/status`, 'utf8');
        const switches = Number(/^voluntary_ctxt_switches:\s+(\d+)/m.exec(status)[1]);
        by.set(`${kind}/${name}#${pid}.${task}`, { ticks, switches });
      } catch (e) {
        // a thread that ended meanwhile
      }
    }
  }
  return by;
}

// CPU as a share of one core and wake-ups a second between two samples
// `span` seconds apart, in all and by process kind and thread name.
export function Difference(before, after, span) {
  const groups = new Map();
  let ticks = 0, switches = 0;
  for (const [key, a] of after) {
    const b = before.get(key) || { ticks: 0, switches: 0 };
    const group = key.slice(0, key.indexOf('#')).replace(/\d+$/, 'N');
    const g = groups.get(group) || { ticks: 0, switches: 0 };
    g.ticks += a.ticks - b.ticks;
    g.switches += a.switches - b.switches;
    groups.set(group, g);
    ticks += a.ticks - b.ticks;
    switches += a.switches - b.switches;
  }
  const share = (t) => (t / ticksPerSecond / span) * 100;
  return {
    cpu: share(ticks),
    wakeUps: switches / span,
    groups: new Map([...groups].map(([k, g]) => [k, { cpu: share(g.ticks), wakeUps: g.switches / span }])),
  };
}

// The browser over the next `seconds`; with `page`, also the pictures it
// drew a second.
export async function Measure(browserPid, seconds, page = null) {
  const frames = async () => (page ? page.evaluate(() => (window.tumbarok && window.tumbarok.frames) || 0) : 0);
  const framesBefore = await frames();
  const before = Sample(browserPid);
  const start = performance.now();
  await sleep(seconds * 1000);
  const after = Sample(browserPid);
  const m = Difference(before, after, (performance.now() - start) / 1000);
  m.pictures = ((await frames()) - framesBefore) / seconds;
  return m;
}

// A static page at the origin's root, and any other pages given by file
// name, served from a folder of their own that close() removes.
export async function StaticSite(pages = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tmb-static-'));
  const all = { 'index.html': '<!doctype html><title>static</title><p>A static page.</p>', ...pages };
  for (const [name, html] of Object.entries(all)) fs.writeFileSync(path.join(dir, name), html);
  const server = await Serve(dir);
  return {
    origin: server.origin,
    close: () => {
      server.close();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// From the main menu into level `n`, a second after it shows.
export async function StartLevel(page, n) {
  await page.keyboard.press('Enter');
  await WaitFor(page, 'the level choice', (s) => s.Shows(22, 12, 'Choose the level (1-20): '));
  await page.keyboard.type(String(n));
  await page.keyboard.press('Enter');
  await WaitFor(page, 'the level', (s) => s.Row(1).includes('Level'));
  await sleep(1000);
}

// Level 20 from a fresh start: F2 leaves the title without sound, Enter with.
export async function Level20(page, origin, key) {
  await OpenGame(page, origin);
  await sleep(500);
  await page.keyboard.press(key);
  await WaitFor(page, 'the main menu', InMenu);
  await StartLevel(page, 20);
}

// Notes when the page's speaker last changed (window.tumbarok.lastTone),
// so a sample can start a set time after the last tone.
async function NoteTones(page) {
  await page.evaluate(() => {
    const host = window.tumbarok;
    const speaker = host.speaker;
    host.lastTone = performance.now();
    host.speaker = (hz, atMs) => {
      if (hz || host.toneHz) host.lastTone = performance.now();
      host.toneHz = hz;
      speaker(hz, atMs);
    };
  });
}

const SinceLastTone = (page) => page.evaluate(() => performance.now() - window.tumbarok.lastTone);
const LastTone = (page) => page.evaluate(() => window.tumbarok.lastTone);

// Leaves a level for the score list and returns what `measure()` returns
// for a sample from half a second after the list's last tone; a sample a
// tone fell in is taken again, up to five times (null if none was quiet).
export async function AfterTones(page, measure) {
  await NoteTones(page);
  await page.keyboard.press('Escape');
  for (let attempt = 0; attempt < 5; ++attempt) {
    while ((await SinceLastTone(page)) < 500) await sleep(10);
    const toneBefore = await LastTone(page);
    const m = await measure();
    if ((await LastTone(page)) === toneBefore) return m;
  }
  return null;
}
