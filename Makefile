# SPDX-License-Identifier: GPL-3.0-or-later
# make run: install what building and running need, build the program alone and
# start it. make test: install everything, build the program, the tests and the
# fuzz targets, run every test.
PRESET ?= default
BUILD  := build
JOBS   := $(shell nproc)

.PHONY: deps deps-test configure build run test test-desktops bench test-asan clean package

deps:
	@scripts/install-deps

deps-test:
	@scripts/install-deps --test

# A new build tree for running gets no tests; one that has them keeps them.
configure: deps
	@if [ -f $(BUILD)/CMakeCache.txt ]; then cmake --preset $(PRESET) >/dev/null; \
	else cmake --preset $(PRESET) -DMARNE_TESTS=OFF >/dev/null; fi

# Everything the tests need: the program, the tests, the benchmarks, the fuzz targets.
build: deps-test
	@cmake --preset $(PRESET) -DMARNE_TESTS=ON >/dev/null
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target marne
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    echo "No display found: rendering the windows to $(BUILD)/screenshots instead."; \
	    ./$(BUILD)/marne --screenshot $(BUILD)/screenshots; \
	else \
	    ./$(BUILD)/marne; \
	fi

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

# The placing, stacking, focus and strip tests under nested mutter, kwin, sway and
# weston (XWayland), one table of which started and what passed. Not in CI.
test-desktops: build
	@scripts/install-deps --desktops
	@tests/e2e/desktops --build $(BUILD)

# CI: the unit, window and reliability tests once more under the sanitizers,
# leak checks on; the fuzz targets and the Xvfb tests run in `make test`.
test-asan: deps-test
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan-ci -j $(JOBS)

# Every benchmark, one table: stdout and $(BUILD)/bench/report.md. BENCH_ARGS=--quick for a short run.
bench: build
	@bench/run --build $(BUILD) $(BENCH_ARGS)

# The Debian package, built apart in build/package with Debian's build flags
# (hardening included): build/package/marne_<version>_<arch>.deb.
package:
	@scripts/install-deps --package
	@cmake --preset package >/dev/null
	@cmake --build --preset package -j $(JOBS)
	@cd $(BUILD)/package && cpack -G DEB

clean:
	rm -rf build build-debug build-asan build-release build-fuzz
