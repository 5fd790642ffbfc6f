// The scan driver: engine_scan_file on small files, the preprocessor lines of
// the token stream, the token filter and the file statistics.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/messages.h"
#include "core/scanner.h"
#include "stree/settings.h"
#include "core/source.h"
#include "core/bridge.h"
#include "stree/engine.h"
#include "stree/model.h"
#include "stree/scan.h"
#include "support/test_support.h"

namespace {

// Counts matches that do not overlap, since each search resumes just past the previous match: "aa"
// is found once in "aaa". part must not be empty, because the step would then be zero and the loop
// would stay on the same spot.
size_t count_of(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t p = 0; (p = text.find(part, p)) != std::string::npos; p += part.size())
        n++;
    return n;
}

// A run's state set up by hand, so that the file table and the model can be
// looked at after the scans.
class ScanDriverTest : public ::testing::Test {
protected:
    // Does by hand what the fixture needs before engine_scan_file can be called directly. The
    // state is reset first, so that the values set after it hold. With first_file_of_run true, the
    // first scan prints the "ZEB analysis" line that some tests look for. dir ends in a slash, so
    // tests append bare file names to it.
    void SetUp() override
    {
        stree_reset_state();
        first_file_of_run = true;
        console_bridge::capture = &messages;
        dir = scratch.path().string() + "/";
    }
    // The capture pointer refers to a member of this fixture, so it is cleared before the fixture
    // goes away and before the state is freed.
    void TearDown() override
    {
        console_bridge::capture = nullptr;
        stree_free_state();
    }
    // Takes the option word without its dash: option("I") stands for -I on the command line. Call
    // it before scan(), as the option has to be in force while the file is read.
    void option(const char *word) { engine_handle_option(word); }
    // Writes the file, scans it, then looks its record up by the same path string the scan was
    // given. A path spelled differently in the last call might not lead to the record that the
    // scan filled.
    FileRecord *scan(const std::string &name, const std::string &text)
    {
        write_file(dir + name, text);
        engine_scan_file((dir + name).c_str());
        return file_find_or_add((dir + name).c_str());
    }

    ScratchDir scratch;
    std::string dir;
    std::string messages;
};

TEST_F(ScanDriverTest, StatisticsOfAFile)
{
    // The apostrophe in "don't" has no partner. It must not open a character literal that runs on
    // over the lines below, or the counts would be off. The lone '#' is there to count as a
    // preprocessor line too.
    FileRecord *f = scan("s.c",
                         "/* head */\n"
                         "#include <stdio.h>\n"
                         "#ifdef X\n"
                         "#if Y\n"
                         "#elif Z\n"
                         "#else\n"
                         "#endif\n"
                         "#ifndef W\n"
                         "#endif\n"
                         "#error don't stop here\n"
                         "#warning nor here\n"
                         "#pragma pack(1)\n"
                         "#\n"
                         "struct s { int a; }; // tail\n"
                         "int b;\n");
    // The line count starts at 1 and grows with each newline, so 15 lines that all end in a
    // newline give 16.
    EXPECT_EQ(f->lines, 16u);
    // Only the struct line and "int b;" count as code; comment-only and preprocessor lines do not.
    EXPECT_EQ(f->loc, 2u);
    EXPECT_EQ(f->comment_bytes, 10u + 7u);
    EXPECT_EQ(f->pp_lines, 12u);
    // Out of the 12 preprocessor lines, the conditionals are #ifdef, #if, #elif, #else, #endif,
    // #ifndef and #endif, which makes 7.
    EXPECT_EQ(f->pp_cond, 7u);
    EXPECT_EQ(f->size, (uint32_t)std::filesystem::file_size(dir + "s.c"));
    EXPECT_TRUE(f->flags & FILE_SCANNED);
    EXPECT_EQ(f->includes, nullptr);   // no include followed without -I
    EXPECT_NE(messages.find("ZEB analysis without preprocessing\n"), std::string::npos) << messages;
    EXPECT_NE(messages.find("processing " + dir + "s.c\n"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("warning"), std::string::npos) << messages;
    // A finished scan leaves no source open and no context behind, so the next file starts from
    // the same state as the first.
    EXPECT_EQ(src_current, nullptr);
    EXPECT_EQ(src_stack, nullptr);
    EXPECT_EQ(main_context, nullptr);
}

TEST_F(ScanDriverTest, DefinesOfTypeWordsBecomeAliases)
{
    scan("d.c",
         "#define BOOL int\n"
         "#define ULONG unsigned long\n"
         "#define MAX 10\n"
         "#define P(x) x\n"
         "#define EMPTY\n"
         "#define PTR char *\n");
    TypeEntry *b = stree_find_type("BOOL");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->typedef_name, 1);
    TypeEntry *i = stree_find_type("int");
    ASSERT_NE(i, nullptr);
    // The alias shares the definition object of the type it names; the pointers are compared, not
    // the contents.
    EXPECT_EQ(b->definition, i->definition);
    EXPECT_EQ(b->line, 1u);
    TypeEntry *u = stree_find_type("ULONG");
    ASSERT_NE(u, nullptr);
    TypeEntry *ul = stree_find_type("unsigned long");
    ASSERT_NE(ul, nullptr);
    EXPECT_EQ(u->definition, ul->definition);
    EXPECT_EQ(u->line, 2u);
    // None of these bodies is made of type words alone: a number, a macro with parameters, an
    // empty body, and a type followed by '*'.
    for (const char *none : {"MAX", "P", "EMPTY", "PTR"})
        EXPECT_EQ(stree_find_type(none), nullptr) << none;
}

TEST_F(ScanDriverTest, FileNamedTwiceIsScannedOnce)
{
    scan("t.c", "struct t { int a; };\n");
    // Calls the engine directly instead of scan(), so the file is not written again between the
    // two requests. The second request must print neither the "processing" line nor the "ZEB
    // analysis" line.
    engine_scan_file((dir + "t.c").c_str());
    EXPECT_EQ(count_of(messages, "processing " + dir + "t.c"), 1u) << messages;
    EXPECT_EQ(count_of(messages, "ZEB analysis without preprocessing"), 1u);
    EXPECT_EQ(src_stack, nullptr);
}

TEST_F(ScanDriverTest, MissingFileIsReported)
{
    engine_scan_file((dir + "none.c").c_str());
    EXPECT_NE(messages.find("error opening " + dir + "none.c: No such file or directory\n"), std::string::npos)
        << messages;
    // A file that could not be opened must not carry the scanned flag, and its source must not
    // stay on the stack.
    FileRecord *f = file_find_or_add((dir + "none.c").c_str());
    EXPECT_FALSE(f->flags & FILE_SCANNED);
    EXPECT_EQ(src_stack, nullptr);
}

TEST_F(ScanDriverTest, BraceBalance)
{
    // A stray '}' stops the parse of its file; the next file is read.
    FileRecord *a = scan("a.c", "struct a { int x; };\n}\nstruct late { int y; };\n");
    EXPECT_NE(messages.find(dir + "a.c(2): error: unbalanced braces, processing stopped"), std::string::npos)
        << messages;
    EXPECT_EQ(stree_find_type("struct late"), nullptr);
    EXPECT_TRUE(a->flags & FILE_SCANNED);
    EXPECT_EQ(a->lines, 2u);
    FileRecord *b = scan("b.c", "struct b { int z; };\n");
    EXPECT_NE(stree_find_type("struct b"), nullptr);
    EXPECT_TRUE(b->flags & FILE_SCANNED);
    EXPECT_EQ(b->lines, 2u);

    // An opening brace left open at the end.
    messages.clear();
    scan("c.c", "struct c { int z;\n");
    EXPECT_NE(messages.find("warning: unexpected EOF - unbalanced braces"), std::string::npos) << messages;

    // Level-1 warnings off: the parse still stops, silently.
    messages.clear();
    warning_mask = 0;
    scan("d.c", "}\nstruct d { int z; };\n");
    EXPECT_EQ(messages.find("unbalanced"), std::string::npos) << messages;
    EXPECT_EQ(stree_find_type("struct d"), nullptr);
}

TEST_F(ScanDriverTest, TokenOverflowAbandonsTheFileOnly)
{
    // Without this option big.h would not be opened, and its 4100-character name would never reach
    // the token buffer.
    option("I");
    write_file(dir + "big.h", "char *" + std::string(4100, 'x') + ";\n");
    FileRecord *f = scan("o.c", "struct before { int a; };\n#include \"big.h\"\n");
    EXPECT_NE(messages.find("error: internal buffer overflow"), std::string::npos) << messages;
    // What was read before stays and is written: the file counts as scanned.
    EXPECT_TRUE(f->flags & FILE_SCANNED);
    EXPECT_NE(stree_find_type("struct before"), nullptr);
    // The overflow happens inside big.h while o.c is still open below it, so both sources have to
    // be unwound and the include level brought back to 0. Otherwise next.c would start as if it
    // were nested.
    EXPECT_EQ(src_stack, nullptr);
    EXPECT_EQ(src_current, nullptr);
    EXPECT_EQ(include_level, 0u);
    FileRecord *g = scan("next.c", "struct next { int b; };\n");
    EXPECT_TRUE(g->flags & FILE_SCANNED);
    EXPECT_NE(stree_find_type("struct next"), nullptr);
}

TEST_F(ScanDriverTest, FollowedIncludes)
{
    option("I");
    option("inctrace");
    write_file(dir + "h1.h", "#include \"h2.h\"\nstruct h1 { int a; };\n");
    write_file(dir + "h2.h", "/* x */ struct h2 { int b; };\n");
    FileRecord *m = scan("m.c", "#include \"h1.h\"\n#include \"h2.h\"\nstruct m { int c; };\n");
    FileRecord *h1 = file_find_or_add((dir + "h1.h").c_str());
    FileRecord *h2 = file_find_or_add((dir + "h2.h").c_str());
    EXPECT_NE(messages.find(dir + "m.c(1): including file 'h1.h' [enter include level 1]\n"), std::string::npos)
        << messages;
    EXPECT_NE(messages.find("include file processing " + dir + "h1.h [include level 1]\n"), std::string::npos)
        << messages;
    EXPECT_NE(messages.find(dir + "h1.h(1): including file 'h2.h' [enter include level 2]\n"), std::string::npos)
        << messages;
    for (const char *t : {"struct h1", "struct h2", "struct m"})
        EXPECT_NE(stree_find_type(t), nullptr) << t;
    EXPECT_EQ(m->lines, 4u);
    EXPECT_EQ(m->loc, 1u);
    EXPECT_EQ(m->pp_lines, 2u);
    EXPECT_EQ(h1->lines, 3u);
    EXPECT_EQ(h1->pp_lines, 1u);
    EXPECT_EQ(h2->comment_bytes, 7u);
    EXPECT_EQ(h2->loc, 1u);
    EXPECT_TRUE(m->flags & FILE_SCANNED);
    // The flag marks files scanned in their own right; a header reached only through an #include
    // does not get it.
    EXPECT_FALSE(h1->flags & FILE_SCANNED);
    // Include counts of the top file: h1 once, h2 twice.
    uint32_t c1 = 0, c2 = 0;
    // The list on the top file also covers indirect includes: h2.h gets one count through h1.h and
    // one from m.c itself. A header missing from the list would leave its counter at 0 and fail
    // the check.
    for (IncludeRelation *r = m->includes; r; r = r->next()) {
        if (r->file() == h1)
            c1 = r->count;
        if (r->file() == h2)
            c2 = r->count;
    }
    EXPECT_EQ(c1, 1u);
    EXPECT_EQ(c2, 2u);
    // Hierarchy: m(h1(h2),h2).
    IncludeNode *root = m->tree_node;
    ASSERT_NE(root->child(), nullptr);
    EXPECT_EQ(root->child()->file(), h1);
    ASSERT_NE(root->child()->child(), nullptr);
    EXPECT_EQ(root->child()->child()->file(), h2);
    ASSERT_NE(root->child()->next(), nullptr);
    EXPECT_EQ(root->child()->next()->file(), h2);
}

// t.h (no guard) looks for q.h in the folders of the files open below it:
// included again from b/, it finds b/q.h, which it did not from a/, so its
// second inclusion is read, not replayed.
TEST_F(ScanDriverTest, HeaderIncludedAgainFromAnotherFolderSearchesAgain)
{
    option("I");
    for (const char *sub : {"a", "b", "c"})
        std::filesystem::create_directories(dir + sub);
    // q.h exists only in b/. The first path, u.c to a/x.h to c/t.h, has no folder holding it; the
    // second, through b/y.h, does, and opens it at include level 3.
    write_file(dir + "c/t.h", "#include \"q.h\"\nstruct t_s { int a; };\n");
    write_file(dir + "b/q.h", "struct q_s { int b; };\n");
    write_file(dir + "a/x.h", "#include \"../c/t.h\"\n");
    write_file(dir + "b/y.h", "#include \"../c/t.h\"\n");
    FileRecord *u = scan("u.c", "#include \"a/x.h\"\n#include \"b/y.h\"\nstruct u_s { struct q_s q; };\n");
    EXPECT_NE(messages.find("include file processing " + dir + "b/q.h [include level 3]\n"), std::string::npos)
        << messages;
    EXPECT_NE(stree_find_type("struct q_s"), nullptr);
    // u(x(t), y(t(q))).
    IncludeNode *y = u->tree_node->child()->next();
    ASSERT_NE(y, nullptr);
    ASSERT_NE(y->child(), nullptr);
    ASSERT_NE(y->child()->child(), nullptr);
    EXPECT_EQ(y->child()->child()->file(), file_find_or_add((dir + "b/q.h").c_str()));
}

TEST_F(ScanDriverTest, IncludeLinesWithoutFollowModeAreOnlyCounted)
{
    // The header does exist, so the missing "struct h" below comes from the mode and not from a
    // failed search.
    write_file(dir + "h.h", "struct h { int a; };\n");
    FileRecord *m = scan("m.c", "#include \"h.h\"\n#include <h.h>\nstruct m { int c; };\n");
    EXPECT_EQ(m->pp_lines, 2u);
    EXPECT_EQ(stree_find_type("struct h"), nullptr);
    EXPECT_EQ(messages.find("include file"), std::string::npos) << messages;
}

TEST_F(ScanDriverTest, TokenFilter)
{
    write_file(dir + "f.c", "a \"str\" 'c' @ {\n#x \"kept\" 'gone'\nb } }\n");
    // Sets up by hand the source that the token reader works on: pushed on the stack, made
    // current, and given an open stream.
    SourceContext *c = src_push_file((dir + "f.c").c_str());
    src_current = c;
    c->stream = std::fopen((dir + "f.c").c_str(), "rb");
    std::vector<std::string> seen;
    while (stree_next_significant_token() > 0)
        seen.push_back(token_text);
    // In ordinary code, literals, the '@' and line ends are dropped. On a '#' line the string
    // comes through without its quotes and the newline is a token that ends the directive, while
    // the character literal is still dropped.
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "{", "#", "x", "kept", "\n", "b", "}"}));
    // The depth goes 1, 0, -1 over "{", "}" and "}". The brace that takes it below zero is not
    // handed out; it ends the loop instead, which is why only one "}" was seen.
    EXPECT_EQ(c->brace_depth, -1);
    EXPECT_NE(messages.find("unbalanced braces, processing stopped"), std::string::npos);
    // The stream is closed through c before the pop takes that context off the stack.
    src_close(c, c->stream);
    src_current = src_pop_file();

    // Literals folded into words while a member's array brackets are read.
    write_file(dir + "g.c", "[\"a b\" 'x y']\n");
    c = src_push_file((dir + "g.c").c_str());
    src_current = c;
    c->stream = std::fopen((dir + "g.c").c_str(), "rb");
    fold_literals = 1;
    seen.clear();
    std::vector<uint32_t> kinds;
    while (stree_next_significant_token() > 0) {
        seen.push_back(token_text);
        kinds.push_back(token_kind);
    }
    fold_literals = 0;
    // A folded literal keeps its quotes, has its blank replaced by '#', and is reported as an
    // identifier, so it passes as a single word without spaces.
    EXPECT_EQ(seen, (std::vector<std::string>{"[", "\"a#b\"", "'x#y'", "]"}));
    EXPECT_EQ(kinds[1], (uint32_t)TOKEN_IDENTIFIER);
    EXPECT_EQ(kinds[2], (uint32_t)TOKEN_IDENTIFIER);
    src_close(c, c->stream);
    src_current = src_pop_file();
}

// Whole runs through the engine's command line.
TEST(ScanDriverRun, StrayBraceStopsOneFileAndTheRunGoesOn)
{
    ScratchDir dir;
    write_file(dir.path() / "one.c", "struct a { int x; };\n}\nstruct late { int y; };\n");
    write_file(dir.path() / "two.c", "struct b { int z; };\n");
    // one.c is named again at the end to show that a file whose parse was stopped still counts as
    // done: it is not processed a second time, and the run returns 0 despite the error.
    EngineRun run = run_engine({"-N", "one.c", "two.c", "one.c"});
    EXPECT_EQ(run.result, 0);
    std::string one = (dir.path() / "one.c").string(), two = (dir.path() / "two.c").string();
    EXPECT_NE(run.output.find(one + "(2): error: unbalanced braces, processing stopped\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("processing " + two + "\n"), std::string::npos) << run.output;
    EXPECT_EQ(count_of(run.output, "processing " + one), 1u) << run.output;
    EXPECT_EQ(count_of(run.output, "ZEB analysis without preprocessing"), 1u) << run.output;
}

}  // namespace
