// The function model as zok builds it from small sources: each case writes
// its files into a scratch folder, runs the engine and compares the messages
// of the run (warnings and errors) and a dump of the model with an expected
// file under tests/expected/ftree/ftree_model/. ZOK_UPDATE_EXPECTED=1 rewrites them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ftree/engine.h"
#include "ftree/model.h"
#include "support/ftree_dump.h"
#include "support/test_support.h"

namespace {

// Both members point at string literals in the table built by cases(), which live for the whole
// program, so the struct owns nothing and needs no copying.
struct SourceFile {
    const char *name;
    const char *text;
};

// One test: the files to write, the words for the engine and the name that ties the test to its
// expected file. A case with several translation units has to list them in its arguments in the
// order they should be read, because only the first file is added when none is named there.
struct ModelCase {
    // Serves twice, as the test's name in gtest and as the stem of the expected file. It therefore
    // has to be unique and made of letters, digits and underscores, which is what gtest accepts in
    // a parameterized test name.
    const char *name;
    // Files that are written but not named in the arguments are still useful: in "include_units",
    // inc.h is reached only through the #include lines and "-I.".
    std::vector<SourceFile> files;
    std::vector<std::string> arguments;
};

// Carries the dump from the hook to the test body. The hook takes no arguments and returns
// nothing, so the text has to pass through a variable outside both.
std::string captured_dump;

// Runs inside run_engine, through ftree_run_end_hook, and leaves its result in captured_dump for
// the test to read once the run has returned.
void take_dump()
{
    captured_dump = ftree_dump_model(false);
}

// Warning and error lines of a run, with the scratch folder cut out.
std::string message_lines(const std::string &output, const std::string &dir)
{
    std::string kept;
    for (std::string line : split_lines(output)) {
        // Four patterns keep a line: ": warning: " or ": error: " anywhere, "nothing to do"
        // anywhere, or "error" at the very start. The rfind with position 0 is a prefix test, so
        // "error opening x" is kept although it lacks the ": error: " form. Progress lines such as
        // "writing ..." are dropped.
        bool keep = line.find(": warning: ") != std::string::npos || line.find(": error: ") != std::string::npos ||
                    line.rfind("error", 0) == 0 || line.find("nothing to do") != std::string::npos;
        if (!keep)
            continue;
        // Cuts out each occurrence, not just the first, since a message may name two files. With
        // dir "/tmp/s/", the line "/tmp/s/m.c:3: warning: ..." becomes "m.c:3: warning: ...",
        // which no longer depends on the folder of this run. dir must not be empty: an empty
        // string is found at 0 again and again, and the loop would not end.
        for (size_t at; (at = line.find(dir)) != std::string::npos;)
            line.erase(at, dir.size());
        kept += line + "\n";
    }
    return kept;
}

// The table is a static inside the function so that it is built on the first call.
// INSTANTIATE_TEST_SUITE_P below asks for its size while static objects are still being set up,
// and a table at namespace scope would bring in a dependence on initialization order.
const std::vector<ModelCase> &cases()
{
    static const std::vector<ModelCase> all = {
        {"c_declarations",
         {{"d.c", "int f(void);\n"
                  "int f(void) { return 0; }\n"
                  "int f2(void), g(int);\n"
                  "int (*fp)(int);\n"
                  "int a = sizeof(x), b;\n"
                  "void (*signal(int sig, void (*func)(int)))(int);\n"
                  "struct { int a; } *mk(void) { return 0; }\n"
                  "struct { int b; } *mk2(void);\n"
                  "static g2(void);\n"
                  "far pascal h() { }\n"
                  "k(a, b) int a; char *b; { return a; }\n"
                  "__declspec(dllexport) int ds(void);\n"
                  "struct tag { int x; } *tagged(void) { return 0; }\n"
                  "long never_declared(void) { }\n"
                  "asm(\"nop\");\n"
                  "typedef int (*handler_t)(int);\n"
                  "int last(void) { }\n"}},
         {"-N"}},
        {"c_bodies",
         {{"b.c", "typedef int handler_t;\n"
                  "int proto(int);\n"
                  "void body(int a, struct s *p, struct s o)\n"
                  "{\n"
                  "    if (a) x(); else if (a > 1) y();\n"
                  "    else { if (a) z(); }\n"
                  "    p->member(1);\n"
                  "    o.dot(2);\n"
                  "    A::qualified(3);\n"
                  "    (*fp)(4);\n"
                  "    return (f)(5);\n"
                  "    q = (handler_t (*)(int))p;\n"
                  "    proto((a));\n"
                  "    proto(a);\n"
                  "    for (;;) { while (a) { switch (a) { case 1: goto out; default: break; } } }\n"
                  "    __asm mov eax, 1\n"
                  "    asm(\"nop\"\n"
                  "        \"nop\");\n"
                  "    after_asm();\n"
                  "}\n"
                  "void empty(void) { }\n"
                  "void __asm asmtyped(void) { not_a_call(); }\n"}},
         {"-N"}},
        {"c_macros",
         {{"m.c", "#define MAX(a,b) ((a)>(b)?(a):(b))\n"
                  "#define CALL(x) report(x)\n"
                  "#define OPEN fopen\n"
                  "#define N 10\n"
                  "#define ID(x) x\n"
                  "#define SWAP(a,b) g(b,a)\n"
                  "#define LOG(x) do { print(x); flush(); } while (0)\n"
                  "#define EXPR a + f(1)\n"
                  "#define HEAD(x) h1(x) + h2(x)\n"
                  "#define STR \"text\"\n"
                  "int fopen(void) { return OPEN(); }\n"}},
         {"-N"}},
        // Aliases of aliases: the record shared by B1, B2, B3 and mid moves
        // as a whole to real. C1 and C2 share other's record; other has calls
        // by then, so "#define other last" only warns.
        {"c_alias_chains",
         {{"m.c", "#define B1 mid\n"
                  "#define B2 mid\n"
                  "#define B3 B2\n"
                  "#define mid real\n"
                  "int real(void) { return 0; }\n"
                  "int user(void) { return B1() + B2() + B3() + mid(); }\n"
                  "#define C1 other\n"
                  "#define C2 other\n"
                  "int other(void) { return user(); }\n"
                  "#define other last\n"
                  "int last(void) { return C1() + C2(); }\n"}},
         {"-N"}},
        {"c_rulings",
         {{"r.c", "extern \"C\" {\n"
                  "int ef(void);\n"
                  "}\n"
                  "extern int eg(void);\n"
                  "__attribute__((cold)) void fatal(const char *m) { quit(); }\n"
                  "void *xmalloc(unsigned n) __attribute__((malloc));\n"
                  "int thrower(void) __THROW __wur;\n"
                  "int renamed(int) __asm__(\"real_name\");\n"
                  "int after_trailers(void) { return 1; }\n"
                  "int oldstyle(a, b) int a; char *b; { return a; }\n"
                  "int winRead(int r)\n"
                  "{\n"
                  "#if defined(A)\n"
                  "    while (r) {\n"
                  "#elif defined(B)\n"
                  "    while (r > 1) {\n"
                  "#else\n"
                  "    while (!r) {\n"
                  "#endif\n"
                  "        r--;\n"
                  "    }\n"
                  "    return r;\n"
                  "}\n"
                  "int next_function(void) { return winRead(1); }\n"}},
         {"-N"}},
        {"c_statics",
         {{"s1.c", "static int f(void) { return 1; }\n"
                   "int use1(void) { return f(); }\n"},
          {"s2.c", "int use2(void) { return f(); }\n"
                   "static int f(void) { return 2; }\n"},
          {"s3.c", "int f(void) { return 3; }\n"},
          {"s4.c", "int use4(void) { return f(); }\n"}},
         {"-N", "s1.c", "s2.c", "s3.c", "s4.c"}},
        // Calls of several names made before static functions of those
        // names, from callers before and after each, in three units.
        {"c_statics_several_names",
         {{"s1.c", "int a1(void) { return f() + g(); }\n"
                   "int a2(void) { return g() + f() + h(); }\n"
                   "static int g(void) { return f(); }\n"
                   "int a3(void) { return f() + g(); }\n"
                   "static int f(void) { return 1; }\n"
                   "int a4(void) { return h() + f(); }\n"},
          {"s2.c", "int f(void) { return 2; }\n"
                   "int h(void) { return g(); }\n"
                   "int b(void) { return f() + g() + h(); }\n"},
          {"s3.c", "int c(void) { return f() + g() + h(); }\n"
                   "static int h(void) { return 4; }\n"}},
         {"-N", "s1.c", "s2.c", "s3.c"}},
        {"c_two_statics",
         {{"t1.c", "static int f(void) { return 1; }\n"},
          {"t2.c", "static int f(void) { return 2; }\n"},
          {"t3.c", "int use(void) { return f(); }\n"}},
         {"-N", "t1.c", "t2.c", "t3.c"}},
        {"c_redefinitions",
         {{"a.c", "int twice(void) { return one(); }\n"
                  "int proto_first(void);\n"
                  "long proto_first(void) { return 0; }\n"
                  "static int st(void);\n"
                  "int st(void) { return 0; }\n"
                  "inline int in(void);\n"
                  "int in(void) { return 0; }\n"},
          {"b.c", "int twice(void) { return two(); }\n"},
          {"c.c", "int twice(void) { return 3; }\n"}},
         {"-N", "a.c", "b.c", "c.c"}},
        {"cpp_functions",
         {{"c.cpp", "namespace outer {\n"
                    "int inside(int a) { return helper(a); }\n"
                    "namespace {\n"
                    "int anon(void) { return 0; }\n"
                    "}\n"
                    "}\n"
                    "using namespace outer;\n"
                    "A::A() : x(1) { init(); }\n"
                    "A::~A() { done(); }\n"
                    "A::get() { return x; }\n"
                    "int A::operator +(int b) { return add(b); }\n"
                    "bool A::operator()(int b) { return true; }\n"
                    "int A::value() const { return x; }\n"
                    "void A::gone() = delete;\n"
                    "template <class T> T max(T a, T b) { return a > b ? a : b; }\n"
                    "class C { int m(void) { return 0; } };\n"
                    "void f(int) { }\n"
                    "void f(double) { }\n"
                    "int &ref(int &r) { return r; }\n"
                    "int after(void) { return make(new C(1)); }\n"}},
         {"-N", "-C++", "c.cpp"}},
        {"ii_stream",
         {{"x.II", "# 1 \"main.c\"\n"
                   "int before(void) { return 0; }\n"
                   "#pragma includefile \"inc.h\"\n"
                   "# 1 \"inc.h\" 1\n"
                   "int in_header(void);\n"
                   "#pragma includefileend 10 2 3 1\n"
                   "# 3 \"main.c\" 2\n"
                   "#pragma includefileonce \"once.h\"\n"
                   "#pragma includefile \"gnu.h\"\n"
                   "# 1 \"gnu.h\" 1\n"
                   "int in_gnu(void);\n"
                   "#pragma includefileend 7 1\n"
                   "# 5 \"main.c\" 2\n"
                   "int after(void)\n"
                   "{\n"
                   "    return in_header() + in_gnu();\n"
                   "}\n"
                   "#pragma fileend 4 2\n"}},
         {"-N", "x.II"}},
        {"include_units",
         {{"inc.h", "static int shared_static(void) { return 0; }\n"
                    "int declared(void);\n"},
          {"u1.c", "#include \"inc.h\"\n"
                   "int one(void) { return shared_static() + declared(); }\n"},
          {"u2.c", "#include \"inc.h\"\n"
                   "int two(void) { return shared_static(); }\n"}},
         {"-N", "-I.", "u1.c", "u2.c"}},
        {"braces",
         {{"extra.c", "int kept(void) { return 0; }\n"
                      "}\n"
                      "int lost(void) { return 0; }\n"},
          {"open.c", "int unfinished(void) {\n"
                     "    if (x) {\n"},
          {"next.c", "int next(void) { return 0; }\n"}},
         {"-N", "extra.c", "open.c", "next.c"}},
        {"options_entries",
         {{"o.c", "int caller(void) { return known(); }\n"}},
         {"-N", "-funcdef=static int h<src\\u.c, 42>", "-calldef=caller,target", "-calldef=caller,target",
          "-Dalias=known", "-LIBint printf()", "-LIBFILE *fopen", "-LIBabort", "-LIBint (*handler)()", "o.c"}},
    };
    return all;
}

// The parameter is an index into cases(), not the case itself, so the test body and the name
// generator look up the same entry and gtest has only a number to print.
class FtreeModel : public ::testing::TestWithParam<size_t> {};

// Writes the files, runs the engine with the dump hook in place and compares messages and model as
// one text. The arguments give bare file names, so the run depends on the scratch folder being the
// current directory.
TEST_P(FtreeModel, MatchesExpectedDump)
{
    const ModelCase &c = cases()[GetParam()];
    ScratchDir scratch;
    // A copy, because the file name may be appended and the table is const and shared by the
    // tests.
    std::vector<std::string> words = c.arguments;
    bool names_given = false;
    for (const SourceFile &f : c.files) {
        write_file(scratch.path() / f.name, f.text);
        for (const std::string &w : words)
            names_given = names_given || w == f.name;
    }
    // For "c_macros" the arguments {"-N"} become {"-N", "m.c"}. If a case with files s1.c to s4.c
    // named none of them, only s1.c would be read.
    if (!names_given)
        words.push_back(c.files.front().name);
    // If the run ends without calling the hook, the model part stays empty and the comparison
    // fails, instead of showing the dump left by the case before.
    captured_dump.clear();
    ftree_run_end_hook = take_dump;
    EngineRun run = run_engine(words);
    // Taken out again right after the run, so that engine runs of other tests in the same program
    // do not produce dumps.
    ftree_run_end_hook = nullptr;
    // The engine must return 0 even for cases that provoke warnings. EXPECT rather than ASSERT
    // lets the comparison below still run, and its difference usually tells more than the return
    // value.
    EXPECT_EQ(run.result, 0) << run.output;
    // The slash belongs to the part cut out, which leaves names relative to the scratch folder.
    // Only the messages are treated this way; the dump goes in just as the hook stored it.
    std::string actual = "== messages\n" + message_lines(run.output, scratch.path().string() + "/") +
                         "== model\n" + captured_dump;
    std::filesystem::path expected = test_source_dir() / "expected" / "ftree/ftree_model" / (std::string(c.name) + ".txt");
    // Only the presence of the variable counts, so setting it to 0 also rewrites the files. The
    // comparison below then reads back what was just written, and the changed files have to be
    // judged by their diff.
    if (std::getenv("ZOK_UPDATE_EXPECTED")) {
        std::filesystem::create_directories(expected.parent_path());
        write_file(expected, actual);
    }
    EXPECT_EQ(actual, read_file(expected)) << c.name;
}

// The range excludes its end, so the indices run from 0 to size - 1 and a new entry in cases()
// becomes a test without a change here.
INSTANTIATE_TEST_SUITE_P(Snippets, FtreeModel, ::testing::Range<size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             // Names the test after its case, as in
                             // "Snippets/FtreeModel.MatchesExpectedDump/c_macros", so a gtest
                             // filter can pick one and keeps working when entries are moved.
                             return std::string(cases()[info.param].name);
                         });

}  // namespace

// The callers of a function stay sorted by name however the calls come in,
// callers of one name in the order they came, also past a removal; enough
// callers that the list is long. A caller already listed is not listed twice.
TEST(FtreeCallers, SortedByNameWhateverTheOrderOfCalls)
{
    // This test calls the model's functions directly, without an engine run, so it has to bring
    // the shared state to a known start itself.
    ftree_model_reset_state();
    // Value-initialized, so the callers list starts as a null pointer, that is, empty.
    FunctionRecord callee_record{};
    FunctionEntry callee{};
    callee.name = const_cast<char *>("g");
    callee.record = &callee_record;
    std::vector<std::string> names;
    // Both vectors get their full size at once, one element for each of the 1 + 259 names. The
    // caller list keeps pointers to the entries, and a vector that grew later would move them
    // away.
    std::vector<FunctionRecord> records(260);
    std::vector<FunctionEntry> entries(260);
    // "a" first and alone; then names in a scrambled order, every name of
    // the second hundred twice.
    names.push_back("a");
    for (int i = 0; i < 259; i++) {
        // 37 and 200 have no common factor, so the first 200 steps reach each number from 0 to 199
        // once, in scattered order: 0, 37, 74, 111, 148. After the subtraction, 111 gives "c11",
        // and steps 100 apart share a name. The last 59 steps repeat the first 59, so those names
        // occur three times.
        int n = (i * 37) % 200;
        if (n >= 100)
            n -= 100;
        names.push_back("c" + std::to_string(n));
    }
    std::vector<size_t> order;   // insertion order of the callers kept
    for (size_t i = 0; i < names.size(); i++) {
        // names is complete by now. Adding to it later could move the strings and leave these
        // pointers dangling.
        entries[i].name = names[i].data();
        entries[i].record = &records[i];
        ftree_add_caller(&callee, &entries[i]);
        order.push_back(i);
        if (i == 150) {
            // A caller that no longer calls the function is dropped.
            ftree_remove_caller(&callee, &entries[40]);
            order.erase(std::find(order.begin(), order.end(), 40));
        }
    }
    // Calls made again by callers already in the list (the last first, so
    // that names are looked for all along the list) add no node.
    for (size_t k = order.size(); k-- > 0;)
        ftree_add_caller(&callee, &entries[order[k]]);
    // A stable sort keeps callers of one name in the order they came, which is the rule under
    // test; a plain sort could swap them. Names compare as text, so "c10" comes before "c2".
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return names[x] < names[y]; });
    // Entries are compared by address, so two callers of one name in the wrong order, a missing
    // node or a doubled one all make the vectors differ.
    std::vector<const FunctionEntry *> expected, actual;
    for (size_t i : order)
        expected.push_back(&entries[i]);
    for (CallerNode *c = callee_record.callers; c; c = c->next)
        actual.push_back(c->caller);
    EXPECT_EQ(actual, expected);
    // Done while the records and entries are still in scope, and followed by a reset so that later
    // tests do not meet this test's state.
    ftree_model_free_state();
    ftree_model_reset_state();
}
