# The contract with a newcomer: make test, make run, make demo, make bench.
# Each target installs what it needs first (scripts/install-deps.sh).
SHELL := /bin/bash
BUILD ?= build
JOBS ?= 2
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=

.PHONY: all deps ui build test run demo bench fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh test

# The page, built into ui/dist/ and packed into the executable by the build.
ui: deps
	@if [ -f ui/package.json ]; then npm --prefix ui run build --silent; fi

build: ui
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKELO_BUILD_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@bash scripts/run-tests.sh $(BUILD)

# The program on this machine's display, for a real controller.
run: build
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  echo "make run: there is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2; \
	  echo "  Run it from a desktop session, or on a virtual display: xvfb-run -a $(BUILD)/bin/kelo-factory-reset" >&2; \
	  exit 1; \
	fi
	@exec $(BUILD)/bin/kelo-factory-reset

# The demo installs and builds only what it runs: the program with its page
# bridge and firmware images, and the emulator. No tests.
DEMO_TARGETS := kelo-factory-reset kelo-page-bridge kelo-firmware-beside-executable kelo-sim
demo:
	@bash scripts/install-deps.sh demo
	@cd ui && ./node_modules/.bin/vite build --logLevel warn  # the page, without its type check (a test)
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKELO_BUILD_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target $(DEMO_TARGETS)
	@bash scripts/demo.sh $(BUILD)

bench: build
	@bash scripts/run-bench.sh $(BUILD)

# libFuzzer targets for the device parsers (clang), into $(BUILD)/bin.
fuzz: deps
	@BUILD=$(BUILD) JOBS=$(JOBS) bash scripts/fuzz-build.sh

clean:
	rm -rf $(BUILD) build-*
