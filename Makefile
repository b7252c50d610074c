# The README's commands over CMake and Ninja.
BUILD ?= build
SAN_BUILD ?= build-sanitize
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# What `make run` needs: the two programs and the library example.
RUN_TARGETS = velmor-readpick velmor-oligotally ace_summary
INSTALL_TARGETS = velmor velmor-readpick velmor-oligotally

.PHONY: all deps configure build test run install sanitize format format-check bench clean

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --no-tests=error --output-on-failure -j $(JOBS)

run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)
	@./scripts/run-examples.sh $(BUILD)

install: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(INSTALL_TARGETS)
	@cmake --install $(BUILD) --prefix $(PREFIX)

sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMOR_SANITIZE=ON \
		-DVELMOR_WERROR=ON >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	@cd $(SAN_BUILD) && ctest --no-tests=error --output-on-failure -j $(JOBS)

format: deps
	@git ls-files '*.cpp' '*.h' | xargs -r clang-format -i

format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run -Werror

bench: build
	@for b in $$(./scripts/bench-scripts.sh); do echo "== $$b"; ./$$b $(BUILD) || exit 1; done

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
