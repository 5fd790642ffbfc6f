// Option language of the function-tree engine: the named settings, the parser
// of one option word and the option help table.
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
#include "ftree/engine.h"
#include "ftree/model.h"
#include "ftree/settings.h"

// Holds the settings that option words change and turns one word at a time into flag bits, names,
// numbers and list entries. ftree_reset_settings first puts the settings into a known state;
// engine_handle_option then takes each word without its leading '-', offers it to the shared
// handler, then to handle_engine_word, and reports it as illegal when neither accepts it. Flags
// and lists are global and some words look at bits set earlier, so a word acts on what the words
// before it left. ftree_free_settings gives the texts and lists back. The help table is written by
// hand and handle_engine_word does not consult it, so a new word needs a change in both.
std::string ctags_name = ZOK_DEFAULT_TAGS_NAME;
std::string root_function_name = "main";
uint32_t tree_depth_limit = FTREE_DEPTH_NO_LIMIT;
// Being globals, these eight start at zero; ftree_reset_settings replaces that with
// FTREE_NO_LIMIT, so it has to run before a limit is compared. A zero can also be typed, as in
// "llpfile0", and is then stored as a real limit.
uint32_t limit_bytes_file, limit_lines_file, limit_functions_file, limit_comment_file, limit_loc_file;
uint32_t limit_lines_function, limit_controls_function, limit_braces_function;
// Takes three values in the parser: 1 at the start and after a reset, 2 after "asmupper" and 4
// after "asmlower". Both words overwrite it, so the later one wins.
uint32_t asm_name_case = 1;
bool database_switch;

// Names reach these lists on two routes that must end in the same list: one written in the option
// word itself, and one from an '@' file, which arrives through the line callback of that list.
StringList search_function_names;
StringList dump_function_names;
StringList ignore_function_names;
StringList asm_begin_words;
StringList asm_end_words;
StringList asm_call_words;

namespace {

// Serves "-E": a directory goes in front of those collected so far. The bare "-I" uses
// append_include_word instead, which puts it behind them.
void prepend_include_word(const char *word)
{
    src_prepend_include_dir(word);
}

void append_include_word(const char *word)
{
    src_append_include_dir(word);
}

// One line callback per list.
void search_line(FILE *s) { opt_add_list_line(s, &search_function_names, 'S'); }
// The command file reader takes a callback whose one parameter is the open file, so the target
// list cannot be passed in. Each list therefore needs a small function of its own that names it.
void dump_line(FILE *s) { opt_add_list_line(s, &dump_function_names, 'Q'); }
void ignore_line(FILE *s) { opt_add_list_line(s, &ignore_function_names, 'i'); }
void asmb_line(FILE *s) { opt_add_list_line(s, &asm_begin_words, 'a'); }
void asme_line(FILE *s) { opt_add_list_line(s, &asm_end_words, 'a'); }
void asmc_line(FILE *s) { opt_add_list_line(s, &asm_call_words, 'a'); }

// Returns true as soon as the word begins with a limit name, even when no number follows and
// nothing is stored. The caller relies on this to keep such a word away from the plain "-l" forms.
bool limit_option(const char *word)
{
    // Every name must be seven letters long, because the number is read at word + 7 whichever name
    // matched. In "lbpfile20000" that position holds the '2'. A name of another length would need
    // its own offset.
    static const struct {
        const char *name;
        uint32_t *limit;
    } limits[] = {
        {"lbpfile", &limit_bytes_file},     {"llpfile", &limit_lines_file},      {"lfpfile", &limit_functions_file},
        {"lcpfile", &limit_comment_file},   {"lopfile", &limit_loc_file},        {"llpfunc", &limit_lines_function},
        {"lcpfunc", &limit_controls_function}, {"lbpfunc", &limit_braces_function},
    };
    for (const auto &limit : limits) {
        if (!opt_starts_with(word, limit.name))
            continue;
        const char *number = word + 7;
        // The digit test comes before strtoull because that function skips blanks and accepts a
        // sign, so "-5" would come back as a huge unsigned value. Text after the digits is
        // ignored: "llpfile12k" sets 12.
        if (*number < '0' || *number > '9')
            return true;
        // strtoull reports overflow through errno but does not clear it on success, so a stale
        // ERANGE from an earlier call would turn a small number into the maximum.
        errno = 0;
        unsigned long long value = std::strtoull(number, nullptr, 10);
        // Numbers too large for 32 bits are clamped instead of being cut by the cast below:
        // 4294967296 becomes 4294967295, where the cast alone would give 0.
        if (errno == ERANGE || value > 0xFFFFFFFFull)
            value = 0xFFFFFFFFull;
        // The comment limit is a percentage, so "lcpfile250" is stored as 100. The entry is
        // recognised by its address, not by its place in the table, so the rows may be reordered.
        if (limit.limit == &limit_comment_file && value > 100)
            value = 100;
        *limit.limit = (uint32_t)value;
        // Set after a number has been stored. A bare "lbpfile" returns earlier and leaves both the
        // flag and the old limit alone.
        option_word_c |= FOPT_LIMITS;
        return true;
    }
    return false;
}

// "-LIBname", "-LIB@file" and the assembler keyword lists "-asmb", "-asme", "-asmc".
void item_list_option(const char *rest, const char *label, void (*callback)(FILE *), StringList *list,
                      const char *missing_name_message, bool collapse)
{
    // For a list file the list argument is not used: the callback alone decides where the lines
    // go. Callback and list must therefore belong together, or names from a file and names from
    // the word would end up in different places.
    if (rest[0] == '@') {
        // The messages are built here because they contain the label. In the second one "%%s"
        // comes out as "%s", which leaves a place for the file name: label "LIB" gives "error
        // option '-LIB': can't open listfile %s". The label itself must contain no percent sign,
        // since the result is used as a format.
        std::string missing = str_format("error option '-%s': no listfile specified\n", label);
        std::string failure = str_format("error option '-%s': can't open listfile %%s\n", label);
        opt_read_command_file(rest + 1, callback, missing.c_str(), failure.c_str());
        return;
    }
    // An empty rest means the word ended right after its prefix, as in "-LIB". It is reported
    // here, but the caller still counts the word as handled, so no second message about an illegal
    // option follows.
    if (!rest[0]) {
        msg_option_error("%s", missing_name_message);
        return;
    }
    // The blanks are collapsed in a copy, which leaves the option word unchanged. Library items
    // ask for this; assembler keywords are stored exactly as typed.
    std::string text = rest;
    if (collapse)
        str_trim_collapse(text);
    strlist_append_unique(text.c_str(), list);
}

// Expects a word that starts with "asmb", "asme" or "asmc", which its caller has checked; any
// other fourth letter would be treated as 'c'. "asmbPROC" gives which = 'b' and the keyword
// "PROC".
void asm_list_option(const char *word)
{
    char which = word[3];
    void (*callback)(FILE *) = which == 'b' ? asmb_line : which == 'e' ? asme_line : asmc_line;
    StringList *list = which == 'b' ? &asm_begin_words : which == 'e' ? &asm_end_words : &asm_call_words;
    item_list_option(word + 4, "ASM...", callback, list, "'-ASM...': no name specified", false);
}

// Searching for named functions replaces the other ways of choosing what to show, so their bits
// are dropped. The cases for "-a", "-f" and "-m" do nothing while FOPT_SEARCH is set, which gives
// the same result whether "-S" comes before or after them.
void search_taken()
{
    opt_set_bits(option_word_a, FOPT_SEARCH, FOPT_ROOT | FOPT_SHORT | FOPT_ALL);
}

// The shared handler also accepts words that need a default file name but does not know this
// engine's names, so they are handed over with each call.
const SharedOptionDefaults shared_defaults = {ZOK_DEFAULT_RTF_NAME, ZOK_DEFAULT_LOG_NAME};

// The words of the function tree's own; false when the word is none of them.
bool handle_engine_word(const char *word)
{
    // For an empty word rest stays on the terminating zero instead of pointing behind it. Such a
    // word then falls to the default branch and is refused.
    const char *rest = word[0] ? word + 1 : word;
    switch (word[0]) {
    case 'C':
        // Long names are tested before the one-letter meaning in each case, since they share the
        // first letter. What follows "CTAGS" is the file name, so "CTAGSmy.tag" sets "my.tag";
        // without one the current name stays.
        if (opt_starts_with(word, "CTAGS")) {
            option_word_b |= FOPT_CTAGS;
            if (word[5])
                ctags_name = word + 5;
        } else if (rest[0] == 's') {
            // The sorted form sets both bits, the plain form below sets the first and drops the
            // second. "-C" after "-Cs" therefore goes back to the unsorted list. The same pattern
            // is used for "-Z", "-c" and, with 'a', for "-n".
            option_word_a |= FOPT_FILE_TABLES | FOPT_FILE_TABLES_BY_LINE;
        } else {
            opt_set_bits(option_word_a, FOPT_FILE_TABLES, FOPT_FILE_TABLES_BY_LINE);
        }
        return true;
    case 'D':
        // This is the one letter in the switch whose other words are refused; the rest of the "-D"
        // family has to be taken by the shared handler before this point.
        if (!opt_starts_with(word, "DOT"))
            return false;
        opt_graph_word(word + 3, FOPT_DOT, FOPT_DOT_PLUS, 0, dot_name, ZOK_DEFAULT_DOT_NAME);
        return true;
    case 'E':
        // Following include files is switched on even when the variable name is missing and an
        // error is reported.
        option_word_a |= FOPT_INCLUDE_FOLLOW;
        if (!rest[0])
            msg_option_error("'-E': no environment variable specified");
        else
            opt_read_environment(rest, " ,;", prepend_include_word, true);
        return true;
    case 'G':
        // "GML" wins over a database base name: "-GMLdata" asks for a GML file named "data", so a
        // base name beginning with "ML" cannot be given with "-G".
        if (opt_starts_with(word, "GML")) {
            opt_graph_word(word + 3, FOPT_GML, FOPT_GML_PLUS, 0, gml_name, ZOK_DEFAULT_GML_NAME);
        } else {
            option_word_a |= FOPT_WRITE_DB;
            opt_database_base(rest, database_base, ZOK_DEFAULT_DATABASE_BASE);
        }
        return true;
    case 'I':
        if (opt_starts_with(word, "I8.3")) {
            option_word_b |= FOPT_INCLUDE_8P3;
        } else {
            option_word_a |= FOPT_INCLUDE_FOLLOW;
            // "-I" has three forms: alone it reads the directories from INCLUDE, "-I*" turns on
            // warnings for missing include files, and anything else is one directory. All three
            // also turn on the following of include files; "-I8.3", tested before, does not.
            if (!rest[0])
                opt_read_environment("INCLUDE", nullptr, append_include_word, false);
            else if (std::strcmp(rest, "*") == 0)
                option_word_b |= FOPT_MISSING_INCLUDE_WARN;
            else
                src_append_include_dir(rest);
        }
        return true;
    case 'L':
        // "LIB" has to be tested before the log word, otherwise "-LIBname" would be read as a
        // request to redirect the screen output.
        if (opt_starts_with(word, "LIB"))
            item_list_option(word + 3, "LIB", ftree_add_library_line, &library_list, "'-LIB': no items specified",
                             true);
        else
            opt_log_word(word, ZOK_DEFAULT_LOG_NAME);
        return true;
    case 'M':
        option_word_a |= FOPT_DEPENDENCIES;
        return true;
    case 'N':
        // A word starting with 'N' that is neither of these two and was not taken by the shared
        // handler counts as "-N", so a misspelt long name switches the output file off without an
        // error message.
        if (opt_starts_with(word, "NOLIB"))
            option_word_b |= FOPT_NOLIB;
        else if (opt_starts_with(word, "NOPROT"))
            option_word_c |= FOPT_NOPROT;
        else
            option_word_a |= FOPT_NO_OUTPUT;
        return true;
    case 'Q':
        // The flag depends on the return value, so a "-Q" that yields no name does not start a
        // dump with an empty list.
        if (opt_name_list_word("Q", rest, dump_line, &dump_function_names, "'-Q': no name specified"))
            option_word_b |= FOPT_DUMP;
        return true;
    case 'R':
        option_word_a |= FOPT_REVERSE;
        // The reversed tree and the hiding of undefined functions exclude each other, and the
        // reversed tree wins. "-noundef" before "-R" is cancelled here, and after "-R" it is
        // ignored in its own case.
        option_word_b &= ~FOPT_NOUNDEF;
        return true;
    case 'S':
        if (opt_name_list_word("S", rest, search_line, &search_function_names, "'-S': no name specified"))
            search_taken();
        return true;
    case 'V':
        if (opt_starts_with(word, "VCG"))
            opt_graph_word(word + 3, FOPT_VCG, FOPT_VCG_PLUS, 0, vcg_name, ZOK_DEFAULT_VCG_NAME);
        else
            option_word_a |= FOPT_PROTO_ONLY;
        return true;
    case 'Z':
        if (rest[0] == 's')
            option_word_a |= FOPT_CALLERS | FOPT_CALLERS_SORTED;
        else
            opt_set_bits(option_word_a, FOPT_CALLERS, FOPT_CALLERS_SORTED);
        return true;
    case 'a':
        // These three prefixes come first, then the two exact words. Anything else beginning with
        // 'a' means "-a", which is dropped while a search is active.
        if (opt_starts_with(word, "asmb") || opt_starts_with(word, "asme") || opt_starts_with(word, "asmc"))
            asm_list_option(word);
        else if (std::strcmp(word, "asmlower") == 0)
            asm_name_case = 4;
        else if (std::strcmp(word, "asmupper") == 0)
            asm_name_case = 2;
        else if (!(option_word_a & FOPT_SEARCH))
            option_word_a |= FOPT_ALL;
        return true;
    case 'c':
        if (opt_starts_with(word, "calldef="))
            ftree_add_calldef(word + 8);
        else if (rest[0] == 's')
            option_word_a |= FOPT_CALLSTAT | FOPT_CALLSTAT_SORTED;
        else
            opt_set_bits(option_word_a, FOPT_CALLSTAT, FOPT_CALLSTAT_SORTED);
        return true;
    case 'd':
        if (opt_starts_with(word, "daVinci"))
            opt_graph_word(word + 7, FOPT_DAVINCI, FOPT_DAVINCI_PLUS, 0, davinci_name, ZOK_DEFAULT_DAVINCI_NAME);
        else
            opt_depth_word(rest, tree_depth_limit, FTREE_DEPTH_NO_LIMIT);
        return true;
    case 'f':
        // As with "calldef=", the text behind the '=' starts at offset 8, the length of the
        // prefix. Both belong to the tree's model and touch no option bit.
        if (opt_starts_with(word, "funcdef="))
            ftree_add_funcdef(word + 8);
        else if (!(option_word_a & FOPT_SEARCH))
            option_word_a |= FOPT_SHORT;
        return true;
    case 'g':
        option_word_a |= FOPT_READ_DB;
        opt_database_base(rest, database_read_base, ZOK_DEFAULT_DATABASE_BASE);
        return true;
    case 'i':
        // The flag is set after a list file has been read, whatever the file contained. A bare
        // "-i" is accepted without a message and changes nothing.
        if (rest[0] == '@') {
            opt_read_command_file(rest + 1, ignore_line, "error option '-i': no listfile specified\n",
                                  "error option '-i': can't open listfile %s\n");
            option_word_a |= FOPT_IGNORE;
        } else if (rest[0]) {
            strlist_append_unique(rest, &ignore_function_names);
            option_word_a |= FOPT_IGNORE;
        }
        return true;
    case 'l':
        // Limits begin with 'l' too, so they are tried first. Of what remains, "-l1" and "-l" have
        // a meaning; another letter after the 'l' is accepted and has no effect.
        if (limit_option(word))
            return true;
        if (rest[0] == '1')
            option_word_b |= FOPT_ONCE_PER_BODY;
        else if (!rest[0])
            option_word_a |= FOPT_ONCE_CONSECUTIVE;
        return true;
    case 'm':
        if (!(option_word_a & FOPT_SEARCH)) {
            option_word_a |= FOPT_ROOT;
            // The rest of the word is stored as it stands, so "-m+" stores the name "+". The name
            // is replaced each time, and a bare "-m" after "-mfoo" returns to "main".
            root_function_name = rest[0] ? rest : "main";
        }
        return true;
    case 'n':
        // The exact comparison matters because 'n' has a one-letter meaning: "-noundefs" does not
        // match and is taken as "-n".
        if (std::strcmp(word, "noundef") == 0) {
            if (!(option_word_a & FOPT_REVERSE))
                option_word_b |= FOPT_NOUNDEF;
        } else if (rest[0] == 'a') {
            option_word_a |= FOPT_CRITICAL | FOPT_CRITICAL_ALL;
        } else {
            opt_set_bits(option_word_a, FOPT_CRITICAL, FOPT_CRITICAL_ALL);
        }
        return true;
    case 'o':
        opt_output_word(rest, ZOK_DEFAULT_OUTPUT_NAME);
        return true;
    case 'p':
    case 'r':
    case 's':
    case 'x':
        // These words are accepted so that existing command lines still run. The message tells the
        // user they are not needed, and the matching bit is set all the same.
        msg_printf("option -%c is set by default\n", word[0]);
        option_word_a |= word[0] == 'p' ? FOPT_P : word[0] == 'r' ? FOPT_R : word[0] == 's' ? FOPT_S : FOPT_X;
        return true;
    case 'q':
        msg_printf("option -q is no longer available\n");
        return true;
    case 'u':
        option_word_a |= FOPT_UNDEFINED;
        return true;
    case 'z':
        option_word_a |= FOPT_CALL_FILE_REF;
        return true;
    default:
        return false;
    }
}

}  // namespace

// Gives every setting here its starting value. It must run before the first option word, since
// cases such as "-R" and "-noundef" change bits and do not build the words from nothing. Running
// it after options have been read discards them.
void ftree_reset_settings()
{
    option_word_a = FOPT_A_DEFAULT;
    option_word_b = FOPT_B_DEFAULT;
    option_word_c = FOPT_C_DEFAULT;
    warning_mask = 63;
    tree_depth_limit = FTREE_DEPTH_NO_LIMIT;
    root_function_name = "main";
    output_name = ZOK_DEFAULT_OUTPUT_NAME;
    pp_output_path.clear();
    // Both tag files begin with the same default name but are separate settings, so a name given
    // with "-CTAGS" changes ctags_name alone.
    tags_name = ZOK_DEFAULT_TAGS_NAME;
    ctags_name = ZOK_DEFAULT_TAGS_NAME;
    html_dir.clear();
    html_prefix = ZOK_DEFAULT_HTML_PREFIX;
    rtf_name = ZOK_DEFAULT_RTF_NAME;
    vcg_name = ZOK_DEFAULT_VCG_NAME;
    gml_name = ZOK_DEFAULT_GML_NAME;
    dot_name = ZOK_DEFAULT_DOT_NAME;
    davinci_name = ZOK_DEFAULT_DAVINCI_NAME;
    css_list_sheet.clear();
    css_source_sheet.clear();
    extra_charset.clear();
    table_separator = '\t';
    // The two base names are held as owned text, not as std::string, so they are replaced through
    // opt_set_owned_text, here and when they are given up.
    opt_set_owned_text(database_base, ZOK_DEFAULT_DATABASE_BASE);
    opt_set_owned_text(database_read_base, ZOK_DEFAULT_DATABASE_BASE);
    database_switch = false;
    limit_bytes_file = limit_lines_file = limit_functions_file = limit_comment_file = limit_loc_file = FTREE_NO_LIMIT;
    limit_lines_function = limit_controls_function = limit_braces_function = FTREE_NO_LIMIT;
    asm_name_case = 1;
    frames_set_default();
    // The lists are made empty by assignment. Releasing what they hold is the work of strlist_free
    // in ftree_free_settings.
    search_function_names = dump_function_names = ignore_function_names = nullptr;
    undef_names = nullptr;
    asm_begin_words = asm_end_words = asm_call_words = nullptr;
}

void ftree_free_settings()
{
    // Swapping with a temporary string lets the destructor release the buffer, while clear() may
    // keep the capacity. The texts are empty afterwards, not back at their defaults, so
    // ftree_reset_settings has to run before options are read again.
    for (std::string *text : {&output_name, &rtf_name, &vcg_name, &gml_name, &dot_name, &davinci_name, &tags_name,
                              &ctags_name, &html_dir, &html_prefix, &css_list_sheet, &css_source_sheet,
                              &extra_charset, &pp_output_path, &root_function_name})
        std::string().swap(*text);
    opt_set_owned_text(database_base, nullptr);
    opt_set_owned_text(database_read_base, nullptr);
    for (StringList *list : {&search_function_names, &dump_function_names, &ignore_function_names, &undef_names,
                             &asm_begin_words, &asm_end_words, &asm_call_words})
        strlist_free(list);
}

// A null word is ignored. The order of the two handlers is fixed by the short circuit: a word
// taken by the shared one never reaches the switch, so a case for it there would have no effect.
void engine_handle_option(const char *word)
{
    if (!word)
        return;
    if (opt_handle_shared_word(word, shared_defaults) || handle_engine_word(word))
        return;
    opt_illegal_word(word);
}

// ---------------------------------------------------------------- help

#define CONT(text) {-1, "", text, 0, 0, nullptr}
// An entry starts with its help group; -1 marks a line that continues the option above it, so the
// two must stay together. The text is a format: the two numbers fill its %lu places and the last
// field fills %s, which is why a literal percent sign is doubled. CONT has no argument for a name,
// so the default name of "-daVinci" is written as a full entry. "TAGS" is spelled out in two texts
// and must be kept in step with ZOK_DEFAULT_TAGS_NAME by hand. The entry with group 0 ends the
// table.
static const HelpEntry help_table[] = {
    {1, nullptr, "Syntax: ZOKWIN [options [$cmdfile]] <[+]file> <@filelist>", 0, 0, nullptr},
    {3, "-Bsizes", "redefine values of basic type/pointer type sizes for preprocessor,", 0, 0, nullptr},
    CONT("format for 'sizes' = v,c,s,i,l,f,d,ld*data,code"),
    {2, "-C++", "scan C++ source code", 0, 0, nullptr},
    {9, "-CPPWARN", "check for C++ keywords being used in C source code", 0, 0, nullptr},
    {6, "-CSSLST=x", "specifies cascaded style sheet (CSS) file for HTML output", 0, 0, nullptr},
    {6, "-CSSSRC=x", "specifies cascaded style sheet (CSS) file for HTML source view", 0, 0, nullptr},
    {6, "-CTAGS[x]", "generate CTAGS file, 'x' is optional filename (default: TAGS)", 0, 0, nullptr},
    {5, "-C[s]", "list of files with function tables, 's' sorts by line numbers", 0, 0, nullptr},
    {2, "-D[..]", "specifies names (-Dname1=name2) or file with names (-D@namelist)", 0, 0, nullptr},
    CONT("of functions which should be linked together, also preprocessor"),
    CONT("define"),
    {6, "-DOT[x]", "generate DOT file, 'x' is optional filename (default: %s)", 0, 0, ZOK_DEFAULT_DOT_NAME},
    {2, "-Ename", "scan include files, path from environment variable 'name'", 0, 0, nullptr},
    {5, "-F", "use ASCII characters for calltree output, default: semigraphic", 0, 0, nullptr},
    {6, "-FILES", "generate list of scanned files sorted by filename", 0, 0, nullptr},
    {6, "-FILESDIR", "generate list of scanned files sorted by directory name", 0, 0, nullptr},
    {7, "-G[name]", "generate database, use 'name' as base name for database files", 0, 0, nullptr},
    {6, "-GML[x]", "generate GML file, 'x' is optional filename (default: %s)", 0, 0, ZOK_DEFAULT_GML_NAME},
    {6, "-HTML[x]", "generate HTML files, 'x' is optional path", 0, 0, nullptr},
    {6, "-HTMLHELP", "generate Microsoft HTML Help project file", 0, 0, nullptr},
    {6, "-HTMLPREx", "generate HTML files, 'x' is filename prefix (default: %s)", 0, 0, ZOK_DEFAULT_HTML_PREFIX},
    {2, "-I[path]", "scan include files, path from INCLUDE environment or user defined,", 0, 0, nullptr},
    CONT("-I* gives warnings for missing include files"),
    {2, "-I8.3", "handle include file names with DOS 8.3 format", 0, 0, nullptr},
    {2, "-Jcharset", "add extended character set for identifier recognition", 0, 0, nullptr},
    {10, "-L[L][+]", "redirect screen output to file '%s', '+' writes to screen", 0, 0, ZOK_DEFAULT_LOG_NAME},
    CONT("and file, -LL[+] appends to existing file"),
    {2, "-LIB[..]", "specifies library function (-LIBname) or file with library", 0, 0, nullptr},
    CONT("functions (-LIB@namelist)"),
    {5, "-M", "list source file/include file dependency for every source file", 0, 0, nullptr},
    {5, "-N", "do not write output file", 0, 0, nullptr},
    {2, "-NOCPPCMT", "do not accept C++ comments '//' in C source code", 0, 0, nullptr},
    {3, "-NOCPPONCE", "disable '#pragma once' handling during preprocessing", 0, 0, nullptr},
    {3, "-NODIGRAPH", "no digraph translation", 0, 0, nullptr},
    {3, "-NOGNUCPP", "do not use GNU C preprocessor, use alternative preprocessor", 0, 0, nullptr},
    {5, "-NOLIB", "do not display library functions in the calltrees", 0, 0, nullptr},
    {9, "-NOPROT", "no warning when a function definition is used as prototype", 0, 0, nullptr},
    {5, "-NOREL", "display every branch, do not use 'relations shown at ...' messages", 0, 0, nullptr},
    {3, "-NOREPLACE", "no C++ keyword replacing", 0, 0, nullptr},
    {9, "-NOUNSAFE", "only warning, but no fatal error with unsafe preprocessing features", 0, 0, nullptr},
    {3, "-P[name]", "run C preprocessor before file scan, uses default include path from", 0, 0, nullptr},
    CONT("INCLUDE, user defined 'name' environment, path from -I and -E"),
    CONT("options, -D, -U, -B preprocessor defines, -T type/memory model info"),
    {5, "-Q[..]", "specifies name (-Qname) or file with names (-Q@namelist) of", 0, 0, nullptr},
    CONT("functions to dump contents"),
    {5, "-R", "display the calltree in reverse order as a list of the calling", 0, 0, nullptr},
    CONT("functions of the called function"),
    {6, "-RATIONAL", "generate Rational Rose Petal files for callgraph visualisation", 0, 0, nullptr},
    {6, "-RTF[x]", "generate RTF file, 'x' is optional filename (default: %s)", 0, 0, ZOK_DEFAULT_RTF_NAME},
    {5, "-S[..]", "specifies name (-Sname) or file with names (-S@namelist) of", 0, 0, nullptr},
    CONT("functions to search for and to dump"),
    {6, "-TAGS[x]", "generate TAGS file, 'x' is optional filename (default: TAGS)", 0, 0, nullptr},
    {3, "-Ttype,m", "set compiler type and memory model for preprocessing", 0, 0, nullptr},
    {3, "-U[..]", "specifies predefined name (-Uname) or file with predefined names", 0, 0, nullptr},
    CONT("(-U@namelist) to be undefined for preprocessing"),
    {5, "-V", "list functions which are prototyped but neither called nor defined", 0, 0, nullptr},
    {6, "-VCG[x]", "generate VCG file, 'x' is optional filename (default: %s)", 0, 0, ZOK_DEFAULT_VCG_NAME},
    {10, "-WD=path", "set working directory to 'path'", 0, 0, nullptr},
    {9, "-Wlevel", "set error message and warning level: 0...%lu (default: %lu)", 6, 6, nullptr},
    {5, "-Z[s]", "list callers/members for each function, 's' sorts by number of", 0, 0, nullptr},
    CONT("calls"),
    {5, "-a", "list all functions (also previously listed functions)", 0, 0, nullptr},
    {4, "-asmb[..]", "specifies keyword (-asmbname) or file with keywords (-asmb@list)", 0, 0, nullptr},
    CONT("which begin an assembler procedure"),
    {4, "-asmc[..]", "specifies keyword (-asmcname) or file with keywords (-asmc@list)", 0, 0, nullptr},
    CONT("which call an assembler procedure"),
    {4, "-asme[..]", "specifies keyword (-asmename) or file with keywords (-asme@list)", 0, 0, nullptr},
    CONT("which end an assembler procedure"),
    {4, "-asmlower", "convert assembler names to lower case", 0, 0, nullptr},
    {4, "-asmupper", "convert assembler names to upper case", 0, 0, nullptr},
    {5, "-c[s]", "number of calls to each function, 's' sorts by number of calls", 0, 0, nullptr},
    {2, "-calldef=x", "define a call, 'x' = caller,callee", 0, 0, nullptr},
    {9, "-charwarn", "warning if illegal characters are found in the source code", 0, 0, nullptr},
    {5, "-cmdline", "print command line information to output file", 0, 0, nullptr},
    {6, "-daVinci[x]", "generate daVinci file, 'x' is optional filename", 0, 0, nullptr},
    {-1, "", "(default: %s)", 0, 0, ZOK_DEFAULT_DAVINCI_NAME},
    {5, "-dirstat", "show directory statistics", 0, 0, nullptr},
    {5, "-dn", "limitation of the maximum function nestinglevel (n <= %lu)", FTREE_DEPTH_NO_LIMIT, 0, nullptr},
    {6, "-e[char]", "generate formatted text-files with function and file list", 0, 0, nullptr},
    {5, "-f", "display in short form, only function names", 0, 0, nullptr},
    {5, "-filetree", "display include file hierarchy tree for every source file", 0, 0, nullptr},
    {10, "-font@name", "specifies file with source view font color description", 0, 0, nullptr},
    {2, "-funcdef=x", "define a function, 'x' = type name<file,line>", 0, 0, nullptr},
    {7, "-g[name]", "read database, use 'name' as base name for database files", 0, 0, nullptr},
    {5, "-i[..]", "specifies name (-iname) or file with names (-i@namelist) of", 0, 0, nullptr},
    CONT("functions to ignore in the calltrees"),
    {9, "-ignoflow", "ignore internal buffer overflow (try to resync)", 0, 0, nullptr},
    {2, "-inctrace", "trace including files", 0, 0, nullptr},
    {5, "-l[1]", "list each function only once per consecutive calls, '1' only", 0, 0, nullptr},
    CONT("once per function body"),
    {8, "-lbpfile#", "limit for bytes per file", 0, 0, nullptr},
    {8, "-lbpfunc#", "limit for brace levels per function", 0, 0, nullptr},
    {8, "-lcpfile#", "limit for comment portion per file [%%]", 0, 0, nullptr},
    {8, "-lcpfunc#", "limit for control statements per function", 0, 0, nullptr},
    {8, "-lfpfile#", "limit for functions per file", 0, 0, nullptr},
    {8, "-llpfile#", "limit for lines per file", 0, 0, nullptr},
    {8, "-llpfunc#", "limit for lines per function", 0, 0, nullptr},
    {8, "-lopfile#", "limit for LOC per file", 0, 0, nullptr},
    {5, "-m[name]", "start calltree with function 'name' (default: main), -m+ starts", 0, 0, nullptr},
    CONT("with the topmost function"),
    {5, "-n[a]", "display critical call path, 'a' displays it for all functions", 0, 0, nullptr},
    CONT("without callers"),
    {5, "-noundef", "do not display undefined functions in the calltrees", 0, 0, nullptr},
    {5, "-ofile", "output to 'file' (default file: '%s')", 0, 0, ZOK_DEFAULT_OUTPUT_NAME},
    {9, "-tabwarn", "warning if tabulator characters are found in the source code", 0, 0, nullptr},
    {10, "-time", "print runtime information", 0, 0, nullptr},
    {7, "-touch", "touch file information in database if not up-to-date", 0, 0, nullptr},
    {5, "-u", "list undefined functions", 0, 0, nullptr},
    {3, "-vpath", "set 'path' for preprocessor output file", 0, 0, nullptr},
    {5, "-y", "file cross link list", 0, 0, nullptr},
    {5, "-z", "function call file reference list", 0, 0, nullptr},
    {10, "-?", "user help information, same as -h[elp]", 0, 0, nullptr},
    {10, "-??", "alphabetical sorted user help information", 0, 0, nullptr},
    {10, nullptr, "", 0, 0, nullptr},
    {10, "cmdfile", "file(s) with (additional) command line options", 0, 0, nullptr},
    {10, "[+]file", "source file(s), '+' searches also subdirectories for given file", 0, 0, nullptr},
    {10, "filelist", "file(s) with list of source file(s), wildcards accepted", 0, 0, nullptr},
    {11, nullptr, "", 0, 0, nullptr},
    {11, nullptr, "The use of command line wildcards '*' and '?' is possible.", 0, 0, nullptr},
    {11, nullptr, "Options can be stored in environment variable '%s' (use space as delimiter).", 0, 0, ZOK_TOOL_NAME},
    {0, nullptr, nullptr, 0, 0, nullptr},
};
#undef CONT

// Groups are listed in this order with their headings; 1 and 11 have none, as they hold the syntax
// line and the closing remarks. A group number used in help_table needs an entry here, before the
// closing 0.
static const HelpGroup help_groups[] = {
    {1, nullptr},          {2, "SOURCE ANALYSIS"}, {3, "PREPROCESSING"}, {4, "ASSEMBLER SOURCE ANALYSIS"},
    {5, "OUTPUT"},         {6, "OUTPUT FORMAT"},  {7, "DATABASE"},      {8, "METRICS LIMIT"},
    {9, "WARNING"},        {10, "MISC."},         {11, nullptr},        {0, nullptr},
};

const HelpEntry *ftree_help_table()
{
    return help_table;
}

void opt_print_help()
{
    opt_print_help_groups(help_table, help_groups, 3);
}

// Passes no groups, so the entries come out in the order of the table. New options must be
// inserted at their alphabetical place there, capitals before small letters.
void opt_print_help_sorted()
{
    opt_print_help_entries(help_table, 3);
}
