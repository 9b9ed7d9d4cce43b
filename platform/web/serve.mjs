// SPDX-License-Identifier: MIT
// A static file server for the web page, on 127.0.0.1 only. Used by `make serve` and by
// the browser tests.
//   node platform/web/serve.mjs [FOLDER] [--port N]     (port 0, the default, picks a free one)
// As a module: const server = await serve(folder, port); server.url; server.close().
//
// It serves the files of FOLDER and nothing else: an address that leads out of it, by
// ".." or by a symbolic link, is not found. Only GET and HEAD are answered (405 for any
// other method), a malformed address gets 400, and a browser that takes gzip gets it.
// Every file is sent with a tag of its content (ETag), so that a browser that asks again
// for a file it holds hears that it has not changed (304) instead of getting it twice.
// Each file is read, tagged and compressed once (off the event loop) and kept so until it
// changes, so no request waits while another's file is compressed.

import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile, realpath, stat } from 'node:fs/promises';
import { statSync } from 'node:fs';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { gzip } from 'node:zlib';

// A file type is one line here.
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
};

// Types worth compressing: text of any kind, and the WebAssembly module.
const compressible = (type) => /^text\/|json|javascript|wasm|xml|svg/.test(type);

const gzipped = promisify(gzip);

// Each file served, by its real path: the size and time of change it was read at, and the
// promises of its bytes, its tag and (once asked for) its compressed bytes, so that
// requests that come together share one reading and one compression.
const files = new Map();

function keptFile(file, info) {
  const known = files.get(file);
  if (known && known.size === info.size && known.mtimeMs === info.mtimeMs) return known;
  const body = readFile(file);
  const kept = {
    size: info.size,
    mtimeMs: info.mtimeMs,
    body,
    tag: body.then((bytes) => `W/"${createHash('sha1').update(bytes).digest('base64url')}"`),
    gzip: null,
  };
  files.set(file, kept);
  body.catch(() => files.delete(file));
  return kept;
}

class Refusal extends Error {
  constructor(status) {
    super(String(status));
    this.status = status;
  }
}

// The path part of a request's address, decoded, or a Refusal with 400.
function requestPath(url) {
  if (typeof url !== 'string' || !url.startsWith('/')) throw new Refusal(400);
  const raw = url.split(/[?#]/, 1)[0];
  let path;
  try {
    path = decodeURIComponent(raw);
  } catch {
    throw new Refusal(400);
  }
  if (path.includes('\0')) throw new Refusal(400);
  return path;
}

// The file inside root (a real path) that path names, with every link followed, or a
// Refusal with 404 when there is none or it lies outside.
async function fileInside(root, path) {
  const inside = (file) => file === root || file.startsWith(root + sep);
  const named = resolve(root, '.' + path);
  if (!inside(named)) throw new Refusal(404);
  let file;
  try {
    file = await realpath(named);
  } catch {
    throw new Refusal(404);
  }
  if (!inside(file)) throw new Refusal(404);
  const info = await stat(file);
  if (info.isDirectory()) {
    if (!path.endsWith('/')) return { redirect: true };
    return fileInside(root, path + 'index.html');
  }
  if (!info.isFile()) throw new Refusal(404);
  return { file, info };
}

function wantsGzip(request) {
  const accepted = String(request.headers['accept-encoding'] || '');
  return accepted.split(',').some((part) => {
    const [name, ...parameters] = part.trim().split(';');
    const q = parameters.map((p) => p.trim()).find((p) => p.startsWith('q='));
    return name.trim().toLowerCase() === 'gzip' && !(q && Number(q.slice(2)) === 0);
  });
}

function refuse(response, status, headers = {}) {
  const text = { 400: 'bad request', 404: 'not found', 405: 'method not allowed', 500: 'server error' }[status];
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers }).end(`${text}\n`);
}

async function answer(root, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    refuse(response, 405, { Allow: 'GET, HEAD' });
    return;
  }
  const path = requestPath(request.url);
  const found = await fileInside(root, path);
  if (found.redirect) {
    // Relative, so that it stays on this server whatever the address held.
    response.writeHead(301, { Location: `${encodeURIComponent(path.split('/').pop())}/` }).end();
    return;
  }
  const type = types[extname(found.file)] || 'application/octet-stream';
  const kept = keptFile(found.file, found.info);
  const tag = await kept.tag;
  const headers = { 'Content-Type': type, 'Cache-Control': 'no-cache', Vary: 'Accept-Encoding', ETag: tag };
  const held = String(request.headers['if-none-match'] || '').split(',').map((t) => t.trim().replace(/^W\//, ''));
  if (held.includes(tag.slice(2)) || held.includes('*')) {
    response.writeHead(304, headers).end();
    return;
  }
  let body;
  if (compressible(type) && wantsGzip(request)) {
    if (!kept.gzip) {
      kept.gzip = kept.body.then((bytes) => gzipped(bytes));
      kept.gzip.catch(() => { kept.gzip = null; });
    }
    body = await kept.gzip;
    headers['Content-Encoding'] = 'gzip';
  } else {
    body = await kept.body;
  }
  headers['Content-Length'] = body.length;
  response.writeHead(200, headers);
  response.end(request.method === 'HEAD' ? undefined : body);
}

// Serves folder, which must exist, on 127.0.0.1 at port (0: a free one).
export async function serve(folder, port = 0) {
  const root = await realpath(resolve(folder));
  const server = createServer((request, response) => {
    answer(root, request, response).catch((error) => {
      if (response.headersSent) {
        response.destroy();
      } else {
        refuse(response, error instanceof Refusal ? error.status : 500);
      }
    });
  });
  // A request the HTTP parser cannot read gets 400; the server goes on.
  server.on('clientError', (error, socket) => {
    if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    else socket.destroy();
  });
  return new Promise((resolvePromise, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.url = `http://127.0.0.1:${server.address().port}/`;
      resolvePromise(server);
    });
  });
}

// The command line: a usage error is one line and exit status 2.
function usage(message) {
  console.error(`serve.mjs: ${message} (usage: node platform/web/serve.mjs [FOLDER] [--port N])`);
  process.exit(2);
}

function parsePort(text = '') {
  if (!/^[0-9]{1,5}$/.test(text) || Number(text) > 65535) {
    usage(`--port takes a whole number from 0 to 65535, not '${text}'`);
  }
  return Number(text);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let folder = 'build-web/site';
  let port = 0;
  let folders = 0;
  for (let i = 0; i < args.length; i++) {
    const arg = args[i];
    if (arg === '--port') port = parsePort(args[++i]);
    else if (arg.startsWith('--port=')) port = parsePort(arg.slice('--port='.length));
    else if (arg.startsWith('-')) usage(`unknown flag '${arg}'`);
    else if (folders++) usage(`one folder only, not also '${arg}'`);
    else folder = arg;
  }
  let info;
  try {
    info = statSync(folder);
  } catch {
    info = null;
  }
  if (!info || !info.isDirectory()) {
    usage(`no folder ${folder} to serve${folder === 'build-web/site' ? ' (make web builds it)' : ''}`);
  }
  let server;
  try {
    server = await serve(folder, port);
  } catch (error) {
    if (error.code !== 'EADDRINUSE' || port === 0) {
      console.error(`serve.mjs: cannot serve on port ${port}: ${error.message}`);
      process.exit(1);
    }
    console.log(`Port ${port} is taken; serving on a free one instead.`);
    server = await serve(folder, 0);
  }
  console.log(`Kalvorinth is served from ${folder} at ${server.url}  (Ctrl+C stops it)`);
}
