#!/usr/bin/env bash
# The setup dialog as a user answers it: Escape cancels with code 0 before the archive is
# touched; Enter goes on, and a missing archive then shows its message box and ends with 1; the
# resolution clicked in the dialog is the window's size.
. "$(dirname "$0")/lib.sh"
make_archive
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

printf '25 quit\n' >"$work/run.txt"
for choice in keep click; do
    start_frostel --window --mode 800x600 --script "$work/run.txt" --data "$archive"
    dialog=$(wait_window '^Frostel II$')
    expected=800x600
    if [ $choice = click ]; then
        xdotool mousemove --window "$dialog" 75 54 click 1  # the "640x480x32bpp" button
        expected=640x480
    fi
    press_in "$dialog" Return
    window=$(wait_window '^Frostel II by Korvex$')
    geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
    [ "$geometry" = "$expected" ] || fail "window is $geometry after '$choice', expected $expected"
    wait_frostel
    expect_code 0
done
echo "PASS"
