// The web host's calls into the page, linked into the program's JavaScript. They hand
// over to the page's own objects, which page.js gives the program in its configuration
// (Module.ringhunt: page, session, pads), and keep the one wait the program can be in.
mergeInto(LibraryManager.library, {
  // The one wait the program can be in, the channel that ends it, and how late the
  // browser's timers fired in their last runs (ms), which sets how early a timer is set.
  $ringhuntWait: {current: null, channel: null, serial: 0, overshoots: [0], next: 0},

  ringhunt_page_seconds_of_day: function() {
    var now = new Date();
    return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() +
        now.getMilliseconds() / 1000;
  },

  // The program sleeps here (Asyncify) and the browser runs: events, drawing, other tabs.
  // `wakers` says what else may end it: 1 a key for the game, 2 a request of the page's
  // controls; 0 nothing but its time. (The pads wake nothing: they are read as the program
  // reads its events.) With 4 its time need not be kept closely (the pads' next read): its
  // timer alone ends it, at its time or after.
  //
  // A browser's timer counts in whole milliseconds and fires up to a millisecond or two
  // after its time. So the wait is finished through messages on a channel, each a task of
  // its own (input and drawing still get through), until its time has come; and its timer is
  // set to end early by as much as the timer overshot in its last 32 runs beyond half a
  // millisecond (at most 2 ms): the wait before a tick is followed by one shorter than a
  // millisecond, made of messages alone, which takes up the rest. The timer ends through a
  // message too, never in its own callback: each wait's timer would otherwise be set from
  // the last one's, and a browser stretches a timer set that deep in a chain of them to 4 ms
  // at least.
  ringhunt_page_wait__deps: ['$ringhuntWait', 'ringhunt_page_wake'],
  ringhunt_page_wait: function(ms, wakers) {
    // The page's controls wake the program through here.
    Module['ringhunt'].session.wakeProgram = _ringhunt_page_wake;
    var waits = ringhuntWait;
    if (!waits.channel) {
      waits.channel = new MessageChannel();
      waits.channel.port1.onmessage = function(message) {
        var wait = waits.current;
        if (!wait || wait.serial !== message.data) return;  // woken meanwhile
        if (performance.now() < wait.end) return waits.channel.port2.postMessage(wait.serial);
        waits.current = null;
        wait.wakeUp();
      };
    }
    return Asyncify.handleSleep(function(wakeUp) {
      var start = performance.now();
      var loose = wakers & 4;
      var wait = {wakeUp: wakeUp, timer: 0, wakers: wakers, end: loose ? 0 : start + ms,
                  serial: ++waits.serial};
      var early = Math.min(2, Math.max(0, Math.max.apply(null, waits.overshoots) - 0.5));
      var timerMs = loose ? Math.ceil(ms) : Math.floor(ms - early);
      var finish = function() { waits.channel.port2.postMessage(wait.serial); };
      waits.current = wait;
      if (timerMs < 1) return finish();
      wait.timer = setTimeout(function() {
        if (waits.current !== wait) return;
        waits.overshoots[waits.next++ & 31] = performance.now() - start - timerMs;
        finish();
      }, timerMs);
    });
  },

  // Called from an event while the program sleeps, for `reason` (1 a key, 2 a request): the
  // wait ends once that event is done, if it is one that reason may end.
  ringhunt_page_wake__deps: ['$ringhuntWait'],
  ringhunt_page_wake: function(reason) {
    var wait = ringhuntWait.current;
    if (!wait || !(wait.wakers & reason)) return;
    ringhuntWait.current = null;
    clearTimeout(wait.timer);
    queueMicrotask(function() { wait.wakeUp(); });
  },

  ringhunt_page_stage_size: function() {
    var size = Module['ringhunt'].page.stageSize();
    return Math.min(size.width, 65535) * 65536 + Math.min(size.height, 65535);
  },

  ringhunt_page_show: function(screen, picture, width, height, spans, count) {
    var rows = [];
    for (var i = 0; i < count; ++i) {
      rows.push([HEAP32[(spans >> 2) + 2 * i], HEAP32[(spans >> 2) + 2 * i + 1]]);
    }
    Module['ringhunt'].page.show(
        new ImageData(new Uint8ClampedArray(HEAPU8.buffer, screen, 320 * 200 * 4), 320, 200),
        new ImageData(new Uint8ClampedArray(HEAPU8.buffer, picture, width * height * 4),
                      width, height),
        rows);
  },

  ringhunt_page_close: function() {
    Module['ringhunt'].page.close();
    Module['ringhunt'].session.gameEnded();
  },

  ringhunt_page_message: function(text, fatal) {
    Module['ringhunt'].page.message(UTF8ToString(text), fatal !== 0);
    if (fatal) Module['ringhunt'].session.failed();
  },

  ringhunt_page_toggle_fullscreen: function() { Module['ringhunt'].page.toggleFullscreen(); },

  // The page's requests (page_controls.js): a new game, a recording's bytes to play, or a
  // recording that could not be read (its reason as the bytes); the last two with a new
  // game or not should the recording not be played; or a new game at a start tick (the
  // day's game), its bytes the tick in decimal; or no game until the next request (the
  // viewer's).
  ringhunt_page_has_request: function() { return Module['ringhunt'].session.request ? 1 : 0; },
  ringhunt_page_request_kind: function() {
    var request = Module['ringhunt'].session.request;
    if (!request) return 0;
    if (request.stop) return 7;
    if (request.startTick !== undefined) return 6;
    if (request.unreadable) return request.newGame ? 4 : 3;
    if (request.bytes) return request.newGame ? 5 : 2;
    return 1;
  },
  ringhunt_page_request_size: function() {
    var request = Module['ringhunt'].session.request;
    return request && request.bytes ? request.bytes.length : 0;
  },
  ringhunt_page_request_name_size: function() {
    var request = Module['ringhunt'].session.request;
    return request && request.name ? request.name.length : 0;
  },
  ringhunt_page_take_request: function(bytes, name) {
    var request = Module['ringhunt'].session.takeRequest();
    if (request && request.bytes) HEAPU8.set(request.bytes, bytes);
    if (request && request.name) HEAPU8.set(request.name, name);
  },
  ringhunt_page_notice: function(text) { Module['ringhunt'].session.notice(UTF8ToString(text)); },
  // The Screenshot button's file (screenshot.js): the program's rows of the picture as it
  // stands, then the program's PNG around them once the browser has compressed them.
  $ringhuntBytes: {taken: null},
  ringhunt_page_screenshots__deps: ['$ringhuntBytes', 'malloc', 'free',
                                    'ringhunt_web_screenshot_rows', 'ringhunt_web_screenshot_file'],
  ringhunt_page_screenshots: function(host) {
    var take = function() {
      var bytes = ringhuntBytes.taken;
      ringhuntBytes.taken = null;
      return bytes;
    };
    Module['ringhunt'].session.screenshots(host === 0 ? null : {
      rows: function() {
        _ringhunt_web_screenshot_rows(host);
        return take();
      },
      file: function(zlibRows) {
        var at = _malloc(zlibRows.length);
        HEAPU8.set(zlibRows, at);
        _ringhunt_web_screenshot_file(at, zlibRows.length);
        _free(at);
        return take();
      },
    });
  },
  ringhunt_page_screenshot_bytes__deps: ['$ringhuntBytes'],
  ringhunt_page_screenshot_bytes: function(bytes, size) {
    ringhuntBytes.taken = HEAPU8.slice(bytes, bytes + size);
  },
  ringhunt_page_pads_plugged: function() { return Module['ringhunt'].pads.reading() ? 1 : 0; },
  ringhunt_page_pad_reading: function(numbers, capacity) {
    var reading = Module['ringhunt'].pads.take();
    if (!reading) return -1;
    var count = Math.min(reading.length, capacity);
    HEAPF64.set(reading.slice(0, count), numbers >> 3);
    return count;
  },
  ringhunt_page_tracing: function() { return Module['ringhunt'].session.tracing ? 1 : 0; },
  // While the game runs, the page may ask for the lines that would close its recording and
  // its trace were it cut short now.
  $ringhuntClosing: {lines: null},
  // The names of the page's downloads are the program's too.
  ringhunt_page_game_starting__deps: ['$ringhuntClosing', 'ringhunt_web_closing_lines',
                                      'ringhunt_web_file_name'],
  ringhunt_page_game_starting: function(playback, session) {
    Module['ringhunt'].session.gameStarting(playback !== 0, function() {
      var lines = ringhuntClosing.lines = {recording: [], trace: []};
      _ringhunt_web_closing_lines(session);
      ringhuntClosing.lines = null;
      return lines;
    }, function(kind) {
      var now = new Date();
      _ringhunt_web_file_name(kind, now.getFullYear(), now.getMonth() + 1, now.getDate(),
                              now.getHours(), now.getMinutes(), now.getSeconds());
      return ringhuntClosing.name;
    });
  },
  ringhunt_page_file_name__deps: ['$ringhuntClosing'],
  ringhunt_page_file_name: function(name) { ringhuntClosing.name = UTF8ToString(name); },
  ringhunt_page_line: function(kind, text, length) {
    Module['ringhunt'].session.line(kind, UTF8ToString(text, length));
  },
  ringhunt_page_closing_line__deps: ['$ringhuntClosing'],
  ringhunt_page_closing_line: function(kind, text, length) {
    ringhuntClosing.lines[kind === 0 ? 'recording' : 'trace'].push(UTF8ToString(text, length));
  },

  ringhunt_page_game_over: function(score) { Module['ringhunt'].session.gameOver(score); },

  ringhunt_page_figures: function(ticks, dropped, pictures, p50, p99, max) {
    Module['ringhunt'].page.figures = {
      ticks: ticks, dropped: dropped, pictures: pictures,
      latenessMs: {p50: p50, p99: p99, max: max},
    };
  },
});
