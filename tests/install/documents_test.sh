#!/bin/bash
# The manual pages and the shell completion know every option that the
# programs' --help lists, and the software-centre data is valid.
#   documents_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$1
source=$2
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

options() { grep -o -- '--[a-z][a-z-]*' | sort -u; }

for command in marlune tessel; do
    help=$(QT_QPA_PLATFORM=offscreen "$build/desktop/man/$command" --help | options)
    [ -n "$help" ] || fail "$command --help lists no options"
    page=$(MANWIDTH=200 man -l "$build/desktop/man/$command.1.gz" 2>/dev/null | col -b)
    [ -n "$page" ] || fail "man -l $command.1.gz shows nothing"
    missing=$(comm -23 <(echo "$help") <(echo "$page" | options))
    [ -z "$missing" ] || fail "the manual page of $command lacks" $missing
    for section in 'EXIT STATUS' FILES ENVIRONMENT; do
        grep -q "^$section" <<<"$page" || fail "the manual page of $command has no $section"
    done
    grep -q "^ *$command \[\?-" <<<"$page" || grep -q "^ *$command\b" <<<"$page" ||
        fail "the manual page of $command does not name the command $command"
    missing=$(comm -23 <(echo "$help") <(options < "$source/app/desktop/completion/$command"))
    [ -z "$missing" ] || fail "the completion of $command lacks" $missing
done

appstreamcli validate --no-net --pedantic "$source/app/desktop/org.example.marlune.metainfo.xml" ||
    fail "appstreamcli validate"

if [ "$failures" -eq 0 ]; then echo "documents: all checks passed"; fi
[ "$failures" -eq 0 ]
