#!/usr/bin/env bash
# Runs the page's tests (or a benchmark of the page) under node: installs playwright-core
# from the committed lock into the build tree, then the tests, which drive Debian's
# chromium. Exits 77 (skipped) saying why when a tool is missing or the page was not built
# (make web).
#   tests/web/run.sh SOURCE_DIR BINARY_DIR TEST_FILE...
set -euo pipefail
source_dir=$1 binary_dir=$2
shift 2
skip() { echo "skipped: $*"; exit 77; }

command -v node >/dev/null || skip "node is not installed (make deps-web)"
for file in "$@"; do
  case "$file" in
    *page.test.mjs|*reader.test.mjs|*page_bench.mjs)
      command -v npm >/dev/null || skip "npm is not installed (make deps-web)"
      command -v python3 >/dev/null || skip "python3 is not installed (make deps-web)"
      [ -x "${RIVEX_CHROMIUM:-/usr/bin/chromium}" ] || skip "chromium is not installed (make deps-web)"
      [ -f "$binary_dir/web/rivex.js" ] || skip "the page is not built: make web (make test builds it)"
      modules=$binary_dir/web-test-modules
      if ! cmp -s "$source_dir/tests/web/package-lock.json" "$modules/package-lock.json"; then
        mkdir -p "$modules"
        cp "$source_dir/tests/web/package.json" "$source_dir/tests/web/package-lock.json" "$modules/"
        (cd "$modules" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) ||
          skip "playwright-core could not be installed from npm"
      fi
      export RIVEX_TEST_MODULES=$modules ;;
  esac
done
export RIVEX_SOURCE_DIR=$source_dir RIVEX_WEB_DIR=$binary_dir/web RIVEX_SHOT=$binary_dir/rivex-shot
case "$1" in
  *_bench.mjs) exec node "$@" ;;  # a benchmark prints its figures
esac
exec node --test "$@"
