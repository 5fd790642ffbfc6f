// Records and globals shared by the files of the GNU-derived preprocessor.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/gcpp/gcpp.h"
#include "core/gcpp/xalloc.h"

typedef unsigned char uchar;

struct GcppHashNode;
struct GcppIfFrame;
struct GcppIncludeFile;
struct GcppIncludeDir;
struct GcppNameMapEntry;

struct GcppBuffer {
    const char *fname = nullptr;          // null for expansions and temporary buffers
    const char *nominal_fname = nullptr;
    GcppIncludeFile *inc = nullptr;
    GcppIncludeDir *dir = nullptr;
    long lineno = 0;
    int length = 0;                        // text bytes (output buffer: capacity)
    int comment_bytes = 0;
    int directive_lines = 0;
    int conditional_lines = 0;
    uchar *buf = nullptr;
    uchar *bufp = nullptr;
    GcppHashNode *macro = nullptr;
    GcppIfFrame *if_stack = nullptr;
    void *free_ptr = nullptr;
    char system_header = 0;
    // Offset of the appended "#pragma includefileend" marker's '#', -1 if none.
    int marker_offset = -1;
    bool lacks_newline = false;
    bool is_file = false;                  // a file level (main, include, -include/-imacros)
    bool marks_input = false;              // a temporary buffer whose text holds expansion marks
};

enum GcppNodeKind {
    T_DEFINE = 1, T_DISABLED, T_CONST, T_PCSTRING, T_SPEC_DEFINED,
    T_SPECLINE, T_DATE, T_TIME, T_FILE, T_BASE_FILE, T_INCLUDE_LEVEL, T_SIZE_TYPE, T_PTRDIFF_TYPE,
    T_WCHAR_TYPE, T_USER_LABEL_PREFIX, T_REGISTER_PREFIX, T_IMMEDIATE_PREFIX,
    // The feature tests of current compilers: __has_attribute(x) and the like.
    T_HAS_ATTRIBUTE, T_HAS_CPP_ATTRIBUTE, T_HAS_BUILTIN, T_HAS_INCLUDE, T_HAS_INCLUDE_NEXT, T_COUNTER,
    // _Pragma("..."): the pragma is taken out of the text.
    T_PRAGMA_OP
};

struct GcppParamRef {
    GcppParamRef *next;
    int stringify;
    int raw_before;
    int raw_after;
    char rest_args;
    int nchars;
    int argno;
};

struct GcppMacroDef {
    int nargs;
    int length;
    int predefined;
    uchar *expansion;
    int line;
    const char *file;
    char rest_args;
    GcppParamRef *pattern;
    uchar *argnames;
};

struct GcppHashNode {
    GcppHashNode *next;
    GcppHashNode *prev;
    GcppHashNode **bucket;
    int kind;
    int length;
    char *name;
    union {
        GcppMacroDef *defn;
        const char *cpval;
    } value;
    uint32_t seq;    // order of installation
};

struct GcppIfFrame {
    GcppIfFrame *next;
    const char *file;
    int line;
    int if_succeeded;
    const char *control_macro;
    int kind;    // index into the directive kinds below
};

enum GcppDirKind {
    D_DEFINE, D_IF, D_IFDEF, D_IFNDEF, D_ENDIF, D_ELSE, D_ELIF, D_LINE, D_INCLUDE, D_INCLUDE_NEXT, D_IMPORT,
    D_UNDEF, D_ERROR, D_WARNING, D_SCCS, D_PRAGMA, D_IDENT, D_ASSERT, D_UNASSERT
};

struct GcppDirective;
typedef int (*GcppHandler)(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir);

struct GcppDirective {
    int length;
    GcppHandler func;
    const char *name;
    int kind;
    char angle_brackets;
    char traditional_comments;
    char pass_thru;
};

struct GcppIncludeFile {
    GcppIncludeFile *next;
    char *fname;
    const char *control_macro;   // null none, "" once only
    int deps_output;
    struct stat st;
};

struct GcppNameMapEntry {
    GcppNameMapEntry *next;
    char *from;
    char *to;
};

struct GcppIncludeDir {
    GcppIncludeDir *next;
    int c_system_include_path;
    GcppNameMapEntry *name_map;
    int got_name_map;
    struct stat st;
    char *fname;       // prefix ending in "/", or "" for the current directory
    char *abs_fname;   // absolute form of the prefix, for the system-header test
};

struct GcppAssertToken {
    GcppAssertToken *next;
    uchar *text;
    int length;
};
struct GcppAnswer {
    GcppAnswer *next;
    GcppAssertToken *tokens;
};
struct GcppAssertion {
    GcppAssertion *next;
    GcppAssertion *prev;
    GcppAssertion **bucket;
    int length;
    char *name;
    GcppAnswer *answers;
};

struct GcppExprValue {
    uint64_t value;
    int32_t sign;   // -1 signed, 0 unsigned
};

// The macro table has GCPP_HASHSIZE chains (large, so that many macros stay
// cheap); "-dM" lists the macros in the order of the classic 1403 chains.
enum { GCPP_INPUT_STACK_MAX = 400, GCPP_HASHSIZE = 65521, GCPP_DUMP_ORDER_SIZE = 1403, GCPP_ASSERT_HASHSIZE = 37,
       GCPP_INCLUDE_HASHSIZE = 61 };

// ---- run state (gcpp_main.cpp) ----
struct GcppOptions {
    bool dollars_in_ident = true;
    bool cplusplus = false;
    bool cplusplus_comments = true;
    bool c89 = false;
    bool objc = false;
    bool put_out_comments = false;
    bool print_include_names = false;
    bool no_line_commands = false;
    bool traditional = false;
    bool trigraphs = false;
    bool warn_trigraphs = false;
    bool warn_comments = false;
    bool warn_traditional = false;
    bool warn_undef = false;
    bool warn_import = true;
    bool warnings_are_errors = false;
    bool inhibit_warnings = false;
    bool pedantic = false;
    bool pedantic_errors = false;
    bool lang_asm = false;
    bool lint = false;
    bool no_output = false;     // -dM or an -imacros file
    bool dump_macros_only = false; // -dM
    int dump_names = 0;         // 'N' 1, 'D' 2
    bool debug_output = false;  // -g3
    bool ifoutput = false;
    bool retry_8p3 = false;
    bool missing_is_warning = false;   // -M
    bool ignore_srcdir = false;
    bool no_precomp = true;
};
extern GcppOptions gcpp_opt;

extern GcppBuffer gcpp_input_stack[GCPP_INPUT_STACK_MAX];
extern int gcpp_indepth;
extern GcppBuffer gcpp_output_buffer;
extern int gcpp_errors;
extern const char *gcpp_progname;
extern GcppIfFrame *gcpp_if_stack;
extern bool gcpp_done_initializing;
extern bool gcpp_assertions_flag;     // an #if operand is being expanded
extern int gcpp_input_stack_tick;
extern int gcpp_system_include_depth;
extern int gcpp_include_imacros_depth;   // >0 while -include/-imacros files are read
extern bool gcpp_imacros_active;
extern const char *gcpp_wchar_type;
extern GcppHashNode *gcpp_hashtab[GCPP_HASHSIZE];
extern GcppAssertion *gcpp_assertion_hashtab[GCPP_ASSERT_HASHSIZE];
extern GcppIncludeFile *gcpp_include_hashtab[GCPP_INCLUDE_HASHSIZE];
extern GcppIncludeDir *gcpp_include_chain;        // start of the chain
extern GcppIncludeDir *gcpp_first_bracket_include;
extern GcppIncludeDir *gcpp_first_system_include;
extern GcppIncludeDir *gcpp_last_include;
extern int gcpp_max_include_len;
extern bool gcpp_deps_on;
extern bool gcpp_deps_missing_ok;   // DEPENDENCIES_OUTPUT (system headers left out)
extern FILE *gcpp_pcp_file;
// An #if or #elif operand is being expanded while "-pcp" is written: the
// preconditions of the text go to the "-pcp" file.
extern bool gcpp_pcp_inside_if;
void gcpp_pcp_precondition(const GcppHashNode *hp, const uchar *name, int len);
// Position of the '#' of the directive being handled (in its level's text).
extern uchar *gcpp_directive_start;

// ---- allocation helpers (gcpp_support.cpp) ----
char *gcpp_strdup(const char *text);
char *gcpp_strndup(const char *text, size_t n);
void *gcpp_xrealloc(void *p, size_t size);   // null -> "Memory exhausted."

// ---- diagnostics (gcpp_support.cpp) ----
void gcpp_error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void gcpp_warning(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void gcpp_pedantic_warning(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void gcpp_error_with_line(int line, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void gcpp_warning_with_line(int line, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void gcpp_pedantic_warning_with_line(int line, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void gcpp_pedantic_warning_at(const char *file, int line, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void gcpp_error_from_errno(const char *name);
void gcpp_perror(const char *name);
[[noreturn]] void gcpp_fatal_with_name(const char *name);
[[noreturn]] void gcpp_fatal(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void gcpp_internal_abort();
[[noreturn]] void gcpp_out_of_memory();
const char *gcpp_strerror(int err);
void gcpp_print_include_chain();
int gcpp_error_line(int line);
void gcpp_grow_output(GcppBuffer *op, int needed);
inline void gcpp_check_room(GcppBuffer *op, int needed)
{
    if (op->length - (op->bufp - op->buf) <= needed)
        gcpp_grow_output(op, needed);
}
inline void gcpp_put(GcppBuffer *op, uchar c)
{
    if (op->bufp - op->buf >= op->length - 1)
        gcpp_grow_output(op, 1);
    *op->bufp++ = c;
}
void gcpp_put_text(GcppBuffer *op, const void *text, size_t n);
void gcpp_put_str(GcppBuffer *op, const char *text);

// ---- names ----
extern bool gcpp_is_idchar[256];
extern bool gcpp_is_idstart[256];
extern bool gcpp_is_hor_space[256];
extern bool gcpp_is_space[256];
void gcpp_init_char_classes();
int gcpp_hash(const uchar *name, int len, int hashsize);
GcppHashNode *gcpp_install(const uchar *name, int len, int kind, const char *value, int hash);
GcppHashNode *gcpp_lookup(const uchar *name, int len, int hash);
void gcpp_delete_name(GcppHashNode *hp);
void gcpp_install_builtins(GcppBuffer *ip, GcppBuffer *op);
void gcpp_option_define(const char *text, GcppBuffer *op);
void gcpp_option_undef(const char *text, GcppBuffer *op);
void gcpp_option_assert(const char *text, const char *option, GcppBuffer *op);
GcppIncludeDir *gcpp_new_include_dir(GcppIncludeDir *prev, const char *prefix, const char *name);
void gcpp_append_include_dirs(GcppIncludeDir *first, GcppIncludeDir *last);
void gcpp_deps_add(const char *word, int spacer);
extern std::string gcpp_deps_text;
void gcpp_dump_macro(GcppHashNode *hp, FILE *f, GcppBuffer *op);
void gcpp_dump_all_macros(GcppBuffer *op);

// ---- scanner (gcpp_scan.cpp) ----
void gcpp_rescan(GcppBuffer *op, int output_marks);
int gcpp_handle_directive(GcppBuffer *ip, GcppBuffer *op);
extern const GcppDirective gcpp_directive_table[];
uchar *gcpp_skip_string(uchar *bp, uchar *limit, long start_line, long *count_newlines, int *backslash_newlines_p,
                        int *eofp);
uchar *gcpp_skip_comment_at(GcppBuffer *ip, uchar *bp, uchar *limit, long *line_counter, int nowarn, int *bytes);
void gcpp_skip_paren_group(GcppBuffer *ip);
void gcpp_convert_trigraphs(GcppBuffer *ip);
void gcpp_convert_ucns(GcppBuffer *ip);
const char *gcpp_get_lint_command(const uchar *start, const uchar *limit, const uchar **argstart, int *arglen,
                                  int *cmdlen);

// ---- include (gcpp_include.cpp) ----
int gcpp_do_include(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir);
int gcpp_open_include_file(const char *name, const char *written, GcppIncludeDir *searchptr, GcppIncludeFile **inc_out,
                           bool import);
void gcpp_read_include_file(int fd, GcppIncludeFile *inc, GcppBuffer *op, int system_header, GcppIncludeDir *dir);
GcppBuffer gcpp_expand_to_temp(const uchar *start, const uchar *limit, int output_marks, bool assertions,
                               bool marks_input = false);
int gcpp_is_system_include(const char *fname);
const char *gcpp_base_name(const char *path);
int gcpp_is_absolute(const char *path);
int gcpp_simplify_filename(char *path);
void gcpp_write_output();
void gcpp_safe_write(int fd, const char *buffer, size_t length);
bool gcpp_read_whole_file(int fd, const char *name, uchar **buf, int *length, int extra, bool is_main);
void gcpp_record_guard(GcppIncludeFile *inc, const char *name);

// ---- directives (gcpp_define.cpp) ----
int gcpp_do_define(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir);
int gcpp_do_undef(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir);
int gcpp_do_line(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir);
int gcpp_do_error(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir);
int gcpp_do_warning(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir);
int gcpp_do_ident(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir);
int gcpp_do_sccs(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir);
int gcpp_do_pragma(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir);
int gcpp_do_assert(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir);
int gcpp_do_unassert(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir);
int gcpp_test_assertion(const uchar *name, int len, int answer_given, GcppAssertToken *tokens);
GcppAssertToken *gcpp_read_token_list(uchar **bpp, uchar *limit, int *error_flag);
int gcpp_check_name(const uchar *symname, const uchar *limit, const char *usage);
void gcpp_pass_directive(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir);

// ---- expansion (gcpp_expand.cpp) ----
void gcpp_write_line_marker(GcppBuffer *ip, GcppBuffer *op, int conditional, int file_change);
uchar *gcpp_quote_string(GcppBuffer *op, const char *text);
void gcpp_expand_macro(GcppHashNode *hp, GcppBuffer *op);
void gcpp_builtin_value(GcppHashNode *hp, GcppBuffer *op);
struct tm *gcpp_timestamp();
void gcpp_pop_level();

// ---- conditionals (gcpp_cond.cpp) ----
int gcpp_do_if(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir);
int gcpp_do_ifdef(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir);
int gcpp_do_elif(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir);
int gcpp_do_else(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir);
int gcpp_do_endif(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir);
void gcpp_skip_group(GcppBuffer *ip, int any, GcppBuffer *op);
const char *gcpp_dir_kind_name(int kind);

// ---- #if expressions (gcpp_expr.cpp) ----
// Nonzero when the expression is true (64-bit arithmetic).
uint64_t gcpp_eval_if_expression(const uchar *text, int length);
// Whether "#include" of the operand text ("name" or <name>) would find a
// file (next: searching after the current file's directory).
bool gcpp_include_exists(const std::string &operand, bool next);
// The value of __has_attribute (cpp: __has_cpp_attribute) for a name.
int gcpp_attribute_value(const std::string &name, bool cpp);
// The names __has_builtin answers 1 for (gcpp_builtins.cpp, written by
// tests/tools/gcc_builtins_table.sh), sorted by byte value; languages: 1 C,
// 2 C++, 3 both.
struct GcppBuiltinName {
    const char *name;
    unsigned char languages;
};
extern const GcppBuiltinName gcpp_builtin_names[];
extern const size_t gcpp_builtin_name_count;
// The value of __has_builtin for a name in the current language.
int gcpp_builtin_value(const std::string &name);
int gcpp_parse_escape(const uchar **pp, const uchar *limit, int64_t mask, bool *abandon);
