# Thin wrapper over CMake. `make run` and `make test` do all the set-up on a fresh machine.
BUILD ?= build
JOBS ?= $(shell nproc)
CONFIG ?= examples/sorvane.ini

.PHONY: all deps build run test bench sanitize soak fuzz package clean

all: build

deps:
	scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	mkdir -p demo/inbox demo/outbox demo/log
	$(BUILD)/sorvane-desktop $(CONFIG)

test: build
	scripts/run-tests $(BUILD)

bench: build
	scripts/run-bench $(BUILD)

sanitize: deps
	scripts/sanitize

# Two movers in a circle for SOAK_SECONDS (180), one of them killed now and then.
soak: build
	scripts/soak $(BUILD)

# The libFuzzer targets, FUZZ_SECONDS (60) each.
fuzz: deps
	scripts/fuzz

# The .deb files: sorvane (the mover without windows, its services, manual and example
# configuration) and sorvane-desktop (the window and tray, the menu entry and icon).
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz
