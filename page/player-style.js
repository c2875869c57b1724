// The player's style, kept inside its shadow root: a 4:3 box that sizes to
// its container, the picture filling it (the largest 4:3 box of the
// screen in full screen), the controls over the picture's foot as video
// players have them, hidden while it plays unless a pointer moves over it
// or a control has focus.
export const playerStyle = `
:host {
  display: block;
  position: relative;
  aspect-ratio: 4 / 3;
  max-width: 100%;
  background: #000;
  color: #e8e8e8;
  font: 14px/1.3 system-ui, sans-serif;
  contain: layout paint;
}
:host([hidden]) { display: none; }
[hidden] { display: none !important; }
.box { position: absolute; inset: 0; container-type: size; display: grid; place-items: center;
  background: #000; overflow: hidden; }
.tube { position: relative; container-type: size; width: min(100cqw, 100cqh * 4 / 3); aspect-ratio: 4 / 3; }
/* The canvas holds the picture enlarged by a whole factor with nearest
   pixels (screen.js); the browser shrinks it smoothly into the tube. */
canvas { display: block; width: 100%; height: 100%; outline: none; }
canvas:focus-visible { outline: 2px solid #55ffff; outline-offset: -2px; }
/* 80 columns and 25 rows of transparent text over the picture's cells;
   --advance is the font's width per em, measured by screen.js. */
.screen-text { position: absolute; inset: 0; margin: 0; overflow: hidden; white-space: pre;
  color: transparent; font-family: ui-monospace, monospace;
  font-size: calc(100cqw / 80 / var(--advance, 0.6)); line-height: calc(100cqh / 25); }
.screen-text::selection { background: rgb(85 255 255 / 0.4); color: transparent; }
.unseen { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%); }
button { font: inherit; color: inherit; background: transparent; border: 0; border-radius: 0.3rem;
  min-width: 2.2rem; min-height: 2.2rem; padding: 0 0.4rem; cursor: pointer; }
button:hover:not(:disabled), button:focus-visible { background: rgb(255 255 255 / 0.15); }
button:focus-visible, input:focus-visible { outline: 2px solid #55ffff; outline-offset: 1px; }
button:disabled { opacity: 0.45; cursor: default; }
svg { width: 1.4rem; height: 1.4rem; fill: currentColor; vertical-align: middle; }
.play-big svg { width: 55%; height: 55%; }
.play-big { position: absolute; inset: 0; margin: auto; width: min(22cqw, 6rem); height: min(22cqw, 6rem);
  border-radius: 50%; background: rgb(0 0 0 / 0.65); border: 2px solid rgb(255 255 255 / 0.85);
  display: grid; place-items: center; }
.play-big:hover, .play-big:focus-visible { background: rgb(20 60 60 / 0.85); }
.controls { position: absolute; left: 0; right: 0; bottom: 0; display: flex; align-items: center;
  gap: 0.15rem; padding: 1.2rem 0.4rem 0.25rem; transition: opacity 0.2s;
  background: linear-gradient(rgb(0 0 0 / 0), rgb(0 0 0 / 0.8)); }
.box.playing:not(.active) .controls:not(:focus-within) { opacity: 0; pointer-events: none; }
.box.playing:not(.active):not(:focus-within) { cursor: none; }
.track { position: relative; flex: 1 1 4rem; min-width: 3rem; display: flex; align-items: center; }
.track input { width: 100%; margin: 0; position: relative; z-index: 1; background: transparent;
  accent-color: #55ffff; }
/* A thumb is about 16 px wide: its centre spans the track less 8 px each side. */
.marks { position: absolute; inset: 0.2rem 8px; pointer-events: none; }
.marks span { position: absolute; top: 0; bottom: 0; width: 2px; margin-left: -1px;
  background: #55ffff; opacity: 0.8; }
output { font-variant-numeric: tabular-nums; white-space: nowrap; padding: 0 0.2rem; }
.speed { display: inline-flex; align-items: center; }
.speed button { min-width: 1.6rem; padding: 0; }
@container (max-width: 420px) { .time-total { display: none; } }
.notice { position: absolute; top: 0; left: 0; right: 0; margin: 0; padding: 0.35rem 2.4rem 0.35rem 0.6rem;
  background: rgb(70 10 10 / 0.88); color: #fff; white-space: pre-line; }
.notice button { position: absolute; top: 0; right: 0; }
.share { position: absolute; left: 0.5rem; right: 0.5rem; bottom: 3.2rem; display: flex; flex-wrap: wrap;
  gap: 0.3rem; padding: 0.35rem 0.5rem; background: rgb(0 0 0 / 0.85); border-radius: 0.3rem; }
.share input { flex: 1 1 100%; font: inherit; }
`;
