#!/usr/bin/env bash
# The automation mode: a script takes screenshots of the frame buffer at the chosen size and
# quits; the run ends normally. A script that cannot be read is bad usage.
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

printf '1 jump\n' >"$work/bad.txt"
start_frostel --no-dialog --script "$work/bad.txt" --data "$archive"
wait_frostel
expect_code 2
expect_text "$work/frostel.err" "line 1: unknown command"
echo "PASS"
