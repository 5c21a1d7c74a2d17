# Shared by the end-to-end scripts, which source it with their own arguments
# (SERVICE_DOUBLE MEMBER_APP SCENARIO): a work folder, failures counted, and the service
# double serving the scenario on a free loopback port. Each script sets its own traps, and
# calls stop_double and removes $work on its way out.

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
