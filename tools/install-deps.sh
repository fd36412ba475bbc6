#!/usr/bin/env bash
# Installs the Debian packages that a task needs and that are missing; says what it
# installs, and installs nothing when everything is present.
#   tools/install-deps.sh build|test|bench|fuzz
set -euo pipefail

build=(cmake make g++ libgtest-dev pkg-config libfreetype-dev libpng-dev zlib1g-dev fonts-pc)
# The sixel test runs build/rivex in xterm on a virtual X display, in its "fixed" font, and
# photographs its window.
xterm_test=(xvfb xterm xfonts-base x11-apps xdotool)
case "${1:-build}" in
  build) wanted=("${build[@]}") ;;
  test) wanted=("${build[@]}" pkg-config libvterm-dev tmux "${xterm_test[@]}") ;;
  bench) wanted=("${build[@]}" pkg-config libbenchmark-dev libvterm-dev less python3) ;;
  fuzz) wanted=("${build[@]}" clang libclang-rt-14-dev pkg-config libvterm-dev) ;;
  *) echo "usage: $0 build|test|bench|fuzz" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "rivex: please install these packages: ${missing[*]}" >&2
  exit 1
fi
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "rivex: installing ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
