// Text-list frames and banner: the boxes of the 80-column main text list and
// the two line-character sets (boxes and hierarchy trees).
#pragma once
#include <cstdio>

// A line-character set: 11 characters, each a UTF-8 text (one character on
// screen): 0 horizontal, 1 vertical, 2 top-left, 3 top-right, 4 bottom-left,
// 5 bottom-right, 6 junction down, 7 junction up, 8 junction right,
// 9 junction left, 10 cross. Write them with "%s".
constexpr int FRAME_CHAR_COUNT = 11;
using FrameCharSet = const char *const[FRAME_CHAR_COUNT];
extern FrameCharSet frame_double_line;   // ═ ║ ╔ ╗ ╚ ╝ ╦ ╩ ╠ ╣ ╬
extern FrameCharSet frame_single_line;   // ─ │ ┌ ┐ └ ┘ ┬ ┴ ├ ┤ ┼
extern FrameCharSet frame_ascii;         // "-|+++++++++"

// The set of the boxes and the set of the trees.
extern const char *const *border_chars;
extern const char *const *calltree_chars;
// Both sets to their defaults (double and single line) / both to ASCII ("-F").
void frames_set_default();
void frames_set_ascii();

// Frame lines are 80 characters wide: columns 0 and 79 hold the sides.
constexpr int FRAME_WIDTH = 80;

// The banner line and the four notice lines (the first is the family line,
// printed at the end of every successful run too); defined by the engine,
// since they name the tool that runs.
extern const char *const banner_text;
constexpr int NOTICE_LINE_COUNT = 4;
extern const char *const notice_lines[NOTICE_LINE_COUNT];

// The main text list (null when not open).
extern FILE *list_stream;

void list_write_border(FILE *stream, bool top, int newlines_before, int newlines_after);
// column -1 centres each line, 0 means column 2, below 1 becomes 1.
void list_write_framed_text(FILE *stream, const char *text, int column, bool newline);
void list_write_boxed_title(FILE *stream, const char *text, int column, int newlines_before,
                            int newlines_after);
void list_write_banner(FILE *stream);
// The notice box with the creation date, on list_stream.
void list_write_notice();
