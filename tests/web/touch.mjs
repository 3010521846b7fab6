// SPDX-License-Identifier: GPL-2.0-or-later
// The page on phones and tablets, by touch alone, and its ways with the
// keyboard and the sound output: scenarios of the browser suite
// (browser.mjs runs them).
import { Check, EndedText, Failure, InMenu, OpenGame, TitlePrompt, ToMenu, WaitFor, sleep } from './page_driver.mjs';
import { NeedAudioClock, RecordAudio, ScoreAPoint, ZeroStoredScores } from './player.mjs';

// CSS sizes of the devices tried (puppeteer's names for them).
const Devices = {
  'phone-portrait': { width: 390, height: 844 },          // iPhone 13
  'phone-landscape': { width: 844, height: 390 },         // iPhone 13 landscape
  tablet: { width: 768, height: 1024 },                   // iPad Mini
  'small-phone-landscape': { width: 658, height: 320 },   // Galaxy S9+ landscape
};

// The keys each screen offers, by their accessible names.
const Offered = {
  title: ['Enter', 'Esc', 'F2'],
  menu: ['1', '2', '3', '4', 'Down', 'Enter', 'F1', 'F2', 'F3', 'Up', 'X'],
  info: ['Esc', 'PgDn', 'PgUp'],
  levelChoice: ['0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'Backspace', 'Enter', 'Esc'],
  play: ['Down', 'Esc', 'Left', 'Pause', 'Right'],
  nameEntry: ['Backspace', 'Enter', 'Esc'],
  anyKey: ['Enter'],
  resetMenu: ['1', '2', '3', '4', '9', 'Esc'],
};

export async function Emulate(page, device) {
  const size = Devices[device];
  try {
    await page.setViewport({ ...size, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  } catch (e) {
    await page.setViewport(size); // a driver without touch emulation: the first touch tells the page
  }
}

// The first touch shows the keys where the browser did not say it has a
// touch screen; a tap at the bottom-left corner, on nothing.
export async function FirstTouch(page) {
  const height = await page.evaluate(() => innerHeight);
  await page.touchscreen.tap(2, height - 2);
  await page.waitForFunction(() => document.body.classList.contains('touch'), { timeout: 5000 });
}

export async function OfferedKeys(page) {
  const names = await page.$$eval('#pad button, #actions button', (all) => all
    .filter((b) => b.offsetParent !== null && getComputedStyle(b).visibility !== 'hidden' && !b.disabled)
    .map((b) => b.getAttribute('aria-label') || b.textContent));
  return names.sort();
}

async function ExpectKeys(page, screen) {
  const want = Offered[screen].join(' ');
  let seen = '';
  for (let i = 0; i < 50; ++i) {
    seen = (await OfferedKeys(page)).join(' ');
    if (seen === want) return;
    await sleep(100);
  }
  throw new Failure(`the keys of the ${screen}: wanted ${want}, found ${seen}`);
}

async function CentreOf(page, selector, name) {
  const centre = await page.$$eval(selector, (all, name) => {
    const b = all.find((e) => e.offsetParent !== null && (e.getAttribute('aria-label') || e.textContent) === name);
    if (!b) return null;
    const r = b.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  }, name);
  if (!centre) throw new Failure(`no on-screen key ${name}`);
  return centre;
}

export async function Tap(page, name) {
  const [x, y] = await CentreOf(page, '#pad button, #actions button, #bar a', name);
  await page.touchscreen.tap(x, y);
}

async function Swipe(page, dx, dy) {
  const box = await page.$eval('#screen', (c) => {
    const r = c.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
  const [x, y] = box;
  await page.touchscreen.touchStart(x, y);
  await page.touchscreen.touchMove(x + dx / 2, y + dy / 2);
  await page.touchscreen.touchMove(x + dx, y + dy);
  await page.touchscreen.touchEnd();
}

export async function TapPicture(page) {
  const [x, y] = await page.$eval('#screen', (c) => {
    const r = c.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
  await page.touchscreen.tap(x, y);
}

// The picture inside the viewport at 4:3, nothing of the page over it,
// nothing to scroll, keys a thumb can hit.
export async function CheckFits(page, device) {
  const seen = await page.evaluate(() => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    const shown = (e) => e.offsetParent !== null && getComputedStyle(e).visibility !== 'hidden';
    const root = document.documentElement;
    return {
      picture: box(document.getElementById('screen')),
      others: [...document.querySelectorAll('button, a, input, #bar > span, #ended, #storage-note')].filter(shown)
        .map((e) => ({ name: e.getAttribute('aria-label') || (e.matches('p, div') ? e.id : e.textContent) || e.id,
          key: !!e.closest('.keys'), ...box(e) })),
      width: innerWidth, height: innerHeight, scrollWidth: root.scrollWidth, scrollHeight: root.scrollHeight,
      touchAction: [getComputedStyle(document.getElementById('screen')).touchAction, getComputedStyle(document.body).touchAction],
      overscroll: getComputedStyle(document.body).overscrollBehaviorY,
      select: getComputedStyle(document.body).userSelect,
    };
  });
  const p = seen.picture;
  const where = `${device}: ${JSON.stringify(seen)}`;
  Check(p.left >= -0.5 && p.top >= -0.5 && p.right <= seen.width + 0.5 && p.bottom <= seen.height + 0.5,
    `the picture inside the viewport, ${where}`);
  Check(Math.abs(p.width / p.height - 4 / 3) < 0.01, `the picture at 4:3, ${where}`);
  Check(p.width >= 0.55 * Math.min(seen.width, seen.height * 4 / 3), `the picture as large as the keys leave, ${where}`);
  for (const o of seen.others) {
    const over = o.left < p.right - 0.5 && o.right > p.left + 0.5 && o.top < p.bottom - 0.5 && o.bottom > p.top + 0.5;
    Check(!over, `${o.name} drawn over the picture, ${where}`);
    Check(o.right <= seen.width + 0.5 && o.bottom <= seen.height + 0.5, `${o.name} outside the viewport, ${where}`);
    if (o.key) Check(o.width >= 44 && o.height >= 44, `the key ${o.name} big enough for a thumb, ${where}`);
  }
  Check(seen.scrollWidth <= seen.width && seen.scrollHeight <= seen.height, `nothing to scroll, ${where}`);
  Check(seen.touchAction[0] === 'none' && seen.touchAction[1] === 'manipulation' && seen.overscroll === 'none' &&
    seen.select === 'none', `no zoom, pull to refresh or selection by accident, ${where}`);
}

const InInfo = (page) => (s) => s.Shows(71, 1, `- ${page} -`);
const InLevelChoice = (s) => s.Shows(22, 12, 'Choose the level (1-20): ');
const InResetMenu = (s) => s.Row(11).includes('1  =  Scorelijst van Addumerix');

export const TouchScenarios = {
  // Phones and a tablet, portrait and landscape: the title, the menu and the
  // level choice fit with their keys around the picture.
  async fit(page, origin, server, browser, { Keep }) {
    for (const device of Object.keys(Devices)) {
      await Emulate(page, device);
      await OpenGame(page, origin);
      await FirstTouch(page);
      await ExpectKeys(page, 'title');
      await CheckFits(page, device);
      await Keep(page, `${device}-title`);
      await Tap(page, 'Enter');
      await WaitFor(page, 'the main menu', InMenu);
      await ExpectKeys(page, 'menu');
      await CheckFits(page, device);
      await Keep(page, `${device}-menu`);
      await Tap(page, 'Enter');
      await WaitFor(page, 'the level choice', InLevelChoice);
      await ExpectKeys(page, 'levelChoice');
      await CheckFits(page, device);
    }
    // A key on a keyboard: the on-screen keys go, the picture takes their room.
    await page.keyboard.press('Shift');
    await page.waitForFunction(() => !document.body.classList.contains('touch'), { timeout: 5000 });
    Check((await OfferedKeys(page)).length === 0, 'no on-screen keys after a key on a keyboard');
    const room = await page.evaluate(() => ({ picture: document.getElementById('screen').getBoundingClientRect().width,
      largest: Math.min(innerWidth, (innerHeight - document.getElementById('bar').offsetHeight) * 4 / 3) }));
    Check(Math.abs(room.picture - room.largest) < 1, `the picture as large as the window leaves: ${JSON.stringify(room)}`);
  },

  // A whole game by touch on a phone: title, info pages, menu by a tap on
  // the picture, a level steered by swipes, Esc, a name through the system
  // keyboard's field, then the reset tool.
  async touch(page, origin, server, browser, { Keep }) {
    await Emulate(page, 'phone-portrait');
    await OpenGame(page, origin);
    await ZeroStoredScores(page);
    await page.reload();
    await WaitFor(page, 'the title prompt', TitlePrompt('en'));
    await FirstTouch(page);
    await ExpectKeys(page, 'title');
    await Tap(page, 'Enter');
    await WaitFor(page, 'the main menu', InMenu);
    await ExpectKeys(page, 'menu');
    await Tap(page, 'F1');
    await WaitFor(page, 'the first info page', InInfo(1));
    await ExpectKeys(page, 'info');
    await Tap(page, 'PgDn');
    await WaitFor(page, 'the second info page', InInfo(2));
    await Tap(page, 'Esc');
    await WaitFor(page, 'the main menu', InMenu);
    await ExpectKeys(page, 'menu');
    await TapPicture(page); // Enter
    await WaitFor(page, 'the level choice', InLevelChoice);
    await ExpectKeys(page, 'levelChoice');
    for (const key of ['1', '0', 'Enter']) await Tap(page, key);
    await WaitFor(page, 'level 10', (s) => s.Row(1).includes('Level: 10'));
    await ExpectKeys(page, 'play');
    const swipes = { ArrowLeft: [-80, 0], ArrowRight: [80, 0], ArrowDown: [0, 80] };
    await ScoreAPoint(page, 90000, (key) => Swipe(page, ...swipes[key]));
    await Keep(page, 'level');
    // An Esc that comes in the wait after a move is dropped: tap again.
    const InList = (s) => s.Shows(44, 21, '       + Addumerix + ');
    for (let i = 0; i < 5; ++i) {
      await Tap(page, 'Esc');
      if (await WaitFor(page, 'the score list', InList, 3000).then(() => true, () => false)) break;
    }
    await WaitFor(page, 'the score list', InList, 20000);
    await ExpectKeys(page, 'nameEntry');
    const field = await page.$('#typing');
    Check(await field.evaluate((f) => f.offsetParent !== null), 'the name field is shown');
    await field.tap();
    Check(await page.evaluate(() => document.activeElement.id === 'typing'), 'the name field has the focus');
    await page.keyboard.type('Touchx');
    await Tap(page, 'Backspace');
    // A character the system keyboard gives without a key event.
    await page.keyboard.sendCharacter('é');
    await WaitFor(page, 'the typed name', (s) => s.Shows(10, 14, 'Touché', 14), 5000);
    await Keep(page, 'name');
    Check(await page.evaluate(() => document.activeElement.id === 'typing'), 'the field keeps the focus over a key');
    await Tap(page, 'Enter');
    await WaitFor(page, 'the main menu', InMenu, 30000);
    Check(await page.evaluate(() => document.getElementById('typing').hidden && document.activeElement.id !== 'typing'),
      'the name field gone with the name entry');

    await Promise.all([page.waitForNavigation(), Tap(page, 'Reset a score list (tmbclean)')]);
    await WaitFor(page, 'the reset menu', InResetMenu);
    await FirstTouch(page); // a new page: where the browser does not say it has a touch screen
    await ExpectKeys(page, 'resetMenu');
    await Tap(page, '1');
    await WaitFor(page, 'the listing', (g) => g.Row(21).includes('Press a key.'), 10000);
    await ExpectKeys(page, 'anyKey');
    await Tap(page, 'Enter');
    await WaitFor(page, 'the menu with the first item red', (g) => g.At(21, 11).fg === 4);
    await Tap(page, '9');
    Check(/reset tool has ended/.test(await EndedText(page)), 'the tool ended by touch');
    // The end box takes the keys' room, clear of the picture, and works by touch.
    await CheckFits(page, 'phone-portrait, ended');
    Check((await OfferedKeys(page)).length === 0, 'no on-screen keys once the tool has ended');
    const [x, y] = await CentreOf(page, '#ended button', 'Start again');
    await page.touchscreen.tap(x, y);
    await WaitFor(page, 'the reset menu again', InResetMenu);
    await ExpectKeys(page, 'resetMenu');
    await CheckFits(page, 'phone-portrait, again');
  },

  // The game keeps Tab; Shift+Tab, which it never reads, leaves the picture
  // for the page's controls, and the way back gives the game its keys again.
  async leave(page, origin) {
    await OpenGame(page, origin);
    const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
    Check(await focused() === 'screen', 'the picture has the keyboard');
    await page.keyboard.press('Tab');
    Check(await focused() === 'screen', `Tab stays with the game, found ${await focused()}`);
    Check(/Shift\+Tab/.test(await page.$eval('#screen', (c) => document.getElementById(c.getAttribute('aria-describedby')).textContent)),
      'the picture tells the way out');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    const out = await page.evaluate(() => {
      const e = document.activeElement;
      return { tag: e.tagName, bar: !!e.closest('#bar, .keys'), shown: e.offsetParent !== null };
    });
    Check(out.bar && out.shown && ['A', 'BUTTON'].includes(out.tag), `Shift+Tab reached a control: ${JSON.stringify(out)}`);
    await page.keyboard.press('Tab');
    Check(await focused() !== 'screen', 'Tab goes on among the controls');
    for (let i = 0; i < 6 && (await focused()) !== 'screen'; ++i) {
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
    }
    Check(await focused() === 'screen', 'Shift+Tab through the controls comes back to the picture');
    await ToMenu(page);
  },

  // The sound output rests after half a second of silence and while the tab
  // is hidden; the next tone wakes it, a lead ahead of the audio clock.
  async rest(page, origin, server, browser) {
    await RecordAudio(page);
    await page.evaluateOnNewDocument(() => {
      const Real = window.AudioContext;
      window.AudioContext = class extends Real {
        constructor(...options) {
          super(...options);
          this.states = [];
          this.addEventListener('statechange', () => this.states.push([this.state, performance.now()]));
        }
      };
    });
    await OpenGame(page, origin);
    await ToMenu(page);
    await NeedAudioClock(page);
    const state = () => page.evaluate(() => tmbAudio.contexts[0].state);
    await page.waitForFunction(() => tmbAudio.contexts[0].state === 'suspended', { timeout: 10000 });
    const quiet = await page.evaluate(() => {
      const last = Math.max(...tmbAudio.changes.map((c) => c.wall * 1000));
      const rest = tmbAudio.contexts[0].states.at(-1)[1];
      return rest - last;
    });
    Check(quiet >= 450, `the output rested after ${quiet.toFixed(0)} ms of silence, not half a second`);
    // F2 twice: sound off, then on with a 600 Hz blip.
    await page.evaluate(() => { tmbAudio.changes.length = 0; });
    await page.keyboard.press('F2');
    await page.keyboard.press('F2');
    await page.waitForFunction(() => tmbAudio.changes.some((c) => c.value === 600), { timeout: 5000 });
    const blip = await page.evaluate(() => tmbAudio.changes.find((c) => c.value === 600));
    const lead = blip.time - blip.audioNow;
    Check(lead > 0 && lead <= 0.031, `the tone ${(lead * 1000).toFixed(1)} ms ahead of the audio clock`);
    await page.waitForFunction(() => tmbAudio.contexts[0].states.some(([s]) => s === 'running'), { timeout: 2000 });
    // Rested, and still so a moment later: no resume of the blip's is on its way.
    const rested = () => page.waitForFunction(() => tmbAudio.contexts[0].state === 'suspended', { timeout: 5000 });
    await rested();
    await sleep(600);
    await rested();

    // Hidden: a tone does not wake the output; seen again, it does.
    const other = await browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.hidden, { timeout: 5000 }).catch(() => {});
    Check(await page.evaluate(() => document.hidden), 'the game\'s tab is hidden');
    await sleep(100); // its visibilitychange handled
    await page.evaluate(() => window.tumbarok.speaker(440, performance.now()));
    await sleep(300);
    Check(await state() === 'suspended', `a hidden tab's tone woke the output: ${await state()}`);
    await page.bringToFront();
    await page.waitForFunction(() => tmbAudio.contexts[0].state === 'running', { timeout: 5000 });
    await page.evaluate(() => window.tumbarok.speaker(0, performance.now()));
    await page.waitForFunction(() => tmbAudio.contexts[0].state === 'suspended', { timeout: 5000 });
    await other.close();
  },
};
