#!/usr/bin/env node
// SPDX-License-Identifier: GPL-2.0-or-later
// The page's sound figures alone in headless Chromium, with where the cost
// is (by process kind and thread name), run by hand:
//   node bench/web/sound.mjs [SITE_DIR] [RUNS]   (default: build-web/site, 1)
//
// States, each held for BENCH_SECONDS (default 10): a static page, level 20
// left to fall with the game's sound off and on (after a first level 20
// that is not measured), and the score list that
// follows from half a second after its last tone. After the list's sample,
// the list's sample is also shown by half seconds, to see any burst the
// output's rest brings. The sound's cost is also given for the page's own
// processes alone: the rest is the browser drawing its tab's sound mark.
// BENCH_BROWSER=firefox runs the same in Firefox.
import path from 'node:path';

import { Launch, LoadDriver, Serve, sleep } from '../../tests/web/page_driver.mjs';
import { AfterTones, Difference, Level20, Measure, Sample, StaticSite } from './browser_use.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const site = path.resolve(process.argv[2] || path.join(here, '../../build-web/site'));
const runs = Number(process.argv[3] || 1);
const seconds = Number(process.env.BENCH_SECONDS || 10);
const engine = process.env.BENCH_BROWSER || 'chromium';
// BENCH_CONTROL=1 plays both level-20 samples without sound: what the
// second sample differs from the first by itself.
const control = process.env.BENCH_CONTROL === '1';

// The CPU two samples differ by in the page's own processes (its renderer
// and the audio service that plays it), apart from the browser's window
// and compositor, which draw the tab's sound mark.
function PageShare(a, b) {
  const own = (m) => [...m.groups].filter(([k]) => /^(renderer|AudioService)\//.test(k))
    .reduce((sum, [, g]) => sum + g.cpu, 0);
  return own(b) - own(a);
}

// The threads where two samples differ most, both ways.
function Where(a, b) {
  const keys = new Set([...a.groups.keys(), ...b.groups.keys()]);
  const none = { cpu: 0, wakeUps: 0 };
  return [...keys].map((k) => {
    const x = a.groups.get(k) || none, y = b.groups.get(k) || none;
    return [k, y.cpu - x.cpu, y.wakeUps - x.wakeUps];
  }).filter(([, c, w]) => Math.abs(c) >= 0.1 || Math.abs(w) >= 5)
    .sort((p, q) => Math.abs(q[1]) - Math.abs(p[1]) || Math.abs(q[2]) - Math.abs(p[2]))
    .map(([k, c, w]) => `    ${k.padEnd(44)} ${c >= 0 ? '+' : ''}${c.toFixed(2)} %  ${w >= 0 ? '+' : ''}${w.toFixed(0)} wake-ups/s`)
    .join('\n');
}

const puppeteer = await LoadDriver();
if (!puppeteer) throw new Error('no puppeteer-core: run npm ci in the source folder');
const server = await Serve(site);
const staticServer = await StaticSite();
const figures = { sound: [], page: [], list: [] };
try {
  for (let run = 0; run < runs; ++run) {
    const { browser, close } = await Launch(puppeteer, engine);
    try {
      const pid = browser.process().pid;
      const page = await browser.newPage();
      await page.goto(staticServer.origin + '/');
      await sleep(2000);
      const still = await Measure(pid, seconds);

      const level20 = async (key, span = seconds) => {
        await Level20(page, server.origin, key);
        return span ? Measure(pid, span) : null;
      };
      // A first, unmeasured load: a later one costs about 1 % of a core more
      // by itself (BENCH_CONTROL shows it), which would count as sound.
      await level20('F2', 0);
      const silent = await level20('F2');
      const sounding = await level20(control ? 'F2' : 'Enter');

      // The list's sample in half-second steps, to see when any cost falls.
      let timeline = [];
      const list = await AfterTones(page, async () => {
        const first = Sample(pid);
        const start = performance.now();
        timeline = [];
        let previous = first;
        for (let step = 0; step < seconds * 2; ++step) {
          await sleep(500);
          const now = Sample(pid);
          timeline.push(Difference(previous, now, 0.5));
          previous = now;
        }
        return Difference(first, previous, (performance.now() - start) / 1000);
      });
      console.log(`run ${run + 1} (${engine})`);
      console.log(`  static page            CPU ${still.cpu.toFixed(2)} %, ${still.wakeUps.toFixed(0)} wake-ups/s`);
      console.log(`  level 20, sound off    CPU ${silent.cpu.toFixed(2)} %, ${silent.wakeUps.toFixed(0)} wake-ups/s`);
      console.log(`  level 20, sound on     CPU ${sounding.cpu.toFixed(2)} %, ${sounding.wakeUps.toFixed(0)} wake-ups/s`);
      const sound = sounding.cpu - silent.cpu, own = PageShare(silent, sounding);
      figures.sound.push(sound);
      figures.page.push(own);
      console.log(`  sound at level 20: ${sound.toFixed(2)} % CPU, ` +
        `${(sounding.wakeUps - silent.wakeUps).toFixed(0)} wake-ups/s more; ${own.toFixed(2)} % in the page's own processes`);
      console.log(Where(silent, sounding));
      if (list) {
        const over = list.cpu - still.cpu;
        figures.list.push(over);
        console.log(`  score list against the static page: ${over.toFixed(2)} % CPU, ` +
          `${(list.wakeUps - still.wakeUps).toFixed(0)} wake-ups/s more`);
        console.log(Where(still, list));
        console.log(`  the list by half seconds from 0.5 s: ${timeline.map((v) => v.cpu.toFixed(1)).join(' ')}`);
        const worst = timeline.reduce((a, b) => (b.cpu > a.cpu ? b : a));
        console.log(`  its worst half second, against the static page:\n${Where(still, worst)}`);
        console.log(`  the static page's mean: ${still.cpu.toFixed(1)}`);
      } else {
        console.log('  score list: never quiet for a whole sample');
      }
    } finally {
      await close();
    }
  }
} finally {
  server.close();
  staticServer.close();
}
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
if (runs > 1) {
  const all = (v) => v.map((x) => x.toFixed(2)).join(' ');
  console.log(`median of ${runs}: sound at level 20 ${median(figures.sound).toFixed(2)} % (${all(figures.sound)}), ` +
    `of it in the page's own processes ${median(figures.page).toFixed(2)} % (${all(figures.page)}), ` +
    `score list ${median(figures.list).toFixed(2)} % ` +
    `(${figures.list.map((v) => v.toFixed(2)).join(' ')})`);
}
