#!/bin/bash
# Runs the programs on hostile inputs and prints a table: what, exit code,
# seconds, peak memory (maximum resident set, MB). Every input is made here,
# in a temporary folder of its own; device nodes are made only as root.
#   bench/hostile/hostile.sh [PROGRAM_DIR]   (default: build/bin)
set -u
bin=$(cd "${1:-$(dirname "$0")/../../build/bin}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
export QT_QPA_PLATFORM=offscreen

printf '%-58s %5s %8s %8s\n' "input and command" "exit" "seconds" "peak MB"
# row TITLE TIMEOUT COMMAND...: one command under /usr/bin/time.
row() {
    local title=$1 limit=$2
    shift 2
    /usr/bin/time -f '%e %M' -o time.txt timeout -s KILL "$limit" "$@" >out.txt 2>err.txt
    local code=$?
    read -r secs kb < <(tail -n 1 time.txt 2>/dev/null) || { secs=?; kb=0; }
    [[ $kb =~ ^[0-9]+$ ]] || { secs=?; kb=0; }
    [ "$code" = 137 ] && code="killed ($limit s)"
    printf '%-58s %5s %8s %8d\n' "$title" "$code" "$secs" $((kb / 1024))
}

python3 - <<'PY'
import struct, subprocess
# A picture to start from, and the encoder's parameter file.
with open("small.ppm", "wb") as f:
    f.write(b"P6\n16 16\n255\n" + bytes([128, 64, 200]) * 256)
subprocess.run(["cjpeg", "-progressive", "-outfile", "prog.jpg", "small.ppm"], check=True)
subprocess.run(["cjpeg", "-grayscale", "-progressive", "-outfile", "grey.jpg", "small.ppm"], check=True)

def scan_bomb(size, repeats, name):
    # A flat grey picture of size, its last scan repeated: every copy is
    # a pass of the decoder over the whole picture.
    w, h = size
    with open("flat.pgm", "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (w, h) + bytes([128]) * (w * h))
    data = subprocess.run(["cjpeg", "-grayscale", "-progressive", "flat.pgm"], check=True,
                          capture_output=True).stdout
    last = data.rindex(b"\xff\xda")
    scan = data[last:-2]
    with open(name, "wb") as f:
        f.write(data[:-2] + scan * repeats + b"\xff\xd9")

scan_bomb((2000, 2000), 100000, "bomb2000.jpg")
scan_bomb((4000, 4000), 100000, "bomb4000.jpg")

# A lossless WebP header of 10000 x 12000 and nothing behind it: 32 bytes.
bits = (10000 - 1) | ((12000 - 1) << 14)
vp8l = b"\x2f" + struct.pack("<I", bits) + bytes(7)
with open("huge.webp", "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(vp8l)) + b"WEBP" + b"VP8L" + struct.pack("<I", len(vp8l)) + vp8l)

# A progressive JPEG whose frame header claims 20000 x 6000, cut after the
# first scan's header.
data = open("grey.jpg", "rb").read()
sof = data.index(b"\xff\xc2")
data = data[:sof + 5] + struct.pack(">HH", 6000, 20000) + data[sof + 9:]
sos = data.index(b"\xff\xda")
data = data[:sos + 2 + struct.unpack(">H", data[sos + 2:sos + 4])[0]] + bytes(16) + b"\xff\xd9"
open("claims.jpg", "wb").write(data)

# An ordinary 24-bit bitmap of 64 x 32.
w, h = 64, 32
row = bytes([40, 80, 160]) * w
pixels = row * h
open("ok.bmp", "wb").write(b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
                           + struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0) + pixels)

# 118 bytes of an 8-bit bitmap claiming 20000 x 6000.
header = b"BM" + struct.pack("<IHHI", 118, 0, 0, 1078)
info = struct.pack("<IiiHHIIiiII", 40, 20000, 6000, 1, 8, 0, 0, 2835, 2835, 256, 0)
open("claims.bmp", "wb").write((header + info).ljust(118, b"\0"))

# 100 frames of 4095 x 2800 under one name without a number.
with open("big.ppm", "wb") as f:
    f.write(b"P6\n4095 2800\n255\n" + bytes(4095 * 2800 * 3))
lines = ["MPEG-1", "big", "-", "-", "-", "-", "2", "100", "0", "00:00:00:00", "12", "3", "1", "0",
         "4095", "2800", "8", "3", "10000000.0", "20", "0", "0"] + ["0"] * 20
open("big.par", "w").write("\n".join(lines) + "\n")
PY
for f in claims.jpg huge.webp claims.bmp bomb2000.jpg bomb4000.jpg; do
    printf '   (%s: %d bytes)\n' "$f" "$(stat -c %s "$f")"
done
"$bin/Marlune" --lcd small.ppm ok.raw >/dev/null 2>&1 || python3 -c "open('ok.raw','wb').write(bytes(7680))"
printf 'P6\n720 576\n255\n' >logo0.ppm && head -c $((720 * 576 * 3)) /dev/zero >>logo0.ppm
python3 - <<'PY'
lines = ["MPEG-1", "logo%d", "-", "-", "-", "-", "2", "1", "0", "00:00:00:00", "12", "3", "1", "0",
         "720", "576", "8", "3", "10000000.0", "20", "0", "0"] + ["0"] * 20
open("ok.par", "w").write("\n".join(lines) + "\n")
PY

# Device and FIFO at the output of every writer.
mkfifo fifo
nodes=fifo
if mknod full c 1 7 2>/dev/null; then nodes="fifo full"; fi
for node in $nodes; do
    row "Marlune --lcd to $node" 20 "$bin/Marlune" --lcd small.ppm "$node"
    row "Marlune --bootlogo to $node" 60 "$bin/Marlune" --bootlogo prog.jpg "$node"
    row "Tessel --export to $node" 20 "$bin/Tessel" --export ok.bmp "$node" "$node"
    row "bmp2jpg to $node" 20 "$bin/bmp2jpg" -Q100 ok.bmp "$node"
    row "mpeg2enc to $node" 20 "$bin/mpeg2enc" ok.par "$node"
    [ -p fifo ] || echo "   fifo was replaced!"
done
[ -e full ] && { [ -c full ] || echo "   device node was replaced!"; }

for size in 2000 4000; do
    row "JPEG scan bomb ${size}x${size}: --lcd" 120 "$bin/Marlune" --lcd bomb$size.jpg out.raw
    row "JPEG scan bomb ${size}x${size}: --bootlogo" 120 "$bin/Marlune" --bootlogo bomb$size.jpg out.m2v
done

# A regular file and a FIFO swapped under one name while it is read.
cp ok.raw regular
mkfifo swapfifo
( while :; do ln -f regular spare; mv -f spare swapped; ln -f swapfifo spare; mv -f spare swapped; done ) &
swapper=$!
hung=0
start=$(date +%s.%N)
for i in $(seq 200); do
    timeout 5 "$bin/Marlune" --check-bootlogo swapped >/dev/null 2>&1
    [ $? = 124 ] && hung=$((hung + 1))
done
kill $swapper
wait $swapper 2>/dev/null
printf '%-58s %5s %8.1f %8s\n' "swap race: 200 x --check-bootlogo, hung: $hung" "-" \
    "$(echo "$(date +%s.%N) - $start" | bc)" "-"

row "32-byte WebP 10000x12000: --lcd" 60 "$bin/Marlune" --lcd huge.webp out.raw
row "32-byte WebP 10000x12000: --bootlogo" 60 "$bin/Marlune" --bootlogo huge.webp out.m2v
row "$(stat -c %s claims.jpg)-byte progressive JPEG 20000x6000: --lcd" 60 "$bin/Marlune" --lcd claims.jpg out.raw
row "$(stat -c %s claims.jpg)-byte progressive JPEG 20000x6000: --bootlogo" 60 "$bin/Marlune" --bootlogo claims.jpg out.m2v
row "118-byte bitmap claiming 20000x6000: bmp2jpg" 60 "$bin/bmp2jpg" -Q100 claims.bmp out.jpg
row "118-byte bitmap claiming 20000x6000: --lcd" 60 "$bin/Marlune" --lcd claims.bmp out.raw
row "118-byte bitmap claiming 20000x6000: Tessel --export" 60 "$bin/Tessel" --export claims.bmp out.pal out.raw

# --bootlogo stopped by each signal while it works, then one killed
# outright and a run after it: which of their folders are left?
for sig in TERM HUP INT KILL; do
    # Started with SIGINT caught as from a terminal: a background job of a
    # script inherits it ignored.
    python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execv(sys.argv[1], sys.argv[1:])' \
        "$bin/Marlune" --bootlogo prog.jpg out.m2v >/dev/null 2>&1 &
    pid=$!
    for i in $(seq 500); do ls "$TMPDIR"/Marlune-*/run.lock >/dev/null 2>&1 && break; sleep 0.01; done
    kill -s $sig $pid
    wait $pid 2>/dev/null
    code=$?
    printf '%-58s %5s %8s %8s\n' "--bootlogo killed by SIG$sig: folders left" "$code" "-" \
        "$(ls -d "$TMPDIR"/Marlune-* 2>/dev/null | wc -l)"
done
row "--bootlogo after the kill" 60 "$bin/Marlune" --bootlogo prog.jpg out.m2v
printf '%-58s %5s %8s %8s\n' "  folders left after that run" "-" "-" "$(ls -d "$TMPDIR"/Marlune-* 2>/dev/null | wc -l)"

row "mpeg2enc: 100 frames of 4095x2800, one name" 300 "$bin/mpeg2enc" big.par out.m2v

# A server that answers the login and then nothing: how long the client
# waits for its QUIT (the test's own server; the client takes 2 s at most).
tests=$bin/../tests/box/ftp_tests
if [ -x "$tests" ]; then
    row "FTP server silent on QUIT: Disconnect (ftp_tests)" 60 "$tests" \
        --gtest_filter='FtpClientOnItsOwn/*.DisconnectWaitsForTheQuitAnswerTwoSecondsAtMost'
fi

# Large pictures that are no attack, for comparison: decoded small.
python3 - <<'PY'
with open("big.pgm", "wb") as f:
    f.write(b"P5\n20000 6000\n255\n")
    row = bytes(range(256)) * 78 + bytes(32)
    for y in range(6000):
        f.write(row)
with open("prog.pgm", "wb") as f:
    f.write(b"P5\n8000 5000\n255\n")
    row = bytes(range(250)) * 32
    for y in range(5000):
        f.write(row)
PY
cjpeg -grayscale -outfile big.jpg big.pgm
cjpeg -grayscale -progressive -outfile bigprog.jpg prog.pgm
rm -f big.pgm prog.pgm
row "baseline JPEG 20000x6000 ($(( $(stat -c %s big.jpg) / 1024 )) KB): --lcd" 120 "$bin/Marlune" --lcd big.jpg out.raw
row "baseline JPEG 20000x6000: --bootlogo" 120 "$bin/Marlune" --bootlogo big.jpg out.m2v
row "progressive JPEG 8000x5000: --lcd" 120 "$bin/Marlune" --lcd bigprog.jpg out.raw
row "progressive JPEG 8000x5000: --bootlogo" 120 "$bin/Marlune" --bootlogo bigprog.jpg out.m2v
