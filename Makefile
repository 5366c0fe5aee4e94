# The two entry points of the README. Both install missing packages first.
.PHONY: run test release debug setup test-debug bench soak fuzz clean web web-serve web-test web-budgets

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

# Each fuzz target (fuzz/) runs FUZZ_SECONDS under libFuzzer with ASan and UBSan,
# from its committed seed corpus (the kernel and map parsers from the game's own
# shaders and maps); new inputs it finds go to build/fuzz/corpus/,
# a crash to build/fuzz/crash-<target>-*. Built by clang (setup installs it).
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= scene level_map input_script compute_kernel saved_value arguments
fuzz: setup
	@cmake --preset fuzz >/dev/null
	@cmake --build build/fuzz -j $(JOBS) --target fuzzers
	@for t in $(FUZZ_TARGETS); do \
	  echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	  mkdir -p build/fuzz/corpus/$$t; \
	  seeds=fuzz/corpus/$$t; \
	  case $$t in compute_kernel) seeds=content/shaders/fog;; level_map) seeds=content/levels;; esac; \
	  build/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -timeout=10 \
	    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=build/fuzz/crash-$$t- \
	    build/fuzz/corpus/$$t $$seeds || exit 1; \
	done

# The browser build: build/web/zorelle.html (+ .js, .wasm, .data). Its libraries
# are built once per version set into ~/.cache/zorelle-web (ZR_WEB_CACHE moves it;
# RECAST_SRC points at the Recast/Detour source archive).
web:
	@JOBS=$(JOBS) bash web/build.sh

# Serves the browser build; WEB_HOST=0.0.0.0 lets a phone on the same network open it.
WEB_HOST ?= 127.0.0.1
WEB_PORT ?= 8080
web-serve: web
	@python3 web/tools/serve.py --dir build/web --host $(WEB_HOST) --port $(WEB_PORT)

# The browser test in headless Chromium (installs chromium when missing).
web-test: web release
	@bash web/tools/need-chromium.sh
	@ctest --preset web

# Transfer size, first frame and frame time of the browser build against the native one.
web-budgets: web release
	@bash web/tools/need-chromium.sh
	@node --experimental-websocket web/tools/budgets.mjs

clean:
	@rm -rf build
