// The navigators' access to an analysis database: the five tables they read
// (names, symbols, definitions, elements, files; never the include table),
// searches by field value, file paths, search patterns and the source
// location of a symbol. The console navigators zebn and zokn and the query
// libraries share it; each deliverable is a structure build (structure
// database, tables xS = SS ...) or a function build (function database, FS
// ...), chosen by nav_build before anything else runs.
#pragma once
#include <cstdint>
#include <string>

#include "core/dbf.h"

// Results of the navigator engines (the first three as the query libraries'
// headers publish them).
#ifndef NAV_RESULTS_DEFINED
#define NAV_RESULTS_DEFINED
enum { NAV_REFUSED = 0, NAV_NOT_FOUND = 100, NAV_FOUND = 101 };
enum { NAV_NAME_SIZE = 256, NAV_FILE_SIZE = 513, NAV_LOCATION_SIZE = 524 };
#endif
constexpr int NAV_FOUND_CHANGED = 102;

// Match modes of a text search.
constexpr int DBF_MATCH_EXACT = 0;
constexpr int DBF_MATCH_PREFIX = 1;
constexpr int DBF_MATCH_SUBSTRING = 2;

// The PATH of the file row that holds the names linked by "-D".
extern const char *const nav_pseudo_file;
// The NAME every query passes over.
extern const char *const nav_placeholder_name;

// What differs between the structure build and the function build.
struct NavBuild {
    bool function_build;
    const char *program;          // "ZEBN"
    const char *title;            // banner: what the tool is
    const char *item_word;        // "data type" or "function"
    const char *output_default;   // "ZEBN.OUT"
    const char *base_variable;    // "ZEBNBASE"
    const char *edit_variable;    // "ZEBNEDIT"
    const char *library_name;     // argument 0 of a query-library request
    // Table file names without base and suffixes with one, in the order
    // names, symbols, definitions, elements, files.
    const char *default_names[5];
    const char *suffixes[5];
    const DbfFieldSpec *fields[5];
    // STATUS bits that make a name count as defined in "-a"/"-B", in "-D"
    // and in the query library's defined-names listing.
    uint32_t listed_mask;
    uint32_t contents_mask;
    uint32_t defined_mask;
};
extern const NavBuild nav_structure_build;
extern const NavBuild nav_function_build;
// The build of the running navigator (default: the structure build).
extern const NavBuild *nav_build;

// The five open tables of one run or request (null when closed).
struct NavTables {
    DbfTable *names;
    DbfTable *symbols;
    DbfTable *definitions;
    DbfTable *elements;
    DbfTable *files;
};
extern NavTables nav_tables;

// Database base of the running navigator ("-f" text, else the build's
// environment variable, else KALNBASE); empty for none.
extern std::string nav_database_base;
// Takes the base from the environment (empty when neither variable is set).
void nav_base_from_environment();
// A base that ends in a slash or a backslash names a directory: "KAL" is
// appended.
void nav_complete_base();

// Opens xS, xD, xE, xF and xN in this order (mode DBF_MODE_CHECK checks
// each structure against the build's field lists); false at the first table
// that fails, after the message "error: cannot open database file %s\n" or
// "error: internal structure database file %s incorrect\n". Tables opened
// before stay open until nav_close_tables.
// A symbols table of the other kind of database (a function database given
// to the structure build, or the reverse) fails with "not a function
// database\n" or "not a data-type database\n" through nav_print_error and
// sets nav_wrong_kind.
bool nav_open_tables(int mode);
extern bool nav_wrong_kind;
void nav_close_tables();

// The first record from 1 (first) or after the table's last read record
// (next) whose field matches: a 'C' field against a text in a match mode
// (trailing blanks of the text ignored), an 'N' field equal to a number
// (mode ignored). 0 when none, when the field does not exist or a record
// cannot be read. The found record is the table's last read record.
uint32_t dbf_search_first(DbfTable *table, const char *field, intptr_t value, int mode);
uint32_t dbf_search_next(DbfTable *table, const char *field, intptr_t value, int mode);
inline uint32_t nav_search_text(DbfTable *table, const char *field, const std::string &text,
                                int mode, bool next = false)
{
    intptr_t value = reinterpret_cast<intptr_t>(text.c_str());
    return next ? dbf_search_next(table, field, value, mode)
                : dbf_search_first(table, field, value, mode);
}
inline uint32_t nav_search_number(DbfTable *table, const char *field, uint32_t number,
                                  bool next = false)
{
    intptr_t value = static_cast<intptr_t>(number);
    return next ? dbf_search_next(table, field, value, 0) : dbf_search_first(table, field, value, 0);
}
// Called before every record read of a search (the query library lets its
// caller's window work there); null in the console navigators.
extern void (*nav_scan_hook)();

// Field values of the table's current record; a missing field gives "" or 0.
std::string nav_text_field(DbfTable *table, const char *field);
uint32_t nav_number_field(DbfTable *table, const char *field);

// The path of the current xF record: DRIVE, ":" when DRIVE is not empty,
// PATH; for the pseudo file the pseudo-file text. The full file text is the
// path followed by the file name.
struct NavFilePath {
    std::string path;
    std::string name;
    uint32_t ftime = 0;
    uint32_t size = 0;
    bool pseudo = false;
    std::string full() const { return path + name; }
};
NavFilePath nav_file_path();
// Reads xF record and gives its path; false when it cannot be read.
bool nav_read_file(uint32_t record, NavFilePath &out);

// The navigators hand out paths with "/": every backslash and slash becomes
// "/", and from the third character on a separator that follows a separator
// is removed. A text that begins with two backslashes is left as it is.
void nav_normalize_path(std::string &text);

// Rewrites a search pattern (blanks and tabs, stars) and gives its match
// mode.
int nav_prepare_pattern(std::string &text);

// The source place of the current xS record.
struct NavLocation {
    std::string text;         // file text, normalised
    uint32_t line = 0;
    std::string directory;    // the file row's path and name, for the
    std::string name;         // up-to-date test
    uint32_t ftime = 0;
    uint32_t size = 0;
    std::string return_type;  // function build only
};
enum NavLocationResult { NAV_LOCATION_OK, NAV_LOCATION_SKIP, NAV_LOCATION_FAILED };
// SKIP: the definition's file row has no file name; FAILED: a record could
// not be read (the query ends).
NavLocationResult nav_symbol_location(NavLocation &out);

// The message output of the deliverable (console: the output stream, library:
// the host's hook). Never given user text as the format.
void nav_print(const char *format, ...) __attribute__((format(printf, 1, 2)));
void nav_print_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
