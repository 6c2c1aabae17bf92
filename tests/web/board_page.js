// The page served by ringhunt-board, in headless Chromium: the Daily game button starts a
// game at the day's start tick; after it, Submit sends the recording under the name typed
// (kept in the browser), the Board panel lists the entry, marked as the player's own and its
// name shown as text; Watch plays it back, and a played-back game offers no Submit.
//   node board_page.js BUILD MODULES BOARD
// BUILD is the web build folder (its site/), MODULES the folder that holds playwright-core,
// BOARD the native ringhunt-board.
'use strict';

const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {chromiumPath, until, opening, gameOver} = require('./page_server');
const {dailyStartTick} = require(path.join(__dirname, '..', '..', 'hosts', 'web', 'page_board.js'));

const [build, modules, boardProgram] = process.argv.slice(2);
const {chromium} = require(path.resolve(modules, 'playwright-core'));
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

const button = (page, name) => page.getByRole('button', {name, exact: true});

async function main() {
  const {board, origin} = await startBoard();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ringhunt-chromium-'));
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), headless: true, chromiumSandbox: !root,
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
    viewport: {width: 1024, height: 800},
  });
  const errors = [];
  try {
    const page = await context.newPage();
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(origin + '/');
    await until(10, () => opening(page), 'the opening did not appear');

    step('Daily game starts a game at the day\'s start tick');
    const tick = dailyStartTick(Math.floor(Date.now() / 86400000));
    await button(page, 'Daily game').click();
    await until(10, () => page.evaluate((wanted) => {
      const first = ringhuntSession.recording[0] || '';
      return first.startsWith('# ringhunt recording, start tick ' + wanted + ',');
    }, tick), 'the daily game\'s recording does not start at tick ' + tick);
    if (!await button(page, 'Submit').isDisabled()) fail('Submit is offered during a game');
    await page.keyboard.press('Shift');
    for (const key of ['6', '8', '4']) {
      await sleep(300);
      await page.keyboard.press(key);
    }
    await page.keyboard.press('Escape');
    await until(5, () => gameOver(page), 'the game did not end on Esc');

    step('Submit sends it under the name typed; the board lists it as the player\'s own');
    const name = '<b>me</b> & co';
    await button(page, 'Board').click();
    await page.fill('#board-name', name);
    await page.dispatchEvent('#board-name', 'change');
    await button(page, 'Submit').click();
    await until(15, () => page.evaluate(() =>
      document.getElementById('board-status').textContent.startsWith('Verified')),
      'the submission was not verified').catch(async (error) => {
      fail(error.message + ': ' + await page.textContent('#board-status'));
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
    if (await page.inputValue('#board-name') !== name) fail('the name was not kept');

    step('Watch plays the entry back, and a played-back game offers no Submit');
    await button(page, 'Board').click();
    await button(page, 'Watch').first().click();
    await until(10, () => page.evaluate((wanted) =>
      (ringhuntSession.recording[0] || '').includes('start tick ' + wanted + ',') &&
      ringhuntSession.recording.length >= 2, tick), 'Watch did not play the game');
    await until(30, () => gameOver(page), 'the playback did not end');
    if (!await button(page, 'Submit').isDisabled()) fail('Submit is offered after a playback');
    if (errors.length) fail('the page reported errors: ' + errors.join('; '));
    console.log('PASS');
  } finally {
    await context.close();
    board.kill('SIGTERM');
    fs.rmSync(profile, {recursive: true, force: true});
    fs.rmSync(scratch, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.log('FAIL: ' + error.message);
  process.exit(1);
});
