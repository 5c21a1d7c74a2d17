#!/usr/bin/env bash
# A sanitizer's report names the file and line of the fault: the runtime turns addresses into
# them with llvm's symbolizer, which scripts/setup installs. Runs a program that writes past a
# heap block on purpose, in the environment the suite gives every test, and looks for
# SanitizerReport.cpp:LINE (the line marked in the source) in its report.
# usage: sanitizer_report_names_its_line.sh PROGRAM SOURCE
set -uo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 PROGRAM SOURCE" >&2
  exit 2
fi
program=$1
source=$2
line=$(grep -n '// the reported line' "$source" | cut -d: -f1)
[ -n "$line" ] || { echo "FAIL: no marked line in $source" >&2; exit 1; }
expected="$(basename "$source"):$line"

report=$("$program" 2>&1)
status=$?
if [ "$status" -eq 0 ]; then
  echo "FAIL: the program ended with status 0: no report" >&2
  exit 1
fi
if ! grep -q 'ERROR: AddressSanitizer: heap-buffer-overflow' <<<"$report"; then
  echo "FAIL: no heap-buffer-overflow report (status $status):" >&2
  echo "$report" >&2
  exit 1
fi
if ! grep -qF "$expected" <<<"$report"; then
  echo "FAIL: the report does not name $expected (is llvm-symbolizer on the PATH?):" >&2
  echo "$report" >&2
  exit 1
fi
echo "the report names $expected"
