# Two entry points do all set-up on a fresh Debian machine: `make run` and `make test`.
PRESET ?= local
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)
# Tests run side by side: the end-to-end ones each in a network namespace of their own where the
# machine allows it (see tests/e2e/CMakeLists.txt).
TEST_JOBS ?= $(JOBS)
# Extra configure arguments, e.g. CMAKE_ARGS=-DVELMORA_FRONTEND_URL=http://127.0.0.1:47900/
CMAKE_ARGS ?=
FUZZ_SECONDS ?= 60

# The front-end address of `make dev`: the dev server of the front end being worked on.
URL ?= http://localhost:5173/

.PHONY: deps configure build run dev dev-build test test-win bench soak package package-win npm-package docs asan tsan fuzz format format-check clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	@python3 demo/run_demo.py $(BUILD)/app/velmora-app

# velmora-app-dev on URL (its own build tree, build/dev): developer tools on, the page's console
# on stderr, and with VELMORA_TRACE=calls (or payloads) a line per bridge call.
dev: dev-build
	@build/dev/app/velmora-app-dev

dev-build: deps
	@cmake --preset dev -DVELMORA_FRONTEND_URL=$(URL) >/dev/null
	@cmake --build --preset dev -j $(JOBS)

# The Linux suite first; then, for the default preset only, the Windows build and its suite
# (test-win), whose set-up starts only once the Linux results are in. The sanitizer presets
# run `make test` again and do not repeat the Windows part.
test: build
	@ctest --preset $(PRESET) -j $(TEST_JOBS)
ifeq ($(PRESET),local)
	@$(MAKE) --no-print-directory test-win
endif

# velmora-app.exe cross-built with mingw-w64 in build/win64, its tests run under wine and Xvfb.
test-win:
	@bash scripts/install-deps.sh win
	@cmake --preset win64 >/dev/null
	@cmake --build --preset win64 -j $(JOBS)
	@ctest --preset win64 -j $(TEST_JOBS)

bench: build
	@cmake --build --preset $(PRESET) -j $(JOBS) --target velmora_bench
	@bash bench/run_all.sh $(BUILD)

# The soak: 100,000 mixed calls against the real application with its memory sampled throughout
# (a few minutes; not part of `make test`).
soak: build
	@python3 bench/soak.py $(BUILD)/tests/e2e/bridge_test_app --port $$(sed -n \
		's|^VELMORA_FRONTEND_URL:STRING=http://127\.0\.0\.1:\([0-9]*\)/$$|\1|p' $(BUILD)/CMakeCache.txt)

# The Debian package of the release build (the hosted front end), under build/package/.
package: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@python3 packaging/build_deb.py build/release/app/velmora-app build/package

# The Windows installer of the release build (the hosted front end), signed, under build/package/:
# with the certificate that VELMORA_SIGN_PKCS12 and VELMORA_SIGN_PASSWORD name, else a throwaway
# self-signed one (see README, "The Windows installer").
package-win:
	@bash scripts/install-deps.sh win
	@cmake --preset win64-release >/dev/null
	@cmake --build --preset win64-release -j $(JOBS)
	@python3 packaging/build_nsis.py build/win64-release/app/velmora-app.exe build/package

# The page API's npm package, @velmora/shell-api, packed under build/package/.
npm-package: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target permission_table_json protocol_names_json
	@node packaging/npm/build.mjs --table $(BUILD)/page_api/permission_table.json --out $(BUILD)/npm_package
	@mkdir -p build/package && npm pack ./$(BUILD)/npm_package --pack-destination build/package --loglevel=error

# The page API's reference, each method marked with the permission set's answer, in docs/api/.
docs: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target permission_table_json protocol_names_json
	@bash tools/typedoc/api_reference.sh . $(BUILD)/api_reference $(BUILD)/page_api/permission_table.json docs/api

# Unit and end-to-end tests under AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	@$(MAKE) --no-print-directory test PRESET=asan

# The threaded unit tests under ThreadSanitizer.
tsan:
	@$(MAKE) --no-print-directory test PRESET=tsan

# Every fuzz target for FUZZ_SECONDS each, starting from the seeds in tests/fuzz/corpus.
fuzz:
	@bash scripts/install-deps.sh fuzz
	@cmake --preset fuzz $(CMAKE_ARGS) >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@bash tests/fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

format-check: deps
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run -Werror

clean:
	@rm -rf build
