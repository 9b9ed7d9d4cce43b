# The two everyday commands are `make play` and `make test`; the rest are for developers.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# What `make test` needs on a fresh machine (see tools/install-deps for the packages).
TEST_DEPS = build window terminal fuzz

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

clean:
	rm -rf build build-web
