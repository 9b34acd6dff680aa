#!/usr/bin/env bash
# Tunes that are in the archive but do not load: the intro tune ends the start-up with its
# logged failure and code 1; a part's tune that does not load only logs and leaves the music
# silent while the walk through every state goes on, frame for frame as with the tune.
. "$(dirname "$0")/lib.sh"
start_display
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"

make_archive --garbage-row 53
start_frostel --no-dialog --window --log --data "$archive"
wait_frostel
expect_code 1
expect_text "$work/frostel.out" "\n Can't play first tune pos. 53!"
expect_no_text "$work/frostel.out" "OK!"

# The walk of the automation test; states 3 and 10 load the tunes of rows 32 and 103.
cat >"$work/walk.txt" <<SCRIPT
manual-syncs
130 sync 3
260 key escape
390 key escape
SCRIPT
make_archive --garbage-row 32 --garbage-row 103
start_frostel --no-dialog --window --log --script "$work/walk.txt" --data "$archive"
wait_frostel 60
expect_code 0
failed=$(grep -c "^ Bass: Error loading opening .xm!" "$work/frostel.out") || true
[ "$failed" -eq 2 ] || fail "$failed tune failures logged, expected 2"
expect_text "$work/frostel.out" "\n frames rendered: 454\n"
echo "PASS"
