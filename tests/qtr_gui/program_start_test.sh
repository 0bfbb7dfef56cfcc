#!/bin/sh
# The real program started without argument: a splash on top that goes by itself, then
# the main frame maximised to the work area; alt+F4 ends it.
#   program_start_test.sh QTR_GUI OUTPUT_DIR
set -u
gui=$1
out=$2
mkdir -p "$out"
fail() {
    echo "FAIL: $*"
    [ -n "${pid-}" ] && kill "$pid" 2>/dev/null
    exit 1
}

# xdotool gives up when a window goes while it walks the tree (the toolkit makes and drops
# some at start-up): then it is asked again.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
search() {
    while :; do
        found=$(xdotool search "$@" 2>"$errors")
        grep -q "X Error" "$errors" || break
    done
    [ -n "$found" ] && echo "$found"
}

"$gui" &
pid=$!

# A loaded machine can take many seconds to bring the program up.
frame=
for _ in $(seq 600); do
    frame=$(search --name '^Quiltra 5\.2\.930\[x64\]$' | head -n 1)
    [ -n "$frame" ] && break
    sleep 0.1
done
[ -n "$frame" ] || fail "no main frame"

# The splash: the other visible window of the process, 600 x 397 and above the rest.
splash=
for w in $(search --onlyvisible --pid "$pid"); do
    [ "$w" = "$frame" ] || splash=$w
done
[ -n "$splash" ] || fail "no splash"
seen=$(date +%s%N)
size=$(xwininfo -id "$splash" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$size" = "600x397" ] || fail "splash is $size"
xprop -id "$splash" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "splash not on top"
import -window root "$out/program_splash.png"

# Gone by itself: its time-out is 2.5 s from when it was made, which a loaded machine can
# delay by seconds, so the bound only tells a time-out from none.
while search --onlyvisible --pid "$pid" | grep -qv "^$frame\$"; do
    elapsed=$((($(date +%s%N) - seen) / 1000000))
    [ "$elapsed" -gt 10000 ] && fail "splash still there $elapsed ms after it was seen"
    sleep 0.1
done

state=$(xprop -id "$frame" _NET_WM_STATE)
echo "$state" | grep -q _NET_WM_STATE_MAXIMIZED_HORZ || fail "not maximised: $state"
echo "$state" | grep -q _NET_WM_STATE_MAXIMIZED_VERT || fail "not maximised: $state"
work=$(xprop -root _NET_WORKAREA | sed 's/.*= //' | cut -d, -f3,4 | tr -d ' ')
width=$(xwininfo -id "$frame" | awk '/Width:/ {print $2}')
height=$(xwininfo -id "$frame" | awk '/Height:/ {print $2}')
[ "$width" = "${work%,*}" ] || fail "frame width $width, work area $work"
[ "$height" -le "${work#*,}" ] && [ "$height" -gt $((${work#*,} - 60)) ] ||
    fail "frame height $height, work area $work"
import -window root "$out/program_start.png"

xdotool windowactivate --sync "$frame" key --clearmodifiers alt+F4
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "alt+F4 did not end the program"
wait "$pid"
status=$?
[ "$status" = 0 ] || fail "exit status $status"
echo "program start: passed"
