// What the page tests share: a build's site served on 127.0.0.1, as a web server would give
// it to a browser (or with one of its files failing), and waiting on what a page shows.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.json': 'application/manifest+json',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png'};

// The files under `root`, and under each path of `mounts` ({'/fixtures/': folder}) that
// folder's files, each with its type; nothing else. `failing` ({file, answer}) answers the
// file of that name with a 404 ('missing') or with its first half only ('cut'). Resolves to
// the server, listening on a port of its own.
function serve(root, mounts = {}, failing = null) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (failing && name === '/' + failing.file) {
      if (failing.answer === 'missing') {
        response.writeHead(404).end();
        return;
      }
      const bytes = fs.readFileSync(path.join(root, failing.file));
      const type = kTypes[path.extname(failing.file)] || 'text/plain';
      response.writeHead(200, {'Content-Type': type, 'Cache-Control': 'no-store'});
      response.end(bytes.subarray(0, bytes.length >> 1));
      return;
    }
    const mount = Object.keys(mounts).find((prefix) => name.startsWith(prefix));
    const [base, rest] = mount ? [mounts[mount], name.slice(mount.length - 1)] : [root, name];
    const file = path.resolve(base, '.' + (rest.endsWith('/') ? rest + 'index.html' : rest));
    if (!file.startsWith(path.resolve(base) + path.sep) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const type = kTypes[path.extname(file)] || 'text/plain';
    response.writeHead(200, {'Content-Type': type, 'Cache-Control': 'no-store'});
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Asks `check` every 0.1 s until it answers true; throws `what` after `seconds`.
async function until(seconds, check, what) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    if (await check()) return;
    if (Date.now() > deadline) throw new Error(what);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

module.exports = {serve, until};
