// The page's service worker: it keeps the page's own files, so that after
// the first visit the page loads and plays offline, and it asks no other
// origin for anything. build-page.sh puts kPage before this: the page's
// files and a version that changes with them.
const kCachePrefix = 'lantern-loaders-';
const cacheName = `${kCachePrefix}${kPage.version}`;

// The page's files as the server has them now: what the browser has just
// loaded is only confirmed (304 Not Modified), not sent again.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(kPage.files.map((file) => new Request(file, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

// A new version of the page drops the files of the old one.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith(kCachePrefix) && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page's files from the cache; the page at any address of its folder
// (whatever the query string) is index.html. Anything else goes to the
// server as it would.
self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith(caches.open(cacheName).then(async (cache) => {
    const kept = request.mode === 'navigate'
      ? await cache.match(request, { ignoreSearch: true })
      : await cache.match(request);
    return kept ?? fetch(request);
  }));
});
