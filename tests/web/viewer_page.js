// The page's viewer in one browser engine: a golden recording watched on the stage, paused
// at many ticks reached by seeks on the progress bar both ways (a click and a drag), by . and
// the right arrow, PgDn and PgUp, Home, and after playing at every speed, each time showing
// exactly the picture `ringhunt-replay --max-ticks N --screen` writes for the tick it says
// (the page's 320 x 200 colour indices). Also: the game in play is cut short for it, the
// kills are marked on the bar, the Screenshot button saves the viewer's picture, Esc gives a
// fresh game, and the Watch recording button watches a file or says in one line why not.
//   node viewer_page.js ENGINE BUILD MODULES REPLAY RECORDING [--measure]
// REPLAY is the native ringhunt-replay, RECORDING the golden recording. --measure also
// times seeks in a recording of an hour of play in the tools module and prints them.
'use strict';

const {execFile} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {until, opening} = require('./page_server');
const engines = require('./engines');

const [engine, build, modules, replay, recordingFile, ...options] = process.argv.slice(2);
const measure = options.includes('--measure');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ringhunt-viewer-page-'));

function fail(message) {
  throw new Error(message);
}
function step(message) {
  console.log('-- ' + message);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const kPalette = [
  [0, 0, 0], [0, 0, 170], [0, 170, 0], [0, 170, 170], [170, 0, 0], [170, 0, 170],
  [170, 85, 0], [170, 170, 170], [85, 85, 85], [85, 85, 255], [85, 255, 85], [85, 255, 255],
  [255, 85, 85], [255, 85, 255], [255, 255, 85], [255, 255, 255],
];

// The colour indices of a 4-bit indexed PNG, its rows unfiltered (any of PNG's filters).
function pngIndices(bytes) {
  const chunks = {};
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    chunks[type] = Buffer.concat([chunks[type] || Buffer.alloc(0), bytes.subarray(at + 8, at + 8 + length)]);
    at += 12 + length;
  }
  const width = chunks.IHDR.readUInt32BE(0), height = chunks.IHDR.readUInt32BE(4);
  if (chunks.IHDR[8] !== 4 || chunks.IHDR[9] !== 3) fail('the PNG is not indexed at 4 bits');
  const raw = zlib.inflateSync(chunks.IDAT);
  const stride = Math.ceil(width / 2);
  const rows = [];
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const row = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; ++x) {
      const left = x > 0 ? row[x - 1] : 0, up = previous[x], corner = x > 0 ? previous[x - 1] : 0;
      let add = 0;
      if (filter === 1) add = left;
      if (filter === 2) add = up;
      if (filter === 3) add = (left + up) >> 1;
      if (filter === 4) {
        const p = left + up - corner;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        add = a <= b && a <= c ? left : b <= c ? up : corner;
      }
      row[x] = (row[x] + add) & 255;
    }
    rows.push(row);
    previous = row;
  }
  const pixel = (x, y) => (rows[y][x >> 1] >> (x & 1 ? 0 : 4)) & 15;
  return {width, height, pixel};
}

// The replay tool's screen at `tick`, as 64,000 colour indices.
const expected = new Map();
function replayScreen(tick) {
  if (!expected.has(tick)) {
    expected.set(tick, new Promise((resolve, reject) => {
      const file = path.join(scratch, `screen-${tick}.png`);
      execFile(replay, ['--max-ticks', String(tick), '--screen', file, recordingFile],
               {maxBuffer: 1 << 20}, (error) => {
        if (error) {
          reject(error);
          return;
        }
        const png = pngIndices(fs.readFileSync(file));
        const indices = new Int8Array(320 * 200);
        for (let y = 0; y < 200; ++y) for (let x = 0; x < 320; ++x) indices[y * 320 + x] = png.pixel(x, y);
        resolve(indices);
      });
    }));
  }
  return expected.get(tick);
}

// The viewer as it stands: its line, its tick, and the page's 320 x 200 canvas as colour
// indices (-1 outside the palette).
async function viewerNow(page) {
  const got = await page.evaluate((palette) => {
    const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 200).data;
    let screen = '';
    for (let i = 0; i < data.length; i += 4) {
      const index = palette.findIndex(([r, g, b]) => r === data[i] && g === data[i + 1] && b === data[i + 2]);
      screen += index < 0 ? '?' : index.toString(16);
    }
    return {status: document.getElementById('viewer-status').textContent, screen,
            watching: document.body.classList.contains('watching')};
  }, kPalette);
  const tick = /^tick (\d+) /.exec(got.status);
  if (!tick) fail(`the viewer says "${got.status}"`);
  return {status: got.status, tick: Number(tick[1]), watching: got.watching,
          screen: Int8Array.from(got.screen, (c) => (c === '?' ? -1 : parseInt(c, 16)))};
}

let checked = 0;
// The viewer, paused, shows the replay tool's picture of the tick it says; its tick.
async function samePicture(page, how) {
  await sleep(80);  // a browser frame or two
  const now = await viewerNow(page);
  if (!/paused|end/.test(now.status)) fail(`${how}: the viewer is not paused: ${now.status}`);
  const want = await replayScreen(now.tick);
  for (let i = 0; i < want.length; ++i) {
    if (now.screen[i] !== want[i]) {
      fail(`${how}: at tick ${now.tick} pixel (${i % 320}, ${Math.floor(i / 320)}) is ` +
           `${now.screen[i]}, the replay tool's ${want[i]}`);
    }
  }
  ++checked;
  return now.tick;
}

// The bar's place for a fraction of the recording, in viewport pixels.
async function barPoint(page, fraction) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('viewer-bar').getBoundingClientRect();
    return [r.left, r.top, r.width, r.height];
  });
  return [box[0] + fraction * box[2], box[1] + box[3] / 2];
}

async function main() {
  const recording = fs.readFileSync(recordingFile, 'utf8');
  const options = {viewport: {width: 1000, height: 760}, scratch};
  await engines.withSite(engine, modules, path.join(build, 'site'), options, async ({origin, browser}) => {
    const page = await browser.newPage();
    await page.goto(origin + '/');
    await until(10, () => opening(page), 'the opening did not appear');

    step('watching cuts the game in play short and shows the recording');
    const started = await page.evaluate(async (text) => {
      const {watch} = await import('/page_viewer.js');
      const answer = await watch(text);
      const {session} = await import('/page_controls.js');
      return {answer, running: session.running, last: session.recording[session.recording.length - 1]};
    }, recording);
    if (started.answer.error) fail('watch: ' + started.answer.error);
    if (started.running) fail('a game still runs behind the viewer');
    if (!/cut short/.test(started.last || '')) fail(`the cut game's recording ends "${started.last}"`);
    await until(5, async () => (await viewerNow(page)).watching, 'the viewer did not open');
    const filmMarks = await page.evaluate(() =>
      [...document.querySelectorAll('#viewer-bar .mark')].map((spot) => spot.className + ' ' + spot.title));
    if (!filmMarks.some((name) => name.includes('kill')) ||
        !filmMarks.some((name) => name.includes('death'))) {
      fail('the bar marks no kill or no death: ' + filmMarks.join(', '));
    }
    const markTicks = filmMarks.map((text) => Number(/at tick (\d+)/.exec(text)[1]));

    step('paused at ticks reached by seeks both ways, . and the right arrow');
    await page.press('Space');
    const ticks = [await samePicture(page, 'paused')];
    for (const fraction of [0.8, 0.3, 0.55, 0.1, 0.97]) {
      await page.drag([await barPoint(page, fraction)]);
      ticks.push(await samePicture(page, `a click at ${fraction} of the bar`));
    }
    await page.drag([await barPoint(page, 0.2), await barPoint(page, 0.7), await barPoint(page, 0.45)]);
    ticks.push(await samePicture(page, 'a drag along the bar'));
    const dragged = ticks[ticks.length - 1];
    for (let i = 0; i < 3; ++i) {
      await page.press('.');
      const tick = await samePicture(page, '.');
      if (tick !== dragged + i + 1) fail(`. went from ${dragged + i} to ${tick}`);
    }
    await page.press('ArrowRight');
    if (await samePicture(page, 'the right arrow') !== dragged + 4) fail('the right arrow is not one tick on');

    step('PgDn and PgUp, Home');
    await page.press('Home');
    if (await samePicture(page, 'Home') !== 0) fail('Home is not the start');
    // Each PgDn goes to the next mark, each PgUp to the one before (or the start).
    let last = 0;
    for (let i = 0; i <= markTicks.length; ++i) {
      await page.press('PageDown');
      const tick = await samePicture(page, 'PgDn');
      const next = markTicks.filter((t) => t > last);
      if (tick !== (next.length ? Math.min(...next) : last)) fail(`PgDn went from ${last} to ${tick}`);
      last = tick;
    }
    for (let i = 0; i <= markTicks.length; ++i) {
      await page.press('PageUp');
      const tick = await samePicture(page, 'PgUp');
      const before = markTicks.filter((t) => t < last);
      if (tick !== (before.length ? Math.max(...before) : 0)) fail(`PgUp went from ${last} to ${tick}`);
      last = tick;
    }

    step('every speed, from a quarter to sixteen times');
    await page.press('Home');
    for (let i = 0; i < 2; ++i) await page.press('-');
    const speeds = [];
    for (let speed = 0; speed < 7; ++speed) {
      if (speed > 0) await page.press('+');
      const before = (await viewerNow(page)).tick;
      await page.press('Space');
      await sleep(250);
      await page.press('Space');
      const now = await viewerNow(page);
      speeds.push(/ (\S+x) /.exec(now.status + ' ')[1]);
      await samePicture(page, `at ${speeds[speeds.length - 1]}`);
      if (now.tick < before) fail(`playing at ${speeds[speeds.length - 1]} went back`);
      if (speed >= 5) await page.press('Home');
    }
    if (speeds.join(' ') !== '1/4x 1/2x 1x 2x 4x 8x 16x') fail('the speeds were ' + speeds.join(' '));

    step('the Screenshot button saves the viewer\'s picture');
    await page.drag([await barPoint(page, 0.6)]);
    const shownTick = await samePicture(page, 'before the screenshot');
    const shot = await page.download(() => page.click('#screenshot'));
    const png = pngIndices(shot.bytes);
    const want = await replayScreen(shownTick);
    if (png.width !== 1600 || png.height !== 1200) fail(`the screenshot is ${png.width} x ${png.height}`);
    for (let y = 0; y < 200; y += 7) {
      for (let x = 0; x < 320; x += 3) {
        if (png.pixel(x * 5 + 2, y * 6 + 3) !== want[y * 320 + x]) {
          fail(`the screenshot differs from tick ${shownTick}'s picture at (${x}, ${y})`);
        }
      }
    }

    step('{game: 2} starts at the second game\'s first frame');
    const second = await page.evaluate(async (text) => {
      const tools = await (await import('/page_tools.js')).loadTools();
      const firstTick = tools.summarize(text).games[1].first_tick;
      await (await import('/page_viewer.js')).watch(text, {game: 2});
      return {firstTick, tick: tools.watchTick()};
    }, recording);
    if (second.tick !== second.firstTick + 1) {
      fail(`the second game starts at tick ${second.firstTick + 1}, the viewer at ${second.tick}`);
    }

    step('the Pause button pauses and goes on, as Space does');
    await page.click('#viewer-pause');
    await samePicture(page, 'paused by its button');
    await page.click('#viewer-pause');
    await sleep(150);
    if (/paused/.test((await viewerNow(page)).status)) fail('the Pause button did not go on');

    step('Esc leaves the viewer for a fresh game');
    await page.press('Escape');
    await until(10, async () => page.evaluate(async () =>
      !document.body.classList.contains('watching') &&
      (await import('/page_controls.js')).session.running), 'no fresh game after Esc');
    await until(10, () => opening(page), 'the fresh game shows no opening');

    step('Watch recording watches a file; a file that is no recording is one line');
    const file = path.join(scratch, 'watched.script');
    fs.writeFileSync(file, recording);
    await page.setInputFiles('#watch-file', file);
    await until(10, async () => page.evaluate(() => document.body.classList.contains('watching')),
                'the file is not watched');
    await page.press('Space');
    await samePicture(page, 'a watched file');
    await page.press('Escape');
    await until(10, async () => page.evaluate(async () =>
      (await import('/page_controls.js')).session.running), 'no fresh game after the file');
    const junk = path.join(scratch, 'junk.script');
    fs.writeFileSync(junk, '12 6\nthis is no key\n');
    await page.setInputFiles('#watch-file', junk);
    await until(10, async () => page.evaluate(() => {
      const notice = document.getElementById('notice');
      return !notice.hidden && notice.textContent.includes('cannot watch');
    }), 'a file that is no recording is not refused on the page');
    const after = await page.evaluate(async () => ({
      watching: document.body.classList.contains('watching'),
      running: (await import('/page_controls.js')).session.running,
      notice: document.getElementById('notice').textContent,
    }));
    if (after.watching || !after.running || /\n/.test(after.notice)) {
      fail('after a refused file: ' + JSON.stringify(after));
    }

    if (measure) {
      step('seeks in an hour of play (the tools module)');
      const figures = await page.evaluate(async () => {
        const tools = await (await import('/page_tools.js')).loadTools();
        // An hour of play as the native benchmark's (bench/bench.cpp, hourOfPlay): steering
        // every 10 ticks and "y" every 50, so that games follow one another all hour.
        const lines = ['# ringhunt recording, start tick 1000', '1 6'];
        const keys = ['2', '4', '6', '8'];
        let draw = 7;
        for (let tick = 10; tick < 65544; tick += 10) {
          draw = (Math.imul(draw, 1103515245) + 12345) >>> 0;
          lines.push(`${tick} ${keys[(draw >>> 16) & 3]}`);
          if (tick % 50 === 0) lines.push(`${tick} y`);
        }
        const opened = performance.now();
        const film = tools.watchOpen(lines.join('\n') + '\n', 0);
        const openMs = performance.now() - opened;
        const times = [];
        let state = 12345;
        for (let i = 0; i < 200; ++i) {
          state = (Math.imul(state, 1103515245) + 12345) >>> 0;
          tools.watchSeek(state % (film.end_tick + 1));
          const before = performance.now();
          tools.watchDraw(1280, 960);
          times.push(performance.now() - before);
        }
        tools.watchClose();
        times.sort((a, b) => a - b);
        return {end: film.end_tick, openMs, mean: times.reduce((a, b) => a + b) / times.length,
                p50: times[100], max: times[times.length - 1]};
      });
      console.log(`-- ${figures.end} ticks (${(figures.end * 65536 / 1193182 / 60).toFixed(1)} min): ` +
                  `the first run ${figures.openMs.toFixed(0)} ms; a seek and its picture: mean ` +
                  `${figures.mean.toFixed(2)} ms, p50 ${figures.p50.toFixed(2)} ms, slowest ` +
                  `${figures.max.toFixed(2)} ms`);
    }
    console.log(`PASS: the viewer in ${engine} (${checked} pictures the replay tool's)`);
  });
}

engines.runTest(main);
