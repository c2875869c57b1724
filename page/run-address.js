// The run's address form as the player reads and writes it: the seam
// between the player and the rule of the run's form. Every reading of an
// address's times and every address written goes through here, so that
// handing the rule to the module's own reader and writer is an edit of
// this file alone.
//
// The address names the run: program=memorial|landscape, args=... its
// command line (args=/? for memorial's credits), seed=N, speed=P at the
// start, keys=T,T,... the instants of its keystrokes and speeds=T:P,... its
// speed changes (emulated seconds), mapseed=N when landscape's map is
// `mkland --seed=N`, map= the CRC-32 of the map flown, version= the
// program's, check= the machine's checksum just after the last key,
// timeout=T.

// Emulated ns as seconds the way the host writes them: "12", "3.141592653".
export function secondsText(ns) {
  const whole = Math.floor(ns / 1e9);
  const fraction = String(ns % 1e9).padStart(9, '0').replace(/0+$/, '');
  return fraction === '' ? String(whole) : `${whole}.${fraction}`;
}

// Decimal seconds as emulated ns, rounded to the nearest as the host
// options read them; null for anything else (or a time past what a
// Number holds exactly, some 104 days).
export function parseSeconds(text) {
  const match = /^(\d+)(?:\.(\d+))?$/.exec(text);
  if (!match) return null;
  const fraction = match[2] ?? '';
  let ns = BigInt(match[1]) * 1000000000n + BigInt(fraction.slice(0, 9).padEnd(9, '0'));
  if (fraction.length > 9 && fraction[9] >= '5') ns += 1n;
  return ns <= BigInt(Number.MAX_SAFE_INTEGER) ? Number(ns) : null;
}

// "T,T,..." as ns; null when a piece is no time.
export function parseTimes(text) {
  const times = text.split(',').map(parseSeconds);
  return times.includes(null) ? null : times;
}

// "T:P,T:P,..." as [ns, percent] pairs in time order; null when a piece is
// no speed change (a percent from 1 to 100000, as --speed takes).
export function parseSpeedChanges(text) {
  const changes = text.split(',').map((piece) => {
    const match = /^([\d.]+):(\d{1,6})$/.exec(piece);
    const time = match && parseSeconds(match[1]);
    const percent = match && Number(match[2]);
    return time !== null && percent >= 1 && percent <= 100000 ? [time, percent] : null;
  });
  return changes.includes(null) ? null : changes.sort((a, b) => a[0] - b[0]);
}

export const hex8 = (number) => (number >>> 0).toString(16).padStart(8, '0');

// The run an address's query names, when it names one with events to
// replay or facts to check: its keys as given and as ns, its speed
// changes, its version, map and checksum, and the instant of its last
// event. `tell` says what of it cannot be replayed.
export function sharedRun(query, tell) {
  const keysText = query.get('keys');
  const keys = keysText ? parseTimes(keysText) : [];
  const speedsText = query.get('speeds');
  let speeds = speedsText ? parseSpeedChanges(speedsText) : [];
  if (speeds === null) {
    tell(`speeds=${speedsText} is no list of speed changes (T:P,T:P,... in seconds and percent), ` +
      'so the run replays none.');
    speeds = [];
  }
  const last = Math.max(0, ...(keys ?? []), ...speeds.map(([time]) => time));
  return {
    keysText, keys: keys ?? [], speeds, speedsText: speeds.length > 0 ? speedsText : null, last,
    version: query.get('version'), map: query.get('map'), check: query.get('check'),
  };
}

// The query of the run so far, in the order of the run's form: `record`
// the run, `version` the programs', `mapSeed` the seed of landscape's map
// when mkland made it from one, `timeout` the run's time-out as given.
export function runQuery(record, version, mapSeed, timeout) {
  const shared = record.shared;
  const keys = shared ? shared.keysText : record.keysText;
  const parts = [`program=${record.program}`];
  if (record.args.length > 0) parts.push(`args=${encodeURIComponent(record.args.join(' '))}`);
  parts.push(`seed=${record.seed}`, `speed=${record.startSpeed}`);
  if (keys) parts.push(`keys=${keys}`);
  const speeds = shared ? shared.speedsText : record.speedsText;
  if (speeds) parts.push(`speeds=${speeds}`);
  if (record.program === 'landscape') {
    if (mapSeed !== null) parts.push(`mapseed=${mapSeed}`);
    parts.push(`map=${record.mapChecksum}`);
  }
  parts.push(`version=${shared && shared.version ? shared.version : version}`);
  const check = shared ? shared.check : record.checksum !== null && hex8(record.checksum);
  if (keys && check) parts.push(`check=${check}`);
  if (timeout !== null) parts.push(`timeout=${timeout}`);
  return `?${parts.join('&')}`;
}

// The events of `record` before emulated instant `ns`, with which a fresh
// instance makes a run that has ended again up to there: its keys as the
// address gives them and its speed changes as [ns, percent] pairs.
export function eventsBefore(record, ns) {
  const keys = record.keyTimes.filter((time) => time < ns);
  const speeds = (record.speedsText ? parseSpeedChanges(record.speedsText) : [])
    .filter(([time]) => time < ns);
  return { keysText: keys.map(secondsText).join(','), speeds };
}
