// The option words both engines read alike, and the small parsers their own
// option languages are built from. Each engine's engine_handle_option first
// offers a word to opt_handle_shared_word and parses the rest itself.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct StringNode;

// The engine's own defaults the shared words fall back to.
struct SharedOptionDefaults {
    const char *rtf_name;      // -RTF without a name
    const char *log_name;      // -L, -LL
};

// Takes the words that mean the same in both engines: -?, -??, -h, -B, -CSSLST=,
// -CSSSRC=, -C++, -CPPWARN, -D (not -DOT), -F, -FILES, -FILESDIR, -H..., -J, -K,
// -NOGNUCPP, -NOUNSAFE, -NODIGRAPH, -NOREPLACE, -NOCPPONCE, -NOCPPCMT, -NOREL,
// -P, -RTF, -RATIONAL, -T, -TAGS, -U, -W, -WD=, -X, -Y, -cmdline, -charwarn,
// -dirstat, -e, -font, -filetree, -inctrace, -ignoflow, -t..., -v, -y.
// False leaves the word to the engine.
bool opt_handle_shared_word(const char *word, const SharedOptionDefaults &defaults);

// "illegal option 'c' (use option -? for help)"; ends the run.
[[noreturn]] void opt_illegal_word(const char *word);

bool opt_starts_with(const char *word, const char *prefix);
// word = (word & ~off) | on
void opt_set_bits(uint32_t &word, uint32_t on, uint32_t off = 0);
// Replaces an owned text (mem_strdup) by a copy of value; null frees it.
void opt_set_owned_text(char *&text, const char *value);

// -VCG, -GML, -DOT, -daVinci: rest is the text behind the name. "+" sets
// plus_flag; "*" sets star_flag where the engine has one (0: "*" is a name).
void opt_graph_word(const char *rest, uint32_t main_flag, uint32_t plus_flag, uint32_t star_flag,
                    std::string &name, const char *default_name);
// -G[name], -g[name]: empty takes the default base, a folder gets it appended.
void opt_database_base(const char *name, char *&base, const char *default_base);
// -Xname and -X@file of the name-list options; true when something was taken.
bool opt_name_list_word(const char *label, const char *rest, void (*line_callback)(FILE *),
                        StringNode **list, const char *missing_name_message);
// -L[L][+]: screen output into the log file.
// Closes the log file of "-L"; false (after "error writing ...") when a write
// to it failed.
bool opt_close_log();
void opt_log_word(const char *word, const char *log_name);
// -dn: limit = n - 1 (n < 1 gives 0, bounded by no_limit - 1); no digit: unchanged.
void opt_depth_word(const char *rest, uint32_t &limit, uint32_t no_limit);
// -ofile: the list name, through the output-file check.
void opt_output_word(const char *rest, const char *default_name);
