// What both engines write about the file table and the directory statistics:
// the delimited tables "ZEBFILES.TXT"/"ZOKFILES.TXT" and "ZEBDIRS.TXT"/
// "ZOKDIRS.TXT", and the file sections of the metrics limits lists.
#pragma once
#include <cstdint>
#include <cstdio>

// Opens a delimited table for writing; on failure the name is probed (and
// removed) and `failure` is printed with the name and the error text.
FILE *table_open(const char *name, const char *failure);

// The file table as a delimited table: every file scanned or holding items or
// further definitions, in table order. False when the file could not be
// opened (the message is printed). The progress message ", NAME" is printed.
bool write_file_table(const char *name, char separator);
// The directory statistics as a delimited table, in list order; as above.
bool write_directory_table(const char *name, char separator);

// The limits of the file sections; a limit with every bit set is not given.
struct FileLimits {
    uint32_t bytes, lines, loc, items, comment_percent;
};
constexpr uint32_t FILE_LIMIT_UNSET = 0xFFFFFFFFu;

// The five file sections of a metrics limits list, each given limit in this
// order: a boxed title, the files beyond the limit, "All files within given
// limit!" when there was none, then an empty line twice. `items_title`
// ("FUNCTIONS", "DATA TYPES") and `items_unit` ("functions", "data types")
// name the item count. With `preprocessed` the comment section judges only
// files scanned as top-level sources. With `title_before_files` the title is
// written when the first file is looked at (none for an empty file table),
// else at once.
void write_file_limit_sections(FILE *f, const FileLimits &limits, const char *items_title, const char *items_unit,
                               bool preprocessed, bool title_before_files);
