#!/usr/bin/env bash
# A GL driver without GL_EXT_bgra (the preload library hides it): the warning is logged and the
# program ends with code 1 after the window has opened.
. "$(dirname "$0")/lib.sh"
make_archive
start_display
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"

LD_PRELOAD="$NOBGRA" start_frostel --no-dialog --window --log --data "$archive"
wait_frostel
expect_code 1
expect_text "$work/frostel.err" "nobgra: extension list asked with renderer"
expect_text "$work/frostel.err" "\n\n***Warning! Your OpenGL implementation doesn't support 'GL_EXT_bgra' extension!\n Please update your gfx-card driver(s)!"
expect_no_text "$work/frostel.out" "OK!"

# The same run without the library gets past the check.
start_frostel --no-dialog --window --log --data "$archive"
wait_window '^Frostel II by Korvex$' >/dev/null
kill "$frostel_pid"
echo "PASS"
