#!/usr/bin/env bash
# The setup dialog as a user answers it: Escape cancels with code 0 before the archive is
# touched; Enter goes on, and a missing archive then shows its message box and ends with 1.
. "$(dirname "$0")/lib.sh"
start_display
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"

start_frostel --window --log --data missing.dat
dialog=$(wait_window '^Frostel II$')
press_in "$dialog" Escape
wait_frostel
expect_code 0
expect_no_text "$work/frostel.err" "data file is missing"

start_frostel --window --log --data missing.dat
dialog=$(wait_window '^Frostel II$')
press_in "$dialog" Return
box=$(wait_window '^Frostel II by Korvex$')
expect_text "$work/frostel.err" "'Korvex.dat' data file is missing or corrupt!"
kill -0 "$frostel_pid" || fail "the message box did not wait"
press_in "$box" Return
wait_frostel
expect_code 1
echo "PASS"
