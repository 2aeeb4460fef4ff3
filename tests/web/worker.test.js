// The service worker tools/web/finish.sh writes, in a real chromium on a build of two files: after
// one visit the page starts with the network cut, and a new build takes over whole, its page
// never running with a file of the old one, and the old build's cache gone.
"use strict";
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const h = require("./harness");

const repo = path.resolve(__dirname, "..", "..");

function writeBuild(dir, mark) {
  fs.writeFileSync(
    path.join(dir, "index.html"),
    `<!doctype html><html><head><meta charset="utf-8"><link rel="manifest" href="manifest.webmanifest"></head>
<body data-page="${mark}"><script src="build.js"></script><script>
if ("serviceWorker" in navigator) navigator.serviceWorker.register("sw.js");
</script></body></html>\n`
  );
  fs.writeFileSync(path.join(dir, "build.js"), `window.buildScript = ${JSON.stringify(mark)};\n`);
  execFileSync("bash", [path.join(repo, "tools/web/finish.sh"), dir], { stdio: "ignore", timeout: 60000 });
}

describe("the service worker", () => {
  let dir, server, browser;
  before(async () => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), "tm-web-worker-"));
    writeBuild(dir, "first");
    server = await h.startServer(dir);
    browser = await h.launchBrowser();
  });
  after(async () => {
    if (browser) await browser.close();
    if (server) await server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  });

  it("starts the page offline after one visit and swaps in a new build whole", { timeout: 90000 }, async () => {
    const context = await h.newContext(browser, "phone");
    try {
      const page = await context.newPage();
      const marks = () =>
        page.evaluate(() => ({ page: document.body.dataset.page, script: window.buildScript, controlled: !!navigator.serviceWorker.controller }));
      await page.goto(server.url);
      await page.evaluate(() => navigator.serviceWorker.ready);

      await context.setOffline(true);
      await page.reload();
      assert.deepEqual(await marks(), { page: "first", script: "first", controlled: true });
      await page.goto(server.url + "?autoplay&levels=3");
      assert.equal((await marks()).page, "first", "the page with options comes from the cache too");
      await context.setOffline(false);

      writeBuild(dir, "second");
      // A reload or two: the first finds the new worker and lets it fill its cache, a later one
      // hands over to it. Every load is one build or the other, never a mix.
      let seen;
      for (let load = 0; load < 6; ++load) {
        await page.reload();
        await page.waitForFunction(() => document.body && document.body.dataset.page && window.buildScript);
        seen = await marks();
        assert.equal(seen.script, seen.page, `load ${load}: the page and its script are of one build`);
        if (seen.page === "second") break;
        await page.evaluate(async () => {
          const r = await navigator.serviceWorker.getRegistration();
          await r.update().catch(() => {});
          const w = r.installing || r.waiting;
          if (w && w.state === "installing")
            await new Promise((ok) => w.addEventListener("statechange", () => w.state !== "installing" && ok()));
        });
      }
      assert.equal(seen.page, "second", "the new build took over");
      const names = await page.evaluate(() => caches.keys());
      assert.equal(names.filter((n) => n.startsWith("tile-meadow-")).length, 1, `one build's cache: ${names}`);
    } finally {
      await context.close();
    }
  });
});
