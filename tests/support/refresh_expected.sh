# shellcheck shell=bash
# The expected files' notation, shared by the DOSBox and the QEMU runners
# (and by the host tests for the refresh): how a file is read, and with
# LPTPAD_REFRESH_EXPECTED=1 how a run that saw other output than its
# expected file writes what it saw over that file, so that a deliberate
# change of a text is a code edit and a diff to review rather than many
# files edited by hand.

# expected_text EXPECTED VERSION: the text EXPECTED stands for, its "#"
# lines left out, "@VERSION@" written as VERSION and "<CR>" as a lone
# carriage return.  A trailing "<ANY>" is left for the runner that has it.
expected_text() {
    sed -e '/^#/d' -e "s/@VERSION@/$2/g" -e 's/<CR>/\r/g' "$1"
}

refresh_wanted() {
    [[ ${LPTPAD_REFRESH_EXPECTED-} == 1 ]]
}

# refresh_expected EXPECTED SEEN ANY [NAME VALUE]...: rewrites EXPECTED
# from SEEN, which is already in the file's own notation (a lone carriage
# return written "<CR>").  The "#" lines stay where they are; the other
# lines pair with SEEN's in order, and one that still matches, through its
# placeholders (each NAME standing for its VALUE, in the order given) or a
# trailing "<ANY>" (when ANY is 1), is kept as it was, so that its
# placeholders survive.  A new line has each VALUE written back as its
# NAME.  EXPECTED is left untouched when nothing differs.
refresh_expected() {
    local expected=$1 seen=$2 any=$3 fresh names
    shift 3
    fresh=$(mktemp) || return 1
    names=$(mktemp) || {
        rm -f "$fresh"
        return 1
    }
    # A name and its value a line each: awk's -v would read a backslash in
    # a value as an escape.
    (($# == 0)) || printf '%s\n' "$@" >"$names"
    awk -v any="$any" '
        function replace(text, from, to,   at, out) {
            if (from == "") return text
            out = ""
            while ((at = index(text, from)) > 0) {
                out = out substr(text, 1, at - 1) to
                text = substr(text, at + length(from))
            }
            return out text
        }
        function fits(want, got,   k) {
            for (k = 1; k <= places; k++) want = replace(want, name[k], value[k])
            if (any == 1 && want ~ /<ANY>$/) {
                want = substr(want, 1, length(want) - 5)
                return substr(got, 1, length(want)) == want
            }
            return want == got
        }
        function named(line,   k) {
            for (k = 1; k <= places; k++) line = replace(line, value[k], name[k])
            return line
        }
        FILENAME == ARGV[1] {
            if (FNR % 2) name[++places] = $0; else value[places] = $0
            next
        }
        FILENAME == ARGV[2] { seen[++n] = $0; next }
        /^#/ { print; next }
        { if (++i <= n) print (fits($0, seen[i]) ? $0 : named(seen[i])) }
        END { for (j = i + 1; j <= n; j++) print named(seen[j]) }
    ' "$names" "$seen" "$expected" >"$fresh"
    local status=$?
    rm -f "$names"
    if ((status != 0)); then
        rm -f "$fresh"
        return 1
    fi
    if cmp -s "$fresh" "$expected"; then
        rm -f "$fresh"
    else
        cat "$fresh" >"$expected" && rm -f "$fresh" && echo "refreshed $expected from what this run saw"
    fi
}
