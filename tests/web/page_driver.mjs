// SPDX-License-Identifier: GPL-2.0-or-later
// Driving the page in headless Chromium or Firefox (puppeteer-core) and reading its
// canvas back as PC text cells: shared by the browser tests and the bench.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

export const ChromiumPath = process.env.TUMBAROK_CHROMIUM || '/usr/bin/chromium';
const FontPath = '/usr/share/consolefonts/default8x16.psf.gz';

// The DevTools-protocol driver, or null when it is not installed.
export async function LoadDriver() {
  try {
    return (await import('puppeteer-core')).default;
  } catch (e) {
    return null;
  }
}

// --- the PC's picture, read back ----------------------------------------------
export const Cp437 = Array.from(' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !"#$%&\'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0');
export const Vga = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];

function LoadFont() {
  const bytes = zlib.gunzipSync(fs.readFileSync(FontPath));
  let offset, height;
  if (bytes[0] === 0x36 && bytes[1] === 0x04) {
    offset = 4;
    height = bytes[3];
  } else {
    offset = bytes.readUInt32LE(8);
    height = bytes.readUInt32LE(24);
  }
  // Each glyph as its 9 x 16 cell: the ninth column repeats the eighth for
  // the line-drawing codes only.
  const glyphs = new Map();
  const order = [...Array(256).keys()].sort((a, b) => (b >= 32 && b < 127) - (a >= 32 && a < 127) || a - b);
  for (const code of order) {
    let mask = '';
    for (let y = 0; y < 16; ++y) {
      const row = bytes[offset + code * height + y];
      for (let x = 0; x < 9; ++x) {
        const bit = x < 8 ? (row >> (7 - x)) & 1 : code >= 192 && code <= 223 ? row & 1 : 0;
        mask += bit ? '1' : '0';
      }
    }
    if (!glyphs.has(mask)) glyphs.set(mask, code);
  }
  return glyphs;
}
const Glyphs = LoadFont();

function NearestColour(r, g, b) {
  let best = 0, bestDistance = Infinity;
  for (let i = 0; i < 16; ++i) {
    const d = (r - (Vga[i] >> 16)) ** 2 + (g - ((Vga[i] >> 8) & 255)) ** 2 + (b - (Vga[i] & 255)) ** 2;
    if (d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

export class Screen {
  constructor(rgba) {
    this.rgba = rgba;
    this.cells = [];
    for (let row = 1; row <= 25; ++row)
      for (let column = 1; column <= 80; ++column) this.cells.push(this.ReadCell(column, row));
  }
  Pixel(x, y) {
    const i = (y * 720 + x) * 4;
    return (this.rgba[i] << 16) | (this.rgba[i + 1] << 8) | this.rgba[i + 2];
  }
  ReadCell(column, row) {
    const x0 = (column - 1) * 9, y0 = (row - 1) * 16;
    const first = this.Pixel(x0, y0);
    let other = null, mask = '';
    for (let y = 0; y < 16; ++y)
      for (let x = 0; x < 9; ++x) {
        const p = this.Pixel(x0 + x, y0 + y);
        if (p !== first) other ??= p;
        mask += p === first ? '1' : '0';
      }
    const colour = (p) => NearestColour(p >> 16, (p >> 8) & 255, p & 255);
    if (other === null) return { code: 32, fg: colour(first), bg: colour(first), solid: true };
    if (Glyphs.has(mask)) return { code: Glyphs.get(mask), fg: colour(first), bg: colour(other) };
    const inverse = Array.from(mask, (m) => (m === '1' ? '0' : '1')).join('');
    if (Glyphs.has(inverse)) return { code: Glyphs.get(inverse), fg: colour(other), bg: colour(first) };
    return { code: 63, fg: colour(other), bg: colour(first), unknown: true };
  }
  At(column, row) { return this.cells[(row - 1) * 80 + column - 1]; }
  Text(column, row, length) {
    let text = '';
    for (let i = 0; i < length; ++i) text += Cp437[this.At(column + i, row).code];
    return text;
  }
  Row(row) { return this.Text(1, row, 80); }
  // A text at a place; blanks match whatever their colour.
  Shows(column, row, text, fg) {
    const chars = Array.from(text);
    return chars.every((ch, i) => {
      const cell = this.At(column + i, row);
      return Cp437[cell.code] === ch && (ch === ' ' || fg === undefined || cell.fg === fg);
    });
  }
  Dump() {
    const lines = [];
    for (let row = 1; row <= 25; ++row) lines.push(String(row).padStart(2) + ' |' + this.Row(row) + '|');
    return lines.join('\n');
  }
}

export async function ReadScreen(page) {
  const data = await page.evaluate(() => {
    // The picture whole, at its own size, whatever size the canvas shows it
    // at (a build from before the canvas took the display's size: the canvas).
    const bytes = window.TumbarokPicture.Read ? window.TumbarokPicture.Read()
      : document.getElementById('screen').getContext('2d').getImageData(0, 0, 720, 400).data;
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return new Screen(Buffer.from(data, 'base64'));
}

// --- running the page ---------------------------------------------------------
const Types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css' };

export function Serve(folder) {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    const name = decodeURIComponent(new URL(request.url, 'http://here').pathname);
    const file = path.join(folder, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(folder)) return response.writeHead(403).end();
    fs.readFile(file, (error, data) => {
      if (error) return response.writeHead(404).end();
      response.writeHead(200, { 'Content-Type': Types[path.extname(file)] || 'application/octet-stream' });
      response.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ origin: `http://127.0.0.1:${server.address().port}`, requests, close: () => server.close() });
  }));
}

// The browsers the suite runs in: Debian's chromium through the DevTools
// protocol and Debian's firefox-esr through WebDriver BiDi.
export const Engines = {
  chromium: process.env.TUMBAROK_CHROMIUM || ChromiumPath,
  firefox: process.env.TUMBAROK_FIREFOX || '/usr/bin/firefox-esr',
};

export async function Launch(puppeteer, engine = 'chromium') {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `tmb-${engine}-`));
  const defaultViewport = { width: 1000, height: 780 };
  let browser;
  if (engine === 'firefox') {
    browser = await puppeteer.launch({ browser: 'firefox', executablePath: Engines.firefox, headless: true,
      userDataDir: profile, defaultViewport, args: ['--width=1000', '--height=780'],
      // Sound after a key, as in Chromium; no updates, no first-run pages.
      extraPrefsFirefox: { 'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0,
        'app.update.enabled': false, 'browser.shell.checkDefaultBrowser': false } });
  } else {
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, '--window-size=1000,780'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({ executablePath: Engines.chromium, ignoreDefaultArgs: true, args, pipe: true,
      defaultViewport });
  }
  return { browser, close: async () => { await browser.close(); fs.rmSync(profile, { recursive: true, force: true }); } };
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export class Failure extends Error {}
// A scenario that cannot run in this browser here (exit 77).
export class Skip extends Error {}

export async function WaitFor(page, what, ready, timeoutMs = 15000) {
  const until = Date.now() + timeoutMs;
  let screen = null;
  while (Date.now() < until) {
    screen = await ReadScreen(page);
    if (ready(screen)) return screen;
    await sleep(50);
  }
  throw new Failure(`gave up waiting for ${what}; the screen was:\n${screen ? screen.Dump() : '(none)'}`);
}

export function Check(condition, what, screen) {
  if (!condition) throw new Failure(what + (screen ? '\n' + screen.Dump() : ''));
}


export const TitlePrompt = (language) => (s) => s.Row(25).includes(language === 'fy' ? 'Fierder' : 'Continue');
export const InMenu = (s) => s.Shows(39, 20, '            v2.42') && s.Shows(21, 14, '+') && s.Shows(21, 20, ':');

export async function OpenGame(page, origin, language = 'en') {
  await page.goto(`${origin}/`);
  const title = await WaitFor(page, 'the title prompt', TitlePrompt(language));
  return title;
}

export async function ToMenu(page) {
  await page.keyboard.press('Enter');
  return WaitFor(page, 'the main menu', InMenu);
}

export async function EndedText(page) {
  await page.waitForSelector('#ended:not([hidden])', { timeout: 10000 });
  return page.$eval('#ended', (e) => e.innerText);
}
