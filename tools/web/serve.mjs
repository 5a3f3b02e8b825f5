// Serves the browser build on localhost (or on every interface with --lan, to open it from a phone
// on the same network). Usage: node serve.mjs DIR [PORT] [--lan]
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json',
};

export function startServer(rootDir, listenPort, host) {
  const server = createServer(async (req, res) => {
    try {
      const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
      // Only files inside the served folder: a path that climbs out of it is refused.
      const file = normalize(join(rootDir, path === '/' ? '/horde.html' : path));
      if (file !== rootDir && !file.startsWith(rootDir + sep)) { res.writeHead(403).end(); return; }
      if (!(await stat(file)).isFile()) { res.writeHead(404).end(); return; }
      res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream', 'Cache-Control': 'no-cache' });
      res.end(await readFile(file));
    } catch {
      res.writeHead(404).end();
    }
  });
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
