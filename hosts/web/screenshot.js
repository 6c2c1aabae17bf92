// The Screenshot button's picture: the exact 320 x 200 canvas as an indexed PNG of
// 1600 x 1200, each pixel a 5 x 6 block, its palette the game's 16 colours in index order
// (as the window's Print Screen writes it), compressed by the browser's own deflate.
'use strict';

var ringhuntScreenshot = (function() {
  var kWidth = 1600, kHeight = 1200, kBlockWidth = 5, kBlockHeight = 6;
  var crcTable = (function() {
    var table = new Uint32Array(256);
    for (var n = 0; n < 256; ++n) {
      var c = n;
      for (var bit = 0; bit < 8; ++bit) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();

  function crc32(bytes) {
    var crc = 0xFFFFFFFF;
    for (var i = 0; i < bytes.length; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
    return (crc ^ 0xFFFFFFFF) >>> 0;
  }

  function chunk(type, data) {
    var out = new Uint8Array(12 + data.length);
    var view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    for (var i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
    out.set(data, 8);
    view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
    return out;
  }

  // `rgba`: the canvas's 320 x 200 pixels; `palette`: 16 [red, green, blue]. A colour
  // outside the palette (none is drawn) becomes index 0.
  function indices(rgba, palette) {
    var index = new Map();
    palette.forEach(function(c, i) { index.set((c[0] << 16) | (c[1] << 8) | c[2], i); });
    var out = new Uint8Array(rgba.length / 4);
    for (var p = 0; p < out.length; ++p) {
      out[p] = index.get((rgba[4 * p] << 16) | (rgba[4 * p + 1] << 8) | rgba[4 * p + 2]) || 0;
    }
    return out;
  }

  // Four bits a pixel, each row after its filter byte (none); rows repeat in blocks of six.
  function rows(screen) {
    var rowBytes = 1 + kWidth / 2;
    var raw = new Uint8Array(rowBytes * kHeight);
    for (var y = 0; y < kHeight; ++y) {
      var source = Math.floor(y / kBlockHeight) * 320, at = y * rowBytes + 1;
      if (y % kBlockHeight) {
        raw.copyWithin(y * rowBytes, (y - 1) * rowBytes, y * rowBytes);
        continue;
      }
      for (var x = 0; x < kWidth; x += 2) {
        raw[at + x / 2] = screen[source + Math.floor(x / kBlockWidth)] << 4 |
            screen[source + Math.floor((x + 1) / kBlockWidth)];
      }
    }
    return raw;
  }

  return function(canvas, palette) {
    // Read now, while the picture stands as the player sees it; encoding follows.
    var rgba = canvas.getContext('2d').getImageData(0, 0, 320, 200).data;
    var raw = rows(indices(rgba, palette));
    var header = new Uint8Array(13);
    var view = new DataView(header.buffer);
    view.setUint32(0, kWidth);
    view.setUint32(4, kHeight);
    header.set([4, 3, 0, 0, 0], 8);  // depth 4, indexed, deflate, no filter method, no interlace
    var colours = new Uint8Array(48);
    palette.forEach(function(c, i) { colours.set(c, 3 * i); });
    var zlib = new Blob([raw]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Response(zlib).arrayBuffer().then(function(compressed) {
      return new Blob([
        new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
        chunk('PLTE', colours), chunk('IDAT', new Uint8Array(compressed)),
        chunk('IEND', new Uint8Array(0)),
      ], {type: 'image/png'});
    });
  };
})();
