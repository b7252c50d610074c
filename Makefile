# The README's commands over CMake and Ninja.
BUILD ?= build
SAN_BUILD ?= build-sanitize
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# What `make run` needs: the two programs and the library example.
RUN_TARGETS = velmor-readpick velmor-oligotally ace_summary
INSTALL_TARGETS = velmor velmor-readpick velmor-oligotally
# `make fuzz`: seconds per fuzz target, and the clang build of the targets.
FUZZ_SECONDS ?= 60
FUZZ_BUILD ?= build-fuzz

.PHONY: all deps test-deps configure build test run install sanitize format format-check bench clean \
	fuzz fuzz-replay

all: build

deps:
	@./scripts/install-deps.sh

# The workflow test runs Snakemake; only the test targets need it.
test-deps:
	@./scripts/install-deps.sh snakemake

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build test-deps
	@cd $(BUILD) && ctest --no-tests=error --output-on-failure -j $(JOBS)

run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)
	@./scripts/run-examples.sh $(BUILD)

install: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(INSTALL_TARGETS)
	@cmake --install $(BUILD) --prefix $(PREFIX)

sanitize: deps test-deps
	@cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMOR_SANITIZE=ON \
		-DVELMOR_WERROR=ON >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	@cd $(SAN_BUILD) && ctest --no-tests=error --output-on-failure -j $(JOBS)

# The libFuzzer targets of fuzz/: each seed corpus replayed once (as CI does), or each target
# fuzzed for FUZZ_SECONDS with its new entries kept out of git in fuzz/scratch/.
fuzz-replay: deps
	@FUZZ_BUILD=$(FUZZ_BUILD) JOBS=$(JOBS) ./scripts/fuzz.sh replay

fuzz: deps
	@FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) ./scripts/fuzz.sh fuzz

format: deps
	@git ls-files '*.cpp' '*.h' | xargs -r clang-format -i

format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run -Werror

bench: build
	@for b in $$(./scripts/bench-scripts.sh); do echo "== $$b"; ./$$b $(BUILD) || exit 1; done

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
