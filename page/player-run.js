// One run of a program in a fresh instance of the page's module, and the
// web display the module calls for it (host/browser/browser.cpp's
// Module.web): pixels into the player's screen, the text screen as text,
// the player's keys and seeks, its stop. A run is also the record a test
// reads of it: its status, figures and pictures.
import { eventsBefore, hex8, parseTimes, secondsText } from './run-address.js';

// The host keys that are no keystroke for the program: they neither end a
// pause nor enter the buffer.
const hostKeys = new Set(['Pause', 'Slower', 'Faster', 'SeekBack', 'SeekAhead', 'SeekStart']);
export const seekKeys = new Set(['SeekBack', 'SeekAhead', 'SeekStart']);

function toBase64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

// A seed for a run the address gives none: the PC's own way, the time of
// day in hundredths of a second.
function timeOfDaySeed() {
  const now = new Date();
  return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 100 +
    Math.floor(now.getMilliseconds() / 10);
}

export class Run {
  // `setup`: {program, args, seed, startSpeed, timeout, map, events,
  // shared, startAt, poster, snapshotAt}; `events` the keys and speed
  // changes to replay ({keysText, speeds}); `shared` the run an address
  // names, to say where this one differs from it; `startAt` the instant it
  // is shown from (ns; made unseen up to there); `poster`: the run only
  // shows its picture at startAt and ends. `hooks` the player's: refreshed(run),
  // eventsChanged(run), arrived(run), machine(run), ended(run),
  // differs(words), print(line), text(lines).
  constructor(loaded, screen, setup, hooks) {
    this.loaded = loaded;
    this.screen = screen;
    this.hooks = hooks;
    Object.assign(this, {
      program: setup.program,
      args: setup.args,
      map: setup.program === 'landscape' ? setup.map : null,  // landscape's LANDSCAP.DTA
      poster: setup.poster === true,
      snapshotAt: setup.snapshotAt ?? new Set(),
      timeout: setup.timeout ?? null,
      status: null,     // the exit status once it has ended
      problem: null,    // why it stopped, when it broke
      refreshes: 0,
      speed: 100,       // percent, as the machine reports it
      paused: false,    // the machine stands (or the player has asked it to)
      inputs: [],       // waiting for the program: keys by name, a seek by its instant (ns)
      seed: setup.seed ?? String(timeOfDaySeed()),
      startSpeed: setup.startSpeed ?? '100',
      time: setup.startAt ?? 0,  // the emulated instant of the refresh shown last (ns)
      furthest: 0,      // the latest instant shown
      keyTimes: [],     // the instants of the keys so far (ns), and as the address gives them
      keysText: '',
      speedsText: '',   // the speed changes so far, as the address gives them
      speedCount: 0,
      checksum: null,   // the machine's just after the last key
      shared: null,     // the run the address named, while it is replayed
      seeks: 0,         // seeks the module has taken
      seekAskedAt: null,  // performance.now() of the input that asked for the pending seek
      shownAtSeek: setup.startAt !== undefined,  // its first refresh shown is a seek's
      arrivals: [],     // for each seek: {time, refresh, checksum, ms} where it showed the run
      arrivedPicture: null,  // the canvas there, after the latest seek
      timeline: [],     // for each refresh: its number, page time (ms), busy time (ms)
      snapshots: {},    // 'fN' and 'exit': {width, height, data}
      stopRequested: false,
    });
    this.mapChecksum = this.map ? hex8(loaded.maker.checksum(this.map)) : null;
    if (setup.startAt !== undefined && setup.events) {
      this.keysText = setup.events.keysText ?? '';
      this.keyTimes = this.keysText ? parseTimes(this.keysText) : [];
    }
    const shared = setup.shared;
    this.shared = shared && (shared.keys.length > 0 || shared.speeds.length > 0) ? shared : null;
    this.start(setup, setup.events, shared);
  }

  start(setup, events, shared) {
    const hostOptions = [`--seed=${this.seed}`, `--speed=${this.startSpeed}`];
    if (this.timeout !== null) hostOptions.push(`--timeout=${this.timeout}`);
    if (events && events.keysText) hostOptions.push(`--keys=${events.keysText}`);
    if (setup.startAt !== undefined) hostOptions.push(`--start-at=${secondsText(setup.startAt)}`);
    const module = {
      arguments: [this.program, ...hostOptions, '--console=screen', ...this.args],
      print: (line) => this.hooks.print(line),
      printErr: (line) => this.hooks.print(line),
      preRun: [(instance) => {
        if (this.map) instance.files.writeFile('LANDSCAP.DTA', this.map);
      }],
      onExit: (status) => this.ended(status),
      onAbort: (what) => this.ended(null, what),
    };
    module.web = this.display(module, events ? events.speeds : []);
    this.hooks.text('');
    // A shared run without events is the visitor's at once.
    if (shared && !this.shared && !this.poster) this.sharedRunReached(shared);
    this.loaded.start(module).catch((error) => this.ended(null, error));
  }

  get running() {
    return this.status === null && this.problem === null;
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

  // The setup of this run, ended, made again in a fresh instance from its
  // start with its events before `ns` and shown from there.
  againAt(ns) {
    const showFrom = this.loaded.firstRetraceFrom(ns);
    return {
      program: this.program, args: this.args, seed: this.seed, startSpeed: this.startSpeed,
      timeout: this.timeout, map: this.map, snapshotAt: this.snapshotAt, startAt: ns,
      events: eventsBefore(this, showFrom),
    };
  }

  // Takes over from `earlier`, the ended run this one is made again from:
  // it is the same run, and its seeks and its extent go on.
  continues(earlier, askedAt) {
    Object.assign(this, { arrivals: earlier.arrivals, furthest: earlier.furthest, seekAskedAt: askedAt });
  }

  // The run's events changed (a key, a speed change, a seek): the module's
  // log of them, and the player follows.
  eventsChanged(module) {
    this.keysText = module.UTF8ToString(module._web_key_times());
    this.speedsText = module.UTF8ToString(module._web_speed_changes());
    this.keyTimes = this.keysText ? parseTimes(this.keysText) : [];
    this.checksum = this.keyTimes.length > 0 ? module._web_last_key_checksum() >>> 0 : null;
    this.hooks.eventsChanged(this);
  }

  // The shared run has reached its last event: from here it is the
  // visitor's. Its machine at the last key is checked against the address.
  sharedRunReached(shared) {
    this.shared = null;
    const version = this.loaded.version;
    const otherVersion = shared.version && shared.version !== version;
    if (shared.check && shared.keys.length > 0 && this.keyTimes.length === shared.keys.length) {
      const same = hex8(this.checksum) === shared.check.toLowerCase();
      const when = secondsText(shared.keys[shared.keys.length - 1]);
      if (!same) {
        this.hooks.differs(otherVersion ? `This run was made by version ${shared.version}; it differs here from ${when} s on.`
          : `This run differs here from ${when} s on: the machine at its last key is not the one its address names (check=${shared.check}, here ${hex8(this.checksum)}).`);
      } else if (otherVersion) {
        this.hooks.differs(`This run was made by version ${shared.version}; it plays the same here up to its last key at ${when} s.`);
      }
    } else if (otherVersion) {
      this.hooks.differs(`This run was made by version ${shared.version} (this page is ${version}); it may play differently here.`);
    }
    this.hooks.eventsChanged(this);
  }

  // A seek has shown the run at its instant: where, and how long it took.
  arrived(module, refresh, time) {
    const ms = this.seekAskedAt === null ? null : performance.now() - this.seekAskedAt;
    this.seekAskedAt = null;
    this.arrivals.push({ time, refresh, checksum: module._web_machine_checksum() >>> 0, ms });
    this.arrivedPicture = this.screen.capture();
    // The keys after the instant are gone: the run is the visitor's from here.
    this.shared = null;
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
  display(module, speedChanges) {
    return {
      draw: (pointer, width, height) => {
        this.screen.draw(module.HEAPU8.subarray(pointer, pointer + width * height * 4), width, height);
      },
      text: (lines) => this.hooks.text(lines),
      refreshed: (refresh, time, busyMs, speed, keys, speeds, seeks) => {
        this.refreshes = refresh;
        this.time = time;
        this.furthest = Math.max(this.furthest, time);
        if (this.poster) {
          this.stopRequested = true;
          return;
        }
        this.timeline.push(refresh, performance.now(), busyMs);
        if (this.snapshotAt.has(refresh)) this.snapshots[`f${refresh}`] = this.screen.capture();
        const sought = seeks !== this.seeks || this.shownAtSeek;
        if (sought) {
          this.shownAtSeek = false;
          this.seeks = seeks;
          this.arrived(module, refresh, time);
        }
        if (sought || keys !== this.keyTimes.length || speeds !== this.speedCount) {
          this.speedCount = speeds;
          this.eventsChanged(module);
        }
        // A key at a refresh's instant is taken after that refresh is shown:
        // the run has its last key at the refresh after it.
        if (this.shared && time > this.shared.last) this.sharedRunReached(this.shared);
        this.machineIs(false, speed);
        this.hooks.refreshed(this);
      },
      // The events up to the end, the last key's among them when no
      // refresh was shown after it.
      finished: () => {
        if (!this.poster) this.eventsChanged(module);
      },
      paused: (speed) => this.machineIs(true, speed),
      nextInput: (keysTaken) => {
        const input = this.inputs[0];
        if (input === undefined || (typeof input === 'number' && keysTaken)) return null;
        return this.inputs.shift();
      },
      speedChanges,
      endRequested: () => this.stopRequested,
    };
  }

  ended(status, problem) {
    if (!this.running) return;
    // A run that ends at its last event has reached it too.
    if (this.shared && !problem && !this.poster) this.sharedRunReached(this.shared);
    this.snapshots.exit = this.screen.capture();
    if (problem) this.problem = String(problem);
    else this.status = status;
    this.hooks.ended(this);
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
