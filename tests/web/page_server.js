// What the page tests share: a build's site served on 127.0.0.1, as a web server would give
// it to a browser, the Chromium they drive, and waiting on what a page shows.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.json': 'application/manifest+json',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png'};

// The files under `root`, and under each path of `mounts` ({'/fixtures/': folder}) that
// folder's files, each with its type; nothing else. Resolves to the server, listening on a
// port of its own.
function serve(root, mounts = {}) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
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

// $RINGHUNT_CHROMIUM, or the first chromium on PATH; throws when there is none.
function chromiumPath() {
  if (process.env.RINGHUNT_CHROMIUM) return process.env.RINGHUNT_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {
        // not here
      }
    }
  }
  throw new Error('no chromium on PATH (set RINGHUNT_CHROMIUM)');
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

// Whether the page shows the opening text: its title row is light blue (palette 9: 85, 85,
// 255).
const opening = (page) => page.evaluate(() => {
  const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 8).data;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i] === 85 && data[i + 1] === 85 && data[i + 2] === 255) return true;
  }
  return false;
});

// Whether the page says that the program ended.
const gameOver = (page) => page.evaluate(() => {
  const message = document.getElementById('message');
  return !message.hidden && message.textContent.includes('Game over.');
});

module.exports = {serve, chromiumPath, until, opening, gameOver};
