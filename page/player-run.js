// One run of a program in a fresh instance of the page's module, and the
// web display the module calls for it (host/browser/browser.cpp's
// Module.web): pixels into the player's screen, the text screen as text,
// the player's keys and seeks, its stop, and what a replayed run's watch
// tells. A run is also the record a test reads of it: its status, figures
// and pictures.
import { runSoFar } from './module.js';

// The host keys that are no keystroke for the program: they neither end a
// pause nor enter the buffer.
const hostKeys = new Set(['Pause', 'Slower', 'Faster', 'SeekBack', 'SeekAhead', 'SeekStart']);
const seekKeys = new Set(['SeekBack', 'SeekAhead', 'SeekStart']);

function toBase64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

export class Run {
  // `setup`: {program, args, address, map, mapSeed, shared, startAt, poster,
  // snapshotAt}; `address` the address the run replays (--replay); `shared`
  // what the address names while the run replays its events; `startAt`
  // the instant it is shown from (ns; made unseen up to there); `poster`:
  // the run only shows its picture at startAt and ends. `hooks` the
  // player's: refreshed(run), eventsChanged(run), arrived(run),
  // machine(run), ended(run) (the program ended; the run stays, for
  // seeks), exited(run), branched(run, time, words), differs(words),
  // print(line), text(lines).
  constructor(loaded, screen, setup, hooks) {
    this.loaded = loaded;
    this.screen = screen;
    this.hooks = hooks;
    Object.assign(this, {
      program: setup.program,
      args: setup.args,
      map: setup.program === 'landscape' ? setup.map : null,  // landscape's LANDSCAP.DTA
      mapSeed: setup.mapSeed ?? null,  // mkland's seed of the map, when it made it from one
      poster: setup.poster === true,
      snapshotAt: setup.snapshotAt ?? new Set(),
      status: null,     // the exit status once the program has ended (null again when sought)
      exited: false,    // the module has exited: the run is over
      problem: null,    // why it stopped, when it broke
      refreshes: 0,
      speed: 100,       // percent, as the machine reports it
      paused: false,    // the machine stands (or the player has asked it to)
      inputs: [],       // waiting for the program: keys by name, a seek by its instant (ns)
      time: setup.startAt ?? 0,  // the emulated instant of the refresh shown last (ns)
      furthest: 0,      // the latest instant shown
      address: null,    // the run so far, as the module names it (its query)
      keyTimes: [],     // the instants of the keys so far (ns)
      keysEntered: 0,   // how many of the run's keys have happened, as the module last said
      branchedAt: null,  // a new run branched there (ns), its words still to come
      speeds: [],       // the speed changes so far: [ns, percent] each
      speedCount: 0,
      seed: null,       // the run's seed, speed at the start, time-out (ns) and console
      startSpeed: 100,
      timeout: null,
      console: 'screen',
      shared: setup.shared?.events && !setup.poster ? setup.shared : null,  // while it is replayed
      seeks: 0,         // seeks the module has taken
      seekAskedAt: null,  // performance.now() of the input that asked for the pending seek
      arrivals: [],     // for each seek: {time, refresh, checksum, ms} where it showed the run
      arrivedPicture: null,  // the canvas there, after the latest seek
      timeline: [],     // for each refresh: its number, page time (ms), busy time (ms)
      snapshots: {},    // 'fN' and 'exit': {width, height, data}
      stopRequested: false,
    });
    this.start(setup);
  }

  // The host options of the run: --replay of its address, shown from
  // `startAt` when it is given.
  hostOptions(setup) {
    const at = setup.startAt === undefined ? [] : [`--start-at=${this.loaded.secondsText(setup.startAt)}`];
    return [`--replay=${setup.address}`, ...at];
  }

  start(setup) {
    const module = {
      arguments: [this.program, ...this.hostOptions(setup)],
      print: (line) => this.poster || this.hooks.print(line),
      printErr: (line) => this.poster || this.hooks.print(line),
      preRun: [(instance) => {
        if (this.map) instance.files.writeFile('LANDSCAP.DTA', this.map);
      }],
      onExit: (status) => this.ended(status),
      onAbort: (what) => this.ended(null, what),
    };
    module.web = this.display(module);
    // For tests: the memory that seeking keeps in the run's module (bytes).
    this.seekingBytes = () => module._web_seeking_bytes();
    this.hooks.text('');
    this.loaded.start(module).catch((error) => this.ended(null, error));
  }

  // The program runs (it has not ended, or a seek took it back).
  get running() {
    return this.status === null && !this.exited;
  }

  // A key for the program, by its KeyboardEvent.key name or a host key's
  // name. Any other key ends a pause, and the machine swallows it.
  type(name, askedAt = performance.now()) {
    this.inputs.push(name);
    if (seekKeys.has(name)) this.seekAskedAt = askedAt;
    if (name === 'Pause') this.paused = true;
    else if (!hostKeys.has(name)) this.paused = false;
    this.hooks.machine(this);
  }

  // The run shown from emulated time `ns`: a seek replaces one still waiting.
  seek(ns, askedAt) {
    this.inputs = this.inputs.filter((input) => typeof input !== 'number');
    this.inputs.push(ns);
    this.seekAskedAt = askedAt;
  }

  stop() {
    this.stopRequested = true;
  }

  // The run's events changed (a key, a speed change, a seek): the module's
  // run so far, and the player follows.
  eventsChanged(module) {
    const run = runSoFar(module, this.mapSeed);
    Object.assign(this, {
      address: run.address, keyTimes: run.keys, speeds: run.speeds, seed: run.seed,
      startSpeed: run.speed, timeout: run.timeout, console: run.console,
    });
    this.hooks.eventsChanged(this);
  }

  // The shared run has reached its last event: from here it is the
  // visitor's (the module's watch has checked its machine at its last key).
  sharedRunReached() {
    this.shared = null;
    this.hooks.eventsChanged(this);
  }

  // A seek has shown the run at its instant: where, and how long it took.
  arrived(module, refresh, time) {
    const ms = this.seekAskedAt === null ? null : performance.now() - this.seekAskedAt;
    this.seekAskedAt = null;
    this.arrivals.push({ time, refresh, checksum: module._web_machine_checksum() >>> 0, ms });
    this.arrivedPicture = this.screen.capture();
    this.hooks.arrived(this);
  }

  // What the machine reports of itself at every refresh, and while paused.
  machineIs(paused, speed) {
    if (this.paused === paused && this.speed === speed) return;
    this.paused = paused;
    this.speed = speed;
    this.hooks.machine(this);
  }

  // Module.web of the run: what browser.cpp calls.
  display(module) {
    return {
      draw: (pointer, width, height) => {
        this.screen.draw(module.HEAPU8.subarray(pointer, pointer + width * height * 4), width, height);
      },
      text: (lines) => this.hooks.text(lines),
      refreshed: (refresh, time, busyMs, speed, keys, speeds, seeks, paused) => {
        this.refreshes = refresh;
        this.reached(time);
        if (this.poster) {
          this.stopRequested = true;
          return;
        }
        // Sought from the held last screen, the run goes on.
        if (this.status !== null) {
          this.status = null;
          this.hooks.machine(this);
        }
        this.timeline.push(refresh, performance.now(), busyMs);
        if (this.snapshotAt.has(refresh)) this.snapshots[`f${refresh}`] = this.screen.capture();
        const sought = seeks !== this.seeks;
        if (sought) {
          this.seeks = seeks;
          this.arrived(module, refresh, time);
        }
        if (sought || this.address === null || keys !== this.keysEntered || speeds !== this.speedCount) {
          this.keysEntered = keys;
          this.speedCount = speeds;
          this.eventsChanged(module);
        }
        if (this.shared && time >= this.shared.last) this.sharedRunReached();
        // A seek made while paused shows its instant paused; a Pause not yet
        // taken still stands.
        this.machineIs(paused !== 0 || this.inputs.includes('Pause'), speed);
        this.hooks.refreshed(this);
      },
      held: (status, time) => this.programEnded(status, time),
      // The end's instant, and the events up to it, the last key's among
      // them when no refresh was shown after it.
      finished: (time) => {
        this.reached(time);
        if (!this.poster) this.eventsChanged(module);
      },
      paused: (speed) => this.machineIs(true, speed),
      nextInput: (keysTaken) => {
        const input = this.inputs[0];
        if (input === undefined || (typeof input === 'number' && keysTaken)) return null;
        return this.inputs.shift();
      },
      // A new run branched after a seek: the rest of the run the address
      // named is gone, and the visitor's run goes on from here; the notice
      // that follows says so.
      branched: (time) => {
        this.branchedAt = time;
        this.furthest = time;
        if (this.shared) this.sharedRunReached();
      },
      notice: (words) => {
        if (this.poster) return;
        if (this.branchedAt === null) {
          this.hooks.differs(words);
          return;
        }
        const at = this.branchedAt;
        this.branchedAt = null;
        this.eventsChanged(module);
        this.hooks.branched(this, at, words);
      },
      endRequested: () => this.stopRequested,
    };
  }

  // The machine stands at emulated time `time` (ns).
  reached(time) {
    this.time = time;
    this.furthest = Math.max(this.furthest, time);
  }

  // The program has ended by itself: the module holds its last screen,
  // and seeks still go about in the run (a poster's run ends there).
  programEnded(status, time) {
    this.snapshots.exit = this.screen.capture();
    this.status = status;
    this.reached(time);
    if (this.poster) {
      this.stopRequested = true;
      return;
    }
    this.hooks.ended(this);
  }

  // The module has exited: the run is over.
  ended(status, problem) {
    if (this.exited) return;
    this.exited = true;
    if (this.status === null) this.snapshots.exit = this.screen.capture();
    // Ended before its last event: the run so far is the visitor's all the same.
    if (this.shared) this.sharedRunReached();
    if (problem) this.problem = String(problem);
    else this.status = status;
    this.hooks.exited(this);
  }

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
  }

  // A kept picture ('fN', 'exit', or 'seek': after the latest seek) as base64 RGBA bytes.
  picture(name) {
    const shot = name === 'seek' ? this.arrivedPicture : this.snapshots[name];
    if (!shot) return null;
    return { width: shot.width, height: shot.height, rgba: toBase64(shot.data) };
  }
}
