#!/usr/bin/env bash
# Installs what is missing, builds Wexo and runs every test: the unit,
# transport and process tests once, in a build under AddressSanitizer and
# UndefinedBehaviorSanitizer; then, against the release build of the program
# (whose benchmarks are built too), the page's own tests and the browser tests.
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
# The page is built with the node that ensure_node chose.
node=(-DNODE="$(command -v node)" -DNPX="$(command -v npx)")

echo "== the unit, transport and process tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
# This build has the page and the window, so that every test runs here.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DWEXO_SANITIZE=ON -DWEXO_WITH_PAGE=ON -DWEXO_BUILD_TESTS=ON \
  -DWEXO_BUILD_BENCH=OFF -DWEXO_WERROR=ON "${launcher[@]}" "${node[@]}" > /dev/null
cmake --build build-sanitize -j"$jobs"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  ctest --test-dir build-sanitize -j"$jobs" --output-on-failure --timeout 600 -E '^WindowProcess\.'
# A process with GTK and WebKit in it cannot be leak-checked: LeakSanitizer's
# own scan crashes at exit among WebKit's threads. The window tests run with
# every other check.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure --timeout 600 -R '^WindowProcess\.'

echo "== build the program and the benchmarks =="
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEXO_WITH_PAGE=ON -DWEXO_BUILD_TESTS=OFF -DWEXO_BUILD_BENCH=ON \
  -DWEXO_WERROR=ON "${launcher[@]}" "${node[@]}" > /dev/null
cmake --build build -j"$jobs"

echo "== the page's own tests =="
(cd web && CHROME_BIN=/usr/bin/chromium npm test)

echo "== browser tests against the real program =="
# The fake bank is a test tool: the sanitizer build has it.
(cd tests/browser && WEXO_SHELL="$PWD/../../build/wexo-shell" \
  WEXO_FAKE_BANK="$PWD/../../build-sanitize/tests/fake_bank_tool" npm test)
