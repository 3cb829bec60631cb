#!/bin/sh
# Our rate-distortion coder (mpeg2enc's default) against ffmpeg's most
# careful MPEG-1 intra coding at equal size, on photographs scaled to
# 720 x 576. For each picture ffmpeg codes at -q:v 2, 3, 4, 6, 8, 12 and 20
# with trellis quantisation and rate-distortion decisions; each size that
# lies between the budgets of 2.5 and 25 Mbit/s becomes our byte budget
# (our file, end code included, is never larger). Prints per picture and
# size: ffmpeg's bytes and ours, luma PSNR of both and the difference,
# SSIM (all planes) of both, both measured by ffmpeg against the same
# 4:2:0 conversion of the source; then the mean and worst difference, the
# same for mpeg2enc --libavcodec (libavcodec with our quantiser search, the
# reference) at the same budgets, and the median time of mpeg2enc with
# either coder.
#   bench/encoder/versusffmpeg.sh [BUILD_DIR [PICTURE ...]]
# Without pictures: the photographs among the wallpapers of Debian's
# plasma-workspace-wallpapers package (apt-get install it).
set -eu

build=${1:-build}
[ $# -gt 0 ] && shift
encoder="$(cd "$build/bin" && pwd)/mpeg2enc"
[ -x "$encoder" ] || { echo "$encoder is missing: build the target mpeg2enc" >&2; exit 1; }
for tool in ffmpeg hyperfine python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install $tool)" >&2; exit 1; }
done
if [ $# -eq 0 ]; then
    for d in BytheWater ColdRipple ColorfulCups DarkestHour EveningGlow FallenLeaf OneStandsOut; do
        # 5:4 like the logo where there is one.
        f=/usr/share/wallpapers/$d/contents/images/1280x1024.jpg
        [ -f "$f" ] || f=$(ls /usr/share/wallpapers/$d/contents/images/*.jpg 2>/dev/null | head -1)
        [ -n "$f" ] && set -- "$@" "$f"
    done
    [ $# -gt 0 ] || { echo "no photographs: apt-get install plasma-workspace-wallpapers" >&2; exit 1; }
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The parameter file that Marlune writes, at bit rate $1.
parfile() {
    printf '%s\r\n' "MPEG-1 Test Sequence, 25 frames/sec" "logo%d" "q%d" - - stat.out 2 1 0 00:00:00:00 12 3 1 0 \
        720 576 8 3 "$1" 20 0 0 4 8 1 1 1 5 5 5 720 576 0 0 "1 1 1" "0 0 0" "0 0 0" "0 0 0" "0 0 0" "0 0 0" \
        1 1 0 0 0 0 0 0 0 0 0 "2 2 11 11" "1 1 3  3" "1 1 7  7" "1 1 7  7" "1 1 3  3" > mpeg-1.par
}
# Luma PSNR and SSIM (all planes) of stream $1 against logo0.ppm.
measure() {
    ffmpeg -nostdin -i "$1" -i logo0.ppm -lavfi \
        "[0:v]format=yuv420p,split[a][b];[1:v]format=yuv420p,split[c][d];[a][c]psnr;[b][d]ssim" -f null - 2>&1 \
        | python3 -c '
import re, sys
t = sys.stdin.read()
print(re.search(r"PSNR y:([0-9.inf]+)", t).group(1), re.search(r"SSIM .*All:([0-9.]+)", t).group(1))'
}

printf '%-28s %3s %8s %8s %8s %8s %7s %8s %8s\n' picture q:v "ffmpeg B" "ours B" "ffmpeg" "ours" delta \
    "SSIM ff" "SSIM us" > table.txt
: > deltas.txt
for source in "$@"; do
    name=$(basename "${source%.*}")
    case "$source" in */contents/images/*) name=$(basename "${source%/contents/images/*}") ;; esac
    ffmpeg -nostdin -loglevel error -y -i "$source" -vf scale=720:576 -pix_fmt rgb24 logo0.ppm
    for q in 2 3 4 6 8 12 20; do
        ffmpeg -nostdin -loglevel error -y -i logo0.ppm -c:v mpeg1video -q:v "$q" -trellis 2 -mbd rd \
            -mpv_flags +cbp_rd -g 1 -frames:v 1 -f mpeg1video ffmpeg.m1v
        bytes=$(stat -c %s ffmpeg.m1v)
        # 2.5 to 25 Mbit/s: 12500 to 125000 bytes a picture.
        [ "$bytes" -ge 12500 ] && [ "$bytes" -le 125004 ] || continue
        # Our picture within the budget, the end code after it.
        parfile $(( (bytes - 4) * 200 ))
        "$encoder" mpeg-1.par ours.m1v > /dev/null
        "$encoder" --libavcodec mpeg-1.par reference.m1v > /dev/null
        ours=$(stat -c %s ours.m1v)
        [ "$ours" -le "$bytes" ] || { echo "$name q $q: $ours bytes, over $bytes" >&2; exit 1; }
        set -- $(measure reference.m1v)
        reference="$1 $2"
        set -- $(measure ffmpeg.m1v) $(measure ours.m1v)
        delta=$(python3 -c "print('%.3f' % ($3 - $1))")
        echo "$delta $2 $4 $reference $3" >> deltas.txt
        printf '%-28s %3s %8s %8s %8s %8s %7s %8s %8s\n' "$name" "$q" "$bytes" "$ours" "$1" "$3" "$delta" "$2" "$4" \
            >> table.txt
    done
    # Time of one picture at 10 Mbit/s, either coder.
    parfile 10000000
    hyperfine -N --warmup 2 --runs 10 --export-json times.json \
        "$encoder --libavcodec mpeg-1.par reference.m1v" "$encoder mpeg-1.par ours.m1v" > /dev/null 2>&1
    python3 - "$name" >> speed.txt <<'PY'
import json, sys
r = json.load(open("times.json"))["results"]
print("%-28s --libavcodec %6.1f ms   ours %6.1f ms" % (sys.argv[1], r[0]["median"] * 1e3, r[1]["median"] * 1e3))
PY
done
cat table.txt
python3 - <<'PY'
rows = [line.split() for line in open("deltas.txt")]
d = [float(r[0]) for r in rows]
lower = sum(1 for r in rows if float(r[2]) < float(r[1]))
print("\n%d sizes: mean delta %+.3f dB, worst %+.3f dB, SSIM lower in %d" % (len(d), sum(d) / len(d), min(d), lower))
print("aim: mean >= +0.3 dB, worst >= 0.0 dB, SSIM never lower")
# Against the reference at the same budgets.
d = [float(r[5]) - float(r[3]) for r in rows]
lower = sum(1 for r in rows if float(r[2]) < float(r[4]))
print("against --libavcodec: mean %+.3f dB, worst %+.3f dB, SSIM lower in %d" % (sum(d) / len(d), min(d), lower))
PY
echo
cat speed.txt
