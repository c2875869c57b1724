// The page around the two programs. It loads the page's module once (both
// programs and the map maker, so that nothing more is fetched after
// loading), starts each run in a fresh instance of it with the host options
// of the address's query string, and serves the web display of the
// programs (platform/host/web/web.cpp) as Module.web: pixels into the
// canvas, the text screen as text, the page's keys, the visitor's stop.
//
// Query string: program=memorial|landscape starts that program at once;
// args=... its command line (args=/? for memorial's credits); seed, keys,
// speed and timeout go to the program as --seed=... and so on; mapseed=N
// makes landscape's map from seed N, as `mkland --seed=N`. For tests,
// snapshotAt=fN,fM keeps the canvas of those refreshes in pageRun.snapshots.
//
// The page is either served (its files side by side, kept by a service
// worker for visits offline) or one file that holds everything, the
// module's code in the element #loaders-wasm (build-page.sh makes both).
import { kMapSize, MapMaker, parseSeed, randomSeed } from './maps.js';
import { Screen } from './screen.js';

const programs = ['memorial', 'landscape'];
// mkland's default seed: the map landscape flies unless the visitor picks one.
const kDefaultMapSeed = 1;
// Where the browser keeps the visitor's own map: {name, map} with the map
// in base64.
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
const runControls = ['press', 'pause', 'slower', 'faster', 'restart', 'stop'].map($);

const query = new URLSearchParams(location.search);
const hostOptions = ['seed', 'keys', 'speed', 'timeout']
  .filter((name) => query.has(name))
  .map((name) => `--${name}=${query.get(name)}`);
const words = (text) => (text || '').split(/\s+/).filter((word) => word !== '');
const snapshotAt = new Set(words((query.get('snapshotAt') || '').replace(/,/g, ' '))
  .map((time) => Number(time.replace(/^f/, ''))));

let compiled = null;  // the page's module, compiled once
let maker = null;     // the map maker
const map = { bytes: null, about: '' };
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
    status: null,     // the exit status once it has ended
    problem: null,    // why it stopped, when it broke
    refreshes: 0,
    speed: 100,       // percent, as the machine reports it
    paused: false,    // the machine stands (or the page has asked it to)
    keys: [],         // waiting for the program, by name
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
    // A kept picture as base64 RGBA bytes.
    picture(name) {
      const shot = this.snapshots[name];
      if (!shot) return null;
      return { width: shot.width, height: shot.height, rgba: toBase64(shot.data) };
    },
  };
}

// The controls follow the run: what can be pressed, the speed, the pause.
function showRun() {
  const record = current;
  runControls.forEach((button) => { button.disabled = !record; });
  $('pause').textContent = record && record.paused ? 'Resume' : 'Pause';
  $('pause').setAttribute('aria-pressed', String(Boolean(record && record.paused)));
  $('speed').textContent = `${record ? record.speed : 100}%`;
  if (!record) return;
  say(record.paused ? `${commandLine(record)} is paused: any key or Resume goes on.`
    : `${commandLine(record)} is running.`);
}

// A key for the program, by its KeyboardEvent.key name or a host key's
// name (Pause, Slower, Faster). Any key but those ends a pause, and the
// machine swallows it.
function typeKey(name) {
  if (!current) return;
  current.keys.push(name);
  if (name === 'Pause') current.paused = true;
  else if (name !== 'Slower' && name !== 'Faster') current.paused = false;
  showRun();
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
    refreshed(refresh, busyMs, speed) {
      record.refreshes = refresh;
      record.timeline.push(refresh, performance.now(), busyMs);
      if (snapshotAt.has(refresh)) record.snapshots[`f${refresh}`] = screen.capture();
      machineIs(record, false, speed);
    },
    paused: (speed) => machineIs(record, true, speed),
    nextKey: () => (record.keys.length > 0 ? record.keys.shift() : null),
    endRequested: () => record.stopRequested === true,
  };
}

function ended(record, status, problem) {
  if (record.status !== null || record.problem !== null) return;
  record.snapshots.exit = screen.capture();
  current = null;
  showRun();
  if (problem) {
    record.problem = String(problem);
    say(`${record.program} broke off: ${record.problem}`, true);
  } else {
    record.status = status;
    say(record.stopRequested ? `${commandLine(record)} stopped.`
      : `${commandLine(record)} ended with exit status ${status}.`);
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

function start(program, args) {
  if (current) {
    next = () => start(program, args);
    current.stopRequested = true;
    return;
  }
  const record = newRecord(program, args, program === 'landscape' ? map.bytes : null);
  const module = {
    arguments: [program, ...hostOptions, '--console=screen', ...args],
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
  current = record;
  window.pageRun = record;
  messages.textContent = '';
  messages.hidden = true;
  chooser.hidden = true;
  screen.text('');
  showRun();
  $('canvas').focus();
  window.create_loaders(module).catch((error) => ended(record, null, error));
}

// The programs' buttons, on the screen and beside it.
function startFromButton(button) {
  start(button.dataset.program, words(button.dataset.args));
}

function useMap(bytes, about) {
  map.bytes = bytes;
  map.about = about;
  sayAboutMap(about);
}

// The address keeps the map's seed, so that a flight over it can be shared.
function showMapSeed(seed) {
  const address = new URL(location.href);
  if (seed === null) address.searchParams.delete('mapseed');
  else address.searchParams.set('mapseed', String(seed));
  history.replaceState(null, '', address);
}

function newLandscape() {
  const seed = randomSeed();
  useMap(maker.fromSeed(seed), `A new landscape, from seed ${seed} (the address keeps it).`);
  showMapSeed(seed);
  start('landscape', []);
}

// The visitor's own map, kept in the browser over visits: {name, map}, or
// null when none is kept (or the browser keeps nothing).
function keptMap() {
  try {
    const kept = JSON.parse(localStorage.getItem(kKeptMapKey));
    const map = kept && fromBase64(kept.map);
    return map && map.length === kMapSize ? { name: String(kept.name), map } : null;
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
    showMapSeed(null);
    start('landscape', []);
  } catch (error) {
    sayAboutMap(`Cannot read ${file.name}: ${error.message}`, true);
  }
}

function forgetMap() {
  const kept = keptMap();
  keepMap(null, null);
  if (!kept || query.has('mapseed')) return;
  useMap(maker.fromSeed(kDefaultMapSeed), `The default landscape: your map ${kept.name} is forgotten.`);
}

// The page's own keys (Tab, and Enter or Space on a focused control) stay
// the browser's; the rest go to the program.
function onKey(event) {
  if (!current) return;
  const ctrlOnly = event.ctrlKey && !event.altKey && !event.metaKey;
  const hostKey = event.key === 'Pause' ? 'Pause'
    : ctrlOnly && event.key === 'F11' ? 'Slower'
      : ctrlOnly && event.key === 'F12' ? 'Faster' : null;
  if (hostKey) {
    typeKey(hostKey);
    event.preventDefault();
    return;
  }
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
// map kept from an earlier visit, else mkland's default.
function firstMap() {
  showKeptMap();
  if (!query.has('mapseed')) {
    const kept = keptMap();
    if (kept) useMap(kept.map, `Your map, from ${kept.name}, kept by this browser.`);
    else useMap(maker.fromSeed(kDefaultMapSeed), 'The default landscape.');
    return;
  }
  const seed = parseSeed(query.get('mapseed'));
  if (seed === null) {
    useMap(maker.fromSeed(kDefaultMapSeed), 'The default landscape.');
    sayAboutMap(`mapseed=${query.get('mapseed')} is no seed (a whole number from 0 to ` +
      `4294967295), so landscape flies the default landscape.`, true);
    return;
  }
  useMap(maker.fromSeed(seed), `The landscape of seed ${seed}, from the address.`);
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
    screen.useUpscaleFactor((...sizes) => module._web_upscale_factor(...sizes));
  } catch (error) {
    say(`The page did not load completely: ${error.message}`, true);
    return;
  }
  keepForOffline();
  firstMap();
  wireControls();
  document.querySelectorAll('button[data-program], #new-map, #map-file, #forget-map').forEach((control) => {
    control.disabled = false;
  });
  say('Ready: choose a program.');
  const program = query.get('program');
  if (program === null) return;
  // Host options come only from their own fields: one in args (say
  // --display=none) could keep the program from ever yielding to the page.
  const args = words(query.get('args')).filter((word) => !word.startsWith('--'));
  if (programs.includes(program)) start(program, args);
  else say(`There is no program "${program}" here: memorial or landscape.`, true);
}

load();
