#!/usr/bin/env bash
# The documents' piped examples work as written. Each example in README.md and docs/*.md is a
# fenced block under one or more marker lines, `<!-- example: LINE -->`; it runs in order, as
# a reader would run them, in a scratch copy of the tree's layout (the demo, the scripts, and
# build/default as this build folder), where scripts/run finds nothing to install and its build
# up to date. It must end with status 0 and print each marker's LINE as a whole line, and no
# `error:` line but those, and leave nothing in the home folder (a data folder is named). A
# piped example left unmarked fails too, so the documents cannot drift from what is checked.
# usage: examples_end_to_end.sh SERVICE_DOUBLE MEMBER_APP SCENARIO
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/end_to_end_common.sh" "$@"

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$(dirname "$member_app")/.." && pwd)
example_seconds=120

tree=$work/tree
mkdir -p "$tree/scripts" "$tree/build" "$work/home"
ln -s "$source_dir/demo" "$tree/demo"
ln -s "$source_dir/scripts/launch" "$tree/scripts/launch"
ln -s "$source_dir/scripts/echo-off.sh" "$tree/scripts/echo-off.sh"
ln -s "$build" "$tree/build/default"
ln -s "$source_dir/scripts/run" "$tree/scripts/run"
# The real scripts/run, its set-up and build already done: a set-up with nothing to install,
# and a cmake that finds the build up to date.
mkdir "$work/bin"
printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/setup"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
chmod +x "$tree/scripts/setup" "$work/bin/cmake"
export PATH="$work/bin:$PATH"

# Splits the documents into $work/examples/N.sh (the block), N.expect (the markers' lines) and
# N.from (FILE:LINE). A piped printf outside a marked block (an unmarked block, an indented one,
# a line of prose) is N.unmarked.
mkdir "$work/examples"
(cd "$source_dir" && awk -v out="$work/examples" '
  function open_example(line) {
    n++; base = out "/" sprintf("%03d", n)
    printf "%s:%d\n", FILENAME, line > (base ".from"); close(base ".from")
  }
  FNR == 1 { expect = ""; inblock = 0 }
  /^<!-- example: .* -->$/ && !inblock {
    line = $0; sub(/^<!-- example: /, "", line); sub(/ -->$/, "", line)
    expect = expect line "\n"; next }
  /^```/ {
    if (!inblock) {
      inblock = 1; start = FNR; block = ""; marked = expect; expect = ""
    } else {
      inblock = 0
      if (marked != "") {
        open_example(start)
        printf "%s", block > (base ".sh"); close(base ".sh")
        printf "%s", marked > (base ".expect"); close(base ".expect")
      } else if (block ~ /printf [^\n]*\|/) {
        open_example(start)
        printf "%s", block > (base ".unmarked"); close(base ".unmarked")
      }
    }
    next }
  inblock { block = block $0 "\n"; next }
  /printf .*\|/ { open_example(FNR); print > (base ".unmarked"); close(base ".unmarked") }
  { if ($0 != "") expect = "" }
' README.md docs/*.md)

for unmarked in "$work"/examples/*.unmarked; do
  [ -e "$unmarked" ] || continue
  fail "$(cat "${unmarked%.unmarked}.from"): a piped example without an example marker"
done
readme_examples=0
for from in "$work"/examples/*.from; do
  [[ "$(cat "$from")" == README.md:* && -e "${from%.from}.sh" ]] &&
    readme_examples=$((readme_examples + 1))
done
[ "$readme_examples" -gt 0 ] || fail "README.md has no marked example"

for example in "$work"/examples/*.sh; do
  [ -e "$example" ] || continue
  base=${example%.sh}
  from=$(cat "$base.from")
  (cd "$tree" && env -u MEMBER_APP_DATA_DIR -u MEMBER_APP_BASE_URL -u MEMBER_APP_CA_FILE \
    -u MEMBER_APP_TRACE -u XDG_DATA_HOME HOME="$work/home" timeout -k 5 "$example_seconds" bash "$example" \
    </dev/null >"$base.out" 2>"$base.err")
  status=$?
  if [ "$status" -ne 0 ]; then
    fail "$from: status $status (124: timed out); standard error:
$(tail -20 "$base.err")"
    continue
  fi
  expected_errors=0
  while IFS= read -r line; do
    [[ "$line" == error:* ]] && expected_errors=$((expected_errors + 1))
    grep -qxF -- "$line" "$base.out" || fail "$from: no line \"$line\"; the output ends:
$(tail -20 "$base.out")"
  done <"$base.expect"
  [ -z "$(ls -A "$work/home")" ] ||
    fail "$from: wrote in the home folder: $(find "$work/home" -mindepth 1 | head -3)"
  errors=$(grep -c '^error:' "$base.out")
  [ "$errors" -eq "$expected_errors" ] ||
    fail "$from: $errors error lines, not $expected_errors: $(grep '^error:' "$base.out")"
done

[ "$failures" -eq 0 ] || exit 1
echo "$(ls "$work"/examples/*.sh | wc -l) examples ran as written"
