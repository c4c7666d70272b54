#!/usr/bin/env bash
# Installs what is missing, builds Wexo with its page and its account server,
# starts the server (unless settings.json names another cloud) and then Wexo
# pointed at it. Arguments go to the program (for example --headless).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
source scripts/account_server.sh
ensure_packages "${WEXO_BUILD_PACKAGES[@]}" "${WEXO_WINDOW_PACKAGES[@]}"
ensure_node
ensure_npm_packages web

# The page is built with the node that ensure_node chose.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEXO_WITH_PAGE=ON -DWEXO_BUILD_TESTS=OFF -DWEXO_BUILD_BENCH=OFF \
  -DNODE="$(command -v node)" -DNPX="$(command -v npx)" > /dev/null
cmake --build build -j"$(nproc)" --target wexo-shell wexo-account-server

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
