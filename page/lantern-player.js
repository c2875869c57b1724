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
// seeked, timeupdate, ended (the program ended; its run stays, to seek in
// and to play again), key and branch (detail.time in seconds; a branch is
// the first key or speed change after a seek, which replaces the run's
// future, with the core's words), differs (detail.words: where this run
// plays differently from the one its address names), runchange (the
// address changed). The page adds what
// only it needs: useMap(bytes, seed) for landscape's map, snapshotAt for
// its tests, and the program's messages in the `message` event.
import { loadModule } from './module.js';
import { Controls } from './player-controls.js';
import { Run } from './player-run.js';
import { Screen } from './screen.js';

const programs = ['memorial', 'landscape'];
// mkland's default seed: the map landscape flies unless the run names one.
const kDefaultMapSeed = 1;
// How often the timeline and timeupdate follow the run (ms of the page).
const kTimelineEveryMs = 100;
const kTimeUpdateEveryMs = 250;
// How far from the view a player starts fetching the module.
const kNearView = '400px';

const words = (text) => (text || '').split(/\s+/).filter((word) => word !== '');

export class LanternPlayer extends HTMLElement {
  static observedAttributes = ['run', 'poster'];

  constructor() {
    super();
    this.controls = new Controls(this);
    this.$ = this.controls.$;
    this.loaded = null;
    this.current = null;   // the run playing (or paused)
    this.finished = null;  // the run whose module has exited (stopped, timed out or broken)
    this.posterRun = null;
    this.startAt = null;   // where play starts, once a seek before play set it (ns)
    this.pageMap = null;   // the page's own map for landscape: {bytes, seed}
    this.snapshotAt = new Set();
    this.wasPlaying = false;
    this.timeUpdatedAt = 0;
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

  // Plays the run: from the poster, on from a pause, again from the start
  // once the program has ended (the same run), or anew once it is over.
  play() {
    if (!this.loaded) return;
    if (this.current && this.current.status !== null) {
      this.current.seek(0, performance.now());
      return;
    }
    if (this.current) {
      if (this.current.paused) this.current.type(' ');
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
  get ended() { return this.current ? this.current.status !== null : this.finished !== null; }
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

  shownRun() { return this.current ?? this.finished ?? this.posterRun; }
  isPlaying() { return Boolean(this.current && this.current.running && !this.current.paused); }

  // The run the address names, as the module reads it, ready to start:
  // null (and said) when it names none that this player has.
  setup() {
    // The run attribute as it is (a query or a whole address): the module reads either.
    const address = this.getAttribute('run') ?? '';
    // A player given no run yet (the page's, before a program is chosen) waits for one.
    if (address === '') return null;
    const named = this.loaded.runOf(address);
    if (named.problem) {
      this.tell(`This address names no run here: ${named.problem}.`);
      return null;
    }
    if (!programs.includes(named.program)) {
      this.tell(`There is no program "${named.program}" here: memorial or landscape.`);
      return null;
    }
    const setup = { program: named.program, args: words(named.args), address, shared: named, snapshotAt: this.snapshotAt };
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
    this.controls.show();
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
        this.controls.show();
      } }));
  }

  // Starts the run the address names; `startAt` where it is shown from.
  begin({ startAt }) {
    const setup = this.setup();
    if (!setup) return;
    this.stopAll();
    this.start({ ...setup, startAt });
  }

  start(setup) {
    const run = new Run(this.loaded, this.screen, setup, this.runHooks());
    this.events = null;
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

  // The run shown from `ns`: the module goes back in it, or on, and keeps
  // its future (a program that has ended too).
  seekTo(ns, askedAt) {
    if (this.current) {
      this.current.seek(ns, askedAt);
      return;
    }
    if (this.finished || !this.loaded || !this.named) return;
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
        this.controls.showTimeline(true);
        this.dispatch('seeked');
        this.dispatch('timeupdate');
      },
      machine: (run) => {
        if (run === this.current) this.stateChanged();
      },
      ended: (run) => this.programEnded(run),
      exited: (run) => this.runExited(run),
      branched: (run, at, words) => {
        if (run !== this.current) return;
        this.tell(words);
        this.dispatch('branch', { time: at / 1e9, words });
      },
      differs: (words) => this.differs(words),
      print: (line) => this.dispatch('message', { line }),
      text: (lines) => this.textShown(lines),
      ...overrides,
    };
  }

  refreshed(run) {
    if (run !== this.current) return;
    const now = performance.now();
    if (now - this.controls.timelineShownAt >= kTimelineEveryMs) this.controls.showTimeline();
    if (now - this.timeUpdatedAt >= kTimeUpdateEveryMs) {
      this.timeUpdatedAt = now;
      this.dispatch('timeupdate');
    }
  }

  // The run's keys, speed changes or shared run changed: the key marks,
  // the address, and the event that tells of a key entered.
  eventsChanged(run) {
    if (run !== this.current) return;
    const before = this.events ?? { keys: [] };
    const keys = run.keyTimes;
    if (keys.length > before.keys.length && before.keys.every((time, i) => keys[i] === time)) {
      this.dispatch('key', { time: keys[keys.length - 1] / 1e9 });
    }
    this.events = { keys: [...keys] };
    this.controls.showMarks();
    this.controls.showTimeline(true);
    this.addressChanged();
  }

  // The program has ended by itself: its module holds the last screen,
  // and the timeline still goes about in the run.
  programEnded(run) {
    if (run !== this.current) return;
    this.stateChanged();
    this.dispatch('ended');
  }

  // The run's module has exited: the run is over.
  runExited(run) {
    if (run !== this.current) return;
    const held = run.problem === null && this.ended;
    this.current = null;
    this.finished = run;
    if (run.problem) this.tell(`${run.program} broke off: ${run.problem}`);
    this.stateChanged();
    if (!held && !run.problem) this.dispatch('ended');
  }

  addressChanged() {
    this.$('share-box').hidden = true;
    this.dispatch('runchange');
  }

  // play and pause follow the machine: running, or standing (paused,
  // ended or stopped).
  stateChanged() {
    const playing = this.isPlaying();
    this.controls.show();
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

  extent() {
    const run = this.shownRun();
    const known = this.named ? this.named.last : 0;
    return Math.max(known, run ? Math.max(run.furthest, run.time) : 0);
  }
}

if (!customElements.get('lantern-player')) customElements.define('lantern-player', LanternPlayer);
