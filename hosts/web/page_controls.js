// The page's controls around the game: the recording of each game (and its trace under
// ?trace) kept in memory and saved by its buttons, Play again, recordings opened by the
// Open recording button, a dropped file or ?play=URL (this site's only), and the
// Screenshot button. The program asks for its games through page_library.js.
import {screenshot as makeScreenshot} from './screenshot.js';

export const session = (function() {
  var params = new URLSearchParams(window.location.search);
  var element = function(id) { return document.getElementById(id); };
  var notice = element('notice');
  var ended = element('ended');
  var saveRecording = element('save-recording');
  var recordingSlot = saveRecording.parentNode, recordingNext = saveRecording.nextSibling;
  var saveTrace = element('save-trace');
  var recordingFile = element('recording-file');
  var kPlayTimeoutMs = 10000;
  var kWakeForRequest = 2;  // page_library.js's reasons to end a wait

  var session = {
    tracing: params.has('trace'),
    // {} a new game, {bytes, name, newGame} a recording to play (newGame: a fresh game
    // should it be refused), {unreadable, bytes, name, newGame} a recording that could not
    // be read (the reason as its bytes), {startTick, bytes} a new game at that start tick
    // (the day's, page_board.js; the tick in decimal as its bytes), {stop} no game until
    // the next request (the viewer, page_viewer.js); names and reasons in UTF-8.
    request: null,
    wakeProgram: null,  // set by the program's first wait; takes the reason
    recording: [],
    trace: [],
    running: false,
    // While a game runs: its recording's and trace's closing lines were it cut short now.
    closingLines: null,
    screenshotMaker: null,  // the program's, while it has a picture (screenshot.js)
    // A game of the session is over at that score (its end screen comes next).
    gameOver: function() {},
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

  // The program names the downloads (0 a recording, 1 a trace, 2 a screenshot) as the
  // window names its screenshots; set when the first game starts.
  var kRecording = 0, kTrace = 1, kScreenshot = 2;
  session.fileName = null;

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
  // The program's line on the request it took.
  session.notice = say;
  var utf8 = function(text) { return new TextEncoder().encode(String(text)); };
  // A recording that could not be read, which the program says so of; `newGame` when the
  // page has no game yet.
  function unreadable(name, why, newGame) {
    ask({unreadable: true, name: utf8(name), bytes: utf8(why), newGame: newGame});
  }
  session.gameStarting = function(playback, closingLines, fileName) {
    session.fileName = fileName;
    session.recording = [];
    session.trace = [];
    session.running = true;
    session.closingLines = closingLines;
    ended.hidden = true;
    recordingSlot.insertBefore(saveRecording, recordingNext);
    saveRecording.disabled = false;
    saveTrace.disabled = !session.tracing;
  };
  session.line = function(kind, text) { (kind === 0 ? session.recording : session.trace).push(text); };
  // The end-of-program message offers the recording beside Play again.
  session.gameEnded = function() {
    session.running = false;
    session.closingLines = null;
    ended.insertBefore(saveRecording, ended.firstChild);
    ended.hidden = false;
  };

  // After a fatal error there is no other game, only the recording of this one.
  session.failed = function() { element('again').hidden = true; };

  // Saved while the game runs, the recording and the trace are those of a game cut short
  // where it stands, as the window writes them when it is closed; the game goes on.
  function whole(list, kind) {
    return session.running && session.closingLines ?
      list.concat(session.closingLines()[kind]) : list;
  }
  saveRecording.addEventListener('click', function() {
    download(session.fileName(kRecording), lines(whole(session.recording, 'recording')));
  });
  saveTrace.hidden = !session.tracing;
  saveTrace.addEventListener('click', function() {
    download(session.fileName(kTrace), lines(whole(session.trace, 'trace')));
  });
  element('again').addEventListener('click', function() { ask({}); });

  // The picture as it stands (screenshot.js).
  var screenshot = element('screenshot');
  screenshot.addEventListener('click', function() {
    if (!session.screenshotMaker || !session.fileName) return;
    var name = session.fileName(kScreenshot);
    makeScreenshot(session.screenshotMaker).then(function(png) {
      download(name, png);
    }, function(error) {
      say('ringhunt: cannot make the screenshot: ' + error.message);
    });
  });
  session.screenshots = function(maker) {
    session.screenshotMaker = maker;
    screenshot.disabled = !maker;
  };

  // `newGame`: a fresh game should the program refuse the recording (the page has none yet).
  function openBytes(name, buffer, newGame) {
    ask({bytes: new Uint8Array(buffer), name: utf8(name), newGame: !!newGame});
  }
  function openFile(file) {
    if (!file) return;
    file.arrayBuffer().then(function(buffer) { openBytes(file.name, buffer); }, function(error) {
      unreadable(file.name, error.message, false);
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
  var leftWith = 0;  // the closing lines added when the page was left
  window.addEventListener('pagehide', function() {
    if (!session.running || !session.closingLines) return;
    var closing = session.closingLines().recording;
    leftWith = closing.length;
    Array.prototype.push.apply(session.recording, closing);
  });
  window.addEventListener('pageshow', function(event) {
    if (event.persisted && session.running) session.recording.splice(-leftWith, leftWith);
    leftWith = 0;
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
    var refused = function(why) { unreadable(play, why, true); };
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
        openBytes(play, buffer, true);
      }, function(error) {
        clearTimeout(timer);
        refused(aborter.signal.aborted ? 'the server did not answer in ' + kPlayTimeoutMs / 1000 +
                                         ' s' : error.message);
      });
    }
  }
  return session;
})();
