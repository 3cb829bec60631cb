#!/bin/bash
# The command line's transfers against curl doing the same transfer, on
# loopback: marlune --download logo-fb and --upload logo-fb (with its
# backup of the box's file and its read-back) beside curl's plain RETR and
# STOR, and the command line's start-up (--version). Prints each median and
# the ratios of the medians (by hyperfine where the machine has it).
#   bench/cli/transfers.sh BUILD_DIR [RUNS] [BYTES]
# Needs root (the box's port 21 on an unused 127.x.y.z address) and the
# system's python3 with pyftpdlib.
set -eu
build=$(realpath "$1")
runs=${2:-21}
bytes=${3:-200000}

work=$(mktemp -d)
server=
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

address=127.$((RANDOM % 200 + 20)).$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))
mkdir -p "$work/root/var/tuxbox/boot" "$work/program"
cp "$build/bin/Marlune" "$work/program/"
head -c "$bytes" /dev/urandom > "$work/root/var/tuxbox/boot/logo-fb"
head -c "$bytes" /dev/urandom > "$work/a"
head -c "$bytes" /dev/urandom > "$work/b"

/usr/bin/python3 - "$work/root" "$address" > "$work/server.log" 2>&1 <<'PY' &
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
authorizer = DummyAuthorizer()
authorizer.add_user('box', 'dbox2', sys.argv[1], perm='elradfmwMT')
FTPHandler.authorizer = authorizer
FTPHandler.log_prefix = ''
FTPServer((sys.argv[2], 21), FTPHandler).serve_forever()
PY
server=$!
for _ in $(seq 50); do
    curl -s "ftp://box:dbox2@$address/" > /dev/null && break
    sleep 0.1
done

# The password scrambled as the configuration keeps it.
password=$(/usr/bin/python3 -c 'print("".join(chr(ord(c) ^ 0x17) for c in "dbox2"))')
printf '[Marlune]\r\nIP=%s\r\nUserID=box\r\nPW=%s\r\nPath=/var/tuxbox/boot/\r\n' "$address" "$password" \
    > "$work/program/marlune.cfg"
printf 'ftp.passive=0\n' > "$work/program/marlune.state"
marlune="$work/program/Marlune"
url="ftp://box:dbox2@$address/var/tuxbox/boot/logo-fb"

# The median of RUNS runs of a command, in milliseconds: by hyperfine where
# the machine has it (PREPARE, when given, runs before each run and is not
# timed), otherwise by the clock around each run.
median() {
    local prepare=
    if [ "$1" = --prepare ]; then prepare=$2; shift 2; fi
    if command -v hyperfine > /dev/null 2>&1; then
        local json="$work/hyperfine.json"
        hyperfine -N --style none --warmup 3 --runs "$runs" ${prepare:+--prepare "$prepare"} \
            --export-json "$json" -- "$*" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
        /usr/bin/python3 -c 'import json, sys; print("%.1f" % (json.load(open(sys.argv[1]))["results"][0]["median"] * 1000))' "$json"
        return
    fi
    local times=() i start end
    for ((i = 0; i < runs; i++)); do
        [ -n "$prepare" ] && $prepare
        start=$(date +%s%N)
        "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }'
}

# Each upload sends another file than the box holds, so that each one backs
# up, sends, reads back and renames: the file to send is swapped before
# each run, untimed.
cat > "$work/next-upload" <<EOF
#!/bin/sh
if cmp -s "$work/a" "$work/upload"; then cp "$work/b" "$work/upload"; else cp "$work/a" "$work/upload"; fi
EOF
chmod +x "$work/next-upload"
cp "$work/a" "$work/upload"

cd "$work"
start=$(median "$marlune" --version)
down_m=$(median "$marlune" --quiet --download logo-fb "$work/fetched")
down_c=$(median curl -s -P - -o "$work/fetched-curl" "$url")
up_m=$(median --prepare "$work/next-upload" "$marlune" --quiet --upload "$work/upload" logo-fb --force)
up_c=$(median curl -s -P - -T "$work/a" "$url")
cmp -s "$work/fetched" "$work/fetched-curl" || echo "the two downloads differ" >&2

echo "runs: $runs, file: $bytes bytes, loopback, active mode"
echo "start-up (--version):       ${start} ms"
echo "download  marlune ${down_m} ms   curl ${down_c} ms   ratio $(awk -v a="$down_m" -v b="$down_c" 'BEGIN { printf "%.2f", a / b }')"
echo "upload    marlune ${up_m} ms   curl ${up_c} ms   ratio $(awk -v a="$up_m" -v b="$up_c" 'BEGIN { printf "%.2f", a / b }')"
