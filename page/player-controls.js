// The player's controls on its picture, as video players have them: the
// markup of its shadow root, what the controls show of the run, and what
// they do. Keys reach the program only from the focused picture; a
// control keeps its own.
import { playerStyle } from './player-style.js';

// The keys without a character that the programs take (browser.cpp names
// them). Tab is not among them: it moves between the controls.
const namedKeys = new Set([
  'Escape', 'Enter', 'Backspace', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
  'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete',
  'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12',
]);
// Keys that still do their work in the browser: reload, full screen, tools.
const browserKeys = new Set(['F5', 'F11', 'F12']);
// The host keys the desktop's Ctrl+key gives, as in the window.
const ctrlHostKeys = {
  F11: 'Slower', F12: 'Faster', ArrowLeft: 'SeekBack', ArrowRight: 'SeekAhead', Home: 'SeekStart',
};
// How long the controls stay after the pointer last moved (ms).
const kControlsStayMs = 2500;

// The controls' pictures, as SVG paths in a 24x24 box.
const icons = {
  play: 'M8 5v14l11-7z',
  pause: 'M6 5h4v14H6zm8 0h4v14h-4z',
  key: 'M2 6h20v12H2zm2 2v8h16V8zm1 1h2v2H5zm4 0h2v2H9zm4 0h2v2h-2zm4 0h2v2h-2zM7 13h10v2H7z',
  share: 'M14 4l7 7-7 7v-4.1c-5 0-8.5 1.6-11 5.1 1-5 4-9.9 11-10.9z',
  fullscreen: 'M3 3h7v2H5v5H3zm11 0h7v7h-2V5h-5zM3 14h2v5h5v2H3zm16 0h2v7h-7v-2h5z',
};
const icon = (name) => `<svg viewBox="0 0 24 24" aria-hidden="true"><path d="${icons[name]}"/></svg>`;

const shownSeconds = (ns) => `${(ns / 1e9).toFixed(1)} s`;

const template = document.createElement('template');
template.innerHTML = `<style>${playerStyle}</style>
<div class="box" part="box">
  <div id="screen" class="tube">
    <canvas id="canvas" tabindex="0" role="img"
            aria-label="The PC's screen; it takes the keys you type"></canvas>
    <pre id="screen-text" class="screen-text" role="region" aria-label="Text on the PC's screen"></pre>
  </div>
  <button type="button" id="play-big" class="play-big" aria-label="Play">${icon('play')}</button>
  <div id="said" class="unseen" aria-live="polite"></div>
  <div id="share-box" class="share" hidden>
    <output id="shared" aria-live="polite"></output>
    <input type="text" id="share-address" readonly hidden aria-label="The address of this run">
  </div>
  <p id="notice" class="notice" role="alert" hidden><span></span><button type="button"
     id="notice-close" aria-label="Close this notice">✕</button></p>
  <div class="controls" role="toolbar" aria-label="The run">
    <button type="button" id="play" aria-label="Play" aria-keyshortcuts="Pause">${icon('play')}</button>
    <div class="track">
      <input type="range" id="timeline" min="0" max="0" step="0.1" value="0"
             aria-label="Time in the run, in emulated seconds" aria-valuetext="0.0 s of 0.0 s">
      <div id="key-marks" class="marks" aria-hidden="true"></div>
    </div>
    <output id="time" aria-hidden="true">0.0 s<span class="time-total"></span></output>
    <span class="speed">
      <button type="button" id="slower" aria-label="Slower" aria-keyshortcuts="Control+F11">−</button>
      <output id="speed" aria-live="polite" aria-label="Speed">100%</output>
      <button type="button" id="faster" aria-label="Faster" aria-keyshortcuts="Control+F12">+</button>
    </span>
    <button type="button" id="key" aria-label="Press a key">${icon('key')}</button>
    <button type="button" id="share" aria-label="Share this run">${icon('share')}</button>
    <button type="button" id="fullscreen" aria-label="Full screen">${icon('fullscreen')}</button>
  </div>
</div>`;

export class Controls {
  // `player` the element, whose run the controls show and steer.
  constructor(player) {
    this.player = player;
    // Focus given to the player goes to its picture, the first of its
    // controls, which takes the keys.
    const root = player.attachShadow({ mode: 'open', delegatesFocus: true });
    root.append(template.content.cloneNode(true));
    this.$ = (id) => root.getElementById(id);
    this.box = root.querySelector('.box');
    this.timelineShownAt = 0;
    this.wire();
  }

  // The controls as the run stands: what can be pressed, play or pause,
  // the speed and the timeline.
  show() {
    const run = this.player.current ?? this.player.finished;
    const playing = this.player.isPlaying();
    this.box.classList.toggle('playing', playing);
    const play = this.$('play');
    play.querySelector('path').setAttribute('d', icons[playing ? 'pause' : 'play']);
    play.setAttribute('aria-label', playing ? 'Pause' : 'Play');
    this.$('play-big').hidden = Boolean(run) || !this.player.named;
    for (const id of ['play', 'timeline', 'share']) this.$(id).disabled = !this.player.loaded || !this.player.named;
    for (const id of ['slower', 'faster', 'key']) this.$(id).disabled = !this.player.current;
    this.$('speed').textContent = `${this.player.current ? this.player.current.speed : 100}%`;
    this.showTimeline(true);
  }

  showTimeline(now = false) {
    this.timelineShownAt = performance.now();
    const timeline = this.$('timeline');
    const max = this.player.extent();
    const at = this.player.shownRun() ? this.player.shownRun().time : (this.player.startAt ?? 0);
    if (!timeline.matches(':active') || now) timeline.value = String(at / 1e9);
    if (Number(timeline.max) !== max / 1e9) {
      timeline.max = String(max / 1e9);
      this.showMarks();
    }
    const said = `${shownSeconds(at)} of ${shownSeconds(max)}`;
    timeline.setAttribute('aria-valuetext', said);
    this.$('time').firstChild.textContent = shownSeconds(at);
    this.$('time').lastChild.textContent = ` / ${shownSeconds(max)}`;
  }

  showMarks() {
    const run = this.player.current ?? this.player.finished;
    const keys = run ? run.keyTimes : (this.player.named?.keys ?? []);
    const max = Number(this.$('timeline').max);
    this.$('key-marks').replaceChildren(...keys.map((time) => {
      const mark = document.createElement('span');
      mark.style.left = `${max > 0 ? Math.min(100, (time / 1e9 / max) * 100) : 0}%`;
      return mark;
    }));
  }

  wire() {
    const $ = this.$;
    $('play-big').addEventListener('click', () => {
      this.player.play();
      $('canvas').focus();
    });
    $('play').addEventListener('click', () => (this.player.isPlaying() ? this.player.pause() : this.player.play()));
    $('timeline').addEventListener('input', (event) =>
      this.player.seekTo(Math.round(Number($('timeline').value) * 1e9), event.timeStamp));
    $('slower').addEventListener('click', () => this.player.current?.type('Slower'));
    $('faster').addEventListener('click', () => this.player.current?.type('Faster'));
    $('key').addEventListener('click', () => this.player.current?.type(' '));
    $('share').addEventListener('click', () => this.share());
    $('fullscreen').addEventListener('click', () => this.toggleFullScreen());
    $('notice-close').addEventListener('click', () => { $('notice').hidden = true; });
    $('canvas').addEventListener('keydown', (event) => this.pictureKey(event));
    // The controls show while a pointer moves over the player, and a tap
    // on the picture shows them (or hides them again).
    this.box.addEventListener('pointermove', (event) => {
      if (event.pointerType !== 'touch') this.activate();
    });
    this.box.addEventListener('pointerleave', (event) => {
      if (event.pointerType !== 'touch') this.box.classList.remove('active');
    });
    // The picture takes the keys once pressed or tapped (the text over it
    // takes the pointer, to be selected).
    $('screen').addEventListener('pointerdown', (event) => {
      $('canvas').focus({ preventScroll: true });
      if (event.pointerType !== 'touch') return;
      if (this.box.classList.contains('active')) this.box.classList.remove('active');
      else this.activate();
    });
  }

  activate() {
    this.box.classList.add('active');
    clearTimeout(this.idleTimer);
    this.idleTimer = setTimeout(() => this.box.classList.remove('active'), kControlsStayMs);
  }

  // A key on the focused picture: the host's keys, else a key for the
  // program; before play, Enter or Space plays. Keys on a control stay
  // that control's.
  pictureKey(event) {
    const ctrlOnly = event.ctrlKey && !event.altKey && !event.metaKey;
    const hostKey = event.key === 'Pause' ? 'Pause'
      : (ctrlOnly && Object.hasOwn(ctrlHostKeys, event.key) ? ctrlHostKeys[event.key] : null);
    const run = this.player.current;
    if (!run) {
      if (event.key !== 'Enter' && event.key !== ' ') return;
      this.player.play();
      event.preventDefault();
      return;
    }
    if (hostKey) {
      run.type(hostKey, event.timeStamp);
      event.preventDefault();
      return;
    }
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    const key = event.key;
    const typed = key.length === 1 && key.charCodeAt(0) < 128;
    if (!typed && !namedKeys.has(key)) return;
    run.type(key);
    if (!browserKeys.has(key)) event.preventDefault();
  }

  toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (this.box.requestFullscreen) this.box.requestFullscreen().catch(() => {});
  }

  // The address to share: beside the player's page, where the page opens
  // it; opened from disk, only the part that any copy of the page opens.
  shareAddress() {
    const query = this.player.run;
    if (location.protocol === 'file:') return { address: query, fromDisk: true };
    return { address: new URL(query, new URL('./', import.meta.url)).href, fromDisk: false };
  }

  // Copies the address of the run so far; where the browser does not let
  // the player copy, shows it selected in a field to copy by hand.
  async share() {
    const { address, fromDisk } = this.shareAddress();
    const field = this.$('share-address');
    const said = this.$('shared');
    this.$('share-box').hidden = false;
    const what = fromDisk ? 'the part of this run\'s address that any copy of the page opens (opened ' +
      'from disk, the page\'s own address is only this computer\'s)' : 'the address of this run';
    try {
      await navigator.clipboard.writeText(address);
      field.hidden = true;
      said.textContent = `Copied ${what}.`;
    } catch {
      field.hidden = false;
      field.value = address;
      field.select();
      said.textContent = `Copy ${what} from the field.`;
    }
  }
}
