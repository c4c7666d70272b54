#!/usr/bin/env bash
# Installs what is missing, builds Wexo with its page and starts it.
# Arguments go to the program (for example --headless).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${WEXO_BUILD_PACKAGES[@]}" "${WEXO_WINDOW_PACKAGES[@]}"
ensure_node
ensure_npm_packages web

# The page is built with the node that ensure_node chose.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEXO_WITH_PAGE=ON -DWEXO_BUILD_TESTS=OFF -DWEXO_BUILD_BENCH=OFF \
  -DNODE="$(command -v node)" -DNPX="$(command -v npx)" > /dev/null
cmake --build build -j"$(nproc)" --target wexo-shell
exec ./build/wexo-shell "$@"
