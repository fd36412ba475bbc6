#!/usr/bin/env bash
# Runs every fuzz target of a fuzzing build for a bounded time, side by side, each from
# its seed corpus (fuzz/corpus/<target>) and the inputs it found before
# (<build>/corpus/<target>). An input that makes a target fail is copied into the seed
# corpus, where the replay tests of `make test` pick it up, and the run fails. A target's
# dictionary, fuzz/dict/<target>.dict, gives the fuzzer the tokens its input format knows.
#   fuzz/run.sh BUILD_DIR SECONDS
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS}
seconds=${2:-60}
# Every fuzz/fuzz_*.cpp is a target; its longest input is 4096 bytes unless a line
# "// max_len: N" in its source says otherwise.
targets=()
declare -A max_len=()
for source in fuzz/fuzz_*.cpp; do
  t=$(basename "$source" .cpp)
  targets+=("$t")
  max_len[$t]=$(sed -n 's|^// max_len: *\([0-9][0-9]*\).*|\1|p' "$source" | head -1)
  : "${max_len[$t]:=4096}"
done

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/findings/$t" "$build/logs"
  rm -f "$build/findings/$t"/*
  dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="fuzz/dict/$t.dict")
  "$build/fuzz/$t" "${dict[@]}" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -max_len="${max_len[$t]}" -print_final_stats=1 -artifact_prefix="$build/findings/$t/" \
    "$build/corpus/$t" "fuzz/corpus/$t" >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
printf '%-14s %12s %10s  %s\n' target executions "exec/s" result
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  wait "${pids[$i]}"
  status=$?
  log="$build/logs/$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  result=ok
  found=("$build/findings/$t"/*)
  if [ "$status" -ne 0 ] || [ -e "${found[0]}" ]; then
    failed=1
    result="FAILED (exit $status), see $log"
    for f in "${found[@]}"; do
      [ -e "$f" ] || continue
      cp "$f" "fuzz/corpus/$t/found-$(basename "$f")"
      result+="; kept fuzz/corpus/$t/found-$(basename "$f")"
    done
  fi
  printf '%-14s %12s %10s  %s\n' "$t" "${runs:-?}" "${speed:-?}" "$result"
done
exit "$failed"
