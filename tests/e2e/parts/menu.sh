#!/usr/bin/env bash
# The menu used as a user would, in one automation run at 640 x 480 with a fixed seed:
# - Enter on the rule at the start does nothing; arrow down scrolls the list to the first tune,
#   which lights up;
# - Enter there fades the scene tune out and starts "Jingle Bells" (log, and in the audio a fade
#   down to silence followed at once by a tune at full strength);
# - Enter on "Help menu" (reached by a mouse movement) fades the scroller out, restarts it on
#   the help text, whose leading blanks leave the strip empty, and the text comes in;
# - "h" hides the panel (nothing moves any more: the stand-in scene draws nothing; Enter selects
#   nothing) and shows it again;
# - F3, F4 and F12 play the hidden tunes of rows 114, 105 and 113; the panel is hidden while the
#   change of F3 runs, and the change completes all the same;
# - "l" starts long play: a random tune is chosen, the list scrolls by itself to it and stops, and
#   the icon blinks.
# Until the Christmas scene is drawn behind the menu, the frame keeps what was drawn before; the
# checks of the hidden panel and of the empty strip rely on that dark, still background.
. "$(dirname "$0")/../lib.sh"
make_archive
start_display
# One 1024-frame block every 20 ms: the audio file runs a little ahead of the wall clock.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" SDL_DISKAUDIODELAY=20

LIST=290x260+40+70       # the menu rows
SELECTION=290x40+40+185  # the selection line and the row under it
STRIP=380x30+130+430     # the scroller's window between the corners
ICON=32x32+360+340       # the long-play icon
ROWS=200x260+130+70      # the rows right of the top-left corner, left of the marker
PANEL=380x220+130+130    # the right part of the rows and the marker, clear of the corners

shot() { echo "$1 screenshot $work/$2.png"; }

# Pixels of the region $2 of picture $1 in the highlight colour (within 10%).
highlight_pixels() {
    convert "$work/$1.png" -crop "$2" +repage -fuzz 10% -fill black +opaque 'rgb(120,180,220)' \
        -fill white -opaque 'rgb(120,180,220)' -colorspace gray -format '%[fx:round(mean*w*h)]' info:
}

# Brightest grey level (0..100) of the region $2 of picture $1.
brightest() {
    convert "$work/$1.png" -crop "$2" +repage -colorspace gray -format '%[fx:round(maxima*100)]' info:
}

# Pixels that differ by more than 2% between the region $3 of pictures $1 and $2.
changed_pixels() {
    convert "$work/$1.png" -crop "$3" +repage "$work/crop-a.png"
    convert "$work/$2.png" -crop "$3" +repage "$work/crop-b.png"
    compare -metric AE -fuzz 2% "$work/crop-a.png" "$work/crop-b.png" null: 2>&1 || true
}

{
    echo "130 key escape"  # the logos end; the menu takes the keys from about frame 260
    echo "268 key return"  # on row 6, a rule: nothing happens
    shot 270 list-start
    for f in $(seq 271 290); do echo "$f key down"; done
    shot 295 list-tune
    echo "300 key return"
    shot 420 strip-welcome
    echo "421 mouse 0 332"  # up from y 20 by 312 pixels: 1560 more, row 89 on the line
    shot 424 list-help
    echo "430 key return"
    shot 455 strip-fading
    shot 484 strip-empty
    shot 600 strip-help
    echo "610 key h"
    echo "615 key return"  # the panel is hidden: no selection
    shot 620 hidden-a
    shot 640 hidden-b
    echo "650 key h"
    shot 660 shown-a
    shot 680 shown-b
    echo "700 key f3"
    echo "705 key h"  # hidden until F4 comes: F3's change must complete meanwhile
    echo "830 key f4"
    echo "850 key h"
    echo "960 key f12"
    echo "1080 mouse 0 80"  # down from y 332 by 252 pixels: back to scroll 400, row 26
    echo "1090 key l"       # with this seed long play picks row 20: 120 units, 60 frames away
    for f in $(seq 1100 4 1128); do shot "$f" "longplay-$f"; done
    shot 1170 longplay-late
    shot 1190 longplay-stopped
    echo "1300 quit"  # 3 s after the long-play tune change
} >"$work/run.txt"
start_frostel --no-dialog --window --mode 640x480 --log --seed 1 --script "$work/run.txt" --data "$archive"
wait_frostel 120
expect_code 0
log="$work/frostel.out"

# Arrow keys: from row 6 (a rule, nothing lit) to row 11, lit with its composer line.
[ "$(highlight_pixels list-start "$SELECTION")" -eq 0 ] || fail "a row is lit at the start"
[ "$(highlight_pixels list-tune "$SELECTION")" -gt 100 ] || fail "the tune row is not lit after arrow down"
[ "$(changed_pixels list-start list-tune "$LIST")" -gt 1000 ] || fail "arrow down did not scroll the list"

# Enter on the rule at the start selects nothing; Enter on the tune row changes the tune after
# the fade.
expect_no_text "$log" "selected = 6,"
expect_text "$log" "\n selected = 11, 'Jingle Bells        '\n"
expect_text "$log" "\n loading file 'xm\\\\jingle.xm'!"

# Enter on "Help menu": the old text fades, the strip empties, the help text comes in.
[ "$(highlight_pixels list-help "$SELECTION")" -gt 50 ] || fail "the help row is not lit"
expect_text "$log" "\n selected = 89, 'Help menu           '\n"
welcome=$(brightest strip-welcome "$STRIP") fading=$(brightest strip-fading "$STRIP")
empty=$(brightest strip-empty "$STRIP") help=$(brightest strip-help "$STRIP")
[ "$welcome" -ge 90 ] || fail "no scroll text before the change (brightest $welcome)"
[ "$fading" -lt 85 ] && [ "$fading" -gt 20 ] || fail "the old text does not fade (brightest $fading)"
[ "$empty" -lt 10 ] || fail "the strip is not empty after the change (brightest $empty)"
[ "$help" -ge 90 ] || fail "the help text does not come in (brightest $help)"

[ "$(grep -ac "selected = 89," "$log")" -eq 1 ] || fail "Enter with the panel hidden selected a row"

# "h": while hidden nothing is drawn over the list and the strip; shown again, the scroller moves.
# (The corners are drawn over themselves every frame, so their soft edges still change.)
for region in "$PANEL" "$STRIP"; do
    [ "$(changed_pixels hidden-a hidden-b "$region")" -eq 0 ] || fail "the panel is still drawn after h ($region)"
done
[ "$(changed_pixels shown-a shown-b "$STRIP")" -gt 100 ] || fail "the panel is not back after the second h"

# Hidden tunes, each after the previous change completed (F3's while the panel was hidden: a
# change still pending would swallow F4).
expect_text "$log" "\n selected = 114, 'Bleak Midwinter-Hols'\n\n loading file 'xm\\\\bleak.it'!"
expect_text "$log" "\n selected = 105, 'Ode to Joy - Beethov'\n\n loading file 'xm\\\\ode.it'!"
expect_text "$log" "\n selected = 113, 'Lo How a Rose - Prae'\n\n loading file 'xm\\\\rose.mod'!"

# Long play: a tune row is chosen, the list moves without keys to it and stops there with the
# tune lit, and the icon blinks.
expect_text "$log" "\n selected = 20, 'O Tannenbaum        '\n"
[ "$(changed_pixels longplay-1100 longplay-late "$LIST")" -gt 1000 ] || fail "the list does not scroll in long play"
[ "$(changed_pixels longplay-late longplay-stopped "$ROWS")" -eq 0 ] || fail "the list does not stop in long play"
[ "$(highlight_pixels longplay-stopped "$SELECTION")" -gt 100 ] || fail "long play stops off the tune row"
lit=0 dark=0
for f in $(seq 1100 4 1128); do
    level=$(brightest "longplay-$f" "$ICON")
    if [ "$level" -ge 80 ]; then lit=$((lit + 1)); fi
    if [ "$level" -lt 40 ]; then dark=$((dark + 1)); fi
done
[ "$lit" -ge 2 ] && [ "$dark" -ge 2 ] || fail "the long-play icon does not blink ($lit lit, $dark dark)"

# The audio: RMS level per 0.1 s. A tune change is a fade down to silence (the level 1.5 to 2.5 s
# before the end of the silence at least twice that of the 0.4 s before it) followed at once by a
# tune at full strength (its first 0.2 s reach 0.3 of its loudest level in the 3 s after; a tune
# that fades in starts far lower). Each tune is measured against itself, not against the loudest
# moment of the file: how much of each tune the file holds varies with the pace the machine gives
# the threads. The five changes (Enter, F3, F4, F12, long play) must all be there, and the fade-in
# after the intro is no such change.
od -An -v -t d2 -w4 "$work/audio.raw" | awk '
    { sum += $1 * $1 + $2 * $2; n++ }
    n == 4410 { print sqrt(sum / (2 * n)); sum = 0; n = 0 }' >"$work/levels.txt"
# One line per end of a silence: its time, the two fade levels, the level after the silence and
# the loudest level after that, and 1 when it ends a tune change.
awk '
    { level[NR] = $1; if ($1 > peak) peak = $1 }
    END {
        quiet = peak * 0.02
        for (i = 26; i < NR - 5; i++) {
            if (level[i] >= quiet || level[i + 1] < quiet) continue       # the last silent block
            before = 0; end = 0; onset = 0; loudest = 0
            for (k = 15; k <= 25; k++) before += level[i - k] / 11
            for (k = 2; k <= 4; k++) end += level[i - k] / 3
            for (k = 1; k <= 2; k++) if (level[i + k] > onset) onset = level[i + k]
            for (k = 3; k <= 30 && i + k <= NR; k++) if (level[i + k] > loudest) loudest = level[i + k]
            change = before > 2 * end && onset >= loudest * 0.3
            printf "%.1fs %d %d %d %d %d\n", i / 10, before, end, onset, loudest, change
        }
    }' "$work/levels.txt" >"$work/silences.txt"
changes=$(awk '$6 == 1' "$work/silences.txt" | wc -l)
[ "$changes" -eq 5 ] || fail "$changes tune changes with a fade in the audio, expected 5: $(tr '\n' ';' <"$work/silences.txt")"
echo "PASS"
