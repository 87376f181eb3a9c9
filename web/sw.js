// Keeps the page's files for use without a network: installed on the first
// visit over http(s), it answers every request for them from its cache.
// The cache is named after the build's files (the build writes the name
// in), so a new build installs a new worker, which fills a new cache; it
// waits while a page runs on the old one, until the page asks it to take
// over (its notice of the new version), and then deletes the old cache.
'use strict';

var CACHE = 'murgolax-@CACHE_VERSION@';
var FILES = @PAGE_FILES@;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(FILES.map(function (f) { return new Request(f, {cache: 'reload'}); }));
  }));
});

self.addEventListener('message', function (event) {
  if (event.data === 'take over') self.skipWaiting();
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('murgolax-') === 0 && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(event.request, {ignoreSearch: true}).then(function (hit) {
      return hit || fetch(event.request);
    });
  }));
});
