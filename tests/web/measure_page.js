// Measures the page in each browser engine (engines.js), as scripts/measure_window.sh
// measures the window: for each engine and each web build folder, in interleaved rounds,
// with no pad and with a pad plugged in (the tests' stand-in for navigator.getGamepads), the
// page is left in its opening pause for a while, then a game is played with a key now and
// then; prints the tick lateness the page counts (in the pause, and over the whole run) and
// the browser's CPU share over the game (all of its processes).
//   node measure_page.js MODULES SECONDS ROUNDS PADS ENGINES BUILD...
// PADS is "both", "no" or "yes"; ENGINES a comma-separated list (chromium,firefox,webkit).
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {serve, until, padStandIn, playMeasured, pageFigures} = require('./page_server');
const engines = require('./engines');

const [modules, secondsText, roundsText, pads, engineList, ...builds] = process.argv.slice(2);
const seconds = Number(secondsText), rounds = Number(roundsText);
const kPadChoices = {both: [false, true], no: [false], yes: [true]};
const kPauseSeconds = 10;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const lateness = (figures) => figures ? `p50 ${figures.latenessMs.p50.toFixed(2)} ms, ` +
    `p99 ${figures.latenessMs.p99.toFixed(2)} ms, max ${figures.latenessMs.max.toFixed(2)} ms, ` +
    `${figures.dropped} of ${figures.ticks} ticks lost` : 'no figures';

async function measure(engine, build, withPad) {
  const server = await serve(path.join(build, 'site'));
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ringhunt-measure-'));
  const browser = await engines.launch(engine, modules, {viewport: {width: 1024, height: 800},
                                                         scratch});
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    // The browser's own pads are read only once one has announced itself, which the
    // stand-in does when it is plugged in.
    if (withPad) await page.evaluate(padStandIn);
    await until(10, async () => !!await pageFigures(page), 'the page did not start');
    if (withPad) await page.evaluate(() => window.testPad.plug());
    await sleep(kPauseSeconds * 1000);
    const pause = await pageFigures(page);
    await page.press('Shift');
    const {wall, cpu, figures: whole} = await playMeasured(page, browser.processes, seconds);
    console.log(`${engine}, ${build}, ${withPad ? 'a pad plugged in' : 'no pad'}, ` +
                `load average ${os.loadavg()[0].toFixed(2)}:\n` +
                `  pause: ${lateness(pause)}\n  whole run: ${lateness(whole)}\n` +
                `  browser CPU in the game: ${(100 * cpu / wall).toFixed(1)}% of one core`);
    await page.close();
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, {recursive: true, force: true});
  }
}

(async () => {
  if (!kPadChoices[pads]) throw new Error(`PADS is both, no or yes, not ${pads}`);
  const chosen = engineList.split(',');
  for (const engine of chosen) {
    if (!engines.kEngines.includes(engine)) throw new Error(`no engine ${engine}`);
  }
  for (let round = 1; round <= rounds; ++round) {
    console.log(`-- round ${round} of ${rounds}`);
    for (const engine of chosen) {
      for (const build of builds) {
        for (const withPad of kPadChoices[pads]) await measure(engine, build, withPad);
      }
    }
  }
})().catch((error) => {
  console.log('FAIL: ' + (error && error.message ? error.message : error));
  process.exit(1);
});
