# shellcheck shell=bash
# Shared by the DOSBox and QEMU runners: with LPTPAD_REFRESH_EXPECTED=1 a
# run that saw other output than its expected file writes what it saw over
# that file, so that a deliberate change of a text is a code edit and a
# diff to review rather than many files edited by hand.

refresh_wanted() {
    [[ ${LPTPAD_REFRESH_EXPECTED-} == 1 ]]
}

# refresh_expected EXPECTED SEEN VERSION ANY: rewrites EXPECTED from SEEN,
# which is already in the file's own notation (a lone carriage return
# written "<CR>").  The "#" lines stay where they are; the other lines pair
# with SEEN's in order, and one that still matches, through "@VERSION@"
# (when VERSION is not empty) or a trailing "<ANY>" (when ANY is 1), is kept
# as it was, so that its placeholder survives.  A new line has VERSION
# written back as "@VERSION@".  EXPECTED is left untouched when nothing
# differs.
refresh_expected() {
    local expected=$1 seen=$2 version=$3 any=$4 fresh
    fresh=$(mktemp) || return 1
    awk -v version="$version" -v any="$any" '
        function replace(text, from, to,   at, out) {
            if (from == "") return text
            out = ""
            while ((at = index(text, from)) > 0) {
                out = out substr(text, 1, at - 1) to
                text = substr(text, at + length(from))
            }
            return out text
        }
        function fits(want, got) {
            want = replace(want, "@VERSION@", version)
            if (any == 1 && want ~ /<ANY>$/) {
                want = substr(want, 1, length(want) - 5)
                return substr(got, 1, length(want)) == want
            }
            return want == got
        }
        FILENAME == ARGV[1] { seen[++n] = $0; next }
        /^#/ { print; next }
        {
            if (++i <= n) print (fits($0, seen[i]) ? $0 : replace(seen[i], version, "@VERSION@"))
        }
        END { for (j = i + 1; j <= n; j++) print replace(seen[j], version, "@VERSION@") }
    ' "$seen" "$expected" >"$fresh" || {
        rm -f "$fresh"
        return 1
    }
    if cmp -s "$fresh" "$expected"; then
        rm -f "$fresh"
    else
        cat "$fresh" >"$expected" && rm -f "$fresh" && echo "refreshed $expected from what this run saw"
    fi
}
