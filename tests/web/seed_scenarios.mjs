// SPDX-License-Identifier: GPL-2.0-or-later
// The first visit's language: the first of the browser's languages that the
// game speaks, English where none is; a stored choice stays.
import { Check, WaitFor } from './page_driver.mjs';

const Prompts = { nl: 'Verder', es: 'Seguir', en: 'Continue', fy: 'Fierder' };
const Prompt = (language) => (s) => s.Row(25).includes(Prompts[language]);

// The browser's languages from the next load on.
async function Languages(page, tags) {
  await page.evaluateOnNewDocument((tags) => {
    Object.defineProperty(Navigator.prototype, 'languages', { get: () => tags, configurable: true });
  }, tags);
}

export const SeedScenarios = {
  async firstlanguage(page, origin, server, browser) {
    // Each case a first visit, in a context of its own (no stored files):
    // the languages, the title's language.
    const cases = [
      [['de-DE', 'nl-BE', 'en'], 'nl'],  // German's texts are partial: the next one
      [['es-AR'], 'es'],
      [['fy'], 'fy'],
      [['de', 'fr-FR'], 'en'],
      [[], 'en'],
    ];
    for (const [tags, language] of cases) {
      const context = await browser.createBrowserContext();
      const visit = await context.newPage();
      await Languages(visit, tags);
      await visit.goto(`${origin}/`);
      await WaitFor(visit, `the title in ${language} for [${tags}]`, Prompt(language));
      await context.close();
    }
    // The stored file is the player's: other browser languages do not change it.
    await Languages(page, ['en-GB']);
    await page.goto(`${origin}/`);
    await WaitFor(page, 'the title in English', Prompt('en'));
    await Languages(page, ['nl-NL']);
    await page.reload();
    const s = await WaitFor(page, 'the title still in English', Prompt('en'));
    Check(!s.Row(25).includes(Prompts.nl), 'the stored language stays', s);
  },
};
