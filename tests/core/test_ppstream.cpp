// The preprocessed stream as the reader sees it: line markers and the four
// analyser pragmas, in the forms of both writers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/messages.h"
#include "core/ppstream.h"
#include "core/scanner.h"
#include "stree/settings.h"
#include "core/source.h"
#include "core/utils.h"
#include "core/bridge.h"
#include "stree/engine.h"
#include "stree/scan.h"
#include "support/test_support.h"

namespace {

// The marker "D/" of a stream text becomes the scratch folder (with its "/").
// The folder's own name may hold the marker's letters.
std::string stream_in_dir(const std::string &text, const std::string &dir)
{
    // The replacement must not look again at text it has just inserted: a folder such as "/tmp/D/"
    // contains "D/" itself and would be expanded over and over.
    return replace_all(text, "D/", dir);
}

// The member order matters, because the expected values and read_stream fill the struct by
// position: lines, loc, comment_bytes, pp_lines, pp_cond.
struct FileCounters {
    uint32_t lines, loc, comment_bytes, pp_lines, pp_cond;
    // Needed to compare whole maps with EXPECT_EQ.
    bool operator==(const FileCounters &o) const
    {
        return lines == o.lines && loc == o.loc && comment_bytes == o.comment_bytes && pp_lines == o.pp_lines &&
               pp_cond == o.pp_cond;
    }
};

// Lets a failed comparison print the counters by name instead of as raw bytes.
std::ostream &operator<<(std::ostream &os, const FileCounters &c)
{
    return os << "{lines " << c.lines << ", loc " << c.loc << ", comments " << c.comment_bytes << ", pp "
              << c.pp_lines << ", cond " << c.pp_cond << "}";
}

// What the reader made of a stream: counters per file name, include counts
// of the main file, and its include tree as text.
struct StreamResult {
    std::map<std::string, FileCounters> files;
    std::map<std::string, uint32_t> include_counts;
    std::string tree;
    std::vector<std::string> tokens;
};

// Writes siblings separated by commas and the children of a node in parentheses behind its name,
// by recursion. A main file that includes a.h, which includes b.h, and then b.h again gives
// "main.c(a.h(b.h),b.h)". A null node adds nothing.
void tree_text(IncludeNode *node, std::string &out)
{
    for (; node; node = node->next()) {
        out += node->file()->name;
        if (node->child()) {
            out += "(";
            tree_text(node->child(), out);
            out += ")";
        }
        if (node->next())
            out += ",";
    }
}

// Writes three small sources into a scratch folder and reads preprocessed streams against them.
// The reader works on global contexts, file records and include nodes, so a test that reads more
// than one stream has to free and reset that state in between.
class PpStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stree_reset_state();
        console_bridge::capture = &messages;
        // The final slash is part of dir, since the marker "D/" that it replaces includes one.
        dir = scratch.path().string() + "/";
        write_file(dir + "main.c", "int m1;\n#include \"a.h\"\nint m2;\n#include \"b.h\"\nint m3;\n");
        write_file(dir + "a.h", "/* c */ int a1;\n#include \"b.h\"\nint a2;\n");
        write_file(dir + "b.h", "int b1; /**/\n");
    }
    void TearDown() override
    {
        console_bridge::capture = nullptr;
        stree_free_state();
    }

    // Reads the stream as the scan driver reads a preprocessed file: the
    // main file's context takes the stream as its memory image.
    StreamResult read_stream(const std::string &stream, bool gnu)
    {
        write_file(dir + "main.II", stream);
        // The context is opened under the name main.c although its text comes from main.II, so the
        // counters and includes are booked on the source file.
        SourceContext *c = src_push_file((dir + "main.c").c_str());
        src_current = c;
        main_context = c;
        src_current_path = dir + "main.c";
        c->stream = std::fopen((dir + "main.II").c_str(), "rb");
        EXPECT_NE(c->stream, nullptr);
        c->size = (uint32_t)stream.size();
        // Stream and size must both be set before this call, which fills the memory image from
        // them.
        src_load_image(c);
        StreamResult r;
        while (stree_next_token() > 0)
            r.tokens.push_back(token_text);
        // The totals below belong to the main file, so its context and file record are made
        // current again after the last token.
        src_current = c;
        src_current_file = c->file;
        // Only a stream in the GNU form needs this extra step for its include counts; the built-in
        // form reaches the same counts without it.
        if (gnu)
            src_bump_include_counts(c->file);
        c->file->lines = c->line;
        c->file->comment_bytes = c->comment_bytes;
        // A file cannot have more code lines than lines, so the code lines are cut to that limit.
        if (c->file->loc > c->file->lines)
            c->file->loc = c->file->lines;
        for (IncludeRelation *rel = c->file->includes; rel; rel = rel->next())
            r.include_counts[rel->file()->name] = rel->count;
        r.tree = c->file->name;
        if (c->file->tree_node && c->file->tree_node->child()) {
            r.tree += "(";
            tree_text(c->file->tree_node->child(), r.tree);
            r.tree += ")";
        }
        // The context is closed before it is popped. The file records outlive it, which is why
        // they can still be collected below.
        src_close(c, c->stream);
        src_current = src_pop_file();
        main_context = nullptr;
        for (FileRecord *f = file_table; f; f = f->next)
            r.files[f->name] = {f->lines, f->loc, f->comment_bytes, f->pp_lines, f->pp_cond};
        return r;
    }

    std::string subst(const std::string &text) { return stream_in_dir(text, dir); }

    ScratchDir scratch;
    std::string dir;
    std::string messages;
};

// main.c includes a.h, which includes b.h; main.c then includes b.h again,
// which a once-only rule skips.
const char *const gnu_stream =
    "# 1 \"D/main.c\"\n"
    "int m1;\n"
    "\n#pragma includefile \"D/a.h\"\n"
    "# 1 \"D/a.h\" 1\n"
    " int a1;\n"
    "\n#pragma includefile \"D/b.h\"\n"
    "# 1 \"D/b.h\" 1\n"
    "int b1;\n"
    "\n#pragma includefileend       4  0 0 0\n"
    "# 3 \"D/a.h\" 2\n"
    "int a2;\n"
    "\n#pragma includefileend      42  0 1 3\n"
    "# 3 \"D/main.c\" 2\n"
    "int m2;\n"
    "\n#pragma includefileonce \"D/b.h\"\n"
    "# 5 \"D/main.c\"\n"
    "int m3;\n"
    "\n#pragma fileend 2 0\n";

const char *const builtin_stream =
    "#line 1 \"D/main.c\"\n"
    "int m1;\n"
    "#line 1 \"D/a.h\"\n"
    "#pragma includefile \"D/a.h\" /* VOR-specific! */\n"
    "/* c */ int a1;\n"
    "#line 1 \"D/b.h\"\n"
    "#pragma includefile \"D/b.h\" /* VOR-specific! */\n"
    "int b1; /**/\n"
    "#line 3\n"
    "#pragma includefileend 4 1 0 0/* VOR-specific! */\n"
    "#line 3 \"D/a.h\"\n"
    "int a2;\n"
    "#line 5\n"
    "#pragma includefileend 42 2 1 3/* VOR-specific! */\n"
    "#line 3 \"D/main.c\"\n"
    "int m2;\n"
    "\n#pragma includefileonce \"D/b.h\" /* VOR-specific! */\n"
    "#line 5\n"
    "int m3;\n"
    "#line 7\n"
    "#pragma fileend 2 0/* VOR-specific! */\n";

TEST_F(PpStreamTest, BothWritersGiveTheSameFilesTreeAndCounters)
{
    StreamResult gnu = read_stream(subst(gnu_stream), true);
    EXPECT_TRUE(messages.find("warning") == std::string::npos && messages.find("error") == std::string::npos)
        << messages;

    std::map<std::string, FileCounters> expected = {
        {"main.c", {6, 3, 0, 2, 0}},
        {"a.h", {4, 2, 42, 1, 3}},
        {"b.h", {2, 1, 4, 0, 0}},
    };
    EXPECT_EQ(gnu.files, expected);
    EXPECT_EQ(gnu.include_counts, (std::map<std::string, uint32_t>{{"a.h", 1}, {"b.h", 2}}));
    EXPECT_EQ(gnu.tree, "main.c(a.h(b.h),b.h)");
    EXPECT_EQ(gnu.tokens, (std::vector<std::string>{"int", "m1", ";", "int", "a1", ";", "int", "b1", ";", "int",
                                                    "a2", ";", "int", "m2", ";", "int", "m3", ";"}));

    // The file records are global, so the second stream must start from an empty table and not add
    // to the counters of the first.
    stree_free_state();
    stree_reset_state();
    StreamResult builtin = read_stream(subst(builtin_stream), false);
    EXPECT_EQ(builtin.files, expected);
    EXPECT_EQ(builtin.include_counts, gnu.include_counts);
    EXPECT_EQ(builtin.tree, gnu.tree);
    EXPECT_EQ(builtin.tokens, gnu.tokens);
}

// The line counter stays in step with the source lines around the pragmas.
TEST_F(PpStreamTest, LinesAroundThePragmasKeepTheSourceNumbers)
{
    struct Case {
        const char *stream;
        const char *word;
        uint32_t line;
    } cases[] = {
        {"#line 10 \"D/a.h\"\n#pragma includefile \"D/a.h\" /* VOR-specific! */\nint ten;\n", "ten", 10},
        {"# 1 \"D/main.c\"\n\n#pragma includefile \"D/a.h\"\n# 7 \"D/a.h\" 1\nint seven;\n", "seven", 7},
        // The once-only include replaces the #include line, line 2.
        {"# 1 \"D/main.c\"\nint one;\n\n#pragma includefileonce \"D/b.h\"\nint three;\n", "three", 3},
        {"# 1 \"D/main.c\"\n#line 4 \"D/a.h\"\n#pragma includefile \"D/a.h\" /* VOR-specific! */\nx\n"
         "\n#pragma includefileend 0 0 0 0\n# 2 \"D/main.c\" 2\nint two;\n",
         "two", 2},
    };
    for (const Case &c : cases) {
        stree_free_state();
        stree_reset_state();
        write_file(dir + "main.II", subst(c.stream));
        SourceContext *ctx = src_push_file((dir + "main.c").c_str());
        src_current = ctx;
        main_context = ctx;
        ctx->stream = std::fopen((dir + "main.II").c_str(), "rb");
        ctx->size = (uint32_t)stat_file_size((dir + "main.II").c_str());
        src_load_image(ctx);
        // Stays 0 if the word does not turn up, which no case expects.
        uint32_t line = 0;
        while (stree_next_token() > 0)
            if (std::string(token_text) == c.word)
                line = src_current->line;
        EXPECT_EQ(line, c.line) << c.stream;
        // The first two streams stop inside a.h without an includefileend, so the main context is
        // made current again before it is closed.
        src_current = ctx;
        src_close(ctx, ctx->stream);
        src_current = src_pop_file();
        main_context = nullptr;
    }
}

TEST_F(PpStreamTest, PragmaLinesAreNoDirectiveLines)
{
    SourceContext *ctx = src_push_file((dir + "main.c").c_str());
    src_current = ctx;
    std::string text = subst("#pragma includefile \"D/a.h\"\n#pragma pack(1)\n#pragma includefileend 1 2 3 4\n"
                             "#pragma includefileonce \"D/b.h\"\n#if 1\n#pragma fileend 5 6\n");
    write_file(dir + "s.II", text);
    ctx->stream = std::fopen((dir + "s.II").c_str(), "rb");
    ctx->size = (uint32_t)text.size();
    src_load_image(ctx);
    while (stree_next_token() > 0) {
    }
    EXPECT_EQ(ctx->pp_lines, 2u);   // "#pragma pack" and "#if"
    EXPECT_EQ(ctx->pp_cond, 1u);
    EXPECT_EQ(ctx->file->pp_lines, 5u);
    EXPECT_EQ(ctx->file->pp_cond, 6u);
    FileRecord *a = file_find_by_name("a.h");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->comment_bytes, 1u);
    EXPECT_EQ(a->loc, 2u);
    EXPECT_EQ(a->pp_lines, 3u);
    EXPECT_EQ(a->pp_cond, 4u);
    src_close(ctx, ctx->stream);
    src_current = src_pop_file();
}

// A pragma line that lacks numbers reads them as 0 and leaves the next line
// alone.
TEST_F(PpStreamTest, MissingNumbersDoNotEatTheNextLine)
{
    SourceContext *ctx = src_push_file((dir + "main.c").c_str());
    src_current = ctx;
    std::string text = subst("#pragma includefile \"D/a.h\"\n#pragma includefileend 9\nint x;\n"
                             "#pragma fileend\nlong y;\n");
    write_file(dir + "s.II", text);
    ctx->stream = std::fopen((dir + "s.II").c_str(), "rb");
    ctx->size = (uint32_t)text.size();
    src_load_image(ctx);
    std::vector<std::string> tokens;
    while (stree_next_token() > 0)
        tokens.push_back(token_text);
    EXPECT_EQ(tokens, (std::vector<std::string>{"int", "x", ";", "long", "y", ";"}));
    FileRecord *a = file_find_by_name("a.h");
    ASSERT_NE(a, nullptr);
    // The one number present goes to the first counter, the comment bytes.
    EXPECT_EQ(a->comment_bytes, 9u);
    EXPECT_EQ(a->pp_lines, 0u);
    EXPECT_EQ(current_include_node, ctx->file->tree_node);
    src_close(ctx, ctx->stream);
    src_current = src_pop_file();
}

TEST_F(PpStreamTest, PragmaWords)
{
    // The whole word has to match, in this case. "includefile" is also the beginning of two of the
    // other words, so comparing just a prefix would mix them up.
    EXPECT_EQ(ppstream_pragma_kind("includefile"), PPSTREAM_PRAGMA_INCLUDEFILE);
    EXPECT_EQ(ppstream_pragma_kind("includefileonce"), PPSTREAM_PRAGMA_INCLUDEFILEONCE);
    EXPECT_EQ(ppstream_pragma_kind("includefileend"), PPSTREAM_PRAGMA_INCLUDEFILEEND);
    EXPECT_EQ(ppstream_pragma_kind("fileend"), PPSTREAM_PRAGMA_FILEEND);
    EXPECT_EQ(ppstream_pragma_kind("once"), PPSTREAM_NONE);
    EXPECT_EQ(ppstream_pragma_kind("IncludeFile"), PPSTREAM_NONE);
    EXPECT_EQ(ppstream_handle_pragma("pack"), 0);
}

}  // namespace

TEST(StreamText, FolderNamesHoldingTheMarker)
{
    // Folder names that end in the marker, contain it twice, lack it or consist of it. The
    // expected text is put together by hand, so exactly the two markers of the input may be
    // replaced.
    const char *const dirs[] = {"/tmp/kaltest-abcD/", "/tmp/kaltest-D/", "/tmp/D/D/", "/tmp/x/", "D/"};
    for (const char *dir : dirs) {
        std::string d = dir;
        EXPECT_EQ(stream_in_dir("# 1 \"D/main.c\"\n#pragma includefile \"D/a.h\"\n", d),
                  "# 1 \"" + d + "main.c\"\n#pragma includefile \"" + d + "a.h\"\n")
            << dir;
    }
}

#include "core/gcpp/gcpp.h"

namespace {

// The stream of the GNU-derived preprocessor itself, read back: the same
// hierarchy, include counts and tokens as the hand-written stream above.
TEST_F(PpStreamTest, StreamOfGcppRunIsReadBack)
{
    // The guard replaces the plain b.h from SetUp. With it the second include in main.c adds no
    // text, so "b1" appears once in the tokens while b.h is still counted twice.
    write_file(dir + "b.h", "#ifndef B_H\n#define B_H\nint b1; /**/\n#endif\n");
    // GNU preprocessors write dependency output when one of these variables is set, so the
    // caller's environment must not reach the run.
    unsetenv("DEPENDENCIES_OUTPUT");
    unsetenv("SUNPRO_DEPENDENCIES");
    std::string src = dir + "main.c", out = dir + "main.II";
    std::vector<std::string> words = {"DEDIDA", "-lang-c", "-pedantic", src, out};
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    ASSERT_EQ(gcpp_run(static_cast<int>(words.size()), argv.data()), 0) << messages;
    // The output is read completely into a string first, because read_stream writes its text to
    // the same main.II again.
    StreamResult r = read_stream(read_file(out), true);
    EXPECT_EQ(r.tree, "main.c(a.h(b.h),b.h)");
    EXPECT_EQ(r.include_counts, (std::map<std::string, uint32_t>{{"a.h", 1}, {"b.h", 2}}));
    EXPECT_EQ(r.tokens, (std::vector<std::string>{"int", "m1", ";", "int", "a1", ";", "int", "b1", ";", "int",
                                                  "a2", ";", "int", "m2", ";", "int", "m3", ";"}));
    EXPECT_EQ(r.files["a.h"].comment_bytes, 7u);
    EXPECT_EQ(r.files["b.h"].comment_bytes, 4u);
    EXPECT_EQ(r.files["b.h"].pp_lines, 3u);
    EXPECT_EQ(r.files["b.h"].pp_cond, 2u);
    EXPECT_EQ(r.files["a.h"].pp_lines, 1u);
    EXPECT_EQ(r.files["main.c"].pp_lines, 2u);
    EXPECT_EQ(r.files["main.c"].lines, 6u);
    EXPECT_EQ(r.files["a.h"].lines, 4u);
}

} // namespace
