// The page's tools module in one browser engine, loaded as the page loads it: a recording's
// games as the window's --scores --json gives them, the rank line, and links (both
// directions, a link the window made, and a table of hostile ones), each refused with one
// line.
//   node page_tools.js ENGINE BUILD MODULES SCORES LINKS FIXTURES
// SCORES is the window's `ringhunt --scores --json` over the fixtures, LINKS a JSON object of
// each fixture's `ringhunt-replay --link`, FIXTURES the folder of recordings.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {serve} = require('./page_server');
const engines = require('./engines');

const [engine, build, modules, scoresFile, linksFile, fixtures] = process.argv.slice(2);

function fail(message) {
  throw new Error(message);
}
function step(message) {
  console.log('-- ' + message);
}
const base64Url = (bytes) => Buffer.from(bytes).toString('base64url');

// The window's rows by file name, as the page's summaries give them.
function windowGames() {
  const byFile = {};
  for (const line of fs.readFileSync(scoresFile, 'utf8').split('\n').filter(Boolean)) {
    const row = JSON.parse(line);
    (byFile[path.basename(row.file)] ||= []).push(
        {game: row.game, score: row.score, ticks: row.ticks, start_tick: row.start_tick,
         first_tick: row.first_tick, cut_short: row.cut_short});
  }
  for (const rows of Object.values(byFile)) rows.sort((a, b) => a.game - b.game);
  return byFile;
}

// Hostile links, each with a piece of the line that must refuse it.
function hostileLinks(recording) {
  const deflated = zlib.deflateRawSync(Buffer.from(recording));
  const bomb = (megabytes) => zlib.deflateRawSync(Buffer.alloc(megabytes << 20), {level: 9});
  return [
    {what: 'no fragment', link: 'https://example.org/ringhunt/', says: 'no #r='},
    {what: 'over the length limit', link: '#r=' + 'A'.repeat(40000), says: 'longer than a link'},
    // Made in the page (64 MB of text): none of it beyond the limit reaches the tools.
    {what: 'a link of 64 MB', link: 'huge', says: 'longer than a link'},
    {what: '100 MB of zeros', link: '#r=' + base64Url(bomb(100)), says: 'longer than a link'},
    {what: 'not base64url', link: '#r=ab*d+/', says: 'outside base64url'},
    {what: 'cut off', link: '#r=abcde', says: 'cut off'},
    {what: 'damaged deflate', link: '#r=' + base64Url(deflated.subarray(0, deflated.length >> 1)),
     says: 'does not inflate'},
    {what: 'not deflate', link: '#r=AAAA', says: 'does not inflate'},
    {what: 'a deflate bomb of 24 MB', link: '#r=' + base64Url(bomb(24)), says: 'larger than 8 MB'},
    // The engines refuse it as they refuse damaged data, and say nothing to tell them apart.
    {what: 'trailing garbage',
     link: '#r=' + base64Url(Buffer.concat([deflated, Buffer.from('trailing garbage')])),
     says: 'does not inflate'},
  ];
}

async function main() {
  const names = fs.readdirSync(fixtures).filter((name) => name.endsWith('.script')).sort();
  const recordings = Object.fromEntries(
      names.map((name) => [name, fs.readFileSync(path.join(fixtures, name), 'utf8')]));
  const nativeLinks = JSON.parse(fs.readFileSync(linksFile, 'utf8'));
  const server = await serve(path.join(build, 'site'));
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ringhunt-page-tools-'));
  let browser = null;
  try {
    browser = await engines.launch(engine, modules, {viewport: {width: 800, height: 600}, scratch});
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    const hostile = hostileLinks(recordings[names[0]]);
    const got = await page.evaluate(async ({recordings, nativeLinks, hostile}) => {
      const {loadTools} = await import('/page_tools.js');
      const tools = await loadTools();
      const again = await loadTools();
      const out = {sameTools: tools === again, summaries: {}, roundTrips: {}, nativeRead: {},
                   pageLinks: {}, hostile: [], ranks: []};
      for (const [name, text] of Object.entries(recordings)) {
        out.summaries[name] = tools.summarize(text);
        const made = await tools.linkOfRecording(text);
        out.pageLinks[name] = made.fragment || made.error;
        const read = made.fragment ? await tools.recordingOfLink(made.fragment) : made;
        out.roundTrips[name] = read.recording === text ? 'same' : read.error || 'differs';
        const native = await tools.recordingOfLink('https://example.org/#' + nativeLinks[name].slice(1));
        out.nativeRead[name] = native.recording === text ? 'same' : native.error || 'differs';
      }
      out.notScript = tools.summarize('0 6\nnonsense here\n');
      for (const {link} of hostile) {
        const pasted = link === 'huge' ? 'https://example.org/#r=' + 'A'.repeat(64 << 20) : link;
        out.hostile.push(await tools.recordingOfLink(pasted));
      }
      // Text deflate cannot shrink: a long run of unrelated numbers.
      let wide = '';
      for (let i = 0; wide.length < 200000; ++i) wide += (Math.imul(i, 2654435761) >>> 7) + ' 6\n';
      out.tooLong = await tools.linkOfRecording(wide);
      for (const [rank, games] of [[1, 1], [3, 57], [22, 100], [113, 200], [101, 101]]) {
        out.ranks.push(tools.rankMessage(rank, games));
      }
      out.ranks.push(tools.rankLine(1, 1, 1), tools.rankLine(92, 3, 57));
      return out;
    }, {recordings, nativeLinks, hostile});

    step('the module loads once and summarises as the window lists');
    if (!got.sameTools) fail('loadTools made a second module');
    const want = windowGames();
    for (const name of names) {
      const summary = got.summaries[name];
      if (summary.error) fail(`${name}: ${summary.error}`);
      // Field by field: an engine's driver may hand an object's keys back in another order.
      const fields = ['game', 'score', 'ticks', 'start_tick', 'first_tick', 'cut_short'];
      const same = (a, b) => a.length === b.length &&
          a.every((game, i) => fields.every((field) => game[field] === b[i][field]));
      if (!same(summary.games, want[name] || [])) {
        fail(`${name}: the page gives ${JSON.stringify(summary.games)}, the window ` +
             JSON.stringify(want[name]));
      }
    }
    if (!got.notScript.error || /\n/.test(got.notScript.error)) {
      fail('a text that is no script is summarised: ' + JSON.stringify(got.notScript));
    }

    step('links made in the page read back, and read as raw deflate; the window\'s read here');
    for (const name of names) {
      if (got.roundTrips[name] !== 'same') fail(`${name}: the page's own link: ${got.roundTrips[name]}`);
      if (got.nativeRead[name] !== 'same') fail(`${name}: the window's link: ${got.nativeRead[name]}`);
      const fragment = got.pageLinks[name];
      if (!/^#r=[A-Za-z0-9_-]+$/.test(fragment)) fail(`${name}: the page made ${fragment}`);
      const inflated = zlib.inflateRawSync(Buffer.from(fragment.slice(3), 'base64url')).toString();
      if (inflated !== recordings[name]) fail(`${name}: the page's link inflates to other bytes`);
    }
    if (!got.tooLong.error || !got.tooLong.error.includes('share the file')) {
      fail('a recording too long for a link: ' + JSON.stringify(got.tooLong).slice(0, 200));
    }

    step('hostile links are refused with one line each');
    hostile.forEach(({what, says}, i) => {
      const answer = got.hostile[i];
      if (!answer.error || !answer.error.includes(says) || /\n/.test(answer.error)) {
        fail(`${what}: ${JSON.stringify(answer).slice(0, 200)} (wanted "${says}")`);
      }
    });

    step('the rank line is the window\'s');
    const ranks = ['Your best game yet', '3rd of your 57 games', '22nd of your 100 games',
                   '113th of your 200 games', '101st of your 101 games',
                   '1 point: Your best game yet', '92 points: 3rd of your 57 games'];
    if (JSON.stringify(got.ranks) !== JSON.stringify(ranks)) fail('ranks: ' + got.ranks.join(', '));
    console.log('PASS: the page\'s tools in ' + engine);
  } finally {
    if (browser) await browser.close();
    server.close();
    fs.rmSync(scratch, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.log('FAIL: ' + error.message);
  process.exit(1);
});
