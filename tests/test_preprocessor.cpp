// The preprocessor driver (argument vectors, compiler types, type sizes) and
// the built-in C preprocessor (streams, diagnostics, bad input).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/poll.h"
#include "core/settings.h"
#include "core/strlist.h"
#include "core/preprocessor.h"
#include "shell/bridge.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// ---- Driver ---------------------------------------------------------------------

std::vector<std::string> captured_vector;
bool captured_gnu = false;

// Takes the place of the preprocessor while pp_run_hook points here. The words are copied into
// strings, so they can be examined after the engine has returned and its argv is gone. No stream
// is written and the result is not 0, so the driver sees a failed run.
int capture_hook(int argc, char **argv, bool gnu)
{
    captured_vector.assign(argv, argv + argc);
    captured_gnu = gnu;
    return argv[argc] == nullptr ? 1 : 99;   // the vector ends with a null slot
}

// The three lists are checked differently: items are whole words that may have others between
// them, absent lists whole words, and messages are parts of the run's output.
struct DriverCase {
    const char *name;
    std::vector<std::string> words;          // options before the source
    std::vector<std::string> items;          // must appear in this order
    std::vector<std::string> absent;         // must not appear
    std::vector<std::string> messages;       // must be shown
};

// The brackets keep word borders visible: {"-I", "-Iinc"} becomes "[-I][-Iinc]". A search in the
// joined text can therefore tell an empty "-I" from the start of a longer word and can check that
// two words are neighbours.
std::string join(const std::vector<std::string> &v)
{
    std::string s;
    for (auto &w : v)
        s += "[" + w + "]";
    return s;
}

// Tests for a subsequence, not for equal vectors: other words may stand between the items, but
// their order counts. An empty item list is always in order.
bool in_order(const std::vector<std::string> &v, const std::vector<std::string> &items)
{
    // Index of the first word not yet passed. For the words a, b, a the items a, a match at 0 and
    // 2, while b, b fails because the second search starts at 2.
    size_t at = 0;
    for (const auto &item : items) {
        auto it = std::find(v.begin() + (long)at, v.end(), item);
        if (it == v.end())
            return false;
        // Going one past the match keeps a word from serving two items. After a match on the last
        // word the index equals the size, so the next search covers an empty range and fails.
        at = (size_t)(it - v.begin()) + 1;
    }
    return true;
}

// The alternative operator spellings of C++, passed as macro definitions. The order matters,
// because the C++ case appends this list to its items and in_order() checks the sequence.
const std::vector<std::string> alt_items = {"-Dand_eq=&=", "-Dand=&&", "-Dbitand=&", "-Dbitor=|",
                                            "-Dcompl=~",   "-Dnot_eq=!=", "-Dnot=!",  "-Dor_eq=|=",
                                            "-Dor=||",     "-Dxor_eq=^=", "-Dxor=^"};

TEST(PreprocessorDriver, ArgumentVectorsAndCompilerTypes)
{
    std::vector<std::string> cplus = {"DEDIDA", "-P", "-D__cplusplus"};
    cplus.insert(cplus.end(), alt_items.begin(), alt_items.end());
    // Rows are best read against each other. "-TMSC70,S" alone leads to "-S*2,2", but with
    // "-B2,1,2,2,4,4,8,10*2,4" the sizes given by hand win and "-S*2,4" appears, while the model's
    // macro M_I86SM is still defined. The rows "msc70,s" and "MSC70,S" also show that letter case
    // does not matter.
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
        {"C++ gnu", {"-C++"}, {"-lang-c++", "-D__cplusplus", "-Dand_eq=&=", "-Dxor=^"}, {"-lang-c"}, {}},
        {"-NOREPLACE", {"-NOGNUCPP", "-C++", "-NOREPLACE"}, {"-D__cplusplus"}, {"-Dand=&&"}, {}},
        {"builtin switches", {"-NOGNUCPP", "-NODIGRAPH", "-NOCPPCMT", "-NOUNSAFE", "-inctrace", "-I8.3", "-NOCPPONCE"},
         {"DEDIDA", "-Q", "-C", "-Y", "-D__8P3__", "-Z"}, {"-P", "-D__PRAGMA_ONCE__"}, {}},
        {"warning levels", {"-NOGNUCPP", "-W5"}, {"-W", "-C"}, {"-E"}, {}},
        {"warning level 4", {"-NOGNUCPP", "-W4"}, {"-E", "-C"}, {"-W"}, {}},
        {"gnu quiet", {"-W4"}, {"-Wcomments", "-w"}, {}, {}},
        {"defines and undefs", {"-NOGNUCPP", "-DA=1", "-DB", "-UC"}, {"-DA=1", "-DB", "-C", "-UC"}, {}, {}},
    };
    ScratchDir scratch;
    write_file("x.c", "struct X { int x; };\n");
    // From here on the driver calls the hook, so the cases check only the argument vector and the
    // driver's own messages, not any preprocessing.
    pp_run_hook = capture_hook;
    for (const DriverCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a case that never reached the hook would be judged by the vector of the
        // case before it.
        captured_vector.clear();
        // These are options of the engine and are not copied into the preprocessor's vector as
        // they stand: "gnu C defaults" runs with this "-P" and still requires that the vector has
        // none.
        std::vector<std::string> words = {"-P", "-N"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        words.push_back("x.c");
        EngineRun run = run_engine(words);
        // An assertion that ends the test, since the checks below are meaningless without a
        // captured vector.
        ASSERT_FALSE(captured_vector.empty()) << run.output;
        EXPECT_TRUE(in_order(captured_vector, c.items)) << join(captured_vector);
        // Whole words are compared, so "-lang-c" counts as absent in the "C++ gnu" case although
        // "-lang-c++" is there.
        for (const auto &a : c.absent)
            EXPECT_EQ(std::find(captured_vector.begin(), captured_vector.end(), a), captured_vector.end())
                << a << " in " << join(captured_vector);
        for (const auto &m : c.messages)
            EXPECT_NE(run.output.find(m), std::string::npos) << m << "\n" << run.output;
        // The source and then the stream close every vector.
        ASSERT_GE(captured_vector.size(), 3u);
        // Without a directory option the stream's name is relative to the current directory, while
        // the source arrives with its full path.
        EXPECT_EQ(captured_vector.back(), "x.II");
        EXPECT_EQ(captured_vector[captured_vector.size() - 2], (scratch.path() / "x.c").string());
        // The hook's nonzero result has to reach the user as a message.
        EXPECT_NE(run.output.find("error while preprocessing"), std::string::npos);
    }
    // The hook is a global; left set, it would replace the preprocessor for later engine runs in
    // the same program as well.
    pp_run_hook = nullptr;
}

TEST(PreprocessorDriver, StreamPathsIncludeDirectoriesAndNameClashes)
{
    ScratchDir scratch;
    write_file("x.c", "struct X { int x; };\n");
    // The directory named by "-vout" is made before the run, and the stream's path is then
    // expected inside it.
    fs::create_directory("out");
    pp_run_hook = capture_hook;
    EngineRun run = run_engine({"-P", "-N", "-NOGNUCPP", "-vout", "x.c"});
    EXPECT_EQ(captured_vector.back(), "out/x.II");
    // An empty include directory: "-I" alone for the built-in, left out for
    // the GNU-derived preprocessor, which also gets '/' forms.
    opt_reset_settings();
    strlist_append_unique("", &include_dirs);
    strlist_append_unique("inc\\sub", &include_dirs);
    // The arguments are built directly, without an engine run, from the include list filled by
    // hand above. The last parameter selects the GNU form, so both results come from the same
    // list.
    std::string builtin = join(src_build_pp_arguments("/d/", "x.c", false));
    std::string gnu = join(src_build_pp_arguments("/d/", "x.c", true));
    // The list is global, so the two entries would otherwise still be there for the engine runs
    // below.
    strlist_free(&include_dirs);
    // The built-in form keeps the backslash of "inc\sub" and has the bare "-I" directly before it,
    // in the order in which the entries were added.
    EXPECT_NE(builtin.find("[-I][-Iinc\\sub]"), std::string::npos) << builtin;
    EXPECT_EQ(gnu.find("[-I]"), std::string::npos) << gnu;
    EXPECT_NE(gnu.find("[-Iinc/sub]"), std::string::npos) << gnu;
    EXPECT_NE(builtin.find("[/d/x.c][x.II]"), std::string::npos) << builtin;
    // Name clashes: the stream would be the source, or is a directory.
    captured_vector.clear();
    // The stream's name is the source's with the extension II, so a source that already has this
    // extension would be overwritten by its own stream.
    write_file("y.II", "struct Y { int y; };\n");
    run = run_engine({"-P", "-N", "-NOGNUCPP", "y.II"});
    // An empty vector proves that the driver gave up before it called the preprocessor.
    EXPECT_TRUE(captured_vector.empty());
    EXPECT_NE(run.output.find("error: equal names for source and temporary preprocessor file: " +
                              (scratch.path() / "y.II").string()),
              std::string::npos)
        << run.output;
    // The source must survive the refused run: removing the stream as a temporary file would
    // delete it here.
    EXPECT_TRUE(fs::exists("y.II"));
    fs::create_directory("z.II");
    write_file("z.c", "struct Z { int z; };\n");
    run = run_engine({"-P", "-N", "-NOGNUCPP", "z.c"});
    EXPECT_TRUE(captured_vector.empty());
    EXPECT_NE(run.output.find("error: temporary preprocessor filename is also directory name: " +
                              (scratch.path() / "z.II").string()),
              std::string::npos)
        << run.output;
    // The same holds for the directory that has the stream's name; it must still be there after
    // the error.
    EXPECT_TRUE(fs::is_directory("z.II"));
    pp_run_hook = nullptr;
}

// ---- Built-in preprocessor: streams ---------------------------------------------------

struct PpResult {
    int status = 0;
    std::string output;     // the stream, scratch path replaced by "<DIR>"
    std::string messages;
};

// An empty from returns the text unchanged, since it would be found at every position. The search
// resumes behind the inserted text, so a to that contains from does not lead to an endless loop.
std::string replace_all(std::string s, const std::string &from, const std::string &to)
{
    if (from.empty())
        return s;
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

// Runs pp_main in the current directory over main.c into out.II.
PpResult run_pp(const std::vector<std::string> &flags, const std::string &input = "main.c")
{
    std::vector<std::string> words = {"DEDIDA"};
    words.insert(words.end(), flags.begin(), flags.end());
    words.push_back(input);
    words.push_back("out.II");
    std::vector<char *> argv;
    // Pointers into the strings of words, taken only after the last push_back, because a growing
    // vector may move its strings.
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    PpResult r;
    // The messages go straight into the local result, so the pointer is reset as soon as pp_main
    // returns.
    console_bridge::capture = &r.messages;
    r.status = pp_main((int)words.size(), argv.data());
    console_bridge::capture = nullptr;
    // The path has no slash at its end, so the separator stays in the masked text: a header in
    // this directory shows as "<DIR>/q.h", the form the expected messages use.
    std::string dir = fs::current_path().string();
    r.output = replace_all(read_file("out.II"), dir, "<DIR>");
    r.messages = replace_all(r.messages, dir, "<DIR>");
    return r;
}

// Copies the contents of the fixture's folder, subfolders included, straight into the current
// directory. fs::copy throws when a target file already exists, so the directory should be a fresh
// one.
void copy_fixture(const char *name)
{
    fs::copy(test_source_dir() / "fixtures" / "pp" / name, fs::current_path(), fs::copy_options::recursive);
}

void compare_expected(const std::string &name, const std::string &actual)
{
    fs::path file = test_source_dir() / "expected" / "pp" / (name + ".II");
    // With the variable set, the file is written first and then read back for the comparison
    // below, which still runs.
    if (std::getenv("KAL_REGEN"))
        write_file(file, actual);
    EXPECT_EQ(actual, read_file(file)) << name;
}

// The expected stream and the fixture are named separately because one fixture can serve several
// cases: "once" and "comments" are each run with three sets of flags.
struct StreamCase {
    const char *expected;
    const char *fixture;
    std::vector<std::string> flags;
    std::vector<std::string> messages;
};

TEST(BuiltinPreprocessor, StreamsMatchExpectedFiles)
{
    // The "once" rows differ only in their flags: without __PRAGMA_ONCE__ the header is reported
    // as frequently called. In the trigraph message the backslash keeps the C++ compiler from
    // reading a trigraph itself; the text searched for has two plain question marks.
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
        // Made anew in each round, so each fixture is copied into an empty directory and the
        // stream read belongs to this case.
        ScratchDir scratch;
        copy_fixture(c.fixture);
        PpResult r = run_pp(c.flags);
        EXPECT_EQ(r.status, 0) << r.messages;
        compare_expected(c.expected, r.output);
        // Each listed text must occur somewhere in the messages; further messages do not fail the
        // case.
        for (const auto &m : c.messages)
            EXPECT_NE(r.messages.find(m), std::string::npos) << m << "\n" << r.messages;
    }
}

} // namespace
