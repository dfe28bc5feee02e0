# shellcheck shell=sh
# What the package's tests that run in a namespace of their own share: a
# skip or a failure in one line, and the namespace ended before its folder
# is removed.  POSIX sh, for the scripts in sh and in bash alike.

# skip REASON: CTest's skip (SKIP_RETURN_CODE 77), with the reason.
skip() {
    echo "SKIPPED: $*"
    exit 77
}

fail() {
    echo "FAIL: $*"
    exit 1
}

# remove_after_inner DIR: at exit, and on a hangup, an interrupt or a
# termination, the namespace's process whose id is in $inner, if one is
# running, is killed and waited for: its processes die with it, and its
# mounts with them.  Only then is DIR, which they may have mounted on,
# removed.
remove_after_inner() {
    after_inner=$1
    trap end_inner EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

end_inner() {
    if [ -n "${inner-}" ]; then
        kill -KILL "$inner" 2>/dev/null
        wait "$inner" 2>/dev/null
    fi
    rm -rf "$after_inner"
}
