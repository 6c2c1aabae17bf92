// The page's tools (ringhunt_tools.wasm, built from the program's own C++): a recording's
// games and scores as its replay gives them, the table of the kept games and its keep rule,
// a new record's name, the rank line said after a game, the link that holds a recording, and
// the viewer's film (page_viewer.js). The module is fetched the first time a tool is needed,
// not with the page. The link's deflating is the browser's own (deflate-raw streams); the tools write
// and check its text, and bound what inflating a link may give.

let loading = null;  // the one load, shared by every caller; forgotten should it fail

// The module's instance. Its WebAssembly is fetched and compiled here, as the page fetches its
// program's, so that a failure on the network rejects the load instead of leaving it waiting.
async function instantiate() {
  const [made, compiled] = await Promise.all([
    import('./ringhunt_tools.js'),
    fetch('ringhunt_tools.wasm', {credentials: 'same-origin'}).then((response) => {
      if (!response.ok) throw new Error('ringhunt_tools.wasm: the server answered ' + response.status);
      return response.arrayBuffer();
    }).then((bytes) => WebAssembly.compile(bytes)),
  ]);
  return new Promise((resolve, reject) => {
    made.default({
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      // A module that aborted is of no more use: the next call loads it again.
      onAbort: (what) => {
        loading = null;
        reject(new Error('the page\'s tools stopped: ' + what));
      },
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled),
                                                         reject);
        return {};
      },
    }).then(resolve, reject);
  });
}

// A kept record's text as the tools read it (app/page_records.h): its UTF-16 code units in
// hex, so that any name the browser's store holds comes through whole.
function hex16(text) {
  let hex = '';
  for (let i = 0; i < text.length; ++i) hex += text.charCodeAt(i).toString(16).padStart(4, '0');
  return hex;
}
const field = (value) => (typeof value === 'number' ? String(value) : '-');

// A kept record's line, from its name, its start and the summary its text gave (`result`,
// summarize's answer, cached in the browser's store): the tools judge every field.
function recordLine(record, result) {
  const head = hex16(String(record.name)) + ' ' + field(record.start) + ' ';
  try {
    if (!result) return head + 'none';
    if (result.error !== undefined) return head + 'error ' + hex16(String(result.error));
    if (!Array.isArray(result.games)) return head + 'none';
    return head + 'games' + result.games.map((game) => {
      const played = Object(game);
      return ' ' + [played.first_tick, played.ticks, played.score].map(field).join(' ') + ' ' +
             (played.cut_short ? 1 : 0);
    }).join('');
  } catch (error) {
    return head + 'unread';  // an error that is no text: the tools call it unreadable
  }
}

// The tools over the module: every call puts its input in the module's record, calls, and
// reads the result back.
function toolsOf(module) {
  const tools = module._ringhunt_tools_new();
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  const put = (bytes) => {
    const at = module._ringhunt_tools_input(tools, bytes.length);
    module.HEAPU8.set(bytes, at);
  };
  const resultBytes = () => {
    const at = module._ringhunt_tools_result(tools);
    return module.HEAPU8.slice(at, at + module._ringhunt_tools_result_size(tools));
  };
  const resultText = () => decoder.decode(resultBytes());
  const largest = module._ringhunt_tools_largest_linked_recording();
  const longest = module._ringhunt_tools_longest_link_fragment();
  const failure = (kind) => {
    module._ringhunt_tools_link_failure(tools, kind);
    return {error: resultText()};
  };
  const kDamaged = 0, kTooLarge = 2;  // ringhunt_tools_link_failure's kinds

  const api = {
    // {games: [{game, score, ticks, start_tick, first_tick, cut_short}], start_tick, ...},
    // or {error: "one line"} for what is no recording.
    summarize(recordingText) {
      put(typeof recordingText === 'string' ? encoder.encode(recordingText) : recordingText);
      module._ringhunt_tools_summarize(tools);
      return JSON.parse(resultText());
    },
    // "Your best game yet", "3rd of your 57 games".
    rankMessage(rank, games) {
      module._ringhunt_tools_rank_message(tools, rank, games);
      return resultText();
    },
    // The whole line after a game, as the window prints it: "1 point: Your best game yet".
    rankLine(score, rank, games) {
      module._ringhunt_tools_rank_line(tools, score, rank, games);
      return resultText();
    },
    // The table of the kept games, from `records` ({name, start, ...}) and `summaries` (by
    // name, summarize's answers): {rows, unreadable, removed}. Rows best first, each {name,
    // record, game, rank, score, ticks, firstTick, cutShort, when (seconds), length (m:ss)};
    // unreadable [{record, why}] by name; removed the names the keep rule takes away with
    // `keep`, never `spare`.
    keptTable(records, summaries, keep, spare) {
      put(encoder.encode(records.map((record) =>
        recordLine(record, summaries.get(record.name)) + '\n').join('')));
      module._ringhunt_tools_kept_table(tools, keep | 0,
                                        records.findIndex((record) => record.name === spare));
      const table = JSON.parse(resultText());
      return {
        rows: table.rows.map((row) => ({
          name: records[row.record].name, record: records[row.record], game: row.game,
          rank: row.rank, score: row.score, ticks: row.ticks, firstTick: row.first_tick,
          cutShort: row.cut_short, when: row.when, length: row.length,
        })),
        unreadable: table.unreadable.map(({record, why}) => ({record: records[record], why})),
        removed: table.removed.map((record) => records[record].name),
      };
    },
    // A new record's name, as the window names its files: "20261225T113501Z.script" for its
    // start in whole seconds (UTC), "-2", "-3" before ".script" for later attempts.
    keptName(startSeconds, attempt) {
      module._ringhunt_tools_kept_name(tools, startSeconds, attempt | 0);
      const name = resultText();
      if (!name) throw new Error('no record can be named for the time ' + startSeconds);
      return name;
    },
    // {bytes} the raw-deflated bytes a link or its fragment carries, or {error}.
    linkDeflatedBytes(linkOrFragment) {
      // A link far over the longest is refused for its length all the same: only so much of
      // it is handed over, however large the text pasted.
      let text = String(linkOrFragment);
      const hash = text.indexOf('#');
      const start = Math.max(hash, 0);
      if (text.length - start > longest + 1) text = text.slice(0, start + longest + 2);
      put(encoder.encode(text));
      return module._ringhunt_tools_link_bytes(tools) ? {bytes: resultBytes()} :
                                                        {error: resultText()};
    },
    // {fragment: "#r=..."} for raw-deflated bytes, or {error} when the link would be too long.
    linkOfDeflatedBytes(bytes) {
      put(bytes);
      return module._ringhunt_tools_link_of_bytes(tools) ? {fragment: resultText()} :
                                                           {error: resultText()};
    },
    // {recording, bytes} the text a link holds (and its bytes), or {error}: the link's checks, then the browser's
    // inflate, read no further than the largest recording a link may give.
    async recordingOfLink(linkOrFragment) {
      const carried = api.linkDeflatedBytes(linkOrFragment);
      if (carried.error) return carried;
      const inflate = new DecompressionStream('deflate-raw');
      const reader = new Blob([carried.bytes]).stream().pipeThrough(inflate).getReader();
      const chunks = [];
      let size = 0;
      try {
        for (;;) {
          const {done, value} = await reader.read();
          if (done) break;
          size += value.length;
          if (size > largest) {
            reader.cancel().catch(() => {});
            return failure(kTooLarge);
          }
          chunks.push(value);
        }
      } catch (error) {
        // Every engine refuses bytes after the deflated data as it refuses damaged data, and
        // their messages do not tell the two apart reliably: both are a damaged link here.
        return failure(kDamaged);
      }
      const bytes = new Uint8Array(size);
      let at = 0;
      for (const chunk of chunks) {
        bytes.set(chunk, at);
        at += chunk.length;
      }
      return {recording: decoder.decode(bytes), bytes};
    },
    // {fragment} for a recording's text (or bytes), deflated by the browser, or {error} (too
    // long for a link: the file has to be shared instead).
    async linkOfRecording(text) {
      const deflate = new CompressionStream('deflate-raw');
      const bytes = typeof text === 'string' ? encoder.encode(text) : text;
      const stream = new Blob([bytes]).stream().pipeThrough(deflate);
      return api.linkOfDeflatedBytes(new Uint8Array(await new Response(stream).arrayBuffer()));
    },

    // The viewer's film of a recording, from game `game`'s first frame (0: its start):
    // {end_tick, start_tick, from_tick, ended, marks: [{kind, tick, score}]}, or {error}.
    // One film at a time; the calls below act on it.
    watchOpen(recordingText, game) {
      put(typeof recordingText === 'string' ? encoder.encode(recordingText) : recordingText);
      return module._ringhunt_tools_watch_open(tools, game | 0) ? JSON.parse(resultText()) :
                                                                  {error: resultText()};
    },
    watchClose() { module._ringhunt_tools_watch_close(tools); },
    // kViewerKeys' keys.
    watchKey(command) { module._ringhunt_tools_watch_key(tools, command); },
    watchSeek(tick) { module._ringhunt_tools_watch_seek(tools, tick); },
    watchTicks(count) { module._ringhunt_tools_watch_ticks(tools, count); },
    watchTick() { return module._ringhunt_tools_watch_tick(tools); },
    watchPaused() { return module._ringhunt_tools_watch_paused(tools) !== 0; },
    watchStatus() {
      module._ringhunt_tools_watch_status(tools);
      return resultText();
    },
    // The picture at the viewer's tick for a stage of that size, as page.show takes the
    // game's: {screen, picture, rows}, or null when nothing changed.
    watchDraw(stageWidth, stageHeight) {
      const count = module._ringhunt_tools_watch_draw(tools, stageWidth, stageHeight);
      if (count === 0) return null;
      const heap = module.HEAPU8.buffer;
      const width = module._ringhunt_tools_watch_width(tools);
      const height = module._ringhunt_tools_watch_height(tools);
      const spans = new Int32Array(heap, module._ringhunt_tools_watch_spans(tools), 2 * count);
      const rows = [];
      for (let i = 0; i < count; ++i) rows.push([spans[2 * i], spans[2 * i + 1]]);
      return {
        screen: new ImageData(new Uint8ClampedArray(
            heap, module._ringhunt_tools_watch_screen(tools), 320 * 200 * 4), 320, 200),
        picture: new ImageData(new Uint8ClampedArray(
            heap, module._ringhunt_tools_watch_picture(tools), width * height * 4), width, height),
        rows,
      };
    },
    // The next draw is a whole one (the stage was cleared).
    watchRedraw() { module._ringhunt_tools_watch_redraw(tools); },
    // The Screenshot button's maker for the picture shown (screenshot.js).
    watchScreenshots() {
      return {
        rows: () => {
          module._ringhunt_tools_watch_screenshot_rows(tools);
          return resultBytes();
        },
        file: (zlibRows) => {
          put(zlibRows);
          module._ringhunt_tools_watch_screenshot_file(tools);
          return resultBytes();
        },
      };
    },
  };
  return api;
}

// The viewer's keys, as watchKey takes them.
export const kViewerKeys = {pause: 1, step: 2, faster: 3, slower: 4, home: 5, next: 6, previous: 7};

// A promise of the tools; the module is loaded once, and again after a failed load.
export function loadTools() {
  if (!loading) {
    const attempt = instantiate().then(toolsOf);
    attempt.catch(() => {
      if (loading === attempt) loading = null;
    });
    loading = attempt;
  }
  return loading;
}
