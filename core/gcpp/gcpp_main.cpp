// Driver of the GNU-derived preprocessor: options, the include search
// chain, the main input, the output file and the end-of-run marker.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/gcpp/gcpp_internal.h"
#include "core/messages.h"
#include "core/outputs.h"
#include "core/poll.h"

// Runs one preprocessing job in-process and can be called again, since its state lives in globals
// that are reset around each run. gcpp_run calls gcpp_main, which parses the options, builds the
// include chain, replays the command-line macros, scans the extra files and the main input into
// gcpp_output_buffer, and writes that buffer followed by a trailer. A fatal stop travels as the
// GcppExit exception, so gcpp_run can close the files before it resets the state and frees the
// memory. That order matters, because the reset overwrites handles without closing them.
GcppOptions gcpp_opt;
GcppBuffer gcpp_input_stack[GCPP_INPUT_STACK_MAX];
// Index of the top entry of gcpp_input_stack. It is -1 when the stack is empty and 0 while the
// main input is on top.
int gcpp_indepth = -1;
GcppBuffer gcpp_output_buffer;
int gcpp_errors = 0;
const char *gcpp_progname = "cpp";
GcppIfFrame *gcpp_if_stack = nullptr;
bool gcpp_done_initializing = false;
bool gcpp_assertions_flag = false;
int gcpp_input_stack_tick = 0;
int gcpp_system_include_depth = 0;
int gcpp_include_imacros_depth = 0;
bool gcpp_imacros_active = false;
const char *gcpp_wchar_type = "int";
GcppHashNode *gcpp_hashtab[GCPP_HASHSIZE];
GcppAssertion *gcpp_assertion_hashtab[GCPP_ASSERT_HASHSIZE];
GcppIncludeFile *gcpp_include_hashtab[GCPP_INCLUDE_HASHSIZE];
GcppIncludeDir *gcpp_include_chain = nullptr;
// Points into the chain that starts at gcpp_include_chain. Entries before it are searched for
// quoted includes but not for bracketed ones.
GcppIncludeDir *gcpp_first_bracket_include = nullptr;
GcppIncludeDir *gcpp_first_system_include = nullptr;
GcppIncludeDir *gcpp_last_include = nullptr;
int gcpp_max_include_len = 0;
bool gcpp_deps_on = false;
bool gcpp_deps_missing_ok = false;
FILE *gcpp_pcp_file = nullptr;
bool gcpp_pcp_inside_if = false;
uchar *gcpp_directive_start = nullptr;

void gcpp_scan_reset();
void gcpp_expand_reset();
void gcpp_define_reset();
void gcpp_include_reset();
void gcpp_deps_reset();

namespace {
// Files of the run, closed on every way out.
FILE *out_stream = nullptr;   // the output file (null: standard output)
// Descriptor of the main input while it is being read, -1 otherwise.
int in_fd = -1;
// An empty name stands for standard output, both by default and after "-".
std::string out_name;

// Puts the globals back to their initial values. Nothing is closed or freed here, and
// gcpp_pcp_file is simply overwritten, so close_files has to run first at the end of a run. A
// global added to this driver needs a line here, or its value leaks into the next run in the same
// process.
void reset_state()
{
    gcpp_opt = GcppOptions();
    for (auto &b : gcpp_input_stack)
        b = GcppBuffer();
    gcpp_indepth = -1;
    gcpp_output_buffer = GcppBuffer();
    gcpp_errors = 0;
    gcpp_progname = "cpp";
    gcpp_if_stack = nullptr;
    gcpp_done_initializing = false;
    gcpp_assertions_flag = false;
    gcpp_input_stack_tick = 0;
    gcpp_system_include_depth = 0;
    gcpp_include_imacros_depth = 0;
    gcpp_imacros_active = false;
    gcpp_wchar_type = "int";
    std::memset(gcpp_hashtab, 0, sizeof gcpp_hashtab);
    std::memset(gcpp_assertion_hashtab, 0, sizeof gcpp_assertion_hashtab);
    std::memset(gcpp_include_hashtab, 0, sizeof gcpp_include_hashtab);
    gcpp_include_chain = gcpp_first_bracket_include = gcpp_first_system_include = gcpp_last_include = nullptr;
    gcpp_max_include_len = 0;
    gcpp_deps_on = gcpp_deps_missing_ok = false;
    gcpp_pcp_file = nullptr;
    gcpp_pcp_inside_if = false;
    gcpp_directive_start = nullptr;
    gcpp_scan_reset();
    gcpp_expand_reset();
    gcpp_define_reset();
    gcpp_include_reset();
    gcpp_deps_reset();
    out_name.clear();
}

// Each handle is cleared after closing, so a second call finds nothing to do. That happens when
// gcpp_main returns 33: it calls this itself, and gcpp_run calls it again.
void close_files()
{
    if (in_fd > 0)
        close(in_fd);
    in_fd = -1;
    if (out_stream)
        std::fclose(out_stream);
    out_stream = nullptr;
    // The -pcp output may be stdout itself, which belongs to the whole process and has to stay
    // open.
    if (gcpp_pcp_file && gcpp_pcp_file != stdout)
        std::fclose(gcpp_pcp_file);
    gcpp_pcp_file = nullptr;
}

// Splits a path list at ';' and ':' and appends each element to a chain.
void split_path_list(const char *list, std::vector<std::string> &out)
{
    std::string cur;
    // The loop has no end test because the terminating NUL also ends an element and must be stored
    // before the break.
    for (const char *p = list;; ++p) {
        if (*p == ';' || *p == ':' || *p == 0) {
            // An empty element means the current directory. "a::b" gives "a", "." and "b", a
            // trailing separator adds a final ".", and an empty list gives a single ".".
            out.push_back(cur.empty() ? "." : cur);
            cur.clear();
            if (!*p)
                break;
        } else {
            cur += *p;
        }
    }
}

// A singly linked list under construction, with a tail pointer so that appending needs no walk. It
// links the directories through their own next field, so one directory can't sit in two chains at
// once.
struct Chain {
    GcppIncludeDir *first = nullptr, *last = nullptr;
    void add(GcppIncludeDir *d)
    {
        // Null is accepted so that callers can pass the result of gcpp_new_include_dir straight
        // in.
        if (!d)
            return;
        d->next = nullptr;
        if (last)
            last->next = d;
        else
            first = d;
        last = d;
    }
};

// Prints the chain for -v, with the bracket heading placed just before the entry where that search
// begins.
void list_chain()
{
    msg_stream_printf(stderr, "#include \"...\" search starts here:\n");
    for (GcppIncludeDir *d = gcpp_include_chain; d; d = d->next) {
        if (d == gcpp_first_bracket_include)
            msg_stream_printf(stderr, "#include <...> search starts here:\n");
        const char *n = d->fname;
        size_t len = std::strlen(n);
        // The root names are printed whole, since cutting their slash would change or empty them.
        // This test and the one for an empty name also keep n[len - 1] below from being reached
        // with len 0.
        if (std::strcmp(n, "/") == 0 || std::strcmp(n, "//") == 0)
            msg_stream_printf(stderr, " %s\n", n);
        else if (!*n)
            msg_stream_printf(stderr, " .\n");
        else
            msg_stream_printf(stderr, " %.*s\n", static_cast<int>(len - (n[len - 1] == '/')), n);
    }
    msg_stream_printf(stderr, "End of search list.\n");
}

// Reads and scans a "-include" or "-imacros" file; false when it cannot be opened.
bool process_extra_file(const char *name, GcppBuffer *op, bool imacros)
{
    GcppIncludeFile *inc = nullptr;
    std::string n = name;
    int fd = gcpp_open_include_file(n.c_str(), n.c_str(), nullptr, &inc, false);
    // A result of -2 counts as success with nothing to scan, unlike the other negative values,
    // which are reported as errors.
    if (fd == -2)
        return true;
    if (fd < 0) {
        gcpp_perror(name);
        return false;
    }
    // The old value is saved rather than assumed false, because -dM has already set no_output and
    // must still find it set afterwards.
    bool save_no_output = gcpp_opt.no_output;
    if (imacros) {
        // With output off, the scan of an -imacros file leaves its macro definitions behind but no
        // text in op.
        gcpp_opt.no_output = true;
        gcpp_imacros_active = true;
    }
    // Raised for -include files as well as -imacros files. If the read throws, this count and the
    // flags are not restored here; reset_state does that when the run ends.
    ++gcpp_include_imacros_depth;
    gcpp_read_include_file(fd, inc, op, 0, nullptr);
    --gcpp_include_imacros_depth;
    gcpp_imacros_active = false;
    gcpp_opt.no_output = save_no_output;
    return true;
}

// Returns a pointer into path, not a copy, so the result lives as long as path does.
// "/usr/bin/cpp" gives "cpp", and a path ending in a slash gives an empty string.
const char *base_of(const char *path)
{
    const char *s = std::strrchr(path, '/');
    return s ? s + 1 : path;
}
} // namespace

// The status argument is ignored. The exception unwinds to gcpp_run, which turns it into status 1.
void gcpp_exit(int)
{
    throw GcppExit{};
}

// Reads until count bytes have arrived or the input ends, since a pipe or terminal may deliver
// less per call. With count 100, reads of 60 and 40 return 100, while 60 followed by end of file
// returns 60. An error gives -1 even if some bytes were already stored.
int gcpp_safe_read(int fd, char *buffer, int count)
{
    int total = 0;
    while (count > 0) {
        ssize_t n = read(fd, buffer, static_cast<size_t>(count));
        if (n < 0) {
            // A signal that interrupts the read before any data arrives is not a failure, so the
            // call is repeated.
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        buffer += n;
        count -= static_cast<int>(n);
        total += static_cast<int>(n);
    }
    return total;
}

// Returns null when the byte is absent. A negative length is treated as 0, as the cast to size_t
// would otherwise turn it into a huge one.
char *gcpp_find_byte(char *buffer, int byte, int length)
{
    void *p = std::memchr(buffer, byte, static_cast<size_t>(length > 0 ? length : 0));
    return static_cast<char *>(p);
}

// Writes the bytes from buf up to bufp directly to the descriptor, bypassing stdio. The buffer is
// not rewound here, so a caller that goes on filling it has to do that.
void gcpp_write_output()
{
    int fd = out_stream ? fileno(out_stream) : fileno(stdout);
    // Text already waiting in stdout's buffer has to go out first, or it would appear after the
    // bytes written directly below.
    if (!out_stream)
        std::fflush(stdout);
    gcpp_safe_write(fd, reinterpret_cast<const char *>(gcpp_output_buffer.buf),
                    static_cast<size_t>(gcpp_output_buffer.bufp - gcpp_output_buffer.buf));
}

// Returns gcpp_errors after a full run, or 33 when an -include or -imacros file cannot be opened.
// Fatal errors do not return from here. The work is ordered so that macros and search directories
// are complete before any file is scanned.
int gcpp_main(int argc, char **argv)
{
    reset_state();
    gcpp_progname = argc > 0 && argv[0] ? base_of(argv[0]) : "cpp";
    size_t n = static_cast<size_t>(argc > 0 ? argc : 1);
    // One slot per argv index, so the later loops can replay the options in command-line order.
    // For an option with a separate value, next_arg has already advanced i, and the slot is that
    // of the value.
    std::vector<const char *> pend_defs(n), pend_undefs(n), pend_assertions(n), pend_assert_options(n),
        pend_includes(n), pend_imacros(n);
    const char *in_fname = nullptr;
    bool have_out = false;
    const char *include_prefix = nullptr;
    bool no_standard_includes = false, no_standard_cplusplus_includes = false, verbose = false;
    Chain before_system, system_chain, after_system;
    Chain user_chain;   // -I and -iwithprefixbefore
    bool bracket_mark_pending = false;
    GcppIncludeDir *first_bracket_after_dash = nullptr;
    // Set by the first "-I-". A later "-I-" is then taken as a directory named "-".
    bool dash_seen = false;

    gcpp_init_char_classes();
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (arg[0] != '-' || arg[1] == 0) {
            // The first lone "-" selects standard input, the second standard output. An empty
            // in_fname records the former, so it still counts as given when the next plain
            // argument arrives.
            if (arg[0] == '-') {   // "-" alone
                if (!in_fname)
                    in_fname = "";
                else if (!have_out) {
                    have_out = true;
                    out_name.clear();
                } else
                    gcpp_fatal("Invalid option `%s'", arg);
            } else if (!in_fname) {
                in_fname = arg;
            } else if (!have_out) {
                have_out = true;
                out_name = arg;
            } else {
                gcpp_fatal("Usage: %s [switches] input output", argv[0]);
            }
            continue;
        }
        // Captures i by reference, so taking the value also makes the main loop skip it. The last
        // line relies on gcpp_fatal not returning, as it would otherwise step past the end of
        // argv.
        auto next_arg = [&](const char *msg) -> const char * {
            if (i + 1 >= argc)
                gcpp_fatal("%s", msg);
            return argv[++i];
        };
        switch (arg[1]) {
        case '$':
            gcpp_opt.dollars_in_ident = false;
            // The character classes were set up before the options were read, so they are rebuilt
            // after the change.
            gcpp_init_char_classes();
            break;
        case '+':
            gcpp_opt.cplusplus = true;
            gcpp_opt.cplusplus_comments = true;
            break;
        case 'A': {
            const char *v = arg[2] ? arg + 2 : next_arg("Assertion missing after -A option");
            // "-A-" drops the definitions and assertions collected so far, but leaves the -U
            // entries. Options that follow it are recorded as usual.
            if (std::strcmp(v, "-") == 0) {
                for (size_t k = 0; k < n; ++k)
                    pend_defs[k] = pend_assertions[k] = nullptr;
            } else {
                pend_assertions[static_cast<size_t>(i)] = v;
                pend_assert_options[static_cast<size_t>(i)] = "-A";
            }
            break;
        }
        case 'C':
            gcpp_opt.put_out_comments = true;
            break;
        case 'D':
            if (std::strcmp(arg, "-D__8P3__") == 0)
                gcpp_opt.retry_8p3 = true;
            else if (arg[2])
                pend_defs[static_cast<size_t>(i)] = arg + 2;
            else {
                const char *v = next_arg("Macro name missing after -D option");
                pend_defs[static_cast<size_t>(i)] = v;
            }
            break;
        case 'E':
            break;
        case 'H':
            gcpp_opt.print_include_names = true;
            break;
        case 'I': {
            const char *v = arg[2] ? arg + 2 : (i + 1 < argc ? argv[++i] : nullptr);
            if (!v)
                gcpp_fatal("Directory name missing after command line option");
            // "-I-" splits the user directories. With "-Ia -I- -Ib" the chain is a, b and the
            // bracketed search starts at b, so a serves only quoted includes.
            if (std::strcmp(v, "-") == 0 && !dash_seen) {
                dash_seen = true;
                gcpp_opt.ignore_srcdir = true;
                bracket_mark_pending = true;
                break;
            }
            GcppIncludeDir *d = gcpp_new_include_dir(user_chain.last, "", v);
            if (d) {
                user_chain.add(d);
                if (bracket_mark_pending) {
                    first_bracket_after_dash = d;
                    bracket_mark_pending = false;
                }
            }
            break;
        }
        case 'M':
            gcpp_opt.missing_is_warning = true;
            break;
        case 'P':
            gcpp_opt.no_line_commands = true;
            break;
        case 'U': {
            const char *v = arg[2] ? arg + 2 : next_arg("Macro name missing after -U option");
            pend_undefs[static_cast<size_t>(i)] = v;
            break;
        }
        // Later switches override earlier ones, so "-Wall -Wno-comment" leaves just the trigraph
        // warning of the two that "all" turns on. An unknown name changes nothing.
        case 'W': {
            const char *w = arg + 2;
            if (!std::strcmp(w, "trigraphs"))
                gcpp_opt.warn_trigraphs = true;
            else if (!std::strcmp(w, "no-trigraphs"))
                gcpp_opt.warn_trigraphs = false;
            else if (!std::strcmp(w, "comment") || !std::strcmp(w, "comments"))
                gcpp_opt.warn_comments = true;
            else if (!std::strcmp(w, "no-comment") || !std::strcmp(w, "no-comments"))
                gcpp_opt.warn_comments = false;
            else if (!std::strcmp(w, "traditional"))
                gcpp_opt.warn_traditional = true;
            else if (!std::strcmp(w, "no-traditional"))
                gcpp_opt.warn_traditional = false;
            else if (!std::strcmp(w, "undef"))
                gcpp_opt.warn_undef = true;
            else if (!std::strcmp(w, "no-undef"))
                gcpp_opt.warn_undef = false;
            else if (!std::strcmp(w, "import"))
                gcpp_opt.warn_import = true;
            else if (!std::strcmp(w, "no-import"))
                gcpp_opt.warn_import = false;
            else if (!std::strcmp(w, "error"))
                gcpp_opt.warnings_are_errors = true;
            else if (!std::strcmp(w, "no-error"))
                gcpp_opt.warnings_are_errors = false;
            else if (!std::strcmp(w, "all"))
                gcpp_opt.warn_trigraphs = gcpp_opt.warn_comments = true;
            break;
        }
        case 'd':
            // The letters can be combined in one option. N and D share a field, so the later one
            // wins: "-dND" leaves dump_names at 2.
            for (const char *p = arg + 2; *p; ++p) {
                if (*p == 'M') {
                    gcpp_opt.dump_macros_only = true;
                    gcpp_opt.no_output = true;
                } else if (*p == 'N') {
                    gcpp_opt.dump_names = 1;
                } else if (*p == 'D') {
                    gcpp_opt.dump_names = 2;
                }
            }
            break;
        case 'g':
            if (arg[2] == '3')
                gcpp_opt.debug_output = true;
            break;
        case 'i':
            if (!std::strcmp(arg, "-include")) {
                const char *v = next_arg("Filename missing after `-include' option");
                // The name is simplified in place, so a copy is used and the caller's argv stays
                // untouched.
                char *copy = gcpp_strdup(v);
                gcpp_simplify_filename(copy);
                pend_includes[static_cast<size_t>(i)] = copy;
            } else if (!std::strcmp(arg, "-imacros")) {
                const char *v = next_arg("Filename missing after `-imacros' option");
                char *copy = gcpp_strdup(v);
                gcpp_simplify_filename(copy);
                pend_imacros[static_cast<size_t>(i)] = copy;
            } else if (!std::strcmp(arg, "-iprefix")) {
                // The prefix is read when a -iwithprefix or -iwithprefixbefore option is met, so
                // it affects just those that come after it.
                include_prefix = next_arg("Filename missing after `-iprefix' option");
            } else if (!std::strcmp(arg, "-ifoutput")) {
                gcpp_opt.ifoutput = true;
            } else if (!std::strcmp(arg, "-isystem")) {
                const char *v = next_arg("Directory name missing after command line option");
                GcppIncludeDir *d = gcpp_new_include_dir(nullptr, "", v);
                if (d) {
                    d->c_system_include_path = 1;
                    system_chain.add(d);
                }
            } else if (!std::strcmp(arg, "-iwithprefix")) {
                const char *v = next_arg("Directory name missing after command line option");
                after_system.add(gcpp_new_include_dir(nullptr, include_prefix ? include_prefix : "", v));
            } else if (!std::strcmp(arg, "-iwithprefixbefore")) {
                const char *v = next_arg("Directory name missing after command line option");
                user_chain.add(gcpp_new_include_dir(nullptr, include_prefix ? include_prefix : "", v));
            } else if (!std::strcmp(arg, "-idirafter")) {
                const char *v = next_arg("Directory name missing after command line option");
                after_system.add(gcpp_new_include_dir(nullptr, "", v));
            }
            break;
        case 'l':
            if (!std::strcmp(arg, "-lang-c")) {
                gcpp_opt.cplusplus = false;
                gcpp_opt.cplusplus_comments = true;
                gcpp_opt.c89 = false;
                gcpp_opt.objc = false;
            } else if (!std::strcmp(arg, "-lang-c89")) {
                gcpp_opt.c89 = true;
                gcpp_opt.cplusplus_comments = false;
            } else if (!std::strcmp(arg, "-lang-c++")) {
                gcpp_opt.cplusplus = true;
                gcpp_opt.cplusplus_comments = true;
                gcpp_opt.c89 = false;
                gcpp_opt.objc = false;
            } else if (!std::strcmp(arg, "-lang-objc")) {
                gcpp_opt.objc = true;
                gcpp_opt.cplusplus = false;
            } else if (!std::strcmp(arg, "-lang-objc++")) {
                gcpp_opt.objc = true;
                gcpp_opt.cplusplus = true;
            } else if (!std::strcmp(arg, "-lang-asm")) {
                gcpp_opt.lang_asm = true;
            } else if (!std::strcmp(arg, "-lint")) {
                gcpp_opt.lint = true;
            }
            break;
        case 'n':
            if (!std::strcmp(arg, "-nostdinc"))
                no_standard_includes = true;
            else if (!std::strcmp(arg, "-nostdinc++"))
                no_standard_cplusplus_includes = true;
            break;
        case 'o':
            // The test looks for a non-empty name, so a real file name may still follow an output
            // given as "-".
            if (have_out && !out_name.empty())
                gcpp_fatal("Output filename specified twice");
            {
                const char *v = next_arg("Filename missing after -o option");
                have_out = true;
                out_name = std::strcmp(v, "-") == 0 ? "" : v;
            }
            break;
        case 'p':
            if (!std::strcmp(arg, "-pedantic"))
                gcpp_opt.pedantic = true;
            else if (!std::strcmp(arg, "-pedantic-errors"))
                gcpp_opt.pedantic = gcpp_opt.pedantic_errors = true;
            else if (!std::strcmp(arg, "-pcp")) {
                const char *v = next_arg("Filename missing after -pcp option");
                if (std::strcmp(v, "-") == 0)
                    gcpp_pcp_file = stdout;
                else if (!(gcpp_pcp_file = std::fopen(v, "w")))
                    gcpp_fatal_with_name(v);
            }
            break;
        case 't':
            if (!std::strcmp(arg, "-traditional")) {
                gcpp_opt.traditional = true;
                gcpp_opt.cplusplus_comments = false;
            } else if (!std::strcmp(arg, "-trigraphs")) {
                gcpp_opt.trigraphs = true;
            }
            break;
        case 'u':
            break;
        case 'v':
            verbose = true;
            msg_stream_printf(stderr, "GNU CPP version %s", "2.7-B19");
            msg_stream_printf(stderr, " (80386, BSD syntax)\n");
            break;
        case 'w':
            gcpp_opt.inhibit_warnings = true;
            break;
        // Only an unknown first letter is fatal. An unknown word after a known letter, such as
        // "-nofoo", is mostly accepted without effect.
        default:
            gcpp_fatal("Invalid option `%s'", arg);
        }
    }
    // -I directories, then CPATH.
    if (!no_standard_includes) {
        if (const char *cpath = std::getenv("CPATH")) {
            std::vector<std::string> parts;
            split_path_list(cpath, parts);
            for (const std::string &p : parts)
                user_chain.add(gcpp_new_include_dir(nullptr, "", p.c_str()));
        }
    }
    // The user directories go in first, which puts them ahead of the system directories appended
    // further down.
    gcpp_append_include_dirs(user_chain.first, user_chain.last);
    if (first_bracket_after_dash)
        gcpp_first_bracket_include = first_bracket_after_dash;
    else if (dash_seen)
        gcpp_first_bracket_include = nullptr;

    GcppBuffer *op = &gcpp_output_buffer;
    op->length = 10;
    op->buf = op->bufp = static_cast<uchar *>(x_malloc(10));
    op->lineno = 0;
    // The main input gets its stack entry before its text is read, because the built-in and
    // command-line macros need a file buffer to work from. Its empty text is a string literal that
    // must not be written to; the real text replaces it later.
    GcppBuffer *fp = &gcpp_input_stack[++gcpp_indepth];
    *fp = GcppBuffer();
    fp->fname = fp->nominal_fname = in_fname ? in_fname : "";
    fp->lineno = 0;
    fp->is_file = true;
    fp->buf = fp->bufp = reinterpret_cast<uchar *>(const_cast<char *>(""));
    // Depends on the final language choice, so it has to wait until the options are parsed.
    gcpp_wchar_type = gcpp_opt.cplusplus ? "__wchar_t" : "int";

    gcpp_install_builtins(fp, op);
    // Replays the options in their original order, which decides the outcome: "-DX -UX" leaves X
    // undefined, "-UX -DX" leaves it defined.
    for (int i = 1; i < argc; ++i) {
        size_t k = static_cast<size_t>(i);
        if (pend_undefs[k]) {
            if (gcpp_opt.debug_output)
                gcpp_write_line_marker(fp, op, 0, 0);
            gcpp_option_undef(pend_undefs[k], op);
        }
        if (pend_defs[k]) {
            if (gcpp_opt.debug_output)
                gcpp_write_line_marker(fp, op, 0, 0);
            gcpp_option_define(pend_defs[k], op);
        }
        if (pend_assertions[k])
            gcpp_option_assert(pend_assertions[k], pend_assert_options[k], op);
    }
    gcpp_done_initializing = true;

    // System directories and the language's environment variable.
    Chain std_chain;
    if (!no_standard_includes) {
        const char *var = gcpp_opt.objc ? (gcpp_opt.cplusplus ? "OBJCPLUS_INCLUDE_PATH" : "OBJC_INCLUDE_PATH")
                                        : (gcpp_opt.cplusplus ? "CPLUS_INCLUDE_PATH" : "C_INCLUDE_PATH");
        if (const char *v = std::getenv(var)) {
            // -nostdinc++ suppresses the variable's directories for C++ only, whereas -nostdinc
            // skips this block and CPATH for every language.
            if (!(gcpp_opt.cplusplus && no_standard_cplusplus_includes)) {
                std::vector<std::string> parts;
                split_path_list(v, parts);
                for (const std::string &p : parts)
                    std_chain.add(gcpp_new_include_dir(nullptr, "", p.c_str()));
            }
        }
    }
    gcpp_append_include_dirs(system_chain.first, system_chain.last);
    gcpp_append_include_dirs(std_chain.first, std_chain.last);
    gcpp_append_include_dirs(after_system.first, after_system.last);
    // The head of the first non-empty chain, tried in the order in which they were appended. With
    // just "-idirafter d", the other two are empty and d becomes the first system directory.
    gcpp_first_system_include = system_chain.first ? system_chain.first
                                : std_chain.first  ? std_chain.first
                                                   : after_system.first;
    // "-I-" with no directory after it leaves no user directory for bracketed includes, so that
    // search starts at the first system entry. This could not be settled earlier, before these
    // chains were built.
    if (dash_seen && !first_bracket_after_dash)
        gcpp_first_bracket_include = system_chain.first ? system_chain.first
                                     : std_chain.first  ? std_chain.first
                                                        : after_system.first;
    if (verbose)
        list_chain();

    // Dependency output.
    const char *deps_spec = std::getenv("DEPENDENCIES_OUTPUT");
    bool deps_all = false;
    // DEPENDENCIES_OUTPUT takes precedence, and SUNPRO_DEPENDENCIES is consulted only when it is
    // unset. The choice also decides gcpp_deps_missing_ok.
    if (!deps_spec) {
        deps_spec = std::getenv("SUNPRO_DEPENDENCIES");
        deps_all = deps_spec != nullptr;
    }
    std::string deps_file;
    if (deps_spec) {
        gcpp_deps_on = true;
        gcpp_deps_missing_ok = !deps_all;
        std::string spec = deps_spec;
        // The value is a file name, optionally followed by a space and a target. "deps.d foo.o"
        // appends to deps.d under the target foo.o.
        size_t sp = spec.find(' ');
        std::string target;
        if (sp != std::string::npos) {
            deps_file = spec.substr(0, sp);
            target = spec.substr(sp + 1);
        } else {
            deps_file = spec;
        }
        if (!target.empty()) {
            gcpp_deps_add(target.c_str(), ':');
        } else if (!in_fname || !*in_fname) {
            gcpp_deps_add("-", ':');
        } else {
            std::string b = base_of(in_fname);
            size_t dot = b.rfind('.');
            std::string suffix = dot == std::string::npos ? "" : b.substr(dot);
            // A known source suffix is replaced and another one is kept: "src/foo.cpp" gives
            // "foo.o", but "foo.txt" gives "foo.txt.o".
            if ((suffix.size() == 2 && std::strchr("cCsSm", suffix[1])) || suffix == ".cc" || suffix == ".cxx" ||
                suffix == ".cpp")
                b = b.substr(0, dot);
            b += ".o";
            gcpp_deps_add(b.c_str(), ':');
            gcpp_deps_add(in_fname, ' ');
        }
    }

    // The -imacros files are scanned before the main input is opened and before every -include
    // file, wherever they stand on the command line.
    for (int i = 1; i < argc; ++i)
        if (pend_imacros[static_cast<size_t>(i)] &&
            !process_extra_file(pend_imacros[static_cast<size_t>(i)], op, true)) {
            close_files();
            return 33;
        }

    // The main input.
    int fd = in_fname && *in_fname ? open(in_fname, O_RDONLY) : dup(0);
    if (fd < 0)
        gcpp_fatal_with_name(in_fname && *in_fname ? in_fname : "stdin");
    in_fd = fd;
    struct stat st;
    if (fstat(fd, &st) != 0)
        gcpp_fatal_with_name(fp->fname);
    if (S_ISDIR(st.st_mode))
        gcpp_fatal("Input file `%s' is a directory", fp->fname);
    uchar *text;
    int length;
    if (!gcpp_read_whole_file(fd, fp->fname, &text, &length, 2, true))
        gcpp_fatal_with_name(fp->fname);
    close(fd);
    in_fd = -1;
    fp->buf = fp->bufp = text;
    fp->free_ptr = text;
    fp->length = length;
    fp->lineno = 1;
    fp->system_header = 0;
    // The scan needs a final newline that really ends a line. "a" becomes "a" plus newline, and
    // text ending in backslash-newline gets a second newline, because the first merely joins
    // lines. Empty input is left alone. With the NUL below, up to two bytes are written past the
    // length read, so the buffer must have that room.
    if (length > 0 && (text[length - 1] != '\n' || (length >= 2 && text[length - 2] == '\\'))) {
        text[fp->length++] = '\n';
        fp->lacks_newline = true;
    }
    text[fp->length] = 0;
    if (gcpp_opt.trigraphs)
        gcpp_convert_trigraphs(fp);
    if (!gcpp_opt.traditional)
        gcpp_convert_ucns(fp);

    // Opened only after the input has been read, so a missing or unreadable input stops the run
    // before the output file is touched.
    if (!out_name.empty()) {
        out_stream = output_open(out_name.c_str(), "w");
        if (!out_stream)
            gcpp_fatal_with_name(out_name.c_str());
    }
    gcpp_write_line_marker(fp, op, 0, 0);
    // These files are scanned into op after the first line marker and before the main text, so
    // their output and macros precede it.
    for (int i = 1; i < argc; ++i)
        if (pend_includes[static_cast<size_t>(i)] &&
            !process_extra_file(pend_includes[static_cast<size_t>(i)], op, false)) {
            close_files();
            return 33;
        }
    gcpp_rescan(op, 0);
    // The newline added above was counted as a line, so the count is taken back before the warning
    // is given.
    if (fp->lacks_newline) {
        --fp->lineno;
        if (gcpp_opt.pedantic)
            gcpp_pedantic_warning("file does not end in newline");
    }
    if (gcpp_opt.dump_macros_only) {
        // -dM kept the scan silent through no_output. It is cleared here so that the dump itself
        // gets written.
        gcpp_opt.no_output = false;
        gcpp_dump_all_macros(op);
    }
    gcpp_write_output();
    // Dependencies are written only for a run without errors. Append mode lets successive runs
    // collect in one file.
    if (gcpp_deps_on && gcpp_errors == 0) {
        FILE *df = std::fopen(deps_file.c_str(), "a");
        if (!df)
            gcpp_fatal_with_name(deps_file.c_str());
        bool bad = std::fputs(gcpp_deps_text.c_str(), df) < 0 || std::fputc('\n', df) == EOF;
        // fclose comes first in the test so that it runs even when an earlier write failed. It can
        // also report errors from the final flush.
        if (std::fclose(df) != 0 || bad)
            gcpp_fatal("I/O error on output");
    }
    // The trailer goes through stdio after the direct write of the buffer, so it lands at the end
    // of the output.
    FILE *os = out_stream ? out_stream : stdout;
    if (gcpp_opt.put_out_comments)
        msg_stream_printf(os, "\n#pragma fileend %d %d /* VOR-specific! */\n", fp->directive_lines, fp->conditional_lines);
    else
        msg_stream_printf(os, "\n#pragma fileend %d %d\n", fp->directive_lines, fp->conditional_lines);
    if (gcpp_pcp_file && gcpp_pcp_file != stdout) {
        bool bad = std::ferror(gcpp_pcp_file) != 0;
        if (std::fclose(gcpp_pcp_file) != 0 || bad) {
            // Cleared before the fatal stop, because close_files would otherwise close the same
            // stream again.
            gcpp_pcp_file = nullptr;
            gcpp_fatal("I/O error on `-pcp' output");
        }
        gcpp_pcp_file = nullptr;
    }
    if (out_stream) {
        bool bad = std::ferror(out_stream) != 0;
        FILE *f = out_stream;
        // The global is cleared before closing for the same reason: if the close fails, the fatal
        // stop leads to close_files.
        out_stream = nullptr;
        if (std::fclose(f) != 0 || bad)
            gcpp_fatal("I/O error on output");
    } else {
        std::fflush(stdout);
    }
    return gcpp_errors;
}

// Entry point for one complete run. Normal returns and GcppExit share the cleanup at the end,
// while other exceptions get the same cleanup and are then passed on to the caller.
int gcpp_run(int argc, char **argv)
{
    int status = 1;
    x_set_mode(1);
    try {
        status = gcpp_main(argc, argv);
    } catch (GcppExit &) {
        status = 1;
    } catch (...) {
        // A stop of the run (RunAbort) closes the files and frees the
        // tracked blocks on its way out.
        close_files();
        reset_state();
        x_free_all();
        throw;
    }
    close_files();
    // The globals hold pointers into tracked blocks, so they are reset before x_free_all releases
    // the memory.
    reset_state();
    x_free_all();
    return status;
}
