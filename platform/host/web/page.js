// The page around the two programs. It loads both programs and the default
// map once (so that nothing more is fetched after loading), starts a run
// with the host options of its address's query string, and serves the web
// display of the programs (platform/host/web.cpp) as Module.web: pixels
// into the canvas, the page's keys, the visitor's stop.
//
// Query string: program=memorial|landscape starts that program at once;
// args=... its command line (args=/? for memorial's credits); seed, keys,
// speed and timeout go to the program as --seed=... and so on. For tests,
// snapshotAt=fN,fM keeps the canvas of those refreshes in pageRun.snapshots.
'use strict';

(() => {
  const factories = {
    memorial: () => window.create_memorial,
    landscape: () => window.create_landscape,
  };
  // The keys without a character that the programs take (web.cpp names them).
  const namedKeys = new Set([
    'Escape', 'Enter', 'Backspace', 'Tab', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
    'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete',
    'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12',
  ]);
  // Keys that still do their work in the browser: reload, full screen, tools.
  const browserKeys = new Set(['F5', 'F11', 'F12']);

  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
  const statusLine = $('status');
  const messages = $('messages');
  const buttons = ['run-memorial', 'run-credits', 'run-landscape'].map($);

  const query = new URLSearchParams(location.search);
  const hostOptions = ['seed', 'keys', 'speed', 'timeout']
    .filter((name) => query.has(name))
    .map((name) => `--${name}=${query.get(name)}`);
  const words = (text) => (text || '').split(/\s+/).filter((word) => word !== '');
  const snapshotAt = new Set(words((query.get('snapshotAt') || '').replace(/,/g, ' '))
    .map((time) => Number(time.replace(/^f/, ''))));

  const binaries = {};
  const maps = { default: null, own: null };
  let current = null;  // the run in progress
  let next = null;     // a run to start once the current one has ended

  function say(text, problem = false) {
    statusLine.textContent = text;
    statusLine.classList.toggle('problem', problem);
  }

  function addMessage(line) {
    messages.hidden = false;
    messages.textContent += `${line}\n`;
  }

  // What a run leaves for a test: its status, figures and pictures.
  function newRecord(program, args) {
    return {
      program,
      args,
      status: null,     // the exit status once it has ended
      problem: null,    // why it stopped, when it broke
      refreshes: 0,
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
        let text = '';
        for (let i = 0; i < shot.data.length; i += 0x8000) {
          text += String.fromCharCode.apply(null, shot.data.subarray(i, i + 0x8000));
        }
        return { width: shot.width, height: shot.height, rgba: btoa(text) };
      },
    };
  }

  function capture() {
    const image = context.getImageData(0, 0, canvas.width, canvas.height);
    return { width: image.width, height: image.height, data: image.data };
  }

  // Module.web of a run: what web.cpp calls.
  function webDisplay(module, record, keys) {
    let image = null;
    return {
      draw(pointer, width, height) {
        if (canvas.width !== width || canvas.height !== height) {
          canvas.width = width;
          canvas.height = height;
        }
        if (!image || image.width !== width || image.height !== height) {
          image = context.createImageData(width, height);
        }
        image.data.set(module.HEAPU8.subarray(pointer, pointer + width * height * 4));
        context.putImageData(image, 0, 0);
      },
      refreshed(refresh, busyMs) {
        record.refreshes = refresh;
        record.timeline.push(refresh, performance.now(), busyMs);
        if (snapshotAt.has(refresh)) record.snapshots[`f${refresh}`] = capture();
      },
      nextKey: () => (keys.length > 0 ? keys.shift() : null),
      endRequested: () => record.stopRequested === true,
    };
  }

  function ended(record, status, problem) {
    if (record.status !== null || record.problem !== null) return;
    record.snapshots.exit = capture();
    if (problem) {
      record.problem = String(problem);
      say(`${record.program} broke off: ${record.problem}`, true);
    } else {
      record.status = status;
      say(`${record.program} ended with exit status ${status}.`);
    }
    current = null;
    $('stop').disabled = true;
    if (next) {
      const start = next;
      next = null;
      start();
    }
  }

  function start(program, args) {
    if (current) {
      next = () => start(program, args);
      current.record.stopRequested = true;
      return;
    }
    const factory = factories[program]();
    if (typeof factory !== 'function') {
      say(`${program} did not load with this page.`, true);
      return;
    }
    const record = newRecord(program, args);
    const keys = [];
    const map = $('map-own').checked && maps.own ? maps.own : maps.default;
    const module = {
      arguments: [...hostOptions, '--console=screen', ...args],
      wasmBinary: binaries[program],
      print: addMessage,
      printErr: addMessage,
      preRun: [(instance) => {
        if (program === 'landscape' && map) instance.FS.writeFile('LANDSCAP.DTA', map);
      }],
      onExit: (status) => ended(record, status),
      onAbort: (what) => ended(record, null, what),
    };
    module.web = webDisplay(module, record, keys);
    current = { record, keys };
    window.pageRun = record;
    messages.textContent = '';
    messages.hidden = true;
    $('stop').disabled = false;
    say(`${[program, ...args].join(' ')} is running.`);
    canvas.focus();
    factory(module).catch((error) => ended(record, null, error));
  }

  window.addEventListener('keydown', (event) => {
    if (!current || event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.target instanceof HTMLInputElement) return;
    const key = event.key;
    const typed = key.length === 1 && key.charCodeAt(0) < 128;
    if (!typed && !namedKeys.has(key)) return;
    current.keys.push(key);
    if (!browserKeys.has(key)) event.preventDefault();
  });

  $('run-memorial').addEventListener('click', () => start('memorial', []));
  $('run-credits').addEventListener('click', () => start('memorial', ['/?']));
  $('run-landscape').addEventListener('click', () => start('landscape', []));
  $('stop').addEventListener('click', () => {
    if (current) current.record.stopRequested = true;
  });
  $('fullscreen').addEventListener('click', () => {
    const screen = $('screen');
    if (screen.requestFullscreen) screen.requestFullscreen().catch(() => {});
    canvas.focus();
  });
  $('map-file').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    try {
      maps.own = new Uint8Array(await file.arrayBuffer());
      $('map-own').disabled = false;
      $('map-own').checked = true;
      say(`Your map ${file.name} (${file.size} bytes) is LANDSCAP.DTA for landscape.`);
    } catch (error) {
      say(`Cannot read ${file.name}: ${error}`, true);
    }
  });

  async function fetchBytes(name) {
    const response = await fetch(name);
    if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
    return new Uint8Array(await response.arrayBuffer());
  }

  async function load() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      say('This browser cannot run WebAssembly (it may be turned off), so the programs cannot ' +
          'run here.', true);
      return;
    }
    try {
      [binaries.memorial, binaries.landscape, maps.default] = await Promise.all(
        ['memorial.wasm', 'landscape.wasm', 'LANDSCAP.DTA'].map(fetchBytes));
    } catch (error) {
      say(`The page did not load completely: ${error.message}`, true);
      return;
    }
    buttons.forEach((button) => { button.disabled = false; });
    say('Ready: choose a program.');
    const program = query.get('program');
    if (program === null) return;
    // Host options come only from their own fields: one in args (say
    // --display=none) could keep the program from ever yielding to the page.
    const args = words(query.get('args')).filter((word) => !word.startsWith('--'));
    if (program in factories) start(program, args);
    else say(`There is no program "${program}" here: memorial or landscape.`, true);
  }

  load();
})();
