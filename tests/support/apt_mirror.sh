# shellcheck shell=bash
# debian_mirror SUITE: the address of the first of apt's sources that gives
# SUITE's main, in either of apt's two formats, for debootstrap; nothing
# when there is none.  The tests that make a Debian system take the mirror
# from here, so that the machine's own choice is the only one.
debian_mirror() {
    local suite=$1 file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f $file ]] || continue
        # deb [options] URI SUITE COMPONENT...
        awk -v suite="$suite" '$1 == "deb" {
                sub(/\[[^]]*\]/, "")
                if ($3 == suite) for (i = 4; i <= NF; i++) if ($i == "main") { print $2; exit }
            }' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -f $file ]] || continue
        awk -v suite="$suite" '
            function flush() {
                if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") &&
                    (" " comps " ") ~ / main / && enabled != "no") { split(uris, u, " "); print u[1]; exit }
                types = uris = suites = comps = ""; enabled = ""
            }
            /^[ \t]*$/ { flush(); next }
            /^#/ { next }
            { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "") }
            key == "types" { types = $0 } key == "uris" { uris = $0 }
            key == "suites" { suites = $0 } key == "components" { comps = $0 }
            key == "enabled" { enabled = tolower($0) }
            END { flush() }' "$file"
    done | head -n 1
}
