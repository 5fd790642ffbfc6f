// Option words and named settings of the function-tree engine. The option
// words themselves (option_word_a/b/c) and the settings both engines share
// are declared in core/settings.h; the bits the core reads stand at the same
// positions in both engines. The names below are the function tree's own.
#pragma once
#include <cstdint>
#include <string>

#include "core/settings.h"
#include "core/strlist.h"

// option_word_a
constexpr uint32_t FOPT_A_DEFAULT = 0x00090003u;   // -x, -r, -p, -s
constexpr uint32_t FOPT_X = 0x1;
constexpr uint32_t FOPT_R = 0x2;
constexpr uint32_t FOPT_ROOT = 0x4;                // -m
constexpr uint32_t FOPT_SHORT = 0x8;               // -f
constexpr uint32_t FOPT_ALL = 0x10;                // -a
constexpr uint32_t FOPT_PROTO_ONLY = 0x20;         // -V
constexpr uint32_t FOPT_CALLSTAT = 0x40;           // -c
constexpr uint32_t FOPT_CALLSTAT_SORTED = 0x80;    // -cs
constexpr uint32_t FOPT_REVERSE = 0x100;           // -R
constexpr uint32_t FOPT_SEARCH = 0x200;            // -S
constexpr uint32_t FOPT_UNDEFINED = 0x400;         // -u
constexpr uint32_t FOPT_ONCE_CONSECUTIVE = 0x800;  // -l
constexpr uint32_t FOPT_FILE_TABLES = 0x1000;      // -C
constexpr uint32_t FOPT_FILE_TABLES_BY_LINE = 0x2000;  // -Cs
constexpr uint32_t FOPT_CRITICAL = 0x4000;         // -n
constexpr uint32_t FOPT_CRITICAL_ALL = 0x8000;     // -na
constexpr uint32_t FOPT_P = 0x10000;               // -p
constexpr uint32_t FOPT_INCLUDE_FOLLOW = 0x20000;  // -I, -E
constexpr uint32_t FOPT_DEPENDENCIES = 0x40000;    // -M
constexpr uint32_t FOPT_S = 0x80000;               // -s
constexpr uint32_t FOPT_IGNORE = 0x100000;         // -i
constexpr uint32_t FOPT_WRITE_DB = 0x200000;       // -G
constexpr uint32_t FOPT_READ_DB = 0x400000;        // -g
constexpr uint32_t FOPT_CALLERS = 0x800000;        // -Z
constexpr uint32_t FOPT_CALLERS_SORTED = 0x1000000;  // -Zs
constexpr uint32_t FOPT_CALL_FILE_REF = 0x2000000; // -z
constexpr uint32_t FOPT_NO_OUTPUT = OPT_NO_OUTPUT;     // -N
constexpr uint32_t FOPT_PREPROCESS = OPT_PREPROCESS;    // -P
constexpr uint32_t FOPT_CPLUSPLUS = OPT_CPLUSPLUS;    // -C++
constexpr uint32_t FOPT_KEEP_PP = OPT_KEEP_PP_OUTPUT;      // -K

// option_word_b
constexpr uint32_t FOPT_B_DEFAULT = 0x8u;
constexpr uint32_t FOPT_TABLES = OPT_TEXT_TABLES;              // -e
constexpr uint32_t FOPT_FILE_XREF = OPT_FILE_XREF;           // -y
constexpr uint32_t FOPT_EXTRA_CHARS = OPT_EXTRA_CHARSET;         // -J
constexpr uint32_t FOPT_CPP_COMMENTS = OPT_CPP_COMMENTS;        // default, -NOCPPCMT
constexpr uint32_t FOPT_TIME = OPT_TIME;               // -time
constexpr uint32_t FOPT_CMDLINE = OPT_CMDLINE;            // -cmdline
constexpr uint32_t FOPT_MISSING_INCLUDE_WARN = OPT_MISSING_INCLUDE_WARNING;  // -I*
constexpr uint32_t FOPT_NOUNDEF = 0x80;            // -noundef
constexpr uint32_t FOPT_FILETREE = OPT_FILETREE;          // -filetree
constexpr uint32_t FOPT_CHARWARN = OPT_CHARWARN;          // -charwarn
constexpr uint32_t FOPT_NOLIB = 0x400;             // -NOLIB
constexpr uint32_t FOPT_TOUCH = OPT_TOUCH;             // -touch
constexpr uint32_t FOPT_NOUNSAFE = OPT_NOUNSAFE;         // -NOUNSAFE
constexpr uint32_t FOPT_NODIGRAPH = OPT_NODIGRAPH;        // -NODIGRAPH
constexpr uint32_t FOPT_NOREPLACE = OPT_NOREPLACE;        // -NOREPLACE
constexpr uint32_t FOPT_DUMP = 0x8000;             // -Q
constexpr uint32_t FOPT_ONCE_PER_BODY = 0x10000;   // -l1
constexpr uint32_t FOPT_INCLUDE_8P3 = OPT_INCLUDE_8P3;     // -I8.3
constexpr uint32_t FOPT_RTF = OPT_RTF;           // -RTF
constexpr uint32_t FOPT_HTML = OPT_HTML;          // -HTML
constexpr uint32_t FOPT_TAGS = OPT_TAGS;         // -TAGS
constexpr uint32_t FOPT_CTAGS = 0x20000000;        // -CTAGS
constexpr uint32_t FOPT_RATIONAL = OPT_RATIONAL;    // -RATIONAL

// option_word_c
constexpr uint32_t FOPT_C_DEFAULT = 0x102000u;
constexpr uint32_t FOPT_VCG = OPT_VCG;
constexpr uint32_t FOPT_VCG_PLUS = OPT_VCG_PLUS;
constexpr uint32_t FOPT_GML = OPT_GML;
constexpr uint32_t FOPT_GML_PLUS = OPT_GML_PLUS;
constexpr uint32_t FOPT_DOT = OPT_DOT;
constexpr uint32_t FOPT_DOT_PLUS = OPT_DOT_PLUS;
constexpr uint32_t FOPT_LIMITS = OPT_LIMITS;
constexpr uint32_t FOPT_CPPWARN = OPT_CPPWARN;
constexpr uint32_t FOPT_DIRSTAT = OPT_DIRSTAT;
constexpr uint32_t FOPT_NOPROT = 0x1000;
constexpr uint32_t FOPT_PRAGMA_ONCE = OPT_PRAGMA_ONCE;
constexpr uint32_t FOPT_INCTRACE = OPT_INCTRACE;
constexpr uint32_t FOPT_IGNOFLOW = OPT_IGNOFLOW;
constexpr uint32_t FOPT_DAVINCI = OPT_DAVINCI;
constexpr uint32_t FOPT_DAVINCI_PLUS = OPT_DAVINCI_PLUS;
constexpr uint32_t FOPT_GNU_CPP = OPT_GNU_CPP;
constexpr uint32_t FOPT_HTMLHELP = OPT_HTMLHELP;
constexpr uint32_t FOPT_TABWARN = OPT_TABWARN;
constexpr uint32_t FOPT_NOREL = OPT_NOREL;
constexpr uint32_t FOPT_FILES_BY_NAME = OPT_FILES_BY_NAME;
constexpr uint32_t FOPT_FILES_BY_DIR = OPT_FILES_BY_DIR;

// Default names.
#define ZOK_TOOL_NAME "ZOK"
#define ZOK_DEFAULT_OUTPUT_NAME "ZOK.LST"
#define ZOK_DEFAULT_LOG_NAME "ZOK.LOG"
#define ZOK_DEFAULT_RTF_NAME "ZOK.RTF"
#define ZOK_DEFAULT_VCG_NAME "ZOK.VCG"
#define ZOK_DEFAULT_GML_NAME "ZOK.GML"
#define ZOK_DEFAULT_DOT_NAME "ZOK.DOT"
#define ZOK_DEFAULT_DAVINCI_NAME "ZOK.daVinci"
#define ZOK_DEFAULT_TAGS_NAME "TAGS"
#define ZOK_DEFAULT_HTML_PREFIX "ZOK"
#define ZOK_DEFAULT_DATABASE_BASE "KAL"

constexpr uint32_t FTREE_DEPTH_NO_LIMIT = 9999;
constexpr uint32_t FTREE_NO_LIMIT = 4294967295u;

// Named settings of the engine (texts are owned copies).

// Settings of the function tree only.
extern std::string ctags_name;             // -CTAGS[x]    "TAGS"
extern std::string root_function_name;     // -m[name]     "main"
extern uint32_t tree_depth_limit;          // -dn          9999
extern uint32_t limit_bytes_file;          // -lbpfile#
extern uint32_t limit_lines_file;          // -llpfile#
extern uint32_t limit_functions_file;      // -lfpfile#
extern uint32_t limit_comment_file;        // -lcpfile#
extern uint32_t limit_loc_file;            // -lopfile#
extern uint32_t limit_lines_function;      // -llpfunc#
extern uint32_t limit_controls_function;   // -lcpfunc#
extern uint32_t limit_braces_function;     // -lbpfunc#
extern uint32_t asm_name_case;             // 1 as written, 2 upper, 4 lower
extern bool database_switch;               // set by dbf_set_database_base

extern StringList search_function_names;   // -S
extern StringList dump_function_names;     // -Q
extern StringList ignore_function_names;   // -i
extern StringList asm_begin_words;         // -asmb
extern StringList asm_end_words;           // -asme
extern StringList asm_call_words;          // -asmc

void ftree_reset_settings();
void ftree_free_settings();
void engine_handle_option(const char *word);
void opt_print_help();
void opt_print_help_sorted();
