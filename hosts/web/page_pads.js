// Game controllers through the Gamepad API, which has no events for buttons: once a pad has
// announced itself, the pads are read once a frame while any is plugged in, and a reading
// that differs from the last waits here for the program, which holds it against the one
// before (hosts/web/browser_pads.h). With no pad plugged in nothing runs.
'use strict';

var ringhuntPads = (function() {
  var reading = false;
  var last = '';
  var waiting = null;  // the latest reading the program has not taken

  function plugged() {
    try {
      return Array.prototype.filter.call(navigator.getGamepads ? navigator.getGamepads() : [],
                                         function(pad) { return pad && pad.connected; });
    } catch (e) {
      return [];
    }
  }

  // Each pad as its index, its numbers of buttons and of axes, each button (1 pressed, 0
  // not) and each axis.
  function read() {
    var pads = plugged(), numbers = [];
    pads.forEach(function(pad) {
      numbers.push(pad.index, pad.buttons.length, pad.axes.length);
      Array.prototype.forEach.call(pad.buttons, function(button) {
        numbers.push((typeof button === 'object' ? button.pressed : button > 0.5) ? 1 : 0);
      });
      Array.prototype.forEach.call(pad.axes, function(axis) { numbers.push(axis || 0); });
    });
    var text = numbers.join();
    if (text !== last) {
      last = text;
      waiting = numbers;
      if (ringhuntSession.wakeProgram) ringhuntSession.wakeProgram();
    }
    return pads.length > 0;
  }

  function frame() {
    reading = read();
    if (reading) window.requestAnimationFrame(frame);
  }
  window.addEventListener('gamepadconnected', function() {
    if (!reading) {
      reading = true;
      window.requestAnimationFrame(frame);
    }
  });

  return {
    // The reading not yet taken, or null.
    take: function() {
      var numbers = waiting;
      waiting = null;
      return numbers;
    },
  };
})();
