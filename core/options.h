// Command line, command files and option sources: the environment variable
// named after the tool, the argument vector with "$file" command files, "@"
// list files, the name-list files of "-S@", "-Q@", "-U@", "-O@" and the
// "-cmdline" listing.
#pragma once
#include <cstdio>

struct StringNode;   // string lists (core/strlist.h)

// Every option word of the run without its "-", each once, in order.
extern StringNode *option_list;
// The file arguments of the run (argument vector and list files), each once.
extern StringNode *file_argument_list;
// The words of the list file being read.
extern StringNode *list_file_scratch;

// Walks the argument vector (the first element is skipped): options are
// handled and their words emptied in place, "$" and "=" words read command
// files and are emptied, "@" words stay, every other word is recorded in
// file_argument_list and stays.
void opt_process_arguments(int argc, char **argv);

// Splits the environment variable's value into words (separators null:
// " ,;:", the separators of directory lists)
// and calls the callback for each non-empty word. With warn set a missing
// variable is reported. The name is looked up as given and in upper case.
void opt_read_environment(const char *name, const char *separators,
                          void (*callback)(const char *word), bool warn);
// Word callback of the tool's variable: "-" options, "$" command files.
void opt_take_environment_word(const char *word);

// Reads a file, calling the callback with the open stream until end of file.
// The messages are printed for a missing name and for an open failure (with
// the name). True when the file was read.
bool opt_read_command_file(const char *name, void (*callback)(FILE *stream),
                           const char *missing_message, const char *open_message);
// Line callback of command files: takes the next "-" option word.
void opt_read_command_file_option(FILE *stream);

// Reads an "@" list file and scans the files it names.
bool opt_read_file_list(const char *name, const char *missing_message, const char *open_message);

// One line of a name-list file into the list: leading blanks removed, empty
// lines and "#" lines skipped, the line end cut. option names the option in
// the message about an overlong line. Every list option's line callback
// calls it with its own list.
void opt_add_list_line(FILE *stream, StringNode **list, char option);
// Line callbacks of the name-list files "-S@", "-Q@", "-U@", "-O@".
void opt_add_search_type_line(FILE *stream);
void opt_add_dump_file_line(FILE *stream);
void opt_add_undef_name_line(FILE *stream);
void opt_add_offset_name_line(FILE *stream);

// "-cmdline": the options and file arguments into the main text list.
void opt_write_command_line();

// Longest accepted word of the option sources; longer words are refused with
// a message.
constexpr size_t OPT_WORD_MAX = 4096;

// Reset and release of the lists of this module.
void options_reset_state();
void options_free_state();
