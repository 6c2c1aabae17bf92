// The page's controls around the game: the recording of each game (and its trace under
// ?trace) kept in memory and saved by its buttons, Play again, recordings opened by the
// Open recording button, a dropped file or ?play=URL (this site's only), and the
// Screenshot button. The program asks for its games through page_library.js.
'use strict';

var ringhuntSession = (function() {
  var params = new URLSearchParams(window.location.search);
  var element = function(id) { return document.getElementById(id); };
  var notice = element('notice');
  var ended = element('ended');
  var saveRecording = element('save-recording');
  var recordingSlot = saveRecording.parentNode, recordingNext = saveRecording.nextSibling;
  var saveTrace = element('save-trace');
  var recordingFile = element('recording-file');
  var kCutShort = '# cut short at tick ';
  var kPlayTimeoutMs = 10000;
  var kWakeForRequest = 2;  // page_library.js's reasons to end a wait

  var session = {
    tracing: params.has('trace'),
    request: null,      // {} a new game, {bytes, name} a recording to play
    ticks: 0,           // since the running game started
    wakeProgram: null,  // set by the program's first wait; takes the reason
    recording: [],
    trace: [],
    running: false,
    palette: null,      // the game's 16 colours, [red, green, blue] each
    firstGameFallback: false,  // a fresh game is due if ?play's recording is refused
  };

  function say(text) {
    notice.textContent = text;
    notice.hidden = !text;
  }

  // A new request clears what the page said of the last one.
  function ask(request) {
    say('');
    session.request = request;
    if (session.wakeProgram) session.wakeProgram(kWakeForRequest);
  }

  // Local time as the window names its files: YYYYMMDD-HHMMSS.
  function stamp() {
    var now = new Date();
    var two = function(n) { return String(n).padStart(2, '0'); };
    return '' + now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) + '-' +
        two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds());
  }

  function download(name, blob) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
  }

  function lines(list) { return new Blob([list.join('\n') + '\n'], {type: 'text/plain'}); }

  // For the board's panel (page_board.js): a new game, one at a start tick, or a recording.
  session.ask = ask;
  session.takeRequest = function() {
    var request = session.request;
    session.request = null;
    return request;
  };
  // The one line the programs would print for this file, built by the program. A ?play
  // recording refused before any game ran leaves the page a fresh game in its place.
  session.refuse = function(line) {
    say(line);
    if (session.firstGameFallback) session.request = {};
    session.firstGameFallback = false;
  };
  session.gameStarting = function() {
    session.firstGameFallback = false;
    session.recording = [];
    session.trace = [];
    session.running = true;
    ended.hidden = true;
    recordingSlot.insertBefore(saveRecording, recordingNext);
    saveRecording.disabled = false;
    saveTrace.disabled = !session.tracing;
  };
  session.line = function(kind, text) { (kind === 0 ? session.recording : session.trace).push(text); };
  // The end-of-program message offers the recording beside Play again.
  session.gameEnded = function() {
    session.running = false;
    ended.insertBefore(saveRecording, ended.firstChild);
    ended.hidden = false;
  };

  // After a fatal error there is no other game, only the recording of this one.
  session.failed = function() { element('again').hidden = true; };

  saveRecording.addEventListener('click', function() {
    download('ringhunt-' + stamp() + '.txt', lines(session.recording));
  });
  saveTrace.hidden = !session.tracing;
  saveTrace.addEventListener('click', function() {
    download('ringhunt-' + stamp() + '.trace', lines(session.trace));
  });
  element('again').addEventListener('click', function() { ask({}); });

  // The picture as it stands (screenshot.js).
  var screenshot = element('screenshot');
  screenshot.addEventListener('click', function() {
    if (!session.palette) return;
    var name = 'ringhunt-' + stamp() + '.png';
    ringhuntScreenshot(element('screen'), session.palette).then(function(png) {
      download(name, png);
    }, function(error) {
      say('ringhunt: cannot make the screenshot: ' + error.message);
    });
  });
  session.showsPalette = function(palette) {
    session.palette = palette;
    screenshot.disabled = false;
  };

  function openBytes(name, buffer) { ask({bytes: new Uint8Array(buffer), name: name}); }
  function openFile(file) {
    if (!file) return;
    file.arrayBuffer().then(function(buffer) { openBytes(file.name, buffer); }, function(error) {
      say('ringhunt: cannot read recording ' + file.name + ': ' + error.message);
    });
  }
  element('open-recording').addEventListener('click', function() { recordingFile.click(); });
  recordingFile.addEventListener('change', function() {
    openFile(recordingFile.files[0]);
    recordingFile.value = '';
  });
  document.addEventListener('dragover', function(event) { event.preventDefault(); });
  document.addEventListener('drop', function(event) {
    event.preventDefault();
    openFile(event.dataTransfer && event.dataTransfer.files[0]);
  });

  // Leaving the page mid-game ends its recording as a closed window does; coming back to it
  // from the browser's history goes on with the same game.
  window.addEventListener('pagehide', function() {
    if (!session.running) return;
    session.recording.push(kCutShort + (session.ticks + 1));
  });
  window.addEventListener('pageshow', function(event) {
    var last = session.recording[session.recording.length - 1];
    if (event.persisted && session.running && last && last.startsWith(kCutShort)) {
      session.recording.pop();
    }
  });

  // Installable and playable offline (service_worker.js); a page without it plays as well.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('service_worker.js').catch(function(error) {
      console.warn('ringhunt: the page will not play offline: ' + error.message);
    });
  }

  // The first game: a fresh one, or the recording ?play names, from this site only. Should
  // that fail in any way (refused, not found, no answer within kPlayTimeoutMs, no script),
  // the page says so and the fresh game starts all the same.
  var play = params.get('play');
  if (play === null) {
    ask({});
  } else {
    var refused = function(why) {
      ask({});
      say('ringhunt: cannot read recording ' + play + ': ' + why);
    };
    var url = null;
    try {
      url = play === '' ? null : new URL(play, window.location.href);
    } catch (e) {
      // refused below
    }
    if (play === '') {
      refused('?play names no recording');
    } else if (!url || url.origin !== window.location.origin) {
      refused('?play takes a recording from this site only');
    } else {
      var aborter = new AbortController();
      var timer = setTimeout(function() { aborter.abort(); }, kPlayTimeoutMs);
      fetch(url.href, {credentials: 'same-origin', signal: aborter.signal}).then(function(response) {
        if (new URL(response.url).origin !== window.location.origin) {
          throw new Error('?play takes a recording from this site only');
        }
        if (!response.ok) throw new Error('the server answered ' + response.status);
        return response.arrayBuffer();
      }).then(function(buffer) {
        clearTimeout(timer);
        session.firstGameFallback = true;
        openBytes(play, buffer);
      }, function(error) {
        clearTimeout(timer);
        refused(aborter.signal.aborted ? 'the server did not answer in ' + kPlayTimeoutMs / 1000 +
                                         ' s' : error.message);
      });
    }
  }
  return session;
})();
