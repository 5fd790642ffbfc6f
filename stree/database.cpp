// Analysis database of the structure tree: writer, reader, up-to-date checks
// and the window shell's database switch.
#include "stree/database.h"
#include "stree/engine.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/browse_import.h"
#include "core/files.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/scanner.h"
#include "core/poll.h"
#include "stree/settings.h"
#include "core/source.h"
#include "core/utils.h"
#include "core/bridge.h"
#include "stree/model.h"
#include "stree/reports.h"

// Saves the structure model in six tables linked by record number and rebuilds it from them. The
// writer numbers names, files, entries and definitions first and then appends the rows in the same
// orders, so a record's position is its id and no id column is needed. The reader depends on its
// phase order: names and files, then include trees, then symbols grouped by definition, and last
// the member, base and place rows that refer to all of these. ReaderState puts the replaced
// globals back on success and failure alike. The remaining functions switch database writing on or
// off and manage the shared state.
AnalysisTables analysis_tables = {};
// Holds the ID_D value of each symbol row, indexed by record number from 1; slot 0 is unused.
// read_symbol_ids allocates it, read_definitions groups by it, and ReaderState frees it.
uint32_t *symbol_definition_ids = nullptr;
// Works together with OPT_WRITE_DATABASE: dbf_set_database_base changes both, and
// dbf_database_enabled reports 1 only while both are set.
uint8_t database_enabled_flag = 0;
// 1 while the browse-information import runs (the scanner shows no progress then).

const DbfFieldSpec db_fields_names[] = {
    {"NAME", 'C', 255, 0},
    {nullptr, 0, 0, 0},
};
// One row per spelling. ID_D is the record number in the definitions table, and several rows may
// carry the same one when a tag and its typedefs share a body. ID_SRC is a record number in the
// files table, with 0 for no file.
const DbfFieldSpec db_fields_symbols[] = {
    {"NAME", 'C', 255, 0}, {"ID_D", 'N', 5, 0},   {"ID_SRC", 'N', 5, 0}, {"LINE", 'N', 5, 0},
    {"STATUS", 'N', 5, 0}, {"MCNT", 'N', 5, 0},   {"TYPEDEF", 'N', 1, 0}, {nullptr, 0, 0, 0},
};
// A definition row has no name of its own: the names are in the symbol rows that point to it. That
// is why the reader has to pick an owner among them.
const DbfFieldSpec db_fields_definitions[] = {
    {"ID_SRC", 'N', 5, 0},   {"LINE", 'N', 5, 0}, {"T_LINES", 'N', 5, 0}, {"TYPE", 'N', 5, 0},
    {"ABSTRACT", 'N', 5, 0}, {"USED", 'N', 1, 0}, {nullptr, 0, 0, 0},
};
// The meaning of the id columns depends on TYPE. In E (member) and S (base) rows ID_D is a
// definition and ID_S a symbol. In M (place) rows ID_D is a symbol and ID_S a file. ID_N is a
// record number in the names table and is 0 in M rows.
const DbfFieldSpec db_fields_elements[] = {
    {"TYPE", 'C', 1, 0}, {"ID_D", 'N', 5, 0},   {"ID_N", 'N', 5, 0},   {"ID_S", 'N', 5, 0},
    {"LINE", 'N', 5, 0}, {"ACCESS", 'N', 1, 0}, {"PARAMS", 'N', 5, 0}, {nullptr, 0, 0, 0},
};
// A path is stored in three parts, with DRIVE as a single letter; read_files puts the colon back.
// FTIME is 11 wide, which is enough for a sign and the ten digits of a 32-bit value.
const DbfFieldSpec db_fields_files[] = {
    {"FNAME", 'C', 255, 0}, {"PATH", 'C', 255, 0}, {"DRIVE", 'C', 1, 0}, {"FTIME", 'N', 11, 0},
    {"SIZE", 'N', 7, 0},    {"CBYTES", 'N', 7, 0}, {"LINES", 'N', 5, 0}, {"LOC", 'N', 5, 0},
    {"CNT", 'N', 5, 0},     {"MCNT", 'N', 5, 0},   {"FLAG", 'N', 5, 0},  {nullptr, 0, 0, 0},
};
// One row per node of an include tree. ID_SRC is the file whose tree it is, ID_INCSRC the file
// included, and PREV the number of the parent node within that tree.
const DbfFieldSpec db_fields_includes[] = {
    {"ID_SRC", 'N', 5, 0},
    {"ID_INCSRC", 'N', 5, 0},
    {"PREV", 'N', 5, 0},
    {nullptr, 0, 0, 0},
};

namespace {

// How a database read ended when it did not succeed.
struct DatabaseFailure {
    // Points to a string literal, so it stays valid after the tables are closed, when
    // stree_read_database puts it into its alert.
    const char *word;   // "opening" or "reading"
};

// Because this never returns, callers can use a looked-up pointer directly after the check that
// calls it.
[[noreturn]] void fail_reading()
{
    throw DatabaseFailure{"reading"};
}

// Writer and reader both recognise the pseudo file by comparing with this text, so a row is taken
// for it only if the reading run yields the same text as the writing run.
const char *pseudo_dir_text()
{
    return user_defined_dir ? user_defined_dir : FILE_PSEUDO_DIR;
}

// No separator is put between the parts, so dir has to end in its own slash. Null parts count as
// empty, and no file gives an empty path.
std::string joined_path(const FileRecord *file)
{
    if (!file)
        return std::string();
    std::string path = file->dir ? file->dir : "";
    path += file->name ? file->name : "";
    return path;
}

uint32_t percent(uint32_t part, uint32_t whole)
{
    // An empty whole gives 0 instead of a division by zero. The product is formed in double
    // because part * 100 would leave 32 bits above 42949672. The result is cut, not rounded: 2 of
    // 3 gives 66.
    if (whole == 0)
        return 0;
    return static_cast<uint32_t>(static_cast<double>(part) * 100.0 / static_cast<double>(whole));
}

void begin_phase(const char *text)
{
    GuiProgressFile(text);
    GuiProgressLinePercent(0, 0);
    msg_printf("%s\n", text);
}

void put_number(DbfTable *table, const char *name, uint32_t value)
{
    // Values go out as signed numbers, so one above 2147483647 is stored with a minus sign.
    dbf_put_number(table, name, static_cast<int32_t>(value));
}

uint32_t get_number(DbfTable *table, const char *name)
{
    // The zero is the result for a column that the table does not have; read_files relies on this
    // for the two preprocessor counts.
    uint32_t value = 0;
    dbf_get_field(table, name, &value, sizeof value);
    return value;
}

std::string get_text(DbfTable *table, const char *name)
{
    // The buffer is larger than the widest text column (255), and the leading zero makes a field
    // that gives nothing read as empty text.
    char text[400];
    text[0] = 0;
    dbf_get_field(table, name, text, sizeof text);
    return text;
}

// The SN record of a text interned before the names were numbered (see
// intern_element_texts); an empty text stands as the placeholder name.
uint32_t name_id_of(const char *text)
{
    if (!text || !*text)
        text = placeholder_name;
    NameEntry *entry = nametab_find(text, name_table[hash_name(text)]);
    // Looks up only and never creates a name, since a new one would upset the numbering. The
    // result 0 means that the text is not in the table.
    return entry ? entry->id : 0;
}

// Every text that an SE row links by name id must be in the name table before
// the names are numbered: a name created while the rows are written would
// take a place in a chain and move every later id.
void intern_element_texts(TypeEntry **items, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        TypeDefinition *def = items[i]->definition;
        if (!def)
            continue;
        for (TypeMember *member = def->members; member; member = member->next)
            nametab_intern(member->name);
        // Access words are linked by name id as well, in the ID_N column of the S rows, so they
        // need a place in the table like the member names.
        for (BaseClassNode *base = def->bases; base; base = base->next)
            nametab_intern(base->access);
    }
}

uint32_t file_number_of(const FileRecord *file)
{
    // The 0 for no file is turned back into null by file_for_id. Real numbers start at 1.
    return file ? file->number : 0;
}

// ---------------------------------------------------------------- writer

void write_symbol_rows(TypeEntry **items, uint32_t count)
{
    DbfTable *ss = analysis_tables.symbols;
    DbfTable *sd = analysis_tables.definitions;
    DbfTable *se = analysis_tables.elements;
    // Highest definition id written so far. It is a sufficient test for "already written" because
    // stree_write_database gave out the ids in the order of this same array. With definitions 1,
    // 1, 2 on three entries, the first writes row 1, the second writes none and the third writes
    // row 2.
    uint32_t definitions_written = 0;
    begin_phase("Phase 1 of 3");
    for (uint32_t i = 0; i < count; ++i) {
        TypeEntry *entry = items[i];
        TypeDefinition *def = entry->definition;
        poll_gui_events();
        GuiProgressLinePercent(i + 1, percent(i + 1, count));
        dbf_put_text(ss, "NAME", entry->name);
        put_number(ss, "ID_D", def ? def->id : 0);
        put_number(ss, "ID_SRC", file_number_of(entry->file));
        put_number(ss, "LINE", entry->line);
        // This bit is removed here and again in read_definitions, so it does not pass from one run
        // to the next through the database.
        put_number(ss, "STATUS", entry->status & ~STATUS_PLACE_SHOWN);
        put_number(ss, "MCNT", entry->mcnt);
        put_number(ss, "TYPEDEF", entry->typedef_name);
        dbf_append_record(ss, nullptr);

        if (def && def->id > definitions_written) {
            poll_gui_events();
            put_number(sd, "ID_SRC", file_number_of(def->file));
            put_number(sd, "LINE", def->line);
            put_number(sd, "T_LINES", def->t_lines);
            put_number(sd, "TYPE", def->kind);
            put_number(sd, "ABSTRACT", def->abstract);
            put_number(sd, "USED", def->used ? 1 : 0);
            dbf_append_record(sd, nullptr);
            definitions_written = def->id;
            // The member and base rows follow their definition at once. Their ID_D values
            // therefore never fall from row to row, which read_elements checks.
            for (TypeMember *member = def->members; member; member = member->next) {
                poll_gui_events();
                dbf_put_text(se, "TYPE", "E");
                put_number(se, "ID_D", def->id);
                put_number(se, "ID_N", name_id_of(member->name));
                put_number(se, "ID_S", member->member_type ? member->member_type->id : 0);
                put_number(se, "LINE", member->line);
                put_number(se, "ACCESS", member->access);
                put_number(se, "PARAMS", member->param_count);
                dbf_append_record(se, nullptr);
            }
            // ACCESS and PARAMS are not set in S and M rows.
            for (BaseClassNode *base = def->bases; base; base = base->next) {
                dbf_put_text(se, "TYPE", "S");
                put_number(se, "ID_D", def->id);
                put_number(se, "ID_N", name_id_of(base->access));
                put_number(se, "ID_S", base->base ? base->base->id : 0);
                put_number(se, "LINE", 0);
                dbf_append_record(se, nullptr);
            }
        }
        // Places belong to the entry and not to the shared definition. The loop stands outside the
        // check above so that a second spelling of an already written body still gets its own
        // places stored.
        for (DefinitionPlace *place = entry->places; place; place = place->next) {
            dbf_put_text(se, "TYPE", "M");
            put_number(se, "ID_D", entry->id);
            put_number(se, "ID_N", 0);
            put_number(se, "ID_S", file_number_of(place->file));
            put_number(se, "LINE", place->line);
            dbf_append_record(se, nullptr);
        }
    }
}

void write_file_rows()
{
    DbfTable *sf = analysis_tables.files;
    uint32_t total = 0;
    // A first pass counts the files, because the percentage needs the total before the first row
    // is written.
    for (FileRecord *f = file_table; f; f = f->next)
        ++total;
    begin_phase("Phase 2 of 3");
    uint32_t i = 0;
    for (FileRecord *file = file_table; file; file = file->next) {
        ++i;
        poll_gui_events();
        GuiProgressLinePercent(i, percent(i - 1, total));
        std::string path_text;
        std::string drive_text;
        // The pseudo directory is stored whole and without a drive. Splitting it would change the
        // text that read_files compares to recognise this row.
        if (file->dir && std::strcmp(file->dir, pseudo_dir_text()) == 0) {
            path_text = file->dir;
        } else {
            std::string joined = joined_path(file);
            // path_split gets a zero-terminated copy of its own, as the string itself is still a
            // C++ object. For "C:/src/a.cpp" the parts used are the drive "C:" and the directory
            // "/src/".
            std::vector<char> work(joined.begin(), joined.end());
            work.push_back(0);
            char drive[PATH_PART_SIZE] = {0};
            char directory[PATH_PART_SIZE] = {0};
            path_split(work.data(), drive, directory, nullptr, nullptr);
            path_text = directory;
            drive_text = drive;   // the field length keeps the letter only
        }
        dbf_put_text(sf, "FNAME", file->name ? file->name : "");
        dbf_put_text(sf, "PATH", path_text.c_str());
        dbf_put_text(sf, "DRIVE", drive_text.c_str());
        put_number(sf, "FTIME", file->ftime);
        put_number(sf, "SIZE", file->size);
        put_number(sf, "CBYTES", file->comment_bytes);
        put_number(sf, "LINES", file->lines);
        put_number(sf, "LOC", file->loc);
        put_number(sf, "CNT", file->item_count);
        put_number(sf, "MCNT", file->multi_defs);
        put_number(sf, "FLAG", file->flags);
        dbf_append_record(sf, nullptr);
        // The walk starts at the child of the tree's root, so the root has no row and appears only
        // as the parent number of the first level. Writing here keeps the rows of one file
        // together, which read_includes needs.
        db_write_include_rows(file->number, file->tree_node ? file->tree_node->child() : nullptr);
    }
}

void write_name_rows()
{
    DbfTable *sn = analysis_tables.names;
    uint32_t total = 0;
    for (unsigned b = 0; b < MODEL_BUCKETS; ++b)
        for (NameEntry *n = name_table[b]; n; n = n->next)
            ++total;
    begin_phase("Phase 3 of 3");
    uint32_t k = 0;
    // Buckets and chains are walked exactly as in the numbering loop of stree_write_database. The
    // rows hold no id, so another order here would make every ID_N point to a wrong name.
    for (unsigned b = 0; b < MODEL_BUCKETS; ++b) {
        poll_gui_events();
        for (NameEntry *n = name_table[b]; n; n = n->next) {
            dbf_put_text(sn, "NAME", n->text);
            dbf_append_record(sn, nullptr);
            ++k;
            GuiProgressLinePercent(k, percent(k, total));
        }
    }
}

// ---------------------------------------------------------------- reader

// Look-up tables of the reader, built in the same orders as the walks of
// stree_find_type_by_id, db_find_name_by_id and db_find_file_by_id, so that
// they give the same records without walking the tables once per id.
struct ReaderIndex {
    std::vector<FileRecord *> files;
    std::vector<NameEntry *> names;
    // Symbol record number to entry. It resolves the type of a member or base and the entry of a
    // place row.
    std::vector<TypeEntry *> by_entry;
    // Definition record number to the one entry that counts as owner of its members, chosen by
    // owner_rank among all spellings that share the definition.
    std::vector<TypeEntry *> by_definition;

    FileRecord *file(uint32_t number) const
    {
        // A number past the end and a gap inside the table both give null, so callers need a
        // single check for a damaged link.
        return number < files.size() ? files[number] : nullptr;
    }
    NameEntry *name(uint32_t id) const { return id < names.size() ? names[id] : nullptr; }

    // Puts a record at its id unless an earlier one holds that place.
    template <typename Record>
    static void place(std::vector<Record *> &table, uint32_t id, Record *record)
    {
        // Grows the table just far enough: id 7 on an empty table makes eight slots, seven of them
        // null. Keeping the earlier record gives the result a search from the front would give.
        if (id >= table.size())
            table.resize(id + 1u, nullptr);
        if (!table[id])
            table[id] = record;
    }

    // Needs the numbers that read_files assigns, and so must not run before it.
    void build_files()
    {
        files.clear();
        for (FileRecord *f = file_table; f; f = f->next)
            place(files, f->number, f);
    }
    void build_names()
    {
        names.clear();
        for (unsigned b = 0; b < MODEL_BUCKETS; ++b)
            for (NameEntry *n = name_table[b]; n; n = n->next)
                place(names, n->id, n);
    }
    void build_types()
    {
        by_entry.clear();
        by_definition.clear();
        for (unsigned b = 0; b < MODEL_BUCKETS; ++b)
            for (TypeEntry *e = type_table[b]; e; e = e->next) {
                // Entry ids are unique record numbers, but several entries can share a definition
                // id. Only the second table therefore needs the ranking below.
                place(by_entry, e->id, e);
                if (!e->definition)
                    continue;
                uint32_t id = e->definition->id;
                place(by_definition, id, e);
                // The slot is filled at this point, by this entry or an earlier one, so it can be
                // ranked without a null check. Strictly greater keeps the earlier entry when two
                // rank the same.
                if (owner_rank(e) > owner_rank(by_definition[id]))
                    by_definition[id] = e;
            }
    }

    // The members of a definition belong to the entry that the parser read
    // the body under: its own spelling, not a typedef alias, and among the
    // spellings of one tag the fullest ('class EXPORT Foo' before
    // 'class Foo' and 'Foo'). The database keeps no owner, so the reader
    // picks it this way; the users that the lists show then name the same
    // entry as in the run that wrote the database.
    // An anonymous body ('typedef struct { ... } Info;') is read under the
    // typedef name of its own declaration, in C++ mode too, where
    // 'struct Info' names it as well.
    static std::pair<int, size_t> owner_rank(const TypeEntry *e)
    {
        const TypeDefinition *d = e->definition;
        // Equal file and line tell the typedef of the body's own declaration from a later alias of
        // the same type. Rank 4 lies above the highest value that the general rule below can
        // reach, which is 3.
        if (e->typedef_name && d && (d->kind & TYPE_ANONYMOUS) && e->file == d->file &&
            e->line == d->line)
            return {4, 0};
        // Pairs compare by rank first and by length second. With the tag word recognised, "class
        // EXPORT Foo" gives {3, 16} and beats "class Foo" with {3, 9}; plain "Foo" without a
        // recognised keyword gives {2, 3}. A typedef alias reaches at most 1 and so loses to each
        // of them.
        int rank = e->typedef_name ? 0 : 2;
        if (stree_classify_keyword(e->name, true) != TYPE_UNRESOLVED)
            rank += 1;
        return {rank, strlen(e->name)};
    }
};

// Returns a file for an id: 0 stands for no file; an id that names no
// record fails the read.
FileRecord *file_for_id(const ReaderIndex &index, uint32_t id)
{
    if (id == 0)
        return nullptr;
    FileRecord *file = index.file(id);
    if (!file)
        fail_reading();
    return file;
}

void show_record_progress(uint32_t record, const DbfTable *table)
{
    uint32_t total = table->file_record_count ? table->file_record_count : 1;
    GuiProgressLinePercent(record, percent(record, total));
}

void read_names()
{
    DbfTable *sn = analysis_tables.names;
    begin_phase("Phase 1 of 6");
    // Records count from 1, and the first failed read ends the loop. The other row loops of the
    // reader work the same way, apart from read_symbol_ids, which goes by the header's record
    // count.
    for (uint32_t r = 1; dbf_read_record(sn, nullptr, r); ++r) {
        poll_gui_events();
        show_record_progress(r, sn);
        std::string name = get_text(sn, "NAME");
        NameEntry *entry = nametab_intern(name.empty() ? placeholder_name : name.c_str());
        // The record number becomes the id, since that is what the ID_N columns hold. The id does
        // not depend on where the name falls in this run's table.
        entry->id = r;
    }
}

void read_files()
{
    DbfTable *sf = analysis_tables.files;
    begin_phase("Phase 2 of 6");
    for (uint32_t r = 1; dbf_read_record(sf, nullptr, r); ++r) {
        poll_gui_events();
        show_record_progress(r, sf);
        std::string fname = get_text(sf, "FNAME");
        std::string path = get_text(sf, "PATH");
        std::string drive = get_text(sf, "DRIVE");
        FileRecord *file;
        if (path == pseudo_dir_text()) {
            // The pseudo file has no real path to look up, so it is fetched with an empty name.
            // Its directory text is owned by the record, so the old one is freed and replaced by a
            // copy.
            file = file_find_or_add("");
            std::free(file->dir);
            file->dir = mem_strdup(pseudo_dir_text());
        } else {
            // Reverses the split of the writer: drive "C", path "/src/" and name "a.cpp" give
            // "C:/src/a.cpp". Without a drive the colon is left out as well, which keeps relative
            // paths intact.
            std::string full = drive;
            if (!drive.empty())
                full += ":";
            full += path;
            full += fname;
            file = file_find_or_add(full.c_str());
        }
        file->ftime = get_number(sf, "FTIME");
        file->size = get_number(sf, "SIZE");
        file->comment_bytes = get_number(sf, "CBYTES");
        file->lines = get_number(sf, "LINES");
        file->loc = get_number(sf, "LOC");
        file->pp_lines = get_number(sf, "PP_LINES");   // not a column: stays 0
        file->pp_cond = get_number(sf, "PP_COND");
        file->item_count = get_number(sf, "CNT");
        file->multi_defs = get_number(sf, "MCNT");
        file->flags = get_number(sf, "FLAG");
        // Has to equal the record number, because the ID_SRC, ID_INCSRC and place columns refer to
        // files by it.
        file->number = r;
    }
}

void read_includes(ReaderIndex &index)
{
    DbfTable *si = analysis_tables.includes;
    // The index is built here, after all files have their numbers. The later phases reuse it
    // through file_for_id.
    index.build_files();
    begin_phase("Phase 3 of 6");
    uint32_t previous_source = 0;
    FileRecord *top = nullptr;
    for (uint32_t r = 1; dbf_read_record(si, nullptr, r); ++r) {
        poll_gui_events();
        show_record_progress(r, si);
        uint32_t source = get_number(si, "ID_SRC");
        uint32_t included_id = get_number(si, "ID_INCSRC");
        uint32_t prev = get_number(si, "PREV");
        // A change of source starts another tree. The test on top covers the first row, even if
        // its source were 0. Since the rows of a file are stored together, each tree is entered
        // once and built in one go.
        if (source != previous_source || !top) {
            FileRecord *file = index.file(source);
            if (!file)
                fail_reading();
            src_top_file = nullptr;
            current_include_node = nullptr;
            // Node numbers restart for each tree, because PREV counts within one tree. Without
            // this the parents of the second and later trees would not be found.
            include_node_counter = 0;
            std::string joined = joined_path(file);
            top = file_find_or_add(joined.c_str());
            src_top_file = top;
            current_include_node = top->tree_node;
            previous_source = source;
        }
        FileRecord *included = index.file(included_id);
        if (!included)
            fail_reading();
        src_add_include_relation(included);
        src_count_include(included);
        // A parent node that the rows before did not make marks a damaged table.
        // Rows come in tree order: the parent is the node made last or one of
        // its ancestors, else searched in the whole tree.
        IncludeNode *parent = nullptr;
        // Suppose A includes B, B includes C, and A then includes D. After C the current node is
        // C, so the parent of D is found two steps up without a search of the tree.
        for (IncludeNode *n = current_include_node; n && !parent; n = n->parent())
            if (n->number == prev)
                parent = n;
        if (!parent)
            parent = src_find_include_node(top->tree_node, prev);
        if (!parent)
            fail_reading();
        // The new node is attached below the current node, so the parent must be made current
        // before the node is entered.
        current_include_node = parent;
        src_enter_include_node(included);
    }
    src_top_file = nullptr;
    current_include_node = nullptr;
}

void read_symbol_ids()
{
    DbfTable *ss = analysis_tables.symbols;
    begin_phase("Phase 4 of 6");
    uint32_t count = ss->header.record_count;
    // One slot more than there are records, so that record numbers can be used as indexes
    // directly.
    symbol_definition_ids = static_cast<uint32_t *>(mem_calloc(sizeof(uint32_t) * (count + 1u)));
    for (uint32_t r = 1; r <= count; ++r) {
        dbf_read_record(ss, nullptr, r);
        symbol_definition_ids[r] = get_number(ss, "ID_D");
    }
}

void raise_noname_number(const std::string &name)
{
    size_t at = name.find(" NONAME_");
    if (at == std::string::npos)
        return;
    // The 8 is the length of " NONAME_" with its leading space. "struct NONAME_12" gives 12 and
    // lifts noname_number to at least 12, so the counter does not stay below a number that a
    // stored name already uses.
    unsigned long number = std::strtoul(name.c_str() + at + 8, nullptr, 10);
    if (number > noname_number)
        noname_number = static_cast<uint32_t>(number);
}

void read_definitions(ReaderIndex &index, SourceContext *context)
{
    DbfTable *sd = analysis_tables.definitions;
    DbfTable *ss = analysis_tables.symbols;
    uint32_t symbol_count = ss->header.record_count;
    // The SS records of each SD row in ascending order (one pass over the ids
    // instead of one pass per SD row).
    std::vector<uint32_t> first(sd->header.record_count + 2u, 0);
    // For a symbol, the next symbol of the same definition; 0 ends the chain, which works because
    // records start at 1.
    std::vector<uint32_t> next(symbol_count + 1u, 0);
    std::vector<uint32_t> last(sd->header.record_count + 2u, 0);
    // Builds one chain per definition. With the ids 1, 2, 1 for symbols 1 to 3, first[1] is 1 and
    // next[1] becomes 3, while first[2] is 2 and its chain ends there. Appending through last
    // keeps the ascending order without walking the chain.
    for (uint32_t s = 1; s <= symbol_count; ++s) {
        uint32_t d = symbol_definition_ids[s];
        // Every symbol belongs to a stored definition.
        if (d == 0 || d > sd->header.record_count)
            fail_reading();
        if (!first[d])
            first[d] = s;
        else
            next[last[d]] = s;
        last[d] = s;
    }

    begin_phase("Phase 5 of 6");
    uint32_t previous_source = 0;
    FileRecord *file = nullptr;
    for (uint32_t d = 1; dbf_read_record(sd, nullptr, d); ++d) {
        show_record_progress(d, sd);
        uint32_t source = get_number(sd, "ID_SRC");
        uint32_t line = get_number(sd, "LINE");
        uint32_t t_lines = get_number(sd, "T_LINES");
        uint32_t kind = get_number(sd, "TYPE");
        uint32_t abstract = get_number(sd, "ABSTRACT");
        uint32_t used = get_number(sd, "USED");
        // Context and path are renewed only when the file changes. Source 0 at the start equals
        // the initial value and leaves file null, which is the wanted result for a definition
        // without a file.
        if (source != previous_source) {
            file = file_for_id(index, source);
            context->file = file;
            context->line = line;
            src_current_path = file && file->dir && std::strcmp(file->dir, pseudo_dir_text()) == 0
                                   ? std::string()
                                   : joined_path(file);
            previous_source = source;
        }
        // The first symbol of the chain makes the definition and the others link to it. This
        // restores the sharing between a tag and its typedefs, so that a change made through one
        // spelling is seen through all.
        TypeEntry *owner = nullptr;
        uint32_t made = 0;
        for (uint32_t s = first[d]; s; s = next[s]) {
            poll_gui_events();
            if (!dbf_read_record(ss, nullptr, s))
                continue;
            std::string name = get_text(ss, "NAME");
            if (name.empty())
                name = placeholder_name;
            uint32_t entry_source = get_number(ss, "ID_SRC");
            uint32_t entry_line = get_number(ss, "LINE");
            uint32_t status = get_number(ss, "STATUS");
            uint32_t mcnt = get_number(ss, "MCNT");
            uint8_t typedef_flag = 0;
            dbf_get_field(ss, "TYPEDEF", &typedef_flag, 1);
            raise_noname_number(name);
            TypeEntry *entry;
            if (!owner) {
                // Always a new entry with a new definition, made directly:
                // stored entries are unique and the stored model already
                // holds every spelling, so nothing is interned or stamped
                // (a stamp would add a file record for the pseudo file).
                entry = stree_alloc_type_entry(&type_table[hash_name(name.c_str())]);
                entry->name = mem_strdup(name.c_str());
                TypeDefinition *def = static_cast<TypeDefinition *>(mem_calloc(sizeof(TypeDefinition)));
                entry->definition = def;
                def->file = file;
                def->line = line;
                def->t_lines = t_lines;
                def->kind = kind;
                def->abstract = abstract;
                def->used = used != 0;
                // The definition takes its record number, by which the E and S rows find it.
                def->id = d;
                owner = entry;
            } else {
                entry = stree_alloc_type_entry(&type_table[hash_name(name.c_str())]);
                entry->name = mem_strdup(name.c_str());
                entry->definition = owner->definition;
            }
            stree_note_type_entry(entry);
            ++made;
            // The count is raised with each entry that joins, so after the chain it equals the
            // number of spellings made for this definition.
            entry->definition->share_count = made;
            // The symbol record number, not a running count: the ID_S column of member and base
            // rows and the ID_D column of place rows point here.
            entry->id = s;
            entry->status = status & ~STATUS_PLACE_SHOWN;
            entry->line = entry_line;
            entry->mcnt = mcnt;
            // The global count is not stored, so it is built up again from the entries with a
            // nonzero MCNT.
            if (mcnt != 0)
                multiple_defined_count++;
            entry->typedef_name = typedef_flag;
            entry->from_database = 1;
            // An id without a file record ends the whole read, while 0 is accepted as no file.
            entry->file = file_for_id(index, entry_source);
        }
    }
}

void read_elements(ReaderIndex &index, SourceContext *context)
{
    DbfTable *se = analysis_tables.elements;
    // Both indexes are taken before the first row is linked, when the tables hold just what the
    // earlier phases read, with all their ids in place.
    index.build_names();
    index.build_types();
    begin_phase("Phase 6 of 6");
    // The ids of the previous row, kept so that a run of rows with the same owner, name or type
    // skips the lookup. Each is used together with its pointer, because the starting 0 is not a
    // valid id.
    uint32_t last_d = 0, last_n = 0, last_s = 0;
    TypeEntry *owner = nullptr;
    NameEntry *name = nullptr;
    TypeEntry *member_type = nullptr;
    // Resolves a definition id to its owner entry. E rows also move the source context to the
    // definition's file; S rows leave it alone.
    auto owner_for = [&](uint32_t id, bool update_place) {
        if (id != last_d || !owner) {
            // The writer stores definitions in rising order, so a falling id means that the table
            // does not match the rest and the read is given up. With rows 1, 1, 3, 2 the last one
            // fails.
            if (id < last_d)
                fail_reading();
            owner = id < index.by_definition.size() ? index.by_definition[id] : nullptr;
            if (!owner || id == 0)
                fail_reading();
            last_d = id;
            if (update_place) {
                FileRecord *file = owner->definition->file;
                context->file = file;
                src_current_path = file && file->dir && std::strcmp(file->dir, pseudo_dir_text()) == 0
                                       ? std::string()
                                       : joined_path(file);
            }
        }
    };
    // Resolves a symbol id to the entry used as member type or base. Id 0 fails, as such a row
    // cannot be linked without a type.
    auto type_for = [&](uint32_t id) {
        if (id != last_s || !member_type) {
            member_type = id < index.by_entry.size() ? index.by_entry[id] : nullptr;
            if (!member_type || id == 0)
                fail_reading();
            last_s = id;
        }
    };
    for (uint32_t r = 1; dbf_read_record(se, nullptr, r); ++r) {
        poll_gui_events();
        show_record_progress(r, se);
        std::string type = get_text(se, "TYPE");
        uint32_t d = get_number(se, "ID_D");
        uint32_t n = get_number(se, "ID_N");
        uint32_t s = get_number(se, "ID_S");
        uint32_t line = get_number(se, "LINE");
        uint8_t access = 0;
        dbf_get_field(se, "ACCESS", &access, 1);
        uint32_t params = get_number(se, "PARAMS");
        if (type == "E") {
            owner_for(d, true);
            // The name must exist for a member. An ID_N of 0 or beyond the stored names ends the
            // read before anything is linked.
            if (n != last_n || !name) {
                name = index.name(n);
                if (!name || n == 0)
                    fail_reading();
                last_n = n;
            }
            type_for(s);
            context->line = line;
            std::string type_text = member_type->name;
            // The stored kind is the model's: linking a member or a base
            // must not mark the type again (a base would make it a class).
            uint32_t stored_kind = member_type->definition->kind;
            // The line is set on the member itself once it is linked. The null check covers a call
            // that yields no member.
            if (TypeMember *member = stree_add_member(type_text.c_str(), name->text, owner, access, params))
                member->line = line;
            member_type->definition->kind = stored_kind;
        } else if (type == "S") {
            owner_for(d, false);
            if (n != 0 && (n != last_n || !name)) {
                name = index.name(n);
                if (!name)
                    fail_reading();
                last_n = n;
            }
            type_for(s);
            // A base without access word was stored as the placeholder name.
            const char *access_text = name ? name->text : "";
            if (strcmp(access_text, placeholder_name) == 0)
                access_text = "";
            // Saved and put back around the call for the same reason as in the member case above.
            uint32_t stored_kind = member_type->definition->kind;
            stree_add_base_class(owner, member_type->name, access_text);
            member_type->definition->kind = stored_kind;
        } else if (type == "M") {
            // A place row names an entry, not a definition, so it is looked up by symbol id and
            // does not pass owner_for. These rows stand between the groups of the definitions and
            // so neither disturb nor obey the rising order there.
            TypeEntry *entry = d < index.by_entry.size() ? index.by_entry[d] : nullptr;
            FileRecord *file = index.file(s);
            if (!entry || d == 0 || !file)
                fail_reading();
            context->file = file;
            context->line = line;
            stree_add_definition_place(entry, file);
        } else {
            // A row letter other than E, S or M cannot be interpreted, and the read fails instead
            // of skipping it.
            fail_reading();
        }
    }
}

void check_up_to_date()
{
    // Runs before the comparison below and passes the addresses of time and size, so that values
    // refreshed in the records are the ones the warnings are based on.
    if (option_word_b & OPT_TOUCH) {
        for (FileRecord *file = file_table; file; file = file->next) {
            poll_gui_events();
            if (file->name && file->name[0] &&
                dbf_source_changed(file->dir, file->name, file->ftime, file->size))
                dbf_touch_source_info(analysis_tables.files, file->number, file->dir, file->name,
                                      &file->ftime, &file->size);
        }
    }
    for (FileRecord *file = file_table; file; file = file->next) {
        poll_gui_events();
        // Included files get no warning of their own; they are reported through the file that
        // includes them. Records without a name, such as the pseudo file, have no source to
        // compare.
        if ((file->flags & FILE_INCLUDED) || !file->name || !file->name[0])
            continue;
        if (dbf_source_changed(file->dir, file->name, file->ftime, file->size)) {
            msg_printf("warning: %s%s is not up-to-date\n", file->dir ? file->dir : "", file->name);
            continue;
        }
        // The includes are looked at only if the file itself is unchanged, and the first changed
        // one ends the loop. So at most one warning appears per file.
        for (IncludeRelation *rel = file->includes; rel; rel = rel->next()) {
            FileRecord *inc = rel->file();
            if (inc && dbf_source_changed(inc->dir, inc->name, inc->ftime, inc->size)) {
                msg_printf("warning: %s%s (due to include file %s%s) is not up-to-date\n",
                           file->dir ? file->dir : "", file->name, inc->dir ? inc->dir : "",
                           inc->name ? inc->name : "");
                break;
            }
        }
    }
}

// Puts back what the reader replaced, however it ends.
struct ReaderState {
    // A borrowed pointer: the reader points database_base at database_read_base without copying,
    // so the old value is just put back and neither of the two is freed here.
    char *saved_base;
    SourceContext *saved_current;
    std::string saved_path;
    // Owned by this object and null until install_context runs. It comes from mem_calloc and is
    // released with free.
    SourceContext *context = nullptr;
    ReaderState()
        : saved_base(database_base), saved_current(src_current), saved_path(src_current_path)
    {
    }
    ~ReaderState()
    {
        GuiProgressClear();
        GuiProgressResetLabels();
        db_close_tables();
        database_base = saved_base;
        std::free(symbol_definition_ids);
        symbol_definition_ids = nullptr;
        // The old context is made current again before the reader's own is freed, so src_current
        // is not left pointing to released memory.
        src_current = saved_current;
        src_current_path = saved_path;
        std::free(context);
        src_top_file = nullptr;
        current_include_node = nullptr;
    }
    // Called before each of the last two phases, so that the elements start from a fresh context
    // and not from the last definition's place. On the first call there is nothing to free.
    void install_context()
    {
        std::free(context);
        context = static_cast<SourceContext *>(mem_calloc(sizeof(SourceContext)));
        src_context_init(context);
        src_current = context;
    }
};

}  // namespace

// ---------------------------------------------------------------- interfaces

bool db_open_tables(int mode)
{
    // All pointers are cleared first, so after a failure halfway the tables not reached are null.
    // The caller still has to call db_close_tables then, as the ones opened before the failure
    // stay open. Tables still open from earlier would lose their pointers here.
    analysis_tables = AnalysisTables{};
    if (!(analysis_tables.symbols = dbf_open_table(db_fields_symbols, "KALSS.DBF", "SS.DBF", mode)))
        return false;
    if (!(analysis_tables.definitions = dbf_open_table(db_fields_definitions, "KALSD.DBF", "SD.DBF", mode)))
        return false;
    if (!(analysis_tables.elements = dbf_open_table(db_fields_elements, "KALSE.DBF", "SE.DBF", mode)))
        return false;
    if (!(analysis_tables.files = dbf_open_table(db_fields_files, "KALSF.DBF", "SF.DBF", mode)))
        return false;
    if (!(analysis_tables.includes = dbf_open_table(db_fields_includes, "KALSI.DBF", "SI.DBF", mode)))
        return false;
    if (!(analysis_tables.names = dbf_open_table(db_fields_names, "KALSN.DBF", "SN.DBF", mode)))
        return false;
    return true;
}

bool db_close_tables(bool failed)
{
    return dbf_close_database({&analysis_tables.symbols, &analysis_tables.definitions, &analysis_tables.elements,
                               &analysis_tables.files, &analysis_tables.includes, &analysis_tables.names},
                              failed);
}

// A nonzero second argument compares entry ids, otherwise definition ids. For a definition shared
// by several spellings this gives the first one in bucket order, which need not be the owner that
// ReaderIndex picks.
TypeEntry *stree_find_type_by_id(uint32_t id, int by_entry_id)
{
    for (unsigned b = 0; b < MODEL_BUCKETS; ++b)
        for (TypeEntry *e = type_table[b]; e; e = e->next) {
            if (by_entry_id ? e->id == id : (e->definition && e->definition->id == id))
                return e;
        }
    return nullptr;
}

// Ids follow the numbering and not the hash, so all buckets have to be searched. The reader uses
// ReaderIndex instead, to avoid one such walk per row.
NameEntry *db_find_name_by_id(uint32_t id)
{
    for (unsigned b = 0; b < MODEL_BUCKETS; ++b)
        for (NameEntry *n = name_table[b]; n; n = n->next)
            if (n->id == id)
                return n;
    return nullptr;
}

FileRecord *db_find_file_by_id(uint32_t number)
{
    for (FileRecord *f = file_table; f; f = f->next)
        if (f->number == number)
            return f;
    return nullptr;
}

void db_write_include_rows(uint32_t file_number, IncludeNode *node)
{
    DbfTable *si = analysis_tables.includes;
    // The starting parent is the number of the node above the given one, or 0 when there is no
    // node or nothing above it. A null node, as for a file without a tree, is passed on as it is.
    src_for_each_include_row(node, node && node->parent() ? node->parent()->number : 0,
                             [&](const IncludeNode *row, uint32_t parent) {
                                 put_number(si, "ID_SRC", file_number);
                                 put_number(si, "ID_INCSRC", file_number_of(row->file()));
                                 put_number(si, "PREV", parent);
                                 dbf_append_record(si, nullptr);
                             });
}

bool stree_write_database(TypeEntry **items)
{
    msg_progress("writing database %s\n", database_base ? database_base : "");
    if (!db_open_tables(DBF_MODE_CREATE)) {
        msg_printf("error opening database\n");
        // The database could not be written: the run failed.
        run_result = 1;
        GuiProgressClear();
        GuiProgressResetLabels();
        // The failure is the run's (its status), not the caller's.
        db_close_tables(true);
        return true;
    }
    // Close the tables however the writing ends (an abort included).
    struct Closer {
        ~Closer()
        {
            GuiProgressClear();
            GuiProgressResetLabels();
            db_close_tables();
        }
    } closer;
    dbf_write_argument_lists("KALSX.CMD", "SX.CMD", "KALSX.SRC", "SX.SRC");

    // Without an item list no symbol, definition or element rows are written, but the files,
    // includes and names still are. With a list, type_entry_count must be its length.
    uint32_t count = items ? type_entry_count : 0;
    intern_element_texts(items, count);
    uint32_t number = 0;
    // Has to come after the texts are interned and before any row is written. From here until the
    // names are stored, no name may be added.
    for (unsigned b = 0; b < MODEL_BUCKETS; ++b)
        for (NameEntry *n = name_table[b]; n; n = n->next)
            n->id = ++number;
    number = 0;
    for (FileRecord *f = file_table; f; f = f->next)
        f->number = ++number;
    // Fixes the order of the symbol records. The caller's array is sorted in place and stays that
    // way.
    if (count > 1)
        std::qsort(items, count, sizeof(TypeEntry *), stree_compare_name_file_line);
    // All ids are cleared in a pass of their own, because the numbering below reads 0 as "not
    // numbered yet". An id left from an earlier write would make its definition miss its new
    // number.
    for (uint32_t i = 0; i < count; ++i) {
        items[i]->id = 0;
        if (items[i]->definition)
            items[i]->definition->id = 0;
    }
    uint32_t definitions = 0;
    for (uint32_t i = 0; i < count; ++i) {
        items[i]->id = i + 1;
        TypeDefinition *def = items[i]->definition;
        // A shared definition is numbered at its first entry only. Entries with the definitions X,
        // Y, X give X the id 1 and Y the id 2, and the third entry keeps 1.
        if (def && def->id == 0)
            def->id = ++definitions;
    }

    GuiProgressSetFileLabel("");
    GuiProgressSetLineLabel("");
    GuiProgressSetFileLabel("Database Write: ");
    GuiProgressSetLineLabel("Record: ");

    // All ids are fixed by now, so symbol rows can refer to files and names whose own rows are
    // written later.
    write_symbol_rows(items, count);
    write_file_rows();
    write_name_rows();
    return true;
}

void stree_read_database()
{
    const char *base = database_read_base ? database_read_base : "";
    msg_progress("reading database %s\n", base);
    // A browse-information source is handled completely by the import, so none of the table
    // reading below applies to it.
    if (browse_import_if_named(stree_import_browse_info))
        return;

    // Carries the failure out of the block below. The tables are closed and the globals restored
    // at the end of that block, before the alert and the jump, which may not come back here.
    const char *failure = nullptr;
    {
        ReaderState state;
        database_base = database_read_base;
        try {
            if (!db_open_tables(DBF_MODE_CHECK))
                throw DatabaseFailure{"opening"};
            GuiProgressSetFileLabel("");
            GuiProgressSetLineLabel("");
            GuiProgressSetFileLabel("Database Read: ");
            GuiProgressSetLineLabel("Record: ");
            ReaderIndex index;
            // The order is fixed by the links: include rows need file numbers, definitions need
            // the files and the symbol ids, and elements need the names and all entries.
            read_names();
            read_files();
            read_includes(index);
            read_symbol_ids();
            state.install_context();
            read_definitions(index, state.context);
            state.install_context();
            read_elements(index, state.context);
            check_up_to_date();
            // Reached only when all tables were read, so a failed read does not mark the model as
            // coming from a database.
            model_from_database = 1;
        } catch (const DatabaseFailure &f) {
            failure = f.word;
        }
    }
    if (failure) {
        msg_alert("error %s database - execution stopped\n", failure);
        jump_run_abort_point();
    }
}

void dbf_set_database_base(int on, const char *path)
{
    if (!on) {
        option_word_a &= ~OPT_WRITE_DATABASE;
        database_enabled_flag = 0;
        // Switching off also puts the base name back to the default, so a path given earlier is
        // not kept for the next time. The text is owned here and freed before it is replaced.
        std::free(database_base);
        database_base = mem_strdup("KAL");
        return;
    }
    option_word_a |= OPT_WRITE_DATABASE;
    database_enabled_flag = 1;
    if (!path || !path[0]) {
        // An empty path means the default name, whatever was set before. The comparison saves the
        // new copy when the default is already in place.
        if (!database_base || std::strcmp(database_base, "KAL") != 0) {
            std::free(database_base);
            database_base = mem_strdup("KAL");
        }
        return;
    }
    std::string text = path;
    // The text is not empty here, as that case has returned above, so back() is valid. A path
    // ending in a slash names a directory and gets the default file name: "out/" becomes
    // "out/KAL".
    char last = text.back();
    if (last == '\\' || last == '/')
        text += "KAL";
    path_to_slashes(text);
    // Limits the text to 399 characters, which makes 400 bytes with the closing zero. The cut
    // comes after the default name was added, so it holds for the final text.
    if (text.size() > 399)
        text.erase(399);
    // Freed only now, when path has long been copied into text. The call therefore also works if
    // path points to the current base itself.
    std::free(database_base);
    database_base = mem_strdup(text.c_str());
}

int dbf_database_enabled()
{
    // The option bit can be changed elsewhere without the flag, so both are asked.
    return database_enabled_flag && (option_word_a & OPT_WRITE_DATABASE) ? 1 : 0;
}

void database_reset_state()
{
    // Forgets the table pointers without closing the tables. database_free_state has to run first
    // if any are still open.
    analysis_tables = AnalysisTables{};
    std::free(symbol_definition_ids);
    symbol_definition_ids = nullptr;
    database_enabled_flag = 0;
    browse_import_active = 0;
}

void database_free_state()
{
    // The tables are closed here, unlike in the reset above. Clearing the pointer after the free
    // makes a second call harmless for the id array.
    db_close_tables();
    std::free(symbol_definition_ids);
    symbol_definition_ids = nullptr;
}
