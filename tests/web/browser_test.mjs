// Plays the browser build in headless Chromium, as a phone would: the page loads from a local
// server, the game starts, a finger taps PLAY and drags the joystick, the leader moves; the bot wins
// level 1; after a reload the stored level is still the next one. Screenshots go to OUT_DIR.
// What the game must do is measured in its own frames (it steps once per animation frame of the
// page) or in game time; real time only bounds each wait, generously, against a hang.
//
// Usage: node browser_test.mjs BUILD_DIR OUT_DIR   (PUPPETEER_CORE: path of puppeteer-core's module)
import { mkdir } from 'node:fs/promises';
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
const base = `http://127.0.0.1:${server.address().port}/horde.html`;
const profile = mkdtempSync(join(tmpdir(), 'horde-browser-'));
const args = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  `--user-data-dir=${profile}`];
if (process.getuid?.() === 0) args.push('--no-sandbox');  // Chromium refuses to start as root otherwise
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, protocolTimeout: 240000 });

// A portrait phone: 390 x 844 CSS pixels at a device pixel ratio of 2, with a touch screen.
async function openPage(query) {
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => lines.push(`[pageerror] ${e.stack ?? e.message}`));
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
  const call = (fn, ...a) => page.evaluate((f, args) => Module.ccall(f, 'number', args.map(() => 'string'), args), fn, a);
  const floats = async (fn, n, ...a) => page.evaluate((f, n, args) => {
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
    }
    const errors = lines.filter((l) => /\[E\]|\[pageerror\]/.test(l));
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
    for (let t = 0; t < 50; t++) {
      if (await page.evaluate(() => Module.hordeSyncIdle && Module.hordeSyncIdle())) break;
      await sleep(100);
    }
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

  // 5. Without WebGL 2 the page says so instead of failing silently.
  {
    const plain = await puppeteer.launch({ executablePath: chromium, headless: true, args: [...args.filter((a) => !a.startsWith('--user-data-dir')), '--disable-webgl2'] });
    const page = await plain.newPage();
    await page.goto(base);
    await page.waitForFunction(() => document.querySelector('#message')?.textContent, { timeout: 60000 }).catch(() => {});
    const text = await page.$eval('#message', (e) => e.textContent);
    check(/needs WebGL 2/.test(text), `without WebGL 2 the page explains it: "${text}"`);
    await plain.close();
  }
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
console.log(failures ? `${failures} browser check(s) failed` : 'all browser checks passed');
process.exit(failures ? 1 : 0);
