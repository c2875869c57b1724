// The page around the two programs. It loads the page's module once (both
// programs and the map maker, so that nothing more is fetched after
// loading), starts each run in a fresh instance of it (the address's run
// as --replay of the address, any other with host options), and serves the
// web display of the
// programs (host/browser/browser.cpp) as Module.web: pixels into the
// canvas, the text screen as text, the page's keys, the visitor's stop.
//
// The address names the run (and always the run so far, as keys are typed),
// in the form the module writes and reads (host/run/address.h): opened, the
// run is --replay of it, and the module's watch says where this page plays
// it differently. The page parses and writes no address itself. For tests,
// #snapshotAt=fN,fM after it keeps the canvas of those refreshes in
// pageRun.snapshots.
//
// The timeline under the picture goes anywhere in the run: the module goes
// back to its saved point before that instant (or on from where it is),
// unseen and at full speed, and shows the same run from there, its keys and
// speed changes after the instant kept; the first key or speed change the
// visitor makes there replaces them, and the page says that a new run
// branched (platform/rewind.h). Once the program has ended its instance
// holds the last screen, and the timeline and Back still go about in the
// run.
//
// The page is either served (its files side by side, kept by a service
// worker for visits offline) or one file that holds everything, the
// module's code in the element #loaders-wasm (build-page.sh makes both).
import { kMapSize, MapMaker, randomSeed } from './maps.js';
import { Screen } from './screen.js';

const programs = ['memorial', 'landscape'];
// mkland's default seed: the map landscape flies unless the visitor picks one.
const kDefaultMapSeed = 1;
// Where the browser keeps the visitor's own map: {name, map} with the map
// in base64, as landscape reads it: up to 64000 bytes (a shorter file that
// is no picture stays as short, the rest of the map at height 0).
const kKeptMapKey = 'lantern-loaders.map';
// The keys without a character that the programs take (web.cpp names them).
// Tab is not among them: it moves between the page's controls.
const namedKeys = new Set([
  'Escape', 'Enter', 'Backspace', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
  'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete',
  'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12',
]);
// Keys that still do their work in the browser: reload, full screen, tools.
const browserKeys = new Set(['F5', 'F11', 'F12']);

const $ = (id) => document.getElementById(id);
const screen = new Screen($('canvas'), $('screen-text'));
const statusLine = $('status');
const messages = $('messages');
const chooser = $('chooser');
const runControls = ['press', 'pause', 'slower', 'faster', 'restart', 'stop', 'back', 'ahead', 'share',
  'timeline'].map($);
const timeline = $('timeline');
const kHeldControls = new Set(['restart', 'stop', 'back', 'share', 'timeline']);
// How often the timeline follows the run, in the page's milliseconds.
const kTimelineEveryMs = 100;

const words = (text) => (text || '').split(/\s+/).filter((word) => word !== '');
const snapshotAt = new Set(words((new URLSearchParams(location.hash.slice(1)).get('snapshotAt') || '')
  .replace(/,/g, ' ')).map((time) => Number(time.replace(/^f/, ''))));

let compiled = null;  // the page's module, compiled once
let maker = null;     // the map maker
let loaded = null;    // the instance loaded with the page, for its exports
let named = null;     // the run the page's address names, as the module reads it
const map = { bytes: null, about: '', seed: null };
let current = null;   // the run in progress
let next = null;      // a run to start once the current one has ended

function say(text, problem = false) {
  statusLine.textContent = text;
  statusLine.classList.toggle('problem', problem);
}

function sayAboutMap(text, problem = false) {
  $('map-status').textContent = text;
  $('map-status').classList.toggle('problem', problem);
}

function addMessage(line) {
  messages.hidden = false;
  messages.textContent += `${line}\n`;
}

const commandLine = (record) => [record.program, ...record.args].join(' ');

const shownSeconds = (ns) => `${(ns / 1e9).toFixed(1)} s`;

// The module's answer to its export `name` for `text`, handed over as a C
// string in its memory.
function askModule(name, text) {
  const bytes = new TextEncoder().encode(`${text}\0`);
  const at = loaded._malloc(bytes.length);
  try {
    loaded.HEAPU8.set(bytes, at);
    return loaded.UTF8ToString(loaded[name](at));
  } finally {
    loaded._free(at);
  }
}

// Emulated ns as seconds the way the host options read them.
const secondsText = (ns) => loaded.UTF8ToString(loaded._web_seconds_text(ns));

// What the page's address names, as the module reads it: {problem}, or the
// run ({program, args, seed, speed, timeout, mapseed, map, events, last})
// and the `query` that names it; null for a page opened without one.
function runNamed() {
  const query = location.search;
  if (query === '') return null;
  return { ...JSON.parse(askModule('_web_run_of', query)), query };
}

// Says once what the visitor should know of the run: where this page plays
// a shared run differently.
function tell(line) {
  const notice = $('notice');
  notice.hidden = false;
  notice.textContent += `${notice.textContent ? '\n' : ''}${line}`;
}

function toBase64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));

// What a run leaves for a test: its status, figures and pictures.
function newRecord(program, args, runMap) {
  return {
    program,
    args,
    map: runMap,      // landscape's LANDSCAP.DTA
    status: null,     // the exit status once the program has ended (null again when sought)
    problem: null,    // why it stopped, when it broke
    exited: false,    // the module has exited: the run is over
    keysEntered: 0,   // how many of the run's keys have happened, as the module last said
    branched: false,  // a new run branched since the run so far was last asked
    refreshes: 0,
    speed: 100,       // percent, as the machine reports it
    paused: false,    // the machine stands (or the page has asked it to)
    inputs: [],       // waiting for the program: keys by name, a seek by its instant (ns)
    seed: null,       // the run's seed, and its speed at the start
    startSpeed: 100,
    time: 0,          // the emulated instant of the refresh shown last (ns)
    furthest: 0,      // the latest instant shown
    keyTimes: [],     // the instants of the keys so far (ns)
    speeds: [],       // the speed changes so far: [ns, percent] each
    speedCount: 0,
    address: null,    // the run so far, as the module names it
    timeout: null,    // the run's time-out (ns), and where DOS output goes
    console: 'screen',
    shared: null,     // the run the address named, while it is replayed
    seeks: 0,         // seeks the module has taken
    seekAskedAt: null,  // performance.now() of the input that asked for the pending seek
    arrivals: [],     // for each seek: {time, refresh, checksum, ms} where it showed the run
    arrivedPicture: null,  // the canvas there, after the latest seek
    timelineShownAt: 0,
    timeline: [],     // for each refresh: its number, page time (ms), busy time (ms)
    snapshots: {},    // 'fN' and 'exit': {width, height, data}
    // Refreshes a second and script time per refresh from refresh `from` to `to`.
    figures(from, to) {
      const busy = [];
      let first = null;
      let last = null;
      for (let i = 0; i < this.timeline.length; i += 3) {
        const refresh = this.timeline[i];
        if (refresh < from || refresh > to) continue;
        if (first === null) first = i;
        last = i;
        busy.push(this.timeline[i + 2]);
      }
      if (busy.length < 2) return null;
      const seconds = (this.timeline[last + 1] - this.timeline[first + 1]) / 1000;
      busy.sort((a, b) => a - b);
      return {
        refreshes: busy.length,
        perSecond: (this.timeline[last] - this.timeline[first]) / seconds,
        meanMs: busy.reduce((sum, ms) => sum + ms, 0) / busy.length,
        p95Ms: busy[Math.floor(busy.length * 0.95)],
        maxMs: busy[busy.length - 1],
      };
    },
    // A kept picture ('fN', 'exit', or 'seek': after the latest seek) as base64 RGBA bytes.
    picture(name) {
      const shot = name === 'seek' ? this.arrivedPicture : this.snapshots[name];
      if (!shot) return null;
      return { width: shot.width, height: shot.height, rgba: toBase64(shot.data) };
    },
  };
}

// The controls follow the run: what can be pressed, the speed, the pause.
function showRun() {
  const record = current;
  // Once the program has ended, the run is still there to go about in:
  // back in it, anywhere on the timeline, but not ahead of its end.
  const held = record && record.status !== null;
  runControls.forEach((button) => { button.disabled = !record || (held && !kHeldControls.has(button.id)); });
  $('pause').textContent = record && record.paused ? 'Resume' : 'Pause';
  $('pause').setAttribute('aria-pressed', String(Boolean(record && record.paused)));
  $('speed').textContent = `${record ? record.speed : 100}%`;
  if (!record || held) return;
  const replaying = record.shared
    ? ` replaying a shared run (to its last key at ${shownSeconds(record.shared.last)})` : '';
  say(record.paused ? `${commandLine(record)} is paused${replaying}: any key or Resume goes on.`
    : `${commandLine(record)} is${replaying || ' running'}.`);
}

// The host keys that are no keystroke for the program: they neither end a
// pause nor enter the buffer.
const hostKeys = new Set(['Pause', 'Slower', 'Faster', 'SeekBack', 'SeekAhead', 'SeekStart']);
const seekKeys = new Set(['SeekBack', 'SeekAhead', 'SeekStart']);

// A key for the program, by its KeyboardEvent.key name or a host key's
// name. Any other key ends a pause, and the machine swallows it.
function typeKey(name, askedAt = performance.now()) {
  if (!current) return;
  current.inputs.push(name);
  if (seekKeys.has(name)) current.seekAskedAt = askedAt;
  if (name === 'Pause') current.paused = true;
  else if (!hostKeys.has(name)) current.paused = false;
  showRun();
}

// The run shown from emulated time `ns`: a seek replaces one still waiting.
function seekTo(ns, askedAt) {
  if (!current) return;
  current.inputs = current.inputs.filter((input) => typeof input !== 'number');
  current.inputs.push(ns);
  current.seekAskedAt = askedAt;
}

// The page's address names the run so far, once the module has named it;
// a shared run's stays until it is replayed.
function showAddress(record) {
  if (record.address === null || record.shared) return;
  try {
    history.replaceState(null, '', `${location.pathname}${record.address}`);
  } catch {
    // A page opened from disk may not be let change its address; it plays the same.
  }
}

// The run's events changed (a key, a speed change, a seek): the module's
// log of them, the marks on the timeline and the address follow.
function eventsChanged(module, record) {
  const run = JSON.parse(module.UTF8ToString(module._web_run_so_far(record.mapSeed ?? -1)));
  Object.assign(record, {
    address: run.address, keyTimes: run.keys, speeds: run.speeds, seed: run.seed,
    startSpeed: run.speed, timeout: run.timeout, console: run.console,
  });
  showMarks(record);
  showAddress(record);
}

// The shared run has reached its last event: from here it is the
// visitor's (the module's watch has checked its machine at its last key).
function sharedRunReached(record) {
  record.shared = null;
  showAddress(record);
  showRun();
}

// The timeline: the run so far (the latest instant shown), where it is now,
// and a mark at each key.
function showTimeline(record) {
  const max = Math.max(record.furthest, record.time) / 1e9;
  if (!timeline.matches(':active')) timeline.value = String(record.time / 1e9);
  if (Number(timeline.max) !== max) {
    timeline.max = String(max);
    showMarks(record);
  }
  timeline.setAttribute('aria-valuetext', `${shownSeconds(record.time)} of ${shownSeconds(max * 1e9)}`);
  $('time').textContent = shownSeconds(record.time);
}

function showMarks(record) {
  const marks = $('key-marks');
  const max = Number(timeline.max);
  marks.replaceChildren(...record.keyTimes.map((time) => {
    const mark = document.createElement('span');
    mark.style.left = `${max > 0 ? Math.min(100, (time / 1e9 / max) * 100) : 0}%`;
    return mark;
  }));
}

// A seek has shown the run at its instant: where, and how long it took.
function arrived(module, record, refresh, time) {
  const ms = record.seekAskedAt === null ? null : performance.now() - record.seekAskedAt;
  record.seekAskedAt = null;
  record.arrivals.push({ time, refresh, checksum: module._web_machine_checksum() >>> 0, ms });
  record.arrivedPicture = screen.capture();
}

// What the machine reports of itself at every refresh, and while paused.
function machineIs(record, paused, speed) {
  if (record.paused === paused && record.speed === speed) return;
  record.paused = paused;
  record.speed = speed;
  showRun();
}

// Module.web of a run: what web.cpp calls.
function webDisplay(module, record) {
  return {
    draw(pointer, width, height) {
      screen.draw(module.HEAPU8.subarray(pointer, pointer + width * height * 4), width, height);
    },
    text: (lines) => screen.text(lines),
    refreshed(refresh, time, busyMs, speed, keys, speeds, seeks) {
      const now = performance.now();
      record.refreshes = refresh;
      record.time = time;
      record.furthest = Math.max(record.furthest, time);
      record.timeline.push(refresh, now, busyMs);
      if (snapshotAt.has(refresh)) record.snapshots[`f${refresh}`] = screen.capture();
      // Sought from the held last screen, the run goes on.
      if (record.status !== null) {
        record.status = null;
        showRun();
      }
      const sought = seeks !== record.seeks;
      if (sought) {
        record.seeks = seeks;
        arrived(module, record, refresh, time);
      }
      if (sought || record.address === null || record.branched || keys !== record.keysEntered ||
        speeds !== record.speedCount) {
        record.keysEntered = keys;
        record.speedCount = speeds;
        record.branched = false;
        eventsChanged(module, record);
      }
      if (record.shared && time >= record.shared.last) sharedRunReached(record);
      if (sought || now - record.timelineShownAt >= kTimelineEveryMs) {
        record.timelineShownAt = now;
        showTimeline(record);
      }
      machineIs(record, false, speed);
    },
    paused: (speed) => machineIs(record, true, speed),
    held: (status, time) => programEnded(record, status, time),
    nextInput(keysTaken) {
      const input = record.inputs[0];
      if (input === undefined || (typeof input === 'number' && keysTaken)) return null;
      return record.inputs.shift();
    },
    notice: tell,
    // A new run branched after a seek: the rest of the run the address
    // named is gone, and the visitor's run goes on from here.
    branched(time) {
      record.branched = true;
      record.furthest = time;
      if (record.shared) sharedRunReached(record);
    },
    endRequested: () => record.stopRequested === true,
  };
}

// The program has ended by itself: the module holds its last screen, and
// the timeline and Back still go about in the run.
function programEnded(record, status, time) {
  record.snapshots.exit = screen.capture();
  record.status = status;
  record.time = time;
  record.furthest = Math.max(record.furthest, time);
  showRun();
  say(`${commandLine(record)} ended with exit status ${status}: the timeline and Back still go about in it.`);
  showTimeline(record);
}

// The module has exited: the run is over.
function ended(record, status, problem) {
  if (record.exited) return;
  record.exited = true;
  if (record.status === null) record.snapshots.exit = screen.capture();
  current = null;
  // Ended before its last event: the run so far is the visitor's all the same.
  if (record.shared) sharedRunReached(record);
  showRun();
  if (problem) {
    record.problem = String(problem);
    say(`${record.program} broke off: ${record.problem}`, true);
  } else {
    record.status = status;
    say(record.stopRequested ? `${commandLine(record)} stopped.`
      : `${commandLine(record)} ended with exit status ${status}.`);
    showTimeline(record);
  }
  if (next) {
    const start = next;
    next = null;
    start();
  }
}

// A fresh instance of the compiled module, as a fresh process.
const instantiate = (imports, receive) => {
  WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
  return {};
};

// A seed for a run the address gives none: the PC's own way, the time of
// day in hundredths of a second.
function timeOfDaySeed() {
  const now = new Date();
  return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 100 +
    Math.floor(now.getMilliseconds() / 10);
}

// The host options of a run that no address names: the address's seed,
// speed and time-out.
function hostOptionsOf() {
  const options = [`--seed=${named?.seed ?? timeOfDaySeed()}`, `--speed=${named?.speed ?? 100}`,
    '--console=screen'];
  const timeout = named?.timeout ?? null;
  if (timeout !== null) options.push(`--timeout=${secondsText(timeout)}`);
  return options;
}

// Starts `program` with `args`; `shared`: the run the address names
// (`named`), played as --replay of the address (from its start= on, as
// --start-at).
function start(program, args, shared = null) {
  if (current) {
    next = () => start(program, args, shared);
    current.stopRequested = true;
    return;
  }
  const landscape = program === 'landscape';
  const record = newRecord(program, args, landscape ? map.bytes : null);
  record.mapSeed = landscape ? map.seed : null;
  record.shared = shared && shared.events ? shared : null;
  const hostOptions = shared ? [`--replay=${shared.query}`] : hostOptionsOf();
  const module = {
    arguments: [program, ...hostOptions, ...(shared ? [] : ['--', ...args])],
    instantiateWasm: instantiate,
    print: addMessage,
    printErr: addMessage,
    preRun: [(instance) => {
      if (record.map) instance.FS.writeFile('LANDSCAP.DTA', record.map);
    }],
    onExit: (status) => ended(record, status),
    onAbort: (what) => ended(record, null, what),
  };
  module.web = webDisplay(module, record);
  // For tests: the memory that seeking keeps in the run's module (bytes).
  record.seekingBytes = () => module._web_seeking_bytes();
  current = record;
  window.pageRun = record;
  messages.textContent = '';
  messages.hidden = true;
  chooser.hidden = true;
  screen.text('');
  showAddress(record);
  showTimeline(record);
  showMarks(record);
  showRun();
  $('canvas').focus();
  window.create_loaders(module).catch((error) => ended(record, null, error));
}

// The programs' buttons, on the screen and beside it.
function startFromButton(button) {
  start(button.dataset.program, words(button.dataset.args));
}

// landscape's map from now on; `seed` when it is mkland's from that seed
// (which the address names).
function useMap(bytes, about, seed = null) {
  map.bytes = bytes;
  map.about = about;
  map.seed = seed;
  sayAboutMap(about);
}

function newLandscape() {
  const seed = randomSeed();
  useMap(maker.fromSeed(seed), `A new landscape, from seed ${seed} (the address keeps it).`, seed);
  start('landscape', []);
}

// The visitor's own map, kept in the browser over visits: {name, map}, or
// null when none is kept (or the browser keeps nothing).
function keptMap() {
  try {
    const kept = JSON.parse(localStorage.getItem(kKeptMapKey));
    const map = kept && fromBase64(kept.map);
    return map && map.length <= kMapSize ? { name: String(kept.name), map } : null;
  } catch {
    return null;
  }
}

// Keeps the map `bytes` made from the file `name`, or forgets the kept
// one (null); false when the browser does not let the page keep it.
function keepMap(name, bytes) {
  try {
    if (bytes === null) localStorage.removeItem(kKeptMapKey);
    else localStorage.setItem(kKeptMapKey, JSON.stringify({ name, map: toBase64(bytes) }));
    return true;
  } catch {
    return false;
  } finally {
    showKeptMap();
  }
}

function showKeptMap() {
  const kept = keptMap();
  $('forget-map').hidden = kept === null;
  if (kept) $('forget-map').textContent = `Forget your map (${kept.name})`;
}

// A picked file becomes the map, is kept for the next visits, and flies.
async function pickMap(file) {
  sayAboutMap(`Reading ${file.name}…`);
  try {
    const made = await maker.fromFile(file);
    if (made.problem) {
      sayAboutMap(`${made.problem} The map stays as it was: ${map.about}`, true);
      return;
    }
    const kept = keepMap(file.name, made.map);
    useMap(made.map, kept ? `${made.about} This browser keeps it for your next visits.`
      : `${made.about} This browser does not let the page keep it for your next visits.`);
    start('landscape', []);
  } catch (error) {
    sayAboutMap(`Cannot read ${file.name}: ${error.message}`, true);
  }
}

function forgetMap() {
  const kept = keptMap();
  keepMap(null, null);
  if (!kept || named?.mapseed != null) return;
  useMap(maker.fromSeed(kDefaultMapSeed), `The default landscape: your map ${kept.name} is forgotten.`,
    kDefaultMapSeed);
}

// The host keys the desktop's Ctrl+key gives, as in the window.
const ctrlHostKeys = {
  F11: 'Slower', F12: 'Faster', ArrowLeft: 'SeekBack', ArrowRight: 'SeekAhead', Home: 'SeekStart',
};

// The page's own keys (Tab, and Enter or Space on a focused control) stay
// the browser's; the rest go to the program.
function onKey(event) {
  if (!current) return;
  const ctrlOnly = event.ctrlKey && !event.altKey && !event.metaKey;
  const hostKey = event.key === 'Pause' ? 'Pause'
    : (ctrlOnly && Object.hasOwn(ctrlHostKeys, event.key) ? ctrlHostKeys[event.key] : null);
  if (hostKey) {
    typeKey(hostKey, event.timeStamp);
    event.preventDefault();
    return;
  }
  if (!current) return;
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  if (event.target instanceof HTMLInputElement) return;
  const onControl = event.target instanceof Element && event.target.closest('button, label');
  if (onControl && (event.key === 'Enter' || event.key === ' ')) return;
  const key = event.key;
  const typed = key.length === 1 && key.charCodeAt(0) < 128;
  if (!typed && !namedKeys.has(key)) return;
  typeKey(key);
  if (!browserKeys.has(key)) event.preventDefault();
}

// Copies the address of the run so far; where the browser does not let the
// page copy, shows it selected in a field to copy by hand.
async function shareRun() {
  const address = location.href;
  const field = $('share-address');
  try {
    await navigator.clipboard.writeText(address);
    field.hidden = true;
    $('shared').textContent = 'The address of this run is copied.';
  } catch {
    field.hidden = false;
    field.value = address;
    field.select();
    $('shared').textContent = 'Copy the address of this run from the field.';
  }
}

function wireControls() {
  document.querySelectorAll('button[data-program]').forEach((button) => {
    button.addEventListener('click', () => startFromButton(button));
  });
  $('press').addEventListener('click', () => typeKey(' '));
  $('pause').addEventListener('click', () => typeKey(current && current.paused ? ' ' : 'Pause'));
  $('slower').addEventListener('click', () => typeKey('Slower'));
  $('faster').addEventListener('click', () => typeKey('Faster'));
  $('restart').addEventListener('click', () => {
    if (current) start(current.program, current.args);
  });
  $('stop').addEventListener('click', () => {
    if (current) current.stopRequested = true;
  });
  $('back').addEventListener('click', (event) => typeKey('SeekBack', event.timeStamp));
  $('ahead').addEventListener('click', (event) => typeKey('SeekAhead', event.timeStamp));
  timeline.addEventListener('input', (event) => seekTo(Math.round(Number(timeline.value) * 1e9), event.timeStamp));
  $('share').addEventListener('click', shareRun);
  $('fullscreen').addEventListener('click', () => {
    const element = $('screen');
    if (element.requestFullscreen) element.requestFullscreen().catch(() => {});
    $('canvas').focus();
  });
  // A tap on the picture is a keystroke, for screens without a keyboard.
  $('screen').addEventListener('click', (event) => {
    if (event.pointerType === 'touch' && !event.target.closest('button')) typeKey(' ');
  });
  $('new-map').addEventListener('click', newLandscape);
  $('forget-map').addEventListener('click', forgetMap);
  $('map-file').addEventListener('change', (event) => {
    const file = event.target.files[0];
    if (file) pickMap(file);
  });
  window.addEventListener('keydown', onKey);
}

// landscape's first map: from the address's seed, else the visitor's own
// map kept from an earlier visit, else mkland's default; but the one of
// these that the address's map= names when there is one. A map the page
// has not got the run's watch tells.
function firstMap() {
  showKeptMap();
  usualMap();
  const wanted = named?.map ?? null;
  if (wanted === null || maker.checksum(map.bytes) === wanted) return;
  const kept = keptMap();
  if (kept && maker.checksum(kept.map) === wanted) {
    useMap(kept.map, `Your map, from ${kept.name}, kept by this browser: the one the address names.`);
    return;
  }
  const usual = maker.fromSeed(kDefaultMapSeed);
  if (maker.checksum(usual) === wanted) useMap(usual, 'The default landscape, which the address names.', kDefaultMapSeed);
}

function usualMap() {
  const seed = named?.mapseed ?? null;
  if (seed !== null) {
    useMap(maker.fromSeed(seed), `The landscape of seed ${seed}, from the address.`, seed);
    return;
  }
  const kept = keptMap();
  if (kept) useMap(kept.map, `Your map, from ${kept.name}, kept by this browser.`);
  else useMap(maker.fromSeed(kDefaultMapSeed), 'The default landscape.', kDefaultMapSeed);
}

// The module's code: in the page's own file when the page is one file,
// else beside the page.
const inlineCode = document.getElementById('loaders-wasm');
async function moduleCode() {
  if (inlineCode) return fromBase64(inlineCode.textContent.trim());
  const response = await fetch('loaders.wasm');
  if (!response.ok) throw new Error(`loaders.wasm: ${response.status} ${response.statusText}`);
  return response.arrayBuffer();
}

// The served page keeps its files for visits offline (sw.js); a page that
// is one file needs no other.
function keepForOffline() {
  if (inlineCode || !('serviceWorker' in navigator)) return;
  // Without it the page plays as well, only not offline.
  navigator.serviceWorker.register('sw.js').catch(() => {});
}

async function load() {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    say('This browser cannot run WebAssembly (it may be turned off), so the programs cannot ' +
      'run here.', true);
    return;
  }
  try {
    compiled = await WebAssembly.compile(await moduleCode());
    const module = await window.create_loaders({ noInitialRun: true, instantiateWasm: instantiate });
    maker = new MapMaker(module);
    loaded = module;
    screen.useUpscaleFactor((...sizes) => module._web_upscale_factor(...sizes));
  } catch (error) {
    say(`The page did not load completely: ${error.message}`, true);
    return;
  }
  keepForOffline();
  const address = runNamed();
  named = address && !address.problem ? address : null;
  firstMap();
  wireControls();
  document.querySelectorAll('button[data-program], #new-map, #map-file, #forget-map').forEach((control) => {
    control.disabled = false;
  });
  say('Ready: choose a program.');
  if (address === null) return;
  if (address.problem) say(`This address names no run here: ${address.problem}.`, true);
  else if (programs.includes(address.program)) start(address.program, words(address.args), address);
  else say(`There is no program "${address.program}" here: memorial or landscape.`, true);
}

load();
