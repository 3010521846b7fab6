#!/usr/bin/env node
// SPDX-License-Identifier: GPL-2.0-or-later
// The page's figures, run by hand (bench/web/run.sh builds first):
//   node bench/web/run.mjs [SITE_DIR]      (default: build-web/site)
//
// First frame   page load (navigation start) to the first picture on the
//               canvas, and to the title's prompt read back from the canvas
// CPU           share of one core used by chromium's renderer processes (and
//               by all of chromium) over BENCH_SECONDS (default 10), in the
//               idle main menu and in a level left to fall on its own
// Size          .wasm and .js of both programs, raw and gzip -9
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { execFileSync } from 'node:child_process';

import { InMenu, Launch, LoadDriver, OpenGame, Serve, WaitFor, sleep } from '../../tests/web/page_driver.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const site = path.resolve(process.argv[2] || path.join(here, '../../build-web/site'));
const seconds = Number(process.env.BENCH_SECONDS || 10);
const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

function Descendants(pid) {
  const all = [];
  const children = (p) => {
    let list = '';
    try {
      list = fs.readFileSync(`/proc/${p}/task/${p}/children`, 'utf8');
    } catch (e) {
      return;
    }
    for (const c of list.trim().split(/\s+/).filter(Boolean)) {
      all.push(Number(c));
      children(c);
    }
  };
  children(pid);
  return all;
}

function CpuTicks(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[11]) + Number(fields[12]); // utime + stime
  } catch (e) {
    return 0;
  }
}

const IsRenderer = (pid) => {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
  } catch (e) {
    return false;
  }
};

async function CpuShare(browserPid) {
  const pids = [browserPid, ...Descendants(browserPid)];
  const renderers = pids.filter(IsRenderer);
  const sum = (list) => list.reduce((total, pid) => total + CpuTicks(pid), 0);
  const before = { renderer: sum(renderers), all: sum(pids) };
  await sleep(seconds * 1000);
  const after = { renderer: sum(renderers), all: sum(pids) };
  const share = (k) => ((after[k] - before[k]) / ticksPerSecond / seconds * 100).toFixed(1) + ' %';
  return { renderer: share('renderer'), all: share('all') };
}

const puppeteer = await LoadDriver();
if (!puppeteer) throw new Error('no puppeteer-core: run npm ci in the source folder');
const server = await Serve(site);
const { browser, close } = await Launch(puppeteer);
const rows = [];
try {
  const page = await browser.newPage();
  const started = Date.now();
  await OpenGame(page, server.origin);
  const prompt = Date.now() - started;
  const first = await page.evaluate(() => window.tumbarok.firstFrameMs);
  rows.push(['first frame', `${first.toFixed(0)} ms after navigation start; the title prompt read back after ${prompt} ms`]);

  await page.keyboard.press('Enter');
  await WaitFor(page, 'the main menu', InMenu);
  await sleep(1000);
  const pid = browser.process().pid;
  const menu = await CpuShare(pid);
  rows.push(['CPU, main menu', `renderer ${menu.renderer}, all of chromium ${menu.all}`]);

  await page.keyboard.press('Enter');
  await WaitFor(page, 'the level choice', (s) => s.Shows(22, 12, 'Choose the level (1-20): '));
  await page.keyboard.type('1');
  await page.keyboard.press('Enter');
  await WaitFor(page, 'the level', (s) => s.Row(1).includes('Level'));
  const level = await CpuShare(pid);
  rows.push(['CPU, level 1 falling', `renderer ${level.renderer}, all of chromium ${level.all}`]);
  const frames = await page.evaluate(() => window.tumbarok.frames);
  rows.push(['pictures drawn', `${frames} in the whole run`]);
} finally {
  await close();
  server.close();
}

// The programs are in the build's own folder, which build.js names.
const build = /'(b[0-9a-f]+)'/.exec(fs.readFileSync(path.join(site, 'build.js'), 'utf8'))[1];
for (const program of ['tumbgame', 'tmbclean']) {
  let raw = 0, packed = 0;
  const parts = [];
  for (const ext of ['wasm', 'js']) {
    const bytes = fs.readFileSync(path.join(site, build, `${program}.${ext}`));
    const gz = zlib.gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    packed += gz;
    parts.push(`.${ext} ${(bytes.length / 1024).toFixed(0)} KiB (${(gz / 1024).toFixed(0)} KiB gzip)`);
  }
  rows.push([`size, ${program}`, `${parts.join(', ')}; together ${(packed / 1024).toFixed(0)} KiB gzip`]);
}
for (const [what, figure] of rows) console.log(`${what.padEnd(22)} ${figure}`);
