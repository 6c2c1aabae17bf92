// The web host's calls into the page, linked into the program's JavaScript. They hand
// over to the page's own object (page.js) and keep the one wait the program can be in.
mergeInto(LibraryManager.library, {
  // The one wait the program can be in, and the channel its timer ends it through.
  $ringhuntWait: {current: null, channel: null},

  ringhunt_page_seconds_of_day: function() {
    var now = new Date();
    return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() +
        now.getMilliseconds() / 1000;
  },

  // The program sleeps here (Asyncify) and the browser runs: events, drawing, other tabs.
  // The timer is rounded up so a wait ends at or after its deadline, not just before it.
  // `wakers` says what else may end it: 1 a key for the game, 2 a request of the page's
  // controls; 0 nothing but its timer. (The pads wake nothing: they are read as the program
  // reads its events.)
  //
  // The timer ends the wait through a message rather than in its own callback: each wait's
  // timer would otherwise be set from the last one's, and a browser stretches a timer set
  // that deep in a chain of them to 4 ms at least, making the tick after a short wait late.
  ringhunt_page_wait__deps: ['$ringhuntWait', 'ringhunt_page_wake'],
  ringhunt_page_wait: function(ms, wakers) {
    // The page's controls wake the program through here.
    ringhuntSession.wakeProgram = _ringhunt_page_wake;
    if (!ringhuntWait.channel) {
      ringhuntWait.channel = new MessageChannel();
      ringhuntWait.channel.port1.onmessage = function() {
        var wait = ringhuntWait.current;
        if (!wait || !wait.due) return;  // woken meanwhile
        ringhuntWait.current = null;
        wait.wakeUp();
      };
    }
    return Asyncify.handleSleep(function(wakeUp) {
      var wait = {wakeUp: wakeUp, timer: 0, wakers: wakers, due: false};
      ringhuntWait.current = wait;
      wait.timer = setTimeout(function() {
        if (ringhuntWait.current !== wait) return;
        wait.due = true;
        ringhuntWait.channel.port2.postMessage(null);
      }, Math.ceil(ms));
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
    var size = ringhuntPage.stageSize();
    return Math.min(size.width, 65535) * 65536 + Math.min(size.height, 65535);
  },

  ringhunt_page_show: function(screen, picture, width, height, spans, count) {
    var rows = [];
    for (var i = 0; i < count; ++i) {
      rows.push([HEAP32[(spans >> 2) + 2 * i], HEAP32[(spans >> 2) + 2 * i + 1]]);
    }
    ringhuntPage.show(
        new ImageData(new Uint8ClampedArray(HEAPU8.buffer, screen, 320 * 200 * 4), 320, 200),
        new ImageData(new Uint8ClampedArray(HEAPU8.buffer, picture, width * height * 4),
                      width, height),
        rows);
  },

  ringhunt_page_close: function() {
    ringhuntPage.close();
    ringhuntSession.gameEnded();
  },

  ringhunt_page_message: function(text, fatal) {
    ringhuntPage.message(UTF8ToString(text), fatal !== 0);
    if (fatal) ringhuntSession.failed();
  },

  ringhunt_page_toggle_fullscreen: function() { ringhuntPage.toggleFullscreen(); },

  ringhunt_page_ticks: function(ticks) { ringhuntSession.ticks = ticks; },

  // The page's requests (page_controls.js): a new game, a recording's bytes to play, or a
  // new game at a start tick (the daily game), its bytes the tick in decimal.
  ringhunt_page_has_request: function() { return ringhuntSession.request ? 1 : 0; },
  ringhunt_page_request_kind: function() {
    var request = ringhuntSession.request;
    if (!request) return 0;
    return request.startTick !== undefined ? 3 : request.bytes ? 2 : 1;
  },
  ringhunt_page_request_size: function() {
    var request = ringhuntSession.request;
    return request && request.bytes ? request.bytes.length : 0;
  },
  ringhunt_page_take_request: function(buffer) {
    var request = ringhuntSession.takeRequest();
    if (request && request.bytes) HEAPU8.set(request.bytes, buffer);
  },
  ringhunt_page_request_name_size: function() {
    var request = ringhuntSession.request;
    return lengthBytesUTF8(request && request.name || '');
  },
  ringhunt_page_copy_request_name: function(buffer, size) {
    var request = ringhuntSession.request;
    stringToUTF8(request && request.name || '', buffer, size + 1);
  },
  ringhunt_page_refuse: function(line) { ringhuntSession.refuse(UTF8ToString(line)); },
  ringhunt_page_palette: function(rgba) {
    var palette = [];
    for (var i = 0; i < 16; ++i) {
      palette.push(Array.from(HEAPU8.subarray(rgba + 4 * i, rgba + 4 * i + 3)));
    }
    ringhuntSession.showsPalette(palette);
  },
  ringhunt_page_pads_plugged: function() { return ringhuntPads.reading() ? 1 : 0; },
  ringhunt_page_pad_events: function(events, capacity) {
    return ringhuntPads.take(function(i, value) { HEAP32[(events >> 2) + i] = value; }, capacity);
  },
  ringhunt_page_tracing: function() { return ringhuntSession.tracing ? 1 : 0; },
  ringhunt_page_game_starting: function(playback) { ringhuntSession.gameStarting(playback !== 0); },
  ringhunt_page_line: function(kind, text, length) {
    ringhuntSession.line(kind, UTF8ToString(text, length));
  },

  ringhunt_page_figures: function(ticks, dropped, pictures, p50, p99, max) {
    ringhuntPage.figures = {
      ticks: ticks, dropped: dropped, pictures: pictures,
      latenessMs: {p50: p50, p99: p99, max: max},
    };
  },
});
