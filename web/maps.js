// landscape's maps, made in the page by the map maker of the page's module
// (mkland's own code, web/maps.cpp): a fractal landscape from a seed, as
// `mkland --seed=N` makes it, or a height picture turned into a map as
// `mkland --from=FILE` turns it. The browser decodes PNG pixels (with no
// colour conversion), a strip of rows at a time; the module does the rest.
const kMapSize = 64000;
const kLargestSeed = 4294967295;
const kStripRows = 256;
const kind = { png: 1, pgm: 2 };  // map_file_kind's answers

// A seed as the address gives it: a whole decimal number 0..4294967295.
export function parseSeed(text) {
  if (!/^\d{1,10}$/.test(text)) return null;
  const seed = Number(text);
  return seed <= kLargestSeed ? seed : null;
}

// A fresh seed for "New landscape".
export function randomSeed() {
  return crypto.getRandomValues(new Uint32Array(1))[0];
}

// What landscape makes of a file that is no picture, as on the desktop: it
// reads the first 64000 bytes, and a shorter file leaves the rest of the
// map at height 0.
function rawAbout(name, size) {
  if (size === kMapSize) return `Your map ${name} (64000 bytes) is LANDSCAP.DTA.`;
  const what = `${name} is no PNG or PGM picture and has ${size} bytes, where a map has 64000`;
  if (size > kMapSize) return `${what}: landscape reads its first 64000 bytes as the map.`;
  return `${what}: landscape reads ${size === 0 ? 'nothing' : 'them'} and the rest of the map ` +
    'stays at height 0 (black).';
}

export class MapMaker {
  // `module`: an instance of the page's module that runs no program.
  constructor(module) {
    this.module = module;
  }

  // Calls `use` with `size` bytes of the module's memory, then frees them.
  withMemory(size, use) {
    const at = this.module._malloc(size);
    if (at === 0) throw new Error('out of memory');
    try {
      return use(at);
    } finally {
      this.module._free(at);
    }
  }

  // The map at `at` in the module's memory, copied out.
  mapAt(at) {
    return this.module.HEAPU8.slice(at, at + kMapSize);
  }

  fromSeed(seed) {
    return this.withMemory(kMapSize, (map) => {
      this.module._map_from_seed(seed, map);
      return this.mapAt(map);
    });
  }

  // The map a picked file gives: {map, about} with a line for the visitor,
  // or {problem} when it cannot be made.
  async fromFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const head = bytes.subarray(0, 8);
    const what = this.withMemory(head.length + 1, (at) => {
      this.module.HEAPU8.set(head, at);
      return this.module._map_file_kind(at, head.length);
    });
    if (what === kind.png) return this.fromPng(file);
    if (what === kind.pgm) return this.fromPgm(file.name, bytes);
    return { map: bytes, about: rawAbout(file.name, bytes.length) };
  }

  async fromPng(file) {
    let bitmap;
    try {
      bitmap = await createImageBitmap(file, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    } catch (error) {
      return { problem: `${file.name}: the browser cannot decode this PNG picture.` };
    }
    const { width, height } = bitmap;
    try {
      this.module._map_picture_begin(width, height);
      const strip = new OffscreenCanvas(width, Math.min(kStripRows, height));
      const context = strip.getContext('2d', { willReadFrequently: true });
      this.withMemory(width * strip.height * 4, (pixels) => {
        for (let top = 0; top < height; top += strip.height) {
          const rows = Math.min(strip.height, height - top);
          context.clearRect(0, 0, width, strip.height);
          context.drawImage(bitmap, 0, top, width, rows, 0, 0, width, rows);
          this.module.HEAPU8.set(context.getImageData(0, 0, width, rows).data, pixels);
          this.module._map_picture_rows(pixels, rows);
        }
      });
    } finally {
      bitmap.close();
    }
    const map = this.withMemory(kMapSize, (at) => {
      this.module._map_picture_end(at);
      return this.mapAt(at);
    });
    return { map, about: `Your picture ${file.name} (${width}x${height}) is the map.` };
  }

  // mkland's own reader reads the file from the module's files, under the
  // visitor's name so that its messages name it.
  fromPgm(name, bytes) {
    const path = name.replaceAll('/', '_');
    const encoded = new TextEncoder().encode(`${path}\0`);
    this.module.FS.writeFile(path, bytes);
    try {
      return this.withMemory(encoded.length, (pathAt) => {
        this.module.HEAPU8.set(encoded, pathAt);
        return this.withMemory(kMapSize, (at) => {
          const problem = this.module._map_from_file(pathAt, at);
          if (problem !== 0) return { problem: `${this.module.UTF8ToString(problem)}.` };
          return { map: this.mapAt(at), about: `Your picture ${name} is the map.` };
        });
      });
    } finally {
      this.module.FS.unlink(path);
    }
  }
}
