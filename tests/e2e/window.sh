#!/usr/bin/env bash
# The window as the start-up sets it up: caption, icon name and icon, the chosen size; an
# archive without the icon still opens the window, only without an icon.
. "$(dirname "$0")/lib.sh"
start_display
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"
printf '50 quit\n' >"$work/run.txt"

check_window() {  # mode, whether the icon is expected
    local window geometry
    window=$(wait_window '^Frostel II by Korvex$')
    xprop -id "$window" WM_NAME WM_ICON_NAME WM_HINTS >"$work/props.out"
    geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
    expect_text "$work/props.out" 'WM_ICON_NAME(STRING) = "ICON_1"'
    [ "$geometry" = "$1" ] || fail "window is $geometry, expected $1"
    if [ "$2" = icon ]; then
        expect_text "$work/props.out" "bitmap id # to use for icon"
    else
        expect_no_text "$work/props.out" "bitmap id # to use for icon"
    fi
    wait_frostel
    expect_code 0
}

make_archive
start_frostel --no-dialog --window --mode 800x600 --script "$work/run.txt" --data "$archive"
check_window 800x600 icon

make_archive --drop wqicon.bmp
start_frostel --no-dialog --window --script "$work/run.txt" --data "$archive"
check_window 640x480 none
echo "PASS"
