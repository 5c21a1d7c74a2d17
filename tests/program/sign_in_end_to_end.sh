#!/usr/bin/env bash
# The program end to end: the service double serving the demo scenario on a free loopback
# port, and member-app driven through its piped commands from the splash to the tab bar.
# usage: sign_in_end_to_end.sh SERVICE_DOUBLE MEMBER_APP SCENARIO
set -uo pipefail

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

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

show_logs() {
  echo "--- member-app output" >&2
  cat "$work/app.out" >&2 2>/dev/null
  echo "--- member-app errors" >&2
  cat "$work/app.err" >&2 2>/dev/null
  echo "--- service double" >&2
  cat "$work/double.log" >&2 2>/dev/null
}

"$service_double" --scenario "$scenario" --port-file "$work/port" >"$work/double.log" 2>&1 &
double_pid=$!

for _ in $(seq "$port_wait_tenths"); do
  [ -s "$work/port" ] && break
  kill -0 "$double_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/port" ]; then
  fail "the service double did not report its port"
  show_logs
  exit 1
fi
port=$(tr -d '[:space:]' <"$work/port")

mkdir "$work/data"
commands='show
tap btnSignin
type textFieldUserName demo
type textFieldPassword secret
tap btnSignin
show
'
# In the background, so that a signal to this script is handled at once (the trap then
# stops both programs) rather than after the program ends.
printf '%s' "$commands" |
  env -u MEMBER_APP_CA_FILE MEMBER_APP_BASE_URL="http://127.0.0.1:$port" \
    MEMBER_APP_DATA_DIR="$work/data" \
    timeout -k 5 "$app_seconds" "$member_app" >"$work/app.out" 2>"$work/app.err" &
app_pid=$!
wait "$app_pid"
app_status=$?
app_pid=""
# Every reply has been answered and logged once the program has ended on its own.
stop_double

[ "$app_status" -eq 0 ] || fail "member-app exited with status $app_status (124: timed out)"

# The screens in the order the member sees them.
line_of() { grep -n -m1 -x -F "$1" "$work/app.out" | cut -d: -f1; }
splash=$(line_of "screen SplashBtnViewController")
sign_in=$(line_of "screen SignInViewController")
tab_bar=$(line_of "screen MainTabBarController")
[ -n "$splash" ] || fail "the dump never reached screen SplashBtnViewController"
[ -n "$sign_in" ] || fail "tapping btnSignin did not open screen SignInViewController"
[ -n "$tab_bar" ] || fail "signing in did not reach screen MainTabBarController"
if [ -n "$splash" ] && [ -n "$sign_in" ] && [ -n "$tab_bar" ]; then
  [ "$splash" -lt "$sign_in" ] && [ "$sign_in" -lt "$tab_bar" ] ||
    fail "screens out of order: splash line $splash, sign-in line $sign_in, tab bar line $tab_bar"
fi
grep -q '^error:' "$work/app.out" && fail "a command was refused: $(grep -m1 '^error:' "$work/app.out")"
# The sign-in screen tells an empty field by its placeholder.
grep -qxF '  placeholder "User name"' "$work/app.out" ||
  fail "the sign-in screen showed no placeholder line for the user name"

settings="$work/data/settings.json"
if [ ! -f "$settings" ]; then
  fail "no settings.json in the data folder"
elif ! grep -Eq '"USER_ID"[[:space:]]*:[[:space:]]*"1001"' "$settings"; then
  fail "settings.json does not hold USER_ID \"1001\": $(cat "$settings")"
fi

# The requests the double received, in order: the token, the service status, the sign-in.
mapfile -t requests < <(grep '^request ' "$work/double.log" | cut -d' ' -f2)
[ "${requests[0]:-}" = login ] || fail "the first request was '${requests[0]:-none}', not login"
[ "${requests[1]:-}" = panel_status ] ||
  fail "the second request was '${requests[1]:-none}', not panel_status"
signin=$(grep -m1 '^request signin ' "$work/double.log")
[[ "$signin" == *'"user":"demo"'* && "$signin" == *'"pass":"secret"'* ]] ||
  fail "no signin request with the typed user name and password: ${signin:-none}"

if [ "$failures" -ne 0 ]; then
  show_logs
  exit 1
fi
echo "member-app went from the splash to the tab bar against the double on port $port"
