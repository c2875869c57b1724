// The page's module (both programs and the map maker, loaders.js and
// loaders.wasm), loaded once for every player on a page: its code is
// fetched and compiled once, and each run starts in a fresh instance of it,
// as a process would. One more instance, which runs no program, answers
// what the players ask of the module between runs: the version, the
// picture's enlargement, landscape's maps.
//
// The module comes from beside this file, or from the page itself when the
// page is one file (the glue script inline, the code in base64 in the
// element #loaders-wasm; page/one-file.py makes it).
import { MapMaker } from './maps.js';

const here = import.meta.url;
let loading = null;

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error(`${src} could not be loaded`));
    document.head.append(script);
  });
}

async function moduleCode() {
  const inline = document.getElementById('loaders-wasm');
  if (inline) return Uint8Array.from(atob(inline.textContent.trim()), (c) => c.charCodeAt(0));
  const response = await fetch(new URL('loaders.wasm', here));
  if (!response.ok) throw new Error(`loaders.wasm: ${response.status} ${response.statusText}`);
  return response.arrayBuffer();
}

// The emscripten hook that makes an instance of the compiled code.
const instantiator = (compiled) => (imports, receive) => {
  WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
  return {};
};

// What a run's instance says of the run so far, in the form the module
// writes (host/browser/browser.cpp): {address (its query), keys (ns),
// speeds ([ns, percent] each), seed, speed, timeout (ns or null),
// console}, naming landscape's map as made from `mapSeed` (null: none).
export function runSoFar(module, mapSeed) {
  return JSON.parse(module.UTF8ToString(module._web_run_so_far(mapSeed ?? -1)));
}

class LoadedModule {
  constructor(instantiate, tools) {
    this.instantiate = instantiate;
    this.tools = tools;
    this.maker = new MapMaker(tools);
  }

  // The module's answer to its export `name` for the C strings `texts`.
  ask(name, ...texts) {
    const strings = texts.map((text) => new TextEncoder().encode(`${text}\0`));
    const at = strings.map((bytes) => this.tools._malloc(bytes.length));
    try {
      strings.forEach((bytes, i) => this.tools.HEAPU8.set(bytes, at[i]));
      return this.tools[name](...at);
    } finally {
      at.forEach((pointer) => this.tools._free(pointer));
    }
  }

  // The address (its query) of a fresh run of `program` with `args`, with
  // the seed, speed and time-out of the run the address `query` names.
  freshRun(query, program, args) {
    return this.tools.UTF8ToString(this.ask('_web_fresh_run', query, program, args.join(' ')));
  }

  // What an address (its query) names, as the module reads it
  // (host/run/address.h): {problem} with the words that refuse it, or the
  // run {program, args, seed, speed, timeout, mapseed, map, events, last}.
  // The player parses and writes no address itself.
  runOf(query) {
    return JSON.parse(this.tools.UTF8ToString(this.ask('_web_run_of', query)));
  }

  // Seconds as the host options read them, in ns; null for no time.
  secondsOf(text) {
    const ns = this.ask('_web_seconds_of', text);
    return ns < 0 ? null : ns;
  }

  // Emulated ns as seconds the way the host options read them.
  secondsText(ns) {
    return this.tools.UTF8ToString(this.tools._web_seconds_text(ns));
  }

  // A fresh instance that runs `module.arguments`: `module` becomes the
  // instance's emscripten Module.
  start(module) {
    module.instantiateWasm = this.instantiate;
    return window.create_loaders(module);
  }

  upscaleFactor = (...sizes) => this.tools._web_upscale_factor(...sizes);

  // The instant (ns) a poster of `program`'s run shows unless it names one.
  posterInstant(program) {
    return this.ask('_web_poster_instant', program);
  }
}

async function load() {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    throw new Error('This browser cannot run WebAssembly (it may be turned off), so the programs ' +
      'cannot run here.');
  }
  const [code] = await Promise.all([moduleCode(),
    window.create_loaders ? null : loadScript(new URL('loaders.js', here).href)]);
  const instantiate = instantiator(await WebAssembly.compile(code));
  const tools = await window.create_loaders({ noInitialRun: true, instantiateWasm: instantiate });
  return new LoadedModule(instantiate, tools);
}

// The module, loaded on the first call.
export function loadModule() {
  loading ??= load();
  return loading;
}
