#!/usr/bin/env bash
# The program end to end: the service double serving the demo scenario on a free loopback
# port, and member-app driven through its piped commands from the splash to the tab bar.
# usage: sign_in_end_to_end.sh SERVICE_DOUBLE MEMBER_APP SCENARIO
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/end_to_end_common.sh" "$@"

show_logs() {
  echo "--- member-app output" >&2
  cat "$work/app.out" >&2 2>/dev/null
  echo "--- member-app errors" >&2
  cat "$work/app.err" >&2 2>/dev/null
  echo "--- service double" >&2
  cat "$work/double.log" >&2 2>/dev/null
}

require_double

# The double's help names the reply member that holds an answer back, for trying the busy state.
double_help=$("$service_double" --help)
grep -qF '"delay_ms": N holds its answer back N milliseconds' <<<"$double_help" ||
  fail "service-double --help does not name \"delay_ms\""

commands='show
tap btnSignin
type textFieldUserName demo
type textFieldPassword secret
tap btnSignin
show
'
run_app app "$commands"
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

settings="$work/app.data/settings.json"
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
