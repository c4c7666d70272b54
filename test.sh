#!/usr/bin/env bash
# Installs what is missing, builds Wexo and runs every test: the unit and
# transport tests, the page's own tests and the browser tests against the real
# program; then the unit tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${WEXO_BUILD_PACKAGES[@]}" "${WEXO_WINDOW_PACKAGES[@]}" "${WEXO_TEST_PACKAGES[@]}"
ensure_node
ensure_npm_packages web
ensure_npm_packages tests/browser

jobs=$(nproc)
# ccache, when the machine has it, keeps rebuilds of unchanged files cheap.
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

echo "== build and test =="
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEXO_WITH_PAGE=ON -DWEXO_BUILD_TESTS=ON -DWEXO_BUILD_BENCH=ON \
  -DWEXO_WERROR=ON "${launcher[@]}" > /dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure --timeout 300

echo "== the page's own tests =="
(cd web && CHROME_BIN=/usr/bin/chromium npm test)

echo "== browser tests against the real program =="
(cd tests/browser && WEXO_SHELL="$PWD/../../build/wexo-shell" npm test)

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer =="
# GTK and WebKit are not leak-checked (their own allocations outlive the
# process by design), so this build serves a browser only.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DWEXO_SANITIZE=ON -DWEXO_BUILD_BENCH=OFF \
  -DWEXO_WITH_WINDOW=OFF -DWEXO_WERROR=ON "${launcher[@]}" > /dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize -j"$jobs" --output-on-failure --timeout 600
