#!/bin/bash
# __has_builtin of the GNU-derived preprocessor against gcc's own answers,
# as C and as C++, for a table of names: builtins gcc knows (library
# functions by both names, keyword-like builtins, C++ type traits, C-only
# and C++-only ones) and look-alikes it does not know (names with the
# builtin prefixes that gcc has no builtin for, builtins of instruction sets
# gcc's default options leave off). Also the operand written with spaces and
# through a macro parameter. Exit 77 (skip) without gcc or g++.
set -u
bin="${1:?usage: gcpp_has_builtin_vs_gcc.sh <bin folder> [tests folder]}"
tool="$bin/gcpp_tool"
[ -x "$tool" ] || { echo "no program $tool"; exit 1; }
command -v gcc >/dev/null || { echo "SKIP: no gcc"; exit 77; }
command -v g++ >/dev/null || { echo "SKIP: no g++"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

names=(
    # known to gcc in both languages
    __builtin_memcpy memcpy printf abort _Exit alloca __builtin_expect __builtin_unreachable
    __builtin_object_size __builtin_dynamic_object_size __builtin___memcpy_chk __memcpy_chk
    __builtin_offsetof __builtin_has_attribute __builtin_speculation_safe_value __builtin_shuffle
    __builtin_convertvector __builtin_LINE __builtin_FILE __builtin_va_start __builtin_bswap128
    __atomic_load_n __atomic_fetch_add_4 __sync_fetch_and_add __sync_synchronize __builtin_ia32_pause
    __builtin_ia32_rdtsc
    # C only
    __builtin_choose_expr __builtin_types_compatible_p ceilf128 __builtin_fabsf16
    # C++ only
    __is_same __is_same_as __has_trivial_copy __is_trivially_copyable __underlying_type __integer_pack
    __builtin_launder __builtin_bit_cast __builtin_addressof __builtin_is_constant_evaluated
    __builtin_source_location
    # unknown to gcc (0 in both)
    __builtin_fclose __builtin_va_arg __builtin_complex __builtin_tgmath __builtin_call_with_static_chain
    __builtin_no_such_thing __atomic_no_such_thing __sync_no_such_thing __builtin_ia32_vfmaddps256
    fclose fopen strdupa main x __is_not_a_trait _Static_assert
)
{
    echo '#define HB(n) __has_builtin(n)'
    for n in "${names[@]}"; do
        printf '#if __has_builtin(%s)\n"%s" 1\n#else\n"%s" 0\n#endif\n' "$n" "$n" "$n"
    done
    # spacing inside the parentheses, and the operand as a macro argument
    printf '#if __has_builtin(  memcpy  ) && HB(__builtin_memcpy) && !HB(__builtin_fclose)\n"forms" 1\n#else\n"forms" 0\n#endif\n'
} > "$work/probe.c"

answers() { grep -E '^"[A-Za-z0-9_]+" [01]$' "$1"; }
fail=0
for lang in c c++; do
    gcc -E -P -x "$lang" "$work/probe.c" > "$work/gcc.i" 2> "$work/gcc.err" ||
        { echo "gcc -x $lang refused the probe:"; cat "$work/gcc.err"; exit 1; }
    opt=(); [ "$lang" = c++ ] && opt=(-lang-c++)
    "$tool" "${opt[@]}" "$work/probe.c" "$work/out.II" > "$work/msg.txt" 2>&1
    answers "$work/gcc.i" > "$work/gcc.txt"
    answers "$work/out.II" > "$work/out.txt"
    ones=$(grep -c ' 1$' "$work/gcc.txt")
    if [ "$(wc -l < "$work/gcc.txt")" -ne $((${#names[@]} + 1)) ]; then
        echo "FAIL $lang: gcc's output has $(wc -l < "$work/gcc.txt") answers"; fail=1
    elif cmp -s "$work/gcc.txt" "$work/out.txt"; then
        echo "ok   $lang: ${#names[@]} names and the written forms agree with gcc ($ones answered 1)"
    else
        echo "FAIL $lang: answers differ from gcc's (< gcc, > ours)"
        diff "$work/gcc.txt" "$work/out.txt"
        [ -s "$work/msg.txt" ] && cat "$work/msg.txt"
        fail=1
    fi
done
exit $fail
