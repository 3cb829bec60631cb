#!/bin/bash
# Marlune's start-up beside a bare Qt window with a menu bar, side by side in
# one run on one private X server (Xvfb), so both see the same machine load.
#
#   bench/startup/startup_vs_bare.sh [-n RUNS] [-k] [-m MARLUNE] [BUILD_DIR]
#
# What is timed: from just before the process is spawned to the MapNotify of
# its first top-level window, seen by bench/mapprobe, which listens on the
# root window before it starts the program (no polling, nothing missed).
# The two programs are started alternately, the order flipping every round,
# after one warm-up start of each that is not counted. Reported per program:
# median, mean and minimum of the time to the mapped window, the resident
# size at that moment and 300 ms later (VmRSS; peak VmHWM), and the number
# of shared libraries mapped at both moments (plugins included). Then the
# ratio of the medians, and `Marlune --version` timed with hyperfine.
#
# Marlune runs from a copy in a temporary folder, with a configuration file
# and a logo-lcd beside it, as on every start after the first (a first start
# would open the language chooser). The configuration keeps the password
# in the file; -k gives it a bare "PW=" instead, so the start asks the
# credential store (over D-Bus) as it does for a user whose store works.
#
# -m times another Marlune executable (an older build, say) in place of
# BUILD_DIR/bin/Marlune.
#
# The probe sees only windows that are children of the root window, which
# is why the programs get an X server of their own without a window manager.
#
# Needs: Xvfb (package xvfb), hyperfine, and the targets Marlune,
# bare_window and mapprobe built in BUILD_DIR (default: build beside bench/).
set -euo pipefail

runs=20
keychain=0
marlune=
while getopts "n:km:" opt; do
    case $opt in
        n) runs=$OPTARG ;;
        k) keychain=1 ;;
        m) marlune=$(realpath "$OPTARG") ;;
        *) echo "usage: $0 [-n RUNS] [-k] [-m MARLUNE] [BUILD_DIR]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
probe=$build/bench/mapprobe
bare=$build/bench/bare_window
marlune=${marlune:-$build/bin/Marlune}
for f in "$probe" "$bare" "$marlune"; do
    [ -x "$f" ] || { echo "missing $f: build the targets Marlune bare_window mapprobe" >&2; exit 2; }
done
command -v Xvfb > /dev/null || { echo "Xvfb is missing (package xvfb)" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null && wait "$xvfb_pid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# ProgramDir is the folder of the executable itself (symbolic links are
# resolved), so the program is copied.
cp "$marlune" "$work/Marlune"
# The window lives in a module in modules/ beside the program (older builds
# keep it beside the program, or have none).
for window in "$(dirname "$marlune")/modules/marlune_window.so" "$(dirname "$marlune")/marlune_window.so"; do
    if [ -f "$window" ]; then
        mkdir -p "$work/modules"
        cp "$window" "$work/modules/"
        cp "$window" "$work/"
        break
    fi
done
if [ "$keychain" = 1 ]; then pw="PW="; else pw="PW=x~y}z|"; fi
printf '[Marlune]\r\nIP=127.0.0.1\r\nUserID=root\r\n%s\r\nPath=/var/tuxbox/boot/\r\nPathSettings1=/var/tuxbox/config/zapit/\r\nPathSettings2=/var/tuxbox/config/enigma/\r\nPathSettings3=/var/tuxbox/config/lcars/\r\nDatei1=%s/logo-lcd\r\nDatei2=\r\nDatei3=\r\nDatei4=\r\nSprache=1000\r\n' \
    "$pw" "$work" > "$work/marlune.cfg"
head -c 7680 /dev/zero | tr '\0' '\200' > "$work/logo-lcd"

# A display of our own; Xvfb picks a free number and tells it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime

measure() { # name program...
    local name=$1; shift
    "$probe" "$@" | sed "s/^/$name /" >> "$work/results"
}
: > "$work/results"
measure warmup "$bare" > /dev/null
measure warmup "$work/Marlune" > /dev/null
: > "$work/results"
for i in $(seq "$runs"); do
    if [ $((i % 2)) = 1 ]; then
        measure bare "$bare"; measure marlune "$work/Marlune"
    else
        measure marlune "$work/Marlune"; measure bare "$bare"
    fi
done

echo "Start-up to the mapped window, $runs alternating runs each ($(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg))"
sed 's/[a-z_]*=//g' "$work/results" | sort -k1,1 -k2,2n | awk '
    { n[$1]++; ms[$1, n[$1]] = $2; sum[$1] += $2; rss[$1] += $3; settled[$1] += $6; peak[$1] += $7; libs[$1] = $5; slibs[$1] = $8 }
    END {
        for (name in n) {
            k = n[name]
            med[name] = k % 2 ? ms[name, (k + 1) / 2] : (ms[name, k / 2] + ms[name, k / 2 + 1]) / 2
        }
        split("bare marlune", order, " ")
        for (i = 1; i <= 2; i++) {
            name = order[i]; k = n[name]
            printf "  %-8s median %6.1f ms  mean %6.1f ms  min %6.1f ms   RSS %5.1f MB at map, %5.1f MB settled (peak %5.1f MB)   libraries %3d at map, %3d settled\n",
                name, med[name], sum[name] / k, ms[name, 1], rss[name] / k / 1024, settled[name] / k / 1024, peak[name] / k / 1024, libs[name], slibs[name]
        }
        printf "  ratio marlune / bare (medians): %.2f\n", med["marlune"] / med["bare"]
    }'

echo
echo "Marlune --version"
if command -v hyperfine > /dev/null; then
    hyperfine --style basic --warmup 3 --runs 30 "$work/Marlune --version" | grep -E "Time|Range"
else
    /usr/bin/time -f "  %e s, %M KB" "$work/Marlune" --version
fi
