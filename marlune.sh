#!/bin/sh
# Installs what Marlune needs from Debian's packages, builds it and then
#   ./marlune.sh start   starts Marlune
#   ./marlune.sh test    runs every test
# Works as root and as a user with sudo; a second run only rebuilds what changed.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build="$here/build"
what=${1:-start}

case "$what" in
    start|test|build) ;;
    *) echo "usage: $0 start|test|build" >&2; exit 2 ;;
esac

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi

packages=$(grep -v '^#' "$here/scripts/packages.txt" | tr '\n' ' ')
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    $sudo apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi

jobs=$(nproc 2>/dev/null || echo 2)
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$jobs"

case "$what" in
    start)
        exec "$build/bin/Marlune" ;;
    test)
        cd "$build"
        exec ctest --output-on-failure -j "$jobs" --timeout 600 ;;
esac
