// Browse item adapter of the function tree. A harness takes the item array
// that a zok run hands to the console bridge's GuiBrowseTree/GuiBrowseList
// and walks every view code, every call and caller relation, the file,
// include and directory relations, the row texts and every comparator key;
// the rows are compared with tests/expected/ftree/ftree_browse/. Cases on
// hand-made entries and the run's browse hand-off (C++ mode of a browse-only
// run, "-G" switched on while browsing) follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/settings.h"
#include "ftree/browse.h"
#include "ftree/engine.h"
#include "ftree/model.h"
#include "ftree/settings.h"
#include "core/bridge.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- harness

std::string walk_text;
// Written by walk_hook from its list argument. The run has ended by the time a test reads it, so
// it is how the test learns which of the two views asked for the walk.
bool walk_was_list = false;

// Text "int bare()" with icon 1 becomes "int bare() [1]".
std::string with_icon(const std::string &text, uint32_t icon)
{
    return text + " [" + std::to_string(icon) + "]";
}

// Puts a bar between cells, so n cells give n - 1 bars even when all are empty: 26 empty cells
// compare equal to 25 bars, ten empty cells to nine.
std::string joined(const std::string cells[], int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? "|" : "") + cells[i];
    return out;
}

// A relation walk: first, then next until the text is empty; every row's
// target must be the function or file the text names.
template <class First, class Next>
std::string relation_rows(First first, Next next, bool file_targets)
{
    // The four variables carry the walk's state. Each next call gets node and target back just as
    // the step before left them, so the loop body must not change them.
    std::string text, out;
    uint32_t icon = 0;
    void *node = nullptr, *target = nullptr;
    // Ends the loop after 1000 rows, so a relation that links back into itself fails on its rows
    // instead of hanging the test.
    int guard = 0;
    for (first(text, icon, node, target); !text.empty() && guard < 1000; next(text, icon, node, target), ++guard) {
        EXPECT_NE(node, nullptr) << text;
        std::string again;
        uint32_t again_icon = 0;
        if (file_targets) {
            // The target comes back as an untyped pointer, and file_targets alone decides what it
            // is cast to. A caller passing the wrong flag would have a record read as the wrong
            // type.
            again = browse_file_text(static_cast<FileRecord *>(target));
        } else {
            browse_format_item(static_cast<BrowseItem *>(target), nullptr, again, again_icon);
        }
        EXPECT_EQ(again, text);
        out += (out.empty() ? "" : "; ") + with_icon(text, icon);
    }
    // The step that ends the walk also sets the icon: file walks leave the file icon there, item
    // walks the none icon. This holds for an empty relation too, where first is the step that ends
    // it.
    EXPECT_EQ(icon, file_targets ? BROWSE_ICON_FILE : BROWSE_ICON_NONE) << "end of walk";
    return out;
}

// Appends the rows of the 32 views, then a block for each item that view 1 lists. What the
// expected file cannot show, such as cleared outputs, agreement between functions and marks, is
// checked on the way.
void walk_items(BrowseItem **items, uint32_t count, std::string &out)
{
    out += "== views\n";
    // One slot more than there are views, so that a view code is its own index. Slot 0 stays
    // empty.
    std::vector<std::string> lists(33);
    for (uint32_t view = 1; view <= 32; ++view) {
        out += "view " + std::to_string(view) + ":";
        uint32_t index = 0, icon = 0;
        std::string text;
        BrowseItem *item = nullptr;
        // The index is the walk's position and stands one past the item just returned, which is
        // why items[index - 1] is compared with it. The call that finds nothing more leaves it at
        // count and empties the text.
        while (browse_next_item(items, count, index, text, icon, item, view)) {
            EXPECT_GT(index, 0u);
            EXPECT_EQ(items[index - 1], item);
            lists[view] += " " + with_icon(text, icon) + ";";
        }
        EXPECT_EQ(index, count);
        EXPECT_TRUE(text.empty());
        out += lists[view] + "\n";
    }
    // Topmost functions and unused defined functions are the same list.
    EXPECT_EQ(lists[3], lists[21]);
    // Together with the check above, views 3, 12 and 21 must give the same rows in the same order,
    // because the joined texts are compared.
    EXPECT_EQ(lists[3], lists[12]);

    out += "== items\n";
    // Each item is marked at the end of its block below, so the marks have to start from zero
    // here.
    browse_reset_marks(0);
    uint32_t index = 0, icon = 0;
    std::string text;
    BrowseItem *item = nullptr;
    while (browse_next_item(items, count, index, text, icon, item, 1)) {
        out += "item " + with_icon(text, icon) + "\n";
        // Cutting works in place, so it is done on a copy; the full text has already gone into the
        // item line.
        std::string cut = text;
        browse_cut_display_text(cut);
        out += "  name: " + cut + "\n";
        std::string place, line;
        browse_get_definition_place(item, place, line);
        out += "  place: " + place + ", " + line + "\n";
        FileRecord *file = nullptr;
        std::string file_text;
        uint32_t file_icon = 0;
        int has_file = browse_get_item_file(item, file_text, file_icon, file);
        out += "  file: " + std::to_string(has_file) + " " + with_icon(file_text, file_icon) + "\n";
        std::string cells[10];
        browse_get_item_row(item, cells);
        out += "  row: " + joined(cells, 10) + "\n";
        std::string metrics[26];
        // A leftover value in the first cell shows that the row function clears what it is given.
        // The other cells start empty and could not show it.
        metrics[0] = "x";
        browse_get_class_metrics_row(item, metrics);
        EXPECT_EQ(joined(metrics, 26), std::string(25, '|'));
        out += "  has: used " + std::to_string(browse_has_used_items(item)) + ", using " +
               std::to_string(browse_has_using_items(item)) + "\n";
        // None of the three answers may be set for an item of the function tree, which has
        // functions and no classes or enums. Adding them checks all three at once.
        EXPECT_EQ(browse_is_enum(item) + browse_has_base_classes(item) + browse_has_derived_classes(item), 0);
        // The next step of this relation needs the item again besides the node. The member and
        // user walks below go on from the node alone.
        out += "  used: " +
               relation_rows([&](auto &t, auto &i, auto &n, auto &g) { browse_first_used_item(item, t, i, n, g); },
                             [&](auto &t, auto &i, auto &n, auto &g) { browse_next_used_item(item, t, i, n, g); },
                             false) +
               "\n";
        out += "  members: " +
               relation_rows([&](auto &t, auto &i, auto &n, auto &g) { browse_first_member(item, t, i, n, g); },
                             [&](auto &t, auto &i, auto &n, auto &g) { browse_next_member(t, i, n, g); }, false) +
               "\n";
        out += "  users: " +
               relation_rows([&](auto &t, auto &i, auto &n, auto &g) { browse_first_using_item(item, t, i, n, g); },
                             [&](auto &t, auto &i, auto &n, auto &g) { browse_next_using_item(t, i, n, g); },
                             false) +
               "\n";
        std::string none;
        // Icon, node and target start with values other than zero, so the check after the call
        // proves that the class relation sets them to zero and does not just leave them alone.
        uint32_t none_icon = 7;
        void *node = item, *target = item;
        browse_first_derived_class(item, none, none_icon, node, target);
        EXPECT_TRUE(none.empty() && none_icon == 0 && !node && !target);
        // The call before has set node to null, so it is filled again to give the next check
        // something to clear.
        node = item;
        browse_next_base_class(none, none_icon, node, target);
        EXPECT_TRUE(none.empty() && !node && !target);
        // Marks: the record's visited word (aliases share it).
        browse_set_mark(item, 0);
        EXPECT_EQ(browse_get_mark(item, 0), 1u);
    }
    // All items of view 1 are marked by now. After the reset even the entries that view leaves out
    // must read 0, so the loop goes over the whole array and not over a view.
    browse_reset_marks(0);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(browse_get_mark(items[i], 0), 0u);
}

void walk_files(BrowseItem **items, uint32_t count, std::string &out)
{
    out += "== files\n";
    for (uint32_t view : {10u, 11u, 23u}) {
        out += "file view " + std::to_string(view) + ":";
        uint32_t index = 0, icon = 0;
        std::string text;
        FileRecord *file = nullptr;
        while (browse_next_file(index, text, icon, file, view))
            out += " " + with_icon(text, icon) + ";";
        out += "\n";
    }
    // View 0 drives the loop over the files, with index as its position. The inner walks use their
    // own variables, because changing index, text or file here would disturb the outer walk.
    uint32_t index = 0, icon = 0;
    std::string text;
    FileRecord *file = nullptr;
    uint32_t files = 0;
    while (browse_next_file(index, text, icon, file, 0)) {
        ++files;
        out += "file " + with_icon(text, icon) + "\n";
        // Adapts a pair of file functions to relation_rows: first is given the current file, next
        // goes on from the node alone. The file is captured by reference, so the same lambda would
        // follow a change of file.
        auto file_walk = [&](auto first, auto next) {
            return relation_rows([&](auto &t, auto &i, auto &n, auto &g) { first(file, t, i, n, g); },
                                 [&](auto &t, auto &i, auto &n, auto &g) { next(t, i, n, g); }, true);
        };
        out += "  includes: " + file_walk(browse_first_included_file, browse_next_file_node) + "\n";
        // Both include directions share one next function; the first function alone picks which
        // chain is followed.
        out += "  included by: " + file_walk(browse_first_including_file, browse_next_file_node) + "\n";
        out += "  tree includes: " + file_walk(browse_first_tree_include, browse_next_tree_include) + "\n";
        for (bool using_files : {true, false}) {
            // These walks mark the files they return, as CallingFilesNeedADefinition shows with
            // h.mark. Without a reset before each direction, files marked by the walk before could
            // be missing from this one.
            browse_reset_marks(1);
            // Position in the item array, kept outside the two lambdas because first and next have
            // to share it.
            uint32_t at = 0;
            auto first = [&](auto &t, auto &i, auto &n, auto &g) {
                using_files ? browse_first_file_using_file(file, items, count, at, t, i, n, g)
                            : browse_first_file_used_by_file(file, items, count, at, t, i, n, g);
            };
            auto next = [&](auto &t, auto &i, auto &n, auto &g) {
                using_files ? browse_next_file_using_file(file, items, count, at, t, i, n, g)
                            : browse_next_file_used_by_file(file, items, count, at, t, i, n, g);
            };
            std::string rows = relation_rows(first, next, true);
            // Asked while the marks of the finished walk still stand, so a has function that
            // passed over marked files would answer 0 here and contradict the rows.
            int has = using_files ? browse_has_file_using_file(file, items, count)
                                  : browse_has_file_used_by_file(file, items, count);
            EXPECT_EQ(has, rows.empty() ? 0 : 1) << text;
            out += std::string(using_files ? "  calling files: " : "  called files: ") + rows + "\n";
        }
        browse_reset_marks(1);
        std::string item_text;
        uint32_t item_icon = 0;
        BrowseItem *item = nullptr;
        out += "  defines:";
        for (browse_first_item_in_file(file, item_text, item_icon, item); !item_text.empty();
             browse_next_item_in_file(file, item_text, item_icon, item)) {
            std::string again;
            uint32_t again_icon = 0;
            // The single-item question must agree with the walk: each item the walk returns is
            // found in the file again, with the same text.
            EXPECT_EQ(browse_item_in_file(file, item, again, again_icon), 1);
            EXPECT_EQ(again, item_text);
            out += " " + with_icon(item_text, item_icon) + ";";
        }
        out += "\n  defines items: " + std::to_string(browse_file_defines_items(text.c_str())) + "\n";
        std::string size, lines;
        browse_get_file_size_lines(file, size, lines);
        out += "  size " + size + ", lines " + lines + "\n";
        std::string cells[18];
        browse_get_file_row(file, cells);
        out += "  row: " + joined(cells, 18) + "\n";
    }
    // The first number counts all records of the file table, the second those that view 0 listed,
    // so the two may differ.
    out += "files in the table: " + std::to_string(browse_count_files()) + ", with a name: " +
           std::to_string(files) + "\n";
    // A path never seen before is added to the file table and defines nothing.
    uint32_t before = browse_count_files();
    // Comes after the file rows and the totals are written, so the added record is in neither. The
    // question itself adds the record: the count rises by one, and the two lookups that follow
    // return the same record without adding another.
    EXPECT_EQ(browse_file_defines_items("never_seen.c"), 0);
    EXPECT_EQ(browse_count_files(), before + 1);
    FileRecord *added = browse_find_file("never_seen.c");
    // A fatal assertion returns from walk_files alone. The directory part would then be missing
    // from the text, while walk_hook still goes on to the comparators.
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(browse_find_file("never_seen.c"), added);
    EXPECT_EQ(browse_count_files(), before + 1);

    out += "== directories\n";
    DirectoryStats *directory = nullptr;
    for (browse_first_directory(text, directory); !text.empty(); browse_next_directory(text, directory)) {
        out += "directory " + text + "\n  files:";
        std::string file_text;
        uint32_t file_icon = 0;
        // This walk ends when the file is null, not when the text is empty as in the other walks,
        // so it relies on the last step clearing file.
        for (browse_first_file_in_directory(directory, file_text, file_icon, file); file;
             browse_next_file_in_directory(directory, file_text, file_icon, file)) {
            EXPECT_EQ(browse_file_lies_in_directory(file, directory), 1);
            out += " " + with_icon(file_text, file_icon) + ";";
        }
        out += "\n  functions:";
        for (uint32_t i = 0; i < count; ++i) {
            std::string item_text;
            uint32_t item_icon = 0;
            // Two functions answer the same question, one of them also giving the text. They are
            // compared for all items, including those outside the directory.
            int in = browse_item_in_directory(directory, items[i], item_text, item_icon);
            EXPECT_EQ(in, browse_item_lies_in_directory(items[i], directory));
            if (in)
                out += " " + item_text + ";";
        }
        std::string cells[11];
        browse_get_directory_row(directory, cells);
        out += "\n  row: " + joined(cells, 11) + "\n";
    }
}

void walk_comparators(BrowseItem **items, uint32_t count, std::string &out)
{
    out += "== comparator keys\n";
    for (int key = 0; key <= 11; ++key) {
        // Sorts a copy, since the array belongs to the session and the pair check below still
        // indexes it. The stable sort keeps items that compare equal in array order, which makes
        // the expected rows repeatable.
        std::vector<BrowseItem *> order(items, items + count);
        std::stable_sort(order.begin(), order.end(),
                         [key](BrowseItem *a, BrowseItem *b) { return browse_compare_items(a, b, key) < 0; });
        out += "key " + std::to_string(key) + ":";
        for (BrowseItem *e : order)
            out += std::string(" ") + e->name + ";";
        out += "\n";
        for (uint32_t i = 0; i < count; ++i)
            for (uint32_t j = 0; j < count; ++j) {
                // Swapping the arguments must swap the sign, or a sort with this key would be
                // undefined. The pair of an item with itself is included: there both results are
                // the same call, so anything but 0 fails.
                int ab = browse_compare_items(items[i], items[j], key);
                int ba = browse_compare_items(items[j], items[i], key);
                EXPECT_EQ(ab < 0, ba > 0) << key << " " << items[i]->name << " " << items[j]->name;
            }
        // A missing partner counts as equal. The line reads items[0], so the walk needs at least
        // one item.
        EXPECT_EQ(browse_compare_items(items[0], nullptr, key), 0);
    }
}

// Runs inside the engine run, while the items and the file table exist. The results are kept as
// text because the test compares them after the run has ended.
void walk_hook(BrowseItem **handles, uint32_t count, bool list)
{
    BrowseItem **items = handles;
    walk_was_list = list;
    walk_text.clear();
    walk_items(items, count, walk_text);
    walk_files(items, count, walk_text);
    walk_comparators(items, count, walk_text);
}

// Sets the global browse switches for one test. The constructor turns on exactly one of tree and
// list; a test that wants a browse-only run clears browse_tree_requested and sets
// browse_database_only afterwards.
struct BrowseRequest {
    BrowseRequest(bool list, void (*hook)(BrowseItem **, uint32_t, bool))
    {
        browse_tree_requested = !list;
        browse_list_requested = list;
        console_bridge::browse_hook = hook;
    }
    // Also clears what tests set by hand, the browse-only switch and the run end hook. As a
    // destructor it runs even when an ASSERT leaves the test early, so later tests start without a
    // request.
    ~BrowseRequest()
    {
        browse_tree_requested = browse_list_requested = browse_database_only = 0;
        console_bridge::browse_hook = nullptr;
        ftree_run_end_hook = nullptr;
    }
};

TEST(FtreeBrowse, HarnessWalksTheCProject)
{
    ScratchDir scratch("zokbrowse", "ftree_browse/c");
    BrowseRequest request(false, walk_hook);
    walk_text.clear();
    EngineRun run = run_engine({"-m", "-Isrc", "-Ilib", "-LIBint puts()", "-Dalias_fn=helper", "src/main.c",
                                "lib/lib.c", "lib/other.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_FALSE(walk_was_list);
    // The text was cleared before the run, so this proves that the hook was called at all.
    ASSERT_FALSE(walk_text.empty());
    expect_matches_file(mask_output(walk_text, scratch.path().string(), "<scratch>"), "ftree_browse/c_walk.txt");
}

TEST(FtreeBrowse, HarnessWalksTheCppProjectInTheListView)
{
    ScratchDir scratch("zokbrowse", "ftree_reports/cpp");
    BrowseRequest request(true, walk_hook);
    walk_text.clear();
    EngineRun run = run_engine({"-C++", "-N", "main.cpp", "shapes.cpp"});
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_TRUE(walk_was_list);
    ASSERT_FALSE(walk_text.empty());
    expect_matches_file(mask_output(walk_text, scratch.path().string(), "<scratch>"), "ftree_browse/cpp_walk.txt");
}

// ---------------------------------------------------------------- hand-made entries

struct Made {
    FileRecord file{};
    FileRecord pseudo{};
    std::vector<FunctionRecord> records;
    std::vector<BrowseItem> entries;
    std::vector<std::string> names;

    Made()
    {
        file.dir = const_cast<char *>("/src/");
        file.name = const_cast<char *>("a.c");
        file.flags = FILE_SCANNED;
        pseudo.dir = const_cast<char *>(FILE_PSEUDO_DIR);
        pseudo.name = const_cast<char *>("");
        // Entries point into records and names, and add hands out pointers into entries. The
        // reserved room keeps the vectors from moving their elements; a seventeenth add would
        // leave all those pointers dangling, so raise the numbers before adding more.
        records.reserve(16);
        entries.reserve(16);
        names.reserve(16);
    }
    // The name and the record must be stored before the entry is built, because the entry takes
    // the addresses of the stored copies. The status goes into both record and entry, and the line
    // is 7 throughout, which the expected rows repeat.
    BrowseItem *add(const char *name, const char *type, uint32_t status, FileRecord *where)
    {
        names.push_back(name);
        FunctionRecord r{};
        r.return_type = type;
        r.status = status;
        r.file = where;
        r.line = 7;
        records.push_back(r);
        BrowseItem e{};
        e.name = names.back().data();
        e.record = &records.back();
        e.status = status;
        entries.push_back(e);
        return &entries.back();
    }
};

TEST(FtreeBrowse, DisplayTextsRowsAndPlaceholders)
{
    Made m;
    BrowseItem *bare = m.add("bare", "int", 0, &m.file);
    BrowseItem *pointer = m.add("signal", "void (*", FUNC_DEFINED | FUNC_POINTER_RESULT, &m.file);
    BrowseItem *strdup_ = m.add("strdup", "char *", FUNC_PROTOTYPE | FUNC_CALLED, &m.file);
    BrowseItem *ctor = m.add("A::A", "", FUNC_DEFINED, &m.file);
    BrowseItem *noname = m.add(FTREE_NONAME, "int", FUNC_DEFINED, &m.file);
    BrowseItem *linked = m.add("linked", "int", FUNC_LIBRARY, &m.pseudo);
    BrowseItem *no_type = m.add("no_type", nullptr, FUNC_DEFINED, &m.file);
    BrowseItem no_record{};
    no_record.name = const_cast<char *>("lost");

    // The return type decides how the text is put together. "int" is followed by a space, "char *"
    // is not, "void (*" with the pointer result flag gets its closing parenthesis after the name,
    // and an empty type leaves the bare name. A null type, a null record or a null entry gives no
    // text and icon 0.
    struct Shown {
        BrowseItem *entry;
        const char *text;
        uint32_t icon;
    } shown[] = {
        {bare, "int bare()", 1},       {pointer, "void (*signal)()", 1}, {strdup_, "char *strdup()", 1},
        {ctor, "A::A()", 1},           {no_type, "", 0},                 {&no_record, "", 0},
        {nullptr, "", 0},
    };
    for (const Shown &s : shown) {
        std::string text = "x";
        uint32_t icon = 9;
        browse_format_item(s.entry, nullptr, text, icon);
        EXPECT_EQ(text, s.text);
        EXPECT_EQ(icon, s.icon) << s.text;
    }

    // A function without any status letter has an empty Status cell.
    std::string cells[10];
    browse_get_item_row(bare, cells);
    EXPECT_EQ(joined(cells, 10), "int||/src/|a.c|7|0|0|0|0|");
    browse_get_item_row(strdup_, cells);
    EXPECT_EQ(cells[1], "PC");
    browse_get_item_row(&no_record, cells);
    // The cells still hold the row of strdup from the call before, so nine bare bars also show
    // that old contents are cleared.
    EXPECT_EQ(joined(cells, 10), std::string(9, '|'));

    // The placeholder and the pseudo file's functions are never listed and
    // have no definition place.
    BrowseItem *items[] = {noname, linked, &no_record, bare};
    uint32_t index = 0, icon = 0;
    std::string text;
    BrowseItem *item = nullptr;
    ASSERT_EQ(browse_next_item(items, 4, index, text, icon, item, 1), 1);
    EXPECT_EQ(item, bare);
    // The one accepted item is at index 3 and three entries were passed over, so the position is 3
    // + 1 = 4 and the next call has nothing left.
    EXPECT_EQ(index, 4u);
    EXPECT_EQ(browse_next_item(items, 4, index, text, icon, item, 1), 0);
    EXPECT_TRUE(text.empty() && !item);
    for (BrowseItem *e : {noname, linked, &no_record}) {
        std::string place = "x", line = "x";
        browse_get_definition_place(e, place, line);
        EXPECT_EQ(place + line, "") << e->name;
    }
    std::string place, line;
    browse_get_definition_place(bare, place, line);
    EXPECT_EQ(place + ", " + line, "/src/a.c, 7");

    // Prototype-only: P alone, not P with C.
    BrowseItem *proto = m.add("proto", "int", FUNC_PROTOTYPE, &m.file);
    BrowseItem *views[] = {proto, strdup_};
    index = 0;
    ASSERT_EQ(browse_next_item(views, 2, index, text, icon, item, 22), 1);
    EXPECT_EQ(item, proto);
    EXPECT_EQ(browse_next_item(views, 2, index, text, icon, item, 22), 0);

    // The item's file: none for a record without a file.
    BrowseItem *nowhere = m.add("nowhere", "int", FUNC_CALLED, nullptr);
    // Starts as a real file so that the null check below means something. The icon is the file
    // icon even though there is no file.
    FileRecord *file = &m.file;
    EXPECT_EQ(browse_get_item_file(nowhere, text, icon, file), 0);
    EXPECT_TRUE(text.empty() && icon == BROWSE_ICON_FILE && !file);
}

TEST(FtreeBrowse, CutDisplayTextToTheName)
{
    // Pairs of display text and expected name. The return type goes, along with "static", "[?]"
    // and the "(*" of a pointer result, and just the last "()" is removed, so "Less::operator()"
    // keeps its own. In "bool operator <()" and the template case the type stays in front, and a
    // text without parentheses is unchanged.
    const std::pair<const char *, const char *> cases[] = {
        {"int main()", "main"},
        {"char *strdup()", "strdup"},
        {"void (*signal)()", "signal"},
        {"static int helper()", "helper"},
        {"A::A()", "A::A"},
        {"bool operator <()", "bool operator <"},
        {"[?] operator new()", "operator new"},
        {"static [?] operator delete()", "operator delete"},
        {"std::vector<int> Box<int>::items()", "std::vector<int> Box<int>::items"},
        {"bool Less::operator()()", "Less::operator()"},
        {"plain", "plain"},
        {"", ""},
    };
    for (auto &[in, want] : cases) {
        std::string text = in;
        browse_cut_display_text(text);
        EXPECT_EQ(text, want) << in;
    }
}

// A file whose functions only call functions that are merely declared in F
// does not call into F; a defined one does.
TEST(FtreeBrowse, CallingFilesNeedADefinition)
{
    Made m;
    FileRecord g{}, h{};
    g.dir = h.dir = const_cast<char *>("/src/");
    g.name = const_cast<char *>("g.c");
    h.name = const_cast<char *>("h.c");
    // Chains a.c, g.c and h.c in that order; the chain becomes the file table below.
    m.file.next = &g;
    g.next = &h;
    BrowseItem *declared = m.add("declared", "int", FUNC_PROTOTYPE | FUNC_CALLED, &m.file);
    BrowseItem *defined = m.add("defined", "int", FUNC_DEFINED | FUNC_CALLED, &m.file);
    BrowseItem *in_g = m.add("in_g", "int", FUNC_DEFINED, &g);
    BrowseItem *in_h = m.add("in_h", "int", FUNC_DEFINED, &h);
    CallNode g_calls{nullptr, declared, 3, 0};
    // Built before h_calls, which links to it: the list of in_h is declared first, then defined.
    // The qualifying call is therefore the second one, which tells a full scan of the list from a
    // look at its head.
    CallNode h_calls2{nullptr, defined, 5, 0};
    CallNode h_calls{&h_calls2, declared, 4, 0};
    in_g->record->calls = &g_calls;
    in_h->record->calls = &h_calls;
    // The same call from in_h to defined, seen from the called side. The used-by walk below
    // returns this node.
    CallerNode defined_callers{nullptr, in_h, 1};
    defined->record->callers = &defined_callers;
    BrowseItem *items[] = {declared, defined, in_g, in_h};

    FileRecord *saved_table = file_table;
    // The browse functions take no table argument, so the hand-made chain is put in place of the
    // global one.
    file_table = &m.file;
    EXPECT_EQ(browse_has_file_using_file(&m.file, items, 4), 1);
    uint32_t index = 0, icon = 0;
    std::string text;
    void *node = nullptr, *target = nullptr;
    ASSERT_EQ(browse_first_file_using_file(&m.file, items, 4, index, text, icon, node, target), 1);
    EXPECT_EQ(target, &h);
    // The node is the call that made h.c qualify, not the first call in the list. g.c is passed
    // over since its one call goes to a prototype.
    EXPECT_EQ(node, &h_calls2);
    EXPECT_EQ(text, "/src/h.c");
    EXPECT_EQ(h.mark, 1u);
    EXPECT_EQ(browse_next_file_using_file(&m.file, items, 4, index, text, icon, node, target), 0);
    EXPECT_TRUE(text.empty());
    // Used by: h.c defines nothing that a.c calls; a.c's "defined" is
    // called from h.c.
    EXPECT_EQ(browse_has_file_used_by_file(&h, items, 4), 1);
    EXPECT_EQ(browse_has_file_used_by_file(&g, items, 4), 0);
    // The walk before left h.c marked. The mark is cleared by hand, as walk_files does with
    // browse_reset_marks(1) between its two directions.
    h.mark = 0;
    ASSERT_EQ(browse_first_file_used_by_file(&h, items, 4, index, text, icon, node, target), 1);
    EXPECT_EQ(target, &m.file);
    EXPECT_EQ(node, &defined_callers);
    file_table = saved_table;
}

// ---------------------------------------------------------------- hand-off

uint32_t cplusplus_while_browsing, cplusplus_after, enabled_while_browsing, items_browsed;

// The hooks are plain function pointers and cannot capture anything, so they leave their findings
// in globals. The value kept is the masked flag itself and not 0 or 1, which is why the cases
// below expect FOPT_CPLUSPLUS.
void note_cplusplus(BrowseItem **, uint32_t count, bool)
{
    cplusplus_while_browsing = option_word_a & FOPT_CPLUSPLUS;
    items_browsed = count;
}

void note_cplusplus_after()
{
    cplusplus_after = option_word_a & FOPT_CPLUSPLUS;
}

TEST(FtreeBrowse, BrowseOnlyRunOfACppDatabaseBrowsesInCppMode)
{
    ScratchDir scratch("zokbrowse", "ftree_reports");
    {
        EngineRun made = run_engine({"-C++", "-Gcppdb", "-N", "cpp/main.cpp", "cpp/shapes.cpp"});
        ASSERT_EQ(made.result, 0) << made.output;
        EngineRun plain = run_engine({"-Gcdb", "-N", "c/main.c", "c/util.c"});
        ASSERT_EQ(plain.result, 0) << plain.output;
    }
    struct Case {
        const char *base;
        uint32_t during;
    } cases[] = {{"-gcppdb", FOPT_CPLUSPLUS}, {"-gcdb", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.base);
        BrowseRequest request(false, note_cplusplus);
        // Must follow the constructor, which has just switched the tree request on. With it
        // cleared, browse_database_only is the sole reason for browsing.
        browse_tree_requested = 0;
        browse_database_only = 1;
        ftree_run_end_hook = note_cplusplus_after;
        // The 7 differs from the 0 expected after the run, so an end hook that was not called is
        // noticed.
        cplusplus_while_browsing = cplusplus_after = 7;
        items_browsed = 0;
        EngineRun run = run_engine({c.base, "-N"});
        ASSERT_EQ(run.result, 0) << run.output;
        EXPECT_GT(items_browsed, 0u);
        EXPECT_EQ(cplusplus_while_browsing, c.during);
        // The mode is off again at the end in both cases, also for the database that was browsed
        // in C++ mode.
        EXPECT_EQ(cplusplus_after, 0u);
        // No report is written by a browse-only run.
        EXPECT_FALSE(fs::exists("ZOK.LST"));
    }
}

// Notes the state before changing it; in the other order it would report its own change. The base
// ends in a slash, so the tables keep their plain names inside db, as with db/KALFN.DBF.
void switch_database_on(BrowseItem **, uint32_t count, bool)
{
    enabled_while_browsing = dbf_database_enabled();
    items_browsed = count;
    dbf_set_database_base(1, "db/");
}

void leave_database_as_is(BrowseItem **, uint32_t count, bool)
{
    enabled_while_browsing = dbf_database_enabled();
    items_browsed = count;
}

TEST(FtreeBrowse, DatabaseSwitchedOnWhileBrowsingIsWrittenAfterwards)
{
    ScratchDir scratch("zokbrowse", "ftree_reports/c");
    fs::create_directory("db");
    const char *tables[] = {"KALFN.DBF", "KALFS.DBF", "KALFD.DBF", "KALFE.DBF", "KALFF.DBF", "KALFI.DBF"};
    {
        BrowseRequest request(false, switch_database_on);
        EngineRun run = run_engine({"-m", "main.c", "util.c"});
        ASSERT_EQ(run.result, 0) << run.output;
        // The database was still off when browsing began, so the tables found below can come only
        // from the time after the switch.
        EXPECT_EQ(enabled_while_browsing, 0u);
        for (const char *t : tables)
            EXPECT_TRUE(fs::exists(fs::path("db") / t)) << t;
    }
    // The database written after the session reads back into the same model.
    uint32_t browsed = items_browsed;
    {
        BrowseRequest request(false, leave_database_as_is);
        browse_tree_requested = 0;
        browse_database_only = 1;
        EngineRun run = run_engine({"-gdb/", "-N"});
        ASSERT_EQ(run.result, 0) << run.output;
        EXPECT_EQ(items_browsed, browsed);
    }
    // "-G" given for the run: written before the session, and only then.
    {
        BrowseRequest request(false, leave_database_as_is);
        EngineRun run = run_engine({"-m", "-G", "main.c", "util.c"});
        ASSERT_EQ(run.result, 0) << run.output;
        // The second search starts one past the first hit and must find nothing, so the message
        // appears exactly once. The assertion between them matters: npos + 1 wraps to 0.
        size_t first = run.output.find("writing database");
        ASSERT_NE(first, std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("writing database", first + 1), std::string::npos) << run.output;
    }
    // Without a browse request the views are not called.
    {
        BrowseRequest request(false, leave_database_as_is);
        // The hook stays installed while no request is set, so a count of 0 shows that the run did
        // not call it.
        browse_tree_requested = 0;
        items_browsed = 0;
        EngineRun run = run_engine({"-m", "main.c", "util.c"});
        ASSERT_EQ(run.result, 0) << run.output;
        EXPECT_EQ(items_browsed, 0u);
    }
}

// Abort during a walk ends the run through its abort point; the session's
// item array is gone afterwards.
int rows_after_abort;

void abort_inside_walk(BrowseItem **handles, uint32_t count, bool)
{
    BrowseItem **items = handles;
    // Asked before the abort is requested, to show that the answer is 1 while the session's items
    // exist. The test asks the same after the run and expects 0.
    EXPECT_EQ(browse_file_defines_items("main.c"), 1);
    run_abort_requested = 1;
    uint32_t index = 0, icon = 0;
    std::string text;
    BrowseItem *item = nullptr;
    // The first call reaches the abort point and does not come back, so the counter stays at 0.
    while (browse_next_item(items, count, index, text, icon, item, 1))
        ++rows_after_abort;
}

TEST(FtreeBrowse, AbortDuringAWalkEndsTheRun)
{
    ScratchDir scratch("zokbrowse", "ftree_reports/c");
    BrowseRequest request(false, abort_inside_walk);
    rows_after_abort = 0;
    EngineRun run = run_engine({"-m", "main.c", "util.c"});
    EXPECT_EQ(run.result, 1) << run.output;
    EXPECT_EQ(rows_after_abort, 0);
    EXPECT_EQ(browse_file_defines_items("main.c"), 0);
}

}  // namespace
