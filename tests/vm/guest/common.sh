# Shared by the guest scripts: markers around a case, a program run shown
# with its streams and exit code, and module loading.

# begin NAME ... end: everything printed in between is the case's output.
begin() {
    current_case=$1
    echo "@@@ begin $current_case"
}

end() {
    echo "@@@ end $current_case"
}

# Prints the file, marking a last line without its newline so that the
# next line of the console does not join it unseen.
print_file() {
    cat "$1"
    if [ -s "$1" ] && [ -n "$(tail -c 1 "$1")" ]; then
        echo "<no newline at end>"
    fi
}

# show COMMAND...: runs it with no standard input and prints the command,
# its standard output, its standard error and its exit code.
show() {
    echo "\$ $*"
    "$@" </dev/null >/tmp/show.out 2>/tmp/show.err
    show_code=$?
    echo "--- stdout"
    print_file /tmp/show.out
    echo "--- stderr"
    print_file /tmp/show.err
    echo "--- exit $show_code"
}

# load MODULE [PARAMETER...]: the module after what it needs, each once.
load() {
    load_module=$1
    shift
    for load_dep in $(cat "/vm/modules/$load_module.deps"); do
        grep -q "^$load_dep " /proc/modules && continue
        if [ "$load_dep" = "$load_module" ]; then
            insmod "/vm/modules/$load_dep.ko" "$@"
        else
            insmod "/vm/modules/$load_dep.ko"
        fi || echo "cannot load $load_dep"
    done
}
