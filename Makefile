# make run   installs what building and running need, builds Tamsel alone and starts it
# make test  installs the test tools too, builds everything and runs every test
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup setup-test build run test bench install package clean

all: build

setup:
	@./scripts/setup.sh

setup-test:
	@./scripts/setup.sh --test

# A tree first configured by `make run` leaves the tests and benchmarks out,
# so that it needs none of their packages; `make test` turns them on.
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMSEL_TESTS=OFF -DTAMSEL_BENCH=OFF

run: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target tamsel
	$(BUILD)/tamsel

build: setup-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMSEL_TESTS=ON -DTAMSEL_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

# Each test runs once: a test that fails now and then is a fault, not noise.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@./scripts/setup.sh --bench
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

install: build
	cmake --install $(BUILD)

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz
