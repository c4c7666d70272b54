# Wexo's own account server beside Wexo, for run.sh: where its data lives,
# whether settings.json names another cloud, starting it and waiting for its
# address, and running Wexo so that stopping Wexo stops the server.
# Sourced; the functions set the ACCOUNT_SERVER_* variables below.

# The port that the server takes when it is free (else it picks one).
ACCOUNT_SERVER_PORT=${ACCOUNT_SERVER_PORT:-17400}
# How long the server may take to say that it is listening.
ACCOUNT_SERVER_WAIT_SECONDS=${ACCOUNT_SERVER_WAIT_SECONDS:-30}
ACCOUNT_SERVER_PID=
ACCOUNT_SERVER_URL=
ACCOUNT_SERVER_WORK=

# Prints Wexo's data directory: ".wexo" under USERPROFILE when that is set,
# else under HOME (".wexo" in the current folder when the one used is empty).
wexo_data_dir() {
  local base=${USERPROFILE-${HOME-}}
  if [ -z "$base" ]; then echo .wexo; else echo "$base/.wexo"; fi
}

# Prints the account server's data folder: the sibling of the data directory $1.
account_server_data_dir() {
  echo "$(dirname "$1")/.wexo-account-server"
}

# Succeeds when the settings file $1 names a cloud of its own: it is a JSON
# object with "cloud.auth_base_url" or "cloud.api_base_url". A missing file,
# or one that is not a JSON object, names none (Wexo ignores it too).
settings_name_a_cloud() {
  [ -f "$1" ] || return 1
  node -e '
    let settings;
    try { settings = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")); } catch { process.exit(1); }
    const isObject = settings !== null && typeof settings === "object" && !Array.isArray(settings);
    process.exit(isObject && ("cloud.auth_base_url" in settings || "cloud.api_base_url" in settings) ? 0 : 1);
  ' "$1"
}

# Succeeds when something on 127.0.0.1 accepts connections on port $1.
port_is_taken() {
  (exec 3<> "/dev/tcp/127.0.0.1/$1") 2> /dev/null
}

# Starts the server $1 with its data in the folder $2 (created readable by the
# user alone) on ACCOUNT_SERVER_PORT, or on a port of its choosing when that
# one is taken, and waits for its "listening on" line. Sets
# ACCOUNT_SERVER_PID and ACCOUNT_SERVER_URL. Its standard error stays on this
# script's, so that the verification codes it prints are seen. Fails with a
# message when the server exits first or does not say it listens in time.
start_account_server() {
  local server=$1 data=$2 port=$ACCOUNT_SERVER_PORT
  if ! (umask 077 && mkdir -p "$data"); then
    echo "Cannot create the account server's folder $data." >&2
    return 1
  fi
  if port_is_taken "$port"; then
    echo "Port $port is taken: the account server picks another one."
    port=0
  fi
  ACCOUNT_SERVER_WORK=$(mktemp -d) || return 1
  local said=$ACCOUNT_SERVER_WORK/stdout
  # In a process group of its own, so that Ctrl-C in the terminal reaches
  # Wexo alone: the server is stopped after Wexo, and its stopping is never
  # taken for a failure.
  local monitor=
  [[ $- == *m* ]] && monitor=1
  set -m
  "$server" --port "$port" --data "$data" < /dev/null > "$said" &
  ACCOUNT_SERVER_PID=$!
  [ -n "$monitor" ] || set +m
  local line waited=0 ticks=$((ACCOUNT_SERVER_WAIT_SECONDS * 10))
  while :; do
    line=$(grep -m1 '^Wexo account server listening on ' "$said" || true)
    if [ -n "$line" ]; then
      ACCOUNT_SERVER_URL=${line#Wexo account server listening on }
      echo "Wexo's account server is listening on $ACCOUNT_SERVER_URL (data in $data)."
      return 0
    fi
    if ! kill -0 "$ACCOUNT_SERVER_PID" 2> /dev/null; then
      local status=0
      wait "$ACCOUNT_SERVER_PID" || status=$?
      ACCOUNT_SERVER_PID=
      echo "Wexo's account server exited (status $status) before it was listening; its messages are above." >&2
      return 1
    fi
    if [ "$waited" -ge "$ticks" ]; then
      echo "Wexo's account server did not say it was listening within $ACCOUNT_SERVER_WAIT_SECONDS seconds; stopping it." >&2
      stop_account_server
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Stops the server that start_account_server started, if it still runs:
# SIGTERM, then SIGKILL after five seconds.
stop_account_server() {
  if [ -n "$ACCOUNT_SERVER_PID" ]; then
    kill -TERM "$ACCOUNT_SERVER_PID" 2> /dev/null || true
    local tick
    for tick in $(seq 50); do
      kill -0 "$ACCOUNT_SERVER_PID" 2> /dev/null || break
      sleep 0.1
    done
    kill -KILL "$ACCOUNT_SERVER_PID" 2> /dev/null || true
    wait "$ACCOUNT_SERVER_PID" 2> /dev/null || true
    ACCOUNT_SERVER_PID=
  fi
  if [ -n "$ACCOUNT_SERVER_WORK" ]; then
    rm -rf "$ACCOUNT_SERVER_WORK"
    ACCOUNT_SERVER_WORK=
  fi
}

# Runs the command of the arguments (Wexo) beside the started server and
# returns its exit status. Wexo ending in any way (its window closed, an
# error, a signal) stops the server; SIGINT, SIGTERM and SIGHUP to this
# script are passed on to Wexo. A server that dies while Wexo runs is
# reported, and Wexo keeps running.
run_beside_account_server() {
  local wexo_pid status=0 server_status
  "$@" &
  wexo_pid=$!
  trap 'kill -TERM "$wexo_pid" 2> /dev/null || true' INT TERM HUP
  # Polled, not `wait -n`: a child that ends while a trap runs can be missed
  # by `wait -n`, which would then wait for the server for ever.
  while kill -0 "$wexo_pid" 2> /dev/null; do
    if [ -n "$ACCOUNT_SERVER_PID" ] && ! kill -0 "$ACCOUNT_SERVER_PID" 2> /dev/null; then
      server_status=0
      wait "$ACCOUNT_SERVER_PID" || server_status=$?
      ACCOUNT_SERVER_PID=
      echo "Wexo's account server stopped (status $server_status): until run.sh is started again, signing in and registering fail." >&2
    fi
    # A Ctrl-C to the group ends this sleep too; under `set -e` that must
    # not end the script before Wexo and the server are stopped.
    sleep 0.2 || true
  done
  # Its status is kept for wait however it ended, a signal's trap among it.
  wait "$wexo_pid" || status=$?
  trap - INT TERM HUP
  stop_account_server
  return "$status"
}
