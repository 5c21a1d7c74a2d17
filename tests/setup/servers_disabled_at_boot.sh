#!/usr/bin/env bash
# The servers that the set-up installs for the tests (which start their own instances) are left
# disabled at boot: no systemd wants link and no SysV start link. Reads /etc only, so it is
# harmless wherever it runs; it fails on a machine whose set-up left one enabled.
set -uo pipefail

failures=0
for name in nginx apache2; do
  for link in /etc/systemd/system/*.wants/"$name".service /etc/rc[S2-5].d/S[0-9][0-9]"$name"; do
    if [ -L "$link" ] || [ -e "$link" ]; then
      echo "FAIL: $name starts at boot: $link (scripts/setup disables it)" >&2
      failures=$((failures + 1))
    fi
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "nginx and apache2 start at no boot"
