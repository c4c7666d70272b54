# The Debian packages that building and testing Wexo need, and a function
# that installs the missing ones. Sourced by run.sh and test.sh.

# Building the program.
WEXO_BUILD_PACKAGES=(
  build-essential cmake pkg-config
  libboost-dev nlohmann-json3-dev libssl-dev libbrotli-dev libicu-dev
  libcurl4-openssl-dev zlib1g-dev
  libsqlite3-dev libminizip-dev
)

# The desktop window (optional at build time; without it Wexo serves a browser).
WEXO_WINDOW_PACKAGES=(
  libwebkit2gtk-4.1-dev libgtk-3-dev
)

# Running the tests and benchmarks.
WEXO_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  chromium xvfb xauth
  sqlite3 ccache
)

# Installs every package of the arguments that is not installed yet.
ensure_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Node.js 20.19 or newer with npm, which the page's build needs. Debian's own
# package is installed when there is no node at all.
ensure_node() {
  if ! command -v node > /dev/null || ! command -v npm > /dev/null; then
    ensure_packages nodejs npm
  fi
  if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)'; then
    echo "The page needs Node.js 20.19 or newer; this machine has $(node --version)." >&2
    return 1
  fi
}

# Runs "npm ci" in the folder of the first argument unless its node_modules
# already matches its package-lock.json.
ensure_npm_packages() {
  local dir=$1
  local stamp="$dir/node_modules/.wexo-lock.sha256"
  local want
  want=$(sha256sum "$dir/package-lock.json" | cut -d' ' -f1)
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then return 0; fi
  (cd "$dir" && npm ci --no-audit --no-fund)
  echo "$want" > "$stamp"
}
