// The games the page keeps, in one browser engine: a game played with keys is kept as Save
// recording gives it and listed in Best games with the score the game showed; a record a
// crashed tab left open is closed as cut short by the next load, never while a live tab holds
// it; the keep rule with ?keep=2 removes exactly the records it says, never a best game nor
// an unreadable one, and the table's order and figures are ringhunt --scores's for the same
// files; hostile links are one line and a fresh game; and a link made by Copy link holds the
// recording, while one made by ringhunt-replay --link is watched on the page (its picture
// then held to the replay tool's by kept_games_test.sh); Watch on a row shows that game.
//   node kept_games.js ENGINE BUILD MODULES NATIVE OUT [--measure RECORDS]
// ENGINE is chromium, firefox or webkit (engines.js), BUILD the web build folder (its site/),
// MODULES the folder that holds the engines' drivers, NATIVE the native build (ringhunt,
// ringhunt-replay), OUT a folder for the page's recording and its link (in OUT/ENGINE), which
// kept_games_test.sh then watches in the window. --measure RECORDS only times the panel's
// listing of that many kept records, the first time (each replayed) and again (cached).
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {until, opening, gameOver} = require('./page_server');
const engines = require('./engines');

const [engine, build, modules, native, out, ...options] = process.argv.slice(2);
const measured = options[0] === '--measure' ? Number(options[1]) : 0;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), `ringhunt-kept-${engine}-`));

function fail(message) {
  throw new Error(message);
}
function step(message) {
  console.log('-- ' + message);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What the page keeps, read through its own database.
const records = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const opened = indexedDB.open('ringhunt-games', 1);
  opened.onerror = () => reject(opened.error);
  opened.onsuccess = () => {
    const all = opened.result.transaction('records').objectStore('records').getAll();
    all.onsuccess = () => {
      opened.result.close();
      resolve(all.result.sort((a, b) => (a.name < b.name ? -1 : 1)));
    };
  };
}));
// Puts `seeds` in the page's database as an earlier visit would have left them.
const seed = (page, seeds) => page.evaluate((list) => new Promise((resolve, reject) => {
  const opened = indexedDB.open('ringhunt-games', 1);
  opened.onupgradeneeded = () => {
    opened.result.createObjectStore('records', {keyPath: 'name'});
    opened.result.createObjectStore('summaries', {keyPath: 'name'});
  };
  opened.onerror = () => reject(opened.error);
  opened.onsuccess = () => {
    const transaction = opened.result.transaction('records', 'readwrite');
    list.forEach((record) => transaction.objectStore('records').put(record));
    transaction.oncomplete = () => {
      opened.result.close();
      resolve();
    };
  };
}), seeds);
// Forgets what earlier steps kept (no tab of the page may have the database open).
const forget = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const deleted = indexedDB.deleteDatabase('ringhunt-games');
  deleted.onsuccess = () => resolve();
  deleted.onerror = deleted.onblocked = () => reject(new Error('the database is held open'));
}));
const controls = (page, what) => page.evaluate(async (field) => {
  const {session} = await import('/page_controls.js');
  return session[field].slice();
}, what);
const textOf = (page, id) => page.evaluate((which) => document.getElementById(which).textContent, id);
const watching = (page) => page.evaluate(() => document.body.classList.contains('watching'));
const shown = (page, id) => page.evaluate((which) => !document.getElementById(which).hidden, id);
// The Best games panel's rows: name, game, rank, score, ticks, when (seconds) and length.
const panelRows = (page) => page.evaluate(() =>
  Array.from(document.querySelectorAll('#games-rows tr')).map((row) => ({
    name: row.dataset.name, game: Number(row.dataset.game), ticks: Number(row.dataset.ticks),
    when: Number(row.dataset.when), rank: Number(row.cells[0].textContent),
    score: Number(row.cells[1].textContent), length: row.cells[3].textContent,
  })));
async function openPanel(page, rows) {
  if (await shown(page, 'games')) await page.click('#games-close');
  await until(10, () => shown(page, 'games-button'), 'the page offers no Best games');
  await page.click('#games-button');
  await until(20, async () => (await textOf(page, 'games-status')) === '' &&
                              (await panelRows(page)).length === rows,
              `the panel does not list ${rows} games`).catch(async (error) => {
    fail(error.message + ': ' + await textOf(page, 'games-status') + ' ' +
         JSON.stringify(await panelRows(page)));
  });
  return panelRows(page);
}

// A new game at `tick`, as the day's game starts one.
const gameAt = (page, tick) => page.evaluate(async (start) => {
  const {session} = await import('/page_controls.js');
  session.ask({startTick: start, bytes: new TextEncoder().encode(String(start))});
}, tick);

// The pause after the opening ended with Shift, then `key` pressed in the game.
async function startPlaying(page, key) {
  await page.focus('#stage');
  await page.press('Shift');
  await sleep(300);
  await page.press(key);
}

function lengthOf(ticks) {
  const seconds = Math.floor(ticks * 65536 / 1193182);
  return Math.floor(seconds / 60) + ':' + String(seconds % 60).padStart(2, '0');
}

// A recording at start tick `tick`: the ring set going with `key`, "n" after the death.
const seedText = (tick, key, death) =>
  `# ringhunt recording, start tick ${tick}, version 1.0.0\n3 mod\n6 ${key}\n${death + 60} n\n`;
const kDay = 86400;

// A game played with keys at a start tick where standing still scores: kept as Save
// recording gives it, its rank said after it, listed with the score its last frame had.
async function playedGame(origin, browser) {
  step('a game played with keys is kept and listed with the score the game showed');
  const page = await browser.newPage();
  await page.goto(origin + '/?trace');
  await until(10, () => opening(page), 'the opening did not appear');
  await gameAt(page, 505);
  await until(5, async () => ((await controls(page, 'recording'))[0] || '').includes('start tick 505,'),
              'the game at tick 505 did not start');
  await startPlaying(page, '5');
  await until(40, () => shown(page, 'rank'), 'no rank line after the game');
  const died = (await controls(page, 'trace')).filter((line) => / D [0-9a-f]+$/.test(line));
  if (died.length !== 1) fail('the trace has no death: ' + died.join('; '));
  const score = Number(died[0].split(' ')[6]);
  const rank = await textOf(page, 'rank');
  const points = score === 1 ? '1 point' : score + ' points';
  if (rank !== points + ': Your best game yet') fail('the rank line says ' + rank);
  await page.press('n');
  await until(10, () => gameOver(page), 'the program did not end on n');
  const saved = (await page.download(() => page.click('#save-recording'))).bytes.toString();
  await until(5, async () => (await records(page)).every((record) => record.closed),
              'the record was not closed at the end');
  const kept = await records(page);
  if (kept.length !== 1 || kept[0].text !== saved) {
    fail('the record is not what Save recording gives: ' + JSON.stringify(kept) + ' ' + saved);
  }
  if (!/^\d{8}T\d{6}Z\.script$/.test(kept[0].name)) fail('the record is named ' + kept[0].name);
  const rows = await openPanel(page, 1);
  if (rows[0].score !== score || rows[0].rank !== 1) fail('the panel shows ' + JSON.stringify(rows));
  return {page, saved, score};
}

// Copy link's link holds the recording whole; the window's link plays it on the page.
async function links(origin, page, saved) {
  step('Copy link after the game shows a link of the page that holds the recording');
  await page.click('#copy-link');
  await until(10, async () => (await page.evaluate(() => document.getElementById('link-text').value)) !== '',
              'Copy link shows no link').catch(async (error) => fail(error.message + ': ' + await textOf(page, 'link-note')));
  const link = await page.evaluate(() => document.getElementById('link-text').value);
  const at = link.indexOf('#r=');
  if (at < 0 || link.slice(0, at) !== origin + '/') fail('the link is ' + link);
  const fragment = link.slice(at);
  if (!/^#r=[A-Za-z0-9_-]+$/.test(fragment)) fail('the fragment is not base64url: ' + fragment);
  const inflated = zlib.inflateRawSync(Buffer.from(fragment.slice(3), 'base64url')).toString();
  if (inflated !== saved) fail('the link holds another recording: ' + inflated);

  step('a link made by ringhunt-replay --link is watched on the page');
  const file = path.join(scratch, 'page-recording.txt');
  fs.writeFileSync(file, saved);
  const nativeLink = execFileSync(path.join(native, 'ringhunt-replay'), ['--link', file]).toString().trim();
  await page.goto(origin + '/?nokeep' + nativeLink);
  await until(10, () => watching(page), 'the page did not watch the linked recording');
  await page.press('Space');
  await until(5, async () => /paused/.test(await textOf(page, 'viewer-status')),
              'the viewer did not pause');
  const tick = Number(/^tick (\d+) /.exec(await textOf(page, 'viewer-status'))[1]);
  const picture = await page.download(() => page.click('#screenshot'));
  if (out) {
    // kept_games_test.sh holds the picture to the replay tool's at that tick.
    const folder = path.join(out, engine);
    fs.mkdirSync(folder, {recursive: true});
    fs.writeFileSync(path.join(folder, 'page-recording.txt'), saved);
    fs.writeFileSync(path.join(folder, 'page-link.txt'), link + '\n');
    fs.copyFileSync(picture.file, path.join(folder, 'viewer.png'));
    fs.writeFileSync(path.join(folder, 'viewer-tick.txt'), tick + '\n');
  }
  await page.press('Escape');
  await until(10, async () => !await watching(page), 'Esc did not leave the viewer');
}

// A live tab's record stays open while it lives; once its tab crashed, the next load closes
// it at the last tick it wrote. Chromium alone can crash a tab; every engine closes a record
// an earlier visit left open.
async function crashedTab(origin, browser) {
  step('a record no tab holds is closed by the next load as cut short, and listed');
  const page = await browser.newPage();
  await page.goto(origin + '/?nokeep');
  await until(10, () => opening(page), 'the opening did not appear');
  const left = {name: '20240101T000000Z.script', start: Date.UTC(2024, 0, 1) / 1000,
                text: '# ringhunt recording, start tick 742, version 1.0.0\n3 mod\n6 5\n',
                closing: '# cut short at tick 120\n', closed: false, revision: 3};
  await forget(page);
  await seed(page, [left]);
  await page.goto(origin + '/');
  await until(10, async () => (await records(page))[0].closed, 'the open record was not closed');
  const closed = (await records(page))[0];
  if (closed.text !== left.text + left.closing) fail('closed as ' + JSON.stringify(closed.text));
  const rows = await openPanel(page, 1);
  if (!/\(cut short\)$/.test(rows[0].length)) fail('not listed as cut short: ' + rows[0].length);
  if (browser.engine !== 'chromium') return page;

  step('a tab killed mid-game leaves its record open until then, closed by the next load');
  const doomed = await browser.newPage();
  await doomed.goto(origin + '/');
  await until(10, () => opening(doomed), 'the opening did not appear');
  await startPlaying(doomed, '6');
  await sleep(2500);
  const before = (await records(page)).find((record) => record.name !== left.name);
  if (!before || before.closed || !/^# cut short at tick \d+\n$/.test(before.closing)) {
    fail('the live record is not being written: ' + JSON.stringify(before));
  }
  await page.reload();
  await until(10, () => opening(page), 'the opening did not appear again');
  await sleep(1500);
  const meanwhile = (await records(page)).find((record) => record.name === before.name);
  if (meanwhile.closed) fail('a record a live tab holds was closed');
  const session = await doomed.cdp();
  session.send('Page.crash').catch(() => {});  // no answer comes: the tab is gone
  await sleep(1000);
  await page.reload();
  await until(10, async () => (await records(page)).every((record) => record.closed),
              'the killed tab\'s record was not closed');
  const after = (await records(page)).find((record) => record.name === before.name);
  const tick = (text) => Number(/# cut short at tick (\d+)\n$/.exec(text)[1]);
  if (!after.text.startsWith(before.text) || tick(after.text) < tick(before.closing)) {
    fail('the killed tab\'s record closed as ' + JSON.stringify(after.text));
  }
  return page;
}

// The keep rule with ?keep=2 once the visit's game ends: the best two games' records and the
// latest two records stay, and the unreadable one; the table is --scores's.
async function keepRule(origin, browser) {
  step('?keep=2 removes exactly the records outside the best two games and latest two');
  const page = await browser.newPage();
  await page.goto(origin + '/?nokeep');
  await until(10, () => opening(page), 'the opening did not appear');
  const now = Math.floor(Date.now() / 1000);
  const made = (name, daysAgo, text) => ({
    name, start: now - daysAgo * kDay, text, closing: '', closed: true, revision: 1,
  });
  const stamp = (seconds) => new Date(seconds * 1000).toISOString().replace(/[-:]|\.\d+/g, '');
  const seeds = [
    made('best', 9, seedText(742, 5, 245)),     // 4 points, the oldest
    made('second', 8, seedText(954, 8, 254)),   // 3 points
    made('dropped', 7, seedText(848, 8, 265)),  // 1 point: neither best nor latest
    made('junk', 6, 'not a recording\n'),
    made('latest', 2, seedText(901, 8, 215)),   // 0 points, the latest but the visit's
  ].map((record) => ({...record, label: record.name,
                      name: stamp(record.start) + '.script'}));
  const byLabel = Object.fromEntries(seeds.map((record) => [record.label, record.name]));
  await forget(page);
  await seed(page, seeds.map(({label, ...record}) => record));
  await page.goto(origin + '/?keep=2');
  await until(10, () => opening(page), 'the opening did not appear');
  await startPlaying(page, '6');
  await sleep(300);
  await page.press('Escape');
  await until(10, () => gameOver(page), 'the game did not end on Esc');
  const expected = [byLabel.best, byLabel.second, byLabel.junk, byLabel.latest].sort();
  await until(20, async () => (await records(page)).length === expected.length + 1,
              'the keep rule did not run').catch(async (error) => {
    fail(error.message + ': ' + (await records(page)).map((record) => record.name).join(' '));
  });
  const left = (await records(page)).map((record) => record.name);
  const visit = left.filter((name) => !seeds.some((record) => record.name === name));
  if (visit.length !== 1 || left.filter((name) => name !== visit[0]).join() !== expected.join()) {
    fail('the keep rule left ' + left.join(' ') + ', expected ' + expected.join(' ') + ' and the visit\'s');
  }

  step('the panel lists them as ringhunt --scores lists the same files, the junk as unreadable');
  const games = path.join(scratch, 'data', 'ringhunt', 'games');
  fs.mkdirSync(games, {recursive: true});
  for (const record of await records(page)) fs.writeFileSync(path.join(games, record.name), record.text);
  const table = execFileSync(path.join(native, 'ringhunt'), ['--scores', '--json'], {
    env: {...process.env, XDG_DATA_HOME: path.join(scratch, 'data')},
    stdio: ['ignore', 'pipe', 'ignore'],
  }).toString().trim().split('\n').map((line) => JSON.parse(line));
  const rows = await openPanel(page, table.length);
  const want = table.map((row) => ({
    name: path.basename(row.file), game: row.game, ticks: row.ticks,
    when: Date.parse(row.when) / 1000, rank: row.rank, score: row.score,
    length: lengthOf(row.ticks) + (row.cut_short ? ' (cut short)' : ''),
  }));
  // WebDriver hands objects back with their keys in another order.
  const canon = (list) => JSON.stringify(list.map((row) =>
    [row.name, row.game, row.rank, row.score, row.ticks, row.when, row.length]));
  if (canon(rows) !== canon(want)) {
    fail('the panel lists ' + JSON.stringify(rows) + ', --scores ' + JSON.stringify(want));
  }
  step('Watch on a row shows that game from its first frame');
  await page.click('#games-rows tr:first-child button');
  await until(10, () => watching(page), 'Watch did not open the viewer');
  await page.press('Space');
  await until(5, async () => /paused/.test(await textOf(page, 'viewer-status')),
              'the viewer did not pause');
  const from = Number(/^tick (\d+) /.exec(await textOf(page, 'viewer-status'))[1]);
  const firstTick = table[0].first_tick;
  if (from < firstTick || from > firstTick + 40) {
    fail(`Watch showed the best game from tick ${from}, its first frame is at ${firstTick}`);
  }
  await page.press('Escape');
  await until(10, async () => !await watching(page), 'Esc did not leave the viewer');
  const unreadable = await page.evaluate(() =>
    Array.from(document.querySelectorAll('#games-unreadable li')).map((item) => item.dataset.name));
  if (unreadable.join() !== byLabel.junk) fail('listed as unreadable: ' + unreadable.join());
  return page;
}

// Hostile links: each is one line on the page, and a fresh game goes on as without it.
async function hostileLinks(origin, page) {
  step('a hostile link is one line on the page and a fresh game');
  const base64url = (bytes) => Buffer.from(bytes).toString('base64url');
  const good = base64url(zlib.deflateRawSync(Buffer.from(seedText(742, 5, 245))));
  const cases = [
    ['huge', 'A'.repeat(40000)],
    ['not base64url', 'ab+c/d=='],
    ['deflate bomb', base64url(zlib.deflateRawSync(Buffer.alloc(20 << 20), {level: 9}))],
    ['damaged', good.slice(0, 10) + (good[10] === 'A' ? 'B' : 'A') + good.slice(11)],
    ['cut off', good.slice(0, good.length >> 1)],
    ['no recording inside', base64url(zlib.deflateRawSync(Buffer.from('\u0000\u0001binary')))],
    ['empty', ''],
  ];
  for (const [what, body] of cases) {
    await page.goto('about:blank');
    await page.goto(origin + '/?nokeep#r=' + body);
    await until(15, async () => (await textOf(page, 'notice')) !== '',
                `the ${what} link said nothing`);
    const notice = await textOf(page, 'notice');
    if (notice.includes('\n') || !notice.startsWith('ringhunt: the link holds no game')) {
      fail(`the ${what} link said ${JSON.stringify(notice)}`);
    }
    await until(10, () => opening(page), `no fresh game after the ${what} link`);
    if (await watching(page)) fail(`the ${what} link is watched`);
  }
}

// A recording too long for a link: Copy link says so and Save gives the file.
async function longRecording(origin, page) {
  step('a recording too long for a link is offered as a file');
  let state = 7, tick = 10;
  const random = (n) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % n;
  };
  const lines = ['# ringhunt recording, start tick 742, version 1.0.0', '3 mod'];
  for (let i = 0; i < 20000; ++i) lines.push((tick += 1 + random(8)) + ' ' + '24685'[random(5)]);
  const text = lines.join('\n') + '\n';
  await page.goto(origin + '/?nokeep');
  await forget(page);
  await seed(page, [{name: '20250101T000000Z.script', start: Date.UTC(2025, 0, 1) / 1000, text,
                     closing: '', closed: true, revision: 1}]);
  // The page offers the panel for what it finds at its load: load it again over the seed.
  await page.goto(origin + '/?nokeep');
  await openPanel(page, 1);
  await page.click('#games-rows button:nth-of-type(2)');
  await until(10, async () => (await textOf(page, 'link-note')).includes('more than a link carries'),
              'Copy link did not say the recording is too long').catch(async (error) => {
    fail(error.message + ': ' + await textOf(page, 'link-note'));
  });
  if (!await shown(page, 'link-save')) fail('no Save beside the refusal');
  const file = await page.download(() => page.click('#link-save'));
  if (file.bytes.toString() !== text) fail('Save gave another file: ' + file.name);
}

// Storage the browser refuses is one line on the page, and the game goes on. (Only the
// Playwright engines can change the page before its scripts run.)
async function storageRefused(origin, browser) {
  if (browser.engine === 'webkit') return;
  step('storage the browser refuses is one line, and the game goes on');
  const tab = await browser.newPage();
  await tab.page.addInitScript(() => {
    IDBFactory.prototype.open = () => { throw new DOMException('refused here', 'SecurityError'); };
  });
  await tab.goto(origin + '/');
  await until(10, () => opening(tab), 'the opening did not appear');
  await startPlaying(tab, '6');
  await until(5, () => shown(tab, 'kept-note'), 'the refusal was not told');
  const note = await textOf(tab, 'kept-note');
  if (!/^ringhunt: games are not kept in this browser \(.*refused here.*\); the game goes on/.test(note)) {
    fail('the refusal said ' + JSON.stringify(note));
  }
  await sleep(500);
  if (await opening(tab) || await gameOver(tab)) fail('the game did not go on');
  await tab.close();
}

// The panel's listing of `count` records: the first time, when each record is replayed, and
// again from the cached summaries.
async function measureListing(origin, browser, count) {
  const page = await browser.newPage();
  await page.goto(origin + '/?nokeep');
  await until(10, () => opening(page), 'the opening did not appear');
  const texts = [seedText(742, 5, 245), seedText(954, 8, 254), seedText(848, 8, 265),
                 seedText(901, 8, 215)];
  const start = Math.floor(Date.now() / 1000) - count;
  const seeds = [];
  for (let i = 0; i < count; ++i) {
    const when = start + i;
    seeds.push({name: new Date(when * 1000).toISOString().replace(/[-:]|\.\d+/g, '') + '.script',
                start: when, text: texts[i % texts.length], closing: '', closed: true, revision: 1});
  }
  await forget(page);
  await seed(page, seeds);
  for (const what of ['replayed', 'cached']) {
    // Timed in the page, from the click to the last row shown.
    const ms = await page.evaluate((rows) => new Promise((resolve) => {
      const panel = document.getElementById('games');
      if (!panel.hidden) document.getElementById('games-close').click();
      const began = performance.now();
      document.getElementById('games-button').click();
      (function check() {
        if (document.getElementById('games-status').textContent === '' &&
            document.querySelectorAll('#games-rows tr').length === rows) {
          resolve(performance.now() - began);
        } else {
          setTimeout(check, 1);
        }
      })();
    }), count);
    console.log(`${count} records listed (${what}): ${Math.round(ms)} ms`);
  }
  await page.close();
}

async function main() {
  const options = {viewport: {width: 1024, height: 700}, scratch};
  await engines.withSite(engine, modules, path.join(build, 'site'), options, async ({origin, browser}) => {
    if (measured) {
      await measureListing(origin, browser, measured);
      return;
    }
    const {page, saved} = await playedGame(origin, browser);
    await links(origin, page, saved);
    await page.close();
    // WebDriver drives one window: its pages are the same window, one after another.
    const seeded = await crashedTab(origin, browser);
    await seeded.goto('about:blank');
    const kept = await keepRule(origin, browser);
    await hostileLinks(origin, kept);
    await longRecording(origin, kept);
    await kept.close();
    await storageRefused(origin, browser);
    const errors = browser.errors.filter((error) => !/Page crashed|Target crashed/.test(error));
    if (errors.length) fail('the page reported errors: ' + errors.join('; '));
    console.log('PASS');
  });
}

engines.runTest(main);
