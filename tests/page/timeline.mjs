// The run as the page names it and goes about in it: the timeline's seeks
// against straight native runs in every phase of both programs (the
// machine's checksum and the picture at the instant), Ctrl+Left and Ctrl+Right
// and the keys typed after a seek, the slider by its label and by keyboard,
// a run shared by its address and replayed to the same last screen, and
// what the page says of an address made by another version, with another
// machine at its last key or over another map; after the run's end, the
// timeline and Back against straight native runs. Each case is {name,
// run(browser, url, native)} resolving to {problems, notes}; the notes are
// the figures of the seeks (from the input to the picture on the canvas).
import fs from 'node:fs';
import path from 'node:path';

import { clickControl, keptPicture, kLaptop, noticeNow, waitForEnd, waitForRefresh, withPage } from './browser.mjs';
import { compare, snapshotFile } from './native.mjs';

const kShortWait = { timeout: 30000, polling: 20 };

// The clock's refresh schedule (platform/clock.h), in exact integers.
const kRefreshNumerator = 14368000000n;
const kRefreshDenominator = 1007n;
const kRetraceLength = 63600n;
const retraceStart = (n) => Number((BigInt(n) * kRefreshNumerator) / kRefreshDenominator - kRetraceLength);

// The refresh a run shown from `ns` shows first: the first whose retrace
// starts at or after it (refresh 1 for 0, the run's first refresh).
export function refreshFrom(ns) {
  let n = Math.max(1, Math.floor(ns / 14268124));
  while (n > 1 && retraceStart(n - 1) >= ns) --n;
  while (retraceStart(n) < ns) ++n;
  return n;
}

const seconds = (text) => Math.round(Number(text) * 1e9);

// CRC-32 as pc::Crc32, and pc::MachineChecksum of a native .state file:
// mode, frame, colours, text, cursor, keys waiting, time, refreshes.
const kCrcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes, crc = 0) {
  let c = ~crc >>> 0;
  for (const byte of bytes) c = (kCrcTable[(c ^ byte) & 0xff] ^ (c >>> 8)) >>> 0;
  return ~c >>> 0;
}
export function stateChecksum(state) {
  const parts = [state.subarray(6, 7), state.subarray(28, 28 + 64000), state.subarray(64028, 64028 + 768),
    state.subarray(64796, 64796 + 4000), state.subarray(7, 10), state.subarray(12, 28)];
  return parts.reduce((crc, part) => crc32(part, crc), 0);
}

// What is wrong with a seek's arrival (`label`) against the native
// snapshots in `shots`, which must show refresh `refresh`: the refresh
// shown, the machine's checksum, and the picture when one was kept (a
// differing one saved as `savedAs`).
export function arrivalProblems(label, arrived, refresh, shots, picture, savedAs) {
  if (arrived.refresh !== refresh) return [`${label}: shown from refresh ${arrived.refresh}, not ${refresh}`];
  const problems = [];
  const base = path.join(shots, snapshotFile(refresh));
  const nativeChecksum = stateChecksum(fs.readFileSync(`${base}.state`));
  if (arrived.checksum !== nativeChecksum) {
    problems.push(`${label}: the machine's checksum ${arrived.checksum.toString(16)}, native ${nativeChecksum.toString(16)}`);
  }
  const problem = picture && compare(picture, base, refresh, savedAs);
  if (problem) problems.push(`${label}: ${problem}`);
  return problems;
}

const runNow = (page) => page.evaluate(() => ({
  time: window.pageRun.time, arrivals: window.pageRun.arrivals.length, paused: window.pageRun.paused,
  refreshes: window.pageRun.refreshes,
}));
const addressParam = (page, name) => new URL(page.url()).searchParams.get(name);

// Waits for the seek after `count` arrivals to show the run; resolves to its arrival.
async function arrival(page, count, wait = kShortWait) {
  await page.waitForFunction((n) => window.pageRun.arrivals.length > n, count, wait);
  return page.evaluate((n) => window.pageRun.arrivals[n], count);
}

// The timeline dragged or clicked to about `ns`, as its input event tells
// it; resolves to the seek's arrival and the instant sought, which the
// slider holds to its step.
export async function seekWithTimeline(page, ns, wait = kShortWait) {
  const count = (await runNow(page)).arrivals;
  const sought = await page.evaluate((value) => {
    const slider = $p('timeline');
    slider.max = String(Math.max(Number(slider.max), value));
    slider.value = String(value);
    slider.dispatchEvent(new Event('input', { bubbles: true }));
    return Math.round(Number(slider.value) * 1e9);
  }, ns / 1e9);
  return { sought, arrived: await arrival(page, count, wait) };
}

// Seeks in every phase of each program, in an order that goes back and
// ahead: `before` the visitor's key (seconds), then the key pressed once
// the run is sought to `keyAt`, then `after` it (seconds after the key;
// memorial's closing page last, since memorial ends with it). The native
// run goes straight to each instant with that key.
const kSeekTables = [
  {
    program: 'memorial', seed: 5, keyAt: 60,
    before: [['single drips', 2], ['the title', 10], ['the rain', 17], ['the rain, at a minute', 60],
      ['the drips again', 3.5], ['the rain', 45]],
    after: [['the parade', 1.5], ['the parade', 0.5], ['the closing page', 2.12]],
  },
  {
    program: 'landscape', seed: 5, keyAt: 40,
    before: [['the map', 1.4], ['the wipe', 3.6], ['the morph', 7.8], ['the flight', 30], ['the flight', 12]],
    after: [['the burst', 0.7], ['the finale', 5.7], ['the burst', 2.8]],
  },
];

function seekCase(table) {
  return {
    name: `${table.program}: the timeline's seeks in every phase against straight native runs`,
    async run(browser, url, native) {
      const folder = path.join(native.workDir, `timeline-${table.program}`);
      const seeks = [];
      let keyText = null;
      const notes = [];
      const problems = await withPage(browser, kLaptop, `${url}?program=${table.program}&seed=${table.seed}`,
        async (page, found) => {
          await waitForRefresh(page, 30);
          const seekAndKeep = async (what, ns) => {
            const { sought, arrived } = await seekWithTimeline(page, ns);
            seeks.push({ what, ns: sought, arrived, picture: await keptPicture(page, 'seek') });
          };
          for (const [what, at] of table.before) await seekAndKeep(what, seconds(at));
          await seekWithTimeline(page, seconds(table.keyAt));
          await clickControl(page, '#key');
          await page.waitForFunction(() => new URL(location.href).searchParams.has('keys'), null, kShortWait);
          keyText = addressParam(page, 'keys');
          for (const [what, after] of table.after) await seekAndKeep(what, seconds(keyText) + seconds(after));
          if (addressParam(page, 'keys') !== keyText) found.push(`the seeks changed keys=${keyText} to ${addressParam(page, 'keys')}`);
        });
      if (keyText === null) return { problems, notes };
      const refreshes = seeks.map(({ ns }) => refreshFrom(ns));
      const expected = await native.program({ program: table.program, options: { seed: table.seed, keys: keyText },
        at: [...new Set(refreshes)] }, folder, await native.mkland([]));
      seeks.forEach(({ what, ns, arrived, picture }, i) => {
        const label = `${what} at ${(ns / 1e9).toFixed(3)} s`;
        problems.push(...arrivalProblems(label, arrived, refreshes[i], expected.shots, picture,
          path.join(folder, `page-seek-${i}.png`)));
        if (ns <= 60e9) notes.push(`${table.program}: a seek to ${(ns / 1e9).toFixed(1)} s (${what}) on the canvas after ${arrived.ms.toFixed(1)} ms`);
      });
      return { problems, notes };
    },
  };
}

// After a run's end the timeline still shows the whole run, its slider
// and Back go about in it and Ahead does nothing: each step goes from the
// end to an instant (the slider to T seconds, or Back 5 s from the instant
// the program ended), where the module that holds the ended run shows it
// again; the machine there is a straight native run's. The run keeps its
// keys, before and after the instant, and goes on to its end again for the
// next step.
const kAfterEndTables = [
  { program: 'memorial', seed: 5, keys: '20', steps: [['the parade', 20.5], ['the rain', 15]] },
  { program: 'landscape', seed: 5, keys: '12', steps: [['5 s back from the end', 'back']] },
];

// What the page shows of a run that has ended: its problems.
async function endShown(page) {
  const shown = await page.evaluate(() => {
    const slider = $p('timeline');
    return {
      slider: !slider.disabled, share: !$p('share').disabled, max: Number(slider.max),
      marks: $p('key-marks').children.length, time: window.pageRun.time,
    };
  });
  const problems = [];
  if (!shown.slider || !shown.share) problems.push(`after the end: ${JSON.stringify(shown)}`);
  if (shown.max < shown.time / 1e9 - 0.1) problems.push(`the timeline ends at ${shown.max} s, the run at ${shown.time / 1e9} s`);
  return { problems, marks: shown.marks };
}

function afterEndCase(table) {
  return {
    name: `${table.program}: after the end, the timeline and Ctrl+Left against straight native runs`,
    async run(browser, url, native) {
      const folder = path.join(native.workDir, `after-end-${table.program}`);
      const options = { seed: table.seed, keys: table.keys };
      const steps = [];
      const problems = await withPage(browser, kLaptop,
        `${url}?program=${table.program}&seed=${table.seed}&keys=${table.keys}`, async (page, found) => {
          for (const [what, to] of table.steps) {
            await waitForEnd(page);
            const { problems: shown, marks } = await endShown(page);
            found.push(...shown);
            const keys = addressParam(page, 'keys');
            if (marks !== keys.split(',').length) found.push(`${what}: ${marks} key marks for keys=${keys}`);
            await page.focus('#canvas');
            await page.keyboard.press('Control+ArrowRight');
            await page.waitForTimeout(200);
            if (await page.evaluate(() => window.pageRun.status === null)) found.push('Ctrl+Right past the end started the run again');
            const end = (await runNow(page)).time;
            let step;
            if (to === 'back') {
              const count = (await runNow(page)).arrivals;
              await page.keyboard.press('Control+ArrowLeft');
              const arrived = await arrival(page, count);
              step = { sought: arrived.time, arrived, expected: refreshFrom(Math.max(0, end - 5e9)) };
            } else {
              step = await seekWithTimeline(page, seconds(to));
              step.expected = refreshFrom(step.sought);
            }
            steps.push({ what, ...step, picture: await keptPicture(page, 'seek') });
            if (addressParam(page, 'keys') !== table.keys) found.push(`${what}: the address says keys=${addressParam(page, 'keys')}, not ${table.keys}`);
          }
        });
      if (steps.length < table.steps.length) return { problems, notes: [] };
      const expected = await native.program({ program: table.program, options,
        at: [...new Set(steps.map((step) => step.expected))] }, folder, await native.mkland([]));
      const notes = [];
      steps.forEach(({ what, sought, arrived, expected: refresh, picture }, i) => {
        const label = `${what} at ${(sought / 1e9).toFixed(3)} s`;
        problems.push(...arrivalProblems(label, arrived, refresh, expected.shots, picture,
          path.join(folder, `page-after-end-${i}.png`)));
        notes.push(`${table.program}: after the end, ${what} on the canvas after ${arrived.ms.toFixed(1)} ms`);
      });
      return { problems, notes };
    },
  };
}

// Back and Ahead go 5 s from the instant the machine takes them, the
// desktop's Ctrl+Left as well; a paused run stays paused there; after a
// seek back the run keeps the key typed after that instant, until a key
// typed there replaces it, which the page says once (a key ends memorial's
// drips and rain, so it comes last).
const backAheadCase = {
  name: 'memorial: Ctrl+Right and Ctrl+Left, paused or not; a key after a seek back replaces the later one',
  async run(browser, url) {
    const problems = await withPage(browser, kLaptop, `${url}?program=memorial&seed=5`, async (page, found) => {
      // 5 s from the instant the step was taken: at the earliest the one
      // shown when it was asked, at the latest a few refreshes later (none
      // while paused).
      const step = async (how, press, sign) => {
        const before = await runNow(page);
        await press();
        const arrived = await arrival(page, before.arrivals);
        const after = await runNow(page);
        const low = retraceStart(refreshFrom(Math.max(0, before.time + sign * 5e9)));
        const high = retraceStart(refreshFrom(Math.max(0, before.time + sign * 5e9 + (before.paused ? 0 : 0.3e9))));
        if (arrived.time < low || arrived.time > high) {
          found.push(`${how}: shown from ${arrived.time / 1e9} s, not within ${low / 1e9}..${high / 1e9} s`);
        }
        return after;
      };
      const typeKey = async () => {
        await clickControl(page, '#key');
        await page.waitForFunction(() => new URL(location.href).searchParams.has('keys'), null, kShortWait);
        return seconds(addressParam(page, 'keys'));
      };
      await waitForRefresh(page, 100);
      await page.focus('#canvas');
      const ahead = () => page.keyboard.press('Control+ArrowRight');
      const back = () => page.keyboard.press('Control+ArrowLeft');
      await step('Ctrl+Right', ahead, 1);
      await step('Ctrl+Right again', ahead, 1);
      await page.keyboard.press('Pause');
      await page.waitForFunction(() => window.pageRun.paused, null, kShortWait);
      const after = await step('Ctrl+Left, paused', () => page.keyboard.press('Control+ArrowLeft'), -1);
      await page.waitForTimeout(300);
      const still = await runNow(page);
      if (!still.paused || still.refreshes !== after.refreshes) found.push(`after a seek while paused the run goes on: ${JSON.stringify(still)}`);
      await step('Ctrl+Right, paused', ahead, 1);
      if (!(await runNow(page)).paused) found.push('Ahead while paused resumed the run');
      await clickControl(page, '#play');
      await page.waitForFunction(() => !window.pageRun.paused, null, kShortWait);
      if (addressParam(page, 'keys') !== null) found.push(`the key that resumed the run is in the address: keys=${addressParam(page, 'keys')}`);
      const typed = await typeKey();
      await page.focus('#canvas');
      await step('Ctrl+Left', back, -1);
      if (seconds(addressParam(page, 'keys')) !== typed) found.push(`after Back the address says keys=${addressParam(page, 'keys')}, not the key at ${typed / 1e9} s`);
      // The address before the click: the key may be taken before the click resolves.
      const replaced = addressParam(page, 'keys');
      await clickControl(page, '#key');
      await page.waitForFunction((old) => new URL(location.href).searchParams.get('keys') !== old,
        replaced, kShortWait);
      const retyped = seconds(addressParam(page, 'keys'));
      if (retyped >= typed) found.push(`the key typed after Back lies at ${retyped / 1e9} s, not before the one it replaces`);
      const said = await noticeNow(page);
      if (!/^a new run from \d+\.\d s$/.test(said)) found.push(`after the key that replaced the later one the page says "${said}"`);
    });
    return { problems };
  },
};

// The timeline is a slider by its name, tells its value in seconds, and
// goes to the start and the end by keyboard without the keys reaching the
// program; Share copies the address.
const sliderCase = {
  name: 'the timeline: a labelled slider, Home and End and arrows by keyboard, Share this run',
  async run(browser, url) {
    const problems = await withPage(browser, { ...kLaptop, permissions: ['clipboard-read', 'clipboard-write'] },
      `${url}?program=landscape&seed=3`, async (page, found) => {
        await waitForRefresh(page, 200);
        const slider = page.getByRole('slider', { name: 'Time in the run, in emulated seconds' });
        await page.waitForFunction(() => /^\d+\.\d s of \d+\.\d s$/.test($p('timeline')
          .getAttribute('aria-valuetext')), null, kShortWait);
        await slider.focus();
        const keyPress = async (key) => {
          const count = (await runNow(page)).arrivals;
          await page.keyboard.press(key);
          return arrival(page, count);
        };
        const start = await keyPress('Home');
        if (start.refresh !== 1) found.push(`Home showed the run from refresh ${start.refresh}, not its first`);
        await waitForRefresh(page, 100);
        const end = await keyPress('End');
        if (end.time < 2.8e9) found.push(`End showed the run from ${end.time / 1e9} s, not its latest instant`);
        const back = await keyPress('ArrowLeft');
        if (Math.abs(back.time - (end.time - 0.1e9)) > 30e6) found.push(`ArrowLeft went from ${end.time / 1e9} s to ${back.time / 1e9} s`);
        const said = await slider.getAttribute('aria-valuetext');
        if (!/^\d+\.\d s of \d+\.\d s$/.test(said)) found.push(`the slider tells "${said}"`);
        if (addressParam(page, 'keys') !== null) found.push(`the slider's keys reached the program: keys=${addressParam(page, 'keys')}`);
        await clickControl(page, '#share');
        await page.waitForFunction(() => $p('shared').textContent !== '', null, kShortWait);
        const copied = await page.evaluate(() => navigator.clipboard.readText());
        if (copied !== page.url()) found.push(`Share copied "${copied}", the address is ${page.url()}`);
      });
    return { problems };
  },
};

// A run with a typed key and a speed change, opened again by its address:
// replayed (and said so until its last key) to the same last screen, its
// checksum confirmed (nothing said), and the address the same again.
const sharedCase = {
  name: 'a shared address: typed keys and a speed change replayed to the same last screen',
  async run(browser, url) {
    const problems = await withPage(browser, kLaptop, `${url}?program=memorial&seed=7`, async (page, found) => {
      await waitForRefresh(page, 150);
      await clickControl(page, '#faster');
      await waitForRefresh(page, 250);
      await clickControl(page, '#key');
      const first = await waitForEnd(page);
      const address = page.url();
      const firstPicture = await keptPicture(page, 'exit');
      const firstText = await page.textContent('#screen-text');
      for (const name of ['keys', 'speeds', 'check', 'version']) {
        if (!new URL(address).searchParams.has(name)) found.push(`the address ${address} has no ${name}`);
      }
      await page.goto(address);
      await page.waitForFunction(() => /replaying a shared run/.test($p('status').textContent),
        null, kShortWait);
      const again = await waitForEnd(page);
      if (again.status !== first.status) found.push(`replayed, the run ended with ${again.status}, first ${first.status}`);
      const picture = await keptPicture(page, 'exit');
      if (picture.rgba !== firstPicture.rgba) found.push('replayed, the last screen differs');
      if (await page.textContent('#screen-text') !== firstText) found.push('replayed, the text differs');
      const notice = await noticeNow(page);
      if (notice !== '') found.push(`the player says "${notice}"`);
      if (page.url() !== address) found.push(`replayed, the address became ${page.url()}, was ${address}`);
    });
    return { problems };
  },
};

// An address changed where the page can tell: what it says, once.
const kMismatches = [
  { what: 'another version', change: { version: '0.9.0' }, said: /^this run was made by version 0\.9\.0; it plays the same here up to its last key at 1 s$/ },
  { what: 'another machine at the last key', change: { check: '00000000' }, said: /^this run differs here from 1 s on$/ },
  { what: 'another version and machine', change: { version: '0.9.0', check: '00000000' }, said: /^this run was made by version 0\.9\.0; it differs here from 1 s on$/ },
  { what: 'another map', program: 'landscape', change: { map: '00000000' }, said: /^this run flew another map \(CRC-32 00000000\); it differs here from 0 s on$/ },
];

function mismatchCase(test) {
  return {
    name: `a shared address made with ${test.what}: said once`,
    async run(browser, url) {
      const program = test.program ?? 'memorial';
      const problems = await withPage(browser, kLaptop, `${url}?program=${program}&seed=5&keys=1`, async (page, found) => {
        await waitForRefresh(page, 90);
        const address = new URL(page.url());
        for (const [name, value] of Object.entries(test.change)) address.searchParams.set(name, value);
        await page.goto(address.href);
        await waitForRefresh(page, 120);
        const said = await noticeNow(page);
        if (!test.said.test(said)) found.push(`the player says "${said}"`);
      });
      return { problems };
    },
  };
}

export const timelineCases = [
  ...kSeekTables.map(seekCase),
  ...kAfterEndTables.map(afterEndCase),
  backAheadCase,
  sliderCase,
  sharedCase,
  ...kMismatches.map(mismatchCase),
];
