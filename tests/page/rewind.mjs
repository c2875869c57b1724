// Seeking in long runs on the page, against straight native runs, with its
// figures. One-hour runs of each program, opened from an address with keys
// and speed changes, are made ahead on the timeline (the module's unseen
// run, whose speed is told beside the native program's), then sought to
// some 210 instants in every phase, forward and back, around those keys and
// speed changes: at each the machine's checksum is a straight native run's,
// and every tenth picture too. Runs of a day are made ahead and sought a
// few times, to tell how long a seek takes there and the memory seeking
// keeps. Each case is {name, run(browser, url, native)} resolving to
// {problems, notes}.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { keptPicture, kLaptop, waitForRefresh, withPage } from './browser.mjs';
import { arrivalProblems, refreshFrom, seekWithTimeline } from './timeline.mjs';

const kLongWait = { timeout: 600000, polling: 50 };

// A fixed order of instants in [0, end): `count` spread ones and the
// phases', shuffled (the same every time).
function instants(end, count, phases) {
  let seed = 12345;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const all = [...phases, ...Array.from({ length: count }, () => Math.floor(random() * end))];
  for (let i = all.length - 1; i > 0; --i) {
    const j = Math.floor(random() * (i + 1));
    [all[i], all[j]] = [all[j], all[i]];
  }
  return all;
}

// How long the native program takes to make `seconds` of its run unseen
// (--start-at), in ms, the best of three.
async function nativeUnseenMs(native, program, options, seconds, folder) {
  const binary = path.join(native.nativeDir, program, program);
  let best = Infinity;
  for (let i = 0; i < 3; ++i) {
    const started = performance.now();
    await new Promise((resolve, reject) => {
      const child = spawn(binary, ['--display=none', '--console=screen', ...options,
        `--start-at=${seconds.toFixed(3)}`, `--timeout=${(seconds + 0.05).toFixed(3)}`],
      { cwd: folder, stdio: 'ignore' });
      child.on('error', reject);
      child.on('close', (status) => (status === 124 ? resolve()
        : reject(new Error(`${program} --start-at=${seconds}: status ${status}`))));
    });
    best = Math.min(best, performance.now() - started);
  }
  return best;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const seconds = (ns) => (ns / 1e9).toFixed(3);

// memorial (seed 5): the drips, the title, the rain for an hour, the key
// at 3590 s, the parade and the closing page (about 3592.1 s), where it
// ends. landscape: the map, the wipe and the morph, the flight and its
// bursts for an hour, the key at 3585 s, the finale and the closing page,
// which the same key ends at about 3594.7 s. Each with speed changes.
const kHours = [
  { program: 'memorial', keys: '3590', speeds: '900:200,1800:100,2700:50', end: 3592e9,
    phases: [2e9, 10e9, 17e9, 899.9e9, 900.05e9, 1800.05e9, 2700.05e9, 3590.02e9, 3591e9, 3591.9e9] },
  { program: 'landscape', keys: '3585', speeds: '1000:200,2000:100', end: 3594.5e9,
    phases: [1.4e9, 3.6e9, 7.8e9, 10.6e9, 30e9, 1000.05e9, 2000.05e9, 3585.02e9, 3587e9, 3593.8e9] },
];

function hourCase(test) {
  return {
    name: `${test.program}: an hour of the run sought to 210 instants, forward and back, against a straight native run`,
    async run(browser, url, native) {
      const folder = path.join(native.workDir, `hour-${test.program}`);
      fs.mkdirSync(folder, { recursive: true });
      const address = `?program=${test.program}&seed=5&speed=100&keys=${test.keys}&speeds=${test.speeds}`;
      const targets = instants(test.end, 200, test.phases);
      const seeks = [];
      const notes = [];
      let ahead = null;
      const problems = await withPage(browser, kLaptop, `${url}${address}`, async (page) => {
        await waitForRefresh(page, 20);
        // The hour made ahead: the module's run goes on unseen from here.
        const started = performance.now();
        const made = await seekWithTimeline(page, test.end, kLongWait);
        ahead = { ms: performance.now() - started, to: made.arrived.time };
        for (const [i, ns] of targets.entries()) {
          const { sought, arrived } = await seekWithTimeline(page, ns, kLongWait);
          seeks.push({ sought, arrived, picture: i % 10 === 0 ? await keptPicture(page, 'seek') : null });
        }
        notes.push(`${test.program}: seeking keeps ${(await page.evaluate(() => window.pageRun.seekingBytes()) / 1e6).toFixed(1)} MB in a run of an hour`);
      });
      if (seeks.length < targets.length) return { problems, notes };
      const map = await native.mkland([]);
      const refreshes = seeks.map(({ sought }) => refreshFrom(sought));
      const expected = await native.program({ program: test.program,
        options: { replay: address }, at: [...new Set(refreshes)] }, folder, map);
      seeks.forEach(({ sought, arrived, picture }, i) => {
        problems.push(...arrivalProblems(`sought to ${seconds(sought)} s`, arrived, refreshes[i],
          expected.shots, picture, path.join(folder, `page-seek-${i}.png`)));
      });
      const ms = seeks.map(({ arrived }) => arrived.ms);
      notes.push(`${test.program}: ${seeks.length} seeks in an hour's run on the canvas after ${median(ms).toFixed(1)} ms (median), ${Math.max(...ms).toFixed(1)} ms at most`);
      const nativeMs = await nativeUnseenMs(native, test.program, [`--replay=${address}`], ahead.to / 1e9, folder);
      notes.push(`${test.program}: the page made ${seconds(ahead.to)} s of the run unseen in ${ahead.ms.toFixed(0)} ms, ` +
        `the native program in ${nativeMs.toFixed(0)} ms: the page at ${(nativeMs / ahead.ms).toFixed(2)} of its speed`);
      return { problems, notes };
    },
  };
}

// A day of the run made ahead, then sought back 5 s, to the start, to its
// middle and to a few instants: how long each takes there, and the memory.
function dayCase(program) {
  return {
    name: `${program}: seeks in a run of a day`,
    async run(browser, url) {
      const notes = [];
      const day = 86400e9;
      const targets = [day - 5e9, 0, day / 2, ...instants(day, 8, [])];
      const problems = await withPage(browser, kLaptop, `${url}?program=${program}&seed=5`, async (page, found) => {
        await waitForRefresh(page, 20);
        await seekWithTimeline(page, day, kLongWait);
        const ms = [];
        for (const ns of targets) {
          const { sought, arrived } = await seekWithTimeline(page, ns, kLongWait);
          if (arrived.refresh !== refreshFrom(sought)) found.push(`sought to ${seconds(sought)} s, shown from refresh ${arrived.refresh}`);
          ms.push(arrived.ms);
        }
        const bytes = await page.evaluate(() => window.pageRun.seekingBytes());
        notes.push(`${program}: ${ms.length} seeks in a day's run on the canvas after ${median(ms).toFixed(1)} ms (median), ` +
          `${Math.max(...ms).toFixed(1)} ms at most; seeking keeps ${(bytes / 1e6).toFixed(1)} MB`);
      });
      return { problems, notes };
    },
  };
}

export const rewindCases = [...kHours.map(hourCase), dayCase('memorial'), dayCase('landscape')];
