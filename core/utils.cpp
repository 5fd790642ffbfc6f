// Common utilities shared by the core and the engines.
#include "core/utils.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/dbf.h"
#include "core/messages.h"
#include "core/poll.h"
#include "core/bridge.h"

// Gathers helpers that callers use independently: hashing, file sizes and time keys, interval
// timing, path splitting, blank trimming and option help. Timing works by differences: elapsed_ms
// returns the time since its previous call, and TIME_NOT_STARTED in time_misc, set by
// utils_reset_state, makes the next call start a new run. The trims and path_split rewrite the
// caller's buffer. Both help printers go through print_help_row and keep msg_tabbed_output set
// while they print.
uint32_t time_preprocessing = 0;
uint32_t time_analysis = 0;
uint32_t time_output = 0;
uint32_t time_database_read = 0;
uint32_t time_database_write = 0;
uint32_t time_misc = TIME_NOT_STARTED;
uint64_t (*elapsed_clock_hook)() = nullptr;
void (*help_page_hook)(unsigned lines) = nullptr;

char *saved_tz = nullptr;
bool tz_gmt_in_force = false;

// Time of the last elapsed_ms call, in milliseconds of the run's clock.
static uint64_t run_clock_base = 0;

unsigned hash_name(const char *text)
{
    // Names are hashed by the thousand between tokens: the clock is read at
    // every 16th.
    static unsigned hashed;
    if ((++hashed & 15) == 0)
        poll_gui_events();
    if (!text)
        return 0;
    uint32_t h = 0;
    // Read as unsigned char so that bytes above 127 add a positive value whether or not plain char
    // is signed.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        h = (h << 4) + *p;
        // The top four bits fold into bits 4..7 and are cleared (no branch:
        // with none set, both steps change nothing).
        uint32_t g = h & 0xF0000000u;
        h ^= g >> 24;
        h ^= g;
    }
    // For "ab" the loop gives 97, then 97 * 16 + 98 = 1650, and 1650 % 1021 is bucket 629.
    return h % HASH_BUCKETS;
}

unsigned long stat_file_size(const char *name)
{
    struct stat st;
    if (!name || stat(name, &st) != 0)
        return 0;
    return static_cast<unsigned long>(st.st_size);
}

unsigned long open_file_size(FILE *stream)
{
    // fstat sees what has reached the file; output still waiting in the stream's buffer is not
    // counted.
    struct stat st;
    if (!stream || fstat(fileno(stream), &st) != 0)
        return 0;
    return static_cast<unsigned long>(st.st_size);
}

unsigned long stream_length(FILE *stream)
{
    if (!stream)
        return 0;
    long pos = ftell(stream);
    // A stream that cannot seek, such as a pipe, fails here and gives 0.
    if (pos < 0 || fseek(stream, 0, SEEK_END) != 0)
        return 0;
    long end = ftell(stream);
    // The position is put back before the result is checked, so a failed ftell does not leave the
    // stream at its end.
    fseek(stream, pos, SEEK_SET);
    return end < 0 ? 0 : static_cast<unsigned long>(end);
}

uint32_t stat_file_time(const char *name)
{
    struct stat st;
    if (!name || stat(name, &st) != 0)
        return 0;
    // File times are kept in GMT whatever the user's zone.
    struct tm tm_buf;
    time_t t = st.st_mtime;
    if (!gmtime_r(&t, &tm_buf))
        return 0;
    // tm_yday counts from 0, so 1 January is passed as 0; tm_year counts from 1900, so the full
    // year is rebuilt here.
    return make_time_key(static_cast<uint32_t>(tm_buf.tm_sec), static_cast<uint32_t>(tm_buf.tm_min),
                         static_cast<uint32_t>(tm_buf.tm_hour), static_cast<uint32_t>(tm_buf.tm_yday),
                         static_cast<uint32_t>(1900 + tm_buf.tm_year));
}

static uint64_t clock_now_ms()
{
    if (elapsed_clock_hook)
        return elapsed_clock_hook();
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t elapsed_ms()
{
    // The base is set just before the second clock reading below, so the first call of a run
    // returns about 0. The totals must be cleared here, before the caller adds its first interval.
    if (time_misc == TIME_NOT_STARTED) {
        run_clock_base = clock_now_ms();
        time_preprocessing = time_analysis = time_output = 0;
        time_database_read = time_database_write = time_misc = 0;
    }
    uint64_t now = clock_now_ms();
    // A clock that steps back, as a hook may, gives 0 instead of a huge unsigned difference.
    uint64_t elapsed = now >= run_clock_base ? now - run_clock_base : 0;
    run_clock_base = now;
    return static_cast<uint32_t>(elapsed);
}

void print_run_time(FILE *stream, const char *label, uint32_t ms)
{
    msg_tabbed_output = 1;
    // 83456 ms prints as 1:23.456: one whole minute, 23456 ms left over, of which 23 are seconds
    // and 456 the rest.
    msg_printf_to(stream, "\ntime for %-20s\t%3ld:%02ld.%03ld", label ? label : "",
                  static_cast<long>(ms / 60000), static_cast<long>((ms % 60000) / 1000),
                  static_cast<long>(ms % 1000));
    msg_tabbed_output = 0;
}

void tz_free_saved()
{
    free(saved_tz);
    saved_tz = nullptr;
}

void tz_force_gmt(bool save)
{
    if (save) {
        // An earlier copy is released first, so saving twice does not leak. With TZ unset,
        // saved_tz stays null.
        tz_free_saved();
        const char *tz = getenv("TZ");
        if (tz)
            saved_tz = strdup(tz);
    }
    tz_gmt_in_force = true;
}

void tz_restore()
{
    // Clears the mark alone; saved_tz stays allocated until tz_free_saved.
    tz_gmt_in_force = false;
}

static void copy_part(char *out, const char *from, size_t length)
{
    if (!out)
        return;
    // A longer part is cut to 255 characters without notice, leaving room for the terminator.
    if (length > PATH_PART_SIZE - 1)
        length = PATH_PART_SIZE - 1;
    memcpy(out, from, length);
    out[length] = '\0';
}

void path_split(char *path, char *drive, char *directory, char *name, char *extension)
{
    if (!path)
        return;
    char *rest = path;
    if (path[0] && path[1] == ':') {
        copy_part(drive, path, 2);
        rest = path + 2;
    } else {
        copy_part(drive, "", 0);
    }
    // Tested after the drive is taken off and before the loop rewrites separators, because the
    // loop would otherwise destroy the leading pair it looks for.
    bool unc = rest[0] == '\\' && rest[1] == '\\';
    char *name_start = rest;
    char *last_dot = nullptr;
    for (char *p = rest; *p; ++p) {
        if (*p == '/' || *p == '\\') {
            *p = unc ? '\\' : '/';
            name_start = p + 1;
        } else if (*p == '.') {
            last_dot = p;
        }
    }
    copy_part(directory, rest, static_cast<size_t>(name_start - rest));
    // A dot inside a directory name does not start an extension. "C:\src\a.tar.gz" gives "C:",
    // "/src/", "a.tar" and ".gz"; ".profile" gives an empty name and the extension ".profile".
    if (last_dot && last_dot >= name_start) {
        copy_part(name, name_start, static_cast<size_t>(last_dot - name_start));
        copy_part(extension, last_dot, strlen(last_dot));
    } else {
        copy_part(name, name_start, strlen(name_start));
        copy_part(extension, "", 0);
    }
}

void gcpp_split_path(char *path, char *drive, char *directory, char *name, char *extension)
{
    path_split(path, drive, directory, name, extension);
}

char *str_trim_left(char *text)
{
    if (!text)
        return nullptr;
    size_t skip = 0;
    while (text[skip] == ' ')
        ++skip;
    // The ranges overlap, hence memmove; the extra byte moves the terminator too.
    if (skip)
        memmove(text, text + skip, strlen(text + skip) + 1);
    return text;
}

char *str_trim_right(char *text)
{
    if (!text)
        return nullptr;
    size_t n = strlen(text);
    while (n && text[n - 1] == ' ')
        text[--n] = '\0';
    return text;
}

char *str_trim_collapse(char *text)
{
    if (!text)
        return nullptr;
    char *out = text;
    bool pending_blank = false;
    for (const char *p = text; *p; ++p) {
        if (*p == ' ') {
            // A blank is only noted here and written before the next other character. Leading
            // blanks are never noted and trailing ones never written, so "  a  b " becomes "a b".
            // The write position cannot overtake the read position, which makes working in place
            // possible.
            pending_blank = out != text;
            continue;
        }
        if (pending_blank)
            *out++ = ' ';
        pending_blank = false;
        *out++ = *p;
    }
    *out = '\0';
    return text;
}

void str_trim_collapse(std::string &text)
{
    // Most texts (declarations gathered token by token) are already in
    // shape, but for the one blank a word leaves after it: nothing to move.
    if (text.empty())
        return;
    if (text.front() != ' ' && text.find("  ") == std::string::npos) {
        // Without a double blank in the text there is at most one at the end, so a single removal
        // is enough.
        if (text.back() == ' ')
            text.pop_back();
        return;
    }
    // In place: the text only loses characters.
    size_t out = 0;
    bool pending_blank = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ') {
            pending_blank = out != 0;
            continue;
        }
        if (pending_blank)
            text[out++] = ' ';
        pending_blank = false;
        text[out++] = c;
    }
    text.resize(out);
}

void str_cut_line_end(std::string &line)
{
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    // Tested on its own, so a "\r" is also cut from a last line that has no "\n".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

char *str_strip_blanks(char *text)
{
    if (!text)
        return nullptr;
    char *out = text;
    for (const char *p = text; *p; ++p)
        if (*p != ' ')
            *out++ = *p;
    *out = '\0';
    return text;
}

// One row: the syntax text and a tab, the description, a newline.
static void print_help_row(const HelpEntry &row, unsigned &lines)
{
    if (row.syntax)
        msg_printf("%s\t", row.syntax);
    std::string text;
    // The first conversion in the description must fit the argument chosen here: a string for
    // text_arg, an unsigned long for arg1.
    if (row.text_arg)
        text = str_format(row.description, row.text_arg, row.arg2);
    else
        text = str_format(row.description, row.arg1, row.arg2);
    // Passed through "%s" so that a percent sign in the finished text is not taken for a
    // conversion.
    msg_printf("%s\n", text.c_str());
    ++lines;
    if (help_page_hook)
        help_page_hook(lines);
}

void opt_print_help_entries(const HelpEntry *table, unsigned lines)
{
    if (!table)
        return;
    msg_tabbed_output = 1;
    for (const HelpEntry *row = table; row->description; ++row)
        print_help_row(*row, lines);
    msg_tabbed_output = 0;
}

void opt_print_help_groups(const HelpEntry *table, const HelpGroup *groups, unsigned lines)
{
    if (!table || !groups)
        return;
    msg_tabbed_output = 1;
    // Width of the longest syntax text; headings are indented one blank further, which puts them
    // beyond the syntax column.
    size_t longest = 0;
    for (const HelpEntry *row = table; row->description; ++row)
        if (row->syntax && strlen(row->syntax) > longest)
            longest = strlen(row->syntax);
    for (const HelpGroup *group = groups; group->group != 0; ++group) {
        if (group->name) {
            msg_printf("\n%s---- %s OPTIONS ----\n", std::string(longest + 1, ' ').c_str(),
                       group->name);
            // The heading takes two lines, the blank one and its own.
            lines += 2;
        }
        // Cleared for each group so that a continuation row at the top of the table is not
        // printed. For rows of groups 1, -1, 2, -1, -1, group 2 prints the last three, as each
        // printed continuation row carries the next.
        bool previous_printed = false;
        for (const HelpEntry *row = table; row->description; ++row) {
            bool print = row->group == group->group || (row->group == -1 && previous_printed);
            if (print)
                print_help_row(*row, lines);
            previous_printed = print;
        }
    }
    msg_tabbed_output = 0;
}

void utils_reset_state()
{
    time_preprocessing = time_analysis = time_output = 0;
    time_database_read = time_database_write = 0;
    // run_clock_base needs no reset, because this mark makes elapsed_ms set it again.
    time_misc = TIME_NOT_STARTED;
}

void utils_free_state()
{
    tz_free_saved();
}

std::string str_escape_quotes(const char *text)
{
    std::string out;
    for (const char *p = text ? text : ""; *p; ++p) {
        // Both characters need the prefix: with quotes alone escaped, a backslash already in the
        // text would join with the character after it.
        if (*p == '"' || *p == '\\')
            out += '\\';
        out += *p;
    }
    return out;
}
