# The two entry points of the README. Both install missing packages first.
.PHONY: run test release debug setup test-debug bench soak clean

JOBS ?= $(shell nproc)

setup:
	@bash scripts/setup.sh

release: setup
	@cmake --preset release >/dev/null
	@cmake --build build/release -j $(JOBS)

debug: setup
	@cmake --preset debug >/dev/null
	@cmake --build build/debug -j $(JOBS)

# Builds the release game and starts it.
run: release
	@build/release/zorelle $(ARGS)

# Builds the release tests and runs them.
test: release
	@ctest --preset release -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-debug: debug
	@ctest --preset debug -j $(JOBS)

bench: release
	@for b in build/release/bench_*; do echo "== $$b"; $$b; done

# The bot plays 200 levels under the sanitizers, shared among $(JOBS) processes
# (each its own sequence and data folder), then the runs are checked together.
SOAK_ARGS ?= --levels 200
soak: debug
	@cd build/debug && ./zorelle_soak --jobs $(JOBS) $(SOAK_ARGS)

clean:
	@rm -rf build
