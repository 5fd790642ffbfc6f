// The GNU-derived preprocessor run through gcpp_run: expected streams and
// messages for the edge cases (tests/expected/core/gcpp), bad input, and the
// allocation tracker. KAL_UPDATE_EXPECTED=1 writes the expected files.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/gcpp/gcpp.h"
#include "core/poll.h"
#include "core/gcpp/xalloc.h"
#include "core/bridge.h"
#include "support/test_support.h"

namespace {

// Runs the preprocessor inside the test process and checks its status, output stream and messages,
// then checks the allocation tracker beneath it. run_gcpp builds the argument vector and collects
// one run in this record. The GcppTest fixture writes the input files and makes the results
// independent of the scratch path. Table-driven tests compare ordinary cases with stored texts and
// bad input with expected statuses and message parts. The XmemTest cases call the tracker
// directly, and the last tests repeat failing runs to show that they leave no blocks behind.
struct GcppResult {
    int status = -1;
    std::string stream;
    std::string messages;
};

// Runs gcpp_run in the current directory with "DEDIDA", the options, the
// input and "out.II"; the scratch path in texts becomes "D/".
GcppResult run_gcpp(const std::vector<std::string> &options, const std::string &input = "main.c",
                    const std::string &output = "out.II")
{
    std::vector<std::string> words = {"DEDIDA"};
    words.insert(words.end(), options.begin(), options.end());
    // An empty input or output name is left out of the command line altogether, not passed as an
    // empty word.
    if (!input.empty())
        words.push_back(input);
    if (!output.empty())
        words.push_back(output);
    std::vector<char *> argv;
    // The pointers refer to the strings in words, so that vector must not change from here until
    // the run has returned.
    for (std::string &w : words)
        argv.push_back(w.data());
    // Terminates the vector as for main; the count passed below comes from words and does not
    // include it.
    argv.push_back(nullptr);
    GcppResult r;
    // Messages go straight into the result while the run lasts, and the capture is detached before
    // the result is returned.
    console_bridge::capture = &r.messages;
    r.status = gcpp_run(static_cast<int>(words.size()), argv.data());
    console_bridge::capture = nullptr;
    // A run that fails early may write no output; the stream then stays empty and is no error
    // here.
    if (!output.empty() && std::filesystem::exists(output))
        r.stream = read_file(output);
    return r;
}

std::string replace_all(std::string text, const std::string &from, const std::string &to)
{
    // Continues behind the inserted text, so a replacement that contains the searched text is not
    // replaced again. The searched text must not be empty, or it would be found at every position.
    for (size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size())
        text.replace(p, from.size(), to);
    return text;
}

// Gives each test its own scratch directory and helpers to fill it, run the preprocessor in it and
// compare the result.
class GcppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These variables of the caller's environment could add include directories or dependency
        // output, which would make the results differ between machines.
        unsetenv("DEPENDENCIES_OUTPUT");
        unsetenv("SUNPRO_DEPENDENCIES");
        unsetenv("CPATH");
        unsetenv("C_INCLUDE_PATH");
        unsetenv("CPLUS_INCLUDE_PATH");
        // The resolved path with its closing slash, so that replacing it by "D/" leaves just the
        // relative part of a name.
        dir = std::filesystem::canonical(scratch.path()).string() + "/";
    }
    void files(const std::map<std::string, std::string> &texts)
    {
        for (const auto &[name, text] : texts) {
            std::filesystem::path p = scratch.path() / name;
            // Names may contain directories, such as "sys/sys.h", which have to exist before the
            // file is written.
            std::filesystem::create_directories(p.parent_path());
            write_file(p, text);
        }
    }
    GcppResult run(const std::vector<std::string> &options, const std::string &input = "main.c")
    {
        GcppResult r = run_gcpp(options, input);
        // The scratch path differs from run to run, so stored texts can match only after it is
        // replaced in both the stream and the messages.
        r.stream = replace_all(r.stream, dir, "D/");
        r.messages = replace_all(r.messages, dir, "D/");
        return r;
    }
    // Compares stream, messages and status with tests/expected/core/gcpp/<name>.txt.
    void expect_file(const std::string &name, const GcppResult &r)
    {
        // Joins everything into one text with a heading for each part, so that a single comparison
        // covers status, messages and stream.
        std::string actual = "=== status " + std::to_string(r.status) + "\n=== messages\n" + r.messages +
                             "=== stream\n" + r.stream;
        // A "-pcp" file named "pre.pcp" is shown behind the stream.
        if (std::filesystem::exists(scratch.path() / "pre.pcp"))
            actual += "=== pcp\n" + replace_all(read_file(scratch.path() / "pre.pcp"), dir, "D/");
        std::filesystem::path path = test_source_dir() / "expected" / "core/gcpp" / (name + ".txt");
        // In this mode the expected file is overwritten and the function returns without
        // comparing, so such a run proves nothing about the output.
        if (std::getenv("KAL_UPDATE_EXPECTED")) {
            std::filesystem::create_directories(path.parent_path());
            write_file(path, actual);
            return;
        }
        EXPECT_EQ(actual, read_file(path)) << name;
    }
    ScratchDir scratch;
    std::string dir;
};

// One row of the stream table. The name serves as trace label and as name of the expected file, so
// it has to be unique and usable as a file name.
struct StreamCase {
    const char *name;
    std::map<std::string, std::string> files;
    std::vector<std::string> options;
};

// Each case: its files, its options; expected stream, messages and status
// in tests/expected/core/gcpp/<name>.txt.
const std::vector<StreamCase> &stream_cases()
{
    // Built on the first call and shared afterwards. A new row also needs its expected file, or
    // the comparison fails.
    static const std::vector<StreamCase> cases = {
        {"empty_main", {{"main.c", ""}}, {}},
        {"markers",
         {{"main.c", "#include \"a.h\"\n#include <sys.h>\n#include \"g.h\"\n#include \"g.h\"\n"
                     "#include \"once.h\"\n#include \"once.h\"\nint end;\n"},
          {"a.h", "/* 8 b */ x // c\nint a;\n"},
          {"sys/sys.h", "int in_system_header;\n"},
          {"g.h", "/* guard */\n#ifndef G_H\n#define G_H\nint g;\n#endif /* G_H */\n"},
          {"once.h", "#pragma once\nint once;\n"}},
         {"-isystem", "sys", "-pedantic"}},
        {"import",
         {{"main.c", "#import \"i.h\"\n#import \"i.h\"\n#include \"i.h\"\n"}, {"i.h", "int imported;\n"}},
         {"-lang-objc"}},
        {"false_groups",
         {{"main.c", "int a;\n#if 0\n1\n2\n3\n#endif\nint b;\n#ifdef X\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n#endif\n"
                     "int c;\n"}},
         {}},
        {"ifoutput", {{"main.c", "int a;\n#if 0\nskipped line\n#endif\nint b;\n"}}, {"-ifoutput"}},
        {"counters",
         {{"main.c", "#include \"z.h\"\n#include \"nonl.h\"\n#include \"g.h\"\n#define M 1\n#ifdef M\n#endif\n"
                     "#pragma includefileend 9 9 9 9\n#pragma user\n#\n"},
          {"z.h", ""},
          {"nonl.h", "int no_newline; /* 12345 */"},
          {"g.h", "#ifndef G\n#define G\n#endif\n"}},
         {"-pedantic"}},
        // Every comment of an include file counts in its comment bytes: those of
        // directive lines, before a directive's name and in skipped groups (10 +
        // 7 + 7 + 7 + 13 + 7 + 4 = 55 bytes).
        {"directive_comments",
         {{"main.c", "#include \"c.h\"\n"},
          {"c.h", "/* lead */\n#ifndef C_H /* x */\n#define C_H 1 /* y */\n#if 0\n/* a */ skipped\n"
                  "# /* skipped */ else\n#endif /* e */\n#endif // C\nint c;\n"}},
         {}},
        // Universal character names and UTF-8 spell the same identifiers and
        // macro names; literals and comments keep their spelling, a name of a
        // character no identifier may hold stays as written.
        {"universal_names",
         {{"main.c", "#define caf\\u00e9 1\n#define \xc3\x80 2\nint x = caf\xc3\xa9 + \\u00C0 + \\U000000c0;\n"
                     "#ifdef caf\\u00e9\nint defined_by_its_ucn;\n#endif\n#if defined(\xc3\xa9) || !defined(\\u00c0)\n"
                     "int no;\n#endif\nchar c = '\\u00e9'; const char *s = \"\\u00e9\"; // \\u00e9\n"
                     "int a\\u0041 = 0x1p-3\\u00e9; int n = 1'0'; char d = 'x';\n"}},
         {}},
        {"missing_warning", {{"main.c", "#include \"nothere.h\"\nint x;\n"}}, {"-M"}},
        {"missing_error", {{"main.c", "#include \"nothere.h\"\n#include <alsonot.h>\nint x;\n"}}, {"-Iinc"}},
        {"retry_8p3",
         {{"main.c", "#include \"sub/averylongname.h\"\n"}, {"inc/averylon.h", "int short_name;\n"}},
         {"-Iinc", "-D__8P3__"}},
        {"quoted_retry", {{"main.c", "#include <local.h>\n"}, {"local.h", "int beside_the_source;\n"}}, {}},
        {"name_map",
         {{"main.c", "#include <verylongheadername.h>\n"},
          {"inc/header.gcc", "verylongheadername.h short.h\n"},
          {"inc/short.h", "int mapped;\n"}},
         {"-Iinc"}},
        {"definitions",
         {{"main.c", "#define A 1\n#define A  1\n#define A 2\n#define F(x) x+1\n#define F(y) y+1\n"
                     "#define P+1\n#define Q@1\n#define S(x) #y\n#define T #y\n#define B(x,) 1\n"
                     "#define D(x,x) 1\n#define U(x 1\n#define V(x, ...) x __VA_ARGS__\n"
                     "#define W(rest..., more) 1\n#define ## 1\n#define E(x) x ##\n"
                     "A F(1) P Q S(1) T V(1) V(1,2,3)\n"}},
         {"-pedantic"}},
        {"arguments",
         {{"main.c", "#define F0() zero\n#define F1(x) [x]\n#define F2(x,y) [x|y]\n#define F3(x,y,z) [x|y|z]\n"
                     "F0(1) F1() F1( ) F2() F2(1) F3(1,2) F2(1,2,3) F1((a,b)) F2((a,b),c)\n"
                     "F1(\"(\" ')') F2(a\n, b)\n"}},
         {}},
        {"if_messages",
         {{"main.c", "#if 1 / 0\nint div_zero_true;\n#endif\n#if 0 && 1 / 0\nint no;\n#endif\n#if 1 +\n#endif\n"
                     "#if (1\n#endif\n#if 1.0\n#endif\n#if \"s\"\n#endif\n#if 12ab\n#endif\n#if 'ab' == 24930\n"
                     "int multichar;\n#endif\n#if -1 < 0u\nint no2;\n#endif\n#if 9223372036854775808\nint unsigned_big;\n"
                     "#endif\n#if (-9223372036854775807 - 1) / -1 == (-9223372036854775807 - 1) && "
                     "(-9223372036854775807 - 1) % -1 == 0\n"
                     "int min_div;\n#endif\n#if (1 << 64) == 0 && (-1 >> 70) == -1 && (1 << -1) == 0\n"
                     "int shifts;\n#endif\n#if UNDEF_NAME\n#elif 1\nint elif_taken;\n#else\n#elif 1\n#endif\n"
                     "#else\n#endif\n#ifdef\n#endif\n#ifndef\nint ifndef_no_name;\n#endif\n"}},
         {"-pedantic", "-Wundef"}},
        {"include_chain",
         {{"main.c", "#include \"outer.h\"\n"},
          {"outer.h", "int o;\n#include \"inner.h\"\n"},
          {"inner.h", "#warning first\n#warning second\n#error third\n"}},
         {}},
        {"options",
         {{"main.c", "A B C D E\n#if #machine(x86) && #machine && !#machine(arm)\nint asserted;\n#endif\n"}},
         {"-DA", "-DB=", "-D=3", "-DC=c", "-UC", "-DD(x)=x", "-D", "E=e", "-Amachine(x86)", "-A", "1bad"}},
        {"dump_macros",
         {{"main.c", "#define OBJ 1 + 2\n#define FN(a, b) a ## b # a\n#define REST(x, ...) x, ## __VA_ARGS__\n"
                     "#undef OBJ\nint text_not_written;\n"}},
         {"-dM"}},
        {"line_directive",
         {{"main.c", "int a;\n#line 100 \"other.c\"\nint b = __LINE__;\n# 33 \"sys.h\" 2 3\nint c;\n"
                     "#line 7 \"\\x\"\nint d;\n#line 99999999999\nint e;\n#line x\n"}},
         {}},
        // "-pcp": text and operands of #include unexpanded, every #define and
        // #undef kept, the names that conditionals test written as the
        // preconditions of the text, predefined macros dumped where #if uses them.
        {"pcp",
         {{"main.c", "#define LOCAL 1\n#ifdef LOCAL\nint local;\n#endif\n#ifndef ABSENT\nint absent;\n#endif\n"
                     "#ifdef FROM_CMD\n#endif\n#if defined(CONST) && FN(2) > 1 && !defined NOT_THERE\nLOCAL FN(3)\n"
                     "#endif\n#undef LOCAL\n#if __LINE__\n#endif\n#if __HAVE_BUILTIN_SETJMP__\n#endif\n"
                     "#ifdef __HAVE_BUILTIN_SETJMP__\n#endif\n"}},
         {"-DFROM_CMD", "-DCONST", "-DFN(x)=x*2", "-pcp", "pre.pcp"}},
        {"pcp_unwritable", {{"main.c", "int x;\n"}}, {"-pcp", "nodir/x.pcp"}},
        // "-lint": lint comments become pragmas; other comments do not.
        {"lint",
         {{"main.c", "int f(a)\n/*ARGSUSED*/\nint a; { return 0; }\nvoid g() { abort(); /* NOTREACHED */ }\n"
                     "/*VARARGS2*/ int h();\n/* LINTLIBRARY */\n/* VARARGS */\n/* NOTREACHED a multi\nline */ x\n"
                     "/* not lint */ /*NOTREACHE*/\n"}},
         {"-lint"}},
        {"lint_unterminated", {{"main.c", "int x;\n/*VARARGS3 never closed"}}, {"-lint"}},
        {"builtins",
         {{"main.c", "__FILE__ __LINE__ __INCLUDE_LEVEL__ __BASE_FILE__\n#include \"b.h\"\n"
                     "#define str(x) #x\nstr(\"a\\\\b\tc\") str('\"')\n#define self self + 1\nself\n"},
          {"b.h", "__FILE__ __INCLUDE_LEVEL__ __SIZE_TYPE__ __WCHAR_TYPE__\n"}},
         {}},
    };
    return cases;
}

// Goes through the table in one scratch directory; the trace names the case in which a comparison
// failed.
TEST_F(GcppTest, ExpectedStreamsForTheEdgeCases)
{
    for (const StreamCase &c : stream_cases()) {
        SCOPED_TRACE(c.name);
        // Files of the case before must go: a leftover "pre.pcp" would be added to the next
        // result, and a leftover header could satisfy an include that is meant to fail.
        for (const auto &e : std::filesystem::directory_iterator(scratch.path()))
            std::filesystem::remove_all(e.path());
        files(c.files);
        expect_file(c.name, run(c.options));
    }
}

// Checks the spelling of unusual file names in the output: a backslash is doubled and a tab
// becomes the octal escape \011. For the backslash both the line marker and the expansion of
// __FILE__ are checked, for the tab only the marker.
TEST_F(GcppTest, FileNamesWithBackslashAndTabAreQuoted)
{
    files({{"back\\slash.c", "__FILE__\n"}, {"t\tab.c", "__FILE__\n"}});
    GcppResult a = run({}, "back\\slash.c");
    EXPECT_NE(a.stream.find("# 1 \"back\\\\slash.c\"\n"), std::string::npos) << a.stream;
    EXPECT_NE(a.stream.find("\"back\\\\slash.c\"\n"), std::string::npos);
    GcppResult b = run({}, "t\tab.c");
    EXPECT_NE(b.stream.find("# 1 \"t\\011ab.c\"\n"), std::string::npos) << b.stream;
}

} // namespace

namespace {

// One row of the bad-input table. The list also holds large but valid inputs, whose expected
// status is 0.
struct BadCase {
    const char *name;
    std::map<std::string, std::string> files;
    std::vector<std::string> options;
    int status;                 // -1: any non-zero
    const char *message;        // expected in the messages, or null
};

std::string repeat_text(const std::string &s, size_t n)
{
    std::string out;
    // The final length is known, so the text grows without reallocation.
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// Puts one declaration inside n open conditionals and closes them all again, which gives 2n
// directive lines.
std::string nested_ifs(int n)
{
    return repeat_text("#if 1\n", n) + "int deep;\n" + repeat_text("#endif\n", n);
}

// Each macro stands for the one before it, and the last line uses the highest. For n = 3 the text
// ends with M2, which expands over M1 and M0 to "end".
std::string macro_chain(int n)
{
    std::string s = "#define M0 end\n";
    for (int i = 1; i < n; ++i)
        s += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + "\n";
    return s + "M" + std::to_string(n - 1) + "\n";
}

// Each macro names the one before it twice, so a short input grows to 2^n tokens: for n = 2, A2
// becomes A1 A1 and then four x.
std::string doubling(int n)
{
    std::string s = "#define A0 x\n";
    for (int i = 1; i <= n; ++i)
        s += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
    return s + "A" + std::to_string(n) + "\n";
}

TEST_F(GcppTest, BadInputGetsItsMessageAndTheNextFileRuns)
{
    // Fixed pseudo-binary data, the same on every run. The factor is odd, so each stretch of 256
    // bytes holds every byte value once, NUL and newline included.
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 7919 + 13) & 0xff);
    // Rows with status -1 accept any failure, while the others fix the exact code, such as 1 for
    // an invalid option and 33 for a missing "-include" file. A null message means that the text
    // is not checked.
    const std::vector<BadCase> cases = {
        {"self include", {{"main.c", "#include \"s.h\"\n"}, {"s.h", "#include \"s.h\"\n"}}, {}, -1,
         "macro or `#include' recursion too deep"},
        // Each level includes the next one twice: the run must end at the
        // first branch that gets too deep, not try all 2^400 of them.
        {"header that includes itself twice",
         {{"main.c", "#include \"s.h\"\n"}, {"s.h", "#include \"s.h\"\n#include \"s.h\"\nint s;\n"}}, {}, -1,
         "macro or `#include' recursion too deep"},
        {"unterminated comment", {{"main.c", "int a; /* no end\n\n"}}, {}, -1, "unterminated comment"},
        {"unterminated string", {{"main.c", "char *s = \"abc\n"}}, {}, -1,
         "unterminated string or character constant"},
        {"unterminated call", {{"main.c", "#define F(x) x\nF(1, \n"}}, {}, -1, "unterminated macro call"},
        {"if one by zero", {{"main.c", "#if 1 / 0\n#endif\n"}}, {}, -1, "division by zero in #if"},
        {"unterminated if", {{"main.c", "#if 1\nint a;\n"}}, {}, -1, "unterminated `#if' conditional"},
        {"200 nested if", {{"main.c", nested_ifs(200)}}, {}, 0, nullptr},
        {"40-macro chain", {{"main.c", macro_chain(40)}}, {}, 0, nullptr},
        {"2^18-token expansion", {{"main.c", doubling(18)}}, {}, 0, nullptr},
        {"NUL bytes", {{"main.c", std::string("int a;\0\0 int b;\n#define X 1\0 2\nX\n", 34)}}, {}, 0, nullptr},
        {"30 KB line", {{"main.c", "int " + repeat_text("a", 30000) + ";\n"}}, {}, 0, nullptr},
        {"binary file", {{"main.c", binary}}, {}, -1, nullptr},
        {"missing input", {}, {}, 1, "main.c: No such file or directory"},
        {"directory input", {{"main.c/x", ""}}, {}, 1, "Input file `main.c' is a directory"},
        {"invalid option", {{"main.c", ""}}, {"-Q"}, 1, "Invalid option `-Q'"},
        {"usage", {{"main.c", ""}}, {"third"}, 1, "Usage: DEDIDA [switches] input output"},
        {"missing -include", {{"main.c", ""}}, {"-include", "none.h"}, 33, "none.h: No such file or directory"},
        {"missing -o value", {{"main.c", ""}}, {"-o"}, 1, nullptr},
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty directory; the "missing input" case depends on it, as
        // main.c would otherwise remain from the case before.
        for (const auto &e : std::filesystem::directory_iterator(scratch.path()))
            std::filesystem::remove_all(e.path());
        files(c.files);
        GcppResult r = run(c.options);
        if (c.status < 0) {
            EXPECT_NE(r.status, 0);
        } else {
            EXPECT_EQ(r.status, c.status) << r.messages;
        }
        if (c.message) {
            EXPECT_NE(r.messages.find(c.message), std::string::npos) << r.messages;
        }
        // Even a run that ended in a fatal error must have given back all its tracked blocks.
        EXPECT_EQ(x_live_blocks(), 0u);
        // The next file is preprocessed as usual.
        files({{"next.c", "#define N 1\nN\n"}});
        // A second run in the same process shows that the failed one left no state that disturbs
        // it: N must still expand to 1 at the start of a line.
        GcppResult next = run({}, "next.c");
        EXPECT_EQ(next.status, 0) << next.messages;
        EXPECT_NE(next.stream.find("\n1"), std::string::npos);
    }
}

// The bad-input table checks only the status of these large inputs; here the content of their
// output is checked too.
TEST_F(GcppTest, LargeExpansionsKeepTheirTokens)
{
    files({{"main.c", doubling(18)}, {"chain.c", macro_chain(40)}, {"deep.c", nested_ifs(200)}});
    GcppResult r = run({});
    size_t xs = 0;
    // Counts the letter in the whole stream, markers included, so the names of the files in this
    // test must not contain an x.
    for (char ch : r.stream)
        xs += ch == 'x';
    // The 18 doublings make 262144 tokens, and not one may be lost or added.
    EXPECT_EQ(xs, size_t(1) << 18);
    EXPECT_NE(run({}, "chain.c").stream.find("end"), std::string::npos);
    GcppResult deep = run({}, "deep.c");
    EXPECT_NE(deep.stream.find("int deep;"), std::string::npos);
    EXPECT_NE(deep.stream.find("#pragma fileend 400 400"), std::string::npos) << deep.stream;
}

// ------------------------------------------------------------ the tracker

TEST(XmemTest, FreeingNullIllegalOrForeignPointersChangesNothing)
{
    x_set_mode(1);
    void *a = x_malloc(10);
    // Taken while the block is live, so the checks below compare with a count that includes it and
    // do not need an empty tracker.
    uint32_t live = x_live_blocks();
    x_free(nullptr);
    // Neither this small number nor the address of the local variable below came from the tracker;
    // both calls must leave the count as it was.
    x_free(reinterpret_cast<void *>(2));
    int foreign = 0;
    x_free(&foreign);
    EXPECT_EQ(x_live_blocks(), live);
    // The genuine block can still be freed after the refused calls and lowers the count by exactly
    // one.
    x_free(a);
    EXPECT_EQ(x_live_blocks(), live - 1);
    x_free_all();
}

TEST(XmemTest, ReallocKeepsOneRecordAndTheAllocationCount)
{
    // Clears what other tests may have left, since the exact numbers below need a count that
    // starts again.
    x_free_all();
    // With a null pointer the call acts as a first allocation, and the record names "realloc" as
    // its caller.
    void *a = x_realloc(nullptr, 8);
    ASSERT_NE(a, nullptr);
    XmemRecord *r = x_find_record(a);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->caller, "realloc");
    EXPECT_EQ(r->alloc_nr, 1u);
    uint32_t count = x_alloc_count();
    // Resizing may move the block, but it must neither add a record nor use up an allocation
    // number. The live bytes become the new size, 100000, not the sum with the old 8.
    void *b = x_realloc(a, 100000);
    EXPECT_EQ(x_alloc_count(), count);
    EXPECT_EQ(x_live_blocks(), 1u);
    EXPECT_EQ(x_live_bytes(), 100000u);
    EXPECT_NE(x_find_record(b), nullptr);
    void *c = x_malloc(4);
    // The next real allocation takes the number directly after the first, which shows that the
    // resize in between was not counted.
    EXPECT_EQ(x_find_record(c)->alloc_nr, count + 1);
    x_free_all();
    EXPECT_EQ(x_live_blocks(), 0u);
    // Freeing everything also restarts the numbering, so this block is number 1 again.
    void *d = x_malloc(4);
    EXPECT_EQ(x_find_record(d)->alloc_nr, 1u);
    x_free_all();
}

TEST(XmemTest, OversizedCallocReturnsNull)
{
    x_free_all();
    // The product is 2^33 bytes, more than 32 bits can hold. The call must return null and not a
    // block of a shortened size.
    EXPECT_EQ(x_calloc(size_t(1) << 20, size_t(1) << 13), nullptr);
    void *p = x_calloc(4, 4);
    ASSERT_NE(p, nullptr);
    // Checks the last of the 4 * 4 bytes, so clearing only part of the block would be noticed if
    // that byte was not zero.
    EXPECT_EQ(static_cast<unsigned char *>(p)[15], 0);
    x_free_all();
}

TEST(XmemTest, SeventeenBlocksOfOneBucketTakeTwoNodes)
{
    x_free_all();
    // The bucket follows from the address and cannot be chosen, so blocks are allocated and sorted
    // by bucket until one bucket has 17. None is freed in between, as that would change the nodes
    // being tested.
    std::map<uint32_t, std::vector<void *>> by_bucket;
    std::vector<void *> bucket;
    while (bucket.empty()) {
        void *p = x_malloc(8);
        auto &v = by_bucket[x_bucket_of(p)];
        v.push_back(p);
        if (v.size() == 17)
            bucket = v;
    }
    uint32_t b = x_bucket_of(bucket[0]);
    // The seventeenth block is the first that needs a second node.
    EXPECT_EQ(x_bucket_nodes(b), 2u);
    // Kept as an address to compare with later; after the free below this slot describes another
    // block.
    XmemRecord *third = x_find_record(bucket[2]);
    x_free(bucket[2]);
    // The sixteenth record moved into the freed slot.
    EXPECT_EQ(x_find_record(bucket[15]), third);
    // With the seventeenth block gone its node is empty and must be released, which leaves one.
    x_free(bucket[16]);
    EXPECT_EQ(x_bucket_nodes(b), 1u);
    x_free_all();
}

TEST(XmemTest, ManyBlocksFreedInMixedOrderStayFindable)
{
    // Enough blocks to make the tracker's index grow several times; freeing
    // in a scattered order must leave every other block findable.
    x_free_all();
    std::vector<void *> blocks;
    // Sizes run from 16 to 215 bytes, so the blocks are not all alike.
    for (int i = 0; i < 20000; ++i)
        blocks.push_back(x_malloc(16 + i % 200));
    std::vector<size_t> order(blocks.size());
    // 7919 and 20000 have no common factor, so this is a permutation and each block is freed
    // exactly once. The order begins 0, 7919, 15838, 3757.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = (i * 7919) % order.size();
    for (size_t k = 0; k < order.size(); ++k) {
        x_free(blocks[order[k]]);
        // Marks the block as freed, so that the check below does not look for it.
        blocks[order[k]] = nullptr;
        // Looking up all the blocks after every free would take far too long, so it is done after
        // one free in 997, which still gives 21 checks spread over the loop.
        if (k % 997 == 0)
            for (void *b : blocks)
                ASSERT_TRUE(b == nullptr || x_find_record(b) != nullptr);
    }
    EXPECT_EQ(x_live_blocks(), 0u);
    EXPECT_EQ(x_live_bytes(), 0u);
    x_free_all();
}

// Reads the resident memory of the process from the Linux proc file system. The second field
// counts pages, and the factor 4 takes a page as 4 KB. If the file cannot be read, the result is
// 0.
long resident_kb()
{
    std::ifstream f("/proc/self/statm");
    long size = 0, resident = 0;
    f >> size >> resident;
    return resident * 4;
}

// Mixes five kinds of run, 200 of each: a good one, an invalid option, a missing "-include" file,
// a failed allocation and a stop by the user. Each must give back its blocks, and the memory of
// the process must stay level.
TEST_F(GcppTest, ThousandRunsWithFatalEndsStayFlat)
{
    files({{"main.c", "#include \"a.h\"\n#define F(x, ...) x __VA_ARGS__\nF(1, 2, 3)\n#if 1\nint ok;\n#endif\n"},
           {"a.h", "#ifndef A\n#define A\nint a;\n#endif\n"}});
    long start_kb = 0;
    for (int i = 0; i < 1000; ++i) {
        int kind = i % 5;
        GcppResult r;
        if (kind == 0) {
            r = run({});
            ASSERT_EQ(r.status, 0) << r.messages;
        } else if (kind == 1) {
            r = run({"-Q"});
            ASSERT_EQ(r.status, 1);
        } else if (kind == 2) {
            r = run({"-include", "none.h"});
            ASSERT_EQ(r.status, 33);
        } else if (kind == 3) {
            // Moves the failing allocation through the early part of the run. This branch sees i =
            // 3, 8, 13 and so on, so the values go from 8 to 43 in steps of 5.
            xmem_fail_at = 5 + static_cast<uint32_t>(i % 40);
            r = run({});
            // Reset at once, or the next run would fail as well.
            xmem_fail_at = 0;
            ASSERT_EQ(r.status, 1);
        } else {
            // A stop of the user: the poll hook raises the abort while the
            // run writes its include markers.
            poll_test_hook = [] { run_abort_requested = 1; };
            // Declares that a handler is in place; the request then leaves the run as a RunAbort
            // exception, which the catch below expects.
            run_abort_point_set = true;
            bool stopped = false;
            try {
                run({});
            } catch (RunAbort &) {
                stopped = true;
            }
            // Hook, request and abort point are all withdrawn before the assertion, because a
            // failed ASSERT leaves the function and would let them act on later tests.
            poll_test_hook = nullptr;
            run_abort_requested = 0;
            run_abort_point_set = false;
            ASSERT_TRUE(stopped);
        }
        EXPECT_EQ(x_live_blocks(), 0u);
        // The base value is taken after 100 runs, when buffers and caches have reached their usual
        // size. The remaining 900 runs may add less than 2048 KB.
        if (i == 99)
            start_kb = resident_kb();
    }
#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer keeps freed memory in quarantine; LeakSanitizer
    // checks that build instead.)
    EXPECT_LT(resident_kb() - start_kb, 2048) << "resident memory grew";
#else
    (void)start_kb;
#endif
}

// Shows that hitting the memory limit ends the run with status 1 and leaves the process usable.
TEST_F(GcppTest, BoundedMemoryEndsOnlyTheRun)
{
    files({{"main.c", doubling(16)}});
    // The limit is global, so the old value is kept and put back before any check is made.
    uint64_t saved = xmem_limit;
    // 64 KB is too little for an input that expands to 2^16 tokens.
    xmem_limit = 64 * 1024;
    GcppResult r = run({});
    xmem_limit = saved;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(x_live_blocks(), 0u);
    // The same input succeeds under the old limit, so the failure came from the limit alone and
    // left nothing behind.
    EXPECT_EQ(run({}).status, 0);
}

} // namespace
