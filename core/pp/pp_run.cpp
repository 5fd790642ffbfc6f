// Built-in preprocessor: the run, its options, the main loop, the directives
// and the output with its line markers and stream pragmas.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <new>
#include <strings.h>
#include <sys/stat.h>

#include "core/messages.h"
#include "core/outputs.h"
#include "core/paths.h"
#include "core/poll.h"
#include "core/pp/pp_internal.h"
#include "core/ppstream.h"
#include "core/utils.h"
#include "core/bridge.h"

// Runs one preprocessing job from an argument list to finished output text. pp_main resets the
// shared globals, defines the built-in macros, reads the options, enters the main file as an input
// level and hands over to process_input. That loop sends lines starting with # to do_directive and
// passes active text through macro expansion into a buffered output, counting skipped lines so
// that line numbers can be restored. The state lives in globals shared with the input and macro
// code, so runs cannot overlap and reset_run must come first. PpAbort ends a run early; pp_main
// catches it and runs cleanup_run, as it does on its other ways out.
size_t pp_text_limit = (size_t)64 << 20;

PpInputLevel *pp_input;
int pp_error_flag;
int pp_error_count;
uint32_t pp_line;
// Asks for a line marker before the next active text line, because the count of output lines no
// longer matches the source.
bool pp_need_marker;
bool pp_marker_written;
bool pp_has_marker_file;
std::string pp_marker_file;
// reset_run sets this to -1 and enter_file raises it, so the main file runs at level 0 and its
// direct includes at level 1.
int pp_include_level;
bool pp_keep_comments;
bool pp_in_string;
bool pp_gnuc;
bool pp_cplusplus;
bool pp_pragma_once_enabled;
bool pp_pragma_once_asked;
bool pp_retry_8p3;
bool pp_compiling;
// One entry per open conditional. Bit 1: the surrounding code was active; bit 2: #else was seen;
// bit 4: a branch has already been taken. Entry 0 stands for the file outside any #if and is set
// to 1.
uint8_t pp_if_stack[64];
int pp_if_depth;
bool opt_C, opt_E, opt_M, opt_P, opt_Q, opt_W, opt_Y, opt_Z;
std::vector<PpIncludedFile> pp_included_files;
// Index into pp_included_files, or -1 as long as no file has been entered.
int pp_current_included;
std::vector<std::string> pp_include_dirs;
std::string pp_token;
std::string pp_work_buffer;
uint32_t pp_recursion_depth;
const PpSymbol *pp_outer_macro;
std::vector<std::string> pp_macro_args;
int pp_open_files;
// Set where macro text meets its surroundings. The next pp_output_char that is not a dropped mark
// uses it up and decides whether a blank is needed.
bool pp_expansion_boundary;
bool pp_in_if;
PpTypeSize pp_type_sizes[9];

// Rows follow the order that set_type_sizes fills in, with the size as the second number and the
// pointer size as the third. The ninth row lies outside the eight listed types; only the '*' form
// of the option changes it, and only its pointer size.
static const PpTypeSize default_type_sizes[9] = {
    {1, 0, 4}, {2, 1, 4}, {64, 2, 4}, {4, 4, 4}, {128, 4, 4}, {8, 4, 4}, {16, 8, 4}, {32, 8, 4}, {2048, 0, 4}};

// Open conditional starts (file and line), for the end-of-input report.
struct IfStart {
    // The path as pp_defining_file gives it when the block opens, not a name set by #line.
    std::string file;
    uint32_t line;
};
// Runs parallel to pp_if_stack: the index is the nesting depth, and entry 0 is filler.
static std::vector<IfStart> if_starts;
// First entry of each path (lower case) in pp_included_files, and the paths
// that carry a once-only flag.
static std::unordered_map<std::string, int> included_index;
static std::unordered_map<std::string, bool> once_paths;

static FILE *out_stream;
static std::string out_buffer;
// Last character written. It starts as a newline so that the first character of a run has nothing
// to join with.
static int last_out = '\n';
bool pp_line_comment_open;
bool pp_pragma_line_open;
static uint32_t poll_stamp;

// ---- Output --------------------------------------------------------------------

static void flush_output()
{
    // The buffer is emptied even when no stream is open, so text cannot pile up without a
    // destination.
    if (!out_buffer.empty() && out_stream) {
        checked_fwrite(out_buffer.data(), 1, out_buffer.size(), out_stream);
    }
    out_buffer.clear();
}

// Tells whether a character could merge with a neighbour into another token. The mask keeps the
// table index within 0 to 255. strchr also finds the terminating zero of its string, hence the
// extra test that makes c == 0 answer false.
static inline bool joins(int c)
{
    c &= 255;
    return std::strchr("!%&*+-./:<=>^|", c) ? c != 0 : (pp_class[c] == PPC_LETTER || pp_class[c] == PPC_DIGIT);
}

static inline void put_raw(int c)
{
    if (c == '\n')
        pp_line_comment_open = pp_pragma_line_open = false;
    out_buffer.push_back((char)c);
    last_out = c;
    if (out_buffer.size() >= 65536)
        flush_output();
}

void pp_output_char(int c)
{
    // These marks are internal to macro handling. The return comes before the boundary test, so a
    // dropped mark leaves the boundary waiting for the next real character.
    if (c == PP_MARK_STRINGIZE || c == PP_MARK_JOIN || c == PP_MARK_NOEXPAND)
        return;
    // Keeps tokens apart where an expansion starts or ends. With '-' written last and an expansion
    // that begins with '-', the output is "- -" and not "--", which would read as one operator.
    if (pp_expansion_boundary) {
        pp_expansion_boundary = false;
        if (joins(c) && joins(last_out))
            put_raw(' ');
    }
    put_raw(c);
}

void pp_output_text(const std::string &text)
{
    for (char c : text)
        pp_output_char((unsigned char)c);
}

// Writes through put_raw, so marks are not filtered and no separating blank is inserted. A pending
// boundary is dropped, as the formatted text now stands between the two tokens.
void pp_output_format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = str_vformat(format, args);
    va_end(args);
    for (char c : text)
        put_raw((unsigned char)c);
    pp_expansion_boundary = false;
}

// Compares addresses and never reads through the argument, so it can be asked about a level that
// has been freed. A null argument gives false.
bool pp_level_alive(const PpInputLevel *level)
{
    for (PpInputLevel *l = pp_input; l; l = l->parent)
        if (l == level)
            return true;
    return false;
}

PpInputLevel *pp_file_level()
{
    for (PpInputLevel *l = pp_input; l; l = l->parent)
        if (l->is_file)
            return l;
    return nullptr;
}

// pp_line belongs to the level on top. While macro text is on top, the line of the nearest file
// below is kept in that level's saved_line. Without any file level, pp_line is the answer.
uint32_t pp_file_line()
{
    if (pp_input && pp_input->is_file)
        return pp_line;
    PpInputLevel *f = pp_file_level();
    return f ? f->saved_line : pp_line;
}

bool pp_in_macro_level()
{
    return pp_input && !pp_input->is_file;
}

void pp_write_line_marker()
{
    // The first marker of a run starts the output without a blank line before it. Later ones must
    // first end whatever line is open.
    if (pp_keep_comments || pp_marker_written)
        put_raw('\n');
    pp_output_format("#%s %u", "line", pp_file_line());
    if (pp_input && pp_input->is_file) {
        const std::string &name = pp_level_display_name(pp_input);
        if (!pp_has_marker_file || strcasecmp(name.c_str(), pp_marker_file.c_str()) != 0) {
            pp_output_format(" \"%s\"", name.c_str());
            pp_marker_file = name;
            pp_has_marker_file = true;
        }
    }
    put_raw('\n');
    pp_need_marker = false;
    pp_marker_written = true;
}

// The next marker written for a file level will carry the name again, whatever it is.
void pp_forget_marker_file()
{
    pp_marker_file.clear();
    pp_has_marker_file = false;
}

// Builds the keys of included_index and once_paths, so paths that differ only in case count as the
// same file.
static std::string lower(const std::string &s)
{
    std::string r = s;
    for (char &c : r)
        c = (char)std::tolower((unsigned char)c);
    return r;
}

// A repeated include adds a new list entry, but emplace keeps the index of the first one. The new
// entry becomes current now, while a later pp_select_included_file for the same path goes back to
// the first.
static void record_included_file(const std::string &path)
{
    pp_included_files.push_back(PpIncludedFile{path, false});
    int index = (int)pp_included_files.size() - 1;
    included_index.emplace(lower(path), index);
    pp_current_included = index;
}

// A path not seen before is recorded, so pp_current_included is a valid index afterwards.
void pp_select_included_file(const std::string &path)
{
    auto it = included_index.find(lower(path));
    if (it != included_index.end())
        pp_current_included = it->second;
    else
        record_included_file(path);
}

std::string pp_defining_file()
{
    // The range test covers the time before any file is entered, when the index is -1, for example
    // while -D options are read.
    if (pp_current_included >= 0 && pp_current_included < (int)pp_included_files.size())
        return pp_included_files[pp_current_included].path;
    return "(predefined macro)";
}

void pp_poll_gui_events()
{
    uint32_t now = poll_tick_count();
    // The unsigned difference stays right when the tick counter wraps: a stamp of 4294967246 and a
    // current value of 50 give 100. The GUI is asked at most once in 200 ticks because this is
    // called for each token.
    if ((uint32_t)(now - poll_stamp) >= 200) {
        for (;;) {
            if (run_abort_requested)
                break;
            // A pending dispatch counts as a request to stop. Without one, the loop is left at
            // once unless the run is paused; then it waits for events until the pause ends or a
            // stop is requested.
            if (GuiDispatchPending()) {
                run_abort_requested = 1;
                break;
            }
            if (!run_paused)
                break;
            GuiWaitForEvent();
        }
        poll_stamp = poll_tick_count();
    }
    // Tested on every call, not just after a poll. While run_abort_lock is held the request stays
    // set, and a later call acts on it.
    if (run_abort_requested && run_abort_lock == 0)
        throw PpAbort{};
}

// ---- Files -------------------------------------------------------------------

static void enter_file(FILE *stream, const std::string &path)
{
    PpInputLevel *level = pp_new_level(path);
    level->is_file = true;
    level->stream = stream;
    // The size serves the progress percentage. Standard input has none, so it gets 0, which
    // do_line replaces by 1 before dividing.
    level->file_size = stream == stdin ? 0 : stat_file_size(path.c_str());
    // Standard input does not count towards MAX_OPEN_INCLUDES.
    if (stream && stream != stdin)
        ++pp_open_files;
    pp_need_marker = true;
    record_included_file(path);
    pp_write_line_marker();
    // The marker just written cleared the flag. It is set again so that the first active line gets
    // a marker with its own line number, after any leading comments or directives.
    pp_need_marker = true;
    ++pp_include_level;
    if (pp_include_level >= 1)
        pp_output_format("#pragma includefile \"%s\" /* VOR-specific! */\n", pp_marker_file.c_str());
    GuiProgressFileLine(path.c_str(), pp_line);
}

// Keeps the separator, so a name can be appended directly: "src/a.h" gives "src/" and "a.h" gives
// an empty string. A backslash counts only if there is no slash, and a colon only if there is
// neither.
static std::string dir_of_path(const std::string &path)
{
    size_t p = path.rfind('/');
    if (p == std::string::npos)
        p = path.rfind('\\');
    if (p == std::string::npos)
        p = path.rfind(':');
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

// A path that begins with two backslashes names a network share and is left untouched. If no
// absolute form can be made, the path with converted slashes is kept.
static void normalise(std::string &path)
{
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\')
        return;
    path_to_slashes(path);
    std::string absolute;
    path_make_absolute(path.c_str(), absolute);
    if (!absolute.empty())
        path = absolute;
}

// 2: skip (once-only), 1: open.
static int check_include_repeat(const std::string &path)
{
    std::string key = lower(path);
    // do_pragma stores a once-only path in both places, as a key in once_paths and as a symbol of
    // the same lower-case name. Either is enough to skip the file.
    if (once_paths.count(key) || pp_find_symbol(key))
        return 2;
    bool quiet = opt_W || opt_E;
    // Recursion is only warned about, not refused; what stops endless recursion is the limit on
    // open files. The repeat tests are ordered so that one include gives at most one of the three
    // warnings.
    for (PpInputLevel *l = pp_input; l; l = l->parent)
        if (l->is_file && strcasecmp(l->name.c_str(), path.c_str()) == 0) {
            if (!quiet)
                pp_warning("recursive call of include file '%s'", path.c_str());
            return 1;
        }
    if (included_index.count(key)) {
        if (!quiet)
            pp_warning("include file '%s' frequently called", path.c_str());
        return 1;
    }
    // Counts the files that are open before the new one is entered. Two or more means that the
    // including file was itself included.
    int files = 0;
    for (PpInputLevel *l = pp_input; l; l = l->parent)
        if (l->is_file)
            ++files;
    if (files >= 2 && !quiet)
        pp_warning("nested or hidden call of include file '%s'", path.c_str());
    return 1;
}

// 0: no such file, 1: open it, 2: skipped. The path is normalised.
static int try_include_path(std::string &path)
{
    normalise(path);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        // The fallback search works on a copy, so the caller's path changes only when an existing
        // file was found.
        std::string fixed = path;
        if (!path_find_existing(fixed))
            return 0;
        path = fixed;
    } else if (!S_ISREG(st.st_mode)) {
        return 0;                  // a directory or device is no include file
    }
    if (check_include_repeat(path) == 2) {
        pp_skip_line();
        pp_output_format("\n#pragma includefileonce \"%s\" /* VOR-specific! */\n", path.c_str());
        return 2;
    }
    return 1;
}

constexpr int MAX_OPEN_INCLUDES = 200;

static bool open_include_file(std::string path)
{
    path_fix_case(path);
    // EMFILE makes do_include report a nesting that is too deep, just as if the system itself had
    // run out of file handles.
    if (pp_open_files >= MAX_OPEN_INCLUDES) {
        errno = EMFILE;
        return false;
    }
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) {
        // probe_file may change errno, and do_include builds its message from it later, so the
        // fopen error is saved and put back.
        int err = errno;
        probe_file(path.c_str(), false);
        errno = err;
        return false;
    }
    // Reported before enter_file raises the level, hence the + 1, and while the including file is
    // still the current one.
    if (opt_Z) {
        PpInputLevel *cur = pp_file_level();
        msg_printf("%s%s(%u): including file '%s' [enter include level %d]\n", "preprocessor: ",
                   cur ? pp_level_display_name(cur).c_str() : "", pp_file_line(), path.c_str(),
                   pp_include_level + 1);
    }
    enter_file(f, path);
    return true;
}

// Returns 1 if a file was entered or skipped as once-only, 0 if no candidate exists and -1 if one
// was found but could not be opened. Candidates are tried in list order: for quoted names the
// folders of the open files from the innermost outwards, then the include folders, then fallbacks
// that apply to the <> form as well.
static int search_include(const std::string &name, bool quoted)
{
    bool absolute = !name.empty() && (name[0] == '/' || (name.size() > 1 && name[0] == '\\' && name[1] == '\\'));
    std::vector<std::string> candidates;
    if (absolute) {
        candidates.push_back(name);
    } else {
        if (quoted) {
            for (PpInputLevel *l = pp_input; l; l = l->parent)
                if (l->is_file)
                    candidates.push_back(dir_of_path(l->name) + name);
        }
        for (const std::string &dir : pp_include_dirs) {
            // An empty folder adds nothing, so the name is looked up relative to the current
            // directory; pp_main appends such an entry after the -I folders. A folder "inc" gives
            // "inc/a.h".
            if (dir.empty() || dir.back() == '/' || dir.back() == '\\')
                candidates.push_back(dir + name);
            else
                candidates.push_back(dir + "/" + name);
        }
        PpInputLevel *outer = nullptr;
        for (PpInputLevel *l = pp_input; l; l = l->parent)
            if (l->is_file)
                outer = l;
        if (outer)
            candidates.push_back(dir_of_path(outer->name) + name);
        PpInputLevel *inner = pp_file_level();
        if (inner) {
            candidates.push_back(dir_of_path(inner->name) + name);
            // Relative include folders are tried once more, this time from the folder of the
            // including file. With "../inc" and "src/a.c" the candidate is "src/../inc/" plus the
            // name.
            for (const std::string &dir : pp_include_dirs)
                if (!dir.empty() && (dir.compare(0, 2, "..") == 0 || (dir[0] != '/' && dir[0] != '\\'))) {
                    std::string d = dir;
                    if (d.back() != '/')
                        d += "/";
                    candidates.push_back(dir_of_path(inner->name) + d + name);
                }
        }
    }
    // Taken by value, because try_include_path rewrites the path it is given.
    for (std::string candidate : candidates) {
        int r = try_include_path(candidate);
        // The first existing candidate decides. If it cannot be opened the search stops, so the
        // caller sees that error and not ENOENT.
        if (r == 1)
            return open_include_file(candidate) ? 1 : -1;
        if (r == 2)
            return 1;
    }
    // The failed lookups may have left some other error behind.
    errno = ENOENT;
    return 0;
}

static bool open_include(const std::string &name, bool quoted)
{
    int r = search_include(name, quoted);
    // Retries with the name cut to eight characters plus a dot and three, if __8P3__ was defined:
    // "configuration.html" becomes "configur.htm". The folder part stays whole. A file that was
    // found but not opened (-1) is not retried.
    if (r == 0 && pp_retry_8p3) {
        size_t slash = name.find_last_of("/\\");
        std::string dir = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
        std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
        size_t dot = file.rfind('.');
        std::string base = dot == std::string::npos ? file : file.substr(0, dot);
        std::string ext = dot == std::string::npos ? std::string() : file.substr(dot);
        std::string shortname = dir + base.substr(0, 8) + ext.substr(0, 4);
        if (shortname != name)
            r = search_include(shortname, quoted);
    }
    return r > 0;
}

// ---- Directives ------------------------------------------------------------------

static void skip_rest_keep_newline()
{
    int c;
    do
        c = pp_next_char();
    while (c != '\n' && c != 0);
    // The end character goes back, so that the reader that follows still sees the end of the line
    // or of the input.
    pp_unget_char(c);
}

static void do_include()
{
    uint32_t line = pp_file_line();
    int c = pp_skip_blanks();
    // The operand may be a macro. If it expands, its text is now the input and the delimiter is
    // read from there. If not, the name is pushed back as text and its first letter leads to the
    // syntax error below.
    if (pp_is_letter(c)) {
        if (pp_expand_identifier(c)) {
            c = pp_skip_blanks();
        } else {
            pp_push_text(pp_token);
            c = pp_next_char();
        }
    }
    int close;
    bool quoted;
    if (c == '<') {
        close = '>';
        quoted = false;
    } else if (c == '"') {
        close = '"';
        quoted = true;
    } else {
        if (c == '\n' || c == 0) {
            pp_unget_char(c);
            pp_error_num("#include syntax error at or near line %d", line >= 1 ? (long)line : 0);
        } else {
            pp_error("#include syntax error", "");
            pp_unget_char(c);
        }
        return;
    }
    std::string name;
    bool saved = pp_in_string;
    // Inside the delimiters, characters such as // belong to the name and must not open a comment.
    // The old value is put back because the flag is shared with the character reader.
    pp_in_string = true;
    for (;;) {
        c = pp_next_char();
        if (c == close)
            break;
        if (c == '\n' || c == 0) {
            pp_unget_char(c);
            break;
        }
        // A backslash before a newline splices the lines and adds nothing to the name. Any other
        // pair is kept whole, so an escaped closing delimiter does not end the name.
        if (c == '\\') {
            int d = pp_next_char();
            if (d == '\n')
                continue;
            name.push_back('\\');
            if (d == 0)
                break;
            name.push_back((char)d);
            continue;
        }
        name.push_back((char)c);
        if (name.size() > pp_text_limit)
            pp_check_text_size(name.size(), "filename work buffer overflow", name);
    }
    pp_in_string = saved;
    // Blanks before the closing delimiter are dropped: "a.h " looks for a.h.
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    // A name that came from a macro: its used-up level ends here, so that
    // the included file returns to the including file itself.
    while (pp_input && !pp_input->is_file &&
           pp_input->text.find_first_not_of(" \t", pp_input->pos) == std::string::npos)
        pp_pop_level();
    if (open_include(name, quoted))
        return;
    // Read at once, since the message calls below may change errno.
    int err = errno;
    if ((err == EMFILE || err == ENFILE) && !opt_E)
        msg_printf("preprocessing error: include file nesting level too deep\n");
    std::string text = name + ": " + std::strerror(err) + "\n";
    // With opt_M an include that cannot be opened is a warning, and the run goes on after this
    // line.
    if (opt_M) {
        pp_warning("can't open include file '%s'", text.c_str());
        skip_rest_keep_newline();
    } else {
        pp_fatal("can't open include file '%s'", text.c_str());
    }
}

// Handles "#line number" with an optional file name. On false the caller skips the rest of the
// line; on true it requests a marker, so the new position reaches the output before the next text.
static bool do_line()
{
    uint32_t line = pp_file_line();
    int c = pp_skip_blanks();
    if (c == '\n' || c == 0) {
        pp_unget_char(c);
        pp_error_num("#line syntax error at or near line %d", (long)line);
        return false;
    }
    pp_work_buffer.clear();
    if (pp_is_letter(c)) {
        PpSymbol *s = pp_lookup_identifier(c);
        if (s && s->has_text) {
            std::string text = s->text;
            // One macro may hold both operands. For text 12 "x.c" the 12 is taken as the number,
            // and the remainder is pushed back to be read as the name below.
            size_t blank = text.find_first_of(" \t");
            if (blank != std::string::npos) {
                pp_push_text(text.substr(blank));
                text.erase(blank);
            }
            // Text that does not start with a digit is read again from the input, character by
            // character. A c of -1 means that the number is already in pp_work_buffer.
            if (text.empty() || !pp_is_digit((unsigned char)text[0])) {
                pp_push_text(text);
                c = pp_skip_blanks();
            } else {
                pp_work_buffer = text;
                c = -1;
            }
        } else {
            pp_work_buffer = pp_token;
            c = -1;
        }
    }
    if (c != -1) {
        while (pp_is_ident(c)) {
            pp_save_char(c);
            c = pp_next_char();
        }
        pp_unget_char(c);
    }
    std::string number = pp_work_buffer;
    bool digits = !number.empty() && std::all_of(number.begin(), number.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    if (!digits) {
        pp_error("#line expects number, found 'identifier' %s", number.c_str());
        return false;
    }
    uint32_t value = (uint32_t)std::strtoul(number.c_str(), nullptr, 10);
    // The operands may come from a macro's text: the line and the name are
    // the file's.
    uint32_t old_line = pp_file_line();
    PpInputLevel *level = pp_file_level();
    // Writes to the place where the file's line is currently held: pp_line if the file is on top,
    // otherwise the saved_line it gets back when the macro text above it ends.
    auto set_line = [level](uint32_t n) {
        if (pp_input == level || !level)
            pp_line = n;
        else
            level->saved_line = n;
    };
    set_line(value > 0 ? value - 1 : 0);
    c = pp_skip_blanks();
    if (c == '\n' || c == 0) {
        pp_unget_char(c);
    } else {
        std::string operand;
        if (c == '"') {
            pp_work_buffer.clear();
            bool saved = pp_in_string;
            // As in a string literal, comment openers in the name are plain text. The quotes stay
            // in the operand so that this form and a macro's text pass the same check below.
            pp_in_string = true;
            operand.push_back('"');
            for (;;) {
                int d = pp_next_char();
                if (d == '\n' || d == 0) {
                    pp_unget_char(d);
                    break;
                }
                operand.push_back((char)d);
                if (d == '"')
                    break;
                if (d == '\\') {
                    int e = pp_next_char();
                    if (e == '\n' || e == 0) {
                        pp_unget_char(e);
                        break;
                    }
                    operand.push_back((char)e);
                }
            }
            pp_in_string = saved;
        } else if (pp_is_letter(c)) {
            PpSymbol *s = pp_lookup_identifier(c);
            operand = s && s->has_text ? s->text : pp_token;
        } else {
            operand.push_back((char)c);
        }
        // The file may have ended while the operands were read.
        if (!pp_level_alive(level))
            level = nullptr;
        // What a macro's text held after the name is not read.
        while (level && pp_input && pp_input != level && !pp_input->is_file)
            pp_pop_level();
        // Searching from index 1 passes over the opening quote; the size test handles an operand
        // that is a lone quote.
        size_t close = operand.size() > 1 ? operand.find('"', 1) : std::string::npos;
        if (operand.empty() || operand[0] != '"' || close == std::string::npos) {
            pp_error("#line expects filenname string, found 'identifier' %s", operand.c_str());
            return false;
        }
        std::string name = operand.substr(1, close - 1);
        if (level && level->is_file) {
            bool had = level->has_line_name;
            std::string old = level->line_name;
            level->line_name = name;
            level->has_line_name = true;
            // A new name that is the tail of the old one, ignoring case, is not a change. After
            // "src/a.c", a #line with "a.c" writes no further marker from here.
            bool same = had && old.size() >= name.size() &&
                        strcasecmp(old.c_str() + old.size() - name.size(), name.c_str()) == 0;
            if (!same) {
                // Before the first renaming, the real name and the old line are written, so that a
                // reader of the output can tie the new name to the actual file. The marker that
                // follows supplies the newline.
                if (!had)
                    pp_output_format("\n#%s %u \"%s\"", "line", old_line, level->name.c_str());
                if (pp_file_line() < 1)
                    set_line(1);
                pp_write_line_marker();
                GuiProgressFile(name.c_str());
            }
        }
    }
    GuiProgressLine(pp_file_line());
    if (level && pp_level_alive(level) && level->is_file) {
        // A size of 0, as for standard input, would divide by zero.
        unsigned long size = level->file_size ? level->file_size : 1;
        GuiProgressPercent((uint32_t)(level->bytes_read * 100 / size));
    }
    return true;
}

// Both directives collect the rest of the line. #error ends the whole run with the error flag set;
// #warning goes on and is printed only if __GNUC__ was defined by option.
static void do_error(bool is_error)
{
    int c = pp_skip_blanks();
    pp_work_buffer.clear();
    while (c != '\n' && c != 0) {
        pp_save_char(c);
        c = pp_next_char();
    }
    // do_directive still looks for the end of the line after this.
    pp_unget_char(c);
    PpInputLevel *f = pp_file_level();
    std::string where = f ? pp_level_display_name(f) : std::string();
    if (is_error) {
        msg_printf("%s(%u): #error directive: %s\n", where.c_str(), pp_file_line(), pp_work_buffer.c_str());
        pp_error_flag = 1;
        throw PpAbort{};
    }
    if (pp_gnuc)
        msg_printf("%s(%u): #warning directive: %s\n", where.c_str(), pp_file_line(), pp_work_buffer.c_str());
}

static void do_pragma()
{
    int c = pp_next_char();
    if (c == '\n' || c == 0) {
        pp_unget_char(c);
        return;
    }
    // The character after the name is consumed; blanks before the word too.
    c = pp_skip_blanks();
    std::string word;
    bool saved = pp_in_string;
    pp_in_string = true;
    while (pp_is_ident(c) && c != PP_MARK_NOEXPAND) {
        word.push_back((char)c);
        c = pp_next_char();
    }
    pp_in_string = saved;
    pp_unget_char(c);
    if (word == "once" && pp_pragma_once_enabled) {
        if (pp_current_included >= 0) {
            PpIncludedFile &f = pp_included_files[pp_current_included];
            f.once = true;
            // Marks the path for check_include_repeat, in the map and as a symbol. An existing
            // symbol of that name is left as it is.
            std::string key = lower(f.path);
            once_paths[key] = true;
            if (!pp_find_symbol(key))
                pp_define_symbol(key, false, false);
        }
        skip_rest_keep_newline();
        return;
    }
    if (ppstream_pragma_kind(word.c_str()) != PPSTREAM_NONE) {
        // A source cannot forge the stream's own pragmas.
        skip_rest_keep_newline();
        return;
    }
    pp_output_format("#pragma %s", word.c_str());
    // The rest is copied as it stands, without the blank that pp_output_char might insert. The
    // newline is not written here but stays in the input.
    for (;;) {
        c = pp_next_char();
        if (c == '\n' || c == 0) {
            pp_unget_char(c);
            break;
        }
        if (c != PP_MARK_STRINGIZE && c != PP_MARK_JOIN)
            put_raw(c);
    }
    // Its newline is one of the pending ones: a kept comment on the next
    // lines must not join this line (a reader would take its body for code).
    pp_pragma_line_open = true;
}

static void push_conditional(bool was_compiling, const char *name)
{
    // Tested before the increment: 63 is the last index of the 64 entries, and entry 0 is in use
    // for the outermost level.
    if (pp_if_depth >= 63)
        pp_fatal("too many nested #%s statements", name);
    ++pp_if_depth;
    // A block opened inside skipped code gets 0, so neither its #elif nor its #else can switch
    // output on.
    pp_if_stack[pp_if_depth] = was_compiling ? 1 : 0;
    PpInputLevel *f = pp_file_level();
    (void)f;
    // Also cuts off records of deeper blocks that have been closed, so the index keeps matching
    // the depth.
    if_starts.resize(pp_if_depth + 1);
    if_starts[pp_if_depth] = IfStart{pp_defining_file(), pp_file_line()};
}

static void check_if_argument(const std::string &directive)
{
    int c = pp_skip_blanks();
    if (c == '\n' || c == 0) {
        pp_unget_char(c);
        pp_error("#if, #ifdef, #ifndef or #elif without an argument", "");
        return;
    }
    bool condition;
    if (directive == "if") {
        // pp_eval_if reads the expression itself and needs its first character back.
        pp_unget_char(c);
        condition = pp_eval_if() != 0;
    } else {
        if (!pp_is_letter(c) || c == PP_MARK_NOEXPAND) {
            pp_unget_char(c);
            pp_error("#if, #ifdef, #ifndef or #elif without an argument", "");
            skip_rest_keep_newline();
            return;
        }
        pp_scan_identifier(c);
        PpSymbol *s = pp_find_symbol(pp_token);
        // A symbol without text still counts as defined if its params code is below -1. That is
        // how the computed macros are stored: __LINE__ has -4 and no text, so #ifdef __LINE__ is
        // true.
        condition = s && !(!s->has_text && s->params >= -1);
        if (directive == "ifndef")
            condition = !condition;
    }
    if (condition) {
        pp_compiling = true;
        // Remembers that a branch was taken, so later #elif and #else parts of this block stay
        // off.
        pp_if_stack[pp_if_depth] |= 4;
    } else {
        pp_compiling = false;
    }
}

static const char *const directives[] = {"if", "ifdef", "ifndef", "elif", "else", "endif", "include", "define",
                                         "undef", "line", "pragma", "assert", "error", "warning"};

static bool known_directive(const std::string &name)
{
    for (const char *d : directives)
        if (name == d)
            return true;
    return false;
}

// pending is the number of newlines owed to the output. The result adds one for the directive's
// own line, so directives leave no text but keep the line count. Skipped groups are handled first,
// then the active directives.
static int do_directive(int pending)
{
    PpInputLevel *level = pp_input;
    if (level)
        ++level->directive_lines;
    // Noted now, because reading the name may already end the macro level.
    bool in_macro = level && !level->is_file;
    PpInputLevel *counted = pp_file_level();
    int c = pp_skip_blanks();
    if (c == '\n' || c == 0)
        return pending + 1;
    std::string name;
    // The short form, # 12 "a.c", is handled as #line. The digit goes back because it starts the
    // operand.
    if (pp_is_digit(c)) {
        pp_unget_char(c);
        name = "line";
    } else if (pp_is_letter(c) && c != PP_MARK_NOEXPAND) {
        pp_scan_identifier(c);
        name = pp_token;
    } else {
        pp_unget_char(c);
    }
    // A name split by a line splice at the end of a file ends that file:
    // its level is gone.
    if (!pp_level_alive(counted))
        counted = nullptr;
    bool known = known_directive(name);
    if (in_macro)
        pp_warning("control line '%s' within macro expansion", name.c_str());
    bool conditional = name == "if" || name == "ifdef" || name == "ifndef" || name == "elif" || name == "else" ||
                       name == "endif";
    if (conditional && counted)
        ++counted->conditional_lines;

    // A nested block in skipped code is pushed only so that its #endif finds its match; its
    // condition is not evaluated.
    if (!pp_compiling && (name == "if" || name == "ifdef" || name == "ifndef")) {
        push_conditional(false, name.c_str());
        pp_skip_line();
        return pending + 1;
    }
    // In skipped code only #elif, #else and #endif can change anything, so other lines are dropped
    // unread.
    if (!pp_compiling && !(name == "else" || name == "elif" || name == "endif")) {
        if (!known)
            pp_warning("illegal # command '%s' in non-active part of code", name.c_str());
        pp_skip_line();
        return pending + 1;
    }
    // These two write to the output directly and must start on a new line. One owed newline is
    // paid here and taken off the count.
    if (pp_compiling && (name == "line" || name == "pragma") && pending > 0) {
        put_raw('\n');
        --pending;
    }
    // Cleared for #include, where the next characters come from the file just entered and not from
    // the directive line.
    bool check_rest = true;
    if (name == "if" || name == "ifdef" || name == "ifndef") {
        push_conditional(true, name.c_str());
        check_if_argument(name);
    } else if (name == "elif") {
        if (pp_if_depth == 0) {
            pp_error("#%s must be in an #if", name.c_str());
            pp_skip_line();
            return pending + 1;
        }
        uint8_t &top = pp_if_stack[pp_if_depth];
        if (top & 2) {
            pp_error("#%s may not follow #else", name.c_str());
            pp_skip_line();
            return pending + 1;
        }
        // Off without evaluating the condition if the surrounding code is skipped or a branch was
        // already taken. After an active #if 1 the entry is 1 + 4 = 5, so the #elif part is
        // skipped.
        if (!(top & 1) || (top & 4)) {
            pp_compiling = false;
            pp_skip_line();
            return pending + 1;
        }
        // Passing "if" makes it evaluate an expression. No new entry is pushed, so the result goes
        // into the existing one.
        check_if_argument("if");
    } else if (name == "else") {
        if (pp_if_depth == 0) {
            pp_error("#%s must be in an #if", name.c_str());
        } else if (pp_if_stack[pp_if_depth] & 2) {
            pp_error("#%s may not follow #else", name.c_str());
        } else {
            // After #if 0 the entry is 1, becomes 3 and output turns on. After #if 1 it is 5,
            // becomes 7 and output turns off. After a taken branch and a skipped #elif, bit 4
            // keeps it off. Without bit 1 the block lies in skipped code and nothing changes.
            uint8_t &top = pp_if_stack[pp_if_depth];
            top |= 2;
            if (top & 1)
                pp_compiling = !pp_compiling && !(top & 4);
        }
    } else if (name == "endif") {
        if (pp_if_depth == 0) {
            pp_error("#%s must be in an #if", name.c_str());
        } else {
            uint8_t top = pp_if_stack[pp_if_depth];
            // The block ended in a skipped part, so the line numbers are set right again before
            // the next text.
            if (!pp_compiling && (top & 1))
                pp_need_marker = true;
            pp_compiling = (top & 1) != 0;
            --pp_if_depth;
        }
    } else if (name == "include") {
        do_include();
        check_rest = false;
    } else if (name == "define") {
        pp_do_define();
    } else if (name == "undef") {
        pp_do_undef();
    } else if (name == "line") {
        if (!do_line())
            skip_rest_keep_newline();
        else
            pp_need_marker = true;
    } else if (name == "pragma") {
        do_pragma();
    } else if (name == "assert") {
        // The expression is evaluated as for #if, and zero is reported as an error.
        if (pp_eval_if() == 0)
            pp_error("preprocessor assertion failure", "");
    } else if (name == "error") {
        do_error(true);
    } else if (name == "warning") {
        do_error(false);
    } else {
        pp_warning("undefined # command '%s'", name.c_str());
    }
    // Catches text such as the FOO in "#endif FOO": it is warned about and skipped, so it does not
    // reach the output.
    if (check_rest) {
        int d = pp_skip_blanks();
        if (d != '\n' && d != 0) {
            pp_warning("unexpected text in # control line ignored", "");
            pp_skip_line();
        }
    }
    return pending + 1;
}

// ---- Main loop -----------------------------------------------------------------

static void output_sink(int c)
{
    // Gives the number and string scanners the same joining rules and mark filter as ordinary
    // text.
    pp_output_char(c);
}

// A line of a skipped group: a quote opens a literal up to its closing quote
// or the line's end, so comment openers inside it are text.
static int skip_text_line()
{
    // Skipped lines are polled too, so a long inactive block can still be stopped.
    pp_poll_gui_events();
    for (;;) {
        int c = pp_next_char();
        if (c == '\n' || c == 0)
            return c;
        if (c != '"' && c != '\'')
            continue;
        bool saved = pp_in_string;
        pp_in_string = true;
        for (;;) {
            int d = pp_next_char();
            if (d == '\n' || d == 0) {
                pp_in_string = saved;
                return d;
            }
            if (d == '\\') {
                // The character after a backslash is consumed with it, so an escaped quote does
                // not close the literal. On each way out pp_in_string gets its old value back.
                int e = pp_next_char();
                if (e == 0) {
                    pp_in_string = saved;
                    return 0;
                }
                continue;                   // an escape or a line splice
            }
            if (d == c)
                break;
        }
        pp_in_string = saved;
    }
}

static void process_input()
{
    // Newlines read but not yet written. They are held back until text follows, so that a long gap
    // can become a single marker.
    int pending = 0;
    for (;;) {
        pp_poll_gui_events();
        int c = pp_next_char();
        // Indentation is dropped before the line is classified, so # may follow blanks and text
        // starts in the first column.
        while (pp_is_blank(c))
            c = pp_next_char();
        if (c == '\n') {
            // A kept comment alone on its line ends that line in the output.
            if (pp_line_comment_open)
                put_raw('\n');
            else
                ++pending;
            continue;
        }
        if (c == '#') {
            // Comments inside a directive are not kept. Afterwards the setting is worked out anew,
            // because the directive may have turned output on or off.
            pp_keep_comments = false;
            pending = do_directive(pending);
            pp_keep_comments = opt_C && pp_compiling;
            continue;
        }
        if (c == 0)
            return;
        if (!pp_compiling) {
            pp_unget_char(c);
            if (skip_text_line() == 0)
                return;
            ++pending;
            continue;
        }
        // Up to four owed newlines are written as they are; five or more are replaced by one
        // marker. A requested marker waits until a file level is on top.
        if ((pp_need_marker && pp_input && pp_input->is_file) || pending > 4) {
            pp_write_line_marker();
        } else {
            for (int i = 0; i < pending; ++i)
                put_raw('\n');
        }
        pending = 0;
        pp_unget_char(c);
        bool newline = false;
        for (;;) {
            pp_poll_gui_events();
            // The input side reports the end of an expansion here. It is handed on before the next
            // character is read, so that character is the one tested for joining.
            if (pp_boundary_pending) {
                pp_boundary_pending = false;
                pp_expansion_boundary = true;
            }
            int blanks = 0;
            c = pp_next_char();
            while (pp_is_blank(c)) {
                ++blanks;
                c = pp_next_char();
            }
            if (c == '\n') {
                newline = true;
                break;
            }
            if (c == 0)
                break;
            // A run of blanks becomes one. This comes after the tests for the end of the line, so
            // trailing blanks are not written.
            if (blanks)
                pp_output_char(' ');
            if (pp_is_letter(c)) {
                // After a successful expansion the loop goes round again and reads the result as
                // input. A name is written as it stands only if it neither expands nor is taken up
                // by pp_catenate.
                if (pp_expand_identifier(c))
                    continue;
                if (pp_catenate())
                    continue;
                for (char ch : pp_token)
                    pp_output_char((unsigned char)ch);
            } else if (pp_is_digit(c) || c == '.') {
                pp_scan_number(c, output_sink);
            } else if (c == '"' || c == '\'') {
                pp_scan_string(c, output_sink);
            } else if (c != PP_MARK_STRINGIZE && c != PP_MARK_JOIN) {
                pp_output_char(c);
            }
        }
        if (newline) {
            put_raw('\n');
            // The line ended inside macro text, so the output may no longer match the file's line
            // count.
            if (pp_input && !pp_input->is_file)
                pp_need_marker = true;
            if (pp_input)
                ++pp_input->code_lines;
        }
        pending = 0;
        if (c == 0)
            return;
    }
}

// ---- Options and run -----------------------------------------------------------

static void define_option_macro(const std::string &word)
{
    // Drops the "-D". Everything after it is the definition.
    std::string text = word.substr(2);
    pp_replace_trigraphs(text, true);
    if (pp_cplusplus && !opt_Q)
        pp_replace_digraphs(text, true);
    if (text.empty() || !(std::isalpha((unsigned char)text[0]) || text[0] == '_' || text[0] == '$'))
        pp_fatal("identifier needed for -D in \"%s\"", word.c_str());
    size_t eq = text.find('=');
    std::string name = text.substr(0, eq);
    size_t paren = name.find('(');
    // With "-DSQ(x)=x*x" the line "SQ(x) x*x" is pushed as input and read by pp_do_define. Without
    // an "=" this form is not used, and the parenthesis then fails the identifier check.
    if (paren != std::string::npos && name.back() == ')' && eq != std::string::npos) {
        // A function-like macro, "NAME(params)=text": read as its #define.
        for (size_t i = 0; i < paren; ++i)
            if (!(std::isalnum((unsigned char)name[i]) || name[i] == '_' || name[i] == '$'))
                pp_fatal("incorrect identifier for -D in \"%s\"", word.c_str());
        // Whatever pp_do_define leaves of the pushed text is removed, so it cannot appear in front
        // of the main file.
        PpInputLevel *outer = pp_input;
        pp_push_text(name + " " + text.substr(eq + 1) + "\n");
        pp_do_define();
        while (pp_input && pp_input != outer)
            pp_pop_level();
        if (PpSymbol *s = pp_find_symbol(name.substr(0, paren))) {
            s->file = "(user defined macro)";
            s->line = 0;
        }
        return;
    }
    for (char ch : name)
        if (!(std::isalnum((unsigned char)ch) || ch == '_' || ch == '$'))
            pp_fatal("incorrect identifier for -D in \"%s\"", word.c_str());
    // "-DNAME" defines the name as 1, while "-DNAME=" defines it with empty text.
    std::string value = eq == std::string::npos ? std::string("1") : text.substr(eq + 1);
    if (!pp_check_predefined(name))
        return;
    PpSymbol *old = pp_find_symbol(name);
    // An earlier definition is removed first, so the last -D for a name wins.
    if (old)
        pp_define_symbol(name, true, false);
    PpSymbol *s = pp_define_symbol(name, false, false);
    s->file = "(user defined macro)";
    s->line = 0;
    s->params = -1;
    s->has_text = true;
    s->text.clear();
    for (char ch : value) {
        // In macro text, bytes from PP_PARAM_BASE upwards have a special meaning. The mark in
        // front makes them count as plain characters.
        if ((unsigned char)ch >= PP_PARAM_BASE)
            s->text.push_back((char)PP_MARK_LITERAL);
        s->text.push_back(ch);
    }
    pp_symbol_text_changed(s, nullptr);
    if (name == "__GNUC__") {
        pp_gnuc = true;
        pp_pragma_once_enabled = true;
        if (!pp_find_symbol("__INCLUDE_LEVEL__")) {
            PpSymbol *lvl = pp_define_symbol("__INCLUDE_LEVEL__", false, false);
            lvl->params = -2;
        }
    } else if (name == "_MSC_VER") {
        if (std::strtol(value.c_str(), nullptr, 10) > 1000)
            pp_pragma_once_enabled = true;
    } else if (name == "__PRAGMA_ONCE__") {
        pp_pragma_once_asked = true;
    } else if (name == "__8P3__") {
        pp_retry_8p3 = true;
    } else if (name == "__cplusplus") {
        pp_cplusplus = !value.empty() && value[0] == '1';
    }
}

static void set_type_sizes(const std::string &word)
{
    std::string text = word.substr(2);
    bool star = !text.empty() && text[0] == '*';
    // Either two pointer sizes after a '*' or eight type sizes. Characters that are not digits
    // just separate the numbers, so "*4,8" sets the first eight pointer sizes to 4 and the ninth
    // to 8.
    size_t needed = star ? 2 : 8;
    std::vector<uint32_t> numbers;
    size_t i = 0;
    while (i < text.size() && numbers.size() < needed) {
        if (text[i] >= '0' && text[i] <= '9') {
            uint32_t v = 0;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9')
                v = v * 10 + (uint32_t)(text[i++] - '0');
            numbers.push_back(v);
        } else {
            ++i;
        }
    }
    if (numbers.size() < needed)
        pp_fatal("type sizes, too few values specified in -B", word.c_str());
    std::string rest = text.substr(i);
    // Digits left after the needed count mean too many values; other trailing characters are
    // ignored.
    if (rest.find_first_of("0123456789") != std::string::npos)
        pp_fatal("type sizes, too many values for -B", rest.c_str());
    if (star) {
        for (int k = 0; k < 8; ++k)
            pp_type_sizes[k].pointer = numbers[0];
        pp_type_sizes[8].pointer = numbers[1];
    } else {
        for (int k = 0; k < 8; ++k) {
            // Entries in table order: void, char, short, int, long, float,
            // double, long double; the option lists v,c,s,i,l,f,d,ld.
            pp_type_sizes[k].size = numbers[k];
        }
    }
}

// Applies the options in the order given and moves the first two file words to argv[1] and
// argv[2]. The result is 1 plus the number of all file words, so the caller can detect a third
// one. A lone "-" is a file word, and option letters may be in either case.
static int parse_options(int argc, char **argv)
{
    int files = 0;
    std::vector<char *> file_words;
    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        if (!word)
            continue;
        if (word[0] == '-' && word[1] != 0) {
            std::string w = word;
            switch (std::toupper((unsigned char)word[1])) {
            case 'D': define_option_macro(w); break;
            case 'U': {
                std::string name = w.substr(2);
                // A false answer leaves the name as it is, as for -D.
                if (!pp_check_predefined(name))
                    break;
                if (pp_find_symbol(name))
                    pp_define_symbol(name, true, false);
                else
                    pp_warning("'%s' wasn't defined, can't undefine", name.c_str());
                break;
            }
            case 'I':
                if (pp_include_dirs.size() >= 1000)
                    pp_warning("too many include directories, '%s' ignored", word + 2);
                else
                    pp_include_dirs.push_back(word + 2);
                break;
            case 'S': set_type_sizes(w); break;
            case 'C': opt_C = true; break;
            case 'E': opt_E = opt_W = true; break;
            case 'M': opt_M = true; break;
            case 'P': opt_P = true; break;
            case 'Q': opt_Q = true; break;
            case 'W': opt_W = true; break;
            case 'Y': opt_Y = true; break;
            case 'Z': opt_Z = true; break;
            default: break;
            }
        } else {
            file_words.push_back(argv[i]);
            ++files;
        }
    }
    // Done after all options, so __PRAGMA_ONCE__ may come before or after the macro that enables
    // the feature.
    if (!pp_pragma_once_asked)
        pp_pragma_once_enabled = false;
    for (size_t k = 0; k < file_words.size() && k < 2; ++k)
        argv[1 + k] = file_words[k];
    return 1 + files;
}

static void define_builtin_macros()
{
    // Negative codes mark macros whose value is worked out where they are used, so no text is
    // stored for them.
    const struct { const char *name; int code; } computed[] = {
        {"__LINE__", -4}, {"__FILE__", -5}, {"__TIMESTAMP__", -3}};
    for (auto &m : computed) {
        PpSymbol *s = pp_define_symbol(m.name, false, false);
        s->params = m.code;
        s->file = "(predefined macro)";
    }
    static const char *const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The clock is read once, so __DATE__ and __TIME__ agree and stay the same through the run.
    // The day is padded with a blank to two places.
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    std::string date = str_format("\"%s %2d %04d\"", months[t.tm_mon], t.tm_mday, t.tm_year + 1900);
    std::string clock = str_format("\"%02d:%02d:%02d\"", t.tm_hour, t.tm_min, t.tm_sec);
    PpSymbol *d = pp_define_symbol("__DATE__", false, false);
    d->params = -1;
    d->has_text = true;
    d->text = date;
    d->file = "(predefined macro)";
    pp_symbol_text_changed(d, nullptr);
    PpSymbol *c = pp_define_symbol("__TIME__", false, false);
    c->params = -1;
    c->has_text = true;
    c->text = clock;
    c->file = "(predefined macro)";
    pp_symbol_text_changed(c, nullptr);
}

// Puts all shared state back to its start values, since an earlier run in the same process may
// have left some behind. It must run before options and built-in macros are handled, which write
// to this state.
static void reset_run()
{
    pp_input = nullptr;
    pp_error_flag = 0;
    pp_error_count = 0;
    pp_line = 0;
    pp_need_marker = false;
    pp_marker_written = false;
    pp_forget_marker_file();
    pp_include_level = -1;
    pp_keep_comments = false;
    pp_in_string = false;
    pp_gnuc = pp_cplusplus = pp_pragma_once_enabled = pp_pragma_once_asked = pp_retry_8p3 = false;
    pp_compiling = true;
    std::memset(pp_if_stack, 0, sizeof pp_if_stack);
    // The base entry counts as active code.
    pp_if_stack[0] = 1;
    pp_if_depth = 0;
    opt_C = opt_E = opt_M = opt_P = opt_Q = opt_W = opt_Y = opt_Z = false;
    pp_included_files.clear();
    pp_current_included = -1;
    pp_include_dirs.clear();
    pp_token.clear();
    pp_work_buffer.clear();
    pp_recursion_depth = 0;
    pp_outer_macro = nullptr;
    pp_macro_args.clear();
    pp_open_files = 0;
    pp_expansion_boundary = false;
    pp_boundary_pending = false;
    pp_levels_ended = 0;
    pp_in_if = false;
    std::memcpy(pp_type_sizes, default_type_sizes, sizeof pp_type_sizes);
    // One filler entry, so that block 1 is stored at index 1.
    if_starts.assign(1, IfStart{});
    included_index.clear();
    once_paths.clear();
    out_stream = stdout;
    out_buffer.clear();
    last_out = '\n';
    pp_line_comment_open = pp_pragma_line_open = false;
    poll_stamp = poll_tick_count();
    pp_init_classes();
    pp_reset_macros();
}

static void cleanup_run(FILE *input)
{
    // A failure while writing the last text must not keep the steps below from releasing files and
    // memory.
    try {
        flush_output();
    } catch (...) {
    }
    // A named output file is closed. Standard output belongs to the process and is only flushed.
    if (out_stream && out_stream != stdout)
        std::fclose(out_stream);
    else if (out_stream)
        std::fflush(out_stream);
    out_stream = nullptr;
    pp_forget_marker_file();
    // An input that was opened but never entered is closed here.
    if (input && input != stdin)
        std::fclose(input);
    pp_free_levels();
    pp_included_files.clear();
    pp_included_files.shrink_to_fit();
    included_index.clear();
    once_paths.clear();
    if_starts.clear();
    pp_free_symbols();
    pp_include_dirs.clear();
    pp_macro_args.clear();
    // Swapping with an empty string also releases the memory, which clear() need not do.
    std::string().swap(out_buffer);
    std::string().swap(pp_work_buffer);
    std::string().swap(pp_token);
    pp_reset_macros();
}

// Returns 0 on success, 1 after errors and -1 when memory runs out. A stop requested through the
// GUI does not set the flag itself, so the result is then whatever the flag held.
int pp_main(int argc, char **argv)
{
    reset_run();
    FILE *input = nullptr;
    try {
        pp_clear_symbols();
        define_builtin_macros();
        // parse_options rearranges the array, so it works on a copy and the caller's argv keeps
        // its order.
        std::vector<char *> words(argv, argv + argc);
        int files = parse_options(argc, words.data()) - 1;
        if (files > 2) {
            pp_error_flag = 1;
            throw PpAbort{};
        }
        const char *in_name = files >= 1 ? words[1] : "-";
        const char *out_name = files >= 2 ? words[2] : "-";
        if (std::strcmp(out_name, "-") != 0) {
            out_stream = output_open(out_name, "w");
            if (!out_stream) {
                int err = errno;
                out_stream = nullptr;
                // opt_E is lifted around the message, so that the quiet option does not apply to a
                // failure that ends the run. The error code is saved first because building the
                // text may change errno.
                bool e = opt_E;
                opt_E = false;
                std::string text = std::string(out_name) + ": " + std::strerror(err) + "\n";
                pp_error("can't open output file %s", text.c_str());
                opt_E = e;
                pp_error_flag = 1;
                throw PpAbort{};
            }
        }
        std::string main_name;
        if (std::strcmp(in_name, "-") != 0) {
            input = std::fopen(in_name, "r");
            if (!input) {
                int err = errno;
                bool e = opt_E;
                opt_E = false;
                std::string text = std::string(in_name) + ": " + std::strerror(err) + "\n";
                pp_error("can't open input file %s", text.c_str());
                opt_E = e;
                pp_error_flag = 1;
                throw PpAbort{};
            }
            struct stat st;
            // Opening a directory for reading can succeed on Linux and fail only at the first
            // read, so it is turned away here with a clear message.
            if (fstat(fileno(input), &st) == 0 && S_ISDIR(st.st_mode)) {
                bool e = opt_E;
                opt_E = false;
                std::string text = std::string(in_name) + ": " + std::strerror(EISDIR) + "\n";
                pp_error("can't open input file %s", text.c_str());
                opt_E = e;
                pp_error_flag = 1;
                throw PpAbort{};
            }
            main_name = in_name;
            if (pp_gnuc) {
                PpSymbol *s = pp_define_symbol("__BASE_FILE__", false, false);
                s->params = -1;
                s->has_text = true;
                s->text = "\"" + main_name + "\"";
                pp_symbol_text_changed(s, nullptr);
            }
        } else {
            input = stdin;
        }
        // Added after the -I folders, so the current directory is searched after them.
        pp_include_dirs.push_back("");
        pp_keep_comments = opt_C;
        FILE *entered = input;
        input = nullptr;           // the main level owns the stream now
        enter_file(entered, main_name);
        process_input();
        if (pp_if_depth > 0) {
            pp_error_num("inside #if, #ifdef or #ifndef block at end of input, depth = %d", pp_if_depth);
            // Lists the blocks still open, innermost first, with the place where each one starts.
            for (int k = pp_if_depth; k >= 1; --k)
                msg_printf("-> %d. block starts at %s(%u)\n", k, if_starts[k].file.c_str(), if_starts[k].line);
        }
        // Errors that did not stop the run still make it fail in the end.
        if (pp_error_count > 0)
            pp_error_flag = 1;
    } catch (PpAbort &) {
        cleanup_run(input);
        return pp_error_flag;
    } catch (std::bad_alloc &) {
        pp_error_flag = -1;
        cleanup_run(input);
        return -1;
    } catch (...) {
        // Other exceptions are passed on to the caller, but only after files and memory have been
        // released.
        cleanup_run(input);
        throw;
    }
    cleanup_run(input);
    return pp_error_flag;
}
