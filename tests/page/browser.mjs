// The page in headless Chromium: the chromium on PATH through
// playwright-core, a browser context of its own for every case (cases run
// side by side), the page's own server, and waits on the page's record of
// the run (pageRun).
import { spawn, spawnSync } from 'node:child_process';

import { chromium } from 'playwright-core';

// The page's own server (page/serve.py, which sends gzipped copies) for the
// folder `pageDir` on a free port of 127.0.0.1.
export function serve(serverScript, pageDir) {
  const server = spawn('python3', ['-u', serverScript, pageDir, '127.0.0.1', '0'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.on('exit', (status) => reject(new Error(`${serverScript} ended with ${status}`)));
    server.stdout.on('data', (text) => {
      const address = /Open (http:\/\/\S+\/)/.exec(String(text));
      if (address) resolve({ server, url: address[1] });
    });
  });
}

export function launch() {
  const executablePath = spawnSync('sh', ['-c', 'command -v chromium']).stdout.toString().trim();
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run'];
  if (process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath, headless: true, args });
}

// A laptop's page, and a phone's: touch, no keyboard, three device pixels
// to a CSS pixel.
export const kLaptop = { viewport: { width: 1366, height: 768 } };
export const kPhone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// Opens `address` (unless null) in a fresh context with `options` and
// calls use(page, problems); resolves to the problems found, the page's
// errors among them.
export async function withPage(browser, options, address, use) {
  const context = await browser.newContext(options);
  // $p(id): the element of the page, or of its first player's shadow root.
  await context.addInitScript(() => {
    window.$p = (id) => document.getElementById(id) ??
      document.querySelector('lantern-player')?.shadowRoot?.getElementById(id) ?? null;
  });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  try {
    if (address !== null) await page.goto(address);
    await use(page, problems);
  } catch (error) {
    problems.push(String(error.message ?? error).split('\n')[0]);
  } finally {
    await context.close();
  }
  return problems;
}

// What the player's notice on the picture says ('' while it says nothing).
export const noticeNow = (page) => page.evaluate(() => {
  const notice = $p('notice');
  return notice.hidden ? '' : notice.firstChild.textContent;
});

// Clicks one of the player's controls as a person does: the pointer over
// the picture first, which shows the controls while the run plays.
export async function clickControl(page, selector) {
  await page.hover('#screen');
  await page.click(selector);
}

export const whenLoaded = (page) => page.waitForSelector('#run-landscape:not([disabled])');

// The longest wait for a run on the page: a run that a fault makes wait
// fails within a minute.
const kLongestWait = 60000;

// Waits for refresh `refresh` of the run, or for its end if that comes first.
export const waitForRefresh = (page, refresh) => page.waitForFunction((n) => window.pageRun &&
  (window.pageRun.refreshes >= n || window.pageRun.status !== null || window.pageRun.problem !== null),
  refresh, { timeout: kLongestWait, polling: 50 });

// Waits for the run's end; resolves to {status, problem}.
export async function waitForEnd(page, timeout = kLongestWait) {
  await page.waitForFunction(() => window.pageRun && (window.pageRun.status !== null ||
    window.pageRun.problem !== null), null, { timeout, polling: 100 });
  return page.evaluate(() => ({ status: window.pageRun.status, problem: window.pageRun.problem }));
}

// A kept picture of the run ('fN' or 'exit') as {width, height, rgba}.
export const keptPicture = (page, name) => page.evaluate((which) => window.pageRun.picture(which), name);

// The most the page may read of a picked file before it knows it needs
// more: the start it reads to tell the file's kind, which holds a PNG's
// header and the 64000 bytes of a map.
export const kMostRead = 65536;

// Counts the bytes the page reads of the files picked from now on, in
// window.bytesRead: what it takes as bytes, and what it hands the browser
// to decode.
export const countReads = (page) => page.evaluate(() => {
  window.bytesRead = 0;
  const { arrayBuffer } = Blob.prototype;
  Blob.prototype.arrayBuffer = function counted() {
    window.bytesRead += this.size;
    return arrayBuffer.call(this);
  };
  const decode = window.createImageBitmap;
  window.createImageBitmap = (source, ...rest) => {
    if (source instanceof Blob) window.bytesRead += source.size;
    return decode(source, ...rest);
  };
});

// The map of the run on the page (landscape's LANDSCAP.DTA).
export async function mapFlown(page) {
  const made = await page.evaluate(() => {
    let text = '';
    for (const byte of window.pageRun.map) text += String.fromCharCode(byte);
    return btoa(text);
  });
  return Buffer.from(made, 'base64');
}
