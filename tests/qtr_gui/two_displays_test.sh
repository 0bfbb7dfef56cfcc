#!/bin/sh
# Two wrapped commands started at once each get a display and a home of their own.
#   two_displays_test.sh WITH_DISPLAY
set -u
wrapper=$1
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
probe='echo "$DISPLAY $HOME"; xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null && sleep 1'
"$wrapper" sh -c "$probe" >"$scratch/a" 2>&1 &
a=$!
"$wrapper" sh -c "$probe" >"$scratch/b" 2>&1 &
b=$!
wait "$a" || { echo "FAIL: first run: $(cat "$scratch/a")"; exit 1; }
wait "$b" || { echo "FAIL: second run: $(cat "$scratch/b")"; exit 1; }
read -r display_a home_a <"$scratch/a"
read -r display_b home_b <"$scratch/b"
[ -n "$display_a" ] && [ "$display_a" != "$display_b" ] ||
    { echo "FAIL: displays <$display_a> <$display_b>"; exit 1; }
[ "$home_a" != "$home_b" ] || { echo "FAIL: one home <$home_a>"; exit 1; }
[ ! -e "$home_a" ] && [ ! -e "$home_b" ] || { echo "FAIL: a home was left behind"; exit 1; }
echo "two displays: passed ($display_a, $display_b)"
