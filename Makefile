# The two entry points of the README. Both install missing packages first.
.PHONY: run test release debug setup test-debug bench soak clean web web-serve web-test web-budgets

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

# The bot plays 200 levels in one process under the sanitizers, then the run is checked.
SOAK_ARGS ?= --levels 200
soak: debug
	@cd build/debug && ./zorelle_soak $(SOAK_ARGS)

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
