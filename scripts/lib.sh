# Shared by the developer scripts: the Debian packages the project needs and the build step.

# The second line: the score board's server (board/), Beast and Asio from Boost, JSON,
# SQLite, libpq and OpenSSL's SHA-256.
BUILD_PACKAGES=(build-essential cmake pkg-config libsdl2-dev libx11-dev libpng-dev libdeflate-dev
                libgif-dev
                libboost-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libssl-dev)
# GoogleTest: every build that configures the tests (the web and Windows tests compare with
# the native build's replay tool and probes, so they configure it too).
TEST_BUILD_PACKAGES=(libgtest-dev libgmock-dev)
# The tools the native suite runs: the window tests under Xvfb, the installed tree's checks,
# the board's process tests (python3, and postgresql for a throwaway cluster).
TEST_PACKAGES=(python3 postgresql xvfb xauth xdotool imagemagick openbox x11-utils
               desktop-file-utils appstream groff-base libxml2-utils dpkg-dev file lintian)
# clang-16: the sanitizer and fuzz build (with its libFuzzer, libclang-rt-16-dev);
# llvm-16 brings its llvm-symbolizer, without which LeakSanitizer cannot match the
# suppressions of tests/lsan.supp against system libraries.
SANITIZER_PACKAGES=(clang-16 libclang-rt-16-dev llvm-16)
# The browser page (emscripten brings Node.js and Python) and its tests in the three engines:
# Chromium, Firefox, and WebKit's MiniBrowser through its WebDriver on Xvfb; npm, for the
# tests' drivers, only where no npm came with Node.js.
WEB_PACKAGES=(emscripten)
WEB_TEST_PACKAGES=(chromium firefox-esr webkit2gtk-driver xvfb xauth)
BENCH_PACKAGES=(libbenchmark-dev valgrind time)
# The Windows build (scripts/windows.sh): mingw-w64's posix-thread compilers, dpkg-source for
# the libraries' Debian sources, zip; and its test under Wine on Xvfb, screenshots included.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
                  dpkg-dev zip)
WINDOWS_TEST_PACKAGES=(wine64 wine unzip xvfb xauth xdotool imagemagick)

# The phases of scripts/test.sh, in the order a whole run takes them.
TEST_PHASES=(native web windows reproducible sanitizers)

# check_test_phases PHASE...: refuses, with the list, any name that is not a phase.
check_test_phases() {
  local phase known
  for phase in "$@"; do
    for known in "${TEST_PHASES[@]}"; do
      [ "$phase" = "$known" ] && continue 2
    done
    echo "unknown test phase '$phase'; the phases are: ${TEST_PHASES[*]}" >&2
    return 2
  done
}

# install_test_phases PHASE...: installs what those phases need, and nothing more.
install_test_phases() {
  local packages=("${BUILD_PACKAGES[@]}" "${TEST_BUILD_PACKAGES[@]}") phase web=false
  for phase in "$@"; do
    case "$phase" in
      native) packages+=("${TEST_PACKAGES[@]}") ;;
      sanitizers) packages+=("${TEST_PACKAGES[@]}" "${SANITIZER_PACKAGES[@]}") ;;
      web) packages+=("${WEB_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}") web=true ;;
      windows) packages+=("${WINDOWS_PACKAGES[@]}" "${WINDOWS_TEST_PACKAGES[@]}") ;;
      reproducible)
        packages+=("${TEST_PACKAGES[@]}" "${WEB_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}") ;;
    esac
  done
  install_packages "${packages[@]}"
  if $web; then install_npm; fi
}

# Installs the Debian packages among "$@" that are missing; a no-op when all are there.
install_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if ! command -v apt-get >/dev/null; then
    echo "missing packages: ${missing[*]} (no apt-get here: install them by hand)" >&2
    return 1
  fi
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# Debian's npm where Node.js came without one.
install_npm() {
  command -v npm >/dev/null || install_packages npm
}

# build DIR [cmake options...]: configures and builds with warnings as errors.
build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DRINGHUNT_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
