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

class LoadedModule {
  constructor(instantiate, tools) {
    this.instantiate = instantiate;
    this.tools = tools;
    this.maker = new MapMaker(tools);
    this.version = tools.UTF8ToString(tools._web_version());
  }

  // A fresh instance that runs `module.arguments`: `module` becomes the
  // instance's emscripten Module.
  start(module) {
    module.instantiateWasm = this.instantiate;
    return window.create_loaders(module);
  }

  upscaleFactor = (...sizes) => this.tools._web_upscale_factor(...sizes);
  firstRetraceFrom = (ns) => this.tools._web_first_retrace_from(ns);

  // The instant (ns) a poster of `program`'s run shows unless it names one.
  posterInstant(program) {
    const name = new TextEncoder().encode(`${program}\0`);
    return this.maker.withBytes(name, (at) => this.tools._web_poster_instant(at));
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
