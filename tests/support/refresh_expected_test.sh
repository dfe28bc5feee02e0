#!/usr/bin/env bash
# refresh_expected on small expected files: "#" lines stay, a line that
# still matches through a placeholder keeps it, a changed line takes what
# was seen, and a file with nothing changed is not written.
# Usage: refresh_expected_test.sh SOURCE_DIR
set -uo pipefail
# shellcheck source=refresh_expected.sh
. "$1/tests/support/refresh_expected.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/lptpad-refresh-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

# check NAME ANY OLD SEEN WANT [PLACEHOLDER VALUE]...: each of OLD, SEEN
# and WANT is the file's text, lines separated by "|".
check() {
    local name=$1 any=$2
    tr '|' '\n' <<<"$3" >"$work/expected.txt"
    tr '|' '\n' <<<"$4" >"$work/seen.txt"
    tr '|' '\n' <<<"$5" >"$work/want.txt"
    shift 5
    refresh_expected "$work/expected.txt" "$work/seen.txt" "$any" "$@" >/dev/null
    if cmp -s "$work/want.txt" "$work/expected.txt"; then
        echo "ok $name"
    else
        echo "FAIL $name (wanted first):"
        diff "$work/want.txt" "$work/expected.txt"
        failed=1
    fi
}

check "a boot's case: one line changed, <ANY> and comments kept" 1 \
    "# why this case|lptpad 1: exit 1|# between|CapBnd:	<ANY>|old text" \
    "lptpad 1: exit 1|CapBnd:	000001ffffffffff|new text" \
    "# why this case|lptpad 1: exit 1|# between|CapBnd:	<ANY>|new text"
check "a DOS run: @VERSION@ and <CR> kept, the version of a new line written back" 0 \
    "# comment|lptpad @VERSION@, test|Port<CR>again|Press a key" \
    "lptpad 1.2.3, test|Port<CR>again|Pressed, lptpad 1.2.3" \
    "# comment|lptpad @VERSION@, test|Port<CR>again|Pressed, lptpad @VERSION@" @VERSION@ 1.2.3
check "a host transcript: each placeholder in its order, a backslash in a value as it is" 0 \
    "Run @BUTTONS@ 4 with @WINDOW@|@PATH@ is no file" \
    "Run /B 4 with --debounce 13|C:\\new is no file|Run /B 1" \
    "Run @BUTTONS@ 4 with @WINDOW@|@PATH@ is no file|Run @BUTTONS@ 1" \
    @VERSION@ 1.2.3 @BUTTONS@ /B @WINDOW@ "--debounce 13" @PATH@ "C:\\new"
check "a line more than before is added at the end" 0 \
    "# comment|one" "one|two" "# comment|one|two"
check "a line fewer than before is dropped, the comments stay" 0 \
    "one|# comment|two" "one" "one|# comment"
check "<ANY> is no placeholder where the runner has none" 0 \
    "abc<ANY>" "abcdef" "abcdef"

# A file that still matches is not written at all.
tr '|' '\n' <<<"# comment|lptpad @VERSION@|<ANY>" >"$work/same.txt"
tr '|' '\n' <<<"lptpad 9|anything" >"$work/seen.txt"
touch -d 2000-01-01 "$work/same.txt"
before=$(stat -c %Y "$work/same.txt")
said=$(refresh_expected "$work/same.txt" "$work/seen.txt" 1 @VERSION@ 9)
if [[ $(stat -c %Y "$work/same.txt") == "$before" && -z $said ]]; then
    echo "ok an unchanged file is not written"
else
    echo "FAIL an unchanged file was written (it says '$said')"
    failed=1
fi

# The text a file stands for: its comments out, its version and lone
# carriage returns written out, "<ANY>" left to the runner.
printf '%s\n' "# comment" "lptpad @VERSION@, test" "Port<CR>again" "CapBnd:	<ANY>" >"$work/read.txt"
printf '%s\n' "lptpad 1.2.3, test" $'Port\ragain' "CapBnd:	<ANY>" >"$work/want.txt"
if expected_text "$work/read.txt" 1.2.3 | cmp -s "$work/want.txt" -; then
    echo "ok a file reads as the text it stands for"
else
    echo "FAIL a file reads otherwise (wanted first, cat -A):"
    diff <(cat -A "$work/want.txt") <(expected_text "$work/read.txt" 1.2.3 | cat -A)
    failed=1
fi

# Only the variable set to 1 asks for a refresh.
for value in unset 0 yes 1; do
    if [[ $value == unset ]]; then unset LPTPAD_REFRESH_EXPECTED; else LPTPAD_REFRESH_EXPECTED=$value; fi
    refresh_wanted && got=yes || got=no
    want=no
    [[ $value == 1 ]] && want=yes
    if [[ $got == "$want" ]]; then
        echo "ok LPTPAD_REFRESH_EXPECTED $value: refresh $got"
    else
        echo "FAIL LPTPAD_REFRESH_EXPECTED $value: refresh $got"
        failed=1
    fi
done
exit $failed
