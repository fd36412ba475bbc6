# Entry points: `make` builds everything into build/, `make run` starts the reader on the
# sample magazine, `make test` runs every test, `make bench` the benchmarks, `make fuzz`
# every fuzz target for FUZZ_SECONDS each (in build-fuzz/, with clang), `make test-asan`
# every test built with AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan/).
BUILD := build
PREFIX := /usr/local
FUZZ_BUILD := build-fuzz
ASAN_BUILD := build-asan
FUZZ_SECONDS := 60
JOBS := $(shell nproc 2>/dev/null || echo 2)
# Many tests wait on real time (fades in tmux, a window under Xvfb) rather than compute, so
# they run at least four at a time even on a machine of two cores.
TEST_JOBS := $(shell n=$(JOBS); [ $$n -lt 4 ] && n=4; echo $$n)

.PHONY: all build run test bench fuzz test-asan golden docs install package deps-build \
  deps-test deps-bench deps-fuzz deps-package clean

all: build

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

deps-build:
	@tools/install-deps.sh build

deps-test:
	@tools/install-deps.sh test

deps-package:
	@tools/install-deps.sh package

deps-bench:
	@tools/install-deps.sh bench

deps-fuzz:
	@tools/install-deps.sh fuzz

run: deps-build
	@$(MAKE) --no-print-directory build
	@cd examples && ../$(BUILD)/rivex

test: deps-test
	@$(MAKE) --no-print-directory build
	@cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

bench: deps-bench
	@cmake -S . -B $(BUILD) -DRIVEX_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory
	@bench/run.sh $(BUILD)

fuzz: deps-fuzz
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DRIVEX_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) -- --no-print-directory
	@fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Sanitizer reports, the suite's own and those of the build/rivex it starts in tmux and in
# pseudo-terminals, go to files; any file there fails the run.
SANITIZER_LOGS := $(CURDIR)/$(ASAN_BUILD)/sanitizer-logs
test-asan: deps-test
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRIVEX_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) -- --no-print-directory
	@rm -rf $(SANITIZER_LOGS) && mkdir -p $(SANITIZER_LOGS)
	@cd $(ASAN_BUILD) && \
	  ASAN_OPTIONS=log_path=$(SANITIZER_LOGS)/asan:detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=log_path=$(SANITIZER_LOGS)/ubsan:halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(TEST_JOBS); status=$$?; \
	  if [ -n "$$(ls -A $(SANITIZER_LOGS))" ]; then cat $(SANITIZER_LOGS)/*; status=1; fi; \
	  exit $$status

# Installs the programs and the manual page under PREFIX; DESTDIR, when set, is put before it.
install: deps-build
	@$(MAKE) --no-print-directory build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of the same, in build/packages/.
package: deps-package
	@$(MAKE) --no-print-directory build
	@cd $(BUILD) && cpack -G DEB -B packages >/dev/null && ls packages/*.deb

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(ASAN_BUILD)

# Stores the raster's pictures as the golden images of tests/render/golden/: only for a
# change of the pictures that is meant.
golden: deps-build
	@$(MAKE) --no-print-directory build
	@cd $(BUILD) && RIVEX_UPDATE_GOLDEN=1 tests/test_render --gtest_filter='GoldenTest.*' --gtest_brief=1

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
