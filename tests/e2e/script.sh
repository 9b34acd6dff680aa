#!/usr/bin/env bash
# The automation mode: a script takes screenshots of the frame buffer at the chosen size and
# quits; the run ends normally. A scripted walk through every state takes an exact number of
# frames. A script that cannot be read is bad usage.
. "$(dirname "$0")/lib.sh"
make_archive
start_display
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"

for mode in 640x480 800x600; do
    cat >"$work/run.txt" <<SCRIPT
# two pictures, then the end
2 screenshot $work/first-$mode.png
5 key escape
6 screenshot $work/second-$mode.png
8 quit
SCRIPT
    start_frostel --no-dialog --window --mode "$mode" --log --script "$work/run.txt" --data "$archive"
    wait_frostel
    expect_code 0
    expect_text "$work/frostel.out" "\n frames rendered: 8\n"
    expect_text "$work/frostel.out" "\n OK!"
    for shot in first second; do
        size=$(identify -format '%wx%h' "$work/$shot-$mode.png") || fail "$shot-$mode.png is no picture"
        [ "$size" = "$mode" ] || fail "$shot-$mode.png is $size"
    done
done

# The intro's last sync at frame 130 (state 1) ends the logos; Escape at 260 (menu) and at 390
# (outro hold) leave. Fades: state 0 frames 0-127, 2: 131-194, 3: 195-258, 5: 260-323,
# 10: 324-387, 12: 390-453; frame 454 finds state 13 and is not drawn.
cat >"$work/walk.txt" <<SCRIPT
manual-syncs
130 sync 3
260 key escape
390 key escape
SCRIPT
start_frostel --no-dialog --window --log --script "$work/walk.txt" --data "$archive"
wait_frostel 60
expect_code 0
expect_text "$work/frostel.out" "\n frames rendered: 454\n"

printf '1 jump\n' >"$work/bad.txt"
start_frostel --no-dialog --script "$work/bad.txt" --data "$archive"
wait_frostel
expect_code 2
expect_text "$work/frostel.err" "line 1: unknown command"
echo "PASS"
