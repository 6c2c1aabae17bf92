// The games the page keeps. Every session played here is kept in this browser's IndexedDB as
// the text Save recording gives, without being asked: written as it goes (once a second while
// the game runs, at each game's end, when the page is hidden or left), each time with the
// lines that would close it cut short, so that a record a crashed or killed tab left open is
// closed by a later load as cut short at the last tick it proves. A tab holds its record
// with a Web Lock for its life, and only records no lock holds are closed or removed.
//
// The keep rule, the window's: when a game ends, the records holding the best N games and
// the latest N records stay and the others go (N is 100, ?keep=N changes it); a record that
// does not replay is never removed. ?nokeep keeps nothing of this visit.
//
// The Best games panel lists the kept games best first (ties: the earlier game first), each
// game's score and length from replaying its record with the tools module (page_tools.js),
// the result cached beside the record until the record changes; Watch and Copy link on each
// row, the rank line after each game, and a page opened at a #r= link watches that game.
// The table's order, the keep rule's choice and the records' names are the tools' (the
// window's C++); what is here is the browser's: the store, the locks, the panel, local time.
// page.js starts it with the page's controls (page_controls.js).
import {loadTools} from './page_tools.js';
import {watch as view} from './page_viewer.js';

const kDatabase = 'ringhunt-games';
const kRecords = 'records';      // by name: {name, start, text, closing, closed, revision}
const kSummaries = 'summaries';  // by name: {name, revision, result}, result the tools' summary
const kLockPrefix = 'ringhunt-record:';
export const kDefaultKeep = 100;
const kMaxKeep = 100000;
// The longest fragment a link carries; a longer recording is shared as a file.
export const kLinkLimit = 32768;
const kWritePeriodMs = 1000;

// ---- IndexedDB, as promises --------------------------------------------------------------

function openDatabase() {
  return new Promise((resolve, reject) => {
    let request;
    try {
      request = window.indexedDB.open(kDatabase, 1);
    } catch (error) {
      reject(error);
      return;
    }
    request.onupgradeneeded = () => {
      request.result.createObjectStore(kRecords, {keyPath: 'name'});
      request.result.createObjectStore(kSummaries, {keyPath: 'name'});
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error || new Error('the browser refused it'));
    request.onblocked = () => reject(new Error('another tab holds an older database'));
  });
}

// Runs `work(stores, finish)` in one transaction over `names`; resolves to what `finish` was
// given once the transaction is committed.
function inTransaction(db, names, mode, work) {
  return new Promise((resolve, reject) => {
    let result;
    const transaction = db.transaction(names, mode);
    transaction.oncomplete = () => resolve(result);
    transaction.onerror = () => reject(transaction.error || new Error('a write failed'));
    transaction.onabort = () => reject(transaction.error || new Error('a write was aborted'));
    const stores = {};
    names.forEach((name) => { stores[name] = transaction.objectStore(name); });
    work(stores, (value) => { result = value; });
  });
}

function getAll(db, name) {
  return inTransaction(db, [name], 'readonly', (stores, finish) => {
    const request = stores[name].getAll();
    request.onsuccess = () => finish(request.result);
  });
}

// ---- Web Locks ---------------------------------------------------------------------------

// Takes the lock of record `name` unless another tab holds it: resolves to its release, or
// null when it is held. Without Web Locks every record counts as held by someone else, so
// nothing that might be alive is closed or removed.
function holdLock(name) {
  if (!navigator.locks) return Promise.resolve(null);
  return new Promise((resolve) => {
    navigator.locks.request(kLockPrefix + name, {ifAvailable: true}, (lock) => {
      if (!lock) {
        resolve(null);
        return undefined;
      }
      return new Promise((release) => resolve(release));
    }).catch(() => resolve(null));
  });
}

// ---- The page's part ---------------------------------------------------------------------

// The keeping, the Best games panel, the rank line and the links, on `session`
// (page_controls.js).
export function startGames(session) {
  const element = (id) => document.getElementById(id);
  const params = new URLSearchParams(window.location.search);
  const panel = element('games'), status = element('games-status');
  const tableBody = element('games-rows'), unreadableList = element('games-unreadable');
  const note = element('kept-note'), rankLine = element('rank'), copyLink = element('copy-link');
  const linkBox = element('link-box'), linkText = element('link-text');
  const linkNote = element('link-note'), linkSave = element('link-save');

  function sayNote(text) {
    note.textContent = text;
    note.hidden = !text;
  }

  // ?keep=N (1 to 100000) and ?nokeep.
  let keep = kDefaultKeep;
  const keeping = !params.has('nokeep');
  if (params.has('keep')) {
    const asked = params.get('keep');
    if (/^[0-9]{1,6}$/.test(asked) && Number(asked) >= 1 && Number(asked) <= kMaxKeep) {
      keep = Number(asked);
    } else {
      sayNote('ringhunt: ?keep takes a number from 1 to ' + kMaxKeep + '; keeping ' +
              kDefaultKeep);
    }
  }
  element('games-rule').textContent = keeping ?
    'Every game played on this page is kept in this browser. When a game ends, the records ' +
    'holding your best ' + keep + ' games and your latest ' + keep + ' records stay; the ' +
    'others are removed. A record that does not replay is never removed.' :
    'Keeping is off for this visit (?nokeep): the games below stay as they are.';

  // The tools module, loaded once, when first needed (and again after a failed load).
  const tools = loadTools;

  let database = null;
  function db() {
    if (!database) {
      // Another tab's newer page, or the browser clearing the site's data, needs the
      // database let go of; the next use opens it again.
      database = openDatabase().then((base) => {
        base.onversionchange = () => {
          base.close();
          database = null;
        };
        return base;
      });
    }
    return database;
  }
  // Keeping stops at the first failure, which the page tells in one line; the game goes on.
  let broken = false;
  function keepingFailed(error) {
    if (broken) return;
    broken = true;
    sayNote('ringhunt: games are not kept in this browser (' +
            (error && error.message || error) + '); the game goes on without keeping it');
  }

  // Records left open by a tab that is gone (held by no lock) are closed as cut short.
  async function closeAbandoned() {
    const base = await db();
    for (const record of await getAll(base, kRecords)) {
      if (record.closed) continue;
      const release = await holdLock(record.name);
      if (!release) continue;
      try {
        await inTransaction(base, [kRecords], 'readwrite', (stores) => {
          const request = stores[kRecords].get(record.name);
          request.onsuccess = () => {
            const now = request.result;
            if (!now || now.closed) return;
            stores[kRecords].put({...now, text: now.text + now.closing, closing: '',
                                  closed: true, revision: now.revision + 1});
          };
        });
      } finally {
        release();
      }
    }
  }

  // This tab's session: its lines, its record once the first key comes, its lock.
  let current = null;
  let writes = Promise.resolve();
  let timer = 0;

  function beginSession(playback) {
    current = {playback, lines: [], startSeconds: Math.floor(Date.now() / 1000), name: null,
               release: null, revision: 0, closed: false, keyed: false};
  }

  async function createRecord(kept, text, closing, closed) {
    const base = await db();
    const namer = await tools();
    for (let attempt = 1; attempt < 1000; ++attempt) {
      const name = namer.keptName(kept.startSeconds, attempt);
      const release = navigator.locks ? await holdLock(name) : () => {};
      if (!release) continue;
      try {
        await inTransaction(base, [kRecords], 'readwrite', (stores) => {
          stores[kRecords].add({name, start: kept.startSeconds, text, closing, closed,
                                revision: 1});
        });
        kept.name = name;
        kept.release = release;
        kept.revision = 1;
        return;
      } catch (error) {
        release();
        if (!error || error.name !== 'ConstraintError') throw error;
      }
    }
    throw new Error('every name of this second is taken');
  }

  // Writes the record of `kept` (a session of this tab) as it stands now, after the writes
  // before it; `closed` when the session is over. Resolves once it is in the database.
  function save(kept, closed) {
    if (!keeping || broken || !kept || kept.playback || !kept.keyed || kept.closed) return writes;
    const text = kept.lines.join('\n') + '\n';
    const closing = !closed && kept.running ? kept.closingLines().recording : [];
    const closingText = closing.length ? closing.join('\n') + '\n' : '';
    if (closed) kept.closed = true;
    writes = writes.then(async () => {
      if (broken) return;
      if (!kept.name) {
        await createRecord(kept, text, closingText, closed);
      } else {
        const revision = ++kept.revision;
        await inTransaction(await db(), [kRecords], 'readwrite', (stores) => {
          stores[kRecords].put({name: kept.name, start: kept.startSeconds, text,
                                closing: closingText, closed, revision});
        });
      }
      if (closed && kept.release) kept.release();
    }).catch(keepingFailed);
    return writes;
  }

  function periodicWrite() {
    timer = 0;
    if (!current || !current.running) return;
    save(current, false);
    timer = setTimeout(periodicWrite, kWritePeriodMs);
  }

  // The table of every record, each replayed where its cached summary is not of its
  // revision; its keep rule's choice never removes `spare`.
  async function readTable(spare) {
    const base = await db();
    const [records, cached] = await Promise.all([getAll(base, kRecords), getAll(base, kSummaries)]);
    const known = new Map(cached.map((entry) => [entry.name, entry]));
    const summaries = new Map(), fresh = [];
    const replayer = await tools();
    for (const record of records) {
      const entry = known.get(record.name);
      if (entry && entry.revision === record.revision) {
        summaries.set(record.name, entry.result);
        continue;
      }
      let result;
      try {
        result = await replayer.summarize(record.text + (record.closed ? '' : record.closing));
      } catch (error) {
        result = {error: String(error && error.message || error)};
      }
      summaries.set(record.name, result);
      // Only a closed record is worth caching: an open one changes again.
      if (record.closed) fresh.push({name: record.name, revision: record.revision, result});
    }
    const names = new Set(records.map((record) => record.name));
    const gone = cached.filter((entry) => !names.has(entry.name));
    if (fresh.length || gone.length) {
      await inTransaction(base, [kSummaries], 'readwrite', (stores) => {
        fresh.forEach((entry) => stores[kSummaries].put(entry));
        gone.forEach((entry) => stores[kSummaries].delete(entry.name));
      }).catch(() => {});  // a summary not cached costs only time
    }
    return replayer.keptTable(records, summaries, keep, spare);
  }

  // The keep rule's choice in `table`: each record removed under its lock, so never one a tab
  // holds.
  async function applyKeepRule(table) {
    const base = await db();
    for (const name of table.removed) {
      const release = await holdLock(name);
      if (!release) continue;
      try {
        await inTransaction(base, [kRecords, kSummaries], 'readwrite', (stores) => {
          stores[kRecords].delete(name);
          stores[kSummaries].delete(name);
        });
      } finally {
        release();
      }
    }
  }

  // ---- Watch and links -------------------------------------------------------------------

  // The viewer shows `text` from the first frame of its game `game` (0: from its start); it
  // says itself why it cannot.
  function watch(text, game) {
    panel.hidden = true;
    view(text, {game});
  }

  function download(name, text) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // The page's own address with the recording in its fragment, on the clipboard and in the
  // text field; a recording too long for a link is offered as a file.
  let linkFile = null;
  async function shareLink(text, name) {
    linkBox.hidden = false;
    linkText.value = '';
    linkSave.hidden = true;
    linkNote.textContent = 'Making the link…';
    let made;
    try {
      made = await (await tools()).linkOfRecording(text);
    } catch (error) {
      made = {error: String(error && error.message || error)};
    }
    let fragment = made && made.fragment;
    if (fragment && !fragment.startsWith('#')) fragment = '#' + fragment;
    if (!fragment || fragment.length > kLinkLimit) {
      linkFile = {name, text};
      linkSave.hidden = false;
      linkNote.textContent = 'ringhunt: ' + (fragment ? 'the recording needs a link of ' +
        fragment.length + ' characters, more than a link carries (' + kLinkLimit +
        '): share the file instead' : made.error);
      return;
    }
    const link = window.location.origin + window.location.pathname + fragment;
    linkText.value = link;
    linkText.focus();
    linkText.select();
    linkNote.textContent = 'The link holds the whole game; opening it watches the game.';
    try {
      await navigator.clipboard.writeText(link);
      linkNote.textContent = 'Link copied. It holds the whole game; opening it watches the game.';
    } catch (error) {
      // The browser may refuse the clipboard: the link stays in the field to copy by hand.
    }
  }
  linkSave.addEventListener('click', () => {
    if (linkFile) download(linkFile.name.replace(/\.script$/, '.txt'), linkFile.text);
  });
  element('link-close').addEventListener('click', () => { linkBox.hidden = true; });

  // A page opened at (or moved to) a #r= link watches its game; a link that does not hold a
  // recording is one line, and the fresh game goes on.
  async function openLink() {
    const hash = window.location.hash;
    if (!hash.startsWith('#r=')) return;
    let opened;
    if (hash.length > kLinkLimit) {
      opened = {error: 'the link is longer than ' + kLinkLimit + ' characters'};
    } else {
      try {
        const replayer = await tools();
        opened = await replayer.recordingOfLink(hash);
        // What the link holds must be a recording the page can replay.
        const played = opened && typeof opened.recording === 'string' &&
                       replayer.summarize(opened.recording);
        if (played && played.error) opened = {error: played.error};
      } catch (error) {
        opened = {error: String(error && error.message || error)};
      }
    }
    if (!opened || typeof opened.recording !== 'string') {
      session.notice('ringhunt: the link holds no game: ' + (opened && opened.error));
      return;
    }
    // The viewer takes the stage from a game in play: the page's first game has to have
    // started, or the viewer's request would take the place of the page's.
    await firstGame;
    watch(opened.recording, 0);
  }
  window.addEventListener('hashchange', openLink);

  // ---- The panel ---------------------------------------------------------------------------

  // Local time with the day: "Fri, 25 Dec 2026, 14:05".
  const localTime = new Intl.DateTimeFormat(undefined, {
    weekday: 'short', year: 'numeric', month: 'short', day: 'numeric', hour: '2-digit',
    minute: '2-digit',
  });
  const whenText = (seconds) => localTime.format(new Date(seconds * 1000));

  function button(label, action) {
    const made = document.createElement('button');
    made.type = 'button';
    made.textContent = label;
    made.addEventListener('click', action);
    return made;
  }

  // Every figure goes in as text, never as markup.
  function showTable(table) {
    tableBody.textContent = '';
    unreadableList.textContent = '';
    for (const row of table.rows) {
      const line = document.createElement('tr');
      line.dataset.name = row.name;
      line.dataset.game = row.game;
      line.dataset.ticks = row.ticks;
      line.dataset.firstTick = row.firstTick;
      line.dataset.when = row.when;
      if (current && row.name === current.name) line.className = 'current';
      const cells = [row.rank, row.score, whenText(row.when),
                     row.length + (row.cutShort ? ' (cut short)' : '')];
      for (const value of cells) {
        const cell = document.createElement('td');
        cell.textContent = value;
        line.appendChild(cell);
      }
      const actions = document.createElement('td');
      actions.appendChild(button('Watch', () => watch(row.record.text, row.game)));
      actions.appendChild(button('Copy link', () => shareLink(row.record.text, row.name)));
      line.appendChild(actions);
      tableBody.appendChild(line);
    }
    for (const {record, why} of table.unreadable) {
      const item = document.createElement('li');
      item.dataset.name = record.name;
      item.textContent = 'unreadable: ' + record.name + ' (' + why + ')';
      item.appendChild(button('Save', () => download(record.name.replace(/\.script$/, '.txt'),
                                                     record.text)));
      unreadableList.appendChild(item);
    }
    status.textContent = table.rows.length ? '' : 'No games kept yet.';
  }

  let shown = Promise.resolve();
  function refresh() {
    status.textContent = 'Replaying the kept games…';
    shown = shown.then(() => readTable()).then(showTable, (error) => {
      status.textContent = 'ringhunt: cannot list the kept games: ' + (error && error.message || error);
    });
    return shown;
  }
  // The panel is offered once this browser keeps a game that is over.
  const gamesButton = element('games-button');
  const offerPanel = () => { gamesButton.hidden = false; };
  gamesButton.addEventListener('click', () => {
    panel.hidden = !panel.hidden;
    if (!panel.hidden) refresh();
  });
  element('games-close').addEventListener('click', () => { panel.hidden = true; });

  // After a game (`ranked`) or the session's end: the record written, the game's rank said
  // from the table, the keep rule applied.
  async function gameOver(kept, ranked) {
    await save(kept, false);
    if (!keeping || broken || !kept.name) return;
    offerPanel();
    const table = await readTable(kept.name);
    const games = table.rows.filter((row) => row.name === kept.name);
    const last = games.reduce((a, b) => (b.game > a.game ? b : a), games[0]);
    if (ranked && last) {
      rankLine.textContent =
          (await tools()).rankLine(last.score, last.rank, table.rows.length);
      rankLine.hidden = false;
    }
    await applyKeepRule(table);
    if (!panel.hidden) refresh();
  }
  function afterGame(kept, ranked) {
    gameOver(kept, ranked).catch((error) => {
      rankLine.textContent = 'ringhunt: cannot rank the game: ' + (error && error.message || error);
      rankLine.hidden = false;
    });
  }

  copyLink.addEventListener('click', async () => {
    if (!current || !current.lines.length) return;
    const text = current.lines.join('\n') + '\n';
    const closing = current.running ? current.closingLines().recording : [];
    const recording = closing.length ? text + closing.join('\n') + '\n' : text;
    const {name, startSeconds} = current;
    // Not kept yet: the name it would be kept by, for the file offered instead of a link.
    shareLink(recording, name || await tools().then((made) => made.keptName(startSeconds, 1))
        .catch(() => 'ringhunt.script'));
  });

  // ---- The session's hooks -----------------------------------------------------------------

  const starting = session.gameStarting, line = session.line, ended = session.gameEnded;
  let gameStarted = null;
  const firstGame = new Promise((resolve) => { gameStarted = resolve; });
  session.gameStarting = function(playback, closingLines, ...rest) {
    // A session the page ended for another is over: its recording has its closing lines.
    if (current && !current.closed) save(current, true);
    clearTimeout(timer);
    beginSession(playback);
    current.running = true;
    current.closingLines = closingLines;
    copyLink.hidden = true;
    rankLine.hidden = true;
    starting.call(session, playback, closingLines, ...rest);
    gameStarted();
    if (!playback && keeping && !broken) timer = setTimeout(periodicWrite, kWritePeriodMs);
  };
  session.line = function(kind, text) {
    line.call(session, kind, text);
    if (kind !== 0 || !current) return;
    current.lines.push(text);
    if (!current.keyed && !text.startsWith('#')) {
      current.keyed = true;  // a session is kept from its first key on
      save(current, false);
    }
  };
  session.gameOver = function() {
    if (!current || current.playback) return;
    copyLink.hidden = false;
    // The end screen is on: what the record proves now takes in the game's last frame.
    const over = current;
    setTimeout(() => afterGame(over, true), 200);
  };
  session.gameEnded = function() {
    ended.call(session);
    if (!current) return;
    current.running = false;
    clearTimeout(timer);
    if (current.playback) return;
    copyLink.hidden = !current.keyed;
    save(current, true);
    afterGame(current, false);
  };
  // Leaving or hiding the page writes what it has, cut short where it stands, so that a tab
  // killed in the background loses nothing; the record stays open while the tab lives.
  const flush = () => { if (current && current.running) save(current, false); };
  window.addEventListener('pagehide', flush);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') flush();
  });

  if (keeping) {
    db().then(closeAbandoned).catch(keepingFailed);
  }
  db().then((base) => inTransaction(base, [kRecords], 'readonly', (stores, finish) => {
    const counted = stores[kRecords].count();
    counted.onsuccess = () => finish(counted.result);
  })).then((count) => { if (count > 0) offerPanel(); }, () => {});
  openLink();
}
