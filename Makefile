# Everything a user or CI runs goes through these targets.
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
FUZZ_SECONDS ?= 60

.PHONY: all deps check run install bench fuzz format clean

all:
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

deps:
	scripts/install-deps

# Debug build with -Werror and a sanitizer build, every test run in both.
check: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)
	cd build/debug && ctest --output-on-failure -j $(JOBS)
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	cd build/asan && ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)
	scripts/run-fuzz 5

# Opens the reader on the project's own guide.
run: deps all
	build/release/nodeview -d /usr/share/info -d doc -f guide

install: all
	cmake --install build/release --prefix /usr/local

bench: deps all
	bench/run

fuzz: deps
	scripts/run-fuzz $(FUZZ_SECONDS)

format:
	clang-format -i $$(git ls-files '*.cc' '*.h')

clean:
	rm -rf build
