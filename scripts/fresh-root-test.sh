#!/bin/sh
# Installs the Debian package into a fresh Debian 12 root that holds
# nothing but apt, and uses it there as a new user would: the package must
# bring everything it needs. Then removes it and checks that nothing is
# left, and runs lintian on the package. Needs root (chroot, port 21).
#
#   scripts/fresh-root-test.sh PACKAGE.deb
#
# The root is made once from this machine's own apt sources and kept as a
# tarball (MARLUNE_ROOT_CACHE, default /var/cache/marlune/bookworm-apt.tar);
# a week-old one is made again.
set -eu

[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: $0 PACKAGE.deb" >&2; exit 2; }
deb=$(readlink -f "$1")
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${MARLUNE_ROOT_CACHE:-/var/cache/marlune/bookworm-apt.tar}
host=127.0.31.1     # the test box, on this machine's loopback
started=$(date +%s)

step() { printf '== %s\n' "$*"; }
fail() { printf 'FAILED: %s\n' "$*" >&2; exit 1; }

# --- lintian: not a word of error or warning ------------------------------
step "lintian $(basename "$deb")"
# (as root lintian says so on its error output: not a word about the package)
lint=$(lintian --fail-on none "$deb" 2>&1 | grep -v '^running with root privileges is not recommended!$') ||
    true
if [ -n "$lint" ]; then
    printf '%s\n' "$lint"
    fail "lintian reports the lines above"
fi

# --- the fresh root ---------------------------------------------------------
if [ ! -s "$cache" ] || [ -n "$(find "$cache" -mtime +7 2>/dev/null)" ]; then
    step "making a fresh Debian 12 root"
    mkdir -p "$(dirname "$cache")"
    set --
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -s "$f" ] && grep -qv '^[[:space:]]*\(#\|$\)' "$f" && set -- "$@" "$f"
    done
    [ $# -gt 0 ] || fail "this machine has no apt sources"
    mmdebstrap --quiet --variant=apt bookworm "$cache.new.tar" "$@"
    mv "$cache.new.tar" "$cache"
fi

work=$(mktemp -d /tmp/marlune-freshroot.XXXXXX)
root="$work/root"
server_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    for m in "$root/dev/pts" "$root/dev" "$root/proc"; do
        mountpoint -q "$m" 2>/dev/null && umount -l "$m"
    done
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
mkdir "$root"
tar -xf "$cache" -C "$root"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/marlune.deb"

inroot() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
# As an ordinary user with a home of its own, without a screen.
asuser() {
    chroot --userspec="$tester" "$root" env -i PATH=/usr/bin:/bin HOME=/home/tester \
        LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$@"
}

# What /usr holds before, to compare after the purge.
inroot find /usr -xdev | sort > "$work/usr-before"

step "apt install ./marlune.deb (without recommended packages)"
inroot apt-get update -qq
inroot apt-get install -y -qq --no-install-recommends /tmp/marlune.deb > "$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "the package does not install"; }
inroot useradd --create-home tester
tester="$(inroot id -u tester):$(inroot id -g tester)"

step "marlune --version, tessel --version"
asuser marlune --version | grep -qx 'marlune 1\.[0-9]*\.[0-9]*\|Marlune 1\.[0-9]*\.[0-9]*' ||
    fail "marlune --version: $(asuser marlune --version 2>&1)"
asuser tessel --version | grep -q '^Tessel [0-9]' || fail "tessel --version: $(asuser tessel --version 2>&1)"

step "marlune --lcd, --bootlogo and --check-bootlogo of a JPEG"
convert -size 800x600 gradient:navy-orange -quality 90 "$root/home/tester/photo.jpg"
chroot "$root" chown tester:tester /home/tester/photo.jpg
asuser sh -c 'cd && marlune --lcd photo.jpg logo-lcd --dither' || fail "marlune --lcd"
[ "$(stat -c %s "$root/home/tester/logo-lcd")" -eq 7680 ] || fail "--lcd wrote no 7680-byte logo"
asuser sh -c 'cd && marlune --bootlogo photo.jpg logo-fb' || fail "marlune --bootlogo"
asuser sh -c 'cd && marlune --check-bootlogo logo-fb' || fail "the boot logo is not box-ready"

step "marlune --backup-box against an FTP server on $host"
box="$work/box"
mkdir -p "$box/var/tuxbox/boot" "$box/var/tuxbox/config/zapit"
cp "$root/home/tester/logo-lcd" "$root/home/tester/logo-fb" "$box/var/tuxbox/boot/"
printf '<zapit>\n</zapit>\n' > "$box/var/tuxbox/config/zapit/services.xml"
printf '<zapit>\n<Bouquet name="A"/>\n</zapit>\n' > "$box/var/tuxbox/config/zapit/bouquets.xml"
/usr/bin/python3 - "$box" "$host" > "$work/ftp.log" 2>&1 <<'PY' &
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
authorizer = DummyAuthorizer()
authorizer.add_user("root", "fresh-root-test", sys.argv[1], perm="elradfmw")
FTPHandler.authorizer = authorizer
FTPServer((sys.argv[2], 21), FTPHandler).serve_forever()
PY
server_pid=$!
sleep 1
kill -0 "$server_pid" 2>/dev/null || { cat "$work/ftp.log"; fail "the FTP server did not start"; }
# The configuration an installed copy keeps; the password as the program
# stores it when no credential store answers.
password=$(printf 'fresh-root-test' | perl -pe 's/(.)/chr(ord($1) ^ 0x17)/ge')
config="$root/home/tester/.config/Marlune"
mkdir -p "$config"
printf '[Marlune]\nIP=%s\nUserID=root\nPW=%s\nPath=/var/tuxbox/boot/\nPathSettings1=/var/tuxbox/config/zapit/\nPathSettings2=/var/tuxbox/config/enigma/\nPathSettings3=/var/tuxbox/config/lcars/\nDatei1=\nDatei2=\nDatei3=\nDatei4=\nSprache=1\nDebug=0\n' \
    "$host" "$password" > "$config/marlune.cfg"
chroot "$root" chown -R tester:tester /home/tester/.config
chmod 700 "$config"
asuser marlune --backup-box > "$work/backup.log" 2>&1 || { cat "$work/backup.log"; fail "marlune --backup-box"; }
set_dir=$(find "$root/home/tester/.local/share/Marlune/box-backups" -name services.xml -printf '%h\n' | head -n 1)
[ -n "$set_dir" ] || { cat "$work/backup.log"; fail "--backup-box made no set"; }
for f in var/tuxbox/boot/logo-lcd var/tuxbox/boot/logo-fb var/tuxbox/config/zapit/services.xml var/tuxbox/config/zapit/bouquets.xml; do
    cmp -s "$box/$f" "$set_dir/$(basename "$f")" || fail "--backup-box: $(basename "$f") differs from the box's"
done
kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""

step "the window, started and closed"
asuser sh -c 'cd && exec marlune' > "$work/window.log" 2>&1 &
window=$!
sleep 4
# The window module and Qt's widgets are loaded, and the program still runs.
pid=$(pgrep -n -x Marlune) || { cat "$work/window.log"; fail "the window did not start"; }
grep -q marlune_window.so "/proc/$pid/maps" || fail "the window module is not loaded"
grep -q libQt6Widgets "/proc/$pid/maps" || fail "Qt's widgets are not loaded"
kill -TERM "$pid"
wait "$window" 2>/dev/null || true
! grep -q 'cannot open\|error while loading\|could not load the Qt platform' "$work/window.log" ||
    { cat "$work/window.log"; fail "the window reported a problem"; }

step "man marlune lists every option of marlune --help"
inroot apt-get install -y -qq --no-install-recommends man-db > "$work/apt-man.log" 2>&1 ||
    { cat "$work/apt-man.log"; fail "man-db does not install"; }
for command in marlune tessel; do
    asuser "$command" --help | grep -o -- '--[a-z][a-z-]*' | sort -u > "$work/help-options"
    asuser env MANWIDTH=200 man "$command" 2>/dev/null | col -b | grep -o -- '--[a-z][a-z-]*' | sort -u > "$work/man-options"
    [ -s "$work/help-options" ] || fail "$command --help lists no options"
    missing=$(comm -23 "$work/help-options" "$work/man-options")
    [ -z "$missing" ] || fail "man $command lacks: $missing"
done
inroot apt-get remove --purge -y -qq man-db > /dev/null 2>&1

step "apt remove --purge marlune leaves nothing under /usr"
inroot apt-get remove --purge -y -qq marlune > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "apt remove"; }
inroot apt-get autoremove --purge -y -qq > "$work/autoremove.log" 2>&1 || true
# Every file and link the package brought is gone.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' > "$work/package-files"
left=""
while read -r f; do
    if [ -e "$root$f" ] || [ -L "$root$f" ]; then left="$left $f"; fi
done < "$work/package-files"
[ -z "$left" ] || fail "left after the purge:$left"
inroot find /usr -xdev | sort > "$work/usr-after"
new=$(comm -13 "$work/usr-before" "$work/usr-after" | grep -i 'marlune\|tessel' || true)
[ -z "$new" ] || fail "left under /usr: $new"

step "done in $(( $(date +%s) - started )) s"
