# shellcheck shell=bash
# Sourced by scripts/run and scripts/launch as they start, when standard input is a terminal:
# lines typed before the program takes the terminal (during the set-up, the build and the
# double's start) are not shown, and stay in the terminal's input for the program. The modes
# from before go to the program in MEMBER_APP_TERMINAL_MODES (those a starter handed over
# already are kept), and the program gives them back as it lets the terminal go; an end of the
# script before the program starts (a failure, Ctrl-C) gives them back here, in
# give_terminal_back, the script's trap on EXIT (a script that needs a trap of its own calls it
# from there).
give_terminal_back() { :; }
if [ -t 0 ]; then
  if [ -z "${MEMBER_APP_TERMINAL_MODES:-}" ]; then
    MEMBER_APP_TERMINAL_MODES=$(stty -g)
    export MEMBER_APP_TERMINAL_MODES
  fi
  give_terminal_back() { stty "$MEMBER_APP_TERMINAL_MODES" 2>/dev/null || true; }
  stty -echo
fi
trap give_terminal_back EXIT
# Ctrl-C ends the script even when it lands as a step ends on its own (a sleep in a wait):
# bash would take the step's own status for an interrupt it handled and go on. The trap on
# EXIT still runs, and a signal the starter had ignored stays ignored (bash cannot trap it).
trap 'trap - INT; kill -INT $$' INT
