#!/usr/bin/env bash
# Tests scripts/account_server.sh: the data folders, the settings.json check,
# starting the built account server (its first argument) and waiting for its
# address, and running a stand-in Wexo beside it: stopping Wexo in each way
# stops the server, and a server that dies is reported.
#
# Exits 77 (skipped) on a machine without node.
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
server=${1:?usage: account_server_test.sh PATH-OF-wexo-account-server}
command -v node > /dev/null || { echo "skipped: needs node" >&2; exit 77; }
source "$repo/scripts/account_server.sh"

work=$(mktemp -d)
holder_pid=
runner_pids=()
# Also ends what a failed case left running: its shell, Wexo and server.
cleanup() {
  [ -n "$holder_pid" ] && kill "$holder_pid" 2> /dev/null
  stop_account_server
  local pid_file
  for pid_file in "$work"/*/server.pid "$work"/*/wexo.pid; do
    [ -f "$pid_file" ] && kill -KILL "$(cat "$pid_file")" 2> /dev/null
  done
  [ ${#runner_pids[@]} -gt 0 ] && kill -KILL "${runner_pids[@]}" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
check() {
  local what=$1 want=$2 got=$3
  if [ "$want" = "$got" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED $what: want '$want', got '$got'"
  fi
}

# Waits up to ten seconds for the file $1 to be there and not empty.
wait_for_file() {
  local tick
  for tick in $(seq 100); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to ten seconds for process $1 to be gone; prints "gone" or "running".
gone_or_running() {
  local tick
  for tick in $(seq 100); do
    kill -0 "$1" 2> /dev/null || { echo gone; return; }
    sleep 0.1
  done
  echo running
}

# The "HTTP/1.1 NNN" of a GET / to the address $1 (http://127.0.0.1:PORT).
status_line_of() {
  local port=${1##*:}
  (
    exec 3<> "/dev/tcp/127.0.0.1/$port" || exit 1
    printf 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&3
    head -c 12 <&3
  ) 2> /dev/null
}

# --- Where the folders are -------------------------------------------------
# USERPROFILE (when set, even empty) | HOME | data directory
data_dir_cases=(
  "unset|/home/a|/home/a/.wexo"
  "/profile/b|/home/a|/profile/b/.wexo"
  "|/home/a|.wexo"
)
for row in "${data_dir_cases[@]}"; do
  IFS='|' read -r profile home want <<< "$row"
  if [ "$profile" = unset ]; then
    got=$(unset USERPROFILE; HOME=$home wexo_data_dir)
  else
    got=$(USERPROFILE=$profile HOME=$home wexo_data_dir)
  fi
  check "data directory for USERPROFILE=$profile HOME=$home" "$want" "$got"
done
check "the server's folder is the data directory's sibling" /home/a/.wexo-account-server \
  "$(account_server_data_dir /home/a/.wexo)"

# --- Whether settings.json names another cloud -----------------------------
# settings.json's text (MISSING: no file) | "names" or "none"
settings_cases=(
  'MISSING|none'
  '{}|none'
  '{"bank.port": 9443}|none'
  '{"cloud.auth_base_url": "https://auth.other"}|names'
  '{"cloud.api_base_url": "https://api.other"}|names'
  '{"cloud.auth_base_url": "https://a", "cloud.api_base_url": "https://b"}|names'
  '{"note": "cloud.auth_base_url"}|none'
  '{"nested": {"cloud.api_base_url": "https://api.other"}}|none'
  '["cloud.auth_base_url"]|none'
  'null|none'
  '{"cloud.auth_base_url": |none'
)
for row in "${settings_cases[@]}"; do
  text=${row%|*}
  want=${row##*|}
  file=$work/settings.json
  rm -f "$file"
  [ "$text" = MISSING ] || printf '%s' "$text" > "$file"
  if settings_name_a_cloud "$file"; then got=names; else got=none; fi
  check "settings.json $text" "$want" "$got"
done

# --- Starting the server ----------------------------------------------------
# A free port, found by listening on port 0 for a moment.
free_port=$(node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); })')

data=$work/home/.wexo-account-server
mkdir -p "$work/home"
ACCOUNT_SERVER_PORT=$free_port
start_account_server "$server" "$data" > "$work/start.out" 2> "$work/start.err"
check "starts on its port: status" 0 "$?"
check "starts on its port: address" "http://127.0.0.1:$free_port" "$ACCOUNT_SERVER_URL"
check "starts on its port: says so" 1 "$(grep -c "listening on http://127.0.0.1:$free_port (data in $data)" "$work/start.out")"
check "its folder is the owner's alone" 700 "$(stat -c %a "$data")"
check "its accounts are kept there" yes "$(wait_for_file "$data/accounts.db" && echo yes || echo no)"
check "it answers at its address" "HTTP/1.1 404" "$(status_line_of "$ACCOUNT_SERVER_URL")"
pid=$ACCOUNT_SERVER_PID
stop_account_server
check "stopped" gone "$(gone_or_running "$pid")"
check "stopped: no pid kept" "" "$ACCOUNT_SERVER_PID"

# A taken port: the server picks another and the address says which.
node -e 'require("net").createServer().listen(Number(process.argv[1]), "127.0.0.1")' "$free_port" &
holder_pid=$!
for _ in $(seq 50); do port_is_taken "$free_port" && break; sleep 0.1; done
start_account_server "$server" "$data" > "$work/start.out" 2> "$work/start.err"
check "taken port: status" 0 "$?"
picked=${ACCOUNT_SERVER_URL##*:}
check "taken port: another port" yes "$([ -n "$picked" ] && [ "$picked" != "$free_port" ] && [ "$picked" -gt 0 ] && echo yes || echo no)"
check "taken port: says so" 1 "$(grep -c "Port $free_port is taken" "$work/start.out")"
check "taken port: it answers" "HTTP/1.1 404" "$(status_line_of "$ACCOUNT_SERVER_URL")"
stop_account_server
kill "$holder_pid" 2> /dev/null
wait "$holder_pid" 2> /dev/null
holder_pid=

# A server that exits before its line, and one that never prints it.
ACCOUNT_SERVER_PORT=0
printf '#!/bin/sh\necho "cannot open the accounts" >&2\nexit 3\n' > "$work/exits-server"
printf '#!/bin/sh\necho $$ > "%s/silent.pid"\nexec sleep 60\n' "$work" > "$work/silent-server"
chmod +x "$work/exits-server" "$work/silent-server"
start_account_server "$work/exits-server" "$data" > "$work/start.out" 2> "$work/start.err"
check "exits first: fails" 1 "$?"
check "exits first: its own message stays" 1 "$(grep -c 'cannot open the accounts' "$work/start.err")"
check "exits first: says so" 1 "$(grep -c 'exited (status 3) before it was listening' "$work/start.err")"
ACCOUNT_SERVER_WAIT_SECONDS=1
start_account_server "$work/silent-server" "$data" > "$work/start.out" 2> "$work/start.err"
check "silent: fails" 1 "$?"
check "silent: says so" 1 "$(grep -c 'did not say it was listening within 1 seconds' "$work/start.err")"
check "silent: is stopped" gone "$(gone_or_running "$(cat "$work/silent.pid")")"
ACCOUNT_SERVER_WAIT_SECONDS=30

# --- Wexo beside the server -------------------------------------------------
# A stand-in Wexo: keeps its arguments and pid in its case folder, notes the
# signals it gets (then exits 0), and exits by itself with WEXO_EXIT when set.
cat > "$work/wexo.js" <<'EOF'
const fs = require("fs");
const [dir, ...args] = process.argv.slice(2);
fs.writeFileSync(dir + "/args", args.join(" "));
fs.writeFileSync(dir + "/wexo.pid", String(process.pid));
for (const signal of ["SIGINT", "SIGTERM"]) {
  process.on(signal, () => { fs.appendFileSync(dir + "/signals", signal + "\n"); process.exit(0); });
}
if (process.env.WEXO_EXIT) setTimeout(() => process.exit(Number(process.env.WEXO_EXIT)), 300);
else setInterval(() => {}, 1000);
EOF

# Starts, in a process group of its own, a shell that starts the real server
# and runs the stand-in beside it with --headless, for the case folder $1.
# Sets runner_pid.
start_runner() {
  local dir=$1
  mkdir -p "$dir"
  set -m
  # On a port of the server's choosing: another run of these tests on the
  # machine may be starting its server on the usual port at the same moment.
  ACCOUNT_SERVER_PORT=0 bash -c '
    set -euo pipefail  # as run.sh runs
    source "$1/scripts/account_server.sh"
    start_account_server "$2" "$3" || exit 99
    echo "$ACCOUNT_SERVER_PID" > "$4/server.pid"
    echo "$ACCOUNT_SERVER_URL" > "$4/url"
    run_beside_account_server node "$5" "$4" --cloud "$ACCOUNT_SERVER_URL" --headless
  ' runner "$repo" "$server" "$data" "$dir" "$work/wexo.js" > "$dir/out" 2> "$dir/err" &
  runner_pid=$!
  runner_pids+=("$runner_pid")
  set +m
  wait_for_file "$dir/wexo.pid"
}

# Sets runner_ended to the runner's exit status once it has ended (or to
# "still running"). Not in a command substitution: only this shell can wait.
wait_for_runner() {
  runner_ended="still running"
  [ "$(gone_or_running "$runner_pid")" = gone ] || return
  wait "$runner_pid"
  runner_ended=$?
}

# Wexo ends by itself (its window closed, or an error): the server stops and
# the script ends with Wexo's status.
for code in 0 5; do
  dir=$work/wexo-exits-$code
  WEXO_EXIT=$code start_runner "$dir"
  wait_for_runner
  check "Wexo exits $code: the script's status" "$code" "$runner_ended"
  check "Wexo exits $code: Wexo was pointed at the server" "--cloud $(cat "$dir/url") --headless" "$(cat "$dir/args")"
  check "Wexo exits $code: the server is stopped" gone "$(gone_or_running "$(cat "$dir/server.pid")")"
  check "Wexo exits $code: no report of a dead server" 0 "$(grep -c 'account server stopped' "$dir/err")"
done

# Ctrl-C (SIGINT to the whole group) and SIGTERM to the script: Wexo is
# stopped, then the server.
for signal in INT TERM; do
  dir=$work/signal-$signal
  start_runner "$dir"
  check "SIG$signal: the server has a process group of its own" yes \
    "$([ "$(ps -o pgid= -p "$(cat "$dir/server.pid")" | tr -d ' ')" != "$runner_pid" ] && echo yes || echo no)"
  if [ "$signal" = INT ]; then kill -INT -- "-$runner_pid"; else kill -TERM "$runner_pid"; fi
  wait_for_runner
  check "SIG$signal: the script's status is Wexo's" 0 "$runner_ended"
  check "SIG$signal: Wexo got a stop signal" yes "$(grep -q '^SIG' "$dir/signals" 2> /dev/null && echo yes || echo no)"
  check "SIG$signal: Wexo is gone" gone "$(gone_or_running "$(cat "$dir/wexo.pid")")"
  check "SIG$signal: the server is stopped" gone "$(gone_or_running "$(cat "$dir/server.pid")")"
  check "SIG$signal: no report of a dead server" 0 "$(grep -c 'account server stopped' "$dir/err")"
done

# Wexo killed outright: the server still stops.
dir=$work/wexo-killed
start_runner "$dir"
kill -KILL "$(cat "$dir/wexo.pid")"
wait_for_runner
check "Wexo killed: the script's status" 137 "$runner_ended"
check "Wexo killed: the server is stopped" gone "$(gone_or_running "$(cat "$dir/server.pid")")"

# The server dies while Wexo runs: a clear message, and Wexo keeps running.
dir=$work/server-dies
start_runner "$dir"
kill -KILL "$(cat "$dir/server.pid")"
for _ in $(seq 100); do grep -q 'account server stopped' "$dir/err" && break; sleep 0.1; done
check "server dies: reported" 1 "$(grep -c "Wexo's account server stopped (status 137)" "$dir/err")"
check "server dies: Wexo keeps running" yes "$(kill -0 "$(cat "$dir/wexo.pid")" 2> /dev/null && echo yes || echo no)"
kill -TERM "$runner_pid"
wait_for_runner
check "server dies: then stopping Wexo ends the script" 0 "$runner_ended"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
