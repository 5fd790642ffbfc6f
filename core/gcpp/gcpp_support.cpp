// Diagnostics, the macro table, character classes, built-in names, the
// "-D", "-U" and "-A" options, include directory entries, the dependency
// text and the macro dump of the GNU-derived preprocessor.
#include <algorithm>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/gcpp/gcpp_internal.h"
#include "core/messages.h"
#include "core/paths.h"

// Character class tables indexed by an unsigned byte. All entries are false until
// gcpp_init_char_classes runs, and every name scan in this code depends on them.
bool gcpp_is_idchar[256];
bool gcpp_is_idstart[256];
bool gcpp_is_hor_space[256];
bool gcpp_is_space[256];
std::string gcpp_deps_text;
// Width of the current line in gcpp_deps_text. gcpp_deps_add relies on it to decide where to fold,
// so text appended elsewhere would throw the folding off.
static int deps_column;
// Value of gcpp_input_stack_tick when the include chain was last printed. Minus one stands for not
// printed yet.
static int last_chain_tick = -1;

// ---------------------------------------------------------------- allocation

char *gcpp_strndup(const char *text, size_t n)
{
    // The extra byte holds the terminator, so text itself need not be terminated and may contain
    // zero bytes.
    char *p = static_cast<char *>(x_malloc(n + 1));
    std::memcpy(p, text, n);
    p[n] = 0;
    return p;
}

char *gcpp_strdup(const char *text)
{
    return gcpp_strndup(text, std::strlen(text));
}

void *gcpp_xrealloc(void *p, size_t size)
{
    void *q = x_realloc(p, size);
    if (!q)
        gcpp_out_of_memory();
    return q;
}

// Ensures that more than needed bytes are free after bufp. The buffer may move, so pointers into
// the old op->buf are invalid afterwards; bufp is rebuilt from its offset.
void gcpp_grow_output(GcppBuffer *op, int needed)
{
    long used = op->bufp - op->buf;
    if (op->length - used > needed)
        return;
    // The new size is the larger of twice the old length and the used bytes plus one and a half
    // times the request. With length 100, used 90 and needed 200, doubling gives 200 but the
    // request gives 390, so 390 is taken.
    long len = 2L * op->length;
    long want = 3L * needed / 2 + used;
    if (want > len)
        len = want;
    // GcppBuffer keeps its length in an int, so a size near the 31-bit limit ends the run instead
    // of wrapping when it is narrowed below.
    if (len > 0x7FFFFFF0L)
        gcpp_out_of_memory();
    op->buf = static_cast<uchar *>(gcpp_xrealloc(op->buf, (size_t)len));
    op->bufp = op->buf + used;
    op->length = static_cast<int>(len);
}

void gcpp_put_text(GcppBuffer *op, const void *text, size_t n)
{
    // One byte more than the text is requested, leaving room for a terminator, but none is written
    // here.
    gcpp_check_room(op, static_cast<int>(n) + 1);
    std::memcpy(op->bufp, text, n);
    op->bufp += n;
}

void gcpp_put_str(GcppBuffer *op, const char *text)
{
    gcpp_put_text(op, text, std::strlen(text));
}

// ---------------------------------------------------------------- diagnostics

static GcppBuffer *file_level()
{
    // Levels without a file name can lie on top of the file being read. The search goes downwards
    // from the current level to the nearest named one, and gives null if there is none.
    for (int i = gcpp_indepth; i >= 0; --i)
        if (gcpp_input_stack[i].fname)
            return &gcpp_input_stack[i];
    return nullptr;
}

// Lists the files that led to the current one, innermost includer first. The tick comparison keeps
// a run of messages from the same stack state from repeating the list.
void gcpp_print_include_chain()
{
    if (gcpp_input_stack_tick == last_chain_tick)
        return;
    last_chain_tick = gcpp_input_stack_tick;
    // The current file is skipped because the message itself names it; only the named levels below
    // it are listed.
    int i = gcpp_indepth;
    while (i >= 0 && !gcpp_input_stack[i].fname)
        --i;
    bool first = true;
    for (--i; i >= 0; --i) {
        GcppBuffer *b = &gcpp_input_stack[i];
        if (!b->fname)
            continue;
        msg_stream_printf(stderr, "%s", first ? "In file included" : ",\n                ");
        msg_stream_printf(stderr, " from %s:%ld", b->nominal_fname, b->lineno);
        first = false;
    }
    if (!first)
        msg_stream_printf(stderr, ":\n");
}

// Common printer for errors and warnings. It does not touch the error count, so each caller must
// do that. Without use_line the position comes from the nearest file level.
static void vreport(bool warning, int line, bool use_line, const char *fmt, va_list args)
{
    gcpp_print_include_chain();
    GcppBuffer *b = file_level();
    if (b) {
        int l = use_line ? line : b->lineno;
        if (use_line && warning && line == 0)
            msg_stream_printf(stderr, "%s: ", b->nominal_fname);
        else
            msg_stream_printf(stderr, "%s:%d: ", b->nominal_fname, l);
    }
    if (warning)
        msg_stream_printf(stderr, "warning: ");
    std::string text = str_vformat(fmt, args);
    msg_stream_printf(stderr, "%s\n", text.c_str());
}

void gcpp_error(const char *fmt, ...)
{
    va_list a;
    va_start(a, fmt);
    vreport(false, 0, false, fmt, a);
    va_end(a);
    ++gcpp_errors;
}

void gcpp_error_with_line(int line, const char *fmt, ...)
{
    va_list a;
    va_start(a, fmt);
    vreport(false, line, true, fmt, a);
    va_end(a);
    ++gcpp_errors;
}

static void vwarning(int line, bool use_line, const char *fmt, va_list a)
{
    // Suppression is tested before counting, so a suppressed warning does not raise gcpp_errors
    // even when warnings count as errors.
    if (gcpp_opt.inhibit_warnings)
        return;
    if (gcpp_opt.warnings_are_errors)
        ++gcpp_errors;
    vreport(true, line, use_line, fmt, a);
}

void gcpp_warning(const char *fmt, ...)
{
    va_list a;
    va_start(a, fmt);
    vwarning(0, false, fmt, a);
    va_end(a);
}

void gcpp_warning_with_line(int line, const char *fmt, ...)
{
    va_list a;
    va_start(a, fmt);
    vwarning(line, true, fmt, a);
    va_end(a);
}

// With pedantic_errors set this bypasses vwarning, so the message appears as an error even when
// warnings are inhibited. Otherwise it follows the ordinary warning rules.
void gcpp_pedantic_warning(const char *fmt, ...)
{
    va_list a;
    va_start(a, fmt);
    if (gcpp_opt.pedantic_errors) {
        vreport(false, 0, false, fmt, a);
        ++gcpp_errors;
    } else {
        vwarning(0, false, fmt, a);
    }
    va_end(a);
}

void gcpp_pedantic_warning_with_line(int line, const char *fmt, ...)
{
    va_list a;
    va_start(a, fmt);
    if (gcpp_opt.pedantic_errors) {
        vreport(false, line, true, fmt, a);
        ++gcpp_errors;
    } else {
        vwarning(line, true, fmt, a);
    }
    va_end(a);
}

// Takes its position from the caller instead of the input stack and prints no include chain, so it
// can report about a place that is no longer being read. A null file leaves the position out.
void gcpp_pedantic_warning_at(const char *file, int line, const char *fmt, ...)
{
    if (gcpp_opt.inhibit_warnings && !gcpp_opt.pedantic_errors)
        return;
    if (file)
        msg_stream_printf(stderr, "%s:%d: ", file, line);
    if (gcpp_opt.pedantic_errors)
        ++gcpp_errors;
    else {
        msg_stream_printf(stderr, "warning: ");
        if (gcpp_opt.warnings_are_errors)
            ++gcpp_errors;
    }
    va_list a;
    va_start(a, fmt);
    std::string text = str_vformat(fmt, a);
    va_end(a);
    msg_stream_printf(stderr, "%s\n", text.c_str());
}

const char *gcpp_strerror(int err)
{
    const char *s = std::strerror(err);
    return s ? s : "undocumented I/O error";
}

void gcpp_error_from_errno(const char *name)
{
    // errno is saved first, since the output calls that follow may change it.
    int err = errno;
    gcpp_print_include_chain();
    GcppBuffer *b = file_level();
    if (b)
        msg_stream_printf(stderr, "%s:%ld: ", b->nominal_fname, b->lineno);
    msg_stream_printf(stderr, "%s: %s\n", name, gcpp_strerror(err));
    ++gcpp_errors;
}

// Reports a system error under the program name instead of a source position, for failures not
// tied to an input line.
void gcpp_perror(const char *name)
{
    int err = errno;
    msg_stream_printf(stderr, "%s: ", gcpp_progname);
    msg_stream_printf(stderr, "%s: %s\n", name, gcpp_strerror(err));
    ++gcpp_errors;
}

void gcpp_fatal_with_name(const char *name)
{
    gcpp_perror(name);
    gcpp_exit(1);
}

void gcpp_fatal(const char *fmt, ...)
{
    msg_stream_printf(stderr, "%s: ", gcpp_progname);
    va_list a;
    va_start(a, fmt);
    std::string text = str_vformat(fmt, a);
    va_end(a);
    msg_stream_printf(stderr, "%s\n", text.c_str());
    gcpp_exit(1);
}

void gcpp_internal_abort()
{
    gcpp_fatal("Internal gcc abort.");
}

void gcpp_out_of_memory()
{
    gcpp_fatal("Memory exhausted.");
}

// Chooses the line to report. In a named level the caller's own count is right; in an unnamed
// level that count refers to other text, so the line of the enclosing file is used, or 0 if there
// is none.
int gcpp_error_line(int line)
{
    if (gcpp_indepth < 0)
        gcpp_internal_abort();
    if (gcpp_input_stack[gcpp_indepth].fname)
        return line;
    GcppBuffer *b = file_level();
    return b ? b->lineno : 0;
}

// ---------------------------------------------------------------- names

void gcpp_init_char_classes()
{
    for (int c = 0; c < 256; ++c) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        // Bytes 0x80 and above are identifier characters (UTF-8 sources).
        if (c >= 0x80)
            letter = true;
        gcpp_is_idstart[c] = letter;
        gcpp_is_idchar[c] = letter || (c >= '0' && c <= '9');
        gcpp_is_hor_space[c] = c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
        // Newline counts as space but not as horizontal space, so loops that skip horizontal space
        // stop at the end of a line.
        gcpp_is_space[c] = gcpp_is_hor_space[c] || c == '\n';
    }
    // The dollar sign follows an option, so the options must be settled before this function is
    // called.
    gcpp_is_idstart['$'] = gcpp_is_idchar['$'] = gcpp_opt.dollars_in_ident;
}

int gcpp_hash(const uchar *name, int len, int hashsize)
{
    // Each step shifts the sum two bits and adds a byte: "ab" gives 97 * 4 + 98 = 486. Overflow
    // wraps in unsigned arithmetic, so a byte followed by 16 or more others no longer affects the
    // result. The mask keeps the value nonnegative as an int.
    uint32_t h = 0;
    for (int i = 0; i < len; ++i)
        h = h * 4 + name[i];
    return static_cast<int>((h & 0x7fffffffu) % static_cast<uint32_t>(hashsize));
}

// Counts identifier characters up to the first other byte. The terminating zero is not in the
// class, so it also stops the scan.
static int ident_length(const uchar *name)
{
    int n = 0;
    while (gcpp_is_idchar[name[n]])
        ++n;
    return n;
}

// Adds a node at the head of its bucket without looking for an existing one, so a newer entry
// hides an older one of the same name until it is deleted. A negative len or hash is computed
// here; a hash passed in must be based on GCPP_HASHSIZE.
GcppHashNode *gcpp_install(const uchar *name, int len, int kind, const char *value, int hash)
{
    if (len < 0)
        len = ident_length(name);
    if (hash < 0)
        hash = gcpp_hash(name, len, GCPP_HASHSIZE);
    // Node and name share one allocation, with the name directly behind the struct. A single
    // x_free therefore releases both, and hp->name must not be freed separately.
    GcppHashNode *hp = static_cast<GcppHashNode *>(x_malloc(sizeof(GcppHashNode) + len + 1));
    hp->bucket = &gcpp_hashtab[hash];
    hp->next = *hp->bucket;
    hp->prev = nullptr;
    if (hp->next)
        hp->next->prev = hp;
    *hp->bucket = hp;
    hp->kind = kind;
    hp->length = len;
    hp->name = reinterpret_cast<char *>(hp + 1);
    std::memcpy(hp->name, name, len);
    hp->name[len] = 0;
    // Just the pointer is stored, so the text must outlive the node.
    hp->value.cpval = value;
    static uint32_t install_seq;
    // The sequence number records installation order across all buckets; gcpp_dump_all_macros
    // sorts by it.
    hp->seq = ++install_seq;
    return hp;
}

GcppHashNode *gcpp_lookup(const uchar *name, int len, int hash)
{
    if (len < 0)
        len = ident_length(name);
    if (hash < 0)
        hash = gcpp_hash(name, len, GCPP_HASHSIZE);
    // The length is compared first, so a name that is merely a prefix of another does not match.
    // The first hit is the latest installed entry.
    for (GcppHashNode *hp = gcpp_hashtab[hash]; hp; hp = hp->next)
        if (hp->length == len && std::memcmp(hp->name, name, len) == 0)
            return hp;
    return nullptr;
}

void gcpp_delete_name(GcppHashNode *hp)
{
    if (hp->prev)
        hp->prev->next = hp->next;
    if (hp->next)
        hp->next->prev = hp->prev;
    // The bucket head has to move on when the first node is removed, or it would point to freed
    // memory. What hp->value refers to is not released here.
    if (*hp->bucket == hp)
        *hp->bucket = hp->next;
    x_free(hp);
}

// The name must be terminated, as its length is found by scanning. The value defaults to null for
// kinds that carry no fixed text.
static void install_kind(const char *name, int kind, const char *value = nullptr)
{
    gcpp_install(reinterpret_cast<const uchar *>(name), -1, kind, value, -1);
}

// Writes a definition straight to the output without running it through the directive handler. The
// caller supplies the leading blank and the closing newline in rest.
static void pass_builtin(GcppBuffer *ip, GcppBuffer *op, const std::string &rest)
{
    gcpp_write_line_marker(ip, op, 0, 0);
    gcpp_put_str(op, "#define");
    gcpp_put_str(op, rest.c_str());
}

void gcpp_install_builtins(GcppBuffer *ip, GcppBuffer *op)
{
    install_kind("__LINE__", T_SPECLINE);
    install_kind("__DATE__", T_DATE);
    install_kind("__FILE__", T_FILE);
    install_kind("__BASE_FILE__", T_BASE_FILE);
    install_kind("__INCLUDE_LEVEL__", T_INCLUDE_LEVEL);
    install_kind("__SIZE_TYPE__", T_SIZE_TYPE);
    install_kind("__PTRDIFF_TYPE__", T_PTRDIFF_TYPE);
    install_kind("__WCHAR_TYPE__", T_WCHAR_TYPE);
    install_kind("__USER_LABEL_PREFIX__", T_USER_LABEL_PREFIX);
    install_kind("__REGISTER_PREFIX__", T_REGISTER_PREFIX);
    install_kind("__IMMEDIATE_PREFIX__", T_IMMEDIATE_PREFIX);
    install_kind("__TIME__", T_TIME);
    if (gcpp_opt.objc)
        install_kind("__OBJC__", T_CONST, "1");
    install_kind("__HAVE_BUILTIN_SETJMP__", T_CONST, "1");
    install_kind("__has_attribute", T_HAS_ATTRIBUTE);
    install_kind("__has_cpp_attribute", T_HAS_CPP_ATTRIBUTE);
    install_kind("__has_builtin", T_HAS_BUILTIN);
    install_kind("__has_include", T_HAS_INCLUDE);
    install_kind("__has_include_next", T_HAS_INCLUDE_NEXT);
    install_kind("__COUNTER__", T_COUNTER);
    install_kind("_Pragma", T_PRAGMA_OP);
    // The names above are entered in the table in any case. This part also writes readable
    // definitions for a debug dump, and needs an output buffer to do so.
    if (gcpp_opt.debug_output && op) {
        struct tm *t = gcpp_timestamp();
        static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        pass_builtin(ip, op, str_format(" __BASE_FILE__ \"%s\"\n", gcpp_input_stack[0].nominal_fname));
        pass_builtin(ip, op, str_format(" __SIZE_TYPE__ %s\n", "long unsigned int"));
        pass_builtin(ip, op, str_format(" __PTRDIFF_TYPE__ %s\n", "long int"));
        pass_builtin(ip, op, str_format(" __WCHAR_TYPE__ %s\n", gcpp_wchar_type));
        // tm_mon counts from 0 and so indexes the table directly, while tm_year counts from 1900.
        // The day is padded with a blank, as in "Jan  5 2024".
        pass_builtin(ip, op, str_format(" __DATE__ \"%s %2d %4d\"\n", months[t->tm_mon], t->tm_mday, t->tm_year + 1900));
        pass_builtin(ip, op, str_format(" __TIME__ \"%02d:%02d:%02d\"\n", t->tm_hour, t->tm_min, t->tm_sec));
        if (gcpp_opt.objc)
            pass_builtin(ip, op, " __OBJC__ 1\n");
    }
}

// Runs a directive handler over a text inside a temporary named level.
static void run_directive_on(const char *level_name, const std::string &text, int kind, GcppBuffer *op)
{
    if (gcpp_indepth + 1 >= GCPP_INPUT_STACK_MAX)
        gcpp_internal_abort();
    // The handler takes a writable range, so it works on a private terminated copy and not on the
    // caller's string.
    uchar *buf = reinterpret_cast<uchar *>(gcpp_strndup(text.data(), text.size()));
    GcppBuffer *ip = &gcpp_input_stack[++gcpp_indepth];
    *ip = GcppBuffer();
    ip->fname = ip->nominal_fname = level_name;
    ip->lineno = 1;
    ip->buf = ip->bufp = buf;
    ip->length = static_cast<int>(text.size());
    ip->if_stack = gcpp_if_stack;
    // The kind is used as a direct index, so the table must be ordered by the D_ constants.
    const GcppDirective *d = &gcpp_directive_table[kind];
    try {
        d->func(buf, buf + text.size(), op, d);
    } catch (...) {
        // The level is popped before the exception travels on; otherwise gcpp_indepth would still
        // count a level that has ended.
        --gcpp_indepth;
        throw;
    }
    --gcpp_indepth;
    x_free(buf);
}

// Rewrites the option as the text of a #define line and runs the normal handler on it. "FOO"
// becomes "FOO 1", and "F(x)=x+1" becomes "F(x) x+1".
void gcpp_option_define(const char *str, GcppBuffer *)
{
    const uchar *p = reinterpret_cast<const uchar *>(str);
    if (!gcpp_is_idstart[*p]) {
        gcpp_error("malformed option `-D %s'", str);
        return;
    }
    while (gcpp_is_idchar[*p])
        ++p;
    if (*p == '(') {
        ++p;
        // A loose check that just finds the closing parenthesis. The periods admit variadic lists;
        // the exact syntax is left to the directive handler.
        while (gcpp_is_idchar[*p] || *p == ',' || gcpp_is_hor_space[*p] || *p == '.')
            ++p;
        if (*p != ')') {
            gcpp_error("malformed option `-D %s'", str);
            return;
        }
        ++p;
    }
    std::string text;
    if (*p == 0) {
        text = str;
        text += " 1";
    } else if (*p != '=') {
        gcpp_error("malformed option `-D %s'", str);
        return;
    } else {
        // The part before the equals sign is copied unchanged and the sign itself becomes a blank,
        // which separates the name or parameter list from the body. An empty value, as in "FOO=",
        // defines an empty body.
        text.assign(str, reinterpret_cast<const char *>(p));
        text += ' ';
        ++p;
        while (*p) {
            // A backslash followed by a newline joins two lines, so both characters are dropped.
            if (*p == '\\' && p[1] == '\n') {
                p += 2;
            } else if (*p == '\n') {
                text += "\n\n";
                ++p;
            } else if (*p == '"' || *p == '\'') {
                // A quoted string is copied as a whole, so the newline handling of this loop does
                // not alter its contents. If the skip reports end of input, the option is dropped
                // and nothing is defined.
                uchar *limit = const_cast<uchar *>(p) + std::strlen(reinterpret_cast<const char *>(p));
                int eof = 0;
                uchar *end = gcpp_skip_string(const_cast<uchar *>(p), limit, 1, nullptr, nullptr, &eof);
                if (eof)
                    return;
                text.append(reinterpret_cast<const char *>(p), end - p);
                p = end;
            } else {
                text += static_cast<char>(*p++);
            }
        }
    }
    run_directive_on("*Initialization*", text, D_DEFINE, nullptr);
}

void gcpp_option_undef(const char *str, GcppBuffer *op)
{
    run_directive_on("*undef*", str, D_UNDEF, op);
}

void gcpp_option_assert(const char *str, const char *option, GcppBuffer *op)
{
    std::string text;
    for (const char *p = str; *p; ++p) {
        if (*p == '\\' && p[1] == '\n') {
            // Together with the loop's own increment this steps over both the backslash and the
            // newline. The checks then run on the joined text, while messages quote the option as
            // it was given.
            ++p;
            continue;
        }
        text += *p;
    }
    const uchar *p = reinterpret_cast<const uchar *>(text.c_str());
    if (!gcpp_is_idstart[*p]) {
        gcpp_error("malformed option `%s %s'", option, str);
        return;
    }
    while (gcpp_is_idchar[*p])
        ++p;
    while (gcpp_is_hor_space[*p])
        ++p;
    // After the name and any blanks, just the end or an opening parenthesis is accepted, as in
    // "machine(x)". The answer inside is left to the handler.
    if (*p && *p != '(') {
        gcpp_error("malformed option `%s %s'", option, str);
        return;
    }
    run_directive_on("*Initialization*", text, D_ASSERT, op);
}

// ---------------------------------------------------------------- include dirs

GcppIncludeDir *gcpp_new_include_dir(GcppIncludeDir *, const char *prefix, const char *name)
{
    if (!name)
        gcpp_fatal("Directory name missing after command line option");
    if (!*name)
        return nullptr;
    std::string dir = std::string(prefix ? prefix : "") + name;
    std::string work = dir;
    for (char &c : work)
        if (c == '\\')
            c = '/';
    char *s = gcpp_strdup(work.c_str());
    gcpp_simplify_filename(s);
    struct stat st;
    // Simplifying can leave an empty path, which stands for the current directory; stat needs "."
    // for that.
    if (stat(*s ? s : ".", &st) != 0) {
        // A directory that does not exist is dropped silently. Other failures, such as denied
        // access, are reported and counted as errors.
        if (errno != ENOENT && errno != ENOTDIR)
            gcpp_error_from_errno(s);
        x_free(s);
        return nullptr;
    }
    size_t n = std::strlen(s);
    std::string fname = s;
    x_free(s);
    // The stored prefix is either empty or ends in a slash, so a header name can be appended
    // directly: "inc" becomes "inc/", and "." becomes empty so that no "./" appears in file names.
    if (fname == ".")
        fname.clear();
    else if (n && fname.back() != '/')
        fname += '/';
    GcppIncludeDir *d = static_cast<GcppIncludeDir *>(x_calloc(1, sizeof(GcppIncludeDir)));
    d->fname = gcpp_strdup(fname.c_str());
    std::string abs;
    gcpp_make_absolute_path(fname.empty() ? "." : fname.c_str(), abs);
    if (!abs.empty() && abs.back() != '/')
        abs += '/';
    d->abs_fname = gcpp_strdup(abs.c_str());
    d->st = st;
    return d;
}

// Links the run from first to last onto the end of the chain. With a non-null first, last must be
// non-null and reachable from it, because it becomes the new tail.
void gcpp_append_include_dirs(GcppIncludeDir *first, GcppIncludeDir *last)
{
    if (!first)
        return;
    if (!gcpp_include_chain)
        gcpp_include_chain = first;
    else
        gcpp_last_include->next = first;
    // Set just once, by the first append that finds it null; later calls leave the start of the
    // bracket search alone.
    if (!gcpp_first_bracket_include)
        gcpp_first_bracket_include = first;
    for (GcppIncludeDir *d = first; d; d = d->next) {
        int len = static_cast<int>(std::strlen(d->fname));
        if (len > gcpp_max_include_len)
            gcpp_max_include_len = len;
        if (d == last)
            break;
    }
    gcpp_last_include = last;
    // Cuts off whatever followed last in the caller's list, so the chain ends at its recorded
    // tail.
    last->next = nullptr;
}

// ---------------------------------------------------------------- dependencies

void gcpp_deps_add(const char *word, int spacer)
{
    size_t n = std::strlen(word);
    if (!n)
        return;
    // Folds before a word that would pass column 69. At column 60 a word of 12 would reach 72, so
    // a continuation line starts at column 1. That line already begins with a blank, so the blank
    // spacer is dropped. The test against 1 avoids a fold on an empty continuation line, so an
    // overlong word stays whole.
    if (deps_column + static_cast<int>(n) > 69 && deps_column > 1) {
        gcpp_deps_text += " \\\n ";
        deps_column = 1;
        if (spacer == ' ')
            spacer = 0;
    }
    if (spacer == ' ') {
        gcpp_deps_text += ' ';
        ++deps_column;
    }
    gcpp_deps_text += word;
    deps_column += static_cast<int>(n);
    if (spacer == ':') {
        gcpp_deps_text += ':';
        ++deps_column;
    }
}

void gcpp_deps_reset()
{
    gcpp_deps_text.clear();
    deps_column = 0;
    // Forgetting the tick as well lets the next diagnostic print its include chain even if the
    // tick value happens to repeat.
    last_chain_tick = -1;
}

// ---------------------------------------------------------------- macro dump

static void dump_literal(std::string &out, const uchar *p, int n)
{
    const uchar *end = p + n;
    while (p < end) {
        if (*p == '"' || *p == '\'') {
            const uchar *q = p + 1;
            while (q < end && *q != *p) {
                // Skipping the character after a backslash keeps an escaped quote from ending the
                // string. An unclosed quote runs to the end of the segment.
                if (*q == '\\' && q + 1 < end)
                    ++q;
                ++q;
            }
            if (q < end)
                ++q;
            out.append(reinterpret_cast<const char *>(p), q - p);
            p = q;
        } else if (*p == '\n' && !gcpp_opt.traditional) {
            ++p;
            // The character after a marker newline (blank or minus) is part
            // of the marker.
            if (p < end && (*p == ' ' || *p == '-'))
                ++p;
        } else {
            out += static_cast<char>(*p++);
        }
    }
}

static std::string param_name(const GcppMacroDef *d, int argno)
{
    // argnames hold the names in reverse order, joined with ", ".
    std::string work = reinterpret_cast<const char *>(d->argnames);
    std::vector<std::string> parts;
    size_t pos = 0;
    while (true) {
        size_t c = work.find(", ", pos);
        parts.push_back(work.substr(pos, c == std::string::npos ? std::string::npos : c - pos));
        if (c == std::string::npos)
            break;
        pos = c + 2;
    }
    // Turns the argument number round to match the stored order. With "c, b, a" and three
    // arguments, number 0 gives index 2, which is "a". A number outside the list yields an empty
    // name.
    int idx = d->nargs - 1 - argno;
    if (idx >= 0 && idx < static_cast<int>(parts.size()))
        return parts[idx];
    return "";
}

// Operator text of a recorded spelling: '#' or '%', plus 1 when white space
// stood between the operator and the parameter.
static std::string op_text(int spelling, bool paste, bool blank_before)
{
    // The plus 1 is taken off again to find the operator. '#' + 1 with paste set gives " ##" when
    // blank_before is set and "## " when it is not. The '%' forms yield the digraph spellings, and
    // any other value aborts.
    bool ws = spelling == '#' + 1 || spelling == '%' + 1;
    int c = ws ? spelling - 1 : spelling;
    std::string t;
    if (c == '#')
        t = paste ? "##" : "#";
    else if (c == '%')
        t = paste ? "%:%:" : "%:";
    else
        gcpp_internal_abort();
    if (ws)
        t = blank_before ? " " + t : t + " ";
    return t;
}

// Rebuilds a #define line from the stored definition by alternating literal text and parameter
// names. The node must hold a macro definition, since value.defn is read without a check of the
// kind. The line goes to op if given, otherwise to f.
void gcpp_dump_macro(GcppHashNode *hp, FILE *f, GcppBuffer *op)
{
    std::string out = "#define ";
    out += hp->name;
    GcppMacroDef *d = hp->value.defn;
    // A negative nargs marks a macro without a parameter list; zero still prints the empty
    // parentheses.
    if (d->nargs >= 0) {
        out += '(';
        for (int i = 0; i < d->nargs; ++i) {
            if (i)
                out += ", ";
            out += param_name(d, i);
        }
        // A named rest parameter is printed as in "args...", while __VA_ARGS__ has just been
        // appended and is replaced by the plain "..." it was declared with.
        if (d->rest_args && d->nargs > 0 && param_name(d, d->nargs - 1) != "__VA_ARGS__")
            out += "...";
        else if (d->rest_args)
            out.replace(out.size() - std::strlen("__VA_ARGS__"), std::strlen("__VA_ARGS__"), "...");
        out += ')';
    }
    out += ' ';
    const uchar *p = d->expansion;
    // True when a paste operator was just written after a parameter. A paste between two
    // parameters is recorded on both sides, and this flag keeps it from appearing twice.
    bool concat_pending = false;
    for (GcppParamRef *r = d->pattern; r; r = r->next) {
        // nchars is the length of the literal text before this parameter. Any such text separates
        // the two parameters, so a pending paste no longer belongs to the next one.
        dump_literal(out, p, r->nchars);
        if (r->nchars)
            concat_pending = false;
        p += r->nchars;
        if (!gcpp_opt.traditional) {
            if (r->stringify)
                out += op_text(r->stringify, false, false);
            if (r->raw_before) {
                if (concat_pending) {
                    // The operator is already out, so just the blank before this parameter may be
                    // missing. For "a ## b" the first parameter adds " ##", this adds the blank,
                    // and then "b" follows.
                    if (r->raw_before == '#' + 1 || r->raw_before == '%' + 1)
                        out += ' ';
                } else {
                    out += op_text(r->raw_before, true, false);
                }
            }
        }
        out += param_name(d, r->argno);
        concat_pending = false;
        if (!gcpp_opt.traditional && r->raw_after) {
            out += op_text(r->raw_after, true, true);
            concat_pending = true;
        }
    }
    // The text behind the last parameter belongs to no pattern entry; for a macro without
    // parameters this is the whole body.
    dump_literal(out, p, static_cast<int>(d->expansion + d->length - p));
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    out += '\n';
    if (op)
        gcpp_put_text(op, out.data(), out.size());
    else if (f)
        std::fputs(out.c_str(), f);
}

void gcpp_dump_all_macros(GcppBuffer *op)
{
    // By classic chain, the latest installed first within a chain.
    std::vector<std::pair<int, GcppHashNode *>> all;
    for (int b = 0; b < GCPP_HASHSIZE; ++b)
        for (GcppHashNode *hp = gcpp_hashtab[b]; hp; hp = hp->next)
            if (hp->kind == T_DEFINE)
                all.emplace_back(gcpp_hash(reinterpret_cast<const uchar *>(hp->name), hp->length, GCPP_DUMP_ORDER_SIZE), hp);
    // Ordering by a hash with its own table size makes the output independent of GCPP_HASHSIZE.
    // Sequence numbers settle ties, newest first, so the result does not depend on how std::sort
    // treats equal elements.
    std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : a.second->seq > b.second->seq;
    });
    for (const auto &entry : all)
        gcpp_dump_macro(entry.second, nullptr, op);
}

// "-pcp": a test of a name (#ifdef, #ifndef, `defined') makes the precompiled
// text depend on it. A constant or a predefined macro must stay defined; any
// other name (absent, or defined by the text itself) is written as removed.
void gcpp_pcp_precondition(const GcppHashNode *hp, const uchar *name, int len)
{
    if (!gcpp_pcp_file)
        return;
    // hp may be null for an unknown name. The definition is read just for the two macro kinds,
    // because a constant keeps a text pointer in value instead.
    bool keep = hp && (hp->kind == T_CONST || ((hp->kind == T_DEFINE || hp->kind == T_DISABLED) && hp->value.defn->predefined));
    // The precision argument limits the output to len characters, so name may point into running
    // source text without a terminator.
    std::fprintf(gcpp_pcp_file, keep ? "#define %.*s\n" : "#undef %.*s\n", len, reinterpret_cast<const char *>(name));
}
