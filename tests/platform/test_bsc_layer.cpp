// The browse-information library: the test form that serves a text fixture
// (masks, tagged handles, injected failures, release counts) and the
// production form without a reader.
#include <gtest/gtest.h>

#include <string>

#include "platform/bsc.h"
#include "support/test_support.h"

namespace {

// Switches the library to the fixture reader for the lifetime of the object. The destructor also
// runs when an ASSERT leaves the test early, so later tests start with the production form.
struct TestForm {
    TestForm() { bsc_test_form(true); }
    ~TestForm() { bsc_test_form(false); }
};

// Checks the counts of open databases and undisposed arrays. Call it only after every array is
// disposed and the database closed.
void expect_released()
{
    EXPECT_EQ(bsc_test_open_handles(), 0);
    EXPECT_EQ(bsc_test_live_arrays(), 0);
}

TEST(BscLayer, TestFormServesFixtureWithMasksFailuresAndTaggedHandles)
{
    TestForm form;
    ScratchDir dir("bsclayer");
    write_file("t.bsc",
               "module a.c\nmodule b.h\n"
               "inst f 1 2 f\ninst g 16 0 g\ninst t 7 0 T\ninst s 8 0 S\ninst e 9 0 E\n"
               "inst x 10 0 X\ninst u 11 0 U\ninst c 15 0 C\ninst m 6 0 M\ninst v 4 0 v\n"
               "def f a.c 70000\nref g b.h 4\nuses f g v\nfail refinfo g:1\n");
    Bsc *bsc = nullptr;
    ASSERT_TRUE(BSCOpen("t.bsc", &bsc));
    // Joins the names of all instances that a mask selects, in fixture order, and disposes of the
    // array so that the live count stays exact.
    auto names = [&](uint32_t mask) {
        BscInstance *list = nullptr;
        uint32_t count = 0;
        std::string result;
        EXPECT_TRUE(BSCGetOverloadArray(bsc, "*", mask, &list, &count));
        for (uint32_t i = 0; i < count; i++) {
            const char *name;
            uint32_t type, attributes;
            EXPECT_TRUE(BSCIinstInfo(bsc, list[i], &name, &type, &attributes));
            result += std::string(name) + " ";
        }
        BSCDisposeArray(bsc, list);
        return result;
    };
    // Of the fixture's types, 7, 8, 9, 11 and 15 pass this mask, while 10 (X) and 6 (M) don't.
    EXPECT_EQ(names(0x18), "T S E U C ");
    // Types 1 and 16 both count as functions here, so f and g are selected.
    EXPECT_EQ(names(2), "f g ");
    EXPECT_EQ(names(0x3ff), "f g T S E X U C M v ");
    // An empty mask is still a successful request: it gives a count of 0, not a failure.
    EXPECT_EQ(names(0), "");

    BscInstance *list = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(BSCGetOverloadArray(bsc, "f", 2, &list, &count));
    ASSERT_EQ(count, 1u);
    // The handle is copied out before its array is disposed and stays usable for the calls below
    // until the database closes.
    BscInstance f = list[0];
    BSCDisposeArray(bsc, list);
    const char *name;
    uint32_t type, attributes, line;
    ASSERT_TRUE(BSCIinstInfo(bsc, f, &name, &type, &attributes));
    // The fixture line of f gives type 1 and attributes 2, so the static bit is set.
    EXPECT_EQ(attributes & BSC_ATTR_STATIC, 2u);

    BscDefinition *defs = nullptr;
    ASSERT_TRUE(BSCGetDefArray(bsc, f, &defs, &count));
    ASSERT_EQ(count, 1u);
    const char *file;
    ASSERT_TRUE(BSCIdefInfo(bsc, defs[0], &file, &line));
    EXPECT_STREQ(file, "a.c");
    // 70000 doesn't fit 16 bits; a value cut to that size would read 4464.
    EXPECT_EQ(line, 70000u);   // the library gives the whole value
    // A definition handle is neither an instance nor a reference.
    EXPECT_FALSE(BSCIinstInfo(bsc, defs[0], &name, &type, &attributes));
    // Handles carry their kind, so one passed to the wrong call is refused instead of being read
    // as something else.
    EXPECT_FALSE(BSCIrefInfo(bsc, defs[0], &file, &line));
    BSCDisposeArray(bsc, defs);

    BscInstance *used = nullptr;
    ASSERT_TRUE(BSCGetUsesArray(bsc, f, 2, &used, &count));
    ASSERT_EQ(count, 1u);   // the variable is not a function
    BscReference *refs = nullptr;
    ASSERT_TRUE(BSCGetRefArray(bsc, used[0], &refs, &count));
    ASSERT_EQ(count, 1u);
    // The injected failure hits only the info call: the array was delivered with its one entry,
    // and must still be disposed.
    EXPECT_FALSE(BSCIrefInfo(bsc, refs[0], &file, &line));   // "fail refinfo g:1"
    BSCDisposeArray(bsc, refs);
    BSCDisposeArray(bsc, used);

    BscModule *modules = nullptr;
    ASSERT_TRUE(BSCGetAllModulesArray(bsc, &modules, &count));
    ASSERT_EQ(count, 2u);
    ASSERT_TRUE(BSCImodInfo(bsc, modules[1], &name));
    EXPECT_STREQ(name, "b.h");
    // All earlier arrays have been disposed, so the module list is the only one left.
    EXPECT_EQ(bsc_test_live_arrays(), 1);
    BSCDisposeArray(bsc, modules);
    EXPECT_TRUE(BSCClose(bsc));
    expect_released();

    // A line the form does not know, a label without "inst", a missing file.
    write_file("bad.bsc", "module a.c\nbogus line\n");
    // One unknown line fails the whole open, although the line before it is valid.
    EXPECT_FALSE(BSCOpen("bad.bsc", &bsc));
    write_file("bad.bsc", "def x a.c 1\n");
    EXPECT_FALSE(BSCOpen("bad.bsc", &bsc));
    EXPECT_FALSE(BSCOpen("missing.bsc", &bsc));
    // The pointer still held the closed database before these attempts, so null shows that a
    // failed open clears it.
    EXPECT_EQ(bsc, nullptr);
    // Failed opens must leave no handle or array behind either.
    expect_released();
}

TEST(BscLayer, ProductionFormHasNoReader)
{
    ScratchDir dir("bsclayer");
    write_file("t.bsc", "module a.c\ninst s 8 0 S\n");
    // Starts as a non-null dummy, never dereferenced here, so the null check below proves that the
    // failed open wrote to it.
    Bsc *bsc = reinterpret_cast<Bsc *>(1);
    EXPECT_FALSE(BSCOpen("t.bsc", &bsc));
    EXPECT_EQ(bsc, nullptr);
    BscModule *modules = nullptr;
    uint32_t count = 0;
    // Without a reader no database can be opened, so the remaining calls are tried with a null one
    // and must report failure.
    EXPECT_FALSE(BSCGetAllModulesArray(nullptr, &modules, &count));
    EXPECT_EQ(BSCFormatDname(nullptr, "x"), nullptr);
    EXPECT_FALSE(BSCClose(nullptr));
}

} // namespace
