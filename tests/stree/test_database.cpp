// Analysis database of the structure tree: writer layouts and row order,
// round trip through the reader, damaged databases, up-to-date checks and the
// database switch of the window shell. The model is built directly through
// the model's own functions.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/dbf.h"
#include "core/scanner.h"
#include "core/files.h"
#include "core/poll.h"
#include "stree/settings.h"
#include "core/source.h"
#include "core/bridge.h"
#include "stree/database.h"
#include "stree/model.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {


// The order matters: the abort test pairs entry i of this array with entry i of its own array of
// field lists. A table file is named by base, suffix and ".DBF", for example KALSN.DBF.
const char *const table_suffixes[] = {"SN", "SS", "SD", "SE", "SF", "SI"};

// The slot owns its text, so the old text must come from malloc or be null, for which free does
// nothing. Each call gives the slot a new pointer; tests that check a base for identity therefore
// take the pointer after this call.
void set_text(char *&slot, const std::string &text)
{
    free(slot);
    slot = strdup(text.c_str());
}

// A fresh, empty model, file table and source reader.
struct ModelScope {
    // src_current points at this member after at(), so the scope must outlive each model operation
    // that stamps a place; clear() drops the pointer again.
    SourceContext context{};
    ModelScope()
    {
        // Clearing first removes what an earlier test in the same process left in the global
        // state. The option words are set here because a test may change them, as the touch test
        // does with option_word_b.
        clear();
        set_text(database_base, "KAL");
        set_text(database_read_base, "KAL");
        option_word_a = OPTION_WORD_A_DEFAULT;
        option_word_b = OPTION_WORD_B_DEFAULT;
    }
    // The bases are set to null after being freed, because the set_text calls of the next scope
    // free whatever the slots hold.
    ~ModelScope()
    {
        clear();
        free(database_base);
        free(database_read_base);
        database_base = database_read_base = nullptr;
    }
    // All state is freed before any of it is reset, since a reset that dropped the pointers first
    // would leave nothing to free. Tests also call this between writing and reading, so that what
    // they find afterwards can only come from the tables.
    void clear()
    {
        database_free_state();
        model_free_state();
        files_free_state();
        source_free_state();
        model_reset_state();
        files_reset_state();
        source_reset_state();
        database_reset_state();
        src_current = nullptr;
        src_current_path.clear();
    }
    // The place at which the next model operation stamps.
    void at(const std::string &path, uint32_t line)
    {
        // Each call starts from a fresh context, so nothing of the earlier place is carried over.
        // Naming a path also enters that file in the file table, while an empty path leaves the
        // file null. Tests move on within the same file by setting context.line alone.
        src_context_init(&context);
        src_current = &context;
        src_current_path = path;
        context.line = line;
        context.file = path.empty() ? nullptr : file_find_or_add(path.c_str());
    }
    // Only the current place is dropped; the model and the file table stay as built. The reader
    // tests expect src_current to be null after a read, which means something only if it was null
    // before.
    void leave_source()
    {
        src_current = nullptr;
        src_current_path.clear();
    }
};

// The entries come in the order of the hash buckets and their chains, which is no useful order.
// Callers that need one sort for themselves, and the row order test relies on the writer to do so.
std::vector<TypeEntry *> all_entries()
{
    std::vector<TypeEntry *> items;
    for (unsigned b = 0; b < MODEL_BUCKETS; ++b)
        for (TypeEntry *e = type_table[b]; e; e = e->next)
            items.push_back(e);
    return items;
}

// The writer receives a bare pointer without a length. The size check makes sure that the array
// really covers the type_entry_count entries the model claims to have.
bool write_database()
{
    std::vector<TypeEntry *> items = all_entries();
    EXPECT_EQ(items.size(), type_entry_count);
    return stree_write_database(items.data());
}

// Reads the database; the text of the failure message when the run ended.
std::string read_database()
{
    // Output is captured from before the call, so the messages printed ahead of the abort are at
    // hand in the handler.
    Capture cap;
    try {
        stree_read_database();
    } catch (const RunAbort &) {
        // The text from the first "error" on is kept, which drops progress lines but holds both
        // the table layer's message and the final one. An abort without such a text makes substr
        // throw, so it cannot pass for the empty result of a good read.
        return cap.text.substr(cap.text.find("error"));
    }
    return "";
}

// Directory and name are joined without a separator, so the directory text has to bring its own
// slash. Either part may be null; a null record gives "-", which keeps it apart from a record with
// two empty parts.
std::string file_label(const FileRecord *f)
{
    if (!f)
        return "-";
    return std::string(f->dir ? f->dir : "") + (f->name ? f->name : "");
}

// The loop walks the siblings and the recursion the children, with two blanks for each level. For
// the tree of build_include_tree, started at depth 2, b.h is indented by four blanks, c.h by six
// and d.h by four again.
void dump_tree(std::ostringstream &out, const IncludeNode *node, int depth)
{
    for (; node; node = node->next()) {
        out << std::string(depth * 2, ' ') << node->number << " " << file_label(node->file()) << "\n";
        dump_tree(out, node->child(), depth + 1);
    }
}

// Everything the database keeps of a model, in an order independent of
// the model's creation order.
std::string dump_model()
{
    std::ostringstream out;
    std::vector<TypeEntry *> items = all_entries();
    // Plain byte order is enough here, as both dumps of a comparison are sorted the same way. It
    // is not the order of the table rows, which ignores case.
    std::sort(items.begin(), items.end(), [](TypeEntry *a, TypeEntry *b) {
        return std::string(a->name) < std::string(b->name);
    });
    for (TypeEntry *e : items) {
        TypeDefinition *d = e->definition;
        // STATUS_PLACE_SHOWN is masked out, so two models that differ in that bit alone still
        // compare equal.
        out << "entry '" << e->name << "' at " << file_label(e->file) << ":" << e->line
            << " status " << (e->status & ~STATUS_PLACE_SHOWN) << " mcnt " << e->mcnt
            << " typedef " << int(e->typedef_name) << "\n";
        out << "  def kind " << d->kind << " at " << file_label(d->file) << ":" << d->line
            << " t_lines " << d->t_lines << " abstract " << d->abstract << " used " << d->used
            << " shared " << d->share_count << "\n";
        // Members, users, bases and places are printed in chain order without sorting. A reader
        // that rebuilt one of these chains in another order would therefore fail the round trip.
        for (TypeMember *m = d->members; m; m = m->next)
            out << "  member '" << m->member_type->name << "' '" << m->name << "' line " << m->line
                << " access " << m->access << " params " << m->param_count << "\n";
        for (TypeUserNode *u = d->users; u; u = u->next)
            out << "  user '" << u->user->name << "'\n";
        for (BaseClassNode *b = d->bases; b; b = b->next)
            out << "  base '" << b->access << "' '" << b->base->name << "'\n";
        for (DefinitionPlace *p = e->places; p; p = p->next)
            out << "  place " << file_label(p->file) << ":" << p->line << "\n";
    }
    // The files are not sorted either, so the order of the file table is itself part of what the
    // round trip has to keep.
    for (FileRecord *f = file_table; f; f = f->next) {
        out << "file " << file_label(f) << " #" << f->number << " time " << f->ftime << " size "
            << f->size << " cbytes " << f->comment_bytes << " lines " << f->lines << " loc "
            << f->loc << " cnt " << f->item_count << " mcnt " << f->multi_defs << " flags "
            << f->flags << "\n";
        for (IncludeRelation *r = f->includes; r; r = r->next())
            out << "  includes " << file_label(r->file()) << " x" << r->count << "\n";
        // Printing starts at the children of the file's own node, since the file itself was named
        // on the line above; a file without a node adds nothing.
        dump_tree(out, f->tree_node ? f->tree_node->child() : nullptr, 2);
    }
    // The names lie in hash chains whose order may depend on when each was added, so they are
    // collected and sorted before they are printed.
    std::vector<std::string> names;
    for (unsigned b = 0; b < MODEL_BUCKETS; ++b)
        for (NameEntry *n = name_table[b]; n; n = n->next)
            names.push_back(n->text);
    std::sort(names.begin(), names.end());
    for (auto &n : names)
        out << "name '" << n << "'\n";
    out << "noname " << noname_number << " multiple " << multiple_defined_count << "\n";
    return out.str();
}

// a.c includes b.h, which includes c.h; then a.c includes d.h.
void build_include_tree(ModelScope &m, const std::string &dir)
{
    // The records are found by joined text, so dir must end in a slash. All four exist before the
    // first include is noted, which fixes their order of creation as a, b, c, d.
    FileRecord *a = file_find_or_add((dir + "a.c").c_str());
    FileRecord *b = file_find_or_add((dir + "b.h").c_str());
    FileRecord *c = file_find_or_add((dir + "c.h").c_str());
    FileRecord *d = file_find_or_add((dir + "d.h").c_str());
    // These globals say which file is being analysed and below which node the next include is
    // placed. No scanner runs here, so they are set by hand.
    src_top_file = a;
    current_include_node = a->tree_node;
    include_node_counter = 0;
    // Counting the relation and entering the node are separate steps: the node is entered even
    // when no relation comes back. Every call needs a matching src_leave_include_node.
    auto include = [](FileRecord *f) {
        if (IncludeRelation *r = src_add_include_relation(f))
            r->count++;
        src_enter_include_node(f);
    };
    include(b);
    include(c);
    // Two leaves are needed here, one from c.h back to b.h and one from b.h back to a.c. With only
    // one, d.h would be placed under b.h instead of beside it.
    src_leave_include_node();
    src_leave_include_node();
    include(d);
    src_leave_include_node();
    src_top_file = nullptr;
    current_include_node = nullptr;
    // No text was scanned, so the file's figures are set by hand. They all differ, so a mix-up of
    // two columns would show in the dump.
    a->flags |= FILE_SCANNED;
    a->size = 1234;
    a->lines = 56;
    a->loc = 40;
    a->comment_bytes = 99;
    a->item_count = 3;
    (void)m;
}

// A small model with every kind of row: shared definitions, members, a base
// class, a further definition place, an anonymous type and a "-D" link.
void build_fixture(ModelScope &m, const std::string &dir)
{
    // The link is made with no file behind it, as for a name given on the command line. The writer
    // test later looks for the pseudo file "user defined name" among the file rows.
    m.at("", 0);
    engine_link_names("unsigned long", "DWORD");
    build_include_tree(m, dir);

    m.at(dir + "b.h", 3);
    TypeEntry *foo = stree_intern_type("struct foo", TYPE_STRUCT | TYPE_HAS_BODY);
    m.context.line = 4;
    stree_add_member("int", "a", foo, ACCESS_NONE, 0);
    m.context.line = 5;
    stree_add_member("char *", "b", foo, ACCESS_NONE, 0);
    stree_add_member("DWORD", "flags", foo, ACCESS_NONE, 0);
    foo->definition->t_lines = 4;
    m.context.line = 7;
    // FOO is a second entry on the same definition as struct foo. The tests use the pair to check
    // that a shared definition gets one row and that both symbols refer to it.
    TypeEntry *alias = stree_intern_type_alias("FOO", foo);
    alias->typedef_name = 1;

    m.at(dir + "a.c", 10);
    TypeEntry *base = stree_intern_type("class Base", TYPE_CLASS | TYPE_HAS_BODY);
    m.context.line = 11;
    // The constructor has an empty type name; the list of names expected in RowsLinksAndOrder
    // holds no empty entry for it.
    stree_add_member("", "Base()", base, ACCESS_PUBLIC, 0);
    m.context.line = 12;
    stree_add_member("int", "count", base, ACCESS_PRIVATE, 0);
    stree_add_member("virtual void", "draw()", base, ACCESS_PUBLIC, 2);
    base->definition->abstract = 1;
    m.context.line = 20;
    TypeEntry *derived = stree_intern_type("class Derived", TYPE_CLASS | TYPE_HAS_BODY);
    // The base class is given by name and exists already, so the row written for this link refers
    // to the entry of class Base.
    stree_add_base_class(derived, "class Base", "public");
    m.context.line = 21;
    stree_add_member("struct foo", "f", derived, ACCESS_PROTECTED, 0);
    m.context.line = 30;
    // The leading blank belongs to the name and sorts it ahead of all the others. noname_number is
    // set to the same 3 below, so that the dump taken before writing agrees with the one after
    // reading.
    TypeEntry *anonymous = stree_intern_type(" NONAME_3", TYPE_STRUCT | TYPE_ANONYMOUS | TYPE_HAS_BODY);
    stree_add_member("int", "x", anonymous, ACCESS_NONE, 0);
    noname_number = 3;

    // struct foo defined again in d.h.
    m.at(dir + "d.h", 8);
    {
        Capture quiet;
        stree_note_redefinition(foo, "struct foo");
    }
    m.leave_source();
}

// The whole files are kept as byte images, which serves two uses: comparing two sets of tables and
// putting undamaged ones back.
std::map<std::string, std::string> read_tables(const std::string &prefix = "KAL")
{
    std::map<std::string, std::string> tables;
    for (const char *s : table_suffixes)
        tables[s] = read_file(prefix + s + ".DBF");
    return tables;
}

// Values are held as text under their column names, numbers included, so tests compare with "0" or
// "2" and convert where they need order.
struct Row {
    std::map<std::string, std::string> fields;
};

// All rows of a table as texts, through the table layer.
std::vector<Row> rows_of(const std::string &path, const DbfFieldSpec *fields)
{
    std::vector<Row> rows;
    DbfTable *t = dbf_open(path.c_str());
    EXPECT_NE(t, nullptr) << path;
    if (!t)
        return rows;
    EXPECT_TRUE(dbf_check_structure(t, fields)) << path;
    // Record numbers start at 1 and the loop ends at the first record that cannot be read. Element
    // i of the result is therefore record i + 1, which the lookups by number in the writer test
    // rely on.
    for (uint32_t r = 1; dbf_read_record(t, nullptr, r); ++r) {
        Row row;
        for (uint32_t i = 0; i < t->field_count; ++i) {
            const DbfFieldDescriptor &d = t->fields[i];
            std::string text(reinterpret_cast<char *>(t->record_buffer) + d.offset, d.length);
            // For a field of blanks only, find_last_not_of gives npos; adding 1 wraps to 0, so the
            // whole text is erased.
            text.erase(text.find_last_not_of(' ') + 1);
            // Leading blanks are removed from numbers only. In a character field they count: "
            // NONAME_3" has to keep its first blank. For a text that is already empty, min turns
            // npos into 0.
            if (d.type == 'N')
                text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
            row.fields[d.name] = text;
        }
        rows.push_back(row);
    }
    dbf_close(t);
    return rows;
}

// Columns are fetched with at(), so a column name that the table does not have throws instead of
// comparing as empty text.
std::string tuple(const Row &row, std::initializer_list<const char *> names)
{
    std::string s;
    for (const char *n : names) {
        if (!s.empty())
            s += ",";
        s += row.fields.at(n);
    }
    return s;
}

// Runs the independent checker (dbfread) over the database in the current
// directory and gives its output. Without dbfread the test is marked skipped
// (its other checks still run) and false comes back.
void mark_checker_missing()
{
    // GTEST_SKIP returns from the function it stands in and needs one that returns void. In this
    // helper it marks the test and leaves only the helper, so the caller goes on with its other
    // checks.
    GTEST_SKIP() << "python3-dbfread is not installed: the independent checker did not run";
}

bool run_checker(std::string &output)
{
    // The probe fails in the same way when the interpreter is absent and when the module is, so
    // both lead to a skip.
    if (std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") != 0) {
        mark_checker_missing();
        return false;
    }
    // The error stream goes to the same file, so a crash of the script shows up in the text that a
    // failing check prints.
    std::string command = "/usr/bin/python3 " + (test_source_dir() / "scripts/check_database.py").string() +
                          " KAL > checker.out 2>&1";
    int status = std::system(command.c_str());
    output = read_file("checker.out");
    // The exit code is appended as a last line of its own, so callers can test report and result
    // with one search, such as "0 faults\nexit 0\n".
    output += "exit " + std::to_string(WEXITSTATUS(status)) + "\n";
    return true;
}

}  // namespace

TEST(DatabaseWriter, EmptyModelWritesEmptyTables)
{
    ScratchDir dir;
    ModelScope m;
    Capture cap;
    ASSERT_TRUE(write_database());
    // Every size here is 32 bytes for each field plus 35: 259 is 7 * 32 + 35 and 227 is 6 * 32 +
    // 35. One more column in a table therefore raises its figure by 32.
    EXPECT_EQ(fs::file_size("KALSS.DBF"), 259u);
    EXPECT_EQ(fs::file_size("KALSD.DBF"), 227u);
    EXPECT_EQ(fs::file_size("KALSE.DBF"), 259u);
    EXPECT_EQ(fs::file_size("KALSF.DBF"), 32u * 11 + 35);
    EXPECT_EQ(fs::file_size("KALSI.DBF"), 32u * 3 + 35);
    EXPECT_EQ(fs::file_size("KALSN.DBF"), 32u + 35);
    EXPECT_TRUE(fs::exists("KALSX.CMD"));
    EXPECT_TRUE(fs::exists("KALSX.SRC"));
    EXPECT_NE(cap.text.find("writing database KAL\n"), std::string::npos);
    // The three phase lines must follow each other directly, so no other message may come between
    // them for an empty model.
    EXPECT_NE(cap.text.find("Phase 1 of 3\nPhase 2 of 3\nPhase 3 of 3\n"), std::string::npos);
    // The writer has to close its tables and clear the shared pointers, or a later read or write
    // would find stale ones.
    for (DbfTable *t : {analysis_tables.names, analysis_tables.symbols, analysis_tables.files})
        EXPECT_EQ(t, nullptr);
}

TEST(DatabaseWriter, RowsLinksAndOrder)
{
    ScratchDir dir;
    ModelScope m;
    // The slash is added because build_fixture puts this text straight in front of the file names.
    std::string d = fs::current_path().string() + "/";
    build_fixture(m, d);
    {
        Capture cap;
        ASSERT_TRUE(write_database());
    }
    auto ss = rows_of("KALSS.DBF", db_fields_symbols);
    auto sd = rows_of("KALSD.DBF", db_fields_definitions);
    auto se = rows_of("KALSE.DBF", db_fields_elements);
    auto sf = rows_of("KALSF.DBF", db_fields_files);
    auto si = rows_of("KALSI.DBF", db_fields_includes);
    auto sn = rows_of("KALSN.DBF", db_fields_names);
    ASSERT_EQ(ss.size(), type_entry_count);

    // SS in item order (name without regard to case).
    std::vector<std::string> names;
    for (auto &r : ss)
        names.push_back(r.fields["NAME"]);
    // Ignoring case is what places DWORD and FOO among the lower-case names; by bytes, both would
    // stand before "char *".
    EXPECT_EQ(names, (std::vector<std::string>{" NONAME_3", "char *", "class Base", "class Derived",
                                               "DWORD", "FOO", "int", "struct foo", "unsigned long",
                                               "virtual void"}));
    // An unknown name is reported as a failure and answered with an empty static row, so the
    // reference stays valid and the remaining checks still run.
    auto row_of = [&](const std::string &name) -> Row & {
        for (auto &r : ss)
            if (r.fields["NAME"] == name)
                return r;
        static Row none;
        ADD_FAILURE() << name;
        return none;
    };
    // SD rows follow the first SS row of each definition: 1, 2, 3 ...; a
    // shared definition is written once.
    uint32_t expected_next = 1;
    for (auto &r : ss) {
        // An id above expected_next would mean a gap in the numbering. An id below it belongs to a
        // definition met before, as when struct foo follows FOO or unsigned long follows DWORD.
        uint32_t id = std::stoul(r.fields["ID_D"]);
        ASSERT_LE(id, expected_next);
        if (id == expected_next)
            ++expected_next;
    }
    EXPECT_EQ(sd.size(), expected_next - 1);
    EXPECT_EQ(row_of("FOO").fields["ID_D"], row_of("struct foo").fields["ID_D"]);
    EXPECT_EQ(row_of("DWORD").fields["ID_D"], row_of("unsigned long").fields["ID_D"]);
    EXPECT_EQ(row_of("FOO").fields["TYPEDEF"], "1");
    EXPECT_EQ(row_of("struct foo").fields["MCNT"], "2");

    // The pseudo file: PATH is its directory text, DRIVE empty.
    bool pseudo = false;
    for (auto &r : sf)
        if (r.fields["PATH"] == "user defined name") {
            pseudo = true;
            EXPECT_EQ(r.fields["DRIVE"], "");
        }
    EXPECT_TRUE(pseudo);
    // The result is the record number as text, position plus one, so it can be compared directly
    // with the ID columns that refer to this table.
    auto sf_number = [&](const std::string &name) {
        for (size_t i = 0; i < sf.size(); ++i)
            if (sf[i].fields["FNAME"] == name)
                return std::to_string(i + 1);
        ADD_FAILURE() << name;
        return std::string();
    };
    // SI: (a, b, 0), (a, c, 1), (a, d, 0).
    ASSERT_EQ(si.size(), 3u);
    std::string a = sf_number("a.c");
    // PREV holds the number of the include row one level up, or 0 for a file included directly by
    // the source. The row of c.h has 1 because b.h, which includes it, stands in row 1.
    EXPECT_EQ(tuple(si[0], {"ID_SRC", "ID_INCSRC", "PREV"}), a + "," + sf_number("b.h") + ",0");
    EXPECT_EQ(tuple(si[1], {"ID_SRC", "ID_INCSRC", "PREV"}), a + "," + sf_number("c.h") + ",1");
    EXPECT_EQ(tuple(si[2], {"ID_SRC", "ID_INCSRC", "PREV"}), a + "," + sf_number("d.h") + ",0");

    // SE: E rows of a definition, then its S rows, then the entry's M rows.
    auto sn_number = [&](const std::string &text) {
        for (size_t i = 0; i < sn.size(); ++i)
            if (sn[i].fields["NAME"] == text)
                return std::to_string(i + 1);
        ADD_FAILURE() << text;
        return std::string();
    };
    std::string derived_def = row_of("class Derived").fields["ID_D"];
    std::vector<std::string> derived_rows;
    // M rows are left out because their ID_D holds the number of a symbol, not of a definition,
    // and could equal derived_def by chance.
    for (auto &r : se)
        if (r.fields["TYPE"] != "M" && r.fields["ID_D"] == derived_def)
            derived_rows.push_back(tuple(r, {"TYPE", "ID_N", "ID_S", "LINE"}));
    std::string base_entry, foo_entry;
    for (size_t i = 0; i < ss.size(); ++i) {
        if (ss[i].fields["NAME"] == "class Base")
            base_entry = std::to_string(i + 1);
        if (ss[i].fields["NAME"] == "struct foo")
            foo_entry = std::to_string(i + 1);
    }
    // In an E row ID_N is the member's name and ID_S the symbol of its type. In an S row ID_N is
    // the access word, kept in the name table like any other name, and ID_S the symbol of the base
    // class.
    EXPECT_EQ(derived_rows, (std::vector<std::string>{"E," + sn_number("f") + "," + foo_entry + ",21",
                                                      "S," + sn_number("public") + "," + base_entry + ",0"}));
    std::vector<std::string> m_rows;
    uint32_t last_d = 0;
    for (auto &r : se) {
        if (r.fields["TYPE"] == "M") {
            m_rows.push_back(tuple(r, {"ID_D", "ID_N", "ID_S", "LINE"}));
            continue;
        }
        // Definition ids may repeat or grow from row to row but not fall; the reader refuses a
        // table in which they go backwards. M rows were skipped above, as their ids count
        // something else.
        uint32_t id = std::stoul(r.fields["ID_D"]);
        EXPECT_GE(id, last_d);
        last_d = id;
    }
    // For a further place ID_S is the number of a file, here d.h, and ID_N is 0 because no name
    // belongs to it.
    EXPECT_EQ(m_rows, (std::vector<std::string>{foo_entry + ",0," + sf_number("d.h") + ",8"}));
    // The M row stands after the E rows of struct foo (its own definition).
    EXPECT_EQ(se.back().fields["TYPE"], "M");

    std::string checker;
    if (run_checker(checker)) {
        EXPECT_NE(checker.find("0 faults\nexit 0\n"), std::string::npos) << checker;
    }
}

// Writing, reading into a fresh model and writing again gives the same model
// and the same tables byte for byte.
TEST(DatabaseReader, RoundTripKeepsModelAndTables)
{
    ScratchDir dir;
    ModelScope m;
    std::string d = fs::current_path().string() + "/";
    build_fixture(m, d);
    {
        Capture cap;
        ASSERT_TRUE(write_database());
    }
    std::string before = dump_model();
    auto tables = read_tables();

    m.clear();
    set_text(database_read_base, "KAL");
    // The write base now names a place without tables, so a reader that used it in place of the
    // read base would fail to open them.
    set_text(database_base, "OTHER/");
    char *base_before = database_base;
    EXPECT_EQ(read_database(), "");
    // The pointer is compared, not the text: the reader has to put back the very string it found,
    // not an equal copy.
    EXPECT_EQ(database_base, base_before);
    EXPECT_EQ(src_current, nullptr);
    EXPECT_EQ(symbol_definition_ids, nullptr);
    EXPECT_EQ(analysis_tables.symbols, nullptr);
    EXPECT_EQ(dump_model(), before);

    // The second write goes over the first files, which is possible because their images were
    // taken into memory before.
    set_text(database_base, "KAL");
    {
        Capture cap;
        ASSERT_TRUE(write_database());
    }
    auto again = read_tables();
    // Comparing inside EXPECT_TRUE keeps the binary images out of the failure report; the suffix
    // says which table differs.
    for (const char *s : table_suffixes)
        EXPECT_TRUE(again[s] == tables[s]) << s;
}

TEST(DatabaseReader, SharedDefinitionAndNonameNumber)
{
    ScratchDir dir;
    ModelScope m;
    m.at(fs::current_path().string() + "/x.c", 5);
    TypeEntry *s = stree_intern_type("struct s", TYPE_STRUCT | TYPE_HAS_BODY);
    stree_intern_type_alias("S", s);
    stree_intern_type(" NONAME_12", TYPE_STRUCT | TYPE_ANONYMOUS);
    m.leave_source();
    {
        Capture cap;
        ASSERT_TRUE(write_database());
    }
    m.clear();
    // The counter starts below the 12 of the stored name, so the expected 12 shows that the reader
    // raised it. Otherwise a new anonymous type could be given a number already in use.
    noname_number = 4;
    EXPECT_EQ(read_database(), "");
    TypeEntry *e = stree_find_type("S");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->definition, stree_find_type("struct s")->definition);
    EXPECT_EQ(e->definition->share_count, 2u);
    EXPECT_EQ(noname_number, 12u);
}

// Damaged databases: the layer's message, "error ... database - execution
// stopped" and the end of the run; nothing crashes and the bases are back.
TEST(DatabaseReader, DamagedDatabasesStopTheRun)
{
    ScratchDir dir;
    ModelScope m;
    std::string d = fs::current_path().string() + "/";
    build_fixture(m, d);
    {
        Capture cap;
        ASSERT_TRUE(write_database());
    }
    const auto good = read_tables();

    // The table is opened, changed and closed again for each damage, so the reader later finds the
    // change in the file. Record numbers start at 1 here as well.
    auto set_field = [](const char *table, uint32_t record, const char *field, int32_t value) {
        DbfTable *t = dbf_open(table);
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(dbf_update_field(t, record, field, value));
        dbf_close(t);
    };
    // The result is the first record whose field equals the value, or 0, which is no valid record
    // number, when there is none.
    auto find_record = [](const char *table, const char *field, const char *value) -> uint32_t {
        DbfTable *t = dbf_open(table);
        uint32_t found = 0;
        for (uint32_t r = 1; !found && dbf_read_record(t, nullptr, r); ++r) {
            char text[300];
            dbf_get_field(t, field, text, sizeof text);
            if (std::string(text) == value)
                found = r;
        }
        dbf_close(t);
        return found;
    };
    // The bytes are replaced one for one, so the file keeps its length. In the dBASE header the
    // record count stands at offset 4 and the record size at offset 10, low byte first; ff ff ff
    // 0f is thus a count of 268435455. The two zero bytes are built by count because a literal
    // would end at the first zero.
    auto patch_bytes = [](const char *table, size_t at, std::string bytes) {
        std::string image = read_file(table);
        image.replace(at, bytes.size(), bytes);
        write_file(table, image);
    };
    const std::string opening = "error opening database - execution stopped\n";
    const std::string reading = "error reading database - execution stopped\n";

    // The message is the full text expected from the first "error" on. Damage to the form of a
    // table yields a line from the table layer and then opening; a broken link yields reading
    // alone.
    struct Case {
        const char *what;
        std::function<void()> damage;
        std::string message;
    };
    std::vector<Case> cases = {
        {"missing table", [] { fs::remove("KALSE.DBF"); },
         "error: cannot open database file KALSE.DBF\n" + opening},
        {"wrong field list",
         [] {
             const DbfFieldSpec other[] = {{"NAME", 'C', 200, 0}, {nullptr, 0, 0, 0}};
             dbf_create("KALSN.DBF", other);
         },
         "error: internal structure database file KALSN.DBF incorrect\n" + opening},
        {"record size 0", [&] { patch_bytes("KALSS.DBF", 10, std::string(2, '\0')); },
         "error: cannot open database file KALSS.DBF\n" + opening},
        {"short header", [] { write_file("KALSD.DBF", "\x03\x1a\x01"); },
         "error: cannot open database file KALSD.DBF\n" + opening},
        {"count beyond the file size", [&] { patch_bytes("KALSS.DBF", 4, "\xff\xff\xff\x0f"); },
         "error: internal structure database file KALSS.DBF incorrect\n" + opening},
        {"member type id out of range",
         [&] { set_field("KALSE.DBF", find_record("KALSE.DBF", "TYPE", "E"), "ID_S", 999); }, reading},
        {"member name id out of range",
         [&] { set_field("KALSE.DBF", find_record("KALSE.DBF", "TYPE", "E"), "ID_N", 9999); }, reading},
        {"definition id going backwards",
         [&] {
             // The E rows rise by definition id, so the last one is preceded by rows with a higher
             // id than 1. Putting 1 into it makes the order fall at that row while the id itself
             // stays in range.
             DbfTable *t = dbf_open("KALSE.DBF");
             uint32_t last = 0;
             for (uint32_t r = 1; dbf_read_record(t, nullptr, r); ++r) {
                 char type[4];
                 dbf_get_field(t, "TYPE", type, sizeof type);
                 if (type[0] == 'E')
                     last = r;
             }
             dbf_close(t);
             set_field("KALSE.DBF", last, "ID_D", 1);
         },
         reading},
        {"unknown element kind", [&] { DbfTable *t = dbf_open("KALSE.DBF");
                                       // TYPE is a character field, so the value argument carries
                                       // the address of the text instead of a number.
                                       dbf_update_field(t, 1, "TYPE", reinterpret_cast<intptr_t>("Q"));
                                       dbf_close(t); },
         reading},
        {"symbol definition id out of range", [&] { set_field("KALSS.DBF", 2, "ID_D", 500); }, reading},
        {"symbol file id out of range", [&] { set_field("KALSS.DBF", 1, "ID_SRC", 77); }, reading},
        {"definition file id out of range", [&] { set_field("KALSD.DBF", 1, "ID_SRC", 77); }, reading},
        {"include file id out of range", [&] { set_field("KALSI.DBF", 2, "ID_INCSRC", 40); }, reading},
        {"include parent out of range", [&] { set_field("KALSI.DBF", 2, "PREV", 9); }, reading},
        {"include source out of range", [&] { set_field("KALSI.DBF", 1, "ID_SRC", 41); }, reading},
        {"place file id out of range",
         [&] { set_field("KALSE.DBF", find_record("KALSE.DBF", "TYPE", "M"), "ID_S", 60); }, reading},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All tables are put back before each damage, so every case has exactly one fault and the
        // cases do not depend on their order.
        for (auto &[suffix, image] : good)
            write_file(std::string("KAL") + suffix + ".DBF", image);
        c.damage();
        // The independent checker finds every broken link the reader refuses.
        std::string checker;
        // The checker runs only for the broken links. It has to come after the damage, and the
        // reader is tested whether or not the checker is installed.
        if (c.message == reading && run_checker(checker)) {
            EXPECT_NE(checker.find("exit 1\n"), std::string::npos) << checker;
        }
        m.clear();
        set_text(database_base, "BASE");
        char *base = database_base;
        // After a refused read the model may be half built; the next pass clears it. The checks
        // below make sure that the base, the tables and the id array are not left half changed as
        // well.
        EXPECT_EQ(read_database(), c.message);
        EXPECT_EQ(database_base, base);
        EXPECT_EQ(analysis_tables.symbols, nullptr);
        EXPECT_EQ(analysis_tables.names, nullptr);
        EXPECT_EQ(symbol_definition_ids, nullptr);
        EXPECT_EQ(src_current, nullptr);
    }
}

// Numbers wider than their fields widen the field; the reader accepts it and
// a model whose numbers fit is written with the standard field lengths.
TEST(DatabaseWriter, WideNumbersWidenTheirFields)
{
    ScratchDir dir;
    ModelScope m;
    std::string path = fs::current_path().string() + "/big.c";
    m.at(path, 123456);
    TypeEntry *big = stree_intern_type("struct big", TYPE_STRUCT | TYPE_HAS_BODY);
    // Adding the member creates the entry "int" at this seven-digit line, while struct big stays
    // at the six-digit 123456. The widest value in the column decides the length, so LINE becomes
    // 7 for all rows.
    m.context.line = 1234567;
    stree_add_member("int", "last", big, ACCESS_NONE, 0);
    FileRecord *f = file_find_or_add(path.c_str());
    f->lines = 1234568;
    f->size = 98765432;
    m.leave_source();
    {
        Capture cap;
        ASSERT_TRUE(write_database());
    }
    std::string before = dump_model();
    DbfTable *ss = dbf_open("KALSS.DBF");
    ASSERT_NE(ss, nullptr);
    EXPECT_EQ(ss->fields[3].length, 7);   // LINE (the entry "int" stands at line 1234567)
    EXPECT_EQ(ss->fields[0].length, 255); // NAME unchanged
    EXPECT_EQ(ss->fields[1].length, 5);   // ID_D unchanged
    dbf_close(ss);
    DbfTable *sf = dbf_open("KALSF.DBF");
    EXPECT_EQ(sf->fields[4].length, 8);   // SIZE
    EXPECT_EQ(sf->fields[6].length, 7);   // LINES
    dbf_close(sf);
    std::string checker;
    if (run_checker(checker)) {
        EXPECT_NE(checker.find("KALSS.DBF: field LINE widened to 7"), std::string::npos) << checker;
        EXPECT_NE(checker.find("0 faults\nexit 0\n"), std::string::npos) << checker;
    }
    m.clear();
    EXPECT_EQ(read_database(), "");
    // The equal dump shows that the widened values were also read in full and not cut to the
    // standard length.
    EXPECT_EQ(dump_model(), before);
}

TEST(DatabaseReader, UpToDateWarningsAndTouch)
{
    ScratchDir dir;
    ModelScope m;
    std::string d = fs::current_path().string() + "/";
    write_file("main.c", "#include \"inc.h\"\nstruct s { int a; };\n");
    write_file("inc.h", "int x;\n");
    write_file("other.c", "int y;\n");
    FileRecord *main_file = file_find_or_add((d + "main.c").c_str());
    FileRecord *inc = file_find_or_add((d + "inc.h").c_str());
    FileRecord *other = file_find_or_add((d + "other.c").c_str());
    // One include of inc.h by main.c is built by hand. The warning for main.c further down is
    // found through this link, so without it only other.c would be reported.
    src_top_file = main_file;
    current_include_node = main_file->tree_node;
    src_add_include_relation(inc)->count++;
    src_enter_include_node(inc);
    src_top_file = nullptr;
    current_include_node = nullptr;
    // main.c and other.c as written now; inc.h with a stale time.
    for (FileRecord *f : {main_file, inc, other}) {
        struct stat st;
        ASSERT_EQ(stat(file_label(f).c_str(), &st), 0);
        struct tm g;
        gmtime_r(&st.st_mtime, &g);
        // The key is made from UTC parts, with the day of the year and the full year. It has to
        // match what the reader works out for the file on disk, or main.c would be reported on its
        // own account.
        f->ftime = make_time_key(g.tm_sec, g.tm_min, g.tm_hour, g.tm_yday, 1900 + g.tm_year);
        f->size = st.st_size;
    }
    // The two ways of being out of date are each tried once: inc.h by its time and other.c by its
    // size. main.c itself matches the disk.
    inc->ftime -= 100;
    other->size += 1;
    {
        Capture cap;
        ASSERT_TRUE(write_database());
    }
    const auto good = read_tables();

    m.clear();
    {
        Capture cap;
        stree_read_database();
        // A stale include file is charged to the source that includes it, with the include named
        // in brackets, while a stale source is named alone.
        EXPECT_NE(cap.text.find("warning: " + d + "main.c (due to include file " + d +
                                "inc.h) is not up-to-date\n"),
                  std::string::npos)
            << cap.text;
        EXPECT_NE(cap.text.find("warning: " + d + "other.c is not up-to-date\n"), std::string::npos);
        EXPECT_EQ(cap.text.find("touched"), std::string::npos);
    }

    m.clear();
    // With the touch option the reader names the stale files themselves, inc.h and not main.c, and
    // prints no warning.
    option_word_b |= OPT_TOUCH;
    {
        Capture cap;
        stree_read_database();
        EXPECT_NE(cap.text.find("file " + d + "inc.h not up-to-date, information touched!\n"),
                  std::string::npos);
        EXPECT_NE(cap.text.find("file " + d + "other.c not up-to-date, information touched!\n"),
                  std::string::npos);
        EXPECT_EQ(cap.text.find("warning:"), std::string::npos) << cap.text;
    }
    // The touched values stand in the table: a further read warns no more.
    m.clear();
    {
        Capture cap;
        stree_read_database();
        EXPECT_EQ(cap.text.find("warning:"), std::string::npos) << cap.text;
        EXPECT_EQ(cap.text.find("touched"), std::string::npos);
    }
}

TEST(DatabaseReader, BrowseInformationBaseOpensNoTable)
{
    ScratchDir dir;
    ModelScope m;
    set_text(database_read_base, "proj.BSC");
    Capture cap;
    // Whether the import ends the run does not matter here, so an abort is accepted in silence.
    // What counts is that no table was tried and that the import flag is back at 0.
    try {
        stree_read_database();
    } catch (const RunAbort &) {
    }
    EXPECT_EQ(cap.text.find("error: cannot open database file"), std::string::npos) << cap.text;
    EXPECT_EQ(browse_import_active, 0);
}

TEST(DatabaseSwitch, SetBaseAndEnabled)
{
    ModelScope m;
    // An empty path or one that ends in a separator gets KAL appended, and backslashes become
    // slashes. Any other path is the base as it stands. Switched off, the path is ignored and the
    // base is KAL.
    struct Case {
        int on;
        const char *path;
        const char *base;
        int enabled;
    } cases[] = {
        {1, "", "KAL", 1},
        {1, "dir/", "dir/KAL", 1},
        {1, "a\\b\\", "a/b/KAL", 1},
        {1, "/work/proj", "/work/proj", 1},
        {0, "/ignored", "KAL", 0},
    };
    for (const Case &c : cases) {
        dbf_set_database_base(c.on, c.path);
        EXPECT_STREQ(database_base, c.base) << c.path;
        EXPECT_EQ(dbf_database_enabled(), c.enabled) << c.path;
        // The option bit has to follow the switch in both directions; the last case turns it off,
        // which the check after the loop builds on.
        EXPECT_EQ((option_word_a & OPT_WRITE_DATABASE) != 0, c.on != 0);
    }
    // The "-G" bit alone does not enable the shell's command.
    option_word_a |= OPT_WRITE_DATABASE;
    EXPECT_EQ(dbf_database_enabled(), 0);
    // An overlong path is cut to 399 characters instead of being refused.
    dbf_set_database_base(1, std::string(600, 'x').c_str());
    EXPECT_EQ(strlen(database_base), 399u);
}

TEST(DatabaseWriter, TablesUnderAnotherBaseAndUnwritableBase)
{
    ScratchDir dir;
    ModelScope m;
    fs::create_directory("out");
    // The file part has eight letters but only the first six are kept, so PROJECTX with the suffix
    // SS becomes PROJECSS.DBF. The directory part is not shortened.
    set_text(database_base, "out/PROJECTX");
    {
        Capture cap;
        ASSERT_TRUE(write_database());
    }
    for (const char *s : table_suffixes)
        EXPECT_TRUE(fs::exists(std::string("out/PROJEC") + s + ".DBF")) << s;
    EXPECT_TRUE(fs::exists("out/PROJECSX.CMD"));
    set_text(database_base, "missing/KAL");
    Capture cap;
    // The result is true even though the table could not be created, so a caller learns of this
    // failure from the messages alone.
    EXPECT_TRUE(write_database());
    EXPECT_NE(cap.text.find("error: cannot create database file missing/KALSS.DBF: No such file or directory\nerror opening database\n"),
              std::string::npos)
        << cap.text;
}

namespace {

// The main list without its creation date and without the preprocessor line
// and conditional counts, which the database does not keep.
std::string comparable_list(const std::string &path)
{
    std::istringstream in(read_file(path));
    std::string out, line;
    while (std::getline(in, line)) {
        if (line.find("File creation date") != std::string::npos)
            continue;
        if (line.find("data types") != std::string::npos) {
            // Drop the last two "count, ratio %" pairs.
            for (int k = 0; k < 2; ++k) {
                // The inner rfind finds the comma inside the last pair and the outer one the comma
                // before it. "(10, 50 %, 3, 20 %, 2, 10 %)" becomes "(10, 50 %, 3, 20 %)" and then
                // "(10, 50 %)". A line with fewer commas stays as it is.
                size_t comma = line.rfind(", ", line.rfind(", ") - 1);
                if (comma != std::string::npos)
                    line = line.substr(0, comma) + ")";
            }
        }
        out += line + "\n";
    }
    return out;
}

}  // namespace

// Analysing with "-G" and reading the database back with "-g" writes the
// same lists; reading it and writing it again gives the same tables.
TEST(DatabaseEngine, AnalysedAndReadRunsWriteTheSameLists)
{
    struct Case {
        std::vector<std::string> sources;
        std::vector<std::string> options;
    } cases[] = {
        {{"draw.c", "undo.c"}, {"-I"}},
        {{"classes.cpp"}, {"-C++", "-b"}},
    };
    for (const Case &c : cases) {
        ScratchDir dir;
        for (auto &s : {"draw.c", "undo.c", "shapes.h", "point.h", "classes.cpp"})
            fs::copy_file(test_source_dir() / "fixtures/stree/database" / s, s);
        std::vector<std::string> first = c.options;
        // Without a name the tables get the base KAL, which is also the default prefix of
        // read_tables.
        first.push_back("-G");
        first.push_back("-oone.lst");
        first.insert(first.end(), c.sources.begin(), c.sources.end());
        EngineRun analysed = run_engine(first);
        ASSERT_EQ(analysed.result, 0) << analysed.output;
        auto tables = read_tables();

        // The options are repeated because they may shape the lists, but no source is named: all
        // the second run knows must come from the tables. It writes under AGAIN so that the first
        // set is not overwritten.
        std::vector<std::string> second = c.options;
        second.push_back("-g");
        second.push_back("-GAGAIN");
        second.push_back("-otwo.lst");
        EngineRun read = run_engine(second);
        ASSERT_EQ(read.result, 0) << read.output;
        EXPECT_EQ(read.output.find("error"), std::string::npos) << read.output;
        EXPECT_EQ(comparable_list("two.lst"), comparable_list("one.lst"));
        auto again = read_tables("AGAIN");
        for (const char *s : table_suffixes)
            EXPECT_TRUE(again[s].substr(32) == tables[s].substr(32)) << s;
    }
}

TEST(DatabaseEngine, DamagedDatabaseEndsTheRunWithResultOne)
{
    ScratchDir dir;
    fs::copy_file(test_source_dir() / "fixtures/stree/database/classes.cpp", "classes.cpp");
    ASSERT_EQ(run_engine({"-C++", "-G", "-N", "classes.cpp"}).result, 0);
    {
        DbfTable *t = dbf_open("KALSE.DBF");
        ASSERT_NE(t, nullptr);
        // No symbol has the number 9999, so the table still opens and the run fails only when it
        // follows this link.
        ASSERT_TRUE(dbf_update_field(t, 1, "ID_S", 9999));
        dbf_close(t);
    }
    EngineRun run = run_engine({"-g", "-N"});
    EXPECT_EQ(run.result, 1);
    EXPECT_NE(run.output.find("error reading database - execution stopped\n"), std::string::npos)
        << run.output;
    // Five bytes are too few for a table header, so this run already stops at opening, with the
    // table layer's message in front.
    write_file("KALSS.DBF", "short");
    run = run_engine({"-g", "-N"});
    EXPECT_EQ(run.result, 1);
    EXPECT_NE(run.output.find("error: cannot open database file KALSS.DBF\n"
                              "error opening database - execution stopped\n"),
              std::string::npos)
        << run.output;
}

namespace {
// While this is 0 the hook does nothing. A start value of 1 throws at the first poll, 5 at the
// fifth, and having reached 0 it does not throw again.
int polls_left = 0;
void abort_after_polls()
{
    if (polls_left > 0 && --polls_left == 0)
        throw RunAbort{};
}
}  // namespace

// An abort in the middle of writing or reading closes the tables (each a
// valid table with the rows written so far) and puts back what the reader
// replaced.
TEST(DatabaseAbort, AbortWhileWritingOrReading)
{
    ScratchDir dir;
    ModelScope m;
    std::string d = fs::current_path().string() + "/";
    build_fixture(m, d);
    // The array is collected once and serves all the writes below. Its pointers end with the
    // model, so the first m.clear() may only come after the last write.
    std::vector<TypeEntry *> items = all_entries();
    Capture cap;
    // Each count must lie within the polls that a write makes, otherwise nothing is thrown and the
    // test fails. Polling less often in the writer may call for smaller numbers here.
    for (int after : {1, 5, 12, 30}) {
        SCOPED_TRACE(after);
        polls_left = after;
        poll_test_hook = abort_after_polls;
        EXPECT_THROW(stree_write_database(items.data()), RunAbort);
        // The hook is removed before the checks, so nothing they call can throw through it.
        poll_test_hook = nullptr;
        EXPECT_EQ(analysis_tables.symbols, nullptr);
        // These lists follow the order of table_suffixes, as both are read with the same index
        // below.
        const DbfFieldSpec *lists[] = {db_fields_names, db_fields_symbols, db_fields_definitions,
                                       db_fields_elements, db_fields_files, db_fields_includes};
        for (int i = 0; i < 6; ++i) {
            std::string path = std::string("KAL") + table_suffixes[i] + ".DBF";
            DbfTable *t = dbf_open(path.c_str());
            ASSERT_NE(t, nullptr) << path;
            EXPECT_TRUE(dbf_check_structure(t, lists[i])) << path;
            // The record count in the header must match the rows that really reached the file,
            // with one byte after them. A table without rows is therefore header_size + 1 bytes
            // long.
            EXPECT_EQ(fs::file_size(path), t->header.header_size + 1u +
                                               t->header.record_count * t->header.record_size)
                << path;
            dbf_close(t);
        }
    }
    // The aborted writes left partial tables, so a complete set is written before the reader is
    // interrupted.
    ASSERT_TRUE(stree_write_database(items.data()));
    for (int after : {1, 3, 10, 25, 40}) {
        SCOPED_TRACE(after);
        m.clear();
        // The base is set anew in each pass so that its pointer is known; an aborted read must
        // restore exactly this one.
        set_text(database_base, "KEEP");
        char *base = database_base;
        polls_left = after;
        poll_test_hook = abort_after_polls;
        EXPECT_THROW(stree_read_database(), RunAbort);
        poll_test_hook = nullptr;
        EXPECT_EQ(database_base, base);
        EXPECT_EQ(src_current, nullptr);
        EXPECT_EQ(symbol_definition_ids, nullptr);
        EXPECT_EQ(analysis_tables.files, nullptr);
    }
    polls_left = 0;
}
