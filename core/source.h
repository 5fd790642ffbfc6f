// Source reader: the stack of open inputs (top-level file and the include
// files opened while it is read), reads through a stream or a memory image,
// the include search, line markers, the file-argument expansion and the
// "-D" name pairs.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/files.h"
#include "core/strlist.h"

struct ScanReplay;

// One open input. Allocated zeroed (mem_calloc), freed with free().
struct SourceContext {
    SourceContext *next;          // towards the more deeply nested input
    SourceContext *prev;
    FILE *stream;
    FileRecord *file;
    uint32_t size;                // bytes of the input
    uint32_t file_size;           // bytes of the file as opened (0: not known)
    uint32_t saved_pos;           // position kept while a nested input is read
    uint32_t comment_bytes;
    uint32_t line;                // starts at 1
    uint32_t loc;
    uint32_t pp_lines;
    uint32_t pp_cond;
    uint8_t code_on_line;
    uint8_t prev_line_had_code;
    uint32_t input_line;          // physical line, starts at 1
    uint8_t pushback_char;        // blank initially
    uint8_t pushback_pending;
    char view_pushback[400];      // push-back stack of the source view's scanner
    int32_t view_pushback_count;
    uint8_t no_count;
    int32_t brace_depth;
    uint8_t in_directive;
    uint8_t extern_blocks;        // open extern "C" blocks whose braces are not counted
    // State of the source view's colouring scanner (not touched by the core).
    int32_t view_state;
    int32_t view_flags;
    uint8_t in_memory;
    uint32_t image_size;
    unsigned char *image_start;
    unsigned char *image_end;     // one past the last byte read
    unsigned char *image_cur;
    uint32_t stream_pos;          // offset of the next byte of the stream
    // The image is a window onto the stream: it holds the bytes from offset
    // image_base on, and the next ones are read when the scanner reaches its
    // end (src_window_next).
    uint8_t image_window;
    uint32_t image_base;
    // The image is a text kept for the run (src_load_kept_image), read in
    // place and never freed by the context.
    uint8_t image_borrowed = 0;
    // A borrowed image's tokens as an earlier reading of the text found them
    // (see ScanReplay), and the one the next token is looked for at first.
    ScanReplay *replay = nullptr;
    uint32_t replay_next = 0;
};

// The reading position in the context's image.
inline uint32_t src_image_position(const SourceContext *context)
{
    return context->image_base + static_cast<uint32_t>(context->image_cur - context->image_start);
}

// Outermost context of the include stack.
extern SourceContext *src_stack;
// Context being read; the top-level file's context while its scan runs.
extern SourceContext *src_current;
extern SourceContext *main_context;
// "%s%s" of directory and name of the file being read.
extern std::string src_current_path;
// Copy of the current context used while line markers name another file.
extern SourceContext src_marker_context;
// The "-D" texts (each becomes a "-D" argument of the preprocessor).
extern StringList define_texts;

// Expands one file argument (wildcards, "+" subdirectory search) and scans
// every file through engine_scan_file.
void src_scan_file_argument(const char *argument);
// The file words left in the argument vector after the options: "@" list
// files are read, every other word is scanned; ends early on a stop request.
void src_scan_file_arguments(int argc, char **argv);
// Opens a source for scanning; on failure says why ("error opening %s: %s")
// and gives null.
FILE *src_open_scan_file(const std::string &path);
// Closes and pops every context of the include stack (an abandoned file).
void src_close_all_contexts();

void src_context_init(SourceContext *context);
// Pushes a context for the path (file record found or added, include
// relation recorded); the caller makes it src_current and opens its stream.
SourceContext *src_push_file(const char *path);
// Pops the innermost context; returns the resumed one, or null when the
// stack became empty (all per-scan globals cleared then).
SourceContext *src_pop_file();

// Reads of a context: from its memory image when it has one, else from the
// stream.
int src_seek(SourceContext *context, FILE *stream, long offset, int origin);
uint32_t src_tell(SourceContext *context, FILE *stream);
int src_getc(SourceContext *context, FILE *stream);
int src_ungetc(SourceContext *context, int c, FILE *stream);
bool src_eof(SourceContext *context, FILE *stream);
// Frees the memory image and closes the stream (context->stream is cleared
// when it is the stream closed).
void src_close(SourceContext *context, FILE *stream);
// Reads the whole input (stream open, size set) into a memory image.
void src_load_image(SourceContext *context);
// Headers read in unit after unit: the text of a file read a second time is
// kept for the run (up to SRC_KEPT_TEXT_BYTES in all), and a later reading
// of it gets its size and memory image from there, no stream opened.
constexpr size_t SRC_KEPT_TEXT_BYTES = size_t(32) << 20;
// After src_load_image: counts the reading and keeps the text where due.
void src_keep_image(SourceContext *context);
// True, with size and image set, when the context's file has a kept text.
bool src_load_kept_image(SourceContext *context);
// Frees the kept texts (the end of the reading; the file table goes).
void src_forget_kept_texts();
// Bytes a read window holds; a window keeps a few bytes more of what was read
// before, so that a character just read can always be stepped back over.
constexpr size_t SRC_WINDOW_SIZE = 65536;
// Reads the stream (open) through a window of its own buffer: the reads are
// positioned reads of the file, the stream's own position and buffer are not
// used. The stream is read to its end, whatever size says.
void src_open_window(SourceContext *context, size_t window = SRC_WINDOW_SIZE);
// The next byte of a window context whose window is used up, the window
// moved on; -1 at the end of the file.
int src_window_next(SourceContext *context);
// After a context was copied (line markers): the copy gets its own window
// buffer, so that the two read on independently.
void src_own_window(SourceContext *copy);

// True when the path is the file of src_current or of an outer context
// (letter case ignored); warns "recursive call of include file %s".
bool src_is_on_stack(const char *path);
// Forgets the include searches and file paths learned so far (the file
// table or the include directories changed).
void src_forget_include_searches();
// Include search; the name is replaced by the found path. True when found,
// not open on the stack and not scanned as a top-level file yet. Where the
// name was replaced, `record` (when given) receives the found file's record.
bool src_find_include_file(std::string &name, bool quoted, FileRecord **record = nullptr);
// Includes refused because the file was open on the stack or the nesting was
// too deep; a reading during which this grows depended on its stack.
extern uint32_t src_include_refusals;
// Grows with every quoted include search that went on past its first place
// to the folders of the files open, outermost first, and then to the include
// directories: what it found, or that it found nothing, holds where the same
// folders hold the name.
extern uint32_t src_stack_searches;
// Grows with every include search that went on to include directories taken
// relative to the top-level file or to the file being read: what it found
// holds where those directories give the same.
extern uint32_t src_top_searches;
// The path of the name along the include directories taken relative to the
// top-level file's folder; empty: none.
std::string src_top_relative_path(const std::string &name);
// The name a search looks for, as written in the include line.
std::string src_include_name_searched(const std::string &name);
// The path of the name in the folder of the file; empty when not there.
std::string src_path_in_folder(const FileRecord *file, const std::string &name);
// Where a search that went past the folders of the files open ends: the path
// found along the include directories (empty: none), as searched from the
// file being read. Counted in src_top_searches where it depends on the
// top-level file.
std::string src_include_dirs_path(const std::string &name);
// Position on the stack (1 for the top-level file) of the file that the last
// refusal found open; 0 when the nesting was too deep.
extern uint32_t src_refused_position;
// Looks a file up along the include directories only.
bool src_find_on_include_path(std::string &path);
// Resolves the file name of a line marker.
void src_resolve_marker_path(std::string &path);
// Reads a line marker after its '#': 1, or -1 at the end of the input.
int src_read_line_marker();

// Line callback of "-D@file".
void opt_read_name_pair_line(FILE *stream);
// One "-D" definition; links name2 to name1 for "name1=name2".
bool opt_add_name_pair(const char *text);

// Prints "%s%s(%u): %s: " with the current file and line and the word.
void src_print_position_prefix(const char *word);
// The position of positional messages (core/messages.h): directory with its
// trailing "/", file name and line of the context being read; false when no
// file is being read.
bool src_message_position(std::string &directory, std::string &name, unsigned &line);
// After a file's scan: its size, lines, comment bytes and (unless it was
// preprocessed, whose stream carried them) code and preprocessor lines go to
// its file record; a scan that ended in another file (a stream's line
// markers) books the lines there, and an include followed inside a top-level
// file hands the counters back to it.
void src_store_file_counts(SourceContext *ctx, const char *path, bool preprocessed);

// Run state of the reader: empty stack, no current context or path.
void source_reset_state();
// Closes and frees every context still on the stack and define_texts.
void source_free_state();
