#!/bin/bash
# zebwin -BATCH, offscreen: an INI file's lists and options, and "-BATCH"
# among the command-line words, give the same ZEB.LST as zeb with the same
# words (dates masked); a -WD= that cannot be entered ends with status 1.
set -u
bin=$(cd "$1" && pwd)
export QT_QPA_PLATFORM=offscreen
[ -x "$bin/zebwin" ] || { echo "zebwin not built"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
mask() { sed -E "s#${work}/[a-z0-9]+/#DIR/#g" "$1" | sed -E 's/[0-9]{1,2}[:.\/-][0-9]{1,2}[:.\/-][0-9]{2,4}/DATE/g; s/zebwin|zokwin|zeb|zok|ZEBWIN|ZOKWIN|ZEB for Windows|ZOK for Windows/PROG/g'; }
make_sources() {
    for f in a b c; do
        for i in 1 2 3 4 5; do echo "struct ${f}_$i { int x; struct ${f}_$i *next; };"; done > "$1/$f.c"
    done
}
compare() {   # name, console dir, window dir [, list file]
    lst=${4:-ZEB.LST}
    if [ ! -s "$2/$lst" ] || [ ! -s "$3/$lst" ]; then
        echo "FAIL $1: $lst missing"; fail=1; return
    fi
    if ! diff <(mask "$2/$lst") <(mask "$3/$lst") > "$work/$1.diff"; then
        echo "FAIL $1: $lst differs"; head -20 "$work/$1.diff"; fail=1
    else
        echo "ok $1"
    fi
}

# 1. -BATCH<ini>: file list, an option and the window's three keys.
mkdir -p "$work/ini" "$work/ref1"
make_sources "$work/ini"; make_sources "$work/ref1"
cat > "$work/ini/run.ini" <<INI
[FILES]
1=a.c
2=b.c
3=c.c
[OPTIONS]
option__cmdline=1
outputflag=1
messageflag=1
working_directory=$work/ini
INI
(cd "$work/ini" && timeout 60 "$bin/zebwin" -BATCHrun.ini); rc=$?
[ $rc -eq 0 ] || { echo "FAIL ini: status $rc"; fail=1; }
(cd "$work/ref1" && timeout 60 "$bin/zeb" -cmdline a.c b.c c.c > /dev/null)
compare ini "$work/ref1" "$work/ini"

# 2. -BATCH among the words.
mkdir -p "$work/words" "$work/ref2"
make_sources "$work/words"; make_sources "$work/ref2"
(cd "$work/words" && timeout 60 "$bin/zebwin" -cmdline -BATCH a.c b.c); rc=$?
[ $rc -eq 0 ] || { echo "FAIL words: status $rc"; fail=1; }
(cd "$work/ref2" && timeout 60 "$bin/zeb" -cmdline "" a.c b.c > /dev/null)
compare words "$work/ref2" "$work/words"

# 3. A -WD= directory that cannot be entered: message, no run, status 1.
mkdir -p "$work/wd"
make_sources "$work/wd"
err=$(cd "$work/wd" && timeout 60 "$bin/zebwin" -WD=/no/such/dir -BATCH a.c 2>&1); rc=$?
if [ $rc -ne 1 ] || ! grep -q "Error: Cannot change to specified path!" <<<"$err" || [ -e "$work/wd/ZEB.LST" ]; then
    echo "FAIL wd: status $rc"; fail=1
else
    echo "ok wd"
fi
# 4. zokwin with "-BATCH" among the words against zok.
if [ -x "$bin/zokwin" ] && [ -x "$bin/zok" ]; then
    mkdir -p "$work/zokwin" "$work/zokref"
    for d in zokwin zokref; do
        printf 'int f(int a) { return a + 1; }\nint g(void) { return f(2); }\nint main(void) { return g(); }\n' > "$work/$d/m.c"
    done
    (cd "$work/zokwin" && timeout 60 "$bin/zokwin" -cmdline -BATCH m.c); rc=$?
    [ $rc -eq 0 ] || { echo "FAIL zokwin: status $rc"; fail=1; }
    (cd "$work/zokref" && timeout 60 "$bin/zok" -cmdline "" m.c > /dev/null)
    compare zokwin "$work/zokref" "$work/zokwin" ZOK.LST
fi
exit $fail
