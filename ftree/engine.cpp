// The function-tree engine's run (options, the per-file loop, the output
// phase, the reset and release of the run's state) and its seams: the
// per-file dispatch, the "-D" name links, the definition look-up of the
// source view, the database switch and the "-LIB" library lists.
#include "ftree/engine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <unistd.h>

#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/option_words.h"
#include "core/outputs.h"
#include "core/options.h"
#include "core/pageframe.h"
#include "core/poll.h"
#include "core/preprocessor.h"
#include "core/readings.h"
#include "core/scanner.h"
#include "core/source.h"
#include "core/stats.h"
#include "core/strlist.h"
#include "core/tree.h"
#include "core/utils.h"
#include "ftree/asm.h"
#include "ftree/model.h"
#include "core/nametab.h"
#include "ftree/parser.h"
#include "ftree/pages.h"
#include "ftree/pending.h"
#include "ftree/reports.h"
#include "ftree/settings.h"
#include "core/bridge.h"

// Carries a run from the command line to its exit code. engine_main resets the global state, lets
// run_steps take the options, read a database, scan the files and write the reports, and then
// releases the state on one path, whether the run ended normally or by an exception.
// engine_scan_file handles units and included files alike, told apart by ftree_include_level; a
// FileAbort gives up one unit, a RunAbort the whole run. The steps communicate through globals
// such as the option words, src_current and main_context, so their order matters. The other
// functions serve name links, library lists, look-ups and the database base.
void opt_reset_compiler_type();
void opt_count_cplusplus_macros();
int src_run_preprocessor();
extern std::string pp_stream_name;

// Stays 0 until something fails and is then 1; engine_main returns it. ftree_free_state also reads
// it, since a failed run does not keep the file named by pp_stream_name.
int run_result = 0;
// The tool's names in banners, page titles and default file names.
const char *const product_abbreviation = "ZOK";
const char *const program_title = "ZOK Function Tree Generator for C/C++";
const char *const banner_text = "ZOK  Function Tree Generator for C/C++  Version 5.0  KAL Source Analysis";
const char *const notice_lines[NOTICE_LINE_COUNT] = {
    "ZOKWIN - member of the KAL family of source analysis tools",
    "This list was generated from the sources named on the command line.",
    "The call trees show which function calls which function.",
    "Report problems with a small source file that shows them.",
};
bool first_file_of_run = false;
uint32_t ftree_xref_base, ftree_file_base, ftree_stat_base;
bool ftree_asm_include_mark;
void (*ftree_run_end_hook)() = nullptr;

namespace {

constexpr size_t LIST_BUFFER_SIZE = 50000;
constexpr size_t STREAM_BUFFER_SIZE = 5000;
// Given to stdio as the buffer of list_stream, so it must live until that stream is closed.
// ftree_reset_state allocates it and ftree_free_state frees it after the close.
char *list_buffer;
// Name of the list that was really opened, empty if there is none. It outlasts ftree_free_state
// because the run time report needs it afterwards.
std::string list_name_copy;
std::string saved_working_dir;


std::string current_directory()
{
    std::string dir;
    char *cwd = getcwd(nullptr, 0);
    if (cwd) {
        dir = cwd;
        std::free(cwd);
    }
    return dir;
}

void close_quietly(FILE *&stream)
{
    if (stream) {
        output_untrack(stream);
        std::fclose(stream);
        stream = nullptr;
    }
}

bool output_names_clash()
{
    bool html = (option_word_b & FOPT_HTML) != 0;
    bool rtf = (option_word_b & FOPT_RTF) != 0;
    const std::string &html_main = ftree_html_main_page();
    if (html && output_name == html_main) {
        msg_printf("error: identical names for output file and HTML-output file\n");
        return true;
    }
    if (rtf && output_name == rtf_name) {
        msg_printf("error: identical names for output file and RTF-output file\n");
        return true;
    }
    if (html && rtf && html_main == rtf_name) {
        msg_printf("error: identical names for HTML-output file and RTF-output file\n");
        return true;
    }
    // Both tag files default to one name; the second would silently replace
    // the first.
    if ((option_word_b & FOPT_TAGS) && (option_word_b & FOPT_CTAGS) && tags_name == ctags_name) {
        msg_printf("error: identical names for TAGS file and CTAGS file\n");
        return true;
    }
    return false;
}

// Opens the main text list, the HTML pages and the RTF file and writes the
// head of the list. False when an output could not be opened.
bool open_output_streams()
{
    // The main list is the one output whose failure to open stops the run here. HTML pages or an
    // RTF file that cannot be opened just lose their option, and the rest is still written.
    list_stream = output_open_reported(output_name.c_str(), "w", "\nerror opening output file %s: %s\n");
    if (!list_stream) {
        // The main list could not be written: the run failed.
        run_result = 1;
        return false;
    }
    // A failed write of the main list ends the run (disk full).
    output_fail_at_once(list_stream);
    list_name_copy = output_name;
    // Has to come before the first output to the stream, as setvbuf may not be called once the
    // stream has been read or written.
    std::setvbuf(list_stream, list_buffer, _IOFBF, LIST_BUFFER_SIZE);
    msg_progress("\nwriting output file %s", output_name.c_str());
    if (function_count > 0 && (option_word_b & FOPT_HTML)) {
        // Pages that cannot be opened leave the other outputs to be written.
        if (ftree_html_open_pages()) {
            msg_progress(", HTML-output files");
        } else {
            // Clearing the option keeps later steps from treating HTML as active, while
            // output_failed makes engine_main return 1 although the run goes on.
            option_word_b &= ~FOPT_HTML;
            output_failed = true;
        }
    }
    if (function_count > 0 && (option_word_b & FOPT_RTF)) {
        rtf_stream = output_open_reported(rtf_name.c_str(), "w", "\nerror opening RTF output file %s: %s\n");
        if (rtf_stream)
            msg_progress(", RTF-output file %s", rtf_name.c_str());
        else
            option_word_b &= ~FOPT_RTF;
    }
    msg_progress("\n");
    list_write_banner(list_stream);
    list_write_notice();
    write_list_legend();
    if (option_word_b & FOPT_CMDLINE)
        opt_write_command_line();
    return true;
}

void run_steps(int argc, char **argv)
{
    msg_printf("%s\n\n", banner_text);
    if (argc < 2) {
        opt_print_help();
        return;
    }
    opt_read_environment(ZOK_TOOL_NAME, " ", opt_take_environment_word, false);
    opt_process_arguments(argc, argv);

    opt_count_cplusplus_macros();
    strlist_append_unique("", &include_dirs);
    nametab_intern_text("");
    if (option_word_a & FOPT_CPLUSPLUS)
        nametab_intern_text("_KAL_CPLUSPLUS_ANALYZED_");
    ftree_html_set_page_names();
    if ((option_word_a & FOPT_PREPROCESS) && (option_word_b & FOPT_CTAGS)) {
        msg_printf("option -CTAGS cannot work together with option -P, -CTAGS will be ignored\n");
        option_word_b &= ~FOPT_CTAGS;
    }
    if (output_names_clash())
        return;
    if (option_word_a & FOPT_READ_DB) {
        // The time passed so far is booked under misc before the read, so that the call after it
        // books the read alone. The same pattern splits the run into phases; leaving out one call
        // would charge its time to the next counter.
        time_misc += elapsed_ms();
        ftree_read_database();
        time_database_read += elapsed_ms();
    }
    ftree_register_library_functions();

    src_scan_file_arguments(argc, argv);
    GuiDisableStop();
    // The kept readings and the calls by callee name served the reading
    // alone: the reports take their room.
    ftree_forget_readings();
    ftree_forget_call_index();
    src_forget_kept_texts();

    if (pp_report_failed_files()) {
        run_result = 1;
        return;
    }
    if (!file_any_scanned() && !calldef_list) {
        msg_printf("nothing to do!\n");
        return;
    }
    time_misc += elapsed_ms();
    msg_progress("\n");
    file_sort_and_number(0);
    src_complete_include_relations();
    stats_print_run_summary();
    // Picks three number ranges above the function count, wide enough not to meet. For 2500
    // functions k is 3 and the bases are 3000, 6000 and 9000; for 1000 functions k is 2 and they
    // are 2000, 4000 and 6000. The + 1 keeps the first base above the count even at an exact
    // multiple of 1000.
    uint32_t k = function_count / 1000 + 1;
    ftree_xref_base = k * 1000;
    ftree_file_base = k * 2000;
    ftree_stat_base = k * 3000;
    rtf_xref_topic_base = ftree_xref_base;
    rtf_file_topic_base = ftree_file_base;
    rtf_stat_topic_base = ftree_stat_base;

    bool output = !(option_word_a & FOPT_NO_OUTPUT);
    if (output && !open_output_streams()) {
        ftree_html_close_pages();
        return;
    }
    ftree_write_reports();
    // The list was opened before it was known to stay empty of functions, so it is closed and
    // deleted. Clearing the stream and the name keeps ftree_free_state and the time report from
    // using them again.
    if (output && function_count == 0) {
        // "no items found": no list is left behind.
        output_untrack(list_stream);
        std::fclose(list_stream);
        list_stream = nullptr;
        std::remove(list_name_copy.c_str());
        list_name_copy.clear();
    } else if (output) {
        stats_write_report("functions", (option_word_a & FOPT_P) != 0);
        output_close_reported(list_stream, output_name.c_str());
    }
    if (html_calltree_stream) {
        html_end_calltree_page();
        ftree_html_close_pages();
        ftree_html_write_frameset();
        if (option_word_c & FOPT_HTMLHELP)
            html_write_help_project();
    }
    if (rtf_stream) {
        rtf_end_document(ZOK_TOOL_NAME);
        output_close_reported(rtf_stream, rtf_name.c_str());
        rtf_write_help_project();
    }
    time_output += elapsed_ms();
    if (ftree_run_end_hook)
        ftree_run_end_hook();
}


// ---------------------------------------------------------------- per file


bool is_assembler_name(const std::string &name)
{
    // The last dot counts and case does not: "boot.S" is assembler, "boot.s.c" is not, and a name
    // without a dot is not either.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const char *ext = name.c_str() + dot;
    return strcasecmp(ext, ".asm") == 0 || strcasecmp(ext, ".s") == 0;
}

// Reads one file in one of three ways: as assembler, through the preprocessor, or directly as C
// from memory. Assembler wins over the preprocessor when both apply. If the file cannot be opened
// it returns early, without counts and without marking the file as scanned.
void scan_opened_file(SourceContext *ctx, const std::string &file_text)
{
    bool preprocess = (option_word_a & FOPT_PREPROCESS) != 0;
    bool assembler = is_assembler_name(ctx->file->name ? ctx->file->name : "") ||
                     (ftree_asm_include_mark && ftree_include_level > 0);
    // A header read in earlier units may come from memory: files stay as
    // they are during a run.
    bool kept = !assembler && !preprocess && ftree_include_level > 0 && src_load_kept_image(ctx);
    FILE *stream = kept ? nullptr : src_open_scan_file(file_text);
    if (!stream && !kept)
        return;
    ctx->stream = stream;
    if (first_file_of_run) {
        msg_progress("ZOK analysis with%s preprocessing\n", preprocess ? "" : "out");
        first_file_of_run = false;
    }
    // Files stay as they are during a run: the size taken from the open
    // file also serves the counts at its end.
    if (stream)
        ctx->size = ctx->file_size = (uint32_t)open_file_size(stream);
    msg_progress("processing %s", file_text.c_str());
    if (ftree_include_level > 0)
        msg_progress(" [include level %u]", ftree_include_level);
    msg_progress("\n");
    GuiProgressResetLabels();
    GuiProgressFile(file_text.c_str());
    src_current_path = file_text;
    // A C file with text is read into memory in one piece and the stream is
    // not read again: stdio's own buffer would only add a copy and a status
    // call for its size.
    if (stream) {
        if (!assembler && !preprocess && ctx->size > 0)
            std::setvbuf(stream, nullptr, _IONBF, 0);
        else
            std::setvbuf(stream, nullptr, _IOFBF, STREAM_BUFFER_SIZE);
    }

    if (ftree_include_level == 0)
        ftree_clear_unit_marks();
    else if (!preprocess)
        readings_log_include(ctx->file, src_count_include(ctx->file) ? 1 : 0, true);

    int status = 0;
    if (assembler) {
        // main_context stays on the outermost file while its includes are parsed, so nested calls
        // must neither set nor clear it. If an exception skips the clearing, engine_scan_file does
        // it.
        if (ftree_include_level == 0)
            main_context = ctx;
        ftree_parse_asm_file(ctx->file->name ? std::strrchr(ctx->file->name, '.') : "");
        if (ftree_include_level == 0)
            main_context = nullptr;
    } else if (preprocess) {
        status = src_preprocess_and_parse(ctx, file_text, ftree_parse_c_file);
    } else {
        // The whole file is read into memory: the look-aheads of the
        // parsers step back cheaply.
        if (!kept && ctx->size > 0) {
            src_load_image(ctx);
            if (ftree_include_level > 0)
                src_keep_image(ctx);
        }
        if (ftree_include_level == 0)
            main_context = ctx;
        ftree_parse_c_file();
        if (ftree_include_level == 0)
            main_context = nullptr;
    }

    // A kept header has no stream but does hold an image, so testing the stream alone would miss
    // it.
    if (ctx->stream || ctx->in_memory)
        src_close(ctx, ctx->stream);

    src_store_file_counts(ctx, file_text.c_str(), preprocess);
    SourceContext *cur = src_current ? src_current : ctx;
    FileRecord *own = ctx->file;
    // Just the outermost file of a unit gets the mark, and not after a preprocessor failure.
    // engine_scan_file skips marked files at whatever level, so marking headers here would keep
    // later units from reading them.
    if (status == 0 && ftree_include_level == 0)
        own->flags |= FILE_SCANNED;
    if (status == 0)
        ftree_read_to_end = true;
    if ((cur->brace_depth > 0 || cur->extern_blocks > 0 || ctx->brace_depth > 0) && (warning_mask & 1))
        msg_warning("unexpected EOF - unbalanced braces");
}

}  // namespace

// Pushes a context for the file, scans it unless it was scanned before as a unit, and pops back to
// the context that was current. Level 0 means a new unit, for which the log of readings is started
// afresh.
void engine_scan_file(const char *path)
{
    if (ftree_include_level == 0) {
        readings_forget_open();
        readings_new_unit();
        time_misc += elapsed_ms();
    }
    SourceContext *ctx = src_push_file(path);
    src_current = ctx;
    std::string file_text =
        str_format("%s%s", ctx->file->dir ? ctx->file->dir : "", ctx->file->name ? ctx->file->name : "");
    if (!(ctx->file->flags & FILE_SCANNED)) {
        if (ftree_include_level == 0) {
            // The handler exists at level 0 alone, so a FileAbort thrown deep inside an include
            // passes through the nested calls and ends the whole unit. The contexts are then
            // closed in one go, which is why src_pop_file is not reached. The include level and
            // the comment and string states are set back, or they would leak into the next file.
            try {
                scan_opened_file(ctx, file_text);
            } catch (FileAbort &) {
                src_close_all_contexts();
                if (option_word_a & FOPT_PREPROCESS)
                    src_remove_stream();
                main_context = nullptr;
                ftree_include_level = 0;
                readings_forget_open();
                in_comment = 0;
                strings_span_lines = 0;
                time_analysis += elapsed_ms();
                return;
            }
        } else {
            scan_opened_file(ctx, file_text);
        }
    }
    FileRecord *unit = ctx->file;
    src_current = src_pop_file();
    if (ftree_include_level == 0) {
        main_context = nullptr;
        src_share_include_lists(unit);
    }
    time_analysis += elapsed_ms();
}

// The pseudo file "user defined name" that holds the functions of "-D"
// links and "-LIB" lists.
static FileRecord *pseudo_file()
{
    for (FileRecord *f = file_table; f; f = f->next)
        if (f->dir && std::strcmp(f->dir, FILE_PSEUDO_DIR) == 0 && f->name && !*f->name)
            return f;
    FileRecord *file = file_find_or_add("");
    if (file->name && *file->name)
        return file;
    std::free(file->dir);
    file->dir = mem_strdup(FILE_PSEUDO_DIR);
    return file;
}

// Puts a record of a "-D" link or a "-LIB" line into the pseudo file. Only
// the record moves: the file it was stamped with (after a "-funcdef=" the
// file that option named) keeps its directory.
static void place_in_pseudo_file(FunctionRecord *record)
{
    record->file = pseudo_file();
    record->line = 0;
    record->physical_line = 0;
}

// Makes name1 an alias of name2; note that ftree_add_macro_alias takes the two in the opposite
// order. The alias is then looked up by name to move its record into the pseudo file, since the
// link has no place in a source.
void engine_link_names(const char *name1, const char *name2)
{
    ftree_add_macro_alias(name2, name1, FUNC_MACRO | FUNC_MACRO_ALIAS, 0);
    FunctionEntry *alias = ftree_find_function(name1, nullptr, function_table[hash_name(name1)], 0);
    if (alias && alias->record)
        place_in_pseudo_file(alias->record);
}

// Takes the word at the column and looks it up first without a status filter, then with
// FUNC_CALLED. A null result leaves out_path and out_line untouched. A function without a file
// gives an empty path but still a line.
FunctionEntry *engine_find_definition_at(const char *line_text, size_t column, std::string &out_path,
                                         uint32_t &out_line)
{
    std::string word;
    scan_word_at(line_text, column, word);
    if (word.empty())
        return nullptr;
    FunctionEntry *chain = function_table[hash_name(word.c_str())];
    FunctionEntry *found = ftree_find_function(word.c_str(), nullptr, chain, 0);
    if (!found)
        found = ftree_find_function(word.c_str(), nullptr, chain, FUNC_CALLED);
    if (!found || !found->record)
        return nullptr;
    FileRecord *file = found->record->file;
    out_path = str_format("%s%s", file && file->dir ? file->dir : "", file && file->name ? file->name : "");
    out_line = found->record->line;
    return found;
}

void dbf_set_database_base(int on, const char *base)
{
    if (!on) {
        option_word_a &= ~FOPT_WRITE_DB;
        database_switch = false;
        std::free(database_base);
        database_base = mem_strdup(ZOK_DEFAULT_DATABASE_BASE);
        return;
    }
    option_word_a |= FOPT_WRITE_DB;
    database_switch = true;
    // The text is copied before database_base is freed, so base may point to the old value. A base
    // ending in a slash of either kind is a directory and gets the default name added; backslashes
    // are turned afterwards, so "out\" becomes "out/" plus the default name.
    std::string text = base ? base : "";
    if (text.empty()) {
        text = ZOK_DEFAULT_DATABASE_BASE;
    } else if (text.back() == '\\' || text.back() == '/') {
        text += ZOK_DEFAULT_DATABASE_BASE;
    }
    for (char &c : text)
        if (c == '\\')
            c = '/';
    std::free(database_base);
    database_base = mem_strdup(text.c_str());
}

int dbf_database_enabled()
{
    return database_switch && (option_word_a & FOPT_WRITE_DB) ? 1 : 0;
}

bool strlist_contains_nocase(const char *text, StringNode *list)
{
    for (StringNode *n = list; n; n = n->next)
        if (strcasecmp(n->text, text) == 0)
            return true;
    return false;
}

// Takes one line off the stream and adds it to library_list unless it is blank or starts with '#'
// or byte 255. Characters beyond 400 are dropped but still read, so the next call starts on a new
// line. Nothing tells the caller about the end of the stream; it has to test that itself.
void ftree_add_library_line(FILE *stream)
{
    std::string line;
    int c;
    while ((c = std::fgetc(stream)) != EOF && c != '\n')
        if (line.size() < 400)
            line += (char)c;
    size_t start = 0;
    while (start < line.size() && line[start] == ' ')
        start++;
    line.erase(0, start);
    if (line.empty() || line[0] == '#' || (unsigned char)line[0] == 255)
        return;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    str_trim_collapse(line);
    if (!line.empty())
        strlist_append_unique(line.c_str(), &library_list);
}

// Splits a declaration at the last space, star or parenthesis before the name. "char *strcpy()"
// loses its trailing parentheses and gives the name "strcpy" and the type "char *". "void
// (*signal())" gives "signal" and "void (*", and the parenthesis left in the type sets
// FUNC_POINTER_RESULT. A single word such as "exit()" walks back to index 0 and becomes a name
// without a type.
void ftree_register_library_functions()
{
    for (StringNode *n = library_list; n; n = n->next) {
        std::string text = n->text;
        str_trim_collapse(text);
        // An empty text would make size() - 1 wrap around to a huge index.
        size_t i = text.empty() ? 0 : text.size() - 1;
        while (i > 0 && (text[i] == '(' || text[i] == ')')) {
            text.erase(i);
            i--;
        }
        while (i > 0 && text[i] != ' ' && text[i] != '*' && text[i] != '(')
            i--;
        std::string name = i == 0 ? text : text.substr(i + 1);
        std::string type = i == 0 ? std::string() : text.substr(0, text[i] == '*' ? i + 1 : i);
        str_trim_collapse(name);
        str_trim_collapse(type);
        uint32_t extra = type.find('(') != std::string::npos ? FUNC_POINTER_RESULT : 0;
        FunctionEntry *entry = ftree_add_function(name.c_str(), type.c_str(), FUNC_LIBRARY | extra);
        if (entry->record)
            place_in_pseudo_file(entry->record);
    }
    strlist_free(&library_list);
}

// ---------------------------------------------------------------- run state

void ftree_reset_state()
{
    // Must run before the options are read, since it puts the settings back to their defaults. The
    // list buffer of an earlier run is freed before a new one is allocated, so engine_main can be
    // called again in the same process.
    pp_reset_file_counts();
    ftree_reset_settings();
    log_file = nullptr;
    log_screen_too = false;
    list_stream = nullptr;
    list_name_copy.clear();
    ftree_xref_base = ftree_file_base = ftree_stat_base = 0;
    ftree_asm_include_mark = false;
    options_reset_state();
    scan_reset_state();
    source_reset_state();
    files_reset_state();
    stats_reset_state();
    tree_reset_state();
    pageframe_reset_state();
    ftree_pages_reset_state();
    opt_reset_compiler_type();
    std::free(list_buffer);
    list_buffer = static_cast<char *>(mem_alloc(LIST_BUFFER_SIZE));
    ftree_parser_reset_state();
    ftree_forget_readings();
    ftree_model_reset_state();
    nametab_reset();
    nametab_empty_text = nullptr;
}

void ftree_free_state()
{
    std::fflush(nullptr);
    // A list whose writing stopped the run is named and not left behind.
    output_close_failed(list_stream);
    ftree_forget_readings();
    ftree_model_free_state();
    nametab_free();
    source_free_state();
    files_free_state();
    tree_free_state();
    ftree_parser_free_state();
    scan_free_state();
    options_free_state();
    ftree_free_settings();
    utils_free_state();
    opt_close_log();
    log_screen_too = false;
    ftree_close_tables();
    ftree_pages_free_state();
    pageframe_free_state();
    close_quietly(list_stream);
    // Comes after list_stream is closed, because fclose still flushes out of this buffer.
    std::free(list_buffer);
    list_buffer = nullptr;
    // The preprocessor's output file goes after a failed run, and also after a good one with
    // preprocessing on unless FOPT_KEEP_PP asks to keep it.
    if (!pp_stream_name.empty() &&
        (run_result == 1 || ((option_word_a & FOPT_PREPROCESS) && !(option_word_a & FOPT_KEEP_PP))))
        unlink(pp_stream_name.c_str());
}

// The first try covers the run and the second the release, so the state is released after a
// failure as well. No exception from either leaves this function: it is turned into a result of 1.
int engine_main(int argc, char **argv)
{
    run_result = 0;
    output_run_start();
    first_file_of_run = true;
    run_working_dir.clear();
    saved_working_dir = current_directory();
    run_abort_point_set = true;
    try {
        tz_force_gmt(true);
        time_misc = TIME_NOT_STARTED;
        time_misc = elapsed_ms();
        ftree_reset_state();
        run_steps(argc, argv);
    } catch (const RunAbort &) {
        run_result = 1;
    } catch (const std::bad_alloc &) {
        run_result = 1;
        // Reporting the lack of memory may itself throw; that is swallowed so that the release
        // below still takes place.
        try {
            fatal_out_of_memory();
        } catch (...) {
        }
    } catch (...) {
        run_result = 1;
    }
    run_abort_lock = 1;
    run_abort_point_set = false;
    bool time_report = (option_word_b & FOPT_TIME) != 0;
    try {
        tz_restore();
        ftree_free_state();
    } catch (...) {
        run_result = 1;
    }
    // An output that could not be written fails the run, after the others.
    if (output_failed)
        run_result = 1;
    time_misc += elapsed_ms();
    if (run_result == 0 && time_report &&
        !stats_write_run_time_report((option_word_a & FOPT_NO_OUTPUT) ? std::string() : list_name_copy))
        run_result = 1;
    // Swapping with a temporary gives the string's memory back, whereas clear() may keep it
    // allocated between runs.
    std::string().swap(list_name_copy);
    // An empty run_working_dir means there is no directory change to undo. The return comes after
    // the time report, whose list name may be relative to the directory of the run.
    if (!run_working_dir.empty())
        ChangeWorkingDirectory(saved_working_dir.c_str());
    run_abort_lock = 0;
    std::string().swap(saved_working_dir);
    std::string().swap(run_working_dir);
    return run_result;
}
