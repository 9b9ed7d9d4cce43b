// SPDX-License-Identifier: MIT
// The page's service worker: it keeps the files of one build, so that the game loads and
// plays with no network after one visit. A new build (a new sw.js) fetches all its files
// into a cache of its own while the old one serves; only when every file came, and the
// page is the one that names them, does it take over, at the next visit after every tab
// of the old one closed. So a page never mixes the files of two builds.

var build = '@KALVORINTH_BUILD@';
var files = ['./', 'kalvorinth.' + build + '.js', 'kalvorinth.' + build + '.wasm', 'speaker.' + build + '.js',
  'manifest.webmanifest', 'icon-32.png', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];
// Caches are the origin's: the folder in the name keeps two sites on one host apart.
var prefix = 'kalvorinth ' + registration.scope + ' ';
var name = prefix + build;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(name).then(function (cache) {
    return cache.addAll(files.map(function (file) { return new Request(file, { cache: 'reload' }); }))
      .then(function () { return cache.match('./'); })
      .then(function (page) { return page.text(); })
      .then(function (text) {
        if (text.indexOf(build) < 0) throw new Error('the page on the server is not of build ' + build);
      });
  }).catch(function (error) {
    return caches.delete(name).then(function () { throw error; });
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (old) {
      return old.indexOf(prefix) === 0 && old !== name;
    }).map(function (old) { return caches.delete(old); }));
  }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  var url = new URL(request.url);
  var scope = new URL(registration.scope);
  if (request.method !== 'GET' || url.origin !== scope.origin) return;
  // The page itself, whatever its query (?clock=), at the folder or as index.html.
  var page = request.mode === 'navigate' && (url.pathname === scope.pathname || url.pathname === scope.pathname + 'index.html');
  event.respondWith(caches.open(name).then(function (cache) {
    return cache.match(page ? './' : request);
  }).then(function (kept) {
    return kept || fetch(request);
  }));
});
