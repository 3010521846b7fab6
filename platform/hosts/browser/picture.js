// SPDX-License-Identifier: GPL-2.0-or-later
// The canvas: the program hands over each changed picture; the page draws it
// at the next display frame, once, however often it changed in between.
'use strict';

window.TumbarokPicture = (function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const picture = { heap: null, pointer: 0, width: 0, height: 0, image: null, dirty: null, frame: 0 };
  let drawn = () => {};

  function Draw() {
    if (picture.frame) cancelAnimationFrame(picture.frame);
    picture.frame = 0;
    const d = picture.dirty;
    picture.dirty = null;
    if (!d) return;
    const heap = picture.heap();
    if (!picture.image || picture.image.data.buffer !== heap.buffer) {
      picture.image = new ImageData(new Uint8ClampedArray(heap.buffer, picture.pointer,
        picture.width * picture.height * 4), picture.width, picture.height);
    }
    context.putImageData(picture.image, 0, 0, d.left, d.top, d.right - d.left, d.bottom - d.top);
    drawn();
  }

  function Present(heap, pointer, width, height, left, top, changedWidth, changedHeight) {
    if (picture.pointer !== pointer || picture.width !== width || picture.height !== height) picture.image = null;
    Object.assign(picture, { heap, pointer, width, height });
    const d = picture.dirty;
    const right = left + changedWidth, bottom = top + changedHeight;
    picture.dirty = d ? { left: Math.min(d.left, left), top: Math.min(d.top, top), right: Math.max(d.right, right),
      bottom: Math.max(d.bottom, bottom) } : { left, top, right, bottom };
    if (!picture.frame) picture.frame = requestAnimationFrame(Draw);
  }

  // A run the page left draws nothing more.
  function Drop() {
    if (picture.frame) cancelAnimationFrame(picture.frame);
    Object.assign(picture, { heap: null, pointer: 0, image: null, dirty: null, frame: 0 });
  }

  return {
    Present,
    // At once: the program is ending, and its memory goes with it.
    DrawNow: Draw,
    Drop,
    set drawn(f) { drawn = f; },
  };
})();
