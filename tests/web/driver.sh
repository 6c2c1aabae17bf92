# The page tests' browser engines and their drivers: playwright-core (Chromium, Firefox) and
# selenium-webdriver (WebKit) as the committed lock file pins them, installed under
# BUILD/e2e from npm when missing, never with a browser of their own. Sourced with $here
# (tests/web) and $build set; sets $driver and $engines (RINGHUNT_ENGINES, by default all
# three), or exits as a test would (77 when a tool is missing). run_in_engines runs a test
# in each engine side by side.
engines=${RINGHUNT_ENGINES:-chromium firefox webkit}
missing=()
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
for engine in $engines; do
  case "$engine" in
    chromium)
      [ -n "${RINGHUNT_CHROMIUM:-}" ] || command -v chromium >/dev/null || missing+=(chromium) ;;
    firefox)
      [ -n "${RINGHUNT_FIREFOX:-}" ] || command -v firefox-esr >/dev/null ||
        missing+=(firefox-esr) ;;
    webkit)
      [ -n "${RINGHUNT_WEBKIT_DRIVER:-}" ] || command -v WebKitWebDriver >/dev/null ||
        missing+=(webkit2gtk-driver)
      command -v xvfb-run >/dev/null || missing+=(xvfb xauth) ;;
    *) echo "FAIL: RINGHUNT_ENGINES names $engine (chromium, firefox, webkit)"; exit 2 ;;
  esac
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: the web test needs ${missing[*]}" \
    "(Debian: apt-get install ${missing[*]}; ./dev test installs them)"
  exit 77
fi
driver=$build/e2e
if ! cmp -s "$here/package-lock.json" "$driver/package-lock.json" ||
  [ ! -d "$driver/node_modules/playwright-core" ] ||
  [ ! -d "$driver/node_modules/selenium-webdriver" ]; then
  mkdir -p "$driver"
  cp "$here/package.json" "$here/package-lock.json" "$driver/"
  (cd "$driver" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --quiet) ||
    { echo "FAIL: npm could not install the page tests' drivers"; exit 1; }
fi

# run_in_engines SCRIPT ARGS...: `node SCRIPT ENGINE ARGS...` in each engine at once (WebKit
# on an X server of its own), each one's output shown whole when all are done, lines
# prefixed by the engine. Fails when any fails.
run_in_engines() {
  local script=$1
  shift
  local logs pids=() status=0
  logs=$(mktemp -d)
  for engine in $engines; do
    local command=(node "$script" "$engine" "$@")
    [ "$engine" = webkit ] && command=(xvfb-run -a -s "-screen 0 1920x1200x24" "${command[@]}")
    "${command[@]}" >"$logs/$engine" 2>&1 &
    pids+=($!)
  done
  local i=0
  for engine in $engines; do
    local engine_status=0
    wait "${pids[$i]}" || engine_status=$?
    sed "s/^/[$engine] /" "$logs/$engine"
    [ "$engine_status" -eq 0 ] || { echo "[$engine] FAIL: status $engine_status"; status=1; }
    i=$((i + 1))
  done
  rm -rf "$logs"
  return "$status"
}
