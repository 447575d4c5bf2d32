#!/bin/sh
# Runs the real program with the command lines that end without a window: --help and --version answer
# on standard output with status 0, and two files or an unknown option are a usage error on standard
# error with status 2, all of them even where there is no display at all.
#
# usage: program_arguments_test.sh QUORVANEL VERSION WORK_FOLDER
set -eu
quorvanel=$1 version=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
# A runtime folder of its own, so that Qt has nothing to say about a missing one.
mkdir -m 700 "$work/runtime"

fail() {
    echo "FAIL: quorvanel $arguments: $1"
    exit 1
}

# expect STATUS STREAM FIRST-LINE ARGUMENT...: the exit status, the first line printed on STREAM (out or
# err), and nothing of ours on the other stream.
expect() {
    status=$1 stream=$2 first=$3
    shift 3
    arguments=$*
    actual=0
    env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
        timeout 20 "$quorvanel" "$@" >"$work/out" 2>"$work/err" || actual=$?
    [ "$actual" = "$status" ] || fail "status $actual, expected $status"
    [ "$(head -n 1 "$work/$stream")" = "$first" ] || fail "standard $stream starts '$(head -n 1 "$work/$stream")'"
    other=out
    [ "$stream" = err ] || other=err
    [ ! -s "$work/$other" ] || fail "printed on standard $other too: $(cat "$work/$other")"
}

# No display to connect to: every answer is given before Qt starts.
expect 0 out "Usage: quorvanel [OPTION]... [FILE]" --help
expect 0 out "Usage: quorvanel [OPTION]... [FILE]" -platform xcb -h
expect 0 out "quorvanel $version" --version
expect 2 err "quorvanel: only one FILE can be given, not 'b.bmp' too" a.bmp b.bmp
expect 2 err "quorvanel: unknown option --bogus" --bogus
expect 2 err "quorvanel: unknown option --calidad" -platform xcb --calidad a.bmp
echo "PASS: --help, --version and usage errors end without a window"
