// The page's tools module in one browser engine, loaded as the page loads it: a recording's
// games and the table of kept games (rows, ranks, when) as the window's --scores --json
// gives them, hostile records in that table, a new record's name, the rank line, and links
// (both directions, a link the window made, and a table of hostile ones), each refused with
// one line.
//   node page_tools.js ENGINE BUILD MODULES SCORES LINKS FIXTURES
// SCORES is the window's `ringhunt --scores --json` over the fixtures, LINKS a JSON object of
// each fixture's `ringhunt-replay --link`, FIXTURES the folder of recordings.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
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

// The window's table: each row's file, game, rank and figures, `when` in seconds.
function windowRows() {
  return fs.readFileSync(scoresFile, 'utf8').split('\n').filter(Boolean).map((line) => {
    const row = JSON.parse(line);
    return [path.basename(row.file), row.game, row.rank, row.score, row.ticks, row.first_tick,
            row.cut_short, Date.parse(row.when) / 1000];
  });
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
  // The window dates a file it did not name by its change time, in whole seconds.
  const starts = Object.fromEntries(names.map((name) =>
    [name, Math.floor(fs.statSync(path.join(fixtures, name)).mtimeMs / 1000)]));
  const nativeLinks = JSON.parse(fs.readFileSync(linksFile, 'utf8'));
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ringhunt-page-tools-'));
  const options = {viewport: {width: 800, height: 600}, scratch};
  await engines.withSite(engine, modules, path.join(build, 'site'), options, async ({origin, browser}) => {
    const page = await browser.newPage();
    await page.goto(origin + '/');
    const hostile = hostileLinks(recordings[names[0]]);
    const got = await page.evaluate(async ({recordings, starts, nativeLinks, hostile}) => {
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
      const records = Object.keys(recordings).map((name) => ({name, start: starts[name]}));
      const summaries = new Map(records.map(({name}) => [name, out.summaries[name]]));
      const plain = ({record, ...row}) => row;
      out.rows = tools.keptTable(records, summaries, 100).rows.map(plain);

      // Records a damaged or hostile store may hold, beside one good one (the first golden).
      const good = out.summaries[Object.keys(recordings)[0]];
      const weird = [
        ['lone \ud800 surrogate', 5.5, good], ['no start', NaN, good], [7, 10, good],
        ['start with spaces', '12 games 1 2 3 0', good], ['null game', 20, {games: [null]}],
        ['games not a list', 20, {games: 'x'}], ['error not text', 30, {error: {toString: 1}}],
        ['error', 30, {error: 'line 1: \u00e9\n"x"'}], ['no summary', 30, undefined],
        ['ticks too large', 40, {games: [{first_tick: 5, ticks: 1e21, score: 1, cut_short: false}]}],
        ['ok', 100, good], ['older', 50, good], ['oldest', 45, good],
      ].map(([name, start, summary]) => ({name, start, summary}));
      const table = tools.keptTable(weird, new Map(weird.map((r) => [r.name, r.summary])), 1);
      out.weird = {rows: table.rows.map((row) => row.name),
                   // As JSON: a lone surrogate crosses the driver unchanged.
                   unreadable: table.unreadable.map(({record, why}) =>
                     [JSON.stringify(record.name), why]),
                   removed: table.removed};
      out.names = [tools.keptName(Date.UTC(2026, 11, 25, 11, 35, 1) / 1000, 1),
                   tools.keptName(Date.UTC(2026, 11, 25, 11, 35, 1) / 1000, 2)];
      out.badNames = [-1, 1.5, NaN, 1e15].map((start) => {
        try {
          return tools.keptName(start, 1);
        } catch (error) {
          return null;
        }
      });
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
    }, {recordings, starts, nativeLinks, hostile});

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

    step('the page\'s table from the tools is the window\'s: rows, ranks and times');
    const pageRows = got.rows.map((row) => [row.name, row.game, row.rank, row.score, row.ticks,
                                            row.firstTick, row.cutShort, row.when]);
    if (JSON.stringify(pageRows) !== JSON.stringify(windowRows())) {
      fail('the page lists ' + JSON.stringify(pageRows) + ', the window ' +
           JSON.stringify(windowRows()));
    }

    step('hostile records are unreadable, never removed, and come back as they were');
    // By name as the page compares names. A number (which the store may hold as a key) is
    // a name: that record, the oldest, holds the best game.
    const weirdNames = ['error', 'error not text', 'games not a list', 'lone \ud800 surrogate',
                        'no start', 'no summary', 'null game', 'start with spaces',
                        'ticks too large'];
    const told = Object.fromEntries(got.weird.unreadable.map(([name, why]) => [JSON.parse(name), why]));
    if (got.weird.rows.length !== 4 * got.summaries[names[0]].games.length ||
        got.weird.unreadable.map(([name]) => name).join() !==
          weirdNames.map((name) => JSON.stringify(name)).join() ||
        got.weird.removed.join() !== 'older,oldest' || told.error !== 'line 1: \u00e9\n"x"' ||
        told['no summary'] !== 'not replayed' || told['no start'] !== 'its start is not a time' ||
        told['ticks too large'] !== 'its summary does not read') {
      fail('hostile records: ' + JSON.stringify(got.weird));
    }

    step('a new record is named as the window names its files');
    if (got.names.join() !== '20261225T113501Z.script,20261225T113501Z-2.script' ||
        got.badNames.some((name) => name !== null)) {
      fail('names: ' + JSON.stringify(got));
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
  });
}

engines.runTest(main);
