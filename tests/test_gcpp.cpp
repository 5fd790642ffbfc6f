// The GNU-derived preprocessor run through gcpp_run: expected streams and
// messages for the edge cases (tests/expected/gcpp), bad input, and the
// allocation tracker. KAL_UPDATE_EXPECTED=1 writes the expected files.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/gcpp.h"
#include "core/poll.h"
#include "core/xalloc.h"
#include "shell/bridge.h"
#include "support/test_support.h"

namespace {

// What one run leaves behind for a comparison. The status stays -1 until gcpp_run returns, the
// stream stays empty when no output name was given or no such file exists afterwards, and the
// messages are what the console bridge captured during the call.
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
    // An empty input or output name drops the word altogether instead of passing an empty
    // argument, so a caller can run with fewer file names.
    if (!input.empty())
        words.push_back(input);
    if (!output.empty())
        words.push_back(output);
    std::vector<char *> argv;
    // The pointers go into the strings that words owns, so they are collected only after its last
    // push_back; growing the vector later could move the strings and leave argv dangling.
    for (std::string &w : words)
        argv.push_back(w.data());
    // The closing null slot is not counted in argc. With the one option "-dM" and the default
    // names, argc is 4 and argv[4] is null.
    argv.push_back(nullptr);
    GcppResult r;
    // The bridge writes straight into the local result, so the pointer must be taken back before
    // this function returns; later messages would otherwise go to a string that is gone.
    console_bridge::capture = &r.messages;
    r.status = gcpp_run(static_cast<int>(words.size()), argv.data());
    console_bridge::capture = nullptr;
    // Only existence is tested, so an "out.II" left by an earlier run in the same directory would
    // be read as the stream of this one.
    if (!output.empty() && std::filesystem::exists(output))
        r.stream = read_file(output);
    return r;
}

// from must not be empty, because an empty text is found at every position. With "/tmp/k/"
// replaced by "D/", "/tmp/k/a.h" becomes "D/a.h" and the search goes on at position 2.
std::string replace_all(std::string text, const std::string &from, const std::string &to)
{
    for (size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size())
        text.replace(p, from.size(), to);
    return text;
}

// Googletest builds a new fixture object for each test, so each test starts in its own scratch
// directory. A test writes its sources with files(), runs them with run(), which masks the path,
// and hands the result to expect_file().
class GcppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GNU preprocessors take include directories and dependency output requests from these
        // variables. Unsetting them keeps the streams independent of the shell that starts the
        // tests.
        unsetenv("DEPENDENCIES_OUTPUT");
        unsetenv("SUNPRO_DEPENDENCIES");
        unsetenv("CPATH");
        unsetenv("C_INCLUDE_PATH");
        unsetenv("CPLUS_INCLUDE_PATH");
        // canonical() resolves symbolic links and needs the directory to exist. The added slash
        // makes the mask cover the separator too, so a file directly in the directory shows as
        // "D/main.c".
        dir = std::filesystem::canonical(scratch.path()).string() + "/";
    }
    void files(const std::map<std::string, std::string> &texts)
    {
        for (const auto &[name, text] : texts) {
            std::filesystem::path p = scratch.path() / name;
            // A name may contain folders, as "sys/sys.h" does. For a plain name the parent is the
            // scratch directory itself, which create_directories accepts without an error.
            std::filesystem::create_directories(p.parent_path());
            write_file(p, text);
        }
    }
    GcppResult run(const std::vector<std::string> &options, const std::string &input = "main.c")
    {
        GcppResult r = run_gcpp(options, input);
        // The scratch directory's name differs from run to run, so both texts must be masked
        // before they can be compared with a checked-in file.
        r.stream = replace_all(r.stream, dir, "D/");
        r.messages = replace_all(r.messages, dir, "D/");
        return r;
    }
    // Compares stream, messages and status with tests/expected/gcpp/<name>.txt.
    void expect_file(const std::string &name, const GcppResult &r)
    {
        // Status, messages and stream go into one text, so a change in one of them fails the
        // single comparison. No line end is added after the messages; an empty run with status 0
        // gives just the three header lines.
        std::string actual = "=== status " + std::to_string(r.status) + "\n=== messages\n" + r.messages +
                             "=== stream\n" + r.stream;
        std::filesystem::path path = test_source_dir() / "expected" / "gcpp" / (name + ".txt");
        // Only the presence of the variable counts, not its value. The function returns after
        // writing, so nothing is compared in such a run.
        if (std::getenv("KAL_UPDATE_EXPECTED")) {
            std::filesystem::create_directories(path.parent_path());
            write_file(path, actual);
            return;
        }
        EXPECT_EQ(actual, read_file(path)) << name;
    }
    // Built before SetUp runs, which takes dir from it. It also sets the current directory, which
    // is where the relative names "main.c" and "out.II" are resolved.
    ScratchDir scratch;
    std::string dir;
};

// The name is both the failure trace and the stem of the expected file, so it has to be unique in
// the table. The keys of files are paths relative to the scratch directory.
struct StreamCase {
    const char *name;
    std::map<std::string, std::string> files;
    std::vector<std::string> options;
};

// Each case: its files, its options; expected stream, messages and status
// in tests/expected/gcpp/<name>.txt.
const std::vector<StreamCase> &stream_cases()
{
    // Built on the first call and shared by reference afterwards. Some conditions probe limits:
    // 'ab' == 24930 holds when the characters combine as 97 * 256 + 98, and 2147483648 is one more
    // than a signed 32-bit number can hold.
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
                     "int multichar;\n#endif\n#if -1 < 0u\nint no2;\n#endif\n#if 2147483648\nint unsigned_big;\n"
                     "#endif\n#if (-2147483647 - 1) / -1 == (-2147483647 - 1) && (-2147483647 - 1) % -1 == 0\n"
                     "int min_div;\n#endif\n#if (1 << 32) == 0 && (-1 >> 40) == -1 && (1 << -1) == 0\n"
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
        {"builtins",
         {{"main.c", "__FILE__ __LINE__ __INCLUDE_LEVEL__ __BASE_FILE__\n#include \"b.h\"\n"
                     "#define str(x) #x\nstr(\"a\\\\b\tc\") str('\"')\n#define self self + 1\nself\n"},
          {"b.h", "__FILE__ __INCLUDE_LEVEL__ __SIZE_TYPE__ __WCHAR_TYPE__\n"}},
         {}},
    };
    return cases;
}

TEST_F(GcppTest, ExpectedStreamsForTheEdgeCases)
{
    for (const StreamCase &c : stream_cases()) {
        SCOPED_TRACE(c.name);
        // All cases share the fixture's directory, so leftover headers could satisfy an include
        // that a later case expects to fail. Only the contents go, since the directory itself is
        // the current one.
        for (const auto &e : std::filesystem::directory_iterator(scratch.path()))
            std::filesystem::remove_all(e.path());
        files(c.files);
        // run() is called with its default input, so each case must supply a "main.c". A mismatch
        // is an EXPECT failure and the remaining cases still run.
        expect_file(c.name, run(c.options));
    }
}

TEST_F(GcppTest, FileNamesWithBackslashAndTabAreQuoted)
{
    // The literals are escaped for C++: the first name holds one backslash and the second a real
    // tab character, both ordinary characters in a POSIX file name.
    files({{"back\\slash.c", "__FILE__\n"}, {"t\tab.c", "__FILE__\n"}});
    GcppResult a = run({}, "back\\slash.c");
    // Undoing the C++ escapes leaves two backslashes in the stream for the single one in the name,
    // as a C string literal needs.
    EXPECT_NE(a.stream.find("# 1 \"back\\\\slash.c\"\n"), std::string::npos) << a.stream;
    EXPECT_NE(a.stream.find("\"back\\\\slash.c\"\n"), std::string::npos);
    GcppResult b = run({}, "t\tab.c");
    // A tab has the code 9, which the line marker shows as the three-digit octal escape \011.
    EXPECT_NE(b.stream.find("# 1 \"t\\011ab.c\"\n"), std::string::npos) << b.stream;
}

} // namespace
