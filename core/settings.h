// Option words and named settings that the analysis core reads.
//
// Both engines keep their on/off options as bits in three 32-bit words; the
// bits named here stand at the same positions in both, so the core tests them
// without knowing which engine runs. The engine names its other bits and
// settings in its own header and sets all of them to their defaults at the
// start of every run. Defined in core/settings.cpp.
#pragma once
#include <cstdint>
#include <string>

struct StringNode;   // string lists (core/strlist.h): a list is a StringNode *

extern uint32_t option_word_a;
extern uint32_t option_word_b;
extern uint32_t option_word_c;

// option_word_a
constexpr uint32_t OPT_PREPROCESS = 0x8000000;               // -P[name]
constexpr uint32_t OPT_CPLUSPLUS = 0x10000000;               // -C++
constexpr uint32_t OPT_KEEP_PP_OUTPUT = 0x20000000;          // -K
constexpr uint32_t OPT_NO_OUTPUT = 0x4000000;                // -N

// option_word_b
constexpr uint32_t OPT_TEXT_TABLES = 0x1;                    // -e[char]
constexpr uint32_t OPT_FILE_XREF = 0x2;                      // -y
constexpr uint32_t OPT_TIME = 0x10;                          // -time
constexpr uint32_t OPT_CMDLINE = 0x20;                       // -cmdline
constexpr uint32_t OPT_FILETREE = 0x100;                     // -filetree
constexpr uint32_t OPT_EXTRA_CHARSET = 0x4;                  // -Jcharset
constexpr uint32_t OPT_CPP_COMMENTS = 0x8;                   // default on, -NOCPPCMT
constexpr uint32_t OPT_MISSING_INCLUDE_WARNING = 0x40;       // -I*
constexpr uint32_t OPT_CHARWARN = 0x200;                     // -charwarn
constexpr uint32_t OPT_TOUCH = 0x800;                        // -touch
constexpr uint32_t OPT_NOUNSAFE = 0x1000;                    // -NOUNSAFE
constexpr uint32_t OPT_NODIGRAPH = 0x2000;                   // -NODIGRAPH
constexpr uint32_t OPT_NOREPLACE = 0x4000;                   // -NOREPLACE
constexpr uint32_t OPT_INCLUDE_8P3 = 0x20000;                // -I8.3
constexpr uint32_t OPT_RTF = 0x4000000;                      // -RTF[x]
constexpr uint32_t OPT_HTML = 0x8000000;                     // -HTML[x], -HTMLHELP, -HTMLPREx
constexpr uint32_t OPT_TAGS = 0x10000000;                    // -TAGS[x]
constexpr uint32_t OPT_RATIONAL = 0x80000000u;               // -RATIONAL

// option_word_c
constexpr uint32_t OPT_VCG = 0x1;                            // -VCG[x]
constexpr uint32_t OPT_VCG_PLUS = 0x2;                       // -VCG+
constexpr uint32_t OPT_GML = 0x8;                            // -GML[x]
constexpr uint32_t OPT_GML_PLUS = 0x10;                      // -GML+
constexpr uint32_t OPT_DOT = 0x40;                           // -DOT[x]
constexpr uint32_t OPT_DOT_PLUS = 0x80;                      // -DOT+
constexpr uint32_t OPT_LIMITS = 0x200;                       // -l... limits
constexpr uint32_t OPT_DIRSTAT = 0x800;                      // -dirstat
constexpr uint32_t OPT_DAVINCI = 0x20000;                    // -daVinci[x]
constexpr uint32_t OPT_DAVINCI_PLUS = 0x40000;               // -daVinci+
constexpr uint32_t OPT_HTMLHELP = 0x200000;                  // -HTMLHELP
constexpr uint32_t OPT_NOREL = 0x800000;                     // -NOREL
constexpr uint32_t OPT_CPPWARN = 0x400;                      // -CPPWARN
constexpr uint32_t OPT_PRAGMA_ONCE = 0x2000;                 // default on, -NOCPPONCE
constexpr uint32_t OPT_INCTRACE = 0x4000;                    // -inctrace
constexpr uint32_t OPT_IGNOFLOW = 0x10000;                   // -ignoflow
constexpr uint32_t OPT_GNU_CPP = 0x100000;                   // default on, -NOGNUCPP
constexpr uint32_t OPT_TABWARN = 0x400000;                   // -tabwarn
constexpr uint32_t OPT_FILES_BY_NAME = 0x1000000;            // -FILES
constexpr uint32_t OPT_FILES_BY_DIR = 0x2000000;             // -FILESDIR

// Named settings (texts are owned copies); the engine sets its own defaults.
extern std::string output_name;            // -ofile          "<product>.LST"
extern std::string vcg_name;               // -VCG[x]         "<product>.VCG"
extern std::string gml_name;               // -GML[x]         "<product>.GML"
extern std::string dot_name;               // -DOT[x]         "<product>.DOT"
extern std::string davinci_name;           // -daVinci[x]     "<product>.daVinci"
extern std::string tags_name;              // -TAGS[x]        "TAGS"
extern char table_separator;               // -e[char]        TAB
extern std::string run_working_dir;        // -WD=path        ""
extern std::string rtf_name;               // -RTF[x]         "<product>.RTF"
extern std::string html_dir;               // -HTML[x]        ""
extern std::string html_prefix;            // -HTMLPREx       "<product>"
extern std::string css_list_sheet;         // -CSSLST=x       ""
extern std::string css_source_sheet;       // -CSSSRC=x       ""
// -G[name] and -g[name], default "KAL": defined with the table layer
// (core/dbf.h), owned copies made with mem_strdup.
extern char *database_base;
extern char *database_read_base;
extern std::string extra_charset;          // -Jcharset       ""
extern std::string pp_output_path;         // -vpath          ""

// Names given by options (string lists, heads; empty = null).
extern StringNode *search_type_names;      // -Sname, -S@file
extern StringNode *dump_file_names;        // -Qname, -Q@file
extern StringNode *undef_names;            // -Uname, -U@file
extern StringNode *offset_type_names;      // -Oname, -O@file
