// SPDX-License-Identifier: GPL-2.0-or-later
// The canvas: the program hands over each changed region of the picture;
// the page draws them at the next display frame, once, however often they
// changed in between: each by itself, as the program joined them only where
// one larger region costs less. One inside another that waits adds nothing;
// past MaxRegions they become the rectangle around them all.
//
// The canvas has one pixel for each of the display's, and the page scales
// each region into it (nearest pixel, as the browser's pixelated scaling
// does). A browser compositing a canvas redraws the rectangle around all of
// a frame's changes; scaling it there, every frame, cost more than the
// picture's changes themselves, whereas an unscaled canvas is only copied.
'use strict';

window.TumbarokPicture = (function () {
  const Width = 720, Height = 400;
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const MaxRegions = 64;
  // The picture as last drawn, kept so that a new size redraws it whole
  // after its program has gone; opaque black to begin with.
  // (RGBA bytes read as little-endian words, as every browser's are).
  const pixels = new Uint32Array(Width * Height).fill(0xff000000);
  // Regions as left, top, right, bottom: kept in place, nothing allocated a frame.
  const picture = { heap: null, pointer: 0, source: null, frame: 0,
    regions: new Int32Array(4 * MaxRegions), count: 0 };
  // The canvas at the display's size: for each of its columns and rows the
  // picture's, and where each of the picture's begins (one more at the end).
  const shown = { width: 0, height: 0, image: null, data: null,
    column: null, row: null, left: null, top: null };
  let drawn = () => {};

  // Which of the picture's `to` pixels each of `size` display pixels shows,
  // asked of the browser's own sharp scaling, so the picture looks as it did
  // when the browser scaled it (a rule of our own differs where a display
  // pixel's centre falls on a boundary, and it may differ across and down);
  // and where each begins.
  function Map(size, to, down) {
    const strip = document.createElement('canvas');
    strip.width = down ? 1 : to;
    strip.height = down ? to : 1;
    const coded = new ImageData(strip.width, strip.height);
    for (let i = 0; i < to; ++i) coded.data.set([i & 255, i >> 8, 0, 255], 4 * i);
    strip.getContext('2d').putImageData(coded, 0, 0);
    const scaled = document.createElement('canvas');
    scaled.width = down ? 1 : size;
    scaled.height = down ? size : 1;
    const g = scaled.getContext('2d', { willReadFrequently: true });
    g.imageSmoothingEnabled = false;
    g.drawImage(strip, 0, 0, scaled.width, scaled.height);
    const read = g.getImageData(0, 0, scaled.width, scaled.height).data;
    const of = new Int32Array(size), first = new Int32Array(to + 1);
    let next = 0;
    for (let i = 0; i < size; ++i) {
      // Never back, never past the end, whatever a browser answers.
      of[i] = Math.max(i ? of[i - 1] : 0, Math.min(to - 1, read[4 * i] + 256 * read[4 * i + 1]));
      while (next <= of[i]) first[next++] = i;
    }
    while (next <= to) first[next++] = size;
    return [of, first];
  }

  // Scales the picture's rectangle into the canvas.
  function Show(left, top, right, bottom) {
    const x0 = shown.left[left], x1 = shown.left[right], y0 = shown.top[top], y1 = shown.top[bottom];
    if (x1 <= x0 || y1 <= y0) return;
    const data = shown.data, column = shown.column, row = shown.row, width = shown.width;
    for (let y = y0; y < y1; ++y) {
      let at = y * width + x0;
      // A row scaled up is the one above it again.
      if (y > y0 && row[y] === row[y - 1]) {
        data.copyWithin(at, at - width, at - width + x1 - x0);
        continue;
      }
      const from = row[y] * Width;
      for (let x = x0; x < x1; ++x) data[at++] = pixels[from + column[x]];
    }
    context.putImageData(shown.image, 0, 0, x0, y0, x1 - x0, y1 - y0);
  }

  // Smaller than the picture, the canvas keeps the picture's pixels and the
  // browser scales it down: its way of dropping pixels is not a strip's.
  function Fit(width, height) {
    width = Math.round(width);
    height = Math.round(height);
    if (width < Width || height < Height) [width, height] = [Width, Height];
    if (width === shown.width && height === shown.height) return;
    canvas.width = width;
    canvas.height = height;
    shown.width = width;
    shown.height = height;
    shown.image = context.createImageData(width, height);
    shown.data = new Uint32Array(shown.image.data.buffer);
    [shown.column, shown.left] = Map(width, Width, false);
    [shown.row, shown.top] = Map(height, Height, true);
    Show(0, 0, Width, Height);
  }

  // The canvas's size in the display's pixels, as the browser lays it out;
  // where it cannot say, from the page's size and the pixel ratio.
  // An emulated pixel ratio (a browser's device mode) leaves the first
  // unchanged: it counts only where it agrees with the second.
  const Sized = (entries) => {
    const entry = entries[entries.length - 1];
    const box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
    const width = entry.contentRect.width * devicePixelRatio, height = entry.contentRect.height * devicePixelRatio;
    if (box && Math.abs(box.inlineSize - width) <= 1 && Math.abs(box.blockSize - height) <= 1) {
      Fit(box.inlineSize, box.blockSize);
    } else {
      Fit(width, height);
    }
  };
  if (window.ResizeObserver) {
    const observer = new ResizeObserver(Sized);
    const Observe = () => {
      try {
        observer.observe(canvas, { box: 'device-pixel-content-box' });
      } catch (e) {
        observer.observe(canvas);
      }
    };
    Observe();
    // A new pixel ratio at the same size is no resize to the browser; a
    // canvas observed again is measured again.
    const Ratio = () => {
      matchMedia(`(resolution: ${devicePixelRatio}dppx)`).addEventListener('change', () => {
        observer.unobserve(canvas);
        Observe();
        Ratio();
      }, { once: true });
    };
    Ratio();
  }
  Fit(Width, Height);

  function Draw() {
    if (picture.frame) cancelAnimationFrame(picture.frame);
    picture.frame = 0;
    const count = picture.count;
    picture.count = 0;
    if (!count) return;
    const heap = picture.heap();
    if (!picture.source || picture.source.buffer !== heap.buffer) {
      picture.source = new Uint32Array(heap.buffer, picture.pointer, Width * Height);
    }
    const source = picture.source, r = picture.regions;
    for (let i = 0; i < 4 * count; i += 4) {
      for (let y = r[i + 1]; y < r[i + 3]; ++y) {
        for (let x = y * Width + r[i], end = y * Width + r[i + 2]; x < end; ++x) pixels[x] = source[x];
      }
    }
    for (let i = 0; i < 4 * count; i += 4) Show(r[i], r[i + 1], r[i + 2], r[i + 3]);
    drawn();
  }

  function Present(heap, pointer, width, height, left, top, changedWidth, changedHeight) {
    if (picture.pointer !== pointer) picture.source = null;
    picture.heap = heap;
    picture.pointer = pointer;
    const right = left + changedWidth, bottom = top + changedHeight;
    const r = picture.regions;
    const end = 4 * picture.count;
    let i = 0;
    while (i < end && !(r[i] <= left && r[i + 1] <= top && r[i + 2] >= right && r[i + 3] >= bottom)) i += 4;
    if (i === end && picture.count < MaxRegions) {
      r[i] = left;
      r[i + 1] = top;
      r[i + 2] = right;
      r[i + 3] = bottom;
      ++picture.count;
    } else if (i === end) {
      for (let k = 4; k < end; k += 4) {
        r[0] = Math.min(r[0], r[k]);
        r[1] = Math.min(r[1], r[k + 1]);
        r[2] = Math.max(r[2], r[k + 2]);
        r[3] = Math.max(r[3], r[k + 3]);
      }
      r[0] = Math.min(r[0], left);
      r[1] = Math.min(r[1], top);
      r[2] = Math.max(r[2], right);
      r[3] = Math.max(r[3], bottom);
      picture.count = 1;
    }
    if (!picture.frame) picture.frame = requestAnimationFrame(Draw);
  }

  // A run the page left draws nothing more.
  function Drop() {
    if (picture.frame) cancelAnimationFrame(picture.frame);
    Object.assign(picture, { heap: null, pointer: 0, source: null, frame: 0, count: 0 });
  }

  return {
    Present,
    // At once: the program is ending, and its memory goes with it.
    DrawNow: Draw,
    Drop,
    // The picture as drawn, 720 x 400 RGBA (a copy): what the canvas scales.
    Read: () => new Uint8Array(pixels.buffer.slice(0)),
    set drawn(f) { drawn = f; },
  };
})();
