// Shared state of the built-in preprocessor (pp_run.cpp, pp_macros.cpp,
// pp_input.cpp). One run at a time; pp_main resets everything.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/pp/pp.h"
#include "core/preprocessor.h"

// Internal marks inside texts.
constexpr int PP_MARK_STRINGIZE = 28;
constexpr int PP_MARK_NOEXPAND = 29;
constexpr int PP_MARK_JOIN = 30;
constexpr int PP_MARK_BLANK = 31;
// Escape of a literal byte of 127 or above inside an encoded macro body (the
// byte 26 ends a text-mode file, so it never reaches a body as itself).
constexpr int PP_MARK_LITERAL = 26;
constexpr int PP_PARAM_BASE = 127;
constexpr int PP_MAX_PARAMS = 31;

// Character classes.
enum : uint8_t {
    PPC_OTHER = 0,
    PPC_DIGIT = 1,
    PPC_LETTER = 2,
    PPC_QUOTE = 30,
    PPC_DOT = 31,
    PPC_BLANK = 32,
    PPC_BACKSLASH = 33,
    PPC_END = 34,
    // 3 to 29: operator codes of the #if evaluator (the character's class)
};
extern uint8_t pp_class[256];
inline bool pp_is_letter(int c) { return pp_class[c & 255] == PPC_LETTER; }
inline bool pp_is_digit(int c) { return pp_class[c & 255] == PPC_DIGIT; }
inline bool pp_is_ident(int c) { uint8_t k = pp_class[c & 255]; return k == PPC_LETTER || k == PPC_DIGIT; }
inline bool pp_is_blank(int c) { return pp_class[c & 255] == PPC_BLANK; }

struct PpInputLevel {
    uint32_t saved_line = 0;
    uint32_t recursion_credit = 0;
    bool self_reference = false;
    bool is_file = false;
    unsigned long file_size = 0;
    int32_t comment_bytes = 0;
    uint32_t code_lines = 0;
    uint32_t token_count = 0;
    uint32_t directive_lines = 0;
    uint32_t conditional_lines = 0;
    size_t pos = 0;
    uint64_t bytes_read = 0;          // bytes of the file consumed so far
    FILE *stream = nullptr;
    PpInputLevel *parent = nullptr;
    std::string name;
    bool has_line_name = false;
    std::string line_name;
    std::string text;
    bool at_eof = false;              // file: the stream has no more lines
    bool nul_warned = false;
    const struct PpSymbol *macro = nullptr;
};

struct PpIncludedFile {
    std::string path;
    bool once = false;
};

struct PpSymbol {
    PpSymbol *link = nullptr;
    bool has_text = false;
    std::string text;
    std::string file;
    uint32_t line = 0;
    int hash = 0;
    int params = -1;          // -1 object-like; -2.. computed
    bool varargs = false;
    std::string name;
};

// Run state.
extern PpInputLevel *pp_input;
extern int pp_error_flag;
extern int pp_error_count;
extern uint32_t pp_line;
extern bool pp_need_marker;
extern bool pp_marker_written;
extern bool pp_has_marker_file;
extern std::string pp_marker_file;
extern int pp_include_level;
extern bool pp_keep_comments;
extern bool pp_in_string;
extern bool pp_gnuc;
extern bool pp_cplusplus;
extern bool pp_pragma_once_enabled;
extern bool pp_pragma_once_asked;
extern bool pp_retry_8p3;
extern bool pp_compiling;
extern uint8_t pp_if_stack[64];
extern int pp_if_depth;
extern bool opt_C, opt_E, opt_M, opt_P, opt_Q, opt_W, opt_Y, opt_Z;
extern std::vector<PpIncludedFile> pp_included_files;
extern int pp_current_included;
extern std::vector<std::string> pp_include_dirs;
extern std::string pp_token;
extern std::string pp_work_buffer;
extern uint32_t pp_recursion_depth;
extern const PpSymbol *pp_outer_macro;
extern std::vector<std::string> pp_macro_args;
extern int pp_open_files;
extern bool pp_expansion_boundary;
extern bool pp_in_if;
extern uint64_t pp_levels_ended;
extern bool pp_boundary_pending;
// A kept "//" comment is on the current output line.
extern bool pp_line_comment_open;
// The current output line is a passed-on #pragma whose newline is pending.
extern bool pp_pragma_line_open;

struct PpTypeSize { uint32_t bits; uint32_t size; uint32_t pointer; };
extern PpTypeSize pp_type_sizes[9];

// Output.
void pp_output_char(int c);
void pp_output_text(const std::string &text);
void pp_output_format(const char *format, ...) __attribute__((format(printf, 1, 2)));
void pp_write_line_marker();
void pp_forget_marker_file();
void pp_select_included_file(const std::string &path);
void pp_poll_gui_events();
uint32_t pp_file_line();
PpInputLevel *pp_file_level();
// Whether a level is still on the input stack (reading may end a file).
bool pp_level_alive(const PpInputLevel *level);
const std::string &pp_level_display_name(const PpInputLevel *level);

// Input (pp_input.cpp).
void pp_init_classes();
int pp_next_char();
void pp_unget_char(int c);
void pp_push_text(const std::string &text);
int pp_get_char_no_marks();
int pp_skip_line();
int pp_skip_blanks();
void pp_scan_identifier(int first);
PpSymbol *pp_lookup_identifier(int first);
bool pp_expand_identifier(int first);
bool pp_catenate();
typedef void (*PpSink)(int c);
int pp_scan_string(int quote, PpSink sink);
void pp_scan_number(int first, PpSink sink);
void pp_save_char(int c);
PpInputLevel *pp_new_level(const std::string &name);
void pp_free_levels();
void pp_pop_level();
void pp_replace_trigraphs(std::string &line, bool option_text);
void pp_replace_digraphs(std::string &line, bool option_text);
void pp_check_text_size(size_t size, const char *what, const std::string &detail);

// Symbols.
PpSymbol *pp_find_symbol(const std::string &name);
PpSymbol *pp_define_symbol(const std::string &name, bool remove, bool protect);
bool pp_check_predefined(const std::string &name);
const PpSymbol *pp_find_alias_cycle(const std::string &name, bool second);
void pp_clear_symbols();
void pp_free_symbols();
void pp_symbol_text_changed(PpSymbol *symbol, const std::string *old_text);
std::string pp_defining_file();

// Diagnostics.
[[noreturn]] void pp_fatal(const char *format, const char *text);
void pp_error(const char *format, const char *text);
void pp_error_num(const char *format, long number);
void pp_warning(const char *format, const char *text);
void pp_warning_num(const char *format, long number);

// Macros and #if (pp_macros.cpp).
void pp_do_define();
void pp_do_undef();
void pp_expand_macro(PpSymbol *symbol);
int32_t pp_eval_if();
void pp_reset_macros();

// Run (pp_run.cpp).
bool pp_in_macro_level();
