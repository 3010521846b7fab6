#!/usr/bin/env node
// SPDX-License-Identifier: GPL-2.0-or-later
// A smoke test of the page in WebKit: Debian's WebKitWebDriver starts its
// MiniBrowser on an Xvfb of our own (WebKitGTK has no headless mode) and
// is driven over classic WebDriver, which puppeteer does not speak; the
// canvas is read back as in the other browsers.
//
//   node tests/web/webkit.mjs SITE_DIR
//
// Exits 77 (skipped) with a message when WebKitWebDriver, its MiniBrowser,
// Xvfb or the web build is missing.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

import { Failure, InMenu, Screen, Serve, TitlePrompt, sleep } from './page_driver.mjs';

const Driver = '/usr/bin/WebKitWebDriver';
const MiniBrowser = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '/usr/libexec/webkit2gtk-4.1/MiniBrowser']
  .find((file) => fs.existsSync(file));
const site = path.resolve(process.argv[2] || '');

function skip(why) {
  console.log(`SKIPPED: ${why}`);
  process.exit(77);
}
if (!fs.existsSync(Driver) || !MiniBrowser) skip('no WebKitWebDriver or MiniBrowser (apt-get install webkit2gtk-driver)');
if (!fs.existsSync('/usr/bin/Xvfb')) skip('no Xvfb (apt-get install xvfb)');
if (!fs.existsSync(path.join(site, 'build.js'))) skip(`no web build in ${site} (run scripts/web --build-only)`);

const FreePort = () => new Promise((resolve) => {
  const server = net.createServer();
  server.listen(0, '127.0.0.1', () => {
    const { port } = server.address();
    server.close(() => resolve(port));
  });
});

// An X display of our own: Xvfb picks a free number and says which.
async function StartXvfb() {
  const xvfb = spawn('/usr/bin/Xvfb', ['-displayfd', '3', '-screen', '0', '1024x800x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    xvfb.on('exit', () => reject(new Failure('Xvfb did not start')));
  });
  return { display, stop: () => xvfb.kill() };
}

class WebDriver {
  constructor(base) { this.base = base; }
  async call(method, where, body) {
    const response = await fetch(this.base + where, { method, headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body) });
    const answer = await response.json();
    if (answer.value && answer.value.error) throw new Failure(`WebDriver ${where}: ${answer.value.message}`);
    return answer.value;
  }
  async open() {
    const value = await this.call('POST', '/session', { capabilities: { alwaysMatch: {
      'webkitgtk:browserOptions': { binary: MiniBrowser, args: ['--automation'] } } } });
    this.session = `/session/${value.sessionId}`;
    return value.capabilities;
  }
  go(url) { return this.call('POST', `${this.session}/url`, { url }); }
  run(script, args = []) { return this.call('POST', `${this.session}/execute/sync`, { script, args }); }
  key(value) {
    return this.call('POST', `${this.session}/actions`, { actions: [{ type: 'key', id: 'keyboard',
      actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] }] });
  }
  close() { return this.call('DELETE', this.session); }
}

async function ReadScreen(driver) {
  const data = await driver.run(`
    const bytes = window.TumbarokPicture.Read();
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);`);
  return new Screen(Buffer.from(data, 'base64'));
}

async function WaitFor(driver, what, ready, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  let screen = null;
  while (Date.now() < until) {
    screen = await ReadScreen(driver).catch(() => null);
    if (screen && ready(screen)) return screen;
    await sleep(100);
  }
  throw new Failure(`gave up waiting for ${what}; the screen was:\n${screen ? screen.Dump() : '(none)'}`);
}

const server = await Serve(site);
const xvfb = await StartXvfb();
const port = await FreePort();
const driverProcess = spawn(Driver, [`--port=${port}`], { env: { ...process.env, DISPLAY: xvfb.display }, stdio: 'ignore' });
const driver = new WebDriver(`http://127.0.0.1:${port}`);
let status = 0;
try {
  for (let i = 0; i < 50; ++i) {
    if (await fetch(`${driver.base}/status`).then(() => true, () => false)) break;
    await sleep(100);
  }
  const capabilities = await driver.open();
  await driver.go(`${server.origin}/`);
  await WaitFor(driver, 'the title prompt', TitlePrompt('en'));
  const look = await driver.run(`const r = document.getElementById('screen').getBoundingClientRect();
    return { width: r.width, height: r.height, right: r.right, bottom: r.bottom, w: innerWidth, h: innerHeight,
      lang: document.documentElement.lang };`);
  if (Math.abs(look.width / look.height - 4 / 3) > 0.01 || look.right > look.w + 0.5 || look.bottom > look.h + 0.5)
    throw new Failure(`the picture at 4:3 inside the window: ${JSON.stringify(look)}`);
  if (look.lang !== 'en') throw new Failure(`<html lang> ${look.lang}`);
  await driver.key('\uE007'); // Enter
  await WaitFor(driver, 'the main menu', InMenu);
  // The menu's text for screen readers, as a list.
  let items = [];
  for (let i = 0; i < 50 && items.length < 9; ++i, await sleep(100))
    items = await driver.run(`return [...document.querySelectorAll('#screen-meaning li')].map((li) => li.textContent);`);
  if (items[0] !== '1 + Addumerix (selected)' || !items.includes('X - End'))
    throw new Failure(`the menu's text: ${JSON.stringify(items)}`);
  await driver.close();
  console.log(`webkit smoke (${capabilities.browserName} ${capabilities.browserVersion}): passed`);
} catch (e) {
  console.error(`webkit smoke: FAILED: ${e instanceof Failure ? e.message : e.stack}`);
  status = 1;
} finally {
  driverProcess.kill();
  xvfb.stop();
  server.close();
}
process.exit(status);
