// The page's entry: the page around the game (the canvases the program draws on, the exact
// 320 x 200 buffer and the picture it scales to the stage's device pixels as the window
// does, focus, fullscreen, the touch pad, and the lines the program leaves on the page), and
// the program loaded with its configuration: this page, the page's controls and the pads,
// which it calls through page_library.js; the games kept in this browser are page_games.js's.
// Everything about the game is in the WebAssembly.
import {session} from './page_controls.js';
import {pads} from './page_pads.js';
import {startBoard} from './page_board.js';
import {startGames} from './page_games.js';
import './page_viewer.js';  // the viewer and its Watch recording button

export const page = (function() {
  var stage = document.getElementById('stage');
  var screen = document.getElementById('screen');
  var picture = document.getElementById('picture');
  var message = document.getElementById('message');
  var deviceWidth = 1, deviceHeight = 1;
  var playing = false;

  // The stage's size in device pixels: the program scales the picture to fit it whole.
  function measure(entry) {
    var ratio = window.devicePixelRatio || 1;
    var box = entry && entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
    deviceWidth = Math.max(1, box ? box.inlineSize : Math.round(stage.clientWidth * ratio));
    deviceHeight = Math.max(1, box ? box.blockSize : Math.round(stage.clientHeight * ratio));
  }
  if (typeof ResizeObserver === 'function') {
    var observer = new ResizeObserver(function(entries) { measure(entries[0]); });
    try {
      observer.observe(stage, {box: 'device-pixel-content-box'});
    } catch (e) {
      observer.observe(stage);
    }
  } else {
    window.addEventListener('resize', function() { measure(null); });
  }
  measure(null);

  function isFullscreen() {
    return !!(document.fullscreenElement || document.webkitFullscreenElement);
  }
  function toggleFullscreen() {
    var page = document.documentElement;
    if (isFullscreen()) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    } else if (page.requestFullscreen) {
      page.requestFullscreen().catch(function() {});
    } else if (page.webkitRequestFullscreen) {
      page.webkitRequestFullscreen();
    }
  }
  document.getElementById('fullscreen').addEventListener('click', function() {
    toggleFullscreen();
    if (playing) stage.focus();
  });

  // A click or a key gives the game focus, so the keys it keeps from the page reach it.
  document.addEventListener('pointerdown', function() {
    if (playing) stage.focus();
  });
  document.addEventListener('keydown', function() {
    if (playing && document.activeElement !== stage) stage.focus();
  }, true);

  // The touch pad sends the keys a keyboard would, through the same key events.
  Array.prototype.forEach.call(document.querySelectorAll('#pad button'), function(button) {
    button.addEventListener('pointerdown', function(event) {
      event.preventDefault();
      if (!playing) return;
      stage.focus();
      document.dispatchEvent(new KeyboardEvent('keydown', {
        code: button.dataset.code, key: button.dataset.key, bubbles: true, cancelable: true,
      }));
    });
  });

  function say(text, fatal) {
    message.textContent = text;
    message.classList.toggle('fatal', fatal);
    message.hidden = false;
  }

  return {
    figures: null,
    stageSize: function() { return {width: deviceWidth, height: deviceHeight}; },
    // The exact buffer on the 320 x 200 canvas, and the changed rows of the scaled picture,
    // one device pixel each, centred on black by the page's layout.
    show: function(screenImage, pictureImage, rows) {
      if (!playing) {
        playing = true;
        message.hidden = true;
        picture.hidden = false;
        document.body.classList.remove('ended');
        stage.focus();
      }
      screen.getContext('2d').putImageData(screenImage, 0, 0);
      if (picture.width !== pictureImage.width || picture.height !== pictureImage.height) {
        picture.width = pictureImage.width;
        picture.height = pictureImage.height;
      }
      var ratio = window.devicePixelRatio || 1;
      picture.style.width = pictureImage.width / ratio + 'px';
      picture.style.height = pictureImage.height / ratio + 'px';
      var context = picture.getContext('2d');
      rows.forEach(function(row) {
        context.putImageData(pictureImage, 0, 0, 0, row[0], pictureImage.width, row[1] - row[0]);
      });
    },
    close: function() {
      playing = false;
      picture.getContext('2d').clearRect(0, 0, picture.width, picture.height);
      picture.hidden = true;
      document.body.classList.add('ended');
    },
    message: say,
    toggleFullscreen: toggleFullscreen,
  };
})();

// Until the program runs, a failure is the page's files failing to arrive or to start: one
// line that says so, rather than "Loading…" for ever. Only the first is told, as one failure
// brings others after it (a failed fetch of the wasm aborts twice).
const load = {
  running: false, failed: false,
  // The service worker the page was loaded from (none on a first visit), and whether a new
  // one took over since, so that the page loads again.
  worker: 'serviceWorker' in navigator && window.isSecureContext && navigator.serviceWorker.controller,
  reloading: false,
  workerChanged: function() {
    return !!load.worker && navigator.serviceWorker.controller !== load.worker;
  },
};
function cannotLoad(what, remedy) {
  if (load.running || load.failed || load.reloading) return;
  load.failed = true;
  page.close();
  page.message('The game could not be loaded: ' + String(what).replace(/\s+/g, ' ') +
               '. ' + (remedy || 'Reload to try again.'), true);
}

startBoard(session);
startGames(session);

const configuration = {
  ringhunt: {page, session, pads},
  print: function(text) { console.log(text); },
  printErr: function(text) { console.warn(text); },
  onRuntimeInitialized: function() { load.running = true; },
  onAbort: function(what) {
    if (!load.running) {
      cannotLoad('ringhunt.wasm did not load (' + what + ')');
      return;
    }
    page.close();
    page.message('The game stopped: ' + what + '\nReload to try again.', true);
  },
  // The program's WebAssembly is fetched here rather than by ringhunt.js, whose fetch leaves
  // a failure on the network (a reset connection, no network) unseen.
  instantiateWasm: function(imports, receive) {
    fetch('ringhunt.wasm', {credentials: 'same-origin'}).then(function(response) {
      if (!response.ok) throw new Error('the server answered ' + response.status);
      return response.arrayBuffer();
    }).then(function(bytes) {
      return WebAssembly.instantiate(bytes, imports);
    }).then(function(result) {
      if (load.workerChanged()) {
        load.reloading = true;
        window.location.reload();
      } else if (!load.reloading) {
        receive(result.instance, result.module);
      }
    }, function(error) {
      cannotLoad('ringhunt.wasm did not load (' + (error && error.message || error) + ')');
    });
    return {};
  },
};

(function() {
  // The program is imported here, not with the page's other modules, so that a failure to
  // fetch it or to run its script is seen; an abort is told by onAbort.
  function loadProgram() {
    import('./ringhunt.js').then(function(program) {
      program.default(configuration).catch(function() {});
    }, function(error) {
      cannotLoad('ringhunt.js did not load (' + error.message + ')');
    });
  }

  // A browser does not let a page opened from a file fetch the program's WebAssembly.
  if (window.location.protocol === 'file:') {
    cannotLoad('a page opened from a file cannot fetch ringhunt.wasm',
               'Serve its folder over HTTP (any static web server) and open it there.');
    return;
  }

  // The service worker serves one build; should a new one take over while the page loads,
  // before the program runs, the page loads again, so that it runs the files of one build.
  if (load.worker) {
    navigator.serviceWorker.addEventListener('controllerchange', function() {
      if (load.running || load.failed || load.reloading) return;
      load.reloading = true;
      window.location.reload();
    });
  }
  loadProgram();
})();
