// Option language of the structure-tree engine: the option words and named
// settings, the parser of one option word and the option help.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/frames.h"
#include "core/messages.h"
#include "core/option_words.h"
#include "core/options.h"
#include "core/poll.h"
#include "core/source.h"
#include "core/strlist.h"
#include "core/utils.h"
#include "stree/settings.h"

// Option words become run state here, held in these globals and in option_word_a, option_word_b
// and option_word_c. opt_reset_settings puts the defaults in place, engine_handle_option then
// changes them one word at a time, and opt_free_settings gives up the texts and name lists. A word
// goes to the shared handler first and to the structure tree's own switch next; one that neither
// accepts is passed to opt_illegal_word. Since the settings persist between calls, a later word
// can override an earlier one or be held back by it. Both help printers read one common table.
std::string start_type_name;
// Keeps NESTING_DEPTH_NO_LIMIT until a -d word gives a depth. The help row for -dn prints the same
// constant as the largest n.
uint32_t nesting_depth_limit = NESTING_DEPTH_NO_LIMIT;
bool offset_collect_recursive = false;
// All six limits start at -1, the mark of a limit that was not given. limit_option replaces the
// value and sets OPT_LIMITS along with it.
long limit_bytes_per_file = -1;
long limit_lines_per_file = -1;
long limit_types_per_file = -1;
long limit_comment_percent = -1;
long limit_loc_per_file = -1;
long limit_elements_per_type = -1;

// Repeats the initial values of the definitions above, so that a further run starts like the first
// one. A new setting needs its default in both places, or the second run inherits the value of the
// first.
void opt_reset_settings()
{
    option_word_a = OPTION_WORD_A_DEFAULT;
    option_word_b = OPTION_WORD_B_DEFAULT;
    option_word_c = OPTION_WORD_C_DEFAULT;
    output_name = ZEB_DEFAULT_OUTPUT_NAME;
    rtf_name = ZEB_DEFAULT_RTF_NAME;
    vcg_name = ZEB_DEFAULT_VCG_NAME;
    gml_name = ZEB_DEFAULT_GML_NAME;
    dot_name = ZEB_DEFAULT_DOT_NAME;
    davinci_name = ZEB_DEFAULT_DAVINCI_NAME;
    tags_name = ZEB_DEFAULT_TAGS_NAME;
    html_dir.clear();
    html_prefix = ZEB_DEFAULT_HTML_PREFIX;
    css_list_sheet.clear();
    css_source_sheet.clear();
    // The two database base names are owned C texts rather than std::string objects, so they are
    // set through opt_set_owned_text and not by plain assignment. Writing (-G) and reading (-g)
    // start from the same default but can be given different names.
    opt_set_owned_text(database_base, ZEB_DEFAULT_DATABASE_BASE);
    opt_set_owned_text(database_read_base, ZEB_DEFAULT_DATABASE_BASE);
    extra_charset.clear();
    pp_output_path.clear();
    start_type_name.clear();
    nesting_depth_limit = NESTING_DEPTH_NO_LIMIT;
    table_separator = '\t';
    offset_collect_recursive = false;
    limit_bytes_per_file = limit_lines_per_file = limit_types_per_file = -1;
    limit_comment_percent = limit_loc_per_file = limit_elements_per_type = -1;
    // 63 has its six lowest bits set. The parser's "identifier expected" and "missing ';'"
    // messages test bit 1 of this mask, so they are on by default.
    warning_mask = 63;
    frames_set_default();
    // The list heads are only set to null here, nothing is released. Lists still held from an
    // earlier run have to go through opt_free_settings first, or their memory is lost.
    search_type_names = dump_file_names = undef_names = offset_type_names = nullptr;
}

// Leaves the names empty, not at their defaults, so opt_reset_settings has to run again before
// further option words are handled.
void opt_free_settings()
{
    // Swapping with an empty temporary hands the old buffer to the temporary, which frees it at
    // the end of the statement. clear() would empty the text but may keep its capacity. A new
    // std::string setting has to be added to this list.
    for (std::string *text :
         {&output_name, &rtf_name, &vcg_name, &gml_name, &dot_name, &davinci_name, &tags_name,
          &html_dir, &html_prefix, &css_list_sheet, &css_source_sheet, &extra_charset, &pp_output_path, &start_type_name})
        std::string().swap(*text);
    opt_set_owned_text(database_base, nullptr);
    opt_set_owned_text(database_read_base, nullptr);
    strlist_free(&search_type_names);
    strlist_free(&dump_file_names);
    strlist_free(&undef_names);
    strlist_free(&offset_type_names);
}

namespace {

// Include directories from environment variables.
void prepend_include_word(const char *word)
{
    // Callback of opt_read_environment for -Ename. Directories from a named variable are
    // prepended, as the path of -Ipath is.
    src_prepend_include_dir(word);
}

// Callback for a bare -I. The directories of INCLUDE are appended instead, so that they do not
// displace the ones prepended by -Ipath and -Ename.
void append_include_word(const char *word)
{
    src_append_include_dir(word);
}

// A decimal number behind a limit name: optional sign, then digits. Values
// beyond the range of a long are held at its bounds.
bool parse_number(const char *text, long &value)
{
    const char *p = text;
    // The check is made by hand because strtol also accepts leading blanks and returns 0 when
    // there are no digits, which could not be told from a real 0. "+12" and "-5" pass; "", "+" and
    // " 7" are refused, and value is then left untouched.
    if (*p == '+' || *p == '-')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    errno = 0;
    // Reads from text rather than p so that the sign counts. Characters behind the digits are
    // ignored: "12k" gives 12.
    value = strtol(text, nullptr, 10);
    return true;
}

// Handles the -l limits, where the number follows the name directly: "lbpfile500" matches
// "lbpfile", the rest "500" is parsed and limit_bytes_per_file becomes 500. The word arrives
// without its '-'.
void limit_option(const char *word)
{
    // Pairs each limit name with the variable it fills, so a new limit needs one row here besides
    // its variable, default and help row. No name is a prefix of another, so the order of the rows
    // does not matter.
    static const struct {
        const char *name;
        long *limit;
    } limits[] = {
        {"lbpfile", &limit_bytes_per_file},  {"llpfile", &limit_lines_per_file},
        {"ltpfile", &limit_types_per_file},  {"lcpfile", &limit_comment_percent},
        {"lopfile", &limit_loc_per_file},    {"leptype", &limit_elements_per_type},
    };
    for (const auto &limit : limits) {
        if (!opt_starts_with(word, limit.name))
            continue;
        long value;
        // Without a usable number the earlier limit stays as it was and OPT_LIMITS is not set by
        // this word.
        if (!parse_number(word + strlen(limit.name), value))
            return;
        // Only the comment portion is a percentage, recognised by the address of its variable. It
        // is held within 0 to 100: "lcpfile150" gives 100 and "lcpfile-5" gives 0, so a given
        // comment limit cannot be mistaken for the starting value -1.
        if (limit.limit == &limit_comment_percent)
            value = value < 0 ? 0 : value > 100 ? 100 : value;
        *limit.limit = value;
        option_word_c |= OPT_LIMITS;
        return;
    }
}

// A type search excludes the start type, the short form and the list of all types. Their bits are
// cleared here for words that came earlier, and the cases 'a', 'f' and 'm' test OPT_SEARCH_TYPES
// for words that come later, so the outcome does not depend on the order of the words.
void search_types_taken()
{
    opt_set_bits(option_word_a, OPT_SEARCH_TYPES, OPT_START_TYPE | OPT_SHORT_FORM | OPT_ALL_TYPES);
}

// Default names handed to the shared handler with each word. The other default names are passed
// directly at the cases that need them.
const SharedOptionDefaults shared_defaults = {ZEB_DEFAULT_RTF_NAME, ZEB_DEFAULT_LOG_NAME};

// The words of the structure tree's own; false when the word is none of them.
bool handle_engine_word(const char *word)
{
    // rest is the text behind the option letter: for "Gbase" it is "base". For an empty word it
    // stays on the terminator, so rest[0] can be read in any case, and the switch ends in its
    // default branch with false.
    const char *rest = word[0] ? word + 1 : word;
    // Upper and lower case letters are different options. Most cases look at the first letter
    // only, so a longer word sharing that letter has to be tested before the general meaning of
    // the case.
    switch (word[0]) {
    case 'A':
        opt_print_help();
        // No break or return follows, so this call has to leave the function for good; if it came
        // back, control would run on into case 'C'.
        jump_run_abort_point();
    case 'C':
        // With 's' both bits are set; without it the sort bit is cleared, so the last word wins:
        // "-Cs" followed by "-C" gives the unsorted list. The cases 'Z', 'c' and 'n' follow the
        // same pattern.
        if (opt_starts_with(word, "Cs"))
            option_word_a |= OPT_FILE_TYPE_TABLES | OPT_FILE_TYPE_TABLES_BY_LINE;
        else
            opt_set_bits(option_word_a, OPT_FILE_TYPE_TABLES, OPT_FILE_TYPE_TABLES_BY_LINE);
        return true;
    case 'D':
        // Any other word with 'D' is refused here, and engine_handle_option reports it.
        if (!opt_starts_with(word, "DOT"))
            return false;
        // Skips the three letters of "DOT", so "DOTcalls.dot" hands on "calls.dot" and a bare
        // "DOT" hands on an empty text. dot_name receives the result, with the default name
        // supplied alongside.
        opt_graph_word(word + 3, OPT_DOT, OPT_DOT_PLUS, OPT_DOT_STAR, dot_name, ZEB_DEFAULT_DOT_NAME);
        return true;
    case 'E':
        option_word_a |= OPT_INCLUDE_FOLLOW;
        if (!rest[0])
            msg_option_error("'-E': no environment variable specified");
        else
            opt_read_environment(rest, nullptr, prepend_include_word, true);
        return true;
    case 'G':
        // Has to come before the database meaning: otherwise "GML" would be read as -G with the
        // base name "ML".
        if (opt_starts_with(word, "GML")) {
            opt_graph_word(word + 3, OPT_GML, OPT_GML_PLUS, OPT_GML_STAR, gml_name, ZEB_DEFAULT_GML_NAME);
        } else {
            option_word_a |= OPT_WRITE_DATABASE;
            opt_database_base(rest, database_base, ZEB_DEFAULT_DATABASE_BASE);
        }
        return true;
    case 'I':
        // Tested first, since "8.3" would otherwise be taken as an include directory. This word
        // changes only the handling of names and does not switch on the following of includes.
        if (opt_starts_with(word, "I8.3")) {
            option_word_b |= OPT_INCLUDE_8P3;
        } else if (!rest[0]) {
            option_word_a |= OPT_INCLUDE_FOLLOW;
            opt_read_environment("INCLUDE", nullptr, append_include_word, false);
        } else if (rest[0] == '*') {
            // '*' asks for a warning about missing includes on top of following them, and adds no
            // directory.
            option_word_a |= OPT_INCLUDE_FOLLOW;
            option_word_b |= OPT_MISSING_INCLUDE_WARNING;
        } else {
            option_word_a |= OPT_INCLUDE_FOLLOW;
            src_prepend_include_dir(rest);
        }
        return true;
    case 'L':
        opt_log_word(word, ZEB_DEFAULT_LOG_NAME);
        return true;
    case 'M':
        option_word_a |= OPT_DEPENDENCIES;
        return true;
    case 'N':
        option_word_a |= OPT_NO_OUTPUT;
        return true;
    case 'O':
        // Only the exact word "O+" switches on recursive collection; "O+x" goes on to the name
        // list as "+x". No option bit is set in this case, so the result of opt_name_list_word is
        // not needed.
        if (strcmp(rest, "+") == 0)
            offset_collect_recursive = true;
        else
            opt_name_list_word("O", rest, opt_add_offset_name_line, &offset_type_names, "'-O': no name specified");
        return true;
    case 'Q':
        // The dump is switched on only when opt_name_list_word reports success. The same holds for
        // -S below, so a bare "-S" does not clear the bits of other display options.
        if (opt_name_list_word("Q", rest, opt_add_dump_file_line, &dump_file_names, "'-Q': no name specified"))
            option_word_b |= OPT_DUMP_FILES;
        return true;
    case 'R':
        option_word_a |= OPT_REVERSE;
        return true;
    case 'S':
        if (opt_name_list_word("S", rest, opt_add_search_type_line, &search_type_names, "'-S': no name specified"))
            search_types_taken();
        return true;
    case 'V':
        if (opt_starts_with(word, "VCG"))
            opt_graph_word(word + 3, OPT_VCG, OPT_VCG_PLUS, OPT_VCG_STAR, vcg_name, ZEB_DEFAULT_VCG_NAME);
        return true;
    case 'q':
        // __DATE__ and __TIME__ are fixed when this file is compiled, so the text does not change
        // when only other files are rebuilt.
        if (opt_starts_with(rest, "dudadez"))
            msg_printf("Compilation: %s, %s\n", __DATE__, __TIME__);
        else
            msg_printf("option -q is no longer available\n");
        return true;
    case 'Z':
        if (opt_starts_with(word, "Zs"))
            option_word_a |= OPT_CALLERS | OPT_CALLERS_SORTED;
        else
            opt_set_bits(option_word_a, OPT_CALLERS, OPT_CALLERS_SORTED);
        return true;
    case 'a':
        // An earlier -S keeps its priority: the word is accepted but has no effect.
        if (!(option_word_a & OPT_SEARCH_TYPES))
            option_word_a |= OPT_ALL_TYPES;
        return true;
    case 'b':
        option_word_a |= OPT_CLASS_GRAPH;
        return true;
    case 'c':
        if (opt_starts_with(word, "cs"))
            option_word_a |= OPT_CALL_COUNTS | OPT_CALL_COUNTS_SORTED;
        else
            opt_set_bits(option_word_a, OPT_CALL_COUNTS, OPT_CALL_COUNTS_SORTED);
        return true;
    case 'd':
        // "daVinci" is tested before the depth meaning of -d. Its seven letters are skipped to
        // reach the optional file name, while "d5" hands "5" to the depth parser.
        if (opt_starts_with(word, "daVinci"))
            opt_graph_word(word + 7, OPT_DAVINCI, OPT_DAVINCI_PLUS, OPT_DAVINCI_STAR, davinci_name,
                           ZEB_DEFAULT_DAVINCI_NAME);
        else
            opt_depth_word(rest, nesting_depth_limit, NESTING_DEPTH_NO_LIMIT);
        return true;
    case 'f':
        if (!(option_word_a & OPT_SEARCH_TYPES))
            option_word_a |= OPT_SHORT_FORM;
        return true;
    case 'g':
        option_word_a |= OPT_READ_DATABASE;
        opt_database_base(rest, database_read_base, ZEB_DEFAULT_DATABASE_BASE);
        return true;
    case 'i':
        return true;
    case 'l':
        limit_option(word);
        return true;
    case 'm':
        // An empty name or an active type search leaves the start type alone. When -S follows
        // later, it clears OPT_START_TYPE but not start_type_name, so the bit and not the text
        // tells whether a start type applies.
        if (rest[0] && !(option_word_a & OPT_SEARCH_TYPES)) {
            start_type_name = rest;
            option_word_a |= OPT_START_TYPE;
        }
        return true;
    case 'n':
        if (opt_starts_with(word, "na"))
            option_word_a |= OPT_NESTING | OPT_NESTING_ALL;
        else
            opt_set_bits(option_word_a, OPT_NESTING, OPT_NESTING_ALL);
        return true;
    case 'o':
        // "oom" is tested before the output name, so any word that begins with it selects the
        // metrics file: "-oomega.txt" does not name an output file "omega.txt".
        if (opt_starts_with(word, "oom"))
            option_word_c |= OPT_OOM;
        else
            opt_output_word(rest, ZEB_DEFAULT_OUTPUT_NAME);
        return true;
    case 'p':
        msg_printf("option -p is set by default\n");
        option_word_a |= OPT_LEGACY_P;
        return true;
    case 'r':
        msg_printf("option -r is set by default\n");
        // Unlike -x, which sets OPT_LEGACY_X alone, -r sets both bits.
        option_word_a |= OPT_LEGACY_X | OPT_LEGACY_R;
        return true;
    case 's':
        msg_printf("option -s is set by default\n");
        option_word_a |= OPT_LEGACY_S;
        return true;
    case 'x':
        msg_printf("option -x is set by default\n");
        option_word_a |= OPT_LEGACY_X;
        return true;
    case 'z':
        option_word_a |= OPT_CALL_FILE_REFERENCE;
        return true;
    default:
        return false;
    }
}

}  // namespace

// Takes one option word without its leading '-'. Settings change at once, so the caller's order of
// words is the order in which they override each other. A null word is ignored.
void engine_handle_option(const char *word)
{
    if (!word)
        return;
    // The shared handler has to go first, because the engine's cases often match on one letter:
    // "CSSLST=x" would otherwise be taken by case 'C' as a request for the type tables. The ||
    // stops at the first handler that accepts the word.
    if (opt_handle_shared_word(word, shared_defaults) || handle_engine_word(word))
        return;
    opt_illegal_word(word);
}

// The option help. Continuation rows (group -1) carry an empty syntax text so
// that they line up behind the tab.
#define CONT(text) {-1, "", text, 0, 0, nullptr}
// Each row holds group, syntax, text and the values for the text: two numbers for %lu and one
// string for %s. The texts are format strings, so a literal percent sign is written %%, and a
// placeholder needs its value in the same row. "-Wlevel" fills both numbers. A null syntax marks a
// line without an option, and the row with group 0 ends the table. Continuation rows have to stay
// directly below their option, as group -1 has no entry in help_groups.
static const HelpEntry help_table[] = {
    {1, nullptr, "Syntax: ZEBWIN [options [$cmdfile]] <[+]file> <@filelist>", 0, 0, nullptr},
    {3, "-Bsizes", "redefine values of basic type/pointer type sizes for preprocessor,", 0, 0, nullptr},
    CONT("format for 'sizes' = v,c,s,i,l,f,d,ld*data,code"),
    {4, "-C[s]", "list of files with type tables, 's' sorts by line numbers", 0, 0, nullptr},
    {2, "-C++", "scan C++ source code", 0, 0, nullptr},
    {8, "-CPPWARN", "check for C++ keywords being used in C source code", 0, 0, nullptr},
    {5, "-CSSLST=x", "specifies cascaded style sheet (CSS) file for HTML output", 0, 0, nullptr},
    {5, "-CSSSRC=x", "specifies cascaded style sheet (CSS) file for HTML source view", 0, 0, nullptr},
    {2, "-D[..]", "specifies names (-Dname1=name2) or file with names (-D@namelist)", 0, 0, nullptr},
    CONT("of data types which should be linked together, also preprocessor"),
    CONT("define"),
    {5, "-DOT[x]", "generate DOT file, 'x' is optional filename (default: %s)", 0, 0, ZEB_DEFAULT_DOT_NAME},
    {2, "-Ename", "scan include files, path from environment variable 'name'", 0, 0, nullptr},
    {4, "-F", "use ASCII characters for calltree output, default: semigraphic", 0, 0, nullptr},
    {5, "-FILES", "generate list of scanned files sorted by filename", 0, 0, nullptr},
    {5, "-FILESDIR", "generate list of scanned files sorted by directory name", 0, 0, nullptr},
    {6, "-G[name]", "generate database, use 'name' as base name for database files", 0, 0, nullptr},
    {5, "-GML[x]", "generate GML file, 'x' is optional filename (default: %s)", 0, 0, ZEB_DEFAULT_GML_NAME},
    {5, "-HTML[x]", "generate HTML files, 'x' is optional path", 0, 0, nullptr},
    {5, "-HTMLHELP", "generate Microsoft HTML Help project file", 0, 0, nullptr},
    {5, "-HTMLPREx", "generate HTML files, 'x' is filename prefix (default: %s)", 0, 0, ZEB_DEFAULT_HTML_PREFIX},
    {2, "-I[path]", "scan include files, path from INCLUDE environment or user defined", 0, 0, nullptr},
    {2, "-I8.3", "handle include file names with DOS 8.3 format", 0, 0, nullptr},
    {2, "-Jcharset", "add extended character set for identifier recognition", 0, 0, nullptr},
    {9, "-L[L][+]", "redirect screen output to file '%s', '+' writes to screen", 0, 0, ZEB_DEFAULT_LOG_NAME},
    CONT("and file, -LL[+] appends to existing file"),
    {4, "-M", "list source file/include file dependency for every source file", 0, 0, nullptr},
    {4, "-N", "do not write output file", 0, 0, nullptr},
    {2, "-NOCPPCMT", "do not accept C++ comments '//' in C source code", 0, 0, nullptr},
    {3, "-NOCPPONCE", "disable '#pragma once' handling during preprocessing", 0, 0, nullptr},
    {3, "-NODIGRAPH", "no digraph translation", 0, 0, nullptr},
    {3, "-NOGNUCPP", "do not use GNU C preprocessor, use alternative preprocessor ", 0, 0, nullptr},
    {4, "-NOREL", "display every branch, do not use 'relations shown at ...' messages", 0, 0, nullptr},
    {3, "-NOREPLACE", "no C++ keyword replacing", 0, 0, nullptr},
    {8, "-NOUNSAFE", "only warning, but no fatal error with unsafe preprocessing features", 0, 0, nullptr},
    {4, "-O[..]", "specifies name (-Oname) or file with names (-O@namelist) of data", 0, 0, nullptr},
    CONT("types to use for byteoffset calculation, -O+ collects recursive"),
    {3, "-P[name]", "run C preprocessor before file scan, uses default include path from", 0, 0, nullptr},
    CONT("INCLUDE, user defined 'name' environment, path from -I and -E"),
    CONT("options, -D, -U, -B preprocessor defines, -T type/memory model info"),
    {4, "-Q[..]", "specifies name (-Qname) or file with names (-Q@namelist) of source", 0, 0, nullptr},
    CONT("files to dump contents"),
    {4, "-R", "display the data type tree hierarchy in reverse order as a list of", 0, 0, nullptr},
    CONT("the calling types of the referenced basic type"),
    {5, "-RATIONAL", "generate Rational Rose Petal files for callgraph visualisation", 0, 0, nullptr},
    {5, "-RTF[x]", "generate RTF file, 'x' is optional filename (default: %s)", 0, 0, ZEB_DEFAULT_RTF_NAME},
    {4, "-S[..]", "specifies name (-Sname) or file with names (-S@namelist) of", 0, 0, nullptr},
    CONT("data types to search for and to dump"),
    {3, "-Ttype,m", "set compiler type and memory model for preprocessing", 0, 0, nullptr},
    {5, "-TAGS[x]", "generate TAGS file, 'x' is optional filename (default: TAGS)", 0, 0, nullptr},
    {3, "-U[..]", "specifies predefined name (-Uname) or file with predefined names", 0, 0, nullptr},
    CONT("(-U@namelist) to be undefined for preprocessing"),
    {5, "-VCG[x]", "generate VCG file, 'x' is optional filename (default: %s)", 0, 0, ZEB_DEFAULT_VCG_NAME},
    {8, "-Wlevel", "set error message and warning level: 0...%lu (default: %lu)", WARNING_LEVEL_MAX, WARNING_LEVEL_MAX, nullptr},
    {9, "-WD=path", "set working directory to 'path'", 0, 0, nullptr},
    {4, "-Z[s]", "list callers/members for each type, 's' sorts by number of", 0, 0, nullptr},
    CONT("calls"),
    {4, "-a", "list all data types (also previously referenced data types)", 0, 0, nullptr},
    {4, "-b", "generate C++ class hierarchy graph", 0, 0, nullptr},
    {4, "-c[s]", "number of calls to each type, 's' sorts by number of calls", 0, 0, nullptr},
    {8, "-charwarn", "warning if illegal characters are found in the source code", 0, 0, nullptr},
    {4, "-cmdline", "print command line information to output file", 0, 0, nullptr},
    {5, "-daVinci[x]", "generate daVinci file, 'x' is optional filename", 0, 0, nullptr},
    {-1, "", "(default: %s)", 0, 0, ZEB_DEFAULT_DAVINCI_NAME},
    {4, "-dirstat", "show directory statistics", 0, 0, nullptr},
    {4, "-dn", "limitation of the maximum type nestinglevel (n <= %lu)", NESTING_DEPTH_NO_LIMIT, 0, nullptr},
    {5, "-e[char]", "generate formatted text-files with data type and file list", 0, 0, nullptr},
    {4, "-f", "display in short form, only data type names, no elements", 0, 0, nullptr},
    {4, "-filetree", "display include file hierarchy tree for every source file", 0, 0, nullptr},
    {9, "-font@name", "specifies file with source view font color description", 0, 0, nullptr},
    {6, "-g[name]", "read database, use 'name' as base name for database files", 0, 0, nullptr},
    {8, "-ignoflow", "ignore internal buffer overflow (try to resync)", 0, 0, nullptr},
    {2, "-inctrace", "trace including files", 0, 0, nullptr},
    {7, "-lbpfile#", "limit for bytes per file", 0, 0, nullptr},
    {7, "-lcpfile#", "limit for comment portion per file [%%]", 0, 0, nullptr},
    {7, "-llpfile#", "limit for lines per file", 0, 0, nullptr},
    {7, "-lopfile#", "limit for LOC per file", 0, 0, nullptr},
    {7, "-ltpfile#", "limit for data types per file", 0, 0, nullptr},
    {7, "-leptype#", "limit for elements per data type", 0, 0, nullptr},
    {4, "-mtype", "start dump with data type 'type' (-mtype) or topmost (-m+)", 0, 0, nullptr},
    {4, "-n[a]", "display data type with greatest nestinglevel, 'a' displays for", 0, 0, nullptr},
    CONT("all data types without users (descending order)"),
    {4, "-ofile", "output to 'file' (default file: '%s')", 0, 0, ZEB_DEFAULT_OUTPUT_NAME},
    {4, "-oom", "write OO-metrics file %s", 0, 0, ZEB_OOM_FILE_NAME},
    {8, "-tabwarn", "warning if tabulator characters are found in the source code", 0, 0, nullptr},
    {9, "-time", "print runtime information", 0, 0, nullptr},
    {6, "-touch", "touch file information in database if not up-to-date", 0, 0, nullptr},
    {3, "-vpath", "set 'path' for preprocessor output file", 0, 0, nullptr},
    {4, "-y", "file cross link list", 0, 0, nullptr},
    {4, "-z", "data type call file reference", 0, 0, nullptr},
    {9, "-?", "user help information, same as -h[elp]", 0, 0, nullptr},
    {9, "-??", "alphabetical sorted user help information", 0, 0, nullptr},
    {9, nullptr, "", 0, 0, nullptr},
    {9, "cmdfile", "file(s) with (additional) command line options", 0, 0, nullptr},
    {9, "[+]file", "source file(s), '+' searches also subdirectories for given file", 0, 0, nullptr},
    {9, "filelist", "file(s) with list of source file(s), wildcards accepted", 0, 0, nullptr},
    {9, nullptr, "", 0, 0, nullptr},
    {10, nullptr, "The use of command line wildcards '*' and '?' is possible.", 0, 0, nullptr},
    {10, nullptr, "Options can be stored in environment variable '%s' (use space as delimiter).", 0, 0, ZEB_TOOL_NAME},
    {0, nullptr, nullptr, 0, 0, nullptr},
};
#undef CONT

// Lists the groups in the order of their headings; the numbers are those in the first column of
// help_table. Groups 1 and 10 have no heading, as they hold the syntax line and the closing
// remarks. A new group number in the table needs an entry here, before the final 0.
static const HelpGroup help_groups[] = {
    {1, nullptr},          {2, "SOURCE ANALYSIS"}, {3, "PREPROCESSING"}, {4, "OUTPUT"},
    {5, "OUTPUT FORMAT"}, {6, "DATABASE"},        {7, "METRICS LIMIT"}, {8, "WARNING"},
    {9, "MISC."},         {10, nullptr},          {0, nullptr},
};

// The table is static: the caller must not free it and finds its end at the row with group 0,
// since no length is returned.
const HelpEntry *opt_help_table()
{
    return help_table;
}

// Printed for -A as well, after which that case leaves the run through jump_run_abort_point.
void opt_print_help()
{
    opt_print_help_groups(help_table, help_groups, 3);
}

// Passes the table without help_groups, so the rows are not arranged under headings. New options
// therefore belong at their alphabetical place in help_table.
void opt_print_help_sorted()
{
    opt_print_help_entries(help_table, 3);
}
