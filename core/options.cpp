// Option sources of a run: the tool's environment variable, the argument
// vector with its command files, "@" list files and the name-list files.
#include "core/options.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "core/engine.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/source.h"
#include "core/strlist.h"
#include "core/utils.h"
#include "core/bridge.h"

StringNode *option_list = nullptr;
StringNode *file_argument_list = nullptr;
StringNode *list_file_scratch = nullptr;

static const char *const CMDFILE_MISSING = "error option '$': no command file specified\n";
static const char *const CMDFILE_OPEN = "error option '$': can't open command file %s\n";

// Records and handles one option word (without its "-"); words beyond the
// limit are refused so that no later fixed-size use can be overrun.
static void take_option(const char *word)
{
    size_t length = strlen(word);
    if (length > OPT_WORD_MAX) {
        msg_option_error("'-%.40s...': option word longer than %u characters, ignored", word,
                         static_cast<unsigned>(OPT_WORD_MAX));
        return;
    }
    strlist_append_unique(word, &option_list);
    engine_handle_option(word);
}

static void read_command_file_word(const char *name)
{
    opt_read_command_file(name, opt_read_command_file_option, CMDFILE_MISSING, CMDFILE_OPEN);
}

void opt_process_arguments(int argc, char **argv)
{
    if (!argv)
        return;
    for (int i = 1; i < argc; ++i) {
        char *word = argv[i];
        if (!word)
            continue;
        switch (word[0]) {
        case '-':
            take_option(word + 1);
            word[0] = '\0';
            break;
        case '$':
        case '=':
            read_command_file_word(word + 1);
            word[0] = '\0';
            break;
        case '@':
        case '\0':
            break;
        default:
            strlist_append_unique(word, &file_argument_list);
            break;
        }
    }
}

void opt_read_environment(const char *name, const char *separators,
                          void (*callback)(const char *word), bool warn)
{
    if (!name)
        return;
    std::string upper = name;
    for (char &c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    const char *value = getenv(upper.c_str());
    if (!value && upper != name)
        value = getenv(name);
    if (!value) {
        if (warn)
            msg_alert("warning: environment variable '%s' not found\n", upper.c_str());
        return;
    }
    // Directory lists are split at ":" as well as at ";" on this platform.
    if (!separators)
        separators = " ,;:";
    const char *p = value;
    while (*p) {
        while (*p == ' ')
            ++p;
        if (!*p)
            break;
        std::string word;
        while (*p && !strchr(separators, *p))
            word += *p++;
        if (*p)
            ++p;
        str_trim_collapse(word);
        if (!word.empty() && callback)
            callback(word.c_str());
    }
}

void opt_take_environment_word(const char *word)
{
    if (!word)
        return;
    if (word[0] == '-')
        take_option(word + 1);
    else if (word[0] == '$')
        read_command_file_word(word + 1);
}

// Opens a named input for reading: the exact name first, then a match that
// ignores letter case. Only regular files are read (a directory, device or
// pipe could never end). Null on failure, with the text of the failure.
static FILE *open_text_file(const char *name, std::string &failure)
{
    std::string path = name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        int error = errno;
        if (!path_find_existing(path)) {
            errno = 0;
            probe_file(name, false);
            failure = strerror(errno ? errno : error);
            return nullptr;
        }
        if (stat(path.c_str(), &st) != 0) {
            failure = strerror(errno);
            return nullptr;
        }
    }
    if (S_ISDIR(st.st_mode)) {
        failure = strerror(EISDIR);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        failure = "not a regular file";
        return nullptr;
    }
    FILE *stream = fopen(path.c_str(), "r");
    if (!stream) {
        int error = errno;
        errno = 0;
        probe_file(path.c_str(), false);
        failure = strerror(errno ? errno : error);
    }
    return stream;
}

// Reports a failed open: the caller's message and the failure on one line.
static void report_open_failure(const char *message, const char *name, const std::string &failure)
{
    if (message)
        msg_printf(message, name);
    msg_printf("%s\n", failure.c_str());
}

// Opens the file named by an option; a missing name (null or empty) and a
// failed open are reported with the caller's messages and give null.
static FILE *open_named_file(const char *name, const char *missing_message, const char *open_message)
{
    if (!name || !name[0]) {
        if (missing_message)
            msg_printf("%s", missing_message);
        return nullptr;
    }
    std::string failure;
    FILE *stream = open_text_file(name, failure);
    if (!stream)
        report_open_failure(open_message, name, failure);
    return stream;
}

bool opt_read_command_file(const char *name, void (*callback)(FILE *stream),
                           const char *missing_message, const char *open_message)
{
    // Without a callback there is nothing to read with: taken as a missing name.
    FILE *stream = open_named_file(callback ? name : nullptr, missing_message, open_message);
    if (!stream)
        return false;
    try {
        while (!feof(stream) && !ferror(stream))
            callback(stream);
    } catch (...) {
        fclose(stream);
        throw;
    }
    fclose(stream);
    return true;
}

void opt_read_command_file_option(FILE *stream)
{
    // 1. Skip to the next "-"; "#" comments count only while nothing but
    // blanks, tabs and whole comments stand before them in this call.
    bool only_blanks = true;
    int c;
    for (;;) {
        c = getc(stream);
        if (c == EOF)
            return;
        if (c == '-')
            break;
        if (c == ' ' || c == '\t')
            continue;
        if (c == '#' && only_blanks) {
            while ((c = getc(stream)) != EOF && c != '\n' && c != '\r') {
            }
            if (c == '\r') {
                int next = getc(stream);
                if (next != '\n' && next != EOF)
                    ungetc(next, stream);
            }
            if (c == EOF)
                return;
            continue;
        }
        only_blanks = false;
    }
    // 2. The option word.
    std::string word;
    bool quoted = false;
    bool too_long = false;
    while ((c = getc(stream)) != EOF) {
        if (c == '\n' || c == '\r')
            break;
        if (!quoted && (c == ' ' || c == '\t' || c == '\f'))
            break;
        if (c == '"')
            quoted = !quoted;
        if (word.size() < OPT_WORD_MAX)
            word += static_cast<char>(c);
        else
            too_long = true;
    }
    if (too_long) {
        msg_option_error("'-%.40s...': option word longer than %u characters, ignored",
                         word.c_str(), static_cast<unsigned>(OPT_WORD_MAX));
        return;
    }
    // 3. Trimmed, collapsed and handled. A NUL byte (binary text) ends the word.
    word.resize(strlen(word.c_str()));
    str_trim_collapse(word);
    if (!word.empty())
        take_option(word.c_str());
}

bool opt_read_file_list(const char *name, const char *missing_message, const char *open_message)
{
    FILE *stream = open_named_file(name, missing_message, open_message);
    if (!stream)
        return false;
    strlist_free(&list_file_scratch);
    try {
        std::string word;
        bool too_long = false;
        auto finish_word = [&](bool line_end) {
            (void)line_end;
            if (too_long)
                msg_printf("error option '@': file name longer than %u characters in listfile "
                           "%s, ignored\n",
                           static_cast<unsigned>(OPT_WORD_MAX), name);
            else if (!word.empty()) {
                strlist_append_unique(word.c_str(), &list_file_scratch);
                strlist_append_unique(word.c_str(), &file_argument_list);
            }
            word.clear();
            too_long = false;
        };
        int c;
        while ((c = getc(stream)) != EOF) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                finish_word(c == '\n');
                continue;
            }
            if (c == '#' && word.empty() && !too_long) {
                while ((c = getc(stream)) != EOF && c != '\n' && c != '\r') {
                }
                if (c == EOF)
                    break;
                continue;
            }
            if (word.size() < OPT_WORD_MAX)
                word += static_cast<char>(c);
            else
                too_long = true;
        }
        finish_word(true);
    } catch (...) {
        fclose(stream);
        throw;
    }
    fclose(stream);
    for (StringNode *node = list_file_scratch; node; node = node->next) {
        src_scan_file_argument(node->text);
        if (run_stop_requested)
            break;
    }
    strlist_free(&list_file_scratch);
    return true;
}

// One line of a name-list file into the list: leading blanks removed, empty
// lines and "#" lines skipped, the line end cut, trailing blanks kept.
void opt_add_list_line(FILE *stream, StringNode **list, char option)
{
    std::string line;
    bool too_long = false;
    int c;
    bool any = false;
    while ((c = getc(stream)) != EOF) {
        any = true;
        if (line.size() < OPT_WORD_MAX)
            line += static_cast<char>(c);
        else
            too_long = true;
        if (c == '\n')
            break;
    }
    if (!any)
        return;
    if (too_long) {
        msg_option_error("'-%c': line longer than %u characters in listfile, ignored", option,
                         static_cast<unsigned>(OPT_WORD_MAX));
        return;
    }
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos)
        return;
    line.erase(0, start);
    if (line[0] == '#' || line[0] == '\n' || line[0] == '\r')
        return;
    str_cut_line_end(line);
    if (line.empty())
        return;
    strlist_append_unique(line.c_str(), list);
}

void opt_add_search_type_line(FILE *stream)
{
    opt_add_list_line(stream, &search_type_names, 'S');
}

void opt_add_dump_file_line(FILE *stream)
{
    opt_add_list_line(stream, &dump_file_names, 'Q');
}

void opt_add_undef_name_line(FILE *stream)
{
    opt_add_list_line(stream, &undef_names, 'U');
}

void opt_add_offset_name_line(FILE *stream)
{
    opt_add_list_line(stream, &offset_type_names, 'O');
}

void opt_write_command_line()
{
    FILE *stream = list_stream;
    if (!stream)
        return;
    list_write_boxed_title(stream, "COMMAND LINE (option -cmdline)", -1, 1, 2);
    for (StringNode *node = option_list; node; node = node->next)
        checked_fprintf(stream, "-%s\n", node->text);
    for (StringNode *node = file_argument_list; node; node = node->next)
        checked_fprintf(stream, "%s\n", node->text);
    checked_fputs("\n", stream);
}

void options_reset_state()
{
    option_list = nullptr;
    file_argument_list = nullptr;
    list_file_scratch = nullptr;
}

void options_free_state()
{
    strlist_free(&list_file_scratch);
    strlist_free(&option_list);
    strlist_free(&file_argument_list);
}
