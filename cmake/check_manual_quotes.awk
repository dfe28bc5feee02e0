# The quoted phrases of a manual page's source against the page as mandoc
# renders it.  On a macro line every word that is the name of a callable
# mdoc macro is taken for that macro, so that ".Ql No bounce seen" renders
# as `bounce seen': the phrase's first word is gone, and mandoc -Tlint
# says nothing, since the line is good mdoc.  So for each Dq, Qq, Ql, Sq
# and Pq of the source the words up to the next macro, with the opening
# quote before them (and the closing one when nothing else follows), must
# stand in the rendering, and a quote that holds another on its line, which
# renders nested, is refused.
#
# Usage: awk -f check_manual_quotes.awk RENDERED PAGE
# RENDERED is mandoc -Tascii's output; every fault is one line, PAGE:LINE:
# what is wrong, and the exit status is 1 when there is one.
BEGIN {
    # mdoc(7)'s table of macros, column Callable.
    n = split("Ac Ad An Ao Ap Aq Ar At Bc Bo Bq Brc Bro Brq Bsx Bx Cd Cm Dc Do Dq Dv Dx " \
              "Ec Em En Eo Er Es Ev Fa Fc Fl Fn Fr Ft Fx Ic Li Lk Ms Mt Nm No Ns Nx Oc " \
              "Oo Op Ot Ox Pa Pc Pf Po Pq Qc Ql Qo Qq Sc So Sq Sx Sy Ta Tn Ux Va Vt Xc " \
              "Xo Xr", names, " ")
    for (i = 1; i <= n; i++)
        callable[names[i]] = 1
    # Macros that set how the words after them look: at a phrase's start
    # they are markup, not a word.  No is not one of them: back to the
    # normal font at the start of a quote changes nothing, so a No there is
    # always the word lost.
    n = split("Ar Cm Dv Em Er Ev Fa Fl Ic Li Nm Pa Sy Va", names, " ")
    for (i = 1; i <= n; i++)
        font[names[i]] = 1
    # Macros that enclose what follows them: a phrase that starts with one
    # is the enclosure's, and one of them quoting inside a quote renders
    # nested.
    n = split("Ao Aq Bo Bq Bro Brq Do Dq Eo Oo Op Po Pq Ql Qo Qq So Sq", names, " ")
    for (i = 1; i <= n; i++)
        enclosure[names[i]] = 1
    n = split("Do Dq Ql Qo Qq So Sq", names, " ")
    for (i = 1; i <= n; i++)
        quoting[names[i]] = 1
    # How -Tascii shows each; Pq is no quote, so a quote inside it is right.
    opening["Dq"] = "\""; closing["Dq"] = "\""; quote["Dq"] = 1
    opening["Qq"] = "\""; closing["Qq"] = "\""; quote["Qq"] = 1
    opening["Ql"] = "`"; closing["Ql"] = "'"; quote["Ql"] = 1
    opening["Sq"] = "`"; closing["Sq"] = "'"; quote["Sq"] = 1
    opening["Pq"] = "("; closing["Pq"] = ")"
    faults = 0
}

# The rendering, as one line: overstriking gone, a line broken after a
# hyphen joined again, every run of blanks and line ends one blank.
FILENAME == ARGV[1] {
    shown = shown $0 "\n"
    next
}
FNR == 1 {
    gsub("." sprintf("%c", 8), "", shown)
    while (match(shown, /[^ \n]-\n +/))
        shown = substr(shown, 1, RSTART + 1) substr(shown, RSTART + RLENGTH)
    gsub(/[ \t\n]+/, " ", shown)
}

/^\.\\"/ { next }

/^\./ {
    n = split($0, word, /[ \t]+/)
    word[1] = substr(word[1], 2)
    for (i = 1; i <= n; i++)
        if (word[i] in opening)
            check(word[i], i + 1)
}

# A single character that mdoc moves out of or next to a quote.
function delimiter(w) {
    return w ~ /^[.,:;?!()|]$/ || w == "[" || w == "]"
}

function fault(what) {
    printf "%s:%d: %s\n", FILENAME, FNR, what
    faults++
}

function check(macro, start,    j, k, w, text, phrase, whole, at) {
    if (start > n)
        return
    w = word[start]
    if ((w in callable) && !(w in font) && !(w in enclosure)) {
        fault(macro " " w " ...: its first word " w " is an mdoc macro, which mandoc takes " \
              "for one and drops; write \\&" w " for the word")
        return
    }
    j = start
    if (w in font)
        j++
    if (macro in quote)
        for (k = j; k <= n; k++)
            if (word[k] in quoting) {
                fault(macro " ... " word[k] ": a quote inside a quote on one line renders " \
                      "nested; close the first with its own macro (Do ... Dc) or give each " \
                      "a line")
                return
            }
    # What an enclosure at the start holds is checked as its own phrase.
    if (w in enclosure)
        return
    phrase = ""
    whole = 1
    for (k = j; k <= n; k++) {
        w = word[k]
        if (w in callable || delimiter(w) || w ~ /^"/) {
            # Only delimiters to the end: they stand outside the quote.
            for (; k <= n; k++)
                if (!delimiter(word[k]))
                    whole = 0
            break
        }
        text = w
        gsub(/\\&/, "", text)
        gsub(/\\-/, "-", text)
        gsub(/\\e/, "\\", text)
        # An escape of another kind renders as something else: the phrase
        # is checked up to it.
        at = index(text, "\\")
        if (at) {
            text = substr(text, 1, at - 1)
            whole = 0
        }
        if (text != "")
            phrase = phrase (phrase == "" ? "" : " ") text
        if (at)
            break
    }
    if (phrase == "")
        return
    expected = opening[macro] phrase (whole ? closing[macro] : "")
    if (!index(shown, expected))
        fault(macro " " phrase ": the rendered page lacks " expected)
}

END {
    exit (faults > 0)
}
