# SPDX-License-Identifier: MIT
# The two everyday commands are `make play` and `make test`; the rest are for developers.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# What `make test` needs on a fresh machine (see tools/install-deps for the packages).
TEST_DEPS = build window terminal fuzz web browser clang package windows windows-test
# Warnings are errors in the developers' presets (dev, asan, clang) and wherever `make test`
# builds; STRICT=ON does that for the web page and the package, which have no such preset.
STRICT ?= OFF

.PHONY: play install test deps play-deps build build-asan build-clang package bench soak fuzz web serve windows clean

deps:
	@tools/install-deps build window

# The game alone: no test libraries or tools.
play-deps:
	@tools/install-deps play

build: deps
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)

build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

build-clang: deps
	@tools/install-deps clang
	cmake --preset clang >/dev/null
	cmake --build --preset clang -j $(JOBS)

# Only the game, in a user's optimised build (build/play): one line, then the game.
play: play-deps
	@echo "Building the game in build/play (the log is build/play.log) ..."
	@mkdir -p build
	@{ cmake --preset play && cmake --build --preset play -j $(JOBS); } >build/play.log 2>&1 \
	  || { cat build/play.log; exit 1; }
	@./build/play/app/kalvorinth

# What the package holds (the program, its manual page, the desktop entry, the icons, the
# metainfo and the docs), installed from build/play under PREFIX (in DESTDIR where given).
PREFIX ?= /usr/local
install: play-deps
	@echo "Building the game and what goes with it in build/play (the log is build/play.log) ..."
	@mkdir -p build
	@{ cmake --preset play -DCMAKE_INSTALL_PREFIX="$(PREFIX)" && cmake --build build/play -j $(JOBS); } \
	  >build/play.log 2>&1 || { cat build/play.log; exit 1; }
	DESTDIR="$(DESTDIR)" cmake --install build/play

# Every leg of the tests, side by side where they share nothing (tests/legs): a line a leg
# with its status and time, each leg's log in build/test-logs.
test:
	@tools/install-deps $(TEST_DEPS)
	@JOBS=$(JOBS) tests/legs

# The .deb, into build/package (hardened, the program in /usr/games), and the checks a
# distribution runs on it: lintian, the AppStream and desktop-entry validators, an install.
package: deps
	@tools/install-deps package
	cmake --preset package -DCMAKE_COMPILE_WARNING_AS_ERROR=$(STRICT) >/dev/null
	cmake --build --preset package -j $(JOBS)
	rm -f build/package/kalvorinth_*.deb
	cpack --preset package
	packaging/check build/package

# The Windows program, cross-built with MinGW-w64 from Debian's packages (SDL2, libpng and
# zlib from their source packages, built once into build/windows-deps), and its zip:
# build/windows/kalvorinth-VERSION-windows-x86_64.zip. tests/windows/run tries it under wine.
windows:
	@STRICT=$(STRICT) JOBS=$(JOBS) packaging/windows/build

# Each fuzz target for FUZZ_SECONDS, all at once; the corpus grows in build/fuzz/work.
FUZZ_SECONDS ?= 600
fuzz:
	@tools/install-deps fuzz
	fuzz/build
	fuzz/run fuzz $(FUZZ_SECONDS)

# Ten thousand random games under the sanitizers; KALVORINTH_GAMES_SEED repeats a run.
soak: build-asan
	KALVORINTH_GAMES_COUNT=$${KALVORINTH_GAMES_COUNT:-10000} ./build/asan/tests/games/test_games

# Every benchmark the build has: the game's work and its start, the window's, the
# terminal's, and key to sound in the window and the terminal.
bench: build
	@for b in ./build/dev/bench/kalvorinth_bench*; do echo "== $$b"; "$$b" || exit 1; done

# The web page, into build-web/site/ (Debian's Emscripten; nothing is downloaded). Its
# icons are drawn by the native icon tool, built first.
web:
	@tools/install-deps web build
	@mkdir -p build
	flock build/.dev.lock sh -c 'cmake --preset dev >/dev/null && cmake --build --preset dev --target kalvorinth_make_icon -j $(JOBS)'
	NODE_PATH=/usr/share/nodejs emcmake cmake -S platform/web -B build-web -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_COMPILE_WARNING_AS_ERROR=$(STRICT) -DKALVORINTH_MAKE_ICON=$(CURDIR)/build/dev/kalvorinth_make_icon >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build build-web -j $(JOBS)
	@platform/web/sizes build-web/site

# Serves the page on 127.0.0.1 and prints its address; PORT=0 picks a free port.
PORT ?= 8080
serve: web
	node platform/web/serve.mjs build-web/site --port $(PORT)

clean:
	rm -rf build build-web
