# The two set-up commands: `make demo` plays a visit on the sample
# installation; `make test` builds everything and runs every test, also
# under AddressSanitizer and UndefinedBehaviorSanitizer, and gives each
# fuzz target a few seconds.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Debian 12's default clang (14) cannot compile the game's compile-time
# CP437 texts; its clang 16 can.
FUZZ_CXX ?= clang++-16
FUZZ_PACKAGES ?= clang-16 libclang-rt-16-dev
FUZZ_SECONDS ?= 600
# libvterm and tmux are the caller's terminals in the end-to-end tests;
# man-db formats the man pages for their test.
TEST_PACKAGES ?= libgtest-dev libgmock-dev libvterm-dev tmux pkg-config man-db
# The builds that test treat warnings as errors; a user's build does not.
TEST_OPTIONS = -DVMOTH_WERROR=ON

.PHONY: demo test build bench fuzz-build fuzz clean

demo:
	sh scripts/deps.sh
	JOBS=$(JOBS) sh scripts/demo.sh

build:
	sh scripts/deps.sh $(TEST_PACKAGES)
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(TEST_OPTIONS)
	cmake --build build -j$(JOBS)

test: build
	cd build && ctest --output-on-failure -j$(JOBS)
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVMOTH_SANITIZE=ON $(TEST_OPTIONS)
	cmake --build build-asan -j$(JOBS)
	cd build-asan && ctest --output-on-failure -j$(JOBS)
	$(MAKE) fuzz-build
	cd build-fuzz && ctest --output-on-failure -j$(JOBS)

bench:
	sh scripts/deps.sh libbenchmark-dev libvterm-dev valgrind
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVMOTH_BENCH=ON -DVMOTH_TESTS=OFF
	cmake --build build-bench -j$(JOBS)

fuzz-build:
	sh scripts/deps.sh $(FUZZ_PACKAGES)
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVMOTH_FUZZ=ON -DVMOTH_TESTS=OFF $(TEST_OPTIONS)
	cmake --build build-fuzz -j$(JOBS)

# Every fuzz target for FUZZ_SECONDS, FUZZ_PARALLEL at once.
fuzz: fuzz-build
	sh scripts/fuzz.sh $(FUZZ_SECONDS)

# Every build directory (build-demo, build-install, build-release too) and
# the demo's installation.
clean:
	rm -rf build build-* demo
