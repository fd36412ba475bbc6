#!/usr/bin/env bash
# Lists the longest functions of src/ with their cognitive complexity, as clang-tidy counts them
# (readability-function-size for the lines of a body, readability-function-cognitive-complexity),
# one table row each, longest first: "lines  complexity  function  file:line".
#   tools/complexity.sh [-n TOP] [-j JOBS] [-s complexity] [BUILD]
# BUILD (build/ by default) is a configured build, which writes its compile_commands.json,
# with its generated sources built (make does both). Only the sources of src/ in that build are read (and the
# functions of src/'s headers they include, each counted once); -s complexity sorts by complexity.
set -euo pipefail

top=15
jobs=4
sort_by=lines
while getopts "n:j:s:" option; do
  case $option in
    n) top=$OPTARG ;;
    j) jobs=$OPTARG ;;
    s) sort_by=$OPTARG ;;
    *) echo "usage: $0 [-n TOP] [-j JOBS] [-s lines|complexity] [BUILD]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
[ -f "$build/compile_commands.json" ] || {
  echo "$0: no compile_commands.json in $build (configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)" >&2
  exit 1
}
tidy=${CLANG_TIDY:-clang-tidy}

config="{Checks: '-*,readability-function-size,readability-function-cognitive-complexity',
  CheckOptions: [{key: readability-function-size.LineThreshold, value: 0},
                 {key: readability-function-cognitive-complexity.Threshold, value: 0}]}"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The sources of src/ that the build compiles, each once.
python3 - "$build/compile_commands.json" "$root/src/" >"$out/files" <<'EOF'
import json, os, sys
root = sys.argv[2]
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(root) and path not in seen:
        seen.add(path)
        print(path)
EOF
[ -s "$out/files" ] || { echo "$0: $build compiles no source of $root/src" >&2; exit 1; }

# Each source's findings in a file of its own, so that parallel runs do not interleave.
xargs -a "$out/files" -P "$jobs" -I{} sh -c \
  '"$0" -p "$1" --quiet --config="$2" --header-filter="^$3/src/" \
     --extra-arg=-Wno-unknown-warning-option "$4" >"$5/$(echo "$4" | md5sum | cut -c1-16).tidy" 2>/dev/null || true' \
  "$tidy" "$build" "$config" "$root" {} "$out"

if grep -l ': error: ' "$out"/*.tidy >/dev/null; then
  echo "$0: clang-tidy found errors in $(grep -h ': error: ' "$out"/*.tidy | cut -d: -f1 | sort -u |
    tr '\n' ' ')(their counts may be short)" >&2
fi
cat "$out"/*.tidy | python3 -c '
import re, sys
root, top, sort_by = sys.argv[1] + "/", int(sys.argv[2]), sys.argv[3]
where = re.compile(r"^(\S+?):(\d+):\d+: warning: function (\x27.*?\x27) ")
size = re.compile(r"^\S+?: note: (\d+) lines including whitespace and comments")
complexity = re.compile(r"has cognitive complexity of (\d+)")
functions = {}  # (file, line) -> [name, lines, complexity]
last = None
for text in sys.stdin:
    found = where.match(text)
    if found:
        file = found.group(1)
        file = file[len(root):] if file.startswith(root) else file
        last = (file, int(found.group(2)))
        entry = functions.setdefault(last, [found.group(3).strip("\x27"), 0, 0])
        score = complexity.search(text)
        if score:
            entry[2] = int(score.group(1))
        continue
    found = size.match(text)
    if found and last:
        functions[last][1] = int(found.group(1))
key = (lambda item: (-item[1][1], -item[1][2])) if sort_by == "lines" else \
      (lambda item: (-item[1][2], -item[1][1]))
print("%5s  %10s  %-32s  %s" % ("lines", "complexity", "function", "file"))
for (file, line), (name, lines, score) in sorted(functions.items(), key=key)[:top]:
    print("%5d  %10d  %-32s  %s:%d" % (lines, score, name, file, line))
' "$root" "$top" "$sort_by"
