#!/usr/bin/env bash
# Replays a record that LPTPAD.COM wrote under DOSBox on the host's
# simulated PC, and holds the replay against what DOSBox showed.
#
#   replay_record.sh LPTPAD VERSION RECORD EXPECTED_RECORD OUTPUT SCREEN CODE -- ARG...
#
# RECORD is the file the DOSBox run kept (run_dosbox.sh's keep=NAME);
# EXPECTED_RECORD is its text with LF line ends, "@VERSION@" for the
# version, and a line ending in "<ANY>" matching any line that starts with
# the text before it: the moment of the key that ends the replay comes
# from DOSBox's clock, which runs as fast as the host lets it.  OUTPUT, SCREEN
# and CODE are what the DOSBox run was held against: its expected output
# and screen, in run_dosbox.sh's notation, and its exit code.  LPTPAD runs
# with ARGs and LPTPAD_SIM=RECORD, and must give that output less the line
# that names the record, that exit code, and on standard error the
# screen's lines, each joined with the lines DOS wrapped off it.
#
# With LPTPAD_REFRESH_EXPECTED=1 a record that differs writes its text
# over EXPECTED_RECORD.
#
# Exit code 77 means skipped: the program or the record is not there.
set -uo pipefail
# shellcheck source=../support/refresh_expected.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/refresh_expected.sh"

readonly kSkip=77

lptpad=$1 version=$2 record=$3 expected_record=$4 output=$5 screen=$6 code=$7
shift 7
[[ ${1-} == "--" ]] && shift
args=("$@")

if [[ ! -x $lptpad ]]; then
    echo "skipped: $lptpad was not built"
    exit $kSkip
fi
if [[ ! -f $record ]]; then
    echo "skipped: there is no $record; the DOSBox run that keeps it was skipped"
    exit $kSkip
fi

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failed=0

# The record is a DOS text file: every line, the last too, ends in CR LF.
lines=$(wc -l <"$record")
if [[ $(grep -c $'\r$' "$record") -ne $lines || $(tr -cd '\r' <"$record" | wc -c) -ne $lines ||
    -n $(tail -c 1 "$record") ]]; then
    echo "FAIL: not every line of $record ends in CR LF, or a CR stands elsewhere (cat -A):"
    cat -A "$record"
    failed=1
fi
tr -d '\r' <"$record" >"$work/record.txt"
sed "s/@VERSION@/$version/g" "$expected_record" >"$work/want-record.txt"
# fitted.txt is the expected record with each line that the record does
# not match replaced by the record's, shown.txt the same with every line
# replaced that it matches through "<ANY>" too; exits 1 when any differs.
fit_record() {
    awk -v fitted="$work/fitted.txt" -v shown="$work/shown.txt" '
        function fits(want, got) {
            if (want ~ /<ANY>$/) {
                want = substr(want, 1, length(want) - 5)
                return substr(got, 1, length(want)) == want
            }
            return want == got
        }
        NR == FNR { got[++n] = $0; next }
        {
            if (++m > n) { differs = 1; print > shown; next }
            if (fits($0, got[m])) { print > fitted; print got[m] > shown }
            else { differs = 1; print got[m] > fitted; print > shown }
        }
        END {
            for (i = m + 1; i <= n; i++) print got[i] > fitted
            exit (differs || n > m)
        }' "$work/record.txt" "$work/want-record.txt"
}
# Whatever the key's moment, the replay must end on it as the run did.
if [[ $(tail -n 1 "$work/record.txt") =~ ^key\ [0-9]+us$ ]]; then
    echo "ok: the record ends on its key"
else
    echo "FAIL: the last line of $record is no key: $(tail -n 1 "$work/record.txt")"
    failed=1
fi
if fit_record; then
    echo "ok: the record is $expected_record"
else
    echo "FAIL: the record differs from $expected_record (expected first):"
    diff "$work/shown.txt" "$work/record.txt"
    failed=1
    if refresh_wanted; then
        sed "s/${version//./\\.}/@VERSION@/g" "$work/fitted.txt" >"$expected_record"
        echo "refreshed $expected_record from what this run saw"
    fi
fi

LPTPAD_SIM=$record "$lptpad" "${args[@]}" >"$work/out.txt" 2>"$work/err.txt"
got_code=$?
if [[ $got_code -ne $code ]]; then
    echo "FAIL: the replay's exit code is $got_code, DOSBox's $code"
    failed=1
fi

# DOSBox's output, without its CR LF line ends and the line naming the
# record, which the replay writes none of.
expected_text "$output" "$version" >"$work/dos-out.txt"
if [[ $(grep -c '^The readings are recorded in .*\.$' "$work/dos-out.txt") -ne 1 ]]; then
    echo "FAIL: $output does not name the record in one line"
    failed=1
fi
grep -v '^The readings are recorded in .*\.$' "$work/dos-out.txt" >"$work/want-out.txt"
if cmp -s "$work/want-out.txt" "$work/out.txt"; then
    echo "ok: the replay's output is DOSBox's"
else
    echo "FAIL: the replay's output differs from DOSBox's (DOSBox's first):"
    diff "$work/want-out.txt" "$work/out.txt"
    failed=1
fi

# DOS breaks a diagnostic at a blank and indents the rest by two.
expected_text "$screen" "$version" |
    awk 'NR > 1 && /^  / { line = line " " substr($0, 3); next }
         NR > 1 { print line }
         { line = $0 }
         END { if (NR > 0) print line }' >"$work/want-err.txt"
if cmp -s "$work/want-err.txt" "$work/err.txt"; then
    echo "ok: the replay's diagnostics are DOSBox's, lines joined"
else
    echo "FAIL: the replay's diagnostics differ from DOSBox's screen (DOSBox's first):"
    diff "$work/want-err.txt" "$work/err.txt"
    failed=1
fi
exit $failed
