# SendFax: `make run` sets up, builds and runs the demo session; `make check` sets up, builds and runs every test.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
BENCH_RUNS ?= 31
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: all setup build run screenshots check check-sanitizers bench fuzz package uninstall clean

all: build

setup:
	@scripts/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The product alone (no test program), with what is installed: `make run` and `make check` set up first.
build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

# A private CUPS for the job; with a display the Print dialog opens on the sample printer (Cancel or closing it is
# no failure), without one the scripted demo runs headless; then the outbox's plan (scripts/run-demo).
run: setup
	$(MAKE) build
	scripts/run-demo $(BUILD)

# The README's screenshots in docs/, made by sendfax-dialog under Xvfb.
screenshots: setup
	$(MAKE) build
	scripts/screenshots $(BUILD)

check: setup
	$(MAKE) build
	cmake --build $(BUILD) -j$(JOBS) --target sf_tests
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSF_SANITIZE=ON

check-sanitizers: setup $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j$(JOBS) --target all sf_tests
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

# The benchmarks: the panel's operations, the no-cliff cases, the fax road (root only) and the session comparison
# (docs/performance.md).
bench: setup
	$(MAKE) build
	@scripts/install-deps.sh --bench
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j$(JOBS) --target sf_benchmarks
	bench/run $(BUILD) $(BENCH_RUNS)

# The fuzz targets of fuzz/, each for FUZZ_SECONDS, in a clang build of their own (docs/fuzzing.md).
$(FUZZ_BUILD)/CMakeCache.txt:
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSF_FUZZ=ON

fuzz: setup $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target sf_fuzzers
	fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The Debian package (CPack) in $(BUILD), checked by lintian and run from a throwaway root
# (scripts/check-package).
package: setup
	$(MAKE) build
	rm -f $(BUILD)/install_manifest_Unspecified.txt
	cd $(BUILD) && cpack -G DEB
	scripts/check-package $(BUILD)

# Removes what `cmake --install $(BUILD)` installed last, file by file as its manifest lists them, under DESTDIR
# when that install had one (`make uninstall DESTDIR=...`); folders that are left empty stay.
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "make uninstall: $(BUILD)/install_manifest.txt is missing: nothing was installed from $(BUILD)" >&2; exit 1; }
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt | xargs -d '\n' rm -f --

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
