#!/usr/bin/env bash
# tools/test's own steps, run on a copy of it among fakes of dpkg-query,
# apt-get, cmake, ctest and tools/fuzz that log every call:
#  - a missing package whose installation would remove another stops it
#    with one line naming both, before apt installs anything;
#  - apt's update and install wait for a lock that another apt holds,
#    saying so once, and stop at once on any other error;
#  - otherwise apt installs with --no-remove, says what it installs, and
#    the suites run in the order the header gives (default, asan, none,
#    fuzzing);
#  - the fuzzer's output goes to build-fuzz/fuzz.log, and one line says
#    how many inputs it ran.
# tools/test installs only as root; elsewhere this is skipped (77).
# Usage: test_command.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
((EUID == 0)) || { echo "SKIPPED: tools/test installs packages only as root"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/lptpad-tools-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# tools/test is copied as it stands; the rest of its folder is fake.
mkdir -p "$work/tree/tools" "$work/bin"
cp "$source_dir/tools/test" "$work/tree/tools/test"
log=$work/calls
fake() {
    printf '#!/usr/bin/env bash\necho "%s $*" >>"%s"\n%s\n' "$1" "$log" "$2" >"$work/bin/$1"
    chmod 755 "$work/bin/$1"
}
# Every package is installed but lintian.
fake dpkg-query 'for p in "${@:3}"; do [[ $p == lintian ]] || echo "ii $p"; done'
fake cmake ':'
fake ctest ':'
printf '#!/usr/bin/env bash\necho "tools/fuzz" >>"%s"\nfor i in $(seq 300); do echo "#$i NEW cov: $i"; done\necho "stat::number_of_executed_units: 4242"\n' \
    "$log" >"$work/tree/tools/fuzz"
chmod 755 "$work/tree/tools/fuzz"

run() {
    : >"$log"
    PATH="$work/bin:$PATH" "$work/tree/tools/test" >"$work/out" 2>"$work/err"
}

# apt's plan removes a package: one line, and no install.
fake apt-get 'if [[ $1 == install && $2 == -s ]]; then echo "Remv busybox [1:1.35.0-4]"; echo "Inst lintian (2.116)"; fi'
run && fail "tools/test went on although installing lintian would remove busybox"
[[ $(wc -l <"$work/err") -eq 1 ]] || fail "not one line on standard error: $(cat "$work/err")"
grep -q "lintian would remove busybox" "$work/err" || fail "the line does not name both: $(cat "$work/err")"
grep -v ' -s ' "$log" | grep -q '^apt-get install' && fail "apt-get installed after all: $(cat "$log")"
grep -q '^cmake' "$log" && fail "the suites ran after the refusal"
echo "ok: a removal is refused in one line: $(cat "$work/err")"

# No removal: --no-remove, what it installs, the order, the log.
fake apt-get 'if [[ $1 == install && $2 == -s ]]; then echo "Inst lintian (2.116)"; fi'
run || fail "tools/test failed: $(cat "$work/err")"
grep -q '^apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends lintian --no-remove' "$log" ||
    fail "apt-get was not asked to install without removing: $(cat "$log")"
grep -qx 'tools/test: installing lintian' "$work/out" || fail "it did not say what it installs"
order=$(grep -E '^(ctest|tools/fuzz)' "$log" | awk '{ print $1, $3 }' | tr '\n' ',')
[[ $order == "ctest default,ctest asan,ctest none,tools/fuzz ," ]] || fail "the suites ran in the order $order"
grep -q 'NEW cov' "$work/out" "$work/err" && fail "the fuzzer's output is not kept to its log"
grep -q 'stat::number_of_executed_units: 4242' "$work/tree/build-fuzz/fuzz.log" ||
    fail "build-fuzz/fuzz.log lacks the fuzzer's output"
summary=$(grep -c 'fuzzing' "$work/out")
[[ $summary -eq 1 ]] && grep -q 'fuzzing: 4242 inputs' "$work/out" ||
    fail "no one-line summary of the fuzzing: $(cat "$work/out")"
echo "ok: installed with --no-remove, suites in order, fuzzing summed up: $(grep fuzzing "$work/out")"

# A lock held by another apt: each of update and install is refused twice,
# then gets it; anything else apt says stops tools/test at once.
# apt_fake FAILURE: update and install print FAILURE and exit with 100 on
# their first two tries.
apt_fake() {
    fake apt-get "if [[ \$1 == install && \$2 == -s ]]; then echo 'Inst lintian (2.116)'; exit 0; fi
tries=$work/tries.\$3
n=\$(cat \"\$tries\" 2>/dev/null || echo 0)
echo \$((n + 1)) >\"\$tries\"
if ((n < 2)); then echo '$1' >&2; exit 100; fi"
}
tries() {
    cat "$work/tries.$1" 2>/dev/null || echo 0
}
lock='E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)'
rm -f "$work"/tries.*
apt_fake "$lock"
run || fail "tools/test did not wait for the lock: $(cat "$work/err")"
[[ $(tries update) -eq 3 && $(tries install) -eq 3 ]] ||
    fail "update tried $(tries update) times and install $(tries install), not 3 each: $(cat "$log")"
waits=$(grep -c '^tools/test: apt could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get); waiting up to 10 minutes for it$' "$work/out")
[[ $waits -eq 2 ]] || fail "not one line for each command's wait: $(cat "$work/out")"
grep -q "^ctest .*default" "$log" || fail "the suites did not run after the wait: $(cat "$log")"
echo "ok: a held lock is waited for: $(grep -m 1 waiting "$work/out")"

rm -f "$work"/tries.*
apt_fake "E: The repository 'http://example.invalid bookworm Release' does not have a Release file."
run && fail "tools/test went on after apt-get update failed"
[[ $(tries update) -eq 1 && $(tries install) -eq 0 ]] ||
    fail "update tried $(tries update) times and install $(tries install) after an error that is not a lock"
grep -q 'does not have a Release file' "$work/err" || fail "apt's error was not shown: $(cat "$work/err")"
grep -q waiting "$work/out" && fail "it waited on an error that is not a lock"
echo "ok: any other error stops it at once"
