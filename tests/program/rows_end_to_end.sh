#!/usr/bin/env bash
# What a signed-in member sees inside rows and on picture buttons, end to end: member-app
# against the service double serving the demo scenario, driven through piped commands, with
# the lines of each screen's dump checked where they stand.
# usage: rows_end_to_end.sh SERVICE_DOUBLE MEMBER_APP SCENARIO
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/end_to_end_common.sh" "$@"

require_double

# A member signed in before: the program starts at the main page.
mkdir "$work/app.data"
printf '{"USER_ID": "1001", "LOGIN_TYPE": "0"}' >"$work/app.data/settings.json"
# One dump before the first command and one after each: dump N follows command N.
commands='tab 2
tap btnEditText
tap btnPlanText
tap collectionView/2/btnThree
segment tableView/0/segmentHandRight 1
tap btnBackClick
tab 3
tap btnDownload
'
run_app app "$commands"
[ "$app_status" -eq 0 ] || fail "member-app exited with status $app_status (124: timed out)"
grep -q '^error:' "$work/app.out" && fail "a command was refused: $(grep -m1 '^error:' "$work/app.out")"

# dump N: the dump printed after command N (0: before the first).
dump() { awk -v n="$1" '/^screen /{k++} k==n+1' "$work/app.out"; }

# expect N WHAT LINES: the lines stand together, in this order, in dump N.
expect() {
  local n=$1 what=$2 lines=$3
  [[ "$(dump "$n")" == *"$lines"* ]] || fail "$what: dump $n does not hold
$lines"
}

expect 0 "the main page's unread-message button shows its picture" \
'button btnMessage ""
  picture "message_icon_r"'
expect 0 "a card row lists its caption and buttons under it" \
'  row 0 "1250.5 USDT | Withdrawal | Transfer"
      view viewHolder ""
      label - "Wallet"
      label labelAmount "1250.5 USDT"
      button btnLeft "Withdrawal"
      button btnRight "Transfer"'
expect 1 "the profile row keeps its captions beside the values" \
'      label - "Phone"
      label phoneNumber "+1 555 0100"
      label - "E-mail"
      label email "member@example.com"'
expect 1 "the upgrade history inside the profile row lists its rows and their buttons" \
'      table upgradeHistory rows 3
        row 0 "Amount | 300 |  | Date | 2024-01-05 09:30:00 | "'
expect 1 "an upgrade's more button is listed with its picture" \
'            button btnmoreIconUpgrade ""
              picture "moreIcon"'
expect 2 "the edit page row shows its fields, placeholders and identifiers" \
'      label newEmailTitle "New e-mail"
      label securityPinTitle "Security pin"
      field editNewEmail ""
        placeholder "New e-mail"
      field editSecurityPinEmail ""
        placeholder "Pin or code"
      button editBtnChangeEmail "Change"'
expect 4 "the plan row shows its hand segment" \
'  row 0 "Set 1004 (Demo Right User) in Hand"
      label labelUserHandRight "Set 1004 (Demo Right User) in Hand"
      segment segmentHandRight 0 "Left of right|Right of right"'
expect 5 "the chosen hand shows in the plan row" \
'      segment segmentHandRight 1 "Left of right|Right of right"'
expect 7 "the shop's list/download toggle shows its picture" \
'button btnDownload ""
  picture "download"'
expect 7 "the shop row of an added item shows the added mark" \
'      label labelTitle "Wallet Tracker"
      image imageViewCheck "check"'
expect 8 "the toggle's picture follows the list shown" \
'button btnDownload ""
  picture "list"'
[ "$(dump 7)" != "$(dump 8)" ] || fail "the shop's two lists print the same dump"

if [ "$failures" -ne 0 ]; then
  echo "--- member-app output" >&2
  cat "$work/app.out" >&2
  echo "--- member-app errors" >&2
  cat "$work/app.err" >&2
  exit 1
fi
echo "rows and picture buttons show as the member sees them (against the double on port $port)"
