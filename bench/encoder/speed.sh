#!/bin/sh
# Speed of the boot-logo encoder: mpeg2enc on one 720 x 576 picture at
# 10000000 bit/s, process start to exit, timed by hyperfine for each of the
# benchmark's pictures (and any picture files named after the build folder),
# in the same run as one ffmpeg mpeg1video encode of the same pixmap at a
# fixed quantiser: the yardstick it must not be slower than.
#   bench/encoder/speed.sh [BUILD_DIR [PICTURE ...]]
set -eu

build=${1:-build}
[ $# -gt 0 ] && shift
encoder="$(cd "$build/bin" && pwd)/mpeg2enc"
quality="$build/bench/encoder_quality"
for f in "$encoder" "$quality"; do
    [ -x "$f" ] || { echo "$f is missing: build the targets mpeg2enc and encoder_quality" >&2; exit 1; }
done
for tool in hyperfine ffmpeg python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install $tool)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$quality" --prepare "$work" "$@"

cd "$work"
printf '%-12s %10s %10s %10s %10s %10s %8s\n' picture "median ms" "mean ms" "user ms" "sys ms" "ffmpeg ms" "ratio"
report() {
    python3 - "$1" <<'PY'
import json, sys
results = json.load(open("times.json"))["results"]
r = results[0]
line = "%-12s %10.1f %10.1f %10.1f %10.1f" % (sys.argv[1], r["median"] * 1e3, r["mean"] * 1e3,
                                              r["user"] * 1e3, r["system"] * 1e3)
if len(results) > 1:
    f = results[1]
    line += " %10.1f %8.2f" % (f["median"] * 1e3, r["median"] / f["median"])
print(line)
PY
}
# Process start and exit alone (the usage message): loading libavcodec and
# its libraries, the part no encoder change can shorten.
hyperfine -N -i --warmup 3 --runs 30 --export-json times.json "$encoder" >/dev/null 2>&1
report "(start)"
# Each picture: mpeg2enc, then ffmpeg at quantiser 4, alternating runs.
for picture in *.ppm; do
    cp "$picture" logo0.ppm
    hyperfine -N --warmup 3 --runs 30 --export-json times.json \
        "$encoder mpeg-1.par fbtemp.tmp" \
        "ffmpeg -nostdin -v error -y -i logo0.ppm -c:v mpeg1video -q:v 4 -f mpeg1video ffmpeg.m1v" >/dev/null 2>&1
    report "${picture%.ppm}"
done
