# Two entry points do all set-up on a fresh Debian machine: `make run` and `make test`.
PRESET ?= local
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)

.PHONY: deps configure build run test bench package format clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	@python3 demo/run_demo.py $(BUILD)/app/velmora-app

test: build
	@ctest --preset $(PRESET)

bench: build
	@bash bench/run_all.sh $(BUILD)

# The Debian package of the release build (the hosted front end), under build/package/.
package: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@python3 packaging/build_deb.py build/release/app/velmora-app build/package

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	@rm -rf build
