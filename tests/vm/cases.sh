# shellcheck shell=bash
# Shared by the boots' runners: how a runner skips or fails, and the
# guest's cases, read from its console log, against the expected files of
# the boot.  The runner sets console (the log), work (its folder, where
# each case's output is kept), source (the folder of tests/vm) and
# program_version (which the expected files write "@VERSION@") before it
# compares.

readonly kSkip=77

# shellcheck source=../support/refresh_expected.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/refresh_expected.sh"

# A boot that cannot be had here is skipped, except where CI asks for
# every boot.
skip() {
    if [[ ${LPTPAD_VM_REQUIRED-} == 1 ]]; then
        echo "FAIL (LPTPAD_VM_REQUIRED=1, so this may not be skipped): $*"
        exit 1
    fi
    echo "skipped: $*"
    exit $kSkip
}

fail() {
    echo "FAIL: $*"
    exit 1
}

show_console() {
    echo "---- QEMU's own output:"
    cat "$work/qemu.log"
    echo "---- the whole guest console:"
    tr -d '\r' <"$console"
    echo "---- end of the guest console"
}

# Lines of one case's block, carriage returns of the serial line removed.
case_output() {
    tr -d '\r' <"$console" | awk -v name="$1" '
        $0 == "@@@ end " name { inside = 0 }
        inside { print }
        $0 == "@@@ begin " name { inside = 1 }'
}

# 0 when got matches want line by line, "<ANY>" standing for any rest.
matches() {
    local want=$1 got=$2
    awk '
        NR == FNR { want[++n] = $0; next }
        { got[++m] = $0 }
        END {
            if (n != m) exit 1
            for (i = 1; i <= n; i++) {
                w = want[i]
                if (w ~ /<ANY>$/) {
                    w = substr(w, 1, length(w) - 5)
                    if (substr(got[i], 1, length(w)) != w) exit 1
                } else if (w != got[i]) exit 1
            }
        }' "$want" "$got"
}

# compare_cases BOOT: "ok CASE" or "FAIL CASE: ..." for each case of
# SOURCE/expected/BOOT/CASE.txt and each case the guest ran without one;
# sets failed to 1 when any case failed, else 0.
compare_cases() {
    local boot=$1 expected name want got
    failed=0
    declare -A expected_cases=()
    for expected in "$source/expected/$boot"/*.txt; do
        [[ -f $expected ]] || continue
        name=$(basename "$expected" .txt)
        expected_cases[$name]=1
        want=$work/want-$name.txt
        got=$work/got-$name.txt
        expected_text "$expected" "$program_version" >"$want"
        case_output "$name" >"$got"
        if ! tr -d '\r' <"$console" | grep -x "@@@ begin $name" >/dev/null; then
            echo "FAIL $name: the guest did not run this case"
            failed=1
        elif matches "$want" "$got"; then
            echo "ok $name"
        else
            echo "FAIL $name: output differs from $expected (expected first):"
            diff "$want" "$got"
            failed=1
            if refresh_wanted; then
                refresh_expected "$expected" "$got" 1 @VERSION@ "$program_version"
            fi
        fi
    done
    # Every case's output is kept in WORK/got-CASE.txt, so that a new case's
    # expected file can start from it.
    while read -r name; do
        if [[ -z ${expected_cases[$name]-} ]]; then
            case_output "$name" >"$work/got-$name.txt"
            echo "FAIL $name: no expected file $source/expected/$boot/$name.txt (its output is in $work/got-$name.txt)"
            failed=1
        fi
    done < <(tr -d '\r' <"$console" | sed -n 's/^@@@ begin //p')
    [[ ${#expected_cases[@]} -gt 0 ]] || {
        echo "FAIL: no expected files in $source/expected/$boot"
        failed=1
    }
}

# After QEMU has ended with `status` (the boot was allowed `limit`
# seconds): the guest must have come to its end, and then each case is
# compared.  Exits with the boot's result.
finish_boot() {
    local status=$1 limit=$2
    # grep -q would leave tr writing to a closed pipe, which pipefail takes
    # for a failure when the console is long: every search reads to the end.
    if [[ ! -f $console ]] || ! tr -d '\r' <"$console" | grep -x '@@@ done' >/dev/null; then
        [[ $status -eq 124 || $status -eq 137 ]] && echo "FAIL: the boot took more than $limit s"
        echo "FAIL: the guest script did not finish"
        show_console
        exit 1
    fi
    compare_cases "$boot"
    [[ $failed -eq 0 ]] || show_console
    exit $failed
}
