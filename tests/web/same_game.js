// The page as a host of the same rank as the window, in headless Chromium: a game played
// with keys is saved (recording and trace, as downloads) and the Linux ringhunt-replay of
// the recording gives the page's trace byte for byte; a recording opened with ?play gives
// the replay tool's trace; a bad recording is refused in one line while the game goes on;
// Play again starts another game; leaving mid-game cuts the recording short; the Screenshot
// button saves the picture as it stands as an indexed PNG of 1600 x 1200 in the palette; a
// pad plugged in mid-game (the test's own stand-in for navigator.getGamepads) steers, and one
// that jitters leaves the death sweep its second; a ?play that yields no recording (empty,
// no script, no answer) is said and a fresh game starts; the manifest and the service
// worker are accepted, with the server gone a reload plays, and a new build is taken only
// once all of it arrived whole.
//   node same_game.js BUILD MODULES REPLAY
// BUILD is the web build folder (its site/), MODULES the folder that holds playwright-core,
// REPLAY the native ringhunt-replay.
'use strict';

const {execFileSync} = require('child_process');
const zlib = require('zlib');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {serve, chromiumPath, until, padStandIn, opening, gameOver} = require('./page_server');

const [build, modules, replay] = process.argv.slice(2);
const {chromium} = require(path.resolve(modules, 'playwright-core'));
const fixtures = __dirname;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ringhunt-same-game-'));

function fail(message) {
  throw new Error(message);
}
function step(message) {
  console.log('-- ' + message);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The site, with this folder's scripts under /fixtures/ (the same origin, for ?play).
const serveSite = () => serve(path.join(build, 'site'), {'/fixtures/': fixtures});

async function launch(contextOptions) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ringhunt-chromium-'));
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    chromiumSandbox: !root,  // Chromium will not start as root with its sandbox
    acceptDownloads: true,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: {width: 1024, height: 800},
    ...contextOptions,
  });
  const errors = [];
  context.on('page', (page) => watch(page, errors));
  for (const page of context.pages()) watch(page, errors);
  return {
    context, errors,
    close: async () => {
      await context.close();
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

function watch(page, errors) {
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
}

const button = (page, name) => page.getByRole('button', {name, exact: true});

// Clicks the button and returns the downloaded file's name and bytes.
async function saved(page, name) {
  const [download] = await Promise.all([page.waitForEvent('download'), button(page, name).click()]);
  const file = path.join(scratch, download.suggestedFilename());
  await download.saveAs(file);
  return {name: download.suggestedFilename(), file, bytes: fs.readFileSync(file)};
}

function replayed(script) {
  return execFileSync(replay, [script], {maxBuffer: 64 << 20});
}

async function recordingAndTrace(origin, browser) {
  const page = await browser.context.newPage();
  await page.goto(origin + '/?trace');
  step('a game played with keys');
  await until(10, () => opening(page), 'the opening did not appear');
  await page.keyboard.press('Shift');
  for (const key of ['6', '8', '4', '2', '5', '6', '6', '8']) {
    await sleep(250 + Math.floor(Math.random() * 300));
    await page.keyboard.press(key);
  }
  await page.keyboard.press('Escape');
  await until(5, () => gameOver(page), 'the game did not end on Esc');

  step('its recording and its trace are saved; the replay tool gives the same trace');
  const recording = await saved(page, 'Save recording');
  const trace = await saved(page, 'Save trace');
  for (const [file, ending] of [[recording, 'txt'], [trace, 'trace']]) {
    if (!new RegExp(`^ringhunt-\\d{8}-\\d{6}\\.${ending}$`).test(file.name)) {
      fail(`a download is named ${file.name}`);
    }
  }
  const text = recording.bytes.toString('latin1');
  if (!/^# ringhunt recording, start tick \d+, version \S+\n/.test(text) ||
      !/\n\d+ esc\n$/.test(text)) {
    fail('the recording is not a whole session: ' + JSON.stringify(text));
  }
  if (!replayed(recording.file).equals(trace.bytes)) {
    fail(`the replay of ${recording.file} differs from the page's trace ${trace.file}`);
  }
  if (!/\nend \d+\n$/.test(trace.bytes.toString('latin1'))) fail('the trace has no end line');

  step('the end\'s buttons are reached by Tab; Play again on Enter starts another game');
  for (let i = 0; i < 12; ++i) {
    if (await page.evaluate(() => document.activeElement.id === 'again')) break;
    await page.keyboard.press('Tab');
  }
  if (!await page.evaluate(() => document.activeElement.id === 'again')) {
    fail('Tab does not reach Play again');
  }
  await page.keyboard.press('Enter');
  await until(10, () => opening(page), 'Play again showed no opening');
  await page.keyboard.press('Shift');
  await sleep(500);
  await page.keyboard.press('6');
  await sleep(300);
  step('leaving the page mid-game cuts the recording short where the game stands');
  const lines = await page.evaluate(() => {
    window.dispatchEvent(new PageTransitionEvent('pagehide', {persisted: false}));
    return ringhuntSession.recording.slice();
  });
  const cut = /^# cut short at tick (\d+)$/.exec(lines[lines.length - 1] || '');
  if (lines.length !== 4 || !cut || Number(cut[1]) <= Number(lines[2].split(' ')[0])) {
    fail('the recording left mid-game is not cut short after its keys: ' + lines.join(' / '));
  }
  await page.close();
}

async function playedRecording(origin, browser) {
  step('a recording opened by ?play plays at its pace and gives the replay tool\'s trace');
  const page = await browser.context.newPage();
  await page.goto(origin + '/?trace&play=fixtures/short_game.script');
  await until(30, () => gameOver(page), 'the recording did not play to its end');
  const trace = await saved(page, 'Save trace');
  if (!replayed(path.join(fixtures, 'short_game.script')).equals(trace.bytes)) {
    fail(`the page's trace of the recording differs: ${trace.file}`);
  }
  const again = await saved(page, 'Save recording');
  if (!replayed(again.file).equals(trace.bytes)) {
    fail(`the page's recording of the playback replays otherwise: ${again.file}`);
  }
  await page.close();

  step('the player\'s Esc ends a playback, its recording cut short where it stopped');
  const stopped = await browser.context.newPage();
  await stopped.goto(origin + '/?play=fixtures/short_game.script');
  // Under way once the playback's first key is recorded: the game shows and takes keys. (A
  // blank canvas before the page has loaded shows no opening either.)
  await until(10, () => stopped.evaluate(() => ringhuntSession.recording.length >= 2),
      'the playback did not start');
  await stopped.keyboard.press('Escape');
  await until(3, () => gameOver(stopped), 'Esc did not end the playback');
  const lines = await stopped.evaluate(() => ringhuntSession.recording);
  const cut = /^# cut short at tick (\d+)$/.exec(lines[lines.length - 1]);
  if (!cut || Number(cut[1]) >= 150) fail('the stopped playback\'s recording: ' + lines.join(' / '));
  await stopped.close();
}

async function refusedRecording(origin, browser) {
  step('a bad recording is refused in one line on the page, and the game goes on');
  const page = await browser.context.newPage();
  await page.goto(origin + '/');
  await until(10, () => opening(page), 'the opening did not appear');
  const bad = path.join(scratch, 'bad.txt');
  fs.writeFileSync(bad, '# ringhunt recording, start tick 5\n10 6\n9 nosuchkey\n');
  await page.setInputFiles('#recording-file', bad);
  const expected = `ringhunt: bad.txt:3: `;
  await until(5, () => page.evaluate((text) => {
    const notice = document.getElementById('notice');
    return !notice.hidden && notice.textContent.startsWith(text) &&
        !notice.textContent.includes('\n');
  }, expected), `the page does not say "${expected}..."`);
  if (!await opening(page)) fail('the game did not go on after the bad recording');
  step('a good recording dropped on the page mid-game replaces the game with its playback');
  await page.evaluate((text) => {
    const dropped = new DataTransfer();
    dropped.items.add(new File([text], 'short_game.script', {type: 'text/plain'}));
    document.getElementById('stage').dispatchEvent(
        new DragEvent('drop', {dataTransfer: dropped, bubbles: true, cancelable: true}));
  }, fs.readFileSync(path.join(fixtures, 'short_game.script'), 'latin1'));
  await until(30, () => gameOver(page), 'the opened recording did not play to its end');
  const lines = await page.evaluate(() => ringhuntSession.recording.join('\n') + '\n');
  if (lines.split('\n')[0] !== '# ringhunt recording, start tick 1573000, version 1.0.0' &&
      !lines.startsWith('# ringhunt recording, start tick 1573000,')) {
    fail('the playback did not start at the recording\'s tick: ' + lines.split('\n')[0]);
  }
  await page.close();

  step('?play takes a recording from this site only');
  const other = await browser.context.newPage();
  await other.goto(origin + '/?play=http://192.0.2.1/elsewhere.txt');
  await until(5, () => other.evaluate(() =>
    document.getElementById('notice').textContent.includes('from this site only')),
              'a recording from another site was not refused');
  await until(10, () => opening(other), 'the page did not play after refusing ?play');
  await other.close();
}

async function playWithoutRecording(origin, browser) {
  // Each ?play that yields no recording: the page says why in one line, then plays a fresh
  // game that takes keys, as it does after a recording that is not found.
  const cases = [
    ['', 'names no recording'],
    ['fixtures/package.json', 'ringhunt: fixtures/package.json:1: '],
    ['fixtures/no_answer.script', 'did not answer in 10 s'],
  ];
  for (const [play, says] of cases) {
    step(`?play=${play}: the page says "${says}" and a fresh game starts`);
    const page = await browser.context.newPage();
    // A server that takes the request and never answers it.
    await page.route('**/fixtures/no_answer.script', () => {});
    await page.goto(`${origin}/?play=${play}`);
    await until(15, () => page.evaluate((text) => {
      const notice = document.getElementById('notice');
      return !notice.hidden && notice.textContent.includes(text) &&
          !notice.textContent.includes('\n');
    }, says), `the page does not say "${says}" in one line`);
    await until(10, () => opening(page), 'no game started after the refusal');
    await page.keyboard.press('Shift');
    await until(3, async () => !await opening(page), 'the game after the refusal takes no keys');
    await page.close();
  }
}

const kPalette = [
  [0, 0, 0], [0, 0, 170], [0, 170, 0], [0, 170, 170], [170, 0, 0], [170, 0, 170],
  [170, 85, 0], [170, 170, 170], [85, 85, 85], [85, 85, 255], [85, 255, 85], [85, 255, 255],
  [255, 85, 85], [255, 85, 255], [255, 255, 85], [255, 255, 255],
];

// A PNG's header, palette and pixels (indexed, 4 bits, rows unfiltered), or a failure.
function readIndexedPng(bytes) {
  if (!bytes.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]))) {
    fail('the screenshot is no PNG');
  }
  const chunks = {};
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    chunks[type] = Buffer.concat([chunks[type] || Buffer.alloc(0),
                                  bytes.subarray(at + 8, at + 8 + length)]);
    if (zlib.crc32 && zlib.crc32(bytes.subarray(at + 4, at + 8 + length)) !==
        bytes.readUInt32BE(at + 8 + length)) {
      fail(`the screenshot's ${type} chunk fails its CRC`);
    }
    at += 12 + length;
  }
  const header = chunks.IHDR;
  const width = header.readUInt32BE(0), height = header.readUInt32BE(4);
  if (header[8] !== 4 || header[9] !== 3) fail('the screenshot is not indexed at 4 bits');
  const palette = [];
  for (let i = 0; i < chunks.PLTE.length; i += 3) palette.push([...chunks.PLTE.subarray(i, i + 3)]);
  const raw = zlib.inflateSync(chunks.IDAT);
  const rowBytes = 1 + width / 2;
  const pixel = (x, y) => (raw[y * rowBytes + 1 + (x >> 1)] >> (x & 1 ? 0 : 4)) & 15;
  return {width, height, palette, pixel};
}

// A place where four lit pixels of one colour stand around a dark centre like the ring.
function ringAt(screen, from = 0) {
  const at = (x, y) => screen[y * 320 + x];
  for (let y = Math.max(1, Math.floor(from / 320)); y < 199; ++y) {
    for (let x = y === Math.floor(from / 320) ? Math.max(1, from % 320) : 1; x < 319; ++x) {
      const c = at(x + 1, y);
      if (c > 0 && at(x - 1, y) === c && at(x, y - 1) === c && at(x, y + 1) === c &&
          !at(x - 1, y - 1) && !at(x + 1, y - 1) && !at(x - 1, y + 1) && !at(x + 1, y + 1)) {
        return {x, y};
      }
    }
  }
  return null;
}

async function screenshot(origin, browser) {
  step('the Screenshot button saves the picture as it stands, 1600 x 1200, in the palette');
  const page = await browser.context.newPage();
  await page.goto(origin + '/');
  await until(10, () => opening(page), 'the opening did not appear');
  await page.keyboard.press('Shift');
  await sleep(600);
  await page.keyboard.press('5');
  await sleep(300);
  step('during a game a button with focus takes none of the game\'s keys');
  let downloads = 0;
  page.on('download', () => ++downloads);
  for (const key of ['Space', 'Enter', 'y', 'n', '5']) {
    await page.focus('#screenshot');
    await page.keyboard.press(key);
  }
  await sleep(500);
  const focused = await page.evaluate(() => document.activeElement.id);
  if (downloads || focused !== 'stage' || await gameOver(page)) {
    fail(`keys of the game reached the Screenshot button (${downloads} downloads, focus ` +
         `on ${focused})`);
  }
  // The page's picture read in the same task as the click, before another frame is drawn.
  const [download, shown] = await Promise.all([page.waitForEvent('download'), page.evaluate(() => {
    const data = document.getElementById('screen').getContext('2d')
        .getImageData(0, 0, 320, 200).data;
    const palette = ringhuntSession.palette.map(([r, g, b]) => (r << 16) | (g << 8) | b);
    const screen = [];
    for (let i = 0; i < data.length; i += 4) {
      screen.push(palette.indexOf((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]));
    }
    document.getElementById('screenshot').click();
    return screen;
  })]);
  if (!/^ringhunt-\d{8}-\d{6}\.png$/.test(download.suggestedFilename())) {
    fail(`the screenshot is named ${download.suggestedFilename()}`);
  }
  const file = path.join(scratch, download.suggestedFilename());
  await download.saveAs(file);
  const png = readIndexedPng(fs.readFileSync(file));
  if (png.width !== 1600 || png.height !== 1200) fail(`the screenshot is ${png.width} x ${png.height}`);
  if (JSON.stringify(png.palette) !== JSON.stringify(kPalette)) {
    fail('the screenshot\'s palette is not the game\'s: ' + JSON.stringify(png.palette));
  }
  const ring = ringAt(shown);
  if (!ring) fail('no ring on the page to compare the screenshot with');
  for (let y = 0; y < 1200; ++y) {
    for (let x = 0; x < 1600; ++x) {
      const want = shown[Math.floor(y / 6) * 320 + Math.floor(x / 5)];
      if (png.pixel(x, y) !== want) {
        fail(`the screenshot's pixel ${x}, ${y} is ${png.pixel(x, y)}, the page shows ${want}` +
             ` (the ring is at ${ring.x}, ${ring.y})`);
      }
    }
  }
  await page.close();
}

// Every place that looks like the ring (see ringAt).
function ringsIn(screen) {
  const found = [];
  for (let from = 0; ;) {
    const ring = ringAt(screen, from);
    if (!ring) return found;
    found.push(ring);
    from = ring.y * 320 + ring.x + 1;
  }
}

// The ring moves that way (sign 1 right, -1 left) after `press`: a place like the ring in
// the row of one before, at least 3 pixels further; three tries, as a hunter may hide it.
async function steers(page, sign, press, release) {
  for (let attempt = 0; attempt < 3; ++attempt) {
    const before = ringsIn(await screenIndices(page));
    await press();
    await sleep(150);
    await release();
    const deadline = Date.now() + 2000;
    while (Date.now() < deadline) {
      await sleep(150);
      const after = ringsIn(await screenIndices(page));
      if (after.some((a) => before.some((b) => a.y === b.y && sign * (a.x - b.x) >= 3))) {
        return true;
      }
    }
  }
  return false;
}

const screenIndices = (page) => page.evaluate(() => {
  const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 200).data;
  const palette = ringhuntSession.palette.map(([r, g, b]) => (r << 16) | (g << 8) | b);
  const screen = [];
  for (let i = 0; i < data.length; i += 4) {
    screen.push(palette.indexOf((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]));
  }
  return screen;
});

async function pad(origin, browser) {
  step('a pad plugged in mid-game plays: any button ends the pause, the D-pad and stick steer');
  const page = await browser.context.newPage();
  await page.addInitScript(padStandIn);
  await page.goto(origin + '/');
  await until(10, () => opening(page), 'the opening did not appear');
  await page.evaluate(() => window.testPad.plug());
  await page.evaluate(() => window.testPad.button(3, true));  // the north button: no key
  await sleep(100);
  await page.evaluate(() => window.testPad.button(3, false));
  await until(3, async () => !await opening(page), 'a pad button did not end the pause');
  await sleep(300);
  const button = (i) => [() => page.evaluate((i) => window.testPad.button(i, true), i),
                         () => page.evaluate((i) => window.testPad.button(i, false), i)];
  await button(0)[0]();  // south: 5, the ring stops
  await button(0)[1]();
  const screen = ringsIn(await screenIndices(page));
  if (screen.length && Math.min(...screen.map((r) => r.x)) > 250) {
    if (!await steers(page, -1, ...button(14))) fail('the D-pad left did not steer the ring');
  } else if (!await steers(page, 1, ...button(15))) {
    fail('the D-pad right did not steer the ring');
  }
  const stick = (value) => [() => page.evaluate((v) => window.testPad.axis(0, v), value),
                            () => page.evaluate(() => window.testPad.axis(0, 0))];
  const ring = ringsIn(await screenIndices(page));
  const sign = ring.length && Math.min(...ring.map((r) => r.x)) > 160 ? -1 : 1;
  if (!await steers(page, sign, ...stick(sign * 0.9))) fail('the left stick did not steer the ring');
  await page.evaluate(() => window.testPad.button(8, true));  // Back: Esc
  await until(5, () => gameOver(page), 'Back on the pad did not end the game');
  await page.close();
}

async function sweepWithJitteringPad(origin, browser) {
  step('a pad whose stick jitters within its dead zone leaves the death sweep its second');
  const page = await browser.context.newPage();
  await page.addInitScript(padStandIn);
  await page.goto(origin + '/?play=fixtures/death_game.script');
  await until(10, () => page.evaluate(() => ringhuntSession.recording.length >= 2),
              'the playback did not start');
  await page.evaluate(() => {
    // Each picture's time and how many of its rows the sweep has turned red.
    window.pictures = [];
    const show = ringhuntPage.show;
    ringhuntPage.show = function(screen) {
      const data = screen.data;
      let rows = 0;
      for (let y = 0; y < 200; ++y) {
        let red = 0;
        for (let i = y * 1280; i < (y + 1) * 1280; i += 4) {
          if ((data[i] === 170 || data[i] === 255) && data[i + 1] === data[i] - 170 &&
              data[i + 2] === data[i + 1]) {
            ++red;
          }
        }
        if (red >= 160) ++rows;
      }
      window.pictures.push({at: performance.now(), rows});
      return show.apply(this, arguments);
    };
    window.testPad.plug();
    setInterval(() => window.testPad.axis(0, (Math.random() - 0.5) * 0.2), 4);
  });
  await until(30, () => gameOver(page), 'the recording did not play to its end');
  const pictures = await page.evaluate(() => window.pictures);
  const first = pictures.find((p) => p.rows >= 8);
  const last = pictures.find((p) => p.rows >= 190);
  if (!first || !last) fail('no death sweep was seen');
  const seconds = (last.at - first.at) / 1000;
  // From the picture of its first rows to that of nearly all of them: 0.9 s of its second.
  if (seconds < 0.8) fail(`the death sweep took ${seconds.toFixed(2)} s, not its second`);
  await page.close();
}

// The worker's state once it has settled: the build it serves and one waiting, if any.
const workerState = (page) => page.evaluate(async () => {
  const registration = await navigator.serviceWorker.getRegistration();
  await registration.update().catch(() => {});
  for (let i = 0; i < 100 && registration.installing; ++i) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return {
    installing: !!registration.installing,
    waiting: !!registration.waiting,
    caches: (await caches.keys()).filter((name) => name.startsWith('ringhunt-')),
  };
});

const fatalReport = (page) => page.evaluate(() =>
  document.getElementById('message').textContent.includes('Illegal function call'));

async function offline() {
  step('the page installs (its manifest and service worker accepted) and plays offline');
  const server = await serveSite();
  const browser = await launch({});
  try {
    const page = await browser.context.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await until(10, () => page.evaluate(() => !!navigator.serviceWorker.controller),
                'no service worker took the page');
    const session = await browser.context.newCDPSession(page);
    const manifest = await session.send('Page.getAppManifest');
    if (manifest.errors.length || !manifest.url.endsWith('/manifest.webmanifest')) {
      fail('the manifest is refused: ' + JSON.stringify(manifest.errors));
    }
    await until(10, async () => {
      const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
      return installabilityErrors.length === 0;
    }, 'the page is not installable: ' + JSON.stringify(
        (await session.send('Page.getInstallabilityErrors')).installabilityErrors));
    server.down = true;
    await page.reload();
    await until(10, () => opening(page), 'the page did not load again with the server gone');
    await page.keyboard.press('Shift');
    await until(3, async () => !await opening(page), 'the page offline does not play');
    const kept = await page.evaluate(async () => {
      const names = (await caches.keys()).filter((name) => name.startsWith('ringhunt-'));
      return names.length === 1 && (await (await caches.open(names[0])).keys()).map((r) => r.url);
    });
    if (!kept || kept.length !== new Set(kept).size ||
        kept.filter((url) => /\/(index\.html)?$/.test(url)).length !== 1) {
      fail('the page\'s files are not kept once each, in one cache: ' + JSON.stringify(kept));
    }

    step('a new build whose ringhunt.wasm fails on the network is not taken: the last one plays');
    server.down = false;
    server.root = path.join(build, 'fatal');  // another program on the same page
    server.resetting.add('/ringhunt.wasm');
    let worker = await workerState(page);
    if (worker.installing || worker.waiting || worker.caches.length !== 1) {
      fail('a new build that did not arrive whole was kept: ' + JSON.stringify(worker));
    }
    for (const down of [false, true]) {
      server.down = down;
      await page.reload();
      await until(10, () => opening(page), `the last build did not play${down ? ' offline' : ''}`);
    }

    step('once it arrives whole, the new build is taken at a next load, and offline too');
    server.down = false;
    server.resetting.clear();
    worker = await workerState(page);
    if (worker.installing || worker.caches.length !== 2) {
      fail('the new build was not installed: ' + JSON.stringify(worker));
    }
    // The browser lets the new worker take over once the last one is idle.
    await until(20, async () => {
      await page.reload();
      await sleep(1000);
      return fatalReport(page);
    }, 'the new build did not take over');
    server.down = true;
    await page.reload();
    await until(10, () => fatalReport(page), 'the new build does not play offline');
    worker = await workerState(page);
    if (worker.caches.length !== 1) fail('the last build was not let go: ' + JSON.stringify(worker));
    const unexpected = browser.errors.filter((error) => !/Illegal function call/.test(error));
    if (unexpected.length) fail('errors on the page: ' + unexpected.join('; '));
  } finally {
    await browser.close();
    server.closeAllConnections();
    server.close();
  }
}

async function main() {
  const server = await serveSite();
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await launch({});
  try {
    await recordingAndTrace(origin, browser);
    await playedRecording(origin, browser);
    await refusedRecording(origin, browser);
    await playWithoutRecording(origin, browser);
    await screenshot(origin, browser);
    await pad(origin, browser);
    await sweepWithJitteringPad(origin, browser);
    if (browser.errors.length) fail('errors on the page: ' + browser.errors.join('; '));
  } finally {
    await browser.close();
    server.close();
  }
  await offline();
  fs.rmSync(scratch, {recursive: true, force: true});
  console.log('PASS');
}

main().catch((error) => {
  console.log('FAIL: ' + (error && error.message ? error.message : error));
  process.exit(1);
});
