#!/usr/bin/env bash
# Installs what is missing, builds Wexo and starts it. Arguments are passed
# on to the program (for example --headless).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${WEXO_BUILD_PACKAGES[@]}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEXO_BUILD_TESTS=OFF -DWEXO_BUILD_BENCH=OFF > /dev/null
cmake --build build -j"$(nproc)" --target wexo-shell
exec ./build/wexo-shell "$@"
