// SPDX-License-Identifier: MIT
// The page's service worker: it keeps the files of one build, so that the game loads and
// plays with no network after one visit. A new build (a new sw.js) fetches all its files
// into a cache of its own while the old one serves; only when every file came, and the
// page is the one that names them, does it take over, at the next visit after every tab
// of the old one closed. So a page never mixes the files of two builds. The files named by
// the build never change: the copies the page already fetched are taken from the browser's
// cache. The others are asked of the server again, which can say they have not changed.

var build = '@KALVORINTH_BUILD@';
var files = ['./', 'kalvorinth.' + build + '.js', 'kalvorinth.' + build + '.wasm', 'speaker.' + build + '.js',
  'later.' + build + '.js', 'teach.' + build + '.wasm', 'manifest.webmanifest',
  'icon-32.png', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];
// Caches are the origin's: the folder in the name keeps two sites on one host apart.
var prefix = 'kalvorinth ' + registration.scope + ' ';
var name = prefix + build;

// One file: a copy of the build's own from the browser's cache if it has a good one, else
// from the server.
function fetchFile(file) {
  var named = file.indexOf(build) >= 0;
  return fetch(file, { cache: named ? 'force-cache' : 'no-cache' }).then(function (response) {
    return response.ok || !named ? response : fetch(file, { cache: 'reload' });
  }).then(function (response) {
    if (!response.ok) throw new Error(file + ': HTTP ' + response.status);
    return response;
  });
}

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(name).then(function (cache) {
    return Promise.all(files.map(fetchFile))
      .then(function (responses) {
        return Promise.all(responses.map(function (response, n) { return cache.put(files[n], response); }));
      })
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
