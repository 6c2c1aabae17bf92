#!/usr/bin/env bash
# The browser page: built with Debian's emscripten into build-web/site/ (index.html and the
# files it loads), and served from there on the loopback address.
#   scripts/web.sh build    build the page
#   scripts/web.sh serve    build it, then serve it on http://127.0.0.1:8000/
# Exits with 77 when emscripten is missing. JOBS=N sets the parallel compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
command=${1:-build}
if [ "$command" != build ] && [ "$command" != serve ]; then
  echo "usage: scripts/web.sh build|serve" >&2
  exit 2
fi

if ! command -v em-config >/dev/null || ! command -v emcc >/dev/null; then
  echo "SKIPPED: the web page needs emscripten (Debian: apt-get install emscripten;" \
    "./dev web installs it)" >&2
  exit 77
fi
# Debian's emcc finds its JavaScript modules (acorn and others) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

toolchain=$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake
cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DRINGHUNT_WERROR=ON >/dev/null
cmake --build build-web -j "${JOBS:-$(nproc)}"

if [ "$command" = serve ]; then
  echo "ringhunt: the page is at http://127.0.0.1:8000/ (Ctrl+C stops the server)"
  exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web/site
fi
