// Game controllers through the Gamepad API, which has no events for buttons: once a pad has
// announced itself, and while any is plugged in, the pads are read each time the program
// reads its events (its waits look at them every few frames' time, and through the death
// sweep), and a reading that differs from the last goes to the program, which holds it
// against the one before (hosts/web/browser_pads.h). Nothing runs of its own accord: no pad
// wakes the program, and with no pad plugged in the pads are not read at all.

export const pads = (function() {
  var reading = false;  // from a pad's plugging in until no pad is left
  var last = '';

  function plugged() {
    try {
      return Array.prototype.filter.call(navigator.getGamepads ? navigator.getGamepads() : [],
                                         function(pad) { return pad && pad.connected; });
    } catch (e) {
      return [];
    }
  }

  // Each pad as its index, its numbers of buttons and of axes, each button (1 pressed, 0
  // not) and each axis; null when the reading is the last one again.
  function read() {
    var pads = plugged(), numbers = [];
    pads.forEach(function(pad) {
      numbers.push(pad.index, pad.buttons.length, pad.axes.length);
      Array.prototype.forEach.call(pad.buttons, function(button) {
        numbers.push((typeof button === 'object' ? button.pressed : button > 0.5) ? 1 : 0);
      });
      Array.prototype.forEach.call(pad.axes, function(axis) { numbers.push(axis || 0); });
    });
    reading = pads.length > 0;
    var text = numbers.join();
    if (text === last) return null;
    last = text;
    return numbers;
  }

  window.addEventListener('gamepadconnected', function() { reading = true; });

  return {
    // Whether a pad is plugged in, so that the program reads the pads often enough.
    reading: function() { return reading; },
    // The pads' reading when it changed since the last, else null.
    take: function() { return reading ? read() : null; },
  };
})();
