#!/bin/bash
# A header that includes itself twice, without a guard, run through "-P" by
# both engines: the preprocessor must stop at the first include that gets too
# deep (one message), the file counts as failed and the run ends with 1; the
# same with the built-in preprocessor ("-NOGNUCPP"). The
# limit below only guards against a hang (each run takes well under a second).
# Arguments: the folder of the built programs, the tests folder.
set -u
bin="$(cd "${1:?usage: include_loop.sh <bin folder> <tests folder>}" && pwd)" || exit 1
tests="$(cd "${2:?usage: include_loop.sh <bin folder> <tests folder>}" && pwd)" || exit 1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unset ZEB ZOK
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

# Four gigabytes of address space bound a run that would grow without end;
# a sanitizer build maps far more shadow memory than that at its start, so
# it runs without the bound (the timeout still holds).
vlimit=4194304
if ldd "$bin/zeb" 2> /dev/null | grep -q "libasan\|libubsan"; then
    vlimit=unlimited
fi

# run ENGINE WORDS...: the engine over a fresh copy of the fixture; sets out
# and rc, and fails on a timeout or a signal.
run() {
    local engine=$1
    shift
    dir="$work/$engine$*"
    mkdir -p "$dir"
    cp "$tests/fixtures/core/gcpp/include_loop/"* "$dir/"
    cd "$dir" || exit 1
    out="$(ulimit -v $vlimit; timeout 300 "$bin/$engine" -P "$@" -oOUT.LST main.c 2>&1)"
    rc=$?
    if [ "$rc" -eq 124 ] || [ "$rc" -gt 128 ]; then
        fail "$engine $*: stopped by a timeout or a signal (status $rc)"
        return 1
    fi
    [ "$rc" -eq 1 ] || fail "$engine $*: status $rc, expected 1"
    grep -qF "error while preprocessing $dir/main.c" <<<"$out" || fail "$engine $*: no 'error while preprocessing' line"
    grep -qF "preprocessing failed for every source file (1)" <<<"$out" || fail "$engine $*: no summary of the failed file"
    # The failed file's stream is not left behind.
    [ ! -e main.II ] || fail "$engine $*: main.II left behind"
}

for engine in zeb zok; do
    [ -x "$bin/$engine" ] || { echo "no program $bin/$engine"; exit 1; }
    before=$failures
    if run "$engine"; then
        deep=$(grep -c "loop.h:2: macro or \`#include' recursion too deep" <<<"$out")
        [ "$deep" -eq 1 ] || fail "$engine: the recursion message $deep times, expected once"
    fi
    # The built-in preprocessor stops as well.
    run "$engine" -NOGNUCPP
    if [ "$failures" -gt "$before" ]; then
        head -c 2000 <<<"$out"
        tail -c 2000 <<<"$out"
    fi
done

[ "$failures" -eq 0 ] && echo "include loop: both engines and both preprocessors stop with status 1"
exit $((failures > 0))
