// The web page end to end, in headless Chromium. Exactness: each program
// runs on the page with a seed and scripted keys, and the canvas at chosen
// refreshes and at the end of the run must equal, colour for colour, the
// snapshots of a native headless run with the same options, and the text
// the page holds at the end the final page the native run writes out.
// Also a key typed on the page, the visitor's own maps of odd sizes (read
// no further than a map's bytes) with nothing fetched after loading, and
// memorial on the page in one file opened from disk; the page as a
// player (player.mjs), the page as files (files.mjs), the table of
// addresses the native test reads too (addresses.mjs), the run named by
// the address and sought on the timeline (timeline.mjs), with its seeks'
// figures, seeking in runs of an hour and a day (rewind.mjs), with its
// figures: the seeks' times, the memory kept and the unseen run's speed
// beside the native program's, and the player in a page of someone's own
// (embed.mjs). Cases run side by side,
// each in a browser context of its own. Prints the refreshes a second and the script time per refresh in
// the rain and the flight.
//
// node e2e.mjs PAGE NATIVE WORK SERVER TABLE: PAGE the built page
// (index.html at its top), NATIVE the native build holding
// memorial/memorial, landscape/landscape and tools/mkland/mkland, WORK a
// folder for the snapshots, SERVER the page's server (page/serve.py),
// TABLE the table of addresses (tests/host/run/addresses.txt).
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { addressCases } from './addresses.mjs';
import { countReads, keptPicture, kLaptop, kMostRead, launch, serve, waitForEnd, waitForRefresh, whenLoaded,
  withPage } from './browser.mjs';
import { fileCases, kOneFile } from './files.mjs';
import { embedCases } from './embed.mjs';
import { compare, Native, snapshotFile } from './native.mjs';
import { playerCases } from './player.mjs';
import { rewindCases } from './rewind.mjs';
import { timelineCases } from './timeline.mjs';

const [pageDir, nativeDir, workDir, serverScript, addressTable] = process.argv.slice(2);
const native = new Native(nativeDir, workDir);
const files = { pageDir, serverScript };

// Maps of sizes that exercise how the program reads its file: at and past
// 65536 bytes, and empty. The native run says what they must show, the
// page what landscape will make of them.
const bytes = (count, seed) => Buffer.from(Array.from({ length: count }, (_, i) => (i * seed) >> 7));

// Each case runs once natively and once on the page. `at`: the refreshes
// compared besides the end; `figures`: the refresh range measured;
// `press`: a key typed on the page at that refresh instead of scripted
// (the native run scripts it in `native`); `map`: picked in the page,
// which must say `about` it; `oneFile`: on the page in one file, opened
// from disk.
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
    name: 'the page in one file, opened from disk: memorial to its closing page',
    program: 'memorial',
    options: { seed: 7, keys: '12' },
    oneFile: true,
    at: [700],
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
  ...[['65536 bytes', bytes(65536, 3), /reads its first 64000 bytes/],
    ['no bytes', Buffer.alloc(0), /reads nothing and the rest of the map stays at height 0/],
    ['200000 bytes', bytes(200000, 5), /reads its first 64000 bytes/]].map(([what, map, about]) => ({
    name: `landscape with its own map of ${what}, picked after loading`,
    program: 'landscape',
    map,
    about,
    options: { timeout: '4' },
    at: [100, 250],
  })),
];

async function scriptSeconds(session) {
  const { metrics } = await session.send('Performance.getMetrics');
  return metrics.find((metric) => metric.name === 'ScriptDuration').value;
}

// The page's figures over the case's refresh range.
async function measure(page, test) {
  const session = await page.context().newCDPSession(page);
  await session.send('Performance.enable');
  await waitForRefresh(page, test.figures.from);
  const before = await scriptSeconds(session);
  await waitForRefresh(page, test.figures.to);
  const after = await scriptSeconds(session);
  const figures = await page.evaluate(({ from, to }) => window.pageRun.figures(from, to), test.figures);
  figures.chromeScriptMs = ((after - before) * 1000) / (test.figures.to - test.figures.from);
  return figures;
}

// Picks the case's map, which starts the flight again over it.
async function pickMap(page, test, problems) {
  await whenLoaded(page);
  await page.evaluate(() => { if (window.pageRun) window.pageRun.beforeThePick = true; });
  let requestsAfterLoading = 0;
  // The browser reads the page's icon again when the address changes (it
  // names the run as it starts): the browser's request, not the page's.
  const icon = new URL('landscape.svg', page.url()).href;
  page.on('request', (request) => { if (request.url() !== icon) ++requestsAfterLoading; });
  await countReads(page);
  await page.setInputFiles('#map-file', { name: 'LANDSCAP.DTA', mimeType: 'application/octet-stream', buffer: test.map });
  await page.waitForFunction(() => window.pageRun?.program === 'landscape' && !window.pageRun.beforeThePick);
  const about = await page.textContent('#map-status');
  if (!test.about.test(about)) problems.push(`the page says "${about}"`);
  const read = await page.evaluate(() => window.bytesRead);
  if (read > kMostRead) problems.push(`the page read ${read} bytes of the file`);
  return () => requestsAfterLoading;
}

// Runs a case natively and on the page; resolves to its problems, and its
// figures when it measures some.
async function exactly(browser, url, test, index) {
  const folder = path.join(workDir, `case-${index + 1}`);
  const expected = await native.program(test, folder, test.map ?? await native.mkland([]));
  const query = new URLSearchParams();
  query.set('program', test.program);
  if (test.args) query.set('args', test.args.join(' '));
  for (const [name, value] of Object.entries(test.options)) query.set(name, String(value));
  const shots = test.at.length > 0 ? `#snapshotAt=${test.at.map((n) => `f${n}`).join(',')}` : '';
  let figures = null;
  const base = test.oneFile ? pathToFileURL(path.join(pageDir, kOneFile)).href : url;
  const problems = await withPage(browser, kLaptop, `${base}?${query}${shots}`, async (page, found) => {
    const requests = test.map ? await pickMap(page, test, found) : () => 0;
    if (test.figures) figures = await measure(page, test);
    if (test.press) {
      await waitForRefresh(page, test.press);
      await page.keyboard.press('Space');
    }
    const run = await waitForEnd(page);
    if (run.problem) found.push(`the run broke off: ${run.problem}`);
    if (run.status !== expected.status) found.push(`exit status ${run.status}, native ${expected.status}`);
    for (const refresh of [...test.at, null]) {
      const picture = await keptPicture(page, refresh === null ? 'exit' : `f${refresh}`);
      const file = snapshotFile(refresh);
      if (!picture) {
        found.push(`${file}: the page kept no picture`);
        continue;
      }
      const problem = compare(picture, path.join(expected.shots, file), refresh, path.join(folder, `page-${file}.png`));
      if (problem) found.push(`${file}: ${problem}`);
    }
    const text = await page.textContent('#screen-text');
    if (text !== expected.text) found.push(`the page's text ${JSON.stringify(text.slice(0, 60))}…, native ${JSON.stringify(expected.text.slice(0, 60))}…`);
    if (requests() > 0) found.push(`${requests()} requests after loading`);
  });
  return { name: `${test.name} (${folder})`, problems, figures: figures && [test.figures.what, figures] };
}

// Runs `jobs` (functions returning promises) at most `width` at a time, in
// order of start; resolves to their results in the order given.
async function sideBySide(jobs, width) {
  const results = [];
  let next = 0;
  const worker = async () => {
    while (next < jobs.length) {
      const index = next++;
      results[index] = await jobs[index]();
    }
  };
  await Promise.all(Array.from({ length: width }, worker));
  return results;
}

async function main() {
  const { server, url } = await serve(serverScript, pageDir);
  const browser = await launch();
  let results;
  try {
    // The longest cases first, so that the short ones fill in beside them.
    results = await sideBySide([
      ...cases.map((test, index) => () => exactly(browser, url, test, index)),
      ...[...rewindCases, ...timelineCases].map((test) => async () => ({
        name: test.name, ...await test.run(browser, url, native),
      })),
      ...[...playerCases, ...fileCases, ...addressCases(addressTable), ...embedCases].map((test) => async () => ({
        name: test.name, problems: await test.run(browser, url, native, files),
      })),
    ], 8);
  } finally {
    await browser.close();
    server.kill();
  }
  let failed = 0;
  for (const { name, problems } of results) {
    failed += problems.length > 0 ? 1 : 0;
    console.log(`${problems.length > 0 ? 'FAIL' : 'ok  '} ${name}`);
    for (const problem of problems) console.log(`       ${problem}`);
  }
  for (const note of results.flatMap((result) => result.notes ?? [])) console.log(note);
  for (const [what, f] of results.map((result) => result.figures).filter(Boolean)) {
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
