#!/bin/sh
# render-screens.sh FOLDER [BUILD]: writes a picture of every page and
# dialog of Marlune (in each language) and of Tessel into FOLDER, from the
# screens_tests of the build folder BUILD (default: build). FOLDER must not
# exist yet, so that no picture of an earlier run stays behind.
# Compare two such folders with scripts/compare-screens.sh.
set -eu
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 FOLDER [BUILD]" >&2
    exit 2
fi
folder=$1
build=${2:-build}
if [ -e "$folder" ]; then
    echo "$0: $folder exists already" >&2
    exit 2
fi
tests="$build/tests/app/screens_tests"
if [ ! -x "$tests" ]; then
    echo "$0: $tests is missing (cmake --build $build --target screens_tests)" >&2
    exit 2
fi
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
# The same clock and language settings on every machine; no display.
export TZ=UTC LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen MARLUNE_SCREENS_DIR="$folder"
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI QT_STYLE_OVERRIDE
"$tests" --gtest_brief=1
QT_SCALE_FACTOR=2 "$tests" --gtest_brief=1 --gtest_filter='*MainWindowPages*'
echo "$(find "$folder" -name '*.png' | wc -l) pictures in $folder"
