// The page around the player (lantern-player.js): the choice of program
// and the credits, landscape's maps, "Embed this run", the help, and the
// page's address, which always names the run so far. Opened with a run's
// address (?program=...), it plays that run.
//
// The page is either served (its files side by side, kept by a service
// worker for visits offline) or one file that holds everything, the
// module's code in the element #loaders-wasm (build-page.sh makes both).
// For tests, #snapshotAt=fN,fM after the address keeps the canvas of
// those refreshes in pageRun.snapshots; window.pageRun is the run in
// progress.
import { kMapSize, randomSeed } from './maps.js';
import { loadModule } from './module.js';
import './lantern-player.js';

// mkland's default seed: the map landscape flies unless the visitor picks one.
const kDefaultMapSeed = 1;
// Where the browser keeps the visitor's own map: {name, map} with the map
// in base64, as landscape reads it: up to 64000 bytes (a shorter file that
// is no picture stays as short, the rest of the map at height 0).
const kKeptMapKey = 'lantern-loaders.map';

const $ = (id) => document.getElementById(id);
const player = $('player');
const words = (text) => (text || '').split(/\s+/).filter((word) => word !== '');
player.snapshotAt = new Set(words((new URLSearchParams(location.hash.slice(1)).get('snapshotAt') || '')
  .replace(/,/g, ' ')).map((time) => Number(time.replace(/^f/, ''))));

let loaded = null;  // the page's module
let maker = null;   // the map maker
let named = null;   // the run the page's address names, as the module reads it
const map = { bytes: null, about: '', seed: null };

function say(text, problem = false) {
  $('status').textContent = text;
  $('status').classList.toggle('problem', problem);
}

function sayAboutMap(text, problem = false) {
  $('map-status').textContent = text;
  $('map-status').classList.toggle('problem', problem);
}

const commandLine = (run) => [run.program, ...run.args].join(' ');

function toBase64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));

// The run as the player tells of it.
function showRun() {
  const run = window.pageRun;
  if (!run) return;
  if (run.problem) say(`${run.program} broke off: ${run.problem}`, true);
  else if (run.status !== null && !run.exited) {
    say(`${commandLine(run)} ended with exit status ${run.status}: the timeline still goes about in it.`);
  } else if (run.status !== null) {
    say(run.stopRequested ? `${commandLine(run)} stopped.` : `${commandLine(run)} ended with exit status ${run.status}.`);
  } else if (run.paused) say(`${commandLine(run)} is paused: any key or Play goes on.`);
  else say(`${commandLine(run)} is ${run.shared ? 'replaying a shared run' : 'running'}.`);
}

// The page's address names the run so far; the embed snippets follow it.
function addressChanged() {
  try {
    history.replaceState(null, '', `${location.pathname}${player.run}`);
  } catch {
    // A page opened from disk may not be let change its address; it plays the same.
  }
  showEmbed();
}

const escapeHtml = (text) => text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

// The snippets that put the run as it stands into another page: the
// player's script and element, or its frame.
function showEmbed() {
  const run = player.run;
  $('embed').disabled = !run;
  if ($('embed-box').hidden || !run) return;
  const fromDisk = location.protocol === 'file:';
  const beside = (name) => (fromDisk ? name : new URL(name, location.href).href);
  $('embed-script').value = `<script type="module" src="${beside('lantern-player.js')}"></script>\n` +
    `<lantern-player run="${escapeHtml(run)}"></lantern-player>`;
  $('embed-frame').value = `<iframe src="${escapeHtml(beside('lantern-player.html') + run)}" ` +
    'title="A run of the loaders" loading="lazy" allow="fullscreen; clipboard-write" ' +
    'style="border: 0; width: 100%; aspect-ratio: 4 / 3"></iframe>';
  $('embed-about').textContent = fromDisk
    ? 'This page was opened from disk: the snippets name the player\'s files as they lie beside ' +
      'it (lantern-player.js, lantern-player.html, loaders.js and loaders.wasm); copy them beside your page.'
    : 'The player comes from beside this page; it shows the picture of the run, then plays it.';
}

// Plays `program` with `args`, and the seed, speed and time-out of the
// address the page was opened with, as the module writes such a run.
function play(program, args) {
  $('chooser').hidden = true;
  player.useMap(program === 'landscape' ? map.bytes : null, map.seed);
  player.run = loaded.freshRun(named ? location.search : '', program, args);
  player.focus();
}

// landscape's map from now on; `seed` when it is mkland's from that seed
// (which the address names).
function useMap(bytes, about, seed = null) {
  map.bytes = bytes;
  map.about = about;
  map.seed = seed;
  player.useMap(bytes, seed);
  sayAboutMap(about);
}

function newLandscape() {
  const seed = randomSeed();
  useMap(maker.fromSeed(seed), `A new landscape, from seed ${seed} (the address keeps it).`, seed);
  play('landscape', []);
}

// The visitor's own map, kept in the browser over visits: {name, map}, or
// null when none is kept (or the browser keeps nothing).
function keptMap() {
  try {
    const kept = JSON.parse(localStorage.getItem(kKeptMapKey));
    const bytes = kept && fromBase64(kept.map);
    return bytes && bytes.length <= kMapSize ? { name: String(kept.name), map: bytes } : null;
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
    play('landscape', []);
  } catch (error) {
    sayAboutMap(`Cannot read ${file.name}: ${error.message}`, true);
  }
}

function forgetMap() {
  const kept = keptMap();
  keepMap(null, null);
  if (!kept || (named?.mapseed ?? null) !== null) return;
  useMap(maker.fromSeed(kDefaultMapSeed), `The default landscape: your map ${kept.name} is forgotten.`,
    kDefaultMapSeed);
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

function toggle(button, section) {
  const open = section.hidden;
  section.hidden = !open;
  button.setAttribute('aria-expanded', String(open));
}

function wireControls() {
  document.querySelectorAll('button[data-program]').forEach((button) => {
    button.addEventListener('click', () => play(button.dataset.program, words(button.dataset.args)));
  });
  $('new-map').addEventListener('click', newLandscape);
  $('forget-map').addEventListener('click', forgetMap);
  $('map-file').addEventListener('change', (event) => {
    const file = event.target.files[0];
    if (file) pickMap(file);
  });
  $('embed').addEventListener('click', () => {
    toggle($('embed'), $('embed-box'));
    showEmbed();
  });
  $('help-button').addEventListener('click', () => toggle($('help-button'), $('help')));
  player.addEventListener('runstart', (event) => {
    window.pageRun = event.detail.run;
    $('messages').textContent = '';
    $('messages').hidden = true;
  });
  for (const type of ['play', 'pause', 'ended']) player.addEventListener(type, showRun);
  player.addEventListener('runchange', () => {
    addressChanged();
    showRun();
  });
  player.addEventListener('message', (event) => {
    $('messages').hidden = false;
    $('messages').textContent += `${event.detail.line}\n`;
  });
}

// The served page keeps its files for visits offline (sw.js); a page that
// is one file needs no other.
function keepForOffline() {
  if (document.getElementById('loaders-wasm') || !('serviceWorker' in navigator)) return;
  // Without it the page plays as well, only not offline.
  navigator.serviceWorker.register('sw.js').catch(() => {});
}

async function load() {
  try {
    loaded = await loadModule();
  } catch (error) {
    say(error.message.startsWith('This browser') ? error.message
      : `The page did not load completely: ${error.message}`, true);
    return;
  }
  maker = loaded.maker;
  keepForOffline();
  const address = location.search === '' ? null : loaded.runOf(location.search);
  named = address && !address.problem ? address : null;
  firstMap();
  wireControls();
  document.querySelectorAll('button[data-program], #new-map, #map-file, #forget-map').forEach((control) => {
    control.disabled = false;
  });
  say('Ready: choose a program.');
  if (address === null) return;
  if (address.problem) {
    say(`This address names no run here: ${address.problem}.`, true);
    return;
  }
  $('chooser').hidden = true;
  player.run = location.search;
  player.focus();
}

load();
