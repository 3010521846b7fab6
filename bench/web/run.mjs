#!/usr/bin/env node
// SPDX-License-Identifier: GPL-2.0-or-later
// The page's figures in headless Chromium, run by hand (bench/web/run.sh
// builds first):
//   node bench/web/run.mjs [SITE_DIR]      (default: build-web/site)
//
// Each state is held for BENCH_SECONDS (default 10) and measured over the
// whole browser (every process and thread of Chromium), against a static
// page in the same browser and run:
//   CPU         share of one core
//   wake-ups    voluntary context switches per second (a thread going to
//               sleep and woken again), all threads; a switch forced on a
//               running thread is no wake-up
//   pictures    pictures the page drew per second, and the display's frames
//               per second (requestAnimationFrame) for comparison
// States: a static page, a page that only changes a canvas 16 times a
// second (what a frame costs the browser itself) and one that changes it at
// every display frame (the title's reference), the title (its light sweep),
// the idle main menu, level 1 left to fall, the menu in a hidden tab, level
// 20 left to fall with the game's sound off and on (a tune at each landing;
// each on a page loaded again, after one such load not measured),
// and the score list that follows it, from half a second after its tones.
// First load: the bytes a first visit fetches, raw and with gzip -9.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { InMenu, Launch, LoadDriver, OpenGame, Serve, WaitFor, sleep } from '../../tests/web/page_driver.mjs';
import { AfterTones, Level20, Measure as MeasureFor, StartLevel, StaticSite } from './browser_use.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const site = path.resolve(process.argv[2] || path.join(here, '../../build-web/site'));
const seconds = Number(process.env.BENCH_SECONDS || 10);
const Measure = (pid, page) => MeasureFor(pid, seconds, page);

async function DisplayRate(page) {
  return page.evaluate(() => new Promise((resolve) => {
    let count = 0;
    const start = performance.now();
    const step = (now) => {
      if (now - start >= 1000) return resolve((count * 1000) / (now - start));
      ++count;
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  }));
}

// What a first visit fetches: the page, what it names, and the program.
function FirstLoad(program) {
  const html = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  const named = [...html.matchAll(/(?:src|href)="([^"]+)"/g)].map((m) => m[1])
    .filter((name) => !/^(data:|\?|\.\/$|https?:)/.test(name));
  // The programs are in the build's own folder, which build.js names.
  const build = /'(b[0-9a-f]+)'/.exec(fs.readFileSync(path.join(site, 'build.js'), 'utf8'))[1];
  const files = ['index.html', ...named, `${build}/${program}.js`, `${build}/${program}.wasm`];
  let raw = 0, packed = 0;
  for (const file of new Set(files)) {
    const full = path.join(site, file);
    if (!fs.existsSync(full)) continue;
    const bytes = fs.readFileSync(full);
    raw += bytes.length;
    packed += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  return `${(raw / 1024).toFixed(0)} KiB, ${(packed / 1024).toFixed(0)} KiB with gzip (${[...new Set(files)].join(' ')})`;
}

const puppeteer = await LoadDriver();
if (!puppeteer) throw new Error('no puppeteer-core: run npm ci in the source folder');
const server = await Serve(site);
// What a display frame costs this browser by itself: a page that changes a
// few pixels of a canvas at 16 frames/s, as the menu's blink does, and one
// that changes them at every display frame.
const staticServer = await StaticSite({
  'frames.html': `<!doctype html><title>frames</title>
<canvas id="c" width="720" height="400" style="width:1000px;height:750px;image-rendering:pixelated"></canvas>
<script>
const g = document.getElementById('c').getContext('2d', { alpha: false });
let n = 0;
setInterval(() => requestAnimationFrame(() => { g.fillStyle = ++n % 2 ? '#a00' : '#0a0'; g.fillRect(90, 100, 45, 48); }), 63);
</script>`,
  'every.html': `<!doctype html><title>every frame</title>
<canvas id="c" width="720" height="400" style="width:1000px;height:750px;image-rendering:pixelated"></canvas>
<script>
const g = document.getElementById('c').getContext('2d', { alpha: false });
let n = 0;
const step = () => { g.fillStyle = ++n % 2 ? '#a00' : '#0a0'; g.fillRect(90, 100, 45, 48); requestAnimationFrame(step); };
requestAnimationFrame(step);
</script>`,
});
const { browser, close } = await Launch(puppeteer);
const rows = [];
const Row = (what, m, rate) => rows.push([what, `CPU ${m.cpu.toFixed(2)} %, ${m.wakeUps.toFixed(0)} wake-ups/s` +
  (m.pictures || rate ? `, ${m.pictures.toFixed(1)} pictures/s (display ${rate.toFixed(0)}/s)` : '')]);
try {
  const pid = browser.process().pid;
  const page = await browser.newPage();
  await page.goto(staticServer.origin + '/');
  await sleep(2000);
  const still = await Measure(pid, null);
  Row('static page', still, 0);
  await page.goto(staticServer.origin + '/frames.html');
  await sleep(2000);
  Row('16 frames/s reference', await Measure(pid, null), 0);
  await page.goto(staticServer.origin + '/every.html');
  await sleep(2000);
  const everyFrame = await Measure(pid, null);
  Row('every frame reference', everyFrame, 0);

  await OpenGame(page, server.origin);
  await sleep(1000);
  const title = await Measure(pid, page);
  Row('title', title, await DisplayRate(page));
  rows.push(['', `title against the every-frame canvas: ${(title.cpu / Math.max(everyFrame.cpu, 0.01)).toFixed(2)}x the CPU`]);

  await page.keyboard.press('Enter');
  await WaitFor(page, 'the main menu', InMenu);
  await sleep(3000);
  Row('main menu', await Measure(pid, page), await DisplayRate(page));

  const other = await browser.newPage();
  await other.goto(staticServer.origin + '/');
  await other.bringToFront();
  await sleep(2000);
  const hidden = await Measure(pid, page);
  Row('menu, tab hidden', hidden, 0);
  rows.push(['', `hidden against the static page: ${(hidden.cpu / Math.max(still.cpu, 0.01)).toFixed(1)}x the CPU, ` +
    `${(hidden.wakeUps - still.wakeUps).toFixed(0)} wake-ups/s more`]);
  await page.bringToFront();
  await other.close();

  await StartLevel(page, 1);
  Row('level 1 falling', await Measure(pid, page), await DisplayRate(page));

  const level20 = async (key) => {
    await Level20(page, server.origin, key);
    return Measure(pid, page);
  };
  // Each sample on a page loaded again: the first such load is not
  // measured, as a later one costs more by itself, which would count as sound.
  await Level20(page, server.origin, 'F2');
  const silent20 = await level20('F2');
  Row('level 20, sound off', silent20, 0);
  const sounding20 = await level20('Enter');
  Row('level 20, sound on', sounding20, 0);
  rows.push(['', `sound at level 20: ${(sounding20.cpu - silent20.cpu).toFixed(2)} % CPU, ` +
    `${(sounding20.wakeUps - silent20.wakeUps).toFixed(0)} wake-ups/s more`]);

  // The score list after it: measured from half a second after its last tone.
  const list = await AfterTones(page, () => Measure(pid, page));
  if (list) {
    Row('score list after tones', list, 0);
    rows.push(['', `score list against the static page: ${(list.cpu - still.cpu).toFixed(2)} % CPU, ` +
      `${(list.wakeUps - still.wakeUps).toFixed(0)} wake-ups/s more`]);
  } else {
    rows.push(['score list after tones', 'never quiet for a whole sample']);
  }
} finally {
  await close();
  server.close();
  staticServer.close();
}

for (const program of ['tumbgame', 'tmbclean']) rows.push([`first load, ${program}`, FirstLoad(program)]);
for (const [what, figure] of rows) console.log(`${what.padEnd(22)} ${figure}`);
