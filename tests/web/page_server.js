// What the page tests share: a build's site served on 127.0.0.1, as a web server would give
// it to a browser (or with one of its files failing), waiting on what a page shows, a
// stand-in pad and the browser's CPU time.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.json': 'application/manifest+json',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png'};

// The files under `root`, and under each path of `mounts` ({'/fixtures/': folder}) that
// folder's files, each with its type; nothing else. Resolves to the server, listening on a
// port of its own. A test may change what it serves as it goes: `server.root` is the folder
// served at `/`, the paths in `server.resetting` get their connection reset, and while
// `server.down` every request does, as if the server were gone; those in `server.silent`
// are never answered. `failing` ({file, answer})
// answers the file of that name with a 404 ('missing'), with its first half only ('cut'), or
// resets its connection ('reset').
function serve(root, mounts = {}, failing = null) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (server.down || server.resetting.has(name)) {
      request.socket.destroy();
      return;
    }
    if (server.silent.has(name)) return;  // taken and never answered
    if (failing && name === '/' + failing.file) {
      if (failing.answer === 'reset') {
        request.socket.destroy();
        return;
      }
      if (failing.answer === 'missing') {
        response.writeHead(404).end();
        return;
      }
      const bytes = fs.readFileSync(path.join(server.root, failing.file));
      const type = kTypes[path.extname(failing.file)] || 'text/plain';
      response.writeHead(200, {'Content-Type': type, 'Cache-Control': 'no-store'});
      response.end(bytes.subarray(0, bytes.length >> 1));
      return;
    }
    const mount = Object.keys(mounts).find((prefix) => name.startsWith(prefix));
    const [base, rest] = mount ? [mounts[mount], name.slice(mount.length - 1)]
                               : [server.root, name];
    const file = path.resolve(base, '.' + (rest.endsWith('/') ? rest + 'index.html' : rest));
    if (!file.startsWith(path.resolve(base) + path.sep) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const type = kTypes[path.extname(file)] || 'text/plain';
    response.writeHead(200, {'Content-Type': type, 'Cache-Control': 'no-store'});
    fs.createReadStream(file).pipe(response);
  });
  server.root = root;
  server.resetting = new Set();
  server.silent = new Set();
  server.down = false;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// $RINGHUNT_CHROMIUM, or the first chromium on PATH; throws when there is none.
function chromiumPath() {
  const found = require('./engines').executable('chromium');
  if (!found) throw new Error('no chromium on PATH (set RINGHUNT_CHROMIUM)');
  return found;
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

// In place of the browser's pads, run in the page (addInitScript): one standard pad,
// unplugged until the test plugs it in (window.testPad).
function padStandIn() {
  const pad = {
    id: 'stand-in pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
    buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0})),
    axes: [0, 0, 0, 0],
  };
  window.testPad = {
    plug: () => {
      window.testPad.plugged = true;
      window.dispatchEvent(new Event('gamepadconnected'));
    },
    button: (i, down) => {
      pad.buttons[i] = {pressed: down, touched: down, value: down ? 1 : 0};
    },
    axis: (i, value) => {
      pad.axes[i] = value;
    },
    plugged: false,
  };
  navigator.getGamepads = () => [window.testPad.plugged ? pad : null, null, null, null];
}

// The processes of a browser: those whose command line holds `profile` (a folder of its own
// the browser was started with), or every process started under `under` (the test's own, for
// a browser it started), at any depth.
function browserProcesses({profile, under}) {
  const stats = new Map();  // pid: its /proc stat fields after the command name
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (!under && !fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1').includes(profile)) continue;
      stats.set(Number(pid), fs.readFileSync(`/proc/${pid}/stat`, 'latin1').split(') ')[1]
          .split(' '));
    } catch (e) {
      // gone meanwhile
    }
  }
  if (!under) return [...stats.values()];
  const tree = [];
  for (let parents = new Set([under]); parents.size > 0;) {
    const children = new Set();
    for (const [pid, fields] of stats) {
      if (parents.has(Number(fields[1]))) {  // its parent's pid
        children.add(pid);
        tree.push(fields);
      }
    }
    parents = children;
  }
  return tree;
}

// CPU seconds of every process of a browser: `browser` is the folder its command lines hold,
// or {profile} or {under} (browserProcesses).
function browserCpuSeconds(browser) {
  const which = typeof browser === 'string' ? {profile: browser} : browser;
  let ticks = 0;
  for (const fields of browserProcesses(which)) ticks += Number(fields[11]) + Number(fields[12]);
  return ticks / 100;  // USER_HZ: utime, stime
}

// Plays on `page` for `seconds`: a turn now and then, and "y" for the prompt after a game
// (the game ignores it). Returns the wall and CPU seconds of `browser` (browserCpuSeconds)
// meanwhile, and the page's figures at the end.
async function playMeasured(page, browser, seconds) {
  const keys = ['4', '8', '6', '2'];
  const cpuStart = browserCpuSeconds(browser);
  const start = Date.now();
  for (let i = 0; Date.now() - start < seconds * 1000; ++i) {
    const key = i % 2 ? 'y' : keys[(i >> 1) % keys.length];
    await (page.keyboard ? page.keyboard.press(key) : page.press(key));  // Playwright's, or engines.js's
    await new Promise((resolve) => setTimeout(resolve, 700));
  }
  return {wall: (Date.now() - start) / 1000, cpu: browserCpuSeconds(browser) - cpuStart,
          figures: await pageFigures(page)};
}

// The page's pacing figures, from its module (a build whose page defined them as a global,
// from there).
function pageFigures(page) {
  return page.evaluate(async () => (window.ringhuntPage ? window.ringhuntPage.figures
                                    : (await import('/page.js')).page.figures));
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

module.exports = {serve, chromiumPath, until, padStandIn, browserCpuSeconds, playMeasured,
                  pageFigures, opening, gameOver};
