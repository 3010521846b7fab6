#!/usr/bin/env node
// SPDX-License-Identifier: GPL-2.0-or-later
// The page's shared constants are the programs' own: the page's shared.js
// is what the constants tool writes from the C++ as it stands, and no
// script of the page defines one of them again by hand.
//
//   node tests/web/constants.mjs SITE_DIR TOOL SOURCE_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import vm from 'node:vm';

const [site, tool, source] = process.argv.slice(2);
const built = path.join(site, 'shared.js');
if (!fs.existsSync(built)) {
  console.log(`SKIPPED: no web build in ${site} (run scripts/web --build-only)`);
  process.exit(77);
}
const Load = (file) => {
  const context = { self: {} };
  vm.runInNewContext(fs.readFileSync(file, 'utf8'), context);
  return context.self.TumbarokShared;
};
const failures = [];

const fresh = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tmb-shared-')), 'shared.js');
execFileSync(tool, [fresh]);
const want = Load(fresh), have = Load(built);
if (JSON.stringify(want) !== JSON.stringify(have))
  failures.push(`${built} is not what the C++ says now (rebuild the page):\n  page ${JSON.stringify(have)}\n  C++  ${JSON.stringify(want)}`);

// Every shared name the page's scripts use comes from TumbarokShared.
const scripts = ['web', 'platform/hosts/browser'].flatMap((folder) =>
  fs.readdirSync(path.join(source, folder)).filter((name) => name.endsWith('.js') && name !== 'library.js')
    .map((name) => path.join(source, folder, name)));
for (const file of scripts) {
  const text = fs.readFileSync(file, 'utf8');
  for (const name of Object.keys(want)) {
    const copy = new RegExp(`\\b${name}\\s*=[^=>]`);
    if (copy.test(text)) failures.push(`${path.relative(source, file)} defines ${name} by hand`);
  }
  for (const value of [want.ExtendedKey, want.HoldKey]) {
    if (new RegExp(`\\b(0x${value.toString(16)}|${value})\\b`, 'i').test(text))
      failures.push(`${path.relative(source, file)} writes the key event ${value} out by hand`);
  }
}

if (failures.length) {
  console.error(failures.join('\n'));
  process.exit(1);
}
console.log(`shared constants: ${Object.keys(want).join(', ')} as the C++ says, in ${scripts.length} scripts`);
