#!/usr/bin/env bash
# cmake/check_manual_quotes.awk on one-line pages: each source line below
# renders as written, or is refused with the words of its fault.
# Usage: manual_quotes_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
command -v mandoc >/dev/null || { echo "SKIPPED: mandoc is not installed (Debian package mandoc)"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/lptpad-manual-quotes.XXXXXX")
trap 'rm -rf "$work"' EXIT

# SOURCE LINE | "" when it passes, or words of the fault
cases=(
    '.Ql \&No bounce seen: the stick is fine\&.|'
    '.Ql No bounce seen: the stick is fine\&.|first word No is an mdoc macro'
    '.Dq At once|first word At is an mdoc macro'
    '.Pq An hour or so|first word An is an mdoc macro'
    '.Dq Li lptpad 1 Ns , as root|'
    '.Pq Ql fg ;|'
    '.Pq Do one Dc , Do two Dc ,|'
    '.Pq Dq one , Dq two ,|a quote inside a quote'
    '.Ql \-x and \eN .|'
    '.Sq Li lptpad:\& Ar FILE|'
)
failed=0
for c in "${cases[@]}"; do
    line=${c%|*} want=${c##*|}
    printf '.Dd January 1, 2026\n.Dt T 1\n.Os\n.Sh NAME\n.Nm t\n.Nd t\n.Sh DESCRIPTION\nText\n%s\nmore text.\n' \
        "$line" >"$work/t.1"
    if ! mandoc -Tascii -Owidth=1000 "$work/t.1" >"$work/shown"; then
        echo "FAIL '$line': mandoc refused the page"
        failed=1
        continue
    fi
    got=$(awk -f "$source_dir/cmake/check_manual_quotes.awk" "$work/shown" "$work/t.1")
    status=$?
    if [[ -z $want ]]; then
        [[ $status -eq 0 && -z $got ]] || { echo "FAIL '$line': refused: $got"; failed=1; continue; }
    elif [[ $status -eq 0 || $got != *"t.1:9: "*"$want"* ]]; then
        echo "FAIL '$line': exit $status, '$got', expected a line at t.1:9 with '$want'"
        failed=1
        continue
    fi
    echo "ok '$line'${got:+: $got}"
done
exit $failed
