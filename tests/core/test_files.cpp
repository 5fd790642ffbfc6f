// File table, include relations, string lists, paths and the tree helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/frames.h"
#include "core/paths.h"
#include "core/source.h"
#include "core/strlist.h"
#include "core/tree.h"
#include "support/test_support.h"

namespace {

// The source and file state lives in globals, so it is reset before each test and freed after it.
// Record pointers taken in a test are valid only until TearDown.
struct FileTableTest : ::testing::Test {
    void SetUp() override
    {
        source_reset_state();
        files_reset_state();
    }
    void TearDown() override
    {
        source_free_state();
        files_free_state();
    }
};

// Passing nullptr to strlist_next gives the head, and passing the tail gives nullptr, which ends
// the loop. The texts are copied, so the result can be compared by value and outlives the list.
std::vector<std::string> texts(StringList list)
{
    std::vector<std::string> out;
    for (StringNode *n = strlist_next(list, nullptr); n; n = strlist_next(list, n))
        out.push_back(n->text);
    return out;
}

} // namespace

TEST(StringList, UniqueAppendPrependAndWalk)
{
    StringList list = nullptr;
    // Without a list to append to, the call reports false.
    EXPECT_FALSE(strlist_append_unique("x", nullptr));
    EXPECT_TRUE(strlist_append_unique("a", &list));
    EXPECT_TRUE(strlist_append_unique("b", &list));
    // The result means "the text is in the list", not "a node was added": a repeated text also
    // gives true while the list stays a, b.
    EXPECT_TRUE(strlist_append_unique("a", &list));
    EXPECT_EQ(texts(list), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(strlist_prepend_unique("c", &list));
    // Prepending a text that is already there does not move it to the front, so the list is c, a,
    // b and not a, c, b.
    EXPECT_TRUE(strlist_prepend_unique("a", &list));
    EXPECT_TRUE(strlist_append_unique("A", &list));   // exact comparison
    EXPECT_EQ(texts(list), (std::vector<std::string>{"c", "a", "b", "A"}));
    EXPECT_TRUE(strlist_contains(list, "b"));
    EXPECT_FALSE(strlist_contains(list, "B"));
    EXPECT_FALSE(strlist_contains(nullptr, "b"));
    StringNode *tail = list;
    while (tail->next)
        tail = tail->next;
    EXPECT_EQ(strlist_next(list, tail), nullptr);
    EXPECT_EQ(strlist_next(list, nullptr), list);
    // strlist_free takes the address of the list so that it can clear the caller's pointer; a null
    // address is accepted.
    strlist_free(&list);
    EXPECT_EQ(list, nullptr);
    strlist_free(nullptr);
}

TEST(Paths, SlashesAndSimplify)
{
    // Each input has two expected texts: after path_to_slashes alone, and after path_simplify.
    struct Case {
        const char *in;
        const char *slashes;
        const char *simplified;
    };
    // In "C:/a/./b/../c.h" the "." is dropped and "b/.." cancels out, leaving "C:/a/c.h". A path
    // that starts with ".." is kept whole: "../a/../b" does not become "../b". Runs of separators
    // shrink to one, except for the pair that opens a server path.
    const Case cases[] = {
        {"C:\\src\\\\x.c", "C:/src/x.c", "C:/src/x.c"},
        {"//server/x", "//server/x", "//server/x"},
        {"\\\\server\\x", "\\\\server\\x", "\\\\server\\x"},
        {"C:/a/./b/../c.h", "C:/a/./b/../c.h", "C:/a/c.h"},
        {"./x.h", "./x.h", "x.h"},
        {"C:/a//b", "C:/a/b", "C:/a/b"},
        {"../a/../b", "../a/../b", "../a/../b"},
        {"/b/../c", "/b/../c", "/c"},
        {"/a/b/../../c/d.h", "/a/b/../../c/d.h", "/c/d.h"},
        {"/x/a../b", "/x/a../b", "/x/a../b"},   // "a.." is a name, not a step
        {"/../x.h", "/../x.h", "/x.h"},          // nothing above the root
        {"a\\\\\\b", "a/b", "a/b"},
        {"/usr/include//stdio.h", "/usr/include/stdio.h", "/usr/include/stdio.h"},
        {"a///b", "a/b", "a/b"},
    };
    for (const Case &c : cases) {
        std::string s = c.in;
        path_to_slashes(s);
        EXPECT_EQ(s, c.slashes) << c.in;
        std::string t = c.in;
        path_simplify(t);
        // The result is brought to slashes before the comparison, so the table does not settle
        // whether path_simplify converts backslashes itself. Inputs that open with two backslashes
        // are compared as path_simplify leaves them.
        if (strncmp(c.in, "\\\\", 2) != 0)
            path_to_slashes(t);
        EXPECT_EQ(t, c.simplified) << c.in;
        // The in-place forms give the same texts.
        std::vector<char> buffer(c.in, c.in + strlen(c.in) + 1);
        // The buffer was filled with strlen + 1 characters, so the terminating zero is there. No
        // expected text is longer than its input, which is what lets the work be done in place.
        path_to_slashes(buffer.data());
        EXPECT_STREQ(buffer.data(), c.slashes);
    }
}

TEST(Paths, MakeAbsolute)
{
    ScratchDir scratch;
    std::filesystem::create_directories(scratch.path() / "work");
    // Relative paths are resolved against the current directory, so the test moves into "work" to
    // get a known base.
    std::filesystem::current_path(scratch.path() / "work");
    std::string base = scratch.path().string();
    EXPECT_EQ(path_make_absolute(std::string("x.c")), base + "/work/x.c");
    EXPECT_EQ(path_make_absolute(std::string("../inc/y.h")), base + "/inc/y.h");
    // Backslashes are taken as separators too, so the ".." step is still resolved.
    EXPECT_EQ(path_make_absolute(std::string("..\\inc\\y.h")), base + "/inc/y.h");
    EXPECT_EQ(path_make_absolute(std::string("/abs/z.h")), "/abs/z.h");
    EXPECT_EQ(path_make_absolute(std::string("/abs/../q/r.c")), "/q/r.c");
    // An empty path stays empty and does not turn into the current directory.
    EXPECT_EQ(path_make_absolute(std::string("")), "");
    std::string out;
    gcpp_make_absolute_path("sub/./a.h", out);
    EXPECT_EQ(out, base + "/work/sub/a.h");
    // The root already ends in a slash, so joining must give "/etc" and not "//etc".
    std::filesystem::current_path("/");
    EXPECT_EQ(path_make_absolute(std::string("etc")), "/etc");
    std::filesystem::current_path(scratch.path());
}

TEST(Paths, StoredLetterCase)
{
    ScratchDir scratch;
    write_file(scratch.path() / "Program Files" / "X.H", "x\n");
    std::filesystem::create_directories(scratch.path() / "Program Files" / "Sub");

    // The relative paths here work because the scratch directory is the current directory. On
    // success the text is rewritten to the spelling stored on disk.
    std::string p = "program files/x.h";
    EXPECT_TRUE(path_fix_case(p));
    EXPECT_EQ(p, "Program Files/X.H");

    p = "Program Files\\X.H";
    EXPECT_TRUE(path_fix_case(p));
    EXPECT_EQ(p, "Program Files/X.H");

    p = "program files/missing.h";
    // When the last part is missing, the call fails and leaves the whole text alone, even the
    // folder that could have been corrected.
    EXPECT_FALSE(path_fix_case(p));
    EXPECT_EQ(p, "program files/missing.h");

    p = "PROGRAM FILES/SUB/";   // a trailing separator is taken without it
    EXPECT_TRUE(path_fix_case(p));
    EXPECT_EQ(p, "Program Files/Sub");

    p = scratch.path().string() + "/PROGRAM files/x.H";
    EXPECT_TRUE(gcpp_fix_path_case(p));
    EXPECT_EQ(p, scratch.path().string() + "/Program Files/X.H");

    // Unlike path_fix_case, this form corrects the parts that exist and keeps the rest: "sub"
    // becomes "Sub" and "nothere" stays as given.
    std::string d = "program files/sub/nothere";
    path_fix_dir_case(d);
    EXPECT_EQ(d, "Program Files/Sub/nothere");

    // The existence test of inputs: files only, exact name first.
    write_file(scratch.path() / "a.h", "lower\n");
    // This needs a file system that tells letter case apart; otherwise a.h and A.h would be one
    // file and the checks below would mean nothing.
    write_file(scratch.path() / "A.h", "upper\n");
    p = "A.h";
    EXPECT_TRUE(path_find_existing(p));
    EXPECT_EQ(p, "A.h");
    // "A.H" has no exact match, but both a.h and A.h match without case. "A" sorts before "a" in
    // byte order, so A.h is the one chosen.
    p = "A.H";
    EXPECT_TRUE(path_find_existing(p));
    EXPECT_EQ(p, "A.h");   // the smallest of the case-insensitive matches
    // The folder exists as "Sub", but a folder does not count as an existing input.
    p = "program files/sub";
    EXPECT_FALSE(path_find_existing(p));
}

// A path that does not exist tells where it stops matching anything stored:
// at a folder in front of its name, or nowhere when only the name is
// missing. Folders matched in another letter case, or a file taken for a
// folder, count as they are found.
TEST(Paths, WhereAMissingPathStops)
{
    ScratchDir scratch;
    write_file(scratch.path() / "Program Files" / "X.H", "x\n");
    std::filesystem::create_directories(scratch.path() / "Program Files" / "Sub");
    // The missing text is a leading part of the path as the caller wrote it, so "PROGRAM
    // FILES/nodir" keeps its capitals. "Program" does not match the stored "Program Files",
    // because a folder must match as a whole name.
    struct Case {
        const char *path;
        bool found;
        const char *missing;   // the text up to where it stops, or "" for none
    } cases[] = {
        {"program files/x.h", true, ""},
        {"Program Files/missing.h", false, ""},
        {"program files/sub/missing.h", false, ""},
        {"nodir/x.h", false, "nodir"},
        {"PROGRAM FILES/nodir/deeper/x.h", false, "PROGRAM FILES/nodir"},
        {"Program Files/X.H/y.h", false, ""},
        {"Program Files/X.H/sub/y.h", false, "Program Files/X.H/sub"},
        {"Program/Files/x.h", false, "Program"},
    };
    for (const Case &c : cases) {
        std::string p = c.path;
        // The start value is longer than any path in the table. If the call left it untouched,
        // substr would return the whole path and the comparison with "" or a shorter text would
        // fail.
        size_t end = 99;
        EXPECT_EQ(path_find_existing(p, &end), c.found) << c.path;
        EXPECT_EQ(std::string(c.path).substr(0, end), c.missing) << c.path;
    }
}

TEST(Paths, WindowsWildcards)
{
    // Matching ignores letter case and must cover the whole name, so "*.c" rejects a.cpp. "?"
    // stands for one character, while "*" may stand for none, as in "m*n.c" and mn.c. A final ".*"
    // also accepts a name without a dot, and "*." accepts only such names.
    struct Case {
        const char *pattern;
        const char *name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "Makefile", true},     {"*.*", "a.c", true},      {"*.c", "A.C", true},
        {"*.c", "a.cpp", false},       {"*.h", "x.c", false},     {"?.c", "ab.c", false},
        {"a?c.*", "ABC.h", true},      {"abc.*", "abc", true},    {"*.", "README", true},
        {"*.", "x.c", false},          {"*", "x.y.z", true},      {"*x*", "aXb", true},
        {"*.C", "main.c", true},       {"main.c", "MAIN.C", true}, {"m*n.c", "mn.c", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(path_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(FileTableTest, OneRecordPerFileWhateverTheSpelling)
{
    ScratchDir scratch;
    write_file(scratch.path() / "src" / "a.h", "\n");
    std::filesystem::create_directories(scratch.path() / "x");
    std::string base = scratch.path().string();

    FileRecord *first = file_find_or_add((base + "/src/a.h").c_str());
    std::filesystem::current_path(scratch.path() / "x");
    // From "x" this resolves to src/A.H. No file has that exact name, so the stored a.h is found
    // and the first record is returned.
    FileRecord *second = file_find_or_add("..\\src\\A.H");
    std::filesystem::current_path(scratch.path() / "src");
    FileRecord *third = file_find_or_add("a.h");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, third);
    EXPECT_STREQ(first->name, "a.h");
    // The directory is kept apart from the name and ends in a slash.
    EXPECT_STREQ(first->dir, (base + "/src/").c_str());
    // A record comes with its own include tree node, which points back to it and has number 0 as
    // the root of its tree.
    ASSERT_NE(first->tree_node, nullptr);
    EXPECT_EQ(first->tree_node->file(), first);
    EXPECT_EQ(first->tree_node->number, 0u);

    // Files that do not exist: equal byte for byte or not the same file.
    FileRecord *m1 = file_find_or_add("/nowhere/M.h");
    FileRecord *m2 = file_find_or_add("/nowhere/m.h");
    EXPECT_NE(m1, m2);
    // M.h was added first and would match without case, but the exact name m.h wins.
    EXPECT_EQ(file_find_by_name("m.h"), m2);
    EXPECT_EQ(file_find_by_name("A.H"), first);   // case ignored when no exact name

    FileRecord *empty = file_find_or_add("");
    EXPECT_STREQ(empty->name, "");
    EXPECT_EQ(file_find_or_add(""), empty);
    std::filesystem::current_path(scratch.path());
}

// Hundreds of files and relations: each found again as the one record,
// the table and the relation lists in the order of their first look-up,
// also after a sort and after a record was renamed behind the table's back.
TEST_F(FileTableTest, ManyRecordsFoundAgainInOrder)
{
    // The names are spread over seven directories: path(5) is /p/d5/f5.h and path(7) is
    // /p/d0/f7.h.
    auto path = [](int i) { return "/p/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".h"; };
    std::vector<FileRecord *> made;
    for (int i = 0; i < 300; i++)
        made.push_back(file_find_or_add(path(i).c_str()));
    // Looking up in reverse shows that finding a record does not move it; the walk below still
    // meets the records in the order they were made.
    for (int i = 299; i >= 0; i--)
        ASSERT_EQ(file_find_or_add(path(i).c_str()), made[i]) << i;
    size_t k = 0;
    for (FileRecord *r = file_table; r; r = r->next)
        ASSERT_EQ(r, made[k++]);
    EXPECT_EQ(k, made.size());

    // Relations are added to and counted on the file in src_top_file, so it must be set first.
    src_top_file = made[0];
    for (int i = 1; i <= 100; i++)
        src_add_include_relation(made[i]);
    // This counts 100, 97, 94 and so on down to 1, which are the indexes where (100 - k) % 3 is 0.
    for (int i = 100; i >= 1; i -= 3)
        EXPECT_TRUE(src_count_include(made[i]));
    // Counting a file that has no relation reports false and adds none; the list below still has
    // 100 entries.
    EXPECT_FALSE(src_count_include(made[200]));
    k = 1;
    for (IncludeRelation *r = made[0]->includes; r; r = r->next(), k++) {
        ASSERT_EQ(r->file(), made[k]);
        EXPECT_EQ(r->count, (100 - k) % 3 == 0 ? 1u : 0u) << k;
    }
    EXPECT_EQ(k, 101u);
    EXPECT_EQ(src_add_include_relation(made[50])->file(), made[50]);
    // Closed after its unit, the list keeps its relations; relations added
    // later (the file read again) go after them, and every one is found.
    src_forget_relation_index(made[0]);
    for (int i = 101; i <= 110; i++)
        src_add_include_relation(made[i]);
    EXPECT_TRUE(src_count_include(made[105]));
    EXPECT_TRUE(src_count_include(made[4]));
    src_forget_relation_index(made[0]);
    k = 1;
    for (IncludeRelation *r = made[0]->includes; r; r = r->next(), k++) {
        ASSERT_EQ(r->file(), made[k]);
        // The first round of counts is still there and the later two are added to it: index 4 has
        // 1 + 1 = 2, index 105 has 0 + 1 = 1.
        uint32_t count = k <= 100 && (100 - k) % 3 == 0 ? 1u : 0u;
        EXPECT_EQ(r->count, count + (k == 4 || k == 105 ? 1u : 0u)) << k;
    }
    EXPECT_EQ(k, 111u);
    // Adding a relation that exists returns the same one, so both look-ups must agree for old and
    // late relations alike.
    for (int i = 1; i <= 110; i++)
        ASSERT_EQ(src_find_include_relation(made[0], made[i]), src_add_include_relation(made[i])) << i;
    EXPECT_EQ(src_find_include_relation(made[0], made[200]), nullptr);

    file_sort_and_number(0);
    // A record added after the sort goes to the end of the table; the order is not restored until
    // the next sort.
    FileRecord *late = file_find_or_add("/p/late.h");
    FileRecord *last = file_table;
    while (last->next)
        last = last->next;
    EXPECT_EQ(last, late);
    EXPECT_EQ(file_find_or_add(path(5).c_str()), made[5]);

    // A record moved to the pseudo directory no longer answers to its path.
    free(made[7]->dir);
    // The record holds its directory as heap memory, so the old text is freed and the new one must
    // be a heap copy as well.
    made[7]->dir = strdup(FILE_PSEUDO_DIR);
    // The old record no longer matches the path, so a new one is made, and later look-ups must
    // find that one.
    FileRecord *again = file_find_or_add(path(7).c_str());
    EXPECT_NE(again, made[7]);
    EXPECT_EQ(file_find_or_add(path(7).c_str()), again);

    for (int i = 0; i < 50; i++)
        dirstats_find_or_add(("/p/dir" + std::to_string(i)).c_str());
    dirstats_sort();
    // Looking up after the sort must find the existing entry. A second one for the same path would
    // make the count below 51.
    DirectoryStats *d3 = dirstats_find_or_add("/p/dir3");
    EXPECT_STREQ(d3->path, "/p/dir3");
    EXPECT_EQ(dirstats_find_or_add("/p/dir3"), d3);
    size_t dirs = 0;
    for (DirectoryStats *d = directory_stats; d; d = d->next)
        dirs++;
    EXPECT_EQ(dirs, 50u);
}

TEST_F(FileTableTest, SortNumberAndSharedNames)
{
    // The argument 0 sorts by name without regard to case, then by directory: the two case.h
    // spellings, main.c, then util.h from /p/a before the one from /p/z.
    FileRecord *z = file_find_or_add("/p/z/util.h");
    FileRecord *a = file_find_or_add("/p/a/util.h");
    FileRecord *m = file_find_or_add("/p/m/main.c");
    FileRecord *u1 = file_find_or_add("/p/q/Case.h");
    FileRecord *u2 = file_find_or_add("/p/q/case.h");
    m->lines = 10;
    // More code lines than lines is impossible, so numbering the table cuts loc from 99 down to
    // 10.
    m->loc = 99;

    file_sort_and_number(0);
    std::vector<FileRecord *> order;
    for (FileRecord *r = file_table; r; r = r->next)
        order.push_back(r);
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0]->number, 1u);
    EXPECT_EQ(order[4]->number, 5u);
    EXPECT_EQ(order[2], m);
    EXPECT_EQ(order[3], a);
    EXPECT_EQ(order[4], z);
    EXPECT_TRUE(a->flags & FILE_NAME_SHARED);
    EXPECT_TRUE(z->flags & FILE_NAME_SHARED);
    EXPECT_FALSE(m->flags & FILE_NAME_SHARED);
    // Names differing only in letter case are neighbours, not shared.
    EXPECT_EQ(std::abs(static_cast<int>(u1->number) - static_cast<int>(u2->number)), 1);
    EXPECT_FALSE(u1->flags & FILE_NAME_SHARED);
    EXPECT_FALSE(u2->flags & FILE_NAME_SHARED);
    EXPECT_EQ(m->loc, 10u);   // clamped to lines
}

TEST_F(FileTableTest, SortByDirectoryMarksOnlyNeighbours)
{
    // The argument 1 sorts by directory. other.h then stands between the two util.h records, and
    // since only neighbours are compared, neither is marked as sharing its name.
    FileRecord *a = file_find_or_add("/p/a/util.h");
    file_find_or_add("/p/b/other.h");
    FileRecord *c = file_find_or_add("/p/c/util.h");
    FileRecord *d = file_find_or_add("/p/d/x.h");
    FileRecord *pseudo = file_find_or_add("/p/d/y.h");
    free(pseudo->dir);
    pseudo->dir = strdup(FILE_PSEUDO_DIR);
    file_sort_and_number(1);
    EXPECT_EQ(file_table, a);
    EXPECT_EQ(a->number, 1u);
    EXPECT_FALSE(a->flags & FILE_NAME_SHARED);
    EXPECT_FALSE(c->flags & FILE_NAME_SHARED);
    EXPECT_FALSE(d->flags & FILE_NAME_SHARED);
    // A record in the pseudo directory gets the mark although no other file is called y.h.
    EXPECT_TRUE(pseudo->flags & FILE_NAME_SHARED);
}

TEST_F(FileTableTest, IncludeRelationsOfTheTopFile)
{
    FileRecord *top = file_find_or_add("/p/main.c");
    FileRecord *h = file_find_or_add("/p/a.h");
    EXPECT_EQ(src_add_include_relation(h), nullptr);   // no top file yet
    EXPECT_FALSE(src_count_include(h));
    src_top_file = top;
    // A file gets no relation to itself.
    EXPECT_EQ(src_add_include_relation(top), nullptr);
    EXPECT_EQ(top->includes, nullptr);
    IncludeRelation *r = src_add_include_relation(h);
    ASSERT_NE(r, nullptr);
    // Adding a relation does not count an inclusion. The count starts at 0, and only
    // src_count_include or src_bump_include_counts raises it.
    EXPECT_EQ(r->count, 0u);
    EXPECT_TRUE(h->flags & FILE_INCLUDED);
    EXPECT_FALSE(top->flags & FILE_INCLUDED);
    EXPECT_EQ(src_add_include_relation(h), r);
    EXPECT_EQ(r->count, 0u);
    EXPECT_TRUE(src_count_include(h));
    EXPECT_TRUE(src_count_include(h));
    EXPECT_FALSE(src_count_include(top));
    EXPECT_EQ(r->count, 2u);
    src_bump_include_counts(top);
    EXPECT_EQ(r->count, 3u);
    // Counts stop at their largest value, the same by reading or by bumping.
    r->count = INCLUDE_COUNT_MAX - 1;
    EXPECT_TRUE(src_count_include(h));
    // The first call reaches the maximum. This one leaves the count there instead of wrapping to
    // 0, and still reports true because the relation exists.
    EXPECT_TRUE(src_count_include(h));
    EXPECT_EQ(r->count, INCLUDE_COUNT_MAX);
    src_bump_include_counts(top);
    EXPECT_EQ(r->count, INCLUDE_COUNT_MAX);
}

TEST_F(FileTableTest, IncludeHierarchyCompletionAndDepths)
{
    // main.c includes a.h (which includes b.h), then c.h, then a.h again;
    // solo.c includes nothing; chain.c: x.h -> y.h -> z.h.
    FileRecord *main_c = file_find_or_add("/p/main.c");
    FileRecord *a = file_find_or_add("/p/a.h");
    FileRecord *b = file_find_or_add("/p/b.h");
    FileRecord *c = file_find_or_add("/p/c.h");
    FileRecord *stray = file_find_or_add("/p/stray.h");
    src_top_file = main_c;
    // Each top file starts at its own root with the counter at 0, so node numbers begin again at 1
    // in each tree.
    current_include_node = main_c->tree_node;
    include_node_counter = 0;
    for (FileRecord *f : {a, b, c, stray})
        src_add_include_relation(f);
    // Entering adds a child under the current node and makes it current, so b.h lands below a.h.
    // Two leaves lead back to the root before c.h. The second a.h gets a node of its own, number
    // 4.
    EXPECT_EQ(src_enter_include_node(a)->number, 1u);
    EXPECT_EQ(src_enter_include_node(b)->number, 2u);
    src_leave_include_node();
    src_leave_include_node();
    EXPECT_EQ(src_enter_include_node(c)->number, 3u);
    src_leave_include_node();
    EXPECT_EQ(src_enter_include_node(a)->number, 4u);
    src_leave_include_node();
    src_leave_include_node();   // at the root it stays
    EXPECT_EQ(current_include_node, main_c->tree_node);
    main_c->flags |= FILE_SCANNED;

    FileRecord *solo = file_find_or_add("/p/solo.c");
    solo->flags |= FILE_SCANNED;
    FileRecord *chain = file_find_or_add("/p/chain.c");
    FileRecord *x = file_find_or_add("/p/x.h");
    FileRecord *y = file_find_or_add("/p/y.h");
    FileRecord *zz = file_find_or_add("/p/z.h");
    chain->flags |= FILE_SCANNED;
    src_top_file = chain;
    current_include_node = chain->tree_node;
    include_node_counter = 0;
    src_enter_include_node(x);
    src_enter_include_node(y);
    src_enter_include_node(zz);
    // A node number is only meaningful within its tree: 3 is z.h under chain.c but c.h under
    // main.c.
    EXPECT_EQ(src_find_include_node(chain->tree_node, 3)->file(), zz);
    EXPECT_EQ(src_find_include_node(main_c->tree_node, 3)->file(), c);
    EXPECT_EQ(src_find_include_node(main_c->tree_node, 9), nullptr);
    src_top_file = nullptr;
    current_include_node = nullptr;

    // Completion works from the trees. It drops relations without a node, such as stray.h, marks
    // direct includes, gives headers their own relations and fills the included_by lists.
    src_complete_include_relations();

    std::vector<FileRecord *> main_includes;
    for (IncludeRelation *r = main_c->includes; r; r = r->next())
        main_includes.push_back(r->file());
    EXPECT_EQ(main_includes, (std::vector<FileRecord *>{a, b, c}));   // stray.h dropped
    // b.h is reached only through a.h, so it stays in main.c's list but is not direct.
    for (IncludeRelation *r = main_c->includes; r; r = r->next())
        EXPECT_EQ(r->direct, r->file() == b ? 0u : 1u);
    ASSERT_NE(a->includes, nullptr);
    EXPECT_EQ(a->includes->file(), b);
    EXPECT_EQ(a->includes->direct, 1u);
    ASSERT_NE(b->included_by, nullptr);
    EXPECT_EQ(b->included_by->file(), a);
    EXPECT_EQ(b->included_by->next(), nullptr);
    // a.h has two nodes under main.c, yet its includer appears once.
    ASSERT_NE(a->included_by, nullptr);
    EXPECT_EQ(a->included_by->file(), main_c);
    EXPECT_EQ(a->included_by->next(), nullptr);   // listed once

    src_compute_include_depths();
    // Depth is counted below the direct includes: in chain.c x.h is 0, y.h is 1 and z.h is 2. A
    // file without includes also has 0.
    EXPECT_EQ(main_c->max_include_depth, 1u);
    EXPECT_EQ(solo->max_include_depth, 0u);
    EXPECT_EQ(chain->max_include_depth, 2u);
    EXPECT_EQ(max_include_depth_all, 2u);
}

TEST_F(FileTableTest, IncludeDirectoriesAndDirectoryStats)
{
    // A missing final slash is added before the comparison, so "inc" and "inc/" are one entry.
    // Backslashes inside the path are kept, and empty or null paths are ignored.
    src_append_include_dir("inc");
    src_append_include_dir("inc/");
    src_append_include_dir("C:\\inc");
    src_append_include_dir("");
    src_append_include_dir(nullptr);
    src_prepend_include_dir("/first");
    src_prepend_include_dir("inc");
    EXPECT_EQ(texts(include_dirs), (std::vector<std::string>{"/first/", "inc/", "C:\\inc/"}));

    DirectoryStats *b = dirstats_find_or_add("/b/");
    DirectoryStats *a = dirstats_find_or_add("/A/");
    EXPECT_EQ(dirstats_find_or_add("/b/"), b);
    dirstats_sort();
    // Sorting relinks the list, so the head changes from /b/ to /A/.
    EXPECT_EQ(directory_stats, a);
    EXPECT_EQ(a->next, b);
}

TEST(TreeHelpers, IndentLinesAndAncestorPath)
{
    frames_set_ascii();
    FILE *saved = list_stream;
    // The indent is written to the global list_stream, so a temporary file takes its place and the
    // old stream is put back at the end.
    list_stream = tmpfile();
    ASSERT_NE(list_stream, nullptr);
    tree_reset_state();
    // Each level holds a column and whether it is open. Level 0 draws a bar at column 1, level 1
    // is closed and leaves a blank, and the indent ends at column 8: " |" and six spaces.
    tree_levels[0] = TreeLevel{1, 1};
    tree_levels[1] = TreeLevel{4, 0};
    tree_levels[2] = TreeLevel{8, 1};
    tree_depth = 2;
    EXPECT_EQ(write_tree_indent(true), 8);
    tree_levels[2].open = 0;
    // With level 2 closed, only level 0 is open. The line stops after its bar, giving " |" and a
    // width of 2.
    EXPECT_EQ(write_tree_indent(false), 2);   // down to the last open level
    tree_reset_state();
    tree_depth = 600;   // deep trees grow the table
    EXPECT_EQ(write_tree_indent(true), 600);
    tree_depth = 0;
    rewind(list_stream);
    char buffer[4096] = {};
    // One byte is left free for the final zero. The three lines take 9 + 3 + 601 = 613 bytes, so
    // the buffer holds them all.
    size_t n = fread(buffer, 1, sizeof buffer - 1, list_stream);
    std::string text(buffer, n);
    EXPECT_EQ(text.substr(0, 12), "\n |      \n |");
    fclose(list_stream);
    list_stream = saved;
    tree_free_state();

    // These addresses point to nothing. They serve only as distinct values, so the list helpers
    // must compare them and not read through them.
    TypeEntry *v1 = reinterpret_cast<TypeEntry *>(0x10);
    TypeEntry *v2 = reinterpret_cast<TypeEntry *>(0x20);
    TypeEntry *v3 = reinterpret_cast<TypeEntry *>(0x30);
    DListNode *head = nullptr, *tail = nullptr;
    dlist_append(v1, &head, &tail);
    dlist_append(v2, &head, &tail);
    EXPECT_EQ(head->value, v1);
    EXPECT_EQ(tail->value, v2);
    EXPECT_EQ(tail->previous, head);
    // Starting at the tail, the call with false finds v1 by way of the previous links; the call
    // with true does not reach it.
    EXPECT_FALSE(dlist_lacks(v1, tail, false));
    EXPECT_TRUE(dlist_lacks(v1, tail, true));
    EXPECT_TRUE(dlist_lacks(v3, head, true));
    EXPECT_TRUE(dlist_lacks(v1, nullptr, true));
    // The nodes after the head are freed, but the head itself stays with the caller, who frees it
    // below. tail must not be used from here on.
    dlist_free(head);
    EXPECT_EQ(head->next, nullptr);
    dlist_free(nullptr);
    free(head);
    // The frame characters are global, so they are set back for the tests that follow.
    frames_set_default();
}
