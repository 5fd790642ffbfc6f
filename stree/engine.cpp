// The structure-tree engine's run: options, the per-file loop, the output
// phase, and the reset and release of the run's whole state.
#include "stree/engine.h"

#include <cerrno>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

#include "core/preprocessor.h"
#include "core/deps.h"
#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/option_words.h"
#include "core/outputs.h"
#include "core/options.h"
#include "core/pageframe.h"
#include "core/poll.h"
#include "core/scanner.h"
#include "stree/settings.h"
#include "core/source.h"
#include "core/stats.h"
#include "core/strlist.h"
#include "core/tree.h"
#include "core/utils.h"
#include "core/bridge.h"
#include "stree/database.h"
#include "stree/hierarchy.h"
#include "stree/html_pages.h"
#include "stree/model.h"
#include "stree/oom.h"
#include "stree/reports.h"
#include "stree/scan.h"

// Compiler type selection of the preprocessor driver.
void opt_reset_compiler_type();
void opt_count_cplusplus_macros();
// The preprocessor output file of the run ("" when none was written).
extern std::string pp_stream_name;

int run_result = 0;
// The tool's names in banners, page titles and default file names.
const char *const product_abbreviation = "ZEB";
const char *const program_title = "ZEB Structure Tree Generator for C/C++";

const char *const banner_text =
    "ZEB  Structure Tree Generator for C/C++  Version 5.0  KAL Source Analysis";

const char *const notice_lines[NOTICE_LINE_COUNT] = {
    "ZEBWIN - member of the KAL family of source analysis tools",
    "This list was generated from the sources named on the command line.",
    "The data type trees show what the sources declare, not how they run.",
    "Report problems with a small source file that shows them.",
};

std::string saved_working_dir;
bool first_file_of_run = false;
char *list_buffer = nullptr;

// Copy of output_name taken when the main text list was opened.
static std::string list_name_copy;


static std::string current_directory()
{
    std::string dir;
    char *cwd = getcwd(nullptr, 0);
    if (cwd) {
        dir = cwd;
        free(cwd);
    }
    return dir;
}

// Every module of the run with its reset (start of a run) and its release
// (end of a run). Resets go down the table, releases come back up, so a
// module is released before the modules it was set up on.
struct ModuleState {
    const char *name;
    void (*reset)();
    void (*release)();
};

static const ModuleState run_modules[] = {
    {"settings", opt_reset_settings, opt_free_settings},
    {"utilities", nullptr, utils_free_state},
    {"option sources", options_reset_state, options_free_state},
    {"scanner", scan_reset_state, scan_free_state},
    {"source reader", source_reset_state, source_free_state},
    {"file table", files_reset_state, files_free_state},
    {"statistics", stats_reset_state, nullptr},
    {"trees", tree_reset_state, tree_free_state},
    {"page frame", pageframe_reset_state, pageframe_free_state},
    {"structure pages", html_pages_reset_state, html_pages_free_state},
    {"hierarchy writers", hierarchy_reset_state, hierarchy_free_state},
    {"report driver", reports_reset_state, reports_free_state},
    {"object-oriented metrics", oom_reset_state, nullptr},
    {"scan driver", stree_scan_reset_state, stree_scan_free_state},
    {"database", database_reset_state, database_free_state},
    {"compiler types", opt_reset_compiler_type, nullptr},
    {"data-type model", model_reset_state, model_free_state},
};

void stree_reset_state()
{
    pp_reset_file_counts();
    log_file = nullptr;
    log_screen_too = false;
    list_stream = nullptr;
    list_name_copy.clear();
    rtf_xref_topic_base = rtf_file_topic_base = rtf_stat_topic_base = rtf_class_topic_base = 0;
    free(list_buffer);
    list_buffer = static_cast<char *>(mem_alloc(LIST_BUFFER_SIZE));
    for (const ModuleState &m : run_modules)
        if (m.reset)
            m.reset();
}

// Closes a stream of the run without checking (the run is over).
static void close_quietly(FILE *&stream)
{
    if (stream) {
        output_untrack(stream);
        fclose(stream);
        stream = nullptr;
    }
}

void stree_free_state()
{
    if (list_stream)
        fflush(list_stream);
    // A list whose writing stopped the run is named and not left behind.
    output_close_failed(list_stream);
    if (log_file)
        fflush(log_file);
    for (size_t i = std::size(run_modules); i-- > 0;)
        if (run_modules[i].release)
            run_modules[i].release();
    opt_close_log();
    log_screen_too = false;
    close_quietly(list_stream);
    free(list_buffer);
    list_buffer = nullptr;
    if (!pp_stream_name.empty() &&
        (run_result == 1 ||
         ((option_word_a & OPT_PREPROCESS) && !(option_word_a & OPT_KEEP_PP_OUTPUT))))
        unlink(pp_stream_name.c_str());
}

// Opens the main text list, the HTML pages and the RTF file and writes the
// head of the text list. False when an output could not be opened.
static bool open_output_streams()
{
    list_stream = output_open_reported(output_name.c_str(), "w", "\nerror opening output file %s: %s\n");
    if (!list_stream) {
        // The main list could not be written: the run failed.
        run_result = 1;
        return false;
    }
    // A failed write of the main list ends the run (disk full).
    output_fail_at_once(list_stream);
    list_name_copy = output_name;
    setvbuf(list_stream, list_buffer, _IOFBF, LIST_BUFFER_SIZE);
    msg_progress("\nwriting output file %s", output_name.c_str());
    if (type_entry_count > 0 && (option_word_b & OPT_HTML)) {
        // Pages that cannot be opened leave the other outputs to be written.
        if (html_open_page_streams()) {
            msg_progress(", HTML-output files");
        } else {
            html_close_page_streams();
            option_word_b &= ~OPT_HTML;
            output_failed = true;
        }
    }
    if (type_entry_count > 0 && (option_word_b & OPT_RTF)) {
        rtf_stream = output_open_reported(rtf_name.c_str(), "w", "\nerror opening RTF output file %s: %s\n");
        if (rtf_stream)
            msg_progress(", RTF-output file %s", rtf_name.c_str());
        else
            option_word_b &= ~OPT_RTF;
    }
    msg_progress("\n");
    list_write_banner(list_stream);
    list_write_notice();
    write_list_legend();
    if (option_word_b & OPT_CMDLINE)
        opt_write_command_line();
    return true;
}

// True when two output names clash (exact comparison).
static bool output_names_clash()
{
    bool html = (option_word_b & OPT_HTML) != 0;
    bool rtf = (option_word_b & OPT_RTF) != 0;
    if (html && output_name == html_calltree_page) {
        msg_printf("error: identical names for output file and HTML-output file\n");
        return true;
    }
    if (rtf && output_name == rtf_name) {
        msg_printf("error: identical names for output file and RTF-output file\n");
        return true;
    }
    if (html && rtf && html_calltree_page == rtf_name) {
        msg_printf("error: identical names for HTML-output file and RTF-output file\n");
        return true;
    }
    return false;
}

// Steps from the options to the end of the output; returns early (result 0)
// where the run has nothing more to do.
static void run_steps(int argc, char **argv)
{
    msg_printf("%s\n\n", banner_text);
    if (argc < 2) {
        opt_print_help();
        return;
    }
    opt_read_environment(ZEB_TOOL_NAME, " ", opt_take_environment_word, false);
    opt_process_arguments(argc, argv);

    opt_count_cplusplus_macros();
    strlist_append_unique("", &include_dirs);
    if (option_word_a & OPT_CPLUSPLUS)
        nametab_intern("_KAL_CPLUSPLUS_ANALYZED_");
    html_build_page_names();
    if (!(option_word_a & OPT_CPLUSPLUS)) {
        option_word_a &= ~OPT_CLASS_GRAPH;
        option_word_c &= ~OPT_OOM;
    }
    if (output_names_clash())
        return;

    if (option_word_a & OPT_READ_DATABASE) {
        time_misc += elapsed_ms();
        stree_read_database();
        time_database_read += elapsed_ms();
    }

    src_scan_file_arguments(argc, argv);
    GuiDisableStop();

    if (pp_report_failed_files()) {
        run_result = 1;
        return;
    }
    if (!file_any_scanned()) {
        msg_printf("nothing to do!\n");
        return;
    }
    time_misc += elapsed_ms();
    msg_progress("\n");
    file_sort_and_number(0);
    src_complete_include_relations();
    stats_print_run_summary();

    uint32_t n = type_entry_count / 1000 + 1;
    rtf_xref_topic_base = n * 1000;
    rtf_file_topic_base = n * 2000;
    rtf_stat_topic_base = n * 3000;
    rtf_class_topic_base = n * 4000;

    bool output = !(option_word_a & OPT_NO_OUTPUT);
    if (output && !open_output_streams()) {
        html_close_page_streams();
        return;
    }
    stree_write_reports();
    if (output) {
        stats_write_report("data types", (option_word_a & OPT_LEGACY_P) != 0);
        output_close_reported(list_stream, output_name.c_str());
    }
    if (html_calltree_stream) {
        html_end_calltree_page();
        html_close_page_streams();
        html_write_frameset();
        if (option_word_c & OPT_HTMLHELP)
            html_write_help_project();
    }
    if (rtf_stream) {
        rtf_end_document(ZEB_TOOL_NAME);
        output_close_reported(rtf_stream, rtf_name.c_str());
        rtf_write_help_project();
    }
    time_output += elapsed_ms();
}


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
        stree_reset_state();
        time_misc = TIME_NOT_STARTED;
        time_misc = elapsed_ms();
        run_steps(argc, argv);
    } catch (const RunAbort &) {
        run_result = 1;
    } catch (const std::bad_alloc &) {
        run_result = 1;
        try {
            fatal_out_of_memory();
        } catch (...) {
        }
    } catch (...) {
        // A file or preprocessor jump that no inner point caught ends the
        // run like an abort instead of the process.
        run_result = 1;
    }

    // Clean-up: an abort can no longer jump into the half-freed state.
    run_abort_lock = 1;
    run_abort_point_set = false;
    try {
        tz_restore();
        stree_free_state();
    } catch (...) {
        run_result = 1;
    }
    // An output that could not be written fails the run, after the others.
    if (output_failed)
        run_result = 1;
    time_misc += elapsed_ms();

    if (run_result == 0) {
        try {
            msg_printf("\n%s\n", notice_lines[0]);
        } catch (...) {
        }
        if ((option_word_b & OPT_TIME) &&
            !stats_write_run_time_report((option_word_a & OPT_NO_OUTPUT) ? std::string() : list_name_copy))
            run_result = 1;
    }
    list_name_copy.clear();
    std::string().swap(list_name_copy);
    if (!run_working_dir.empty())
        ChangeWorkingDirectory(saved_working_dir.c_str());
    run_abort_lock = 0;
    std::string().swap(saved_working_dir);
    std::string().swap(run_working_dir);
    return run_result;
}
