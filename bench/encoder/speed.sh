#!/bin/sh
# Speed of the boot-logo encoder: mpeg2enc on one 720 x 576 picture at
# 10000000 bit/s, process start to exit, timed by hyperfine for each of the
# benchmark's pictures (and any picture files named after the build folder).
#   bench/encoder/speed.sh [BUILD_DIR [PICTURE ...]]
set -eu

build=${1:-build}
[ $# -gt 0 ] && shift
encoder="$(cd "$build/bin" && pwd)/mpeg2enc"
quality="$build/bench/encoder_quality"
for f in "$encoder" "$quality"; do
    [ -x "$f" ] || { echo "$f is missing: build the targets mpeg2enc and encoder_quality" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$quality" --prepare "$work" "$@"

cd "$work"
printf '%-12s %10s %10s %10s %10s\n' picture "median ms" "mean ms" "user ms" "sys ms"
report() {
    python3 - "$1" <<'PY'
import json, sys
r = json.load(open("times.json"))["results"][0]
print("%-12s %10.1f %10.1f %10.1f %10.1f" % (sys.argv[1], r["median"] * 1e3, r["mean"] * 1e3,
                                              r["user"] * 1e3, r["system"] * 1e3))
PY
}
# Process start and exit alone (the usage message): loading libavcodec and
# its libraries, the part no encoder change can shorten.
hyperfine -N -i --warmup 3 --runs 30 --export-json times.json "$encoder" >/dev/null 2>&1
report "(start)"
for picture in *.ppm; do
    cp "$picture" logo0.ppm
    hyperfine -N --warmup 3 --runs 30 --export-json times.json \
        "$encoder mpeg-1.par fbtemp.tmp" >/dev/null 2>&1
    report "${picture%.ppm}"
done
