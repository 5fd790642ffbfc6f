// Source reader: reads through streams and memory images, the include stack,
// the include search, line markers, "-D" name pairs and file arguments.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <tuple>
#include <vector>

#include "core/files.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/poll.h"
#include "core/scanner.h"
#include "stree/settings.h"
#include "core/source.h"
#include "core/bridge.h"
#include "stree/engine.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct ReaderTest : ::testing::Test {
    std::string messages;
    void SetUp() override
    {
        stree_reset_state();
        messages.clear();
        console_bridge::capture = &messages;
    }
    void TearDown() override
    {
        console_bridge::capture = nullptr;
        run_stop_requested = 0;
        stree_free_state();
    }
    // Pushes a file and opens it, as the scan driver does.
    SourceContext *open_file(const std::string &path)
    {
        SourceContext *context = src_push_file(path.c_str());
        src_current = context;
        src_current_path = std::string(context->file->dir) + context->file->name;
        context->stream = fopen(path.c_str(), "rb");
        context->size = context->stream ? static_cast<uint32_t>(fs::file_size(path)) : 0;
        return context;
    }
    std::string read_all(SourceContext *context)
    {
        std::string out;
        for (int c; (c = src_getc(context, context->stream)) != -1;)
            out += static_cast<char>(c);
        return out;
    }
};

std::string abs_of(const fs::path &p)
{
    return fs::absolute(p).lexically_normal().string();
}

// A line of the given length, NUL bytes, a CR LF and every byte value.
std::string long_line_and_every_byte(size_t line_length)
{
    std::string text = "struct a {\n" + std::string(line_length, 'x') + "\n";
    text += std::string("\0\0int b;\0\r\n", 11);
    for (int c = 0; c < 256; c++)
        text += static_cast<char>(c);
    return text;
}

} // namespace

TEST_F(ReaderTest, StreamAndImageReadLongLinesAndNulBytesUnchanged)
{
    ScratchDir scratch;
    std::string text = long_line_and_every_byte(30000);
    write_file("big.c", text);

    SourceContext *context = open_file("big.c");
    ASSERT_NE(context->stream, nullptr);
    EXPECT_EQ(read_all(context), text);
    EXPECT_TRUE(src_eof(context, context->stream));

    ASSERT_EQ(src_seek(context, context->stream, 0, SEEK_SET), 0);
    src_load_image(context);
    ASSERT_TRUE(context->in_memory);
    EXPECT_EQ(context->image_size, text.size());
    EXPECT_EQ(read_all(context), text);
    EXPECT_TRUE(src_eof(context, context->stream));

    // Positions inside the image, both ends included; outside is refused.
    EXPECT_EQ(src_seek(context, nullptr, 0, SEEK_END), 0);
    EXPECT_EQ(src_tell(context, nullptr), text.size());
    EXPECT_EQ(src_seek(context, nullptr, 1, SEEK_END), 1);
    EXPECT_EQ(src_seek(context, nullptr, -1, SEEK_SET), 1);
    EXPECT_EQ(src_tell(context, nullptr), text.size());
    EXPECT_EQ(src_seek(context, nullptr, 11, SEEK_SET), 0);
    EXPECT_EQ(src_getc(context, nullptr), 'x');
    EXPECT_EQ(src_seek(context, nullptr, -1, SEEK_CUR), 0);
    EXPECT_EQ(src_tell(context, nullptr), 11u);
    EXPECT_EQ(src_seek(context, nullptr, 0, SEEK_SET), 0);
    EXPECT_EQ(src_ungetc(context, 's', nullptr), -1);   // at the start
    EXPECT_EQ(src_getc(context, nullptr), 's');
    EXPECT_EQ(src_ungetc(context, 's', nullptr), 's');
    EXPECT_EQ(src_ungetc(context, -1, nullptr), -1);     // end of input is not pushed back
    EXPECT_EQ(src_getc(context, nullptr), 's');

    src_close(context, context->stream);
    EXPECT_EQ(context->stream, nullptr);
    EXPECT_FALSE(context->in_memory);
    EXPECT_EQ(context->image_start, nullptr);
    EXPECT_EQ(src_pop_file(), nullptr);
}

// A file read through a small window: the bytes, positions, steps back and
// seeks of the stream; a file that grows or shrinks while it is read is read
// to its end as it stands then.
TEST_F(ReaderTest, WindowReadsAsTheStream)
{
    ScratchDir scratch;
    std::string text = long_line_and_every_byte(300);
    write_file("big.c", text);

    SourceContext *context = open_file("big.c");
    src_open_window(context, 7);
    ASSERT_TRUE(context->image_window);
    std::string got;
    for (size_t i = 0; i < text.size(); i++) {
        EXPECT_EQ(src_tell(context, context->stream), i);
        int c = src_getc(context, context->stream);
        ASSERT_NE(c, -1) << "at " << i;
        got += static_cast<char>(c);
        if (i % 5 == 0) {   // a step back over the byte just read, also right after a new window
            ASSERT_EQ(src_ungetc(context, c, context->stream), c);
            ASSERT_EQ(src_getc(context, context->stream), c);
        }
    }
    EXPECT_EQ(got, text);
    EXPECT_EQ(src_getc(context, context->stream), -1);
    EXPECT_TRUE(src_eof(context, context->stream));

    // Seeks back before the window, inside it, from the end and past it.
    EXPECT_EQ(src_seek(context, context->stream, 11, SEEK_SET), 0);
    EXPECT_EQ(src_getc(context, context->stream), 'x');
    EXPECT_EQ(src_seek(context, context->stream, -1, SEEK_CUR), 0);
    EXPECT_EQ(src_tell(context, context->stream), 11u);
    EXPECT_EQ(src_seek(context, context->stream, 0, SEEK_SET), 0);
    EXPECT_EQ(read_all(context), text);
    EXPECT_EQ(src_seek(context, context->stream, -2, SEEK_END), 0);
    EXPECT_EQ(src_getc(context, context->stream), 254);
    EXPECT_EQ(src_seek(context, context->stream, 5, SEEK_END), 0);
    EXPECT_EQ(src_getc(context, context->stream), -1);
    EXPECT_EQ(src_seek(context, context->stream, -1, SEEK_SET), 1);

    // Grown while read: the new end is read too; shrunk: the read ends early.
    ASSERT_EQ(src_seek(context, context->stream, 0, SEEK_SET), 0);
    EXPECT_EQ(read_all(context).size(), text.size());
    write_file("big.c", text + "int grown;\n");
    EXPECT_EQ(read_all(context), "int grown;\n");
    ASSERT_EQ(src_seek(context, context->stream, 0, SEEK_SET), 0);
    EXPECT_EQ(src_getc(context, context->stream), 's');
    fs::resize_file("big.c", 100);
    EXPECT_EQ(read_all(context).size(), 99u);

    src_close(context, context->stream);
    EXPECT_FALSE(context->in_memory);
    EXPECT_FALSE(context->image_window);
    EXPECT_EQ(context->image_start, nullptr);
    EXPECT_EQ(src_pop_file(), nullptr);
}

TEST_F(ReaderTest, IncludeStackRelationsAndResume)
{
    ScratchDir scratch;
    write_file("main.c", "0123456789");
    write_file("inc.h", "abc");
    SourceContext *top = open_file("main.c");
    EXPECT_EQ(src_top_file, top->file);
    EXPECT_EQ(current_include_node, top->file->tree_node);
    EXPECT_EQ(top->line, 1u);
    EXPECT_EQ(top->input_line, 1u);
    EXPECT_EQ(top->pushback_char, ' ');
    EXPECT_EQ(src_getc(top, top->stream), '0');
    EXPECT_EQ(src_getc(top, top->stream), '1');

    SourceContext *inner = open_file("inc.h");
    EXPECT_EQ(top->saved_pos, 2u);
    EXPECT_EQ(inner->prev, top);
    EXPECT_EQ(top->next, inner);
    EXPECT_EQ(src_current_file, inner->file);
    EXPECT_EQ(src_top_file, top->file);
    ASSERT_NE(top->file->includes, nullptr);
    EXPECT_EQ(top->file->includes->file(), inner->file);
    EXPECT_TRUE(inner->file->flags & FILE_INCLUDED);
    EXPECT_EQ(read_all(inner), "abc");

    EXPECT_EQ(src_pop_file(), top);
    EXPECT_EQ(src_current, top);
    EXPECT_EQ(src_current_file, top->file);
    EXPECT_EQ(src_current_path, std::string(top->file->dir) + "main.c");
    EXPECT_EQ(src_getc(top, top->stream), '2');

    EXPECT_EQ(src_pop_file(), nullptr);
    EXPECT_EQ(src_stack, nullptr);
    EXPECT_EQ(src_current, nullptr);
    EXPECT_EQ(src_top_file, nullptr);
    EXPECT_EQ(src_current_file, nullptr);
    EXPECT_EQ(current_include_node, nullptr);
    EXPECT_TRUE(src_current_path.empty());
    EXPECT_EQ(src_pop_file(), nullptr);
}

// A file read a second time has its text kept: later readings get the same
// bytes and size from memory. A file read once, an empty one and the texts
// after they are forgotten are read from the disk.
TEST_F(ReaderTest, TextsOfFilesReadAgainAreKept)
{
    ScratchDir scratch;
    std::string text = long_line_and_every_byte(3000);
    write_file("h.h", text);
    write_file("once.h", "x\n");
    write_file("empty.h", "");
    auto read_through = [&](const char *name) {
        SourceContext *context = open_file(name);
        bool kept = src_load_kept_image(context);
        if (!kept) {
            src_load_image(context);
            src_keep_image(context);
        }
        std::string bytes = read_all(context);
        uint32_t size = context->size;
        src_close(context, context->stream);
        src_pop_file();
        return std::make_tuple(kept, bytes, size);
    };
    EXPECT_EQ(read_through("h.h"), std::make_tuple(false, text, (uint32_t)text.size()));
    EXPECT_EQ(read_through("once.h"), std::make_tuple(false, std::string("x\n"), 2u));
    EXPECT_EQ(read_through("h.h"), std::make_tuple(false, text, (uint32_t)text.size()));
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(read_through("h.h"), std::make_tuple(true, text, (uint32_t)text.size()));
        EXPECT_EQ(read_through("empty.h"), std::make_tuple(false, std::string(), 0u));
    }
    EXPECT_EQ(read_through("once.h"), std::make_tuple(false, std::string("x\n"), 2u));
    // A kept text is read in place: a file that includes itself reads it in
    // two contexts at once, and the inner one closed leaves it whole.
    SourceContext *outer = open_file("h.h");
    ASSERT_TRUE(src_load_kept_image(outer));
    EXPECT_EQ(src_getc(outer, outer->stream), (unsigned char)text[0]);
    EXPECT_EQ(read_through("h.h"), std::make_tuple(true, text, (uint32_t)text.size()));
    EXPECT_EQ(read_all(outer), text.substr(1));
    src_close(outer, outer->stream);
    src_pop_file();
    src_forget_kept_texts();
    EXPECT_EQ(read_through("h.h"), std::make_tuple(false, text, (uint32_t)text.size()));
}

TEST_F(ReaderTest, MessagePositionOfTheCurrentContext)
{
    ScratchDir scratch;
    write_file("pos.c", "x\n");
    std::string dir, name;
    unsigned line = 99;
    EXPECT_FALSE(src_message_position(dir, name, line));
    SourceContext *context = open_file("pos.c");
    context->line = 7;
    ASSERT_TRUE(src_message_position(dir, name, line));
    EXPECT_EQ(dir, abs_of(scratch.path()) + "/");
    EXPECT_EQ(name, "pos.c");
    EXPECT_EQ(line, 7u);
    msg_warning("odd %s", "100%");
    EXPECT_NE(messages.find(dir + "pos.c(7): warning: odd 100%\n"), std::string::npos) << messages;
    messages.clear();
    src_print_position_prefix("error");
    EXPECT_EQ(messages, dir + "pos.c(7): error: ");
}

// A small project for the include search:
//   p/src/x.c, p/src/a.h, p/src/sub/s.h, p/src/hdr/n.h, p/src/longfile.hpp
//   p/inc/a.h, p/inc/only.h, p/inc/rel.h, p/other/o.h, p/other/Mixed.H
struct IncludeSearchTest : ReaderTest {
    ScratchDir scratch;
    std::string p;
    void SetUp() override
    {
        ReaderTest::SetUp();
        p = abs_of(scratch.path() / "p");
        for (const char *f : {"src/x.c", "src/a.h", "src/sub/s.h", "src/hdr/n.h", "src/longfile.hpp", "inc/a.h",
                              "inc/only.h", "inc/rel.h", "other/o.h", "other/Mixed.H"})
            write_file(scratch.path() / "p" / f, "\n");
        open_file(p + "/src/x.c");
        main_context = src_current;
    }
    std::string find(const std::string &name, bool quoted, bool expect = true)
    {
        std::string n = name;
        EXPECT_EQ(src_find_include_file(n, quoted), expect) << name;
        return n;
    }
};

TEST_F(IncludeSearchTest, QuotedAndAngleIncludes)
{
    src_append_include_dir((p + "/inc").c_str());
    EXPECT_EQ(find("a.h", true), p + "/src/a.h");    // the including file's directory first
    EXPECT_EQ(find("a.h", false), p + "/inc/a.h");   // not looked for there
    EXPECT_EQ(find("only.h", true), p + "/inc/only.h");
    EXPECT_EQ(find("A.H", true), p + "/src/a.h");    // case-insensitive match in the directory
    EXPECT_EQ(find("sub\\s.h", true), p + "/src/sub/s.h");
    EXPECT_EQ(find(p + "/inc/rel.h", false), p + "/inc/rel.h");
    // Relations from the top file to every file found.
    int relations = 0;
    for (IncludeRelation *r = src_top_file->includes; r; r = r->next())
        relations++;
    EXPECT_EQ(relations, 5);
    EXPECT_TRUE(messages.empty()) << messages;

    // From a nested file: quoted names are also looked for in the directories
    // of the files on the stack, from the top-level file inward.
    open_file(p + "/other/o.h");
    EXPECT_EQ(find("a.h", true), p + "/src/a.h");
    EXPECT_EQ(find("mixed.h", true), p + "/other/Mixed.H");
}

// A folder of the search that does not exist hides no other: not one whose
// name begins with the same letters, nor the folder in front of it.
TEST_F(IncludeSearchTest, FoldersThatDoNotExistHideNoOther)
{
    src_append_include_dir((p + "/in/deep").c_str());
    src_append_include_dir((p + "/src/nope").c_str());
    src_append_include_dir((p + "/inc").c_str());
    src_append_include_dir((p + "/src").c_str());
    find("none.h", false, false);
    find("sub/none.h", false, false);
    EXPECT_EQ(find("only.h", false), p + "/inc/only.h");
    EXPECT_EQ(find("hdr/n.h", false), p + "/src/hdr/n.h");
    EXPECT_EQ(find("s.h", true, false), "s.h");
    EXPECT_EQ(find("sub/s.h", false), p + "/src/sub/s.h");
    EXPECT_EQ(find("nope.h", false, false), "nope.h");
}

TEST_F(IncludeSearchTest, RelativeIncludeDirectories)
{
    // Step 6: a relative directory is tried from the current file's directory.
    fs::current_path(scratch.path());
    src_append_include_dir("../inc");
    EXPECT_EQ(find("rel.h", false), p + "/inc/rel.h");
    // Step 5: from the top-level file's directory while a nested file is read.
    src_append_include_dir("hdr");
    open_file(p + "/other/o.h");
    EXPECT_EQ(find("n.h", false), p + "/src/hdr/n.h");
    // A rooted directory names one folder from anywhere: it is not taken
    // below the top-level file's directory.
    src_append_include_dir((p + "/other").c_str());
    write_file(p + "/src" + p + "/other/deep.h", "\n");
    find("deep.h", false, false);
    main_context = nullptr;
    find("n.h", false, false);
    EXPECT_NE(messages.find("error: can't find include file n.h (at or near line 1)"), std::string::npos)
        << messages;
}

TEST_F(IncludeSearchTest, SearchesMadeAgainEndWhereTheyWouldFromThere)
{
    write_file(scratch.path() / "p/other/a.h", "\n");
    // A quoted name is found in the folder of the file being read, each time.
    EXPECT_EQ(find("a.h", true), p + "/src/a.h");
    open_file(p + "/other/o.h");
    EXPECT_EQ(find("a.h", true), p + "/other/a.h");
    src_pop_file();
    EXPECT_EQ(find("a.h", true), p + "/src/a.h");
    // A name found before is still refused while that file is open.
    open_file(p + "/src/a.h");
    messages.clear();
    find("a.h", true, false);
    EXPECT_NE(messages.find("warning: recursive call of include file " + p + "/src/a.h"), std::string::npos)
        << messages;
    src_pop_file();
    // Include directories added later come first where they are put.
    src_append_include_dir((p + "/src").c_str());
    EXPECT_EQ(find("a.h", false), p + "/src/a.h");
    src_prepend_include_dir((p + "/inc").c_str());
    EXPECT_EQ(find("a.h", false), p + "/inc/a.h");
}

TEST_F(IncludeSearchTest, MissingRecursiveScannedAndShortNames)
{
    src_current->line = 12;
    std::string name = find("nothere.h", false, false);
    EXPECT_EQ(name, "nothere.h");
    EXPECT_NE(messages.find("x.c(12): error: can't find include file nothere.h (at or near line 12)\n"),
              std::string::npos)
        << messages;

    messages.clear();
    option_word_b |= OPT_MISSING_INCLUDE_WARNING;
    find("nothere.h", true, false);
    EXPECT_NE(messages.find("warning: can't find include file nothere.h"), std::string::npos) << messages;
    option_word_b &= ~OPT_MISSING_INCLUDE_WARNING;

    // "-I8.3": one report, then the short name is found.
    messages.clear();
    option_word_b |= OPT_INCLUDE_8P3;
    EXPECT_EQ(find("longfilename.hpp", true), p + "/src/longfile.hpp");
    EXPECT_EQ(messages.find("can't find include file longfilename.hpp"),
              messages.rfind("can't find include file"));
    option_word_b &= ~OPT_INCLUDE_8P3;

    // An include of a file open on the stack is reported, not followed.
    messages.clear();
    open_file(p + "/src/a.h");
    find("a.h", true, false);
    EXPECT_NE(messages.find("warning: recursive call of include file " + p + "/src/a.h"), std::string::npos)
        << messages;
    find("x.c", true, false);

    // A pipe is no include file.
    ASSERT_EQ(mkfifo((p + "/src/fifo.h").c_str(), 0600), 0);
    messages.clear();
    find("fifo.h", true, false);
    EXPECT_NE(messages.find("can't find include file fifo.h"), std::string::npos) << messages;

    // A file scanned as a top-level source is found but not scanned again.
    file_find_or_add((p + "/inc/only.h").c_str())->flags |= FILE_SCANNED;
    src_append_include_dir((p + "/inc").c_str());
    EXPECT_EQ(find("only.h", false, false), p + "/inc/only.h");
}

TEST_F(IncludeSearchTest, EndlessChainThroughALinkLoopEnds)
{
    // loop -> . : "loop/loop/.../a.h" names the same file under ever longer paths.
    fs::create_directory_symlink(".", scratch.path() / "p" / "src" / "loop");
    open_file(p + "/src/a.h");
    find("loop/a.h", true, false);
    EXPECT_NE(messages.find("recursive call of include file"), std::string::npos) << messages;
}

TEST_F(IncludeSearchTest, IncludePathLookupAndMarkerPaths)
{
    src_append_include_dir((p + "/inc").c_str());
    src_append_include_dir(p.c_str());
    std::string path = "c:\\whatever\\only.h";
    EXPECT_TRUE(src_find_on_include_path(path));
    EXPECT_EQ(path, p + "/inc/only.h");
    path = "src/hdr/n.h";   // the directory below an include directory
    EXPECT_TRUE(src_find_on_include_path(path));
    EXPECT_EQ(path, p + "/src/hdr/n.h");
    path = "none.h";
    EXPECT_FALSE(src_find_on_include_path(path));
    EXPECT_EQ(path, "none.h");
    EXPECT_TRUE(messages.empty());

    path = "a.h";   // in the current file's directory
    src_resolve_marker_path(path);
    EXPECT_EQ(path, p + "/src/a.h");
    path = "only.h";   // along the include directories
    src_resolve_marker_path(path);
    EXPECT_EQ(path, p + "/inc/only.h");
    path = "/no/such/file.h";
    src_resolve_marker_path(path);
    EXPECT_EQ(path, "/no/such/file.h");
}

TEST_F(ReaderTest, LineMarkersSwitchFileAndLine)
{
    ScratchDir scratch;
    write_file("t.c", "# 10 \"a.h\"\nx\n# 3 \"t.c\"\ny\n#line 20\nz\n");
    write_file("a.h", "\n");
    SourceContext *top = open_file("t.c");
    top->size = static_cast<uint32_t>(fs::file_size("t.c"));
    src_load_image(top);
    main_context = top;
    FileRecord *t = top->file;

    ASSERT_EQ(scan_next_token(), 1);   // '#'
    ASSERT_EQ(scan_next_token(), 1);   // 10
    EXPECT_EQ(src_read_line_marker(), 1);
    EXPECT_EQ(src_current, &src_marker_context);
    ASSERT_NE(src_current_file, nullptr);
    EXPECT_STREQ(src_current_file->name, "a.h");
    EXPECT_TRUE(src_current_file->flags & FILE_INCLUDED);
    EXPECT_EQ(t->lines, 1u);   // the file being left
    ASSERT_EQ(scan_next_token(), 1);   // newline
    ASSERT_EQ(scan_next_token(), 1);
    EXPECT_STREQ(token_text, "x");
    EXPECT_EQ(src_current->line, 10u);

    while (scan_next_token() == 1 && token_text[0] != '#') {
    }
    ASSERT_EQ(scan_next_token(), 1);   // 3
    EXPECT_EQ(src_read_line_marker(), 1);
    EXPECT_EQ(src_current, top);   // back in the top-level file
    EXPECT_EQ(src_current_file, t);
    ASSERT_EQ(scan_next_token(), 1);
    ASSERT_EQ(scan_next_token(), 1);
    EXPECT_STREQ(token_text, "y");
    EXPECT_EQ(top->line, 3u);

    while (scan_next_token() == 1 && token_text[0] != '#') {
    }
    ASSERT_EQ(scan_next_token(), 1);   // line
    EXPECT_EQ(src_read_line_marker(), 1);
    ASSERT_EQ(scan_next_token(), 1);
    EXPECT_STREQ(token_text, "z");
    EXPECT_EQ(top->line, 20u);
    EXPECT_EQ(scan_next_token(), 1);   // final newline
    EXPECT_EQ(src_read_line_marker(), -1);
}

TEST_F(ReaderTest, NamePairLines)
{
    ScratchDir scratch;
    write_file("pairs.txt", "# comment\n\n   \n  ULONG = unsigned  long \r\n\xFFjunk\nX=Y\nBAD=a-b\nMODE\n");
    FILE *f = fopen("pairs.txt", "r");
    ASSERT_NE(f, nullptr);
    while (!feof(f))
        opt_read_name_pair_line(f);
    fclose(f);
    std::vector<std::string> got;
    for (StringNode *n = define_texts; n; n = n->next)
        got.push_back(n->text);
    EXPECT_EQ(got, (std::vector<std::string>{"ULONG = unsigned  long ", "X=Y", "BAD=a-b", "MODE"}));
    EXPECT_TRUE(opt_add_name_pair("X=Y"));   // listed once
    int n = 0;
    for (StringNode *node = define_texts; node; node = node->next)
        n++;
    EXPECT_EQ(n, 4);
}

// File arguments: a small tree scanned through the scan driver.
struct FileArgumentTest : ReaderTest {
    ScratchDir scratch;
    void SetUp() override
    {
        ReaderTest::SetUp();
        for (const char *f : {"d/b.c", "d/A.C", "d/.hidden.c", "d/notes.txt", "d/sub/c.c", "d/sub/.hid/e.c",
                              "d/sub/deeper/f.c", "d/.hdir/g.c", "d/Zub/h.c"})
            write_file(scratch.path() / f, "struct s { int i; };\n");
        fs::create_directories(scratch.path() / "d" / "dir.c");
        fs::create_directory_symlink(scratch.path() / "d" / "sub", scratch.path() / "d" / "link");
        messages.clear();
    }
    // The files scanned, in order, relative to the scratch directory.
    std::vector<std::string> scanned()
    {
        std::vector<std::string> out;
        std::string base = abs_of(scratch.path()) + "/";
        for (FileRecord *r = file_table; r; r = r->next)
            if (r->flags & FILE_SCANNED)
                out.push_back((std::string(r->dir) + r->name).substr(base.size()));
        return out;
    }
};

TEST_F(FileArgumentTest, WildcardsFollowTheWindowsRules)
{
    src_scan_file_argument("d/*.c");
    EXPECT_EQ(scanned(), (std::vector<std::string>{"d/A.C", "d/b.c"}));
    src_scan_file_argument("d/*.*");
    EXPECT_EQ(scanned(), (std::vector<std::string>{"d/A.C", "d/b.c", "d/notes.txt"}));
    EXPECT_EQ(messages.find("no matching"), std::string::npos);
    src_scan_file_argument("d/*.x");
    EXPECT_NE(messages.find("no matching files found for 'd/*.x'\n"), std::string::npos) << messages;
    messages.clear();
    src_scan_file_argument("+d/*.x");
    EXPECT_EQ(messages.find("no matching"), std::string::npos) << messages;
    src_scan_file_argument("d/*/c.c");   // wildcards in the directory: ignored
    EXPECT_TRUE(messages.empty()) << messages;
}

TEST_F(FileArgumentTest, SubdirectorySearch)
{
    src_scan_file_argument("+d/*.c");
    // Files of a directory before its subdirectories; hidden names skipped;
    // the symbolic link to sub is not followed.
    EXPECT_EQ(scanned(), (std::vector<std::string>{"d/A.C", "d/b.c", "d/sub/c.c", "d/sub/deeper/f.c", "d/Zub/h.c"}));
}

TEST_F(FileArgumentTest, PlainArgumentsAndRepeats)
{
    src_scan_file_argument("d/b.c");
    src_scan_file_argument("d/b.c");
    src_scan_file_argument("D/B.C");   // the stored letter case
    src_scan_file_argument("d/dir.c");
    src_scan_file_argument(".");
    src_scan_file_argument("..");
    ASSERT_EQ(mkfifo("d/pipe.c", 0600), 0);   // never opened: it would block the run
    src_scan_file_argument("d/pipe.c");
    src_scan_file_argument("d/p*.c");
    EXPECT_EQ(scanned(), (std::vector<std::string>{"d/b.c"}));
    size_t first = messages.find("processing");
    ASSERT_NE(first, std::string::npos) << messages;
    EXPECT_EQ(messages.find("processing", first + 1), std::string::npos) << messages;
    src_scan_file_argument("d/missing.c");
    EXPECT_NE(messages.find("error opening"), std::string::npos) << messages;
    EXPECT_EQ(main_context, nullptr);
}

TEST_F(FileArgumentTest, StopEndsTheExpansion)
{
    run_stop_requested = 1;
    src_scan_file_argument("+d/*.c");
    EXPECT_TRUE(scanned().empty());
}

// Whole runs: list files, include directories from "-I", "-E" and INCLUDE.
namespace {

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

struct EnvVar {
    std::string name;
    EnvVar(const char *n, const char *value) : name(n) { setenv(n, value, 1); }
    ~EnvVar() { unsetenv(name.c_str()); }
};

} // namespace

TEST(FileArgumentRun, ListFilesNameEachFileOnce)
{
    ScratchDir scratch;
    write_file("src/one.c", "struct one { int i; };\n");
    write_file("src/two.c", "struct two { int i; };\n");
    write_file("files.lst", "# sources\nsrc/one.c src/one.c\n+*.c  # again\nsrc/*.x\n");
    EngineRun run = run_engine({"-N", "@files.lst"});
    EXPECT_EQ(run.result, 0) << run.output;
    std::string dir = abs_of(scratch.path());
    EXPECT_EQ(count_of(run.output, "processing " + dir + "/src/one.c\n"), 1u) << run.output;
    EXPECT_EQ(count_of(run.output, "processing " + dir + "/src/two.c\n"), 1u) << run.output;
    EXPECT_LT(run.output.find("src/one.c\n"), run.output.find("src/two.c\n"));
    EXPECT_NE(run.output.find("no matching files found for 'src/*.x'\n"), std::string::npos) << run.output;

    run = run_engine({"-N", "nothing*.c"});
    EXPECT_NE(run.output.find("no matching files found for 'nothing*.c'\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nothing to do!"), std::string::npos) << run.output;
}

TEST(FileArgumentRun, IncludeDirectoriesFromOptionsAndEnvironment)
{
    ScratchDir scratch;
    write_file("main.c", "#include <one.h>\n#include <two.h>\n#include <three.h>\n#include <four.h>\n"
                         "#include <gone.h>\nstruct m { int i; };\n");
    for (const char *f : {"d1/one.h", "d2/two.h", "d3/three.h", "d4/four.h"})
        write_file(f, "struct x { int i; };\n");
    std::string dir = abs_of(scratch.path());
    EnvVar include("INCLUDE", "d1:d2;d3");
    EnvVar mine("MYINC", "d4");
    EngineRun run = run_engine({"-N", "-I", "-Emyinc", "main.c"});
    for (const char *f : {"d1/one.h", "d2/two.h", "d3/three.h", "d4/four.h"})
        EXPECT_NE(run.output.find("include file processing " + dir + "/" + f + " [include level 1]"),
                  std::string::npos)
            << f << "\n"
            << run.output;
    EXPECT_NE(run.output.find(dir + "/main.c(5): error: can't find include file gone.h (at or near line 5)\n"),
              std::string::npos)
        << run.output;

    // "-I*": a missing include file is a warning.
    run = run_engine({"-N", "-I*", "-Id1", "main.c"});
    EXPECT_NE(run.output.find("warning: can't find include file two.h (at or near line 2)\n"), std::string::npos)
        << run.output;
}

TEST(FileArgumentRun, RecursiveIncludeIsReportedNotFollowed)
{
    ScratchDir scratch;
    write_file("self.h", "#include \"self.h\"\nstruct s { int i; };\n");
    write_file("main.c", "#include \"self.h\"\n");
    EngineRun run = run_engine({"-N", "-I", "main.c"});
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(count_of(run.output, "recursive call of include file"), 1u) << run.output;
    EXPECT_EQ(count_of(run.output, "include file processing"), 1u) << run.output;
}

TEST(FileArgumentRun, LongLinesAndNulBytes)
{
    ScratchDir scratch;
    std::string names;
    for (int i = 0; names.size() < 30000; i++)
        names += (i ? ", v" : "v") + std::to_string(i);
    write_file("long.c", "/* " + std::string(30000, 'x') + " */\nstruct a { int " + names + "; };\n");
    write_file("nul.c", std::string("struct b {\0 int i; };\n\0\0\nstruct c { int j; };\n", 45));
    EngineRun run = run_engine({"-N", "long.c", "nul.c"});
    EXPECT_EQ(run.result, 0) << run.output;
    std::string dir = abs_of(scratch.path());
    EXPECT_EQ(run.output.find("overflow"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("2 source files"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(dir + "/nul.c(1): warning: unexpected character '0x00'"), std::string::npos)
        << run.output;
    EXPECT_EQ(count_of(run.output, dir + "/nul.c(2): warning: unexpected character '0x00'"), 2u) << run.output;
}
