#!/usr/bin/env bash
# A whole run in a window as a user walks it with Escape: intro, menu, outro, end. The program
# ends with code 0 and logs "\n OK!" and the run statistics.
. "$(dirname "$0")/lib.sh"
make_archive
start_display
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"

start_frostel --no-dialog --window --log --data "$archive"
window=$(wait_window '^Frostel II by Korvex$')
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
for i in $(seq 300); do
    kill -0 "$frostel_pid" 2>/dev/null || break
    xdotool key Escape 2>/dev/null || true
    sleep 0.3
done
wait_frostel 5
expect_code 0
expect_text "$work/frostel.out" "\n total time: "
expect_text "$work/frostel.out" "\n frames rendered: "
expect_text "$work/frostel.out" "\n average fps: "
expect_text "$work/frostel.out" "\n OK!\n ...\n"
frames=$(sed -n 's/^ frames rendered: \([0-9]*\)$/\1/p' "$work/frostel.out")
# The fades alone take 128 + 64 (intro), 64 + 64 (scene in and out), 64 + 64 (outro) frames.
[ "${frames:-0}" -ge 448 ] || fail "only ${frames:-0} frames rendered"
[ -s "$work/audio.raw" ] || fail "no audio was mixed"
echo "PASS"
