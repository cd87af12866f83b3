# The two set-up commands: `make demo` plays a visit on the sample
# installation; `make test` builds everything and runs every test, also
# under AddressSanitizer and UndefinedBehaviorSanitizer.
JOBS ?= 2

.PHONY: demo test build bench clean

demo:
	sh scripts/demo.sh

build:
	sh scripts/deps.sh
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j$(JOBS)

test: build
	cd build && ctest --output-on-failure -j$(JOBS)
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVMOTH_SANITIZE=ON
	cmake --build build-asan -j$(JOBS)
	cd build-asan && ctest --output-on-failure -j$(JOBS)

bench:
	sh scripts/deps.sh libbenchmark-dev libvterm-dev valgrind
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVMOTH_BENCH=ON -DVMOTH_TESTS=OFF
	cmake --build build-bench -j$(JOBS)

clean:
	rm -rf build build-asan build-bench demo
