#!/usr/bin/env bash
# Runs DOS programs under DOSBox, headless, and compares what they wrote to
# standard output and their exit codes with the expected ones.
#
#   run_dosbox.sh DOSBOX VERSION DEVICE WORKDIR FILE... -- RUN...
#
# DEVICE is "disney" or "none": whether DOSBox puts its Disney Sound
# Source, and with it a printer port in the BIOS table, at 0x378.  Each FILE
# is copied into the DOS drive, its name in upper case; a folder's files
# and folders go in as they are named, so that an unpacked package runs
# from its own tree.  Each RUN is "COMMAND|STDIN|EXPECTED|CODE":
# the DOS command line, "-" or "key" (standard input is then a file, so a
# key counts as waiting), the file with the expected output and the expected
# exit code.  The runs share one DOSBox session, in order.
#
# Expected files are plain text: lines starting with "#" are comments, each
# line end stands for CR LF, "<CR>" for a lone carriage return, and
# "@VERSION@" for the program's version.
#
# With LPTPAD_REFRESH_EXPECTED=1 a run whose output differs writes it over
# its expected file (see tests/support/refresh_expected.sh).
#
# Exit code 77 means skipped: DOSBox or the program is not there.
set -uo pipefail
# shellcheck source=../support/refresh_expected.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/refresh_expected.sh"

readonly kSkip=77
readonly kTimeoutSeconds=60

dosbox=$1 version=$2 device=$3 workdir=$4
shift 4
files=()
while [[ $# -gt 0 && $1 != "--" ]]; do
    files+=("$1")
    shift
done
shift
runs=("$@")

if [[ -z $dosbox || ! -x $dosbox ]]; then
    echo "skipped: dosbox is not installed"
    exit $kSkip
fi
for f in "${files[@]}"; do
    if [[ ! -f $f && ! -d $f ]]; then
        echo "skipped: $f was not built"
        exit $kSkip
    fi
done

case $device in
disney) disney=true ;;
none) disney=false ;;
*)
    echo "unknown device '$device'"
    exit 2
    ;;
esac

rm -rf "$workdir"
drive=$workdir/drive
mkdir -p "$drive" "$workdir/home"
for f in "${files[@]}"; do
    if [[ -d $f ]]; then
        cp -R "$f/." "$drive/"
        continue
    fi
    name=$(basename "$f")
    cp "$f" "$drive/${name^^}"
done
printf 'x\r\n' >"$drive/KEY.TXT"

# Only what the tests depend on is set; sound is off so that no audio
# device is needed.
cat >"$workdir/dosbox.conf" <<EOF
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cputype=386
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=$disney
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[serial]
serial1=disabled
serial2=disabled
[dos]
xms=false
ems=false
umb=false
[ipx]
ipx=false
EOF

# A batch file records each exit code: IF ERRORLEVEL n holds for n and
# above, so the tests go from high to low.
batch=$drive/RUN.BAT
printf '@ECHO OFF\r\n' >"$batch"
i=0
for run in "${runs[@]}"; do
    IFS='|' read -r command stdin _ _ <<<"$run"
    input=""
    [[ $stdin == key ]] && input=" <KEY.TXT"
    {
        printf '%s%s >OUT%d.TXT\r\n' "$command" "$input" "$i"
        for level in 4 3 2 1; do
            printf 'IF ERRORLEVEL %d GOTO C%d_%d\r\n' "$level" "$i" "$level"
        done
        printf 'ECHO 0 >CODE%d.TXT\r\nGOTO E%d\r\n' "$i" "$i"
        for level in 1 2 3; do
            printf ':C%d_%d\r\nECHO %d >CODE%d.TXT\r\nGOTO E%d\r\n' "$i" "$level" "$level" "$i" "$i"
        done
        printf ':C%d_4\r\nECHO 4 or more >CODE%d.TXT\r\n:E%d\r\n' "$i" "$i" "$i"
    } >>"$batch"
    i=$((i + 1))
done

# -exit only ends DOSBox after a program named on its command line, so the
# last command is an explicit exit.  HOME keeps DOSBox's own files in the
# work folder; no display, no sound, no standard input.
HOME=$workdir/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout --kill-after=5 "$kTimeoutSeconds" "$dosbox" -conf "$workdir/dosbox.conf" \
    -c "MOUNT C \"$drive\"" -c "C:" -c "CALL RUN.BAT" -c "EXIT" \
    </dev/null >"$workdir/dosbox.log" 2>&1
status=$?
if [[ $status -eq 124 || $status -eq 137 ]]; then
    echo "dosbox did not finish within $kTimeoutSeconds seconds; its log:"
    cat "$workdir/dosbox.log"
    exit 1
fi

failed=0
i=0
for run in "${runs[@]}"; do
    IFS='|' read -r command _ expected code <<<"$run"
    run_failed=0
    want=$workdir/want$i.txt
    sed -e '/^#/d' -e "s/@VERSION@/$version/g" -e 's/$/\r/' -e 's/<CR>/\r/g' "$expected" >"$want"
    got=$drive/OUT$i.TXT
    if [[ ! -f $got ]]; then
        echo "FAIL '$command': no output file; dosbox log:"
        cat "$workdir/dosbox.log"
        run_failed=1
    elif ! cmp -s "$want" "$got"; then
        echo "FAIL '$command': output differs from $expected (cat -A, expected first):"
        diff <(cat -A "$want") <(cat -A "$got")
        run_failed=1
        if refresh_wanted; then
            seen=$workdir/seen$i.txt
            sed -e 's/\r$//' -e 's/\r/<CR>/g' "$got" >"$seen"
            refresh_expected "$expected" "$seen" "$version" 0
        fi
    fi
    got_code=$(tr -d '\r\n' <"$drive/CODE$i.TXT" 2>/dev/null | sed 's/ *$//')
    if [[ $got_code != "$code" ]]; then
        echo "FAIL '$command': exit code '$got_code', expected $code"
        run_failed=1
    fi
    if [[ $run_failed -eq 0 ]]; then
        echo "ok '$command' (exit code $code)"
    else
        failed=1
    fi
    i=$((i + 1))
done
exit $failed
