# The contract with a newcomer: make test, make run, make demo, make bench,
# make package, make package-windows.
# Each target installs what it needs first (scripts/install-deps.sh; DEPS
# names the lists of scripts/deps/ a target needs, every list by default).
SHELL := /bin/bash
BUILD ?= build
BUILD_WIN ?= build-win
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=

.PHONY: all deps ui build test run demo bench fuzz fuzz-long package package-windows clean

all: build

DEPS ?=
deps:
	@bash scripts/install-deps.sh $(DEPS)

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
# bridge and firmware images, kelo-reset (the reset from a terminal, which
# the README runs under the emulator), and the emulator. No tests.
DEMO_TARGETS := kelo-factory-reset kelo-page-bridge kelo-firmware-beside-executable kelo-reset kelo-sim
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

# The Debian package, $(BUILD)/kelo-factory-reset_<version>_<arch>.deb:
# only the program, its page's bridge and kelo-reset are built (no tests,
# whose packages these lists do not install).
package: DEPS = build host package
package: ui
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKELO_BUILD_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target kelo-factory-reset kelo-page-bridge kelo-reset
	@bash scripts/package/make-deb.sh $(BUILD)

# The Windows installer, $(BUILD_WIN)/kelo-factory-reset-<version>-setup.exe,
# from the MinGW-w64 cross build; WebView2Loader.dll is taken from
# $(BUILD_WIN)/bin (or WEBVIEW2_LOADER=<file>).
package-windows: DEPS = build windows package
package-windows: ui
	@cmake -S . -B $(BUILD_WIN) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_WIN) -j $(JOBS) --target kelo-factory-reset kelo-reset
	@bash scripts/package/make-windows-installer.sh $(BUILD_WIN)

# Every fuzz target for at least a million inputs.
fuzz-long: deps
	@BUILD=$(BUILD) JOBS=$(JOBS) bash scripts/fuzz-long.sh

clean:
	rm -rf $(BUILD) build-*
