// Message output of every engine: the message window (through the bridge),
// the "-L" log file, positional warnings and errors, checked writes of
// output files, and the fatal ends (out of memory, disk full).
#include "core/messages.h"
#include "core/outputs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>

#include "core/poll.h"
#include "core/bridge.h"

FILE *log_file = nullptr;
MessagePositionSource msg_position_source = nullptr;
bool log_screen_too = false;
// Set while the disk-full report is shown, so that a failing log write within it does not start a
// second report.
bool disk_full_busy = false;
unsigned warning_mask = 63;
std::string msg_buffer;

// Formats into the stack buffer first and formats again only when the text does not fit: 511
// characters fit, 512 need the second pass. A format error gives an empty string.
std::string str_vformat(const char *format, va_list args)
{
    va_list copy;
    // The first pass uses up its argument list, so it works on a copy and leaves args for the
    // second.
    va_copy(copy, args);
    char small[512];
    int n = vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n), '\0');
    vsnprintf(out.data(), out.size() + 1, format, args);
    return out;
}

std::string str_format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string s = str_vformat(format, args);
    va_end(args);
    return s;
}

// Raised by msg_alert, printf_text and msg_printf_to, but not by msg_progress or msg_log. One
// warning raises it two or three times, as it is printed in pieces.
uint64_t run_additions = 0;

// A write error ends the run, except on an output the run goes on without:
// that one is named when it is closed.
static void check_stream(FILE *stream)
{
    // ferror stays set until it is cleared, so an earlier failed write on the stream is noticed
    // here too.
    if (stream && ferror(stream) && !output_error_deferred(stream))
        fatal_disk_full();
}

void msg_show(const char *text)
{
    GuiAddMessage(text);
    if (!run_abort_requested)
        pump_gui_events();
}

static void log_text(const char *text)
{
    if (!log_file)
        return;
    fputs(text, log_file);
    check_stream(log_file);
}

// Screen always, log file when open.
static void show_and_log(const char *format, va_list args)
{
    msg_buffer = str_vformat(format, args);
    // The local copy keeps the text for the log even if something run from msg_show prints and
    // replaces msg_buffer.
    std::string text = msg_buffer;
    msg_show(text.c_str());
    log_text(text.c_str());
}

void msg_alert(const char *format, ...)
{
    run_additions++;
    va_list args;
    va_start(args, format);
    show_and_log(format, args);
    va_end(args);
}

void msg_progress(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    show_and_log(format, args);
    va_end(args);
}

// The routing of the ordinary printer, for an already formatted text.
static void printf_text(const char *text)
{
    run_additions++;
    // An open log takes the text off the screen unless log_screen_too is set; msg_alert and
    // msg_progress show theirs in both cases.
    if (!log_file || log_screen_too) {
        msg_buffer = text;
        msg_show(text);
    }
    log_text(text);
}

void msg_printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = str_vformat(format, args);
    va_end(args);
    printf_text(text.c_str());
}

// Writes to the window and the given stream, not to the log. A null stream leaves only the window.
void msg_printf_to(FILE *stream, const char *format, ...)
{
    run_additions++;
    va_list args;
    va_start(args, format);
    msg_buffer = str_vformat(format, args);
    va_end(args);
    std::string text = msg_buffer;
    msg_show(text.c_str());
    if (stream)
        checked_fputs(text.c_str(), stream);
}

void msg_log(const char *format, ...)
{
    if (!log_file)
        return;
    va_list args;
    va_start(args, format);
    std::string text = str_vformat(format, args);
    va_end(args);
    log_text(text.c_str());
}

// Returns the length of the formatted text, whichever way it was routed and even if the stream is
// null.
int msg_stream_vprintf(FILE *stream, const char *format, va_list args)
{
    poll_gui_events();
    msg_buffer = str_vformat(format, args);
    std::string text = msg_buffer;
    // The text is already formatted, so it goes through "%s"; a percent sign in it would otherwise
    // be read as a conversion.
    if (stream == stderr)
        msg_alert("%s", text.c_str());
    else if (stream == stdout)
        msg_printf("%s", text.c_str());
    else
        checked_fputs(text.c_str(), stream);
    return static_cast<int>(text.size());
}

int msg_stream_printf(FILE *stream, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = msg_stream_vprintf(stream, format, args);
    va_end(args);
    return n;
}

static void positional(const char *kind, const char *format, va_list args)
{
    std::string dir, name;
    unsigned line = 0;
    if (msg_position_source)
        msg_position_source(dir, name, line);
    // Directory and name are joined with nothing between them, so dir must bring its own
    // separator: "src/", "a.c" and 12 give "src/a.c(12): warning: ".
    std::string prefix = dir + name + "(" + std::to_string(line) + "): " + kind + ": ";
    printf_text(prefix.c_str());
    std::string text = str_vformat(format, args);
    printf_text(text.c_str());
    // Ends the line only where the message did not, so callers may pass text with or without a
    // newline.
    if (text.empty() || text.back() != '\n')
        printf_text("\n");
}

void msg_warning(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    positional("warning", format, args);
    va_end(args);
}

void msg_error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    positional("error", format, args);
    va_end(args);
}

void msg_option_error(const char *format, ...)
{
    printf_text("error option ");
    va_list args;
    va_start(args, format);
    std::string text = str_vformat(format, args);
    va_end(args);
    printf_text(text.c_str());
    if (text.empty() || text.back() != '\n')
        printf_text("\n");
}

int checked_fprintf(FILE *stream, const char *format, ...)
{
    if (!stream || !format)
        return 0;
    va_list args;
    va_start(args, format);
    int n = vfprintf(stream, format, args);
    va_end(args);
    check_stream(stream);
    // A negative result can get this far when the stream's error is deferred; callers then see 0.
    return n < 0 ? 0 : n;
}

// Returns the full length even when a deferred error cut the write short.
int checked_fputs(const char *text, FILE *stream)
{
    if (!stream || !text)
        return 0;
    size_t len = strlen(text);
    fwrite(text, 1, len, stream);
    check_stream(stream);
    return static_cast<int>(len);
}

// Returns the number of whole items written, not bytes.
size_t checked_fwrite(const void *buffer, size_t size, size_t count, FILE *stream)
{
    if (!stream || !buffer)
        return 0;
    size_t n = fwrite(buffer, size, count, stream);
    check_stream(stream);
    return n;
}

void fatal_disk_full()
{
    // The report goes to the log as well, and a failing log leads back here. That inner call skips
    // the report and goes straight to the abort point.
    if (!disk_full_busy) {
        disk_full_busy = true;
        GuiMessageBox("Disk full or disk writing error!", "Fatal Error", GUI_BOX_FATAL);
        try {
            msg_alert("\ndisk full or disk writing error - execution stopped\n");
        } catch (...) {
            // If the alert throws, the flag must be cleared on the way out, or the next disk error
            // would end the run without a report.
            disk_full_busy = false;
            throw;
        }
        disk_full_busy = false;
    }
    jump_run_abort_point();
}

void fatal_out_of_memory()
{
    msg_alert("\n\nfatal error: out of memory\n");
    GuiMessageBox("Out of memory!", "Fatal Error", GUI_BOX_FATAL);
    jump_run_abort_point();
}

// A size of 0 is raised to 1, so a null result can only mean failure. The block is released with
// free.
void *mem_calloc(size_t size)
{
    void *p = calloc(1, size ? size : 1);
    if (!p)
        fatal_out_of_memory();
    return p;
}

void *mem_alloc(size_t size)
{
    void *p = malloc(size ? size : 1);
    if (!p)
        fatal_out_of_memory();
    return p;
}

// The text must not be null; the caller owns the copy and releases it with free.
char *mem_strdup(const char *text)
{
    size_t len = strlen(text);
    char *p = static_cast<char *>(mem_alloc(len + 1));
    memcpy(p, text, len + 1);
    return p;
}

// True means the name may be used, false that the caller should take the default. Backslashes in
// the caller's string become slashes in either case.
bool confirm_output_file(std::string &name, const char *default_name)
{
    for (char &c : name)
        if (c == '\\')
            c = '/';
    size_t slash = name.rfind('/');
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    struct stat st;
    // A name that stat cannot reach counts as new and is accepted without a question.
    if (stat(name.c_str(), &st) != 0)
        return true;
    // The default name is overwritten without asking. Only the last part is compared, ignoring
    // case, so "out/LIST.TXT" matches "list.txt".
    if (strcasecmp(file.c_str(), default_name) == 0)
        return true;
    if (!S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            msg_alert("output file %s is a directory name, using default output file\n", name.c_str());
        else
            msg_alert("output file %s %s, using default output file\n", name.c_str(),
                      S_ISFIFO(st.st_mode) ? "is a pipe" : S_ISSOCK(st.st_mode) ? "is a socket" : "is a device");
        return false;
    }
    msg_alert("output file %s exists - overwrite? [Y/N] ", name.c_str());
    int answer = GuiMessageBox("Output file exists - overwrite?", "Warning", GUI_BOX_YESNO);
    // Any answer other than yes counts as no, so the existing file is kept.
    char c = answer == GUI_ANSWER_YES ? 'Y' : 'N';
    msg_alert("%c", c);
    if (c == 'N')
        msg_alert("\nusing default output file %s", default_name);
    msg_alert("\n\n");
    return c == 'Y';
}
