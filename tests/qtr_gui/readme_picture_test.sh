#!/bin/sh
# The README's picture can be remade: the capture step of scripts/screenshot-readme, from
# this build, writes a full-width PNG of the frame with more than a few colours.
#   readme_picture_test.sh SCRIPT BUILD_DIR MAP OUTPUT.png
set -u
script=$1
out=$4
# Like the other tests of the real maps: without them beside the project there is nothing
# to show.
if [ ! -f "$3" ]; then
    echo "readme picture: skipped, no $3"
    exit 77
fi
rm -f "$out"
QTR_BUILD_DIR=$2 QTR_SWISS_MAP=$3 "$script" --no-build "$out" || {
    echo "FAIL: $script exited with $?"
    exit 1
}
[ -f "$out" ] || { echo "FAIL: no $out"; exit 1; }
info=$(identify -format '%m %w %h %k' "$out") || { echo "FAIL: $out is no picture"; exit 1; }
read -r format width height colours <<EOF
$info
EOF
if ! { [ "$format" = PNG ] && [ "$width" = 1280 ] && [ "$height" -gt 700 ] && [ "$colours" -gt 16 ]; }; then
    echo "FAIL: format, width, height, colours: $info"
    exit 1
fi
echo "readme picture: passed ($info, $(stat -c %s "$out") bytes)"
