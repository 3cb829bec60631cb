#!/bin/sh
# Installs what Marlune needs from Debian's packages, builds it and then
#   ./marlune.sh start            starts Marlune
#   ./marlune.sh test             runs every test
#   ./marlune.sh sanitize         builds a second copy with AddressSanitizer and
#                                 UndefinedBehaviorSanitizer and runs every test there
#   ./marlune.sh fuzz [SECONDS]   runs each fuzz target for SECONDS (default 30)
#   ./marlune.sh package          makes the Debian package build/marlune_*.deb
#   ./marlune.sh install-test     makes the package, installs it into a fresh
#                                 Debian 12 root and uses it there (as root)
# Works as root and as a user with sudo; a second run only rebuilds what changed.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
what=${1:-start}

case "$what" in
    start|test|build|sanitize|fuzz|package|install-test) ;;
    *) echo "usage: $0 start|test|build|sanitize|fuzz [SECONDS]|package|install-test" >&2; exit 2 ;;
esac

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi

install_packages() {
    packages=$(grep -v '^#' "$1" | tr '\n' ' ')
    missing=""
    for p in $packages; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    if [ -n "$missing" ]; then
        echo "Installing:$missing"
        $sudo apt-get update -qq
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
    fi
}

install_packages "$here/scripts/packages.txt"
[ "$what" = fuzz ] && install_packages "$here/scripts/packages-fuzz.txt"
[ "$what" = install-test ] && install_packages "$here/scripts/packages-install-test.txt"

jobs=$(nproc 2>/dev/null || echo 2)

# configure FOLDER [CMAKE ARGUMENTS...]: once, and again whenever the
# arguments change; otherwise only rebuilds. ccache is used where the
# machine has it.
configure() {
    folder=$1; shift
    if command -v ccache >/dev/null 2>&1; then
        set -- "$@" -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
    fi
    wanted="$*"
    if [ ! -f "$folder/CMakeCache.txt" ] || [ "$(cat "$folder/.marlune-configure" 2>/dev/null)" != "$wanted" ]; then
        cmake -S "$here" -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
        printf '%s' "$wanted" > "$folder/.marlune-configure"
    fi
}

case "$what" in
    start|test|build|package|install-test)
        build="$here/build"
        configure "$build"
        cmake --build "$build" -j "$jobs"
        case "$what" in
            start) exec "$build/bin/Marlune" ;;
            test) cd "$build"; exec ctest --output-on-failure -j "$jobs" --timeout 600 ;;
            package|install-test)
                rm -f "$build"/marlune_*.deb
                (cd "$build" && cpack -G DEB)
                if [ "$what" = install-test ]; then
                    exec $sudo "$here/scripts/fresh-root-test.sh" "$build"/marlune_*.deb
                fi ;;
        esac ;;
    sanitize)
        build="$here/build-sanitize"
        flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
        configure "$build" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
            -DMARLUNE_BUILD_BENCHMARKS=OFF
        cmake --build "$build" -j "$jobs"
        cd "$build"
        ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1} \
        UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
            exec ctest --output-on-failure -j "$jobs" --timeout 900 ;;
    fuzz)
        seconds=${2:-30}
        build="$here/build-fuzz"
        flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
        flags="$flags -fsanitize-coverage-ignorelist=$here/tests/fuzz/coverage-ignorelist.txt"
        configure "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
            -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
            -DMARLUNE_FUZZ=ON -DMARLUNE_BUILD_TESTS=OFF -DMARLUNE_BUILD_BENCHMARKS=OFF
        cmake --build "$build" -j "$jobs" --target fuzz_all
        exec "$here/scripts/fuzz-run.sh" "$build/tests/fuzz" "$seconds" ;;
esac
