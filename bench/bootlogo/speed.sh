#!/bin/sh
# Boot logo from a 1920 x 1080 JPEG, process start to exit: Marlune
# --bootlogo (which codes the picture itself when the mpeg2enc beside it is
# its own; the scripts with bmp2jpg, djpeg and mpeg2enc otherwise) against
# one ffmpeg command doing the same scaling and MPEG-1 encoding, timed side
# by side in one hyperfine run. Prints both medians and their ratio (aim:
# 0.5 or less), then what starting each program costs.
#   bench/bootlogo/speed.sh [BUILD_DIR [RUNS]]
set -eu

build=${1:-build}
runs=${2:-30}
bin="$(cd "$build/bin" && pwd)"
for f in Marlune bmp2jpg djpeg mpeg2enc; do
    [ -x "$bin/$f" ] || { echo "$bin/$f is missing: build Marlune and the tools" >&2; exit 1; }
done
for c in hyperfine ffmpeg python3; do
    command -v "$c" >/dev/null || { echo "$c is missing (apt-get install $c)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# A photo-like test picture: gradients, moving shapes and noise.
ffmpeg -loglevel error -f lavfi -i testsrc2=size=1920x1080 -frames:v 1 -q:v 2 in.jpg

hyperfine -N --warmup 3 --runs "$runs" --export-json times.json \
    -n marlune "$bin/Marlune --bootlogo in.jpg marlune.m1v" \
    -n ffmpeg "ffmpeg -loglevel error -y -i in.jpg -vf scale=720:576 -c:v mpeg1video -q:v 2 -frames:v 1 ffmpeg.m1v" \
    >/dev/null 2>marlune.err || { cat marlune.err >&2; exit 1; }

python3 - <<'PY'
import json
r = {x["command"]: x for x in json.load(open("times.json"))["results"]}
m, f = r["marlune"], r["ffmpeg"]
for name, x in (("Marlune --bootlogo", m), ("ffmpeg", f)):
    print("%-20s median %7.1f ms   mean %7.1f ms   user %6.1f ms   sys %6.1f ms"
          % (name, x["median"] * 1e3, x["mean"] * 1e3, x["user"] * 1e3, x["system"] * 1e3))
print("ratio of medians    %.2f (aim: 0.50 or less)" % (m["median"] / f["median"]))
PY

# The parts, each started on its own: process start and library loading
# of every program the chain runs, against ffmpeg's.
echo
hyperfine -N -i --warmup 3 --runs "$runs" --export-json parts.json \
    -n "Marlune --version" "$bin/Marlune --version" \
    -n "bmp2jpg (usage)" "$bin/bmp2jpg" \
    -n "djpeg -version" "$bin/djpeg -version" \
    -n "mpeg2enc (usage)" "$bin/mpeg2enc" \
    -n "sh -c :" "/bin/sh -c :" \
    -n "ffmpeg -version" "ffmpeg -version" >/dev/null 2>&1
python3 - <<'PY'
import json
for x in json.load(open("parts.json"))["results"]:
    print("%-20s median %7.1f ms   user %6.1f ms   sys %6.1f ms"
          % (x["command"], x["median"] * 1e3, x["user"] * 1e3, x["system"] * 1e3))
PY
