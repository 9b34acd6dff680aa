#!/usr/bin/env bash
# Pictures of the intro and the menu, taken by automation scripts with a fixed random seed and
# the intro syncs given by the script, compared with the stored pictures in golden/ (at most a
# few pixels may differ by more than 10%). The intro shows each logo in turn; the menu is shown
# at its start, scrolled to the first tune (title and composer line in the highlight colour) and
# with the scroller mid-text, at 640 x 480, and at its start and on the first tune at 800 x 600.
# FROSTEL_UPDATE_GOLDEN=1 stores the new pictures instead of comparing; a picture that differs is
# kept beside the build as golden-diff/NAME.png.
. "$(dirname "$0")/../lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
make_archive
start_display
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"
MAX_PIXELS=64

# Lines "FRAME key down" for frames $1 to $2.
keys_down() {
    local f
    for f in $(seq "$1" "$2"); do echo "$f key down"; done
}

compare_golden() {
    local name=$1 shot="$work/$1.png" golden="$here/golden/$1.png" count
    [ -f "$shot" ] || fail "no screenshot $name"
    if [ -n "${FROSTEL_UPDATE_GOLDEN:-}" ]; then
        cp "$shot" "$golden"
        return
    fi
    [ -f "$golden" ] || fail "no stored picture golden/$name.png"
    count=$(compare -metric AE -fuzz 10% "$shot" "$golden" null: 2>&1) || true
    [[ "$count" =~ ^[0-9]+$ ]] || fail "$name: cannot compare ($count)"
    if [ "$count" -gt "$MAX_PIXELS" ]; then
        mkdir -p "$FROSTEL_BUILD/golden-diff"
        cp "$shot" "$FROSTEL_BUILD/golden-diff/$name.png"
        fail "$name: $count pixels differ from golden/$name.png"
    fi
}

# 640 x 480: the logos at full strength one after the other (the intro's last sync at 400 ends
# it; the menu is on from about frame 565), 20 presses of arrow down scroll by 100 pixels to
# row 11, arrow left twice makes the scroller faster.
{
    cat <<SCRIPT
manual-syncs
128 sync 0
192 screenshot $work/intro-korvex.png
192 sync 1
256 screenshot $work/intro-presents.png
256 sync 2
400 screenshot $work/intro-product.png
400 sync 3
590 screenshot $work/menu-start-640.png
SCRIPT
    keys_down 591 610
    cat <<SCRIPT
616 screenshot $work/menu-tune-640.png
620 key left
621 key left
760 screenshot $work/scroller-640.png
761 quit
SCRIPT
} >"$work/run640.txt"
start_frostel --no-dialog --window --mode 640x480 --seed 1 --script "$work/run640.txt" --data "$archive"
wait_frostel 90
expect_code 0

# 800 x 600: Escape ends the logos; rows are 25 pixels apart, and 26 presses (130 pixels) put
# row 11 on the selection line.
{
    cat <<SCRIPT
manual-syncs
128 sync 0
150 key escape
280 screenshot $work/menu-start-800.png
SCRIPT
    keys_down 281 306
    cat <<SCRIPT
311 screenshot $work/menu-tune-800.png
312 quit
SCRIPT
} >"$work/run800.txt"
start_frostel --no-dialog --window --mode 800x600 --seed 1 --script "$work/run800.txt" --data "$archive"
wait_frostel 60
expect_code 0

for name in intro-korvex intro-presents intro-product menu-start-640 menu-tune-640 scroller-640 \
            menu-start-800 menu-tune-800; do
    compare_golden "$name"
done
echo "PASS"
