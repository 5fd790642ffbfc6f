// The preprocessor driver (argument vectors, compiler types, type sizes) and
// the built-in C preprocessor (streams, diagnostics, bad input).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/poll.h"
#include "stree/settings.h"
#include "core/strlist.h"
#include "core/pp/pp.h"
#include "core/preprocessor.h"
#include "core/bridge.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// ---- Driver ---------------------------------------------------------------------

std::vector<std::string> captured_vector;
bool captured_gnu = false;

// Takes the place of the preprocessor while pp_run_hook points here: it copies the argument vector
// for the test and runs nothing. Both return values are non-zero, so the engine sees a failed run,
// and the driver test expects its "error while preprocessing" message.
int capture_hook(int argc, char **argv, bool gnu)
{
    captured_vector.assign(argv, argv + argc);
    captured_gnu = gnu;
    return argv[argc] == nullptr ? 1 : 99;   // the vector ends with a null slot
}

// One row of the driver table. The words go between the fixed options and x.c. Entries of items
// and absent are compared with whole arguments, while messages are searched as substrings of the
// engine's output.
struct DriverCase {
    const char *name;
    std::vector<std::string> words;          // options before the source
    std::vector<std::string> items;          // must appear in this order
    std::vector<std::string> absent;         // must not appear
    std::vector<std::string> messages;       // must be shown
};

// The brackets mark where each argument begins and ends. A search for "[-I][-Iinc" therefore also
// proves that two arguments are neighbours, and a search for "[-I]" matches only a bare -I.
std::string join(const std::vector<std::string> &v)
{
    std::string s;
    for (auto &w : v)
        s += "[" + w + "]";
    return s;
}

// Checks for a subsequence: other arguments may stand between the items, but the items must keep
// their order. With v = {a, b, c}, the items {a, c} move at to 1 and then 3 and pass; {c, a} fail,
// because after c the search starts at the end.
bool in_order(const std::vector<std::string> &v, const std::vector<std::string> &items)
{
    size_t at = 0;
    for (const auto &item : items) {
        auto it = std::find(v.begin() + (long)at, v.end(), item);
        if (it == v.end())
            return false;
        // Going on behind the hit means that an item listed twice must also occur twice.
        at = (size_t)(it - v.begin()) + 1;
    }
    return true;
}

// The eleven alternative operator names of C++ as -D options. The order counts, because the list
// is appended to cplus and checked with in_order. The -NOREPLACE row uses one of them to show that
// the definitions are left out.
const std::vector<std::string> alt_items = {"-Dand_eq=&=", "-Dand=&&", "-Dbitand=&", "-Dbitor=|",
                                            "-Dcompl=~",   "-Dnot_eq=!=", "-Dnot=!",  "-Dor_eq=|=",
                                            "-Dor=||",     "-Dxor_eq=^=", "-Dxor=^"};

TEST(PreprocessorDriver, ArgumentVectorsAndCompilerTypes)
{
    // Built before the table, because the row for the C++ alternative operators takes a copy of
    // it.
    std::vector<std::string> cplus = {"DEDIDA", "-P", "-D__cplusplus=201703L"};
    cplus.insert(cplus.end(), alt_items.begin(), alt_items.end());
    // Several rows pin down which setting wins. With two -T options the first stays and the second
    // only gives a message. With -B2,1,2,2,4,4,8,10*2,4 and -TMSC70,S the model still defines
    // M_I86SM, but the pointer sizes come from -B, so -S*2,4 appears and -S*2,2 must not. A
    // missing or unknown memory model falls back to a default and says so: BC31 alone takes L,
    // which gives __LARGE__ and -S*4,4.
    const std::vector<DriverCase> cases = {
        {"builtin C defaults", {"-NOGNUCPP"}, {"DEDIDA", "-P", "-C", "-D__PRAGMA_ONCE__"}, {"-lang-c", "-pedantic", "-E", "-W"}, {}},
        {"gnu C defaults", {}, {"DEDIDA", "-lang-c", "-pedantic", "-Wall", "-Wcomments"}, {"-P", "-C", "-D__PRAGMA_ONCE__"}, {}},
        {"msc70,s", {"-NOGNUCPP", "-Tmsc70,s"},
         {"-DMSDOS", "-DM_I86", "-D_MSC_VER=700", "-DM_I86SM", "-S0,1,2,2,4,4,8,10", "-S*2,2"}, {}, {}},
        {"BC31 in C++", {"-NOGNUCPP", "-C++", "-TBC31"},
         {"-D__MSDOS__", "-D__BORLANDC__=0x0410", "-D__TURBOC__=0x0410", "-D__BCPLUSPLUS__=0x0310",
          "-D__TCPLUSPLUS__=0x0310", "-D__LARGE__", "-S0,1,2,2,4,4,8,10", "-S*4,4"},
         {}, {"'-T': no memory model specified, use 'L' as default"}},
        {"MSVC50,L", {"-NOGNUCPP", "-TMSVC50,L"}, {"-D_MSC_VER=1100", "-D_WIN32", "-D_M_IX86=500", "-S0,1,2,4,4,4,8,8", "-S*4,4"}, {},
         {"remark option '-T': compiler type 'MSVC50' doesn't need a model description like 'L' !"}},
        {"second -T", {"-NOGNUCPP", "-TMSC70,S", "-TBC31"}, {"-DM_I86SM"}, {"-D__MSDOS__"},
         {"'-T': redeclaration of compiler type ignored"}},
        {"unknown type", {"-NOGNUCPP", "-TXYZ"}, {"DEDIDA"}, {"-DMSDOS"}, {"'-T': no/unknown compiler type specified XYZ"}},
        {"unknown model", {"-NOGNUCPP", "-TMSC70,Q"}, {"-DM_I86TM"}, {}, {"'-T': unknown memory model 'Q', use 'T' as default"}},
        {"gnu type without sizes", {"-TI960"}, {"-D__i960", "-D__i960KB"}, {"-S0,1,2,4,4,4,8,16"},
         {"'-T': no memory model specified, use 'KB' as default"}},
        {"-B good", {"-NOGNUCPP", "-B2,1,2,2,4,4,8,10*2,4"}, {"-S2,1,2,2,4,4,8,10", "-S*2,4"}, {}, {}},
        {"-B overrides the model", {"-NOGNUCPP", "-B2,1,2,2,4,4,8,10*2,4", "-TMSC70,S"}, {"-DM_I86SM", "-S2,1,2,2,4,4,8,10", "-S*2,4"}, {"-S*2,2"}, {}},
        {"-B without sizes", {"-NOGNUCPP", "-B*2,4"}, {"DEDIDA"}, {"-S*2,4"}, {"'-B': check type sizes declaration"}},
        {"-B without pointers", {"-NOGNUCPP", "-B2,1"}, {"DEDIDA"}, {"-S2,1"}, {"'-B': check type sizes declaration"}},
        {"C++ alternative operators", {"-NOGNUCPP", "-C++"}, cplus, {}, {}},
        {"C++ gnu", {"-C++"}, {"-lang-c++", "-D__cplusplus=201703L", "-Dand_eq=&=", "-Dxor=^"}, {"-lang-c"}, {}},
        {"-NOREPLACE", {"-NOGNUCPP", "-C++", "-NOREPLACE"}, {"-D__cplusplus=201703L"}, {"-Dand=&&"}, {}},
        // Without -T the system compiler is the type: its macros, sizes and
        // include directories (after the user's) for the language analysed.
        {"system compiler in C", {"-NOGNUCPP", "-Imine"},
         {"-Imine/", "-I/usr/lib/gcc/x86_64-linux-gnu/12/include", "-I/usr/include", "-D__INT64_C(c)=c ## L",
          "-D__linux__=1", "-D__x86_64__=1", "-D__STDC_VERSION__=201710L", "-D__PTRDIFF_TYPE__=long int",
          "-D__SIZE_TYPE__=long unsigned int", "-S1,1,2,4,8,4,8,16", "-S*8,8"},
         {"-D__cplusplus=201703L", "-I/usr/include/c++/12"}, {}},
        {"system compiler in C++", {"-C++"},
         {"-D__cplusplus=201703L", "-I/usr/include/c++/12", "-I/usr/include", "-D__GNUC__=12", "-D__GXX_ABI_VERSION=1017"},
         {"-D__STDC_VERSION__=201710L", "-D__cplusplus", "-S1,1,2,4,8,4,8,16", "-D__SIZE_TYPE__=long unsigned int"}, {}},
        {"GNUC12 named", {"-TGNUC12"}, {"-I/usr/include", "-D__x86_64__=1"}, {}, {}},
        {"another type replaces it", {"-TMSVC50"}, {"-D_MSC_VER=1100"}, {"-D__x86_64__=1", "-I/usr/include", "-D__GNUC__=12"}, {}},
        {"builtin switches", {"-NOGNUCPP", "-NODIGRAPH", "-NOCPPCMT", "-NOUNSAFE", "-inctrace", "-I8.3", "-NOCPPONCE"},
         {"DEDIDA", "-Q", "-C", "-Y", "-D__8P3__", "-Z"}, {"-P", "-D__PRAGMA_ONCE__"}, {}},
        {"warning levels", {"-NOGNUCPP", "-W5"}, {"-W", "-C"}, {"-E"}, {}},
        {"warning level 4", {"-NOGNUCPP", "-W4"}, {"-E", "-C"}, {"-W"}, {}},
        {"gnu quiet", {"-W4"}, {"-Wcomments", "-w"}, {}, {}},
        {"defines and undefs", {"-NOGNUCPP", "-DA=1", "-DB", "-UC"}, {"-DA=1", "-DB", "-C", "-UC"}, {}, {}},
    };
    // The files are written by relative name and later looked up under scratch.path(), so the
    // scratch directory has to exist before the first write_file.
    ScratchDir scratch;
    write_file("x.c", "struct X { int x; };\n");
    // From here to the reset below, engine runs end in capture_hook. The same x.c can serve all
    // rows, since the hook leaves it alone.
    pp_run_hook = capture_hook;
    for (const DriverCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the vector of the previous row could pass for the result of a run that
        // never reached the hook.
        captured_vector.clear();
        std::vector<std::string> words = {"-P", "-N"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        words.push_back("x.c");
        EngineRun run = run_engine(words);
        // An ASSERT, not an EXPECT: the checks below index the vector from its end, which an empty
        // one doesn't allow.
        ASSERT_FALSE(captured_vector.empty()) << run.output;
        // On failure, join prints the whole vector, so a wrong order can be seen without running
        // the case again.
        EXPECT_TRUE(in_order(captured_vector, c.items)) << join(captured_vector);
        // The comparison covers the whole argument, so the C++ system compiler row can forbid a
        // plain -D__cplusplus and still ask for -D__cplusplus=201703L.
        for (const auto &a : c.absent)
            EXPECT_EQ(std::find(captured_vector.begin(), captured_vector.end(), a), captured_vector.end())
                << a << " in " << join(captured_vector);
        for (const auto &m : c.messages)
            EXPECT_NE(run.output.find(m), std::string::npos) << m << "\n" << run.output;
        // The source and then the stream close every vector.
        ASSERT_GE(captured_vector.size(), 3u);
        // The stream name is relative, because no -v option directs it elsewhere, while the source
        // comes as a full path.
        EXPECT_EQ(captured_vector.back(), "x.II");
        EXPECT_EQ(captured_vector[captured_vector.size() - 2], (scratch.path() / "x.c").string());
        // This follows from the non-zero status of capture_hook; the options of the row have no
        // part in it.
        EXPECT_NE(run.output.find("error while preprocessing"), std::string::npos);
    }
    // The hook is global, and the tests of the built-in preprocessor need the real run through the
    // engine.
    pp_run_hook = nullptr;
}

TEST(PreprocessorDriver, StreamPathsIncludeDirectoriesAndNameClashes)
{
    ScratchDir scratch;
    write_file("x.c", "struct X { int x; };\n");
    fs::create_directory("out");
    pp_run_hook = capture_hook;
    // With -vout the stream goes into the directory out but keeps the base name of the source: x.c
    // becomes out/x.II.
    EngineRun run = run_engine({"-P", "-N", "-NOGNUCPP", "-vout", "x.c"});
    EXPECT_EQ(captured_vector.back(), "out/x.II");
    // An empty include directory: "-I" alone for the built-in, left out for
    // the GNU-derived preprocessor, which also gets '/' forms.
    opt_reset_settings();
    // The list is filled by hand and src_build_pp_arguments is called directly, so the two vectors
    // can be compared without an engine run.
    strlist_append_unique("", &include_dirs);
    // In the string this is inc\sub with one backslash. The built-in preprocessor gets it
    // unchanged, the GNU-derived one gets inc/sub.
    strlist_append_unique("inc\\sub", &include_dirs);
    std::string builtin = join(src_build_pp_arguments("/d/", "x.c", false));
    std::string gnu = join(src_build_pp_arguments("/d/", "x.c", true));
    // The list is global, so it is emptied once both vectors are built; otherwise the engine runs
    // below would start with these directories.
    strlist_free(&include_dirs);
    EXPECT_NE(builtin.find("[-I][-Iinc\\sub]"), std::string::npos) << builtin;
    EXPECT_EQ(gnu.find("[-I]"), std::string::npos) << gnu;
    EXPECT_NE(gnu.find("[-Iinc/sub]"), std::string::npos) << gnu;
    // The directory and the source name are joined into one argument. The stream name follows
    // without the directory, so it belongs to the current one.
    EXPECT_NE(builtin.find("[/d/x.c][x.II]"), std::string::npos) << builtin;
    // Name clashes: the stream would be the source, or is a directory.
    captured_vector.clear();
    // The stream name is the source name with the extension .II, so a source called y.II would be
    // overwritten by its own stream.
    write_file("y.II", "struct Y { int y; };\n");
    run = run_engine({"-P", "-N", "-NOGNUCPP", "y.II"});
    // The vector was cleared just before, so an empty one shows that the clash is found before the
    // preprocessor is started.
    EXPECT_TRUE(captured_vector.empty());
    EXPECT_NE(run.output.find("error: equal names for source and temporary preprocessor file: " +
                              (scratch.path() / "y.II").string()),
              std::string::npos)
        << run.output;
    // The source carries the name of a temporary file here, so the run must not remove it when it
    // gives up.
    EXPECT_TRUE(fs::exists("y.II"));
    // The second kind of clash: z.c would give the stream z.II, and a directory already has that
    // name.
    fs::create_directory("z.II");
    write_file("z.c", "struct Z { int z; };\n");
    run = run_engine({"-P", "-N", "-NOGNUCPP", "z.c"});
    EXPECT_TRUE(captured_vector.empty());
    EXPECT_NE(run.output.find("error: temporary preprocessor filename is also directory name: " +
                              (scratch.path() / "z.II").string()),
              std::string::npos)
        << run.output;
    // The directory must outlast the refused run, just as the source y.II did.
    EXPECT_TRUE(fs::is_directory("z.II"));
    pp_run_hook = nullptr;
}

// ---- Built-in preprocessor: streams ---------------------------------------------------

struct PpResult {
    // The return value of pp_main. In the tables below, 0 also covers runs that only gave
    // warnings, and 1 stands for runs with an error or a fatal end.
    int status = 0;
    std::string output;     // the stream, scratch path replaced by "<DIR>"
    // The text caught from the console, with the scratch path replaced as in output.
    std::string messages;
};

// Runs pp_main in the current directory over main.c into out.II.
PpResult run_pp(const std::vector<std::string> &flags, const std::string &input = "main.c")
{
    // The first word fills the place of the program name in argv[0]; the options follow, then the
    // input and the stream.
    std::vector<std::string> words = {"DEDIDA"};
    words.insert(words.end(), flags.begin(), flags.end());
    words.push_back(input);
    words.push_back("out.II");
    std::vector<char *> argv;
    // argv holds pointers into the strings of words, so nothing may be added to words from here
    // on.
    for (auto &w : words)
        argv.push_back(w.data());
    // The closing null slot isn't counted in argc, which is words.size().
    argv.push_back(nullptr);
    PpResult r;
    // The capture points into r, so it is switched off before r.messages is rewritten below and
    // before r is returned.
    console_bridge::capture = &r.messages;
    r.status = pp_main((int)words.size(), argv.data());
    console_bridge::capture = nullptr;
    // The scratch directory has a different path in different runs. With the path replaced, the
    // expected files and messages can name <DIR>/q.h and still match.
    std::string dir = fs::current_path().string();
    r.output = replace_all(read_file("out.II"), dir, "<DIR>");
    r.messages = replace_all(r.messages, dir, "<DIR>");
    return r;
}

// Copying a directory onto an existing one copies its contents, so main.c of the fixture lands
// directly in the current directory, where run_pp looks for it. Subdirectories such as inc come
// along through the recursive option.
void copy_fixture(const char *name)
{
    fs::copy(test_source_dir() / "fixtures" / "core/pp" / name, fs::current_path(), fs::copy_options::recursive);
}

// The row name gives the file name: "lines" is compared with pp/lines.II.
void compare_expected(const std::string &name, const std::string &actual)
{
    expect_matches_file(actual, fs::path("pp") / (name + ".II"));
}

// The names of the expected file and of the fixture are separate, so that one fixture can run
// under several option sets. The fixture "once" serves three rows and "comments" another three.
struct StreamCase {
    const char *expected;
    const char *fixture;
    std::vector<std::string> flags;
    std::vector<std::string> messages;
};

TEST(BuiltinPreprocessor, StreamsMatchExpectedFiles)
{
    // The rows of one fixture differ only in their options. Without -D__PRAGMA_ONCE__, the "once"
    // fixture must bring the message that o.h is called frequently. The "comments" rows run with
    // -P and -C together and with each of them alone. In the trigraph message the second question
    // mark is escaped, so that the compiler of this test can't take the text for a trigraph
    // itself.
    const std::vector<StreamCase> cases = {
        {"includes", "includes", {"-P", "-Iinc/", "-C"}, {"include file '<DIR>/q.h' frequently called"}},
        {"once_msc", "once", {"-D_MSC_VER=1100", "-D__PRAGMA_ONCE__", "-C"}, {}},
        {"once_gnuc", "once", {"-D__GNUC__", "-D__PRAGMA_ONCE__", "-C"}, {}},
        {"once_not_asked", "once", {"-D__GNUC__", "-C"}, {"include file '<DIR>/o.h' frequently called"}},
        {"lines", "lines", {"-C"}, {}},
        {"comments_kept", "comments", {"-P", "-C"}, {}},
        {"comments_dropped", "comments", {"-P"}, {}},
        {"comments_no_line_comments", "comments", {"-C"}, {}},
        {"trigraphs", "trigraphs", {"-C"}, {"main.c(1): trigraph sequence '?\?=' recognized"}},
        {"counters", "counters", {"-P", "-C"}, {}},
    };
    for (const StreamCase &c : cases) {
        SCOPED_TRACE(c.expected);
        // A fresh directory per row keeps headers and the out.II of one fixture out of the next
        // run.
        ScratchDir scratch;
        copy_fixture(c.fixture);
        PpResult r = run_pp(c.flags);
        // An EXPECT, so that the stream is still compared when the status is wrong.
        EXPECT_EQ(r.status, 0) << r.messages;
        compare_expected(c.expected, r.output);
        for (const auto &m : c.messages)
            EXPECT_NE(r.messages.find(m), std::string::npos) << m << "\n" << r.messages;
    }
}

// ---- Built-in preprocessor: edge cases and bad input ------------------------------------

struct EdgeCase {
    const char *name;
    // Becomes main.c. Rows with a zero byte inside must give the length to std::string, as with
    // "int a\0b;\n" and 9, since the text would otherwise end at the zero.
    std::string source;
    std::vector<std::string> flags;
    // Compared exactly. A warning leaves it at 0, an error or fatal error makes it 1, even when
    // the rest of the file was still written to the stream.
    int status;
    // Substrings in any order; a newline in the text, as in "B\n", ties the match to the end of a
    // line.
    std::vector<std::string> want;       // in the stream
    std::vector<std::string> reject;     // not in the stream
    std::vector<std::string> messages;   // shown
    // Guards against needless messages, for example a "divide by zero" warning from the branch
    // that && doesn't evaluate.
    std::vector<std::string> quiet;      // not shown
};

// Wraps an expression so that the stream shows its value: "yes" if it is non-zero, "no" if it is
// zero. An erroneous expression also counts as true and gives "yes", so such rows must check the
// status and the message as well.
std::string if_true(const std::string &expr)
{
    return "#if " + expr + "\nyes\n#else\nno\n#endif\n";
}

// n open groups around one line. For n = 2 the text is two lines "#if 1", then "deep", then two
// lines "#endif". The table uses it on both sides of the limit: 63 levels pass, 64 end with a
// fatal error.
std::string nested_ifs(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "#if 1\n";
    s += "deep\n";
    for (int i = 0; i < n; ++i)
        s += "#endif\n";
    return s;
}

// Each macro expands to the next one and the last one to "end". For n = 3 the definitions are M1
// as M2, M2 as M3 and M3 as end, followed by the call M1;. A chain of 30 still reaches end; with
// 31 the text is dropped.
std::string macro_chain(int n)
{
    std::string s;
    for (int i = 1; i < n; ++i)
        s += "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + "\n";
    s += "#define M" + std::to_string(n) + " end\nM1;\n";
    return s;
}

TEST(BuiltinPreprocessor, EdgeCasesAndBadInput)
{
    // With a or b appended, two names differ only in character 101, which shows that identifiers
    // aren't cut at 100 characters.
    const std::string id100(100, 'k');
    // The number is never evaluated, only copied, so its 30000 digits test the length of a line
    // and of a single token.
    const std::string line30k = "int x = " + std::string(30000, '1') + ";\n";
    const std::vector<std::string> quiet = {"-P", "-C"};
    // Some expected values worked out: 'ab' is 97 * 256 + 98 = 24930. (1 | 2 ^ 3) is 1 | 1 = 1; if
    // | were done first, it would be 3 ^ 3 = 0. INTMAX_MIN is written as -9223372036854775807 - 1,
    // because the minus sign isn't part of the constant and 9223372036854775808 doesn't fit the
    // signed type. In "blank before paren" the blank makes A a macro without parameters, so (x)
    // belongs to its text.
    const std::vector<EdgeCase> cases = {
        // Conditionals.
        {"if 0 else", "#if 0\nA\n#else\nB\n#endif\n", {}, 0, {"B\n", "#pragma fileend 3 3"}, {"A\n"}, {}, {}},
        {"nested endif in skipped region", "#if 0\n#if 1\n#endif\nA\n#endif\nB\n", {}, 0, {"B\n"}, {"A\n"}, {}, {}},
        {"63 nested ifs", nested_ifs(63), {}, 0, {"deep"}, {}, {}, {}},
        {"64 nested ifs", nested_ifs(64), {}, 1, {}, {"deep"}, {"fatal error: too many nested #if statements"}, {}},
        {"open ifs at end", "#if 1\n#ifdef X\n", {}, 1, {}, {},
         {"inside #if, #ifdef or #ifndef block at end of input, depth = 2", "-> 2. block starts at main.c(2)",
          "-> 1. block starts at main.c(1)"}, {}},
        {"else after else", "#if 1\n#else\n#else\n#endif\n", {}, 1, {}, {}, {"error: #else may not follow #else"}, {}},
        {"endif alone", "#endif\n", {}, 1, {}, {}, {"error: #endif must be in an #if"}, {}},
        {"unknown directive", "#foo bar\nx\n", {}, 0, {"x"}, {},
         {"warning: undefined # command 'foo'", "warning: unexpected text in # control line ignored"}, {}},
        {"#error", "a\n#error stop here\nb\n", {}, 1, {"a"}, {"b"}, {"main.c(2): #error directive: stop here"}, {}},
        {"#warning without gnuc", "#warning careful\nw\n", {}, 0, {"w"}, {}, {}, {"#warning directive"}},
        {"#warning with gnuc", "#warning careful\nw\n", {"-D__GNUC__"}, 0, {"w"}, {}, {"main.c(1): #warning directive: careful"}, {}},
        {"-U of an unknown name", "x\n", {"-UNOPE"}, 0, {}, {}, {"'NOPE' wasn't defined, can't undefine"}, {}},
        {"-U of a -D name", "#ifdef A\nyes\n#endif\n", {"-DA", "-UA"}, 0, {}, {"yes"}, {}, {"wasn't defined"}},
        {"-U of __LINE__", "x\n", {"-U__LINE__"}, 0, {}, {}, {"#define/#undef of predefined macro '__LINE__' not allowed"}, {}},
        {"-D without identifier", "x\n", {"-D1A"}, 1, {}, {}, {"fatal error: identifier needed for -D in \"-D1A\""}, {}},
        {"-S two numbers", "x\n", {"-S1,2"}, 1, {}, {}, {"type sizes, too few values specified in -B"}, {}},
        {"-S nine numbers", "x\n", {"-S1,2,3,4,5,6,7,8,9"}, 1, {}, {}, {"type sizes, too many values for -B"}, {}},
        // Macros.
        {"function-like", "#define A(x) x\nA(1);\n", {}, 0, {"1 ;"}, {}, {}, {}},
        {"blank before paren", "#define A (x) x\nA;\n", {}, 0, {"(x) x ;"}, {}, {}, {}},
        {"stringizing", "#define S(x) #x\nS(a  \"b\" \\n);\n", {}, 0, {"\"a \\\"b\\\" \\n\""}, {}, {}, {}},
        {"joining", "#define J(a,b) a ## b\nJ(x, 1);\n", {}, 0, {"x1 ;"}, {}, {}, {}},
        {"## at start", "#define J ## b\n", {}, 1, {}, {}, {"fatal error: ## operator at start of macro definition 'J'"}, {}},
        {"## at start under -Y", "#define J ## b\nJ\n", {"-Y"}, 0, {"b"}, {}, {"warning: ## operator at start of macro definition 'J'"}, {}},
        {"## at end", "#define J(a) a ##\n", {}, 1, {}, {}, {"## operator at end of macro definition 'J'"}, {}},
        {"own name", "#define X X+1\nX;\n", {}, 0, {"X+1 ;"}, {}, {}, {}},
        {"mutual names", "#define A B\n#define B A\nA;B;\n", {}, 0, {"A;B;"}, {}, {}, {}},
        {"no parentheses", "#define F(x) x\nint F;\n", {}, 0, {"int F;"}, {}, {}, {}},
        {"no parentheses keeps the blank", "#define F(x) x\nF y;\n", {}, 0, {"F y;"}, {}, {}, {}},
        {"empty parentheses", "#define F(x) [x]\nF();\n", {}, 0, {"[] ;"}, {}, {}, {"missing"}},
        {"single comma", "#define F(x,y) [x|y]\nF(,);\n", {}, 0, {"[|] ;"}, {},
         {"1. argument for macro 'F' missing", "2. argument for macro 'F' missing"}, {}},
        {"same redefinition", "#define R 1\n#define R 1\n", {}, 0, {}, {}, {}, {"redefining"}},
        {"other redefinition", "#define R 1\n#define R 2\nR\n", {}, 0, {"2"}, {},
         {"warning: redefining defined macro 'R'", "previously defined in 'main.c' (1)"}, {}},
        {"no join across expansion", "#define NEG -1\nint x = -NEG;\n", {}, 0, {"- -1"}, {"--1"}, {}, {}},
        {"no join after nested expansion", "#define F(a) a\n#define H F(+)+\n#define K +F(+)\nH; K;\n", {}, 0,
         {"+ + ; + + ;"}, {"++"}, {}, {}},
        {"names built across a macro text", "#define C(a,b) a ## b\n#define U(x) __ ## x\nint C(U(f), 1);\n", {}, 0,
         {"int __f1"}, {}, {}, {}},
        {"variadic takes the rest", "#define P(fmt, args...) printf(fmt, args)\nP(\"%d %d\", a, b);\n",
         {"-D__GNUC__"}, 0, {"printf(\"%d %d\", a, b)"}, {}, {}, {}},
        {"(...) is a syntax error", "#define P(...) x\n", {}, 1, {}, {}, {"#define syntax error"}, {}},
        {"__LINE__ through a macro", "#define L __LINE__\n\nint l = L;\n", {}, 0, {"int l = 3"}, {}, {}, {}},
        {"__FILE__", "const char *f = __FILE__;\n", {}, 0, {"\"main.c\""}, {}, {}, {}},
        {"chain of 30", macro_chain(30), {}, 0, {"end"}, {}, {}, {"nested too deeply"}},
        {"chain of 31", macro_chain(31), {}, 1, {"M1"}, {"end;"},
         {"error: expansion of macro 'M1' nested too deeply, text dropped"}, {}},
        {"chain of 40", macro_chain(40), {}, 1, {"M1"}, {"end;"},
         {"expansion of macro 'M1' nested too deeply, text dropped"}, {}},
        {"100-character identifier", "#define " + id100 + " 1\nint y = " + id100 + ";\n", {}, 0, {"int y = 1"}, {}, {}, {}},
        {"long names stay apart", "#define " + id100 + "a 1\nint y = " + id100 + "b;\n", {}, 0, {id100 + "b"}, {}, {}, {}},
        // #if expressions.
        {"divide by zero", if_true("1 / 0 == 0"), {}, 0, {"yes"}, {"no"}, {"warning: divide by zero in #if, zero result assumed"}, {}},
        {"mod by zero", if_true("1 % 0 == 0"), {}, 0, {"yes"}, {}, {"mod by zero in #if"}, {}},
        {"skipped divide by zero", if_true("0 && 1 / 0"), {}, 0, {"no"}, {"yes"}, {}, {"by zero"}},
        {"INTMAX_MIN / -1", if_true("(-9223372036854775807 - 1) / -1 == (-9223372036854775807 - 1)"), {}, 0, {"yes"}, {}, {}, {}},
        {"INTMAX_MIN % -1", if_true("(-9223372036854775807 - 1) % -1 == 0"), {}, 0, {"yes"}, {}, {}, {}},
        {"wrap-around", if_true("9223372036854775807 + 1 < 0"), {}, 0, {"yes"}, {}, {}, {}},
        {"shifts", if_true("-1 >> 1 == -1 && 1 << 33 == 8589934592 && 1 << 64 == 0"), {}, 0, {"yes"}, {}, {}, {}},
        // 64-bit arithmetic with the signedness of C.
        {"64-bit values", if_true("4294967296 > 1 && 0xffffffff + 1 == 4294967296"), {}, 0, {"yes"}, {}, {}, {"warning"}},
        {"LL and ULL suffixes", if_true("2ULL > 1 && 5LL == 5 && 7ull == 7 && 1ll == 1uLL"), {}, 0, {"yes"}, {}, {}, {"error", "warning"}},
        {"unsigned comparison", if_true("-1 < 0u"), {}, 0, {"no"}, {"yes"}, {}, {}},
        {"UINTPTR_MAX of LP64", "#define UINTPTR_MAX (18446744073709551615UL)\n" + if_true("UINTPTR_MAX == 0xffffffff"),
         {}, 0, {"no"}, {"yes"}, {}, {}},
        {"all ones is -1 unsigned", if_true("0xffffffffffffffff == -1 && -1 >> 63 == -1 && 0xffffffffffffffff >> 63 == 1"),
         {}, 0, {"yes"}, {}, {}, {}},
        {"decimal beyond intmax", if_true("18446744073709551615 > 0"), {}, 0, {"yes"}, {},
         {"integer constant is so large that it is unsigned"}, {}},
        {"beyond 64 bits", if_true("18446744073709551616 == 0"), {}, 0, {"yes"}, {}, {"integer constant is too large for its type"}, {}},
        {"xor binds tighter than or", if_true("(5 ^ 3 | 1) == 7 && (1 | 2 ^ 3) == 1"), {}, 0, {"yes"}, {}, {}, {}},
        {"character constants", if_true("'ab' == 24930 && '\\377' == 255"), {}, 0, {"yes"}, {}, {"multi-byte constant"}, {}},
        {"wide character constant", if_true("L'\\0' - 1 < 0 && L'a' == 97"), {}, 0, {"yes"}, {}, {}, {"error"}},
        {"undefined identifier", if_true("UNDEF == 0"), {}, 0, {"yes"}, {}, {"zero used for undefined preprocessing identifier 'UNDEF'"}, {}},
        {"undefined identifier under -W", if_true("UNDEF == 0"), {"-W"}, 0, {"yes"}, {}, {}, {"zero used"}},
        {"defined is not expanded", "#define X Y\n" + if_true("defined X && defined(X) && !defined Y"), {}, 0, {"yes"}, {}, {}, {}},
        {"ternary", if_true("(0 ? 1 / 0 : 3) == 3"), {}, 0, {"yes"}, {}, {}, {"by zero"}},
        {"erroneous #if is true", if_true("1 +"), {}, 1, {"yes"}, {"no"}, {"error"}, {}},
        {"string in #if", if_true("\"s\""), {}, 1, {"yes"}, {}, {"can't use a string in an #if"}, {}},
        {"sizeof", if_true("sizeof(int) == 4 && sizeof(char *) == 4 && sizeof(long double) == 8 && sizeof(void (*)()) == 4"),
         {}, 0, {"yes"}, {}, {}, {}},
        {"sizeof unsigned", if_true("sizeof(unsigned) == 4"), {}, 0, {"yes"}, {}, {"#if...sizeof(): basic type missing, assumed 'int'"}, {}},
        {"sizeof with -S", if_true("sizeof(int) == 2 && sizeof(long double) == 10 && sizeof(char *) == 4 && sizeof(void (*)()) == 2"),
         {"-S0,1,2,2,4,4,8,10", "-S*4,2"}, 0, {"yes"}, {}, {}, {}},
        {"sizeof short long", if_true("sizeof(short long) == 99"), {}, 1, {"yes"}, {}, {"#if...sizeof(): illegal type combination"}, {}},
        // Input.
        {"trigraph note under -W", "?\?=define T 1\nT\n", {"-W"}, 0, {"1"}, {}, {}, {"trigraph"}},
        {"digraphs in C++", "%:define D <%1%>\nD <:2:>\n", {"-D__cplusplus=1"}, 0, {"{1} [2]"}, {}, {"digraph sequence '%:' recognized"}, {}},
        {"no newline at end", "int last;", {}, 0, {"int last;"}, {}, {"<newline> missing at end of last line"}, {}},
        {"CR LF lines", "int a;\r\nint b;\r\n", {}, 0, {"int a;\nint b;\n"}, {"\r"}, {}, {}},
        {"Ctrl-Z ends the file", std::string("int a;\n\x1aint b;\n"), {}, 0, {"int a;"}, {"int b"}, {}, {}},
        {"NUL bytes", std::string("int a\0b;\n", 9), {}, 0, {"int a b;"}, {}, {"unexpected character '0x00' (EOS) found"}, {}},
        {"30 KB line", line30k, {}, 0, {std::string(30000, '1')}, {}, {}, {}},
        {"unterminated comment", "int a;\n/* open\nint b;\n", {}, 1, {"int a;"}, {"int b"},
         {"unexpected EOF - unterminated comment (starting at line 2)"}, {}},
        {"unterminated string", "const char *s = \"open;\nint b;\n", {}, 1, {"int b;"}, {}, {"error: unterminated string"}, {}},
        {"unterminated character", "char c = 'x;\n", {}, 1, {}, {}, {"error: unterminated character constant"}, {}},
        {"unterminated argument list", "#define F(x) x\nF(1, 2\n", {}, 1, {}, {}, {"end of file within argument of macro 'F'"}, {}},
        // Once an endless loop that grew the argument without bound (fuzzing).
        {"backslash last in an argument list", "#define F()\nF(\\\\", {}, 1, {}, {}, {"end of file within argument of macro 'F'"}, {}},
        {"backslash last in a later argument", "#define F(a,b) a b\nF(x, y \\\\\n", {"-P", "-C", "-Y"}, 1, {}, {},
         {"end of file within argument of macro 'F'"}, {}},
        {"nested comment", "/* a /* b */ int c;\n", {}, 0, {"int c;"}, {}, {"nested comment (starting at line 1)"}, {}},
        {"forged stream pragma", "#pragma includefileend 1 2 3 4\n#pragma fileend 9 9\n#pragma other 1\n", {}, 0,
         {"#pragma other 1"}, {"#pragma includefileend 1", "fileend 9"}, {}, {}},
        {"text after include", "#include \"h.h\" int tail;\n", {}, 0, {"int in_h;", "int tail;"}, {}, {}, {}},
        {"directory is no include file", "#include \"d\"\n", {}, 1, {}, {}, {"can't open include file 'd: No such file or directory"}, {}},
        {"missing include under -M", "#include \"none.h\"\nint z;\n", {"-M"}, 0, {"int z;"}, {},
         {"warning: can't open include file 'none.h: No such file or directory"}, {}},
        {"self-including header", "#include \"self.h\"\n", {"-W"}, 1, {}, {},
         {"preprocessing error: include file nesting level too deep", "can't open include file 'self.h: Too many open files"}, {}},
        {"recursive include warns", "#include \"once.h\"\n", {}, 0, {"int once;"}, {}, {"recursive call of include file '<DIR>/once.h'"}, {}},
    };
    for (const EdgeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each row, so that an out.II left by the previous row can't satisfy
        // this one.
        ScratchDir scratch;
        write_file("main.c", c.source);
        // The helper files are written for every row, although only the include rows use them.
        write_file("h.h", "int in_h;\n");
        // There is no guard in this header, so only the limit on the nesting depth ends the
        // recursion.
        write_file("self.h", "#include \"self.h\"\n");
        // ONCE is defined before the header includes itself. The inner pass is therefore skipped,
        // int once; comes out of the outer pass, and only the warning about the recursive call
        // remains.
        write_file("once.h", "#ifndef ONCE\n#define ONCE\n#include \"once.h\"\nint once;\n#endif\n");
        // A name that exists but can't be read as a file, for the row that includes "d".
        fs::create_directory("d");
        PpResult r = run_pp(c.flags);
        // The checks of a row are all EXPECTs, so one run shows everything that is wrong with it,
        // and the table goes on.
        EXPECT_EQ(r.status, c.status) << r.messages;
        // The stream is cut in the failure text, since rows such as the 30 KB line would flood the
        // report.
        for (const auto &w : c.want)
            EXPECT_NE(r.output.find(w), std::string::npos) << w << "\n" << r.output.substr(0, 2000);
        for (const auto &w : c.reject)
            EXPECT_EQ(r.output.find(w), std::string::npos) << w << "\n" << r.output.substr(0, 2000);
        for (const auto &m : c.messages)
            EXPECT_NE(r.messages.find(m), std::string::npos) << m << "\n" << r.messages.substr(0, 3000);
        for (const auto &m : c.quiet)
            EXPECT_EQ(r.messages.find(m), std::string::npos) << m << "\n" << r.messages.substr(0, 3000);
    }
}

TEST(BuiltinPreprocessor, TextBeyondTheBoundFailsOnlyThatFile)
{
    ScratchDir scratch;
    // The limit is global, so the old value is kept for the last run here and for later tests.
    size_t saved = pp_text_limit;
    // Small enough for short sources to pass it. The macro C repeats its argument of 200
    // characters: 21 copies make 4200 characters, already more than 4096, and its text asks for
    // more than that.
    pp_text_limit = 4096;
    write_file("main.c", "#define C(x) x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x\n"
                         "C(" + std::string(200, 'y') + ")\n");
    PpResult r = run_pp({});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.messages.find("fatal error: out of space in macro 'C' argument expansion"), std::string::npos)
        << r.messages;
    // Here no macro is involved: a single name of 5000 characters is longer than the limit, which
    // ends in a different fatal error.
    write_file("main.c", std::string(5000, 'a') + "\n");
    r = run_pp({});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.messages.find("fatal error: work buffer overflow: aaaa"), std::string::npos) << r.messages;
    // Restored before the last run, which must succeed under the normal limit.
    pp_text_limit = saved;
    // After two fatal ends in the same process, a plain file must still give status 0, so nothing
    // of the broken runs may stay behind.
    write_file("main.c", "int ok;\n");
    r = run_pp({});
    EXPECT_EQ(r.status, 0);
}

TEST(BuiltinPreprocessor, ThousandRunsWithFatalEndsAndAborts)
{
    ScratchDir scratch;
    // The checks below go by position: entry 0 must succeed, entries 1 and 2 must return 1.
    // Entries 3 to 5 end inside an argument list, inside a comment and in too deep an expansion.
    // Add new sources at the end, or adapt the indexes.
    const std::vector<std::string> sources = {
        "#include \"a.h\"\n#define F(x) #x\nconst char *s = F(a b);\n",
        "#error stop\n",
        nested_ifs(64),
        "#define F(x) x\nF(1,\n",
        "/* open\n",
        macro_chain(40),
    };
    // Written once, outside the loop, because only main.c changes between the runs.
    write_file("a.h", "#pragma once\nstruct A { int a; };\n");
    for (int i = 0; i < 1000; ++i) {
        // The abort comes every 7th run and the source repeats every 6 runs. As 6 and 7 have no
        // common divisor, the aborts reach every source in turn: run 6 aborts source 0, run 13
        // source 1, run 20 source 2.
        bool abort_run = i % 7 == 6;
        write_file("main.c", sources[(size_t)i % sources.size()]);
        // Set before the run starts, so the request is already waiting when pp_main first polls.
        run_abort_requested = abort_run ? 1 : 0;
        PpResult r = run_pp({"-P", "-C", "-D__GNUC__", "-D__PRAGMA_ONCE__", "-W"});
        // Cleared before the ASSERTs, since a failing one leaves the test at once and the request
        // would then stop later runs too.
        run_abort_requested = 0;
        if (abort_run) {
            // Left at the first poll: the stream ends early.
            ASSERT_EQ(r.output.find("#pragma fileend"), std::string::npos) << r.output;
        }
        // The clean source must still succeed after runs that broke off in the middle of a macro,
        // a comment or an include.
        if (!abort_run && i % sources.size() == 0) {
            ASSERT_EQ(r.status, 0) << r.messages;
        }
        // #error and the 64 nested groups. The other sources have no check here beyond having to
        // return.
        if (!abort_run && (i % sources.size() == 1 || i % sources.size() == 2)) {
            ASSERT_EQ(r.status, 1) << r.messages;
        }
    }
}

// ---- Built-in preprocessor: real-code faults, token-wise against the compiler ---------

// The C tokens of a stream or of "gcc -E -P" output: line markers, stream
// pragmas and comments left out, blanks ignored.
std::vector<std::string> c_tokens(const std::string &text)
{
    // The first match wins, so the operators of three characters stand before their own
    // beginnings: "<<=" is tried before "<<". A new operator must come before any shorter one it
    // starts with.
    static const char *const ops[] = {"...", "<<=", ">>=", "->", "++", "--", "<<", ">>", "<=", ">=", "==", "!=",
                                      "&&", "||", "*=", "/=", "%=", "+=", "-=", "&=", "^=", "|=", "##"};
    std::vector<std::string> out;
    size_t i = 0, n = text.size();
    // True until something other than a blank is seen on the line, so an indented # also starts a
    // directive, while a # further right is an ordinary token.
    bool line_start = true;
    while (i < n) {
        char c = text[i];
        if (c == '\n') {
            line_start = true;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (line_start && c == '#') {
            // Stops on the newline, not behind it, so that the next round sets line_start again.
            i = text.find('\n', i);
            if (i == std::string::npos)
                break;
            continue;
        }
        line_start = false;
        // compare shortens the range at the end of the text, so a last single character is handled
        // without a bounds check.
        if (text.compare(i, 2, "/*") == 0) {
            size_t e = text.find("*/", i + 2);
            // An unclosed comment swallows the rest of the text.
            i = e == std::string::npos ? n : e + 2;
            continue;
        }
        if (text.compare(i, 2, "//") == 0) {
            i = text.find('\n', i);
            if (i == std::string::npos)
                break;
            continue;
        }
        // The branches below only move i behind the token; the text from start to i is then taken
        // in one place.
        size_t start = i;
        // The cast matters: isalpha is undefined for negative values, which a plain char can have.
        if (std::isalpha((unsigned char)c) || c == '_') {
            while (i < n && (std::isalnum((unsigned char)text[i]) || text[i] == '_'))
                ++i;
        } else if (std::isdigit((unsigned char)c) || (c == '.' && i + 1 < n && std::isdigit((unsigned char)text[i + 1]))) {
            // Takes a whole preprocessing number, valid or not: 12abc stays one token, and a sign
            // belongs to it only after e, E, p or P. So 1.5e+3L is one token and 1+2 makes three.
            // The look back at i - 1 stays inside the token, because its first character is a
            // digit or a dot, never a sign.
            while (i < n && (std::isalnum((unsigned char)text[i]) || text[i] == '.' || text[i] == '_' ||
                             ((text[i] == '+' || text[i] == '-') && std::strchr("eEpP", text[i - 1]))))
                ++i;
        } else if (c == '"' || c == '\'') {
            ++i;
            // A backslash takes the next character along, so \" doesn't end the string. A newline
            // does end it, which keeps an unclosed quote from eating the following lines.
            while (i < n && text[i] != c && text[i] != '\n')
                i += text[i] == '\\' ? 2 : 1;
            // Steps over the closing quote. The bound is needed because a backslash as the last
            // character, or a missing quote, can bring i to n or beyond.
            i = std::min(n, i + 1);
        } else {
            // One character is the default for anything not in the table. "+ +" thus gives two
            // tokens and "++" one, so a wrong joining shows up in the comparison.
            i += 1;
            for (const char *op : ops)
                if (text.compare(start, std::strlen(op), op) == 0) {
                    i = start + std::strlen(op);
                    break;
                }
        }
        out.push_back(text.substr(start, i - start));
    }
    return out;
}

// One blank between tokens, none at the ends, in the form in which the expected texts are written:
// {"int", "x", ";"} becomes "int x ;".
std::string joined(const std::vector<std::string> &tokens)
{
    std::string s;
    for (const auto &t : tokens)
        s += (s.empty() ? "" : " ") + t;
    return s;
}

struct TokenCase {
    const char *name;
    std::string source;
    std::vector<std::string> flags;
    // A status of 1 doesn't skip the token check: the unterminated call must still leave "D" in
    // the stream.
    int status;
    const char *tokens;    // the compiler's tokens
    bool compiler_agrees;  // checked against "gcc -E -P" too when gcc is present
};

TEST(BuiltinPreprocessor, RealCodeFaultsGiveTheCompilersTokens)
{
    // In the comment rows, struct Ghost stands inside a comment, so its tokens appear only if the
    // stream loses the start of that comment. In the #line row, LF makes the following line number
    // 1234, so __LINE__ there gives 1234, and N does the same with 77. For G(a) the text x ## 12)
    // joins only a and 12, giving a12 and a separate parenthesis.
    const std::vector<TokenCase> cases = {
        {"kept line comments before a block comment",
         "// one\n// two\n/*\nstruct Ghost { int g; };\n*/\nint real;\n", {"-P", "-C"}, 0, "int real ;", true},
        {"kept comments after a passed-on #pragma",
         "#pragma pack(1)\n/*\nstruct Ghost { int g; };\n*/\n/* one */ struct Real { int r; };\n#pragma weak w\n// two\nint last;\n",
         {"-P", "-C"}, 0, "struct Real { int r ; } ; int last ;", true},
        {"line splice in a string of a macro argument",
         "#define F(x) x\nF(\"a\\\nb\") int after;\nint last;\n", {"-P"}, 0, "\"ab\" int after ; int last ;", true},
        {"digits joined at the end of a body",
         "#define FOO bar ## 123\nFOO;\n#define P bar ## 123 + 1\nP;\n#define G(x) x ## 12)\nG(a);\n"
         "#define H(x) x ## 1 ## 2\nH(b);\n",
         {}, 0, "bar123 ; bar123 + 1 ; a12 ) ; b12 ;", true},
        {"#line operands from a macro",
         "#define LF 1234 \"t.c\"\n#line LF\nint x = __LINE__;\nconst char *f = __FILE__;\n#define N 77\n#line N\n"
         "int y = __LINE__;\n",
         {}, 0, "int x = 1234 ; const char * f = \"t.c\" ; int y = 77 ;", true},
        {"number suffixes stay whole",
         "#define C(x) (x)\n#define L oops\n#define u oops\nC(5LL) C(0x1ull) C(1.5e+3L) C(2uLL) C(0x1p-3) C(12abc)\n", {}, 0,
         "( 5LL ) ( 0x1ull ) ( 1.5e+3L ) ( 2uLL ) ( 0x1p-3 ) ( 12abc )", true},
        {"quotes in a skipped group",
         "#if 0\nchar *s = \"/*\";\ndon't /* x\n#endif\nint kept;\n#if 0\n*/\n#endif\nint too;\n", {}, 0, "int kept ; int too ;",
         true},
        {"... behind the end of an expansion",
         "#define E(x) x\n#define V E\nV(...)\nV(a...b) V(.5) V(x)...\n", {}, 0, "... a ... b .5 x ...", true},
        {"unterminated call inside a macro body",
         "#define D(x) x x\n#define U D(\nU a1\nU a2\nU a3\nU a4\nU a5\nU a6\nU a7\nU a8\nU a9\nU a10\nU a11\nU a12\n", {}, 1,
         "D", true},
        {"64-bit #if after a header's limits",
         "#define UINTPTR_MAX (18446744073709551615UL)\n#if UINTPTR_MAX == 0xffffffff\nint32;\n#else\nint64;\n#endif\n"
         "#if 2ULL > 1 && 4294967296 > 1\nbig;\n#endif\n",
         {}, 0, "int64 ; big ;", true},
    };
    // Asked once, before the loop. Where gcc can't be run, the fixed token lists are the only
    // measure.
    bool have_gcc = std::system("gcc --version >/dev/null 2>&1") == 0;
    for (const TokenCase &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        write_file("main.c", c.source);
        PpResult r = run_pp(c.flags);
        EXPECT_EQ(r.status, c.status) << r.messages;
        // Comparing tokens makes the result independent of blanks, line breaks, kept comments and
        // line markers, in which the two preprocessors may differ.
        EXPECT_EQ(joined(c_tokens(r.output)), c.tokens) << r.output;
        if (have_gcc && c.compiler_agrees) {
            // The exit status is ignored, because one of the sources contains an error on purpose;
            // what counts is the output that gcc writes all the same.
            std::system("gcc -E -P -x c main.c >gcc.i 2>/dev/null");
            EXPECT_EQ(joined(c_tokens(read_file("gcc.i"))), c.tokens);
        }
    }
}

// The system compiler's type macros reach both preprocessors through the
// engine: sqlite3.c picks its pointer casts by __PTRDIFF_TYPE__.
TEST(BuiltinPreprocessor, SystemCompilerTypeMacrosAsTheCompilerHasThem)
{
    ScratchDir scratch;
    // The two branches differ in the cast: (long int) appears in the result only if
    // __PTRDIFF_TYPE__ was defined. __REGISTER_PREFIX__ must be defined as empty, or its name
    // would remain between int and r.
    write_file("main.c", "#if defined(__PTRDIFF_TYPE__)\n#define TO_PTR(X) ((void*)(__PTRDIFF_TYPE__)(X))\n#else\n"
                         "#define TO_PTR(X) ((void*)(X))\n#endif\nvoid *p = TO_PTR(1);\n__SIZE_TYPE__ n; __WCHAR_TYPE__ w;\n"
                         "int __REGISTER_PREFIX__ r;\n");
    // The types are those of a 64-bit Linux target, where size_t is long unsigned int and wchar_t
    // is int.
    const char *expected = "void * p = ( ( void * ) ( long int ) ( 1 ) ) ; long unsigned int n ; int w ; int r ;";
    for (bool builtin : {true, false}) {
        SCOPED_TRACE(builtin ? "built-in" : "GNU-derived");
        // -K keeps main.II after the run; it is read below.
        std::vector<std::string> words = {"-P", "-K", "-oOUT.LST", "main.c"};
        // Without this option the engine takes the GNU-derived preprocessor.
        if (builtin)
            words.insert(words.begin(), "-NOGNUCPP");
        EngineRun run = run_engine(words);
        EXPECT_EQ(joined(c_tokens(read_file("main.II"))), expected) << run.output;
        // Removed so that the second pass can't read the stream of the first if it writes none
        // itself.
        fs::remove("main.II");
    }
    if (std::system("gcc --version >/dev/null 2>&1") == 0) {
        // Confirms the fixed text against the installed compiler, so a platform with other types
        // shows up here.
        std::system("gcc -E -P -x c main.c >gcc.i 2>/dev/null");
        EXPECT_EQ(joined(c_tokens(read_file("gcc.i"))), expected);
    }
}

TEST(BuiltinPreprocessor, DirectiveNameSplitAtTheEndOfTheFile)
{
    // Each once read freed memory (seen under AddressSanitizer).
    for (const char *source : {"#endi\\\n", "int s;\n#if\\\n", "#ifdef\\\n", "#if 1\n#endif\\\n", "#line 7 \\\n",
                               "#define LF 9 \\\n#line LF \\\n"}) {
        // Each source ends in a backslash and a newline. The splice joins the line to a next one
        // that doesn't exist, so the end of the file is met while a directive name or its operands
        // are being read.
        SCOPED_TRACE(source);
        ScratchDir scratch;
        write_file("main.c", source);
        PpResult r = run_pp({"-P", "-C"});
        EXPECT_GE(r.status, 0) << r.messages;
        EXPECT_NE(r.output.find("#pragma fileend"), std::string::npos) << r.output;
    }
}

TEST(BuiltinPreprocessor, AFailingFileSaysWhy)
{
    ScratchDir scratch;
    write_file("bad.c", "#if 1 +\n#endif\nstruct Bad { int b; };\n");
    EngineRun run = run_engine({"-P", "-NOGNUCPP", "-oOUT.LST", "bad.c"});
    EXPECT_NE(run.output.find("bad.c(1): error: operator end of expression in incorrect context"), std::string::npos)
        << run.output;
    // The summary of the engine has to come in addition to the cause, not instead of it.
    EXPECT_NE(run.output.find("error while preprocessing"), std::string::npos) << run.output;
}

TEST(BuiltinPreprocessor, EngineGoesOnWithTheNextFile)
{
    ScratchDir scratch;
    // The struct is complete before the comment opens, so its absence from the list below shows
    // that a failed file is left out as a whole.
    write_file("bad.c", "struct Bad { int b; };\n/* never closed\n");
    // The length 24 counts the zero byte; without it the string would stop after "int n". The zero
    // byte must not cost the file its place in the list.
    write_file("nul.c", std::string("struct Nul { int n\0; };\n", 24));
    write_file("good.c", "#define T int\nstruct Good { T g; };\n");
    // The broken file comes first, so the two others are reached only if the engine goes on after
    // the failure.
    EngineRun run = run_engine({"-P", "-NOGNUCPP", "-oOUT.LST", "bad.c", "nul.c", "good.c"});
    // The failure of one file doesn't change the result of the whole run; it shows only in the
    // output.
    EXPECT_EQ(run.result, 0) << run.output;
    EXPECT_NE(run.output.find("error while preprocessing " + (scratch.path() / "bad.c").string()), std::string::npos)
        << run.output;
    std::string list = read_file("OUT.LST");
    EXPECT_NE(list.find("struct Good"), std::string::npos) << list;
    EXPECT_NE(list.find("struct Nul"), std::string::npos) << list;
    EXPECT_EQ(list.find("struct Bad"), std::string::npos);
    // Without -K the stream is temporary and gone after the run; the second run, with -K, must
    // leave it in place.
    EXPECT_FALSE(fs::exists("good.II"));
    run = run_engine({"-P", "-NOGNUCPP", "-K", "-oOUT.LST", "good.c"});
    EXPECT_TRUE(fs::exists("good.II"));
}

} // namespace
