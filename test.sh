#!/usr/bin/env bash
# Installs what is missing, builds Wexo once under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test against that build: the
# unit, transport and process tests, the page's own tests and the browser
# tests.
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

# One build serves every test: the sanitizer build has the page, the window
# and the benchmarks (compiled only, so that they keep building), and it is
# the program that the page's tests and the browser tests drive. A second,
# optimised build would double the time on a small machine.
echo "== build under AddressSanitizer and UndefinedBehaviorSanitizer =="
# Line tables (-g1) are all that the sanitizers' stack traces need; full
# debug information made each file 15 to 50 percent slower to compile.
# The unity build reads the heavy headers once a batch of files rather than
# once a file. Ninja compiles a target's files while the libraries below it
# are still being built, where make waits for each library in turn.
if [ -f build-sanitize/CMakeCache.txt ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' build-sanitize/CMakeCache.txt; then
  echo "build-sanitize was made for another generator: starting it anew with Ninja"
  rm -rf build-sanitize
fi
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DWEXO_SANITIZE=ON \
  -DWEXO_WITH_PAGE=ON -DWEXO_BUILD_TESTS=ON -DWEXO_BUILD_BENCH=ON -DWEXO_WERROR=ON -DWEXO_UNITY_BUILD=ON \
  "${launcher[@]}" "${node[@]}" > /dev/null
# A batch of the unity build under the sanitizers takes up to about 2 GiB to
# compile: no more compilers at once than the free memory holds. A build that
# still fails (a compiler killed for memory while other work runs, as when two
# runs share a machine) is tried once more with a quarter of the jobs; a real
# error fails again.
build_jobs=$(( $(awk '/^MemAvailable:/ {print $2}' /proc/meminfo) / (2 * 1024 * 1024) ))
(( build_jobs < jobs )) || build_jobs=$jobs
(( build_jobs >= 1 )) || build_jobs=1
cmake --build build-sanitize -j"$build_jobs" ||
  cmake --build build-sanitize -j"$(( build_jobs / 4 > 1 ? build_jobs / 4 : 1 ))"

echo "== the unit, transport and process tests =="
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
ctest --test-dir build-sanitize -j"$jobs" --output-on-failure --timeout 600 -E '^(WindowProcess|EveryPortTaken)\.'
# These hold every port of a fixed range that other tests bind: one at a time.
ctest --test-dir build-sanitize --output-on-failure --timeout 600 -R '^EveryPortTaken\.'
# A process with GTK and WebKit in it cannot be leak-checked: LeakSanitizer's
# own scan crashes at exit among WebKit's threads. The window tests run with
# every other check.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure --timeout 600 -R '^WindowProcess\.'

echo "== the page's own tests =="
# West of UTC, where a calendar day read as UTC midnight shows as the day before.
(cd web && TZ=America/Los_Angeles CHROME_BIN=/usr/bin/chromium npm test)

echo "== browser tests against the real program =="
# Each test file starts its own Wexo, account server and browser on ports
# that the system picks, with its own HOME, so files run side by side: half
# as many at once as there are cores, since each file keeps its program and
# its browser busy, but at least two, since a file spends much of its time
# waiting for the page (three at once on two cores: 96 of 96 passed in 539 s).
browser_jobs=$(( jobs / 2 > 2 ? jobs / 2 : 2 ))
(cd tests/browser && WEXO_BROWSER_JOBS=$browser_jobs WEXO_SHELL="$PWD/../../build-sanitize/wexo-shell" \
  WEXO_ACCOUNT_SERVER="$PWD/../../build-sanitize/wexo-account-server" \
  WEXO_FAKE_BANK="$PWD/../../build-sanitize/tests/fake_bank_tool" npm test)
echo "The browser tests' screenshots are in $PWD/tests/browser/output"
