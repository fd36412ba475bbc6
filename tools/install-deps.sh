#!/usr/bin/env bash
# Installs the Debian packages that a task needs and that are missing; says what it
# installs, and installs nothing when everything is present.
#   tools/install-deps.sh build|test|bench|fuzz|package|web
set -euo pipefail

# The reader reads ZIP archives with zlib and the terminal's terminfo entry with libtinfo;
# every build builds the tests too, and the archive tests write their good archives with
# libarchive.
build=(cmake make g++ libgtest-dev pkg-config libfreetype-dev libpng-dev zlib1g-dev fonts-pc
       libsdl2-dev libarchive-dev libncurses-dev)
# The window and sixel tests run on a virtual X display, xterm in its "fixed" font, and
# photograph their windows.
x_tests=(xvfb xterm xfonts-base x11-apps xdotool libx11-dev)
# The package is checked as Debian checks its own, its desktop files with the freedesktop
# and AppStream validators, and its completions in the shells they are for.
package_checks=(dpkg-dev lintian desktop-file-utils appstream bash-completion zsh fish)
case "${1:-build}" in
  build) wanted=("${build[@]}") ;;
  test) wanted=("${build[@]}" pkg-config libbenchmark-dev libvterm-dev tmux groff-base
              "${package_checks[@]}" "${x_tests[@]}") ;;
  bench) wanted=("${build[@]}" pkg-config libbenchmark-dev libvterm-dev less python3) ;;
  fuzz) wanted=("${build[@]}" clang libclang-rt-14-dev pkg-config libvterm-dev) ;;
  package) wanted=("${build[@]}" "${package_checks[@]}") ;;
  # The page: Emscripten and the node modules its tools need, Python's http.server, and the
  # browser its tests drive. Node itself may come from elsewhere than Debian: any node will
  # do, and npm is asked for only where there is none.
  web) wanted=(emscripten node-acorn python3 chromium)
       command -v node >/dev/null 2>&1 || wanted+=(nodejs)
       command -v npm >/dev/null 2>&1 || wanted+=(npm) ;;
  *) echo "usage: $0 build|test|bench|fuzz|package|web" >&2; exit 2 ;;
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
