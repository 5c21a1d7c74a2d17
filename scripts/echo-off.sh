# shellcheck shell=bash
# Sourced by scripts/run and scripts/launch as they start, when standard input is a terminal:
# lines typed before the program takes the terminal (during the set-up, the build and the
# double's start) are not shown, and stay in the terminal's input for the program. The modes
# from before go to the program in MEMBER_APP_TERMINAL_MODES (those a starter handed over
# already are kept), and the program gives them back as it lets the terminal go; an end of the
# script before the program starts (a failure, Ctrl-C) gives them back here, in
# give_terminal_back, the script's trap on EXIT (a script that needs a trap of its own calls it
# from there).
#
# Ctrl-Z, then fg: the shell gives the terminal its own modes (echo on) as it continues the
# script, and bash would run a trap of the script's only once the step under way (the build)
# has ended. A keeper in the script's process group, stopped and continued with it, turns echo
# off again at once (and within a second after fg brings back a job that bg continued, which no
# signal tells); it ends with the script, and let_terminal_go ends it before the script hands
# the terminal on (exec).
echo_keeper=""
let_terminal_go() {
  if [ -n "$echo_keeper" ]; then
    kill "$echo_keeper" 2>/dev/null || true
    wait "$echo_keeper" 2>/dev/null || true
  fi
  echo_keeper=""
}
give_terminal_back() { let_terminal_go; }
if [ -t 0 ]; then
  if [ -z "${MEMBER_APP_TERMINAL_MODES:-}" ]; then
    MEMBER_APP_TERMINAL_MODES=$(stty -g)
    export MEMBER_APP_TERMINAL_MODES
  fi
  give_terminal_back() {
    let_terminal_go
    stty "$MEMBER_APP_TERMINAL_MODES" 2>/dev/null || true
  }
  stty -echo
  (
    # In the terminal's foreground only: in the background the terminal is the shell's.
    keep_echo_off() {
      local _ pgrp tpgid
      read -r _ _ _ _ pgrp _ _ tpgid _ </proc/"$BASHPID"/stat
      [ "$pgrp" != "$tpgid" ] || stty -echo 2>/dev/null || true
    }
    trap keep_echo_off CONT
    # Taken once a step under way (an stty) has ended: let_terminal_go then gives the modes
    # back after it. The second's sleep goes with the keeper.
    trap 'kill $! 2>/dev/null; wait $! 2>/dev/null; exit 0' TERM
    # A second's wait that a signal cuts short (the system's sleep, whatever PATH holds), then
    # a look whether the script is still there.
    while kill -0 $$ 2>/dev/null; do
      keep_echo_off
      command -p sleep 1 &
      wait $! || true
    done
  ) <&0 &
  echo_keeper=$!
fi
trap give_terminal_back EXIT
# Ctrl-C ends the script even when it lands as a step ends on its own (a sleep in a wait):
# bash would take the step's own status for an interrupt it handled and go on. The trap on
# EXIT still runs, and a signal the starter had ignored stays ignored (bash cannot trap it).
trap 'trap - INT; kill -INT $$' INT
