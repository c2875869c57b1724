// The PC's screen on the page. The picture is drawn at its own size into a
// canvas of its own (the pictures a test compares with native snapshots),
// then enlarged by a whole factor with nearest pixels into the page's
// canvas, which the browser shrinks smoothly into its 4:3 box: the
// window's way of scaling, so that every stroke keeps one width. The text
// screen's characters lie as transparent text over their cells.

// The page's canvas box in device pixels, from a resize observation: its
// size in CSS pixels times the device pixel ratio, which emulated devices
// honour where their device-pixel box does not.
function devicePixels(entry) {
  const ratio = window.devicePixelRatio || 1;
  return {
    width: Math.round(entry.contentRect.width * ratio),
    height: Math.round(entry.contentRect.height * ratio),
  };
}

export class Screen {
  // `canvas` the page's canvas, `textLayer` the element that holds the text.
  constructor(canvas, textLayer) {
    this.canvas = canvas;
    this.view = canvas.getContext('2d', { alpha: false });
    this.picture = document.createElement('canvas');
    this.picture.width = 320;
    this.picture.height = 200;
    this.pictureContext = this.picture.getContext('2d', { alpha: false, willReadFrequently: true });
    this.image = null;
    this.textLayer = textLayer;
    this.upscaleFactor = null;  // (picture width, height, box width, height) => factor
    this.box = null;
    // Observing the device-pixel box also tells of a new device pixel ratio
    // (zoom, another monitor).
    new ResizeObserver(([entry]) => {
      this.box = devicePixels(entry);
      this.present();
    }).observe(canvas, { box: 'device-pixel-content-box' });
    this.measureFont();
  }

  // The rule of the enlargement (the window's, from the page's module).
  useUpscaleFactor(rule) {
    this.upscaleFactor = rule;
    this.present();
  }

  // RGBA bytes of a picture `width` x `height`.
  draw(bytes, width, height) {
    if (this.picture.width !== width || this.picture.height !== height) {
      this.picture.width = width;
      this.picture.height = height;
    }
    if (!this.image || this.image.width !== width || this.image.height !== height) {
      this.image = this.pictureContext.createImageData(width, height);
    }
    this.image.data.set(bytes);
    this.pictureContext.putImageData(this.image, 0, 0);
    this.present();
  }

  // The picture into the page's canvas, enlarged for the box it has now.
  present() {
    if (!this.upscaleFactor || !this.box || this.box.width === 0) return;
    const { width, height } = this.picture;
    const factor = this.upscaleFactor(width, height, this.box.width, this.box.height);
    if (this.canvas.width !== width * factor || this.canvas.height !== height * factor) {
      this.canvas.width = width * factor;
      this.canvas.height = height * factor;
    }
    // A canvas forgets its settings when it is resized.
    this.view.imageSmoothingEnabled = false;
    this.view.drawImage(this.picture, 0, 0, this.canvas.width, this.canvas.height);
  }

  // The text screen's lines (empty outside text mode).
  text(lines) {
    if (this.textLayer.textContent !== lines) this.textLayer.textContent = lines;
  }

  // The picture as it is now, at its own size.
  capture() {
    const { width, height } = this.picture;
    const image = this.pictureContext.getImageData(0, 0, width, height);
    return { width, height, data: image.data };
  }

  // The text font's advance per em, so that 80 columns span the picture
  // (style.css sizes the font from it).
  measureFont() {
    const probe = document.createElement('canvas').getContext('2d');
    probe.font = `100px ${getComputedStyle(this.textLayer).fontFamily}`;
    const advance = probe.measureText('M'.repeat(80)).width / 8000;
    if (advance > 0) this.textLayer.style.setProperty('--advance', String(advance));
  }
}
