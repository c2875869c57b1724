// The page as a player for visitors: the controls in view on a laptop's
// and a phone's page, the picture scaled crisply and filling the player,
// the text screen as text and said in the live region, the key button
// (clicked, or tapped once a tap showed the controls) as a keystroke,
// Pause and Play with the toolbar standing still, the speed keys and the
// address's speed, a program chosen again, maps made in the page as
// mkland makes them and refused as it refuses them, the visitor's own map
// kept over visits, the names that are no programs, the message without
// WebAssembly. Each case is {name, run(browser, url, native, files)}
// resolving to its problems.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { clickControl, countReads, keptPicture, kLaptop, kMostRead, kPhone, mapFlown, noticeNow, waitForEnd,
  waitForRefresh, whenLoaded, withPage } from './browser.mjs';
import { kOneFile } from './files.mjs';
import { compare, snapshotFile } from './native.mjs';
import { encodePng, pngClaiming } from './png.mjs';

const kShortWait = { timeout: 15000, polling: 50 };

// Where each element lies on the page, in CSS pixels, and the viewport.
const boxes = (page, selectors) => page.evaluate((list) => ({
  viewport: { width: innerWidth, height: innerHeight },
  scroll: { width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight },
  boxes: list.map((selector) => {
    const element = document.querySelector(selector) ??
      document.querySelector('lantern-player').shadowRoot.querySelector(selector);
    const box = element.getBoundingClientRect();
    return { selector, left: box.left, top: box.top, right: box.right, bottom: box.bottom };
  }),
}), selectors);

const kControls = ['#chooser [data-program="memorial"]:not([data-args])',
  '#chooser [data-program="landscape"]', '#chooser [data-args="/?"]', '#run-memorial',
  '#run-credits', '#run-landscape', '#embed', '#help-button', '#play', '#timeline', '#key', '#slower', '#speed',
  '#faster', '#share', '#fullscreen', '#new-map', 'label.file'];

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
  const [slower, speed, faster] = ['#slower', '#speed', '#faster'].map((selector) =>
    found.find((box) => box.selector === selector));
  const middle = (box) => (box.top + box.bottom) / 2;
  if (Math.abs(middle(speed) - middle(slower)) > 2 || Math.abs(middle(faster) - middle(slower)) > 2) {
    problems.push(`the speed lies apart from Slower and Faster: at ${middle(slower)}, ${middle(speed)}, ` +
      `${middle(faster)} down`);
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
    const element = $p('canvas');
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
  // Every canvas pixel is the picture's pixel it enlarges: nothing smoothed.
  const { count, first } = await page.evaluate((f) => {
    const canvas = $p('canvas');
    const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const { width, data } = window.pageRun.screen.capture();
    let differing = 0;
    let at = null;
    for (let y = 0; y < canvas.height; ++y) {
      for (let x = 0; x < canvas.width; ++x) {
        const i = (y * canvas.width + x) * 4;
        const j = (Math.floor(y / f) * width + Math.floor(x / f)) * 4;
        if (shown[i] === data[j] && shown[i + 1] === data[j + 1] && shown[i + 2] === data[j + 2]) continue;
        if (differing++ === 0) at = `(${x}, ${y})`;
      }
    }
    return { count: differing, first: at };
  }, factor);
  if (count > 0) return [`${count} canvas pixels are not the picture's enlarged by ${factor}, the first at ${first}`];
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
// the page's text and said in the player's live region, the picture
// crisp and filling the player's box, and the key that ends them typed by
// the key button, clicked or, on a touch screen, tapped once a tap on
// the picture has shown the controls.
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
        await page.waitForFunction((line) => $p('screen-text').textContent
          .startsWith(`${line}\n`), firstLine, kShortWait);
        const said = await page.evaluate(() => $p('said').textContent);
        if (said !== `A text page: ${firstLine.trim()}`) problems.push(`the live region says "${said}"`);
        problems.push(...await crisp(page));
        problems.push(...await fills(page));
        if (press === 'a tap') {
          await page.tap('#screen');
          await page.tap('#key');
        } else await clickControl(page, '#key');
        const run = await waitForEnd(page, kShortWait.timeout);
        if (run.status !== 0) problems.push(`the credits ended with ${JSON.stringify(run)}`);
      });
    },
  };
}

// The picture fills the player's box (on a phone too): the canvas's box
// is the player's, to a pixel.
async function fills(page) {
  const { canvas, player } = await page.evaluate(() => {
    const box = (element) => {
      const rect = element.getBoundingClientRect();
      return { width: rect.width, height: rect.height };
    };
    return { canvas: box($p('canvas')), player: box(document.querySelector('lantern-player')) };
  });
  if (Math.abs(canvas.width - player.width) > 1 || Math.abs(canvas.height - player.height) > 1) {
    return [`the picture is ${canvas.width}x${canvas.height} in a player of ${player.width}x${player.height}`];
  }
  return [];
}

// The visible canvas as it is now, to tell whether it moved.
const canvasNow = (page) => page.evaluate(() => $p('canvas').toDataURL());
const refreshesNow = (page) => page.evaluate(() => window.pageRun.refreshes);
const speedShown = (page) => page.evaluate(() => ({
  machine: window.pageRun.speed, shown: $p('speed').textContent,
}));

async function expectSpeed(page, percent, how, problems) {
  try {
    await page.waitForFunction((p) => window.pageRun.speed === p &&
      $p('speed').textContent === `${p}%`, percent, kShortWait);
  } catch {
    problems.push(`${how}: the speed is ${JSON.stringify(await speedShown(page))}, not ${percent}%`);
  }
}

// The toolbar's controls where they lie, relative to the toolbar.
const toolbarNow = (page) => page.evaluate(() => {
  const toolbar = document.querySelector('lantern-player').shadowRoot.querySelector('[role="toolbar"]');
  const bar = toolbar.getBoundingClientRect();
  return [...toolbar.children].map((control) => {
    const box = control.getBoundingClientRect();
    return `${control.id} at (${box.left - bar.left}, ${box.top - bar.top})`;
  }).join(', ');
});

// Pause (the desktop's key) stops the machine: the canvas and the refresh
// count stand still, the toolbar's controls stay where they are. Play
// goes on with the very run a native one makes without any key (so the
// key that resumed it was swallowed). Then the speed keys and buttons,
// and the program chosen again: a fresh run, the old one ended as by a
// closed window.
const controlsCase = {
  name: 'memorial: Pause and Play, the speed keys and buttons, the program chosen again',
  async run(browser, url, native) {
    const folder = path.join(native.workDir, 'controls');
    const expected = await native.program({ program: 'memorial', options: { seed: 5, timeout: '5' }, at: [300] },
      folder, Buffer.alloc(0));
    return withPage(browser, kLaptop, `${url}?program=memorial&seed=5#snapshotAt=f300`, async (page, problems) => {
      await waitForRefresh(page, 60);
      const toolbar = await toolbarNow(page);
      await page.keyboard.press('Pause');
      await page.waitForFunction(() => /is paused/.test($p('status').textContent) &&
        $p('play').getAttribute('aria-label') === 'Play', null, kShortWait);
      const pausedToolbar = await toolbarNow(page);
      if (pausedToolbar !== toolbar) problems.push(`paused, the toolbar moved from ${toolbar} to ${pausedToolbar}`);
      await page.waitForTimeout(200);
      const [refreshes, canvas] = [await refreshesNow(page), await canvasNow(page)];
      await page.waitForTimeout(700);
      if (await refreshesNow(page) !== refreshes) problems.push('the refreshes went on while paused');
      if (await canvasNow(page) !== canvas) problems.push('the canvas changed while paused');
      await clickControl(page, '#play');
      await waitForRefresh(page, 300);
      const picture = await keptPicture(page, 'f300');
      const problem = picture ? compare(picture, path.join(expected.shots, snapshotFile(300)), 300,
        path.join(folder, 'page-f000300.png')) : 'the page kept no picture';
      if (problem) problems.push(`f300 after the pause: ${problem}`);

      await page.focus('#canvas');
      await page.keyboard.press('Control+F12');
      await expectSpeed(page, 200, 'Ctrl+F12', problems);
      await clickControl(page, '#slower');
      await clickControl(page, '#slower');
      await expectSpeed(page, 50, 'Slower twice', problems);
      await clickControl(page, '#faster');
      await expectSpeed(page, 100, 'Faster', problems);
      await page.focus('#canvas');
      await page.keyboard.press('Control+F11');
      await expectSpeed(page, 50, 'Ctrl+F11', problems);

      await page.evaluate(() => { window.firstRun = window.pageRun; });
      await page.click('#run-memorial');
      await page.waitForFunction(() => window.pageRun !== window.firstRun && window.pageRun.refreshes >= 20 &&
        window.firstRun.status === 0 && window.pageRun.speed === 100, null, kShortWait);
    });
  },
};

// The address's speed is the machine's, shown as such, and stays in the
// address and the runs when New landscape changes the map.
const speedCase = {
  name: 'speed=400 in the address: the machine runs at 400%, shown, and kept by New landscape',
  run: (browser, url) => withPage(browser, kLaptop, `${url}?program=memorial&speed=400`, async (page, problems) => {
    await waitForRefresh(page, 5);
    await expectSpeed(page, 400, 'the address', problems);
    await page.click('#new-map');
    await page.waitForFunction(() => window.pageRun.program === 'landscape' && window.pageRun.refreshes > 5,
      null, kShortWait);
    await expectSpeed(page, 400, 'New landscape', problems);
    const speed = new URL(page.url()).searchParams.get('speed');
    if (speed !== '400') problems.push(`New landscape left speed=${speed} in the address`);
  }),
};

// Another program chosen while one runs stops it (status 0, as a closed
// window) and starts.
const switchCase = {
  name: 'another program chosen while one runs',
  run: (browser, url) => withPage(browser, kLaptop, `${url}?program=memorial&seed=5`, async (page, problems) => {
    await waitForRefresh(page, 100);
    await page.evaluate(() => { window.firstRun = window.pageRun; });
    await page.click('#run-landscape');
    await page.waitForFunction(() => window.pageRun.program === 'landscape' &&
      window.pageRun.refreshes >= 50, null, kShortWait);
    const status = await page.evaluate(() => window.firstRun.status);
    if (status !== 0) problems.push(`memorial ended with exit status ${status}`);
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

// A small 8-bit PGM height picture.
function pgm8(width, tall) {
  const samples = Buffer.alloc(width * tall);
  for (let y = 0; y < tall; ++y) for (let x = 0; x < width; ++x) samples[y * width + x] = height(x, y);
  return Buffer.concat([Buffer.from(`P5 ${width} ${tall} 255\n`), samples]);
}

// The map landscape gets on the page, against what native mkland makes.
// `query`: the page's address; `pick`: a file picked, which starts the
// flight, unless `start`: the button that starts it; `mkland(page)`:
// mkland's arguments; `about`: what the page must say of the map, and
// `status` of the address.
const mapCases = [
  {
    what: 'a grey PNG picked (500x150) is the map `mkland --from` makes',
    pick: { name: 'hills.png', mimeType: 'image/png', buffer: greyPicture(500, 150) },
    about: /hills\.png \(500x150\) is the map/,
  },
  {
    what: 'a colour PNG picked (400x300: a strip of 256 rows and one of 44) is the map `mkland --from` makes',
    pick: { name: 'colours.png', mimeType: 'image/png', buffer: colourPicture(400, 300) },
    about: /colours\.png \(400x300\) is the map/,
  },
  {
    what: 'a 16-bit PGM picked (200x300) is the map `mkland --from` makes',
    pick: { name: 'hills.pgm', mimeType: 'image/x-portable-graymap', buffer: pgm16(200, 300, 1000) },
    about: /hills\.pgm is the map/,
  },
  {
    what: 'a PGM picked by the name "tmp", a folder of the module\'s files, is the map `mkland --from` makes',
    pick: { name: 'tmp', mimeType: 'image/x-portable-graymap', buffer: pgm8(40, 30) },
    about: /tmp is the map/,
  },
  {
    what: 'a damaged PGM picked is refused for the reason mkland gives, and the map stays',
    pick: { name: 'broken.pgm', mimeType: 'image/x-portable-graymap', buffer: Buffer.from('P5\n12 10\n255\nxxxxx') },
    start: '#run-landscape',
    mkland: () => [],
    about: /^broken\.pgm: damaged PGM picture \(fewer samples than 12x10\)\. The map stays as it was/,
  },
  {
    what: 'mapseed=12345 gives the map of `mkland --seed=12345`',
    query: 'program=landscape&mapseed=12345',
    mkland: () => ['--seed=12345'],
    about: /seed 12345/,
  },
  {
    what: 'mapseed=4294967295, the largest, gives the map of `mkland --seed=4294967295`',
    query: 'program=landscape&mapseed=4294967295',
    mkland: () => ['--seed=4294967295'],
    about: /seed 4294967295/,
  },
  {
    what: 'New landscape flies a new seed, kept in the address, as `mkland --seed` makes it',
    start: '#new-map',
    mkland: (page) => [`--seed=${new URL(page.url()).searchParams.get('mapseed')}`],
    about: /from seed \d+/,
  },
  {
    what: 'an address whose mapseed is no seed is refused in the module\'s words, and the default map flies',
    query: 'program=landscape&mapseed=12x',
    mkland: () => [],
    about: /^The default landscape\.$/,
    status: /names no run here: bad value '12x' for mapseed in the address: expected a whole number/,
  },
].map((test) => ({
  name: `landscape's map: ${test.what}`,
  async run(browser, url, native) {
    let args = test.mkland ? null : [`--from=${path.join(native.workDir, test.pick.name)}`];
    if (test.pick) fs.writeFileSync(path.join(native.workDir, test.pick.name), test.pick.buffer);
    return withPage(browser, kLaptop, `${url}?${test.query ?? ''}`, async (page, problems) => {
      await whenLoaded(page);
      const status = await page.textContent('#status');
      if (test.status && !test.status.test(status)) problems.push(`the page says "${status}"`);
      if (test.pick) {
        await page.setInputFiles('#map-file', test.pick);
        await page.waitForFunction((name) => $p('map-status').textContent
          .includes(name), test.pick.name, kShortWait);
      }
      if (test.start || !test.pick) await page.click(test.start ?? '#run-landscape');
      await page.waitForFunction(() => window.pageRun?.program === 'landscape', null, kShortWait);
      const about = await page.textContent('#map-status');
      if (!test.about.test(about)) problems.push(`the page says "${about}"`);
      args ??= test.mkland(page);
      const map = await mapFlown(page);
      const expected = await native.mkland(args);
      if (!map.equals(expected)) {
        const first = map.findIndex((byte, i) => byte !== expected[i]);
        problems.push(`the page's map (${map.length} bytes) differs from mkland ${args.join(' ')}'s at byte ${first}`);
      }
    });
  },
}));

// PNG pictures at and past mkland's limits on size, a side of 1000000 and
// 2^26 pixels, which it checks in the header: the page refuses what mkland
// refuses, in its words, having read no more than the header's start; the
// others fail later here (they hold no pixels), as in mkland. First the
// picture of 261 KB that once took 2.5 GB of the browser's memory.
const kClaimedSizes = [[16384, 16384, 261000], [8193, 8192], [1000001, 1], [8192, 8192], [1000000, 67]];
const limitCase = {
  name: 'PNG pictures past mkland\'s limits on size are refused from their header, in mkland\'s words',
  run: (browser, url, native) => withPage(browser, kLaptop, url, async (page, problems) => {
    await whenLoaded(page);
    for (const [width, tall, size = 100] of kClaimedSizes) {
      const name = `claims-${width}x${tall}.png`;
      const file = path.join(native.workDir, name);
      fs.writeFileSync(file, pngClaiming(width, tall, size));
      const refusal = (await native.mklandRefusal([`--from=${file}`])).replace(`mkland: ${file}: `, '');
      await countReads(page);
      await page.setInputFiles('#map-file', { name, mimeType: 'image/png', buffer: fs.readFileSync(file) });
      await page.waitForFunction((picked) => {
        const said = $p('map-status').textContent;
        return said.includes(picked) && !said.startsWith('Reading');
      }, name, kShortWait);
      const said = await page.textContent('#map-status');
      const read = await page.evaluate(() => window.bytesRead);
      if (/too large/.test(refusal)) {
        if (!said.startsWith(`${name}: ${refusal}. The map stays`)) problems.push(`${name}: mkland says "${refusal}", the page "${said}"`);
        if (read > kMostRead) problems.push(`${name}: the page read ${read} bytes of it`);
      } else if (/too large/.test(said)) {
        problems.push(`${name}: mkland says "${refusal}", the page "${said}"`);
      }
    }
    if (await page.evaluate(() => window.pageRun !== undefined)) problems.push('a refused picture started a run');
  }),
};

// The visitor's map, picked on the served page or the page in one file, is
// flown at once, kept over a reload as the page says, then forgotten: the
// default map again, also after the next reload. A picture is the map
// mkland makes of it; a shorter file that is no picture (`raw`) is the map
// itself, as landscape reads it, the rest at height 0.
function keptMapCase(where, address, raw = false) {
  return {
    name: `${where}: your own ${raw ? 'LANDSCAP.DTA of 1000 bytes' : 'map'} flies, is kept over a reload, and is forgotten`,
    async run(browser, url, native, files) {
      const name = `${where.replace(/\W+/g, '-')}${raw ? '.dta' : '.pgm'}`;
      const pick = raw ? { name, mimeType: 'application/octet-stream', buffer: Buffer.alloc(1000, 77) }
        : { name, mimeType: 'image/x-portable-graymap', buffer: pgm8(90, 60) };
      fs.writeFileSync(path.join(native.workDir, pick.name), pick.buffer);
      const own = raw ? pick.buffer : await native.mkland([`--from=${path.join(native.workDir, pick.name)}`]);
      const usual = await native.mkland([]);
      return withPage(browser, kLaptop, address(url, files), async (page, problems) => {
        const flown = async (when, expected, about) => {
          await page.waitForFunction(() => window.pageRun?.program === 'landscape', null, kShortWait);
          if (!(await mapFlown(page)).equals(expected)) problems.push(`${when}: not the map expected`);
          const said = await page.textContent('#map-status');
          if (!about.test(said)) problems.push(`${when}: the page says "${said}"`);
        };
        await whenLoaded(page);
        await page.setInputFiles('#map-file', pick);
        await flown('picked', own, raw ? /has 1000 bytes.*This browser keeps it for your next visits\.$/
          : /is the map\. This browser keeps it for your next visits\.$/);
        await page.reload();
        await whenLoaded(page);
        await page.click('#run-landscape');
        await flown('after a reload', own, new RegExp(`Your map, from ${pick.name}, kept`));
        await page.click('#forget-map');
        await page.reload();
        await whenLoaded(page);
        if (await page.locator('#forget-map').isVisible()) problems.push('a forgotten map is still offered to forget');
        await page.click('#run-landscape');
        await flown('forgotten, after a reload', usual, /^The default landscape\.$/);
      });
    },
  };
}

// Only the page's own program names are programs.
const noSuchProgram = {
  name: 'program=__proto__, valueOf, constructor, toString, nosuch: no such program',
  async run(browser, url) {
    const problems = [];
    for (const name of ['__proto__', 'valueOf', 'constructor', 'toString', 'hasOwnProperty', 'nosuch']) {
      problems.push(...await withPage(browser, kLaptop, `${url}?program=${name}`, async (page, found) => {
        await whenLoaded(page);
        const said = await noticeNow(page);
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
  limitCase,
  speedCase,
  keptMapCase('the served page', (url) => url),
  keptMapCase('the page in one file', (url, { pageDir }) => pathToFileURL(path.join(pageDir, kOneFile)).href),
  keptMapCase('the served page', (url) => url, true),
  switchCase,
  noSuchProgram,
  withoutWebAssembly,
];
