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
# from its own tree.  Each RUN is "COMMAND|STDIN|EXPECTED|CODE", and then
# any of "|screen=FILE" and "|keep=NAME": the DOS command line, "-" or
# "key" (standard input is then a file, so a key counts as waiting), the
# file with the expected output and the expected exit code.  The runs share
# one DOSBox session, in order.
#
# No DOS shell redirects standard error, which goes to the screen: with
# screen=FILE the screen is cleared before the command, and RTPROBE.COM,
# which must be one of the FILEs, writes what the run left on it after it;
# that text is held against FILE as the output is.  With keep=NAME the run
# must write the file NAME in C:\; it is taken out of the drive after the
# run, so that no later run's file passes for it, and kept as
# WORKDIR/kept/NAME.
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

# A skipped test leaves nothing that a later one could take for its files.
rm -rf "$workdir"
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

drive=$workdir/drive
mkdir -p "$drive" "$workdir/home" "$workdir/kept"
for f in "${files[@]}"; do
    if [[ -d $f ]]; then
        cp -R "$f/." "$drive/"
        continue
    fi
    name=$(basename "$f")
    cp "$f" "$drive/${name^^}"
done
printf 'x\r\n' >"$drive/KEY.TXT"

# Each run's options: screens[i] is its FILE or empty, keeps[i] its NAMEs,
# blank separated; in the drive the k-th name kept is KEEPk.DAT until the
# session ends, k being keep_number[NAME].
screens=()
keeps=()
declare -A keep_number=()
i=0
for run in "${runs[@]}"; do
    IFS='|' read -r -a fields <<<"$run"
    screens[i]=""
    keeps[i]=""
    for option in "${fields[@]:4}"; do
        case $option in
        screen=?*)
            if [[ ! -f $drive/RTPROBE.COM ]]; then
                echo "'${fields[0]}': $option needs RTPROBE.COM in the drive"
                exit 2
            fi
            screens[i]=${option#screen=}
            ;;
        keep=?*)
            name=${option#keep=}
            if [[ $name == *[\\/:\ ]* || -n ${keep_number[${name^^}]-} ]]; then
                echo "'${fields[0]}': $option must name one file in C:\\, kept by one run"
                exit 2
            fi
            keep_number[${name^^}]=${#keep_number[@]}
            keeps[i]+=" $name"
            ;;
        *)
            echo "'${fields[0]}': unknown option '$option'"
            exit 2
            ;;
        esac
    done
    i=$((i + 1))
done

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
    IFS='|' read -r command stdin _ <<<"$run"
    input=""
    [[ $stdin == key ]] && input=" <KEY.TXT"
    {
        [[ -n ${screens[i]} ]] && printf 'CLS\r\n'
        printf '%s%s >OUT%d.TXT\r\n' "$command" "$input" "$i"
        for level in 4 3 2 1; do
            printf 'IF ERRORLEVEL %d GOTO C%d_%d\r\n' "$level" "$i" "$level"
        done
        printf 'ECHO 0 >CODE%d.TXT\r\nGOTO E%d\r\n' "$i" "$i"
        for level in 1 2 3; do
            printf ':C%d_%d\r\nECHO %d >CODE%d.TXT\r\nGOTO E%d\r\n' "$i" "$level" "$level" "$i" "$i"
        done
        printf ':C%d_4\r\nECHO 4 or more >CODE%d.TXT\r\n:E%d\r\n' "$i" "$i" "$i"
        [[ -n ${screens[i]} ]] && printf 'RTPROBE.COM screen >SCREEN%d.TXT\r\n' "$i"
        for name in ${keeps[i]}; do
            printf 'REN %s KEEP%d.DAT\r\n' "$name" "${keep_number[${name^^}]}"
        done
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

# matches COMMAND WHAT EXPECTED GOT: 0 when GOT, which the run wrote, is the
# text of EXPECTED; else says how they differ and, when asked, refreshes
# EXPECTED.
matches() {
    local command=$1 what=$2 expected=$3 got=$4 want seen
    want=$workdir/want-${got##*/}
    expected_text "$expected" "$version" | sed 's/$/\r/' >"$want"
    if [[ ! -f $got ]]; then
        echo "FAIL '$command': no $what file; dosbox log:"
        cat "$workdir/dosbox.log"
        return 1
    fi
    cmp -s "$want" "$got" && return 0
    echo "FAIL '$command': $what differs from $expected (cat -A, expected first):"
    diff <(cat -A "$want") <(cat -A "$got")
    if refresh_wanted; then
        seen=$workdir/seen-${got##*/}
        sed -e 's/\r$//' -e 's/\r/<CR>/g' "$got" >"$seen"
        refresh_expected "$expected" "$seen" 0 @VERSION@ "$version"
    fi
    return 1
}

failed=0
i=0
for run in "${runs[@]}"; do
    IFS='|' read -r command _ expected code _ <<<"$run"
    run_failed=0
    matches "$command" output "$expected" "$drive/OUT$i.TXT" || run_failed=1
    if [[ -n ${screens[i]} ]]; then
        matches "$command" screen "${screens[i]}" "$drive/SCREEN$i.TXT" || run_failed=1
    fi
    got_code=$(tr -d '\r\n' <"$drive/CODE$i.TXT" 2>/dev/null | sed 's/ *$//')
    if [[ $got_code != "$code" ]]; then
        echo "FAIL '$command': exit code '$got_code', expected $code"
        run_failed=1
    fi
    for name in ${keeps[i]}; do
        file=$drive/KEEP${keep_number[${name^^}]}.DAT
        if [[ -f $file ]]; then
            mv "$file" "$workdir/kept/$name"
        else
            echo "FAIL '$command': it wrote no file $name"
            run_failed=1
        fi
    done
    if [[ $run_failed -eq 0 ]]; then
        echo "ok '$command' (exit code $code)"
    else
        failed=1
    fi
    i=$((i + 1))
done
exit $failed
