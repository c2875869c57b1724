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
    this.finished = null;  // the run that has ended, which the timeline still goes about in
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
        this.controls.showTimeline(true);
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
    if (now - this.controls.timelineShownAt >= kTimelineEveryMs) this.controls.showTimeline();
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
    this.controls.showMarks();
    this.controls.showTimeline(true);
    this.addressChanged();
  }

  runEnded(run) {
    if (run === this.posterRun || run !== this.current) return;
    this.current = null;
    if (run.problem) this.tell(`${run.program} broke off: ${run.problem}`);
    else this.finished = run;
    this.stateChanged();
    this.controls.showTimeline(true);
    this.controls.show();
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
