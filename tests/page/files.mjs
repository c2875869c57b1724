// The page as files: served gzipped to a browser that takes it, plain to
// one that does not; after a first visit, installable and playing offline
// with the server gone, never asking another origin; opened from disk, the
// served page says how to serve it (the page in one file plays from disk:
// e2e.mjs runs it). Each case is {name, run(browser, url, native, files)}
// resolving to its problems; `files` holds pageDir (the built page) and
// serverScript (page/serve.py).
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { kLaptop, serve, waitForEnd, whenLoaded, withPage } from './browser.mjs';

// The page in one file, beside index.html.
export const kOneFile = 'memorial-landscape.html';

const kShortWait = { timeout: 15000, polling: 50 };

// The page's files that compress, as the page loads them.
const kCompressed = ['/', '/style.css', '/page.js', '/lantern-player.js', '/module.js', '/player-run.js',
  '/player-controls.js', '/player-style.js', '/screen.js', '/maps.js', '/loaders.js', '/loaders.wasm'];

// `address` fetched without Accept-Encoding: {encoding, body}.
const plainGet = (address) => new Promise((resolve, reject) => {
  http.get(address, (response) => {
    const chunks = [];
    response.on('data', (chunk) => chunks.push(chunk));
    response.on('end', () => resolve({
      encoding: response.headers['content-encoding'], body: Buffer.concat(chunks),
    }));
  }).on('error', reject);
});

const compressedCase = {
  name: 'the served page: gzipped to a browser that takes it, plain to one that does not',
  run: (browser, url, native, { pageDir }) => withPage(browser, kLaptop, null, async (page, problems) => {
    const encodings = new Map();
    page.on('response', (response) => {
      encodings.set(new URL(response.url()).pathname, response.headers()['content-encoding']);
    });
    await page.goto(url);
    await whenLoaded(page);
    for (const file of kCompressed) {
      if (encodings.get(file) !== 'gzip') problems.push(`${file}: Content-Encoding ${encodings.get(file)}`);
    }
    const plain = await plainGet(`${url}loaders.wasm`);
    if (plain.encoding !== undefined || !plain.body.equals(fs.readFileSync(path.join(pageDir, 'loaders.wasm')))) {
      problems.push(`loaders.wasm without Accept-Encoding: ${plain.encoding ?? 'plain'}, ${plain.body.length} bytes`);
    }
  }),
};

// What keeps an app from being installed, but for the test's own context
// being incognito, where nothing installs.
async function installability(page) {
  const session = await page.context().newCDPSession(page);
  const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
  return installabilityErrors.map((error) => error.errorId).filter((id) => id !== 'in-incognito');
}

// The first visit installs the service worker; then, with the server gone
// and the browser offline, a reload loads the page and the credits play to
// their end, and the player's frame shows its poster. No request ever goes
// to another origin.
const offlineCase = {
  name: 'after a first visit: installable, and with the server gone it loads and plays offline',
  async run(browser, url, native, { pageDir, serverScript }) {
    const { server, url: ownUrl } = await serve(serverScript, pageDir);
    const origin = new URL(ownUrl).origin;
    try {
      return await withPage(browser, kLaptop, null, async (page, problems) => {
        page.context().on('request', (request) => {
          if (new URL(request.url()).origin !== origin) problems.push(`a request for ${request.url()}`);
        });
        await page.goto(`${ownUrl}?program=memorial&args=/?&keys=1`);
        const kept = await page.evaluate((ms) => Promise.race([navigator.serviceWorker.ready.then(() => true),
          new Promise((resolve) => { setTimeout(() => resolve(false), ms); })]), kShortWait.timeout);
        if (!kept) problems.push('no service worker came to keep the page');
        const errors = await installability(page);
        if (errors.length > 0) problems.push(`not installable: ${errors.join(', ')}`);
        await waitForEnd(page, kShortWait.timeout);
        server.kill();
        await page.context().setOffline(true);
        await page.reload();
        const run = await waitForEnd(page, kShortWait.timeout);
        if (run.status !== 0) problems.push(`offline, the credits ended with ${JSON.stringify(run)}`);
        if (!/^memorial \/\? ended/.test(await page.textContent('#status'))) {
          problems.push(`offline, the page says "${await page.textContent('#status')}"`);
        }
        // The player's frame, which the page's service worker keeps too.
        await page.goto(`${ownUrl}lantern-player.html?program=memorial&seed=5&poster=2`);
        await page.waitForFunction(() => document.querySelector('lantern-player').posterRun?.status === 0,
          null, kShortWait).catch(() => problems.push('offline, the player\'s frame shows no poster'));
      });
    } finally {
      server.kill();
    }
  },
};

const fromDiskCase = {
  name: 'the served page opened from disk says how to serve it, where the page in one file is, and its chooser greyed',
  run: (browser, url, native, { pageDir }) => withPage(browser, kLaptop,
    pathToFileURL(path.join(pageDir, 'index.html')).href, async (page, problems) => {
      const message = page.locator('#from-disk');
      await message.waitFor({ state: 'visible', timeout: kShortWait.timeout });
      if (!/\.\/play web/.test(await message.textContent())) problems.push(`it says "${await message.textContent()}"`);
      const link = await message.locator('a').getAttribute('href');
      if (!fs.existsSync(path.join(pageDir, link))) problems.push(`its link ${link} leads nowhere`);
      if (await page.locator('#status').isVisible()) problems.push('"Loading…" is still shown');
      // The chooser's buttons, which cannot play here, look it.
      const choices = await page.$$eval('#chooser button', (buttons) => buttons.map((button) => {
        const style = getComputedStyle(button);
        return { disabled: button.disabled, opacity: Number(style.opacity), cursor: style.cursor };
      }));
      for (const [i, choice] of choices.entries()) {
        if (!choice.disabled || choice.opacity > 0.7 || choice.cursor === 'pointer') {
          problems.push(`the chooser's button ${i + 1} looks active: ${JSON.stringify(choice)}`);
        }
      }
    }),
};

export const fileCases = [offlineCase, compressedCase, fromDiskCase];
