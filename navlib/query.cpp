// The query engine of the navigator query libraries: one request as an
// argument vector, answered from the five tables, with record cursors kept
// between requests so that "next" requests go on where the last one stopped.
#include "navlib/query.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/poll.h"
#include "navigator/navigator.h"
#include "navlib/navlib.h"

// Answers one request at a time from tables that are opened for it and closed after it.
// nav_run_query resets the state and calls run, which reads the words into a Query, opens the
// tables and passes control to list_file, used_item, using_item or name_search. These write their
// answer through the nav_out pointers and, for listings, store the record number in nav_cursors.
// Only these numbers outlive a request, so a continued listing first reads the remembered record
// again to set its place in the newly opened table.
NavCursors nav_cursors = {0, 0, 0};
// True only while nav_run_query is able to catch an abort; the event pump tests it before calling
// nav_abort.
bool nav_query_running = false;
char *nav_out_arg = nullptr;
char *nav_out1 = nullptr;
char *nav_out2 = nullptr;

namespace {

// The run's jump point (nav_abort).
struct NavAbort {};

// Copies the terminating zero as well. The buffer must be large enough, as its size is not known
// here; a null buffer is ignored.
void put(char *buffer, const std::string &text)
{
    if (buffer)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
}

struct Query {
    std::string pattern;
    bool have_pattern = false;
    bool files = false, names = false, defined_names = false, used = false, users = false;
    bool location = false;
    // A start of 1 means the first record. names_start serves both kinds of name listing.
    uint32_t files_start = 1, names_start = 1, used_start = 1, users_start = 1;
    std::string batch_form;
};

// A 0 after the option letter restarts; anything else continues, so a cursor of 7 gives 8, and a
// cursor never set gives 1.
uint32_t start_record(const char *rest, uint32_t cursor)
{
    return rest[0] == '0' ? 1 : cursor + 1;
}

// One common bit is enough: with the structure build's mask 0x2FE, status 2 counts and status 1
// does not.
bool counts_as_defined(uint32_t status)
{
    return (status & nav_build->defined_mask) != 0;
}

int list_file(uint32_t start, int result)
{
    NavFilePath file;
    // The loop ends when a record cannot be read, which includes running past the last one; result
    // then goes back unchanged.
    for (uint32_t record = start; nav_read_file(record, file); ++record) {
        if (file.pseudo)
            continue;
        nav_normalize_path(file.path);
        // Path and name are joined without adding a separator.
        put(nav_out_arg, file.path + file.name);
        nav_cursors.file_record = record;
        return NAV_FOUND;
    }
    return result;
}

// The items the pattern item uses (calls): one per request.
int used_item(const std::string &item, uint32_t start, int result)
{
    NavTables &t = nav_tables;
    if (!nav_search_text(t.symbols, "NAME", item, DBF_MATCH_EXACT))
        return result;
    // The number is kept in a local because the loop below moves the symbols table to other
    // records.
    uint32_t definition = nav_number_field(t.symbols, "ID_D");
    uint32_t row;
    if (start <= 1) {
        row = nav_search_number(t.elements, "ID_D", definition);
    } else {
        // The last returned row is made current so that the search goes on behind it: a cursor of
        // 12 gives start 13, row 12 is read and row 13 is the first one tested.
        if (!dbf_read_record(t.elements, nullptr, start - 1))
            return result;
        row = nav_search_number(t.elements, "ID_D", definition, true);
    }
    for (; row; row = nav_search_number(t.elements, "ID_D", definition, true)) {
        if (nav_text_field(t.elements, "TYPE") != "E")
            continue;
        uint32_t symbol = nav_number_field(t.elements, "ID_S");
        // ID_S leads to the used symbol, whose ID_D leads to its definition and from there to file
        // and line. None of these reads moves the elements table, so the search can continue from
        // row.
        if (!dbf_read_record(t.symbols, nullptr, symbol))
            return result;
        std::string name = nav_text_field(t.symbols, "NAME");
        if (!dbf_read_record(t.definitions, nullptr, nav_number_field(t.symbols, "ID_D")))
            return result;
        uint32_t line = nav_number_field(t.definitions, "LINE");
        NavFilePath file;
        if (!nav_read_file(nav_number_field(t.definitions, "ID_SRC"), file))
            return result;
        if (file.pseudo || name == nav_placeholder_name)
            continue;
        // The place named is the used item's definition.
        nav_normalize_path(file.path);
        put(nav_out1, name);
        put(nav_out2, file.path + file.name + " " + std::to_string(line));
        nav_cursors.element_record = row;
        return NAV_FOUND;
    }
    return result;
}

// The items that use (call) the pattern item: one per request, a caller
// that uses it several times in a row once.
int using_item(const std::string &item, uint32_t start, int result)
{
    NavTables &t = nav_tables;
    uint32_t symbol = nav_search_text(t.symbols, "NAME", item, DBF_MATCH_EXACT);
    if (!symbol)
        return result;
    uint32_t remembered = 0;
    uint32_t row;
    if (start <= 1) {
        row = nav_search_number(t.elements, "ID_S", symbol);
    } else {
        if (!dbf_read_record(t.elements, nullptr, start - 1))
            return result;
        // Holds the user returned last, so further rows of that user directly after it are passed
        // over. Users 5, 5, 8, 5 yield 5, 8 and 5 over three requests.
        remembered = nav_number_field(t.elements, "ID_D");
        row = nav_search_number(t.elements, "ID_S", symbol, true);
    }
    for (; row; row = nav_search_number(t.elements, "ID_S", symbol, true)) {
        uint32_t user = nav_number_field(t.elements, "ID_D");
        if (nav_text_field(t.elements, "TYPE") != "E" || user == remembered)
            continue;
        // The user is known by its definition record; the first symbol that refers to this
        // definition supplies the name.
        if (!nav_search_number(t.symbols, "ID_D", user))
            return result;
        std::string name = nav_text_field(t.symbols, "NAME");
        if (name == nav_placeholder_name)
            continue;
        put(nav_out1, name);
        nav_cursors.element_record = row;
        return NAV_FOUND;
    }
    return result;
}

int name_search(const Query &q, int mode, int result)
{
    NavTables &t = nav_tables;
    // Only a listing continues from a cursor; a location request looks from the first match on.
    bool listing = (q.names || q.defined_names) && !q.location;
    uint32_t match = nav_search_text(t.symbols, "NAME", q.pattern, mode);
    if (!match)
        return result;
    if (listing && q.names_start > 1) {
        if (!dbf_read_record(t.symbols, nullptr, q.names_start - 1))
            return result;
        match = nav_search_text(t.symbols, "NAME", q.pattern, mode, true);
    }
    for (; match; match = nav_search_text(t.symbols, "NAME", q.pattern, mode, true)) {
        std::string name = nav_text_field(t.symbols, "NAME");
        if (name == nav_placeholder_name)
            continue;
        uint32_t status = nav_number_field(t.symbols, "STATUS");
        NavLocation location;
        // Reads other tables but leaves the symbols table in place, so the search for the next
        // match stays correct.
        NavLocationResult found = nav_symbol_location(location);
        if (found == NAV_LOCATION_FAILED)
            return result;
        if (found == NAV_LOCATION_SKIP)
            continue;
        if (q.location) {
            if (!q.defined_names || counts_as_defined(status)) {
                put(nav_out1, location.text + " " + std::to_string(location.line));
                result = NAV_FOUND;
            }
            // An exact name is settled by its first located match. With a pattern the loop goes
            // on, and a later match overwrites the buffer.
            if (mode == DBF_MATCH_EXACT)
                return result;
            continue;
        }
        if (q.defined_names && !counts_as_defined(status)) {
            if (mode == DBF_MATCH_EXACT)
                return result;
            continue;
        }
        put(nav_out_arg, name);
        // Stores the returned record, not the number of names given out, so skipped symbols are
        // not visited again.
        nav_cursors.name_record = match;
        return NAV_FOUND;
    }
    return result;
}

int run(int argc, char **argv, int &result)
{
    if (argc <= 1)
        return NAV_REFUSED;
    // The environment comes first so that a base given with -f replaces it.
    nav_base_from_environment();
    Query q;
    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        if (!word || !*word)
            continue;
        // The first word without a dash is the pattern and ends the reading, so options must stand
        // before it.
        if (word[0] != '-') {
            q.pattern = word;
            q.have_pattern = true;
            break;
        }
        // For a lone dash rest points at the terminating zero and not beyond it.
        const char *rest = word[1] ? word + 2 : word + 1;
        switch (word[1]) {
        case 'F':
            q.files = true;
            q.files_start = start_record(rest, nav_cursors.file_record);
            break;
        case 'x':
            q.names = true;
            q.names_start = start_record(rest, nav_cursors.name_record);
            break;
        case 'X':
            q.defined_names = true;
            q.names_start = start_record(rest, nav_cursors.name_record);
            break;
        case 'Y':
            q.used = true;
            q.used_start = start_record(rest, nav_cursors.element_record);
            break;
        case 'Z':
            q.users = true;
            q.users_start = start_record(rest, nav_cursors.element_record);
            break;
        case 'b':
            q.location = true;
            q.batch_form = rest;
            break;
        case 'f':
            // An -f without text keeps the base from the environment.
            if (*rest)
                nav_database_base = rest;
            break;
        default:
            break;
        }
    }
    // Listing files is the one request that works without a pattern.
    if (!q.have_pattern && !q.files)
        return NAV_REFUSED;
    // The original text is kept because nav_prepare_pattern changes the pattern in place.
    std::string item = q.pattern;
    int mode = nav_prepare_pattern(q.pattern);
    nav_complete_base();
    if (!nav_open_tables(DBF_MODE_CHECK)) {
        // The text printed while opening is discarded in the libraries, so this cause is sent to
        // the host separately. Tables already open are closed by nav_run_query.
        if (nav_wrong_kind)
            nav_host_error(nav_build->function_build ? "not a function database\n" : "not a data-type database\n");
        return result;
    }
    // An item that is a name of the database is that name, not a pattern
    // ("char *" is no prefix of "char").
    if ((q.location || q.used || q.users) && item != q.pattern &&
        nav_search_text(nav_tables.symbols, "NAME", item, DBF_MATCH_EXACT)) {
        q.pattern = item;
        mode = DBF_MATCH_EXACT;
    }
    if (q.files)
        return list_file(q.files_start, result);
    if (q.used)
        return used_item(q.pattern, q.used_start, result);
    if (q.users)
        return using_item(q.pattern, q.users_start, result);
    if (q.names || q.defined_names || q.location)
        return name_search(q, mode, result);
    return result;
}

}  // namespace

// Discards ordinary output: a library answers through buffers and return codes.
void nav_output_hook(const char *) {}

void nav_host_error(const char *text)
{
    if (navlib_host_message)
        navlib_host_message(text);
    else
        std::fputs(text, stderr);
}

void nav_print(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = str_vformat(format, args);
    va_end(args);
    nav_output_hook(text.c_str());
}

// Ends in the same empty hook as nav_print, so errors that must reach the host go through
// nav_host_error.
void nav_print_error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = str_vformat(format, args);
    va_end(args);
    nav_output_hook(text.c_str());
}

// Unwinding releases the strings and buffers of the functions in between. It may be called only
// below nav_run_query, which holds the handler.
[[noreturn]] void nav_abort()
{
    throw NavAbort{};
}

int nav_run_query(int argc, char **argv)
{
    int result = NAV_NOT_FOUND;
    // The slots are cleared without closing, which relies on the previous run having closed its
    // tables.
    nav_tables = {};
    // Without this, the base of an earlier request would remain when neither a word nor the
    // environment gives one.
    nav_database_base.clear();
    nav_query_running = true;
    try {
        // If run is left by an exception nothing is assigned, and result stays NAV_NOT_FOUND.
        result = run(argc, argv, result);
    } catch (const NavAbort &) {
    } catch (const RunAbort &) {
    }
    nav_query_running = false;
    // Reached after a normal end and after a caught abort alike, so no table stays open between
    // requests.
    nav_close_tables();
    return result;
}
