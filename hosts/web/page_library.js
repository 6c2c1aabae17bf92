// The web host's calls into the page, linked into the program's JavaScript. They hand
// over to the page's own object (page.js) and keep the one wait the program can be in.
mergeInto(LibraryManager.library, {
  $ringhuntWait: {current: null},

  ringhunt_page_seconds_of_day: function() {
    var now = new Date();
    return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() +
        now.getMilliseconds() / 1000;
  },

  // The program sleeps here (Asyncify) and the browser runs: events, drawing, other tabs.
  // The timer is rounded up so a wait ends at or after its deadline, not just before it.
  ringhunt_page_wait__deps: ['$ringhuntWait'],
  ringhunt_page_wait: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      var wait = {wakeUp: wakeUp, timer: 0};
      ringhuntWait.current = wait;
      wait.timer = setTimeout(function() {
        if (ringhuntWait.current !== wait) return;
        ringhuntWait.current = null;
        wakeUp();
      }, Math.ceil(ms));
    });
  },

  // Called from a key event while the program sleeps; it wakes once that event is done.
  ringhunt_page_wake__deps: ['$ringhuntWait'],
  ringhunt_page_wake: function() {
    var wait = ringhuntWait.current;
    if (!wait) return;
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

  ringhunt_page_close: function() { ringhuntPage.close(); },

  ringhunt_page_message: function(text, fatal) {
    ringhuntPage.message(UTF8ToString(text), fatal !== 0);
  },

  ringhunt_page_toggle_fullscreen: function() { ringhuntPage.toggleFullscreen(); },

  ringhunt_page_figures: function(ticks, dropped, pictures, p50, p99, max) {
    ringhuntPage.figures = {
      ticks: ticks, dropped: dropped, pictures: pictures,
      latenessMs: {p50: p50, p99: p99, max: max},
    };
  },
});
