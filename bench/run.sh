#!/usr/bin/env bash
# Runs every benchmark program in BUILD/bench, then every bench/*.sh comparison script.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
for program in "$build"/bench/*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program"
done
for script in "$here"/*.sh; do
  [ "$(basename "$script")" = run.sh ] && continue
  echo "== $(basename "$script")"
  bash "$script" "$build"
done
