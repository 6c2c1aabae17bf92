// The rules as emscripten compiles them against the rules as the native compiler does: the
// node build of ringhunt-replay replays the golden scripts to their traces, and a few hundred
// random scripts (made from a fixed seed) to the native replay tool's traces and screens'
// CRCs, byte for byte.
//   node same_rules.js NODE_REPLAY NATIVE_REPLAY DATA [COUNT]
// NODE_REPLAY is build-web/node/ringhunt-replay.js, NATIVE_REPLAY the Linux ringhunt-replay,
// DATA the folder of golden scripts (tests/data).
'use strict';

const {execFile} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [nodeReplay, nativeReplay, data, countText] = process.argv.slice(2);
const count = Number(countText || 300);

// A small fixed generator (mulberry32), so a failure names a script that can be made again.
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6D2B79F5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Steering, "y" for another game, the pause's keys and the script's odd tokens; the keys
// that end the program (Esc, "n" at the end screen, Ctrl+C) are rare, so most runs hold
// several whole games.
const kKeys = ['4', '6', '8', '2', '5', '4', '6', '8', '2', '5', 'y', 'y', 'space', 'mod',
               'dead', 'enter', 'a', 'ext:72', 'byte:200', 'tab', '7', '9'];
const kEndingKeys = ['esc', 'n', 'ctrl-c'];

function randomScript(seed) {
  const random = generator(seed);
  const pick = (n) => Math.floor(random() * n);
  // Start ticks across the day, now and then just before midnight.
  const start = random() < 0.2 ? 1573039 - pick(400) : pick(1573040);
  const lines = [`# ringhunt recording, start tick ${start}, version random ${seed}`];
  let tick = pick(40);
  const events = 20 + pick(300);
  for (let i = 0; i < events; ++i) {
    // Bursts within one tick as well as long gaps.
    tick += random() < 0.15 ? 0 : pick(random() < 0.1 ? 400 : 40);
    const key = random() < 0.005 ? kEndingKeys[pick(3)] : kKeys[pick(kKeys.length)];
    lines.push(`${tick} ${key}`);
  }
  return lines.join('\n') + '\n';
}

function run(program, args) {
  const command = program.endsWith('.js') ? process.execPath : program;
  const all = program.endsWith('.js') ? [program, ...args] : args;
  return new Promise((resolve) => {
    execFile(command, all, {maxBuffer: 64 << 20}, (error, stdout, stderr) => {
      resolve({status: error ? error.code : 0, stdout, stderr});
    });
  });
}

async function main() {
  let failures = 0;
  const failed = (what) => {
    ++failures;
    if (failures <= 5) console.log('FAIL: ' + what);
  };

  for (const name of fs.readdirSync(data).filter((n) => n.endsWith('.script'))) {
    const script = path.join(data, name);
    const got = await run(nodeReplay, [script]);
    const want = fs.readFileSync(script.replace(/\.script$/, '.trace'), 'utf8');
    if (got.status !== 0 || got.stdout !== want) failed(`${name}: the node build's trace differs`);
  }

  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ringhunt-same-rules-'));
  try {
    const seeds = Array.from({length: count}, (_, i) => i + 1);
    const workers = Math.max(1, Math.min(6, os.cpus().length));
    const next = async () => {
      for (let seed = seeds.shift(); seed !== undefined; seed = seeds.shift()) {
        const script = path.join(folder, `random-${seed}.script`);
        fs.writeFileSync(script, randomScript(seed));
        const args = ['--max-ticks', '20000', script];
        const [native, wasm] = await Promise.all([run(nativeReplay, args), run(nodeReplay, args)]);
        if (native.status !== 0) {
          failed(`seed ${seed}: the native replay failed: ${native.stderr.trim()}`);
        } else if (wasm.status !== native.status || wasm.stdout !== native.stdout) {
          failed(`seed ${seed}: the traces differ (the script is kept in ${script})`);
          continue;
        }
        fs.rmSync(script);
      }
    };
    await Promise.all(Array.from({length: workers}, next));
  } finally {
    if (failures === 0) fs.rmSync(folder, {recursive: true, force: true});
  }
  if (failures) process.exit(1);
  console.log(`PASS: the golden scripts and ${count} random scripts replay alike`);
}

main();
