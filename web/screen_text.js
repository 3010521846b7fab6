// SPDX-License-Identifier: GPL-2.0-or-later
// The text screen as text, for screen readers: the 25 rows, and what a
// reader needs of the screen on show (the menu's items as a list, the score
// list as a table, a summary line in play), from the program's screen hint
// and the cells it hands over. The canvas alone would say nothing.
'use strict';

window.TumbarokScreenText = (function () {
  // The PC's characters; the line and block drawing reads as blanks, so a
  // wall of bricks is no wall of words.
  const Cp437 = Array.from(' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !"#$%&\'()*+,-./0123456789:;<=>?@' +
    'ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼' +
    '¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ');
  const Drawing = (code) => (code < 32 && code !== 15) || (code >= 176 && code <= 223) || code === 254 || code === 255;
  const Names = { title: 'Title', menu: 'Main menu', info: 'Information', 'level-choice': 'Level choice',
    play: 'Playing', 'name-entry': 'Score list: type your name', 'any-key': 'Press a key', 'reset-menu': 'Reset menu',
    replay: 'Watching a recorded game' };
  // A screen that keeps changing (a sweep, a falling block) is read again
  // at most this often; a change is read once the screen has been still
  // for a moment.
  const QuietMs = 150;
  const EveryMs = 1000;
  const GapMs = 500;      // between two readings, so a fall step is no news

  const said = document.getElementById('screen-said');
  const meaning = document.getElementById('screen-meaning');
  const rowsBox = document.getElementById('screen-rows');
  const rows = [];
  for (let row = 0; row < 25; ++row) {
    const line = document.createElement('div');
    rowsBox.appendChild(line);
    rows.push(line);
  }

  let cells = null;      // { heap, pointer } of the running program
  let kind = '';
  let announced = '';
  let timer = 0;
  let text = [];         // the rows as read last

  function Cells(heap, pointer) {
    cells = { heap, pointer };
    Soon();
  }

  // The screen the program says is on show (its name), or null.
  function Showing(screen) {
    const next = screen ? screen.name : '';
    if (next === kind) return;
    kind = next;
    Soon();
  }

  // One timer for a burst of changes, looked at again when due.
  let firstChange = 0;    // of the changes not read yet
  let lastChange = 0;
  let lastRead = -1e9;
  function Soon() {
    lastChange = performance.now();
    if (timer) return;
    firstChange = lastChange;
    timer = setTimeout(Due, Math.max(QuietMs, lastRead + GapMs - lastChange));
  }

  function Due() {
    const wait = Math.min(lastChange + QuietMs, firstChange + EveryMs) - performance.now();
    if (wait > 0) timer = setTimeout(Due, wait);
    else Read();
  }

  // Each cell's character as a reader says it.
  function ReadRows() {
    const heap = cells.heap();
    const out = [];
    for (let row = 0; row < 25; ++row) {
      let line = '';
      for (let column = 0; column < 80; ++column) {
        const code = heap[cells.pointer + (row * 80 + column) * 2];
        line += Drawing(code) ? ' ' : Cp437[code];
      }
      out.push(line);
    }
    return out;
  }

  function Read() {
    timer = 0;
    lastRead = performance.now();
    if (!cells) return;
    const heap = cells.heap();
    const at = (column, row) => cells.pointer + ((row - 1) * 80 + column - 1) * 2;
    const screen = { char: (c, r) => heap[at(c, r)], attr: (c, r) => heap[at(c, r) + 1] };
    text = ReadRows();
    text.forEach((line, i) => {
      const shown = line.replace(/\s+/g, ' ').trim();
      if (rows[i].textContent !== shown) rows[i].textContent = shown;
    });
    const view = Meaning(kind, text, screen);
    if (meaning.dataset.view !== view.key) {
      meaning.dataset.view = view.key;
      meaning.replaceChildren(...view.nodes);
    }
    // Said once per screen, and in play once per level: a reader is not
    // interrupted by each block.
    const line = [Names[kind], view.said].filter(Boolean).join(': ');
    const what = kind + '\n' + (view.once || '');
    if (kind && what !== announced) {
      announced = what;
      said.textContent = line;
    }
  }

  // --- what a screen means ---------------------------------------------------
  const Words = (line) => line.replace(/\s+/g, ' ').trim();

  function Meaning(screen, lines, cells) {
    if (screen === 'menu' || screen === 'reset-menu') return MenuList(lines, cells);
    if (screen === 'name-entry' || screen === 'any-key') {
      const table = ScoreTable(lines);
      if (table) return table;
    }
    if (screen === 'play') return PlaySummary(lines, cells);
    return { key: '', nodes: [] };
  }

  // The signs of the main menu's machine, where its drawing puts them, and
  // the keys' lines ("F1  -  Info", "1  =  ...") wherever they stand.
  const Signs = { '+': [1, 'Addumerix'], '-': [2, 'Subumrix'], x: [3, 'Mulumerix'], ':': [4, 'Divumerix'] };
  const SignColumn = 21, SignRows = [14, 16, 18, 20];
  const BoxCorner = 0xda;

  function MenuList(lines, cells) {
    const items = [];
    for (const row of SignRows) {
      const sign = lines[row - 1][SignColumn - 1];
      if (!Signs[sign]) continue;
      const [key, name] = Signs[sign];
      // The selected sign stands in a box.
      items.push({ text: key + ' ' + sign + ' ' + name, current: cells.char(SignColumn - 2, row - 1) === BoxCorner });
    }
    const Keyed = /(?:^|\s{2})((?:F\d{1,2}|X|Enter|Intro|\d)\s{1,3}[-=]\s{1,3}\S.*?)(?=\s{3}|\s*$)/g;
    for (const line of lines)
      for (const m of line.matchAll(Keyed)) items.push({ text: Words(m[1]), current: false });
    const list = document.createElement('ul');
    list.setAttribute('aria-label', 'Menu');
    for (const item of items) {
      const li = document.createElement('li');
      li.textContent = item.text + (item.current ? ' (selected)' : '');
      if (item.current) li.setAttribute('aria-current', 'true');
      list.appendChild(li);
    }
    const selected = items.find((item) => item.current);
    return { key: 'menu:' + items.map((item) => item.text + item.current).join('|'), nodes: items.length ? [list] : [],
      said: items.length ? items.length + ' items' + (selected ? ', ' + selected.text + ' selected' : '') : '',
      once: items.length ? 'menu' : '' };
  }

  // Twelve ranks in two columns: rank, name, score, level.
  function ScoreTable(lines) {
    const ranks = [];
    for (const line of lines)
      for (const half of [line.slice(0, 40), line.slice(40)]) {
        const m = /^\s*(\d{1,2})\s+(.*?)\s+(\d+)\s+(\d+)\s*$/.exec(half);
        if (m) ranks.push([m[1], m[2].trim(), m[3], m[4]]);
      }
    if (ranks.length < 12) return null;
    ranks.sort((a, b) => a[0] - b[0]);
    const title = lines.map((line) => Words(line.replace(/(?<=^|\s)[+\-x:](?=\s|$)/g, ' ')))
      .find((line) => /^\w+( \w+)?$/.test(line) && /[a-z]/.test(line) && !/\d/.test(line));
    const table = document.createElement('table');
    const caption = document.createElement('caption');
    caption.textContent = 'Score list' + (title ? ' of ' + title.split(' ')[0] : '');
    table.appendChild(caption);
    const head = table.createTHead().insertRow();
    for (const name of ['Rank', 'Name', 'Score', 'Level']) {
      const th = document.createElement('th');
      th.scope = 'col';
      th.textContent = name;
      head.appendChild(th);
    }
    const body = table.createTBody();
    for (const rank of ranks) {
      const tr = body.insertRow();
      for (const value of rank) tr.insertCell().textContent = value;
    }
    return { key: 'table:' + ranks.map((r) => r.join(',')).join('|'), nodes: [table], said: caption.textContent,
      once: 'table' };
  }

  // The fall space: block (c, r) at screen columns 3c + 25 to 3c + 27 of
  // row r + 3; a live block has a background of its own colour.
  const Live = new Set([2, 3, 5, 6, 7]);
  const BlockNumber = (t) => (t === '☼' ? '1000 or more' : t);
  const Field = (line, from, to) => BlockNumber(line.slice(from - 1, to).trim());

  function PlaySummary(lines, cells) {
    const level = Field(lines[0], 10, 16), score = Field(lines[2], 10, 16);
    const now = Field(lines[7], 18, 20), next = Field(lines[7], 62, 64);
    const background = (c, r) => (cells.attr(3 * c + 26, r + 3) >> 4) & 7;
    const value = (c, r) => BlockNumber(lines[r + 2].slice(3 * c + 24, 3 * c + 27).trim());
    // The falling block: the highest live block with the number now
    // falling and room below it; else (it is landing) the highest with it.
    let falling = null, resting = null;
    for (let r = 1; r <= 19 && !falling; ++r)
      for (let c = 1; c <= 9 && !falling; ++c) {
        // A block always shows its number: a blank is no block (the game-over banner).
        if (!now || !Live.has(background(c, r)) || value(c, r) !== now) continue;
        if (r < 19 && background(c, r + 1) === 0) falling = { c, r };
        else resting ??= { c, r };
      }
    falling ??= resting;
    const parts = [];
    if (level) parts.push('level ' + level);
    if (score) parts.push('score ' + score);
    if (now) parts.push('now ' + now);
    if (next) parts.push('next ' + next);
    if (falling) {
      const under = [];
      for (let r = falling.r + 1; r <= 19 && under.length < 2; ++r) {
        const bg = background(falling.c, r);
        if (bg === 0) continue;
        if (!Live.has(bg)) break;
        under.push(value(falling.c, r));
      }
      parts.push('falling in column ' + falling.c + (under.length ? ' onto ' + under.join(' and ') : ', nothing under it'));
    }
    const p = document.createElement('p');
    p.textContent = parts.join(', ');
    return { key: 'play:' + p.textContent, nodes: parts.length ? [p] : [], said: parts.join(', '),
      once: level ? 'level ' + level : '' };
  }

  // A run ends or another starts: nothing of the last one stays.
  function Reset() {
    clearTimeout(timer);
    timer = 0;
    cells = null;
    kind = '';
    announced = '';
  }

  return { Cells, Showing, Reset, get rows() { return text.slice(); } };
})();
