// The browser build as a player meets it, in Debian's chromium on a phone screen (touch) and a
// desktop one (mouse): a level that takes taps, tiles that fly and pay, progress that survives a
// reload, an export and import, a second tab, a cut network and a damaged store. Each test has
// its own browser context (its own storage) and a bound on its time; every wait is a condition.
"use strict";
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const h = require("./harness");

const TEST_MS = 120000;
// The level index the farm opens at (content/pets/farm.json).
const FARM_LEVEL = JSON.parse(fs.readFileSync(path.join(__dirname, "../../content/pets/farm.json"), "utf8"))
  .requireLevelIndex;

let server, browser;
before(async () => {
  h.checkBuild();
  server = await h.startServer();
  browser = await h.launchBrowser();
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

for (const screen of Object.keys(h.screens)) {
  describe(`on a ${screen} screen`, () => {
    let context, page, scratch;
    const fresh = async (extra) => {
      context = await h.newContext(browser, screen, extra);
      page = await context.newPage();
      page.on("pageerror", (e) => console.error(`[${screen}] page error: ${e.message}`));
      return page;
    };
    const close = async () => {
      if (context) await context.close();
      context = null;
    };
    before(() => (scratch = fs.mkdtempSync(path.join(os.tmpdir(), `tm-web-${screen}-`))));
    after(() => fs.rmSync(scratch, { recursive: true, force: true }));

    it("loads to a level that takes taps, the canvas filling the page at the device's pixels", { timeout: TEST_MS }, async () => {
      try {
        await fresh();
        await h.open(page, server.url);
        await h.waitPlayable(page, screen);
        assert.equal(await h.scene(page), "Game");
        const fit = await page.evaluate(() => {
          const c = document.querySelector("canvas");
          const r = c.getBoundingClientRect();
          return { w: r.width, h: r.height, pw: c.width, ph: c.height, vw: innerWidth, vh: innerHeight, dpr: devicePixelRatio };
        });
        assert.deepEqual([fit.w, fit.h], [fit.vw, fit.vh], "the canvas fills the page");
        assert.equal(fit.pw, Math.round(fit.vw * fit.dpr), "drawn at the device's pixel ratio");
        assert.ok((await h.freeTiles(page)).length > 0, "free tiles to tap");
      } finally {
        await close();
      }
    });

    it("taps on free tiles fly them to the tray and a triple clears and pays gold", { timeout: TEST_MS }, async () => {
      try {
        await fresh();
        await h.open(page, server.url, "seed=7");
        const { before: was, after: now } = await h.playForGold(page, screen);
        assert.ok(now > was, `gold ${was} -> ${now}`);
      } finally {
        await close();
      }
    });

    it("a reload finds the level and the gold where they were", { timeout: TEST_MS }, async () => {
      try {
        await fresh();
        await h.open(page, server.url, "seed=7&start-level=2");
        await h.collectDailyReward(page, screen);
        await h.playForGold(page, screen);
        await page.evaluate(() => window.tileMeadow.save());
        const was = await h.state(page);
        const now = await h.open(page, server.url);
        assert.equal(now.levelIndex, 2);
        assert.equal(now.gold, was.gold);
        await h.waitPlayable(page, screen);
      } finally {
        await close();
      }
    });

    it("an exported save imported into a new browser brings the level and gold along", { timeout: TEST_MS }, async () => {
      let file;
      let was;
      try {
        await fresh();
        await h.open(page, server.url, "seed=7&start-level=3");
        await h.collectDailyReward(page, screen);
        await h.playForGold(page, screen);
        await page.evaluate(() => window.tileMeadow.save());
        was = await h.state(page);
        await h.tapButton(page, screen, "SettingsButton");
        const download = page.waitForEvent("download");
        await h.tapButton(page, screen, "ExportButton");
        file = path.join(scratch, "exported.dat");
        await (await download).saveAs(file);
        assert.equal(path.basename((await download).suggestedFilename()), "GameData.dat");
      } finally {
        await close();
      }
      try {
        await fresh();
        assert.equal((await h.open(page, server.url)).levelIndex, 0, "a new browser starts anew");
        await h.waitPlayable(page, screen);
        const now = await h.importSave(page, file);
        assert.equal(now.levelIndex, was.levelIndex);
        assert.equal(now.gold, was.gold);
        await h.waitPlayable(page, screen);
      } finally {
        await close();
      }
    });

    it("an imported file that is no save is refused and loses nothing", { timeout: TEST_MS }, async () => {
      try {
        await fresh();
        await h.open(page, server.url, "seed=7&start-level=2");
        await h.collectDailyReward(page, screen);
        await h.waitPlayable(page, screen);
        const was = await h.state(page);
        const junk = path.join(scratch, "junk.dat");
        fs.writeFileSync(junk, "this is not a save");
        const toasts = (await page.evaluate(() => window.tileMeadow.toasts())).length;
        await page.setInputFiles("#import-save", junk);
        // The player is told, as the desktop tells of its save problems: a toast.
        await h.until(page, "a toast about the file", (n) => window.tileMeadow.toasts().length > n, toasts);
        assert.deepEqual(await h.state(page), was, "the game goes on as it was");
        await page.evaluate(() => window.tileMeadow.save());
        assert.equal((await h.open(page, server.url)).levelIndex, was.levelIndex);
      } finally {
        await close();
      }
    });

    // A player of the farm's level with gold for an egg, in a new browser.
    const farmPlayer = async () => {
      await fresh();
      await h.open(page, server.url);
      await h.waitPlayable(page, screen);
      const now = await h.importSave(page, h.craftSave(scratch, { levelIndex: FARM_LEVEL, gold: 1000 }));
      assert.equal(now.levelIndex, FARM_LEVEL);
      await h.collectDailyReward(page, screen);
      await h.tapButton(page, screen, "FarmTab");
      await h.until(page, "the farm", () => window.tileMeadow.scene() === "Farm");
    };

    it("the farm opens at its level", { timeout: TEST_MS }, async () => {
      try {
        await farmPlayer();
        await h.tapButton(page, screen, "PlayTab");
        await h.until(page, "the puzzle again", () => window.tileMeadow.scene() === "Game");
      } finally {
        await close();
      }
    });

    it("an egg can be bought in the farm", { timeout: TEST_MS }, async () => {
      try {
        await farmPlayer();
        // The first egg is a gift, ready at once: it hatches (its pet shown in a popup) and frees
        // the spot for a bought one.
        const onNest = (b) => b.path.includes("/EggStore/Egg_");
        await h.until(page, "an egg or the egg spot", () =>
          window.tileMeadow.buttons().some((b) => b.path.includes("/EggStore/Egg_") || b.path.endsWith("/BuyEgg"))
        );
        const egg = (await h.buttons(page)).find(onNest);
        if (egg) {
          await h.tap(page, screen, egg.x, egg.y);
          await h.until(page, "the egg to hatch", () => !window.tileMeadow.buttons().some((b) => b.path.includes("/EggStore/Egg_")));
        }
        for (let round = 0; round < 5 && !(await h.buttons(page)).some((b) => b.path.endsWith("/BuyEgg")); ++round) {
          await h.until(page, "the egg spot or a popup", () =>
            window.tileMeadow.buttons().some((b) => b.path.endsWith("/BuyEgg")) || window.tileMeadow.popups().length > 0
          );
          const shown = await h.buttons(page);
          const away = ["ClaimButton", "CloseButton", "OkButton", "CollectButton"].map((n) => shown.find((b) => b.path.endsWith(n))).find(Boolean);
          if (away) {
            await h.tap(page, screen, away.x, away.y);
            await h.until(page, "the popup to go", (p) => !window.tileMeadow.buttons().some((b) => b.path === p), away.path);
          }
        }
        await h.tapButton(page, screen, "/BuyEgg");
        await h.until(page, "the egg shop", () => window.tileMeadow.popups().includes("PopupShopEgg"));
        const gold = (await h.state(page)).gold;
        await h.tapButton(page, screen, "BuyButton");
        await h.until(page, "the egg paid for", (g) => window.tileMeadow.state().gold < g, gold);
        await h.until(page, "the bought egg on the nest", () => window.tileMeadow.buttons().some((b) => b.path.includes("/EggStore/Egg_")));
      } finally {
        await close();
      }
    });

    it("the wheel spins", { timeout: TEST_MS }, async () => {
      try {
        await fresh();
        await h.open(page, server.url, "seed=7");
        await h.waitPlayable(page, screen);
        await h.tapButton(page, screen, "SpinEntry");
        await h.until(page, "the wheel", () => window.tileMeadow.popups().includes("PopupSpin"));
        await h.tapButton(page, screen, "SpinButton");
        // While it turns its button takes no taps; its reward comes after.
        await h.until(page, "the wheel turning", () => !window.tileMeadow.buttons().some((b) => b.path.endsWith("SpinButton")));
      } finally {
        await close();
      }
    });

    it("a popup shows in French", { timeout: TEST_MS }, async () => {
      const shots = {};
      for (const lang of ["en", "fr"]) {
        try {
          await fresh({ locale: lang === "fr" ? "fr-FR" : "en-US" });
          await h.open(page, server.url, `seed=7`);
          await h.waitPlayable(page, screen);
          await h.tapButton(page, screen, "SettingsButton");
          await h.until(page, "the settings", () => window.tileMeadow.popups().length > 0);
          // The popup settled: two frames alike.
          await h.until(page, "the popup to settle", () => window.tileMeadow.buttons().some((b) => b.path.endsWith("CloseButton")));
          shots[lang] = await page.screenshot();
          assert.equal(await page.evaluate(() => document.documentElement.lang), lang, "the page names the game's language");
        } finally {
          await close();
        }
      }
      assert.notDeepEqual(shots.fr, shots.en, "the French popup is drawn with other words");
    });

    it("a second tab says the game is already open and the first keeps its progress", { timeout: TEST_MS }, async () => {
      try {
        await fresh();
        await h.open(page, server.url, "seed=7&start-level=2");
        await h.collectDailyReward(page, screen);
        await h.playForGold(page, screen);
        const second = await context.newPage();
        await second.goto(server.url);
        await second.waitForSelector("#already-open", { state: "visible" });
        // The first plays on and its progress is whole.
        await h.playForGold(page, screen);
        await page.evaluate(() => window.tileMeadow.save());
        const was = await h.state(page);
        await second.close();
        const now = await h.open(page, server.url);
        assert.equal(now.levelIndex, 2);
        assert.equal(now.gold, was.gold);
      } finally {
        await close();
      }
    });

    it("after one visit the game starts with the network cut", { timeout: TEST_MS }, async () => {
      try {
        await fresh();
        await h.open(page, server.url, "seed=7");
        await h.waitPlayable(page, screen);
        await page.evaluate(() => navigator.serviceWorker.ready);
        await context.setOffline(true);
        await page.reload();
        await h.open(page, server.url, "seed=8");
        await h.waitPlayable(page, screen);
        assert.ok((await h.freeTiles(page)).length > 0);
      } finally {
        await close();
      }
    });

    it("a damaged store is kept aside and the game plays", { timeout: TEST_MS }, async () => {
      try {
        await fresh();
        await h.open(page, server.url, "seed=7&start-level=2");
        await h.collectDailyReward(page, screen);
        await h.waitPlayable(page, screen);
        await page.evaluate(() => window.tileMeadow.save());
        const [saved] = await h.findStored(page, "/GameData.dat");
        assert.ok(saved, "the save is in IndexedDB");
        // Closed first, so nothing the game holds is written over the damage.
        await page.goto(server.url + "manifest.webmanifest");
        await page.evaluate(async ({ db, store, key }) => {
          const conn = await new Promise((ok) => {
            const r = indexedDB.open(db);
            r.onsuccess = () => ok(r.result);
          });
          const tx = conn.transaction(store, "readwrite");
          const os = tx.objectStore(store);
          const entry = await new Promise((ok) => {
            const r = os.get(key);
            r.onsuccess = () => ok(r.result);
          });
          entry.contents = new TextEncoder().encode("damaged beyond reading");
          os.put(entry, key);
          await new Promise((ok) => (tx.oncomplete = ok));
          conn.close();
        }, saved);
        // The same log line as the desktop game's, in the console.
        const told = page.waitForEvent("console", {
          predicate: (m) => /Kept damaged save file/.test(m.text()),
          timeout: 20000,
        });
        await h.open(page, server.url);
        await h.waitPlayable(page, screen);
        // It is kept aside by the next save, which writes a new one in its place.
        await page.evaluate(() => window.tileMeadow.save());
        await told;
        const [aside] = await h.findStored(page, "/GameData.dat.damaged");
        assert.ok(aside, "the damaged store is kept");
        const kept = await page.evaluate(async ({ db, store, key }) => {
          const conn = await new Promise((ok) => {
            const r = indexedDB.open(db);
            r.onsuccess = () => ok(r.result);
          });
          const entry = await new Promise((ok) => {
            const r = conn.transaction(store).objectStore(store).get(key);
            r.onsuccess = () => ok(r.result);
          });
          conn.close();
          return new TextDecoder().decode(new Uint8Array(entry.contents.buffer, entry.contents.byteOffset, entry.contents.length));
        }, aside);
        assert.equal(kept, "damaged beyond reading", "the damaged bytes themselves");
      } finally {
        await close();
      }
    });
  });
}
