// What the browser tests share: a score server hosting the build on a free loopback port,
// Debian's chromium (never a downloaded one), a phone and a desktop screen, and the page's test
// hooks (window.tileMeadow) read through waits on conditions, never fixed sleeps.
"use strict";
const { spawn, execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { chromium } = require("playwright-core");

const repo = path.resolve(__dirname, "..", "..");
const buildDir = path.resolve(process.env.TM_WEB_BUILD || path.join(repo, "build", "web"));
const binDir = path.resolve(process.env.TM_BIN_DIR || path.join(repo, "build", "bin"));
const browserPath = process.env.TM_CHROMIUM || "/usr/bin/chromium";

// The longest any one condition may take; a test as a whole has its own bound on top.
const WAIT_MS = 20000;

const screens = {
  phone: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
  desktop: { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1, hasTouch: false, isMobile: false },
};

function checkBuild() {
  for (const f of ["index.html", "sw.js", "manifest.webmanifest"])
    if (!fs.existsSync(path.join(buildDir, f)))
      throw new Error(`no browser build in ${buildDir} (${f} is missing): run make web`);
}

// The real server, as make web-serve runs it, on `dir`; resolves once it names its port.
function startServer(dir = buildDir) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "tm-web-"));
  const exe = path.join(binDir, "tile-meadow-scores");
  const child = spawn(exe, ["--web", dir, "--listen", "127.0.0.1:0", "--db", path.join(work, "scores.db")], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let log = "";
  child.stderr.on("data", (d) => (log += d));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the server did not start:\n" + log)), WAIT_MS);
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const m = /Listening on 127\.0\.0\.1:(\d+)/.exec(out);
      if (!m) return;
      clearTimeout(timer);
      resolve({
        url: `http://127.0.0.1:${m[1]}/`,
        log: () => log,
        work,
        stop: () =>
          new Promise((done) => {
            child.once("exit", () => {
              fs.rmSync(work, { recursive: true, force: true });
              done();
            });
            child.kill("SIGTERM");
          }),
      });
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`the server ended with ${code}:\n${log}`));
    });
  });
}

function launchBrowser() {
  return chromium.launch({
    executablePath: browserPath,
    // Root in a container has no user namespaces for the sandbox.
    args: process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [],
  });
}

async function newContext(browser, screen, extra = {}) {
  const context = await browser.newContext({ ...screens[screen], acceptDownloads: true, ...extra });
  context.setDefaultTimeout(WAIT_MS);
  return context;
}

// A condition the page must reach, named for the failure message.
async function until(page, what, fn, arg, timeout = WAIT_MS) {
  try {
    await page.waitForFunction(fn, arg, { timeout, polling: 50 });
  } catch (e) {
    const seen = await page
      .evaluate(() => {
        const t = window.tileMeadow;
        if (!t) return "no window.tileMeadow";
        return JSON.stringify({ state: t.state(), scene: t.scene(), popups: t.popups(), buttons: t.buttons().map((b) => b.path) });
      })
      .catch(() => "?");
    throw new Error(`${what}: not within ${timeout} ms (the page: ${seen}): ${e.message.split("\n")[0]}`);
  }
}

// Resolves with the state the page starts with (before any popup of its own is put away).
async function open(page, base, query = "") {
  await page.goto(base + (query ? "?" + query : ""));
  return waitReady(page);
}

const state = (page) => page.evaluate(() => window.tileMeadow.state());
const freeTiles = (page) => page.evaluate(() => window.tileMeadow.freeTiles());
const buttons = (page) => page.evaluate(() => window.tileMeadow.buttons());
const popups = (page) => page.evaluate(() => window.tileMeadow.popups());
const scene = (page) => page.evaluate(() => window.tileMeadow.scene());

// Popups the game opens by itself (the daily reward, a gift, the rating prompt) and the button
// that puts each away.
const DISMISS = ["CollectButton", "ClaimButton", "LaterButton", "DeclineButton", "OkButton", "CloseButton"];

// Until a level takes taps, putting away whatever popup the game opened by itself on the way.
async function waitPlayable(page, screen) {
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    await until(
      page,
      "a level that takes taps",
      (names) => {
        const t = window.tileMeadow;
        return t.state().playable || (t.popups().length > 0 && t.buttons().some((b) => names.some((n) => b.path.endsWith(n))));
      },
      DISMISS
    );
    if ((await state(page)).playable) return;
    if (Date.now() > deadline) throw new Error("a level that takes taps: popups kept coming: " + (await popups(page)));
    const shown = await buttons(page);
    const b = DISMISS.map((n) => shown.find((x) => x.path.endsWith(n))).find(Boolean);
    await tap(page, screen, b.x, b.y);
    // The popup's own closing animation; the next round waits for its end or the next popup.
    await until(page, "the popup to go", (path) => !window.tileMeadow.buttons().some((x) => x.path === path), b.path);
  }
}

// A new player past the first level is given the day's reward a moment after the level is dealt:
// it is collected first, so its gold is not taken for a triple's.
async function collectDailyReward(page, screen) {
  await until(page, "the day's reward", () => window.tileMeadow.popups().includes("PopupDailyReward"));
  await tapButton(page, screen, "PopupDailyReward/Panel/CollectButton");
  await until(page, "the day's reward to close", () => !window.tileMeadow.popups().includes("PopupDailyReward"));
  await waitPlayable(page, screen);
}

// The page after a load: its first frame drawn, and what it read from the save.
async function waitReady(page) {
  await until(page, "the first frame (tileMeadow.ready)", () => window.tileMeadow && window.tileMeadow.ready.then(() => true));
  return state(page);
}

// A save file given to the page's import: it checks the file and, when it is a save, starts again
// with it. Resolves with the state the page starts with.
async function importSave(page, file) {
  const restarted = page.waitForEvent("load", { timeout: WAIT_MS });
  await page.setInputFiles("#import-save", file);
  await restarted;
  return waitReady(page);
}

// A tap the way the screen takes one: a finger on a touch screen, the mouse elsewhere.
async function tap(page, screen, x, y) {
  if (screens[screen].hasTouch) await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
}

// Taps the button whose path ends with `name` once it takes taps.
async function tapButton(page, screen, name) {
  await until(page, `a button ${name}`, (n) => window.tileMeadow.buttons().some((b) => b.path.endsWith(n)), name);
  const b = (await buttons(page)).find((x) => x.path.endsWith(name));
  await tap(page, screen, b.x, b.y);
}

// Plays the level until gold is paid: a tile of a kind already in the tray, else one of the
// kind most often free, so a triple comes within a few taps. Returns the gold before and after.
async function playForGold(page, screen) {
  await waitPlayable(page, screen);
  let before = (await state(page)).gold;
  const tray = new Map();
  for (let taps = 0; taps < 40; ++taps) {
    const free = await freeTiles(page);
    if (!free.length) break;
    const count = new Map();
    for (const t of free) count.set(t.kind, (count.get(t.kind) || 0) + 1);
    const pick =
      free.find((t) => tray.get(t.kind) === 2) ||
      free.find((t) => tray.get(t.kind) === 1) ||
      free.reduce((best, t) => (count.get(t.kind) > count.get(best.kind) ? t : best));
    // A popup of the game's own may have paid gold too: only what the triple pays counts.
    if (tray.get(pick.kind) === 2) before = (await state(page)).gold;
    const was = JSON.stringify(free);
    await tap(page, screen, pick.x, pick.y);
    // The tile leaves the board at once, and what it covered is free now. Only a twin lying
    // exactly under it, with nothing else uncovered, leaves the list as it was: then the list
    // cannot tell, and a tap that was lost shows as a triple that pays nothing below.
    const moved = (w) => JSON.stringify(window.tileMeadow.freeTiles()) !== w;
    await until(page, "the tapped tile to fly to the tray", moved, was, 3000).catch(() => {});
    const n = (tray.get(pick.kind) || 0) + 1;
    if (n === 3) {
      tray.delete(pick.kind);
      await until(page, "a triple to pay gold", (g) => window.tileMeadow.state().gold > g, before);
      const after = (await state(page)).gold;
      await waitPlayable(page, screen);
      return { before, after };
    }
    tray.set(pick.kind, n);
    await waitPlayable(page, screen);
  }
  throw new Error("no triple within 40 taps");
}

// The save files as the page keeps them: every IndexedDB record whose key ends with `name`.
function findStored(page, name) {
  return page.evaluate(async (suffix) => {
    const found = [];
    for (const { name: db } of await indexedDB.databases()) {
      const conn = await new Promise((ok, no) => {
        const r = indexedDB.open(db);
        r.onsuccess = () => ok(r.result);
        r.onerror = () => no(r.error);
      });
      for (const store of conn.objectStoreNames) {
        const keys = await new Promise((ok, no) => {
          const r = conn.transaction(store).objectStore(store).getAllKeys();
          r.onsuccess = () => ok(r.result);
          r.onerror = () => no(r.error);
        });
        for (const key of keys) if (String(key).endsWith(suffix)) found.push({ db, store, key: String(key) });
      }
      conn.close();
    }
    return found;
  }, name);
}

// A save made by the desktop game itself, with the level and gold set by the save tool, for a
// test that needs a player further on than a new one.
function craftSave(dir, { levelIndex, gold }) {
  const data = path.join(dir, "crafted");
  fs.mkdirSync(data, { recursive: true });
  execFileSync(path.join(binDir, "tile-meadow"), ["--headless", "--data-dir", data, "--start-level", String(levelIndex), "--frames", "120"], {
    stdio: "ignore",
    timeout: WAIT_MS,
  });
  const dat = path.join(data, "GameData.dat");
  const doc = JSON.parse(execFileSync(path.join(binDir, "tile-meadow-save"), ["dump", dat], { timeout: WAIT_MS }));
  for (const pair of doc.KeyValuePairs) {
    if (pair.key === "LevelIndex") pair.value = levelIndex;
    if (pair.key === "Gold") {
      pair.value = gold;
      delete pair.bits;
    }
  }
  const json = path.join(dir, "crafted.json");
  fs.writeFileSync(json, JSON.stringify(doc));
  const out = path.join(dir, "GameData.dat");
  execFileSync(path.join(binDir, "tile-meadow-save"), ["convert", json, out], { timeout: WAIT_MS });
  return out;
}

module.exports = {
  buildDir,
  screens,
  checkBuild,
  startServer,
  launchBrowser,
  newContext,
  until,
  open,
  state,
  freeTiles,
  buttons,
  popups,
  scene,
  waitPlayable,
  waitReady,
  importSave,
  collectDailyReward,
  tap,
  tapButton,
  playForGold,
  findStored,
  craftSave,
};
