// The navigators' table access: five tables opened with a structure check and
// only read, linear searches by field value, file paths, search patterns and
// the source location of a symbol.
#include "navigator/navigator.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/messages.h"
#include "core/utils.h"

// Looks up records by scanning tables from the first record on, and follows record numbers from
// one table to another. The shared state is nav_build, which picks one of two database layouts,
// nav_database_base, and the five open tables in nav_tables. The base is set and completed before
// nav_open_tables, and searches come after that. A search leaves the record it found current in
// its table, and nav_text_field, nav_number_field and nav_symbol_location read from that current
// record, so another read of the same table changes what they return.
const char *const nav_pseudo_file = "user defined name";
// Query listings compare symbol names with this text and pass over a symbol that carries it.
const char *const nav_placeholder_name = "<possible error?>";

namespace {

// The field lists the generators write (a table that differs is refused).
const DbfFieldSpec structure_names[] = {{"NAME", 'C', 255, 0}, {nullptr, 0, 0, 0}};
// ID_D is a record number in the definitions table and ID_SRC one in the files table. ID_SRC and
// LINE give the symbol a place of its own, which may differ from that of its definition.
const DbfFieldSpec structure_symbols[] = {
    {"NAME", 'C', 255, 0}, {"ID_D", 'N', 5, 0}, {"ID_SRC", 'N', 5, 0}, {"LINE", 'N', 5, 0},
    {"STATUS", 'N', 5, 0}, {"MCNT", 'N', 5, 0}, {"TYPEDEF", 'N', 1, 0}, {nullptr, 0, 0, 0}};
const DbfFieldSpec structure_definitions[] = {
    {"ID_SRC", 'N', 5, 0},   {"LINE", 'N', 5, 0}, {"T_LINES", 'N', 5, 0}, {"TYPE", 'N', 5, 0},
    {"ABSTRACT", 'N', 5, 0}, {"USED", 'N', 1, 0}, {nullptr, 0, 0, 0}};
// A row links a user to what it uses: ID_D is the user's definition record and ID_S the record of
// the used symbol.
const DbfFieldSpec structure_elements[] = {
    {"TYPE", 'C', 1, 0}, {"ID_D", 'N', 5, 0},   {"ID_N", 'N', 5, 0},   {"ID_S", 'N', 5, 0},
    {"LINE", 'N', 5, 0}, {"ACCESS", 'N', 1, 0}, {"PARAMS", 'N', 5, 0}, {nullptr, 0, 0, 0}};
const DbfFieldSpec structure_files[] = {
    {"FNAME", 'C', 255, 0}, {"PATH", 'C', 255, 0}, {"DRIVE", 'C', 1, 0}, {"FTIME", 'N', 11, 0},
    {"SIZE", 'N', 7, 0},    {"CBYTES", 'N', 7, 0}, {"LINES", 'N', 5, 0}, {"LOC", 'N', 5, 0},
    {"CNT", 'N', 5, 0},     {"MCNT", 'N', 5, 0},   {"FLAG", 'N', 5, 0},  {nullptr, 0, 0, 0}};

const DbfFieldSpec function_names[] = {{"NAME", 'C', 255, 0}, {nullptr, 0, 0, 0}};
// There is no ID_SRC or LINE here, so in a function database the place of a symbol comes from its
// definition alone.
const DbfFieldSpec function_symbols[] = {
    {"NAME", 'C', 255, 0}, {"ID_D", 'N', 5, 0}, {"STATUS", 'N', 10, 0}, {"MCNT", 'N', 5, 0},
    {nullptr, 0, 0, 0}};
// ID_N is a record number in the names table; nav_symbol_location takes the return type from
// there.
const DbfFieldSpec function_definitions[] = {
    {"ID_N", 'N', 5, 0},    {"ID_SRC", 'N', 5, 0},   {"LINE", 'N', 5, 0},    {"OFFSET", 'N', 7, 0},
    {"F_BYTES", 'N', 7, 0}, {"F_CBYTES", 'N', 7, 0}, {"F_LINES", 'N', 5, 0}, {"F_BRACES", 'N', 5, 0},
    {"F_CTRLS", 'N', 5, 0}, {"STATUS", 'N', 10, 0},  {"OVERLOAD", 'N', 5, 0}, {nullptr, 0, 0, 0}};
const DbfFieldSpec function_elements[] = {{"TYPE", 'C', 1, 0}, {"ID_D", 'N', 5, 0},
                                          {"ID_N", 'N', 5, 0}, {"ID_S", 'N', 5, 0},
                                          {"LINE", 'N', 5, 0}, {nullptr, 0, 0, 0}};
const DbfFieldSpec function_files[] = {
    {"FNAME", 'C', 255, 0}, {"PATH", 'C', 255, 0},    {"DRIVE", 'C', 1, 0},   {"FTIME", 'N', 11, 0},
    {"SIZE", 'N', 7, 0},    {"CBYTES", 'N', 7, 0},    {"LINES", 'N', 5, 0},   {"LOC", 'N', 5, 0},
    {"PP_LINES", 'N', 5, 0}, {"PP_COND", 'N', 5, 0},  {"CNT", 'N', 5, 0},     {"MCNT", 'N', 5, 0},
    {"FLAG", 'N', 5, 0},    {nullptr, 0, 0, 0}};

// The field of a table whose name begins with the given one (at most 10
// characters compared); null when none.
const DbfFieldDescriptor *find_field(const DbfTable *table, const char *name)
{
    // Because only the given characters count, the first field in table order wins: LINE would
    // also match a field called LINES if that one came earlier.
    size_t k = std::min<size_t>(std::strlen(name), 10);
    for (uint32_t i = 0; i < table->field_count; ++i)
        if (std::strncmp(table->fields[i].name, name, k) == 0)
            return &table->fields[i];
    return nullptr;
}

// Applied to the search text alone; the field text is compared as dbf_get_field delivers it.
void trim_trailing_blanks(std::string &text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
}

// Comparison is case-sensitive in the three modes, and an unknown mode matches nothing.
bool text_matches(const char *field, const std::string &pattern, int mode)
{
    switch (mode) {
    case DBF_MATCH_EXACT:
        return pattern == field;
    case DBF_MATCH_PREFIX:
        // An empty pattern compares zero characters and so matches every record, which is how a
        // lone * lists a whole table.
        return std::strncmp(field, pattern.c_str(), pattern.size()) == 0;
    case DBF_MATCH_SUBSTRING:
        return std::strstr(field, pattern.c_str()) != nullptr;
    default:
        return false;
    }
}

// The type of the field decides how value is read: for a C field it is a pointer to text,
// otherwise a number. The result is the record number, counted from 1, or 0 when nothing matches,
// an argument is missing or a read fails.
uint32_t search_from(DbfTable *table, uint32_t first, const char *field_name, intptr_t value,
                     int mode)
{
    if (!table || !field_name)
        return 0;
    const DbfFieldDescriptor *field = find_field(table, field_name);
    if (!field)
        return 0;
    std::string pattern;
    if (field->type == 'C') {
        const char *text = reinterpret_cast<const char *>(value);
        pattern = text ? text : "";
        trim_trailing_blanks(pattern);
    }
    // One byte more than the field length leaves room for the terminating zero.
    std::vector<char> buffer(field->length + 1u);
    // The test for 0 also ends the search if a start computed as current record plus one has
    // wrapped around.
    for (uint32_t record = first; record != 0 && record <= table->header.record_count; ++record) {
        // The hook runs once per record so that a long scan stays responsive. In the query
        // libraries it may throw to end the request, so nothing here may need manual cleanup.
        if (nav_scan_hook)
            nav_scan_hook();
        // Reading makes this record the current one; callers rely on that to fetch further fields
        // of a hit and to continue with dbf_search_next.
        if (!dbf_read_record(table, nullptr, record))
            return 0;
        if (field->type == 'C') {
            if (!dbf_get_field(table, field_name, buffer.data(), static_cast<uint32_t>(buffer.size())))
                return 0;
            if (text_matches(buffer.data(), pattern, mode))
                return record;
        } else {
            uint32_t number = 0;
            if (!dbf_get_field(table, field_name, &number, sizeof number))
                return 0;
            if (number == static_cast<uint32_t>(value))
                return record;
        }
    }
    return 0;
}

// The path of one table of the database named by the navigator's base.
std::string table_path(const char *default_name, const char *suffix)
{
    // The table layer names tables after its base: lend it the navigator's.
    char *saved = database_base;
    // The lent base must be a heap copy, because it is released with free below. An empty
    // navigator base is lent as a null pointer.
    database_base = nav_database_base.empty() ? nullptr : mem_strdup(nav_database_base.c_str());
    std::string path = dbf_table_path(default_name, suffix);
    std::free(database_base);
    database_base = saved;
    return path;
}

// The system's reason when a table path cannot be reached for another
// reason than that no such file exists ("" otherwise).
std::string system_refusal(const std::string &path)
{
    // The file is probed again to obtain errno. A file that exists, or one that is simply absent,
    // gives no reason; a forbidden directory gives text such as ": Permission denied".
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 || errno == ENOENT)
        return std::string();
    return std::string(": ") + std::strerror(errno);
}

// Whether the symbols table of the other kind of database opens with its
// structure where this build looked for its own.
bool other_kind_present(int mode)
{
    // Index 1 is the symbols table in the arrays of both builds.
    const NavBuild &other = nav_build->function_build ? nav_structure_build : nav_function_build;
    std::string path = table_path(other.default_names[1], other.suffixes[1]);
    DbfTable *table = dbf_open(path.c_str(), true);
    if (!table)
        return false;
    // Outside check mode, opening the file is enough evidence, since the structure is not
    // examined.
    bool present = mode != DBF_MODE_CHECK || dbf_check_structure(table, other.fields[1]);
    dbf_close(table);
    return present;
}

// Sets the flag as well as printing, so that a caller whose print output is discarded can still
// report the cause.
void say_wrong_kind()
{
    nav_wrong_kind = true;
    nav_print_error(nav_build->function_build ? "not a function database\n" : "not a data-type database\n");
}

// Opens one table of the database named by the navigator's base. The
// symbols table, opened first, also tells a database of the other kind.
DbfTable *open_table(int index, int mode)
{
    const DbfFieldSpec *fields = nav_build->fields[index];
    std::string path = table_path(nav_build->default_names[index], nav_build->suffixes[index]);
    // Only the symbols table is tested for the other kind; a later table that fails is reported as
    // an ordinary error.
    bool first = index == 1;
    DbfTable *table = dbf_open(path.c_str(), true);
    if (!table) {
        std::string why = system_refusal(path);
        // The other kind is looked for only when the system gave no reason of its own, so that an
        // access problem is reported as such.
        if (first && why.empty() && other_kind_present(mode)) {
            say_wrong_kind();
            return nullptr;
        }
        nav_print_error("error: cannot open database file %s%s\n", path.c_str(), why.c_str());
        return nullptr;
    }
    if (mode == DBF_MODE_CHECK && !dbf_check_structure(table, fields)) {
        const NavBuild &other = nav_build->function_build ? nav_structure_build : nav_function_build;
        // The second structure check needs the table open, so it comes before dbf_close.
        bool other_kind = first && dbf_check_structure(table, other.fields[1]);
        dbf_close(table);
        if (other_kind)
            say_wrong_kind();
        else
            nav_print_error("error: internal structure database file %s incorrect\n", path.c_str());
        return nullptr;
    }
    return table;
}

}  // namespace

// The arrays of default names, suffixes and field lists share one index order: names, symbols,
// definitions, elements, files. nav_open_tables depends on it, so a change of order must be made
// in all of them.
const NavBuild nav_structure_build = {
    false,
    "ZEBN",
    "Structure Tree Navigator for C/C++",
    "data type",
    "ZEBN.OUT",
    "ZEBNBASE",
    "ZEBNEDIT",
    "zebnwin.dll",
    {"KALSN.DBF", "KALSS.DBF", "KALSD.DBF", "KALSE.DBF", "KALSF.DBF"},
    {"SN.DBF", "SS.DBF", "SD.DBF", "SE.DBF", "SF.DBF"},
    {structure_names, structure_symbols, structure_definitions, structure_elements, structure_files},
    0x2FE,
    0x2FE,
    0x2FE,
};

// Same index order as the structure build. The second letter group differs, F for S, so both kinds
// of database can share one base: KALFS.DBF beside KALSS.DBF.
const NavBuild nav_function_build = {
    true,
    "ZOKN",
    "Function Tree Navigator for C/C++",
    "function",
    "ZOKN.OUT",
    "ZOKNBASE",
    "ZOKNEDIT",
    "zoknwin.dll",
    {"KALFN.DBF", "KALFS.DBF", "KALFD.DBF", "KALFE.DBF", "KALFF.DBF"},
    {"FN.DBF", "FS.DBF", "FD.DBF", "FE.DBF", "FF.DBF"},
    {function_names, function_symbols, function_definitions, function_elements, function_files},
    0x17,
    0x1,
    0x1,
};

const NavBuild *nav_build = &nav_structure_build;
// A null pointer marks a table that is not open; the field readers and searches accept it and
// return an empty result.
NavTables nav_tables = {};
std::string nav_database_base;
bool nav_wrong_kind = false;
// Called before each record of a search is read; null means no call.
void (*nav_scan_hook)() = nullptr;

// Replaces the base outright, so it has to run before a base from the command words is stored.
void nav_base_from_environment()
{
    const char *base = std::getenv(nav_build->base_variable);
    // A variable that is set but empty counts as unset and leads to the common variable.
    if (!base || !*base)
        base = std::getenv("KALNBASE");
    nav_database_base = base ? base : "";
}

// A base that ends in a separator names a directory and gets the default stem: db/ becomes db/KAL,
// while db/KAL stays as it is.
void nav_complete_base()
{
    if (!nav_database_base.empty() &&
        (nav_database_base.back() == '/' || nav_database_base.back() == '\\'))
        nav_database_base += "KAL";
}

// Stops at the first table that fails and leaves those already opened in nav_tables, so the caller
// must run nav_close_tables after a failure too.
bool nav_open_tables(int mode)
{
    // Order of opening: symbols, definitions, elements, files, names.
    static const int order[5] = {1, 2, 3, 4, 0};
    // The slots follow the index order of the build arrays, not the order of opening.
    DbfTable **slots[5] = {&nav_tables.names, &nav_tables.symbols, &nav_tables.definitions,
                           &nav_tables.elements, &nav_tables.files};
    nav_wrong_kind = false;
    for (int i : order) {
        *slots[i] = open_table(i, mode);
        if (!*slots[i])
            return false;
    }
    return true;
}

// Copes with a partly opened set, and clears each slot so that a second call does nothing.
void nav_close_tables()
{
    for (DbfTable **slot : {&nav_tables.names, &nav_tables.symbols, &nav_tables.definitions,
                            &nav_tables.elements, &nav_tables.files}) {
        if (*slot)
            dbf_close(*slot);
        *slot = nullptr;
    }
}

uint32_t dbf_search_first(DbfTable *table, const char *field, intptr_t value, int mode)
{
    return search_from(table, 1, field, value, mode);
}

// Continues after the current record of the table: with record 7 current the scan starts at 8.
// Reading another record of the same table between two calls therefore moves the search.
uint32_t dbf_search_next(DbfTable *table, const char *field, intptr_t value, int mode)
{
    if (!table)
        return 0;
    return search_from(table, table->current_record + 1, field, value, mode);
}

// Returns an empty string for a missing table, an unknown field, a field that is not of type C or
// a failed read, so callers cannot tell these from an empty field.
std::string nav_text_field(DbfTable *table, const char *field)
{
    if (!table)
        return std::string();
    const DbfFieldDescriptor *d = find_field(table, field);
    if (!d || d->type != 'C')
        return std::string();
    std::vector<char> buffer(d->length + 1u);
    if (!dbf_get_field(table, field, buffer.data(), static_cast<uint32_t>(buffer.size())))
        return std::string();
    return buffer.data();
}

// A failure gives 0, the same as a stored zero.
uint32_t nav_number_field(DbfTable *table, const char *field)
{
    uint32_t number = 0;
    if (!table || !dbf_get_field(table, field, &number, sizeof number))
        return 0;
    return number;
}

// Describes the current record of the files table, so that record must have been read first;
// nav_read_file does both steps.
NavFilePath nav_file_path()
{
    NavFilePath out;
    DbfTable *files = nav_tables.files;
    std::string drive = nav_text_field(files, "DRIVE");
    std::string path = nav_text_field(files, "PATH");
    out.name = nav_text_field(files, "FNAME");
    out.ftime = nav_number_field(files, "FTIME");
    out.size = nav_number_field(files, "SIZE");
    // The marker text stands in PATH in place of a directory, so no drive is put before it.
    if (path == nav_pseudo_file) {
        out.path = path;
        out.pseudo = true;
    } else {
        // Drive C with path /src/ gives C:/src/.
        out.path = drive.empty() ? path : drive + ":" + path;
    }
    return out;
}

// On a failed read out keeps its former contents.
bool nav_read_file(uint32_t record, NavFilePath &out)
{
    if (!dbf_read_record(nav_tables.files, nullptr, record))
        return false;
    out = nav_file_path();
    return true;
}

void nav_normalize_path(std::string &text)
{
    // Text that begins with two backslashes, a network path, is left untouched, backslashes
    // included.
    if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\')
        return;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i] == '\\' ? '/' : text[i];
        // A repeated slash is dropped only once two characters are out, so a leading pair
        // survives: //srv//a becomes //srv/a.
        if (c == '/' && out.size() >= 2 && out.back() == '/')
            continue;
        out += c;
    }
    text.swap(out);
}

// Rewrites the text in place and returns the match mode to use with it: *abc gives abc as a
// substring, abc* gives abc as a prefix, and abc stays exact.
int nav_prepare_pattern(std::string &text)
{
    size_t first = text.find_first_of(" \t");
    if (first != std::string::npos) {
        std::string out = text.substr(0, first);
        for (size_t i = first; i < text.size(); ++i) {
            char c = text[i] == '\t' ? ' ' : text[i];
            // Tabs count as blanks here, and a blank is kept only after a character that is not
            // one, so leading blanks vanish and runs shrink to one.
            if (c == ' ' && (out.empty() || out.back() == ' '))
                continue;
            out += c;
        }
        text.swap(out);
    }
    str_trim_collapse(text);
    if (!text.empty() && text[0] == '*') {
        text.erase(0, 1);
        // A lone * leaves an empty prefix, which matches every name.
        return text.empty() ? DBF_MATCH_PREFIX : DBF_MATCH_SUBSTRING;
    }
    size_t star = text.find('*');
    // Only a star at the very end is a wildcard; in a*b it stays an ordinary character and the
    // match is exact.
    if (star != std::string::npos && star + 1 == text.size()) {
        text.pop_back();
        return DBF_MATCH_PREFIX;
    }
    return DBF_MATCH_EXACT;
}

// Needs the wanted symbol as the current record of the symbols table and leaves it there, while
// the current records of definitions, files and, in a function database, names move. FAILED means
// that a linked record could not be read, SKIP that the definition's file has no name.
NavLocationResult nav_symbol_location(NavLocation &out)
{
    out = NavLocation();
    DbfTable *symbols = nav_tables.symbols;
    uint32_t definition = nav_number_field(symbols, "ID_D");
    uint32_t own_line = 0, own_file = 0;
    if (!nav_build->function_build) {
        own_line = nav_number_field(symbols, "LINE");
        own_file = nav_number_field(symbols, "ID_SRC");
    }
    DbfTable *definitions = nav_tables.definitions;
    if (!dbf_read_record(definitions, nullptr, definition))
        return NAV_LOCATION_FAILED;
    uint32_t line = nav_number_field(definitions, "LINE");
    uint32_t file = nav_number_field(definitions, "ID_SRC");
    if (nav_build->function_build) {
        uint32_t type_name = nav_number_field(definitions, "ID_N");
        if (!dbf_read_record(nav_tables.names, nullptr, type_name))
            return NAV_LOCATION_FAILED;
        out.return_type = nav_text_field(nav_tables.names, "NAME");
    }
    NavFilePath place;
    if (!nav_read_file(file, place))
        return NAV_LOCATION_FAILED;
    if (place.name.empty())
        return NAV_LOCATION_SKIP;
    if (!nav_build->function_build) {
        // A symbol that has a place of its own (an alias declared elsewhere)
        // is shown there.
        NavFilePath own;
        if (!nav_read_file(own_file, own))
            return NAV_LOCATION_FAILED;
        if (own.full() != place.full() || own_line != line) {
            place = own;
            line = own_line;
        }
    }
    out.text = place.full();
    // Only the display text is normalized; directory keeps the path as stored.
    nav_normalize_path(out.text);
    out.line = line;
    out.directory = place.path;
    out.name = place.name;
    out.ftime = place.ftime;
    out.size = place.size;
    return NAV_LOCATION_OK;
}
