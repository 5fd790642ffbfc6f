// The option words both engines read alike.
#include "core/option_words.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "core/engine.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/outputs.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/poll.h"
#include "core/preprocessor.h"
#include "core/settings.h"
#include "core/source.h"
#include "core/strlist.h"
#include "core/utils.h"
#include "core/bridge.h"

// Parses the option words that both engines share. opt_handle_shared_word tries the capital
// letters first and then the small ones, and its false return leaves the word to the calling
// engine. Words arrive without their leading "-", and rest is the text behind the first letter.
// Results go into run-wide state: the bit sets option_word_a, option_word_b and option_word_c,
// plus name strings and lists. Many tests are prefix matches, so a longer word must be tested
// before a shorter one that begins it. The log functions share log_file and log_file_name, which
// opt_log_word sets and opt_close_log uses.
bool opt_starts_with(const char *word, const char *prefix)
{
    return std::strncmp(word, prefix, std::strlen(prefix)) == 0;
}

void opt_set_bits(uint32_t &word, uint32_t on, uint32_t off)
{
    // Clearing comes before setting, so a bit present in both masks ends up on: binary 0110 with
    // on 0001 and off 0010 gives 0101.
    word = (word & ~off) | on;
}

void opt_set_owned_text(char *&text, const char *value)
{
    // The copy is made before the old text is freed, so value may point into text itself.
    char *copy = value ? mem_strdup(value) : nullptr;
    std::free(text);
    text = copy;
}

void opt_graph_word(const char *rest, uint32_t main_flag, uint32_t plus_flag, uint32_t star_flag,
                    std::string &name, const char *default_name)
{
    // The main flag is set whatever follows. "+" and "*" count only as the whole rest, so "+x" is
    // taken as a name, and with either sign alone the name keeps its earlier value.
    option_word_c |= main_flag;
    if (std::strcmp(rest, "+") == 0)
        option_word_c |= plus_flag;
    else if (star_flag && std::strcmp(rest, "*") == 0)
        option_word_c |= star_flag;
    else if (!rest[0])
        name = default_name;
    else
        name = rest;
}

void opt_database_base(const char *name, char *&base, const char *default_base)
{
    // Only a trailing slash or backslash marks a folder: with default base "db", "out/" gives
    // "out/db", while "out" is itself the base name.
    size_t length = std::strlen(name);
    if (length == 0)
        opt_set_owned_text(base, default_base);
    else if (name[length - 1] == '\\' || name[length - 1] == '/')
        opt_set_owned_text(base, (std::string(name) + default_base).c_str());
    else
        opt_set_owned_text(base, name);
}

bool opt_name_list_word(const char *label, const char *rest, void (*line_callback)(FILE *),
                        StringNode **list, const char *missing_name_message)
{
    if (rest[0] == '@') {
        std::string missing = str_format("error option '-%s': no listfile specified\n", label);
        // "%%s" comes out of this formatting as "%s", because the result serves as a format again
        // when the open fails and then takes the list file's name. The label must therefore hold
        // no percent sign.
        std::string failure = str_format("error option '-%s': can't open listfile %%s\n", label);
        return opt_read_command_file(rest + 1, line_callback, missing.c_str(), failure.c_str());
    }
    if (!rest[0]) {
        msg_option_error("%s", missing_name_message);
        return false;
    }
    strlist_append_unique(rest, list);
    return true;
}

// Kept beside log_file so that a failed write can be reported with the log's name at closing time.
std::string log_file_name;

bool opt_close_log()
{
    if (!log_file)
        return true;
    std::string name;
    // The swap leaves the shared name empty while the local one lives on for the report.
    name.swap(log_file_name);
    return output_close_reported(log_file, name.c_str());
}

void opt_log_word(const char *word, const char *log_name)
{
    // The first log wins: while one is open, further -L or -LL words change nothing.
    if (log_file)
        return;
    bool append = opt_starts_with(word, "LL");
    log_file = output_open(log_name, append ? "a" : "w");
    log_file_name = log_name;
    if (!log_file) {
        msg_option_error("'-L': cannot open logging file, write to screen");
        return;
    }
    // The "+" stands at index 1 in "L+" and at index 2 in "LL+". Without it, the same index hits
    // the terminating NUL, so the read stays inside the word.
    log_screen_too = word[append ? 2 : 1] == '+';
    msg_log("%s\n\n", banner_text);
    msg_progress("%s screen output to file '%s'\n", append ? "appending" : "writing", log_name);
}

void opt_depth_word(const char *rest, uint32_t &limit, uint32_t no_limit)
{
    if (rest[0] < '0' || rest[0] > '9')
        return;
    // strtoul sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a small number look huge.
    errno = 0;
    unsigned long n = std::strtoul(rest, nullptr, 10);
    if (errno == ERANGE)
        n = ULONG_MAX;
    // "5" gives 4, and both "0" and "1" give 0. The comparison is done in unsigned long, before
    // the cast, so a large number is capped and not cut to 32 bits. no_limit must be at least 1,
    // or no_limit - 1 wraps round.
    if (n < 1)
        limit = 0;
    else if (n < no_limit)
        limit = static_cast<uint32_t>(n - 1);
    else
        limit = no_limit - 1;
}

void opt_output_word(const char *rest, const char *default_name)
{
    if (!rest[0]) {
        msg_option_error("'-o': no filename given, write to default file");
        output_name = default_name;
        return;
    }
    // confirm_output_file may rewrite the name in place, so it works on a copy; if it refuses,
    // output_name stays as it was.
    std::string name = rest;
    if (confirm_output_file(name, default_name))
        output_name = name;
}

void opt_illegal_word(const char *word)
{
    // An empty word has its own message, since "%c" would put a NUL byte into the text.
    if (word[0])
        msg_alert("illegal option '%c' (use option -? for help)\n", word[0]);
    else
        msg_alert("illegal option '' (use option -? for help)\n");
    jump_run_abort_point();
}

namespace {

// Used only in the messages; the accepted range is spelled out again in warning_level_word, so
// both must change together.
constexpr unsigned WARNING_LEVEL_TOP = 6;

void warning_level_word(const char *rest)
{
    // Cleared first, so a missing or illegal level leaves every warning bit off.
    warning_mask = 0;
    char c = rest[0];
    if (c >= '0' && c <= '6') {
        // Level n sets the lowest n bits: 0 gives 0, 3 gives 7 and 6 gives 63. Only the first
        // character is read, so "35" counts as level 3.
        warning_mask = (1u << (c - '0')) - 1;
        return;
    }
    if (!c)
        msg_option_error("'-W': no warninglevel specified (level = 0...%u)", WARNING_LEVEL_TOP);
    else
        msg_option_error("'-W': illegal warninglevel (level = 0...%u)", WARNING_LEVEL_TOP);
}

void prepend_include_word(const char *word)
{
    src_prepend_include_dir(word);
}

void append_include_word(const char *word)
{
    src_append_include_dir(word);
}

// The capital and lower-case words; false when the word is not one of them.
bool shared_capital_word(const char *word, const char *rest, const SharedOptionDefaults &defaults)
{
    switch (word[0]) {
    case 'B':
        opt_set_type_sizes(rest);
        return true;
    case 'C':
        if (opt_starts_with(word, "CSSLST=")) {
            css_list_sheet = word + 7;
            path_to_slashes(css_list_sheet);
        } else if (opt_starts_with(word, "CSSSRC=")) {
            css_source_sheet = word + 7;
            path_to_slashes(css_source_sheet);
        } else if (std::strcmp(word, "C++") == 0) {
            option_word_a |= OPT_CPLUSPLUS;
        } else if (std::strcmp(word, "CPPWARN") == 0) {
            option_word_c |= OPT_CPPWARN;
        } else {
            return false;
        }
        return true;
    case 'D':
        // The list file form is tested first; after that, every word beginning with "DOT" is
        // refused here so that the engine can take it.
        if (rest[0] == '@')
            opt_read_command_file(rest + 1, opt_read_name_pair_line, "error option '-D': no listfile specified\n",
                                  "error option '-D': can't open listfile %s\n");
        else if (opt_starts_with(word, "DOT"))
            return false;
        else if (!rest[0])
            msg_option_error("'-D': no defines specified");
        else
            opt_add_name_pair(rest);
        return true;
    case 'F':
        // "FILESDIR" also begins with "FILES" and must come first. The two modes exclude each
        // other, so setting one clears the other and the last word given wins.
        if (opt_starts_with(word, "FILESDIR"))
            opt_set_bits(option_word_c, OPT_FILES_BY_DIR, OPT_FILES_BY_NAME);
        else if (opt_starts_with(word, "FILES"))
            opt_set_bits(option_word_c, OPT_FILES_BY_NAME, OPT_FILES_BY_DIR);
        else
            frames_set_ascii();
        return true;
    case 'H':
        if (opt_starts_with(word, "HTML")) {
            option_word_b |= OPT_HTML;
            // The longer names are split off before the rest is taken as a directory: "HTMLout"
            // sets html_dir to "out", and plain "HTML" empties it. All of these forms switch
            // OPT_HTML on.
            if (opt_starts_with(word, "HTMLHELP"))
                option_word_c |= OPT_HTMLHELP;
            else if (opt_starts_with(word, "HTMLPRE"))
                html_prefix = word + 7;
            else
                html_dir = word + 4;
        }
        return true;
    case 'J':
        extra_charset = rest;
        // The flag follows the text: a bare "J" empties the charset and switches the flag off
        // again.
        opt_set_bits(option_word_b, rest[0] ? OPT_EXTRA_CHARSET : 0, rest[0] ? 0 : OPT_EXTRA_CHARSET);
        return true;
    case 'K':
        option_word_a |= OPT_KEEP_PP_OUTPUT;
        return true;
    case 'N':
        if (opt_starts_with(word, "NOGNUCPP"))
            option_word_c &= ~OPT_GNU_CPP;
        else if (opt_starts_with(word, "NOUNSAFE"))
            option_word_b |= OPT_NOUNSAFE;
        else if (opt_starts_with(word, "NODIGRAPH"))
            option_word_b |= OPT_NODIGRAPH;
        else if (opt_starts_with(word, "NOREPLACE"))
            option_word_b |= OPT_NOREPLACE;
        else if (opt_starts_with(word, "NOCPPONCE"))
            option_word_c &= ~OPT_PRAGMA_ONCE;
        else if (opt_starts_with(word, "NOCPPCMT"))
            option_word_b &= ~OPT_CPP_COMMENTS;
        else if (std::strcmp(word, "NOREL") == 0)
            option_word_c |= OPT_NOREL;
        else
            return false;
        return true;
    case 'P':
        option_word_a |= OPT_PREPROCESS;
        // A named variable must exist or a warning appears, and its directories are prepended.
        // Bare "P" reads INCLUDE, appends its directories and stays silent when it is not set. The
        // null separators select the default set of opt_read_environment.
        if (rest[0])
            opt_read_environment(rest, nullptr, prepend_include_word, true);
        else
            opt_read_environment("INCLUDE", nullptr, append_include_word, false);
        return true;
    case 'R':
        if (opt_starts_with(word, "RTF")) {
            option_word_b |= OPT_RTF;
            rtf_name = word[3] ? word + 3 : defaults.rtf_name;
        } else if (std::strcmp(word, "RATIONAL") == 0) {
            option_word_b |= OPT_RATIONAL;
        } else {
            return false;
        }
        return true;
    case 'T':
        // Tested before the compiler type, which would otherwise receive "AGS". Without a name,
        // tags_name keeps its value.
        if (opt_starts_with(word, "TAGS")) {
            option_word_b |= OPT_TAGS;
            if (word[4])
                tags_name = word + 4;
        } else if (!rest[0]) {
            msg_option_error("'-T': no/unknown compiler type specified %s", "");
        } else {
            opt_set_compiler_type(rest);
        }
        return true;
    case 'U':
        opt_name_list_word("U", rest, opt_add_undef_name_line, &undef_names, "'-U': nothing to undefine specified");
        return true;
    case 'W':
        // Must precede the warning level, which would reject "D=" as an illegal level.
        if (opt_starts_with(word, "WD=")) {
            run_working_dir = word + 3;
            if (!run_working_dir.empty() && ChangeWorkingDirectory(run_working_dir.c_str()) != 0)
                msg_option_error("'-WD=': can't change to directory %s", run_working_dir.c_str());
        } else {
            warning_level_word(rest);
        }
        return true;
    case 'X':
    case 'Y':
        // Returning true after the notice keeps the engine from treating these words as its own or
        // as unknown.
        msg_printf("option -%c is no longer available\n", word[0]);
        return true;
    default:
        return false;
    }
}

bool shared_small_word(const char *word, const char *rest)
{
    switch (word[0]) {
    case 'c':
        if (std::strcmp(word, "cmdline") == 0)
            option_word_b |= OPT_CMDLINE;
        else if (std::strcmp(word, "charwarn") == 0)
            option_word_b |= OPT_CHARWARN;
        else
            return false;
        return true;
    case 'd':
        if (std::strcmp(word, "dirstat") != 0)
            return false;
        option_word_c |= OPT_DIRSTAT;
        return true;
    case 'e':
        option_word_b |= OPT_TEXT_TABLES;
        // Only the first character becomes the separator; a bare "e" keeps the current one.
        if (rest[0])
            table_separator = rest[0];
        return true;
    case 'f':
        if (opt_starts_with(word, "font"))
            opt_read_font_file(rest);
        else if (std::strcmp(word, "filetree") == 0)
            option_word_b |= OPT_FILETREE;
        else
            return false;
        return true;
    case 'i':
        if (std::strcmp(word, "inctrace") == 0)
            option_word_c |= OPT_INCTRACE;
        else if (std::strcmp(word, "ignoflow") == 0)
            option_word_c |= OPT_IGNOFLOW;
        else
            return false;
        return true;
    case 't':
        if (std::strcmp(word, "time") == 0)
            option_word_b |= OPT_TIME;
        else if (std::strcmp(word, "touch") == 0)
            option_word_b |= OPT_TOUCH;
        else if (std::strcmp(word, "tabwarn") == 0)
            option_word_c |= OPT_TABWARN;
        // Every word beginning with "t" is taken, even one that matched nothing above, so the
        // engine does not see it.
        return true;
    case 'v':
        if (!rest[0]) {
            msg_option_error("'-v': no path given");
            pp_output_path.clear();
        } else {
            struct stat st;
            // A path that cannot be found is reported and leaves the earlier pp_output_path in
            // place, whereas a bare "v" clears it.
            if (stat(rest, &st) == 0)
                pp_output_path = rest;
            else
                msg_option_error("'-v': illegal path %s", rest);
        }
        return true;
    case 'y':
        option_word_b |= OPT_FILE_XREF;
        return true;
    default:
        return false;
    }
}

}  // namespace

bool opt_handle_shared_word(const char *word, const SharedOptionDefaults &defaults)
{
    // For an empty word, rest stays on the terminating NUL and does not step past it.
    const char *rest = word[0] ? word + 1 : word;
    if (word[0] == '?' || word[0] == 'h') {
        if (word[0] == '?' && word[1] == '?')
            opt_print_help_sorted();
        else
            opt_print_help();
        jump_run_abort_point();
    }
    // The small words are tried only if the capital ones refuse. An empty word matches no case in
    // either switch and returns false.
    return shared_capital_word(word, rest, defaults) || shared_small_word(word, rest);
}
