// SPDX-License-Identifier: GPL-2.0-or-later
// What the page puts around the picture: the browser's keys as the PC's,
// the on-screen keys for a player without a keyboard (offering what the
// program says the screen reads), the system keyboard for a name,
// swipes and taps on the picture, the layout for any viewport, full screen,
// the page's language and the way out of the picture by keyboard.
'use strict';

window.TumbarokControls = (function () {
  // The PC's keys by their names, with the browser's key for each and the
  // key event the machine takes: from the programs' own table (shared.js).
  const { ExtendedKey, HoldKey, Keys, Languages } = window.TumbarokShared;
  const ByBrowserKey = new Map(Keys.filter(([, key]) => key !== '').map(([, key, event]) => [key, event]));
  const ByName = new Map(Keys.map(([name, , event]) => [name, event]));

  // A key event as the machine's number, or null when it is no PC key.
  function KeyNumber(e) {
    const altGraph = e.getModifierState && e.getModifierState('AltGraph');
    const ctrl = e.ctrlKey && !altGraph;
    const alt = e.altKey && !altGraph;
    if (e.key === 'Pause' || (ctrl && !alt && !e.metaKey && (e.key === 's' || e.key === 'S'))) return HoldKey;
    if (ctrl || alt || e.metaKey) return null;
    if (ByBrowserKey.has(e.key)) return e.shiftKey ? null : ByBrowserKey.get(e.key);
    const chars = Array.from(e.key);
    if (chars.length !== 1) return null; // Shift, Dead, Unidentified ...
    const point = chars[0].codePointAt(0);
    return point >= 32 ? point : null;
  }
  // Keys the browser must leave alone while the game has them, even when
  // they give the game nothing (with Shift, say).
  const KeptFromBrowser = new Set(ByBrowserKey.keys());

  // The arrows stand as a cross on a pad of their own; the rest in a grid.
  const PadPlaces = { Up: [1, 2], PgUp: [1, 3], Left: [2, 1], Right: [2, 3], Down: [3, 2], PgDn: [3, 3] };
  const PadLabels = { Up: '\u25b2', Down: '\u25bc', Left: '\u25c0', Right: '\u25b6' };
  // The other keys in this order; a name the page has no place for still
  // gets a key of its own, at the end.
  const ActionOrder = ['Enter', 'Esc', 'Space', 'F1', 'F2', 'F3', 'X', '1', '2', '3', '4', '5', '6', '7', '8', '9',
    '0', 'Backspace', 'Pause'];
  const KeySize = 48;   // CSS px: a thumb's width, the smallest a key gets
  const KeyGap = 6;
  const TypingKey = 44;  // the least a thumb's target may be
  const TypingNeed = 180 + 4 * (TypingKey + KeyGap) + KeyGap;  // a field for a name, Enter, Esc, Backspace
  const PadNeed = 3 * KeySize + 4 * KeyGap;

  const page = {
    canvas: document.getElementById('screen'),
    ring: document.getElementById('screen-ring'),
    pad: document.getElementById('pad'),
    actions: document.getElementById('actions'),
    typing: document.getElementById('typing'),
    bar: document.getElementById('bar'),
    full: document.getElementById('full-screen'),
    leaveHint: document.getElementById('leave-hint'),
    ended: document.getElementById('ended'),
  };
  const buttons = new Map();
  let send = () => {};      // set by the page: hands a key event to the running program
  // What the screen on show reads, as the program says ({ name, keys, tap,
  // swipes, typing }), or null.
  let screen = null;
  let touchMode = window.matchMedia('(pointer: coarse)').matches;

  function MakeButtons() {
    for (const [name, [row, column]] of Object.entries(PadPlaces)) {
      const b = MakeButton(name, PadLabels[name] || name);
      b.style.gridRow = row;
      b.style.gridColumn = column;
      page.pad.appendChild(b);
    }
    for (const name of ActionOrder) page.actions.appendChild(MakeButton(name, name));
    for (const name of ByName.keys())
      if (!buttons.has(name)) page.actions.appendChild(MakeButton(name, name));
  }

  function MakeButton(name, label) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    if (label !== name) b.setAttribute('aria-label', name);
    b.dataset.key = name;
    b.hidden = true;
    // A tap leaves the focus where it was (the name field keeps the system
    // keyboard up); activation by keyboard or pointer both send the key.
    b.addEventListener('pointerdown', (e) => e.preventDefault());
    b.addEventListener('mousedown', (e) => e.preventDefault());
    b.addEventListener('click', () => PressKey(ByName.get(name)));
    buttons.set(name, b);
    return b;
  }

  // The program tells which screen is on show, what it reads, and in which
  // language; null: none (a run starting or ended).
  function Showing(next, language) {
    if (Languages[language]) document.documentElement.lang = Languages[language];
    const same = (a, b) => a === b || (a && b && a.name === b.name && a.keys.join() === b.keys.join() &&
      a.tap === b.tap && a.swipes === b.swipes && a.typing === b.typing);
    if (same(next, screen)) return;
    screen = next;
    document.body.dataset.screen = screen ? screen.name : '';
    OfferKeys();
    if (screen && screen.typing) {
      StartTyping();
      if (touchMode) page.typing.focus({ preventScroll: true });
    } else {
      Sync(); // drops what the field still holds
      if (document.activeElement === page.typing) page.canvas.focus({ preventScroll: true });
    }
  }

  function OfferKeys() {
    // An ended run reads no keys: its box takes their room.
    const offered = new Set(screen && touchMode && page.ended.hidden ? screen.keys : []);
    for (const [name, b] of buttons) {
      b.hidden = !offered.has(name);
      // Keeps the cross in shape: an arrow not read here leaves its place.
      if (name in PadPlaces) {
        b.hidden = false;
        b.style.visibility = offered.has(name) ? '' : 'hidden';
        b.disabled = !offered.has(name);
      }
    }
    page.pad.hidden = ![...offered].some((name) => name in PadPlaces);
    page.typing.hidden = !(touchMode && screen && screen.typing);
    Layout();
  }

  function SetTouchMode(on) {
    if (on === touchMode) return;
    touchMode = on;
    document.body.classList.toggle('touch', touchMode);
    OfferKeys();
  }

  // --- the name field: the system keyboard's text as typed keys ------------
  // The field keeps the name as typed, so that the keyboard's composing,
  // autocorrect and editing work on it; each change reaches the game as
  // Backspaces and characters. `typed` is what the game was given.
  let typed = '';
  let sealed = false;    // Enter or Esc ended the entry: nothing more goes
  const Typing = () => screen !== null && screen.typing === true && !sealed;
  function Sync() {
    if (!Typing()) {
      // A word the keyboard commits after the field left its screen.
      typed = page.typing.value = '';
      return;
    }
    const now = Array.from(page.typing.value), was = Array.from(typed);
    let same = 0;
    while (same < now.length && same < was.length && now[same] === was[same]) ++same;
    for (let i = same; i < was.length; ++i) send(8);
    for (const ch of now.slice(same)) {
      const point = ch.codePointAt(0);
      if (point >= 32) send(point);
    }
    typed = page.typing.value;
  }
  function StartTyping() {
    sealed = false;
    typed = page.typing.value = '';
  }
  // A key the page sends while a word is still being composed: the word
  // counts as typed before it, and its commit later is no news.
  function PressKey(number) {
    if (Typing()) {
      Sync();
      if (number === 8) {
        typed = page.typing.value = Array.from(typed).slice(0, -1).join('');
      } else if (number === 27 || (number === 13 && typed !== '')) {
        sealed = true;
      }
    }
    send(number);
  }
  const EditingKeys = new Set(['Backspace', 'Delete', 'ArrowLeft', 'ArrowRight', 'Home', 'End']);
  page.typing.addEventListener('keydown', (e) => {
    if (e.isComposing || e.key === 'Unidentified' || e.key === 'Process' || EditingKeys.has(e.key)) return;
    const number = KeyNumber(e);
    // Characters come as input, so that they follow the keyboard's layout
    // and the system keyboard's own characters arrive too.
    if (number === null || (number >= 32 && number < ExtendedKey)) return;
    e.preventDefault();
    e.stopPropagation();
    PressKey(number);
  });
  page.typing.addEventListener('input', (e) => { if (!e.isComposing) Sync(); });
  page.typing.addEventListener('compositionend', Sync);
  page.typing.addEventListener('focus', () => Layout());
  page.typing.addEventListener('blur', () => Layout());

  // --- the picture: swipes steer in play, a tap is Enter where Enter goes on
  let stroke = null;
  page.canvas.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'mouse') {
      page.canvas.focus({ preventScroll: true });
      return;
    }
    e.preventDefault();
    SetTouchMode(true);
    stroke = { id: e.pointerId, x: e.clientX, y: e.clientY };
  });
  page.canvas.addEventListener('pointercancel', () => { stroke = null; });
  page.canvas.addEventListener('pointerup', (e) => {
    if (!stroke || stroke.id !== e.pointerId || !screen) return;
    const dx = e.clientX - stroke.x, dy = e.clientY - stroke.y;
    stroke = null;
    const reach = Math.max(Math.abs(dx), Math.abs(dy));
    if (reach < 12) {
      if (screen.tap) send(ByName.get(screen.tap));
    } else if (screen.swipes && reach >= 24) {
      if (Math.abs(dx) > Math.abs(dy)) send(ByName.get(dx < 0 ? 'Left' : 'Right'));
      else if (dy > 0) send(ByName.get('Down'));
    }
  });
  // A touch anywhere brings the keys back; a key on a keyboard hides them.
  window.addEventListener('pointerdown', (e) => { if (e.pointerType === 'touch') SetTouchMode(true); }, true);

  // Shift+Tab, which the game never reads, leaves the picture for the keys
  // and links; Tab comes back to it in the page's order.
  function LeavePicture() {
    const first = [...document.querySelectorAll('#pad button, #actions button, #actions input, #bar a, #bar button')]
      .find((element) => element.offsetParent !== null && !element.disabled);
    if (first) first.focus();
  }

  // --- layout: the largest 4:3 picture, the keys beside or below it ----------
  // The notch's and the rounded corners' insets (env(safe-area-inset-*)).
  const insetProbe = document.createElement('div');
  insetProbe.style.cssText = 'position:fixed;visibility:hidden;pointer-events:none;padding:env(safe-area-inset-top) ' +
    'env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)';
  document.body.appendChild(insetProbe);
  function Insets() {
    const s = getComputedStyle(insetProbe);
    return { top: parseFloat(s.paddingTop) || 0, right: parseFloat(s.paddingRight) || 0,
      bottom: parseFloat(s.paddingBottom) || 0, left: parseFloat(s.paddingLeft) || 0 };
  }

  function Layout() {
    // A system keyboard that is up takes the bottom of the viewport, and
    // the bar's links wait under it; the picture takes what is left.
    const typing = document.activeElement === page.typing && !page.typing.hidden;
    document.body.classList.toggle('typing', typing);
    const inset = Insets();
    const viewHeight = typing && window.visualViewport ? Math.min(window.innerHeight, visualViewport.height)
      : window.innerHeight;
    const left0 = inset.left, width = Math.max(1, window.innerWidth - inset.left - inset.right);
    const top0 = inset.top;
    const ended = page.ended.hidden ? 0 : page.ended.offsetHeight + 2 * KeyGap;
    const bar = typing ? inset.bottom : page.bar.offsetHeight;
    const room = Math.max(1, viewHeight - top0 - bar - ended);
    let box;
    if (typing && !ended) {
      // The keys shrink to one row beside the field: the name being typed
      // stays readable on the picture and in the field.
      // Below the picture, or beside it where the keyboard leaves little height.
      const h = TypingKey + 2 * KeyGap, rowW = TypingNeed;
      const belowW = Math.min(width, (room - h) * 4 / 3), besideW = Math.min(width - rowW, room * 4 / 3);
      if (besideW > belowW) {
        const w = Math.max(1, besideW), left = left0 + (width - w - rowW) / 2;
        box = { w, left, top: top0 + Math.max(0, (room - w * 3 / 4) / 2) };
        Place(page.actions, left + w, top0 + Math.max(0, (room - h) / 2), rowW, h);
      } else {
        const w = Math.max(1, belowW);
        box = { w, left: left0 + (width - w) / 2, top: top0 };
        Place(page.actions, left0, top0 + w * 3 / 4, width, h);
      }
      page.actions.style.setProperty('--key', TypingKey + 'px');
    } else if (!touchMode || ended) {
      const w = Math.max(1, Math.min(width, room * 4 / 3));
      // On a touch screen the end box stands where the keys did.
      const top = touchMode ? 0 : Math.max(0, (room - w * 3 / 4) / 2);
      box = { w, left: left0 + (width - w) / 2, top: top0 + top };
    } else {
      // Keys beside or below, whichever leaves the larger picture; each
      // panel only as large as the keys on show need.
      const offered = [...page.actions.children].filter((b) => !b.hidden).length;
      const units = offered + (buttons.get('Backspace').hidden ? 0 : 1) + (page.typing.hidden ? 0 : 3);
      const step = KeySize + KeyGap;
      const padW = page.pad.hidden ? 0 : PadNeed;
      const down = Math.max(1, Math.floor((room - KeyGap) / step));
      const across = units ? Math.max(page.typing.hidden ? 1 : 3, Math.ceil(units / down)) : 0;
      const actionsW = units ? across * step + KeyGap : 0;
      const besideW = Math.min(width - padW - actionsW, room * 4 / 3);
      const padBelowW = page.pad.hidden ? 0 : Math.min(3 * KeySize * 1.5 + 4 * KeyGap, width / 2);
      const perRow = Math.max(1, Math.floor((width - padBelowW - KeyGap) / step));
      const rows = Math.max(page.pad.hidden ? 0 : 3, units ? Math.ceil(units / perRow) : 0);
      const belowNeed = rows ? rows * step + KeyGap : 0;
      const belowW = Math.min(width, (room - belowNeed) * 4 / 3);
      if (besideW >= belowW) {
        const w = Math.max(1, besideW);
        const spare = width - padW - actionsW - w;
        box = { w, left: left0 + padW + spare / 2, top: top0 + Math.max(0, (room - w * 3 / 4) / 2) };
        Place(page.pad, left0, top0, padW + spare / 2, room);
        Place(page.actions, box.left + w, top0, actionsW + spare / 2, room);
      } else {
        const w = Math.max(1, belowW);
        box = { w, left: left0 + (width - w) / 2, top: top0 };
        // The keys right under the picture, with the room they may grow into.
        const top = top0 + w * 3 / 4, rest = room - w * 3 / 4;
        Place(page.pad, left0, top, padBelowW, rest);
        Place(page.actions, left0 + padBelowW, top, width - padBelowW, rest);
      }
      SizeKeys(page.pad, 9, 3);
      SizeKeys(page.actions, units, 0);
    }
    if (ended) page.ended.style.top = box.top + box.w * 3 / 4 + KeyGap + 'px';
    // Shrunk onto the display's pixels, in the middle of the box laid out.
    const ratio = window.devicePixelRatio || 1;
    const w = OnPixels(box.w, ratio, true), h = OnPixels(box.w * 3 / 4, ratio, true);
    const left = OnPixels(box.left + (box.w - w) / 2, ratio, false);
    const top = OnPixels(box.top + (box.w * 3 / 4 - h) / 2, ratio, false);
    for (const s of [page.canvas.style, page.ring.style]) {
      s.width = w + 'px';
      s.height = h + 'px';
      s.left = left + 'px';
      s.top = top + 'px';
    }
  }

  // A length of the picture's box on whole display pixels, and one that the
  // browsers keep exactly (Chromium in 64ths of a pixel, Firefox in 60ths:
  // quarters fit both). A box a fraction of a display pixel off the
  // canvas's own pixels is scaled once more, which doubles a row here and
  // there. A size only shrinks, a place goes to the nearest; past a few
  // dozen pixels without such a length (an odd zoom) it stays as it was.
  function OnPixels(length, ratio, size) {
    const exact = (pixels) => {
      const quarters = (pixels / ratio) * 4;
      return Math.abs(quarters - Math.round(quarters)) < 1e-6;
    };
    const start = size ? Math.floor(length * ratio + 1e-6) : Math.round(length * ratio);
    for (let step = 0; step < 64; ++step) {
      for (const pixels of size ? [start - step] : [start - step, start + step]) {
        if (pixels >= (size ? 1 : 0) && exact(pixels)) return Math.round((pixels / ratio) * 4) / 4;
      }
    }
    return length;
  }

  function Place(element, left, top, width, height) {
    Object.assign(element.style, { left: left + 'px', top: top + 'px', width: width + 'px', height: height + 'px' });
  }

  // The largest key, up to 1.5 thumbs, that lets `count` keys (on a grid of
  // `columns`, or as many as fit) stand in the panel.
  function SizeKeys(panel, count, columns) {
    const w = parseFloat(panel.style.width) || 0, h = parseFloat(panel.style.height) || 0;
    let size = KeySize;
    for (let s = KeySize * 1.5; s > KeySize; s -= 2) {
      const across = columns || Math.floor((w - KeyGap) / (s + KeyGap));
      const down = Math.floor((h - KeyGap) / (s + KeyGap));
      if (across >= 1 && across * (s + KeyGap) + KeyGap <= w && across * down >= Math.max(count, 1)) {
        size = s;
        break;
      }
    }
    panel.style.setProperty('--key', size + 'px');
  }

  window.addEventListener('resize', Layout);
  // The end box grows with the reset offer's question.
  if (window.ResizeObserver) new ResizeObserver(() => Layout()).observe(page.ended);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', Layout);

  // --- full screen -------------------------------------------------------------
  if (document.fullscreenEnabled) {
    page.full.hidden = false;
    page.full.addEventListener('click', () => {
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      else document.documentElement.requestFullscreen().catch(() => {});
    });
    document.addEventListener('fullscreenchange', () => {
      page.full.setAttribute('aria-pressed', document.fullscreenElement ? 'true' : 'false');
      Layout();
    });
  }

  MakeButtons();
  document.body.classList.toggle('touch', touchMode);
  OfferKeys();

  return {
    KeyNumber,
    KeptFromBrowser,
    Showing,
    OfferKeys,
    LeavePicture,
    SetTouchMode,
    Layout,
    set send(f) { send = f; },
    get touchMode() { return touchMode; },
  };
})();
