// Report driver, hierarchy writers and list reports over models built
// directly through the model's functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "stree/report_test_util.h"

#include "core/messages.h"
#include "core/tree.h"
#include "core/bridge.h"
#include "stree/hierarchy.h"
#include "stree/lists.h"

namespace {

// struct point { int x; int y; };                                  a.c:1
// struct rect { struct point tl; struct point br; char *name; };   a.c:5
// typedef struct rect RECT;                                         a.c:10
// enum color { RED, GREEN };                                        b.c:1
// struct node { struct node *next; RECT r; enum color c; };        b.c:4
struct SmallC {
    ModelBuilder m;
    TypeEntry *point, *rect, *rect_alias, *color, *node;
    SmallC()
    {
        m.in_file("/src/a.c");
        point = m.define("struct point", 1);
        m.member(point, "int", "x", 2);
        m.member(point, "int", "y", 3);
        rect = m.define("struct rect", 5);
        m.member(rect, "struct point", "tl", 6);
        m.member(rect, "struct point", "br", 7);
        m.member(rect, "char *", "name", 8);
        rect_alias = m.alias("RECT", rect, 10);
        m.in_file("/src/b.c");
        color = m.define("enum color", 1);
        // Enum constants are stored as members whose type text is "[enum]". That text gets no root
        // and no number of its own in the hierarchy.
        m.member(color, "[enum]", "RED", 1);
        m.member(color, "[enum]", "GREEN", 1);
        node = m.define("struct node", 4);
        // A pointer member is written with its text alone: the tree shows "struct node *" without
        // a number, a subtree or a recursion note, unlike a member that holds its own type by
        // value.
        m.member(node, "struct node *", "next", 5);
        m.member(node, "RECT", "r", 6);
        m.member(node, "enum color", "c", 7);
        m.finish_files();
    }
};

// Runs f and returns the console text it produced. The bridge holds a pointer to the local string,
// so it has to be reset before the function returns. Calls must not nest: the inner one would
// leave capture null for the rest of the outer one.
std::string messages_of(const std::function<void()> &f)
{
    std::string captured;
    console_bridge::capture = &captured;
    f();
    console_bridge::capture = nullptr;
    return captured;
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// ---- hierarchy ----

TEST(Hierarchy, CalltreeOfSmallModelInAsciiFrames)
{
    // Declared before the model, so it is destroyed after it.
    ScratchDir dir;
    SmallC model;
    apply_options({"-F"});
    std::string list = run_reports_to_list();
    // Roots follow the full spelling without regard to case: enum, int, RECT, struct. A number is
    // given at the first expansion, so struct point gets 4 inside RECT (3), before struct node
    // gets 5. The later roots struct point and struct rect only refer back, the latter to 3
    // because it shares its definition with RECT. Dashes pad the member names so that the types
    // line up: "name" takes two dashes, "tl" takes four.
    EXPECT_EQ(hierarchy_section(list),
              "enum color  (1) <E> <b.c, 1>\n"
              " + RED ---- [enum]\n"
              " + GREEN -- [enum]\n"
              "\n"
              "int  (2) <B> <a.c, 0>\n"
              "\n"
              "RECT  (3) <S> <a.c, 10> <a.c, 5>\n"
              " + tl ---- struct point  (4) <S> <a.c, 1>\n"
              " |          + x -- int\n"
              " |          + y -- int\n"
              " |\n"
              " + br ---- struct point  ...relations shown at (4)\n"
              " + name -- char *\n"
              "\n"
              "struct node  (5) <S> <b.c, 4>\n"
              " + next -- struct node *\n"
              " + r ----- RECT  ...relations shown at (3)\n"
              " + c ----- enum color  ...relations shown at (1)\n"
              "\n"
              "struct point  ...relations shown at (4)\n"
              "\n"
              "struct rect  ...relations shown at (3)\n"
              "\n"
              "\n");
    // The numbers must start at 1, occur once each, and be expanded somewhere when a reference
    // names them; the XrefChecker test below shows a failure for each rule.
    EXPECT_TRUE(check_xref_numbers(hierarchy_section(list)).empty());
    EXPECT_TRUE(check_reference_targets(hierarchy_section(list)).empty());
    EXPECT_TRUE(contains(list, "[related options: -m -a -f -i -V -l -S -Q -D -d -F]\n\n"));
}

// The default line set has different glyphs for a middle and a last member, while under "-F" both
// become a plus sign. The difference can therefore be tested only without that option.
TEST(Hierarchy, SemigraphicGlyphsByDefault)
{
    ScratchDir dir;
    SmallC model;
    std::string list = run_reports_to_list();
    EXPECT_TRUE(contains(list, " \u251c tl \u2500\u2500\u2500\u2500 struct point  (4) <S> <a.c, 1>\n"
                               " \u2502          \u251c x \u2500\u2500 int\n"
                               " \u2502          \u2514 y \u2500\u2500 int\n"
                               " \u2502\n"));
    // The longest member name of struct node is "next" with four letters, so the one-letter "c"
    // gets 4 + 2 - 1 = 5 dashes, and as the last member it gets the corner glyph.
    EXPECT_TRUE(contains(list, " \u2514 c \u2500\u2500\u2500\u2500\u2500 enum color"));
    EXPECT_TRUE(contains(list, "\u2551                      DATA STRUCTURE CALLTREE HIERARCHY"));
}

TEST(Hierarchy, RecursionAndPlacesInAllOutputs)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/list.c");
    TypeEntry *item = m.define("struct item", 3);
    // The member holds its own type by value, so the writer meets struct item again while it is
    // still expanding it.
    m.member(item, "struct item", "self", 4);
    m.member(item, "long", "value", 5);
    m.finish_files();
    apply_options({"-F"});
    AllOutputs out = run_reports_to_all();
    // In name order long takes number 1 and struct item number 2. The reference reads "recursive
    // declaration" instead of "relations shown" because the block it points to is still open at
    // that moment.
    EXPECT_TRUE(contains(out.list, "struct item  (2) <S> <list.c, 3>\n"
                                   " + self --- struct item  ...recursive declaration of (2)\n"
                                   " + value -- long\n")) << out.list;
    EXPECT_TRUE(contains(out.calltree, "<A NAME=\"n2\"><B>struct item</B></A>"));
    EXPECT_TRUE(contains(out.calltree, " + self --- <A HREF=\"#n2\">struct item</A><I>  ...recursive declaration of (2)</I>"));
    // The link text and the script argument are both 3 here: a line this near the top of the file
    // is passed on unchanged.
    EXPECT_TRUE(contains(out.calltree, "<A HREF=\"file:///src/list.c\" TARGET=\"_blank\" "
                                       "onClick=\"return vsrc('file:///src/list.c',3)\">3</A>"));
    // In RTF help sources a jump is double-underlined text followed by its target as hidden text.
    // The hidden target here is the plain cross-reference number 2.
    EXPECT_TRUE(contains(out.rtf, "{\\uldb struct item}{\\v 2}{  ...recursive declaration}{ of (2)}"));
    // Comparing with an empty vector instead of asking for empty() makes a failure print the
    // problems that were found.
    EXPECT_EQ(std::vector<std::string>{}, check_html_anchors(out.calltree, 'n'));
    EXPECT_EQ(std::vector<std::string>{}, check_html_anchors(out.xref, 'x'));
    // The cross reference marks the member of its own type; a jump to the
    // type lands on the first line of its block, the caller line.
    EXPECT_TRUE(contains(out.xref, "&lt;1, recursion&gt;"));
    EXPECT_TRUE(contains(out.xref, "\n<A NAME=\"x2\"></A>      <A HREF=\"zeb.htm#n2\">struct item</A>  "
                                   "(<A HREF=\"#x2\">2</A>) &lt;1, recursion&gt;\n<A HREF=\"zeb.htm#n2\">"))
        << out.xref;
}

TEST(Hierarchy, HtmlSourceLinkStepsBackThreeLines)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    TypeEntry *a = m.define("struct a", 2);
    m.member(a, "int", "i", 2);
    TypeEntry *b = m.define("struct b", 10);
    m.member(b, "int", "i", 11);
    m.finish_files();
    AllOutputs out = run_reports_to_all();
    EXPECT_TRUE(contains(out.calltree, "vsrc('file:///src/x.c',2)\">2</A>"));
    EXPECT_TRUE(contains(out.calltree, "vsrc('file:///src/x.c',7)\">10</A>"));
}

TEST(Hierarchy, SharedFileNamesShowTheirDirectory)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/one/t.h");
    m.member(m.define("struct a", 1), "int", "i", 2);
    m.in_file("/two/t.h");
    m.member(m.define("struct b", 1), "int", "i", 2);
    m.in_file("/two/u.h");
    m.member(m.define("struct c", 1), "int", "i", 2);
    m.finish_files();
    std::string list = run_reports_to_list();
    EXPECT_TRUE(contains(list, "struct a  (2) <S> </one/t.h, 1>"));
    EXPECT_TRUE(contains(list, "struct b  (3) <S> </two/t.h, 1>"));
    EXPECT_TRUE(contains(list, "struct c  (4) <S> <u.h, 1>"));
}

// The tree runs from a type to its users: int is used by struct point, that by struct rect, and
// that by struct node. Users are gathered on the shared definition, so struct node counts as a
// user of struct rect although its member is spelled RECT.
TEST(Hierarchy, CalledByTreeWithReverseOption)
{
    ScratchDir dir;
    SmallC model;
    apply_options({"-F", "-R"});
    std::string list = run_reports_to_list();
    EXPECT_TRUE(contains(list, "DATA STRUCTURE CALLED-BY HIERARCHY (option -R)"));
    std::string tree = hierarchy_section(list);
    // Under "-R" a basic type shows the types that use it; an expanded user
    // without users of its own is named only; an alias root refers to the
    // number with its own place.
    EXPECT_EQ(tree, "enum color  (1) <E> <b.c, 1>\n"
                    " + struct node  (2) <S> <b.c, 4>\n"
                    "\n"
                    "int  (3) <B> <a.c, 0>\n"
                    " + struct point  (4) <S> <a.c, 1>\n"
                    "     + struct rect  (5) <S> <a.c, 5>\n"
                    "         + struct node\n"
                    "\n"
                    "RECT <a.c, 10>  ...relations shown at (5)\n"
                    "\n"
                    "struct node  ...relations shown at (2)\n"
                    "\n"
                    "struct point  ...relations shown at (4)\n"
                    "\n"
                    "struct rect  ...relations shown at (5)\n"
                    "\n"
                    "\n");
    EXPECT_TRUE(check_xref_numbers(tree).empty());
    EXPECT_TRUE(check_reference_targets(tree).empty());
}

// A type without members that is known only by name gets no root line by default. The next test
// builds the same model and adds "-a" to have the line written.
TEST(Hierarchy, LeafRootsNeedAllOrSearchOrAKind)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    TypeEntry *s = m.define("struct s", 1);
    m.member(s, "WORD", "w", 2);   // WORD stays unresolved
    m.finish_files();
    std::string plain = run_reports_to_list();
    EXPECT_FALSE(contains(plain, "\nWORD")) << plain;
}

TEST(Hierarchy, LeafRootOfUnresolvedKindWrittenWithAll)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    TypeEntry *s = m.define("struct s", 1);
    m.member(s, "WORD", "w", 2);
    m.finish_files();
    apply_options({"-a"});
    std::string list = run_reports_to_list();
    EXPECT_TRUE(contains(list, "\nWORD  (2) <x.c, 0>\n")) << list;
}

TEST(Hierarchy, DepthLimitStopsOnlyTypesWithoutBody)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    TypeEntry *inner = m.define("struct inner", 1);
    m.member(inner, "int", "i", 2);
    TypeEntry *outer = m.define("struct outer", 4);
    m.member(outer, "struct inner", "in", 5);
    m.finish_files();
    // Making struct outer the start type matters. In name order struct inner would be the first
    // struct root, and the member line would then carry a reference instead of a new number, which
    // would say nothing about the depth limit.
    apply_options({"-F", "-d1", "-mstruct outer"});
    std::string list = run_reports_to_list();
    // struct inner has a parsed body: it is expanded in spite of the limit.
    EXPECT_TRUE(contains(list, " + in -- struct inner  (")) << list;
}

// With "-NOREL" a repeated type is written out again under the number it already has, so the same
// number may stand in several places; struct point keeps 4 under both tl and br.
TEST(Hierarchy, NoRelExpandsEveryOccurrence)
{
    ScratchDir dir;
    SmallC model;
    apply_options({"-F", "-NOREL"});
    std::string list = run_reports_to_list();
    EXPECT_FALSE(contains(hierarchy_section(list), "relations shown at"));
    EXPECT_TRUE(contains(list, " + br ---- struct point  (4) <S> <a.c, 1>\n"));
}

TEST(Hierarchy, LegendBox)
{
    ScratchDir dir;
    ModelBuilder m;
    apply_options({"-F"});
    // The legend writer sends its text to the global list_stream. The test has to open that stream
    // itself, and sets it back to null after closing so that nothing later writes through a closed
    // file.
    list_stream = fopen("legend.lst", "w");
    write_list_legend();
    fclose(list_stream);
    list_stream = nullptr;
    std::string text = read_file("legend.lst");
    std::string border = "+" + std::string(78, '-') + "+";
    // A border is 78 dashes and two corners, 80 characters, and the line end makes 81.
    EXPECT_EQ(text.substr(0, 81), border + "\n");
    EXPECT_TRUE(contains(text, "\n|  EXAMPLE: struct _test  (9999) <BSUCIE> [<TEST.C, 90>] <TEST.C, 60>"));
    EXPECT_TRUE(contains(text, "\n|                             I=interface, E=enum"));
    // These 83 characters are the line end before the last border, the 80 of the border, its own
    // line end and one empty line.
    EXPECT_EQ(text.substr(text.size() - 83), "\n" + border + "\n\n");
    // Ten line ends mean nine box lines, the two borders and seven lines of text, followed by the
    // empty line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
}

// ---- nesting levels ----

TEST(NestingLevels, RunsOfOneTypeCountOnceAndCyclesEnd)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    TypeEntry *basic = m.define("struct basic", 1);
    m.member(basic, "int", "a", 2);
    m.member(basic, "int", "b", 3);
    TypeEntry *wrap = m.define("struct wrap", 5);
    m.member(wrap, "struct basic", "p", 6);
    m.member(wrap, "struct basic", "q", 7);
    // Both types of the cycle are defined before either gets its member, so each member names an
    // entry that already has its definition.
    TypeEntry *cyc_a = m.define("struct ca", 9);
    TypeEntry *cyc_b = m.define("struct cb", 12);
    m.member(cyc_a, "struct cb", "b", 10);
    m.member(cyc_b, "struct ca", "a", 13);
    m.finish_files();
    // The run is made for its effect on the model: the levels are stored in the definitions, and
    // the list text is not needed.
    run_reports_to_list();
    // A basic type counts as level 1. The two int members of struct basic lie on the same level,
    // so it gets 2, and struct wrap, which holds it twice in a row, gets 3.
    EXPECT_EQ(basic->definition->nesting_level, 2u);
    EXPECT_EQ(wrap->definition->nesting_level, 3u);
    // The cycle is cut where it closes: cb counts ca as level 2.
    EXPECT_EQ(cyc_b->definition->nesting_level, 3u);
    // One more than struct cb: 3 + 1 = 4. This is also the largest level in the model, which the
    // next check reads from the global.
    EXPECT_EQ(cyc_a->definition->nesting_level, 4u);
    EXPECT_EQ(max_nesting_level, 4u);
}

// ---- driver ----

TEST(Driver, EmptyModelWritesNothing)
{
    ScratchDir dir;
    ModelBuilder m;
    std::string list;
    // The list is assigned through the captured reference, so one run gives both the console
    // messages and the list text.
    std::string msgs = messages_of([&] { list = run_reports_to_list(); });
    EXPECT_EQ(msgs, "no items found\n");
    EXPECT_EQ(list, "");
    // The sorted array must not remain after a run, not even after one that stops early because
    // there is nothing to report.
    EXPECT_EQ(sorted_types, nullptr);
}

// The names are chosen so that the two orders differ: by bytes "Beta" would precede "alpha", as
// capital letters have lower codes, while the case-blind order puts alpha first.
TEST(Driver, SortedArrayIsFreedAndOrderIsCaseBlind)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    m.member(m.define("struct Beta", 1), "int", "i", 2);
    m.member(m.define("struct alpha", 3), "int", "i", 4);
    m.finish_files();
    apply_options({"-F"});
    std::string list = run_reports_to_list();
    // The array exists only during the run, so tests that look at entries afterwards go through
    // stree_find_type or the pointers they kept.
    EXPECT_EQ(sorted_types, nullptr);
    EXPECT_LT(list.find("\nint  ("), list.find("\nstruct alpha  ("));
    EXPECT_LT(list.find("\nstruct alpha  ("), list.find("\nstruct Beta  ("));
}

TEST(Driver, SearchTypesFirstInListOrderThenAsReferences)
{
    ScratchDir dir;
    SmallC model;
    apply_options({"-F", "-Sstruct node", "-Sstruct point"});
    std::string tree = hierarchy_section(run_reports_to_list());
    // A search with rfind from position 0 can match at the very start only, which makes it a
    // prefix test. It is used in the same way in the tests below.
    EXPECT_EQ(tree.rfind("struct node  (1) <S>", 0), 0u) << tree;
    // In list order, then in name order as references.
    EXPECT_TRUE(contains(tree, "\n\nstruct point  ...relations shown at (3)\n"
                               "\nstruct node  ...relations shown at (1)\n"
                               "\nstruct point  ...relations shown at (3)\n"));
    // The enum is written inside struct node, on an indented line. The leading line end in the
    // pattern limits the check to roots.
    EXPECT_FALSE(contains(tree, "\nenum color"));
    EXPECT_TRUE(check_xref_numbers(tree).empty());
}

TEST(Driver, SearchPlusWritesEveryType)
{
    ScratchDir dir;
    SmallC model;
    apply_options({"-F", "-S+"});
    std::string tree = hierarchy_section(run_reports_to_list());
    // The enum may be the very first root, which has no line end before it, so the start of the
    // text is tested as well.
    EXPECT_TRUE(contains(tree, "\nenum color  (") || tree.rfind("enum color  (", 0) == 0) << tree;
    EXPECT_TRUE(contains(tree, "\nstruct node  ("));
}

// The start type is written first and takes number 1. It is not removed from the sorted roots, so
// it appears a second time in its normal place, as a reference.
TEST(Driver, StartTypeComesFirst)
{
    ScratchDir dir;
    SmallC model;
    apply_options({"-F", "-mstruct node"});
    std::string tree = hierarchy_section(run_reports_to_list());
    EXPECT_EQ(tree.rfind("struct node  (1) <S> <b.c, 4>\n", 0), 0u) << tree;
    EXPECT_TRUE(contains(tree, "\nstruct node  ...relations shown at (1)\n"));
    EXPECT_TRUE(check_xref_numbers(tree).empty());
}

// With a plus sign instead of a name the start type is the one with the highest nesting level.
// Here int is 1, struct point 2, struct rect 3 and struct node 4, so struct node starts the tree.
TEST(Driver, StartTypePlusIsTheDeepestType)
{
    ScratchDir dir;
    SmallC model;
    apply_options({"-F", "-m+"});
    std::string tree = hierarchy_section(run_reports_to_list());
    EXPECT_EQ(tree.rfind("struct node  (1)", 0), 0u) << tree;
}

// Two enums without members have the same level, so the depth decides nothing. The name order then
// wins over the order of definition, in which enum b came first.
TEST(Driver, StartTypePlusWithFlatTypesStartsInNameOrder)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    m.define("enum b", 1);
    m.define("enum a", 2);
    m.finish_files();
    apply_options({"-F", "-m+"});
    std::string tree = hierarchy_section(run_reports_to_list());
    EXPECT_EQ(tree.rfind("enum a  (1)", 0), 0u) << tree;
}

// When the start type is the only type there is no second pass over the roots that would repeat it
// as a reference, unlike in StartTypeComesFirst.
TEST(Driver, SingleStartTypeWrittenOnce)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    m.define("enum only", 1);
    m.finish_files();
    apply_options({"-F", "-menum only"});
    std::string tree = hierarchy_section(run_reports_to_list());
    EXPECT_EQ(tree, "enum only  (1) <E> <x.c, 1>\n\n\n");
}

// The option "-N" suppresses the hierarchy and also the list reports asked for by "-c" and "-Z",
// but not the exports, which go to files of their own.
TEST(Driver, NoOutputSkipsHierarchyAndLists)
{
    ScratchDir dir;
    SmallC model;
    apply_options({"-N", "-c", "-Z", "-TAGS"});
    std::string list;
    std::string msgs = messages_of([&] { list = run_reports_to_list(); });
    EXPECT_EQ(list, "");
    EXPECT_FALSE(contains(msgs, "hierarchy"));
    // The exports still run.
    EXPECT_TRUE(contains(msgs, "writing TAGS file TAGS\n"));
}

// The roots are taken from the named file alone, by line: enum color at 1, then struct node at 4.
// Types of a.c appear just as members below them, which is why int has no root line.
TEST(Driver, DumpedFilesWriteTheirTypesInLineOrder)
{
    ScratchDir dir;
    SmallC model;
    apply_options({"-F", "-Qb.c"});
    AllOutputs out = run_reports_to_all();
    std::string tree = hierarchy_section(out.list);
    EXPECT_EQ(tree.rfind("enum color  (1)", 0), 0u) << tree;
    EXPECT_TRUE(contains(tree, "\nstruct node  (")) << tree;
    EXPECT_FALSE(contains(tree, "\nint  (")) << tree;
    // One page head on the calltree page.
    size_t first = out.calltree.find("<H2>Calltree</H2>");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(out.calltree.find("<H2>Calltree</H2>", first + 1), std::string::npos);
}

// The search name matches no type, so nothing is expanded. The HTML page and the RTF file still
// need their headings, because they are written whether or not a hierarchy follows.
TEST(Driver, PageFramesWithoutAnyHierarchy)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    m.member(m.define("struct s", 1), "int", "i", 2);
    m.finish_files();
    apply_options({"-Snothing"});
    AllOutputs out = run_reports_to_all();
    EXPECT_FALSE(contains(out.list, "HIERARCHY"));
    EXPECT_TRUE(contains(out.calltree, "<H2>Calltree</H2>"));
    EXPECT_TRUE(contains(out.rtf, "#{\\footnote RTFcalltree}"));
}

TEST(Driver, KindFixUp)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    // The three member types are entered without a stated kind. The run works it out from the
    // spelling: a basic type word, a struct tag, or neither. The name "pint" ends in "int", but
    // the word has to stand alone to count.
    TypeEntry *s = m.define("struct s", 1);
    m.member(s, "unsigned long", "n", 2);
    m.member(s, "struct used", "u", 3);
    m.member(s, "pint", "p", 4);
    m.finish_files();
    run_reports_to_list();
    // The mask keeps the low byte, which is the part compared with the TYPE_ constants; higher
    // bits of the field do not disturb the test.
    EXPECT_EQ(stree_find_type("unsigned long")->definition->kind & 0xFF, TYPE_BASIC);
    EXPECT_EQ(stree_find_type("struct used")->definition->kind & 0xFF, TYPE_STRUCT);
    EXPECT_EQ(stree_find_type("pint")->definition->kind & 0xFF, TYPE_UNRESOLVED);
    // The kind is kept in the status as well. The mask 0xFB drops the bit with the value 4 and
    // everything above the low byte before the comparison.
    EXPECT_EQ(stree_find_type("unsigned long")->status & 0xFB, TYPE_BASIC);
}

TEST(Driver, CplusplusSpellingsShareTheTaggedEntry)
{
    ScratchDir dir;
    ModelBuilder m;
    // C++ mode is set before the model is built, since the plain name "Foo" is entered as a second
    // spelling of "class Foo" while the types are being added.
    apply_options({"-C++"});
    m.in_file("/src/x.cpp");
    TypeEntry *foo = m.define("class Foo", 1, TYPE_CLASS);
    m.member(foo, "int", "i", 2);
    TypeEntry *plain = stree_add_plain_name_alias("class Foo", foo, TYPE_CLASS);
    ASSERT_NE(plain, nullptr);
    TypeEntry *bar = m.define("class Bar", 5, TYPE_CLASS);
    m.member(bar, "int", "j", 6);
    // The base is given by its plain name, as C++ source would write it. It must end up at the
    // entry of "class Foo", not at the plain spelling, which the last check of this test verifies.
    stree_add_base_class(bar, "Foo", "public");
    m.finish_files();
    apply_options({"-F"});
    std::string list = run_reports_to_list();
    TypeEntry *plain_foo = stree_find_type("Foo");
    ASSERT_NE(plain_foo, nullptr);
    EXPECT_TRUE(plain_foo->status & STATUS_LINKED);
    // The plain spelling stays findable in the model but must not become a root beside "class
    // Foo"; two blanks follow the name in a root line.
    EXPECT_FALSE(contains(hierarchy_section(list), "\nFoo  ")) << list;
    ASSERT_NE(bar->definition->bases, nullptr);
    EXPECT_EQ(bar->definition->bases->base, foo);
}

// A basic type word is matched as a whole word, and "bool" counts as one just in C++ mode. A
// method name ends in empty parentheses, with const or =0 allowed after them; a pointer to
// function and a name with parameters inside the parentheses are refused.
TEST(Driver, NameTests)
{
    ScratchDir dir;
    ModelBuilder m;
    EXPECT_TRUE(stree_has_basic_type_word("unsigned long"));
    EXPECT_TRUE(stree_has_basic_type_word("const char *"));
    EXPECT_FALSE(stree_has_basic_type_word("pint"));
    EXPECT_FALSE(stree_has_basic_type_word("bool"));
    apply_options({"-C++"});
    EXPECT_TRUE(stree_has_basic_type_word("bool"));
    EXPECT_TRUE(stree_is_method_name("Draw()"));
    EXPECT_TRUE(stree_is_method_name("Size() const"));
    EXPECT_TRUE(stree_is_method_name("Paint()=0"));
    EXPECT_FALSE(stree_is_method_name("(*fn)()"));
    EXPECT_FALSE(stree_is_method_name("Draw(int)"));
}

TEST(Driver, NamesLongerThanTheWorkingBufferAreKept)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    // The stripped name leaves out the tag "struct ", so exactly the 1000 letters must remain,
    // while the list shows the name with its tag.
    std::string name = "struct " + std::string(1000, 'n');
    m.member(m.define(name.c_str(), 1), "const int", "i", 2);
    m.finish_files();
    std::string list = run_reports_to_list();
    TypeEntry *e = stree_find_type(name.c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(strlen(e->plain_name_stripped), 1000u);
    EXPECT_TRUE(contains(list, name + "  (1)"));
}

// ---- list reports ----

TEST(Lists, SummaryAndMultipleDefinitions)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    TypeEntry *a = m.define("struct a", 1);
    m.member(a, "int", "i", 2);
    TypeEntry *b = m.define("struct b", 4);
    m.member(b, "struct a", "i", 5);
    // The duplicates are entered by hand: the flag, the count of 2, and one further place 100
    // lines below the first. The entry's own place is not in the added record, so each type has
    // two places in all.
    for (TypeEntry *e : {a, b}) {
        e->status |= STATUS_MULTIPLE;
        e->mcnt = 2;
        auto *p = static_cast<DefinitionPlace *>(mem_calloc(sizeof(DefinitionPlace)));
        p->file = e->file;
        p->line = e->line + 100;
        e->places = p;
    }
    m.finish_files();
    apply_options({"-F"});
    std::string list = run_reports_to_list();
    // Two types with two places each give the 4. The total of 3 below counts int, struct a and
    // struct b.
    EXPECT_TRUE(contains(list, "|              NUMBER OF MULTIPLE DEFINED DATA TYPES :    2 (at 4 places)"))
        << list;
    EXPECT_TRUE(contains(list, "|              TOTAL NUMBER OF DATA TYPES REFERENCED :    3    "));
    EXPECT_TRUE(contains(list, "MULTIPLE DEFINED DATA TYPES  "));
    EXPECT_TRUE(contains(list, "struct a  (2) <S> <2 * defined>\n    <x.c, 1>\n    <x.c, 101>\n\n"));
    // By the level rule int is 1, struct a 2 and struct b 3. The summary prints one less, the
    // number of steps below the outermost type.
    EXPECT_TRUE(contains(list, "MAXIMUM STRUCTURE NESTING LEVEL       :    2"));
}

// The model holds one unresolved name, which is neither numbered in the hierarchy nor defined, so
// the summary would have nothing to count.
TEST(Lists, SummaryWithoutNumbersOrDefinitionsIsLeftOut)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    stree_intern_type("WORD", TYPE_UNRESOLVED);
    m.finish_files();
    apply_options({"-F"});
    std::string list = run_reports_to_list();
    EXPECT_FALSE(contains(list, "TOTAL NUMBER")) << list;
}

// Both spellings share one definition, so their uses are added up: one member spelled "s" and one
// spelled "struct s" give 2 uses. The spelling that sorts first, "s", carries the block and the
// other is named in the alias line.
TEST(Lists, CallStatisticsListEachDefinitionOnceWithAliases)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    TypeEntry *s = m.define("struct s", 1);
    m.member(s, "int", "i", 2);
    m.alias("s", s, 3);
    TypeEntry *u = m.define("struct user", 5);
    m.member(u, "s", "a", 6);
    m.member(u, "struct s", "b", 7);
    m.finish_files();
    apply_options({"-F", "-c"});
    std::string list = run_reports_to_list();
    EXPECT_TRUE(contains(list, "DATA TYPE CALL STATISTICS (option -c[s])"));
    EXPECT_TRUE(contains(list, "\ns  (2) <S> <2 uses>\n  alias: struct s\n\n")) << list;
    EXPECT_FALSE(contains(list, "\nstruct s  (2) <S> <"));
}

// The numbers come from the called-by tree, where struct node is 2 and int is 3. The count is by
// member and not by using type: int has 2 because struct point holds it as x and as y.
TEST(Lists, CallerStatisticsWithReverse)
{
    ScratchDir dir;
    SmallC model;
    apply_options({"-F", "-cs", "-R"});
    std::string list = run_reports_to_list();
    EXPECT_TRUE(contains(list, "DATA TYPE CALLER STATISTICS (option -c[s])"));
    EXPECT_TRUE(contains(list, "\nstruct node  (2) <S> <0 user>\n")) << list;
    // Sorted by the count: struct node (0) comes before int (2).
    EXPECT_LT(list.find("\nstruct node  (2) <S> <0 user>"), list.find("\nint  (3) <B> <2 user>"));
}

// Members of one type are joined even when others stand between them, in the order of first
// appearance: int, int, char, int becomes int with 3 and then char with 1. The header still counts
// all 4 members as calls.
TEST(Lists, CrossReferenceGroupsMembersOfOneType)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    TypeEntry *s = m.define("struct s", 1);
    m.member(s, "int", "a", 2);
    m.member(s, "int", "b", 3);
    m.member(s, "char", "c", 4);
    m.member(s, "int", "d", 5);
    TypeEntry *e = m.define("enum e", 7);
    (void)e;
    TypeEntry *empty = m.define("struct empty", 9);
    (void)empty;
    m.finish_files();
    apply_options({"-F", "-Z"});
    std::string list = run_reports_to_list();
    // In a block the callers stand above the line of the type and its members below it, so the "no
    // callers" line belongs to the struct that follows it.
    EXPECT_TRUE(contains(list, "      <no callers>\n"
                               "struct s  (5) <S> </src/x.c, 1> <0 calls to, 4 calls from>\n"
                               "      int  (3) <3>\n"
                               "      char  (1) <1>\n\n"))
        << list;
    // An enum without members gets a dash, a struct without members a text. Both are defined empty
    // here to show the two forms.
    EXPECT_TRUE(contains(list, "enum e  (2) <E> </src/x.c, 7> <0 calls to, 0 calls from>\n      <->\n\n"));
    EXPECT_TRUE(contains(list, "struct empty  (4) <S> </src/x.c, 9> <0 calls to, 0 calls from>\n      <no members>\n"));
}

TEST(Lists, CrossReferenceAliasRefersToTheFullBlock)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    TypeEntry *s = m.define("struct s", 1);
    m.member(s, "int", "i", 2);
    m.alias("s", s, 3);
    m.finish_files();
    apply_options({"-F", "-Z"});
    std::string list = run_reports_to_list();
    size_t full = list.find("\ns  (2) <S> </src/x.c, 1>");
    // The same reference line also occurs in the hierarchy, so the search starts at the heading of
    // the caller-member list.
    size_t ref = list.find("\nstruct s  ...relations shown at (2)\n", list.find("CALLER-MEMBER LIST"));
    ASSERT_NE(full, std::string::npos) << list;
    ASSERT_NE(ref, std::string::npos) << list;
    EXPECT_LT(full, ref);
}

// The page has a section for each initial letter and one for other names. The name "_under" sorts
// first and takes number 1, yet its section is placed last, so position on the page and number
// disagree on purpose.
TEST(Lists, HtmlCrossReferenceOthersSectionLast)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    m.member(m.define("_under", 1, TYPE_STRUCT), "int", "i", 2);
    m.member(m.define("zeta", 3, TYPE_STRUCT), "int", "i", 4);
    m.finish_files();
    AllOutputs out = run_reports_to_all();
    size_t z = out.xref.find("<A NAME=\"Z\">");
    size_t others = out.xref.find("<A NAME=\"others\">");
    size_t under = out.xref.find(">_under</A>  (1)");
    size_t zeta = out.xref.find(">zeta</A>  (3)");
    ASSERT_NE(under, std::string::npos);
    EXPECT_LT(z, zeta);
    EXPECT_LT(zeta, others);
    EXPECT_LT(others, under);
    EXPECT_TRUE(check_html_anchors(out.xref, 'x').empty());
}

TEST(Lists, CallReferenceListWrapsLongLines)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    TypeEntry *p = m.define("struct p", 1);
    m.member(p, "int", "i", 2);
    TypeEntry *user = m.define("struct user", 10);
    for (unsigned i = 0; i < 30; ++i)
        m.member(user, "struct p", ("m" + std::to_string(i)).c_str(), 1000 + i);
    m.finish_files();
    apply_options({"-F", "-z"});
    std::string list = run_reports_to_list();
    EXPECT_TRUE(contains(list, "DATA TYPE CALL REFERENCE LIST (option -z)"));
    // The type is named in the hierarchy too, so the search begins at the heading of this list.
    size_t start = list.find("struct p  (", list.find("CALL REFERENCE LIST"));
    ASSERT_NE(start, std::string::npos) << list;
    std::string block = list.substr(start, list.find("\n\n", start) - start);
    std::istringstream in(block);
    std::string line;
    std::getline(in, line);
    EXPECT_TRUE(line.rfind("struct p  (", 0) == 0);
    std::getline(in, line);
    EXPECT_EQ(line.rfind("      [1]: 1000 1001", 0), 0u) << block;
    EXPECT_LE(line.size(), 82u);
    std::getline(in, line);
    // A continued line is indented by eleven blanks, the width of the file index with its colon
    // and blank, so that the numbers stand under those of the first line.
    EXPECT_EQ(line.rfind("           10", 0), 0u) << block;
    EXPECT_TRUE(contains(list, "FILE INDEX LIST\n   1 /src/x.c\n\n"));
}

// The file index does not depend on the reference list. No type is used by another here, so the
// list and its heading are missing, while the file is still numbered and written.
TEST(Lists, CallReferenceFileIndexAlwaysWritten)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    stree_intern_type("WORD", TYPE_UNRESOLVED);
    m.finish_files();
    apply_options({"-F", "-z"});
    std::string list = run_reports_to_list();
    EXPECT_FALSE(contains(list, "CALL REFERENCE LIST"));
    EXPECT_TRUE(contains(list, "FILE INDEX LIST\n   1 /src/x.c\n\n")) << list;
}

// The plain C++ spelling 'Alpha' sorts before 'class Beta', but only the
// tagged entries place their definitions: Beta's use of int comes first.
TEST(Lists, CallReferencePlacesFollowTheTaggedSpellings)
{
    ScratchDir dir;
    ModelBuilder m;
    // The C++ option comes before the types, as the plain spelling is added while the model is
    // built.
    apply_options({"-C++"});
    m.in_file("/src/x.cpp");
    TypeEntry *alpha = m.define("struct Alpha", 1, TYPE_STRUCT);
    m.member(alpha, "int", "a", 2);
    ASSERT_NE(stree_add_plain_name_alias("struct Alpha", alpha, TYPE_STRUCT), nullptr);
    TypeEntry *beta = m.define("class Beta", 5, TYPE_CLASS);
    m.member(beta, "int", "b", 6);
    m.finish_files();
    apply_options({"-F", "-z"});
    std::string list = run_reports_to_list();
    EXPECT_TRUE(contains(list, "\n      [1]: 6 2\n")) << list;
}

// One member is followed at each level, the one that leads deepest. From struct node that is r,
// then the first struct point, then int; the members next, c and name do not appear. The numbers
// in front are those of the hierarchy, and NL counts from 0 at the top.
TEST(Lists, NestingListShowsTheDeepestChain)
{
    ScratchDir dir;
    SmallC model;
    apply_options({"-F", "-n"});
    std::string list = run_reports_to_list();
    EXPECT_TRUE(contains(list, "DATA STRUCTURE NESTING (option -n[a], NL...nestinglevel)"));
    EXPECT_TRUE(contains(list, "struct node  (5) <S> (NL 0)\n"
                               " + RECT  (3) <S> (NL 1)\n"
                               "    + struct point  (4) <S> (NL 2)\n"
                               "       + int  (2) <B> (NL 3)\n\n"))
        << list;
}

TEST(Lists, NestingListAllAddsEveryTypeWithMembers)
{
    ScratchDir dir;
    SmallC model;
    apply_options({"-F", "-na"});
    std::string list = run_reports_to_list();
    size_t start = list.find("struct node  (5) <S> (NL 0)");
    ASSERT_NE(start, std::string::npos) << list;
    // The text "[enum]" is no entry of the model, so it is shown with number 0.
    EXPECT_TRUE(contains(list, "\nenum color  (1) <E> (NL 0)\n + [enum]  (0) (NL 1)\n")) << list;
    // struct point and RECT were shown inside the first tree.
    EXPECT_FALSE(contains(list.substr(start + 10), "\nstruct point  (4) <S> (NL 0)"));
}

// An enum without members has nothing to nest, and in that case the heading is left out too.
TEST(Lists, NestingListEmptyWithoutMembers)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    m.define("enum e", 1);
    m.finish_files();
    apply_options({"-F", "-n"});
    std::string list = run_reports_to_list();
    EXPECT_FALSE(contains(list, "NESTING"));
}

// The member that closes the cycle counts as level 2 and the int beside it as level 1, so the
// deepest chain of struct b goes through struct a and ends in the recursion note.
TEST(Lists, NestingListRecursion)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    TypeEntry *a = m.define("struct a", 1);
    TypeEntry *b = m.define("struct b", 5);
    m.member(a, "struct b", "b", 2);
    m.member(b, "struct a", "a", 6);
    m.member(b, "int", "i", 7);
    m.finish_files();
    apply_options({"-F", "-n"});
    std::string list = run_reports_to_list();
    EXPECT_TRUE(contains(list, "  ...recursive declaration of (")) << list;
}

// The files that use a file stand above its line, the files it uses below. In b.c the members are
// of types from a.c, and nothing goes the other way, so each file has one real link and one
// placeholder.
TEST(Lists, FileCrossLinks)
{
    ScratchDir dir;
    SmallC model;
    apply_options({"-F", "-y"});
    std::string list = run_reports_to_list();
    EXPECT_TRUE(contains(list, "SOURCE FILE CROSS LINK LIST (option -y)"));
    EXPECT_TRUE(contains(list, "      /src/b.c\n/src/a.c\n      <no files with referenced data types>\n\n"))
        << list;
    EXPECT_TRUE(contains(list, "      <no files with referencing data types>\n/src/b.c\n      /src/a.c\n\n"));
}

TEST(Lists, FileTypeTables)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    TypeEntry *s = m.define("struct s", 3);
    m.member(s, "int", "i", 4);
    m.define("enum e", 1);
    stree_intern_type("struct used", TYPE_STRUCT);
    m.finish_files();
    // The search for a name that does not exist keeps the hierarchy from being written, so the
    // types have the number 0 in this table.
    apply_options({"-F", "-Cs", "-Snothing"});
    std::string list = run_reports_to_list();
    // The rows are in line order although the struct was defined first. The averages are taken
    // over the two defined types: (0 + 1) / 2 = 0.50 elements. The type "struct used" has no
    // definition and is neither listed nor counted.
    EXPECT_TRUE(contains(list, "\nLINE   DATA TYPE   [ELEMENTS,SUBELEMENTS]\n"
                               "1    : enum e  (0) <E> [0,0]\n"
                               "3    : struct s  (0) <S> [1,0]\n"
                               "[2 DATA TYPES, AVERAGE VALUES: 0.50, 0.00]\n\n"))
        << list;
    EXPECT_FALSE(contains(list, "struct used  ("));
    EXPECT_TRUE(contains(list, "|  AVERAGE # OF ELEMENTS/TYPE      : 0.50  [0 ... 1]"));
}

TEST(Lists, TagsFile)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/Src/Main.c");
    m.define("enum color", 12);
    // This entry is only declared: it gets its line and file by hand and has no members. That is
    // enough for the TAGS file, whereas "struct nobody" has no line and is left out.
    TypeEntry *decl = stree_intern_type("class Decl", TYPE_CLASS);
    decl->line = 20;
    decl->definition->file = decl->file;
    stree_intern_type("struct nobody", TYPE_STRUCT);
    m.finish_files();
    apply_options({"-N", "-TAGSmytags"});
    std::string msgs = messages_of([] { run_reports_to_list(); });
    EXPECT_TRUE(contains(msgs, "writing TAGS file mytags\n"));
    // Names are written without their tag, with tabs between the fields, and in byte order: the
    // capital D precedes the small c. This differs from the case-blind order of the lists.
    EXPECT_EQ(read_file("mytags"), "Decl\t/Src/Main.c\t20\ncolor\t/Src/Main.c\t12\n");
}

// A TAGS file that cannot be opened is reported on the console and the run still returns to its
// caller.
TEST(Lists, TagsFileThatCannotBeOpened)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    m.define("enum e", 1);
    m.finish_files();
    apply_options({"-N", "-TAGSno/such/dir/TAGS"});
    std::string msgs = messages_of([] { run_reports_to_list(); });
    EXPECT_TRUE(contains(msgs, "error opening no/such/dir/TAGS: ")) << msgs;
}

// ---- growth ----

// Every type has members of the two types before it: the calltree of the
// last type has 2^n paths, but with cross-reference numbers each type is
// expanded once.
TEST(Growth, DenseTypeGraphIsWrittenLinearly)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    const unsigned n = 120;
    std::vector<TypeEntry *> types;
    for (unsigned i = 0; i < n; ++i) {
        // Starting at 1000 gives all names the same length, so the name order equals the order of
        // definition; with plain 0 to 119, "t10" would come before "t2".
        std::string name = "struct t" + std::to_string(1000 + i);
        TypeEntry *t = m.define(name.c_str(), i + 1);
        m.member(t, "int", "v", i + 1);
        if (i >= 1)
            m.member(t, ("struct t" + std::to_string(1000 + i - 1)).c_str(), "a", i + 1);
        if (i >= 2)
            m.member(t, ("struct t" + std::to_string(1000 + i - 2)).c_str(), "b", i + 1);
        types.push_back(t);
    }
    m.finish_files();
    apply_options({"-F", "-Z", "-n"});
    std::string list = run_reports_to_list();
    EXPECT_LT(list.size(), 2000000u);
    std::string tree = hierarchy_section(list);
    EXPECT_TRUE(check_xref_numbers(tree).empty());
    auto wrong = check_reference_targets(tree);
    EXPECT_TRUE(wrong.empty()) << wrong.front();
    // A lower bound, so that a tree cut short does not pass. With a header, up to three members
    // and an empty line for each of the 120 types, about 600 lines are expected.
    EXPECT_GT(std::count(tree.begin(), tree.end(), '\n'), 200);
    // After the run the counter holds the last number given: 120 structs and int make 121.
    EXPECT_EQ(xref_counter, n + 1);
}

// The same graph seen from the used side: struct t1000 is used by t1001 and t1002, t1001 by t1002
// and t1003, and int by all of them. The number of user paths doubles in the same way, so
// references are needed here as well.
TEST(Growth, DenseUserGraphWithReverseIsWrittenLinearly)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    const unsigned n = 120;
    for (unsigned i = 0; i < n; ++i) {
        std::string name = "struct t" + std::to_string(1000 + i);
        TypeEntry *t = m.define(name.c_str(), i + 1);
        m.member(t, "int", "v", i + 1);
        if (i >= 1)
            m.member(t, ("struct t" + std::to_string(1000 + i - 1)).c_str(), "a", i + 1);
        if (i >= 2)
            m.member(t, ("struct t" + std::to_string(1000 + i - 2)).c_str(), "b", i + 1);
    }
    m.finish_files();
    apply_options({"-F", "-R"});
    std::string list = run_reports_to_list();
    EXPECT_LT(list.size(), 2000000u);
    EXPECT_TRUE(check_xref_numbers(hierarchy_section(list)).empty());
    auto wrong = check_reference_targets(hierarchy_section(list));
    EXPECT_TRUE(wrong.empty()) << wrong.front();
}

}   // namespace

namespace {
// The checker itself finds wrong numbers.
TEST(XrefChecker, FindsBrokenNumbering)
{
    // The valid case comes first: number 2 is given inside the first tree and referred to by a
    // later root. The cases after it break one rule each: a reference to a number without
    // expansion, a number given twice, numbering that does not begin at 1, and a link without its
    // anchor.
    EXPECT_TRUE(check_xref_numbers("a  (1) <S> <x.c, 1>\n + b -- c  (2) <S> <x.c, 3>\n\nd  ...relations shown at (2)\n")
                    .empty());
    EXPECT_EQ(check_xref_numbers("a  ...relations shown at (1)\n").size(), 1u);
    EXPECT_EQ(check_xref_numbers("a  (1) <S>\n\nb  (1) <S>\n").size(), 1u);
    EXPECT_EQ(check_xref_numbers("a  (2) <S>\n").size(), 1u);
    EXPECT_EQ(check_html_anchors("<A HREF=\"#n3\">x</A>", 'n').size(), 1u);
}
}   // namespace

namespace {
// Calls the alias writer directly on a hand-made array. Starting from S1 it lists the later
// entries with the same definition, struct s and S2, and passes over int. Further names are
// aligned under the first one without repeating the word "alias".
TEST(Lists, AliasLinesOfLaterSpellingsOnly)
{
    ScratchDir dir;
    ModelBuilder m;
    m.in_file("/src/x.c");
    TypeEntry *s = m.define("struct s", 1);
    m.member(s, "int", "i", 2);
    m.alias("S1", s, 3);
    m.alias("S2", s, 4);
    m.finish_files();
    TypeEntry *array[] = {stree_find_type("S1"), stree_find_type("int"), s, stree_find_type("S2")};
    // The driver normally sets the count together with its sorted array; here it is set by hand to
    // the four entries above.
    type_entry_count = 4;
    // The marks on the definitions decide whether aliases are written, so the test starts with all
    // of them cleared.
    stree_clear_marks();
    list_stream = fopen("aliases.lst", "w");
    stree_write_aliases(0, array, 3);
    stree_write_aliases(2, array, 3);   // definition already marked: nothing
    fclose(list_stream);
    list_stream = nullptr;
    EXPECT_EQ(read_file("aliases.lst"), "     alias: struct s\n            S2\n");
    // The mark sits on the shared definition, which is why the call for another spelling of the
    // same type wrote nothing.
    EXPECT_EQ(s->definition->counted, 1u);
}
}   // namespace

namespace {
// The database files are exports like the TAGS file, so "-N" leaves the list empty but does not
// stop them.
TEST(Driver, DatabaseWrittenAlsoWithoutOutput)
{
    ScratchDir dir;
    SmallC model;
    apply_options({"-N", "-G"});
    std::string list = run_reports_to_list();
    EXPECT_EQ(list, "");
    EXPECT_TRUE(std::filesystem::exists("KALSS.DBF"));
    EXPECT_TRUE(std::filesystem::exists("KALSD.DBF"));
}

TEST(Driver, BrowseOnlyRunSkipsTheReports)
{
    ScratchDir dir;
    SmallC model;
    apply_options({"-Z", "-TAGS"});
    // The flag is a global and is set directly instead of by an option. It has to be cleared after
    // the run, or later tests in the same process would skip their reports.
    browse_database_only = 1;
    std::string list;
    std::string msgs = messages_of([&] { list = run_reports_to_list(); });
    browse_database_only = 0;
    EXPECT_EQ(list, "");
    EXPECT_FALSE(contains(msgs, "writing"));
    EXPECT_FALSE(std::filesystem::exists("TAGS"));
    EXPECT_EQ(sorted_types, nullptr);
    // C++ mode is switched only for the session.
    EXPECT_FALSE(option_word_a & OPT_CPLUSPLUS);
}
}   // namespace

namespace {
// A chain of types each holding the next one, deeper than a tree is drawn:
// the trees are cut, the levels are computed without exhausting the stack.
void build_chain(ModelBuilder &m, unsigned n)
{
    m.in_file("/src/chain.h");
    // Each type is defined after the one it holds. For n = 3 these are c100000 with an int, c99999
    // holding c100000, and c99998 holding c99999, so the head is the type made last and has the
    // lowest number.
    for (unsigned i = 0; i < n; ++i) {
        // Names in reverse so that the head of the chain is the first root.
        std::string name = "struct c" + std::to_string(100000 - i);
        std::string inner = i ? "struct c" + std::to_string(100000 - i + 1) : std::string("int");
        m.member(m.define(name.c_str(), i + 1), inner.c_str(), "m", i + 1);
    }
    m.finish_files();
}

TEST(Growth, DeepChainIsCutAndCounted)
{
    ScratchDir dir;
    ModelBuilder m;
    // Five more types than the cap, so the tree drawn from the head is certain to be cut before it
    // reaches the innermost type.
    const unsigned n = TREE_LEVEL_CAP + 5;
    build_chain(m, n);
    apply_options({"-F", "-n"});
    std::string list = run_reports_to_list();
    // The levels are counted to the end in spite of the cut in the drawing: n structs and the int
    // inside the last one.
    EXPECT_EQ(max_nesting_level, n + 1);
    // The head of the chain is written first; the member at the deepest
    // level is written plain, and its type later as a root of its own.
    const unsigned head = 100000 - n + 1;
    // The head is at level 0, so the type at the cap is the head's number plus the cap. The cap
    // cancels out: 100000 - (cap + 5) + 1 + cap = 99996.
    std::string cut = "struct c" + std::to_string(head + TREE_LEVEL_CAP);
    size_t plain = list.find(" m -- " + cut + "\n");
    EXPECT_NE(plain, std::string::npos) << cut;
    // The search goes on from the plain line, so the root with its number has to come after the
    // place where the tree was cut.
    EXPECT_NE(list.find("\n" + cut + "  (", plain), std::string::npos) << cut;
    EXPECT_TRUE(contains(list, "DATA STRUCTURE NESTING"));
}
}   // namespace
