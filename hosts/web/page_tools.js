// The page's tools (ringhunt_tools.wasm, built from the program's own C++): a recording's
// games and scores as its replay gives them, the rank line said after a game, and the link
// that holds a recording. The module is fetched the first time a tool is needed, not with
// the page. The link's deflating is the browser's own (deflate-raw streams); the tools write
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
    // {bytes} the raw-deflated bytes a link or its fragment carries, or {error}.
    linkDeflatedBytes(linkOrFragment) {
      put(encoder.encode(String(linkOrFragment)));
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
    // {fragment} for a recording's text, deflated by the browser, or {error} (too long for a
    // link: the file has to be shared instead).
    async linkOfRecording(text) {
      const deflate = new CompressionStream('deflate-raw');
      const stream = new Blob([encoder.encode(text)]).stream().pipeThrough(deflate);
      return api.linkOfDeflatedBytes(new Uint8Array(await new Response(stream).arrayBuffer()));
    },
  };
  return api;
}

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
