# The Debian packages that building and testing Wexo need, and a function
# that installs the missing ones. Sourced by run.sh and test.sh.

# Building the program.
WEXO_BUILD_PACKAGES=(
  build-essential cmake pkg-config
  libboost-dev nlohmann-json3-dev libssl-dev
)

# Running the tests and benchmarks.
WEXO_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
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
