// The page served by ringhunt-board, in one browser engine: the Daily game button starts a
// game at the day's start tick; after it, Submit sends the recording under the name typed
// (kept in the browser), the Board panel lists the entry, marked as the player's own and its
// name shown as text; Watch plays it back, and a played-back game offers no Submit.
//   node board_page.js ENGINE BUILD MODULES BOARD
// ENGINE is chromium, firefox or webkit (engines.js), BUILD the web build folder (its site/),
// MODULES the folder that holds the engines' drivers, BOARD the native ringhunt-board.
'use strict';

const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {until, opening, gameOver} = require('./page_server');
const {pageModule} = require('./page_module');
const engines = require('./engines');

const [engine, build, modules, boardProgram] = process.argv.slice(2);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ringhunt-board-page-'));

function fail(message) {
  throw new Error(message);
}
function step(message) {
  console.log('-- ' + message);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The board on a port of its own, its address read from the line it prints.
function startBoard() {
  const board = spawn(boardProgram, ['--site', path.join(build, 'site'), '--db',
                                     path.join(scratch, 'board.sqlite'), '--listen',
                                     '127.0.0.1:0'], {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    let text = '';
    board.stdout.on('data', (chunk) => {
      text += chunk;
      const found = /serving (http:\/\/[^/]+)\//.exec(text);
      if (found) resolve({board, origin: found[1]});
    });
    board.on('exit', (code) => reject(new Error('the board stopped: ' + code)));
  });
}

// The page's controls, from their module (the page defines no global).
const recordingSoFar = (page) =>
  page.evaluate(async () => (await import('/page_controls.js')).session.recording.slice());
const disabled = (page, id) => page.evaluate((which) => document.getElementById(which).disabled, id);
const text = (page, id) => page.evaluate((which) => document.getElementById(which).textContent, id);

async function main() {
  const {dailyStartTick} =
      await pageModule(path.join(__dirname, '..', '..', 'hosts', 'web', 'page_board.js'));
  const {board, origin} = await startBoard();
  let browser = null;
  try {
    browser = await engines.launch(engine, modules, {viewport: {width: 1024, height: 800}, scratch});
    const page = await browser.newPage();
    await page.goto(origin + '/');
    await until(10, () => opening(page), 'the opening did not appear');

    step('Daily game starts a game at the day\'s start tick');
    const tick = dailyStartTick(Math.floor(Date.now() / 86400000));
    await page.click('#daily-game');
    await until(10, async () => ((await recordingSoFar(page))[0] || '')
        .startsWith('# ringhunt recording, start tick ' + tick + ','),
        'the daily game\'s recording does not start at tick ' + tick);
    if (!await disabled(page, 'submit-game')) fail('Submit is offered during a game');
    await page.focus('#stage');
    await page.press('Shift');
    for (const key of ['6', '8', '4']) {
      await sleep(300);
      await page.press(key);
    }
    await page.press('Escape');
    await until(5, () => gameOver(page), 'the game did not end on Esc');

    step('Submit sends it under the name typed; the board lists it as the player\'s own');
    const name = '<b>me</b> & co';
    await page.click('#board-button');
    await page.evaluate((typed) => {
      const input = document.getElementById('board-name');
      input.value = typed;
      input.dispatchEvent(new Event('change'));
    }, name);
    await page.click('#submit-game');
    await until(15, async () => (await text(page, 'board-status')).startsWith('Verified'),
        'the submission was not verified').catch(async (error) => {
      fail(error.message + ': ' + await text(page, 'board-status'));
    });
    await until(5, () => page.evaluate(() => document.querySelectorAll('#board li').length === 2),
        'the entry is not in both lists');
    const shown = await page.evaluate(() => Array.from(document.querySelectorAll('#board li'))
        .map((item) => ({own: item.className, html: item.querySelector('span').innerHTML})));
    if (shown.length !== 2) fail('the entry is not in both lists: ' + JSON.stringify(shown));
    for (const entry of shown) {
      if (entry.own !== 'own') fail('the player\'s entry is not marked');
      if (!entry.html.includes('&lt;b&gt;me&lt;/b&gt; &amp; co')) fail('a name as markup: ' + entry.html);
    }

    step('the name is kept in the browser');
    await page.reload();
    await until(10, () => opening(page), 'the opening did not appear again');
    const kept = await page.evaluate(() => document.getElementById('board-name').value);
    if (kept !== name) fail('the name was not kept: ' + JSON.stringify(kept));

    step('Watch plays the entry back, and a played-back game offers no Submit');
    await page.click('#board-button');
    await until(10, () => page.evaluate(() => !!document.querySelector('#board li button')),
        'the board lists no entry to watch');
    await page.click('#board li button');
    await until(10, async () => {
      const recording = await recordingSoFar(page);
      return (recording[0] || '').includes('start tick ' + tick + ',') && recording.length >= 2;
    }, 'Watch did not play the game');
    await until(30, () => gameOver(page), 'the playback did not end');
    if (!await disabled(page, 'submit-game')) fail('Submit is offered after a playback');
    await page.close();
    if (browser.errors.length) fail('the page reported errors: ' + browser.errors.join('; '));
    console.log('PASS');
  } finally {
    if (browser) await browser.close();
    board.kill('SIGTERM');
    fs.rmSync(scratch, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.log('FAIL: ' + error.message);
  process.exit(1);
});
