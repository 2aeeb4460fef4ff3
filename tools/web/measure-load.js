#!/usr/bin/env node
// Times the browser build as a player meets it, in headless chromium from 127.0.0.1: the first
// load to a level that takes taps with nothing cached, a reload with everything cached, and the
// bytes a first load moves, as served and as a host that compresses would send them, and the
// page's memory (the wasm heap and the JS heap) once a level takes taps.
//   node tools/web/measure-load.js [-n RUNS] [BUILD_WEB_DIR]   (make test-web installs its npm part)
// Needs build/bin/tile-meadow-scores and tests/web/node_modules (cd tests/web && npm ci).
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const h = require("../../tests/web/harness");

const args = process.argv.slice(2);
let runs = 5;
let dir = h.buildDir;
for (let i = 0; i < args.length; ++i) {
  if (args[i] === "-n") runs = Math.max(1, parseInt(args[++i], 10) || 1);
  else dir = path.resolve(args[i]);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// From the start of the navigation to the first frame on which a level takes taps.
async function toPlayable(page) {
  const handle = await page.waitForFunction(
    () => {
      try {
        return window.tileMeadow.state().playable && performance.now();
      } catch (e) {
        return false;  // the runtime is not up yet
      }
    },
    null,
    { polling: "raf", timeout: 60000 }
  );
  return handle.jsonValue();
}

(async () => {
  for (const f of ["index.html", "sw.js"])
    if (!fs.existsSync(path.join(dir, f))) throw new Error(`no browser build in ${dir}: run make web`);
  const server = await h.startServer(dir);
  const browser = await h.launchBrowser();
  const cold = [], warm = [];
  let moved = 0, withWorker = 0, memory = { wasm: 0, js: 0 };
  const files = new Map();
  try {
    for (let run = 0; run < runs; ++run) {
      const context = await h.newContext(browser, "phone");
      const page = await context.newPage();
      // The server's log names each file it sent and its bytes (the page's and the worker's).
      const from = server.log().length;
      const sent = () => {
        let n = 0;
        for (const m of server.log().slice(from).matchAll(/\] GET (\S+) 200 \d+ms, (\d+) bytes/g)) {
          n += Number(m[2]);
          files.set(m[1], Number(m[2]));
        }
        return n;
      };
      await page.goto(server.url);
      cold.push(await toPlayable(page));
      moved = sent();
      // Then the worker fills its cache; once it is active, the first visit has moved all it will.
      await page.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.ready);
      withWorker = sent();
      await page.reload();
      warm.push(await toPlayable(page));
      // The page's memory once a level takes taps: the wasm heap and the JS heap (Chromium's).
      memory = await page.evaluate(() => ({
        wasm: window.tileMeadow.stats ? window.tileMeadow.stats().heapBytes : 0,
        js: performance.memory ? performance.memory.usedJSHeapSize : 0,
      }));
      await context.close();
    }
  } finally {
    await browser.close();
    await server.stop();
  }
  // What gzip at its best would send of the same files (the server itself sends them as they are).
  let gzipped = 0;
  for (const p of files.keys()) {
    const file = path.join(dir, decodeURIComponent(p === "/" ? "/index.html" : p));
    if (fs.existsSync(file) && fs.statSync(file).isFile()) gzipped += zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
  }
  // The worker then takes the rest of the build in the background (checked, not sent twice):
  // the whole build is what a first visit moves at most.
  let whole = 0, wholeGzipped = 0;
  const walk = (d) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const p = path.join(d, e.name);
      if (e.isDirectory()) walk(p);
      else if (e.isFile()) {
        const bytes = fs.readFileSync(p);
        whole += bytes.length;
        wholeGzipped += zlib.gzipSync(bytes, { level: 9 }).length;
      }
    }
  };
  walk(dir);
  const mb = (n) => (n / (1024 * 1024)).toFixed(2) + " MB";
  console.log(`runs: ${runs} (headless chromium, phone screen, 127.0.0.1)`);
  console.log(`first load to a level that takes taps: median ${median(cold).toFixed(0)} ms (${cold.map((x) => x.toFixed(0)).join(", ")})`);
  console.log(`reload with the cache warm: median ${median(warm).toFixed(0)} ms (${warm.map((x) => x.toFixed(0)).join(", ")})`);
  console.log(`first load to playable moved ${mb(moved)}; with the worker's cache filled ${mb(withWorker)} as served, ${mb(gzipped)} gzipped (${files.size} files)`);
  console.log(`the whole build (the worker's cache): ${mb(whole)} as served, ${mb(wholeGzipped)} gzipped`);
  console.log(`memory at a playable level: wasm heap ${mb(memory.wasm)}, JS heap ${mb(memory.js)}`);
  for (const [p, n] of [...files].sort((a, b) => b[1] - a[1]).slice(0, 6)) console.log(`  ${p}: ${mb(n)}`);
})().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
