#!/usr/bin/env bash
# scripts/setup changes only what it installs: a server whose package this run installs is left
# disabled at boot, also when the install fails or is interrupted after the server's package was
# configured; a server that was there before, enabled, is left exactly as it was; with nothing
# missing, set-up needs no root and changes nothing.
#
# Each case runs the script (a copy, so that its build/ folder is a scratch one) in a mount
# namespace of its own, where /etc and /usr/sbin are overlays on the machine's own: the real
# files show through and whatever the case or the script writes stays in a scratch layer (on a
# /tmp of the namespace's own, in memory) that goes with the namespace. dpkg-query, apt-get, update-rc.d and sudo are stubs first on the PATH
# that log their calls; the stub apt-get makes the boot links a server's package makes as it is
# installed, and then, as STUB_INSTALL_ENDS says, fails (a later package's error) or is
# interrupted (Ctrl-C at a terminal: SIGINT to set-up's whole process group). The machine's /etc and packages are never touched. A mount namespace needs root:
# elsewhere the test is skipped (status 77).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
servers=(nginx apache2)

# The boot links of the servers, with their targets, one a line.
boot_links() {
  local name link
  for name in "${servers[@]}"; do
    for link in /etc/systemd/system/*.wants/"$name".service /etc/rc[S0-6].d/[SK][0-9][0-9]"$name"; do
      if [ -L "$link" ]; then echo "$link -> $(readlink "$link")"; fi
    done
  done
}

# The links Debian's packaging makes for a server enabled at boot.
enable_at_boot() {
  local level
  mkdir -p /etc/systemd/system/multi-user.target.wants
  ln -sfn "/lib/systemd/system/$1.service" "/etc/systemd/system/multi-user.target.wants/$1.service"
  for level in 2 3 4 5; do
    mkdir -p "/etc/rc$level.d"
    ln -sfn "../init.d/$1" "/etc/rc$level.d/S01$1"
  done
}

# Inside the namespace: one case. Arguments: the user set-up runs as (root or nobody), the
# packages it finds missing, the servers enabled at boot before it runs, how the install ends
# (well, fails or interrupted).
run_case() {
  local user=$1 missing=$2 enabled=$3 ends=$4 scratch=/tmp/case name setup
  # Opened before /tmp is the namespace's own: the source tree may lie below /tmp.
  exec {setup}<"$source_dir/scripts/setup" || return 1
  mount -t tmpfs scratch /tmp || return 1
  export TMPDIR=/tmp
  for tree in etc usr/sbin; do
    mkdir -p "$scratch/$tree/upper" "$scratch/$tree/work"
    mount -t overlay overlay \
      -o "lowerdir=/$tree,upperdir=$scratch/$tree/upper,workdir=$scratch/$tree/work" "/$tree" ||
      return 1
  done
  # The case's own start: none of the machine's links of these servers, nor its policy script.
  for name in "${servers[@]}"; do
    rm -f /etc/systemd/system/*.wants/"$name".service /etc/rc[S0-6].d/[SK][0-9][0-9]"$name"
  done
  rm -f /usr/sbin/policy-rc.d
  for name in $enabled; do enable_at_boot "$name"; done

  local stubs=$scratch/stubs calls=$scratch/calls
  mkdir -p "$stubs" "$scratch/repo/scripts"
  : >"$calls"
  chmod 666 "$calls"
  cat <&"$setup" >"$scratch/repo/scripts/setup"
  exec {setup}<&-
  chmod 755 "$scratch/repo/scripts/setup"
  chmod 777 "$scratch/repo"
  cat >"$stubs/dpkg-query" <<'EOF'
#!/bin/sh
for package; do :; done
case " $STUB_MISSING " in *" $package "*) exit 1 ;; esac
printf 'install ok installed'
EOF
  cat >"$stubs/apt-get" <<EOF
#!/bin/bash
echo "apt-get \$*" >>"$calls"
$(declare -f enable_at_boot)
if [ "\$1" = install ]; then
  for package; do
    case "\$package" in nginx | apache2) enable_at_boot "\$package" ;; esac
  done
  case "\$STUB_INSTALL_ENDS" in
    fails) exit 100 ;;
    interrupted) kill -INT 0 ;;
  esac
fi
EOF
  # Debian's update-rc.d without systemd running: start links become stop links, and the
  # systemd links go.
  cat >"$stubs/update-rc.d" <<EOF
#!/bin/bash
echo "update-rc.d \$*" >>"$calls"
[ "\$2" = disable ] || exit 1
for link in /etc/rc[S2-5].d/S[0-9][0-9]"\$1"; do
  [ -L "\$link" ] && mv "\$link" "\${link%/*}/K01\$1"
done
rm -f /etc/systemd/system/*.wants/"\$1".service
EOF
  cat >"$stubs/sudo" <<EOF
#!/bin/sh
echo "sudo \$*" >>"$calls"
exit 1
EOF
  chmod 755 "$stubs"/*

  local before after output status
  before=$(boot_links)
  if [ "$user" = root ]; then
    # A process group of its own, as a terminal's foreground job has.
    output=$(STUB_MISSING=$missing STUB_INSTALL_ENDS=$ends PATH="$stubs:$PATH" \
      setsid --wait "$scratch/repo/scripts/setup" 2>&1)
  else
    output=$(STUB_MISSING=$missing PATH="$stubs:$PATH" \
      setpriv --reuid=nobody --regid=nogroup --clear-groups "$scratch/repo/scripts/setup" 2>&1)
  fi
  status=$?
  after=$(boot_links)
  echo "status $status"
  echo "--- output"
  echo "$output"
  echo "--- calls"
  cat "$calls"
  echo "--- links before"
  echo "$before"
  echo "--- links after"
  echo "$after"
  echo "--- policy script"
  if [ -e /usr/sbin/policy-rc.d ]; then echo "left"; else echo "none"; fi
}

if [ "${1:-}" = --case ]; then
  shift
  run_case "$@"
  exit
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: a mount namespace needs root (the scratch /etc is one); run as root, as CI does"
  exit 77
fi
if ! unshare -m --propagation private sh -c 'mount -t tmpfs probe /tmp && mkdir /tmp/u /tmp/w &&
    mount -t overlay overlay -o lowerdir=/etc,upperdir=/tmp/u,workdir=/tmp/w /etc' 2>/dev/null; then
  echo "SKIP: this machine refuses a private mount namespace with an overlay on /etc"
  exit 77
fi

failures=0
fail() {
  echo "FAIL: $1" >&2
  failures=$((failures + 1))
}
# Runs one case; sets `report` to its report and `part` to read a part of it.
run() {
  report=$(unshare -m --propagation private bash "$0" --case "$@" 2>&1)
}
part() {
  awk -v name="--- $1" '$0 == name { on = 1; next } /^--- / { on = 0 } on' <<<"$report"
}
# Case name, user, missing packages, servers enabled before, how the install ends, set-up's
# status; the servers expected disabled by the run (update-rc.d called for them and no start
# link left), each other one untouched.
cases=(
  "installs nginx beside an enabled apache2|root|nginx|apache2|well|0|nginx"
  "installs both servers|root|libspng-dev nginx apache2||well|0|nginx apache2"
  "installs nginx whose service was enabled before|root|nginx|nginx apache2|well|0|"
  "nothing missing, as an ordinary user|nobody||nginx apache2|well|0|"
  "a later package fails after nginx is configured|root|libspng-dev nginx|apache2|fails|1|nginx"
  "Ctrl-C after both servers are configured|root|libspng-dev nginx apache2||interrupted|130|nginx apache2"
  "Ctrl-C after nginx is configured beside an enabled apache2|root|nginx|apache2|interrupted|130|nginx"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name user missing enabled ends status disabled <<<"$entry"
  failed_before=$failures
  run "$user" "$missing" "$enabled" "$ends"
  if ! grep -qx "status $status" <<<"$report"; then
    fail "$name: set-up did not end with status $status"
    echo "$report" >&2
    continue
  fi
  before=$(part "links before")
  after=$(part "links after")
  calls=$(part calls)
  output=$(part output)
  for server in "${servers[@]}"; do
    if [[ " $disabled " == *" $server "* ]]; then
      grep -qx "update-rc.d $server disable" <<<"$calls" ||
        fail "$name: $server was not disabled at boot"
      if grep -E "(wants/$server\.service|/S[0-9]{2}$server) " <<<"$after" >&2; then
        fail "$name: $server still starts at boot"
      fi
      grep -qx "setup: disabling $server at boot" <<<"$output" ||
        fail "$name: no line says that $server is disabled"
    else
      if [ "$(grep "$server" <<<"$before")" != "$(grep "$server" <<<"$after")" ]; then
        fail "$name: the boot links of $server changed"
      fi
      if grep "update-rc.d $server" <<<"$calls" >&2; then
        fail "$name: update-rc.d was called for $server"
      fi
    fi
  done
  if [ -z "$missing" ]; then
    [ -z "$output$calls" ] || fail "$name: set-up said or did something with nothing missing"
  else
    grep -qx "setup: missing $missing" <<<"$output" || fail "$name: no line names what is missing"
    grep -q "^apt-get install .* $missing$" <<<"$calls" || fail "$name: not installed"
    if grep -v '^setup: ' <<<"$output" >&2; then fail "$name: a line of set-up's output is not its own"; fi
  fi
  [ "$(part "policy script")" = none ] || fail "$name: the policy script set-up made is left"
  if [ "$failures" -gt "$failed_before" ]; then echo "$report" >&2; fi
done

[ "$failures" -eq 0 ] || exit 1
echo "set-up disabled at boot only the servers it installed, and left the others as they were"
