// The service worker finish.sh wrote, run in a small stand-in for a browser's worker scope: it
// caches every file of its build straight from the server, deletes older builds' caches when it
// takes over, and answers the page and the build's files from its cache with the network cut.
// usage: node web_worker_check.js BUILD_WEB_DIR
"use strict";
const assert = require("assert/strict");
const fs = require("fs");
const path = require("path");
const vm = require("vm");

const dir = process.argv[2];
const source = fs.readFileSync(path.join(dir, "sw.js"), "utf8");
const scope = "https://meadow.example/play/";

const stores = new Map([["tile-meadow-0123456789abcdef", new Map()], ["another-app", new Map()]]);
function cacheOf(entries) {
  return {
    async addAll(requests) {
      const got = [];
      for (const r of requests) {
        const res = await network(r);
        if (!res.ok) throw new TypeError("addAll: " + r.url + " " + res.status);
        got.push([r.url, res]);
      }
      for (const [url, res] of got) entries.set(url, res);
    },
    async match(request, options = {}) {
      const url = new URL(typeof request === "string" ? request : request.url);
      if (options.ignoreSearch) url.search = "";
      const hit = entries.get(url.href);
      return hit ? hit.clone() : undefined;
    },
  };
}
const caches = {
  async open(name) {
    if (!stores.has(name)) stores.set(name, new Map());
    return cacheOf(stores.get(name));
  },
  async keys() {
    return [...stores.keys()];
  },
  async delete(name) {
    return stores.delete(name);
  },
};

let online = true;
const fetched = [];
async function network(request) {
  fetched.push(request);
  if (!online) throw new TypeError("Failed to fetch");
  const rel = decodeURIComponent(new URL(request.url).pathname.slice(new URL(scope).pathname.length));
  const file = path.join(dir, rel || "index.html");
  if (!fs.existsSync(file) || !fs.statSync(file).isFile()) return new Response("", { status: 404 });
  return new Response(fs.readFileSync(file));
}

const listeners = {};
const self = {
  registration: { scope, waiting: null },
  clients: { matchAll: async () => [] },
  addEventListener: (type, fn) => (listeners[type] = fn),
  skipWaiting: () => {},
};
vm.runInNewContext(source, { self, caches, fetch: network, Request, Response, URL, Set, Promise, setTimeout });

async function fire(type, extra) {
  let waited, answered;
  const event = {
    ...extra,
    waitUntil: (p) => (waited = p),
    respondWith: (p) => (answered = p),
  };
  listeners[type](event);
  await waited;
  return answered;
}

(async () => {
  const files = JSON.parse(fs.readFileSync(path.join(dir, "sw-files.json"), "utf8"));
  await fire("install", {});
  const mine = [...stores.keys()].filter((n) => n.startsWith("tile-meadow-") && n !== "tile-meadow-0123456789abcdef");
  assert.equal(mine.length, 1, "one cache of this build");
  const cached = [...stores.get(mine[0]).keys()].map((u) => decodeURIComponent(u.slice(scope.length))).sort();
  assert.deepEqual(cached, files, "the cache holds every file of the build and nothing else");
  for (const r of fetched) assert.equal(r.cache, "no-cache", r.url + " must be checked with the server, not taken from an HTTP cache");

  await fire("activate", {});
  assert.deepEqual([...stores.keys()].sort(), ["another-app", mine[0]], "older builds' caches go, others stay");

  online = false;
  fetched.length = 0;
  const get = (url, mode = "no-cors", method = "GET") => ({ url, mode, method });
  const page = await fire("fetch", { request: get(scope + "?autoplay&levels=3", "navigate") });
  assert.ok(page, "the page is answered by the worker");
  assert.equal(await (await page).text(), fs.readFileSync(path.join(dir, "index.html"), "utf8"));
  for (const f of files) {
    const answer = await fire("fetch", { request: get(scope + encodeURI(f)) });
    assert.ok(answer, f + " is answered by the worker");
    assert.ok((await answer).ok, f + " comes from the cache");
  }
  assert.equal(fetched.length, 0, "nothing went to the network");
  // The board and anything else outside the build are left to the network, as are writes.
  assert.equal(await fire("fetch", { request: get("https://meadow.example/boards/1/top") }), undefined);
  assert.equal(await fire("fetch", { request: get(scope + "tile-meadow.wasm", "cors", "POST") }), undefined);
  assert.equal(await fire("fetch", { request: get("https://elsewhere.example/play/index.html") }), undefined);
  console.log("worker: " + files.length + " files cached, old cache deleted, offline answers ok");
})().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
