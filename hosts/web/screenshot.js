// The Screenshot button's picture: the program's rows of the picture as it stands (an
// indexed PNG of 1600 x 1200, each pixel a 5 x 6 block, as the window's Print Screen writes
// it), compressed by the browser's own deflate, and the program's PNG file around them.

// `maker`: rows(), the rows to compress, and file(compressed), the PNG, from the program.
export function screenshot(maker) {
  var rows = maker.rows();  // now, while the picture stands as the player sees it
  var zlib = new Blob([rows]).stream().pipeThrough(new CompressionStream('deflate'));
  return new Response(zlib).arrayBuffer().then(function(compressed) {
    return new Blob([maker.file(new Uint8Array(compressed))], {type: 'image/png'});
  });
}
