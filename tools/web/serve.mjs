// Serves the browser build on localhost (or on every interface with --lan, to open it from a phone
// on the same network). Usage: node serve.mjs DIR [PORT] [--lan]
//
// Like any static host should: each file with its type (the wasm as application/wasm, so the browser
// compiles it while it streams), the precompressed copy the browser accepts best (FILE.br, else
// FILE.gz, with Content-Encoding and Vary), and revalidation headers so a new build is seen at once.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};

async function isFile(path) {
  try { return (await stat(path)).isFile(); } catch { return false; }
}

// The encodings the request accepts, best first, among those the build writes.
function acceptedEncodings(header) {
  const offered = new Map();
  for (const part of (header ?? '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    offered.set(name, q ? Number(q.slice(2)) : 1);
  }
  return [['br', '.br'], ['gzip', '.gz']].filter(([name]) => (offered.get(name) ?? offered.get('*') ?? 0) > 0);
}

// The server counts what it sends (server.sent: body bytes, responses), for the browser test.
export function startServer(rootDir, listenPort, host) {
  const sent = { bytes: 0, responses: 0 };
  const server = createServer(async (req, res) => {
    try {
      if (req.method !== 'GET' && req.method !== 'HEAD') { res.writeHead(405, { Allow: 'GET, HEAD' }).end(); return; }
      const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
      // Only files inside the served folder: a path that climbs out of it is refused.
      const file = normalize(join(rootDir, path === '/' ? '/horde.html' : path));
      if (file !== rootDir && !file.startsWith(rootDir + sep)) { res.writeHead(403).end(); return; }
      if (!(await isFile(file))) { res.writeHead(404).end(); return; }
      const headers = {
        'Content-Type': types[extname(file)] ?? 'application/octet-stream',
        // Always revalidated: the file names carry no hash, the service worker keeps the offline copy.
        'Cache-Control': 'no-cache',
        'Vary': 'Accept-Encoding',
        'X-Content-Type-Options': 'nosniff',
      };
      let body = file;
      for (const [encoding, suffix] of acceptedEncodings(req.headers['accept-encoding'])) {
        if (await isFile(file + suffix)) { body = file + suffix; headers['Content-Encoding'] = encoding; break; }
      }
      // A revalidation (the service worker filling its cache after the first load) costs a few bytes.
      const info = await stat(body);
      headers.ETag = `"${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}"`;
      sent.responses++;
      if (req.headers['if-none-match'] === headers.ETag) { res.writeHead(304, headers).end(); return; }
      const data = await readFile(body);
      headers['Content-Length'] = data.length;
      res.writeHead(200, headers);
      if (req.method === 'HEAD') { res.end(); return; }
      sent.bytes += data.length;
      res.end(data);
    } catch {
      if (!res.headersSent) res.writeHead(500);
      res.end();
    }
  });
  server.sent = sent;
  return new Promise((ok) => server.listen(listenPort, host, () => ok(server)));
}

if (import.meta.url === `file://${resolve(process.argv[1] ?? '')}`) {
  const args = process.argv.slice(2);
  const lan = args.includes('--lan');
  const [dir, portText] = args.filter((a) => a !== '--lan');
  if (!dir) {
    console.error('usage: serve.mjs DIR [PORT] [--lan]');
    process.exit(2);
  }
  const root = resolve(dir);
  const port = Number(portText ?? 8080);
  const host = lan ? '0.0.0.0' : '127.0.0.1';
  const server = await startServer(root, port, host);
  const { port: p } = server.address();
  console.log(`serving ${root} on http://${lan ? '<this machine\'s address>' : '127.0.0.1'}:${p}/`);
}
