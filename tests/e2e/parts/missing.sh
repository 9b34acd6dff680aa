#!/usr/bin/env bash
# A picture missing from the archive stops the start-up: the front end's and the intro's
# textures and fonts each end the program with code 1 and the part's failure in the log.
. "$(dirname "$0")/../lib.sh"
start_display
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"

# member|the part's failure
cases=(
    'tex\lp_icon.tga|\n Error initialising FrontEnd!'
    'tex\cornerru.tga|\n Error initialising FrontEnd!'
    'tex\scrollfont2.tga|\n Error initialising FrontEnd!'
    'tex\menufont3.tga|\n Error initialising FrontEnd!'
    'tex\korvex1.tga|\n Error initialising CIntro!'
    'tex\flake.tga|\n Error initialising CIntro!'
)
for entry in "${cases[@]}"; do
    member=${entry%%|*} failure=${entry#*|}
    make_archive --drop "$member"
    start_frostel --no-dialog --window --log --data "$archive"
    wait_frostel 30
    expect_code 1
    expect_text "$work/frostel.out" "\nError loading texture!$failure"
done
echo "PASS"
