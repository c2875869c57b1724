// What the page is held to: native headless runs of the programs (their
// snapshots and their final text page) and native mkland's maps, and the
// comparison of the page's pictures with the snapshots.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { readPng, writePng } from './png.mjs';

// How long a native run may take: a run that a fault makes wait is killed
// and fails the test, well before ctest's limit.
const kRunSeconds = 60;

// Runs `binary` with `args` in `cwd`; resolves to {status, stdout, stderr}.
function run(binary, args, cwd) {
  return new Promise((resolve, reject) => {
    const child = spawn(binary, args, {
      cwd, stdio: ['ignore', 'pipe', 'pipe'], timeout: kRunSeconds * 1000, killSignal: 'SIGKILL',
    });
    const out = [];
    const err = [];
    child.stdout.on('data', (chunk) => out.push(chunk));
    child.stderr.on('data', (chunk) => err.push(chunk));
    child.on('error', reject);
    child.on('close', (status, signal) => {
      if (signal === 'SIGKILL') {
        reject(new Error(`${binary} ${args.join(' ')}: killed, still running after ${kRunSeconds} s`));
        return;
      }
      resolve({ status, stdout: Buffer.concat(out), stderr: Buffer.concat(err).toString() });
    });
  });
}

export const hostOptions = (options) => Object.entries(options).map(([name, value]) => `--${name}=${value}`);

export class Native {
  constructor(nativeDir, workDir) {
    this.nativeDir = nativeDir;
    this.workDir = workDir;
    this.made = 0;
  }

  // Runs `mkland ARGS` writing into a fresh file: {status, stderr, file}.
  async runMkland(args) {
    const file = path.join(this.workDir, `mkland-${++this.made}.dta`);
    const made = await run(path.join(this.nativeDir, 'tools', 'mkland', 'mkland'),
      [...args, '--force', '-o', file], this.workDir);
    return { ...made, file };
  }

  // A map as `mkland ARGS` writes it.
  async mkland(args) {
    const made = await this.runMkland(args);
    if (made.status !== 0) throw new Error(`mkland ${args.join(' ')}: ${made.stderr.trim()}`);
    return fs.readFileSync(made.file);
  }

  // What `mkland ARGS` says when it refuses to make a map; null when it
  // makes one.
  async mklandRefusal(args) {
    const made = await this.runMkland(args);
    return made.status === 0 ? null : made.stderr.trim();
  }

  // A headless run of `test` in `folder` with LANDSCAP.DTA `map` beside
  // it: {status, shots (the snapshots' folder), text (its final page)}.
  async program(test, folder, map) {
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'LANDSCAP.DTA'), map);
    const args = ['--display=none', '--console=screen', '--snapshot-dir=shots',
      ...(test.at.length > 0 ? [`--snapshot-at=${test.at.map((n) => `f${n}`).join(',')}`] : []),
      ...hostOptions(test.native ?? test.options), ...(test.args ?? [])];
    const ran = await run(path.join(this.nativeDir, test.program, test.program), args, folder);
    return { status: ran.status, shots: path.join(folder, 'shots'), text: ran.stdout.toString() };
  }

  // `program` replaying `address` headless in `folder` with LANDSCAP.DTA
  // `map` beside it (none when null), recorded: {status, said (the lines
  // it says, the time-out's and the one that records it again aside),
  // written (the address of the run so far, from that line)}.
  async replay(program, address, folder, map) {
    fs.mkdirSync(folder, { recursive: true });
    if (map !== null) fs.writeFileSync(path.join(folder, 'LANDSCAP.DTA'), map);
    const ran = await run(path.join(this.nativeDir, program, program),
      ['--display=none', '--record=run.gif', '--record-hold=0', `--replay=${address}`], folder);
    const lines = ran.stderr.split('\n').filter((line) => line !== '');
    const again = lines.find((line) => line.startsWith(`${program}: to record this run again: `));
    return {
      status: ran.status,
      said: lines.filter((line) => line !== again && !line.startsWith('stopped after ')),
      written: again ? /--replay='([^']*)'/.exec(again)[1] : null,
    };
  }
}

// The sixteen text colours, and the text cursor as a VGA (and the page)
// shows it and the snapshots' pictures leave it out: the last two rows of
// its 9x16 cell in the cell's foreground colour, on for eight refreshes of
// every sixteen.
const kTextColours = ['000000', '0000aa', '00aa00', '00aaaa', 'aa0000', 'aa00aa', 'aa5500',
  'aaaaaa', '555555', '5555ff', '55ff55', '55ffff', 'ff5555', 'ff55ff', 'ffff55', 'ffffff']
  .map((hex) => Buffer.from(hex, 'hex'));

function addCursor(native, state, refresh) {
  if (state[6] !== 0x03 || Math.floor(refresh / 8) % 2 !== 0) return;
  const [column, row] = [state[7], state[8]];
  const colour = kTextColours[state[64796 + (row * 80 + column) * 2 + 1] & 0x0f];
  for (let y = row * 16 + 14; y < row * 16 + 16; ++y) {
    for (let x = column * 9; x < column * 9 + 9; ++x) colour.copy(native.rgb, (y * native.width + x) * 3);
  }
}

// Compares the page's picture with the native snapshot `base` (.png and
// .state) of refresh `refresh` (null: the end); returns a problem or null.
export function compare(picture, base, refresh, savedAs) {
  const native = readPng(`${base}.png`);
  if (refresh !== null) addCursor(native, fs.readFileSync(`${base}.state`), refresh);
  const rgba = Buffer.from(picture.rgba, 'base64');
  const rgb = Buffer.alloc(picture.width * picture.height * 3);
  for (let i = 0; i * 4 < rgba.length; ++i) rgba.copy(rgb, i * 3, i * 4, i * 4 + 3);
  if (picture.width !== native.width || picture.height !== native.height) {
    return `page ${picture.width}x${picture.height}, native ${native.width}x${native.height}`;
  }
  let differing = 0;
  let first = -1;
  for (let i = 0; i < rgb.length; i += 3) {
    if (rgb[i] !== native.rgb[i] || rgb[i + 1] !== native.rgb[i + 1] || rgb[i + 2] !== native.rgb[i + 2]) {
      if (first < 0) first = i / 3;
      ++differing;
    }
  }
  if (differing === 0) return null;
  writePng(savedAs, { width: picture.width, height: picture.height, rgb });
  const hex = (buffer, at) => `#${buffer.subarray(at * 3, at * 3 + 3).toString('hex')}`;
  return `${differing} pixels differ, the first at (${first % picture.width}, ` +
    `${Math.floor(first / picture.width)}): page ${hex(rgb, first)}, native ${hex(native.rgb, first)}`;
}

// The snapshot file of refresh `refresh` (null: the end).
export const snapshotFile = (refresh) => (refresh === null ? 'exit' : `f${String(refresh).padStart(6, '0')}`);
