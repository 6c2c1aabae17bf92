// The page as a host of the same rank as the window, in one browser engine: a game played
// with keys (the main-row digits and the keypad under Num Lock) is saved (recording and
// trace, as downloads) and the Linux ringhunt-replay of the recording gives the page's trace
// byte for byte; saved mid-game, the two are cut short as the replay stopped there gives them
// while the game goes on; a recording opened with ?play gives
// the replay tool's trace; a bad recording is refused in one line while the game goes on;
// Play again starts another game; leaving mid-game cuts the recording short; the Screenshot
// button saves the picture as it stands as an indexed PNG of 1600 x 1200 in the palette; a
// pad plugged in mid-game (the test's own stand-in for navigator.getGamepads) steers, and one
// that jitters leaves the death sweep its second; a ?play that yields no recording (empty,
// no script, no answer) is said and a fresh game starts; the manifest and the service
// worker are accepted, with the server gone a reload plays, and a new build is taken only
// once all of it arrived whole.
//   node same_game.js ENGINE BUILD MODULES REPLAY
// ENGINE is chromium, firefox or webkit, BUILD the web build folder (its site/), MODULES the
// folder that holds the drivers (engines.js), REPLAY the native ringhunt-replay.
'use strict';

const {execFileSync} = require('child_process');
const zlib = require('zlib');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {serve, until, padStandIn, opening, gameOver} = require('./page_server');
const engines = require('./engines');

const [engine, build, modules, replay] = process.argv.slice(2);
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

const launch = () =>
  engines.launch(engine, modules, {viewport: {width: 1024, height: 800}, scratch});

// Clicks the button and returns the downloaded file's name and bytes.
const saved = (page, id) => page.download(() => page.click('#' + id));

// The page's recording of the running game so far, from its controls' module (the page
// defines no global).
const recordingSoFar = (page) =>
  page.evaluate(async () => (await import('/page_controls.js')).session.recording.slice());

function replayed(script, ...options) {
  return execFileSync(replay, [...options, script], {maxBuffer: 64 << 20});
}

async function recordingAndTrace(origin, browser) {
  const page = await browser.newPage();
  await page.goto(origin + '/?trace');
  step('a game played with keys: the main-row digits and the keypad under Num Lock');
  await until(10, () => opening(page), 'the opening did not appear');
  await page.press('Shift');
  const keys = ['6', '8', 'keypad 4', '2', 'keypad 5', '6', 'keypad 6', '8', 'keypad 2'];
  for (const key of keys) {
    await sleep(250 + Math.floor(Math.random() * 300));
    await (key.startsWith('keypad') ? page.keypad(key.slice(-1)) : page.press(key));
  }

  step('saved mid-game, recording and trace are cut short as the replay stopped there gives them');
  // One after the other, each where the game stood then; both are held against the replay
  // of the whole recording once the game has ended.
  const cutRecording = await saved(page, 'save-recording');
  const cutTrace = await saved(page, 'save-trace');
  const cutText = cutRecording.bytes.toString('latin1');
  const cutAt = /\n# cut short at tick (\d+)\n$/.exec(cutText);
  if (!cutAt || !/^# ringhunt recording, start tick \d+, version \S+\n/.test(cutText)) {
    fail('the recording saved mid-game is not cut short: ' + JSON.stringify(cutText));
  }
  // Its keys: those played so far, each a digit however it was typed.
  const cutKeys = cutText.split('\n').slice(1, -2).map((line) => line.split(' ')[1]);
  const digits = keys.map((key) => key.slice(-1));
  if (cutKeys.length < digits.length + 1 || cutKeys.slice(-digits.length).join() !== digits.join()) {
    fail('the recording\'s keys are not those played: ' + JSON.stringify(cutText));
  }
  const traceCutAt = /\nlimit (\d+)\n$/.exec(cutTrace.bytes.toString('latin1'));
  if (!traceCutAt || Number(traceCutAt[1]) < Number(cutAt[1])) {
    fail(`the trace saved mid-game does not end "limit T" (T from ${cutAt[1]}): ${cutTrace.file}`);
  }
  await sleep(300);
  if (await gameOver(page)) fail('saving mid-game ended the game');
  await page.press('4');
  await sleep(300);
  await page.press('Escape');
  await until(5, () => gameOver(page), 'the game did not end on Esc');

  step('its recording and its trace are saved; the replay tool gives the same trace');
  const recording = await saved(page, 'save-recording');
  const trace = await saved(page, 'save-trace');
  for (const [file, ending] of [[recording, 'txt'], [trace, 'trace']]) {
    if (!new RegExp(`^ringhunt-\\d{8}-\\d{6}\\.${ending}$`).test(file.name)) {
      fail(`a download is named ${file.name}`);
    }
  }
  const text = recording.bytes.toString('latin1');
  if (!/^# ringhunt recording, start tick \d+, version \S+\n/.test(text) ||
      !/\n\d+ 4\n\d+ esc\n$/.test(text) || text.includes('# cut short')) {
    fail('the recording is not a whole session: ' + JSON.stringify(text));
  }
  if (!text.startsWith(cutText.split('\n# cut short')[0])) {
    fail('the game saved mid-game did not go on as it was: ' + JSON.stringify(text));
  }
  // What the replay tool stopped at each cut gives, of the recording cut there and of the
  // whole one alike.
  const stoppedAt = (file, tick) => replayed(file, '--max-ticks', tick);
  if (!stoppedAt(cutRecording.file, cutAt[1]).equals(stoppedAt(recording.file, cutAt[1]))) {
    fail(`ringhunt-replay --max-ticks ${cutAt[1]} of the recording saved mid-game ` +
         `(${cutRecording.file}) differs from that of the whole one (${recording.file})`);
  }
  if (!stoppedAt(recording.file, traceCutAt[1]).equals(cutTrace.bytes)) {
    fail(`the trace saved mid-game (${cutTrace.file}) differs from ringhunt-replay ` +
         `--max-ticks ${traceCutAt[1]} of the whole recording (${recording.file})`);
  }
  if (!replayed(recording.file).equals(trace.bytes)) {
    fail(`the replay of ${recording.file} differs from the page's trace ${trace.file}`);
  }
  if (!/\nend \d+\n$/.test(trace.bytes.toString('latin1'))) fail('the trace has no end line');

  step('the end\'s buttons are reached by Tab; Play again on Enter starts another game');
  // From the game's place: a walk through the browser's own controls and back leaves
  // Firefox driven over BiDi taking no Enter on a button.
  await page.focus('#stage');
  for (let i = 0; i < 12; ++i) {
    if (await page.evaluate(() => document.activeElement.id === 'again')) break;
    await page.press('Tab');
  }
  if (!await page.evaluate(() => document.activeElement.id === 'again')) {
    fail('Tab does not reach Play again');
  }
  await page.press('Enter');
  await until(10, () => opening(page), 'Play again showed no opening');
  await page.press('Shift');
  await sleep(500);
  await page.press('6');
  await sleep(300);
  step('leaving the page mid-game cuts the recording short where the game stands');
  const lines = await page.evaluate(async () => {
    window.dispatchEvent(new PageTransitionEvent('pagehide', {persisted: false}));
    return (await import('/page_controls.js')).session.recording.slice();
  });
  const cut = /^# cut short at tick (\d+)$/.exec(lines[lines.length - 1] || '');
  if (lines.length !== 4 || !cut || Number(cut[1]) <= Number(lines[2].split(' ')[0])) {
    fail('the recording left mid-game is not cut short after its keys: ' + lines.join(' / '));
  }
  await page.close();
}

async function playedRecording(origin, browser) {
  step('a recording opened by ?play plays at its pace and gives the replay tool\'s trace');
  const page = await browser.newPage();
  await page.goto(origin + '/?trace&play=fixtures/short_game.script');
  await until(30, () => gameOver(page), 'the recording did not play to its end');
  const trace = await saved(page, 'save-trace');
  if (!replayed(path.join(fixtures, 'short_game.script')).equals(trace.bytes)) {
    fail(`the page's trace of the recording differs: ${trace.file}`);
  }
  const again = await saved(page, 'save-recording');
  if (!replayed(again.file).equals(trace.bytes)) {
    fail(`the page's recording of the playback replays otherwise: ${again.file}`);
  }
  await page.close();

  step('the player\'s Esc ends a playback, its recording cut short where it stopped');
  const stopped = await browser.newPage();
  await stopped.goto(origin + '/?play=fixtures/short_game.script');
  // Under way once the playback's first key is recorded: the game shows and takes keys. (A
  // blank canvas before the page has loaded shows no opening either.)
  await until(10, async () => (await recordingSoFar(stopped)).length >= 2,
      'the playback did not start');
  await stopped.press('Escape');
  await until(3, () => gameOver(stopped), 'Esc did not end the playback');
  const lines = await recordingSoFar(stopped);
  const cut = /^# cut short at tick (\d+)$/.exec(lines[lines.length - 1]);
  if (!cut || Number(cut[1]) >= 150) fail('the stopped playback\'s recording: ' + lines.join(' / '));
  await stopped.close();
}

async function refusedRecording(origin, browser) {
  step('a bad recording is refused in one line on the page, and the game goes on');
  const page = await browser.newPage();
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
  const lines = (await recordingSoFar(page)).join('\n') + '\n';
  if (lines.split('\n')[0] !== '# ringhunt recording, start tick 1573000, version 1.0.0' &&
      !lines.startsWith('# ringhunt recording, start tick 1573000,')) {
    fail('the playback did not start at the recording\'s tick: ' + lines.split('\n')[0]);
  }
  await page.close();

  step('?play takes a recording from this site only');
  const other = await browser.newPage();
  await other.goto(origin + '/?play=http://192.0.2.1/elsewhere.txt');
  // In the words of the window's --play.
  const refusal = 'ringhunt: cannot read recording \'http://192.0.2.1/elsewhere.txt\': ' +
      '?play takes a recording from this site only';
  await until(5, () => other.evaluate((text) =>
    document.getElementById('notice').textContent === text, refusal),
              'a recording from another site was not refused: ' + refusal);
  await until(10, () => opening(other), 'the page did not play after refusing ?play');
  await other.close();
}

async function playWithoutRecording(origin, browser, server) {
  // A server that takes the request and never answers it.
  server.silent.add('/fixtures/no_answer.script');
  // Each ?play that yields no recording: the page says why in one line, then plays a fresh
  // game that takes keys, as it does after a recording that is not found.
  const cases = [
    ['', 'names no recording'],
    ['fixtures/package.json', 'ringhunt: fixtures/package.json:1: '],
    ['fixtures/no_answer.script', 'did not answer in 10 s'],
  ];
  for (const [play, says] of cases) {
    step(`?play=${play}: the page says "${says}" and a fresh game starts`);
    const page = await browser.newPage();
    await page.goto(`${origin}/?play=${play}`);
    await until(15, () => page.evaluate((text) => {
      const notice = document.getElementById('notice');
      return !notice.hidden && notice.textContent.includes(text) &&
          !notice.textContent.includes('\n');
    }, says), `the page does not say "${says}" in one line`);
    await until(10, () => opening(page), 'no game started after the refusal');
    await page.press('Shift');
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
  const page = await browser.newPage();
  await page.goto(origin + '/');
  await until(10, () => opening(page), 'the opening did not appear');
  await page.press('Shift');
  await sleep(600);
  await page.press('5');
  await sleep(300);
  step('during a game a button with focus takes none of the game\'s keys');
  const downloadsBegun = page.downloadsCounter();
  for (const key of ['Space', 'Enter', 'y', 'n', '5']) {
    await page.focus('#screenshot');
    await page.press(key);
  }
  await sleep(500);
  const focused = await page.evaluate(() => document.activeElement.id);
  const downloads = downloadsBegun();
  if (downloads || focused !== 'stage' || await gameOver(page)) {
    fail(`keys of the game reached the Screenshot button (${downloads} downloads, focus ` +
         `on ${focused})`);
  }
  // The page's picture read in the same task as the click, before another frame is drawn.
  let shown = null;
  const download = await page.download(async () => {
    shown = await page.evaluate((colours) => {
      const data = document.getElementById('screen').getContext('2d')
          .getImageData(0, 0, 320, 200).data;
      const palette = colours.map(([r, g, b]) => (r << 16) | (g << 8) | b);
      const screen = [];
      for (let i = 0; i < data.length; i += 4) {
        screen.push(palette.indexOf((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]));
      }
      document.getElementById('screenshot').click();
      return screen;
    }, kPalette);
  });
  if (!/^ringhunt-\d{8}-\d{6}\.png$/.test(download.name)) {
    fail(`the screenshot is named ${download.name}`);
  }
  const png = readIndexedPng(download.bytes);
  if (png.width !== 1600 || png.height !== 1200) fail(`the screenshot is ${png.width} x ${png.height}`);
  if (JSON.stringify(png.palette) !== JSON.stringify(kPalette)) {
    fail('the screenshot\'s palette is not the game\'s: ' + JSON.stringify(png.palette));
  }
  // A game in play, lit somewhere (early on, the ring and a few one-pixel hunters only).
  if (!shown.some((c) => c > 0)) {
    fail('no game on the page to compare with: ' + JSON.stringify(shown.slice(0, 40)));
  }
  const ring = ringAt(shown) || {x: '?', y: '?'};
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

const screenIndices = (page) => page.evaluate((colours) => {
  const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 200).data;
  const palette = colours.map(([r, g, b]) => (r << 16) | (g << 8) | b);
  const screen = [];
  for (let i = 0; i < data.length; i += 4) {
    screen.push(palette.indexOf((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]));
  }
  return screen;
}, kPalette);

async function pad(origin, browser) {
  step('a pad plugged in mid-game plays: any button ends the pause, the D-pad and stick steer');
  const page = await browser.newPage();
  await page.goto(origin + '/');
  // The browser's own pads are read only once one has announced itself, which the stand-in
  // does when it is plugged in.
  await page.evaluate(padStandIn);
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
  const page = await browser.newPage();
  await page.goto(origin + '/?play=fixtures/death_game.script');
  await page.evaluate(padStandIn);
  await until(10, async () => (await recordingSoFar(page)).length >= 2,
              'the playback did not start');
  await page.evaluate(async () => {
    // Each picture's time and how many of its rows the sweep has turned red.
    window.pictures = [];
    const shown = (await import('/page.js')).page;
    const show = shown.show;
    shown.show = function(screen) {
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
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await until(10, () => page.evaluate(() => !!navigator.serviceWorker.controller),
                'no service worker took the page');
    const session = await page.cdp();
    if (session) {
      // Chromium alone says whether it takes the page for an app.
      const manifest = await session.send('Page.getAppManifest');
      if (manifest.errors.length || !manifest.url.endsWith('/manifest.webmanifest')) {
        fail('the manifest is refused: ' + JSON.stringify(manifest.errors));
      }
      await until(10, async () => {
        const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
        return installabilityErrors.length === 0;
      }, 'the page is not installable: ' + JSON.stringify(
          (await session.send('Page.getInstallabilityErrors')).installabilityErrors));
    } else {
      const manifest = await page.evaluate(() =>
        fetch(document.querySelector('link[rel=manifest]').href).then((r) => r.json()));
      if (!manifest.name || !manifest.start_url || !(manifest.icons || []).length) {
        fail('the manifest lacks what an installed page needs: ' + JSON.stringify(manifest));
      }
    }
    server.down = true;
    await page.reload();
    await until(10, () => opening(page), 'the page did not load again with the server gone');
    await page.press('Shift');
    await until(3, async () => !await opening(page), 'the page offline does not play');
    // The tools, fetched only when wanted, are kept by the worker with the rest.
    const offlineTools = await page.evaluate(async () => {
      try {
        return (await (await import('/page_tools.js')).loadTools()).rankMessage(1, 1);
      } catch (error) {
        return 'failed: ' + error.message;
      }
    });
    if (offlineTools !== 'Your best game yet') fail('the tools do not load offline: ' + offlineTools);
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
    const lastBuild = worker.caches[0];
    for (const down of [false, true]) {
      server.down = down;
      await page.reload();
      await until(10, () => opening(page), `the last build did not play${down ? ' offline' : ''}`);
    }

    step('once it arrives whole, the new build is taken at a next load, and offline too');
    server.down = false;
    server.resetting.clear();
    worker = await workerState(page);
    // Chromium keeps the last build until its worker is idle; Firefox and WebKit take the new
    // one over at once.
    if (worker.installing || !worker.caches.some((name) => name !== lastBuild)) {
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
    await page.close();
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
  const browser = await launch();
  try {
    await recordingAndTrace(origin, browser);
    await playedRecording(origin, browser);
    await refusedRecording(origin, browser);
    await playWithoutRecording(origin, browser, server);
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
  console.log(`PASS (${engine})`);
}

main().catch((error) => {
  console.log('FAIL: ' + (error && error.message ? error.message : error));
  process.exit(1);
});
