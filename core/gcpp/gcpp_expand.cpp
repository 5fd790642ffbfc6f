// Output markers and macro expansion of the GNU-derived preprocessor.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/gcpp/gcpp_internal.h"
#include "core/messages.h"
#include "core/poll.h"
#include "core/bridge.h"

// Expands macro calls and built-in names, and writes the line markers that tie the output to its
// source lines. For a defined macro, gcpp_expand_macro reads the arguments from the input stack,
// splices them into the body and pushes the result as a new input level for the caller to scan;
// built-in names instead append their value straight to the output buffer. Text in macro levels
// uses two-byte codes starting with a newline: newline-blank separates tokens, newline-newline is
// a real line break, and newline-minus is a further marker that is skipped before names. Helpers
// that trim, paste or quote text must keep these pairs whole. The cached clock time and the
// __COUNTER__ value last until gcpp_expand_reset.
static struct tm run_time;
static bool run_time_set = false;

// The value of the next __COUNTER__.
static int gcpp_counter;

// Makes the next timestamp request read the clock again and restarts __COUNTER__ at 0, so nothing
// carries over from an earlier run in the same process.
void gcpp_expand_reset()
{
    run_time_set = false;
    gcpp_counter = 0;
}

// Reads the clock on the first request and keeps that result until the reset, so the date and time
// strings agree with each other even when midnight passes in between. The pointer refers to shared
// static storage.
struct tm *gcpp_timestamp()
{
    if (!run_time_set) {
        time_t t = time(nullptr);
        localtime_r(&t, &run_time);
        run_time_set = true;
    }
    return &run_time;
}

// Appends text as a C string literal. Quotes and backslashes get a backslash, and bytes outside
// printable ASCII become octal escapes.
static void quote_into(std::string &out, const char *text)
{
    out += '"';
    // Reading through uchar keeps bytes from 0x80 up positive; with a signed char, 0xE9 would not
    // print as \351.
    for (const uchar *p = reinterpret_cast<const uchar *>(text); *p; ++p) {
        uchar c = *p;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char b[8];
            // Three digits are written even for small values, since an octal escape takes at most
            // three: byte 1 followed by the text "7" gives \0017, which still reads as two
            // characters.
            std::snprintf(b, sizeof b, "\\%03o", c);
            out += b;
        }
    }
    out += '"';
}

// Appends the quoted text to op and returns the write position just behind the closing quote.
uchar *gcpp_quote_string(GcppBuffer *op, const char *text)
{
    std::string s;
    quote_into(s, text);
    gcpp_put_text(op, s.data(), s.size());
    return op->bufp;
}

// Share of the level already consumed, cut to a whole number: 50 bytes of 200 give 25. An empty
// level gives 0, which also avoids a division by zero.
static uint32_t level_percent(const GcppBuffer *ip)
{
    if (ip->length <= 0)
        return 0;
    double pct = static_cast<double>(ip->bufp - ip->buf) * 100.0 / ip->length;
    if (pct < 0)
        pct = 0;
    return static_cast<uint32_t>(pct);
}

// Brings the output's idea of the current line in step with the input. With conditional set, a
// small forward gap is closed with plain newlines and no marker; otherwise a "# line "file""
// marker is written. file_change is 1 on entering a file and 2 on returning to one.
void gcpp_write_line_marker(GcppBuffer *ip, GcppBuffer *op, int conditional, int file_change)
{
    // When markers are off, op->lineno is still synchronised, so that a later call does not see a
    // stale gap.
    if (gcpp_opt.no_line_commands || !ip->fname || gcpp_opt.no_output || !op) {
        if (op)
            op->lineno = ip->lineno;
        return;
    }
    if (conditional) {
        if (ip->lineno == op->lineno)
            return;
        if (ip->lineno > op->lineno && ip->lineno < op->lineno + 8) {
            while (op->lineno < ip->lineno) {
                gcpp_put(op, '\n');
                ++op->lineno;
                GuiGcppProgressLinePercent(static_cast<uint32_t>(op->lineno), level_percent(ip));
            }
            if (file_change == 1) {
                std::string s = gcpp_opt.put_out_comments ? "\n#pragma includefile \"%s\" /* VOR-specific! */\n"
                                                          : "\n#pragma includefile \"%s\"\n";
                std::string t = str_format(s.c_str(), ip->nominal_fname);
                gcpp_put_text(op, t.data(), t.size());
                GuiGcppProgressFile(ip->nominal_fname);
            }
            return;
        }
    }
    uchar *limit = ip->buf + ip->length;
    // While the line number is still 0 or less, leading newlines are consumed and counted here, so
    // the marker names the line of the text that follows. This moves the input position, not just
    // the output.
    while (ip->lineno <= 0 && ip->bufp < limit && *ip->bufp == '\n') {
        ++ip->bufp;
        ++ip->lineno;
    }
    if (file_change == 1) {
        std::string t = str_format(gcpp_opt.put_out_comments ? "\n#pragma includefile \"%s\" /* VOR-specific! */\n"
                                                             : "\n#pragma includefile \"%s\"\n",
                                   ip->nominal_fname);
        gcpp_put_text(op, t.data(), t.size());
        GuiGcppProgressFile(ip->nominal_fname);
    }
    // A marker is recognised only at the start of a line, so an unfinished output line is ended
    // first.
    if (op->bufp > op->buf && op->bufp[-1] != '\n')
        gcpp_put(op, '\n');
    std::string line = "# " + std::to_string(ip->lineno) + " ";
    quote_into(line, ip->nominal_fname);
    // The trailing flags follow the GNU marker format: 1 enters a file, 2 returns to one, 3 says
    // the text comes from a system header.
    if (file_change == 1)
        line += " 1";
    else if (file_change == 2)
        line += " 2";
    if (ip->system_header)
        line += " 3";
    line += '\n';
    gcpp_put_text(op, line.data(), line.size());
    op->lineno = ip->lineno;
    GuiGcppProgressLinePercent(static_cast<uint32_t>(ip->lineno), level_percent(ip));
    gcpp_poll_gui_events();
}

// ------------------------------------------------------------ built-ins

static GcppBuffer *innermost_file()
{
    // Macro levels are pushed without a file name, so the search from the top skips them and
    // __LINE__ inside an expansion reports the line of the enclosing file.
    for (int i = gcpp_indepth; i >= 0; --i)
        if (gcpp_input_stack[i].fname)
            return &gcpp_input_stack[i];
    return nullptr;
}

void gcpp_builtin_value(GcppHashNode *hp, GcppBuffer *op)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    GcppBuffer *ip = innermost_file();
    if (!ip) {
        gcpp_error("cccp error: not in any file?!");
        return;
    }
    std::string v;
    // Constants and `defined' are exempt because their cases below record what the condition
    // depended on in the precompiled output; the other kinds have no such record and are reported.
    if (gcpp_pcp_inside_if && hp->kind != T_CONST && hp->kind != T_SPEC_DEFINED)
        gcpp_error("Predefined macro `%s' used inside `#if' during precompilation", hp->name);
    switch (hp->kind) {
    case T_SPECLINE:
        v = std::to_string(ip->lineno);
        break;
    case T_FILE:
        if (ip->nominal_fname)
            quote_into(v, ip->nominal_fname);
        else
            v = "\"\"";
        break;
    case T_BASE_FILE:
        quote_into(v, gcpp_input_stack[0].nominal_fname ? gcpp_input_stack[0].nominal_fname : "");
        break;
    case T_INCLUDE_LEVEL: {
        int n = 0;
        for (int i = 0; i <= gcpp_indepth; ++i)
            if (gcpp_input_stack[i].fname)
                ++n;
        // Counts the levels that are files and leaves out the outermost one: the main file alone
        // gives 0, and a header included from it gives 1.
        v = std::to_string(n - 1);
        break;
    }
    case T_DATE: {
        struct tm *t = gcpp_timestamp();
        // The day is padded with a blank, not a zero, as the C standard asks of __DATE__: "Jan  5
        // 2024". tm_year counts from 1900.
        v = str_format("\"%s %2d %4d\"", months[t->tm_mon], t->tm_mday, t->tm_year + 1900);
        break;
    }
    case T_TIME: {
        struct tm *t = gcpp_timestamp();
        v = str_format("\"%02d:%02d:%02d\"", t->tm_hour, t->tm_min, t->tm_sec);
        break;
    }
    case T_SIZE_TYPE:
        v = "long unsigned int";
        break;
    case T_PTRDIFF_TYPE:
        v = "long int";
        break;
    case T_WCHAR_TYPE:
        v = gcpp_wchar_type;
        break;
    case T_USER_LABEL_PREFIX:
        v = "_";
        break;
    // Both prefixes expand to nothing; v stays empty and no text is appended.
    case T_REGISTER_PREFIX:
    case T_IMMEDIATE_PREFIX:
        break;
    case T_CONST:
        v = hp->value.cpval ? hp->value.cpval : "";
        if (gcpp_pcp_inside_if)
            std::fprintf(gcpp_pcp_file, "#define %s %s\n", hp->name, v.c_str());
        break;
    case T_SPEC_DEFINED: {
        // The operand is read from the top level, not from the innermost file, because `defined'
        // may itself stand in macro text.
        GcppBuffer *cp = &gcpp_input_stack[gcpp_indepth];
        uchar *p = cp->bufp, *limit = cp->buf + cp->length;
        auto skip_blanks = [&] {
            // A newline-blank pair counts as white space only inside a macro level. In a file
            // level the newline ends the directive and must stop the scan.
            while (p < limit && (gcpp_is_hor_space[*p] || (*p == '\n' && p + 1 < limit && p[1] == ' ' && cp->macro)))
                p += (*p == '\n') ? 2 : 1;
        };
        skip_blanks();
        bool paren = false;
        if (p < limit && *p == '(') {
            paren = true;
            ++p;
            skip_blanks();
        }
        // Steps over the newline-minus marker that can stand before a name in macro text;
        // otherwise the name would seem to be empty.
        if (p + 1 < limit && *p == '\n' && p[1] == '-')
            p += 2;
        uchar *name = p;
        while (p < limit && gcpp_is_idchar[*p])
            ++p;
        int len = static_cast<int>(p - name);
        // L directly before a quote is the prefix of a wide literal, not an identifier, so
        // `defined L'x'' is an error and does not look up L.
        bool wide_prefix = len == 1 && *name == 'L' && p < limit && (*p == '"' || *p == '\'');
        if (len == 0 || wide_prefix || !gcpp_is_idstart[*name]) {
            gcpp_error("`defined' without an identifier");
            v = " 0 ";
            // After an error the position goes back to where the name should have begun, so the
            // offending text stays in the input; the blanks and any "(" before it are consumed.
            p = name;
        } else {
            GcppHashNode *found = gcpp_lookup(name, len, -1);
            // The blanks around the digit keep it from joining the tokens next to it.
            v = found ? " 1 " : " 0 ";
            // The dependency is recorded for an undefined name too, since found may be null here:
            // defining the name later would change the result of the condition.
            if (gcpp_pcp_inside_if)
                gcpp_pcp_precondition(found, name, len);
            skip_blanks();
            if (paren) {
                if (p < limit && *p == ')')
                    ++p;
                else
                    gcpp_error("`defined' without an identifier");
            }
        }
        cp->bufp = p;
        break;
    }
    case T_COUNTER:
        // The old value is used before the increment, so the first use after a reset gives 0.
        v = std::to_string(gcpp_counter++);
        break;
    case T_HAS_ATTRIBUTE:
    case T_HAS_CPP_ATTRIBUTE:
    case T_HAS_BUILTIN:
    case T_HAS_INCLUDE:
    case T_HAS_INCLUDE_NEXT:
    case T_PRAGMA_OP: {
        // The operand in parentheses, read from the text behind the name.
        GcppBuffer *cp = &gcpp_input_stack[gcpp_indepth];
        uchar *p = cp->bufp, *limit = cp->buf + cp->length;
        while (p < limit && (gcpp_is_hor_space[*p] || *p == '\n'))
            ++p;
        if (p >= limit || *p != '(') {
            gcpp_error("missing '(' after \"%s\"", hp->name);
            v = " 0 ";
            break;
        }
        uchar *open = ++p;
        int depth = 0;
        // Stops at the ")" that matches the opening one. In "(a(b)c)" the inner pair takes depth
        // to 1 and back to 0, and the operand is "a(b)c".
        while (p < limit && (depth > 0 || *p != ')')) {
            if (*p == '(')
                ++depth;
            else if (*p == ')')
                --depth;
            ++p;
        }
        // On both error paths cp->bufp has not been moved yet, so the text behind the name remains
        // in the input and the value becomes 0.
        if (p >= limit) {
            gcpp_error("missing ')' after \"%s\" operand", hp->name);
            v = " 0 ";
            break;
        }
        std::string operand;
        // Removes the two-byte codes from the operand: the newline itself, and a blank or minus
        // directly behind one. Newline-minus followed by "packed" becomes "packed", which the
        // table lookups can match.
        for (const uchar *q = open; q < p; ++q)
            if (*q != '\n' && !(q > open && q[-1] == '\n' && (*q == ' ' || *q == '-')))
                operand += static_cast<char>(*q);
        while (!operand.empty() && gcpp_is_hor_space[static_cast<uchar>(operand.back())])
            operand.pop_back();
        size_t first = 0;
        while (first < operand.size() && gcpp_is_hor_space[static_cast<uchar>(operand[first])])
            ++first;
        operand.erase(0, first);
        cp->bufp = p + 1;
        if (hp->kind == T_PRAGMA_OP) {
            v = " ";
            break;
        }
        int value;
        if (hp->kind == T_HAS_INCLUDE || hp->kind == T_HAS_INCLUDE_NEXT)
            value = gcpp_include_exists(operand, hp->kind == T_HAS_INCLUDE_NEXT) ? 1 : 0;
        else if (hp->kind == T_HAS_BUILTIN)
            value = gcpp_builtin_value(operand);
        else
            value = gcpp_attribute_value(operand, hp->kind == T_HAS_CPP_ATTRIBUTE);
        v = " " + std::to_string(value) + " ";
        break;
    }
    default:
        gcpp_error("cccp error: invalid special hash type");
        gcpp_internal_abort();
    }
    gcpp_put_text(op, v.data(), v.size());
}

// Returns 1 when the name is in the table and exists in the current language, else 0. The binary
// search needs gcpp_builtin_names sorted in strcmp order; an entry out of place would not be found
// reliably.
int gcpp_builtin_value(const std::string &name)
{
    const GcppBuiltinName *end = gcpp_builtin_names + gcpp_builtin_name_count;
    const GcppBuiltinName *found =
        std::lower_bound(gcpp_builtin_names, end, name, [](const GcppBuiltinName &entry, const std::string &key) {
            return std::strcmp(entry.name, key.c_str()) < 0;
        });
    // lower_bound gives the first entry not below the name, which may be a different name or the
    // end of the table, so equality is checked separately.
    if (found == end || name != found->name)
        return 0;
    // languages is a bit set: bit 1 stands for C and bit 2 for C++.
    return (found->languages & (gcpp_opt.cplusplus ? 2 : 1)) ? 1 : 0;
}

// Value of an attribute test: 0 for unknown, 1 for a GNU attribute, or a date number for a
// standard one. cpp tells __has_cpp_attribute from __has_attribute. The standard table is tried
// first, then the GNU list.
int gcpp_attribute_value(const std::string &written, bool cpp)
{
    static const char *const gnu[] = {
        "access", "alias", "aligned", "alloc_align", "alloc_size", "always_inline", "artificial", "assume_aligned",
        "cdecl", "cleanup", "cold", "common", "const", "constructor", "copy", "deprecated", "designated_init",
        "destructor", "error", "externally_visible", "fallthrough", "fastcall", "flatten", "force_align_arg_pointer",
        "format", "format_arg", "gcc_struct", "gnu_inline", "hot", "ifunc", "indirect_branch", "interrupt", "leaf",
        "malloc", "may_alias", "mode", "ms_abi", "ms_struct", "naked", "no_caller_saved_registers", "no_icf",
        "no_instrument_function", "no_profile_instrument_function", "no_reorder", "no_sanitize",
        "no_sanitize_address", "no_sanitize_coverage", "no_sanitize_thread", "no_sanitize_undefined",
        "no_split_stack", "no_stack_limit", "no_stack_protector", "nocf_check", "noclone", "nocommon", "noinit",
        "noinline", "noipa", "nonnull", "nonstring", "noplt", "noreturn", "nothrow", "optimize", "packed",
        "patchable_function_entry", "persistent", "pure", "regparm", "retain", "returns_nonnull", "returns_twice",
        "scalar_storage_order", "section", "sentinel", "simd", "stack_protect", "stdcall", "symver", "sysv_abi",
        "target", "target_clones", "thiscall", "tls_model", "transparent_union", "unavailable", "uninitialized",
        "unused", "used", "vector_size", "visibility", "warn_if_not_aligned", "warn_unused_result", "warning",
        "weak", "weakref", "zero_call_used_regs"};
    // The version numbers for C and C++. A 0 means the attribute is not standard in that language,
    // and the lookup then goes on to the GNU list.
    static const struct {
        const char *name;
        int c, cplusplus;
    } standard[] = {{"deprecated", 201904, 201309}, {"fallthrough", 201904, 201603},
                    {"maybe_unused", 201904, 201603}, {"nodiscard", 202003, 201907},
                    {"noreturn", 0, 200809},         {"carries_dependency", 0, 200809},
                    {"likely", 0, 201803},           {"unlikely", 0, 201803},
                    {"no_unique_address", 0, 201803}};
    std::string name = written;
    bool scoped = false;
    if (name.rfind("gnu::", 0) == 0 || name.rfind("__gnu__::", 0) == 0) {
        name.erase(0, name.find("::") + 2);
        scoped = true;
    }
    // Reduces "__packed__" to "packed". The size test makes sure that at least one character is
    // left between the underscores.
    if (name.size() > 4 && name.compare(0, 2, "__") == 0 && name.compare(name.size() - 2, 2, "__") == 0)
        name = name.substr(2, name.size() - 4);
    if (!scoped && written.find("::") == std::string::npos)
        for (const auto &s : standard)
            if (name == s.name && (cpp || gcpp_opt.cplusplus ? s.cplusplus : s.c))
                return cpp || gcpp_opt.cplusplus ? (cpp ? s.cplusplus : 1) : s.c;
    // A scope other than gnu is unknown, even when the name behind it would match the GNU list.
    if (written.find("::") != std::string::npos && !scoped)
        return 0;
    for (const char *g : gnu)
        if (name == g)
            return 1;
    return 0;
}

// ------------------------------------------------------------ macro calls

namespace {
// One argument of a call. raw is the text as written, used for # and ##; expanded is its
// macro-expanded form, made on first need and kept, with use_count counting the places it was
// inserted; newlines counts the file lines the argument spans.
struct MacroArg {
    std::string raw;
    std::string expanded;
    bool expanded_made = false;
    int newlines = 0;
    int use_count = 0;
};

// Appends text of a file level to an argument copy: comments become one
// blank, backslash-newlines vanish, newlines are doubled.
void append_stripped(std::string &out, const uchar *p, const uchar *end)
{
    while (p < end) {
        uchar c = *p;
        if (c == '\\' && p + 1 < end && p[1] == '\n') {
            p += 2;
            continue;
        }
        if (c == '\n') {
            out += "\n\n";
            ++p;
            continue;
        }
        if (c == '"' || c == '\'') {
            // A literal; its line splices are taken out.
            const uchar *q = p + 1;
            out += static_cast<char>(c);
            // The literal is copied as a unit so that comment openers inside it stay text. An
            // unterminated one stops at the line end, and the newline is left to the outer loop,
            // which doubles it.
            while (q < end && *q != c && *q != '\n') {
                if (*q == '\\' && q + 1 < end && q[1] == '\n') {
                    q += 2;
                    continue;
                }
                if (*q == '\\' && q + 1 < end)
                    out += static_cast<char>(*q++);
                out += static_cast<char>(*q++);
            }
            if (q < end && *q == c)
                out += static_cast<char>(*q++);
            p = q;
            continue;
        }
        if (c == '/' && p + 1 < end && p[1] == '*') {
            const uchar *q = p + 2;
            while (q + 1 < end && !(q[0] == '*' && q[1] == '/'))
                ++q;
            p = (q + 1 < end) ? q + 2 : end;
            if (!gcpp_opt.traditional)
                out += ' ';
            continue;
        }
        if (c == '/' && p + 1 < end && p[1] == '/' && gcpp_opt.cplusplus_comments) {
            const uchar *q = p + 2;
            while (q < end && *q != '\n') {
                // A backslash-newline continues a // comment on the next line. The final newline
                // is not consumed, so the outer loop still records the line break.
                if (*q == '\\' && q + 1 < end && q[1] == '\n')
                    ++q;
                ++q;
            }
            p = q;
            out += ' ';
            continue;
        }
        out += static_cast<char>(c);
        ++p;
    }
}

// __VA_OPT__(text) of a variadic macro's expansion: the text when the rest
// argument has tokens, nothing otherwise.
void apply_va_opt(std::string &x, bool rest_has_tokens)
{
    static const std::string word = "__VA_OPT__";
    size_t at = 0;
    while ((at = x.find(word, at)) != std::string::npos) {
        bool starts = at == 0 || !gcpp_is_idchar[static_cast<uchar>(x[at - 1])];
        size_t p = at + word.size();
        // Requires a whole identifier: a match inside a longer name is stepped over and the search
        // goes on behind it.
        if (!starts || (p < x.size() && gcpp_is_idchar[static_cast<uchar>(x[p])])) {
            at = p;
            continue;
        }
        while (p < x.size() && gcpp_is_space[static_cast<uchar>(x[p])])
            ++p;
        if (p >= x.size() || x[p] != '(') {
            at = p;
            continue;
        }
        size_t open = p;
        int depth = 0;
        // Starts on the "(" itself, so depth is 1 after the first step and returns to 0 at the
        // matching ")". Without a match the text is left as it is.
        for (; p < x.size(); ++p) {
            if (x[p] == '(')
                ++depth;
            else if (x[p] == ')' && --depth == 0)
                break;
        }
        if (p >= x.size())
            return;
        std::string inner = rest_has_tokens ? x.substr(open + 1, p - open - 1) : std::string();
        x.replace(at, p + 1 - at, " " + inner + " ");
        // Continues behind the inserted text, whose length is the inner text plus the two blanks,
        // so the inner text is not searched again.
        at += inner.size() + 2;
    }
}

// Reads one argument from the current input position; returns an error
// text or null. arg may be null (an argument beyond the parameters).
const char *read_macro_argument(MacroArg *arg, bool rest)
{
    std::string local;
    std::string &raw = arg ? arg->raw : local;
    int depth = 0;
    while (true) {
        GcppBuffer *ip = &gcpp_input_stack[gcpp_indepth];
        // Text of such levels is already in the two-byte form, so its newlines are not source
        // lines, comments are not looked for and the text is copied unchanged.
        bool mlevel = ip->macro != nullptr || ip->marks_input;
        uchar *p = ip->bufp, *limit = ip->buf + ip->length;
        uchar *seg = p;
        int newlines = 0;
        bool special = false;
        bool done = false;
        while (p < limit) {
            uchar c = *p;
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (depth == 0) {
                    done = true;
                    break;
                }
                // Commas inside nested parentheses belong to the argument: "f(a,(b,c))" has two.
                --depth;
            } else if (c == ',' && depth == 0 && !rest) {
                done = true;
                break;
            } else if (c == '"' || c == '\'') {
                ++p;
                while (p < limit && *p != c) {
                    if (*p == '\n') {
                        // At file level a single quote without a partner ends at the line break,
                        // so an apostrophe does not swallow the following lines. A double-quoted
                        // string goes on across lines, which are counted.
                        if (c == '\'' && !mlevel)
                            break;
                        if (!mlevel)
                            ++newlines;
                    }
                    if (*p == '\\' && p + 1 < limit) {
                        if (p[1] == '\n' && !mlevel) {
                            ++newlines;
                            special = true;
                        }
                        ++p;
                    }
                    ++p;
                }
                if (p < limit && *p == c)
                    ++p;
                continue;
            } else if (!mlevel && c == '/' && p + 1 < limit &&
                       (p[1] == '*' || (p[1] == '/' && gcpp_opt.cplusplus_comments))) {
                long n = 0;
                int bytes = 0;
                p = gcpp_skip_comment_at(ip, p, limit, &n, 0, &bytes);
                newlines += n;
                ip->comment_bytes += bytes;
                special = true;
                continue;
            } else if (!mlevel && c == '\n') {
                ++newlines;
                special = true;
            } else if (!mlevel && c == '\\' && p + 1 < limit && p[1] == '\n') {
                ++newlines;
                special = true;
                p += 2;
                continue;
            } else if (gcpp_opt.traditional && c == '\\' && p + 1 < limit) {
                // In traditional mode a backslash protects the next character outside literals
                // too, so an escaped comma does not separate arguments.
                ++p;
            }
            ++p;
        }
        // Only file text containing comments, splices or line breaks needs the rewriting pass;
        // other text is appended as it stands.
        if (mlevel || !special)
            raw.append(reinterpret_cast<const char *>(seg), p - seg);
        else
            append_stripped(raw, seg, p);
        if (!mlevel) {
            // The lines crossed are added to the level here, which keeps __LINE__ and later
            // messages right after a call spread over several lines.
            ip->lineno += newlines;
            if (arg)
                arg->newlines += newlines;
        }
        ip->bufp = p;
        if (done)
            return nullptr;
        // The macro text ended inside the argument. The enclosing level becomes the top, and the
        // next pass picks it up with fresh pointers. Running out of file text is an error instead.
        if (ip->macro && gcpp_indepth > 0) {
            gcpp_pop_level();
            continue;
        }
        return "unterminated macro call";
    }
}

// True for a separator or a line break code at i. Newline-minus is not white space: it belongs to
// the text behind it.
bool is_white_marker(const std::string &s, size_t i)
{
    return s[i] == '\n' && i + 1 < s.size() && (s[i + 1] == ' ' || s[i + 1] == '\n');
}

// Sets [b, e) to the text without white space and two-byte white codes at its ends. b >= e means
// that the argument is blank.
void trim_raw(const std::string &s, size_t &b, size_t &e)
{
    b = 0;
    e = s.size();
    while (b < e) {
        if (gcpp_is_hor_space[static_cast<uchar>(s[b])])
            ++b;
        else if (is_white_marker(s, b))
            b += 2;
        else if (s[b] == '\n' && b + 1 == e)
            ++b;
        else
            break;
    }
    while (e > b) {
        uchar c = static_cast<uchar>(s[e - 1]);
        if (e >= b + 2 && s[e - 2] == '\n' && (c == ' ' || c == '\n')) {
            e -= 2;
        } else if (gcpp_is_hor_space[c]) {
            --e;
        } else if (c == '\n') {
            --e;
        } else {
            break;
        }
    }
}

// The white space at the two ends of an argument belongs to neither the
// argument nor the body around the parameter (a call written "F(a, b)"
// substitutes "b", not " b"): [b, e) is the text without the blanks,
// separator markers and line breaks at its ends (markers and line breaks are
// two bytes, read from the left). The line breaks among them are counted:
// the caller writes them at the end of the whole expansion, so that the
// output keeps its lines and no text around the parameter gets white space
// from them.
struct WhiteEnds {
    size_t b = 0, e = 0;
    int breaks = 0;
};

// Example: blank, newline-newline, "b", newline-blank gives b = 3, e = 4 and breaks = 1.
WhiteEnds trim_white_ends(const std::string &s)
{
    WhiteEnds w;
    bool found = false;
    int breaks = 0;
    for (size_t i = 0; i < s.size();) {
        size_t unit = s[i] == '\n' && i + 1 < s.size() ? 2 : 1;
        bool white = unit == 2 ? s[i + 1] == ' ' || s[i + 1] == '\n' : gcpp_is_hor_space[static_cast<uchar>(s[i])];
        if (!white) {
            if (!found) {
                w.b = i;
                w.breaks = breaks;
                found = true;
            }
            w.e = i + unit;
            // Breaks between two pieces of text stay inside the range, so their count is dropped;
            // otherwise they would be written a second time at the end.
            breaks = 0;
        } else if (unit == 2 && s[i + 1] == '\n') {
            ++breaks;
        }
        i += unit;
    }
    if (!found)
        w.b = w.e = s.size();
    // Adds the trailing breaks. When no text was found, this is the count for the whole argument
    // and the range is empty.
    w.breaks += breaks;
    return w;
}

// Builds the result of the # operator from the unexpanded argument. Runs of white space outside
// literals become one blank, and quotes and the backslashes inside literals are escaped: a  "b\n"
// becomes "a \"b\\n\"". Traditional mode adds neither the outer quotes nor the backslashes.
std::string stringify(const std::string &raw)
{
    size_t b, e;
    trim_raw(raw, b, e);
    std::string out;
    if (!gcpp_opt.traditional)
        out += '"';
    bool in_str = false;
    char quote = 0;
    bool escaped = false;
    bool pending_space = false;
    for (size_t i = b; i < e; ++i) {
        uchar c = static_cast<uchar>(raw[i]);
        if (c == '\n') {
            if (i + 1 < e && raw[i + 1] == '\n') {
                ++i;
                if (!in_str)
                    pending_space = true;
                else
                    out += '\n';
                continue;
            }
            // A marker: it and the character behind it produce nothing.
            ++i;
            continue;
        }
        if (!in_str && gcpp_is_space[c]) {
            pending_space = true;
            continue;
        }
        if (pending_space) {
            // Suppresses a blank at the very start; in standard mode the opening quote already
            // makes the size 1.
            if (out.size() > (gcpp_opt.traditional ? 0u : 1u))
                out += ' ';
            pending_space = false;
        }
        if (in_str) {
            // Tracks escapes so that \" inside a literal does not end it, and the spacing behind
            // it is still kept exactly.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == static_cast<uchar>(quote))
                in_str = false;
        } else if (c == '"' || c == '\'') {
            in_str = true;
            quote = static_cast<char>(c);
        }
        if (c == '"' || (c == '\\' && in_str) || (c == '\\' && escaped)) {
            if (!gcpp_opt.traditional)
                out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (!gcpp_opt.traditional)
        out += '"';
    return out;
}

// Doubled newlines become one blank; constants stay untouched.
void collapse_newlines(std::string &s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < s.size() && s[j] != c) {
                if (s[j] == '\\' && j + 1 < s.size())
                    ++j;
                ++j;
            }
            // For an unterminated literal j + 1 passes the end of the string; append then copies
            // just what is there, and the loop ends.
            out.append(s, i, j + 1 - i);
            i = j;
            continue;
        }
        if (c == '\n' && i + 1 < s.size() && s[i + 1] == '\n') {
            out += ' ';
            ++i;
            continue;
        }
        out += c;
        // The second byte of a marker is copied together with its newline, so the pair stays
        // whole.
        if (c == '\n' && i + 1 < s.size()) {
            out += s[++i];
        }
    }
    s.swap(out);
}
} // namespace

// Replaces one use of hp. A built-in writes to op; a defined macro becomes a new input level that
// the caller scans next. For a macro with parameters, bufp of the current level must stand on the
// "(".
void gcpp_expand_macro(GcppHashNode *hp, GcppBuffer *op)
{
    // Taken before the arguments are read, because reading them advances the line; messages and
    // the new level refer to the line where the call starts.
    int start_line = gcpp_error_line(gcpp_input_stack[gcpp_indepth].lineno);
    if (gcpp_indepth >= GCPP_INPUT_STACK_MAX - 1) {
        gcpp_error_with_line(start_line, "macro or `#include' recursion too deep");
        return;
    }
    if (hp->kind != T_DEFINE) {
        gcpp_builtin_value(hp, op);
        return;
    }
    GcppMacroDef *defn = hp->value.defn;
    // A precompiled text that tests a predefined macro depends on its definition.
    if (gcpp_pcp_inside_if && defn->predefined)
        gcpp_dump_macro(hp, gcpp_pcp_file, nullptr);
    int nargs = defn->nargs;
    uchar *xbuf;
    int xlen;
    void *to_free = nullptr;
    // A negative count means a macro without a parameter list. Its stored text is used directly
    // and stays owned by the definition, so to_free remains null.
    if (nargs < 0) {
        xbuf = defn->expansion;
        xlen = defn->length;
    } else {
        // At least one slot exists, so the text between the parentheses of a call to a macro
        // without parameters has somewhere to go and can be tested for blankness.
        std::vector<MacroArg> args(static_cast<size_t>(nargs > 0 ? nargs : 1));
        int given = 0;
        const char *err = nullptr;
        while (true) {
            GcppBuffer *ip = &gcpp_input_stack[gcpp_indepth];
            ++ip->bufp;   // the "(" or ","
            bool rest = defn->rest_args && given == nargs - 1;
            // Arguments beyond the parameters are still read and counted, so that the whole call
            // is consumed and the message can give their number.
            MacroArg *a = given < static_cast<int>(args.size()) ? &args[given] : nullptr;
            err = read_macro_argument(a, rest);
            ++given;
            if (err)
                break;
            // Fetched again, since reading the argument may have popped levels.
            ip = &gcpp_input_stack[gcpp_indepth];
            if (*ip->bufp == ')')
                break;
        }
        if (err) {
            // The call is dropped (its name stays), as a compiler does: an
            // unterminated call inside a macro text would otherwise be
            // expanded again at every use.
            gcpp_error_with_line(start_line, "%s", err);
            gcpp_put_text(op, hp->name, std::strlen(hp->name));
            return;
        }
        // An empty single argument.
        if (given == 1) {
            size_t b, e;
            trim_raw(args[0].raw, b, e);
            bool blank = b >= e;
            if (args[0].raw.empty() || (nargs == 0 && blank)) {
                if (nargs == 1 || (nargs == 2 && defn->rest_args))
                    given = 1;
                else
                    given = 0;
            }
        }
        bool rest_missing = false;
        if (!err) {
            // A wrong count is reported but the expansion goes on: missing arguments are inserted
            // as empty text and surplus ones are ignored.
            if (nargs == 0 && given > 0) {
                gcpp_error_with_line(start_line, "arguments given to macro `%s'", hp->name);
            } else if (given < nargs) {
                if (nargs == 1 && given == 0 && gcpp_opt.traditional) {
                } else if (defn->rest_args && given == nargs - 1) {
                    rest_missing = true;
                } else if (given == 0) {
                    gcpp_error_with_line(start_line, "macro `%s' used without args", hp->name);
                } else if (given == 1) {
                    gcpp_error_with_line(start_line, "macro `%s' used with just one arg", hp->name);
                } else {
                    gcpp_error_with_line(start_line, "macro `%s' used with only %d args", hp->name, given);
                }
            } else if (given > nargs) {
                gcpp_error_with_line(start_line, "macro `%s' used with too many (%d) args", hp->name, given);
            }
        }
        // The closing parenthesis.
        GcppBuffer *ip = &gcpp_input_stack[gcpp_indepth];
        if (!err && ip->bufp < ip->buf + ip->length && *ip->bufp == ')')
            ++ip->bufp;
        // "## rest" drops the comma before it when the rest argument is
        // left out; one that is present but empty keeps it, except when the
        // rest is the only parameter (then it cannot be told from absent).
        bool rest_empty = rest_missing;
        if (defn->rest_args && nargs == 1 && !rest_missing) {
            size_t b, e;
            trim_raw(args[0].raw, b, e);
            rest_empty = b >= e;
        }
        std::string x;
        const uchar *exp = defn->expansion;
        int offset = 0;
        GcppParamRef *last = nullptr;
        int moved_breaks = 0;
        // Each pattern entry carries the length of the literal body text before its parameter, so
        // offset walks through the body once and the text behind the last parameter is left for
        // the tail.
        for (GcppParamRef *ap = defn->pattern; ap; last = ap, ap = ap->next) {
            size_t literal_start = x.size();
            x.append(reinterpret_cast<const char *>(exp + offset), ap->nchars);
            offset += ap->nchars;
            // With a body "printf(f, ## rest)" and the call p("x"), the comma goes and the result
            // is printf("x"). literal_start limits the search to this stretch of the body, so a
            // comma that came from an earlier argument is not removed.
            if (rest_empty && ((ap->rest_args && ap->raw_before) || (last && last->rest_args && last->raw_after))) {
                size_t e = x.size();
                while (e > literal_start && gcpp_is_space[static_cast<uchar>(x[e - 1])])
                    --e;
                if (e > literal_start && x[e - 1] == ',')
                    x.resize(e - 1);
            }
            MacroArg &arg = args[ap->argno];
            if (ap->stringify) {
                x += stringify(arg.raw);
            } else if (ap->raw_before || ap->raw_after || gcpp_opt.traditional) {
                size_t b = 0, e = arg.raw.size();
                const std::string &r = arg.raw;
                WhiteEnds w;
                if (!gcpp_opt.traditional) {
                    w = trim_white_ends(r);
                    b = w.b;
                    e = w.e;
                }
                // On a pasted side white space and markers are removed so that the two texts touch
                // and can form one token. On an unpasted side a newline-blank separator is written
                // instead, which keeps neighbours from merging by accident.
                if (ap->raw_before) {
                    while (b < e && (gcpp_is_hor_space[static_cast<uchar>(r[b])] || is_white_marker(r, b)))
                        b += r[b] == '\n' ? 2 : 1;
                    if (b + 1 < e && r[b] == '\n' && r[b + 1] == '-')
                        b += 2;
                } else if (!gcpp_opt.traditional) {
                    x += "\n ";
                }
                if (ap->raw_after) {
                    while (e > b) {
                        uchar c = static_cast<uchar>(r[e - 1]);
                        if (e >= b + 2 && r[e - 2] == '\n' && (c == ' ' || c == '\n' || c == '-'))
                            e -= 2;
                        else if (gcpp_is_hor_space[c])
                            --e;
                        else
                            break;
                    }
                }
                x.append(r, b, e - b);
                if (!ap->raw_after && !gcpp_opt.traditional)
                    x += "\n ";
                moved_breaks += w.breaks;
            } else {
                if (!arg.expanded_made) {
                    // The argument is fully expanded on its own before insertion, and once for all
                    // its uses, so a __COUNTER__ in it has the same value at each of them. The
                    // temporary buffer is copied and then released.
                    GcppBuffer t = gcpp_expand_to_temp(reinterpret_cast<const uchar *>(arg.raw.data()),
                                                       reinterpret_cast<const uchar *>(arg.raw.data()) + arg.raw.size(),
                                                       1, false, true);
                    arg.expanded.assign(reinterpret_cast<const char *>(t.buf), t.length);
                    x_free(t.buf);
                    // At the second use the line breaks become blanks. The first use has already
                    // put them into the output, and repeating them would make the output run ahead
                    // of the source lines.
                    arg.expanded_made = true;
                } else if (arg.use_count == 1 && arg.expanded.find("\n\n") != std::string::npos) {
                    collapse_newlines(arg.expanded);
                }
                ++arg.use_count;
                WhiteEnds w = trim_white_ends(arg.expanded);
                moved_breaks += w.breaks;
                x += "\n ";
                x.append(arg.expanded, w.b, w.e - w.b);
                x += "\n ";
            }
        }
        const uchar *tail = exp + offset;
        const uchar *end = exp + defn->length;
        // When the empty rest argument is pasted to the text behind it, that text is left out up
        // to the next ")".
        if (rest_empty && last && last->rest_args && last->raw_after) {
            while (tail < end && *tail != ')')
                ++tail;
        }
        x.append(reinterpret_cast<const char *>(tail), end - tail);
        if (defn->rest_args && nargs > 0) {
            size_t b = 0, e = 0;
            // A missing rest argument leaves b and e at 0, so the __VA_OPT__ text is dropped; the
            // same happens when it is present but blank.
            if (!rest_missing)
                trim_raw(args[nargs - 1].raw, b, e);
            apply_va_opt(x, b < e);
        }
        // The breaks taken from the ends of arguments are put back behind the whole text, one pair
        // for each, so the lines are kept without splitting the expansion.
        for (; moved_breaks > 0; --moved_breaks)
            x += "\n\n";
        xlen = static_cast<int>(x.size());
        // The extra byte holds a terminating zero that xlen does not count.
        xbuf = static_cast<uchar *>(x_malloc(x.size() + 1));
        std::memcpy(xbuf, x.data(), x.size());
        xbuf[x.size()] = 0;
        to_free = xbuf;
    }
    if (gcpp_indepth + 1 >= GCPP_INPUT_STACK_MAX) {
        // The text has not been handed to an input level yet, so it must be released here.
        if (to_free)
            x_free(to_free);
        gcpp_error_with_line(start_line, "macro or `#include' recursion too deep");
        return;
    }
    // The slot is cleared first because an earlier level may have used it. This also leaves the
    // file name unset, which is how innermost_file passes over macro levels.
    GcppBuffer *ip = &gcpp_input_stack[++gcpp_indepth];
    *ip = GcppBuffer();
    ip->lineno = start_line;
    ip->buf = ip->bufp = xbuf;
    ip->length = xlen;
    ip->macro = hp;
    // Hands the built text to the level; null for a macro without a parameter list, whose text
    // must outlive this use.
    ip->free_ptr = to_free;
    ip->if_stack = gcpp_if_stack;
    // Stops the macro's own name from expanding again inside its text, so "#define x x + 1" ends
    // after one step. It is set after the arguments were expanded, so in "f(f(1))" the inner call
    // is still replaced. Traditional mode keeps the macro active.
    if (!gcpp_opt.traditional)
        hp->kind = T_DISABLED;
}
