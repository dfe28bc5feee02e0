#!/usr/bin/env bash
# The FreeDOS package as FreeDOS's tools and a DOS user meet it: made twice
# by the build's target, in two time zones and with two umasks, to the same
# bytes; its files and only those, each named in upper-case 8.3; the LSM's
# fields; the program byte for byte the build's; the texts in code page 437
# with CR LF; the sources the tree of HEAD.  The unpacked tree stays in
# WORK/tree for the DOSBox run of BIN\LPTPAD.COM.
#
#   check_freedos_package.sh BUILD SOURCE VERSION DESCRIPTION WORK
#
# Exit code 77 means skipped: no zip or unzip, or no git checkout.
set -uo pipefail
build=$1 source=$2 version=$3 description=$4 work=$5
readonly kSkip=77

fail() {
    echo "FAIL: $*"
    failed=1
}
for tool in zip unzip git; do
    command -v $tool >/dev/null || { echo "skipped: $tool is not installed (Debian package $tool)"; exit $kSkip; }
done
if ! prefix=$(git -C "$source" rev-parse --show-prefix 2>/dev/null) || [[ -n $prefix ]]; then
    echo "skipped: $source is not a git checkout, from which alone the package is made"
    exit $kSkip
fi

rm -rf "$work"
mkdir -p "$work"
package=$build/LPTPAD.ZIP
make_package() {
    if ! cmake --build "$build" --target freedos-package >"$work/build.log" 2>&1; then
        echo "FAIL: the freedos-package target failed:"
        cat "$work/build.log"
        exit 1
    fi
}
# Another zone, another umask and another second: none of them may show.
# The build's own umask comes last, so that the package it leaves has it.
(umask 077 && TZ=Pacific/Kiritimati make_package) || exit 1
cp "$package" "$work/first.zip"
sleep 2
make_package
failed=0
cmp -s "$work/first.zip" "$package" || fail "two builds of the package differ: $(cmp "$work/first.zip" "$package")"
echo "package: $(stat -c %s "$package") bytes"

# Every name, and nothing else; FreeDOS's tools and DOS take 8.3 only.
expected="APPINFO/
APPINFO/LPTPAD.LSM
BIN/
BIN/LPTPAD.COM
DOC/
DOC/LPTPAD/
DOC/LPTPAD/DOS.TXT
DOC/LPTPAD/LICENSE.TXT
DOC/LPTPAD/LPTPAD.TXT
DOC/LPTPAD/README.TXT
SOURCE/
SOURCE/LPTPAD/
SOURCE/LPTPAD/SOURCES.ZIP"
names=$(unzip -Z1 "$package")
[[ $names == "$expected" ]] || fail "the package holds, in order:
$names
expected:
$expected"
while IFS= read -r name; do
    IFS=/ read -ra parts <<<"${name%/}"
    for part in "${parts[@]}"; do
        [[ $part =~ ^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$ ]] || fail "$name: '$part' is no upper-case 8.3 name"
    done
done <<<"$names"

tree=$work/tree
unzip -q "$package" -d "$tree" || { echo "FAIL: unzip could not unpack it"; exit 1; }
cmp -s "$tree/BIN/LPTPAD.COM" "$build/LPTPAD.COM" || fail "BIN/LPTPAD.COM is not the build's LPTPAD.COM"

# crlf FILE: every line ends in CR LF, the last one too.
crlf() {
    [[ -s $1 ]] && ! grep -q -v $'\r$' "$1" && [[ $(tail -c 2 "$1" | od -An -tx1) == " 0d 0a" ]]
}
lsm=$tree/APPINFO/LPTPAD.LSM
crlf "$lsm" || fail "APPINFO/LPTPAD.LSM has a line end other than CR LF"
mapfile -t lines < <(tr -d '\r' <"$lsm")
[[ ${lines[0]-} == Begin3 ]] || fail "the LSM begins with '${lines[0]-}', not Begin3"
[[ ${lines[-1]-} == End ]] || fail "the LSM ends with '${lines[-1]-}', not End"
# field NAME: its value, once; "" when missing or given twice.
field() {
    local values
    values=$(printf '%s\n' "${lines[@]}" | sed -n "s/^$1: *//p")
    [[ $(grep -c . <<<"$values") -eq 1 ]] && echo "$values"
}
date=$(TZ=UTC git -C "$source" log -1 --format=%cd --date=format-local:%Y-%m-%d HEAD)
# FIELD|PATTERN its value must match (a bash regular expression).
fields=(
    "Title|^lptpad$"
    "Version|^${version//./\\.}$"
    "Entered-date|^$date$"
    "Description|^.{1,79}$"
    "Summary|."
    "Keywords|joystick"
    "Author|."
    "Maintained-by|."
    "Primary-site|."
    "Platforms|^DOS$"
    "Copying-policy|^MIT$"
)
for f in "${fields[@]}"; do
    name=${f%%|*} pattern=${f#*|}
    value=$(field "$name")
    [[ $value =~ $pattern ]] || fail "LSM field $name is '$value', which does not match $pattern (or it is missing or given twice)"
done
[[ $(field Description) == "$description" ]] || fail "LSM Description is not the project's: '$(field Description)'"
unknown=$(printf '%s\n' "${lines[@]:1:${#lines[@]}-2}" | grep -v -E "^($(printf '%s|' "${fields[@]%%|*}" | sed 's/|$//')): ")
[[ -z $unknown ]] || fail "LSM lines that are no field of it: $unknown"

# The texts as DOS shows them: CR LF, and code page 437, in which what
# UTF-8 writes in two or more bytes is one byte or transliterated.
for doc in README.TXT DOS.TXT LPTPAD.TXT LICENSE.TXT; do
    file=$tree/DOC/LPTPAD/$doc
    crlf "$file" || fail "DOC/LPTPAD/$doc has a line end other than CR LF"
    LC_ALL=C grep -q -P '[\xc2-\xf4][\x80-\xbf]' "$file" && fail "DOC/LPTPAD/$doc still holds UTF-8"
done
head -n 1 "$tree/DOC/LPTPAD/README.TXT" | grep -q '^# lptpad' || fail "README.TXT is not the README"
head -n 1 "$tree/DOC/LPTPAD/LPTPAD.TXT" | grep -q '^LPTPAD(1)' || fail "LPTPAD.TXT is not the manual page"
grep -q "lptpad $version" "$tree/DOC/LPTPAD/LPTPAD.TXT" || fail "LPTPAD.TXT's footer lacks the version"
LC_ALL=C grep -q $'\x08' "$tree/DOC/LPTPAD/LPTPAD.TXT" && fail "LPTPAD.TXT keeps the overstriking"
grep -q 'for developers' "$tree/DOC/LPTPAD/README.TXT" && fail "README.TXT keeps the developers' part"

# The sources: the tree of HEAD, file for file.
git -C "$source" ls-tree -r --name-only HEAD | LC_ALL=C sort >"$work/committed"
unzip -Z1 "$tree/SOURCE/LPTPAD/SOURCES.ZIP" | grep -v '/$' | LC_ALL=C sort >"$work/packed"
cmp -s "$work/committed" "$work/packed" ||
    fail "SOURCES.ZIP is not HEAD's tree: $(diff "$work/committed" "$work/packed" | head -n 5)"

[[ $failed -eq 0 ]] && echo "ok: $(wc -l <<<"$names") names, LSM fields, program, texts and sources"
exit $failed
