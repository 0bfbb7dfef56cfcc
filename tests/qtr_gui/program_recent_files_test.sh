#!/bin/sh
# Recent files across starts of the real program: a model opened from the command line
# by a relative path is saved in $HOME/.QUILTRA by its absolute path when the program
# closes, and the next start opens it with alt+f, 1.
#   program_recent_files_test.sh QTR_GUI MAKE_MODEL
set -u
gui=$1
make_model=$2
fail() {
    echo "FAIL: $*"
    [ -n "${pid-}" ] && kill "$pid" 2>/dev/null
    exit 1
}
case $HOME in
*qtr-gui*) ;;
*) fail "not run under with-display: HOME=$HOME" ;;
esac

mkdir -p "$HOME/models"
"$make_model" "$HOME/models/recent.qca" --option 50050=1 2>/dev/null || fail "make_model"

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

# The first window with this name; a loaded machine can take many seconds to show it.
wait_window() {
    for _ in $(seq 600); do
        window=$(search --name "$1" | head -n 1)
        [ -n "$window" ] && echo "$window" && return 0
        sleep 0.1
    done
    return 1
}

# Waits until the process shows one window only (the splash has gone).
wait_splash() {
    for _ in $(seq 300); do
        [ "$(search --onlyvisible --pid "$pid" | wc -l)" = 1 ] && return 0
        sleep 0.1
    done
    fail "the splash did not go"
}

close_with_alt_f4() {
    xdotool windowactivate --sync "$1" key --clearmodifiers alt+F4
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "alt+F4 did not end the program"
    wait "$pid" || fail "exit status $?"
}

(cd "$HOME/models" && exec "$gui" recent.qca) &
pid=$!
frame=$(wait_window 'recent') || fail "the model did not open"
wait_splash
close_with_alt_f4 "$frame"

config="$HOME/.QUILTRA"
[ -f "$config" ] || fail "no $config"
grep -qx '\[FileHistory\]' "$config" || fail "no [FileHistory] in $(cat "$config")"
grep -qx "file1=$HOME/models/recent.qca" "$config" || fail "no file1 in $(cat "$config")"

"$gui" &
pid=$!
frame=$(wait_window '^Quiltra 5\.2\.930\[x64\]$') || fail "no main frame on the second start"
wait_splash
xdotool windowactivate --sync "$frame"
xdotool key --clearmodifiers alt+f
sleep 0.5
xdotool key 1
opened=
for _ in $(seq 50); do
    name=$(xdotool getwindowname "$frame")
    case $name in
    *recent*) opened=$name && break ;;
    esac
    sleep 0.1
done
[ -n "$opened" ] || fail "alt+f 1 did not open the model; title: $(xdotool getwindowname "$frame")"
close_with_alt_f4 "$frame"
echo "recent files: passed ($opened)"
