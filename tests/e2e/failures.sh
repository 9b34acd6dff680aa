#!/usr/bin/env bash
# Start-up failures without a desktop: the message texts go to standard error and the program
# ends with code 1 (a missing archive, a damaged one, a sound driver that does not exist, a
# video driver without OpenGL).
. "$(dirname "$0")/lib.sh"
make_archive
unset DISPLAY

head -c 4000 /dev/urandom >"$work/damaged.dat"
printf 'CFL3\377\377\377\377\0\0\0\0' >"$work/badhead.dat"
for data in missing.dat damaged.dat badhead.dat; do
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" start_frostel --no-dialog --data "$data"
    wait_frostel
    expect_code 1
    expect_text "$work/frostel.err" "'Korvex.dat' data file is missing or corrupt!"
done

SDL_AUDIODRIVER=nosuchdriver start_frostel --no-dialog --data "$archive"
wait_frostel
expect_code 1
expect_text "$work/frostel.err" "\nError initialising soundcard device!\n\nClose other playing programs in the background and try again!"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" SDL_VIDEODRIVER=dummy \
    start_frostel --no-dialog --window --data "$archive"
wait_frostel
expect_code 1
expect_text "$work/frostel.err" "could not initialize!\n proper OpenGL mode not available!"
echo "PASS"
