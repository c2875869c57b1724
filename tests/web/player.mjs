// The page as a player for visitors: the controls in view on a laptop's
// and a phone's page, the picture scaled crisply, the text screen as text,
// a tap or the "Press a key" button as a keystroke, Pause and Resume, the
// speed keys, Restart and Stop, maps made in the page as mkland makes
// them, the names that are no programs, the message without WebAssembly.
// Each case is {name, run(browser, url, native)} resolving to its problems.
import fs from 'node:fs';
import path from 'node:path';

import { keptPicture, kLaptop, kPhone, waitForEnd, waitForRefresh, whenLoaded, withPage }
  from './browser.mjs';
import { compare, snapshotFile } from './native.mjs';
import { encodePng } from './png.mjs';

const kShortWait = { timeout: 15000, polling: 50 };

// Where each element lies on the page, in CSS pixels, and the viewport.
const boxes = (page, selectors) => page.evaluate((list) => ({
  viewport: { width: innerWidth, height: innerHeight },
  scroll: { width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight },
  boxes: list.map((selector) => {
    const box = document.querySelector(selector).getBoundingClientRect();
    return { selector, left: box.left, top: box.top, right: box.right, bottom: box.bottom };
  }),
}), selectors);

const kControls = ['#chooser [data-program="memorial"]:not([data-args])',
  '#chooser [data-program="landscape"]', '#chooser [data-args="/?"]', '#run-memorial',
  '#run-credits', '#run-landscape', '#press', '#pause', '#slower', '#faster', '#restart', '#stop',
  '#fullscreen', '#new-map', 'label.file'];

// Everything to start and steer the programs lies inside the viewport, the
// page does not scroll, and the canvas is a 4:3 box.
async function inView(page) {
  const problems = [];
  const { viewport, scroll, boxes: found } = await boxes(page, ['#canvas', ...kControls]);
  if (scroll.width > viewport.width || scroll.height > viewport.height) {
    problems.push(`the page scrolls: ${scroll.width}x${scroll.height} in ${viewport.width}x${viewport.height}`);
  }
  for (const box of found) {
    if (box.left < 0 || box.top < 0 || box.right > viewport.width || box.bottom > viewport.height) {
      problems.push(`${box.selector} lies at (${box.left}, ${box.top})-(${box.right}, ${box.bottom})`);
    }
  }
  const canvas = found[0];
  const shape = (canvas.right - canvas.left) / (canvas.bottom - canvas.top);
  if (Math.abs(shape - 4 / 3) > 0.01) problems.push(`the canvas is ${shape.toFixed(3)}:1, not 4:3`);
  return problems;
}

// The canvas holds the picture enlarged by the smallest whole factor that
// covers its box in device pixels: nearest pixels, then shrunk smoothly
// by less than two.
async function crisp(page) {
  const { canvas, box } = await page.evaluate(() => {
    const element = document.getElementById('canvas');
    const rect = element.getBoundingClientRect();
    return {
      canvas: { width: element.width, height: element.height },
      box: { width: rect.width * devicePixelRatio, height: rect.height * devicePixelRatio },
    };
  });
  const factor = canvas.width / 720;
  if (!Number.isInteger(factor) || canvas.height !== 400 * factor) {
    return [`the canvas is ${canvas.width}x${canvas.height}, no whole multiple of 720x400`];
  }
  const covers = (f) => 720 * f >= Math.round(box.width) && 400 * f >= Math.round(box.height);
  if (!covers(factor) || (factor > 1 && covers(factor - 1))) {
    return [`factor ${factor} for a box of ${box.width.toFixed(1)}x${box.height.toFixed(1)} device pixels`];
  }
  return [];
}

// The first row of the text screen in a native snapshot (.state).
function firstTextRow(stateFile) {
  const state = fs.readFileSync(stateFile);
  let row = '';
  for (let column = 0; column < 80; ++column) row += String.fromCharCode(state[64796 + column * 2]);
  return row.trimEnd();
}

// On each page: in view before a run; the credits started from the
// screen's own chooser, their first line (as the native run shows it) in
// the page's text, the picture crisp, and the key that ends them typed by
// the "Press a key" button or, on a touch screen, a tap on the picture.
function layoutCase(what, options, press) {
  return {
    name: `${what}: the controls in view, the credits as text, crisp, a key by ${press}`,
    async run(browser, url, native) {
      const folder = path.join(native.workDir, `credits-${options.viewport.width}`);
      const expected = await native.program({ program: 'memorial', args: ['/?'], options: { keys: '1' }, at: [10] },
        folder, Buffer.alloc(0));
      const firstLine = firstTextRow(path.join(expected.shots, `${snapshotFile(10)}.state`));
      return withPage(browser, options, url, async (page, problems) => {
        await whenLoaded(page);
        problems.push(...await inView(page));
        const credits = '#chooser [data-args="/?"]';
        await (options.hasTouch ? page.tap(credits) : page.click(credits));
        await page.waitForFunction((line) => document.getElementById('screen-text').textContent
          .startsWith(`${line}\n`), firstLine, kShortWait);
        problems.push(...await crisp(page));
        await (press === 'a tap' ? page.tap('#screen') : page.click('#press'));
        const run = await waitForEnd(page, kShortWait.timeout);
        if (run.status !== 0) problems.push(`the credits ended with ${JSON.stringify(run)}`);
      });
    },
  };
}

// The visible canvas as it is now, to tell whether it moved.
const canvasNow = (page) => page.evaluate(() => document.getElementById('canvas').toDataURL());
const refreshesNow = (page) => page.evaluate(() => window.pageRun.refreshes);
const speedShown = (page) => page.evaluate(() => ({
  machine: window.pageRun.speed, shown: document.getElementById('speed').textContent,
}));

async function expectSpeed(page, percent, how, problems) {
  try {
    await page.waitForFunction((p) => window.pageRun.speed === p &&
      document.getElementById('speed').textContent === `${p}%`, percent, kShortWait);
  } catch {
    problems.push(`${how}: the speed is ${JSON.stringify(await speedShown(page))}, not ${percent}%`);
  }
}

// Pause (the desktop's key) stops the machine: the canvas and the refresh
// count stand still. Resume goes on with the very run a native one makes
// without any key (so the key that resumed it was swallowed). Then the
// speed keys and buttons, Restart (a fresh run, the old one ended as by a
// closed window) and Stop.
const controlsCase = {
  name: 'memorial: Pause and Resume, the speed keys and buttons, Restart, Stop',
  async run(browser, url, native) {
    const folder = path.join(native.workDir, 'controls');
    const expected = await native.program({ program: 'memorial', options: { seed: 5, timeout: '5' }, at: [300] },
      folder, Buffer.alloc(0));
    return withPage(browser, kLaptop, `${url}?program=memorial&seed=5&snapshotAt=f300`, async (page, problems) => {
      await waitForRefresh(page, 60);
      await page.keyboard.press('Pause');
      await page.waitForFunction(() => /is paused/.test(document.getElementById('status').textContent) &&
        document.getElementById('pause').textContent === 'Resume', null, kShortWait);
      await page.waitForTimeout(200);
      const [refreshes, canvas] = [await refreshesNow(page), await canvasNow(page)];
      await page.waitForTimeout(700);
      if (await refreshesNow(page) !== refreshes) problems.push('the refreshes went on while paused');
      if (await canvasNow(page) !== canvas) problems.push('the canvas changed while paused');
      await page.click('#pause');
      await waitForRefresh(page, 300);
      const picture = await keptPicture(page, 'f300');
      const problem = picture ? compare(picture, path.join(expected.shots, snapshotFile(300)), 300,
        path.join(folder, 'page-f000300.png')) : 'the page kept no picture';
      if (problem) problems.push(`f300 after the pause: ${problem}`);

      await page.keyboard.press('Control+F12');
      await expectSpeed(page, 200, 'Ctrl+F12', problems);
      await page.click('#slower');
      await page.click('#slower');
      await expectSpeed(page, 50, 'Slower twice', problems);
      await page.click('#faster');
      await expectSpeed(page, 100, 'Faster', problems);
      await page.keyboard.press('Control+F11');
      await expectSpeed(page, 50, 'Ctrl+F11', problems);

      await page.evaluate(() => { window.firstRun = window.pageRun; });
      await page.click('#restart');
      await page.waitForFunction(() => window.pageRun !== window.firstRun && window.pageRun.refreshes >= 20 &&
        window.firstRun.status === 0 && window.pageRun.speed === 100, null, kShortWait);
      await page.click('#stop');
      const run = await waitForEnd(page, kShortWait.timeout);
      if (run.status !== 0) problems.push(`Stop ended the run with ${JSON.stringify(run)}`);
    });
  },
};

// Another program chosen while one runs stops it (status 0, as a closed
// window) and starts; Stop ends that one.
const switchCase = {
  name: 'another program chosen while one runs, then Stop',
  run: (browser, url) => withPage(browser, kLaptop, `${url}?program=memorial&seed=5`, async (page, problems) => {
    await waitForRefresh(page, 100);
    await page.evaluate(() => { window.firstRun = window.pageRun; });
    await page.click('#run-landscape');
    await page.waitForFunction(() => window.pageRun.program === 'landscape' &&
      window.pageRun.refreshes >= 50, null, kShortWait);
    await page.click('#stop');
    await waitForEnd(page, kShortWait.timeout);
    const statuses = await page.evaluate(() => [window.firstRun.status, window.pageRun.status]);
    if (!statuses.every((status) => status === 0)) problems.push(`exit statuses ${statuses}`);
  }),
};

// Height pictures, grey and in colour (8 bits, opaque), and a 16-bit PGM
// one, with detail at every scale so that the resampling's rounding shows.
const height = (x, y) => (x * 7 + y * 13 + ((x * y) % 17)) & 0xff;
function greyPicture(width, tall) {
  const grey = Buffer.alloc(width * tall);
  for (let y = 0; y < tall; ++y) for (let x = 0; x < width; ++x) grey[y * width + x] = height(x, y);
  return encodePng({ width, height: tall, grey });
}
function colourPicture(width, tall) {
  const rgb = Buffer.alloc(width * tall * 3);
  for (let y = 0; y < tall; ++y) {
    for (let x = 0; x < width; ++x) {
      rgb.set([height(x, y), (y * 5 + (x ^ y)) & 0xff, (x * y) & 0xff], (y * width + x) * 3);
    }
  }
  return encodePng({ width, height: tall, rgb });
}
function pgm16(width, tall, maxValue) {
  const samples = Buffer.alloc(width * tall * 2);
  for (let y = 0; y < tall; ++y) {
    for (let x = 0; x < width; ++x) samples.writeUInt16BE((x * 5 + y * 3 + (x * y) % 7) % (maxValue + 1), (y * width + x) * 2);
  }
  return Buffer.concat([Buffer.from(`P5\n# a height picture\n${width} ${tall}\n${maxValue}\n`), samples]);
}

// The map landscape gets on the page, against what native mkland makes.
// `query`: the page's address; `pick`: a file picked; `start`: the button
// that starts the flight; `mkland(page)`: mkland's arguments; `about`: what
// the page must say of the map.
const mapCases = [
  {
    what: 'a grey PNG picked (500x150) is the map `mkland --from` makes',
    pick: { name: 'hills.png', mimeType: 'image/png', buffer: greyPicture(500, 150) },
    about: /hills\.png \(500x150\) is the map/,
  },
  {
    what: 'a colour PNG picked (400x250) is the map `mkland --from` makes',
    pick: { name: 'colours.png', mimeType: 'image/png', buffer: colourPicture(400, 250) },
    about: /colours\.png \(400x250\) is the map/,
  },
  {
    what: 'a 16-bit PGM picked (200x300) is the map `mkland --from` makes',
    pick: { name: 'hills.pgm', mimeType: 'image/x-portable-graymap', buffer: pgm16(200, 300, 1000) },
    about: /hills\.pgm is the map/,
  },
  {
    what: 'a damaged PGM picked is refused for the reason mkland gives, and the map stays',
    pick: { name: 'broken.pgm', mimeType: 'image/x-portable-graymap', buffer: Buffer.from('P5\n12 10\n255\nxxxxx') },
    mkland: () => [],
    about: /^broken\.pgm: damaged PGM picture \(fewer samples than 12x10\)\. The map stays as it was/,
  },
  {
    what: 'mapseed=12345 gives the map of `mkland --seed=12345`',
    query: 'mapseed=12345',
    mkland: () => ['--seed=12345'],
    about: /seed 12345/,
  },
  {
    what: 'New landscape flies a new seed, kept in the address, as `mkland --seed` makes it',
    start: '#new-map',
    mkland: (page) => [`--seed=${new URL(page.url()).searchParams.get('mapseed')}`],
    about: /from seed \d+/,
  },
  {
    what: 'a mapseed that is no seed gives the default map and says so',
    query: 'mapseed=12x',
    mkland: () => [],
    about: /mapseed=12x is no seed/,
  },
].map((test) => ({
  name: `landscape's map: ${test.what}`,
  async run(browser, url, native) {
    let args = test.mkland ? null : [`--from=${path.join(native.workDir, test.pick.name)}`];
    if (test.pick) fs.writeFileSync(path.join(native.workDir, test.pick.name), test.pick.buffer);
    return withPage(browser, kLaptop, `${url}?${test.query ?? ''}`, async (page, problems) => {
      await whenLoaded(page);
      if (test.pick) {
        await page.setInputFiles('#map-file', test.pick);
        await page.waitForFunction((name) => document.getElementById('map-status').textContent
          .includes(name), test.pick.name, kShortWait);
      }
      await page.click(test.start ?? '#run-landscape');
      await page.waitForFunction(() => window.pageRun?.program === 'landscape', null, kShortWait);
      const about = await page.textContent('#map-status');
      if (!test.about.test(about)) problems.push(`the page says "${about}"`);
      args ??= test.mkland(page);
      const made = await page.evaluate(() => {
        let text = '';
        for (const byte of window.pageRun.map) text += String.fromCharCode(byte);
        return btoa(text);
      });
      const map = Buffer.from(made, 'base64');
      const expected = await native.mkland(args);
      if (!map.equals(expected)) {
        const first = map.findIndex((byte, i) => byte !== expected[i]);
        problems.push(`the page's map (${map.length} bytes) differs from mkland ${args.join(' ')}'s at byte ${first}`);
      }
    });
  },
}));

// Only the page's own program names are programs.
const noSuchProgram = {
  name: 'program=__proto__, valueOf, constructor, toString, nosuch: no such program',
  async run(browser, url) {
    const problems = [];
    for (const name of ['__proto__', 'valueOf', 'constructor', 'toString', 'hasOwnProperty', 'nosuch']) {
      problems.push(...await withPage(browser, kLaptop, `${url}?program=${name}`, async (page, found) => {
        await whenLoaded(page);
        const said = await page.textContent('#status');
        if (said !== `There is no program "${name}" here: memorial or landscape.`) found.push(`${name}: "${said}"`);
        if (await page.evaluate(() => window.pageRun !== undefined)) found.push(`${name}: a run started`);
      }));
    }
    return problems;
  },
};

const withoutWebAssembly = {
  name: 'a clear message without WebAssembly',
  run: (browser, url) => withPage(browser, kLaptop, null, async (page, problems) => {
    await page.addInitScript(() => { delete window.WebAssembly; });
    await page.goto(url);
    const text = await page.textContent('#status');
    if (!/cannot run WebAssembly/.test(text)) problems.push(`the page said "${text}"`);
  }),
};

export const playerCases = [
  controlsCase,
  layoutCase('a laptop (1366x768)', kLaptop, 'the button'),
  layoutCase('a smaller laptop (1280x720)', { viewport: { width: 1280, height: 720 } }, 'the button'),
  layoutCase('a phone (390x844, touch)', kPhone, 'a tap'),
  ...mapCases,
  switchCase,
  noSuchProgram,
  withoutWebAssembly,
];
