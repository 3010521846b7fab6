// SPDX-License-Identifier: GPL-2.0-or-later
// The canvas: the program hands over each changed region of the picture;
// the page draws them at the next display frame, once, however often they
// changed in between: each by itself, as the program joined them only where
// one larger region costs less. One inside another that waits adds nothing;
// past MaxRegions they become the rectangle around them all.
'use strict';

window.TumbarokPicture = (function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const MaxRegions = 64;
  // Regions as left, top, right, bottom: kept in place, nothing allocated a frame.
  const picture = { heap: null, pointer: 0, width: 0, height: 0, image: null, frame: 0,
    regions: new Int32Array(4 * MaxRegions), count: 0 };
  let drawn = () => {};

  function Draw() {
    if (picture.frame) cancelAnimationFrame(picture.frame);
    picture.frame = 0;
    const count = picture.count;
    picture.count = 0;
    if (!count) return;
    const heap = picture.heap();
    if (!picture.image || picture.image.data.buffer !== heap.buffer) {
      picture.image = new ImageData(new Uint8ClampedArray(heap.buffer, picture.pointer,
        picture.width * picture.height * 4), picture.width, picture.height);
    }
    const r = picture.regions;
    for (let i = 0; i < 4 * count; i += 4) {
      context.putImageData(picture.image, 0, 0, r[i], r[i + 1], r[i + 2] - r[i], r[i + 3] - r[i + 1]);
    }
    drawn();
  }

  function Present(heap, pointer, width, height, left, top, changedWidth, changedHeight) {
    if (picture.pointer !== pointer || picture.width !== width || picture.height !== height) picture.image = null;
    picture.heap = heap;
    picture.pointer = pointer;
    picture.width = width;
    picture.height = height;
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
    Object.assign(picture, { heap: null, pointer: 0, image: null, frame: 0, count: 0 });
  }

  return {
    Present,
    // At once: the program is ending, and its memory goes with it.
    DrawNow: Draw,
    Drop,
    set drawn(f) { drawn = f; },
  };
})();
