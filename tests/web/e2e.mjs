// The web page end to end: each program runs in headless Chromium with a
// seed and scripted keys, and the canvas at chosen refreshes and at the end
// of the run must equal, colour for colour, the snapshots of a native
// headless run with the same options. Also: a key typed on the page, the
// visitor's own map through the file picker with nothing fetched after
// loading, switching programs and Stop, and the message where WebAssembly
// is missing. Prints the refreshes a second and the script time per
// refresh in the rain and the flight.
//
// node e2e.mjs PAGE NATIVE WORK: PAGE the built page (index.html at its
// top), NATIVE the native build holding memorial/memorial and
// landscape/landscape, WORK a folder for the snapshots.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';

import { readPng, writePng } from './png.mjs';

const [pageDir, nativeDir, workDir] = process.argv.slice(2);
const defaultMap = fs.readFileSync(path.join(pageDir, 'LANDSCAP.DTA'));

// Maps of sizes that exercise how the program reads its file: at and past
// 65536 bytes, and empty. The native run says what they must show.
const bytes = (count, seed) => Buffer.from(Array.from({ length: count }, (_, i) => (i * seed) >> 7));

// Each case runs once natively and once on the page. `at`: the refreshes
// compared besides the end; `figures`: the refresh range measured;
// `press`: a key typed on the page at that refresh instead of scripted
// (the native run scripts it in `native`); `map`: picked in the page.
const cases = [
  {
    name: 'memorial: drips, title, rain, parade, closing page',
    program: 'memorial',
    options: { seed: 5, keys: '20' },
    at: [140, 700, 1200, 1430, 1500],
    figures: { what: 'the rain', from: 750, to: 1390 },
  },
  {
    name: 'memorial: a key typed on the page during the rain',
    program: 'memorial',
    options: { seed: 5 },
    press: 1200,
    native: { seed: 5, keys: '20' },
    at: [],
  },
  {
    name: 'memorial /?: the credits',
    program: 'memorial',
    args: ['/?'],
    options: { keys: '1' },
    at: [30, 35],  // the text cursor off, then on
  },
  {
    name: 'landscape: map, wipe, morph, flight, burst, finale',
    program: 'landscape',
    options: { keys: '15' },
    at: [100, 250, 550, 700, 850, 1000, 1100, 1250, 1450],
    figures: { what: 'the flight', from: 650, to: 1040 },
  },
  ...[['65536 bytes', bytes(65536, 3)], ['no bytes', Buffer.alloc(0)],
    ['200000 bytes', bytes(200000, 5)]].map(([what, map]) => ({
    name: `landscape with its own map of ${what}, picked after loading`,
    program: 'landscape',
    map,
    options: { timeout: '4' },
    at: [100, 250],
  })),
];

function hostOptions(options) {
  return Object.entries(options).map(([name, value]) => `--${name}=${value}`);
}

// The native run's snapshots, in a folder of their own.
function runNative(test, folder) {
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'LANDSCAP.DTA'), test.map ?? defaultMap);
  const args = ['--display=none', '--console=screen', '--snapshot-dir=shots',
    ...(test.at.length > 0 ? [`--snapshot-at=${test.at.map((n) => `f${n}`).join(',')}`] : []),
    ...hostOptions(test.native ?? test.options), ...(test.args ?? [])];
  const binary = path.join(nativeDir, test.program, test.program);
  const run = spawnSync(binary, args, { cwd: folder, timeout: 120000, stdio: ['ignore', 'ignore', 'pipe'] });
  if (run.error) throw run.error;
  return { status: run.status, shots: path.join(folder, 'shots') };
}

// A static server for the page on a free port of 127.0.0.1.
function serve() {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
    '--directory', pageDir], { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.stdout.on('data', (text) => {
      const port = /port (\d+)/.exec(String(text));
      if (port) resolve({ server, url: `http://127.0.0.1:${port[1]}/` });
    });
  });
}

function launch() {
  const chromiumPath = spawnSync('sh', ['-c', 'command -v chromium']).stdout.toString().trim();
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run'];
  if (process.getuid() === 0) args.push('--no-sandbox');
  const profile = fs.mkdtempSync(path.join(workDir, 'profile-'));
  return chromium.launchPersistentContext(profile, { executablePath: chromiumPath, headless: true, args });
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
function compare(picture, base, refresh, savedAs) {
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

async function scriptSeconds(session) {
  const { metrics } = await session.send('Performance.getMetrics');
  return metrics.find((metric) => metric.name === 'ScriptDuration').value;
}

// Waits for refresh `refresh`, or for the end of the run if it comes first.
const waitForRefresh = (page, refresh) => page.waitForFunction((n) => window.pageRun &&
  (window.pageRun.refreshes >= n || window.pageRun.status !== null || window.pageRun.problem !== null),
  refresh, { timeout: 120000, polling: 50 });

// Runs a case on the page; returns the problems found.
async function runPage(context, url, test, native, folder) {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  const query = new URLSearchParams();
  if (!test.map) query.set('program', test.program);
  if (test.args) query.set('args', test.args.join(' '));
  for (const [name, value] of Object.entries(test.options)) query.set(name, String(value));
  if (test.at.length > 0) query.set('snapshotAt', test.at.map((n) => `f${n}`).join(','));
  let requestsAfterLoading = 0;
  await page.goto(`${url}?${query}`);
  if (test.map) {
    await page.waitForSelector('#run-landscape:not([disabled])');
    page.on('request', () => { ++requestsAfterLoading; });
    await page.setInputFiles('#map-file', { name: 'LANDSCAP.DTA', mimeType: 'application/octet-stream', buffer: test.map });
    await page.waitForSelector('#map-own:checked');
    await page.click('#run-landscape');
  }
  const session = await context.newCDPSession(page);
  await session.send('Performance.enable');
  let figures = null;
  if (test.figures) {
    await waitForRefresh(page, test.figures.from);
    const before = await scriptSeconds(session);
    await waitForRefresh(page, test.figures.to);
    const after = await scriptSeconds(session);
    figures = await page.evaluate(({ from, to }) => window.pageRun.figures(from, to), test.figures);
    figures.chromeScriptMs = ((after - before) * 1000) / (test.figures.to - test.figures.from);
  }
  if (test.press) {
    await waitForRefresh(page, test.press);
    await page.keyboard.press('Space');
  }
  await page.waitForFunction(() => window.pageRun && (window.pageRun.status !== null ||
    window.pageRun.problem !== null), null, { timeout: 180000, polling: 100 });
  const run = await page.evaluate(() => ({ status: window.pageRun.status, problem: window.pageRun.problem }));
  if (run.problem) problems.push(`the run broke off: ${run.problem}`);
  if (run.status !== native.status) problems.push(`exit status ${run.status}, native ${native.status}`);
  for (const refresh of [...test.at, null]) {
    const shot = refresh === null ? 'exit' : `f${refresh}`;
    const file = refresh === null ? 'exit' : `f${String(refresh).padStart(6, '0')}`;
    const picture = await page.evaluate((which) => window.pageRun.picture(which), shot);
    if (!picture) {
      problems.push(`${shot}: the page kept no picture`);
      continue;
    }
    const problem = compare(picture, path.join(native.shots, file), refresh, path.join(folder, `page-${file}.png`));
    if (problem) problems.push(`${shot}: ${problem}`);
  }
  if (requestsAfterLoading > 0) problems.push(`${requestsAfterLoading} requests after loading`);
  await page.close();
  return { problems, figures };
}

async function withoutWebAssembly(context, url) {
  const page = await context.newPage();
  await page.addInitScript(() => { delete window.WebAssembly; });
  await page.goto(url);
  const text = await page.textContent('#status');
  await page.close();
  return /cannot run WebAssembly/.test(text) ? [] : [`the page said "${text}"`];
}

// Another program chosen while one runs stops it (status 0, as a closed
// window) and starts; Stop ends that one.
async function switchAndStop(context, url) {
  const page = await context.newPage();
  await page.goto(`${url}?program=memorial&seed=5`);
  await waitForRefresh(page, 100);
  await page.evaluate(() => { window.firstRun = window.pageRun; });
  await page.click('#run-landscape');
  await page.waitForFunction(() => window.pageRun.program === 'landscape' &&
    window.pageRun.refreshes >= 50, null, { timeout: 30000 });
  await page.click('#stop');
  await page.waitForFunction(() => window.pageRun.status !== null, null, { timeout: 30000 });
  const statuses = await page.evaluate(() => [window.firstRun.status, window.pageRun.status]);
  await page.close();
  return statuses.every((status) => status === 0) ? [] : [`exit statuses ${statuses}`];
}

async function main() {
  const { server, url } = await serve();
  const context = await launch();
  let failed = 0;
  const report = (name, problems) => {
    failed += problems.length > 0 ? 1 : 0;
    console.log(`${problems.length > 0 ? 'FAIL' : 'ok  '} ${name}`);
    for (const problem of problems) console.log(`       ${problem}`);
  };
  const figures = [];
  try {
    for (const [index, test] of cases.entries()) {
      const folder = path.join(workDir, `case-${index + 1}`);
      const native = runNative(test, folder);
      const result = await runPage(context, url, test, native, folder);
      report(`${test.name} (${folder})`, result.problems);
      if (result.figures) figures.push([test.figures.what, result.figures]);
    }
    report('another program chosen while one runs, then Stop', await switchAndStop(context, url));
    report('a clear message without WebAssembly', await withoutWebAssembly(context, url));
  } finally {
    await context.close();
    server.kill();
  }
  for (const [what, f] of figures) {
    console.log(`${what}: ${f.perSecond.toFixed(2)} refreshes a second over ${f.refreshes} refreshes; ` +
      `script per refresh ${f.meanMs.toFixed(2)} ms mean, ${f.p95Ms.toFixed(2)} ms at the 95th ` +
      `percentile, ${f.maxMs.toFixed(2)} ms at most (${f.chromeScriptMs.toFixed(2)} ms by Chromium's count)`);
  }
  process.exit(failed > 0 ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
