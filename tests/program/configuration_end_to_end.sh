#!/usr/bin/env bash
# The program's start-up settings, end to end: settings from the environment that cannot work
# end the program with status 2 and one line that names them; a settings file that cannot be
# read, or a data folder that cannot be written, lets the program run and says so once.
# usage: configuration_end_to_end.sh SERVICE_DOUBLE MEMBER_APP SCENARIO
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/end_to_end_common.sh" "$@"

require_double
base="http://127.0.0.1:$port"

# run NAME COMMANDS [VAR=VALUE ...]: member-app with the commands on its input and the
# given environment (run_app); leaves $status.
status=0
run() {
  run_app "$@"
  status=$app_status
}

sign_in='tap btnSignin
type textFieldUserName demo
type textFieldPassword secret
tap btnSignin
show
'

# --- Settings that cannot work: status 2, one line naming the variable, its value and
# what is expected, and not a request sent.
expect_refused() {
  local name=$1 variable=$2 value=$3 expected=$4
  run "$name" 'show
' "$variable=$value"
  [ "$status" -eq 2 ] || fail "$name: status $status, not 2 (stderr: $(cat "$work/$name.err"))"
  local lines
  lines=$(wc -l <"$work/$name.err")
  [ "$lines" -eq 1 ] || fail "$name: $lines lines on standard error, not 1: $(cat "$work/$name.err")"
  grep -qF "$variable=\"$value\"" "$work/$name.err" ||
    fail "$name: the line does not name $variable and its value: $(cat "$work/$name.err")"
  grep -qF "$expected" "$work/$name.err" ||
    fail "$name: the line does not say '$expected': $(cat "$work/$name.err")"
  [ ! -s "$work/$name.out" ] || fail "$name: the program started: $(head -3 "$work/$name.out")"
}

expect_refused garbage MEMBER_APP_BASE_URL garbage "an http or https address"
expect_refused upper_case MEMBER_APP_BASE_URL "HTTP://x" "an http or https address"
expect_refused leading_space MEMBER_APP_BASE_URL " $base" "an http or https address"
expect_refused no_host MEMBER_APP_BASE_URL "https://" "an http or https address"
# A user name and password would go with every request; a port alone names no host.
expect_refused user_password MEMBER_APP_BASE_URL "http://user:pw@127.0.0.1:$port" \
  "an http or https address without a user name or password"
expect_refused user_only MEMBER_APP_BASE_URL "http://user@127.0.0.1:$port" \
  "an http or https address without a user name or password"
expect_refused port_without_host MEMBER_APP_BASE_URL "http://:$port" \
  "an http or https address with a host"
expect_refused port_too_large MEMBER_APP_BASE_URL "http://127.0.0.1:65536" \
  "an http or https address with a port of at most 65535"
expect_refused port_not_a_number MEMBER_APP_BASE_URL "http://127.0.0.1:80a" \
  "an http or https address with a port of at most 65535"
expect_refused missing_ca MEMBER_APP_CA_FILE "$work/no-such-file.pem" "a readable PEM file"
echo "not a certificate" >"$work/not-pem.txt"
expect_refused not_pem MEMBER_APP_CA_FILE "$work/not-pem.txt" "a readable PEM file"
# A FIFO is refused at once: reading it would wait for a writer.
mkfifo "$work/ca.fifo"
expect_refused fifo_ca MEMBER_APP_CA_FILE "$work/ca.fifo" "not a regular file"
requests_before=$(grep -c '^request ' "$work/double.log")
[ "$requests_before" -eq 0 ] || fail "refused settings still sent $requests_before requests"

# An empty value counts as unset.
run empty_ca "$sign_in" MEMBER_APP_CA_FILE=
[ "$status" -eq 0 ] || fail "empty MEMBER_APP_CA_FILE: status $status: $(cat "$work/empty_ca.err")"
grep -qx "screen MainTabBarController" "$work/empty_ca.out" ||
  fail "empty MEMBER_APP_CA_FILE: sign-in did not reach the tab bar"

# --- A settings file that cannot be read (here a folder in its place) is left where it is;
# the run starts signed out, signs in, saves nothing, and says so once.
mkdir -p "$work/unreadable.data/settings.json/inside"
run unreadable "$sign_in" MEMBER_APP_DATA_DIR="$work/unreadable.data"
[ "$status" -eq 0 ] || fail "unreadable settings: status $status: $(cat "$work/unreadable.err")"
grep -qx "screen SplashBtnViewController" "$work/unreadable.out" ||
  fail "unreadable settings: the run did not start signed out"
grep -qx "screen MainTabBarController" "$work/unreadable.out" ||
  fail "unreadable settings: sign-in did not reach the tab bar"
[ "$(grep -c 'cannot read' "$work/unreadable.err")" -eq 1 ] &&
  [ "$(wc -l <"$work/unreadable.err")" -eq 1 ] ||
  fail "unreadable settings: not said once: $(cat "$work/unreadable.err")"
[ -d "$work/unreadable.data/settings.json/inside" ] ||
  fail "unreadable settings: the file was replaced or moved"
[ -z "$(find "$work/unreadable.data" -maxdepth 1 -name 'settings.json.*')" ] ||
  fail "unreadable settings: something was moved aside or left behind"

# --- A FIFO where the settings file should be is not read (that would wait for a writer):
# it is left as it is, and the run goes on without stored settings, as for any file it cannot
# read.
mkdir -p "$work/fifo.data"
mkfifo "$work/fifo.data/settings.json"
run fifo "$sign_in" MEMBER_APP_DATA_DIR="$work/fifo.data"
[ "$status" -eq 0 ] || fail "settings FIFO: status $status: $(cat "$work/fifo.err")"
grep -qx "screen MainTabBarController" "$work/fifo.out" ||
  fail "settings FIFO: sign-in did not reach the tab bar"
grep -qF "not a regular file" "$work/fifo.err" ||
  fail "settings FIFO: not said: $(cat "$work/fifo.err")"
[ -p "$work/fifo.data/settings.json" ] || fail "settings FIFO: the FIFO was replaced or moved"

# --- A data folder that cannot be written (a file in its place): sign-in works for this run
# and the loss is said once.
echo "a file where the data folder should be" >"$work/blocked"
run unwritable "$sign_in" MEMBER_APP_DATA_DIR="$work/blocked"
[ "$status" -eq 0 ] || fail "unwritable folder: status $status: $(cat "$work/unwritable.err")"
grep -qx "screen MainTabBarController" "$work/unwritable.out" ||
  fail "unwritable folder: sign-in did not reach the tab bar"
[ "$(grep -c 'cannot save' "$work/unwritable.err")" -eq 1 ] &&
  [ "$(wc -l <"$work/unwritable.err")" -eq 1 ] ||
  fail "unwritable folder: not said once: $(cat "$work/unwritable.err")"

# --- Members that are not strings survive the rewrite that sign-in makes.
mkdir -p "$work/kept.data"
printf '%s' '{"NOTE":1001,"LIST":[1,"a"],"LOGIN_TYPE":"0"}' >"$work/kept.data/settings.json"
run kept "$sign_in" MEMBER_APP_DATA_DIR="$work/kept.data"
[ "$status" -eq 0 ] || fail "other members: status $status: $(cat "$work/kept.err")"
settings=$(cat "$work/kept.data/settings.json")
[[ "$settings" == *'"USER_ID":"1001"'* ]] || fail "other members: sign-in was not saved: $settings"
[[ "$settings" == *'"NOTE":1001'* && "$settings" == *'"LIST":[1,"a"]'* ]] ||
  fail "other members: not kept as they were: $settings"
[ ! -s "$work/kept.err" ] || fail "other members: something said: $(cat "$work/kept.err")"

if [ "$failures" -ne 0 ]; then
  echo "--- service double" >&2
  cat "$work/double.log" >&2
  exit 1
fi
echo "start-up settings checked against the double at $base"
