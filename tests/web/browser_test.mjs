// Plays the browser build in headless Chromium, as a phone would: the page loads from a local
// server (compressed, every file found), installs as an app (manifest, icons, a service worker), the
// game starts, a finger taps PLAY and drags the joystick, the leader moves, the screen is kept awake
// and a hidden page stands still; the bot wins level 1; after a reload the stored level is still the
// next one; with virtual time (frames that share a timestamp) the game still runs; with the CPU slowed
// 4x the game step's time is reported; and offline the page opens from the service worker's copy and
// a level plays. Screenshots go to OUT_DIR.
// What the game must do is measured in its own frames (it steps once per animation frame of the
// page) or in game time; real time only bounds each wait, generously, against a hang.
//
// Usage: node browser_test.mjs BUILD_DIR OUT_DIR   (PUPPETEER_CORE: path of puppeteer-core's module)
import { mkdir, writeFile } from 'node:fs/promises';
import http from 'node:http';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer } from '../../tools/web/serve.mjs';

const [buildDir, outDir] = process.argv.slice(2);
const { default: puppeteer } = await import(process.env.PUPPETEER_CORE);
const chromium = process.env.CHROMIUM ?? '/usr/bin/chromium';
await mkdir(outDir, { recursive: true });

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
}

const server = await startServer(buildDir, 0, '127.0.0.1');
const fallback = await startServer(buildDir, 0, '127.0.0.1');  // for the last check, after going offline
const base = `http://127.0.0.1:${server.address().port}/horde.html`;
const profile = mkdtempSync(join(tmpdir(), 'horde-browser-'));
const args = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  `--user-data-dir=${profile}`];
if (process.getuid?.() === 0) args.push('--no-sandbox');  // Chromium refuses to start as root otherwise
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, protocolTimeout: 240000 });

// A portrait phone: 390 x 844 CSS pixels at a device pixel ratio of 2, with a touch screen.
const responses = [];  // every response any page had, for the headers
const missing = [];    // answers of 400 and above, and failed requests: none is allowed
let offline = false;
async function openPage(query, before = null) {
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const lines = [];
  page.on('console', (m) => lines.push(m.type() === 'error' && !/^\[E\] /.test(m.text()) ? `[console error] ${m.text()}` : m.text()));
  page.on('pageerror', (e) => lines.push(`[pageerror] ${e.stack ?? e.message}`));
  page.on('response', (r) => { responses.push(r); if (r.status() >= 400) missing.push(`${r.status()} ${r.url()}`); });
  page.on('requestfailed', (r) => { if (!offline) missing.push(`failed ${r.url()}`); });
  if (before) await before(page);
  await page.goto(base + query);
  // Waits for n animation frames of the page, that is n steps of the game.
  const frames = (n) => withinSeconds(120, `${n} animation frames`, page.evaluate((n) => new Promise((done) => {
    let k = 0;
    const tick = () => (++k >= n ? done() : requestAnimationFrame(tick));
    requestAnimationFrame(tick);
  }), n));
  const waitFor = async (pattern, seconds) => {
    for (let t = 0; t < seconds * 10; t++) {
      const hit = lines.find((l) => pattern.test(l));
      if (hit) return hit;
      await new Promise((r) => setTimeout(r, 100));
    }
    return null;
  };
  // Calls into the game; before the runtime is up, -1 (or null for floats).
  const call = (fn, ...a) => page.evaluate((f, args) =>
    window.Module?.calledRun ? Module.ccall(f, 'number', args.map(() => 'string'), args) : -1, fn, a);
  const floats = async (fn, n, ...a) => page.evaluate((f, n, args) => {
    if (!window.Module?.calledRun) return null;
    const p = Module.ccall(f, 'number', args.map(() => 'string'), args);
    return p ? Array.from(Module.HEAPF32.subarray(p >> 2, (p >> 2) + n)) : null;
  }, fn, n, a);
  return { page, lines, waitFor, call, floats, frames };
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// A bound against a hang: the promise, or a failure after that many seconds of real time.
function withinSeconds(seconds, what, promise) {
  let timer;
  const hang = new Promise((_, fail) => { timer = setTimeout(() => fail(new Error(`no ${what} within ${seconds} s`)), seconds * 1000); });
  return Promise.race([promise, hang]).finally(() => clearTimeout(timer));
}

// Waits until the page's saves have reached IndexedDB: no copy under way or asked for, twice in a row
// a fifth of a second apart (a write may come a frame after the one being waited for); 60 s at most.
async function savesWritten(page) {
  let quiet = 0;
  for (let t = 0; t < 300 && quiet < 2; t++) {
    quiet = (await page.evaluate(() => !!(window.Module?.hordeSyncIdle && Module.hordeSyncIdle()))) ? quiet + 1 : 0;
    await sleep(200);
  }
}

// Stores the level the next page plays (after its save reached IndexedDB); answers the map count.
const storeLevel = async (level) => {
  const { page, call } = await openPage('?seed=11');
  for (let t = 0; t < 100 && (await call('horde_state')) !== 1; t++) await sleep(100);
  const maps = await call('horde_map_count');
  await page.evaluate((n) => Module.ccall('horde_set_stored_level', 'number', ['number'], [n]), level ?? maps);
  await savesWritten(page);
  await page.close();
  return maps;
};

try {
  // 1. Start-up, home screen, a tap on PLAY and a drag on the joystick.
  {
    const { page, lines, waitFor, call, floats, frames } = await openPage('?seed=7');
    check(await waitFor(/HLManager : Initialize !/, 180), 'the console shows the game\'s start-up lines');
    check(lines.some((l) => /\[I\] window \d+x\d+ on /.test(l)), 'the canvas got a WebGL 2 context');
    check(lines.some((l) => /\[I\] audio: OpenAL/.test(l)), 'the sound opened on Web Audio');
    let play = null;
    for (let t = 0; t < 100 && !play; t++) { play = await floats('horde_button_rect', 4, 'bPlay'); if (!play) await frames(5); }
    await frames(30);
    await page.screenshot({ path: join(outDir, 'web-home.png') });
    check(play !== null, 'the home screen shows the PLAY button');
    if (play) {
      await page.touchscreen.tap(play[0] + play[2] / 2, play[1] + play[3] / 2);
      let state = 0, waited = 0;
      while (waited < 100 && state !== 2) { await frames(2); waited += 2; state = await call('horde_state'); }
      check(state === 2, `a touch on PLAY starts the level (within ${waited} of at most 100 frames)`);
      await frames(10);
      const awake = await page.evaluate(() => window.hordeWakeLock());
      check(awake.wanted, `while a level is played the page keeps the screen awake (lock held: ${awake.held})`);
      const before = await floats('horde_leader_position', 3);
      // A finger on the lower half of the screen, dragged upwards: the joystick pushes forward.
      await page.touchscreen.touchStart(195, 650);
      for (let i = 1; i <= 10; i++) { await page.touchscreen.touchMove(195, 650 - 8 * i); await frames(2); }
      // 140 frames: at least 2.3 s of game time (each frame advances by the time it took, 1/60 s or more).
      await frames(140);
      const after = await floats('horde_leader_position', 3);
      await page.screenshot({ path: join(outDir, 'web-level.png') });
      await page.touchscreen.touchEnd();
      const moved = before && after ? Math.hypot(after[0] - before[0], after[2] - before[2]) : 0;
      // Frame pacing while playing, for the record (not a pass/fail figure): animation-frame intervals.
      const stamps = await page.evaluate(() => new Promise((done) => {
        const t = [];
        const tick = (ts) => { t.push(ts); if (t.length < 121) requestAnimationFrame(tick); else done(t); };
        requestAnimationFrame(tick);
      }));
      const intervals = stamps.slice(1).map((v, i) => v - stamps[i]).sort((a, b) => a - b);
      console.log(`info frame time in headless Chromium: median ${intervals[60].toFixed(1)} ms, ` +
                  `90th percentile ${intervals[108].toFixed(1)} ms`);
      check(moved > 1, `a drag on the joystick moves the leader (${moved.toFixed(2)} units)`);

      // A hidden page (another app in front, the phone locked) stands still until it is shown again.
      const setVisibility = (hidden) => page.evaluate((h) => {
        Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
        Object.defineProperty(document, 'hidden', { value: h, configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      }, hidden);
      await setVisibility(true);
      await sleep(100);
      const hiddenFrom = await call('horde_game_time');
      await sleep(1000);
      const hiddenTo = await call('horde_game_time');
      const lockWhileHidden = await page.evaluate(() => window.hordeWakeLock().held);
      await setVisibility(false);
      await sleep(1000);
      const shownTo = await call('horde_game_time');
      check(hiddenTo === hiddenFrom && !lockWhileHidden && shownTo > hiddenTo,
            `a hidden page stands still and lets the screen sleep (game time ${hiddenFrom.toFixed(2)} -> ` +
            `${hiddenTo.toFixed(2)} hidden, ${shownTo.toFixed(2)} shown again)`);
    }

    // Installable: a manifest with the fields a phone asks for and icons that load at their sizes.
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      if (!link) return { error: 'no manifest link' };
      const m = await (await fetch(link.href)).json();
      const icons = await Promise.all((m.icons ?? []).map((icon) => new Promise((done) => {
        const img = new Image();
        img.onload = () => done({ ...icon, loaded: `${img.naturalWidth}x${img.naturalHeight}` });
        img.onerror = () => done({ ...icon, loaded: null });
        img.src = new URL(icon.src, link.href).href;
      })));
      return { ...m, icons };
    });
    const iconsOk = (manifest.icons ?? []).length > 0 && manifest.icons.every((i) => i.loaded === i.sizes);
    const sizes = new Set((manifest.icons ?? []).map((i) => i.sizes));
    check(manifest.name && manifest.short_name && manifest.start_url && manifest.display === 'fullscreen' &&
          manifest.orientation === 'portrait' && manifest.theme_color && manifest.background_color &&
          iconsOk && sizes.has('192x192') && sizes.has('512x512') && manifest.icons.some((i) => /maskable/.test(i.purpose)),
          `the manifest is valid with its icons (${(manifest.icons ?? []).map((i) => `${i.sizes} ${i.purpose}: ${i.loaded}`).join(', ') || manifest.error})`);
    // The service worker takes control of the page and keeps this build's files.
    let controlled = false;
    for (let t = 0; t < 200 && !controlled; t++) {
      controlled = await page.evaluate(() => !!navigator.serviceWorker?.controller);
      if (!controlled) await sleep(100);
    }
    const cached = await page.evaluate(async () => {
      const names = await caches.keys();
      const cache = names.length === 1 ? await caches.open(names[0]) : null;
      return { names, files: cache ? (await cache.keys()).map((r) => new URL(r.url).pathname) : [] };
    });
    check(controlled && cached.names.length === 1 && ['/horde.html', '/horde.js', '/horde.wasm', '/horde.data'].every((f) => cached.files.includes(f)),
          `a service worker controls the page and keeps the build (${cached.names.join(', ')}: ${cached.files.length} files)`);
    // Light on the wire: the first visit, service worker included, as the server counted it.
    const firstVisit = server.sent.bytes;
    check(firstVisit <= 3.2e6, `the first visit transfers ${(firstVisit / 1e6).toFixed(2)} MB (at most 3.2 MB)`);
    const header = (file, name) => responses.find((r) => new URL(r.url()).pathname === `/${file}`)?.headers()[name];
    check(header('horde.wasm', 'content-type') === 'application/wasm' && header('horde.wasm', 'content-encoding') === 'br' &&
          header('horde.data', 'content-encoding') === 'br' && header('horde.js', 'content-encoding') === 'br',
          `the server sends brotli with the right types (wasm: ${header('horde.wasm', 'content-type')}, ` +
          `${header('horde.wasm', 'content-encoding')}; data: ${header('horde.data', 'content-encoding')}; js: ${header('horde.js', 'content-encoding')})`);
    const errors = lines.filter((l) => /\[E\]|\[pageerror\]|\[console error\]/.test(l));
    check(errors.length === 0, `no errors in the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
    // The first level's navigation mesh comes with the content: the browser finds the desktop build's
    // bake under the same key (a differing bit of geometry would make it bake on the spot instead).
    const bake = lines.find((l) => /navigation mesh (loaded from the shipped bake|loaded from cache|baked)/.test(l));
    check(bake && /loaded from the shipped bake/.test(bake),
          `the first level's navigation mesh comes with the content: ${bake ? bake.replace(/^.*navigation mesh /, '') : 'no log line'}`);
    await page.close();
  }

  // 2. The bot plays level 1 through the same page, and the won level is stored in IndexedDB.
  {
    const { page, lines, waitFor } = await openPage('?autoplay=1&levels=1&seed=1');
    const won = await waitFor(/^level 1: (won|lost|abandoned)/, 900);
    // The line gives the level's length in game time: the bot wins level 1 within 180 s of it.
    const seconds = won && /won in ([0-9.]+) s/.exec(won);
    check(seconds && Number(seconds[1]) <= 180, `the bot wins level 1 within 180 s of game time: ${won ?? 'no level line'}`);
    // Let the last save reach IndexedDB before the tab goes.
    await savesWritten(page);
    await page.close();
  }

  // 3. A script from the query string runs, its dump in the console.
  {
    const script = encodeURIComponent(JSON.stringify([{ frames: 20 }, { dump: 'web-script' }]));
    const { page, waitFor } = await openPage(`?seed=5&script=${script}`);
    const dump = await waitFor(/"label":"web-script"/, 180);
    check(dump && JSON.parse(dump).state === 'Home', 'a script given in the query string runs and dumps the scene');
    await page.close();
  }

  // 4. A reload keeps the progress.
  {
    const { waitFor, call, frames } = await openPage('?seed=3');
    await waitFor(/HLManager : Initialize !/, 180);
    await frames(20);
    const level = await call('horde_stored_level');
    check(level === 2, `after a reload the stored level is still 2 (read ${level})`);
  }

  // 5. Virtual time: frames may share one timestamp (coarse timers do the same); the game runs on.
  {
    const { page, lines, waitFor, call } = await openPage('?seed=4', async (p) => {
      const cdp = await p.createCDPSession();
      await cdp.send('Emulation.setVirtualTimePolicy', { policy: 'advance' });
    });
    const started = await waitFor(/HLManager : Initialize !/, 60);
    let state = 0;
    for (let t = 0; t < 100 && state !== 1; t++) { await sleep(100); state = await call('horde_state'); }
    await sleep(1000);
    const stopped = lines.filter((l) => /DeltaTime|\[pageerror\]|Aborted|Horde stopped/.test(l));
    check(started && state === 1 && stopped.length === 0,
          `with virtual time the game reaches its home screen (state ${state})${stopped.length ? ': ' + stopped.join(' | ') : ''}`);
    await page.close();
  }

  // 6. A phone-class CPU: Chromium slowed 4x; the game's own step time on the first and the last map.
  {
    const throttled = async (query) => {
      const opened = await openPage(query, async (p) => {
        const cdp = await p.createCDPSession();
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
      });
      for (let t = 0; t < 600 && (await opened.call('horde_state')) !== 2; t++) await sleep(100);
      const level = await opened.call('horde_stored_level');
      await sleep(1000);  // past the level's first frames
      await opened.floats('horde_step_timing', 2);
      await sleep(4000);
      const [ms, steps] = await opened.floats('horde_step_timing', 2) ?? [0, 0];
      return { ...opened, ms, steps, level };
    };
    await storeLevel(1);
    const first = await throttled('?autoplay=1&levels=1&seed=11');
    await first.page.close();
    // The last map is the largest.
    const maps = await storeLevel(null);
    const last = await throttled('?autoplay=1&levels=1&seed=11');
    const lastLevel = last.level;
    await last.page.close();
    console.log(`info game step with the CPU slowed 4x: level 1 ${first.ms.toFixed(2)} ms per 0.02 s step (${first.steps} steps), ` +
                `level ${lastLevel} (the last map of ${maps}) ${last.ms.toFixed(2)} ms (${last.steps} steps)`);
    if (process.env.HORDE_WEB_BENCH) {
      await writeFile(process.env.HORDE_WEB_BENCH, JSON.stringify({ first: first.ms, last: last.ms, lastLevel, maps }) + '\n');
    }
    check(first.steps > 0 && last.steps > 0 && lastLevel === maps, 'the game steps with the CPU slowed 4x on the first and the last map');
  }

  // 7. What any static host gives: the best encoding the browser accepts, or the plain file.
  {
    const get = (file, accept) => new Promise((done) => {
      http.get({ host: '127.0.0.1', port: server.address().port, path: `/${file}`, headers: accept ? { 'Accept-Encoding': accept } : {} },
        (r) => { r.resume(); done(`${r.statusCode} ${r.headers['content-encoding'] ?? 'identity'} ${r.headers['content-type']}`); });
    });
    const answers = [await get('horde.js', 'gzip, deflate'), await get('horde.js', ''), await get('horde.wasm', 'br;q=0, gzip'),
                     await get('icons/icon-192.png', 'br, gzip'), await get('../secret', 'br')];
    check(/^200 gzip /.test(answers[0]) && /^200 identity /.test(answers[1]) && /^200 gzip application\/wasm/.test(answers[2]) &&
          /^200 identity image\/png/.test(answers[3]) && /^40[34] /.test(answers[4]),
          `the server negotiates the encoding (${answers.join('; ')})`);
  }

  // 8. Offline after the first visit: the page opens from the service worker's copy, the stored
  // level is kept, and a level plays.
  {
    // The first level: its home screen shows PLAY (later ones may open on a bonus offer).
    await storeLevel(1);
    const storedBefore = 1;
    offline = true;
    server.closeAllConnections();
    await new Promise((done) => server.close(done));
    const { page, lines, waitFor, call, floats } = await openPage('?seed=6', (p) => p.setOfflineMode(true));
    const started = await waitFor(/HLManager : Initialize !/, 60);
    let state = 0;
    for (let t = 0; t < 100 && state !== 1; t++) { await sleep(100); state = await call('horde_state'); }
    await sleep(500);
    const stored = await call('horde_stored_level');
    await page.screenshot({ path: join(outDir, 'web-offline-home.png') });
    // With no network the home screen says so ("NO INTERNET"), as on a phone: the game needs the
    // network to play. The page itself came from the service worker: the server is gone.
    check(started && state === 1 && stored === storedBefore,
          `offline, the page opens from its offline copy on the home screen with the stored level ${stored} (was ${storedBefore})`);
    // The network comes back; the server is still gone, so every file still comes from the copy.
    await page.setOfflineMode(false);
    let play = null;
    for (let t = 0; t < 100 && !play; t++) { play = await floats('horde_button_rect', 4, 'bPlay'); if (!play) await sleep(100); }
    if (play) {
      await page.touchscreen.tap(play[0] + play[2] / 2, play[1] + play[3] / 2);
      for (let t = 0; t < 50 && state !== 2; t++) { await sleep(100); state = await call('horde_state'); }
      const from = await call('horde_game_time');
      await sleep(1500);
      const to = await call('horde_game_time');
      check(state === 2 && to > from, `with the server gone, a level plays from the offline copy (state ${state}, game time ${from.toFixed(2)} -> ${to.toFixed(2)})`);
      await page.screenshot({ path: join(outDir, 'web-offline-level.png') });
    } else {
      check(false, 'with the network back the home screen shows PLAY');
    }
    const errors = lines.filter((l) => /\[E\]|\[pageerror\]|\[console error\]/.test(l));
    check(errors.length === 0, `no errors offline${errors.length ? ': ' + errors.join(' | ') : ''}`);
    await page.close();
  }

  check(missing.length === 0, `every file the pages asked for was there${missing.length ? ': ' + missing.join(' | ') : ''}`);

  // 9. Without WebGL 2 the page says so instead of failing silently.
  {
    const plain = await puppeteer.launch({ executablePath: chromium, headless: true, args: [...args.filter((a) => !a.startsWith('--user-data-dir')), '--disable-webgl2'] });
    const page = await plain.newPage();
    await page.goto(`http://127.0.0.1:${fallback.address().port}/horde.html`);
    await page.waitForFunction(() => document.querySelector('#message')?.textContent, { timeout: 60000 }).catch(() => {});
    const text = await page.$eval('#message', (e) => e.textContent);
    check(/needs WebGL 2/.test(text), `without WebGL 2 the page explains it: "${text}"`);
    await plain.close();
    fallback.close();
  }
} finally {
  await browser.close();
  server.close();
  fallback.close();
  rmSync(profile, { recursive: true, force: true });
}
console.log(failures ? `${failures} browser check(s) failed` : 'all browser checks passed');
process.exit(failures ? 1 : 0);
