// The page in one browser engine, as a player meets it: served on 127.0.0.1, the opening
// text in its colours, the pause ended by a key, the ring steered with the main-row digits
// and with the keypad under Num Lock (keypad keys without it are cursor keys and steer
// nothing), the keys kept from the page, the picture's shape, and the end on Esc; on a touch
// screen the pad; a fatal error's report on the page; and a line on the page for each of its
// files failing to load, also for the page opened from a file.
//   node end_to_end.js ENGINE BUILD MODULES [--measure SECONDS] [--screenshot FILE]
// ENGINE is chromium, firefox or webkit, BUILD the web build folder (its site/ and fatal/
// pages), MODULES the folder that holds the drivers (engines.js). --measure plays for SECONDS
// and prints the page's pacing figures and the browser's CPU share; --screenshot
// saves the page in play (FILE) and on a touch screen (FILE with -touch before its ending).
// The same two pictures always go to BUILD/screenshots/ENGINE/ (page-desktop.png,
// page-phone.png), for scripts/docs_pictures.sh to hold against the README's.
// Where the engine cannot be made a touch screen (Firefox, WebKit), the pad is shown as a
// touch screen shows it and clicked.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {serve, until, playMeasured} = require('./page_server');
const engines = require('./engines');

const [engine, build, modules, ...options] = process.argv.slice(2);
const option = (name) => {
  const at = options.indexOf(name);
  return at >= 0 ? options[at + 1] : undefined;
};
const measureSeconds = Number(option('--measure') || 0);
const screenshotFile = option('--screenshot');
const screenshotFolder = path.join(build, 'screenshots', engine);

const kPalette = [
  [0, 0, 0], [0, 0, 170], [0, 170, 0], [0, 170, 170], [170, 0, 0], [170, 0, 170],
  [170, 85, 0], [170, 170, 170], [85, 85, 85], [85, 85, 255], [85, 255, 85], [85, 255, 255],
  [255, 85, 85], [255, 85, 255], [255, 255, 85], [255, 255, 255],
];

function fail(message) {
  throw new Error(message);
}
function step(message) {
  console.log('-- ' + message);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The 320 x 200 canvas back as colour indices (-1 for a colour outside the palette), mapped
// in the page so that only 64,000 characters cross to the test.
async function readScreen(page) {
  const text = await page.evaluate((palette) => {
    const data = document.getElementById('screen').getContext('2d')
        .getImageData(0, 0, 320, 200).data;
    let out = '';
    for (let i = 0; i < data.length; i += 4) {
      const index = palette.findIndex(([r, g, b]) =>
        r === data[i] && g === data[i + 1] && b === data[i + 2]);
      out += index < 0 ? '?' : index.toString(16);
    }
    return out;
  }, kPalette);
  return Int8Array.from(text, (c) => (c === '?' ? -1 : parseInt(c, 16)));
}

// The colours in text row `row` (1..25, eight pixel rows each).
function coloursInRow(screen, row) {
  const found = new Set();
  for (let y = 8 * (row - 1); y < 8 * row; ++y) {
    for (let x = 0; x < 320; ++x) found.add(screen[y * 320 + x]);
  }
  return [...found].sort((a, b) => a - b);
}

// Each place where four lit pixels of one colour stand around a centre like the ring, with
// nothing lit on the diagonals between them.
function ringCandidates(screen) {
  const at = (x, y) => (x < 0 || x >= 320 || y < 0 || y >= 200 ? 0 : screen[y * 320 + x]);
  const found = [];
  for (let y = 1; y < 199; ++y) {
    for (let x = 1; x < 319; ++x) {
      const c = at(x + 1, y);
      if (c <= 0 || at(x - 1, y) !== c || at(x, y - 1) !== c || at(x, y + 1) !== c) continue;
      if (at(x - 1, y - 1) || at(x + 1, y - 1) || at(x - 1, y + 1) || at(x + 1, y + 1)) continue;
      found.push({x, y});
    }
  }
  return found;
}

// A candidate in `after` stands in the row of one in `before`, at least 3 pixels further
// that way (sign 1 right, -1 left).
function movedBy(before, after, sign) {
  return after.some((a) => before.some((b) => a.y === b.y && sign * (a.x - b.x) >= 3));
}

// The ring moves that way (sign 1 right, -1 left) after `press`. The picture is read again
// and again for two seconds, since a hunter beside the ring can hide it from one reading and
// a loaded machine may show fewer frames; three tries, in case the ring was hidden before.
async function steers(page, sign, press) {
  for (let attempt = 0; attempt < 3; ++attempt) {
    const before = ringCandidates(await readScreen(page));
    await press();
    const deadline = Date.now() + 2000;
    while (Date.now() < deadline) {
      await sleep(150);
      if (movedBy(before, ringCandidates(await readScreen(page)), sign)) return true;
    }
  }
  return false;
}

// The picture is 4:3, centred in the stage and as large as it fits, in device pixels one for
// one; returns what it measured.
async function pictureFillsTheStage(page) {
  const shape = await page.evaluate(() => {
    const picture = document.getElementById('picture').getBoundingClientRect();
    const stage = document.getElementById('stage').getBoundingClientRect();
    const canvas = document.getElementById('picture');
    return {picture: picture.toJSON(), stage: stage.toJSON(), ratio: window.devicePixelRatio,
            canvas: [canvas.width, canvas.height],
            focused: document.activeElement && document.activeElement.id};
  });
  const {picture, stage} = shape;
  if (Math.abs(picture.width / picture.height - 4 / 3) > 0.01) {
    fail(`the picture is ${picture.width} x ${picture.height}, not 4:3`);
  }
  if (Math.abs(picture.left + picture.width / 2 - (stage.left + stage.width / 2)) > 1 ||
      Math.abs(picture.top + picture.height / 2 - (stage.top + stage.height / 2)) > 1 ||
      (picture.width < stage.width - 1 && picture.height < stage.height - 1)) {
    fail('the picture does not fill its place, centred: ' + JSON.stringify(shape));
  }
  if (Math.abs(shape.canvas[0] - picture.width * shape.ratio) > 1 ||
      Math.abs(shape.canvas[1] - picture.height * shape.ratio) > 1) {
    fail('the picture is not drawn one device pixel for one: ' + JSON.stringify(shape));
  }
  return shape;
}

async function play(page) {
  step('the page loads and shows the opening text in its colours');
  await until(10, async () => coloursInRow(await readScreen(page), 1).includes(9),
              'the opening text did not appear');
  let screen = await readScreen(page);
  for (const [row, colour] of [[1, 9], [3, 6], [13, 12]]) {
    const found = coloursInRow(screen, row);
    if (found.join() !== [0, colour].join()) {
      fail(`text row ${row} shows colours ${found}, expected 0 and ${colour}`);
    }
  }
  const shape = await pictureFillsTheStage(page);
  if (shape.focused !== 'stage') fail(`the game has no focus (${shape.focused})`);

  step('the page\'s scripts define no global');
  // Against a fresh window of the same site and context, an empty frame's; the test's own
  // error watch (WebKit's) aside.
  const added = await page.evaluate(() => {
    const frame = document.createElement('iframe');
    document.body.appendChild(frame);
    const fresh = new Set(Object.getOwnPropertyNames(frame.contentWindow));
    frame.remove();
    return Object.getOwnPropertyNames(window)
        .filter((name) => !fresh.has(name) && name !== 'ringhuntTestErrors');
  });
  if (added.length) fail('the page defines globals: ' + added.join(', '));

  step('Shift alone ends the pause');
  await page.press('Shift');
  await until(3, async () => !coloursInRow(await readScreen(page), 1).includes(9),
              'the opening stayed after Shift');

  step('main-row 6 moves the ring right');
  await sleep(300);
  const start = ringCandidates(await readScreen(page));
  const x = start.length ? Math.min(...start.map((c) => c.x)) : 160;
  if (x < 60 || x > 250) {  // room to move both ways
    await page.press(x < 60 ? '6' : '4');
    await sleep(3000);
  }
  await page.press('5');
  await sleep(200);
  if (!await steers(page, 1, () => page.press('6'))) {
    fail('the ring did not move right on 6');
  }

  step('keypad 4 under Num Lock moves the ring left; keypad 6 without it does not turn it');
  const keypad = async () => {
    await page.keypad('4');
    await page.keypad('6', false);  // key "ArrowRight": a cursor key, no digit
  };
  if (!await steers(page, -1, keypad)) {
    fail('the ring did not move left on keypad 4, or turned on keypad 6 without Num Lock');
  }

  step('keys the page would act on are kept from it');
  await page.evaluate(() => {
    window.keysSeen = [];
    window.addEventListener('keydown', (e) => window.keysSeen.push([e.code, e.defaultPrevented]));
  });
  for (const key of ['ArrowDown', 'PageDown', 'Space', 'Tab', 'Backspace', 'End']) {
    await page.press(key);
  }
  await page.press('6');
  const kept = await page.evaluate(() => ({
    keys: window.keysSeen, scroll: [window.scrollX, window.scrollY,
                                    document.scrollingElement.scrollTop],
    focused: document.activeElement && document.activeElement.id,
  }));
  for (const [code, prevented] of kept.keys) {
    if (!prevented) fail(`${code} reached the page`);
  }
  if (kept.scroll.some((offset) => offset !== 0)) fail(`the page scrolled: ${kept.scroll}`);
  if (kept.focused !== 'stage') fail(`focus moved to ${kept.focused}`);

  step('the picture follows the page to a new size');
  await page.setViewportSize({width: 700, height: 900});
  await until(3, async () => {
    try {
      const {picture} = await pictureFillsTheStage(page);
      return Math.abs(picture.width - 700) <= 1;
    } catch (e) {
      return false;
    }
  }, 'the picture did not follow the page to 700 pixels wide');
  await page.setViewportSize({width: 1024, height: 800});
}

async function measure(page, processes, seconds) {
  step(`playing for ${seconds} s`);
  const {wall, cpu, figures} = await playMeasured(page, processes, seconds);
  console.log(`figures: ${JSON.stringify(figures)}`);
  console.log(`browser CPU: ${cpu.toFixed(2)} s in ${wall.toFixed(1)} s, ` +
              `${(100 * cpu / wall).toFixed(1)}% of one core`);
}

// Runs `use(page, browser)` on a page of its own browser, at `folder` of the build.
// `failing`, when given, is a file of the page that the server answers with a failure
// ({file, answer}, see page_server.js): then the errors the page logs for it are expected,
// not a fault.
async function withPage(folder, options, use, failing) {
  const server = await serve(path.join(build, folder), {}, failing);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ringhunt-e2e-'));
  const browser = await engines.launch(engine, modules, {...options, scratch});
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await use(page, browser);
    await page.close();
    if (browser.errors.length && !failing) fail('errors on the page: ' + browser.errors.join('; '));
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, {recursive: true, force: true});
  }
}

async function pageSays(page, text, fatal) {
  try {
    await until(5, () => page.evaluate(([text, fatal]) => {
      const message = document.getElementById('message');
      return !message.hidden && message.textContent.includes(text) &&
          message.classList.contains('fatal') === fatal &&
          document.getElementById('picture').hidden;
    }, [text, fatal]), `the page does not say "${text.trim()}" in place of the picture`);
  } catch (error) {
    const says = await page.evaluate(() => document.getElementById('message').textContent);
    fail(`${error.message}; it says ${JSON.stringify(says)}`);
  }
}

// The page as it stands, into the build's screenshots folder and, when asked, to `extra`.
async function saveScreenshot(page, name, extra) {
  fs.mkdirSync(screenshotFolder, {recursive: true});
  const file = path.join(screenshotFolder, name);
  await page.screenshot(file);
  if (extra) {
    fs.copyFileSync(file, extra);
    console.log(`screenshot: ${extra}`);
  }
}

async function main() {
  await withPage('site', {viewport: {width: 1024, height: 800}}, async (page, browser) => {
    await play(page);
    if (measureSeconds > 0) await measure(page, browser.processes, measureSeconds);
    await saveScreenshot(page, 'page-desktop.png', screenshotFile);
    step('Esc ends the game and the page says so');
    await page.press('Escape');
    await pageSays(page, 'Game over.', false);
    const kept = await page.evaluate(() => {
      const e = new KeyboardEvent('keydown', {code: 'Space', key: ' ', cancelable: true});
      document.dispatchEvent(e);
      return e.defaultPrevented;
    });
    if (kept) fail('the page still keeps keys after the end');
  });

  await withPage('site', {viewport: {width: 390, height: 844}, touch: true}, async (page) => {
    step('on a touch screen the pad plays the game');
    await until(10, async () => coloursInRow(await readScreen(page), 1).includes(9),
                'the opening text did not appear');
    await page.evaluate(() => {
      if (window.matchMedia('(pointer: coarse)').matches) return;
      // This engine is no touch screen here: the page as one shows it.
      const style = document.createElement('style');
      style.textContent = '#pad { display: flex; } #help .keys { display: none; } ' +
          '#help .touch { display: inline; } body.ended #pad { display: none; }';
      document.head.appendChild(style);
    });
    const pad = await page.evaluate(() => {
      const box = document.getElementById('pad').getBoundingClientRect();
      const picture = document.getElementById('picture').getBoundingClientRect();
      return {padTop: box.top, height: box.height, pictureBottom: picture.bottom};
    });
    if (pad.height === 0 || pad.padTop < pad.pictureBottom) {
      fail('no pad under the picture: ' + JSON.stringify(pad));
    }
    await page.tap('#pad button[data-key="5"]');  // ends the pause, then stops the ring
    await until(3, async () => !coloursInRow(await readScreen(page), 1).includes(9),
                'the opening stayed after a tap on 5');
    await sleep(300);
    const start = ringCandidates(await readScreen(page));
    const x = start.length ? Math.min(...start.map((c) => c.x)) : 160;
    const [key, sign] = x > 250 ? ['4', -1] : ['6', 1];
    if (!await steers(page, sign, () => page.tap(`#pad button[data-key="${key}"]`))) {
      fail(`the ring did not move on a tap on ${key}`);
    }
    await saveScreenshot(page, 'page-phone.png',
                         screenshotFile && screenshotFile.replace(/(\.[^.]*)?$/, '-touch$1'));
    await page.tap('#pad button[data-key="Escape"]');
    await pageSays(page, 'Game over.', false);
  });

  // Each file of the page failing to arrive, or arriving cut short, is one line on the page
  // in place of "Loading…".
  const how = {missing: 'not found', cut: 'cut short', reset: 'its connection reset'};
  for (const [file, answer] of [['page.js', 'missing'], ['ringhunt.js', 'missing'],
    ['ringhunt.js', 'cut'], ['ringhunt.wasm', 'missing'], ['ringhunt.wasm', 'cut'],
    ['ringhunt.wasm', 'reset']]) {
    await withPage('site', {viewport: {width: 640, height: 480}}, async (page) => {
      step(`${file} ${how[answer]}: the page says so`);
      await pageSays(page, 'The game could not be loaded: ' + file, true);
      const text = await page.evaluate(() => document.getElementById('message').textContent);
      if (text.includes('\n') || !text.endsWith('Reload to try again.')) {
        fail(`not one line that ends in what to do: ${JSON.stringify(text)}`);
      }
    }, {file, answer});
  }

  await withPage('site', {viewport: {width: 640, height: 480}}, async (page) => {
    step('opened from a file the page says to serve it over HTTP');
    await page.goto('file://' + path.resolve(build, 'site', 'index.html'));
    await pageSays(page, 'The game could not be loaded: ', true);
    const text = await page.evaluate(() => document.getElementById('message').textContent);
    if (text.includes('\n') || !/over HTTP/.test(text)) {
      fail(`not one line that says to serve the page over HTTP: ${JSON.stringify(text)}`);
    }
  }, {});  // a page from a file meets refusals of its own (the manifest, the worker)

  await withPage('fatal', {viewport: {width: 640, height: 480}}, async (page) => {
    step('a fatal error shows its report on the page');
    await pageSays(page, '\nIllegal function call in module RINGHUNT at address fatal_page.cpp:',
                   true);
  });
  console.log(`PASS (${engine})`);
}

main().catch((error) => {
  console.log('FAIL: ' + (error && error.message ? error.message : error));
  process.exit(1);
});
