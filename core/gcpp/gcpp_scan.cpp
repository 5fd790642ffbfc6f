// Scanner core of the GNU-derived preprocessor: the rescanning loop and the
// directive dispatcher, with the helpers that skip comments, constants and
// parenthesised groups.
#include <algorithm>
#include <cstring>

#include "core/gcpp/gcpp_internal.h"

// gcpp_handle_directive walks this table from the top and stops at the entry with the negative
// length. It compares lengths before bytes, so each length must equal that of its name, or the
// directive is no longer found: "include" (7) and "include_next" (12) are kept apart by the length
// alone. Entries that share a handler, such as ifdef and ifndef, can be told apart because the
// handler is also given the entry.
const GcppDirective gcpp_directive_table[] = {
    {6, gcpp_do_define, "define", D_DEFINE, 0, 1, 1},
    {2, gcpp_do_if, "if", D_IF, 0, 0, 0},
    {5, gcpp_do_ifdef, "ifdef", D_IFDEF, 0, 0, 0},
    {6, gcpp_do_ifdef, "ifndef", D_IFNDEF, 0, 0, 0},
    {5, gcpp_do_endif, "endif", D_ENDIF, 0, 0, 0},
    {4, gcpp_do_else, "else", D_ELSE, 0, 0, 0},
    {4, gcpp_do_elif, "elif", D_ELIF, 0, 0, 0},
    {4, gcpp_do_line, "line", D_LINE, 0, 0, 0},
    {7, gcpp_do_include, "include", D_INCLUDE, 1, 0, 0},
    {12, gcpp_do_include, "include_next", D_INCLUDE_NEXT, 1, 0, 0},
    {6, gcpp_do_include, "import", D_IMPORT, 1, 0, 0},
    {5, gcpp_do_undef, "undef", D_UNDEF, 0, 0, 0},
    {5, gcpp_do_error, "error", D_ERROR, 0, 0, 0},
    {7, gcpp_do_warning, "warning", D_WARNING, 0, 0, 0},
    {4, gcpp_do_sccs, "sccs", D_SCCS, 0, 0, 0},
    {6, gcpp_do_pragma, "pragma", D_PRAGMA, 0, 0, 2},
    {5, gcpp_do_ident, "ident", D_IDENT, 0, 0, 0},
    {6, gcpp_do_assert, "assert", D_ASSERT, 0, 0, 0},
    {8, gcpp_do_unassert, "unassert", D_UNASSERT, 0, 0, 0},
    {-1, nullptr, "", -1, 0, 0, 0},
};

// Stands in for the table entry when a number follows the "#", as in "# 12": no name could be
// looked up there. The handler is the one of "#line", and its argument text begins at the first
// digit.
static const GcppDirective line_directive = {4, gcpp_do_line, "line", D_LINE, 0, 0, 0};

// Line of the last string that ran past the end of a line (0: none).
static int multiline_string_line = 0;

// The recorded line is static and outlives a run. Without this reset, an unterminated string in
// the next input could be blamed on a line of the previous one.
void gcpp_scan_reset()
{
    multiline_string_line = 0;
}

static inline bool is_digit(uchar c)
{
    return c >= '0' && c <= '9';
}

// Expects bp on the opening quote and returns the position behind the closing one, or the place
// where the search gave up. *eofp is set to 1 on failure but not cleared on success, so the caller
// must start it at 0. Newlines, spliced ones included, go to *count_newlines, and a splice also
// sets *backslash_newlines_p, which tells the caller that the text needs cleaning.
uchar *gcpp_skip_string(uchar *bp, uchar *limit, long start_line, long *count_newlines, int *backslash_newlines_p,
                        int *eofp)
{
    uchar quote = *bp++;
    while (true) {
        if (bp >= limit) {
            gcpp_error_with_line(gcpp_error_line(start_line), "unterminated string or character constant");
            gcpp_error_with_line(multiline_string_line, "possible real start of unterminated constant");
            multiline_string_line = 0;
            if (eofp)
                *eofp = 1;
            return limit;
        }
        uchar c = *bp;
        if (c == '\\') {
            if (bp + 1 < limit && bp[1] == '\n') {
                if (count_newlines)
                    ++*count_newlines;
                if (backslash_newlines_p)
                    *backslash_newlines_p = 1;
                bp += 2;
                continue;
            }
            // A backslash takes the next byte with it, so an escaped quote does not close the
            // literal. At the last byte of the text the step is one, which keeps bp from passing
            // limit.
            bp += (bp + 1 < limit) ? 2 : 1;
            continue;
        }
        if (c == '\n') {
            // Traditional mode ends the literal at the newline without a message. The newline
            // itself is left unread, so the caller still sees the end of the line.
            if (gcpp_opt.traditional) {
                if (eofp)
                    *eofp = 1;
                return bp;
            }
            if (quote == '\'') {
                gcpp_error_with_line(gcpp_error_line(start_line), "unterminated string or character constant");
                if (eofp)
                    *eofp = 1;
                return bp;
            }
            if (count_newlines)
                ++*count_newlines;
            // Just the first string that crosses a line end is remembered, until an unterminated
            // constant is reported. One missing quote makes all later quotes pair up wrongly, so
            // the error at the end of the text is far from its cause, and this line is the better
            // hint.
            if (multiline_string_line == 0) {
                if (gcpp_opt.pedantic)
                    gcpp_pedantic_warning_with_line(gcpp_error_line(start_line), "string constant runs past end of line");
                multiline_string_line = start_line;
            }
            ++bp;
            continue;
        }
        ++bp;
        if (c == quote)
            return bp;
    }
}

// Skips a comment that starts at bp ("/*" or "//"); returns the position
// behind it. Newlines are added to *line_counter; *bytes gets its length.
uchar *gcpp_skip_comment_at(GcppBuffer *ip, uchar *bp, uchar *limit, long *line_counter, int nowarn, int *bytes)
{
    uchar *start = bp;
    // Taken before anything is skipped: line_counter may point at ip->lineno itself, as in
    // gcpp_handle_directive, and the error below has to name the line where the comment began.
    int start_line = ip->lineno;
    if (bp[1] == '/') {
        bp += 2;
        while (bp < limit) {
            // A line comment goes on after a backslash-newline. A plain newline ends it and is not
            // consumed, so the caller handles and counts that line end.
            if (*bp == '\\' && bp + 1 < limit && bp[1] == '\n') {
                if (gcpp_opt.warn_comments && !nowarn)
                    gcpp_warning("multiline `//' comment");
                if (line_counter)
                    ++*line_counter;
                bp += 2;
                continue;
            }
            if (*bp == '\n')
                break;
            ++bp;
        }
        if (bytes)
            *bytes = static_cast<int>(bp - start);
        return bp;
    }
    bp += 2;
    while (bp < limit) {
        if (*bp == '*' && bp + 1 < limit && bp[1] == '/') {
            bp += 2;
            if (bytes)
                *bytes = static_cast<int>(bp - start);
            return bp;
        }
        if (*bp == '*' && bp + 2 < limit && bp[1] == '\\' && bp[2] == '\n') {
            // "*" backslash-newline "/" still closes the comment.
            uchar *q = bp + 1;
            int n = 0;
            while (q + 1 < limit && q[0] == '\\' && q[1] == '\n') {
                q += 2;
                ++n;
            }
            // The splices count only if a slash really follows them. Otherwise n is dropped and
            // the outer loop walks over the same bytes singly and counts their newlines there, so
            // none is counted twice.
            if (q < limit && *q == '/') {
                if (line_counter)
                    *line_counter += n;
                bp = q + 1;
                if (bytes)
                    *bytes = static_cast<int>(bp - start);
                return bp;
            }
        }
        if (*bp == '\n' && line_counter)
            ++*line_counter;
        if (*bp == '/' && bp + 1 < limit && bp[1] == '*' && gcpp_opt.warn_comments && !nowarn)
            gcpp_warning("`/*' within comment");
        ++bp;
    }
    if (!nowarn)
        gcpp_error_with_line(gcpp_error_line(start_line), "unterminated comment");
    if (bytes)
        *bytes = static_cast<int>(limit - start);
    return limit;
}

// Expects ip->bufp on the "(" and leaves it behind the matching ")", or at the end of the text if
// there is none. For "(a (b) c)" depth runs 1, 2, 1, 0. Literals and block comments are skipped
// whole, because a parenthesis inside them must not change the depth.
void gcpp_skip_paren_group(GcppBuffer *ip)
{
    uchar *limit = ip->buf + ip->length;
    uchar *p = ip->bufp;
    int depth = 0;
    while (p < limit) {
        uchar c = *p;
        if (c == '(') {
            ++depth;
            ++p;
        } else if (c == ')') {
            ++p;
            if (--depth <= 0)
                break;
        } else if (c == '"' || c == '\'') {
            int eof = 0;
            p = gcpp_skip_string(p, limit, ip->lineno, nullptr, nullptr, &eof);
            if (eof)
                break;
        } else if (c == '/' && p + 1 < limit && p[1] == '*') {
            p = gcpp_skip_comment_at(ip, p, limit, nullptr, 1, nullptr);
        } else {
            ++p;
        }
    }
    ip->bufp = p;
}

void gcpp_convert_trigraphs(GcppBuffer *ip)
{
    uchar *p = ip->buf, *end = ip->buf + ip->length, *out = ip->buf;
    unsigned long count = 0;
    while (p < end) {
        if (p[0] == '?' && p + 2 < end && p[1] == '?') {
            const char *from = "=()/'<>!-";
            const char *to = "#[]\\^{}|~";
            // strchr also finds the terminating NUL of its string, so a NUL byte in the text has
            // to be ruled out first or it would count as a match.
            const char *f = p[2] ? std::strchr(from, p[2]) : nullptr;
            if (f) {
                *out++ = static_cast<uchar>(to[f - from]);
                p += 3;
                ++count;
                continue;
            }
        }
        *out++ = *p++;
    }
    // The text may have become shorter, so the closing NUL is set anew. gcpp_rescan aborts on a
    // buffer that has no NUL at buf[length].
    ip->length = static_cast<int>(out - ip->buf);
    ip->buf[ip->length] = 0;
    if (count && gcpp_opt.warn_trigraphs)
        gcpp_warning("%lu trigraph(s) encountered", count);
}

// Universal character names outside literals and comments (\uXXXX,
// \UXXXXXXXX) become the character's UTF-8 bytes, so that "caf\u00e9" and
// "café" are one identifier and one macro name, and the text handed on
// carries identifiers the reader takes whole. Literals keep their spelling.
// A name of a character that cannot stand in an identifier is left alone.
static int hex_value(uchar c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Returns the number of bytes written, at most 4. The shortest name that read_ucn accepts takes 6
// bytes, which is why gcpp_convert_ucns can write into the buffer it is reading.
static int put_utf8(uchar *out, uint32_t cp)
{
    if (cp < 0x80) {
        out[0] = static_cast<uchar>(cp);
        return 1;
    }
    // Two bytes hold 11 bits. For 0xE9 the upper part is 3, giving 0xC3, and the lower six bits
    // are 0x29, giving 0xA9.
    if (cp < 0x800) {
        out[0] = static_cast<uchar>(0xC0 | (cp >> 6));
        out[1] = static_cast<uchar>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<uchar>(0xE0 | (cp >> 12));
        out[1] = static_cast<uchar>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<uchar>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<uchar>(0xF0 | (cp >> 18));
    out[1] = static_cast<uchar>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<uchar>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<uchar>(0x80 | (cp & 0x3F));
    return 4;
}

// Reads the name at p (a backslash); the length of the name or 0.
static int read_ucn(const uchar *p, const uchar *end, uint32_t *cp)
{
    if (end - p < 6 || (p[1] != 'u' && p[1] != 'U'))
        return 0;
    int digits = p[1] == 'u' ? 4 : 8;
    if (end - p < 2 + digits)
        return 0;
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
        int h = hex_value(p[2 + i]);
        if (h < 0)
            return 0;
        v = v * 16 + static_cast<uint32_t>(h);
    }
    bool allowed = v == 0x24 || v == 0x40 || v == 0x60 || (v >= 0xA0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF));
    if (!allowed)
        return 0;
    *cp = v;
    return 2 + digits;
}

// One pass looks for a backslash followed by "u" or "U"; if there is one, a second pass copies the
// buffer onto itself and shortens it at each converted name. The copy has to follow literals,
// comments and numbers, because names inside literals and comments must stay as they are.
void gcpp_convert_ucns(GcppBuffer *ip)
{
    uchar *p = ip->buf, *end = ip->buf + ip->length;
    // Most files hold none: leave them untouched.
    bool any = false;
    // The search stops one byte before the end, so q[1] is inside the text for any backslash that
    // is found.
    for (const uchar *q = p; q + 1 < end && (q = static_cast<const uchar *>(std::memchr(q, '\\', end - q - 1)));
         ++q)
        if (q[1] == 'u' || q[1] == 'U') {
            any = true;
            break;
        }
    if (!any)
        return;
    uchar *out = p;
    bool number = false;   // inside a preprocessing number (C++ digit separators)
    while (p < end) {
        uchar c = *p;
        if (c == '"' || (c == '\'' && !number)) {
            // A literal, to its closing quote or the end of its line.
            *out++ = *p++;
            // A backslash is copied together with the byte behind it, so neither an escaped quote
            // nor a spliced newline ends the literal. An unescaped newline does, which limits the
            // effect of a stray apostrophe to its own line.
            while (p < end && *p != c && *p != '\n') {
                if (*p == '\\' && p + 1 < end)
                    *out++ = *p++;
                *out++ = *p++;
            }
            if (p < end && *p == c)
                *out++ = *p++;
            number = false;
            continue;
        }
        if (c == '/' && p + 1 < end && (p[1] == '*' || p[1] == '/')) {
            bool block = p[1] == '*';
            *out++ = *p++;
            *out++ = *p++;
            while (p < end) {
                if (block && *p == '*' && p + 1 < end && p[1] == '/') {
                    *out++ = *p++;
                    *out++ = *p++;
                    break;
                }
                // A newline right behind a backslash continues the line comment, so names on the
                // next line still belong to the comment and are not converted.
                if (!block && *p == '\n' && !(p[-1] == '\\'))
                    break;
                *out++ = *p++;
            }
            number = false;
            continue;
        }
        uint32_t cp;
        int n = c == '\\' ? read_ucn(p, end, &cp) : 0;
        if (n) {
            out += put_utf8(out, cp);
            p += n;
            continue;
        }
        // A digit starts a number unless it continues a name or follows a dot. In 1'000 the flag
        // is on at the quote, which is then copied as a digit separator; in u8'a' the 8 belongs to
        // the name, the flag stays off and the quote opens a literal. Name characters, dots,
        // quotes and a sign behind an exponent letter keep the flag on, anything else clears it.
        if (c >= '0' && c <= '9' && !(out > ip->buf && (gcpp_is_idchar[out[-1]] || out[-1] == '.')))
            number = true;
        else if (!(gcpp_is_idchar[c] || c == '.' || c == '\'' ||
                   ((c == '+' || c == '-') && out > ip->buf && std::strchr("eEpP", out[-1]))))
            number = false;
        *out++ = *p++;
    }
    ip->length = static_cast<int>(out - ip->buf);
    ip->buf[ip->length] = 0;
}

// ------------------------------------------------------------------ levels
// ------------------------------------------------------------------ levels

void gcpp_pop_level()
{
    GcppBuffer *ip = &gcpp_input_stack[gcpp_indepth];
    // While a macro is marked T_DISABLED, gcpp_rescan copies its name without expanding it. Once
    // the level with its text is left, the name may be expanded again.
    if (ip->macro && ip->macro->kind == T_DISABLED)
        ip->macro->kind = T_DEFINE;
    // The text of the level may be freed here, so pointers into it are dead after the call.
    // gcpp_rescan therefore fetches ip and limit again at the top of its loop after each pop.
    if (ip->free_ptr)
        x_free(ip->free_ptr);
    ip->free_ptr = nullptr;
    ip->macro = nullptr;
    --gcpp_indepth;
}

// Tells whether an output byte could fuse with the start of a macro's text into another operator:
// "-" before a macro that yields "-1" would read as "--1". NUL is tested first, since strchr would
// find it.
static bool paste_prone(uchar c)
{
    return c && std::strchr("!%&*+-./:<=>^|", c) != nullptr;
}

// Looks for the "(" of a function-like macro call behind the current
// position; it may lie past the end of macro levels (which are left) and
// behind blanks, comments and newlines of the entry level.
static bool find_call_paren(int entry, GcppBuffer *op)
{
    // The search moves its own depth and its own p, while gcpp_indepth, bufp and the line counts
    // stay as they are until a "(" is found. A failed search thus leaves the input where it was,
    // and the caller can copy the name as plain text.
    int depth = gcpp_indepth;
    while (true) {
        GcppBuffer *lp = &gcpp_input_stack[depth];
        uchar *p = lp->bufp, *limit = lp->buf + lp->length;
        bool macro_level = lp->macro != nullptr || lp->marks_input;
        int newlines = 0, bs_newlines = 0, comment_bytes = 0, comments = 0;
        while (p < limit) {
            uchar c = *p;
            if (gcpp_is_hor_space[c]) {
                ++p;
            } else if (c == '\n') {
                // On macro levels a newline byte opens a two-byte marker. "\n-" stands before a
                // name that must stay unexpanded, so no "(" can come next; the other markers are
                // mere spacing and are skipped as a pair.
                if (macro_level) {
                    if (p + 1 < limit && p[1] == '-')
                        return false;
                    p += (p + 1 < limit) ? 2 : 1;
                } else {
                    ++newlines;
                    ++p;
                }
            } else if (!macro_level && c == '/' && p + 1 < limit &&
                       (p[1] == '*' || (p[1] == '/' && gcpp_opt.cplusplus_comments))) {
                long n = 0;
                int bytes = 0;
                p = gcpp_skip_comment_at(lp, p, limit, &n, 0, &bytes);
                newlines += n;
                comment_bytes += bytes;
                ++comments;
            } else if (!macro_level && c == '\\' && p + 1 < limit && p[1] == '\n') {
                ++bs_newlines;
                p += 2;
            } else {
                break;
            }
        }
        if (p < limit) {
            if (*p != '(')
                return false;
            // Found: leave the macro levels above and move to the "(".
            while (gcpp_indepth > depth)
                gcpp_pop_level();
            lp->bufp = p;
            lp->comment_bytes += comment_bytes;
            // Line ends between the name and its "(" are output here, ahead of the expansion, so
            // that both line counts advance together. Spliced lines add to the input count only;
            // the next newline in gcpp_rescan notices the difference and writes a line marker.
            if (newlines || bs_newlines) {
                lp->lineno += newlines + bs_newlines;
                for (int i = 0; i < newlines; ++i) {
                    gcpp_put(op, '\n');
                    ++op->lineno;
                }
            }
            (void)comments;
            return true;
        }
        // The search goes down only through levels that hold macro text and never below the level
        // where this rescan began, because what lies under it belongs to an outer call.
        if (depth <= entry || !lp->macro)
            return false;
        --depth;
    }
}

// Tries the commands in order at the first non-blank byte and returns a static string, or null if
// none fits. For "VARARGS2" cmdlen is 7, *argstart points at the "2" inside the caller's text and
// arglen is 1. Without digits arglen is 0, which is how put_lint_pragma knows that there is no
// argument.
const char *gcpp_get_lint_command(const uchar *start, const uchar *limit, const uchar **argstart, int *arglen,
                                  int *cmdlen)
{
    static const char *const commands[] = {"NOTREACHED", "ARGSUSED", "LINTLIBRARY", "VARARGS"};
    *argstart = nullptr;
    *arglen = 0;
    *cmdlen = 0;
    while (start < limit && gcpp_is_hor_space[*start])
        ++start;
    for (const char *cmd : commands) {
        int n = static_cast<int>(std::strlen(cmd));
        if (limit - start < n || std::memcmp(start, cmd, n) != 0)
            continue;
        *cmdlen = n;
        // VARARGS is the one command in the list that begins with "V", and the only one that may
        // carry digits.
        if (cmd[0] == 'V') {
            const uchar *p = start + n;
            *argstart = p;
            while (p < limit && is_digit(*p))
                ++p;
            *arglen = static_cast<int>(p - *argstart);
        }
        return cmd;
    }
    return nullptr;
}

// "-lint": a block comment that begins with a lint command becomes a line
// "#pragma lint COMMAND[ DIGITS]" followed by a marker for the current line.
static void put_lint_pragma(GcppBuffer *ip, GcppBuffer *op, const uchar *text, const uchar *limit)
{
    const uchar *arg;
    int arglen, cmdlen;
    const char *cmd = gcpp_get_lint_command(text, limit, &arg, &arglen, &cmdlen);
    if (!cmd)
        return;
    if (op->bufp > op->buf && op->bufp[-1] != '\n') {
        gcpp_put(op, '\n');
        ++op->lineno;
    }
    gcpp_put_str(op, "#pragma lint ");
    gcpp_put_text(op, cmd, cmdlen);
    if (arglen) {
        gcpp_put(op, ' ');
        gcpp_put_text(op, arg, arglen);
    }
    gcpp_put(op, '\n');
    ++op->lineno;
    gcpp_write_line_marker(ip, op, 0, 0);
}

// ip->if_stack marks where the conditionals of this level begin. Only the innermost open one is
// reported, but all frames above the mark are freed, so that the enclosing level finds its own
// conditionals on top again.
static void report_unterminated_conditionals(GcppBuffer *ip)
{
    if (gcpp_if_stack != ip->if_stack) {
        GcppIfFrame *f = gcpp_if_stack;
        gcpp_error_with_line(f->line, "unterminated `#%s' conditional", gcpp_dir_kind_name(f->kind));
        while (gcpp_if_stack != ip->if_stack && gcpp_if_stack) {
            GcppIfFrame *n = gcpp_if_stack->next;
            x_free(gcpp_if_stack);
            gcpp_if_stack = n;
        }
    }
}

// No text output: a file level is skipped up to each directive.
static void rescan_directives_only(GcppBuffer *ip, GcppBuffer *op)
{
    uchar *limit = ip->buf + ip->length;
    while (ip->bufp < limit) {
        gcpp_skip_group(ip, 1, nullptr);
        if (ip->bufp >= limit)
            break;
        // On a '#' (or "%:") at line start.
        ip->bufp += (*ip->bufp == '%') ? 2 : 1;
        // The result does not matter here: with no text output, a line that turns out not to be a
        // directive is dropped too, and the next gcpp_skip_group goes on from there.
        if (!gcpp_handle_directive(ip, op)) {
            continue;
        }
        limit = ip->buf + ip->length;
    }
    report_unterminated_conditionals(ip);
}

// Copies the current input level to op and expands macros on the way. Levels above the entry level
// are popped at their end, and the call returns when the entry level itself is used up, without
// popping it. With output_marks the two-byte newline markers are kept in the output for a later
// rescan; without it they are turned into plain blanks and newlines.
void gcpp_rescan(GcppBuffer *op, int output_marks)
{
    int entry = gcpp_indepth;
    GcppBuffer *ip = &gcpp_input_stack[entry];
    // Several branches look at the byte behind the current one without checking limit, such as the
    // backslash case, so there must be a NUL behind the text.
    if (ip->buf[ip->length] != 0)
        gcpp_internal_abort();
    if (gcpp_opt.no_output && ip->is_file) {
        rescan_directives_only(ip, op);
        return;
    }
    // Stays true while only blanks and comments have been seen since the last newline. A "#" can
    // start a directive only in that state, so each branch that outputs real text has to clear it.
    bool line_start = true;
    bool no_expand_next = false;
    bool first_line = true;
    while (true) {
        // Fetched anew in each round, since a popped level, a directive or an expansion can change
        // which level is on top and where its text ends.
        ip = &gcpp_input_stack[gcpp_indepth];
        uchar *limit = ip->buf + ip->length;
        if (ip->bufp >= limit) {
            if (gcpp_indepth > entry) {
                gcpp_pop_level();
                continue;
            }
            report_unterminated_conditionals(ip);
            return;
        }
        bool in_macro = ip->macro != nullptr || ip->marks_input;
        // Fast path: a run of ordinary bytes.
        {
            uchar *p = ip->bufp;
            uchar *q = p;
            while (q < limit) {
                uchar c = *q;
                if (c == ' ' || c == '\t' || c == ';' || c == ',' || c == '(' || c == ')' || c == '{' || c == '}' ||
                    c == '[' || c == ']' || c == '=' || c == '*' || c == '&' || c == '+' || c == '-' || c == '<' ||
                    c == '>' || c == ':' || c == '!' || c == '|' || c == '^' || c == '~' || c == '?' ||
                    c == '.') {
                    // A dot before a digit is left to the number branch below, which copies
                    // something like ".5e+3" in one piece.
                    if (c == '.' && q + 1 < limit && is_digit(q[1]))
                        break;
                    ++q;
                    continue;
                }
                break;
            }
            if (q > p) {
                gcpp_put_text(op, p, q - p);
                for (uchar *r = p; r < q; ++r)
                    if (*r != ' ' && *r != '\t') {
                        line_start = false;
                        break;
                    }
                ip->bufp = q;
                // The run may have used up the level. The code below takes a byte without asking,
                // so the end has to be handled at the top of the loop first.
                if (q >= limit)
                    continue;
            }
        }
        uchar *start = ip->bufp;
        uchar c = *ip->bufp++;
        switch (c) {
        case '\\':
            // The splice vanishes from the output while the input line is counted. At the next
            // real newline the input is two lines further and the output one, and this mismatch
            // brings on a line marker.
            if (!in_macro && *ip->bufp == '\n') {
                ++ip->bufp;
                ++ip->lineno;
                continue;
            }
            gcpp_put(op, c);
            line_start = false;
            continue;
        case '\n':
            if (in_macro) {
                // The second byte tells what the marker means: "-" keeps the next name from being
                // expanded, a newline is a real line end, and a blank is a separator between
                // tokens that becomes a single blank in final output.
                uchar n = ip->bufp < limit ? *ip->bufp : 0;
                if (n == '-') {
                    ++ip->bufp;
                    no_expand_next = true;
                    if (output_marks)
                        gcpp_put_text(op, "\n-", 2);
                } else if (n == '\n') {
                    ++ip->bufp;
                    if (output_marks)
                        gcpp_put_text(op, "\n\n", 2);
                    else {
                        gcpp_put(op, '\n');
                        ++op->lineno;
                    }
                } else {
                    if (n == ' ')
                        ++ip->bufp;
                    if (output_marks)
                        gcpp_put_text(op, "\n ", 2);
                    else
                        gcpp_put(op, ' ');
                }
                continue;
            }
            ++ip->lineno;
            first_line = false;
            line_start = true;
            no_expand_next = false;
            if (output_marks) {
                gcpp_put_text(op, "\n\n", 2);
            } else {
                gcpp_put(op, '\n');
                ++op->lineno;
                // As long as both counts agree, a reader of the output can work out the line by
                // counting. A marker is needed only after something has driven them apart, such as
                // a spliced line.
                if (ip->fname && ip->lineno != op->lineno)
                    gcpp_write_line_marker(ip, op, 1, 0);
            }
            continue;
        case '/':
            if (!in_macro && ip->bufp < limit &&
                (*ip->bufp == '*' || (*ip->bufp == '/' && gcpp_opt.cplusplus_comments))) {
                int newlines = 0, bytes = 0;
                bool block = *ip->bufp == '*';
                uchar *end = gcpp_skip_comment_at(ip, start, limit, nullptr, 0, &bytes);
                ip->comment_bytes += bytes;
                if (block && gcpp_opt.lint && ip->fname) {
                    bool closed = end - start >= 4 && end[-1] == '/' && end[-2] == '*';
                    put_lint_pragma(ip, op, start + 2, closed ? end - 2 : end);
                }
                if (gcpp_opt.put_out_comments) {
                    gcpp_put_text(op, start, end - start);
                    for (uchar *r = start; r < end; ++r)
                        if (*r == '\n') {
                            ++newlines;
                        }
                    ip->lineno += newlines;
                    op->lineno += newlines;
                } else {
                    if (!gcpp_opt.traditional || !block)
                        gcpp_put(op, ' ');
                    for (uchar *r = start; r < end; ++r)
                        if (*r == '\n') {
                            gcpp_put(op, '\n');
                            ++ip->lineno;
                            ++op->lineno;
                        }
                }
                ip->bufp = end;
                continue;
            }
            gcpp_put(op, c);
            line_start = false;
            continue;
        case '"':
        case '\'': {
            line_start = false;
            if (in_macro) {
                // Literals in macro text are copied in one go, so names inside them are not
                // expanded and a newline byte inside is not read as a marker.
                uchar *p = ip->bufp;
                while (p < limit && *p != c) {
                    if (*p == '\\' && p + 1 < limit)
                        ++p;
                    ++p;
                }
                if (p < limit)
                    ++p;
                gcpp_put_text(op, start, p - start);
                ip->bufp = p;
                continue;
            }
            int start_line = ip->lineno;
            uchar *p = ip->bufp;
            gcpp_put(op, c);
            while (true) {
                if (p >= limit) {
                    // The error is raised for file levels only; in other text, such as a macro
                    // argument, the literal simply ends with the text.
                    if (ip->fname) {
                        gcpp_error_with_line(gcpp_error_line(start_line), "unterminated string or character constant");
                        if (multiline_string_line)
                            gcpp_error_with_line(multiline_string_line, "possible real start of unterminated constant");
                        multiline_string_line = 0;
                    }
                    break;
                }
                uchar d = *p;
                if (d == '\\') {
                    if (p + 1 < limit && p[1] == '\n') {
                        p += 2;
                        ++ip->lineno;
                        continue;
                    }
                    gcpp_put(op, d);
                    ++p;
                    if (p < limit)
                        gcpp_put(op, *p++);
                    continue;
                }
                if (d == '\n') {
                    if (gcpp_opt.traditional)
                        break;
                    // Leaving the loop here keeps the newline unread, so the newline case of the
                    // switch counts it and starts the next line in the normal way.
                    if (c == '\'') {
                        gcpp_error_with_line(gcpp_error_line(start_line), "unterminated character constant");
                        break;
                    }
                    if (multiline_string_line == 0) {
                        if (gcpp_opt.pedantic)
                            gcpp_pedantic_warning_with_line(gcpp_error_line(start_line),
                                                            "string constant runs past end of line");
                        multiline_string_line = start_line;
                    }
                    gcpp_put(op, d);
                    ++p;
                    ++ip->lineno;
                    ++op->lineno;
                    continue;
                }
                gcpp_put(op, d);
                ++p;
                if (d == c)
                    break;
            }
            ip->bufp = p;
            continue;
        }
        case '#':
        case '%':
            // "%:" is the alternative spelling of "#". A "%" without the colon, or any "%" in
            // traditional mode, is an ordinary operator.
            if (c == '%' && !(ip->bufp < limit && *ip->bufp == ':' && !gcpp_opt.traditional)) {
                gcpp_put(op, c);
                line_start = false;
                continue;
            }
            if (line_start && ip->fname && !in_macro) {
                if (c == '%')
                    ++ip->bufp;
                // A result of 0 means that this is no directive after all. Then only the "#" or
                // "%:" is copied, and the word behind it is protected from expansion, so that an
                // unknown "#name" comes out as written.
                if (gcpp_handle_directive(ip, op)) {
                    line_start = true;
                    continue;
                }
                gcpp_put_text(op, start, ip->bufp - start);
                line_start = false;
                no_expand_next = true;
                continue;
            }
            if (c == '%') {
                gcpp_put(op, c);
                gcpp_put(op, *ip->bufp++);
                line_start = false;
                continue;
            }
            if (!ip->fname && !in_macro && line_start && !first_line && !gcpp_assertions_flag)
                gcpp_warning("preprocessing directive not recognized within macro arg");
            gcpp_put(op, c);
            line_start = false;
            if (gcpp_assertions_flag && !in_macro) {
                // "#name(answer)" of an assertion test stays unexpanded.
                uchar *p = ip->bufp;
                while (p < limit && gcpp_is_hor_space[*p])
                    ++p;
                if (p < limit && gcpp_is_idstart[*p]) {
                    uchar *q = p;
                    while (q < limit && gcpp_is_idchar[*q])
                        ++q;
                    uchar *r = q;
                    while (r < limit && gcpp_is_hor_space[*r])
                        ++r;
                    if (r < limit && *r == '(') {
                        ip->bufp = r;
                        gcpp_skip_paren_group(ip);
                        q = ip->bufp;
                    }
                    gcpp_put_text(op, ip->bufp == q ? start + 1 : start + 1, q - (start + 1));
                    ip->bufp = q;
                }
            }
            continue;
        default:
            break;
        }
        // The whole number is taken at once so that letters in it are not looked up: the "L" of
        // 10L must not be replaced even if a macro L exists.
        if (is_digit(c) || (c == '.' && ip->bufp < limit && is_digit(*ip->bufp))) {
            uchar *p = ip->bufp;
            while (p < limit) {
                uchar d = *p;
                if (gcpp_is_idchar[d] || d == '.') {
                    ++p;
                    continue;
                }
                // A sign belongs to the number directly behind an exponent letter, so "1e+5" is
                // one piece while "1+5" ends at the plus. "p" as in "0x1p-3" counts only outside
                // C89 mode.
                if ((d == '+' || d == '-') && !gcpp_opt.traditional &&
                    (p[-1] == 'e' || p[-1] == 'E' || ((p[-1] == 'p' || p[-1] == 'P') && !gcpp_opt.c89))) {
                    ++p;
                    continue;
                }
                break;
            }
            gcpp_put_text(op, start, p - start);
            ip->bufp = p;
            line_start = false;
            no_expand_next = false;
            continue;
        }
        if (gcpp_is_idstart[c]) {
            uchar *p = ip->bufp;
            // The hash is built while the name is read, to save a second pass, and must follow the
            // formula used when names are stored, or gcpp_lookup searches the wrong chain. For
            // "if" it is 105 * 4 + 102 = 522, before the mask and the remainder by GCPP_HASHSIZE.
            uint32_t h = c;
            for (;;) {
                while (p < limit && gcpp_is_idchar[*p])
                    h = h * 4 + *p++;
                // A line splice inside the name: the splice moves behind the
                // name, which is read whole on the line where it starts.
                if (in_macro || p + 2 >= limit || p[0] != '\\' || p[1] != '\n' || !gcpp_is_idchar[p[2]])
                    break;
                uchar *q = p + 2;
                while (q < limit && gcpp_is_idchar[*q])
                    ++q;
                // For "ab", backslash, newline, "cd" the rotation yields "abcd", backslash,
                // newline, all inside the input buffer. The loop then adds "cd" to the hash, and
                // the splice is met again afterwards by the backslash case, which counts its line.
                std::rotate(p, p + 2, q);
            }
            int len = static_cast<int>(p - start);
            ip->bufp = p;
            line_start = false;
            if (c == '$' && gcpp_opt.pedantic)
                gcpp_pedantic_warning("`$' in identifier");
            if (no_expand_next) {
                no_expand_next = false;
                gcpp_put_text(op, start, len);
                continue;
            }
            // The L of a wide literal is a prefix and not a name. It is copied without a lookup,
            // so that a macro called L cannot tear it off its literal.
            if (len == 1 && c == 'L' && p < limit && (*p == '"' || *p == '\'')) {
                gcpp_put(op, c);
                continue;
            }
            if (gcpp_pcp_file && !gcpp_pcp_inside_if) {
                gcpp_put_text(op, start, len);
                continue;
            }
            int hash = static_cast<int>((h & 0x7fffffffu) % GCPP_HASHSIZE);
            GcppHashNode *hp = gcpp_lookup(start, len, hash);
            if (!hp) {
                gcpp_put_text(op, start, len);
                continue;
            }
            // The name turned up inside its own expansion and must stay, or the expansion would
            // never end. The "\n-" marker carries that decision into a later rescan, by which time
            // the macro may be enabled again.
            if (hp->kind == T_DISABLED) {
                if (output_marks)
                    gcpp_put_text(op, "\n-", 2);
                gcpp_put_text(op, start, len);
                continue;
            }
            // A macro with nargs of 0 or more is called with parentheses, and its name without "("
            // is plain text. start is still valid after a failed search, since no level was
            // popped; after a successful one its buffer may be gone, so only hp is used from then
            // on.
            if (hp->kind == T_DEFINE && hp->value.defn->nargs >= 0) {
                if (!find_call_paren(entry, op)) {
                    gcpp_put_text(op, start, len);
                    continue;
                }
            }
            // Without this separator the last operator in the output could merge with the first
            // byte of the expansion. The marker form lets a later rescan decide what becomes of
            // the space.
            if (op->bufp > op->buf && paste_prone(op->bufp[-1])) {
                if (output_marks)
                    gcpp_put_text(op, "\n ", 2);
                else
                    gcpp_put(op, ' ');
            }
            gcpp_expand_macro(hp, op);
            continue;
        }
        // Any other byte (NUL bytes included) is text.
        gcpp_put(op, c);
        if (!gcpp_is_hor_space[c])
            line_start = false;
    }
}

// ------------------------------------------------------------------ dispatch

static bool begins_word(const uchar *p, const uchar *limit, const char *word)
{
    size_t n = std::strlen(word);
    if (static_cast<size_t>(limit - p) < n || std::memcmp(p, word, n) != 0)
        return false;
    // The word has to end here, so "includefile" does not match "includefileonce". That is why
    // is_stream_pragma asks for each of the names separately.
    return p + n >= limit || !gcpp_is_idchar[p[n]];
}

static bool is_stream_pragma(const uchar *p, const uchar *limit)
{
    while (p < limit && gcpp_is_hor_space[*p])
        ++p;
    return begins_word(p, limit, "includefile") || begins_word(p, limit, "includefileonce") ||
           begins_word(p, limit, "includefileend") || begins_word(p, limit, "fileend");
}

static void warn_odd_space(uchar c)
{
    if (!gcpp_opt.pedantic)
        return;
    const char *name = c == '\v' ? "vertical tab" : c == '\f' ? "formfeed" : c == '\r' ? "carriage return" : nullptr;
    if (name)
        gcpp_pedantic_warning("%s in preprocessing directive", name);
}

// Replaces the dummy figures of an end marker that has just been written. The output must end
// exactly with the placeholder, otherwise nothing is changed, so this has to run before any other
// text is added.
static void fill_end_marker(GcppBuffer *ip, GcppBuffer *op)
{
    static const char placeholder[] = "includefileend 0        0";
    size_t n = sizeof(placeholder) - 1;
    if (op->bufp - op->buf < static_cast<long>(n) || std::memcmp(op->bufp - n, placeholder, n) != 0)
        return;
    // Takes back the ten bytes of dummy figures. The directive count is lowered by one because the
    // marker itself has already been counted: with 120 comment bytes, 4 directive lines and 2
    // conditional lines the text becomes "    120  0 3 2".
    op->bufp -= 10;   // "0        0"
    int dl = ip->directive_lines - 1;
    if (dl < 0)
        dl = 0;
    char text[80];
    int k = std::snprintf(text, sizeof text, "%7d  0 %d %d", ip->comment_bytes, dl, ip->conditional_lines);
    gcpp_put_text(op, text, static_cast<size_t>(k));
}

// Expects ip->bufp right behind "#" or "%:". Returns 1 if the line was dealt with as a directive,
// even a faulty one, and 0 if the caller should treat it as text; in that case ip->bufp has not
// moved. The work runs in steps: find the name, find the end of the line, clean the argument text
// if needed, echo it if wanted, then call the handler.
int gcpp_handle_directive(GcppBuffer *ip, GcppBuffer *op)
{
    uchar *hash_pos = ip->bufp - 1;
    if (*hash_pos == ':')
        --hash_pos;
    gcpp_directive_start = hash_pos;
    uchar *limit = ip->buf + ip->length;
    uchar *bp = ip->bufp;
    while (bp < limit) {
        uchar c = *bp;
        if (gcpp_is_hor_space[c]) {
            warn_odd_space(c);
            ++bp;
        } else if (c == '/' && bp + 1 < limit && (bp[1] == '*' || (bp[1] == '/' && gcpp_opt.cplusplus_comments))) {
            // Comments of a directive line count in the file's comment bytes.
            int bytes = 0;
            bp = gcpp_skip_comment_at(ip, bp, limit, &ip->lineno, 0, &bytes);
            ip->comment_bytes += bytes;
        } else if (c == '\\' && bp + 1 < limit && bp[1] == '\n') {
            bp += 2;
            ++ip->lineno;
        } else {
            break;
        }
    }
    uchar *ident = bp;
    while (bp < limit && gcpp_is_idchar[*bp])
        ++bp;
    int ident_length = static_cast<int>(bp - ident);
    const GcppDirective *kt = nullptr;
    if (ident_length == 0) {
        // A "#" with nothing behind it is valid and has no effect, so it is consumed without a
        // message.
        if (bp >= limit || *bp == '\n') {
            ip->bufp = bp;
            return 1;
        }
        uchar *p = bp;
        bool only_hashes = true;
        while (p < limit && *p != '\n') {
            if (*p != '#' && !gcpp_is_hor_space[*p]) {
                only_hashes = false;
                break;
            }
            ++p;
        }
        // Lines such as "##" draw at most a pedantic warning, other non-names an error. With
        // lang_asm both pass silently as text, since "#" may have another meaning in assembler
        // input.
        if (only_hashes) {
            if (gcpp_opt.pedantic && !gcpp_opt.lang_asm)
                gcpp_pedantic_warning("invalid preprocessing directive");
        } else if (!gcpp_opt.lang_asm) {
            gcpp_error("invalid preprocessing directive name");
        }
        return 0;
    }
    if (is_digit(*ident)) {
        bool all_digits = true;
        for (uchar *p = ident; p < bp; ++p)
            if (!is_digit(*p))
                all_digits = false;
        if (!all_digits) {
            if (!gcpp_opt.lang_asm)
                gcpp_error("invalid preprocessing directive name");
            return 0;
        }
        if (gcpp_opt.pedantic)
            gcpp_pedantic_warning("`#' followed by integer");
        kt = &line_directive;
        // The number is not a directive name but the first argument, so the argument text has to
        // start at the digits again.
        bp = ident;
    } else {
        for (const GcppDirective *d = gcpp_directive_table; d->length >= 0; ++d)
            if (d->length == ident_length && std::memcmp(d->name, ident, ident_length) == 0) {
                kt = d;
                break;
            }
        if (!kt)
            return 0;
        // "#import" is accepted for Objective-C or when __NeXT__ is defined; elsewhere the line is
        // handed back as text.
        if (kt->kind == D_IMPORT && !gcpp_opt.objc &&
            !gcpp_lookup(reinterpret_cast<const uchar *>("__NeXT__"), -1, -1))
            return 0;
    }
    // The end of the directive.
    uchar *arg_start = bp;
    bool copy_needed = false;
    bool has_comment = false;
    int start_line = ip->lineno;
    // Looks for the newline that really ends the directive: one behind a backslash or inside a
    // comment does not. On the way it only notes whether splices or comments occur, so that the
    // common simple line needs no copy.
    while (bp < limit) {
        uchar c = *bp;
        if (c == '\n')
            break;
        if (c == '\\' && bp + 1 < limit && bp[1] == '\n') {
            copy_needed = true;
            ++ip->lineno;
            bp += 2;
            continue;
        }
        if (c == '\\' && gcpp_opt.traditional) {
            bp += 2;
            continue;
        }
        if (c == '"' || c == '\'') {
            int eof = 0, bsnl = 0;
            bp = gcpp_skip_string(bp, limit, ip->lineno, &ip->lineno, &bsnl, &eof);
            if (bsnl)
                copy_needed = true;
            // The end of the argument cannot be trusted after an unterminated literal, so the
            // directive is dropped without calling its handler. The result is still 1, because the
            // text must not appear in the output.
            if (eof && !gcpp_opt.traditional) {
                ip->bufp = bp;
                return 1;
            }
            continue;
        }
        if (c == '/' && bp + 1 < limit && (bp[1] == '*' || (bp[1] == '/' && gcpp_opt.cplusplus_comments))) {
            // In traditional mode, entries flagged for it, such as define, get their comments
            // unchanged, so a comment alone is no reason for a copy there.
            if (!(gcpp_opt.traditional && kt->traditional_comments))
                copy_needed = has_comment = true;
            int bytes = 0;
            bp = gcpp_skip_comment_at(ip, bp, limit, &ip->lineno, 0, &bytes);
            ip->comment_bytes += bytes;
            continue;
        }
        // A header name in angle brackets is skipped whole, so that "//" or a quote inside it is
        // not taken for a comment or a literal. If the ">" is missing, the search stops at the
        // newline.
        if (c == '<' && kt->angle_brackets) {
            uchar *p = bp + 1;
            while (p < limit && *p != '>' && *p != '\n')
                ++p;
            bp = p < limit && *p == '>' ? p + 1 : p;
            continue;
        }
        warn_odd_space(c == ' ' ? 0 : c);
        ++bp;
    }
    (void)start_line;
    // Set before the handler runs, so that a handler which reads on finds the input behind its own
    // line. The closing newline stays unread.
    ip->bufp = bp;
    uchar *arg_end = bp;
    uchar *copy = nullptr;
    if (copy_needed) {
        // A cleaned copy: backslash-newlines out, comments to one blank.
        copy = static_cast<uchar *>(x_malloc(static_cast<size_t>(arg_end - arg_start) + 2));
        // The copy can only shrink: a splice disappears and a comment of at least two bytes
        // becomes one blank or nothing. The size of the original plus the closing NUL is therefore
        // enough.
        uchar *o = copy;
        uchar *p = arg_start;
        while (p < arg_end) {
            uchar c = *p;
            if (c == '\\' && p + 1 < arg_end && p[1] == '\n') {
                p += 2;
                continue;
            }
            if (c == '"' || c == '\'') {
                uchar q = c;
                *o++ = *p++;
                while (p < arg_end && *p != q) {
                    if (*p == '\\' && p + 1 < arg_end && p[1] == '\n') {
                        p += 2;
                        continue;
                    }
                    if (*p == '\\' && p + 1 < arg_end)
                        *o++ = *p++;
                    *o++ = *p++;
                }
                if (p < arg_end)
                    *o++ = *p++;
                continue;
            }
            if (c == '/' && p + 1 < arg_end && (p[1] == '*' || (p[1] == '/' && gcpp_opt.cplusplus_comments)) &&
                !(gcpp_opt.traditional && kt->traditional_comments)) {
                // The search for the line end has already counted these newlines and given the
                // warnings, so this second walk runs without a counter and with warnings off.
                p = gcpp_skip_comment_at(ip, p, arg_end, nullptr, 1, nullptr);
                if (!gcpp_opt.traditional)
                    *o++ = ' ';
                continue;
            }
            if (c == '<' && kt->angle_brackets) {
                while (p < arg_end && *p != '>') {
                    if (*p == '\\' && p + 1 < arg_end && p[1] == '\n') {
                        p += 2;
                        continue;
                    }
                    *o++ = *p++;
                }
                if (p < arg_end)
                    *o++ = *p++;
                continue;
            }
            *o++ = *p++;
        }
        *o = 0;
        // From here on the handler and the echo see the cleaned text. Without a copy the argument
        // still lies in the input buffer and has no NUL behind it, so a handler must go by the end
        // pointer.
        arg_start = copy;
        arg_end = o;
    }
    bool own_marker = kt->kind == D_PRAGMA && ip->marker_offset >= 0 && hash_pos - ip->buf == ip->marker_offset;
    // Pass-through of the directive line.
    if (op && !gcpp_opt.no_output) {
        bool pass = false;
        if (kt->kind == D_PRAGMA)
            pass = own_marker || !is_stream_pragma(arg_start, arg_end);
        else if (kt->kind == D_DEFINE && gcpp_opt.dump_names)
            pass = true;
        if (pass) {
            // With comments kept in the output, the line is echoed from the input buffer and not
            // from the cleaned copy, which has lost its comments.
            if (gcpp_opt.put_out_comments && (kt->kind == D_PRAGMA || gcpp_opt.dump_names == 2)) {
                if (op->bufp > op->buf && op->bufp[-1] != '\n') {
                    gcpp_put(op, '\n');
                    ++op->lineno;
                }
                gcpp_put(op, '#');
                gcpp_put_text(op, kt->name, std::strlen(kt->name));
                gcpp_put_text(op, ident + ident_length, ip->bufp - (ident + ident_length));
            } else {
                gcpp_put(op, '#');
                gcpp_put_text(op, kt->name, std::strlen(kt->name));
                // This dump mode lists macro names only, so the output stops after the first word
                // and the macro's body is left out.
                if (kt->kind == D_DEFINE && gcpp_opt.dump_names == 1) {
                    uchar *p = arg_start;
                    while (p < arg_end && gcpp_is_hor_space[*p])
                        ++p;
                    uchar *q = p;
                    while (q < arg_end && gcpp_is_idchar[*q])
                        ++q;
                    gcpp_put(op, ' ');
                    gcpp_put_text(op, p, q - p);
                } else {
                    gcpp_put_text(op, arg_start, arg_end - arg_start);
                }
            }
        }
    }
    ++ip->directive_lines;
    // The cleaned copy is freed on both ways out, since a handler may throw. For the same reason a
    // handler must not keep pointers into its argument text after it returns.
    try {
        kt->func(arg_start, arg_end, op, kt);
    } catch (...) {
        if (copy)
            x_free(copy);
        throw;
    }
    if (copy)
        x_free(copy);
    if (own_marker) {
        if (op && !gcpp_opt.no_output && !gcpp_opt.put_out_comments)
            fill_end_marker(ip, op);
        // The marker is not a directive of the source, so its count is taken back. This comes
        // after fill_end_marker, which makes its own correction for the extra one.
        --ip->directive_lines;
    }
    return 1;
}
