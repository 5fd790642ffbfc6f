// The browse list view's model over a hand-made adapter: a dozen items in two
// files of two directories (one file includes the other), an inheritance
// cycle, an item without a file, a name holding a TAB. The file table and the
// directory statistics are the core's own records, walked by the core.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "core/files.h"
#include "shell/options/options.h"
#include "shell/views/tree_script.h"
#include "shell/views/list_model.h"

using namespace views_test;

namespace {

// Drives the list model, its comparators, its cell fitting, its export and the tree model through
// an adapter whose callbacks read a small world held in memory. The callbacks are lambdas without
// captures, so they reach that world through one global pointer, which Fixture sets and clears; a
// live Fixture is needed before a model is filled. Item handles are numbers cast to pointers and
// must not be dereferenced. The tests send command numbers to a model and compare its rows, popups
// and dumps with literal text, so a change to the items below changes many expected values.
struct FakeItem {
    std::string text;  // display text, type tools: "struct alpha"
    char kind;         // S U E C
    FileRecord *file;
    uint32_t line;
    std::vector<int> uses;
    std::string return_type;
};

// Both file records belong to the core's table and outlive this object, while the relation arrays
// and directory records are members. The constructor therefore sets the record fields again for
// each test, and the destructor takes the array pointers out.
struct FakeWorld {
    // Records of the core's file table, which names the files of include
    // relations by id.
    FileRecord &two = *file_find_or_add("/p/b/two.h");
    FileRecord &one = *file_find_or_add("/p/a/one.c");
    // Fields that the constructor leaves alone stay zero, which is where the 0 and 0.00 % cells of
    // the directory rows come from.
    DirectoryStats a{}, b{};
    // Relation lists end with a relation to no file.
    IncludeRelation include[2]{};
    IncludedByNode included_by[2]{};
    // The numbers in a FakeItem's uses are positions in this vector, so inserting an item in the
    // middle shifts the relations.
    std::vector<FakeItem> items;
    // One flag per item, indexed without a range check. Whoever replaces the items must resize
    // this too.
    std::vector<int> marks;
    // Closes the model at the n-th next_item call (0: never).
    int close_at = 0;
    // Runs on across all fills, so a test sets close_at relative to the current value.
    int next_calls = 0;
    // Not owned. Fixture::make points it at the model made last, and next_item uses it only to
    // close that model.
    ListViewModel *model = nullptr;

    FakeWorld()
    {
        // The file table lists two.h before one.c: file lists keep that order.
        two.size = 50;
        two.comment_bytes = 10;
        two.lines = 5;
        two.loc = 4;
        two.flags = FILE_INCLUDED;
        two.next = &one;
        one.next = nullptr;
        one.size = 100;
        one.comment_bytes = 20;
        one.lines = 10;
        one.loc = 8;
        one.flags = FILE_SCANNED;
        // one.c includes two.h, and the opposite relation is entered separately below. The two
        // must agree: command 11328 on one.c lists two.h, and 11316 on two.h lists one.c.
        include[0].file_id = two.id;
        include[0].count = include[0].direct = 1;
        one.includes = include;
        included_by[0].file_id = one.id;
        two.included_by = included_by;
        // The path field is a plain char pointer, hence the cast; the literal behind it must not
        // be written to.
        a.path = const_cast<char *>("/p/a/");
        a.files = 1;
        a.bytes = 100;
        // 80 of 100 bytes and, for the other directory, 40 of 50 both make 80.00 %.
        a.code_bytes = 80;
        a.lines = 10;
        a.next = &b;
        b.path = const_cast<char *>("/p/b/");
        b.files = 1;
        b.bytes = 50;
        b.code_bytes = 40;
        b.lines = 5;
        // The array is not in name order, so a sorted list can't be mistaken for an unsorted one.
        // By position, alpha (1) uses beta (2) and gamma (3), Derived (6) uses Base (5), Cyc1 (7)
        // and Cyc2 (8) use each other, and eps (10) uses zeta (0).
        items = {
            {"struct zeta", 'S', &one, 50, {}, "int"},
            {"struct alpha : member", 'S', &one, 3, {2, 3}, "void"},
            {"struct beta", 'S', &one, 9, {3}, "char *"},
            {"union gamma", 'U', &two, 2, {}, "int (*"},
            {"enum delta", 'E', &two, 4, {}, "long"},
            {"class Base", 'C', &one, 20, {}, "int"},
            {"class Derived", 'C', &one, 30, {5}, "int"},
            {"class Cyc1", 'C', &two, 6, {7}, "int"},
            {"class Cyc2", 'C', &two, 8, {6}, "int"},
            {"struct nofile", 'S', nullptr, 0, {}, ""},
            {"struct eps", 'S', &two, 40, {0}, "int"},
            {"struct odd\tname", 'S', &one, 60, {}, "int"},
        };
        marks.assign(items.size(), 0);
    }
    ~FakeWorld()
    {
        // The records stay in the file table; the lists were this world's.
        one.includes = nullptr;
        two.included_by = nullptr;
    }
};
FakeWorld *world = nullptr;

// Undoes handle_of. The offset of one keeps item 0 from becoming a null pointer, which the model
// takes for a marker row: item 2 travels as 3 and comes back as 2.
int id_of(void *p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)) - 1; }
void *handle_of(int n) { return reinterpret_cast<void *>(static_cast<intptr_t>(n + 1)); }
FakeItem &item(void *p) { return world->items[static_cast<size_t>(id_of(p))]; }

// Returns the used item at position at and packs the place to go on from into node: the owner in
// the upper bits, at + 1 in the lower 16. For alpha, position 0 gives "struct beta" and node
// 0x10001, position 1 gives "union gamma" and 0x10002. Past the end the text is empty and target
// null, while icon and node keep their values. The owner must stay below 32768 for the shift to
// fit an int.
void deliver(int owner, size_t at, std::string &text, uint32_t &icon, void *&node, void *&target)
{
    text.clear();
    target = nullptr;
    const auto &list = world->items[static_cast<size_t>(owner)].uses;
    if (at >= list.size())
        return;
    text = world->items[static_cast<size_t>(list[at])].text;
    icon = 3;
    target = handle_of(list[at]);
    node = reinterpret_cast<void *>(static_cast<intptr_t>((owner << 16) | static_cast<int>(at + 1)));
}

// Stands for the filtering behind next_item. Code 4 lets structures through as well as classes, so
// a list of classes alone needs a further test in the model; codes without a case pass every item.
bool passes(const FakeItem &it, BrowseViewCode code)
{
    switch (code) {
    case 2: return it.file != nullptr;
    case 4: return it.kind == 'C' || it.kind == 'S';
    default: return true;
    }
}

int compare_names(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()); }

// Entries not assigned here stay null, so a test that reaches further callbacks must add them
// first, as the deep chain test does for the members.
BrowseAdapter fake_adapter()
{
    BrowseAdapter a{};
    // Leaves the handles in item order, so the name order the tests see in a filled list has to
    // come from the model itself.
    a.sort_items = [](void **, uint32_t) {};
    // index is the caller's cursor and is left one past the item returned, so the next call goes
    // on from there. The result is 1 with an item and 0 at the end, where got, text and icon are
    // untouched.
    a.next_item = [](void **items, uint32_t count, uint32_t &index, std::string &text, uint32_t &icon,
                     void *&got, BrowseViewCode code) {
        ++world->next_calls;
        // The model is closed in the middle of a call that still returns its item normally, so the
        // model has to look at its closed flag after the call.
        if (world->close_at && world->next_calls == world->close_at)
            world->model->closed = true;
        while (index < count) {
            void *h = items[index++];
            if (!passes(item(h), code))
                continue;
            got = h;
            text = item(h).text;
            icon = item(h).kind == 'C' ? 2 : 3;
            return 1;
        }
        return 0;
    };
    // Turns "struct alpha : member" into "struct alpha"; a text without the separator stays whole.
    a.cut_display_text = [](std::string &text) {
        size_t at = text.find(" : ");
        if (at != std::string::npos)
            text.resize(at);
    };
    a.format_item = [](void *h, const char *, std::string &text, uint32_t &icon) {
        // The added "()" shows in a popup title whether the text came through this callback or
        // straight from the item.
        text = item(h).text + "()";
        icon = 1;
    };
    // Fills the ten cells in the adapter's order, which differs from the order of column keys: the
    // directory is cell 2 but key 6, the line is cell 4 but key 5. The model does that mapping.
    a.get_item_row = [](void *h, std::string cells[10]) {
        for (int i = 0; i < 10; ++i)
            cells[i].clear();
        const FakeItem &it = item(h);
        cells[0] = it.return_type;
        cells[1] = std::string(1, it.kind);
        cells[2] = it.file ? it.file->dir : "";
        cells[3] = it.file ? it.file->name : "";
        cells[4] = std::to_string(it.line);
        cells[5] = std::to_string(it.line % 7);
        // The fixed texts in this cell and the last two differ from each other, so a cell that
        // lands under the wrong key is noticed.
        cells[6] = "6";
        cells[7] = std::to_string(it.uses.size());
        cells[8] = "9";
        cells[9] = "pkg";
    };
    a.get_class_metrics_row = [](void *h, std::string cells[26]) {
        const FakeItem &it = item(h);
        cells[0] = it.file ? it.file->dir : "";
        cells[1] = it.file ? it.file->name : "";
        cells[2] = std::to_string(it.line);
        for (int m = 0; m < 23; ++m)
            cells[3 + m] = std::to_string(m == 0 ? it.line / 10.0 : m);
    };
    // Key 5 compares lines; equal lines and all other keys fall through to the names without
    // regard to case. A null handle counts as equal to anything.
    a.compare_items = [](void *x, void *y, int key) {
        if (!x || !y)
            return 0;
        int r = 0;
        if (key == 5 && (r = item(x).line < item(y).line ? -1 : item(x).line > item(y).line ? 1 : 0))
            return r;
        return compare_names(item(x).text, item(y).text);
    };
    a.get_definition_place = [](void *, std::string &place, std::string &line) {
        place.clear();
        line.clear();
    };
    a.first_used_item = [](void *h, std::string &t, uint32_t &i, void *&n, void *&g) {
        deliver(id_of(h), 0, t, i, n, g);
    };
    // The handle is ignored because node already holds the owner and the next position.
    a.next_used_item = [](void *, std::string &t, uint32_t &i, void *&n, void *&g) {
        intptr_t v = reinterpret_cast<intptr_t>(n);
        deliver(static_cast<int>(v >> 16), static_cast<size_t>(v & 0xFFFF), t, i, n, g);
    };
    a.first_using_item = [](void *h, std::string &t, uint32_t &i, void *&n, void *&g) {
        // Users: the items whose uses name h, in item order.
        t.clear();
        g = nullptr;
        // Finds the first item whose uses name h. The node holds h's number plus one above bit 16
        // and the position to resume at below it: for zeta (0), the user eps at 10 gives 0x1000B.
        for (size_t k = 0; k < world->items.size(); ++k)
            for (int u : world->items[k].uses)
                if (u == id_of(h)) {
                    t = world->items[k].text;
                    i = 3;
                    g = handle_of(static_cast<int>(k));
                    n = reinterpret_cast<void *>(static_cast<intptr_t>(((id_of(h) + 1) << 16) | (k + 1)));
                    return;
                }
    };
    // This callback gets no handle, so the item whose users are sought has to travel inside node.
    // The search resumes after the last user found, so an item is reported once even if it names
    // the other twice.
    a.next_using_item = [](std::string &t, uint32_t &i, void *&n, void *&g) {
        intptr_t v = reinterpret_cast<intptr_t>(n);
        int of = static_cast<int>(v >> 16) - 1;
        t.clear();
        g = nullptr;
        for (size_t k = static_cast<size_t>(v & 0xFFFF); k < world->items.size(); ++k)
            for (int u : world->items[k].uses)
                if (u == of) {
                    t = world->items[k].text;
                    i = 3;
                    g = handle_of(static_cast<int>(k));
                    n = reinterpret_cast<void *>(static_cast<intptr_t>(((of + 1) << 16) | (k + 1)));
                    return;
                }
    };
    // An item without a file returns 0 and leaves the outputs alone; the model then shows its
    // "[?]" row.
    a.get_item_file = [](void *h, std::string &t, uint32_t &i, void *&file) {
        if (!item(h).file)
            return 0;
        file = item(h).file;
        t = browse_file_text(item(h).file);
        i = 9;
        return 1;
    };
    a.item_in_file = [](void *file, void *h, std::string &t, uint32_t &i) {
        // Files are compared by record address, which works because the items point at the same
        // records as the file table.
        if (item(h).file != file)
            return 0;
        t = item(h).text;
        i = 3;
        return 1;
    };
    a.item_in_directory = [](void *dir, void *h, std::string &t, uint32_t &i) {
        // The null test must come first, since "struct nofile" has no record to take a directory
        // from.
        if (!item(h).file || !browse_same_directory(item(h).file->dir, static_cast<DirectoryStats *>(dir)->path))
            return 0;
        t = item(h).text;
        i = 3;
        return 1;
    };
    a.item_lies_in_directory = [](void *h, void *dir) {
        return item(h).file && browse_same_directory(item(h).file->dir, static_cast<DirectoryStats *>(dir)->path)
                   ? 1
                   : 0;
    };
    // Serves as both the first and the next callback of the two file relations, so lists of files
    // related through their items come out empty.
    auto no_files = [](void *, void **, uint32_t, uint32_t &, std::string &t, uint32_t &, void *&, void *&) {
        t.clear();
        return 0;
    };
    a.first_file_using_file = a.next_file_using_file = no_files;
    a.first_file_used_by_file = a.next_file_used_by_file = no_files;
    // The int argument is ignored in all three callbacks, so marks set under different values
    // share one flag per item.
    a.set_mark = [](void *h, int) { world->marks[static_cast<size_t>(id_of(h))] = 1; };
    a.get_mark = [](void *h, int) { return static_cast<uint32_t>(world->marks[static_cast<size_t>(id_of(h))]); };
    a.reset_marks = [](int) { std::fill(world->marks.begin(), world->marks.end(), 0); };
    return a;
}

// The world, its adapter and the item array, with the core's file table and
// directory list pointing at the world's records for the test's length.
struct Fixture {
    FakeWorld w;
    // A copy for this test alone, which may replace callbacks without touching other tests.
    BrowseAdapter adapter = fake_adapter();
    std::vector<void *> handles;
    Fixture(bool with_files = true)
    {
        world = &w;
        for (size_t i = 0; i < w.items.size(); ++i)
            handles.push_back(handle_of(static_cast<int>(i)));
        // Each pointer is the head of a linked list: two.h leads to one.c, and /p/a/ leads to
        // /p/b/. With null heads the file list has nothing to walk.
        file_table = with_files ? &w.two : nullptr;
        directory_stats = with_files ? &w.a : nullptr;
    }
    ~Fixture()
    {
        file_table = nullptr;
        directory_stats = nullptr;
        world = nullptr;
    }
    std::unique_ptr<ListViewModel> make(uint32_t tool_mask, uint32_t mode = BROWSE_ITEMS)
    {
        auto m = std::make_unique<ListViewModel>(adapter, tool_mask, handles.data(),
                                                 static_cast<uint32_t>(handles.size()), mode, 0);
        // Set before the fill, because the fill already calls next_item, which may close the model
        // through this pointer.
        w.model = m.get();
        m->InitialFill();
        return m;
    }
};

// The list as text: the mode, then one line per row with every cell shown.
std::string dump(const ListViewModel &m)
{
    char head[64];
    std::snprintf(head, sizeof head, "mode 0x%X kind 0x%X\n", m.view_mode, m.view_kind);
    std::string out = head;
    for (size_t r = 0; r < m.rows().size(); ++r) {
        out += "[" + std::to_string(m.rows()[r].image) + "]";
        // Goes through DisplayText for every column, the row number included, so a dump also shows
        // whether rows were renumbered.
        for (size_t c = 0; c < m.columns().size(); ++c)
            out += " | " + m.DisplayText(r, c);
        out += "\n";
    }
    return out;
}

// Reads the stored row text and not the display text, so a TAB in a name is still there.
std::vector<std::string> first_column(const ListViewModel &m)
{
    std::vector<std::string> out;
    for (const ListRow &r : m.rows())
        out.push_back(r.text);
    return out;
}

int row_of(const ListViewModel &m, const std::string &text)
{
    // A missing text gives -1, which BuildPopup takes as a click beside the rows. A misspelled
    // name therefore yields the popup of the whole list and no error.
    for (size_t r = 0; r < m.rows().size(); ++r)
        if (m.rows()[r].text == text)
            return static_cast<int>(r);
    return -1;
}

}  // namespace

// Each set is written as its keys in column order, with an R after a column whose align value
// isn't zero. The pairs show what the mask changes: the type set has key 3 for TOOL_ZAP but not
// for TOOL_ZEB.
TEST(ListColumns, SetsPerToolKind)
{
    auto keys = [](ColumnSet set, uint32_t mask) {
        std::string out;
        for (const ListColumn &c : MakeColumnSet(set, mask))
            out += std::to_string(c.key) + (c.align ? "R" : "") + " ";
        return out;
    };
    const struct {
        ColumnSet set;
        uint32_t mask;
        const char *keys;
    } cases[] = {
        {ColumnSet::FUNCTIONS, TOOL_ZOK, "0 1R 2 3 4 5R 6 7R 8R 9R 10R "},
        {ColumnSet::TYPES, TOOL_ZEB, "0 1R 2 4 5R 6 7R 8R 9R "},
        {ColumnSet::TYPES, TOOL_ZAP, "0 1R 2 3 4 5R 6 7R 8R 9R "},
        {ColumnSet::FILES, TOOL_ZOK, "0 1R 2 3R 4R 5R 6R 7R 8R 9R 10R 11R 12R 13R 14R 15R 16R 17R 18R "},
        {ColumnSet::FILES, TOOL_ZAP, "0 1R 2 3R 5R 7R 11R 12R 13R 14R "},
        {ColumnSet::DIRECTORIES, TOOL_ZEB, "0 1R 2R 3R 4R 5R 6R 7R 8R 9R 10R 11R "},
        {ColumnSet::DIRECTORIES, TOOL_ZUM, "0 1R 2R 3R 5R 7R 8R 9R 10R 11R "},
        {ColumnSet::CLASSES, TOOL_ZEB,
         "0 1R 2R 3R 4R 5R 6R 7R 8R 9R 10R 11R 12R 13R 14R 15R 16R 17R 18R 19R 20R 21R 22R 23R 24R "},
        {ColumnSet::CLASSES, TOOL_ZAP, "0 1R 2R 3R 4R 5R 6R 7R 8R 9R 10R 11R 12R 13R 17R 18R 19R 21R 22R 23R 24R "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(keys(c.set, c.mask), c.keys) << static_cast<int>(c.set) << " mask " << c.mask;
    // The item-count column is titled by tool kind.
    Fixture f;
    // The title is fetched by position. In the TOOL_ZOK file set no key is left out before 7, so
    // position 7 is key 7; in the TOOL_ZAP set the same position would be key 12.
    EXPECT_STREQ(f.make(TOOL_ZOK, BROWSE_FILES)->Title(MakeColumnSet(ColumnSet::FILES, TOOL_ZOK)[7]), "Functions");
    EXPECT_STREQ(f.make(TOOL_ZEB, BROWSE_FILES)->Title(MakeColumnSet(ColumnSet::FILES, TOOL_ZEB)[7]), "Types");
}

TEST(ListViewModel, CellTextsByKeyForEveryListKind)
{
    Fixture f;
    void *beta = f.handles[2], *gamma = f.handles[3];
    // The handle must suit the list that the command opens: an item handle, a FileRecord or a
    // DirectoryStats. For one.c, 20 comment bytes of 100 leave 80, so keys 11 and 12 read 80 and
    // 80.00 %, and 8 of 10 lines give the ratio at key 14. The last key of most cases lies past
    // the set and must give an empty text.
    const struct {
        uint32_t tool;
        int command;
        void *handle;
        std::vector<std::pair<int, std::string>> cells;
    } cases[] = {
        // Type tools: status, package, file, line, path, lines, elements, used by.
        {TOOL_ZAP, 11301, beta, {{1, ""}, {2, "S"}, {3, "pkg"}, {4, "one.c"}, {5, "9"}, {6, "/p/a/"}, {7, "2"},
                                 {8, "1"}, {9, "9"}, {10, ""}}},
        // Function tools: return type (closed for ZOK), status, file, line,
        // path, lines, control statements, calls from, calls to.
        {TOOL_ZOK, 11301, gamma, {{2, "int (*)"}, {3, "U"}, {4, "two.h"}, {5, "2"}, {6, "/p/b/"}, {7, "2"},
                                  {8, "6"}, {9, "0"}, {10, "9"}, {11, ""}}},
        {TOOL_ZOD, 11301, gamma, {{2, "int (*"}}},
        // Files: key 2 is the directory, then the row texts by key.
        {TOOL_ZEB, 11303, &f.w.one, {{0, ""}, {2, "/p/a/"}, {3, "100"}, {5, "10"}, {11, "80"},
                                     {12, "80.00 %"}, {13, "8"}, {14, "80.00 %"}, {19, ""}}},
        // Directories: key 0 is the name.
        {TOOL_ZEB, 11319, &f.w.b, {{0, "/p/b/"}, {2, "1"}, {3, "50"}, {8, "40"}, {9, "80.00 %"}, {12, ""}}},
        // Class metrics: the metrics by key, the place by the keys 25-27.
        {TOOL_ZEB, 11340, f.handles[5], {{2, "2.000000"}, {3, "1.000000"}, {24, "22.000000"}, {25, "/p/a/"},
                                         {26, "one.c"}, {27, "20"}, {28, ""}}},
    };
    for (const auto &c : cases) {
        // A fresh model for each case keeps the previous list from influencing the next.
        auto m = f.make(c.tool);
        m->OnCommand(c.command);
        for (const auto &[key, text] : c.cells)
            EXPECT_EQ(m->GetCellText(c.handle, key, true), text) << "command " << c.command << " key " << key;
        EXPECT_EQ(m->GetCellText(nullptr, 2, true), "") << "a marker row has no cells";
    }
}

// One model is taken through a chain of lists, and many steps act on a row that the step before
// produced, so the order of the commands can't be changed freely.
TEST(ListViewModel, FillFrameNumbersSortsMarksAndSkips)
{
    Fixture f;
    auto m = f.make(TOOL_ZEB);
    // Item lists are sorted by name (the member suffix cut), numbered from 1.
    EXPECT_EQ(first_column(*m),
              (std::vector<std::string>{"class Base", "class Cyc1", "class Cyc2", "class Derived", "enum delta",
                                        "struct alpha", "struct beta", "struct eps", "struct nofile",
                                        "struct odd\tname", "struct zeta", "union gamma"}));
    EXPECT_EQ(m->DisplayText(0, 1), "1");
    EXPECT_EQ(m->DisplayText(11, 1), "12");
    // After every fill the sort column is 0, every direction descending, and
    // the first header shows the down triangle.
    EXPECT_EQ(m->sort_column, 0);
    for (size_t c = 0; c < m->columns().size(); ++c) {
        EXPECT_EQ(m->columns()[c].direction, SORT_DESCENDING);
        EXPECT_EQ(m->HeaderMark(static_cast<int>(c)), c == 0 ? MARK_DOWN : 0);
    }

    // Choosing the list shown again does nothing (the rows stay as sorted).
    m->OnColumnClick(5);
    const std::string by_line = dump(*m);
    m->OnCommand(11301);
    EXPECT_EQ(dump(*m), by_line);
    // A relation fill always fills again.
    m->BuildPopup(row_of(*m, "struct alpha"));
    // The command acts on the row of the last popup, which is why BuildPopup is called and its
    // result dropped. Alpha's uses name beta and gamma, so two rows follow.
    m->OnCommand(11315);
    EXPECT_EQ(dump(*m), "mode 0x4001 kind 0x0\n"
                        "[3] | struct beta | 1 | S | one.c | 9 | /p/a/ | 2 | 1 | 9\n"
                        "[3] | union gamma | 2 | U | two.h | 2 | /p/b/ | 2 | 0 | 9\n");
    EXPECT_EQ(m->DisplayText(0, 2), "S");

    // Files keep the file table's order; an item's related file is the one
    // file row; an item without a file shows "[?]".
    m->OnCommand(11303);
    EXPECT_EQ(first_column(*m), (std::vector<std::string>{"two.h", "one.c"}));
    EXPECT_EQ(m->rows()[1].image, 9u);
    m->OnCommand(11301);
    // Relation commands need a row in the current list, so the item list is brought back before
    // nofile is selected.
    m->BuildPopup(row_of(*m, "struct nofile"));
    m->OnCommand(11305);
    EXPECT_EQ(m->view_mode, 0x12u);
    EXPECT_EQ(first_column(*m), (std::vector<std::string>{"[?]"}));
    EXPECT_EQ(m->rows()[0].image, 8u);
    EXPECT_EQ(m->DisplayText(0, 3), "") << "a marker's cells are empty";

    // Directories sorted by name; the directory's files; its items.
    m->OnCommand(11319);
    EXPECT_EQ(first_column(*m), (std::vector<std::string>{"/p/a/", "/p/b/"}));
    // Row 1 is /p/b/, and a double click on a directory lists its files.
    m->OnDoubleClick(1);
    EXPECT_EQ(m->view_mode, 0x40002u);
    EXPECT_EQ(first_column(*m), (std::vector<std::string>{"two.h"}));
    m->OnCommand(11319);
    m->BuildPopup(0);
    m->OnCommand(11321);
    // Six of the twelve items lie in one.c. "struct nofile" belongs to no directory and is
    // missing.
    EXPECT_EQ(first_column(*m), (std::vector<std::string>{"class Base", "class Derived", "struct alpha", "struct beta",
                                                          "struct odd\tname", "struct zeta"}));

    // A file's contents, the includes both ways, the related directory.
    m->OnCommand(11303);
    m->OnDoubleClick(row_of(*m, "one.c"));
    EXPECT_EQ(m->view_mode, 0x9u);
    EXPECT_EQ(m->rows().size(), 6u);
    m->OnCommand(11303);
    m->BuildPopup(row_of(*m, "one.c"));
    m->OnCommand(11328);
    EXPECT_EQ(first_column(*m), (std::vector<std::string>{"two.h"}));
    // Row 0 is now two.h, the result of the step before; its including file is one.c, which in
    // turn leads to /p/a/.
    m->BuildPopup(0);
    m->OnCommand(11316);
    EXPECT_EQ(first_column(*m), (std::vector<std::string>{"one.c"}));
    m->BuildPopup(0);
    m->OnCommand(11336);
    // The cells after the path are the row number 1, one file and 100 bytes. The zeros belong to
    // fields the world leaves unset.
    EXPECT_EQ(dump(*m), "mode 0x20000 kind 0x0\n[12] | /p/a/ | 1 | 1 | 100 | 0 | 10 | 0 | 0 | 80 | 80.00 % | 0 | 0.00 %\n");

    // Class metrics: code 4 items whose text starts with "class ".
    m->OnCommand(11340);
    // The structures also pass code 4, so their absence shows that the model filters by text.
    EXPECT_EQ(first_column(*m), (std::vector<std::string>{"class Base", "class Cyc1", "class Cyc2", "class Derived"}));
    EXPECT_EQ(m->column_set(), ColumnSet::CLASSES);
}

TEST(ListViewModel, EmptyModelsAndMarkers)
{
    // A model without files: "[nothing]" with image 8; the count line counts
    // the marker.
    Fixture f(false);
    auto m = f.make(TOOL_ZEB, BROWSE_FILES);
    EXPECT_EQ(m->view_mode, 0x2u);
    EXPECT_EQ(first_column(*m), (std::vector<std::string>{"[nothing]"}));
    EXPECT_EQ(m->rows()[0].image, 8u);
    auto popup = m->BuildPopup(-1);
    EXPECT_EQ(popup.front().text, "1 Files");
    // The marker offers no row commands, and a double click on it does nothing.
    popup = m->BuildPopup(0);
    EXPECT_FALSE(find_submenu(popup, "Selected File"));
    EXPECT_EQ(popup[1].text, "? lines, ? bytes");
    m->OnDoubleClick(0);
    EXPECT_EQ(m->view_mode, 0x2u);

    // An empty item array: item lists without any row, not even a marker.
    for (uint32_t count : {0u, 5u}) {
        // The two rounds cover both ways to be empty: a real array with count 0, and a null array
        // with count 5. The second would crash if the model trusted the count alone.
        ListViewModel empty(f.adapter, TOOL_ZOK, count ? nullptr : f.handles.data(), count, BROWSE_ITEMS, 0);
        empty.InitialFill();
        EXPECT_TRUE(empty.rows().empty());
        EXPECT_EQ(empty.column_set(), ColumnSet::FUNCTIONS);
        empty.OnCommand(11340);
        EXPECT_TRUE(empty.rows().empty());
        EXPECT_EQ(empty.BuildPopup(-1).front().text, "0 List Items");
    }
}

TEST(ListViewModel, ColumnClicksSortBothWaysAndMarkTheHeader)
{
    Fixture f;
    auto m = f.make(TOOL_ZEB);
    const int line = 4;  // type columns: Type, index, status, File, Line
    // The rest of the test relies on this position, so a mismatch stops it here.
    ASSERT_EQ(m->columns()[line].key, 5);
    m->OnColumnClick(line);
    EXPECT_EQ(m->HeaderMark(line), MARK_DOWN);
    EXPECT_EQ(m->HeaderMark(0), 0);
    EXPECT_EQ(m->DisplayText(0, 0), "struct nofile");
    EXPECT_EQ(m->DisplayText(0, 1), "1") << "renumbered";
    EXPECT_EQ(m->DisplayText(11, 0), "struct odd\tname");
    m->OnColumnClick(line);
    // MARK_UP belongs to the descending order and MARK_DOWN to the ascending one.
    EXPECT_EQ(m->HeaderMark(line), MARK_UP);
    EXPECT_EQ(m->sort_direction, SORT_DESCENDING);
    EXPECT_EQ(m->DisplayText(0, 0), "struct odd\tname");
    // Another column sorts ascending; the first keeps its direction word.
    m->OnColumnClick(0);
    EXPECT_EQ(m->DisplayText(0, 0), "class Base");
    // The remembered direction decides the next click: from descending it turns to ascending, so
    // nofile is on top again.
    EXPECT_EQ(m->columns()[line].direction, SORT_DESCENDING);
    m->OnColumnClick(line);
    EXPECT_EQ(m->DisplayText(0, 0), "struct nofile");

    // Files by Path: directory first, then the name.
    m->OnCommand(11303);
    m->OnColumnClick(2);
    // /p/a/ comes before /p/b/, the reverse of the file table's order, so the click has really
    // sorted.
    EXPECT_EQ(first_column(*m), (std::vector<std::string>{"one.c", "two.h"}));
    m->OnColumnClick(2);
    EXPECT_EQ(first_column(*m), (std::vector<std::string>{"two.h", "one.c"}));
}

TEST(ListComparators, FilesAndDirectories)
{
    FileRecord a{}, b{};
    a.name = const_cast<char *>("A.c");
    a.dir = const_cast<char *>("/z/");
    b.name = const_cast<char *>("b.c");
    b.dir = const_cast<char *>("/y/");
    a.size = 10;
    // Zero size here and zero lines in the other record would each put a zero into the divisor of
    // a ratio. The comparator then divides by 1, which makes this file 100 % code against 50 % for
    // the other.
    b.size = 0;
    b.comment_bytes = 0;
    a.comment_bytes = 5;
    a.lines = 0;
    b.lines = 4;
    b.loc = 1;
    const struct {
        int key;
        int sign;
    } file_cases[] = {
        {0, -1},   // names without regard to case
        {2, 1},    // directory first
        {3, 1},    // size
        {12, -1},  // 50 % against (1 - 0/1) x 100
        {14, -1},  // 0 x 100 / 1 against 25
        {5, -1},   // lines
        {1, 0},    // no own value: equal
        {19, 0},
    };
    for (const auto &c : file_cases) {
        // The size of the result is no part of the contract, so it is reduced to -1, 0 or 1 before
        // the comparison.
        int r = CompareFiles(&a, &b, c.key);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << "key " << c.key;
    }
    EXPECT_EQ(CompareFiles(&a, nullptr, 0), 0);

    DirectoryStats x{}, y{}, z{};
    x.path = const_cast<char *>("/x/");
    // The capital makes the tie below depend on case: by plain byte values "/Y/" would sort before
    // "/x/", while the expected order is x first.
    y.path = const_cast<char *>("/Y/");
    z.path = const_cast<char *>("/z/");
    x.bytes = 10;
    x.code_bytes = 5;
    y.bytes = 20;
    y.code_bytes = 10;  // the same ratio: name order
    z.bytes = 0;
    z.code_bytes = 1;   // rated against 1: 100 %
    EXPECT_LT(CompareDirectories(&x, &y, 9), 0);
    EXPECT_GT(CompareDirectories(&y, &x, 9), 0);
    EXPECT_GT(CompareDirectories(&z, &y, 9), 0);
    EXPECT_LT(CompareDirectories(&x, &y, 3), 0);
    // Directories have no key 12, so the records count as equal although they differ.
    EXPECT_EQ(CompareDirectories(&x, &y, 12), 0);
    EXPECT_EQ(CompareDirectories(nullptr, &y, 0), 0);
}

// The popups are compared as whole texts, so a new, moved or renamed entry has to be changed here
// too. Indented lines are submenu entries.
TEST(ListViewModel, PopupsOfBothToolKinds)
{
    Fixture f;
    auto zeb = f.make(TOOL_ZEB);
    EXPECT_EQ(dump(zeb->BuildPopup(row_of(*zeb, "struct beta"))),
              "50000 struct beta (default)\n"
              "50001 one.c, 9 (default)\n"
              "----\n"
              "Selected Type >\n"
              "  11313 Show Source\n"
              "  11305 Show Related File\n"
              "  11335 Show Related Directory\n"
              "  11314 Show Using Types\n"
              "  11315 Show Used Types\n"
              "----\n"
              "Types >\n"
              "  11301 Show Types (checked)\n"
              "  11302 Show Defined Types\n"
              "  11330 Show Multiple Defined Types\n"
              "  11307 Show Topmost Types\n"
              "  11331 Show Max.-Nested Types\n"
              "  ----\n"
              "  11308 Show Class Types\n"
              "  11309 Show Structure Types\n"
              "  11310 Show Union Types\n"
              "  11311 Show Enumeration Types\n"
              "Files >\n"
              "  11303 Show Files\n"
              "  11306 Show Processed Files\n"
              "  11312 Show Include Files\n"
              "  11332 Show Max.-Nested Files\n"
              "11319 Show Directories\n"
              "11340 Show Class Metrics\n"
              "----\n"
              "Export >\n"
              "  11337 to File\n"
              "  11338 to Clipboard\n"
              "11343 Source View\n"
              "11344 Grid Lines On\n"
              "----\n"
              "11300 Tree View\n"
              "----\n"
              "10058 Stop Browse\n");
    // Building the popup also records the source place of the row, the directory and name joined,
    // plus the line.
    EXPECT_EQ(zeb->selected_path, "/p/a/one.c");
    EXPECT_EQ(zeb->selected_line, 9u);
    // The item without a file: both parts unknown.
    EXPECT_EQ(zeb->BuildPopup(row_of(*zeb, "struct nofile"))[1].text, "?, 0");

    auto zok = f.make(TOOL_ZOK);
    // Switched on before the popup is built, so its entry must offer "Grid Lines Off".
    zok->OnCommand(CMD_GRID_LINES);
    zok->OnCommand(11303);
    EXPECT_EQ(dump(zok->BuildPopup(row_of(*zok, "one.c"))),
              "50000 one.c (default)\n"
              "50001 10 lines, 100 bytes (default)\n"
              "----\n"
              "Selected File >\n"
              "  11313 Show File Source\n"
              "  11304 Show File Contents\n"
              "  11333 Show File Contents (all)\n"
              "  11328 Show Included Files\n"
              "  11316 Show Including Files\n"
              "  11318 Show Files with Referenced Functions\n"
              "  11317 Show Files with Referencing Functions\n"
              "  11336 Show Related Directory\n"
              "----\n"
              "Functions >\n"
              "  11301 Show Functions\n"
              "  11302 Show Defined Functions\n"
              "  11330 Show Multiple Defined Functions\n"
              "  11322 Show Used Functions\n"
              "  11323 Show Unused Functions\n"
              "  11324 Show Undefined Functions\n"
              "  11325 Show Undefined Used Functions\n"
              "  11326 Show Unused Defined Functions\n"
              "  11327 Show Prototype-Only Functions\n"
              "  11307 Show Topmost Functions\n"
              "  11331 Show Max.-Nested Functions\n"
              "  11341 Show C++ Constructord/Destructors\n"
              "  11342 Show C++ Operator Methods\n"
              "Files >\n"
              "  11303 Show Files (checked)\n"
              "  11306 Show Processed Files\n"
              "  11312 Show Include Files\n"
              "  11332 Show Max.-Nested Files\n"
              "11319 Show Directories\n"
              "----\n"
              "Export >\n"
              "  11337 to File\n"
              "  11338 to Clipboard\n"
              "11343 Source View\n"
              "11344 Grid Lines Off\n"
              "----\n"
              "11300 Tree View\n"
              "----\n"
              "10058 Stop Browse\n");
    EXPECT_EQ(zok->selected_path, "/p/a/one.c");
    EXPECT_EQ(zok->selected_line, 1u);
    // Function tools title an item row with the adapter's display text.
    zok->OnCommand(11301);
    EXPECT_EQ(zok->BuildPopup(row_of(*zok, "class Base"))[0].text, "class Base()");

    // A tool without the Files submenu: Show Files at the main level except
    // while a file list is shown; the lists' own entries leave their popups.
    auto zap = f.make(TOOL_ZAP);
    // The line break straight before the number proves the entry is at the main level, since
    // submenu entries start with two spaces.
    EXPECT_NE(dump(zap->BuildPopup(-1)).find("\n11303 Show Files\n"), std::string::npos);
    EXPECT_NE(dump(zap->BuildPopup(-1)).find("11339 Show Interface Types"), std::string::npos);
    zap->OnCommand(11303);
    EXPECT_EQ(dump(zap->BuildPopup(-1)).find("11303"), std::string::npos);
    zap->OnCommand(11319);
    EXPECT_EQ(dump(zap->BuildPopup(-1)).find("11319"), std::string::npos);
    EXPECT_EQ(zap->BuildPopup(-1).front().text, "2 Directories");
    zap->OnCommand(11340);
    EXPECT_EQ(dump(zap->BuildPopup(-1)).find("11340"), std::string::npos);
    EXPECT_EQ(zap->BuildPopup(-1).front().text, "4 List Items");
    EXPECT_EQ(zap->BuildPopup(0)[1].text, "one.c, 20");
}

TEST(ListViewModel, DoubleClicksAndCommandsReachTheirHooks)
{
    Fixture f;
    auto m = f.make(TOOL_ZEB);
    std::vector<std::string> opened;
    // Records the path and line instead of opening anything; the expected list further down also
    // proves the order.
    m->open_source = [&](const std::string &path, uint32_t line) { opened.push_back(path + ":" + std::to_string(line)); };
    m->OnDoubleClick(row_of(*m, "union gamma"));
    m->OnCommand(11340);
    // A class row opens the place of the keys 25-27.
    m->OnDoubleClick(row_of(*m, "class Derived"));
    m->choose_source_file = [] { return std::string("/q/x.c"); };
    m->check_file_exists = [](const std::string &) { return false; };
    // The chosen file is reported as not existing, so nothing is opened. The second try passes the
    // check and adds "/q/x.c:1".
    m->OnCommand(CMD_LIST_SOURCE_VIEW);
    m->check_file_exists = [](const std::string &) { return true; };
    m->OnCommand(CMD_LIST_SOURCE_VIEW);
    EXPECT_EQ(opened, (std::vector<std::string>{"/p/b/two.h:2", "/p/a/one.c:30", "/q/x.c:1"}));

    uint32_t tree_kind = 0;
    // The tree is asked for in the kind of the list shown. Class metrics rows are items, so they
    // ask for BROWSE_ITEMS.
    m->open_tree_view = [&](uint32_t kind) {
        tree_kind = kind;
        return true;
    };
    for (const auto &[command, kind] : std::vector<std::pair<int, uint32_t>>{
             {11340, BROWSE_ITEMS}, {11303, BROWSE_FILES}, {11319, BROWSE_DIRECTORIES}, {11301, BROWSE_ITEMS}}) {
        m->OnCommand(command);
        m->OnCommand(CMD_TREE_VIEW);
        EXPECT_EQ(tree_kind, kind) << command;
    }
    // A busy view drops commands.
    m->busy = 1;
    m->OnCommand(11303);
    // The loop ended with the item list, so mode 0x1 means the file command had no effect.
    EXPECT_EQ(m->view_mode, 0x1u);
    m->busy = 0;
    int ended = 0;
    m->end_session = [&] { ++ended; };
    m->OnCommand(CMD_STOP_BROWSE);
    EXPECT_EQ(ended, 1);
    // Stopping has to do both: call the hook once and mark the model closed, which is what a
    // running fill looks at.
    EXPECT_TRUE(m->closed);
}

TEST(ListViewModel, AFillWhoseViewClosedChangesNothing)
{
    Fixture f;
    auto m = f.make(TOOL_ZEB);
    const std::string before = dump(*m);
    // The count already includes the initial fill, so the target is the third call from now.
    f.w.close_at = f.w.next_calls + 3;
    m->OnCommand(11302);
    // The rows and the mode must be those of the old list, so a fill may not replace them before
    // its walk has finished.
    EXPECT_EQ(dump(*m), before);
    EXPECT_EQ(f.w.next_calls, f.w.close_at) << "the walk stopped at its next step";
    // The abandoned fill must release the flag as well, since a busy model drops commands.
    EXPECT_EQ(m->busy, 0);
}

// The number of zeros is the digit count of rows - 1: ten rows give one zero, eleven give two. No
// rows still give one, and three spaces follow in every case.
TEST(ListViewModel, IndexWidthText)
{
    const struct {
        size_t rows;
        const char *text;
    } cases[] = {{0, "0   "}, {1, "0   "}, {10, "0   "}, {11, "00   "}, {100, "00   "}, {101, "000   "}};
    for (const auto &c : cases)
        EXPECT_EQ(IndexWidthText(c.rows), c.text) << c.rows;
}

namespace {

// The removal loop one character at a time, on whole UTF-8 characters.
std::string fit_by_loop(const std::string &text, int usable, const MeasureText &measure)
{
    // The comparison is strict, so a text exactly as wide as the space is shortened too.
    if (measure(text) < usable)
        return text;
    std::string t = text;
    // Counts the bytes that are not UTF-8 continuation bytes, which is one per character.
    auto chars = [](const std::string &s) {
        size_t n = 0;
        for (unsigned char c : s)
            n += (c & 0xC0) != 0x80;
        return n;
    };
    // Stops at one character even if it is still too wide, so a narrow cell shows that character
    // with the dots. An empty text in a space of zero or less becomes the dots alone.
    while (measure(t) + measure("...") > usable && chars(t) > 1) {
        size_t cut = t.size() - 1;
        // Steps back over continuation bytes to the lead byte, so a character is removed whole.
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80)
            --cut;
        t.resize(cut);
    }
    return t + "...";
}

}  // namespace

TEST(FitCellText, BisectionMatchesTheRemovalLoop)
{
    // Widths by character: narrow ASCII, wide multi-byte characters.
    MeasureText measure = [](const std::string &s) {
        // Widths simply add up and each removal makes the text narrower, so there is a single cut
        // point for both methods to find. A multi-byte character counts 13 at its lead byte and
        // nothing for the rest.
        int w = 0;
        for (unsigned char c : s)
            w += c < 0x80 ? (c == 'W' ? 11 : c == 'i' ? 3 : 7) : (c & 0xC0) == 0xC0 ? 13 : 0;
        return w;
    };
    const char *pieces[] = {"a", "W", "i", ".", "\xc3\xa4", "\xe2\x82\xac", "7", " "};
    // The fixed seed gives the same texts in every run, so a mismatch can be repeated.
    std::mt19937 random(27);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int n = static_cast<int>(random() % 30);
        for (int i = 0; i < n; ++i)
            text += pieces[random() % 8];
        // Ranges from -10 to 189, so spaces of zero and below are tried as well.
        const int usable = static_cast<int>(random() % 200) - 10;
        ASSERT_EQ(FitCellText(text, usable, measure), fit_by_loop(text, usable, measure))
            << "text '" << text << "' usable " << usable;
    }
    EXPECT_EQ(FitCellText("12345", 100, measure), "12345");
    // Nine digits take 63. Four digits and the dots take 28 + 21 = 49, which just fits.
    EXPECT_EQ(FitCellText("123456789", 49, measure), "1234...");
    EXPECT_EQ(FitCellText("\xe2\x82\xac\xe2\x82\xac", 5, measure), "\xe2\x82\xac...");
}

TEST(ListExport, ExactBytesNamesAndFailures)
{
    Fixture f;
    auto m = f.make(TOOL_ZEB);
    m->OnCommand(11319);
    EXPECT_EQ(m->ExportText("\r\n"),
              "Directory\t \tFiles\tSize\tscanned\tLines\tscanned\tTypes\tCode Size\tCode Ratio\tLOC\tLOC Ratio\t\r\n"
              "/p/a/\t\t1\t100\t0\t10\t0\t0\t80\t80.00 %\t0\t0.00 %\t\r\n"
              "/p/b/\t\t1\t50\t0\t5\t0\t0\t40\t80.00 %\t0\t0.00 %\t\r\n");
    EXPECT_EQ(m->DefaultExportName(), "ZEBDIRS.TXT");

    // A field holding a TAB keeps the line's field count; LF line ends.
    m->OnCommand(11301);
    const std::string text = m->ExportText("\n");
    std::istringstream lines(text);
    std::string line;
    size_t count = 0;
    while (std::getline(lines, line)) {
        // The nine columns each end with a TAB. If the TAB inside "struct odd name" were kept, its
        // line would have ten.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 9) << line;
        ++count;
    }
    // Twelve items and the header line.
    EXPECT_EQ(count, 13u);
    // The index column is exported empty, hence the two TABs after the name. The 4 is 60 % 7.
    EXPECT_NE(text.find("\nstruct odd name\t\tS\tone.c\t60\t/p/a/\t4\t0\t9\t\n"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');

    // A list showing only a marker: the marker and empty fields.
    Fixture none(false);
    // Building the second Fixture has redirected the global world and cleared the file table and
    // directory list for the models of f as well. Their handles still work, because they are
    // numbers and both worlds hold the same twelve items.
    auto files = none.make(TOOL_ZOK, BROWSE_FILES);
    std::string marker = files->ExportText("\n");
    // Drops the header line. The 19 TABs match the 19 columns of the TOOL_ZOK file set, keys 0 to
    // 18.
    EXPECT_EQ(marker.substr(marker.find('\n') + 1), "[nothing]" + std::string(19, '\t') + "\n");
    EXPECT_EQ(files->DefaultExportName(), "ZOKFILES.TXT");
    const struct {
        uint32_t tool;
        int command;
        const char *name;
    } names[] = {{TOOL_ZOK, 11301, "ZOKFUNCS.TXT"}, {TOOL_ZEB, 11340, "ZEBMETRS.TXT"},
                 {TOOL_ZEB | TOOL_ZOK, 11301, "ZOKTYPES.TXT"}, {TOOL_ZOD, 11301, "ZODFUNCS.TXT"},
                 {0, 11319, "DIRS.TXT"}};
    // The mixed mask takes its prefix from one tool and its suffix from the other: ZOK with TYPES.
    // A mask of 0 gives no prefix.
    for (const auto &n : names) {
        auto l = f.make(n.tool);
        l->OnCommand(n.command);
        EXPECT_EQ(l->DefaultExportName(), n.name);
    }

    // Written with "\n" line ends (no CR); a path that cannot be written names the file and
    // the system's error and leaves nothing.
    char dir[] = "/tmp/listexportXXXXXX";
    // mkdtemp replaces the X's in place, so the name must be a writable array and is valid only
    // after this call.
    ASSERT_TRUE(mkdtemp(dir));
    const std::string good = std::string(dir) + "/out.txt";
    m->OnCommand(11319);
    EXPECT_EQ(m->ExportToFile(good), "");
    // Opened in binary mode, so a CR would reach the checks below unchanged.
    std::ifstream in(good, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, m->ExportText("\n"));
    EXPECT_EQ(written.find('\r'), std::string::npos);
    const std::string bad = std::string(dir) + "/missing/out.txt";
    EXPECT_EQ(m->ExportToFile(bad), bad + ": No such file or directory");
    // This Linux device opens normally and fails on writing, which tests the error path after a
    // successful open. Systems without it skip the check.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_EQ(m->ExportToFile("/dev/full"), "/dev/full: No space left on device");
    }
    // rmdir removes only an empty directory, so the file goes first.
    unlink(good.c_str());
    rmdir(dir);
}

// ---------------------------------------------------------------- deep chains

namespace {

// Runs the body on a thread with 256 KiB of stack and waits for it. The body is passed by address,
// which is sound because the join keeps this call alive until the thread has ended.
void run_on_small_stack(std::function<void()> body)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    auto call = [](void *p) -> void * {
        (*static_cast<std::function<void()> *>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, call, &body), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace

TEST(TreeExplosion, ATenThousandDeepChainInBothToolKinds)
{
    // Item n uses item n + 1; the last uses the first (a cycle back).
    const int depth = 10000;
    Fixture f;
    f.w.items.clear();
    for (int i = 0; i < depth; ++i)
        f.w.items.push_back({"struct s" + std::to_string(i), 'S', &f.w.one, static_cast<uint32_t>(i),
                             {(i + 1) % depth}, "int"});
    // The marks are indexed by item number without a check, so they must grow along with the
    // items.
    f.w.marks.assign(depth, 0);
    f.handles.clear();
    for (int i = 0; i < depth; ++i)
        f.handles.push_back(handle_of(i));
    f.adapter.has_used_items = [](void *h) { return item(h).uses.empty() ? 0 : 1; };
    // The chain is offered both as used items and as members, so a tool kind that walks either
    // relation finds it.
    f.adapter.first_member = f.adapter.first_used_item;
    // Unlike next_used_item this callback gets no handle, so it needs its own lambda; the node
    // holds what it needs. The largest owner, 9999, still fits the shift in deliver.
    f.adapter.next_member = [](std::string &t, uint32_t &i, void *&n, void *&g) {
        intptr_t v = reinterpret_cast<intptr_t>(n);
        deliver(static_cast<int>(v >> 16), static_cast<size_t>(v & 0xFFFF), t, i, n, g);
    };
    for (uint32_t tool : {TOOL_ZEB, TOOL_ZOK}) {
        TreeViewModel m(f.adapter, tool, f.handles.data(), depth, BROWSE_ITEMS, 0);
        m.InitialFill();
        // Makes the first root the subject of the explode command, as a right click on it would.
        m.BuildPopup(m.roots().front().get());
        // On a stack far smaller than a call per level needs.
        run_on_small_stack([&] { m.OnCommand(CMD_EXPLODE); });
        // Every item once on the chain, the first again at its end, unexpanded.
        EXPECT_EQ(m.CountShownNodes(), static_cast<uint32_t>(depth + 1 + depth - 1)) << tool;
        const TreeNode *n = m.roots().front().get();
        int level = 0;
        // A loop and not a recursion, for the same reason of depth. It ends at the repeated s0,
        // which must not be expanded or the cycle would go on without end.
        while (n->expanded && !n->children.empty()) {
            n = n->children.front().get();
            ++level;
        }
        EXPECT_EQ(level, depth);
        EXPECT_EQ(n->text, "struct s0");
    }
}
