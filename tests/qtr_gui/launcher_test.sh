#!/bin/sh
# The package launcher over stand-in programs that print their name and arguments, then
# the real package's command-line programs.
#   launcher_test.sh LAUNCHER [BUILD_DIR]   (with a build folder, it is installed first)
set -u
launcher=$1
build=${2-}
failures=0
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT

pkg="$scratch/package with blank"
mkdir -p "$pkg/usr/bin" "$scratch/links"
cp "$launcher" "$pkg/quiltra"
for p in qtr_gui qtr_cmd qtr_tables; do
    cat >"$pkg/usr/bin/$p" <<STUB
#!/bin/sh
echo "$p"
for a in "\$@"; do echo "[\$a]"; done
STUB
    chmod +x "$pkg/usr/bin/$p"
done
ln -s "$pkg/quiltra" "$scratch/links/q"

# check NAME EXPECTED_STDOUT EXPECTED_USAGE(0|1) COMMAND...
check() {
    name=$1 expected=$2 usage=$3
    shift 3
    out=$("$@" 2>"$scratch/err")
    if [ "$out" != "$expected" ]; then
        echo "FAIL $name: got <$out> expected <$expected>"
        failures=$((failures + 1))
    fi
    if [ "$usage" = 1 ] && ! grep -q "usage" "$scratch/err"; then
        echo "FAIL $name: no usage on standard error"
        failures=$((failures + 1))
    fi
    if [ "$usage" = 0 ] && [ -s "$scratch/err" ]; then
        echo "FAIL $name: unexpected standard error: $(cat "$scratch/err")"
        failures=$((failures + 1))
    fi
}

nl='
'
check "gui with a blank" "qtr_gui${nl}[a]${nl}[b c]" 0 "$pkg/quiltra" gui a "b c"
check "cmd" "qtr_cmd${nl}[-m]${nl}[x]" 0 "$pkg/quiltra" cmd -m x
check "tables" "qtr_tables${nl}[--help]" 0 "$pkg/quiltra" tables --help
check "no argument" "qtr_gui" 1 "$pkg/quiltra"
check "a model file" "qtr_gui${nl}[model.qca]" 1 "$pkg/quiltra" model.qca
check "no expansion" "qtr_gui${nl}[*]${nl}[\$HOME]" 1 "$pkg/quiltra" '*' '$HOME'
check "through a link" "qtr_cmd${nl}[-h]" 0 "$scratch/links/q" cmd -h
check "relative call" "qtr_tables" 0 sh -c 'cd "$1" && exec ./quiltra tables' sh "$pkg"

if [ -n "$build" ]; then
    package="$scratch/real package"
    if ! cmake --install "$build" --prefix "$package" >"$scratch/install.log" 2>&1; then
        cat "$scratch/install.log"
        echo "FAIL the package could not be installed"
        exit 1
    fi
    for f in quiltra usr/bin/qtr_gui usr/bin/qtr_cmd usr/bin/qtr_tables; do
        [ -x "$package/$f" ] || { echo "FAIL $f is not in the package"; failures=$((failures + 1)); }
    done
    "$package/quiltra" cmd --help >/dev/null 2>&1
    status=$?
    [ "$status" = 0 ] || { echo "FAIL real cmd --help: exit $status"; failures=$((failures + 1)); }
    "$package/quiltra" tables --help >/dev/null 2>&1
    status=$?
    [ "$status" = 2 ] || { echo "FAIL real tables --help: exit $status"; failures=$((failures + 1)); }
fi

[ "$failures" = 0 ] && echo "launcher: all cases passed"
[ "$failures" = 0 ]
