// Boxes of the 80-column main text list and its line-character sets.
#include "core/frames.h"

#include <cstring>
#include <ctime>
#include <string>

#include "core/messages.h"
#include "core/utils.h"

// The writers pick characters by position: list_write_border uses 0 and 2 to 5,
// list_write_framed_text uses 1, so all three sets must keep the same order.
FrameCharSet frame_double_line = {"═", "║", "╔", "╗", "╚", "╝", "╦", "╩", "╠", "╣", "╬"};
FrameCharSet frame_single_line = {"─", "│", "┌", "┐", "└", "┘", "┬", "┴", "├", "┤", "┼"};
FrameCharSet frame_ascii = {"-", "|", "+", "+", "+", "+", "+", "+", "+", "+", "+"};

// Pointers into one of the sets above. They are read as each line is written, so a switch affects
// only later output.
const char *const *border_chars = frame_double_line;
const char *const *calltree_chars = frame_single_line;

FILE *list_stream = nullptr;

void frames_set_default()
{
    border_chars = frame_double_line;
    calltree_chars = frame_single_line;
}

void frames_set_ascii()
{
    border_chars = frame_ascii;
    calltree_chars = frame_ascii;
}

static void write_newlines(FILE *stream, int count)
{
    for (int i = 0; i < count; ++i)
        checked_fputs("\n", stream);
}

// Builds one 80-character line: a corner, 78 horizontals and a corner. Characters are appended as
// strings because one may take several bytes.
void list_write_border(FILE *stream, bool top, int newlines_before, int newlines_after)
{
    write_newlines(stream, newlines_before);
    std::string line = border_chars[top ? 2 : 4];
    for (int i = 1; i < FRAME_WIDTH - 1; ++i)
        line += border_chars[0];
    line += border_chars[top ? 3 : 5];
    checked_fputs(line.c_str(), stream);
    write_newlines(stream, newlines_after);
}

// Writes one framed row per line of the text; null or empty text still gives one blank row.
void list_write_framed_text(FILE *stream, const char *text, int column, bool newline)
{
    if (!text)
        text = "";
    const char *line = text;
    for (;;) {
        const char *end = strchr(line, '\n');
        size_t length = end ? static_cast<size_t>(end - line) : strlen(line);
        // Columns 1 to 78 hold the text.
        std::string inner(FRAME_WIDTH - 2, ' ');
        long start;
        // A 10-character line starts at (78 - 10) / 2 + 1 = 35, leaving 34 blanks on each side.
        if (column == -1)
            start = (78 - static_cast<long>(length)) / 2 + 1;
        else if (column == 0)
            start = 2;
        else
            start = column;
        // Centring a line longer than 78 gives a start below 1, which would index before inner.
        if (start < 1)
            start = 1;
        // Text beyond column 78 is cut, not wrapped: from column 9, 70 characters fit.
        for (size_t i = 0; i < length && start + static_cast<long>(i) <= 78; ++i)
            inner[static_cast<size_t>(start - 1) + i] = line[i];
        std::string frame = border_chars[1];
        frame += inner;
        frame += border_chars[1];
        checked_fputs(frame.c_str(), stream);
        // A newline at the very end adds no blank row, while one in the middle does: "a\n\nb"
        // gives three rows.
        bool more = end && end[1] != '\0';
        if (more || newline)
            checked_fputs("\n", stream);
        if (!more)
            break;
        line = end + 1;
    }
}

void list_write_boxed_title(FILE *stream, const char *text, int column, int newlines_before,
                            int newlines_after)
{
    list_write_border(stream, true, newlines_before, 1);
    // The text row is left open here; the bottom border's one leading newline ends it.
    list_write_framed_text(stream, text, column, false);
    list_write_border(stream, false, 1, newlines_after);
}

void list_write_banner(FILE *stream)
{
    list_write_border(stream, true, 0, 1);
    list_write_framed_text(stream, banner_text, -1, true);
    list_write_border(stream, false, 0, 2);
}

// Needs list_stream to be open.
void list_write_notice()
{
    FILE *stream = list_stream;
    list_write_border(stream, true, 0, 1);
    for (const char *line : notice_lines)
        list_write_framed_text(stream, line, 9, true);
    // The creation date is shown in the user's own time zone.
    tz_restore();
    tzset();   // the user may have changed TZ since the last run
    time_t now = time(nullptr);
    struct tm local;
    char date[64] = "";
    if (localtime_r(&now, &local))
        strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &local);
    // Must follow the conversion above, which needs the user's zone.
    tz_force_gmt(false);
    std::string text = str_format("File creation date: %s", date);
    list_write_framed_text(stream, text.c_str(), 9, true);
    list_write_border(stream, false, 0, 2);
}
