// The player in a page of someone's own (players.html: two players by the
// script and the element, one by its frame, below the fold): nothing of
// the module fetched until they come near the view, and then once; each
// poster the exact picture of its run at its instant before anything
// plays; the API and every event; two players running at once with their
// own keys; the keys on every control, which never reach the program; the
// phone's viewport; the run shared after its end, from disk, and as the
// page's embed snippet; a wrong check of a key typed at a refresh instant;
// the frame in one file from disk. Each case is {name, run(browser, url,
// native, files)} resolving to its problems.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { clickControl, kLaptop, kPhone, noticeNow, waitForEnd, waitForRefresh, withPage } from './browser.mjs';
import { kOneFile } from './files.mjs';
import { compare, snapshotFile } from './native.mjs';
import { refreshFrom } from './timeline.mjs';

const kShortWait = { timeout: 30000, polling: 50 };
const kPlayers = 'players.html';
const kOneFileFrame = 'lantern-player-one-file.html';
// The most a further player on a page may add to what the page fetches.
const kFurtherPlayer = 2048;

// The player's first load as the build measured it (page/weight.py).
function playerFirstLoad(pageDir) {
  const weights = fs.readFileSync(path.join(path.dirname(pageDir), 'page-weight.txt'), 'utf8');
  return Number(/^the player's first load: (\d+) bytes/m.exec(weights)[1]);
}

const moduleFile = (address) => /\/loaders\.(js|wasm)$/.test(new URL(address).pathname);

// Waits until the player `id` has drawn its poster (or, for a frame's,
// the player of that frame).
const posterDrawn = (where, id) => where.waitForFunction((which) => {
  const player = which ? document.getElementById(which) : document.querySelector('lantern-player');
  return player?.posterRun && player.posterRun.status !== null;
}, id, kShortWait);

// The picture a player's poster run left, as {width, height, rgba}.
const posterPicture = (page, id) => page.evaluate((which) =>
  document.getElementById(which).posterRun.picture('exit'), id);

const within = (page, id, script, arg) => page.evaluate(({ which, source, value }) =>
  // eslint-disable-next-line no-new-func
  new Function('player', 'root', 'value', source)(document.getElementById(which),
    document.getElementById(which).shadowRoot, value), { which: id, source: script, value: arg });

// Posters before play, nothing fetched before the players come near the
// view, then the module once for the page, and nothing more for the
// second player than for the first.
const postersCase = {
  name: 'three players on a page: nothing fetched until near the view, then once; exact posters before play',
  async run(browser, url, native, { pageDir }) {
    const folder = path.join(native.workDir, 'posters');
    const posters = [
      { id: 'one', program: 'memorial', options: { seed: 5, keys: '12' }, at: 3e9, mkland: [] },
      // landscape flies until a key: the native run ends past the instant;
      // its address names the map's seed.
      { id: 'two', program: 'landscape', options: { seed: 3 }, native: { seed: 3, timeout: '11' }, at: 10e9,
        mkland: ['--seed=7'] },
    ];
    const expected = await Promise.all(posters.map(async (poster) => native.program({
      program: poster.program, options: poster.options, native: poster.native, at: [refreshFrom(poster.at)],
    }, path.join(folder, poster.id), await native.mkland(poster.mkland))));
    const firstLoad = playerFirstLoad(pageDir);
    return withPage(browser, kLaptop, null, async (page, problems) => {
      const fetched = [];
      page.on('requestfinished', async (request) => {
        if (request.frame() !== page.mainFrame()) return;
        fetched.push({ address: request.url(), bytes: (await request.sizes()).responseBodySize });
      });
      await page.goto(`${url}${kPlayers}`);
      await page.waitForTimeout(1500);
      const early = fetched.filter(({ address }) => moduleFile(address)).map(({ address }) => address);
      if (early.length > 0) problems.push(`fetched before the players came near the view: ${early.join(', ')}`);
      await page.evaluate(() => document.getElementById('one').scrollIntoView());
      await posterDrawn(page, 'one');
      await posterDrawn(page, 'two');
      const frame = page.frame({ url: /lantern-player\.html/ });
      await posterDrawn(frame, null);
      const credits = await frame.evaluate(() => document.querySelector('lantern-player')
        .shadowRoot.getElementById('screen-text').textContent);
      if (!/\S/.test(credits)) problems.push('the frame\'s poster shows no text of the credits');
      const counts = {};
      for (const { address } of fetched) counts[new URL(address).pathname] = (counts[new URL(address).pathname] ?? 0) + 1;
      for (const [file, count] of Object.entries(counts)) if (count > 1) problems.push(`${file} fetched ${count} times`);
      // The two players fetch what one would: the page and the player's
      // files (weight.py holds them to the first player's budget), each
      // once; the second adds its element alone.
      const page_ = fetched.find(({ address }) => address.endsWith(kPlayers));
      const sizes = fetched.filter((entry) => entry !== page_).reduce((sum, { bytes }) => sum + bytes, 0);
      if (sizes > firstLoad + kFurtherPlayer) problems.push(`the players fetched ${sizes} bytes, one player's first load is ${firstLoad}`);
      for (const [i, poster] of posters.entries()) {
        const state = await within(page, poster.id, `return { paused: player.paused, current: player.current !== null,
          button: !root.getElementById('play-big').hidden };`);
        if (!state.paused || state.current || !state.button) problems.push(`${poster.id} before play: ${JSON.stringify(state)}`);
        const refresh = refreshFrom(poster.at);
        const problem = compare(await posterPicture(page, poster.id), path.join(expected[i].shots, snapshotFile(refresh)),
          refresh, path.join(folder, `${poster.id}-poster.png`));
        if (problem) problems.push(`${poster.id}'s poster at ${poster.at / 1e9} s: ${problem}`);
      }
    });
  },
};

// The events a player sends, in order, as the page sees them.
const recordEvents = (page, id) => within(page, id, `window.events = [];
  for (const type of ['play', 'pause', 'seeked', 'timeupdate', 'ended', 'key', 'branch', 'differs', 'runchange']) {
    player.addEventListener(type, (event) => window.events.push({ type, detail: event.detail, time: player.currentTime }));
  }`);
const eventsSince = (page, count) => page.evaluate((n) => window.events.slice(n), count);
const eventCount = (page) => page.evaluate(() => window.events.length);

async function waitForEvent(page, type, from) {
  await page.waitForFunction(({ kind, n }) => window.events.slice(n).some((event) => event.type === kind),
    { kind: type, n: from }, kShortWait);
  return (await eventsSince(page, from)).find((event) => event.type === type);
}

const call = (page, id, script) => within(page, id, script);

// The API: play, pause, seek, the properties, and each event when it is due.
const apiCase = {
  name: 'the player\'s API: play, pause and seek, its properties, and every event',
  run: (browser, url) => withPage(browser, kLaptop, `${url}${kPlayers}`, async (page, problems) => {
    await page.evaluate(() => document.getElementById('one').scrollIntoView());
    await posterDrawn(page, 'one');
    await recordEvents(page, 'one');
    const expect = (what, ok, got) => { if (!ok) problems.push(`${what}: ${JSON.stringify(got)}`); };

    let from = await eventCount(page);
    await call(page, 'one', 'player.play();');
    await waitForEvent(page, 'play', from);
    await page.waitForFunction(() => document.getElementById('one').currentTime > 1, null, kShortWait);
    const updates = (await eventsSince(page, from)).filter((event) => event.type === 'timeupdate').length;
    expect('timeupdate while playing', updates >= 2, updates);

    from = await eventCount(page);
    await call(page, 'one', 'player.pause();');
    await waitForEvent(page, 'pause', from);
    const stood = await call(page, 'one', 'return player.currentTime;');
    await page.waitForTimeout(400);
    const still = await call(page, 'one', 'return { time: player.currentTime, paused: player.paused };');
    expect('paused, the time stands', still.paused && still.time === stood, { stood, ...still });
    // A seek made while paused shows its instant paused: no play between.
    from = await eventCount(page);
    await call(page, 'one', 'player.seek(3);');
    await waitForEvent(page, 'seeked', from);
    await page.waitForTimeout(200);
    const pausedSeek = { events: (await eventsSince(page, from)).map((event) => event.type),
      paused: await call(page, 'one', 'return player.paused;') };
    expect('seek(3) while paused', pausedSeek.paused && !pausedSeek.events.includes('play'), pausedSeek);
    from = await eventCount(page);
    await call(page, 'one', 'player.play();');
    await waitForEvent(page, 'play', from);

    from = await eventCount(page);
    await call(page, 'one', 'player.seek(5);');
    const seeked = await waitForEvent(page, 'seeked', from);
    expect('seek(5) shows 5 s', seeked.time >= 5 && seeked.time < 5.05, seeked);

    from = await eventCount(page);
    await page.focus('#one >> #canvas');
    await page.keyboard.press('x');
    const key = await waitForEvent(page, 'key', from);
    const run = await call(page, 'one', 'return { run: player.run, program: player.program, time: player.currentTime, duration: player.duration };');
    const keys = new URLSearchParams(run.run).get('keys');
    expect('the key event and the run\'s keys', keys !== null && Math.abs(Number(keys) - key.detail.time) < 1e-6, { key, run });
    expect('program and duration', run.program === 'memorial' && run.duration >= run.time, run);

    // Back before the key and a key again: the run branches there.
    from = await eventCount(page);
    await call(page, 'one', 'player.seek(2);');
    await waitForEvent(page, 'seeked', from);
    await page.keyboard.press('y');
    const branch = await waitForEvent(page, 'branch', from);
    expect('the branch after a seek back', branch.detail.time >= 2 && branch.detail.time < 3 &&
      /^a new run from \d+\.\d s$/.test(branch.detail.words), branch);

    // A run that ends: pause, then ended; play starts it again.
    from = await eventCount(page);
    await call(page, 'one', "player.run = '?program=memorial&args=/?&keys=1'; player.play();");
    await waitForEvent(page, 'ended', from);
    const order = (await eventsSince(page, from)).map((event) => event.type).filter((type) => ['play', 'pause', 'ended'].includes(type));
    // (The run it replaced paused first.)
    expect('play, pause, ended in order', order.slice(-3).join(' ') === 'play pause ended', order);
    const end = await call(page, 'one', 'return { ended: player.ended, paused: player.paused, time: player.currentTime, duration: player.duration };');
    expect('at the end', end.ended && end.paused && end.time >= 1 && end.duration === end.time, end);

    from = await eventCount(page);
    await call(page, 'one', "player.run = '?program=memorial&seed=5&keys=1&version=0.9.0&check=00000000'; player.play();");
    const differs = await waitForEvent(page, 'differs', from);
    expect('differs', differs.detail.words === 'this run was made by version 0.9.0; it differs here from 1 s on', differs);
  }),
};

// Both script players play at once, each with the key typed on it.
const twoAtOnceCase = {
  name: 'two players running at once, each with its own keys',
  run: (browser, url) => withPage(browser, kLaptop, `${url}${kPlayers}`, async (page, problems) => {
    await page.evaluate(() => document.getElementById('two').scrollIntoView());
    await posterDrawn(page, 'one');
    await posterDrawn(page, 'two');
    await page.evaluate(() => ['one', 'two'].forEach((id) => document.getElementById(id).play()));
    const times = () => page.evaluate(() => ['one', 'two'].map((id) => document.getElementById(id).currentTime));
    await page.waitForFunction(() => ['one', 'two'].every((id) => document.getElementById(id).currentTime > 1), null, kShortWait);
    await page.focus('#one >> #canvas');
    await page.keyboard.press('a');
    await page.waitForTimeout(600);
    await page.focus('#two >> #canvas');
    await page.keyboard.press('b');
    await page.waitForFunction(() => /keys=/.test(document.getElementById('two').run), null, kShortWait);
    const before = await times();
    await page.waitForTimeout(800);
    const after = await times();
    if (!after.every((time, i) => time > before[i] + 0.4)) problems.push(`the players' times went from ${before} to ${after}`);
    const keys = await page.evaluate(() => ['one', 'two'].map((id) => new URLSearchParams(document.getElementById(id).run).get('keys')));
    if (keys.some((text) => text === null || text.includes(',')) || keys[0] === keys[1]) {
      problems.push(`the players' keys: one keys=${keys[0]}, two keys=${keys[1]}`);
    }
  }),
};

// Each control, focused, keeps its keys: the run's keys stay none. After
// the run's end, Home on the timeline shows it again from 0 with the focus
// kept on the timeline, so the arrows after it stay the timeline's (a key
// would make a new run there).
const kControlKeys = [
  { control: 'play', keys: ['a', 'ArrowLeft', 'ArrowDown', 'Home', 'Escape', 'F2'] },
  { control: 'timeline', keys: ['ArrowRight', 'ArrowLeft', 'PageUp', 'Home', 'End', 'a', 'Enter', ' '] },
  { control: 'slower', keys: ['a', 'ArrowUp', 'Home', 'Escape'] },
  { control: 'faster', keys: ['a', 'ArrowDown', 'End', 'Escape'] },
  { control: 'key', keys: ['a', 'ArrowLeft', 'Home', 'Escape'] },
  { control: 'share', keys: ['a', 'ArrowRight', 'End', 'Escape'] },
  { control: 'fullscreen', keys: ['a', 'ArrowUp', 'Home'] },
];
const addressKeys = (page) => new URL(page.url()).searchParams.get('keys');

const keyboardCase = {
  name: 'the keyboard table: a key on any control never reaches the program, after the end too; the program\'s keys never act in the browser',
  run: (browser, url) => withPage(browser, kLaptop, `${url}?program=memorial&seed=5`, async (page, problems) => {
    await waitForRefresh(page, 30);
    for (const { control, keys } of kControlKeys) {
      for (const key of keys) {
        await page.focus(`#${control}`);
        await page.keyboard.press(key);
      }
      await page.waitForTimeout(150);
      if (addressKeys(page) !== null) {
        problems.push(`keys on ${control} reached the program: keys=${addressKeys(page)}`);
        break;
      }
    }
    await page.goto(`${url}?program=memorial&args=/?&keys=1,2`);
    await waitForEnd(page);
    await page.focus('#timeline');
    await page.keyboard.press('Home');
    await page.waitForFunction(() => window.pageRun.status === null, null, kShortWait);
    for (let i = 0; i < 50; ++i) await page.keyboard.press('ArrowRight');
    await page.waitForTimeout(300);
    const focused = await page.evaluate(() => document.querySelector('lantern-player').shadowRoot.activeElement?.id);
    if (focused !== 'timeline') problems.push(`after Home at the end the focus is on ${focused}`);
    // A key typed after the seek would have made a new run, said so.
    const said = await noticeNow(page);
    if (/new run/.test(said)) problems.push(`50 arrows after Home on the timeline made a new run: "${said}"`);
    // The program's keys on the picture do nothing in the browser (Space
    // would scroll the page, Backspace go back).
    await page.evaluate(() => {
      window.keptFromBrowser = [];
      window.addEventListener('keydown', (event) => window.keptFromBrowser.push([event.key, event.defaultPrevented]));
    });
    await page.focus('#canvas');
    for (const key of ['Space', 'Backspace', 'ArrowDown', 'a']) await page.keyboard.press(key);
    const kept = await page.evaluate(() => window.keptFromBrowser);
    const acted = kept.filter(([, prevented]) => !prevented).map(([key]) => key);
    if (kept.length !== 4 || acted.length > 0) problems.push(`keys on the picture that act in the browser: ${JSON.stringify(kept)}`);
  }),
};

// On a phone: the players fill the column, the picture its player, and
// the controls, shown by a tap, lie within the player.
const phoneCase = {
  name: 'the players on a phone: the picture filling its box, the controls within it',
  run: (browser, url) => withPage(browser, kPhone, `${url}${kPlayers}`, async (page, problems) => {
    await page.evaluate(() => document.getElementById('one').scrollIntoView());
    await posterDrawn(page, 'one');
    await page.tap('#one >> #play-big');
    await page.waitForFunction(() => document.getElementById('one').currentTime > 0.5, null, kShortWait);
    await page.tap('#one >> #screen');
    await page.waitForTimeout(300);
    const layout = await within(page, 'one', `const box = (element) => element.getBoundingClientRect().toJSON();
      const controls = [...root.querySelector('.controls').querySelectorAll('button, input')];
      return { player: box(player), canvas: box(root.getElementById('canvas')), column: box(player.parentElement),
        controls: controls.map((control) => ({ id: control.id, ...box(control) })),
        shown: getComputedStyle(root.querySelector('.controls')).opacity };`);
    const { player, canvas, column } = layout;
    if (Math.abs(player.width - column.width) > 1) problems.push(`the player is ${player.width} wide in a column of ${column.width}`);
    if (Math.abs(canvas.width - player.width) > 1 || Math.abs(canvas.height - player.height) > 1) {
      problems.push(`the picture is ${canvas.width}x${canvas.height} in a player of ${player.width}x${player.height}`);
    }
    if (layout.shown !== '1') problems.push(`after a tap the controls' opacity is ${layout.shown}`);
    for (const control of layout.controls) {
      if (control.left < player.left - 0.5 || control.right > player.right + 0.5 || control.bottom > player.bottom + 0.5) {
        problems.push(`${control.id} lies at ${control.left}..${control.right} of the player's ${player.left}..${player.right}`);
      }
    }
  }),
};

// Share on the served page after the run's end copies its address; the
// word goes once the address changes; opened from disk, the page copies
// the part that any copy of the page opens, and says so.
const shareCase = {
  name: 'Share after the end, its word gone when the address changes, and from disk the part any copy opens',
  async run(browser, url, native, { pageDir }) {
    const clipboard = { ...kLaptop, permissions: ['clipboard-read', 'clipboard-write'] };
    const copied = async (page) => {
      await page.waitForFunction(() => $p('shared').textContent !== '', null, kShortWait);
      const field = await page.evaluate(() => ($p('share-address').hidden ? null : $p('share-address').value));
      return { text: field ?? await page.evaluate(() => navigator.clipboard.readText()), said: await page.evaluate(() => $p('shared').textContent) };
    };
    const served = await withPage(browser, clipboard, `${url}?program=memorial&args=/?&keys=1,2`, async (page, problems) => {
      await waitForEnd(page);
      await clickControl(page, '#share');
      const { text } = await copied(page);
      if (text !== page.url()) problems.push(`after the end Share copied "${text}", the address is ${page.url()}`);
      await page.goto(`${url}?program=memorial&seed=5`);
      await waitForRefresh(page, 30);
      await clickControl(page, '#share');
      await copied(page);
      await page.focus('#canvas');
      await page.keyboard.press('a');
      await page.waitForFunction(() => $p('share-box').hidden, null, kShortWait)
        .catch(() => problems.push('the word of the copy stays after the address changed'));
    });
    const fromDisk = await withPage(browser, clipboard,
      `${pathToFileURL(path.join(pageDir, kOneFile)).href}?program=memorial&args=/?&keys=1,2`, async (page, problems) => {
        await waitForEnd(page);
        await clickControl(page, '#share');
        const { text, said } = await copied(page);
        const run = await page.evaluate(() => document.querySelector('lantern-player').run);
        if (text !== run || !text.startsWith('?program=memorial')) problems.push(`from disk Share copied "${text}", not ${run}`);
        if (!/any copy of the page opens/.test(said)) problems.push(`from disk Share says "${said}"`);
      });
    return [...served, ...fromDisk];
  },
};

// "Embed this run" gives the snippet of the run as it stands; put into a
// page of one's own, it shows that run's poster and plays it.
const embedCase = {
  name: 'Embed this run: the snippet of the run as it stands, which plays in a page of one\'s own',
  // (With no service worker of the page's, which would answer for the page of one's own.)
  run: (browser, url) => withPage(browser, { ...kLaptop, serviceWorkers: 'block' }, `${url}?program=memorial&seed=5`, async (page, problems) => {
    await waitForRefresh(page, 60);
    await page.focus('#canvas');
    await page.keyboard.press('a');
    await page.waitForFunction(() => new URL(location.href).searchParams.has('keys'), null, kShortWait);
    await page.click('#embed');
    const snippet = await page.inputValue('#embed-script');
    const run = await page.evaluate(() => document.querySelector('lantern-player').run);
    const element = /<lantern-player run="([^"]*)"><\/lantern-player>/.exec(snippet);
    if (!element || element[1].replace(/&amp;/g, '&') !== run) problems.push(`the snippet is ${snippet}, the run ${run}`);
    if (!/<iframe src="[^"]*lantern-player\.html\?program=memorial/.test(await page.inputValue('#embed-frame'))) {
      problems.push(`the frame's snippet is ${await page.inputValue('#embed-frame')}`);
    }
    await page.route(`${url}own.html`, (route) => route.fulfill({ contentType: 'text/html', body: `<!DOCTYPE html>${snippet}` }));
    await page.goto(`${url}own.html`);
    await posterDrawn(page, null);
    const own = await page.evaluate(() => document.querySelector('lantern-player').run);
    if (own !== element?.[1].replace(/&amp;/g, '&')) problems.push(`in a page of one's own the player's run is ${own}`);
  }),
};

// A key typed on the page lies on a refresh instant; an address with
// another check there is said to differ, as natively.
const checkCase = {
  name: 'a shared address whose typed key lies on a refresh instant: a wrong check is said',
  run: (browser, url) => withPage(browser, kLaptop, `${url}?program=memorial&seed=5`, async (page, problems) => {
    await waitForRefresh(page, 100);
    await page.focus('#canvas');
    await page.keyboard.press('a');
    await page.waitForFunction(() => new URL(location.href).searchParams.has('check'), null, kShortWait);
    const address = new URL(page.url());
    const key = address.searchParams.get('keys');
    address.searchParams.set('check', '00000000');
    await page.goto(address.href);
    await waitForRefresh(page, Math.ceil(Number(key) * 70) + 20);
    const said = await noticeNow(page);
    if (said !== `this run differs here from ${key} s on`) problems.push(`the player says "${said}"`);
  }),
};

// The frame in one file plays from disk, in a page of one's own there.
const diskFrameCase = {
  name: 'the player\'s frame in one file, in a page of one\'s own opened from disk: its poster, then it plays',
  async run(browser, url, native, { pageDir }) {
    const folder = path.join(native.workDir, 'disk-frame');
    fs.mkdirSync(folder, { recursive: true });
    fs.copyFileSync(path.join(pageDir, kOneFileFrame), path.join(folder, kOneFileFrame));
    fs.writeFileSync(path.join(folder, 'own.html'), '<!DOCTYPE html><title>own</title>' +
      `<iframe src="${kOneFileFrame}?program=memorial&amp;seed=5&amp;poster=2" style="width:480px;height:360px"></iframe>`);
    return withPage(browser, kLaptop, pathToFileURL(path.join(folder, 'own.html')).href, async (page, problems) => {
      const frame = await (await page.waitForSelector('iframe')).contentFrame();
      await posterDrawn(frame, null);
      await frame.click('#play-big');
      await frame.waitForFunction(() => document.querySelector('lantern-player').currentTime > 1, null, kShortWait)
        .catch(() => problems.push('the frame from disk does not play'));
    });
  },
};

export const embedCases = [postersCase, apiCase, twoAtOnceCase, keyboardCase, phoneCase, shareCase, embedCase,
  checkCase, diskFrameCase];
