# Shared helpers of the end-to-end tests: a private X server per test (so key presses cannot
# reach another test's window), a work folder, the archive, and waiting for windows and exits.
# The environment gives FROSTEL (the program), FROSTEL_BUILD (the build folder), MAKEARCHIVE and
# NOBGRA (the test tools).
set -euo pipefail

SKIP=77
work=$(mktemp -d)
pids=()

cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for f in "$work"/*.out "$work"/*.err; do
        [ -s "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }
    done
    exit 1
}

# Starts Xvfb on a display number it picks itself and exports DISPLAY.
start_display() {
    Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset 5>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    local i
    for i in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
}

# Makes $work/e2e.dat from the built korvex.dat (stand-in tunes where it has none yet), leaving
# out the members named by "--drop NAME" arguments; skips the test when the build has no
# korvex.dat.
make_archive() {
    if [ ! -f "$FROSTEL_BUILD/korvex.dat" ]; then
        echo "SKIP: korvex.dat is not built in this build folder (FROSTEL_DATA=OFF)"
        exit $SKIP
    fi
    "$MAKEARCHIVE" "$FROSTEL_BUILD/korvex.dat" "$work/e2e.dat" "$@" >"$work/makearchive.log" ||
        fail "cannot make the test archive"
    archive="$work/e2e.dat"
}

# Starts the program in the background in $work with the given arguments; output to
# $work/frostel.out and $work/frostel.err, its process id in $frostel_pid.
start_frostel() {
    (cd "$work" && exec "$FROSTEL" "$@" >"$work/frostel.out" 2>"$work/frostel.err") &
    frostel_pid=$!
    pids+=($frostel_pid)
}

# Waits (up to $2 seconds, default 20) for the program to end; its exit code in $frostel_code.
wait_frostel() {
    local limit=${1:-20} i
    for i in $(seq $((limit * 10))); do
        kill -0 "$frostel_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$frostel_pid" 2>/dev/null && fail "frostel still running after ${limit}s"
    frostel_code=0
    wait "$frostel_pid" || frostel_code=$?
}

# Waits for a window whose name matches the regular expression $1 and prints its id.
wait_window() {
    local id i
    for i in $(seq 200); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        kill -0 "$frostel_pid" 2>/dev/null || fail "frostel ended before window '$1' appeared"
        sleep 0.1
    done
    fail "no window '$1'"
}

# Gives window $1 the keyboard focus and presses the keys $2...
press_in() {
    local id=$1
    shift
    xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
    xdotool key --delay 50 "$@"
}

expect_code() {
    [ "$frostel_code" -eq "$1" ] || fail "exit code $frostel_code, expected $1"
}

# The file $1 holds the fixed text $2, in which "\n" stands for a line feed.
expect_text() {
    local needle
    needle=$(printf '%b' "$2" | tr '\n' '\001')
    tr '\n' '\001' <"$1" | grep -qaF -- "$needle" || fail "'$2' not in $(basename "$1")"
}

expect_no_text() {
    if grep -qF -- "$2" "$1"; then fail "'$2' found in $(basename "$1")"; fi
}
