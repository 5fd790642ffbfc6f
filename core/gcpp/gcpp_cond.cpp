// Conditional directives of the GNU-derived preprocessor: #if, #ifdef,
// #ifndef, #elif, #else, #endif, the skipping of false groups and the
// detection of guard macros.
#include <cstring>
#include <string>

#include "core/gcpp/gcpp_internal.h"
#include "core/messages.h"

// Each handler turns the truth of its directive into one of two actions: let the scanner go on
// into the group, or have gcpp_skip_group move ip->bufp to the directive that ends it. Open
// conditionals live as frames on gcpp_if_stack, shared by all input buffers; ip->if_stack marks
// the level below which a buffer must not reach. A frame is pushed before its group is skipped,
// since the skipper takes the top frame as its own. The name of an opening #ifndef travels in that
// frame to the matching #endif, which decides whether it guards the whole file.
const char *gcpp_dir_kind_name(int kind)
{
    switch (kind) {
    case D_IF: return "if";
    case D_IFDEF: return "ifdef";
    case D_IFNDEF: return "ifndef";
    case D_ELSE: return "else";
    case D_ELIF: return "elif";
    }
    // A kind without a case, D_ENDIF for instance, also gives "if", so the result is never null.
    return "if";
}

// An empty control_macro is the "once" mark and is final: a later guard name can't replace it. A
// guard name is copied, so the caller keeps its own string, while the mark is a literal that must
// not be passed to x_free.
void gcpp_record_guard(GcppIncludeFile *inc, const char *name)
{
    if (!inc)
        return;
    if (inc->control_macro && !*inc->control_macro)
        return;
    inc->control_macro = *name ? gcpp_strdup(name) : "";
}

static GcppBuffer *cur()
{
    return &gcpp_input_stack[gcpp_indepth];
}

// Skips blanks, newlines and comments from p; returns the first other byte.
static const uchar *skip_white(const uchar *p, const uchar *limit)
{
    while (p < limit) {
        if (gcpp_is_space[*p]) {
            ++p;
        } else if (*p == '\\' && p + 1 < limit && p[1] == '\n') {
            p += 2;
        } else if (*p == '/' && p + 1 < limit && p[1] == '*') {
            p += 2;
            while (p + 1 < limit && !(p[0] == '*' && p[1] == '/'))
                ++p;
            // An unterminated comment leaves p on the last byte, where p + 1 < limit fails, so the
            // result is limit and the open comment counts as white space up to the end.
            p = p + 1 < limit ? p + 2 : limit;
        } else if (*p == '/' && p + 1 < limit && p[1] == '/' && gcpp_opt.cplusplus_comments) {
            while (p < limit && *p != '\n')
                ++p;
        } else {
            break;
        }
    }
    return p;
}

// The frame takes ownership of control_macro, but keeps only the pointer of the file name, so that
// string has to outlive the frame. if_succeeded starts at 0, meaning no group of this conditional
// has been taken yet.
static void push_frame(GcppBuffer *ip, int kind, const char *control_macro)
{
    GcppIfFrame *f = static_cast<GcppIfFrame *>(x_malloc(sizeof(GcppIfFrame)));
    f->next = gcpp_if_stack;
    f->file = ip->nominal_fname;
    f->line = ip->lineno;
    f->if_succeeded = 0;
    f->control_macro = control_macro;
    f->kind = kind;
    gcpp_if_stack = f;
}

static void pop_frame()
{
    GcppIfFrame *f = gcpp_if_stack;
    gcpp_if_stack = f->next;
    // The empty string is excluded because it may be a literal, as in gcpp_record_guard; a
    // non-empty name was allocated for this frame alone.
    if (f->control_macro && *f->control_macro)
        x_free(const_cast<char *>(f->control_macro));
    x_free(f);
}

static void push_conditional(GcppBuffer *ip, bool skip, int kind, const char *control_macro, GcppBuffer *op)
{
    // The push has to come first: gcpp_skip_group remembers the top frame and stops at the #else,
    // #elif or #endif that belongs to it.
    push_frame(ip, kind, control_macro);
    if (skip) {
        gcpp_skip_group(ip, 0, op);
    } else {
        gcpp_if_stack->if_succeeded = 1;
        gcpp_write_line_marker(ip, op, 1, 0);
    }
}

static bool eval_condition(uchar *start, uchar *limit)
{
    // The name "defined" is a macro just for the time of this expansion. It must be gone before
    // any other text is scanned, so both the normal path and the catch block delete it and restore
    // gcpp_pcp_inside_if.
    GcppHashNode *save = gcpp_install(reinterpret_cast<const uchar *>("defined"), 7, T_SPEC_DEFINED, nullptr, -1);
    GcppBuffer tem;
    bool save_inside = gcpp_pcp_inside_if;
    gcpp_pcp_inside_if = gcpp_pcp_file != nullptr;
    try {
        tem = gcpp_expand_to_temp(start, limit, 0, true);
    } catch (...) {
        gcpp_pcp_inside_if = save_inside;
        gcpp_delete_name(save);
        throw;
    }
    gcpp_pcp_inside_if = save_inside;
    gcpp_delete_name(save);
    int used = tem.length;
    // Room is needed for the newline that ends the expression and for a zero byte behind it. An
    // expansion of 5 bytes gets '\n' at index 5 and 0 at index 6, and the evaluator is told a
    // length of 6: the newline counts, the zero doesn't.
    gcpp_check_room(&tem, 2);
    tem.buf[used] = '\n';
    tem.buf[used + 1] = 0;
    bool v = gcpp_eval_if_expression(tem.buf, used + 1) != 0;
    x_free(tem.buf);
    return v;
}

int gcpp_do_if(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *)
{
    GcppBuffer *ip = cur();
    ++ip->conditional_lines;
    bool v = eval_condition(start, limit);
    push_conditional(ip, v == 0, D_IF, nullptr, op);
    return 0;
}

int gcpp_do_ifdef(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir)
{
    GcppBuffer *ip = cur();
    ++ip->conditional_lines;
    bool is_ifndef = dir->kind == D_IFNDEF;
    // Guard detection: #ifndef as the first thing of a named file.
    bool start_of_file = false;
    // Only white space and comments may stand before the directive: skipping them from the start
    // of the buffer has to land exactly on gcpp_directive_start. Buffers without a file name or
    // include record don't qualify.
    if (is_ifndef && ip->fname && ip->inc && gcpp_directive_start &&
        skip_white(ip->buf, ip->buf + ip->length) == gcpp_directive_start)
        start_of_file = true;
    uchar *p = start;
    while (p < limit && gcpp_is_hor_space[*p])
        ++p;
    uchar *name = p;
    while (p < limit && gcpp_is_idchar[*p])
        ++p;
    int len = static_cast<int>(p - name);
    bool skip;
    char *control = nullptr;
    if (len == 0) {
        if (!gcpp_opt.traditional) {
            if (name >= limit)
                gcpp_pedantic_warning("`#%s' with no argument", dir->name);
            else
                gcpp_pedantic_warning("`#%s' argument starts with punctuation", dir->name);
        }
        // Without a name the macro counts as undefined, so #ifdef skips its group and #ifndef
        // enters it.
        skip = !is_ifndef;
    } else {
        if (!gcpp_opt.traditional) {
            if (*name >= '0' && *name <= '9')
                gcpp_pedantic_warning("`#%s' argument starts with a digit", dir->name);
            const uchar *q = p;
            while (q < limit && gcpp_is_space[*q])
                ++q;
            if (q < limit)
                gcpp_pedantic_warning("garbage at end of `#%s' argument", dir->name);
        }
        GcppHashNode *hp = gcpp_lookup(name, len, -1);
        bool defined = hp != nullptr;
        if (gcpp_pcp_file)
            gcpp_pcp_precondition(hp, name, len);
        skip = is_ifndef ? defined : !defined;
        // The name is kept only when the group is entered. For "#ifndef FOO_H" at the top of a
        // file with FOO_H undefined, skip is false and control becomes a copy of "FOO_H", which
        // the new frame then owns.
        if (start_of_file && !skip)
            control = gcpp_strndup(reinterpret_cast<const char *>(name), len);
    }
    push_conditional(ip, skip, dir->kind, control, op);
    return 0;
}

// Finishes an error about a misplaced directive with the line stored in the frame. The file is
// named only when it differs from the current nominal name; check_file further demands that the
// current buffer is a file.
static void matches_line(const GcppIfFrame *f, bool check_file)
{
    msg_stream_printf(stderr, " (matches line %d", f->line);
    GcppBuffer *ip = cur();
    if (f->file && ip->nominal_fname && std::strcmp(f->file, ip->nominal_fname) != 0 && (!check_file || ip->fname))
        msg_stream_printf(stderr, ", file %s", f->file);
    msg_stream_printf(stderr, ")\n");
}

int gcpp_do_elif(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *)
{
    GcppBuffer *ip = cur();
    ++ip->conditional_lines;
    // Equal pointers mean that this buffer has no conditional of its own open. The directive is
    // then reported and ignored, so that a frame opened by an outer buffer isn't changed from
    // here.
    if (gcpp_if_stack == ip->if_stack) {
        gcpp_error("`#elif' not within a conditional");
        return 0;
    }
    GcppIfFrame *f = gcpp_if_stack;
    if (f->kind == D_ELSE) {
        gcpp_error("`#elif' after `#else'");
        matches_line(f, true);
    }
    f->kind = D_ELIF;
    // Once a group was taken, later conditions aren't even evaluated, so nothing in them is
    // expanded or reported. An #elif after #else also ends here, because gcpp_do_else leaves
    // if_succeeded at 1 on both of its paths.
    if (f->if_succeeded) {
        gcpp_skip_group(ip, 0, op);
    } else if (eval_condition(start, limit)) {
        f->if_succeeded = 1;
        gcpp_write_line_marker(ip, op, 1, 0);
    } else {
        gcpp_skip_group(ip, 0, op);
    }
    return 0;
}

static bool only_white(const uchar *start, const uchar *limit)
{
    return skip_white(start, limit) >= limit;
}

int gcpp_do_else(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *)
{
    GcppBuffer *ip = cur();
    ++ip->conditional_lines;
    if (gcpp_opt.pedantic && !only_white(start, limit))
        gcpp_pedantic_warning("text following `#else' violates ANSI standard");
    if (gcpp_if_stack == ip->if_stack) {
        gcpp_error("`#else' not within a conditional");
        return 0;
    }
    GcppIfFrame *f = gcpp_if_stack;
    // With an #else the file yields text even when the macro is defined, so skipping a second
    // inclusion would lose that text. Dropping the name here keeps gcpp_do_endif from recording a
    // guard.
    if (f->control_macro && *f->control_macro)
        x_free(const_cast<char *>(f->control_macro));
    f->control_macro = nullptr;
    if (f->kind == D_ELSE) {
        gcpp_error("`#else' after `#else'");
        matches_line(f, false);
    }
    f->kind = D_ELSE;
    if (f->if_succeeded) {
        gcpp_skip_group(ip, 0, op);
    } else {
        f->if_succeeded = 1;
        gcpp_write_line_marker(ip, op, 1, 0);
    }
    return 0;
}

int gcpp_do_endif(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *)
{
    GcppBuffer *ip = cur();
    ++ip->conditional_lines;
    if (gcpp_opt.pedantic && !only_white(start, limit))
        gcpp_pedantic_warning("text following `#endif' violates ANSI standard");
    if (gcpp_if_stack == ip->if_stack) {
        gcpp_error("unbalanced `#endif'");
        return 0;
    }
    GcppIfFrame *f = gcpp_if_stack;
    if (f->control_macro && ip->inc) {
        // The file's own text ends where the appended end marker begins.
        const uchar *end = ip->buf + (ip->marker_offset >= 0 ? ip->marker_offset : ip->length);
        // No guard is recorded for the outermost input, while gcpp_imacros_active is set, or for
        // level 1 while gcpp_include_imacros_depth is above 0.
        bool guard_ok = gcpp_indepth != 0 && !gcpp_imacros_active &&
                        !(gcpp_indepth == 1 && gcpp_include_imacros_depth > 0);
        // Anything but white space and comments behind the #endif lies outside the guard and
        // prevents the record. This has to run before pop_frame, which frees the name that
        // gcpp_record_guard copies.
        if (guard_ok && ip->bufp <= end && only_white(ip->bufp, end))
            gcpp_record_guard(ip->inc, f->control_macro);
    }
    pop_frame();
    gcpp_write_line_marker(ip, op, 1, 0);
    return 0;
}

// ---------------------------------------------------------------- skipping

static const GcppDirective *find_directive(const uchar *name, int len)
{
    // An entry with negative length ends the table. Comparing lengths first keeps memcmp within
    // the name, which isn't zero-terminated.
    for (const GcppDirective *d = gcpp_directive_table; d->length >= 0; ++d)
        if (d->length == len && std::memcmp(d->name, name, len) == 0)
            return d;
    return nullptr;
}

// Moves ip->bufp over text without expanding it. With any set it stops at the first known
// directive, otherwise at the #else, #elif or #endif of the frame on top at entry. It leaves bufp
// on the "#" itself, so the scanner reads that directive again and runs its handler; without a
// stop, bufp ends at the buffer's limit.
void gcpp_skip_group(GcppBuffer *ip, int any, GcppBuffer *op)
{
    uchar *limit = ip->buf + ip->length;
    uchar *bp = ip->bufp;
    GcppIfFrame *skipping = gcpp_if_stack;
    bool copy_out = gcpp_opt.ifoutput && op && !any && !gcpp_opt.no_output;
    if (copy_out) {
        if (op->bufp > op->buf && op->bufp[-1] != '\n')
            gcpp_put(op, '\n');
        gcpp_put_str(op, "#failed\n");
        gcpp_write_line_marker(ip, op, 0, 0);
    }
    uchar *group_start = bp;
    bool line_start = any ? true : false;
    // A group starts behind the newline of its directive.
    if (!any && bp < limit && *bp == '\n') {
        ++bp;
        ++ip->lineno;
        line_start = true;
        group_start = bp;
    }
    if (any && bp > ip->buf && bp[-1] != '\n')
        line_start = false;
    uchar *stop = nullptr;
    while (bp < limit) {
        uchar c = *bp;
        if (c == '\n') {
            ++ip->lineno;
            ++bp;
            line_start = true;
            continue;
        }
        if (c == '\\') {
            // A spliced line keeps line_start as it was: a "#" after "foo \" and a newline is no
            // directive, while one after a splice at the start of a line is.
            if (bp + 1 < limit && bp[1] == '\n') {
                ++ip->lineno;
                bp += 2;
                continue;
            }
            bp += 2;
            line_start = false;
            continue;
        }
        if (gcpp_is_hor_space[c]) {
            ++bp;
            continue;
        }
        if (c == '/' && bp + 1 < limit && (bp[1] == '*' || (bp[1] == '/' && gcpp_opt.cplusplus_comments))) {
            // Comments of skipped text are still the file's comments.
            int bytes = 0;
            bp = gcpp_skip_comment_at(ip, bp, limit, &ip->lineno, bp[1] == '/', &bytes);
            ip->comment_bytes += bytes;
            continue;
        }
        if (c == '"' || c == '\'') {
            // Constants in skipped text are passed over silently; a newline
            // ends an unterminated one.
            uchar q = c;
            ++bp;
            // The newline itself isn't consumed, so the main loop counts it and sets line_start
            // again. Thus an apostrophe in prose, as in "don't", hides at most the rest of its
            // line and not an #endif on the next.
            while (bp < limit && *bp != q && *bp != '\n') {
                if (*bp == '\\' && bp + 1 < limit) {
                    if (bp[1] == '\n')
                        ++ip->lineno;
                    ++bp;
                }
                ++bp;
            }
            if (bp < limit && *bp == q)
                ++bp;
            line_start = false;
            continue;
        }
        bool is_hash = c == '#' || (c == '%' && bp + 1 < limit && bp[1] == ':' && !gcpp_opt.traditional);
        if (!(is_hash && line_start)) {
            ++bp;
            line_start = false;
            continue;
        }
        uchar *hash_pos = bp;
        uchar *p = bp + (c == '#' ? 1 : 2);
        // Lines and comment bytes between "#" and the name are held back here. They are added to
        // ip only if the directive is passed over; if it stops the skip, it is read again from
        // hash_pos and they would count twice.
        long extra_lines = 0;
        int lead_bytes = 0;   // comments before the name, counted once
        while (p < limit) {
            if (gcpp_is_hor_space[*p])
                ++p;
            else if (*p == '\\' && p + 1 < limit && p[1] == '\n') {
                p += 2;
                ++extra_lines;
            } else if (*p == '/' && p + 1 < limit && p[1] == '*') {
                int bytes = 0;
                p = gcpp_skip_comment_at(ip, p, limit, &extra_lines, 0, &bytes);
                lead_bytes += bytes;
            } else
                break;
        }
        uchar *name = p;
        while (p < limit && gcpp_is_idchar[*p])
            ++p;
        int len = static_cast<int>(p - name);
        line_start = false;
        if (len == 0) {
            if (p >= limit || *p == '\n') {
                ++ip->directive_lines;
            } else if (!gcpp_opt.lang_asm && gcpp_opt.pedantic) {
                const uchar *q = p;
                while (q < limit && (*q == '#' || gcpp_is_hor_space[*q]))
                    ++q;
                if (q >= limit || *q == '\n')
                    gcpp_pedantic_warning("invalid preprocessing directive");
                else
                    gcpp_pedantic_warning("invalid preprocessing directive name");
            }
            ip->comment_bytes += lead_bytes;
            ip->lineno += extra_lines;
            bp = p;
            continue;
        }
        // A name that starts with a digit, as in a line marker "# 12", is never looked up and is
        // passed over like an unknown directive.
        const GcppDirective *kt = (*name >= '0' && *name <= '9') ? nullptr : find_directive(name, len);
        if (kt && kt->kind == D_IMPORT && !gcpp_opt.objc &&
            !gcpp_lookup(reinterpret_cast<const uchar *>("__NeXT__"), -1, -1))
            kt = nullptr;
        if (!kt) {
            if (gcpp_opt.pedantic) {
                if (*name >= '0' && *name <= '9')
                    gcpp_pedantic_warning("`#' followed by integer");
                else if (!gcpp_opt.lang_asm)
                    gcpp_pedantic_warning("invalid preprocessing directive name");
            }
            ip->comment_bytes += lead_bytes;
            ip->lineno += extra_lines;
            bp = p;
            continue;
        }
        if (any) {
            stop = hash_pos;
            break;
        }
        switch (kt->kind) {
        case D_IF:
        case D_IFDEF:
        case D_IFNDEF:
            // Nested conditionals are pushed but not evaluated. In "#if 0, #if X, #else, #endif,
            // #endif" the inner #else and #endif see a top frame other than skipping; the inner
            // #endif pops it, and only the outer one matches and stops.
            push_frame(ip, kt->kind, nullptr);
            ++ip->conditional_lines;
            ++ip->directive_lines;
            break;
        case D_ELSE:
        case D_ELIF:
        case D_ENDIF: {
            if (gcpp_if_stack == ip->if_stack) {
                gcpp_error("`#%s' not within a conditional", kt->name);
                break;
            }
            if (gcpp_if_stack == skipping) {
                // This break leaves just the switch; the test of stop below it ends the loop. The
                // stopping directive isn't added to conditional_lines here, as its handler does
                // that when it is read again.
                stop = hash_pos;
                break;
            }
            if (gcpp_opt.pedantic && kt->kind != D_ELIF) {
                const uchar *e = p;
                while (e < limit && *e != '\n')
                    ++e;
                if (!only_white(p, e))
                    gcpp_pedantic_warning("text following `#else' or `#endif' violates ANSI standard");
            }
            ++ip->conditional_lines;
            ++ip->directive_lines;
            if (kt->kind == D_ENDIF) {
                pop_frame();
            } else {
                if (gcpp_if_stack->kind == D_ELSE)
                    gcpp_error("`#else' or `#elif' after `#else'");
                gcpp_if_stack->kind = kt->kind;
            }
            break;
        }
        default:
            ++ip->directive_lines;
            break;
        }
        if (stop)
            break;
        ip->comment_bytes += lead_bytes;
        ip->lineno += extra_lines;
        bp = p;
    }
    ip->bufp = stop ? stop : limit;
    if (copy_out) {
        uchar *end = ip->bufp;
        int lines = 0;
        for (uchar *q = group_start; q < end; ++q)
            if (*q == '\n')
                ++lines;
        gcpp_put_text(op, group_start, end - group_start);
        if (op->bufp > op->buf && op->bufp[-1] != '\n') {
            gcpp_put(op, '\n');
            ++lines;
        }
        gcpp_put_str(op, "#endfailed\n");
        op->lineno += lines;
    }
}
