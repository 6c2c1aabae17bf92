// The page's viewer: a recording watched on the stage in place of the game, its picture
// drawn by the tools module exactly as the game's host draws the game's (same colours, same
// scaler) and handed to the page the same way, paced by the browser's frames at the game's
// tick rate. Beside the picture: the tick, time, score and speed, and a progress bar with the
// kills and the deaths marked, which a click or a drag seeks on, and buttons to pause and to
// leave (a touch screen has no keys). Keys: Space pause and go
// on, Esc leave, . or the right arrow one tick on (paused), + and - the speed, PgDn and PgUp
// the next and previous kill or death, Home the start.
//
// While the viewer is open no game runs: watching ends the game in play as opening a
// recording does (it is kept cut short where it stood), and leaving starts a fresh one. A
// game the page starts meanwhile (the board's Watch, ?play) takes the stage back.
import {loadTools, kViewerKeys} from './page_tools.js';
import {session} from './page_controls.js';

// A tick of the game's clock: 65536 periods of the PC timer's 1,193,182 Hz.
const kTickMs = 65536 / 1193182 * 1000;
// The most ticks one browser frame moves on (a tab hidden a while does not race ahead).
const kMostTicksAFrame = 64;
const kStopWaitMs = 3000;

const element = (id) => document.getElementById(id);

let showing = null;  // the viewer on the stage, or null

// Ends the game in play and resolves once the program has let go of the stage (or, should
// it not answer, after kStopWaitMs).
function stopGame() {
  const request = {stop: true};
  session.ask(request);
  const deadline = Date.now() + kStopWaitMs;
  return new Promise((resolve) => {
    (function check() {
      if ((session.request !== request && !session.running) || Date.now() > deadline) {
        resolve();
      } else {
        setTimeout(check, 10);
      }
    })();
  });
}

const kKeys = {
  ' ': kViewerKeys.pause, '.': kViewerKeys.step, 'ArrowRight': kViewerKeys.step,
  '+': kViewerKeys.faster, '=': kViewerKeys.faster, '-': kViewerKeys.slower,
  '_': kViewerKeys.slower, 'Home': kViewerKeys.home, 'PageDown': kViewerKeys.next,
  'PageUp': kViewerKeys.previous,
};

function viewer(tools, page, film) {
  const panel = element('viewer');
  const status = element('viewer-status');
  const bar = element('viewer-bar');
  const done = bar.querySelector('.done');
  const end = Math.max(film.end_tick, 1);
  let frame = 0, last = null, owed = 0, said = '', seeking = false;

  for (const mark of film.marks) {
    if (mark.kind === 'start') continue;
    const spot = document.createElement('span');
    spot.className = 'mark ' + mark.kind;
    spot.style.left = (100 * mark.tick / end) + '%';
    spot.title = `${mark.kind} at tick ${mark.tick}, score ${mark.score}`;
    bar.appendChild(spot);
  }

  function show() {
    const size = page.stageSize();
    const drawn = tools.watchDraw(size.width, size.height);
    if (drawn) page.show(drawn.screen, drawn.picture, drawn.rows);
    const now = tools.watchStatus();
    if (now !== said) {
      said = now;
      status.textContent = now;
      done.style.width = (100 * tools.watchTick() / end) + '%';
      pauseButton.textContent = tools.watchPaused() ? 'Go on (Space)' : 'Pause (Space)';
    }
  }

  function tick(now) {
    frame = requestAnimationFrame(tick);
    // A game started meanwhile by another of the page's controls has the stage.
    if (session.running) {
      leave(false);
      return;
    }
    if (last !== null) owed += (now - last) / kTickMs;
    last = now;
    const whole = Math.floor(owed);
    owed -= whole;
    if (whole > 0) tools.watchTicks(Math.min(whole, kMostTicksAFrame));
    show();
  }

  function onKey(event) {
    // What is typed into the page's fields (the board's name) is theirs.
    if (event.ctrlKey || event.metaKey || /^(INPUT|TEXTAREA|SELECT)$/.test(event.target.tagName)) {
      return;
    }
    if (event.altKey) {
      if (event.key === 'Enter' && !event.repeat) {
        page.toggleFullscreen();
        event.preventDefault();
      }
      return;
    }
    if (event.key === 'Escape') {
      leave(true);
    } else if (kKeys[event.key] !== undefined) {
      tools.watchKey(kKeys[event.key]);
      show();
    } else {
      return;
    }
    event.preventDefault();
    event.stopPropagation();
  }

  function seekAt(event) {
    const box = bar.getBoundingClientRect();
    const fraction = Math.min(Math.max((event.clientX - box.left) / Math.max(box.width, 1), 0), 1);
    tools.watchSeek(Math.round(fraction * film.end_tick));
    show();
  }
  function onPointerDown(event) {
    seeking = true;
    try {
      bar.setPointerCapture(event.pointerId);
    } catch (e) {
      // a pointer the engine cannot capture still seeks where it went down
    }
    seekAt(event);
    event.preventDefault();
  }
  function onPointerMove(event) {
    if (seeking) seekAt(event);
  }
  function onPointerUp() { seeking = false; }
  const leaveButton = element('viewer-leave');
  const onLeave = () => leave(true);
  // Space's button, for a touch screen.
  const pauseButton = element('viewer-pause');
  const onPause = () => {
    tools.watchKey(kViewerKeys.pause);
    show();
  };
  // Added as the viewer opens and removed as it closes.
  const listeners = [
    [document, 'keydown', onKey, true], [bar, 'pointerdown', onPointerDown, false],
    [bar, 'pointermove', onPointerMove, false], [bar, 'pointerup', onPointerUp, false],
    [leaveButton, 'click', onLeave, false], [pauseButton, 'click', onPause, false],
  ];

  // `freshGame`: the page plays on with a fresh game (Esc, Leave); otherwise something else
  // took the stage.
  function leave(freshGame) {
    if (showing !== self) return;
    showing = null;
    cancelAnimationFrame(frame);
    for (const [target, type, handler, capture] of listeners) {
      target.removeEventListener(type, handler, capture);
    }
    bar.querySelectorAll('.mark').forEach((spot) => spot.remove());
    panel.hidden = true;
    document.body.classList.remove('watching');
    tools.watchClose();
    if (freshGame) {
      session.screenshots(null);
      page.close();
      session.ask({});
    }
  }

  const self = {leave};
  for (const [target, type, handler, capture] of listeners) {
    target.addEventListener(type, handler, capture);
  }
  panel.hidden = false;
  document.body.classList.add('watching');
  session.screenshots(tools.watchScreenshots());
  tools.watchRedraw();
  show();
  frame = requestAnimationFrame(tick);
  return self;
}

// Shows `recordingText` on the stage from the first frame of its game `game` (1 for the
// first; by default its start) until Esc. Resolves to {} once the viewer shows it, or to
// {error: "one line"} (no recording, or the tools could not be loaded), which the page
// says too.
export async function watch(recordingText, {game = 0} = {}) {
  let tools, page;
  try {
    [tools, {page}] = await Promise.all([loadTools(), import('./page.js')]);
  } catch (error) {
    const line = 'the viewer could not be loaded: ' + String(error && error.message || error);
    session.notice('ringhunt: ' + line);
    return {error: line};
  }
  if (showing) showing.leave(false);
  const film = tools.watchOpen(recordingText, game);
  if (film.error) {
    session.notice('ringhunt: cannot watch the recording: ' + film.error);
    return {error: film.error};
  }
  await stopGame();
  showing = viewer(tools, page, film);
  return {};
}

// The Watch recording button: a file from the player's disk, watched.
(function() {
  const button = element('watch-recording');
  const chooser = element('watch-file');
  if (!button || !chooser) return;
  button.addEventListener('click', () => chooser.click());
  chooser.addEventListener('change', () => {
    const file = chooser.files[0];
    chooser.value = '';
    if (!file) return;
    file.arrayBuffer().then((bytes) => watch(new Uint8Array(bytes)), (error) => {
      session.notice(`ringhunt: cannot read ${file.name}: ${error.message}`);
    });
  });
})();
