# Entry points: `make` builds everything into build/, `make run` starts the reader on the
# sample magazine, `make test` runs every test, `make bench` the benchmarks.
BUILD := build
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test bench deps-build deps-test deps-bench clean golden docs

all: build

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

deps-build:
	@tools/install-deps.sh build

deps-test:
	@tools/install-deps.sh test

deps-bench:
	@tools/install-deps.sh bench

run: deps-build
	@$(MAKE) --no-print-directory build
	@cd examples && ../$(BUILD)/rivex

test: deps-test
	@$(MAKE) --no-print-directory build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps-bench
	@cmake -S . -B $(BUILD) -DRIVEX_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory
	@bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)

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
