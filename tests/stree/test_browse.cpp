// Browse item adapter: a harness walks every view code, every item relation
// and every file and directory relation over a fixture model and compares the
// rows with tests/expected/stree/browse/walk.txt. A few cases of their own follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/source.h"
#include "core/bridge.h"
#include "stree/browse.h"
#include "stree/model.h"
#include "stree/reports.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Puts the global type, file and source state into a known shape for one test and clears it again
// at the end. The directory is read from the current path in the constructor, so a test declares
// its ScratchDir before the Fixture; build() is then called once on the empty state.
struct Fixture {
    SourceContext context{};
    std::string dir;
    std::vector<BrowseItem *> items;
    FileRecord *main_c = nullptr, *shapes_h = nullptr, *list_h = nullptr, *other_c = nullptr,
               *unused_h = nullptr;

    Fixture()
    {
        reset();
        dir = fs::current_path().string() + "/";
    }
    ~Fixture()
    {
        // The global points into the buffer of items, which is freed after this destructor body,
        // so it must be dropped here or it would dangle into the next test.
        sorted_types = nullptr;
        reset();
    }
    void reset()
    {
        model_free_state();
        files_free_state();
        source_free_state();
        model_reset_state();
        files_reset_state();
        source_reset_state();
        src_current = nullptr;
        src_current_path.clear();
        // Both maxima start at 1 and build() raises them to 2 once the types carry their own
        // depths.
        max_nesting_level = 1;
        max_inheritance_depth = 1;
    }
    // Sets the place that later model calls take as the current source position. The context is
    // initialised first and filled afterwards, so file and line survive. Since src_current points
    // at the fixture's own context, build() can move within the same file by changing context.line
    // alone.
    void at(FileRecord *file, uint32_t line)
    {
        src_context_init(&context);
        src_current = &context;
        src_current_path = file ? std::string(file->dir) + file->name : std::string();
        context.file = file;
        context.line = line;
    }
    // An entry with a settled kind (as after the report driver's fix-up).
    BrowseItem *type(const char *name, uint32_t kind)
    {
        // Interning may return an existing entry, so the kind is assigned and not ORed: whatever
        // bits the definition had are replaced. Flags such as TYPE_TYPEDEF therefore have to be
        // added after this call.
        BrowseItem *e = browse_handle(stree_intern_type(name, kind));
        e->definition->kind = kind;
        return e;
    }
    TypeMember *member(BrowseItem *owner, const char *type_name, const char *name)
    {
        // The member's type is looked up by name and may still carry the unresolved bit. The bit
        // is cleared only beside another one: TYPE_BASIC with TYPE_UNRESOLVED becomes TYPE_BASIC,
        // while a plain TYPE_UNRESOLVED stays as it is.
        TypeMember *m = stree_add_member(type_name, name, owner, ACCESS_PUBLIC, 0);
        TypeDefinition *d = m->member_type->definition;
        if (d->kind & TYPE_UNRESOLVED && d->kind != TYPE_UNRESOLVED)
            d->kind &= ~TYPE_UNRESOLVED;
        return m;
    }

    // Fills the model in dependency order: files and includes, then types with members and bases,
    // then the kind fix-up, sorting and derived lists, and last the directory figures. The
    // expected rows depend on the names, lines and numbers used here, so a change to one of them
    // changes walk.txt too.
    void build()
    {
        main_c = file_find_or_add((dir + "src/main.c").c_str());
        shapes_h = file_find_or_add((dir + "src/shapes.h").c_str());
        list_h = file_find_or_add((dir + "inc/list.h").c_str());
        other_c = file_find_or_add((dir + "src/other.c").c_str());
        unused_h = file_find_or_add((dir + "inc/unused.h").c_str());
        // main.c includes shapes.h, which includes list.h; other.c includes list.h.
        auto include = [](FileRecord *top, std::vector<FileRecord *> chain) {
            // The chain is nested, not flat: each file is added below the node entered before it.
            // With {shapes_h, list_h} the second relation hangs under shapes.h and not directly
            // under main.c.
            src_top_file = top;
            current_include_node = top->tree_node;
            include_node_counter = 0;
            for (FileRecord *f : chain) {
                src_add_include_relation(f)->count++;
                src_enter_include_node(f);
            }
            // Leaving the top file and node set would attach later include relations to this
            // chain.
            src_top_file = nullptr;
            current_include_node = nullptr;
        };
        include(main_c, {shapes_h, list_h});
        include(other_c, {list_h});
        // Runs after both chains are in place, so that it sees the relations of main.c as well as
        // those of other.c.
        src_complete_include_relations();
        // Only the two top files are marked as scanned; the three headers keep the flags they were
        // created with. unused.h is also in no include chain and gets no type, which makes it the
        // empty case for the file relations.
        main_c->flags |= FILE_SCANNED;
        other_c->flags |= FILE_SCANNED;
        main_c->size = 2000;
        main_c->comment_bytes = 500;
        main_c->lines = 100;
        main_c->loc = 60;
        main_c->pp_lines = 10;
        main_c->pp_cond = 4;
        main_c->max_include_depth = 1;
        max_include_depth_all = 1;

        at(nullptr, 0);
        engine_link_names("unsigned long", "ULONG");

        at(list_h, 3);
        BrowseItem *node = type("struct node", TYPE_STRUCT | TYPE_HAS_BODY);
        type("int", TYPE_BASIC);
        type("char", TYPE_BASIC);
        type("double", TYPE_BASIC);
        context.line = 4;
        // A type that refers to itself through a pointer: struct node then appears in its own
        // relations, which the item walks have to cope with.
        member(node, "struct node *", "next");
        member(node, "int", "value");
        member(node, "int", "count");
        member(node, "char", "tag");
        member(node, "ULONG", "flags");
        // The alias shares the definition of struct node, so the typedef bit and the figures set
        // through node below are also seen through NODE.
        stree_intern_type_alias("NODE", node);
        node->definition->kind |= TYPE_TYPEDEF;
        node->definition->nesting_level = 2;
        node->definition->t_lines = 6;
        node->definition->elements = 5;
        at(other_c, 40);
        stree_add_definition_place(node, other_c);

        at(shapes_h, 10);
        BrowseItem *shape = type("class Shape", TYPE_CLASS | TYPE_HAS_BODY);
        // The member names the alias and not the struct. This is what makes shapes.h a user of
        // list.h in the file relations.
        member(shape, "NODE", "link");
        member(shape, "double", "area()");
        shape->definition->inheritance_depth = 2;
        shape->definition->class_metrics.NOM = 2;
        shape->definition->class_metrics.MFA = 0.5;
        context.line = 20;
        BrowseItem *circle = type("class Circle", TYPE_CLASS | TYPE_HAS_BODY);
        // The base is found by name, so "class Shape" has to be spelled as it was interned above.
        stree_add_base_class(circle, "class Shape", "public");
        member(circle, "double", "radius");
        context.line = 30;
        type("class Lonely", TYPE_CLASS | TYPE_HAS_BODY);
        context.line = 32;
        BrowseItem *linked = browse_handle(stree_intern_type_alias("Shape", shape));
        // The status is set on the alias entry itself and not on the definition, so the entry
        // "class Shape" does not get it.
        linked->status |= STATUS_LINKED;

        at(main_c, 5);
        BrowseItem *base = type("struct Base", TYPE_STRUCT | TYPE_HAS_BODY);
        member(base, "int", "b");
        base->definition->inheritance_depth = 2;
        context.line = 8;
        BrowseItem *sub = type("struct Sub", TYPE_STRUCT | TYPE_HAS_BODY);
        stree_add_base_class(sub, "struct Base", "public");
        // Holds struct node by value, which makes main.c a user of list.h.
        member(sub, "struct node", "n");
        context.line = 12;
        // Has neither members nor bases and is used by nothing, so its relation walks cover the
        // empty case.
        type("struct Plain", TYPE_STRUCT | TYPE_HAS_BODY);
        context.line = 14;
        BrowseItem *u = type("union value", TYPE_UNION | TYPE_HAS_BODY);
        member(u, "int", "i");
        member(u, "double", "d");
        context.line = 16;
        type("enum colour", TYPE_ENUM | TYPE_HAS_BODY);
        context.line = 18;
        // typedef struct { ... } T;
        BrowseItem *anonymous = type(" NONAME_1", TYPE_STRUCT | TYPE_ANONYMOUS | TYPE_HAS_BODY);
        member(anonymous, "int", "x");
        BrowseItem *t = browse_handle(stree_intern_type_alias("T", anonymous));
        // Goes through the definition shared with the unnamed struct, which therefore carries both
        // TYPE_ANONYMOUS and TYPE_TYPEDEF.
        t->definition->kind |= TYPE_TYPEDEF;
        context.line = 20;
        type("HANDLE", TYPE_BASIC | TYPE_TYPEDEF);
        type("const char", TYPE_BASIC);
        // The kind is exactly TYPE_UNRESOLVED, which the loop below leaves alone, so one type
        // remains unresolved in the finished model.
        type("undeclared", TYPE_UNRESOLVED);
        type("[enum]", TYPE_ENUM);
        type("class Shape::[C++ operator]", TYPE_CLASS);

        // The kind fix-up of the report driver: a kind that names a real
        // kind loses the "not yet classified" bit that aliases ORed in.
        for (unsigned b = 0; b < MODEL_BUCKETS; ++b)
            for (TypeEntry *e = type_table[b]; e; e = e->next) {
                items.push_back(browse_handle(e));
                // Aliases lead to the same definition more than once; clearing the bit again
                // changes nothing. A kind that is only TYPE_UNRESOLVED must keep it, or it would
                // become 0.
                if (e->definition->kind != TYPE_UNRESOLVED)
                    e->definition->kind &= ~TYPE_UNRESOLVED;
            }
        // Sorting comes first because sorted_types takes the address of the vector's buffer. After
        // this, items must not grow or be reordered: a reallocation would leave the global
        // pointing at freed memory.
        browse_sort_items(items.data(), items.size());
        sorted_types = reinterpret_cast<TypeEntry **>(items.data());
        // Works from the base class relations, so it has to come after the last
        // stree_add_base_class().
        stree_fill_derived_lists(reinterpret_cast<TypeEntry **>(items.data()), items.size());
        max_nesting_level = 2;
        max_inheritance_depth = 2;

        DirectoryStats *src = dirstats_find_or_add((dir + "src/").c_str());
        // Matches the three files placed in src/: main.c, shapes.h and other.c. The directory inc/
        // gets no figures, so its row shows a directory without counts.
        src->files = 3;
        src->bytes = 3000;
        src->code_bytes = 2400;
        src->lines = 150;
        src->loc = 90;
        dirstats_find_or_add((dir + "inc/").c_str());
        // The model is complete, so the walks run without a current source position.
        src_current = nullptr;
        src_current_path.clear();
    }
};

// Shows a row: texts with the scratch directory cut to "<dir>/".
struct Out {
    std::ostringstream s;
    std::string dir;
    std::string clean(std::string text) const
    {
        // Repeats until the directory no longer occurs in the text. This ends because the
        // replacement does not contain the directory itself; an empty dir would match at 0 each
        // time and loop forever, so dir must be set before the first line.
        for (size_t at; (at = text.find(dir)) != std::string::npos;)
            text.replace(at, dir.size(), "<dir>/");
        return text;
    }
    Out &line(const std::string &text)
    {
        s << clean(text) << "\n";
        return *this;
    }
};

std::string row(const std::string &text, uint32_t icon)
{
    return "'" + text + "' icon " + std::to_string(icon);
}

// Drives one first/next pair and writes its rows on a single line. An empty text ends the walk. A
// walk without rows that ends with icon 0 writes nothing, so a label absent from the output means
// an empty relation.
template <typename First, typename Next>
void walk(Out &out, const char *label, First first, Next next)
{
    std::string text;
    // Start values that a correct first call overwrites: if it left the icon alone on an empty
    // relation, the output would show "end icon 99".
    uint32_t icon = 99;
    void *node = reinterpret_cast<void *>(1), *target = reinterpret_cast<void *>(1);
    first(text, icon, node, target);
    std::string rows;
    int guard = 0;
    // The guard stops after 99 rows, so a next call that never empties the text yields a wrong
    // line and not a hanging test.
    while (!text.empty() && ++guard < 100) {
        rows += " " + row(text, icon) + (target ? "" : " (no target)");
        next(text, icon, node, target);
    }
    if (!rows.empty() || icon != 0)
        out.line(std::string("  ") + label + ":" + rows + (icon ? " end icon " + std::to_string(icon) : ""));
}

std::string cells(const std::string *c, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? "|" : "") + c[i];
    return s;
}

// Produces the whole text compared with walk.txt. The items of view 1 are kept for the item,
// directory and sorting sections, and the files of view 0 for the file section, so a row lost in
// one of these views also removes its later lines.
std::string walk_everything(Fixture &f)
{
    Out out;
    out.dir = f.dir;
    BrowseItem **items = f.items.data();
    uint32_t count = f.items.size();

    const uint32_t views[] = {1,  2,  3,  4,  5,  6,  7,  8,  12, 16, 17, 18, 19, 20,
                              21, 22, 25, 26, 27, 28, 29, 30, 31, 32, 99};
    std::vector<BrowseItem *> all_view;
    for (uint32_t view : views) {
        std::string rows;
        uint32_t index = 0;
        std::string text;
        uint32_t icon;
        BrowseItem *item;
        while (browse_next_item(items, count, index, text, icon, item, view)) {
            rows += " " + row(text, icon);
            if (view == 1)
                all_view.push_back(item);
        }
        // The end of a view is reached only when the index has passed the last item and the text
        // is empty, also for a view that matched nothing.
        EXPECT_EQ(index, count);
        EXPECT_TRUE(text.empty());
        out.line("view " + std::to_string(view) + ":" + rows);
    }

    for (BrowseItem *item : all_view) {
        out.line("item '" + std::string(item->name) + "'");
        std::string place, line;
        browse_get_definition_place(item, place, line);
        out.line("  place: " + place + " " + line);
        // Sized for the larger use: the item row fills 10 cells, the class metrics row 26.
        std::string c[26];
        browse_get_item_row(item, c);
        out.line("  row: " + cells(c, 10));
        // Written as eight digits without separators, in the order of the calls: used, enum,
        // using, derived classes, base classes, base interfaces, derived interfaces, functions.
        out.line(std::string("  predicates: ") + std::to_string(browse_has_used_items(item)) +
                 std::to_string(browse_is_enum(item)) + std::to_string(browse_has_using_items(item)) +
                 std::to_string(browse_has_derived_classes(item)) +
                 std::to_string(browse_has_base_classes(item)) +
                 std::to_string(browse_has_base_interfaces(item)) +
                 std::to_string(browse_has_derived_interfaces(item)) +
                 std::to_string(browse_has_functions(item)));
        walk(out, "members",
             [&](auto &t, auto &i, auto &n, auto &g) { browse_first_member(item, t, i, n, g); },
             [&](auto &t, auto &i, auto &n, auto &g) { browse_next_member(t, i, n, g); });
        // Unlike the member walk, the next call here needs the item again, so the lambda passes it
        // along.
        walk(out, "used",
             [&](auto &t, auto &i, auto &n, auto &g) { browse_first_used_item(item, t, i, n, g); },
             [&](auto &t, auto &i, auto &n, auto &g) { browse_next_used_item(item, t, i, n, g); });
        walk(out, "using",
             [&](auto &t, auto &i, auto &n, auto &g) { browse_first_using_item(item, t, i, n, g); },
             [&](auto &t, auto &i, auto &n, auto &g) { browse_next_using_item(t, i, n, g); });
        walk(out, "derived",
             [&](auto &t, auto &i, auto &n, auto &g) { browse_first_derived_class(item, t, i, n, g); },
             [&](auto &t, auto &i, auto &n, auto &g) { browse_next_derived_class(t, i, n, g); });
        walk(out, "bases",
             [&](auto &t, auto &i, auto &n, auto &g) { browse_first_base_class(item, t, i, n, g); },
             [&](auto &t, auto &i, auto &n, auto &g) { browse_next_base_class(t, i, n, g); });
        // Struct and union items get no metrics line; the test is on the class bit of the
        // definition.
        if (item->definition->kind & TYPE_CLASS) {
            browse_get_class_metrics_row(item, c);
            out.line("  metrics: " + cells(c, 26));
        }
        std::string file_text;
        uint32_t icon;
        FileRecord *file;
        // Text and icon are printed even when the result is 0, so the call has to set both in
        // either case.
        int has = browse_get_item_file(item, file_text, icon, file);
        out.line("  file: " + std::to_string(has) + " " + row(file_text, icon));
    }

    const uint32_t file_views[] = {0, 10, 11, 23};
    std::vector<FileRecord *> files;
    for (uint32_t view : file_views) {
        std::string rows, text;
        uint32_t index = 0, icon;
        FileRecord *file;
        while (browse_next_file(index, text, icon, file, view)) {
            rows += " " + row(text, icon);
            if (view == 0)
                files.push_back(file);
        }
        out.line("files " + std::to_string(view) + ":" + rows);
    }
    out.line("file count " + std::to_string(browse_count_files()));
    for (FileRecord *file : files) {
        out.line("file '" + std::string(file->dir) + file->name + "'");
        std::string c[18];
        browse_get_file_row(file, c);
        out.line("  row: " + cells(c, 18));
        std::string size, lines;
        browse_get_file_size_lines(file, size, lines);
        out.line("  size lines: " + size + " " + lines);
        // Four digits in the order included, including, using, used by; the last two look through
        // the item list and so need it passed in.
        out.line("  has: " + std::to_string(browse_has_included_files(file)) +
                 std::to_string(browse_has_including_files(file)) +
                 std::to_string(browse_has_file_using_file(file, items, count)) +
                 std::to_string(browse_has_file_used_by_file(file, items, count)));
        walk(out, "included",
             [&](auto &t, auto &i, auto &n, auto &g) { browse_first_included_file(file, t, i, n, g); },
             [&](auto &t, auto &i, auto &n, auto &g) { browse_next_file_node(t, i, n, g); });
        walk(out, "including",
             [&](auto &t, auto &i, auto &n, auto &g) { browse_first_including_file(file, t, i, n, g); },
             [&](auto &t, auto &i, auto &n, auto &g) { browse_next_file_node(t, i, n, g); });
        walk(out, "tree",
             [&](auto &t, auto &i, auto &n, auto &g) { browse_first_tree_include(file, t, i, n, g); },
             [&](auto &t, auto &i, auto &n, auto &g) { browse_next_tree_include(t, i, n, g); });
        uint32_t index = 0;
        // The file walks remember delivered files in mark slot 1. Without a reset here and before
        // the next walk, files already delivered would be left out.
        browse_reset_marks(1);
        walk(out, "using files",
             [&](auto &t, auto &i, auto &n, auto &g) {
                 browse_first_file_using_file(file, items, count, index, t, i, n, g);
             },
             [&](auto &t, auto &i, auto &n, auto &g) {
                 browse_next_file_using_file(file, items, count, index, t, i, n, g);
             });
        browse_reset_marks(1);
        walk(out, "used files",
             [&](auto &t, auto &i, auto &n, auto &g) {
                 browse_first_file_used_by_file(file, items, count, index, t, i, n, g);
             },
             [&](auto &t, auto &i, auto &n, auto &g) {
                 browse_next_file_used_by_file(file, items, count, index, t, i, n, g);
             });
        std::string rows, text;
        uint32_t icon;
        BrowseItem *item = nullptr;
        // This walk ends on a null item, not on an empty text as in walk(); the directory and file
        // loops below end the same way.
        for (browse_first_item_in_file(file, text, icon, item); item;
             browse_next_item_in_file(file, text, icon, item))
            rows += " " + row(text, icon);
        out.line("  items:" + rows);
    }

    std::string text;
    DirectoryStats *d;
    for (browse_first_directory(text, d); d; browse_next_directory(text, d)) {
        out.line("directory '" + text + "'");
        std::string c[11];
        browse_get_directory_row(d, c);
        out.line("  row: " + cells(c, 11));
        std::string rows, ftext;
        uint32_t icon;
        FileRecord *file;
        for (browse_first_file_in_directory(d, ftext, icon, file); file;
             browse_next_file_in_directory(d, ftext, icon, file))
            rows += " " + row(ftext, icon);
        out.line("  files:" + rows);
        rows.clear();
        for (BrowseItem *item : all_view)
            if (browse_item_in_directory(d, item, ftext, icon))
                rows += " " + row(ftext, icon);
        out.line("  items:" + rows);
    }

    for (int column : {0, 2, 4, 5, 6, 7, 8, 9, 3}) {
        std::vector<BrowseItem *> sorted = all_view;
        // The sort is stable, so items that compare equal in a column keep their view 1 order and
        // the output stays the same from run to run.
        std::stable_sort(sorted.begin(), sorted.end(), [column](BrowseItem *a, BrowseItem *b) {
            return browse_compare_items(a, b, column) < 0;
        });
        std::string rows;
        for (BrowseItem *e : sorted)
            rows += " '" + std::string(e->name) + "'";
        out.line("sorted by " + std::to_string(column) + ":" + rows);
    }
    return out.s.str();
}

}  // namespace

TEST(BrowseAdapter, WalkMatchesExpectedRows)
{
    ScratchDir scratch;
    Fixture f;
    f.build();
    std::string walked = walk_everything(f);
    expect_matches_file(walked, "browse/walk.txt");
}

TEST(BrowseAdapter, FormatCutAndNothing)
{
    ScratchDir scratch;
    Fixture f;
    f.build();
    BrowseItem *shape = browse_handle(stree_find_type("class Shape"));
    std::string text;
    uint32_t icon;
    browse_format_item(shape, "link", text, icon);
    EXPECT_EQ(text, "class Shape  link");
    EXPECT_EQ(icon, 2u);
    // The cut happens at the double space between name and member; the single space inside "class
    // Shape" is kept.
    browse_cut_display_text(text);
    EXPECT_EQ(text, "class Shape");
    browse_format_item(nullptr, "x", text, icon);
    EXPECT_EQ(text, "");
    EXPECT_EQ(icon, 0u);

    void *node = shape, *target = shape;
    browse_first_nothing(shape, text, icon, node, target);
    EXPECT_EQ(node, nullptr);
    // The first call has just cleared node, so it is set again to show that browse_next_nothing()
    // leaves it alone and clears only the target. The reset variant clears node as well.
    node = shape;
    browse_next_nothing(text, icon, node, target);
    EXPECT_EQ(node, shape);
    EXPECT_EQ(target, nullptr);
    browse_next_nothing_reset(text, icon, node, target);
    EXPECT_EQ(node, nullptr);
}

TEST(BrowseAdapter, MarksAndFileWalkRestart)
{
    ScratchDir scratch;
    Fixture f;
    f.build();
    BrowseItem *node = browse_handle(stree_find_type("struct node"));
    EXPECT_EQ(browse_get_mark(node, 0), 0u);
    browse_set_mark(node, 0);
    // The mark was set through "struct node" and is read through its alias, so marks belong to the
    // definition and not to the entry.
    EXPECT_EQ(browse_get_mark(stree_find_type("NODE"), 0), 1u);   // shared definition
    browse_reset_marks(0);
    EXPECT_EQ(browse_get_mark(node, 0), 0u);
    EXPECT_EQ(browse_get_mark(nullptr, 1), 0u);

    // list.h is used by the types of shapes.h and main.c: each file once per
    // walk; after the marks are reset the walk delivers them again.
    auto walk_using = [&] {
        std::vector<std::string> rows;
        std::string text;
        uint32_t icon, index = 0;
        void *n, *t;
        browse_first_file_using_file(f.list_h, f.items.data(), f.items.size(), index, text, icon, n, t);
        while (!text.empty()) {
            rows.push_back(static_cast<FileRecord *>(t)->name);
            // On return the index stands at the item that led to this file, and not one past it.
            EXPECT_EQ(f.items[index]->definition->file, static_cast<FileRecord *>(t));
            browse_next_file_using_file(f.list_h, f.items.data(), f.items.size(), index, text, icon, n, t);
        }
        return rows;
    };
    browse_reset_marks(1);
    // struct Sub in main.c and class Shape in shapes.h hold the type. list.h itself is not
    // delivered, although struct node points to itself.
    EXPECT_EQ(walk_using(), (std::vector<std::string>{"main.c", "shapes.h"}));
    // The marks of the first walk are still set, so a second walk finds nothing new.
    EXPECT_EQ(walk_using(), std::vector<std::string>{});
    browse_reset_marks(1);
    EXPECT_EQ(walk_using(), (std::vector<std::string>{"main.c", "shapes.h"}));
}

TEST(BrowseAdapter, FileLookupsAndRatios)
{
    ScratchDir scratch;
    Fixture f;
    f.build();
    EXPECT_EQ(browse_file_defines_items((f.dir + "inc/list.h").c_str()), 1);
    EXPECT_EQ(browse_file_defines_items((f.dir + "inc/unused.h").c_str()), 0);
    // Taken before the lookup of an unknown path, because that lookup adds a record for it: the
    // answer is 0, but the count grows by one.
    uint32_t files = browse_count_files();
    EXPECT_EQ(browse_file_defines_items((f.dir + "never/seen.h").c_str()), 0);
    EXPECT_EQ(browse_count_files(), files + 1);
    EXPECT_EQ(browse_find_file((f.dir + "src/main.c").c_str()), f.main_c);

    // A file of size 0 without comment bytes has the code ratio 100.
    std::string c[18];
    browse_get_file_row(f.unused_h, c);
    EXPECT_EQ(c[11], "100.00 %");
    EXPECT_EQ(c[13], "0.00 %");
    // The array still holds the row of unused.h, so the empty cell shows that a null file clears
    // it.
    browse_get_file_row(nullptr, c);
    EXPECT_EQ(c[0], "");
}
