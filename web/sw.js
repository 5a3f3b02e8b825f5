// The page's service worker: it keeps one build's files (page, script, wasm, content, manifest and
// icons) in a cache named after that build's content hash, and answers from it, so the game opens
// offline after the first visit. A new build has a new hash, hence a new worker: it fills its own
// cache whole before it takes over and then drops the old one, so a page never mixes two builds.
const BUILD = '@BUILD_HASH@';
const CACHE = `horde-${BUILD}`;
// Each file of the build with the SHA-256 of its bytes.
const FILES = @BUILD_FILES@;

async function sha256(buffer) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    // Every file of this build, checked against its digest, or none: a server caught halfway through
    // a new deployment fails the install, and the worker already in place goes on serving its build.
    // Each request is revalidated, so a file the page has just loaded costs a 304, not a download.
    const responses = await Promise.all(Object.entries(FILES).map(async ([file, digest]) => {
      const response = await fetch(new Request(file, { cache: 'no-cache' }));
      if (!response.ok) throw new Error(`${file}: HTTP ${response.status}`);
      if (await sha256(await response.clone().arrayBuffer()) !== digest) throw new Error(`${file} is not of build ${BUILD}`);
      return [file, response];
    }));
    const cache = await caches.open(CACHE);
    for (const [file, response] of responses) await cache.put(file, response);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name.startsWith('horde-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page is one file whatever its query string (?seed=, ?autoplay=...).
    const key = request.mode === 'navigate' ? 'horde.html' : request;
    const hit = await cache.match(key, { ignoreSearch: true });
    return hit ?? fetch(request);
  })());
});
