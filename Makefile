# Entry points for players and developers; the real build is CMake with presets.
PRESET ?= release
JOBS ?= $(shell nproc)
BUILD_DIR := build/$(PRESET)

.PHONY: deps configure build play test test-asan test-tsan tidy package bench fuzz format clean web

deps:
	@bash tools/deps.sh

configure: deps
	@[ -f $(BUILD_DIR)/build.ninja ] || cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

play: build
	./build/bin/tile-meadow $(ARGS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# The Debian package of the release build (no second compile): build/tile-meadow_VERSION_amd64.deb.
package:
	@$(MAKE) --no-print-directory build PRESET=release
	@rm -f build/release/package/tile-meadow_*.deb
	@cd build/release && cpack -G DEB >/dev/null
	@cp build/release/package/tile-meadow_*_amd64.deb build/
	@ls -1 build/tile-meadow_*_amd64.deb

# The game in the browser: build/web (index.html, tile-meadow.js/.wasm/.data, fonts). The native
# release build comes first: the page's icons are drawn by its tile-meadow-icons.
web:
	@bash tools/deps.sh web
	@$(MAKE) --no-print-directory build PRESET=release
	@[ -f build/web-build/build.ninja ] || NODE_PATH=/usr/share/nodejs cmake --preset web >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build --preset web -j $(JOBS)
	@if [ -f tools/web/finish.sh ]; then bash tools/web/finish.sh build/web; fi

test-asan:
	@$(MAKE) --no-print-directory test PRESET=asan

# The tests whose code runs on worker threads (score client and server, sound, ads stand-ins,
# instance channel, cache file, main-thread queue, saves, the layout designer's pool), built with
# clang under ThreadSanitizer; the build preset lists the test programs and the test preset their labels.
test-tsan:
	@bash tools/deps.sh tsan
	@[ -f build/tsan/build.ninja ] || cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

# clang-tidy with the checks in .clang-tidy: on FILES when given, else on the C++ files changed
# since the merge base with main (BASE=... to compare with another revision).
tidy:
	@bash tools/deps.sh tidy
	@bash tools/tidy.sh $(if $(BASE),--base $(BASE)) $(FILES)

bench: build
	@for b in build/bin/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done

fuzz:
	@bash tools/deps.sh fuzz
	@[ -f build/fuzz/build.ninja ] || cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

.PHONY: web-serve test-web
# The browser build (make web) with its board on one origin, on this machine only.
WEB_PORT ?= 8620
web-serve: web
	@echo "Tile Meadow in the browser: http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops it)"
	@./build/bin/tile-meadow-scores --web build/web --listen 127.0.0.1:$(WEB_PORT) --db build/web-scores.db

# The browser build in Debian's chromium, on a phone and a desktop screen (tests/web/README.md).
test-web: web
	@cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
	@cd tests/web && node --test --test-concurrency=1 game.test.js worker.test.js

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
