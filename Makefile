# SPDX-License-Identifier: MIT
# The two everyday commands are `make play` and `make test`; the rest are for developers.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# What `make test` needs on a fresh machine (see tools/install-deps for the packages).
TEST_DEPS = build window terminal fuzz web browser

.PHONY: play test deps build build-asan bench soak fuzz web serve clean

deps:
	@tools/install-deps build window

build: deps
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)

build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

play: build
	./build/dev/app/kalvorinth

test:
	@tools/install-deps $(TEST_DEPS)
	$(MAKE) build build-asan
	ctest --preset dev -j $(JOBS)
	ctest --preset asan -j $(JOBS)
	$(MAKE) web
	tests/web/run
	tests/surfaces/run
	fuzz/build >/dev/null
	fuzz/run regress

# Each fuzz target for FUZZ_SECONDS, all at once; the corpus grows in build/fuzz/work.
FUZZ_SECONDS ?= 600
fuzz:
	@tools/install-deps fuzz
	fuzz/build
	fuzz/run fuzz $(FUZZ_SECONDS)

# Ten thousand random games under the sanitizers; KALVORINTH_GAMES_SEED repeats a run.
soak: build-asan
	KALVORINTH_GAMES_COUNT=$${KALVORINTH_GAMES_COUNT:-10000} ./build/asan/tests/games/test_games

bench: build
	./build/dev/bench/kalvorinth_bench

# The web page, into build-web/site/ (Debian's Emscripten; nothing is downloaded). Its
# icons are drawn by the native icon tool, built first.
web:
	@tools/install-deps web build
	cmake --preset dev >/dev/null
	cmake --build --preset dev --target kalvorinth_make_icon -j $(JOBS)
	NODE_PATH=/usr/share/nodejs emcmake cmake -S platform/web -B build-web -DCMAKE_BUILD_TYPE=Release \
	  -DKALVORINTH_MAKE_ICON=$(CURDIR)/build/dev/kalvorinth_make_icon >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build build-web -j $(JOBS)
	@platform/web/sizes build-web/site

# Serves the page on 127.0.0.1 and prints its address; PORT=0 picks a free port.
PORT ?= 8080
serve: web
	node platform/web/serve.mjs build-web/site --port $(PORT)

clean:
	rm -rf build build-web
