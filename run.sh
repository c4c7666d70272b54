#!/usr/bin/env bash
# Installs what is missing, builds Wexo with its page and its account server,
# starts the server (unless settings.json names another cloud) and then Wexo
# pointed at it. Arguments go to the program (for example --headless).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
source scripts/account_server.sh
# One line per stage, so that a long first start is seen to be working.
stage() { echo "== $* =="; }

stage "checking the Debian packages and Node.js"
ensure_packages "${WEXO_BUILD_PACKAGES[@]}" "${WEXO_WINDOW_PACKAGES[@]}"
ensure_node
ensure_npm_packages web

# The build is configured once: Ninja runs cmake again by itself when a
# CMakeLists.txt changes, so a start with nothing changed only checks the
# files. A folder that was configured with other arguments (or another
# generator, by an earlier version of this script) is configured anew.
# The unity build reads the heavy headers once a batch of files rather than
# once a file, which makes the first build several times cheaper; ccache,
# when the machine has it, keeps rebuilds of unchanged files cheap.
configure=(-S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEXO_UNITY_BUILD=ON
  -DWEXO_WITH_PAGE=ON -DWEXO_BUILD_TESTS=OFF -DWEXO_BUILD_BENCH=OFF
  -DNODE="$(command -v node)" -DNPX="$(command -v npx)")
command -v ccache > /dev/null && configure+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
configured_with=build/.wexo-configure-arguments
if [ -f build/CMakeCache.txt ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' build/CMakeCache.txt; then
  rm -rf build
fi
if [ ! -f build/build.ninja ] || [ "$(cat "$configured_with" 2> /dev/null)" != "${configure[*]}" ]; then
  stage "configuring the build in build/"
  cmake "${configure[@]}" > /dev/null
  echo "${configure[*]}" > "$configured_with"
fi
stage "building Wexo and its account server (the first build takes several minutes)"
cmake --build build -j"$(nproc)" --target wexo-shell wexo-account-server
stage "starting"

# A sample that ends yesterday, for trying Wexo without a bank.
samples/refresh_sample.sh

data_dir=$(wexo_data_dir)
if settings_name_a_cloud "$data_dir/settings.json"; then
  echo "$data_dir/settings.json names the cloud: Wexo's account server is not started."
  exec ./build/wexo-shell "$@"
fi
trap stop_account_server EXIT
start_account_server ./build/wexo-account-server "$(account_server_data_dir "$data_dir")" || exit 1
status=0
run_beside_account_server ./build/wexo-shell --cloud "$ACCOUNT_SERVER_URL" "$@" || status=$?
exit "$status"
