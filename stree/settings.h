// Option words and named settings of the structure-tree engine.
//
// The on/off options live as bits in the three option words of the core
// (core/settings.h, which names the bits the core reads); every module tests
// them through the flag names below. The named settings hold the values of
// the options that take an argument. All of them are set to their defaults
// at the start of every run (stree_reset_state); the texts are freed by
// stree_free_state. The engine's own ones are defined next to the option
// parser (stree/options.cpp).
#pragma once
#include <cstdint>
#include <string>

#include "core/engine.h"
#include "core/settings.h"

constexpr uint32_t OPTION_WORD_A_DEFAULT = 0x40202003u;
constexpr uint32_t OPTION_WORD_B_DEFAULT = 0x8u;
constexpr uint32_t OPTION_WORD_C_DEFAULT = 0x102000u;

// option_word_a
constexpr uint32_t OPT_LEGACY_X = 0x1;                       // -x, -r (default on)
constexpr uint32_t OPT_LEGACY_R = 0x2;                       // -r (default on)
constexpr uint32_t OPT_START_TYPE = 0x4;                     // -mtype
constexpr uint32_t OPT_SHORT_FORM = 0x8;                     // -f
constexpr uint32_t OPT_ALL_TYPES = 0x10;                     // -a
constexpr uint32_t OPT_CALL_COUNTS = 0x20;                   // -c[s]
constexpr uint32_t OPT_CALL_COUNTS_SORTED = 0x40;            // -cs
constexpr uint32_t OPT_REVERSE = 0x80;                       // -R
constexpr uint32_t OPT_SEARCH_TYPES = 0x100;                 // -S[..]
constexpr uint32_t OPT_FILE_TYPE_TABLES = 0x200;             // -C[s]
constexpr uint32_t OPT_FILE_TYPE_TABLES_BY_LINE = 0x400;     // -Cs
constexpr uint32_t OPT_NESTING = 0x800;                      // -n[a]
constexpr uint32_t OPT_NESTING_ALL = 0x1000;                 // -na
constexpr uint32_t OPT_LEGACY_P = 0x2000;                    // -p (default on)
constexpr uint32_t OPT_INCLUDE_FOLLOW = 0x4000;              // -I[path], -Ename
constexpr uint32_t OPT_DEPENDENCIES = 0x8000;                // -M
constexpr uint32_t OPT_WRITE_DATABASE = 0x10000;             // -G[name]
constexpr uint32_t OPT_READ_DATABASE = 0x20000;              // -g[name]
constexpr uint32_t OPT_CALLERS = 0x40000;                    // -Z[s]
constexpr uint32_t OPT_CALLERS_SORTED = 0x80000;             // -Zs
constexpr uint32_t OPT_CALL_FILE_REFERENCE = 0x100000;       // -z
constexpr uint32_t OPT_LEGACY_S = 0x200000;                  // -s (default on)
constexpr uint32_t OPT_CLASS_GRAPH = 0x400000;               // -b
constexpr uint32_t OPT_PP_COMMENTS = 0x40000000;             // no option (default on)

// option_word_b
constexpr uint32_t OPT_DUMP_FILES = 0x8000;                  // -Q[..]

// option_word_c
constexpr uint32_t OPT_VCG_STAR = 0x4;                       // -VCG*
constexpr uint32_t OPT_GML_STAR = 0x20;                      // -GML*
constexpr uint32_t OPT_DOT_STAR = 0x100;                     // -DOT*
constexpr uint32_t OPT_OOM = 0x8000;                         // -oom
constexpr uint32_t OPT_DAVINCI_STAR = 0x80000;               // -daVinci*

// Default names of the outputs.
#define ZEB_TOOL_NAME "ZEB"
#define ZEB_DEFAULT_OUTPUT_NAME "ZEB.LST"
#define ZEB_DEFAULT_LOG_NAME "ZEB.LOG"
#define ZEB_DEFAULT_RTF_NAME "ZEB.RTF"
#define ZEB_DEFAULT_VCG_NAME "ZEB.VCG"
#define ZEB_DEFAULT_GML_NAME "ZEB.GML"
#define ZEB_DEFAULT_DOT_NAME "ZEB.DOT"
#define ZEB_DEFAULT_DAVINCI_NAME "ZEB.daVinci"
#define ZEB_DEFAULT_TAGS_NAME "TAGS"
#define ZEB_DEFAULT_HTML_PREFIX "ZEB"
#define ZEB_DEFAULT_DATABASE_BASE "KAL"
#define ZEB_OOM_FILE_NAME "ZEBOOM.TXT"

constexpr uint32_t NESTING_DEPTH_NO_LIMIT = 9999;
constexpr unsigned WARNING_LEVEL_MAX = 6;

// Named settings (texts are owned copies).
extern std::string start_type_name;        // -mtype          "" ("+" asks for the topmost type)
extern uint32_t nesting_depth_limit;       // -dn             9999 (no limit)
extern bool offset_collect_recursive;      // -O+             off
extern long limit_bytes_per_file;          // -lbpfile#       -1 (no limit)
extern long limit_lines_per_file;          // -llpfile#       -1
extern long limit_types_per_file;          // -ltpfile#       -1
extern long limit_comment_percent;         // -lcpfile#       -1 (0..100)
extern long limit_loc_per_file;            // -lopfile#       -1
extern long limit_elements_per_type;       // -leptype#       -1

// Sets every option word and named setting (the core's too) to its default (a run start).
void opt_reset_settings();
// Frees the texts and lists of the settings (a run end).
void opt_free_settings();

// engine_handle_option (core/engine.h) is the option parser of the
// structure-tree engine; it may end the run (help, illegal option letter) by
// throwing RunAbort.

// "-?" (grouped) and "-??" (table order), and the table they print.
struct HelpEntry;
const HelpEntry *opt_help_table();
void opt_print_help();
void opt_print_help_sorted();
