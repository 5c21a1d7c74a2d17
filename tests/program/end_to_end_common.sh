# Shared by the end-to-end scripts, which source it with their own arguments
# (SERVICE_DOUBLE MEMBER_APP SCENARIO): a work folder, failures counted, the service double
# serving the scenario on a free loopback port, and member-app run against it. On the way out
# (or on a signal) whatever still runs is stopped and $work removed.

if [ $# -ne 3 ]; then
  echo "usage: $0 SERVICE_DOUBLE MEMBER_APP SCENARIO" >&2
  exit 2
fi
service_double=$1
member_app=$2
scenario=$3

# Sanitizer builds are slow to start; every wait below still has an end.
port_wait_tenths=300
app_seconds=90
stop_seconds=15

work=$(mktemp -d "${TMPDIR:-/tmp}/member-app-e2e.XXXXXX") || exit 1
double_pid=""
app_pid=""
port=""

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

stop_double() {
  [ -n "$double_pid" ] || return 0
  kill -TERM "$double_pid" 2>/dev/null
  for _ in $(seq $((stop_seconds * 10))); do
    kill -0 "$double_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$double_pid" 2>/dev/null
  wait "$double_pid" 2>/dev/null
  double_pid=""
}

# Starts the double, logging to $work/double.log, and sets $port; false when it never
# reported one.
start_double() {
  "$service_double" --scenario "$scenario" --port-file "$work/port" >"$work/double.log" 2>&1 &
  double_pid=$!
  for _ in $(seq "$port_wait_tenths"); do
    [ -s "$work/port" ] && break
    kill -0 "$double_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/port" ] || return 1
  port=$(tr -d '[:space:]' <"$work/port")
}

# Starts the double, or ends the script with its log.
require_double() {
  start_double && return 0
  fail "the service double did not report its port"
  cat "$work/double.log" >&2
  exit 1
}

cleanup() {
  if [ -n "$app_pid" ]; then
    kill -TERM "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  stop_double
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# run_app NAME COMMANDS [VAR=VALUE ...]: member-app against the double with COMMANDS on its
# input and the given environment, with the data folder $work/NAME.data unless the environment
# names one. Leaves $work/NAME.out, $work/NAME.err and $app_status. It runs in the background,
# so that a signal to the script is handled at once (the trap then stops both programs).
app_status=0
run_app() {
  local name=$1 commands=$2
  shift 2
  mkdir -p "$work/$name.data"
  printf '%s' "$commands" |
    env -u MEMBER_APP_CA_FILE -u MEMBER_APP_TRACE MEMBER_APP_BASE_URL="http://127.0.0.1:$port" \
      MEMBER_APP_DATA_DIR="$work/$name.data" "$@" \
      timeout -k 5 "$app_seconds" "$member_app" >"$work/$name.out" 2>"$work/$name.err" &
  app_pid=$!
  wait "$app_pid"
  app_status=$?
  app_pid=""
}
