// <lantern-player run="?program=memorial&seed=5&keys=6" poster="T" autoplay>:
// a run of memorial or landscape in any page. `run` is the run's address
// (the page's query string, or the whole address); `poster` the emulated
// second whose exact picture stands before play (by default one where the
// program is at work); `autoplay` plays at once. The page's module is
// fetched when the player comes near the view, once for every player of
// the page, and each player's run goes in an instance of its own.
//
// API: play(), pause(), seek(seconds), currentTime, duration, paused,
// ended, run (the address of the run so far), program; events play, pause,
// seeked, timeupdate, ended, key and branch (detail.time in seconds),
// differs (detail.words: where this run plays differently from the one its
// address names), runchange (the address changed). The page adds what
// only it needs: useMap(bytes, seed) for landscape's map, snapshotAt for
// its tests, and the program's messages in the `message` event.
import { loadModule } from './module.js';
import { Run } from './player-run.js';
import { playerStyle } from './player-style.js';
import { Screen } from './screen.js';

const programs = ['memorial', 'landscape'];
// mkland's default seed: the map landscape flies unless the run names one.
const kDefaultMapSeed = 1;
// The keys without a character that the programs take (browser.cpp names
// them). Tab is not among them: it moves between the controls.
const namedKeys = new Set([
  'Escape', 'Enter', 'Backspace', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
  'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete',
  'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12',
]);
// Keys that still do their work in the browser: reload, full screen, tools.
const browserKeys = new Set(['F5', 'F11', 'F12']);
// The host keys the desktop's Ctrl+key gives, as in the window.
const ctrlHostKeys = {
  F11: 'Slower', F12: 'Faster', ArrowLeft: 'SeekBack', ArrowRight: 'SeekAhead', Home: 'SeekStart',
};
// How often the timeline and timeupdate follow the run (ms of the page),
// and how long the controls stay after the pointer last moved.
const kTimelineEveryMs = 100;
const kTimeUpdateEveryMs = 250;
const kControlsStayMs = 2500;
// How far from the view a player starts fetching the module.
const kNearView = '400px';

// The controls' pictures, as SVG paths in a 24x24 box.
const icons = {
  play: 'M8 5v14l11-7z',
  pause: 'M6 5h4v14H6zm8 0h4v14h-4z',
  key: 'M2 6h20v12H2zm2 2v8h16V8zm1 1h2v2H5zm4 0h2v2H9zm4 0h2v2h-2zm4 0h2v2h-2zM7 13h10v2H7z',
  share: 'M14 4l7 7-7 7v-4.1c-5 0-8.5 1.6-11 5.1 1-5 4-9.9 11-10.9z',
  fullscreen: 'M3 3h7v2H5v5H3zm11 0h7v7h-2V5h-5zM3 14h2v5h5v2H3zm16 0h2v7h-7v-2h5z',
};
const icon = (name) => `<svg viewBox="0 0 24 24" aria-hidden="true"><path d="${icons[name]}"/></svg>`;

const words = (text) => (text || '').split(/\s+/).filter((word) => word !== '');
const shownSeconds = (ns) => `${(ns / 1e9).toFixed(1)} s`;

const template = document.createElement('template');
template.innerHTML = `<style>${playerStyle}</style>
<div class="box" part="box">
  <div id="screen" class="tube">
    <canvas id="canvas" tabindex="0" role="img"
            aria-label="The PC's screen; it takes the keys you type"></canvas>
    <pre id="screen-text" class="screen-text" role="region" aria-label="Text on the PC's screen"></pre>
  </div>
  <button type="button" id="play-big" class="play-big" aria-label="Play">${icon('play')}</button>
  <div id="said" class="unseen" aria-live="polite"></div>
  <div id="share-box" class="share" hidden>
    <output id="shared" aria-live="polite"></output>
    <input type="text" id="share-address" readonly hidden aria-label="The address of this run">
  </div>
  <p id="notice" class="notice" role="alert" hidden><span></span><button type="button"
     id="notice-close" aria-label="Close this notice">✕</button></p>
  <div class="controls" role="toolbar" aria-label="The run">
    <button type="button" id="play" aria-label="Play" aria-keyshortcuts="Pause">${icon('play')}</button>
    <div class="track">
      <input type="range" id="timeline" min="0" max="0" step="0.1" value="0"
             aria-label="Time in the run, in emulated seconds" aria-valuetext="0.0 s of 0.0 s">
      <div id="key-marks" class="marks" aria-hidden="true"></div>
    </div>
    <output id="time" aria-hidden="true">0.0 s<span class="time-total"></span></output>
    <span class="speed">
      <button type="button" id="slower" aria-label="Slower" aria-keyshortcuts="Control+F11">−</button>
      <output id="speed" aria-live="polite" aria-label="Speed">100%</output>
      <button type="button" id="faster" aria-label="Faster" aria-keyshortcuts="Control+F12">+</button>
    </span>
    <button type="button" id="key" aria-label="Press a key">${icon('key')}</button>
    <button type="button" id="share" aria-label="Share this run">${icon('share')}</button>
    <button type="button" id="fullscreen" aria-label="Full screen">${icon('fullscreen')}</button>
  </div>
</div>`;

export class LanternPlayer extends HTMLElement {
  static observedAttributes = ['run', 'poster'];

  constructor() {
    super();
    // Focus given to the player goes to its picture, the first of its
    // controls, which takes the keys.
    const root = this.attachShadow({ mode: 'open', delegatesFocus: true });
    root.append(template.content.cloneNode(true));
    this.$ = (id) => root.getElementById(id);
    this.box = root.querySelector('.box');
    this.loaded = null;
    this.current = null;   // the run playing (or paused)
    this.finished = null;  // the run that has ended, which the timeline still goes about in
    this.posterRun = null;
    this.startAt = null;   // where play starts, once a seek before play set it (ns)
    this.pageMap = null;   // the page's own map for landscape: {bytes, seed}
    this.snapshotAt = new Set();
    this.wasPlaying = false;
    this.timelineShownAt = 0;
    this.timeUpdatedAt = 0;
    this.wire();
  }

  connectedCallback() {
    this.screen ??= new Screen(this.$('canvas'), this.$('screen-text'));
    if (this.nearness) return;
    this.nearness = new IntersectionObserver((entries) => {
      if (!entries.some((entry) => entry.isIntersecting)) return;
      this.nearness.disconnect();
      this.load();
    }, { rootMargin: kNearView });
    this.nearness.observe(this);
  }

  attributeChangedCallback() {
    if (this.loaded) this.prepare();
  }

  async load() {
    try {
      this.loaded = await loadModule();
    } catch (error) {
      this.tell(error.message.startsWith('This browser') ? error.message
        : `The player did not load completely: ${error.message}`);
      return;
    }
    this.screen.useUpscaleFactor(this.loaded.upscaleFactor);
    this.prepare();
  }

  // ---- the contract: methods and properties ----

  play() {
    if (!this.loaded) return;
    if (this.current) {
      if (this.current.paused) this.current.type(' ');
      return;
    }
    if (this.finished) {
      this.again(this.finished, 0, performance.now());
      return;
    }
    this.begin({ startAt: this.startAt ?? undefined });
  }

  pause() {
    if (this.current && !this.current.paused) this.current.type('Pause');
  }

  seek(seconds) {
    const ns = Math.max(0, Math.round(Number(seconds) * 1e9));
    if (!Number.isFinite(ns)) return;
    this.seekTo(ns, performance.now());
  }

  get currentTime() { return this.shownRun() ? this.shownRun().time / 1e9 : (this.startAt ?? 0) / 1e9; }
  get duration() { return this.extent() / 1e9; }
  get paused() { return !this.isPlaying(); }
  get ended() { return !this.current && this.finished !== null; }
  get program() { return this.named?.program ?? null; }

  // The address of the run so far (its query, as the module names it), or
  // the one the player was given until it plays.
  get run() {
    return (this.current ?? this.finished)?.address ?? this.getAttribute('run') ?? '';
  }

  set run(address) { this.setAttribute('run', address); }

  // The page's own map for landscape (`seed` when mkland made it from one).
  useMap(bytes, seed = null) {
    this.pageMap = { bytes, seed };
  }

  // ---- the run ----

  // The query of the run attribute (which may be a whole address).
  query() {
    const address = this.getAttribute('run') ?? '';
    return address.includes('?') ? address.slice(address.indexOf('?')) : address;
  }

  shownRun() { return this.current ?? this.finished ?? this.posterRun; }
  isPlaying() { return Boolean(this.current && !this.current.paused); }

  // The run the address names, as the module reads it, ready to start:
  // null (and said) when it names none that this player has.
  setup() {
    const query = this.query();
    // A player given no run yet (the page's, before a program is chosen) waits for one.
    if (query === '') return null;
    const named = this.loaded.runOf(query);
    if (named.problem) {
      this.tell(`This address names no run here: ${named.problem}.`);
      return null;
    }
    if (!programs.includes(named.program)) {
      this.tell(`There is no program "${named.program}" here: memorial or landscape.`);
      return null;
    }
    const setup = { program: named.program, args: words(named.args), query, shared: named, snapshotAt: this.snapshotAt };
    if (named.program === 'landscape') {
      const seed = this.pageMap ? this.pageMap.seed : named.mapseed ?? kDefaultMapSeed;
      setup.map = this.pageMap ? this.pageMap.bytes : this.loaded.maker.fromSeed(seed);
      setup.mapSeed = seed;
    }
    return setup;
  }

  // The player as its attributes say, nothing run yet: the poster, unless
  // it plays at once.
  prepare() {
    this.stopAll();
    this.$('notice').hidden = true;
    this.told = new Set();
    this.startAt = null;
    this.named = this.setup()?.shared ?? null;
    this.showControls();
    if (!this.named) return;
    if (this.hasAttribute('autoplay')) this.play();
    else this.drawPoster(this.posterInstant());
  }

  // The poster's instant: the attribute's seconds, else the program's
  // own, and within the run's time-out.
  posterInstant() {
    const given = this.loaded.secondsOf(this.getAttribute('poster') ?? '');
    const at = given ?? this.loaded.posterInstant(this.named.program);
    return this.named.timeout === null ? at : Math.min(at, this.named.timeout);
  }

  // The exact picture of the run at `ns`, which a run made unseen up to
  // there draws before it ends.
  drawPoster(ns, then = () => {}) {
    if (this.posterRun) this.posterRun.stop();
    const setup = this.setup();
    if (!setup) return;
    this.posterRun = new Run(this.loaded, this.screen, { ...setup, startAt: ns, poster: true },
      this.runHooks({ ended: (run) => {
        if (this.posterRun === run) then(run);
        this.showControls();
      } }));
  }

  // Starts the run the address names; `startAt` where it is shown from.
  begin({ startAt }) {
    const setup = this.setup();
    if (!setup) return;
    this.stopAll();
    this.start({ ...setup, startAt });
  }

  start(setup, earlier = null, askedAt = null) {
    const run = new Run(this.loaded, this.screen, setup, this.runHooks());
    if (earlier) run.continues(earlier, askedAt);
    else this.events = null;
    this.current = run;
    this.finished = null;
    this.dispatch('runstart', { run });
    this.stateChanged();
    this.addressChanged();
  }

  stopAll() {
    for (const run of [this.current, this.posterRun]) if (run) run.stop();
    this.current = null;
    this.finished = null;
    this.posterRun = null;
    this.stateChanged();
  }

  // A run that has ended, shown again from `ns` in a fresh instance made
  // from its start with its events before that instant (as a seek in a
  // live run keeps them), unseen, and live from there: the same run.
  again(run, ns, askedAt) {
    this.start(run.againAt(ns), run, askedAt);
  }

  seekTo(ns, askedAt) {
    if (this.current) {
      this.current.seek(ns, askedAt);
      return;
    }
    if (this.finished) {
      this.again(this.finished, ns, askedAt);
      return;
    }
    if (!this.loaded || !this.named) return;
    // Before play a seek moves the poster, and play starts there.
    this.startAt = ns;
    this.drawPoster(ns, () => {
      this.dispatch('seeked');
      this.dispatch('timeupdate');
    });
  }

  runHooks(overrides = {}) {
    return {
      refreshed: (run) => this.refreshed(run),
      eventsChanged: (run) => this.eventsChanged(run),
      arrived: (run) => {
        if (run !== this.current) return;
        this.showTimeline(true);
        this.dispatch('seeked');
        this.dispatch('timeupdate');
      },
      machine: (run) => {
        if (run === this.current) this.stateChanged();
      },
      ended: (run) => this.runEnded(run),
      differs: (words) => this.differs(words),
      print: (line) => this.dispatch('message', { line }),
      text: (lines) => this.textShown(lines),
      ...overrides,
    };
  }

  refreshed(run) {
    if (run !== this.current) return;
    const now = performance.now();
    if (now - this.timelineShownAt >= kTimelineEveryMs) this.showTimeline();
    if (now - this.timeUpdatedAt >= kTimeUpdateEveryMs) {
      this.timeUpdatedAt = now;
      this.dispatch('timeupdate');
    }
  }

  // The run's keys, speed changes or shared run changed: the key marks,
  // the address, and the events that tell of a key and of a branch.
  eventsChanged(run) {
    if (run !== this.current) return;
    const before = this.events ?? { keys: [], speeds: [] };
    const keys = run.keyTimes;
    const extends_ = before.keys.every((time, i) => keys[i] === time) &&
      before.speeds.every(([time, percent], i) => run.speeds[i]?.[0] === time && run.speeds[i][1] === percent);
    if (!extends_) {
      const at = run.time / 1e9;
      this.dispatch('branch', { time: at, words: `A new run from ${at.toFixed(1)} s.` });
    } else if (keys.length > before.keys.length) {
      this.dispatch('key', { time: keys[keys.length - 1] / 1e9 });
    }
    this.events = { keys: [...keys], speeds: [...run.speeds] };
    this.showMarks();
    this.showTimeline(true);
    this.addressChanged();
  }

  runEnded(run) {
    if (run === this.posterRun || run !== this.current) return;
    this.current = null;
    if (run.problem) this.tell(`${run.program} broke off: ${run.problem}`);
    else this.finished = run;
    this.stateChanged();
    this.showTimeline(true);
    this.showControls();
    this.dispatch('ended');
  }

  addressChanged() {
    this.$('share-box').hidden = true;
    this.dispatch('runchange');
  }

  // play and pause follow the machine: running, or standing (paused,
  // ended or stopped).
  stateChanged() {
    const playing = this.isPlaying();
    this.showControls();
    if (playing === this.wasPlaying) return;
    this.wasPlaying = playing;
    this.dispatch(playing ? 'play' : 'pause');
  }

  dispatch(type, detail = {}) {
    this.dispatchEvent(new CustomEvent(type, { detail }));
  }

  // Says once what the visitor should know of the run, on the picture.
  tell(line) {
    if (this.told?.has(line)) return;
    this.told?.add(line);
    const notice = this.$('notice');
    const text = notice.firstChild;
    text.textContent = notice.hidden ? line : `${text.textContent}\n${line}`;
    notice.hidden = false;
  }

  differs(words) {
    if (this.told?.has(words)) return;
    this.tell(words);
    this.dispatch('differs', { words });
  }

  // The text screen as text, and a word in the live region when a text
  // page appears.
  textShown(lines) {
    const was = this.$('screen-text').textContent;
    this.screen.text(lines);
    const first = (text) => text.split('\n').find((line) => line.trim() !== '') ?? '';
    if (lines !== '' && first(lines) !== first(was) && this.current) {
      this.$('said').textContent = `A text page: ${first(lines).trim()}`;
    }
  }

  // ---- what the controls show ----

  extent() {
    const run = this.shownRun();
    const known = this.named ? this.named.last : 0;
    return Math.max(known, run ? Math.max(run.furthest, run.time) : 0);
  }

  showControls() {
    const run = this.current ?? this.finished;
    const playing = this.isPlaying();
    this.box.classList.toggle('playing', playing);
    const play = this.$('play');
    play.querySelector('path').setAttribute('d', icons[playing ? 'pause' : 'play']);
    play.setAttribute('aria-label', playing ? 'Pause' : 'Play');
    this.$('play-big').hidden = Boolean(run) || !this.named;
    for (const id of ['play', 'timeline', 'share']) this.$(id).disabled = !this.loaded || !this.named;
    for (const id of ['slower', 'faster', 'key']) this.$(id).disabled = !this.current;
    this.$('speed').textContent = `${this.current ? this.current.speed : 100}%`;
    this.showTimeline(true);
  }

  showTimeline(now = false) {
    this.timelineShownAt = performance.now();
    const timeline = this.$('timeline');
    const max = this.extent();
    const at = this.shownRun() ? this.shownRun().time : (this.startAt ?? 0);
    if (!timeline.matches(':active') || now) timeline.value = String(at / 1e9);
    if (Number(timeline.max) !== max / 1e9) {
      timeline.max = String(max / 1e9);
      this.showMarks();
    }
    const said = `${shownSeconds(at)} of ${shownSeconds(max)}`;
    timeline.setAttribute('aria-valuetext', said);
    this.$('time').firstChild.textContent = shownSeconds(at);
    this.$('time').lastChild.textContent = ` / ${shownSeconds(max)}`;
  }

  showMarks() {
    const run = this.current ?? this.finished;
    const keys = run ? run.keyTimes : (this.named?.keys ?? []);
    const max = Number(this.$('timeline').max);
    this.$('key-marks').replaceChildren(...keys.map((time) => {
      const mark = document.createElement('span');
      mark.style.left = `${max > 0 ? Math.min(100, (time / 1e9 / max) * 100) : 0}%`;
      return mark;
    }));
  }

  // ---- the controls' wiring ----

  wire() {
    const $ = this.$;
    $('play-big').addEventListener('click', () => {
      this.play();
      $('canvas').focus();
    });
    $('play').addEventListener('click', () => (this.isPlaying() ? this.pause() : this.play()));
    $('timeline').addEventListener('input', (event) =>
      this.seekTo(Math.round(Number($('timeline').value) * 1e9), event.timeStamp));
    $('slower').addEventListener('click', () => this.current?.type('Slower'));
    $('faster').addEventListener('click', () => this.current?.type('Faster'));
    $('key').addEventListener('click', () => this.current?.type(' '));
    $('share').addEventListener('click', () => this.share());
    $('fullscreen').addEventListener('click', () => this.toggleFullScreen());
    $('notice-close').addEventListener('click', () => { $('notice').hidden = true; });
    $('canvas').addEventListener('keydown', (event) => this.pictureKey(event));
    // The controls show while a pointer moves over the player, and a tap
    // on the picture shows them (or hides them again).
    this.box.addEventListener('pointermove', (event) => {
      if (event.pointerType !== 'touch') this.activate();
    });
    this.box.addEventListener('pointerleave', (event) => {
      if (event.pointerType !== 'touch') this.box.classList.remove('active');
    });
    // The picture takes the keys once pressed or tapped (the text over it
    // takes the pointer, to be selected).
    $('screen').addEventListener('pointerdown', (event) => {
      $('canvas').focus({ preventScroll: true });
      if (event.pointerType !== 'touch') return;
      if (this.box.classList.contains('active')) this.box.classList.remove('active');
      else this.activate();
    });
  }

  activate() {
    this.box.classList.add('active');
    clearTimeout(this.idleTimer);
    this.idleTimer = setTimeout(() => this.box.classList.remove('active'), kControlsStayMs);
  }

  // A key on the focused picture: the host's keys, else a key for the
  // program; before play, Enter or Space plays. Keys on a control stay
  // that control's.
  pictureKey(event) {
    const ctrlOnly = event.ctrlKey && !event.altKey && !event.metaKey;
    const hostKey = event.key === 'Pause' ? 'Pause'
      : (ctrlOnly && Object.hasOwn(ctrlHostKeys, event.key) ? ctrlHostKeys[event.key] : null);
    const run = this.current;
    if (!run) {
      if (this.finished && hostKey === 'SeekBack') this.again(this.finished, Math.max(0, this.finished.time - 5e9), event.timeStamp);
      else if (this.finished && hostKey === 'SeekStart') this.again(this.finished, 0, event.timeStamp);
      else if (!this.finished && (event.key === 'Enter' || event.key === ' ')) this.play();
      else return;
      event.preventDefault();
      return;
    }
    if (hostKey) {
      run.type(hostKey, event.timeStamp);
      event.preventDefault();
      return;
    }
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    const key = event.key;
    const typed = key.length === 1 && key.charCodeAt(0) < 128;
    if (!typed && !namedKeys.has(key)) return;
    run.type(key);
    if (!browserKeys.has(key)) event.preventDefault();
  }

  toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (this.box.requestFullscreen) this.box.requestFullscreen().catch(() => {});
  }

  // The address to share: beside the player's page, where the page opens
  // it; opened from disk, only the part that any copy of the page opens.
  shareAddress() {
    const query = this.run;
    if (location.protocol === 'file:') return { address: query, fromDisk: true };
    return { address: new URL(query, new URL('./', import.meta.url)).href, fromDisk: false };
  }

  // Copies the address of the run so far; where the browser does not let
  // the player copy, shows it selected in a field to copy by hand.
  async share() {
    const { address, fromDisk } = this.shareAddress();
    const field = this.$('share-address');
    const said = this.$('shared');
    this.$('share-box').hidden = false;
    const what = fromDisk ? 'the part of this run\'s address that any copy of the page opens (opened ' +
      'from disk, the page\'s own address is only this computer\'s)' : 'the address of this run';
    try {
      await navigator.clipboard.writeText(address);
      field.hidden = true;
      said.textContent = `Copied ${what}.`;
    } catch {
      field.hidden = false;
      field.value = address;
      field.select();
      said.textContent = `Copy ${what} from the field.`;
    }
  }
}

if (!customElements.get('lantern-player')) customElements.define('lantern-player', LanternPlayer);
