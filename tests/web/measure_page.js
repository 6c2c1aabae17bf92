// Measures the page in headless Chromium, as scripts/measure_window.sh measures the window:
// for each web build folder, in interleaved rounds, with no pad and with a pad plugged in
// (the tests' stand-in for navigator.getGamepads), the page is left in its opening pause for
// a while, then a game is played with a key now and then; prints the tick lateness the page
// counts (in the pause, and over the whole run) and the browser's CPU share over the game.
//   node measure_page.js MODULES SECONDS ROUNDS BUILD...
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {serve, chromiumPath, until, padStandIn, playMeasured} = require('./page_server');

const [modules, secondsText, roundsText, ...builds] = process.argv.slice(2);
const seconds = Number(secondsText), rounds = Number(roundsText);
const {chromium} = require(path.resolve(modules, 'playwright-core'));
const kPauseSeconds = 10;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const lateness = (figures) => figures ? `p50 ${figures.latenessMs.p50.toFixed(2)} ms, ` +
    `p99 ${figures.latenessMs.p99.toFixed(2)} ms, max ${figures.latenessMs.max.toFixed(2)} ms, ` +
    `${figures.dropped} of ${figures.ticks} ticks lost` : 'no figures';

async function measure(build, withPad) {
  const server = await serve(path.join(build, 'site'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ringhunt-chromium-'));
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), headless: true, chromiumSandbox: !root,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: {width: 1024, height: 800},
  });
  try {
    const page = context.pages()[0] || await context.newPage();
    if (withPad) await page.addInitScript(padStandIn);
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await until(10, () => page.evaluate(() => !!ringhuntPage.figures), 'the page did not start');
    if (withPad) await page.evaluate(() => window.testPad.plug());
    await sleep(kPauseSeconds * 1000);
    const pause = await page.evaluate(() => ringhuntPage.figures);
    await page.keyboard.press('Shift');
    const {wall, cpu, figures: whole} = await playMeasured(page, profile, seconds);
    console.log(`${build}, ${withPad ? 'a pad plugged in' : 'no pad'}:\n` +
                `  pause: ${lateness(pause)}\n  whole run: ${lateness(whole)}\n` +
                `  browser CPU in the game: ${(100 * cpu / wall).toFixed(1)}% of one core`);
  } finally {
    await context.close();
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

(async () => {
  for (let round = 1; round <= rounds; ++round) {
    console.log(`-- round ${round} of ${rounds}`);
    for (const build of builds) {
      for (const withPad of [false, true]) await measure(build, withPad);
    }
  }
})().catch((error) => {
  console.log('FAIL: ' + (error && error.message ? error.message : error));
  process.exit(1);
});
