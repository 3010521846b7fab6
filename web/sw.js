// SPDX-License-Identifier: GPL-2.0-or-later
// Keeps the page working with no network after one visit. The files of one
// build are fetched and kept as one set, in a cache named after the build;
// a new build's set is taken only once it is complete and no tab of the old
// one is open, so a page never mixes the files of two builds.
'use strict';

const Build = '@BUILD@';
const Files = [@FILES@];
const CacheName = 'tumbarok-' + Build;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CacheName);
    await cache.addAll(Files.map((file) => new Request(file, { cache: 'no-cache' })));
    // The server may have changed builds while the set came in.
    const build = await (await cache.match('build.js')).text();
    if (!build.includes("'" + Build + "'")) {
      await caches.delete(CacheName);
      throw new Error('the server changed builds during the install');
    }
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('tumbarok-') && name !== CacheName) await caches.delete(name);
    await self.clients.claim();
  })());
});

// Only the set's files are answered here; any other request goes to the
// network as if there were no worker, so a failure is the browser's own.
const Kept = new Set(Files.map((file) => new URL(file, self.location).href));
const Page = new URL('./', self.location).href;
const PageFile = new URL('index.html', self.location).href;

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  // A request's URL keeps its fragment (#rec=, #replay=), and the query
  // names the program ("?tmbclean"): neither names another file.
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  const key = request.mode === 'navigate' && url.href === PageFile ? Page : url.href;
  if (!Kept.has(key)) return;
  event.respondWith(caches.open(CacheName)
    .then((cache) => cache.match(key))
    .then((kept) => kept || fetch(request))
    .catch(() => Response.error()));
});
