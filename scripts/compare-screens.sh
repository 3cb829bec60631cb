#!/bin/sh
# compare-screens.sh A B: compares two folders of window pictures made by
# scripts/render-screens.sh, pixel by pixel. Lists every picture that is in
# only one of them or differs (with the number of differing pixels, or why
# it could not be compared). Exits 0 only when both hold the same pictures,
# all identical; 1 otherwise; 2 when it cannot run.
set -u
if [ $# -ne 2 ] || [ ! -d "$1" ] || [ ! -d "$2" ]; then
    echo "usage: $0 FOLDER_A FOLDER_B" >&2
    exit 2
fi
if ! command -v compare >/dev/null 2>&1; then
    echo "$0: needs ImageMagick's compare (apt-get install imagemagick)" >&2
    exit 2
fi
a=$1
b=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$a" && find . -type f -name '*.png' | sort) >"$work/a"
(cd "$b" && find . -type f -name '*.png' | sort) >"$work/b"

status=0
for name in $(comm -23 "$work/a" "$work/b"); do
    echo "only in $a: ${name#./}"
    status=1
done
for name in $(comm -13 "$work/a" "$work/b"); do
    echo "only in $b: ${name#./}"
    status=1
done
same=0
for name in $(comm -12 "$work/a" "$work/b"); do
    size_a=$(identify -format '%wx%h' "$a/$name" 2>&1)
    size_b=$(identify -format '%wx%h' "$b/$name" 2>&1)
    if [ "$size_a" != "$size_b" ]; then
        echo "differs: ${name#./} (size $size_a, $size_b)"
        status=1
        continue
    fi
    # AE: the number of pixels that differ at all (no fuzz).
    pixels=$(compare -metric AE "$a/$name" "$b/$name" null: 2>&1)
    result=$?
    if [ $result -eq 0 ] && [ "$pixels" = 0 ]; then
        same=$((same + 1))
    elif [ $result -eq 1 ]; then
        echo "differs: ${name#./} ($pixels pixels)"
        status=1
    else
        echo "differs: ${name#./} ($pixels)"
        status=1
    fi
done
echo "$same identical, $(wc -l <"$work/a") in $a, $(wc -l <"$work/b") in $b"
exit $status
