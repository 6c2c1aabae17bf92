#!/usr/bin/env bash
# The page in headless Chromium (end_to_end.js), with the pinned playwright-core installed
# under the build folder from npm when it is missing. Skipped (status 77) when Node.js, npm
# or Chromium is missing.
#   end_to_end_test.sh BUILD [end_to_end.js options]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
shift

missing=()
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
[ -n "${RINGHUNT_CHROMIUM:-}" ] || command -v chromium >/dev/null || missing+=(chromium)
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: the web test needs ${missing[*]}" \
    "(Debian: apt-get install ${missing[*]}; ./dev test installs them)"
  exit 77
fi
for page in site fatal; do
  [ -f "$build/$page/index.html" ] || { echo "FAIL: no page in $build/$page"; exit 1; }
done

# The driver as the committed lock file pins it; never a browser of its own.
driver=$build/e2e
if ! cmp -s "$here/package-lock.json" "$driver/package-lock.json" ||
  [ ! -d "$driver/node_modules/playwright-core" ]; then
  mkdir -p "$driver"
  cp "$here/package.json" "$here/package-lock.json" "$driver/"
  (cd "$driver" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --quiet) ||
    { echo "FAIL: npm could not install playwright-core"; exit 1; }
fi
exec node "$here/end_to_end.js" "$build" "$driver/node_modules" "$@"
