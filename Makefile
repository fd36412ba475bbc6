# Entry points: `make` builds everything into build/, `make run` builds the reader alone and
# starts it on the sample magazine, `make test` builds and runs every test, `make bench` the benchmarks, `make fuzz`
# every fuzz target for FUZZ_SECONDS each (in build-fuzz/, with clang), `make test-asan`
# every test built with AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan/),
# `make web` the page in build/web/ (WebAssembly, in build-web/), `make web-run` serves it,
# `make install` and `make uninstall`, `make package` a Debian package. Each build is
# configured by its preset of CMakePresets.json: default, asan, fuzz, web.
BUILD := build
PREFIX := /usr/local
FUZZ_BUILD := build-fuzz
ASAN_BUILD := build-asan
WEB_BUILD := build-web
WEB_PORT := 0
FUZZ_SECONDS := 60
JOBS := $(shell nproc 2>/dev/null || echo 2)
# Many tests wait on real time (fades in tmux, a window under Xvfb) rather than compute, so
# they run at least four at a time even on a machine of two cores.
TEST_JOBS := $(shell n=$(JOBS); [ $$n -lt 4 ] && n=4; echo $$n)

.PHONY: all configure build run test bench fuzz test-asan golden docs install uninstall package deps-build \
  deps-test deps-bench deps-fuzz deps-package deps-web web web-build web-run clean

all: build

configure:
	@cmake --preset default -B $(BUILD) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

deps-build:
	@tools/install-deps.sh build

deps-test:
	@tools/install-deps.sh test

deps-web:
	@tools/install-deps.sh web

deps-package:
	@tools/install-deps.sh package

deps-bench:
	@tools/install-deps.sh bench

deps-fuzz:
	@tools/install-deps.sh fuzz

# Only the reader and what it is made of: the tests wait for `make` or `make test`.
run: deps-build
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) -j $(JOBS) --target rivex -- --no-print-directory
	@cd examples && ../$(BUILD)/rivex

# The browser tests need the page built: where its tools cannot be had, they are skipped
# (and say so) while every other test still runs. The benchmarks are built too, so that they
# keep building.
test: deps-test
	@cmake --preset default -B $(BUILD) -DBUILD_TESTING=ON -DRIVEX_BENCH=ON >/dev/null
	@$(MAKE) --no-print-directory build
	@if tools/install-deps.sh web; then $(MAKE) --no-print-directory web-build; \
	  else echo "rivex: the web tools could not be installed: the page's tests are skipped"; fi
	@cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

bench: deps-bench
	@cmake --preset default -B $(BUILD) -DRIVEX_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory
	@bench/run.sh $(BUILD)

fuzz: deps-fuzz
	@cmake --preset fuzz -B $(FUZZ_BUILD) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) -- --no-print-directory
	@fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Sanitizer reports, the suite's own and those of the build/rivex it starts in tmux and in
# pseudo-terminals, go to files; any file there fails the run.
SANITIZER_LOGS := $(CURDIR)/$(ASAN_BUILD)/sanitizer-logs
test-asan: deps-test
	@cmake --preset asan -B $(ASAN_BUILD) -DBUILD_TESTING=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) -- --no-print-directory
	@rm -rf $(SANITIZER_LOGS) && mkdir -p $(SANITIZER_LOGS)
	@cd $(ASAN_BUILD) && \
	  ASAN_OPTIONS=log_path=$(SANITIZER_LOGS)/asan:detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=log_path=$(SANITIZER_LOGS)/ubsan:halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(TEST_JOBS); status=$$?; \
	  if [ -n "$$(ls -A $(SANITIZER_LOGS))" ]; then cat $(SANITIZER_LOGS)/*; status=1; fi; \
	  exit $$status

# The terminal host's POSIX form (RIVEX_POSIX_HOST), as other systems build it, in
# build-posix/, and the terminal tests on it.
.PHONY: test-posix
test-posix: deps-test
	@cmake -S . -B build-posix -DRIVEX_POSIX_HOST=ON >/dev/null
	@cmake --build build-posix -j $(JOBS) --target test_terminal -- --no-print-directory
	@cd build-posix && ctest --output-on-failure -j $(TEST_JOBS) -L '^terminal$$'

# Installs the programs, stripped, their manual pages, the sample magazine, the shell
# completions and the desktop files under PREFIX; DESTDIR, when set, is put before it.
# `make uninstall` removes what the last `make install` put in place, as the list kept of
# it says (CMake's own install_manifest.txt is written again by every install, the
# package's and the tests' among them).
INSTALLED := $(BUILD)/installed-files.txt
install: deps-build
	@$(MAKE) --no-print-directory build
	@cmake --install $(BUILD) --prefix $(PREFIX) --strip
	@cp $(BUILD)/install_manifest.txt $(INSTALLED)

uninstall:
	@cmake -DMANIFEST=$(INSTALLED) -P cmake/uninstall.cmake && rm -f $(INSTALLED)

# A Debian package of the same, in build/packages/.
package: deps-package
	@$(MAKE) --no-print-directory build
	@cd $(BUILD) && cpack -G DEB -B packages >/dev/null && ls packages/*.deb

# The page: the same program in WebAssembly with Emscripten, in a configuration of its own
# that takes the VGA font table and the assets from the native build, which makes only them
# (with its two small tools) for it. Emscripten's tools run under the node on PATH and need
# Debian's node modules (acorn among them).
WEB_ENV := NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs$${NODE_PATH:+:$$NODE_PATH}
WEB_PAGE := index.html reader.js keys.js zip.js rivex.js rivex.wasm
web: deps-build deps-web
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) -j $(JOBS) --target rivex_embed_assets rivex_rasterise_font -- --no-print-directory
	@cmake --build $(BUILD) -j $(JOBS) --target generated/asset_data.cpp.o generated/vga_font_table.cpp.o \
	  -- --no-print-directory
	@$(MAKE) --no-print-directory web-build
	@echo "$(BUILD)/web/: the page with the sample magazine, $(WEB_PAGE)" \
	  "($$(($$(cd $(BUILD)/web && stat -c %s $(WEB_PAGE) | paste -sd+))) bytes)," \
	  "rivex-file.js for a page opened from a file ($$(stat -c %s $(BUILD)/web/rivex-file.js) bytes)"

web-build:
	@$(WEB_ENV) emcmake cmake -S src/hosts/web -B $(WEB_BUILD) \
	  -DRIVEX_GENERATED=$(CURDIR)/$(BUILD)/generated -DRIVEX_WEB_OUT=$(CURDIR)/$(BUILD)/web >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) -- --no-print-directory

# Serves build/web/ on 127.0.0.1 (WEB_PORT, or a free port) until Ctrl-C.
web-run: web
	@echo "rivex: serving $(BUILD)/web/; open the address below in a browser (Ctrl-C stops)"
	@python3 src/hosts/web/serve.py $(BUILD)/web $(WEB_PORT)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(ASAN_BUILD) $(WEB_BUILD)

# Stores the raster's pictures as the golden images of tests/encode/golden/: only for a
# change of the pictures that is meant.
golden: deps-build
	@$(MAKE) --no-print-directory build
	@cd $(BUILD) && RIVEX_UPDATE_GOLDEN=1 tests/test_encode --gtest_filter='GoldenTest.*' --gtest_brief=1

# Remakes the screenshots in docs/ from the sample magazine, with build/rivex-shot.
SHOT = $(BUILD)/rivex-shot --dir examples
docs: deps-build
	@$(MAKE) --no-print-directory build
	@mkdir -p docs
	@$(SHOT) --png docs/issue_menu.png
	@$(SHOT) --keys Enter --png docs/article_menu.png
	@$(SHOT) --keys Enter,Down,Down,Down,Down,Enter --png docs/article_page.png
	@$(SHOT) --keys Esc --after 2500 --aspect --png docs/farewell_logo.png
	@$(SHOT) --at-end --png docs/farewell_screen.png
	@echo "docs/: the issue menu, the article menu, a page, the logo and the farewell screen"
