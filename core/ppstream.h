// Preprocessed stream: the reader's side of the line markers' companions, the
// four analyser pragmas that either preprocessor writes into its output
// ("includefile", "includefileonce", "includefileend", "fileend"). Through
// them a reader of one stream fills the include hierarchy, the include counts
// and the counters of every included file.
#pragma once
#include <cstdint>

// Pragma words, as they follow "#pragma" in the stream.
#define PPSTREAM_INCLUDEFILE "includefile"
#define PPSTREAM_INCLUDEFILEONCE "includefileonce"
#define PPSTREAM_INCLUDEFILEEND "includefileend"
#define PPSTREAM_FILEEND "fileend"

// Kind of a stream pragma word.
enum PpStreamPragma {
    PPSTREAM_NONE = 0,          // any other pragma
    PPSTREAM_PRAGMA_INCLUDEFILE,
    PPSTREAM_PRAGMA_INCLUDEFILEONCE,
    PPSTREAM_PRAGMA_INCLUDEFILEEND,
    PPSTREAM_PRAGMA_FILEEND,
};

PpStreamPragma ppstream_pragma_kind(const char *word);

// Reads the next token as a decimal number (the usual conversion of its
// text; a token that is no number reads as 0). Returns -1 at the end of the
// input, else 1; the value goes to *value.
int ppstream_read_number(uint32_t *value);

// Handlers of the four pragmas, called after the pragma word was read from
// src_current (the '#' line was already counted in its pp_lines). Each takes
// the line back out of pp_lines and reads the pragma's arguments; the rest of
// the line is left to the caller. 1, or -1 at the end of the input.
int ppstream_includefile();
int ppstream_includefileonce();
int ppstream_includefileend();
int ppstream_fileend();

// Dispatches a pragma word to its handler and reads the rest of the line up
// to its newline (the current token then), without counting the writer's
// comment tail. Returns 0 when the word is none of the stream pragmas
// (nothing read), else 1, or -1 at the end of the input.
int ppstream_handle_pragma(const char *word);
