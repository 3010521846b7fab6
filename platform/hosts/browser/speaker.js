// SPDX-License-Identifier: GPL-2.0-or-later
// The PC speaker on Web Audio: a square wave on the audio clock.
'use strict';

window.TumbarokSpeaker = (function () {
  // Each change is placed at its own time
  // (the machine's, on the page clock) plus one offset between the two clocks,
  // a fixed lead ahead of the audio clock, so a 2 ms blip stays 2 ms. The
  // offset is set afresh only in a silence or when the audio clock ran ahead
  // of it: the audio clock as the page reads it moves in steps of several
  // milliseconds, and following each step would stretch the tone that spans it.
  const AudioLead = 0.03;        // s
  const AudioIdle = 0.1;         // s of silence in which the offset may move back
  const AudioVolume = 0.08;
  // The output is suspended after this much silence and while the tab is
  // hidden, so the browser does not keep producing silent sound.
  const AudioRestMs = 500;
  let audio = null;
  let speakerHz = 0;             // also before the audio starts
  let restTimer = 0;
  let silentSinceMs = 0;         // page clock: when the last tone's end plays

  function StartAudio() {
    if (audio) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      // A 20 ms output buffer, against the 10 ms it picks by itself: the
      // audio threads wake half as often while a tone runs, and the clock's
      // steps stay within the lead, so they move no change.
      const context = new Context({ latencyHint: 0.02 });
      const oscillator = context.createOscillator();
      oscillator.type = 'square';
      const gain = context.createGain();
      gain.gain.value = 0;
      oscillator.connect(gain).connect(context.destination);
      oscillator.start();
      audio = { context, oscillator, gain, offset: null, last: 0, lastAt: -1e9, lastHz: 0 };
      if (context.state === 'suspended') context.resume().catch(() => {}); // Firefox starts it so
      if (speakerHz > 0) Speaker(speakerHz, performance.now()); // a tone that was already on
      else RestAudioAfter(performance.now());
    } catch (e) {
      audio = null; // no sound, never an error
    }
  }

  function RestAudio() {
    clearTimeout(restTimer);
    restTimer = 0;
    if (audio && audio.context.state === 'running') audio.context.suspend().catch(() => {});
  }

  // One timer for a whole silence, counted from when its start plays,
  // however often the speaker is turned off meanwhile; a tone in between
  // leaves the rest to the silence after it.
  function RestAudioAfter(silentFromMs) {
    silentSinceMs = silentFromMs;
    if (restTimer) return;
    const check = () => {
      restTimer = 0;
      if (speakerHz > 0 || !audio) return;
      const left = silentSinceMs + AudioRestMs - performance.now();
      if (left > 0) restTimer = setTimeout(check, left);
      else RestAudio();
    };
    restTimer = setTimeout(check, Math.max(0, silentFromMs + AudioRestMs - performance.now()));
  }

  function WakeAudio() {
    if (audio.context.state === 'suspended') audio.context.resume().catch(() => {});
  }

  function Speaker(hz, atMs) {
    speakerHz = hz;
    if (!audio) return;
    // A suspended clock stands still: the change is placed as after a
    // silence, a lead ahead of it, and resuming takes less than the lead.
    if (hz > 0 && !document.hidden) WakeAudio();
    const wall = performance.now() / 1000;
    const at = Math.min(atMs / 1000, wall);
    const audioNow = audio.context.currentTime;
    const target = audioNow + AudioLead - wall; // a change made now, a lead ahead
    const silence = audio.lastHz === 0 && at - audio.lastAt > AudioIdle;
    if (audio.offset === null || silence || wall + audio.offset < audioNow) {
      audio.offset = target;
    } else if (audio.offset - target > 8 * AudioLead) {
      audio.offset = target + 8 * AudioLead; // bound the delay within a long tune
    }
    const when = Math.max(at + audio.offset, audio.last);
    if (hz > 0) {
      audio.oscillator.frequency.setValueAtTime(hz, when);
      audio.gain.gain.setValueAtTime(AudioVolume, when);
    } else {
      audio.gain.gain.setValueAtTime(0, when);
    }
    if (hz === 0 && audio.lastHz !== 0) RestAudioAfter(performance.now() + (when - audioNow) * 1000);
    audio.last = when;
    audio.lastAt = at;
    audio.lastHz = hz;
  }

  document.addEventListener('visibilitychange', () => {
    if (!audio) return;
    if (document.hidden) RestAudio();
    else if (speakerHz > 0) WakeAudio();
  });

  // Start: at the first key, the gesture the browser wants for sound.
  return { Start: StartAudio, Set: Speaker, Off: () => Speaker(0, performance.now()) };
})();
