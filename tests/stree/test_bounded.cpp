// Huge and hostile input: include graphs read once, deep nesting, long
// literals, many members, outputs that cannot be written.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "core/poll.h"
#include "support/test_support.h"

namespace {

// A diamond include graph of the given depth: level k has a<k>.h and b<k>.h,
// each including both headers of the next level. flat.c includes the first
// level at file level; wrap.c includes it inside a structure body, where
// every header is read at every inclusion (the unrolled reading).
void write_diamond(int depth, bool cycle = false)
{
    // With a cycle, every header includes f.h, and f.h and c.h include each
    // other (the features.h and sys/cdefs.h pattern).
    if (cycle) {
        write_file("f.h", "#include \"c.h\"\nstruct f { int i; };\n");
        write_file("c.h", "#include \"f.h\"\nstruct c { int i; };\n");
    }
    for (int k = 1; k <= depth; k++) {
        for (char x : {'a', 'b'}) {
            std::string text = cycle ? "#include \"f.h\"\n" : "";
            if (k < depth)
                text += "#include \"a" + std::to_string(k + 1) + ".h\"\n#include \"b" + std::to_string(k + 1) +
                        ".h\"\n";
            text += std::string("struct ") + x + std::to_string(k) + " { int i; };\n";
            write_file(std::string(1, x) + std::to_string(k) + ".h", text);
        }
    }
    write_file("flat.c", "#include \"a1.h\"\n#include \"b1.h\"\nstruct top {\nint i; };\n");
    write_file("wrap.c", "struct top {\n#include \"a1.h\"\n#include \"b1.h\"\nint i; };\n");
}

std::string section(const std::string &list, const std::string &from, const std::string &to)
{
    size_t a = list.find(from);
    size_t b = list.find(to, a == std::string::npos ? 0 : a);
    if (a == std::string::npos || b == std::string::npos)
        return std::string();
    return list.substr(a, b - a);
}

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        n++;
    return n;
}

// The scanned figures of the source's line in the file information.
std::string scanned_figures(const std::string &list, const std::string &source)
{
    std::smatch m;
    std::regex line(source + R"(\s*:\s*\d+/\s*(\d+) bytes,\s*\d+/\s*(\d+) lines,.*\(\* (.*) \*\))");
    if (!std::regex_search(list, m, line))
        return std::string();
    return m[1].str() + " " + m[2].str() + " " + m[3].str();
}

// Runs main.c with g.h, where a.h and b.h each include g.h: g.h is read the
// given number of times, and both its inclusions are counted and listed.
void expect_g_read(const std::string &header, const std::string &main, unsigned readings)
{
    ScratchDir scratch;
    write_file("g.h", header);
    write_file("a.h", "#include \"g.h\"\n");
    write_file("b.h", "#include \"g.h\"\n");
    write_file("main.c", main);
    EngineRun run = run_engine({"-I", "-M", "-filetree", "-omain.lst", "main.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(count_of(run.output, "g.h [include level"), readings) << run.output;
    std::string list = read_file("main.lst");
    EXPECT_NE(list.find("g.h (2 * included)"), std::string::npos) << list;
    std::string tree = section(list, "INCLUDE FILE HIERARCHY", "FILE INFORMATION");
    EXPECT_EQ(count_of(tree, "g.h"), 2u) << tree;
}

} // namespace

// A header included again at file level is not read again; the dependency
// list, the include tree, the counts and the scanned figures are those of
// the unrolled reading.
TEST(IncludeGraph, DiamondReadOnceEqualsUnrolledReading)
{
    // With a cycle inside the shared headers, the readings that hold the
    // whole cycle are still read once.
    {
        ScratchDir scratch;
        write_diamond(4, true);
        EngineRun flat = run_engine({"-I", "-M", "-filetree", "-oflat.lst", "flat.c"});
        EngineRun wrap = run_engine({"-I", "-M", "-filetree", "-owrap.lst", "wrap.c"});
        ASSERT_EQ(flat.result, 0) << flat.output;
        EXPECT_EQ(count_of(flat.output, "a4.h [include level"), 1u) << flat.output;
        EXPECT_EQ(count_of(flat.output, "c.h [include level"), 1u) << flat.output;
        std::string a = section(read_file("flat.lst"), "SOURCE FILE - INCLUDE", "FILE INFORMATION");
        std::string b = section(read_file("wrap.lst"), "SOURCE FILE - INCLUDE", "FILE INFORMATION");
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, replace_all(b, "wrap.c", "flat.c"));
    }
    ScratchDir scratch;
    write_diamond(5);
    EngineRun flat = run_engine({"-I", "-M", "-filetree", "-oflat.lst", "flat.c"});
    ASSERT_EQ(flat.result, 0) << flat.output;
    EngineRun wrap = run_engine({"-I", "-M", "-filetree", "-owrap.lst", "wrap.c"});
    ASSERT_EQ(wrap.result, 0) << wrap.output;
    // The unrolled reading reads the deepest header 16 times, the other once.
    EXPECT_EQ(count_of(wrap.output, "a5.h [include level"), 16u) << wrap.output;
    EXPECT_EQ(count_of(flat.output, "a5.h [include level"), 1u) << flat.output;

    std::string flat_list = read_file("flat.lst"), wrap_list = read_file("wrap.lst");
    for (auto [from, to] : {std::pair<std::string, std::string>{"SOURCE FILE - INCLUDE", "INCLUDE FILE HIERARCHY"},
                            {"INCLUDE FILE HIERARCHY", "FILE INFORMATION"}}) {
        std::string a = section(flat_list, from, to), b = section(wrap_list, from, to);
        EXPECT_FALSE(a.empty()) << flat_list;
        EXPECT_EQ(a, replace_all(b, "wrap.c", "flat.c"));
    }
    EXPECT_NE(flat_list.find("a5.h (16 * included)"), std::string::npos) << flat_list;
    EXPECT_NE(flat_list.find("b3.h (4 * included)"), std::string::npos) << flat_list;
    EXPECT_EQ(count_of(section(flat_list, "INCLUDE FILE HIERARCHY", "FILE INFORMATION"), "a5.h"), 16u);
    // Scanned bytes differ only by the source's own size; lines and counts
    // are equal.
    std::string f = scanned_figures(flat_list, "flat.c"), w = scanned_figures(wrap_list, "wrap.c");
    ASSERT_FALSE(f.empty()) << flat_list;
    EXPECT_EQ(f.substr(f.find(' ')), w.substr(w.find(' ')));
    // The analysis database holds the unrolled include rows too: a run that
    // reads it back writes the same sections.
    ASSERT_EQ(run_engine({"-I", "-G", "-oone.lst", "flat.c"}).result, 0);
    EngineRun again = run_engine({"-g", "-M", "-filetree", "-otwo.lst"});
    ASSERT_EQ(again.result, 0) << again.output;
    std::string two = read_file("two.lst");
    EXPECT_EQ(section(two, "SOURCE FILE - INCLUDE", "FILE INFORMATION"),
              section(flat_list, "SOURCE FILE - INCLUDE", "FILE INFORMATION"));
}

// A guarded header met again in a unit's include tree is listed without
// what it includes (a compiler sees nothing of it there), so the tree stays
// as large as the headers read; an unguarded one is listed in full each time.
// Counts are those of the unrolled reading; the database rows give the same
// tree when read back.
TEST(IncludeGraph, GuardedHeaderListedInFullOnce)
{
    ScratchDir scratch;
    auto guarded = [](const std::string &name, const std::string &text) {
        return "#ifndef " + name + "\n#define " + name + "\n" + text + "#endif\n";
    };
    write_file("leaf.h", guarded("LEAF_H", "struct leaf { int i; };\n"));
    write_file("g.h", guarded("G_H", "#include \"leaf.h\"\n#include \"u.h\"\n"));
    write_file("u.h", "#include \"leaf.h\"\n");
    write_file("a.h", guarded("A_H", "#include \"g.h\"\n"));
    write_file("b.h", guarded("B_H", "#include \"g.h\"\n"));
    write_file("main.c", "#include \"a.h\"\n#include \"b.h\"\n#include \"g.h\"\nstruct m { int i; };\n");
    ASSERT_EQ(run_engine({"-I", "-M", "-filetree", "-Gdb", "-omain.lst", "main.c"}).result, 0);
    std::string list = read_file("main.lst");
    std::string tree = section(list, "INCLUDE FILE HIERARCHY", "FILE INFORMATION");
    EXPECT_EQ(count_of(tree, "/g.h"), 3u) << tree;
    EXPECT_EQ(count_of(tree, "/u.h"), 1u) << tree;
    EXPECT_EQ(count_of(tree, "/leaf.h"), 2u) << tree;
    EXPECT_NE(list.find("leaf.h (6 * included)"), std::string::npos) << list;
    EngineRun again = run_engine({"-gdb", "-M", "-filetree", "-otwo.lst"});
    ASSERT_EQ(again.result, 0) << again.output;
    EXPECT_EQ(section(read_file("two.lst"), "INCLUDE FILE HIERARCHY", "FILE INFORMATION"), tree);
}

// Stream pragmas in a plain header ("#pragma includefile" enters a node of
// its own, "#pragma includefileend" leaves one) must not move where the next
// include lands: a header included again was put inside its own first
// reading, and the walks of the include tree went round until the stack ran
// out.
TEST(IncludeGraph, StreamPragmasInAHeaderKeepTheTreeInShape)
{
    for (const char *pragma : {"#pragma includefile \"x.h\"\n", "#pragma includefileend 0 0 0 0\n"}) {
        SCOPED_TRACE(pragma);
        ScratchDir scratch;
        write_file("main.c", "#include \"h.h\"\n#include \"h.h\"\nstruct m { int i; };\n");
        write_file("h.h", std::string(pragma) + "struct h { int i; };\n");
        EngineRun run = run_engine({"-I", "-M", "-filetree", "-Gdb", "-omain.lst", "main.c"});
        ASSERT_EQ(run.result, 0) << run.output;
        std::string tree = section(read_file("main.lst"), "INCLUDE FILE HIERARCHY", "FILE INFORMATION");
        std::string h = (scratch.path() / "h.h").string();
        EXPECT_NE(tree.find("\n \u251c " + h + "\n"), std::string::npos) << tree;
        EXPECT_NE(tree.find("\n \u2514 " + h + "\n"), std::string::npos) << tree;
    }
}

// Depth 30 unrolled is a billion readings; read once it ends at once, with
// the counts of the unrolled reading.
TEST(IncludeGraph, DeepDiamondEndsWithUnrolledCounts)
{
    ScratchDir scratch;
    write_diamond(30);
    EngineRun run = run_engine({"-I", "-M", "-oflat.lst", "flat.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    std::string list = read_file("flat.lst");
    EXPECT_NE(list.find("a30.h (536870912 * included)"), std::string::npos) << list;
    EXPECT_NE(list.find("b2.h (2 * included)"), std::string::npos) << list;
}

// Headers read inside a body (the X-macro pattern) are read every time; a
// cycle is refused on the stack where the unrolled reading refuses it; a
// header scanned as a source is not read as an include.
TEST(IncludeGraph, BodiesCyclesAndScannedSources)
{
    ScratchDir scratch;
    write_file("colors.def", "RED, GREEN\n");
    write_file("x.c", "enum e1 {\n#include \"colors.def\"\n};\nenum e2 {\n#include \"colors.def\"\n};\n");
    EngineRun run = run_engine({"-I", "-M", "-ox.lst", "x.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(count_of(run.output, "colors.def [include level"), 2u) << run.output;
    EXPECT_NE(read_file("x.lst").find("colors.def (2 * included)"), std::string::npos);

    // p.h and q.h include each other: main reads p.h (q.h inside, p.h
    // refused), then q.h (p.h inside, q.h refused).
    write_file("p.h", "#include \"q.h\"\nstruct p { int i; };\n");
    write_file("q.h", "#include \"p.h\"\nstruct q { int i; };\n");
    write_file("m.c", "#include \"p.h\"\n#include \"q.h\"\n#include \"p.h\"\n");
    run = run_engine({"-I", "-M", "-filetree", "-om.lst", "m.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    std::string tree = section(read_file("m.lst"), "INCLUDE FILE HIERARCHY", "FILE INFORMATION");
    EXPECT_EQ(count_of(tree, "p.h"), 3u) << tree;
    EXPECT_EQ(count_of(tree, "q.h"), 3u) << tree;
    EXPECT_NE(read_file("m.lst").find("p.h (3 * included)"), std::string::npos) << read_file("m.lst");
}

// Inside a body a header is read where it stands, except where a compiler
// would see nothing of it: it has an include guard or #pragma once, it was
// read at file level earlier in the same unit, and its guard macro was not
// undefined since. Then its inclusion is counted (and listed in the include
// tree) but it is not read.
TEST(IncludeGraph, GuardedHeaderInBodyAfterFileLevel)
{
    const std::string member = "struct inner { int x; };\n";
    struct Case {
        const char *name;
        std::string header;
        std::string before_body;   // text of main.c between the two inclusions
        bool file_level_first;
        unsigned readings;
    } cases[] = {
        {"guard", "#ifndef G_H\n#define G_H\n" + member + "#endif\n", "", true, 1},
        {"guard by if !defined", "/* guard */\n#if !defined(G_H)\n#define G_H 1\n" + member + "#endif /* G_H */\n", "",
         true, 1},
        {"pragma once", "#pragma once\n" + member, "", true, 1},
        {"no guard", member, "", true, 2},
        {"guard not defined", "#ifndef G_H\n#define OTHER_H\n" + member + "#endif\n", "", true, 2},
        {"text after the guard", "#ifndef G_H\n#define G_H\n#endif\n" + member, "", true, 2},
        {"else in the guard", "#ifndef G_H\n#define G_H\n" + member + "#else\nint b;\n#endif\n", "", true, 2},
        {"guard undefined", "#ifndef G_H\n#define G_H\n" + member + "#endif\n", "#undef G_H\n", true, 2},
        {"only in bodies", "#ifndef G_H\n#define G_H\n" + member + "#endif\n", "", false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = "struct outer {\n#include \"g.h\"\nint b; };\n";
        std::string first = c.file_level_first ? "#include \"g.h\"\n" : body;
        expect_g_read(c.header, first + c.before_body + body, c.readings);
    }
    // Read at file level by another unit only: the guard is not defined here.
    ScratchDir scratch;
    write_file("g.h", "#ifndef G_H\n#define G_H\n" + member + "#endif\n");
    write_file("one.c", "#include \"g.h\"\n");
    write_file("two.c", "struct outer {\n#include \"g.h\"\nint b; };\n");
    EngineRun run = run_engine({"-I", "-M", "-otwo.lst", "one.c", "two.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(count_of(run.output, "g.h [include level"), 2u) << run.output;
}

// Inside one body, a guarded header read to its end there is not read again
// at a later inclusion in the same body (directly or through other headers);
// its inclusion is still counted and listed. In another body, also one
// nested in the first, it is read again.
TEST(IncludeGraph, GuardedHeaderTwiceInOneBody)
{
    const std::string guarded = "#ifndef G_H\n#define G_H\nstruct inner { int x; };\n#endif\n";
    const std::string inc = "#include \"g.h\"\n";
    struct Case {
        const char *name;
        std::string header;
        std::string main;
        unsigned readings;
    } cases[] = {
        {"guard", guarded, "struct outer {\n" + inc + inc + "int b; };\n", 1},
        {"pragma once", "#pragma once\nstruct inner { int x; };\n", "struct outer {\n" + inc + inc + "int b; };\n",
         1},
        {"through two headers", guarded, "struct outer {\n#include \"a.h\"\n#include \"b.h\"\nint b; };\n", 1},
        {"in a function body", guarded, "int f(void) {\n" + inc + "int i;\n" + inc + "return 0; }\n", 1},
        {"no guard", "struct inner { int x; };\n", "struct outer {\n" + inc + inc + "int b; };\n", 2},
        {"guard undefined", guarded, "struct outer {\n" + inc + "#undef G_H\n" + inc + "int b; };\n", 2},
        {"two bodies", guarded, "struct o1 {\n" + inc + "int b; };\nstruct o2 {\n" + inc + "int b; };\n", 2},
        {"nested body", guarded, "struct outer {\n" + inc + "struct in { int c;\n" + inc + "} i; int b; };\n", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expect_g_read(c.header, c.main, c.readings);
    }
}

// A 1 MB string literal is read whole; a name beyond the token limit keeps
// its message, and the run still writes its list for what it read.
TEST(LongInput, LiteralsAndNames)
{
    ScratchDir scratch;
    write_file("lit.c", "struct a { int i; };\nchar *s = \"" + std::string(1 << 20, 'x') +
                            "\";\nchar c = '" + std::string(100000, 'y') + "';\nstruct b { int j; };\n");
    EngineRun run = run_engine({"-olit.lst", "lit.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(run.output.find("overflow"), std::string::npos) << run.output;
    std::string list = read_file("lit.lst");
    EXPECT_NE(list.find("struct a "), std::string::npos);
    EXPECT_NE(list.find("struct b "), std::string::npos);

    write_file("name.c", "struct a { int i; };\nint " + std::string(5000, 'n') + ";\nstruct b { int j; };\n");
    run = run_engine({"-oname.lst", "name.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_NE(run.output.find("name.c(2): error: internal buffer overflow"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("nothing to do"), std::string::npos) << run.output;
    EXPECT_NE(read_file("name.lst").find("struct a "), std::string::npos);
}

// Outputs that cannot be opened or written: each gets its message with the
// system's text or what the name is; any requested output that could not be
// written ends the run with 1 (a main list that is no regular file falls
// back to the default name). Devices are never written nor removed.
TEST(Outputs, RefusedAndFailingOutputs)
{
    ScratchDir scratch;
    write_file("ok.c", "struct a { int i; };\n");
    struct Case {
        std::vector<std::string> words;
        int result;
        std::string message;
    } cases[] = {
        {{"-o/dev/full", "ok.c"}, 0, "output file /dev/full is a device, using default output file"},
        {{"-TAGS/dev/full", "ok.c"}, 1, "error opening /dev/full: is a device"},
        {{"-ook.c/x.lst", "ok.c"}, 1, std::string("error opening output file ok.c/x.lst: ") + strerror(ENOTDIR)},
        {{"-omissing/x.lst", "ok.c"}, 1, std::string("error opening output file missing/x.lst: ") + strerror(ENOENT)},
        {{"-TAGSmissing/TAGS", "ok.c"}, 1, std::string("error opening missing/TAGS: ") + strerror(ENOENT)},
        {{"-Gmissing/db", "ok.c"}, 1, std::string("missing/dbSS.DBF: ") + strerror(ENOENT)},
    };
    for (const Case &c : cases) {
        EngineRun run = run_engine(c.words);
        EXPECT_EQ(run.result, c.result) << c.words[0] << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.words[0] << "\n" << run.output;
        struct stat st;
        ASSERT_EQ(stat("/dev/full", &st), 0) << c.words[0];
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    // The main list over the size a process may write: a write error, not
    // success.
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    small.rlim_cur = 2000;
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    EngineRun run = run_engine({"-obig.lst", "ok.c"});
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(run.result, 1) << run.output;
    EXPECT_NE(run.output.find("disk full or disk writing error"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists("big.lst"));
}

// A list that cannot be created in a read-only folder: the system's text and
// result 1. The superuser writes into folders without write permission, so
// there the folder is made a read-only bind mount in a mount namespace of
// this test's own (skipped where mounting is not allowed).
TEST(Outputs, ReadOnlyFolder)
{
    ScratchDir scratch;
    write_file("ok.c", "struct a { int i; };\n");
    std::filesystem::create_directory("ro");
    int expected = EACCES;
    bool mounted = false;
    if (geteuid() == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("ro", "ro", nullptr, MS_BIND, nullptr) != 0)
            GTEST_SKIP() << "running as root and mounting is not allowed: no read-only folder can be made";
        mounted = true;
        ASSERT_EQ(mount(nullptr, "ro", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0) << strerror(errno);
        expected = EROFS;
    } else {
        chmod("ro", 0555);
    }
    EngineRun list = run_engine({"-oro/x.lst", "ok.c"});
    EngineRun tags = run_engine({"-okeep.lst", "-TAGSro/T", "ok.c"});
    if (mounted)
        umount2("ro", MNT_DETACH);
    else
        chmod("ro", 0755);
    EXPECT_EQ(list.result, 1) << list.output;
    EXPECT_NE(list.output.find(std::string("error opening output file ro/x.lst: ") + strerror(expected)),
              std::string::npos)
        << list.output;
    EXPECT_EQ(tags.result, 1) << tags.output;
    EXPECT_NE(tags.output.find(std::string("error opening ro/T: ") + strerror(expected)), std::string::npos)
        << tags.output;
    EXPECT_NE(read_file("keep.lst").find("struct a "), std::string::npos);
}

// A directory and a FIFO named as source files are named as what they are.
TEST(Outputs, DirectoryAndPipeAsSources)
{
    ScratchDir scratch;
    write_file("ok.c", "struct a { int i; };\n");
    std::filesystem::create_directory("folder");
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    EngineRun run = run_engine({"-ox.lst", "folder", "pipe", "ok.c"});
    EXPECT_EQ(run.result, 0) << run.output;
    EXPECT_NE(run.output.find("source file folder is a directory - ignored"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("source file pipe is a pipe - ignored"), std::string::npos) << run.output;
    EXPECT_NE(read_file("x.lst").find("struct a "), std::string::npos);
}

// 100,000 nested definitions (structs, unions with an enum inside, C++
// classes) and 100,000 nested braces in a skipped body end with a result,
// never a crash; the parser follows 1000 levels and says so.
TEST(DeepNesting, DefinitionsAndBraces)
{
    ScratchDir scratch;
    const int n = 100000;
    std::string s = "struct s0 {\n", u = "union u0 {\n", c, b = "void f(void) ";
    for (int i = 1; i < n; i++) {
        s += "struct s" + std::to_string(i) + " {\n";
        u += "union u" + std::to_string(i) + " {\n";
    }
    for (int i = 0; i < n; i++)
        c += "class c" + std::to_string(i) + " { public:\n";
    s += "int x;\n";
    u += "enum e { A, B } x;\n";
    c += "int x;\n";
    for (int i = 1; i < n; i++) {
        s += "};\n";
        u += "} m;\n";
    }
    for (int i = 0; i < n; i++) {
        c += "};\n";
        b += "{";
    }
    b += std::string(n, '}');
    const std::string after = "\nstruct after { int i; };\n";
    write_file("s.c", s + "};" + after);
    write_file("u.c", u + "};" + after);
    write_file("b.c", b + after);
    write_file("c.cpp", c + after);
    for (const char *file : {"s.c", "u.c", "b.c", "c.cpp"}) {
        std::vector<std::string> words = {"-ox.lst", file};
        if (std::string(file) == "c.cpp")
            words.insert(words.begin(), "-C++");
        EngineRun run = run_engine(words);
        ASSERT_EQ(run.result, 0) << file << "\n" << run.output.substr(0, 2000);
        if (std::string(file) != "b.c")
            EXPECT_NE(run.output.find("(1001): warning: nesting of data structures deeper than 1000 levels, inner "
                                      "bodies skipped"),
                      std::string::npos)
                << file << "\n" << run.output.substr(0, 2000);
        EXPECT_NE(read_file("x.lst").find("struct after "), std::string::npos) << file;
    }
}

// A struct with 500,000 members and 20,000 structures that use one type:
// appending a member, a name, a user or a place does not walk a list, so the
// run ends (its speed is measured in tests/bench/growth.sh).
TEST(ManyMembers, HalfAMillionMembers)
{
    ScratchDir scratch;
    std::string text = "struct big {\n";
    for (int i = 0; i < 500000; i++)
        text += "int m" + std::to_string(i) + ";\n";
    text += "};\nstruct t { int i; };\n";
    for (int i = 0; i < 20000; i++)
        text += "struct s" + std::to_string(i) + " { struct t a; };\n";
    write_file("big.c", text);
    EngineRun run = run_engine({"-ox.lst", "big.c"});
    ASSERT_EQ(run.result, 0) << run.output.substr(0, 2000);
    std::string list = read_file("x.lst");
    EXPECT_NE(list.find("struct big "), std::string::npos);
    EXPECT_NE(list.find("struct s19999 "), std::string::npos);
}

// The console form has no window to yield to: its polls never sleep; the
// window form's polls yield 5 ms after looking at the queue.
TEST(ConsolePoll, SleepsOnlyForTheWindow)
{
    static unsigned sleeps;
    sleeps = 0;
    auto saved_sleep = poll_sleep;
    poll_sleep = [](unsigned ms) { sleeps += ms; };
    for (bool window : {false, true}) {
        poll_yields_to_window = window;
        sleeps = 0;
        for (int i = 0; i < 10; i++) {
            last_poll_tick = poll_tick_count() - 1000;   // the queue is due
            poll_gui_events();
            last_poll_tick = poll_tick_count() - 1000;
            pump_gui_events();
        }
        EXPECT_EQ(sleeps, window ? 100u : 0u) << window;
    }
    poll_yields_to_window = false;
    poll_sleep = saved_sleep;
}
