// The page around the game: the picture scaled from the 320 x 200 canvas to the page (a
// whole multiple first, then a smooth fit to 4:3, centred on black), focus, fullscreen, the
// touch pad, and the lines the program leaves on the page. The program calls it through
// page_library.js; everything else about the game is in the WebAssembly.
'use strict';

var ringhuntPage = (function() {
  var stage = document.getElementById('stage');
  var screen = document.getElementById('screen');
  var picture = document.getElementById('picture');
  var message = document.getElementById('message');
  var magnified = document.createElement('canvas');
  var deviceWidth = 0, deviceHeight = 0;
  var playing = false;

  // The largest 4:3 picture that fits, in device pixels, and the whole multiples of the
  // nearest-neighbour step: at least as large as the picture, so the fit only shrinks and
  // an edge blends over one row or column at most.
  function layout(width, height) {
    width = Math.max(width, 1);
    height = Math.max(height, 1);
    var w, h;
    if (width * 3 <= height * 4) {
      w = width;
      h = Math.max(1, Math.floor((width * 3 + 2) / 4));
    } else {
      h = height;
      w = Math.max(1, Math.floor((height * 4 + 1) / 3));
    }
    w = Math.min(w, width);
    h = Math.min(h, height);
    return {width: w, height: h, factorX: Math.ceil(w / 320), factorY: Math.ceil(h / 200)};
  }

  function draw() {
    if (!playing) return;
    var ratio = window.devicePixelRatio || 1;
    var size = layout(deviceWidth, deviceHeight);
    if (picture.width !== size.width || picture.height !== size.height) {
      picture.width = size.width;
      picture.height = size.height;
      magnified.width = 320 * size.factorX;
      magnified.height = 200 * size.factorY;
    }
    picture.style.width = size.width / ratio + 'px';
    picture.style.height = size.height / ratio + 'px';
    var step = magnified.getContext('2d');
    step.imageSmoothingEnabled = false;
    step.drawImage(screen, 0, 0, magnified.width, magnified.height);
    var fit = picture.getContext('2d');
    fit.imageSmoothingEnabled = true;
    fit.imageSmoothingQuality = 'low';  // bilinear: two source pixels at the most
    fit.drawImage(magnified, 0, 0, size.width, size.height);
  }

  function measure(entry) {
    var ratio = window.devicePixelRatio || 1;
    var box = entry && entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
    deviceWidth = box ? box.inlineSize : Math.round(stage.clientWidth * ratio);
    deviceHeight = box ? box.blockSize : Math.round(stage.clientHeight * ratio);
    draw();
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
    show: function(image) {
      if (!playing) {
        playing = true;
        message.hidden = true;
        stage.focus();
      }
      screen.getContext('2d').putImageData(image, 0, 0);
      draw();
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

var Module = {
  print: function(text) { console.log(text); },
  printErr: function(text) { console.warn(text); },
  onAbort: function(what) {
    ringhuntPage.close();
    ringhuntPage.message('The game stopped: ' + what + '\nReload to try again.', true);
  },
};
