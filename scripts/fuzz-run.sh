#!/bin/sh
# fuzz-run.sh FOLDER SECONDS: runs every *_fuzz target in FOLDER for SECONDS
# from freshly made starting inputs; prints what each ran and, for a
# finding, the input that triggers it. Exits 1 when anything was found.
set -u
folder=$1
seconds=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$folder/fuzz_corpus" "$work/corpus" || exit 1
# Real MPEG streams for the boot-logo reader: MPEG-1 and MPEG-2, one and
# two pictures.
if command -v ffmpeg >/dev/null 2>&1; then
    for stream in "mpeg1video 720x576 1" "mpeg1video 64x48 2" "mpeg2video 64x48 1"; do
        set -- $stream
        ffmpeg -loglevel error -f lavfi -i "testsrc=size=$2:rate=25" -frames:v "$3" -c:v "$1" -f "$1" \
            "$work/corpus/bootlogo_fuzz/$1-$2-$3.m1v" </dev/null || true
    done
fi

status=0
for target in "$folder"/*_fuzz; do
    name=$(basename "$target")
    mkdir -p "$work/corpus/$name" "$work/found/$name"
    log="$work/$name.log"
    ASAN_OPTIONS=detect_leaks=0 "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
        -artifact_prefix="$work/found/$name/" -print_final_stats=1 "$work/corpus/$name" >"$log" 2>&1
    result=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "$name: ${runs:-?} inputs in $seconds s"
    for finding in "$work/found/$name"/*; do
        [ -e "$finding" ] || continue
        status=1
        echo "FOUND by $name: $(basename "$finding") ($(wc -c <"$finding") bytes), base64:"
        base64 "$finding"
    done
    if [ "$result" -ne 0 ]; then
        status=1
        tail -n 40 "$log"
    fi
done
[ "$status" -eq 0 ] && echo "fuzzing: nothing found" || echo "fuzzing: findings above"
exit "$status"
