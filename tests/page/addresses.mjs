// The table of addresses (tests/host/run/addresses.txt) in the page: each
// address opened is taken or refused with the table's words, as the native
// program takes or refuses it; the page says what the table says of it,
// once; its run ends with the native run's status, and the page's address
// of the run so far holds what the table says and the same checksum at the
// last key as the native run's. A run over a map of its own finds that map
// kept by the browser, picked first.
import fs from 'node:fs';
import path from 'node:path';

import { kLaptop, noticeNow, waitForEnd, whenLoaded, withPage } from './browser.mjs';

const kShortWait = { timeout: 30000, polling: 50 };

function readTable(file) {
  return fs.readFileSync(file, 'utf8').split('\n').filter((line) => line !== '' && !line.startsWith('#'))
    .map((line) => {
      const [name, map, address, status, said, written] = line.split(' | ');
      return { name, map, address, status: Number(status), said: said === '-' ? null : said,
        written: written === '-' ? null : written };
    });
}

// The table's maps: 1000 or 65536 bytes of ((i * 7) >> 3) & 255.
function mapOf(kind, native) {
  if (kind === 'mkland') return native.mkland([]);
  if (kind === '-') return null;
  return Buffer.from(Array.from({ length: kind === 'short' ? 1000 : 65536 }, (_, i) => ((i * 7) >> 3) & 255));
}

const checkOf = (address) => (address ? new URLSearchParams(address.slice(address.indexOf('?'))).get('check') : null);

function addressCase(row, index) {
  return {
    name: `the table of addresses: ${row.name}`,
    async run(browser, url, native) {
      const program = /program=landscape/.test(row.address) ? 'landscape' : 'memorial';
      const map = await mapOf(row.map, native);
      const expected = await native.replay(program, row.address, path.join(native.workDir, `address-${index}`), map);
      const problems = await withPage(browser, kLaptop, null, async (page, found) => {
        if (row.map === 'short' || row.map === 'long') {
          await page.goto(url);
          await whenLoaded(page);
          await page.setInputFiles('#map-file', { name: 'LANDSCAP.DTA', mimeType: 'application/octet-stream', buffer: map });
          await page.waitForFunction(() => /keeps it/.test($p('map-status').textContent), null, kShortWait);
        }
        await page.goto(`${url}${row.address}`);
        await whenLoaded(page);
        const status = await page.textContent('#status');
        if (row.status === 2) {
          if (!status.includes(`names no run here: ${row.said}`)) found.push(`the page says "${status}"`);
          return;
        }
        const run = await waitForEnd(page, 60000);
        if (run.status !== row.status) found.push(`the page's run ended with ${JSON.stringify(run)}, not ${row.status}`);
        const notice = await noticeNow(page);
        const told = notice === '' ? [] : notice.split('\n');
        const wanted = row.said === null ? [] : [row.said];
        if (JSON.stringify(told) !== JSON.stringify(wanted)) found.push(`the page says ${JSON.stringify(told)}`);
        const written = new URL(page.url()).search;
        if (row.written !== null && !written.includes(row.written)) found.push(`the page's address ${written} holds no ${row.written}`);
        if (checkOf(written) !== checkOf(expected.written)) {
          found.push(`the page's address checks ${checkOf(written)}, the native run's ${checkOf(expected.written)}`);
        }
      });
      // The native run as the table says, and as the page takes it.
      const nativeSaid = expected.said.map((line) => line.replace(`${program}: `, ''));
      if (expected.status !== row.status) problems.push(`the native run ended with ${expected.status}`);
      if (JSON.stringify(nativeSaid) !== JSON.stringify(row.said === null ? [] : [row.said])) {
        problems.push(`the native run says ${JSON.stringify(nativeSaid)}`);
      }
      return problems;
    },
  };
}

export const addressCases = (tableFile) => readTable(tableFile).map(addressCase);
