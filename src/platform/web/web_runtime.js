// The page's side of the browser backend (web_backend.cpp calls into Module.tm): the canvas and
// its pictures, text in the page's web fonts, pointer, touch and keys, the loop on animation
// frames, Web Audio, and the saves in IndexedDB (emscripten's IDBFS at /data).
/* global Module, FS, IDBFS, ENV, HEAP8, HEAPU8, lengthBytesUTF8, stringToUTF8 */
(function () {
  "use strict";
  const canvas = document.getElementById("game");
  const screenCtx = canvas.getContext("2d", { alpha: false });
  // Where drawing goes: the screen, or the kept picture of the still part of the world.
  let ctx = screenCtx;
  let layer = null;
  let layerCtx = null;
  const kUiFont = "TMUI";
  const kEmojiFont = "TMEmoji";
  const fontStack = (bold, px) => `${bold ? "bold " : ""}${px}px ${kUiFont}, ${kEmojiFont}, sans-serif`;

  // ------------------------------------------------------------------ the canvas
  let dpr = 1;
  function fit() {
    dpr = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(window.innerWidth * dpr));
    const h = Math.max(1, Math.round(window.innerHeight * dpr));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      return true;
    }
    return false;
  }
  fit();

  // ------------------------------------------------------------------ pictures
  const pictures = new Map();  // id -> canvas
  const tints = new Map();     // id -> Map(rgb -> canvas)
  const kTintsPerPicture = 16;
  function newCanvas(w, h) {
    const c = document.createElement("canvas");
    c.width = w;
    c.height = h;
    return c;
  }
  function tinted(id, img, r, g, b) {
    const key = (Math.round(r * 255) << 16) | (Math.round(g * 255) << 8) | Math.round(b * 255);
    let byTint = tints.get(id);
    if (!byTint) tints.set(id, (byTint = new Map()));
    let c = byTint.get(key);
    if (c) return c;
    // A picture seen in very many tints (a fading colour) is drawn untinted past a few.
    if (byTint.size >= kTintsPerPicture) return img;
    c = newCanvas(img.width, img.height);
    const t = c.getContext("2d");
    t.drawImage(img, 0, 0);
    t.globalCompositeOperation = "multiply";
    t.fillStyle = `rgb(${(key >> 16) & 255},${(key >> 8) & 255},${key & 255})`;
    t.fillRect(0, 0, c.width, c.height);
    // Multiplying fills the clear pixels too: the picture's own alpha is put back.
    t.globalCompositeOperation = "destination-in";
    t.drawImage(img, 0, 0);
    byTint.set(key, c);
    return c;
  }

  const clips = [];
  const tm = {
    frames: 0,
    // A string for the program, in its own heap (it frees it).
    newString(s) {
      const n = lengthBytesUTF8(s) + 1;
      const p = Module._malloc(n);
      stringToUTF8(s, p, n);
      return p;
    },
    canvasSize() {
      return [canvas.width, canvas.height];
    },
    picture(id, bytes, w, h) {
      const c = newCanvas(w, h);
      c.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(bytes), w, h), 0, 0);
      pictures.set(id, c);
    },
    emoji(id, text, px) {
      const c = newCanvas(px, px);
      const e = c.getContext("2d");
      e.font = `${px}px ${kEmojiFont}`;
      e.textAlign = "center";
      e.textBaseline = "alphabetic";
      const m = e.measureText(text);
      const high = (m.actualBoundingBoxAscent || px * 0.9) + (m.actualBoundingBoxDescent || px * 0.1);
      const wide = m.width || px;
      // The glyph fitted into the square, keeping its shape.
      const k = px / Math.max(high, wide, 1);
      e.setTransform(k, 0, 0, k, px / 2, px / 2);
      e.fillText(text, 0, (m.actualBoundingBoxAscent - m.actualBoundingBoxDescent) / 2 || px * 0.35);
      pictures.set(id, c);
    },
    // For timed runs: the program's heap, the frames drawn, and the gaps between frames that
    // followed each other without a rest (a gap over 1.5 frames of 60 Hz is a dropped frame).
    stats() {
      return { heapBytes: HEAP8.length, drawnFrames: tm.frames, turns, steppedFrames: stepped, dropped,
               gapsMs: gaps.slice() };
    },
    forgetPictures() {
      pictures.clear();
      tints.clear();
    },
    frameBegin(r, g, b, fill) {
      ++tm.frames;
      ctx = screenCtx;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.globalAlpha = 1;
      ctx.globalCompositeOperation = "source-over";
      if (fill) {
        ctx.fillStyle = `rgb(${Math.round(r * 255)},${Math.round(g * 255)},${Math.round(b * 255)})`;
        ctx.fillRect(0, 0, canvas.width, canvas.height);
      }
      clipDepth = 0;
    },
    layerBegin(r, g, b) {
      if (!layer || layer.width !== canvas.width || layer.height !== canvas.height) {
        layer = newCanvas(canvas.width, canvas.height);
        layerCtx = layer.getContext("2d", { alpha: false });
      }
      ctx = layerCtx;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.globalAlpha = 1;
      ctx.fillStyle = `rgb(${Math.round(r * 255)},${Math.round(g * 255)},${Math.round(b * 255)})`;
      ctx.fillRect(0, 0, layer.width, layer.height);
    },
    layerEnd() {
      ctx = screenCtx;
    },
    layerCopy() {
      if (!layer) return;
      ctx.globalAlpha = 1;
      ctx.drawImage(layer, 0, 0);
    },
    draw(id, sx, sy, sw, sh, dx, dy, dw, dh, r, g, b, a, angle, flip) {
      let img = pictures.get(id);
      if (!img) return;
      if (r < 0.998 || g < 0.998 || b < 0.998) img = tinted(id, img, r, g, b);
      ctx.globalAlpha = Math.min(1, a);
      if (angle === 0 && !flip) {
        ctx.drawImage(img, sx, sy, sw, sh, dx, dy, dw, dh);
        return;
      }
      ctx.save();
      ctx.translate(dx + dw / 2, dy + dh / 2);
      ctx.rotate((angle * Math.PI) / 180);
      if (flip) ctx.scale(-1, 1);
      ctx.drawImage(img, sx, sy, sw, sh, -dw / 2, -dh / 2, dw, dh);
      ctx.restore();
    },
    fill(r, g, b, a, x, y, w, h) {
      ctx.globalAlpha = Math.min(1, a);
      ctx.fillStyle = `rgb(${Math.round(r * 255)},${Math.round(g * 255)},${Math.round(b * 255)})`;
      ctx.fillRect(x, y, w, h);
    },
    text(text, x, y, w, px, bold, align, skip, scale, r, g, b, a, or, og, ob, oa) {
      const lines = text.split("\n");
      ctx.font = fontStack(bold, px * scale);
      ctx.textBaseline = "middle";
      ctx.textAlign = align === 0 ? "left" : align === 1 ? "center" : "right";
      const ax = align === 0 ? x : align === 1 ? x + w / 2 : x + w;
      const fill = `rgb(${Math.round(r * 255)},${Math.round(g * 255)},${Math.round(b * 255)})`;
      for (let i = 0; i < lines.length; ++i) {
        const ly = y + (i * skip + px / 2) * scale;
        if (oa > 0.01) {
          ctx.globalAlpha = Math.min(1, oa);
          ctx.strokeStyle = `rgb(${Math.round(or * 255)},${Math.round(og * 255)},${Math.round(ob * 255)})`;
          ctx.lineWidth = Math.max(2, (px * scale) / 8);
          ctx.lineJoin = "round";
          ctx.strokeText(lines[i], ax, ly);
        }
        ctx.globalAlpha = Math.min(1, a);
        ctx.fillStyle = fill;
        ctx.fillText(lines[i], ax, ly);
      }
    },
    clipPush(x, y, w, h) {
      ctx.save();
      ctx.beginPath();
      ctx.rect(x, y, w, h);
      ctx.clip();
      ++clipDepth;
    },
    clipPop() {
      if (clipDepth > 0) {
        --clipDepth;
        ctx.restore();
      }
    },
    measure(text, bold, px) {
      ctx.font = fontStack(bold, px);
      return ctx.measureText(text).width;
    },
    // A synchronous request: the game's score requests are made between frames and wait for
    // their answer as they do on a worker elsewhere. A page's synchronous request cannot be given
    // a timeout; the board is on the page's own server, which just answered for the page.
    http(method, url, token, body) {
      const x = new XMLHttpRequest();
      try {
        x.open(method, url, false);
        if (token) x.setRequestHeader("Authorization", "Bearer " + token);
        if (method === "POST") x.setRequestHeader("Content-Type", "application/json");
        x.send(method === "POST" ? body : null);
      } catch (e) {
        return "0\n" + String((e && e.message) || e);
      }
      if (!x.status) return "0\nno answer from " + url;
      return x.status + "\n" + x.responseText;
    },
    // The Web Share API where the browser has it (phones); 0 leaves it to the clipboard.
    share(title, text, url) {
      const data = { title, text, url };
      if (!navigator.share || (navigator.canShare && !navigator.canShare(data))) return 0;
      navigator.share(data).catch((e) => console.warn("Share:", e && e.message));
      return 1;
    },
    offerFile(name, bytes) {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    },
    askFile() {
      const input = document.getElementById("import-save");
      if (input) input.click();
    },
    restart() {
      tm.flushNow().then(() => location.reload());
    },
    openUrl(url) {
      window.open(url, "_blank", "noopener");
    },
    copyText(text) {
      if (!navigator.clipboard || !navigator.clipboard.writeText) return 0;
      navigator.clipboard.writeText(text).catch((e) => console.warn("Clipboard refused the text:", e));
      return 1;
    },

    // ---------------------------------------------------------------- sound
    soundMake(id, samples, rate) {
      const ac = audio();
      if (!ac) return;
      const buffer = ac.createBuffer(1, samples.length, rate);
      const data = buffer.getChannelData(0);
      for (let i = 0; i < samples.length; ++i) data[i] = samples[i] / 32768;
      clips[id] = buffer;
    },
    soundPlay(id, volume, pitch, loop) {
      const ac = audio();
      // Before the first tap the page may not play; such a sound is let go, as a muted one.
      if (!ac || ac.state !== "running" || !clips[id]) return 0;
      const src = ac.createBufferSource();
      src.buffer = clips[id];
      src.loop = !!loop;
      src.playbackRate.value = pitch;
      const gain = ac.createGain();
      gain.gain.value = volume;
      src.connect(gain).connect(ac.destination);
      const voice = ++nextVoice;
      voices.set(voice, { src, gain });
      src.onended = () => voices.delete(voice);
      src.start();
      return voice;
    },
    soundStop(voice) {
      const v = voices.get(voice);
      if (!v) return;
      voices.delete(voice);
      try {
        v.src.stop();
      } catch (e) {
        /* already stopped */
      }
    },
    soundSet(voice, volume, pitch) {
      const v = voices.get(voice);
      if (!v) return;
      v.gain.gain.value = volume;
      if (pitch > 0) v.src.playbackRate.value = pitch;
    },
    soundPlaying(voice) {
      return voices.has(voice) ? 1 : 0;
    },

    // ---------------------------------------------------------------- saves
    // One flush at a time; what is asked while one runs is done by the next, which starts as soon
    // as it ends, so a write is never left unflushed.
    flushSaves(ticket) {
      waitingFlush.push(ticket);
      if (!flushing) runFlush();
    },
    flushNow() {
      return new Promise((resolve) => {
        flushPromises.push(resolve);
        if (!flushing) runFlush();
        else flushAgain = true;
      });
    },

    // ---------------------------------------------------------------- the loop
    wakeAfter(seconds) {
      if (inTurn) {
        if (seconds === 0) wakeNow = true;
        else wantAt = seconds < 0 ? Infinity : performance.now() + seconds * 1000;
        return;
      }
      if (seconds === 0) requestFrame();
    },
    startLoop() {
      started = true;
      requestFrame();
    },
    // Runs a turn at once, outside the animation frames (a hidden page gets none): the save when
    // the page goes away must not wait for a frame that will not come.
    turnNow() {
      if (!started) return;
      if (raf) cancelAnimationFrame(raf);
      raf = 0;
      frame();
    },
  };
  Module.tm = tm;

  let clipDepth = 0;
  let audioContext = null;
  let nextVoice = 0;
  const voices = new Map();
  function audio() {
    if (audioContext) return audioContext;
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return null;
    audioContext = new AC();
    return audioContext;
  }
  // Browsers let a page make sound only after the player touched it.
  function unlockAudio() {
    const ac = audio();
    if (ac && ac.state !== "running") ac.resume().catch(() => {});
  }

  let flushing = false;
  let flushAgain = false;
  let waitingFlush = [];
  let flushPromises = [];
  let quotaTold = false;
  function runFlush() {
    flushing = true;
    flushAgain = false;
    const tickets = waitingFlush;
    const promises = flushPromises;
    waitingFlush = [];
    flushPromises = [];
    FS.syncfs(false, (err) => {
      flushing = false;
      const why = err ? String(err.message || err.name || err) : "";
      if (err) {
        console.error("Saving to the browser's storage failed:", why);
        // Told once: the game keeps the progress in memory and tries again at the next save.
        if (!quotaTold) {
          quotaTold = true;
          Module.ccall("tm_web_storage_problem", null, ["string"], ["full:" + why]);
        }
      } else {
        quotaTold = false;
      }
      for (const t of tickets) Module.ccall("tm_web_flushed", null, ["number", "string"], [t, why]);
      for (const p of promises) p(why);
      if (waitingFlush.length > 0 || flushPromises.length > 0 || flushAgain) runFlush();
    });
  }

  let started = false;
  let raf = 0;
  let timer = 0;
  let inTurn = false;
  let wakeNow = false;
  let wantAt = null;
  let firstDrawn = null;
  tm.ready = new Promise((resolve) => (firstDrawn = resolve));
  function requestFrame() {
    if (timer) {
      clearTimeout(timer);
      timer = 0;
    }
    if (!raf && started) raf = requestAnimationFrame(frame);
  }
  let stepped = 0;
  let turns = 0;
  let dropped = 0;
  let lastAgain = 0;
  const gaps = [];
  function frame() {
    raf = 0;
    const now = performance.now();
    if (lastAgain > 0) {
      const gap = now - lastAgain;
      ++stepped;
      if (gap > 1.5 * (1000 / 60)) ++dropped;
      if (gaps.length < 4000) gaps.push(Math.round(gap * 10) / 10);
    }
    lastAgain = 0;
    ++turns;
    if (timer) {
      clearTimeout(timer);
      timer = 0;
    }
    inTurn = true;
    wakeNow = false;
    wantAt = null;
    let r = 2;
    try {
      r = Module._tm_web_turn();
    } finally {
      inTurn = false;
    }
    if (tm.frames > 0 && firstDrawn) {
      firstDrawn();
      firstDrawn = null;
    }
    if (r === 2) return;
    if (r === 0) lastAgain = now;
    if (r === 0 || wakeNow) requestFrame();
    else if (wantAt !== null && wantAt !== Infinity)
      timer = setTimeout(() => {
        timer = 0;
        requestFrame();
      }, Math.max(0, wantAt - performance.now()));
    // Infinity or nothing asked: the next event brings the next frame.
  }

  // ------------------------------------------------------------------ input
  // One pointer: the first finger (or the mouse) is followed, the others are ignored.
  let activePointer = null;
  function at(e) {
    const rect = canvas.getBoundingClientRect();
    return [(e.clientX - rect.left) * dpr, (e.clientY - rect.top) * dpr];
  }
  canvas.addEventListener("pointerdown", (e) => {
    e.preventDefault();
    unlockAudio();
    if (activePointer !== null || (e.pointerType === "mouse" && e.button !== 0)) return;
    activePointer = e.pointerId;
    try {
      canvas.setPointerCapture(e.pointerId);
    } catch (err) {
      /* the pointer is gone already */
    }
    const [x, y] = at(e);
    Module._tm_web_pointer(0, x, y);
    requestFrame();
  });
  canvas.addEventListener("pointermove", (e) => {
    if (e.pointerId !== activePointer && !(activePointer === null && e.pointerType === "mouse")) return;
    const [x, y] = at(e);
    Module._tm_web_pointer(1, x, y);
    requestFrame();
  });
  function pointerEnd(e) {
    if (e.pointerId !== activePointer) return;
    activePointer = null;
    const [x, y] = at(e);
    Module._tm_web_pointer(2, x, y);
    requestFrame();
  }
  canvas.addEventListener("pointerup", pointerEnd);
  canvas.addEventListener("pointercancel", pointerEnd);
  // No zoom, pinch, pull-to-refresh, selection or context menu over the game.
  for (const type of ["touchstart", "touchmove", "touchend", "gesturestart", "dblclick", "contextmenu"])
    canvas.addEventListener(type, (e) => e.preventDefault(), { passive: false });

  const keys = {
    Escape: 0, Space: 1, Enter: 2, NumpadEnter: 2, ArrowLeft: 3, ArrowRight: 4, ArrowUp: 5, ArrowDown: 6,
    F1: 7, F2: 8, Digit1: 9, Numpad1: 9, Digit2: 10, Numpad2: 10, Digit3: 11, Numpad3: 11, F12: 12, Tab: 13,
  };
  const kBack = 0;
  function key(e, down) {
    if (e.code === "Backspace") {
      if (down) Module._tm_web_key(-1, 1);
      e.preventDefault();
      requestFrame();
      return;
    }
    const k = keys[e.code];
    if (k !== undefined) {
      if (k !== 12) e.preventDefault();
      if (!(down && e.repeat)) Module._tm_web_key(k, down ? 1 : 0);
    }
    if (down && e.key && e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey)
      Module.ccall("tm_web_typed", null, ["string"], [e.key]);
    unlockAudio();
    requestFrame();
  }
  window.addEventListener("keydown", (e) => key(e, true));
  window.addEventListener("keyup", (e) => key(e, false));

  // The browser's Back is the game's back key: one entry of our own stays in the history, and
  // going back from it presses Back and puts it there again.
  history.pushState({ tileMeadow: true }, "");
  window.addEventListener("popstate", () => {
    history.pushState({ tileMeadow: true }, "");
    if (!started) return;
    Module._tm_web_key(kBack, 1);
    Module._tm_web_key(kBack, 0);
    requestFrame();
  });

  // A picked save goes to the program whole; the input is emptied so the same file can be
  // picked again.
  const picker = document.getElementById("import-save");
  if (picker)
    picker.addEventListener("change", async () => {
      const file = picker.files && picker.files[0];
      if (!file) return;
      const bytes = new Uint8Array(await file.arrayBuffer());
      picker.value = "";
      const p = Module._malloc(Math.max(1, bytes.length));
      HEAPU8.set(bytes, p);
      Module._tm_web_picked_file(p, bytes.length);
      Module._free(p);
      requestFrame();
    });

  // ------------------------------------------------------------------ the page's life
  function refit() {
    if (!started) return;
    fit();
    Module._tm_web_page(2);
    requestFrame();
  }
  window.addEventListener("resize", refit);
  window.addEventListener("orientationchange", refit);
  if (window.matchMedia) {
    // A move to a screen of another pixel ratio changes no size but the backing one.
    const watchRatio = () =>
      window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener(
        "change", () => {
          refit();
          watchRatio();
        }, { once: true });
    watchRatio();
  }
  let away = false;
  function goAway() {
    if (!started || away) return;
    away = true;
    Module._tm_web_page(0);
    tm.turnNow();  // the game saves as it goes to the background
    tm.flushNow();
  }
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") {
      goAway();
    } else if (away && started) {
      away = false;
      Module._tm_web_page(1);
      requestFrame();
    }
  });
  window.addEventListener("pagehide", goAway);
  window.addEventListener("pageshow", () => {
    if (away && started && document.visibilityState !== "hidden") {
      away = false;
      Module._tm_web_page(1);
      requestFrame();
    }
  });

  // ------------------------------------------------------------------ before the program starts
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    ENV.TILE_MEADOW_CONTENT = "/content";
    if (Module.tmLanguage) ENV.LANGUAGE = Module.tmLanguage;
    // The saves' database is named for the game, not for the folder it is mounted at.
    const getDB = IDBFS.getDB;
    IDBFS.getDB = (name, callback) => getDB.call(IDBFS, "tile-meadow", callback);
    FS.mkdir("/data");
    FS.mount(IDBFS, {}, "/data");
    Module.addRunDependency("tm-saves");
    FS.syncfs(true, (err) => {
      if (err) console.error("The saves in the browser's storage could not be read:", err);
      Module.removeRunDependency("tm-saves");
    });
  });
})();
