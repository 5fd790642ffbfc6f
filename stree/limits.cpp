// Metrics-limits list "ZEBLIMIT.LST": the files over their size, line, LOC
// and data-type limits or under their comment portion, and the data types
// with more elements than allowed.
#include <cstring>
#include <string>

#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/poll.h"
#include "core/settings.h"
#include "stree/model.h"
#include "stree/reports.h"
#include "stree/settings.h"
#include "stree/textlists.h"

namespace {

// A limit option's value as the list compares it: its low 32 bits, -1
// meaning not set.
bool limit_set(long limit)
{
    return static_cast<int32_t>(limit) != -1;
}

uint32_t limit_bits(long limit)
{
    return static_cast<uint32_t>(limit);
}

// The boxed title once, before the first thing the section looks at.
struct Section {
    FILE *stream;
    std::string title;
    bool title_written = false;
    bool listed = false;
    void look()
    {
        if (!title_written) {
            list_write_boxed_title(stream, title.c_str(), -1, 0, 2);
            title_written = true;
        }
    }
};

struct FileLimit {
    long limit;
    const char *title;   // formatted with the limit
    bool comment;        // the comment portion: listed below the limit
    uint32_t FileRecord::*figure;
    const char *unit;    // of the line "%s%s : %lu %s\n"
};

void write_file_section(FILE *f, const FileLimit &s)
{
    uint32_t limit = limit_bits(s.limit);
    Section section{f, str_format(s.title, static_cast<unsigned long>(limit))};
    for (FileRecord *file = file_table; file; file = file->next) {
        poll_gui_events();
        if (s.comment && (option_word_a & OPT_PREPROCESS) && !(file->flags & FILE_SCANNED))
            continue;
        section.look();
        const char *dir = file->dir ? file->dir : "";
        const char *name = file->name ? file->name : "";
        if (s.comment) {
            double portion = static_cast<double>(file->comment_bytes) / file->size * 100.0;
            // A file of size 0 gives no number or an infinite one: never below.
            if (file->size && portion < static_cast<double>(limit)) {
                checked_fprintf(f, "%s%s : %.2f%%\n", dir, name, portion);
                section.listed = true;
            }
        } else if (file->*s.figure > limit) {
            checked_fprintf(f, "%s%s : %lu %s\n", dir, name,
                            static_cast<unsigned long>(file->*s.figure), s.unit);
            section.listed = true;
        }
    }
    if (!section.listed)
        checked_fprintf(f, "All files within given limit!\n");
    checked_fprintf(f, "\n\n");
}

}  // namespace

void stree_write_limits_list(TypeEntry **array)
{
    const char *name = "ZEBLIMIT.LST";
    FILE *f = stree_open_output(name, "error opening %s: %s\n");
    if (!f)
        return;
    msg_printf("writing metrics limits file %s\n", name);
    stree_sort_types(array, stree_compare_name_file_line);

    const FileLimit sections[] = {
        {limit_bytes_per_file, "METRIC: BYTES PER FILE (limit: <= %lu)", false, &FileRecord::size,
         "bytes"},
        {limit_lines_per_file, "METRIC: LINES PER FILE (limit: <= %lu)", false, &FileRecord::lines,
         "lines"},
        {limit_loc_per_file, "METRIC: LOC (LINES OF CODE) PER FILE (limit: <= %lu)", false,
         &FileRecord::loc, "LOC"},
        {limit_types_per_file, "METRIC: DATA TYPES PER FILE (limit: <= %lu)", false,
         &FileRecord::item_count, "data types"},
        {limit_comment_percent, "METRIC: COMMENT PORTION PER FILE (limit: >= %lu%%)", true,
         &FileRecord::comment_bytes, ""},
    };
    for (const FileLimit &s : sections)
        if (limit_set(s.limit))
            write_file_section(f, s);

    if (limit_set(limit_elements_per_type)) {
        stree_clear_marks();
        uint32_t limit = limit_bits(limit_elements_per_type);
        Section section{f, str_format("METRIC: ELEMENTS PER DATA TYPE (limit: <= %lu)",
                                      static_cast<unsigned long>(limit))};
        // Each definition once, under the first of its names in sorted order.
        for (uint32_t i = 0; i < type_entry_count; ++i) {
            poll_gui_events();
            TypeEntry *e = array[i];
            TypeDefinition *d = e->definition;
            if (d->counted)
                continue;
            section.look();
            if (d->elements > limit) {
                const FileRecord *file = d->file;
                checked_fprintf(f, "%s%s : %u %s, <%s%s, %u>\n", e->name, "", d->elements,
                                "elements", file && file->dir ? file->dir : "",
                                file && file->name ? file->name : "", d->line);
                section.listed = true;
            }
            d->counted = 1;
        }
        if (!section.listed)
            checked_fprintf(f, "All data types within given limit!\n");
        checked_fprintf(f, "\n\n");
    }
    stree_close_output(f);
}
