#!/bin/sh
# Debian's package checker on the one .changes in DIR, and so on the source
# package and the binary packages it lists: any error (E:) or warning (W:)
# fails; informational notes, pedantic ones included, are printed so that
# they show in the test's output.  Without lintian the test is skipped.
# Usage: check_lintian.sh DIR
set -u
if ! command -v lintian >/dev/null 2>&1; then
    echo "lintian is not installed (Debian package lintian): not checking the package"
    exit 77
fi
set -- "$1"/*.changes
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "expected one .changes, found: $*"
    exit 1
fi
# lintian warns when it runs as root, as CI does; that line is not about the
# package and goes to standard error, which is left alone.
out=$(lintian --pedantic --display-info --tag-display-limit 0 "$1")
rc=$?
printf '%s\n' "$out"
if [ $rc -ne 0 ] || printf '%s\n' "$out" | grep -q '^[EW]: '; then
    echo "lintian found errors or warnings in $1 (exit $rc)"
    exit 1
fi
echo "lintian: no error and no warning in $1"
