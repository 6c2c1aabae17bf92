// Game controllers through the Gamepad API, which has no events for buttons: while a pad
// is plugged in, the pads are read each time the program reads its events (its waits look
// at them every few frames' time, and through the death sweep), and what changed goes to
// the program (buttons going down, the left stick's axes, a pad gone), which turns it into
// key-downs with the window's pad table. Nothing runs of its own accord: no pad wakes the
// program, and with no pad plugged in the pads are not read at all.
'use strict';

var ringhuntPads = (function() {
  // The standard mapping's buttons in the table's terms (hosts/realtime/pad_map.h): the
  // D-pad 8, 2, 4, 6, the south button, Start and Back; any other button is kOther.
  var kButtons = {12: 0, 13: 1, 14: 2, 15: 3, 0: 4, 9: 5, 8: 6};
  var kOther = 7;
  var kButtonDown = 0, kAxis = 1, kGone = 2;
  var known = {};  // by the pad's index: its buttons held and its left stick
  var events = [];  // four numbers each: pad, kind, code, value
  var reading = false;  // from a pad's plugging in until no pad is left

  function plugged() {
    try {
      return Array.prototype.filter.call(navigator.getGamepads ? navigator.getGamepads() : [],
                                         function(pad) { return pad && pad.connected; });
    } catch (e) {
      return [];
    }
  }

  function read() {
    var pads = plugged(), seen = {};
    pads.forEach(function(pad) {
      var last = known[pad.index] || (known[pad.index] = {held: [], axes: [0, 0]});
      seen[pad.index] = true;
      Array.prototype.forEach.call(pad.buttons, function(button, i) {
        var down = typeof button === 'object' ? button.pressed : button > 0.5;
        if (down && !last.held[i]) {
          events.push(pad.index, kButtonDown, i in kButtons ? kButtons[i] : kOther, 0);
        }
        last.held[i] = down;
      });
      for (var axis = 0; axis < 2; ++axis) {
        var value = Math.max(-32768, Math.min(32767, Math.round((pad.axes[axis] || 0) * 32767)));
        if (value === last.axes[axis]) continue;
        last.axes[axis] = value;
        events.push(pad.index, kAxis, axis, value);
      }
    });
    Object.keys(known).forEach(function(index) {
      if (seen[index]) return;
      delete known[index];
      events.push(Number(index), kGone, 0, 0);
    });
    return pads.length > 0;
  }

  window.addEventListener('gamepadconnected', function() { reading = true; });

  return {
    // Whether a pad is plugged in, so that the program reads the pads often enough.
    reading: function() { return reading; },
    // Reads the pads, then moves up to `capacity` events (four numbers each) into `into`;
    // returns how many numbers.
    take: function(into, capacity) {
      if (reading) reading = read();
      var count = Math.min(events.length, capacity - capacity % 4);
      for (var i = 0; i < count; ++i) into(i, events[i]);
      events.splice(0, count);
      return count;
    },
  };
})();
