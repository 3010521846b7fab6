// SPDX-License-Identifier: GPL-2.0-or-later
// What every page test runner shares: the checks that skip a run this
// machine cannot make (exit 77), screenshots kept on request, and one
// scenario run in a fresh browser, reported as passed, skipped or failed.
import fs from 'node:fs';
import path from 'node:path';

import { Engines, Failure, Launch, LoadDriver, Skip } from './page_driver.mjs';

export const Skipped = 77;

export function SkipRun(why) {
  console.log(`SKIPPED: ${why}`);
  process.exit(Skipped);
}

// The driver, once the browser and the web build (`needs`, in `site`) are there.
export async function Prepare({ engine, site, needs }) {
  if (!(engine in Engines)) SkipRun(`no such browser: ${engine}`);
  if (!fs.existsSync(Engines[engine]))
    SkipRun(`no browser at ${Engines[engine]} (apt-get install ${engine === 'firefox' ? 'firefox-esr' : 'chromium'})`);
  if (!needs.every((file) => fs.existsSync(path.join(site, file))))
    SkipRun(`no web build in ${site} (run scripts/web --build-only)`);
  const puppeteer = await LoadDriver();
  if (!puppeteer) SkipRun('no puppeteer-core (run npm ci in the source folder)');
  return puppeteer;
}

// A screenshot of a check, into TUMBAROK_WEB_KEEP when it is set.
export function Keeper(engine, scenario) {
  const keepDir = process.env.TUMBAROK_WEB_KEEP;
  return async (page, name) => {
    if (!keepDir) return;
    fs.mkdirSync(keepDir, { recursive: true });
    await page.screenshot({ path: path.join(keepDir, `${engine}-${scenario}-${name}.png`) });
  };
}

// Runs `run(page, browser)` on a new page and exits with the outcome; errors
// the page throws fail it, except a program's own ending.
export async function RunScenario({ puppeteer, engine, scenario, server, run }) {
  const { browser, close } = await Launch(puppeteer, engine);
  let status = 0;
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => { if (process.env.TUMBAROK_WEB_TRACE) console.log('page:', m.text()); });
    await run(page, browser);
    const unexpected = errors.filter((e) => !/ExitStatus|unwind/.test(e));
    if (unexpected.length) throw new Failure(`errors on the page: ${unexpected.join('; ')}`);
    console.log(`${scenario} (${engine}): passed`);
  } catch (e) {
    if (e instanceof Skip) {
      console.log(`SKIPPED: ${scenario} (${engine}): ${e.message}`);
      status = Skipped;
    } else {
      console.error(`${scenario} (${engine}): FAILED: ${e instanceof Failure ? e.message : e.stack}`);
      status = 1;
    }
  } finally {
    await close();
    server.close();
  }
  process.exit(status);
}
