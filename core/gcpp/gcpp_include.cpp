// Include handling of the GNU-derived preprocessor: #include, #include_next
// and #import, the search chain, the include-file table, "header.gcc" name
// maps, file reading, temporary expansion and the output writer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/gcpp/gcpp_internal.h"
#include "core/messages.h"
#include "core/outputs.h"
#include "core/paths.h"
#include "core/utils.h"
#include "core/bridge.h"

namespace {
// One record per directory whose header.gcc was asked for. The record is linked in before the file
// is opened, so a directory without a header.gcc is remembered with a null map and is not tried
// again.
struct NameMapDir {
    NameMapDir *next;
    char *dirname;
    GcppNameMapEntry *map;
};
NameMapDir *name_maps = nullptr;
bool import_advice_given = false;   // once per process

const char *const import_advice[] = {
    "The fact that a certain header file need not be processed more than once\n",
    "should be indicated in the header file, not where it is used.\n",
    "The best way to do this is with a conditional of this form:\n\n",
    "  #ifndef _FOO_H_INCLUDED\n",
    "  #define _FOO_H_INCLUDED\n",
    "  ... <real contents of file> ...\n",
    "  #endif /* Not _FOO_H_INCLUDED */\n\n",
    "Then users can use `#include' any number of times.\n",
    "GNU C automatically avoids processing the file more than once\n",
    "when it is equipped with such a conditional.\n",
};
} // namespace

// Forgets the cached name maps, so the next lookup of a directory reads its header.gcc again.
// import_advice_given is left alone because it counts per process, not per run.
void gcpp_include_reset()
{
    name_maps = nullptr;
}

// Returns a pointer into the given path, not a copy. Callers subtract the path from it to get the
// length of the directory part, so for "c:dir/x.h" the result points at "x.h", and for "dir/" at
// the closing null.
const char *gcpp_base_name(const char *path)
{
    if (path[0] && path[1] == ':')
        path += 2;
    const char *s = std::strrchr(path, '/');
    if (s)
        path = s + 1;
    s = std::strrchr(path, '\\');
    if (s)
        path = s + 1;
    return path;
}

int gcpp_is_absolute(const char *path)
{
    // Setting bit 0x20 folds upper case to lower, so 'C' and 'c' both pass as a drive letter. A
    // drive alone is not enough: "c:/x.h" is absolute, "c:x.h" is not.
    if (path[0] && path[1] == ':' && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z'))
        path += 2;
    return path[0] == '/' || path[0] == '\\';
}

// Rewrites the path in place and returns its new length. Repeated slashes and "." components go
// away, and ".." is kept as written: "a//./b.h" becomes "a/b.h" and "a/../b.h" stays as it is.
int gcpp_simplify_filename(char *path)
{
    std::string in = path, out;
    size_t i = 0;
    // Exactly two leading slashes are kept as a root of their own; one, or three and more, become
    // a single "/".
    if (in.size() >= 2 && in[0] == '/' && in[1] == '/' && (in.size() == 2 || in[2] != '/')) {
        out = "//";
        i = 2;
    } else if (!in.empty() && in[0] == '/') {
        out = "/";
        while (i < in.size() && in[i] == '/')
            ++i;
    }
    // The length of the root prefix. Text beyond it means that a component was already written,
    // which decides whether a separator is due and whether a last "." may be dropped.
    size_t base = out.size();
    while (i < in.size()) {
        size_t j = in.find('/', i);
        std::string comp = in.substr(i, j == std::string::npos ? std::string::npos : j - i);
        i = j == std::string::npos ? in.size() : j + 1;
        while (i < in.size() && in[i] == '/')
            ++i;
        if (comp.empty())
            continue;
        if (comp == "." && (i < in.size() || out.size() > base || j != std::string::npos))
            continue;
        if (comp == "." && out.size() > base)
            continue;
        if (out.size() > base && out.back() != '/')
            out += '/';
        out += comp;
    }
    // "." alone stays "."; "./" alone becomes empty.
    if (in == "./")
        out.clear();
    // Simplifying does not lengthen the text, so the result fits into the caller's array.
    std::memcpy(path, out.c_str(), out.size() + 1);
    return static_cast<int>(out.size());
}

// ---------------------------------------------------------------- name maps

static char *read_map_word(FILE *f, int first)
{
    std::string w(1, static_cast<char>(first));
    int c;
    while ((c = std::getc(f)) != EOF && !gcpp_is_space[static_cast<uchar>(c)])
        w += static_cast<char>(c);
    // The white space that ended the word goes back into the stream, so that read_name_map can see
    // whether the line ended after the first word.
    if (c != EOF)
        std::ungetc(c, f);
    return gcpp_strdup(w.c_str());
}

// Loads the map of a directory, or returns the cached one. A line of header.gcc holds the name as
// included and the file to use for it. The result is null when there is no such file or it has no
// complete line.
static GcppNameMapEntry *read_name_map(const char *dirname)
{
    for (NameMapDir *m = name_maps; m; m = m->next)
        if (std::strcmp(m->dirname, dirname) == 0)
            return m->map;
    NameMapDir *m = static_cast<NameMapDir *>(x_calloc(1, sizeof(NameMapDir)));
    m->dirname = gcpp_strdup(dirname);
    m->next = name_maps;
    name_maps = m;
    std::string file = std::string(dirname) + "header.gcc";
    // An empty dirname stands for the current directory and must not get a slash, which would turn
    // the path into "/header.gcc".
    if (*dirname && dirname[std::strlen(dirname) - 1] != '/')
        file = std::string(dirname) + "/header.gcc";
    FILE *f = std::fopen(file.c_str(), "r");
    if (!f)
        return nullptr;
    int c;
    while ((c = std::getc(f)) != EOF) {
        if (gcpp_is_space[static_cast<uchar>(c)])
            continue;
        char *from = read_map_word(f, c);
        while ((c = std::getc(f)) != EOF && gcpp_is_hor_space[static_cast<uchar>(c)]) {
        }
        // A line with a single word maps nothing and is dropped.
        if (c == EOF || c == '\n') {
            x_free(from);
            continue;
        }
        char *to = read_map_word(f, c);
        // Whatever follows the second word on the line is ignored.
        while ((c = std::getc(f)) != EOF && c != '\n') {
        }
        gcpp_simplify_filename(from);
        gcpp_simplify_filename(to);
        GcppNameMapEntry *e = static_cast<GcppNameMapEntry *>(x_malloc(sizeof(GcppNameMapEntry)));
        e->from = from;
        // A relative target is taken from the directory of the map: in "inc/", the line
        // "longname.h lname.h" maps to "inc/lname.h". An absolute target is kept, and the entry
        // takes over its string.
        if (gcpp_is_absolute(to)) {
            e->to = to;
        } else {
            std::string full = std::string(dirname);
            if (!full.empty() && full.back() != '/')
                full += '/';
            full += to;
            e->to = gcpp_strdup(full.c_str());
            x_free(to);
        }
        // Entries go in at the front and lookups stop at the first match, so the later of two
        // lines for the same name wins.
        e->next = m->map;
        m->map = e;
    }
    std::fclose(f);
    return m->map;
}

// Applies name maps in two steps. The map of the search directory is asked for the name as
// written, then the map of the directory that would hold the file is asked for the bare file name.
// For "sys/types.h" found through "/inc/", these are "sys/types.h" in /inc/header.gcc and
// "types.h" in /inc/sys/header.gcc.
static std::string remap_include_name(const std::string &name, const char *written, GcppIncludeDir *searchptr)
{
    if (searchptr) {
        // got_name_map is set even when the map is null, so an unmapped directory costs one lookup
        // in its lifetime.
        if (!searchptr->got_name_map) {
            searchptr->name_map = read_name_map(searchptr->fname);
            searchptr->got_name_map = 1;
        }
        for (GcppNameMapEntry *e = searchptr->name_map; e; e = e->next)
            if (std::strcmp(e->from, written) == 0)
                return e->to;
    }
    const char *base = gcpp_base_name(name.c_str());
    if (base != name.c_str() || !searchptr) {
        std::string dir(name.c_str(), base - name.c_str());
        for (GcppNameMapEntry *e = read_name_map(dir.c_str()); e; e = e->next)
            if (std::strcmp(e->from, base) == 0)
                return e->to;
    }
    return name;
}

// ---------------------------------------------------------------- opening

static GcppIncludeFile *find_include_record(const char *name, int *hash_out)
{
    // The key is the text of the name, so two spellings of one file get two records. The hash is
    // handed back on a miss too, because the caller uses it to link a new record into the same
    // chain.
    int h = gcpp_hash(reinterpret_cast<const uchar *>(name), static_cast<int>(std::strlen(name)), GCPP_INCLUDE_HASHSIZE);
    *hash_out = h;
    for (GcppIncludeFile *f = gcpp_include_hashtab[h]; f; f = f->next)
        if (std::strcmp(f->fname, name) == 0)
            return f;
    return nullptr;
}

// Returns a descriptor the caller must close, -1 with errno set, or -2 when the file was seen
// before and need not be read again. inc_out is set for a descriptor and for -2, but not for -1.
int gcpp_open_include_file(const char *name, const char *written, GcppIncludeDir *searchptr, GcppIncludeFile **inc_out,
                           bool import)
{
    std::string fname = remap_include_name(name, written, searchptr);
    int h;
    GcppIncludeFile *inc = find_include_record(fname.c_str(), &h);
    // An empty control_macro marks a file to be read once. Otherwise it names the guard macro, and
    // the file is passed over while that macro is defined; after an #undef of the guard it is read
    // again.
    if (inc && inc->control_macro &&
        (!*inc->control_macro ||
         gcpp_lookup(reinterpret_cast<const uchar *>(inc->control_macro), -1, -1))) {
        *inc_out = inc;
        return -2;
    }
    // Only regular files are read: a directory is passed over like a
    // missing file, a device or pipe is refused (it could be endless or
    // block the run).
    std::string kind = output_kind_text(fname.c_str());
    if (!kind.empty()) {
        // search_chain goes on to the next directory after ENOENT but stops at EINVAL, so the
        // choice of errno decides whether the search continues.
        errno = kind == "is a directory" ? ENOENT : EINVAL;
        return -1;
    }
    // The name may have come to mean something else since the check above, so the opened file is
    // tested again through its descriptor. O_NONBLOCK keeps the open from waiting on a pipe that
    // has no writer.
    int fd = open(fname.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close(fd);
        // Set after close(), which may change errno itself.
        errno = S_ISDIR(opened.st_mode) ? ENOENT : EINVAL;
        return -1;
    }
    // Records are made after a successful open, so names tried in vain during a search leave
    // nothing in the table.
    if (!inc) {
        inc = static_cast<GcppIncludeFile *>(x_calloc(1, sizeof(GcppIncludeFile)));
        inc->fname = gcpp_strdup(fname.c_str());
        if (fstat(fd, &inc->st) != 0) {
            close(fd);
            gcpp_fatal_with_name(inc->fname);
        }
        inc->next = gcpp_include_hashtab[h];
        gcpp_include_hashtab[h] = inc;
    }
    // deps_output lets a file enter the dependency list once. With gcpp_deps_missing_ok, files
    // opened while the system include depth is above zero are left out.
    if (gcpp_deps_on && !inc->deps_output && (!gcpp_deps_missing_ok || gcpp_system_include_depth == 0)) {
        gcpp_deps_add(inc->fname, ' ');
        inc->deps_output = 1;
    }
    if (gcpp_opt.print_include_names)
        msg_stream_printf(stderr, "%*s%s\n", gcpp_indepth, "", inc->fname);
    // From here on, an include of the same name by whichever directive yields -2. This replaces a
    // guard macro recorded earlier.
    if (import)
        inc->control_macro = "";
    *inc_out = inc;
    return fd;
}

// Tests whether the name starts with the prefix of a system directory. The result is 0 for no
// match, otherwise c_system_include_path plus one, so that a match with a zero there still counts
// as a system header.
int gcpp_is_system_include(const char *fname)
{
    for (GcppIncludeDir *d = gcpp_first_system_include; d; d = d->next) {
        size_t n = std::strlen(d->abs_fname);
        // An empty prefix must be skipped, since comparing zero characters would match whatever
        // name is given.
        if (n && std::strncmp(d->abs_fname, fname, n) == 0)
            return d->c_system_include_path + 1;
        n = std::strlen(d->fname);
        if (n && std::strncmp(d->fname, fname, n) == 0)
            return d->c_system_include_path + 1;
    }
    return 0;
}

// ---------------------------------------------------------------- reading

bool gcpp_read_whole_file(int fd, const char *name, uchar **buf_out, int *length_out, int extra, bool is_main)
{
    // The buffer has at least extra bytes of room behind the text, and the caller frees it. On
    // failure it is freed here. The descriptor stays open in both cases and is closed by the
    // caller.
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    uchar *buf;
    size_t len = 0;
    if (S_ISREG(st.st_mode)) {
        // Buffer lengths are kept in int, so the size together with extra must stay below 2^31.
        if (static_cast<uint64_t>(st.st_size) > 0x7FFFFF00u - static_cast<uint64_t>(extra))
            gcpp_out_of_memory();
        size_t size = static_cast<size_t>(st.st_size);
        buf = static_cast<uchar *>(x_malloc(size + extra));
        int n = gcpp_safe_read(fd, reinterpret_cast<char *>(buf), static_cast<int>(size));
        if (n < 0) {
            x_free(buf);
            return false;
        }
        len = static_cast<size_t>(n);
    } else {
        // The size of a pipe or device is not known beforehand, so the buffer doubles until a read
        // leaves room unused. For 5000 bytes the capacity goes 2000, 4000, 8000, and the third
        // read ends the loop.
        size_t cap = 2000;
        buf = static_cast<uchar *>(x_malloc(cap + extra));
        while (true) {
            int n = gcpp_safe_read(fd, reinterpret_cast<char *>(buf + len), static_cast<int>(cap - len));
            if (n < 0) {
                x_free(buf);
                return false;
            }
            len += static_cast<size_t>(n);
            if (len < cap)
                break;
            // Doubling a larger capacity would leave the range of int, which the read length is
            // cast to.
            if (cap > 0x3FFFFFFF)
                gcpp_out_of_memory();
            cap *= 2;
            buf = static_cast<uchar *>(gcpp_xrealloc(buf, cap + extra));
        }
        // Gives back the unused part of the doubled buffer, but keeps at least the room the caller
        // asked for.
        if (!is_main)
            buf = static_cast<uchar *>(gcpp_xrealloc(buf, len + (extra > 1000 ? extra : 1000)));
    }
    (void)name;
    // Text mode: CR LF pairs and lone CRs become LF, a Ctrl-Z ends the text.
    size_t o = 0;
    // The conversion runs in place, which works because the write position o cannot overtake i.
    // "a\r\nb\rc" becomes "a\nb\nc"; the CR of a pair is skipped and its LF is copied in the next
    // round.
    for (size_t i = 0; i < len; ++i) {
        uchar c = buf[i];
        if (c == 0x1a)
            break;
        if (c == '\r' && i + 1 < len && buf[i + 1] == '\n')
            continue;
        if (c == '\r')
            c = '\n';               // a line end of its own
        buf[o++] = c;
    }
    *buf_out = buf;
    *length_out = static_cast<int>(o);
    return true;
}

// True while an #include directive reads its file: the return marker then
// names the line behind the directive, whose newline it takes over.
static bool from_directive = false;

// Moves the level past the newline behind the directive and counts it, so that a line marker
// written next names the following line. Levels without a file name, such as macro expansions, are
// left alone.
static void step_over_directive_newline(GcppBuffer *ip)
{
    if (ip->fname && ip->bufp < ip->buf + ip->length && *ip->bufp == '\n') {
        ++ip->bufp;
        ++ip->lineno;
    }
}

// Both markers begin with a newline, so the '#' starts a line and lies one byte behind the end of
// the text. The marker_offset computations below depend on this.
static const char end_marker[] = "\n#pragma includefileend 0        0\n";
static const char end_marker_c[] = "\n#pragma includefileend 0        0 /* VOR-specific! */\n";

// Reads the file, pushes it as a new input level, scans it into op and pops the level again. The
// descriptor belongs to this function and is closed on each path out.
void gcpp_read_include_file(int fd, GcppIncludeFile *inc, GcppBuffer *op, int system_header, GcppIncludeDir *dir)
{
    if (gcpp_indepth >= GCPP_INPUT_STACK_MAX - 1) {
        // Only a file that includes itself (directly or around a loop)
        // gets this deep. Skipping the include and going on would try
        // every other branch of the loop down to this depth again: a
        // header that includes itself twice would take 2^400 steps, and
        // hold their output and messages. The unit is given up here.
        gcpp_error("macro or `#include' recursion too deep");
        close(fd);
        gcpp_exit(1);
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        gcpp_error("directory `%s' specified in #include", inc->fname);
        close(fd);
        return;
    }
    const char *marker = gcpp_opt.put_out_comments ? end_marker_c : end_marker;
    size_t mlen = std::strlen(marker);
    uchar *buf;
    int length;
    // The extra room must hold an added newline, the marker and the closing null, which are
    // written behind the text without another allocation.
    if (!gcpp_read_whole_file(fd, inc->fname, &buf, &length, static_cast<int>(502 + mlen), false)) {
        gcpp_perror(inc->fname);
        close(fd);
        return;
    }
    close(fd);
    bool lacks_newline = false;
    // A file ending in backslash-newline also gets a newline: the backslash joins its last line to
    // the next, which would otherwise be the marker. An empty file gets none.
    if (length > 0 && (buf[length - 1] != '\n' || (length >= 2 && buf[length - 2] == '\\'))) {
        buf[length++] = '\n';
        lacks_newline = true;
    }
    int marker_offset = length + 1;
    std::memcpy(buf + length, marker, mlen);
    length += static_cast<int>(mlen);
    buf[length] = 0;
    GcppBuffer *ip = &gcpp_input_stack[++gcpp_indepth];
    *ip = GcppBuffer();
    ip->fname = ip->nominal_fname = inc->fname;
    ip->inc = inc;
    ip->dir = dir;
    ip->lineno = 1;
    ip->buf = ip->bufp = buf;
    ip->length = length;
    ip->free_ptr = buf;
    // Remembers the conditionals open on entry, so that those opened inside the file can be told
    // from those around it.
    ip->if_stack = gcpp_if_stack;
    ip->system_header = static_cast<char>(system_header);
    ip->marker_offset = marker_offset;
    ip->lacks_newline = lacks_newline;
    ip->is_file = true;
    ++gcpp_input_stack_tick;
    if (gcpp_opt.trigraphs || !gcpp_opt.traditional) {
        // The marker is appended again behind the converted text.
        ip->length = length - static_cast<int>(mlen);
        if (gcpp_opt.trigraphs)
            gcpp_convert_trigraphs(ip);
        if (!gcpp_opt.traditional)
            gcpp_convert_ucns(ip);
        ip->marker_offset = ip->length + 1;
        std::memcpy(buf + ip->length, marker, mlen);
        ip->length += static_cast<int>(mlen);
        buf[ip->length] = 0;
    }
    // The last argument tells the kind of file change: 1 on entering a file, 2 on returning to the
    // including one.
    gcpp_write_line_marker(ip, op, 0, 1);
    gcpp_rescan(op, 0);
    ip = &gcpp_input_stack[gcpp_indepth];
    // The newline added above is no line of the file, so it is taken off the count before the
    // warning. The warning comes before the level is popped, while this file is still the current
    // one.
    if (ip->lacks_newline) {
        --ip->lineno;
        if (gcpp_opt.pedantic)
            gcpp_pedantic_warning("file does not end in newline");
    }
    x_free(ip->buf);
    ip->buf = ip->bufp = nullptr;
    ip->free_ptr = nullptr;
    --gcpp_indepth;
    ++gcpp_input_stack_tick;
    GcppBuffer *parent = &gcpp_input_stack[gcpp_indepth];
    // Without a directive there is no newline to take over, so other callers leave the parent's
    // position as it is.
    if (from_directive)
        step_over_directive_newline(parent);
    gcpp_write_line_marker(parent, op, 0, 2);
}

// Scans a piece of text as a temporary level without a file name and returns the expanded text,
// null-terminated. The caller owns buf of the result and must free it, also when the text is empty
// after an error.
GcppBuffer gcpp_expand_to_temp(const uchar *start, const uchar *limit, int output_marks, bool assertions,
                               bool marks_input)
{
    size_t len = static_cast<size_t>(limit - start);
    GcppBuffer obuf;
    // While the scan writes, length is the capacity of the output buffer: 50 bytes of input start
    // with 200. It becomes the length of the text at the end.
    obuf.length = static_cast<int>(2 * len + 100);
    obuf.buf = obuf.bufp = static_cast<uchar *>(x_malloc(static_cast<size_t>(obuf.length)));
    if (gcpp_indepth >= GCPP_INPUT_STACK_MAX - 1) {
        gcpp_error_with_line(gcpp_error_line(gcpp_input_stack[gcpp_indepth].lineno),
                             "macro or `#include' recursion too deep");
        obuf.length = 0;
        obuf.buf[0] = 0;
        return obuf;
    }
    // The scanner gets its own null-terminated copy, so the caller's text is not touched.
    uchar *copy = static_cast<uchar *>(x_malloc(len + 1));
    std::memcpy(copy, start, len);
    copy[len] = 0;
    int old_depth = gcpp_indepth;
    GcppBuffer *ip = &gcpp_input_stack[++gcpp_indepth];
    *ip = GcppBuffer();
    ip->lineno = 1;
    ip->buf = ip->bufp = copy;
    ip->length = static_cast<int>(len);
    ip->if_stack = gcpp_if_stack;
    ip->marks_input = marks_input;
    // The flag is global and expansions can nest, so the old value is put back on the normal path
    // and when an exception passes through.
    bool save = gcpp_assertions_flag;
    gcpp_assertions_flag = assertions;
    try {
        gcpp_rescan(&obuf, output_marks);
    } catch (...) {
        gcpp_assertions_flag = save;
        throw;
    }
    gcpp_assertions_flag = save;
    // The scan must leave the stack as deep as it found it; otherwise the pop below would remove
    // the wrong level.
    if (gcpp_indepth != old_depth + 1)
        gcpp_internal_abort();
    --gcpp_indepth;
    x_free(copy);
    gcpp_check_room(&obuf, 1);
    obuf.length = static_cast<int>(obuf.bufp - obuf.buf);
    obuf.buf[obuf.length] = 0;
    return obuf;
}

// ---------------------------------------------------------------- #include

static bool parse_operand(const uchar *p, const uchar *end, std::string &name, bool &angle)
{
    // Accepts a quoted name or one in angle brackets, with white space around it. Failure makes
    // gcpp_do_include expand macros and try once more.
    while (p < end && gcpp_is_space[*p])
        ++p;
    while (end > p && gcpp_is_space[end[-1]])
        --end;
    if (p >= end)
        return false;
    name.clear();
    if (*p == '"') {
        // Adjacent strings are joined, as macros may deliver a name in pieces: "sys/" "types.h"
        // gives sys/types.h. A backslash has no special meaning here.
        while (p < end && *p == '"') {
            const uchar *q = p + 1;
            while (q < end && *q != '"')
                ++q;
            if (q >= end)
                return false;
            name.append(reinterpret_cast<const char *>(p + 1), q - p - 1);
            p = q + 1;
            while (p < end && gcpp_is_hor_space[*p])
                ++p;
        }
        angle = false;
        // Text left behind the last string makes the operand invalid.
        return p >= end;
    }
    if (*p == '<') {
        // The '>' must be the last character, so the length is that of the operand less the two
        // brackets: 9 characters in <stdio.h> leave 7.
        if (end[-1] != '>')
            return false;
        name.assign(reinterpret_cast<const char *>(p + 1), end - p - 2);
        angle = true;
        return true;
    }
    return false;
}

// Macro expansions and temporary buffers have no fname and are walked over, so an include is
// resolved against the file that contains it, however deep the expansion.
static GcppBuffer *innermost_file_level()
{
    for (int i = gcpp_indepth; i >= 0; --i)
        if (gcpp_input_stack[i].fname)
            return &gcpp_input_stack[i];
    return nullptr;
}

namespace {
// Outcome of a search. fd has the values of gcpp_open_include_file; last_tried and err describe
// the last attempt and feed the error message.
struct SearchResult {
    int fd = -1;
    GcppIncludeFile *inc = nullptr;
    GcppIncludeDir *found_dir = nullptr;
    std::string last_tried;
    int err = 0;
    bool tried_any = false;
};

// Makes the name absolute and corrects its letter case where possible. The correction works on a
// copy, so the plain absolute name is still there when it fails.
std::string absolute_case_fixed(const std::string &name)
{
    std::string abs;
    gcpp_make_absolute_path(name.c_str(), abs);
    if (abs.empty())
        abs = name;
    std::string fixed = abs;
    if (gcpp_fix_path_case(fixed))
        return fixed;
    return abs;
}

void search_chain(GcppIncludeDir *start, const std::string &name, bool import, SearchResult &r)
{
    for (GcppIncludeDir *d = start; d; d = d->next) {
        std::string cand = absolute_case_fixed(std::string(d->fname) + name);
        r.tried_any = true;
        r.last_tried = cand;
        int fd = gcpp_open_include_file(cand.c_str(), name.c_str(), d, &r.inc, import);
        if (fd >= 0 || fd == -2) {
            r.fd = fd;
            r.found_dir = d;
            return;
        }
        r.err = errno;
        // Only a missing file or directory sends the search on. Other errors, such as a file that
        // may not be read, end it here, so that a later file of the same name does not hide the
        // problem.
        if (errno != ENOENT && errno != ENOTDIR)
            return;
    }
}

// Shortens a name to eight characters and a three-letter extension, and drops its directory:
// "sys/longheader.html" becomes "longhead.htm".
std::string short_name(const std::string &written)
{
    std::string base = gcpp_base_name(written.c_str());
    std::string stem = base, ext;
    size_t dot = base.rfind('.');
    if (dot != std::string::npos) {
        stem = base.substr(0, dot);
        ext = base.substr(dot);
    }
    if (stem.size() > 8)
        stem.resize(8);
    if (ext.size() > 4)
        ext.resize(4);
    return stem + ext;
}
} // namespace

// Follows the search order of gcpp_do_include but opens nothing and leaves the include table
// alone. The operand must be a literal name, as macros are not expanded here; a malformed or empty
// one counts as not found.
bool gcpp_include_exists(const std::string &operand, bool next)
{
    std::string name;
    bool angle = false;
    const uchar *p = reinterpret_cast<const uchar *>(operand.data());
    if (!parse_operand(p, p + operand.size(), name, angle) || name.empty())
        return false;
    auto regular = [](const std::string &path) {
        struct stat st;
        std::string fixed = absolute_case_fixed(path);
        return stat(fixed.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    };
    if (gcpp_is_absolute(name.c_str()))
        return regular(name);
    GcppBuffer *fl = innermost_file_level();
    if (!angle && !next && fl && fl->nominal_fname) {
        const char *base = gcpp_base_name(fl->nominal_fname);
        if (regular(std::string(fl->nominal_fname, base - fl->nominal_fname) + name))
            return true;
    }
    GcppIncludeDir *start = angle ? gcpp_first_bracket_include : gcpp_include_chain;
    // When the current file was not found through a chain directory, there is nothing to continue
    // behind, and the search starts as for a plain include.
    if (next && fl && fl->dir)
        start = fl->dir->next;
    for (GcppIncludeDir *d = start; d; d = d->next)
        if (regular(std::string(d->fname) + name))
            return true;
    return false;
}

// Finds the operand's name, picks the start of the search, opens the file and either reads it into
// op or notes that it was passed over. It returns 0 in each case; failures are reported through
// the diagnostics.
int gcpp_do_include(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir)
{
    GcppBuffer *fl = innermost_file_level();
    bool importing = dir->kind == D_IMPORT;
    bool skip_dirs = dir->kind == D_INCLUDE_NEXT;
    if (importing && gcpp_opt.pedantic && !(fl && fl->system_header))
        gcpp_pedantic_warning("ANSI C does not allow `#import'");
    if (skip_dirs && gcpp_opt.pedantic && !(fl && fl->system_header))
        gcpp_pedantic_warning("ANSI C does not allow `#include_next'");
    if (importing && gcpp_opt.warn_import && !gcpp_opt.inhibit_warnings && !(fl && fl->system_header) &&
        !import_advice_given) {
        import_advice_given = true;
        gcpp_warning("using `#import' is not recommended");
        for (const char *line : import_advice)
            msg_stream_printf(stderr, "%s", line);
    }
    std::string name;
    bool angle = false;
    if (!parse_operand(start, limit, name, angle)) {
        // Macros are expanded only after the literal reading has failed, so a valid name that
        // contains a macro's name stays unchanged.
        GcppBuffer t = gcpp_expand_to_temp(start, limit, 1, false);
        std::string clean;
        for (int i = 0; i < t.length; ++i) {
            uchar c = t.buf[i];
            if (c == '"') {
                // Strings stay as they are.
                int j = i + 1;
                while (j < t.length && t.buf[j] != '"')
                    ++j;
                clean.append(reinterpret_cast<const char *>(t.buf + i), (j < t.length ? j + 1 : j) - i);
                i = j;
                continue;
            }
            // The expansion carries marks, a newline and one more character. A second newline or a
            // blank stands for a space and the rest vanish: "\n <a.h>\n-" becomes " <a.h>". Left
            // in, they would spoil the file name.
            if (c == '\n' && i + 1 < t.length) {
                ++i;
                if (t.buf[i] == '\n' || t.buf[i] == ' ')
                    clean += ' ';
                continue;
            }
            clean += static_cast<char>(c);
        }
        x_free(t.buf);
        const uchar *cs = reinterpret_cast<const uchar *>(clean.data());
        if (!parse_operand(cs, cs + clean.size(), name, angle)) {
            gcpp_error("`#%s' expects \"FILENAME\" or <FILENAME>", dir->name);
            return 0;
        }
    }
    // Angle includes raise the depth below. Each return after that must put this value back, or
    // later files would count as system includes.
    int saved_depth = gcpp_system_include_depth;
    // The directory of the current file, in front of the chain.
    GcppIncludeDir dsp{};
    std::string cur_dir;
    GcppIncludeDir *search_start = gcpp_include_chain;
    // Puts the directory of the current file in front of next. The record points into cur_dir, so
    // both must live until the search is over. A set got_name_map with a null map skips the first
    // mapping step; the map is still found through the directory of the candidate.
    auto make_dsp = [&](GcppIncludeDir *next) -> GcppIncludeDir * {
        cur_dir.clear();
        if (fl && fl->nominal_fname) {
            std::string n = fl->nominal_fname;
            char *tmp = gcpp_strdup(n.c_str());
            gcpp_simplify_filename(tmp);
            n = tmp;
            x_free(tmp);
            const char *base = gcpp_base_name(n.c_str());
            cur_dir.assign(n.c_str(), base - n.c_str());
        }
        // The directory already heads the chain, so a record of its own would search it twice.
        if (next && cur_dir == next->fname)
            return next;
        dsp = GcppIncludeDir{};
        dsp.fname = const_cast<char *>(cur_dir.c_str());
        dsp.abs_fname = const_cast<char *>("");
        dsp.next = next;
        dsp.got_name_map = 1;
        return &dsp;
    };
    if (!angle) {
        if (!gcpp_opt.ignore_srcdir)
            search_start = make_dsp(gcpp_include_chain);
    } else {
        search_start = gcpp_first_bracket_include;
        ++gcpp_system_include_depth;
    }
    // #include_next starts behind the directory in which the current file was found, whichever
    // quotes were used. This overrides the start chosen above.
    if (skip_dirs && fl && fl->dir)
        search_start = fl->dir->next;
    std::vector<char> nb(name.begin(), name.end());
    nb.push_back(0);
    for (char &c : nb)
        if (c == '\\')
            c = '/';
    gcpp_simplify_filename(nb.data());
    name = nb.data();
    // Reached for an empty operand and for names that simplify to nothing, such as "./".
    if (name.empty()) {
        gcpp_error("empty file name in `#%s'", dir->name);
        gcpp_system_include_depth = saved_depth;
        return 0;
    }
    SearchResult r;
    bool absolute = gcpp_is_absolute(name.c_str());
    if (absolute) {
        std::string cand = absolute_case_fixed(name);
        r.tried_any = true;
        r.last_tried = cand;
        r.fd = gcpp_open_include_file(cand.c_str(), name.c_str(), nullptr, &r.inc, importing);
        r.err = errno;
    } else {
        search_chain(search_start, name, importing, r);
    }
    bool chain_empty = !absolute && !search_start;
    if (r.fd == -1 && gcpp_opt.retry_8p3) {
        std::string s = short_name(name);
        SearchResult r2;
        search_chain(absolute ? gcpp_include_chain : search_start, s, importing, r2);
        // The short name's result replaces the first one even on failure, once a directory was
        // tried, so the message then names the short form.
        if (r2.fd != -1 || r2.tried_any)
            r = r2;
        if (r.fd == -1 && angle)
            name = s;
    }
    // A name in angle brackets that was not found is looked for next to the current file, then
    // along the bracket chain again. The depth is set back first, so a file found this way is not
    // treated as a system include in the dependency list.
    if (r.fd == -1 && angle) {
        gcpp_system_include_depth = saved_depth;
        SearchResult r3;
        search_chain(make_dsp(gcpp_first_bracket_include), name, importing, r3);
        if (r3.fd != -1 || r3.tried_any)
            r = r3;
        chain_empty = false;
    }
    if (r.fd >= 0) {
        int sys = gcpp_is_system_include(r.inc->fname);
        // dsp lives in this call and is no part of the chain, so a file found there gets a null
        // directory. An #include_next inside it then searches like a plain include.
        GcppIncludeDir *found = r.found_dir == &dsp ? nullptr : r.found_dir;
        // Includes nest through the scan, so the flag goes back to the outer value when this block
        // is left, also by an exception.
        struct Restore {
            bool saved = from_directive;
            ~Restore() { from_directive = saved; }
        } restore;
        from_directive = true;
        gcpp_read_include_file(r.fd, r.inc, op, sys, found);
    } else if (r.fd == -2) {
        if (op && !gcpp_opt.no_output) {
            std::string t = str_format(gcpp_opt.put_out_comments ? "\n#pragma includefileonce \"%s\" /* VOR-specific! */\n"
                                                                 : "\n#pragma includefileonce \"%s\"\n",
                                       r.inc->fname);
            gcpp_put_text(op, t.data(), t.size());
            GcppBuffer *ip = &gcpp_input_stack[gcpp_indepth];
            step_over_directive_newline(ip);
            gcpp_write_line_marker(ip, op, 0, 0);
        }
        GuiGcppProgressFile(r.inc->fname);
    } else if (gcpp_deps_on && gcpp_deps_missing_ok && gcpp_system_include_depth > 0) {
        // By now the depth is back at its value on entry, so this applies to names missing inside
        // a file that was itself reached through angle brackets.
        gcpp_warning("No include path in which to find %s", name.c_str());
    } else if (chain_empty && !r.tried_any) {
        if (gcpp_opt.missing_is_warning)
            gcpp_warning("No include path in which to find '%s'", name.c_str());
        else
            gcpp_error("No include path in which to find '%s'", name.c_str());
    } else if (gcpp_opt.missing_is_warning) {
        gcpp_warning("No include path in which to find '%s'", name.c_str());
    } else if (!output_kind_text(r.last_tried.c_str()).empty()) {
        gcpp_error("%s: %s, not a file", r.last_tried.c_str(), output_kind_text(r.last_tried.c_str()).c_str());
    } else {
        // Calls made since the search may have changed errno, so the saved error is put back for
        // the message.
        errno = r.err;
        gcpp_error_from_errno(r.last_tried.c_str());
    }
    gcpp_system_include_depth = saved_depth;
    return 0;
}

// ---------------------------------------------------------------- output

void gcpp_safe_write(int fd, const char *buffer, size_t length)
{
    while (length > 0) {
        // write() may take less than it was given, so the loop goes on with the rest. A signal
        // that interrupts it before anything was written leads to another try; other errors end
        // the run.
        ssize_t n = write(fd, buffer, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            gcpp_fatal_with_name("output");
        }
        buffer += n;
        length -= static_cast<size_t>(n);
    }
}
