# SPDX-License-Identifier: GPL-3.0-or-later
# make run: install, build and start Marne.  make test: install, build, run every test.
PRESET ?= default
BUILD  := build
JOBS   := $(shell nproc)

.PHONY: deps configure build run test bench test-asan clean package

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    echo "No display found: rendering the windows to $(BUILD)/screenshots instead."; \
	    ./$(BUILD)/marne --screenshot $(BUILD)/screenshots; \
	else \
	    ./$(BUILD)/marne; \
	fi

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

# CI: the unit, window and reliability tests once more under the sanitizers,
# leak checks on; the fuzz targets and the Xvfb tests run in `make test`.
test-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan-ci -j $(JOBS)

# Every benchmark, one table: stdout and $(BUILD)/bench/report.md. BENCH_ARGS=--quick for a short run.
bench: build
	@bench/run --build $(BUILD) $(BENCH_ARGS)

# The Debian package, build/marne_<version>_<arch>.deb, with computed dependencies.
package: build
	@cmake --build --preset $(PRESET) --target package

clean:
	rm -rf build build-debug build-asan build-release build-fuzz
