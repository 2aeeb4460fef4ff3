# Entry points for players and developers; the real build is CMake with presets.
PRESET ?= release
JOBS ?= $(shell nproc)
BUILD_DIR := build/$(PRESET)

.PHONY: deps configure build play test test-asan package bench fuzz format clean web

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

bench: build
	@for b in build/bin/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done

fuzz:
	@bash tools/deps.sh fuzz
	@[ -f build/fuzz/build.ninja ] || cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
