# The page tests' browser driver: playwright-core as the committed lock file pins it,
# installed under BUILD/e2e from npm when it is missing, never with a browser of its own.
# Sourced with $here (tests/web) and $build set; sets $driver, or exits as a test would
# (77 for a missing tool).
missing=()
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
[ -n "${RINGHUNT_CHROMIUM:-}" ] || command -v chromium >/dev/null || missing+=(chromium)
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: the web test needs ${missing[*]}" \
    "(Debian: apt-get install ${missing[*]}; ./dev test installs them)"
  exit 77
fi
driver=$build/e2e
if ! cmp -s "$here/package-lock.json" "$driver/package-lock.json" ||
  [ ! -d "$driver/node_modules/playwright-core" ]; then
  mkdir -p "$driver"
  cp "$here/package.json" "$here/package-lock.json" "$driver/"
  (cd "$driver" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --quiet) ||
    { echo "FAIL: npm could not install playwright-core"; exit 1; }
fi
