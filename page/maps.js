// landscape's maps, made in the page by the map maker of the page's module
// (mkland's own code, web/maps.cpp): a fractal landscape from a seed, as
// `mkland --seed=N` makes it, or a height picture turned into a map as
// `mkland --from=FILE` turns it. The browser decodes PNG pixels (with no
// colour conversion), a strip of rows at a time; the module does the rest.
export const kMapSize = 64000;
const kStripRows = 256;
const kind = { png: 1, pgm: 2 };  // map_file_kind's answers
// A picked file's start, read first: a PNG's header, a PGM's header and,
// for a small picture, its samples, or the 64000 bytes that landscape
// reads of a map.
const kHeadBytes = 65536;
// A larger picture goes into the module's files in slices of this size.
const kSliceBytes = 1 << 22;

const bytesOf = async (blob) => new Uint8Array(await blob.arrayBuffer());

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

  // The CRC-32 of the map `bytes` (at most its 64000 bytes, all of which
  // landscape reads), as the address names the map a run read.
  checksum(bytes) {
    return this.withBytes(bytes, (at, size) => this.module._web_map_checksum(at, size)) >>> 0;
  }

  fromSeed(seed) {
    return this.withMemory(kMapSize, (map) => {
      this.module._map_from_seed(seed, map);
      return this.mapAt(map);
    });
  }

  // The map a picked file gives: {map, about} with a line for the visitor,
  // or {problem} when it cannot be made. The file is read only as far as
  // its kind needs: a map's first 64000 bytes, a picture's header before
  // the rest.
  async fromFile(file) {
    const head = await bytesOf(file.slice(0, kHeadBytes));
    const what = this.withBytes(head.subarray(0, 8), (at, size) => this.module._map_file_kind(at, size));
    if (what === kind.png) return this.fromPng(file, head);
    if (what === kind.pgm) return this.fromPgm(file, head);
    return { map: head.slice(0, kMapSize), about: rawAbout(file.name, file.size) };
  }

  // Calls use(at, size) with `bytes` copied into the module's memory.
  withBytes(bytes, use) {
    return this.withMemory(bytes.length + 1, (at) => {
      this.module.HEAPU8.set(bytes, at);
      return use(at, bytes.length);
    });
  }

  // A C string of the module's memory, or null.
  text(at) {
    return at === 0 ? null : this.module.UTF8ToString(at);
  }

  async fromPng(file, head) {
    const tooLarge = this.text(this.withBytes(head, (at, size) => this.module._map_png_size_refusal(at, size)));
    if (tooLarge) return { problem: `${file.name}: ${tooLarge}.` };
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

  // mkland's own reader reads the file from the module's files: the file's
  // start first, which holds a small picture whole, and the whole file
  // only when its header is good and the start was not enough.
  async fromPgm(file, head) {
    const path = this.text(this.module._map_picked_file_path());
    try {
      this.module.files.writeFile(path, head);
      let made = this.readPgm(file.name);
      if (made.problem && made.began && head.length < file.size) {
        await this.writeFile(path, file);
        made = this.readPgm(file.name);
      }
      if (made.problem) return { problem: `${made.problem}.` };
      return { map: made.map, about: `Your picture ${file.name} is the map.` };
    } finally {
      this.module.files.unlink(path);
    }
  }

  // `blob` into the module's file `path`, a slice at a time.
  async writeFile(path, blob) {
    const stream = this.module.files.open(path, 'w');
    try {
      for (let at = 0; at < blob.size; at += kSliceBytes) {
        const slice = await bytesOf(blob.slice(at, at + kSliceBytes));
        this.module.files.write(stream, slice, 0, slice.length);
      }
    } finally {
      this.module.files.close(stream);
    }
  }

  // {map}, or {problem, began} of the PGM picture the module's files hold
  // for the visitor's file `name`.
  readPgm(name) {
    return this.withBytes(new TextEncoder().encode(`${name}\0`), (nameAt) =>
      this.withMemory(kMapSize + 1, (at) => {
        const began = at + kMapSize;
        const problem = this.text(this.module._map_from_picked_file(nameAt, at, began));
        if (problem) return { problem, began: this.module.HEAPU8[began] !== 0 };
        return { map: this.mapAt(at) };
      }));
  }
}
