# Thin wrapper over CMake. `make run` and `make test` do all the set-up on a fresh machine.
BUILD ?= build
JOBS ?= $(shell nproc)
CONFIG ?= examples/sorvane.ini

.PHONY: all deps run-deps build run test bench sanitize soak fuzz package clean

all: build

# What the tests need as well; run-deps only what building and running the program need.
deps:
	scripts/install-deps test

run-deps:
	scripts/install-deps run

build: deps
	cmake -S . -B $(BUILD) -DSORVANE_TESTS=ON -DSORVANE_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

# Builds the program alone, without the tests and benchmarks and what they need.
run: run-deps
	cmake -S . -B $(BUILD) -DSORVANE_TESTS=OFF -DSORVANE_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS) --target sorvane-desktop
	mkdir -p demo/inbox demo/outbox demo/log
	sed 's|=demo/|=$(CURDIR)/demo/|' $(CONFIG) >demo/sorvane.ini
	@echo "Sorvane runs in the notification area; Ctrl+C here stops it"
	$(BUILD)/sorvane-desktop demo/sorvane.ini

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
