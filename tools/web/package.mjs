// Finishes the browser build in DIR (build-web/bin): copies the manifest and the icons beside the
// page, writes the service worker with the build's content hash and file list, and writes a brotli
// and a gzip copy of every file that compresses (serve.mjs sends the best one the browser accepts).
// Usage: node package.mjs DIR   (run by the build after linking)
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const dir = process.argv[2];
if (!dir) { console.error('usage: package.mjs DIR'); process.exit(2); }
const web = resolve(dirname(fileURLToPath(import.meta.url)), '../../web');

mkdirSync(join(dir, 'icons'), { recursive: true });
const icons = readdirSync(join(web, 'icons')).filter((f) => f.endsWith('.png')).sort();
for (const f of icons) copyFileSync(join(web, 'icons', f), join(dir, 'icons', f));
copyFileSync(join(web, 'manifest.webmanifest'), join(dir, 'manifest.webmanifest'));

// The hash covers every file the worker keeps, so any change of the build makes a new cache.
const files = ['horde.html', 'horde.js', 'horde.wasm', 'horde.data', 'manifest.webmanifest', ...icons.map((f) => `icons/${f}`)];
const digests = Object.fromEntries(files.map((f) => [f, createHash('sha256').update(readFileSync(join(dir, f))).digest('hex')]));
const build = createHash('sha256').update(JSON.stringify(digests)).digest('hex').slice(0, 16);
const worker = readFileSync(join(web, 'sw.js'), 'utf8')
  .replace('@BUILD_HASH@', build).replace('@BUILD_FILES@', JSON.stringify(digests, null, 2));
writeFileSync(join(dir, 'sw.js'), worker);

// Pictures are compressed already; everything else goes out compressed.
for (const f of [...files, 'sw.js'].filter((f) => !f.endsWith('.png'))) {
  const data = readFileSync(join(dir, f));
  writeFileSync(join(dir, `${f}.br`), brotliCompressSync(data, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: data.length },
  }));
  writeFileSync(join(dir, `${f}.gz`), gzipSync(data, { level: 9 }));
}
rmSync(join(dir, 'build-hash.txt'), { force: true });
writeFileSync(join(dir, 'build-hash.txt'), `${build}\n`);
console.log(`web: packaged build ${build} (manifest, ${icons.length} icons, service worker, brotli and gzip copies)`);
