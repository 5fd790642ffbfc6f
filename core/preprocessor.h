// Preprocessor driver and the built-in C preprocessor.
//
// With "-P" the scan driver hands every top-level source to
// src_run_preprocessor, which builds an argument vector from the engine's
// settings, runs the GNU-derived preprocessor (gcpp_run) or, with
// "-NOGNUCPP", the built-in one (pp_main) in process, and loads the stream
// file they write as the context's memory image.
//
// The compiler types of "-Ttype,m" and the type sizes of "-Bsizes" only feed
// the preprocessor arguments.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SourceContext;

// ---- Driver -------------------------------------------------------------

// Path of the stream file of the current source.
extern std::string pp_stream_name;

// 0: the context reads the stream; -2: the stream could not be reopened;
// -3: the preprocessor was not run (name clash); other: its error status.
// The run ends (RunAbort) when the built-in preprocessor ran out of memory.
int src_run_preprocessor();
// Deletes the ".II" stream of the run, if one was named.
void src_remove_stream();
// Preprocesses the file of ctx (its main context) and, when that succeeded,
// lets parse read the stream; afterwards ctx and its file are current again
// (line markers may have left a copy of the context current), the stream is
// closed and deleted unless "-K" keeps it, and the GNU-derived preprocessor's
// include counts are booked. Gives src_run_preprocessor's result.
int src_preprocess_and_parse(SourceContext *ctx, const std::string &path, void (*parse)());

// Top-level files of the run that were preprocessed, and those of them whose
// preprocessing failed (reset at the start of a run).
extern unsigned pp_files_run;
extern unsigned pp_files_failed;
void pp_reset_file_counts();
// After the scan: names the failed files' count; true when files were
// preprocessed and every one failed (the run then ends with 1).
bool pp_report_failed_files();

// Builds the argument vector for the source "%s%s" of dir and name, as the
// driver passes it (argument 0 "DEDIDA", the stream name last). gnu selects
// the GNU-derived preprocessor's form. Also sets pp_stream_name.
std::vector<std::string> src_build_pp_arguments(const char *dir, const char *name, bool gnu);

// Stores "%s%s" of prefix and value in the slot (allocated with exactly the
// needed length).
void src_add_pp_argument(char **slot, const char *prefix, const char *value);
unsigned src_count_alt_tokens();
void src_add_alt_token_args(char **vector, unsigned &index);
void src_add_compiler_macro_args(char **vector, unsigned &index);

// Test seam: replaces pp_main/gcpp_run in the driver when set.
extern int (*pp_run_hook)(int argc, char **argv, bool gnu);

// ---- Compiler types ("-T") and type sizes ("-B") ---------------------------

struct MemoryModel {
    const char *letters;            // "" matches any model text
    const char *model_macros[2];
    const char *type_sizes;
    const char *pointer_sizes;
};

struct CompilerType {
    const char *name;
    const char *default_model;
    const char *macros[3];
    const char *cplusplus_macros[3];
    MemoryModel models[6];
};

// The table's rows; the last is this platform's compiler ("GNUC12"), the
// selection when no "-T" is given.
constexpr int compiler_type_count = 20;
constexpr int system_compiler_type = 19;
extern const CompilerType compiler_types[compiler_type_count];

// What the system compiler's row carries beyond the table's fixed fields:
// its predefined macros ("-D" texts, each list ends with a null) and the
// include directories searched after the user's.
struct SystemCompiler {
    const char *const *macros;              // both languages
    const char *const *c_macros;            // C only
    const char *const *cplusplus_macros;    // C++ only
    const char *const *c_include_dirs;
    const char *const *cplusplus_include_dirs;
    const char *const *builtin_only_macros;  // made by the GNU-derived preprocessor itself
};
extern const SystemCompiler system_compiler;
// The selected row, or the system compiler's when no "-T" selected one.
int effective_compiler_type();
extern int32_t compiler_type_index;
extern uint32_t memory_model_index;
extern uint32_t compiler_macro_count;
// The two texts of "-B" (owned), empty when not given.
extern std::string type_sizes;
extern std::string pointer_sizes;

void opt_reset_compiler_type();
void opt_set_compiler_type(const char *text);
void opt_count_cplusplus_macros();
void opt_set_type_sizes(const char *text);

