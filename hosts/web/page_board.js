// The page's score board, where the page is served by ringhunt-board: the Daily game button
// (a new game at the day's start tick, which needs no board), the Board panel (the top 20 of
// all time and of today, the player's own entries marked, Watch on each) and Submit after a
// game, the name kept in this browser. Nothing is sent anywhere unless the player asks.
// page.js starts it with the page's controls (page_controls.js), whose requests it makes.

// The daily game's start tick for the UTC day `day` (days since 1970-01-01): the same figure
// as dailyStartTick in formats/daily_game.cpp. The product stays far below 2^53, so doubles
// compute it exactly.
export function dailyStartTick(day) {
  var tick = (day * 65537 + 12345) % 1573040;
  return tick < 0 ? tick + 1573040 : tick;
}

// The Daily game button, the Board panel and Submit, on `session` (page_controls.js).
export function startBoard(session) {
  var element = function(id) { return document.getElementById(id); };
  var panel = element('board'), lists = element('board-lists'), status = element('board-status');
  var nameInput = element('board-name'), submit = element('submit-game');
  var kNameKey = 'ringhunt-board-name', kOwnKey = 'ringhunt-board-own';

  function stored(key, fallback) {
    try {
      var value = window.localStorage.getItem(key);
      return value === null ? fallback : value;
    } catch (e) {
      return fallback;  // storage refused (private mode, a file:// page)
    }
  }
  function store(key, value) {
    try {
      window.localStorage.setItem(key, value);
    } catch (e) {
      // the name is simply not kept
    }
  }
  function ownHashes() {
    try {
      return JSON.parse(stored(kOwnKey, '[]'));
    } catch (e) {
      return [];
    }
  }
  function today() { return Math.floor(Date.now() / 86400000); }
  function say(text) { status.textContent = text; }

  element('daily-game').addEventListener('click', function() {
    var tick = dailyStartTick(today());
    session.ask({startTick: tick, bytes: new TextEncoder().encode(String(tick))});
  });

  nameInput.value = stored(kNameKey, '');
  nameInput.addEventListener('change', function() { store(kNameKey, nameInput.value.trim()); });

  // Every name and figure goes in as text, never as markup.
  function row(entry, own) {
    var item = document.createElement('li');
    if (own.indexOf(entry.hash) >= 0) item.className = 'own';
    var label = document.createElement('span');
    label.textContent = entry.rank + '. ' + entry.name + ' ' + entry.score;
    var watch = document.createElement('button');
    watch.type = 'button';
    watch.textContent = 'Watch';
    watch.addEventListener('click', function() { watchGame(entry); });
    item.appendChild(label);
    item.appendChild(watch);
    return item;
  }

  function showList(title, entries) {
    var section = document.createElement('section');
    var heading = document.createElement('h3');
    heading.textContent = title;
    var list = document.createElement('ol');
    var own = ownHashes();
    entries.forEach(function(entry) { list.appendChild(row(entry, own)); });
    if (!entries.length) {
      var none = document.createElement('p');
      none.textContent = 'No games yet.';
      section.appendChild(heading);
      section.appendChild(none);
    } else {
      section.appendChild(heading);
      section.appendChild(list);
    }
    lists.appendChild(section);
  }

  function fetchJson(url, options) {
    return fetch(url, options).then(function(response) {
      return response.json().catch(function() {
        throw new Error('this site has no board (' + response.status + ')');
      }).then(function(body) {
        if (!response.ok) throw new Error(body.error || 'the board answered ' + response.status);
        return body;
      });
    });
  }

  // Loads both lists, then says `done` (what the last submission gave).
  function refresh(done) {
    say('Loading the board…');
    Promise.all([fetchJson('api/board?list=all&limit=20'),
                 fetchJson('api/board?list=daily&limit=20')]).then(function(boards) {
      lists.textContent = '';
      showList('All time', boards[0].entries);
      showList('Today (' + boards[1].day + ')', boards[1].entries);
      say(done || '');
    }, function(error) { say('ringhunt: ' + error.message); });
  }

  function watchGame(entry) {
    fetch('api/games/' + encodeURIComponent(entry.hash)).then(function(response) {
      if (!response.ok) throw new Error('the board answered ' + response.status);
      return response.arrayBuffer();
    }).then(function(buffer) {
      panel.hidden = true;
      session.ask({bytes: new Uint8Array(buffer), name: new TextEncoder().encode(entry.name + "'s game")});
    }, function(error) { say('ringhunt: cannot watch the game: ' + error.message); });
  }

  element('board-button').addEventListener('click', function() {
    panel.hidden = !panel.hidden;
    if (!panel.hidden) refresh();
  });
  element('board-close').addEventListener('click', function() { panel.hidden = true; });

  // Offered once a game the player played is over, and sent only when asked.
  submit.addEventListener('click', function() {
    var name = nameInput.value.trim();
    panel.hidden = false;
    if (!name) {
      say('Type a name (1 to 24 characters), then Submit again.');
      nameInput.focus();
      return;
    }
    store(kNameKey, name);
    var recording = session.recording.join('\n') + '\n';
    submit.disabled = true;
    say('Replaying the game on the board…');
    fetchJson('api/games', {
      method: 'POST',
      headers: {'Content-Type': 'application/json'},
      body: JSON.stringify({name: name, recording: recording}),
    }).then(function(entry) {
      var own = ownHashes();
      if (own.indexOf(entry.hash) < 0) own.push(entry.hash);
      store(kOwnKey, JSON.stringify(own.slice(-200)));
      refresh('Verified: ' + entry.score + ' points, rank ' + entry.rank +
              (entry.day_rank ? ' (today: ' + entry.day_rank + ')' : '') + '.');
    }, function(error) {
      submit.disabled = false;
      say('ringhunt: the board refused the game: ' + error.message);
    });
  });
  var starting = session.gameStarting, ended = session.gameEnded;
  session.gameStarting = function(playback, ...rest) {
    submit.disabled = true;
    submit.dataset.playback = playback ? '1' : '';
    starting(playback, ...rest);
  };
  session.gameEnded = function() {
    ended();
    submit.disabled = submit.dataset.playback === '1' || !session.recording.length;
  };
}
