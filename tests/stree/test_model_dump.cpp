// End-to-end checks of the declaration parser and the data-type model: each
// case scans a small source tree with the engine and compares the model dump
// (and the messages that matter) with tests/expected/stree/model/<case>.txt.
// KAL_UPDATE_EXPECTED=1 rewrites the expected files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "support/model_dump.h"
#include "support/test_support.h"

namespace {

struct Snippet {
    const char *name;
    std::vector<std::pair<const char *, const char *>> files;
    std::vector<std::string> words;   // options and file arguments
    std::vector<std::string> messages; // texts the run must show
};

// Test listings name a case by its name, not by its bytes.
void PrintTo(const Snippet &snippet, std::ostream *out)
{
    *out << snippet.name;
}

// Read in C and in C++ mode alike (the two parameter_tag_types cases).
const char *const kParameterTagTypes = "struct commit_name;\n"
                                       "static int cmp(const void *a, struct commit_name **)\n"
                                       "{\n"
                                       "  int i;\n"
                                       "  for (i = 0; i < 2; i++) fn();\n"
                                       "  if (i) return -1;\n"
                                       "  return 0;\n"
                                       "}\n"
                                       "static int kind_of(enum kind *) { return sizeof(struct commit_name *); }\n"
                                       "int probe(int n) { if (n == sizeof(struct commit_name)) { n++; } return n; }\n"
                                       "int norm(const struct commit_name *p, struct commit_name *q) { return p->n; }\n"
                                       "struct commit_name { char *path; int n; };\n"
                                       "enum kind { K1, K2 };\n";

const Snippet snippets[] = {
    {"c_member_texts",
     {{"a.c", "struct foo {\n"
              "  int a;\n"
              "  char *name;\n"
              "  char buf[16];\n"
              "  unsigned flags:3;\n"
              "  unsigned : 4;\n"
              "  int *f(int a);\n"
              "  int (*fp)(int);\n"
              "  int (*cb)(int (*)(int), char);\n"
              "  long g(int a, int b);\n"
              "  FOO;\n"
              "  int;\n"
              "  int x, *y, z[2];\n"
              "  const char *const names[N + 1];\n"
              "};\n"}},
     {"a.c"},
     {"identifier 'FOO' in 'struct foo' lacks type or storage class"}},
    {"c_missing_semicolon",
     {{"a.c", "struct m { int a; char *b }\nstruct n { struct { int x } in; };\n"}},
     {"a.c"},
     {"error: missing ';'"}},
    {"c_typedef_lists",
     {{"a.c", "typedef struct tag { int x; } T, *PT;\n"
              "typedef struct { int x; } POINT;\n"
              "struct { int y; } v;\n"
              "struct { int z; } w;\n"
              "typedef struct later LATER, *PLATER;\n"
              "struct later { char c; };\n"
              "typedef union { int i; float f; } NUM, NUMS[4];\n"
              "typedef struct {\n"
              "  int a; /* a comment } ; */\n"
              "  char b[\"}\"[0]];\n"
              "} MULTI;\n"
              "struct after { int z; };\n"}},
     {"a.c"},
     {}},
    {"c_typedef_plain",
     {{"a.c", "typedef unsigned long ULONG;\n"
              "typedef char *PSTR;\n"
              "typedef char **PPSTR;\n"
              "typedef int (*HANDLER)(int);\n"
              "typedef void sig_fn(int);\n"
              "typedef char NAME[32];\n"
              "typedef int A, *B;\n"
              "typedef const struct cs *PCS;\n"
              "typedef int 9bad;\n"
              "typedef int I1, 2bad;\n"}},
     {"a.c"},
     {"identifier expected"}},
    {"c_declared_and_shared",
     {{"a.c", "struct foo *p;\n"
              "struct foo { int a; };\n"
              "typedef struct foo FOO;\n"
              "struct bar b1, b2;\n"}},
     {"a.c"},
     {}},
    {"c_merge_users",
     {{"a.c", "struct zeta { HANDLE h; };\n"
              "struct alpha { HANDLE g; HANDLE k; };\n"
              "struct real { int x; };\n"
              "typedef struct real HANDLE;\n"
              "typedef struct { int q; } Y;\n"
              "typedef struct other { long l; } Y;\n"}},
     {"a.c"},
     {}},
    {"c_anonymous_met_again",
     // A header read in two bodies and at file level: each anonymous type
     // keeps the name it was given at its place, others get new numbers.
     {{"h.h", "struct { int a; } hv;\n"
              "typedef struct { long b; } HT;\n"
              "enum { HA, HB } he;\n"},
      {"a.c", "struct S {\n#include \"h.h\"\n};\n"
              "struct { int z; } av1, av2;\n"
              "struct T {\n#include \"h.h\"\n};\n"},
      {"b.c", "union U {\n#include \"h.h\"\n};\n"
              "#include \"h.h\"\n"
              "struct { char c; } bv;\n"}},
     {"-I", "a.c", "b.c"},
     {}},
    {"c_enum",
     {{"a.c", "enum e { X = 1, Y };\n"
              "enum { A = F(1, 2), B, C = (3, 4) };\n"
              "typedef enum { RED, GREEN, } colour;\n"}},
     {"a.c"},
     {}},
    {"c_nested",
     {{"a.c", "struct outer {\n"
              "  struct inner { int x; };\n"
              "  struct inner *p;\n"
              "  int a, *b;\n"
              "  union { int i; float f; };\n"
              "  struct { int c; } anon_member;\n"
              "  struct pair { int l, r; } *pp, q;\n"
              "  typedef struct { int x; } T;\n"
              "  enum mode { ON, OFF } m;\n"
              "};\n"}},
     {"a.c"},
     {"identifier 'T' in 'struct outer' lacks type or storage class"}},
    {"c_extern_and_asm",
     {{"a.c", "extern \"C\" {\n"
              "struct ext { int a; };\n"
              "}\n"
              "extern struct es { int b; } ev;\n"
              "extern int x;\n"
              "extern struct fwd decl;\n"
              "__asm__(\"nop; struct no { int z; };\");\n"
              "int f(void) { struct local { int l; } v; return 0; }\n"}},
     {"a.c"},
     {}},
    {"c_class_body_in_c",
     {{"a.c", "class A { struct in { int x; }; int y; void f() { } };\n"}},
     {"a.c"},
     {}},
    {"c_define_and_link",
     {{"a.c", "#define BOOL int\n"
              "#define MAX 10\n"
              "#define P(x) x\n"
              "struct s { BOOL flag:1; DWORD d; };\n"}},
     {"-DULONG=DWORD", "a.c"},
     {}},
    {"c_redefinition",
     {{"a.c", "struct foo { int a; };\n"},
      {"b.c", "\nstruct foo { int a; };\nstruct foo { int a; };\n"},
      {"c.c", "typedef struct foo { int a; } FOO;\n"}},
     {"a.c", "b.c", "c.c"},
     {"data type 'struct foo' redefinition, first definition in <"}},
    {"cpp_class_members",
     {{"a.cpp", "class A {\n"
                "  A();\n"
                "  A(int x, char y) : n(x) { }\n"
                "  virtual ~A();\n"
                "  int f(int, char) const;\n"
                "  virtual void g() = 0;\n"
                "  virtual int h() const = 0;\n"
                "public:\n"
                "  A &operator=(const A &o);\n"
                "  operator int();\n"
                "  bool operator==(const A &o) const;\n"
                "  bool operator<(const A &o) const;\n"
                "  void *operator new(unsigned long size);\n"
                "  int get() const { return n; }\n"
                "protected:\n"
                "  friend class B;\n"
                "  friend void helper(A &);\n"
                "  static int count;\n"
                "private:\n"
                "  int n;\n"
                "  int (*fp)(int);\n"
                "};\n"}},
     {"-C++", "a.cpp"},
     {}},
    {"cpp_heads_and_aliases",
     {{"a.cpp", "struct foo *p;\n"
                "class Foo obj;\n"
                "class EXPORT Bar { int a; };\n"
                "struct tag { int x; };\n"
                "typedef struct tag TAG;\n"
                "typedef class Bar BAR;\n"}},
     {"-C++", "a.cpp"},
     {}},
    {"cpp_bases",
     {{"a.cpp", "struct Base { int b; };\n"
                "class C { int c; };\n"
                "class D : public Base, protected C { int d; };\n"
                "class E : virtual public D, Unknown { };\n"
                "class Outer {\n"
                "  class Inner : public Base { int i; } in;\n"
                "};\n"}},
     {"-C++", "a.cpp"},
     {}},
    {"cpp_templates",
     {{"a.cpp", "template <class T> class Vec { T *data; int n; };\n"
                "template <typename T> struct Box { T value; };\n"
                "class Holder { Vec<int> v; std::map<int, char> m; template <class U> void put(U u); };\n"
                "typedef Vec<int> IntVec;\n"}},
     {"-C++", "a.cpp"},
     {}},
    // A '{' behind a parameter list is a function body in both modes, also
    // behind trailing words; a type defined inside the body is still found.
    {"c_function_bodies",
     {{"a.c", "struct point { int x, y; };\n"
              "int norm(const struct point *p) { int s = p->x * p->x; return s; }\n"
              "struct point *move(struct point *from, struct point *to)\n"
              "{ struct local { int l; } v; return to; }\n"}},
     {"a.c"},
     {}},
    {"cpp_function_bodies",
     {{"a.cpp", "struct point { int x, y; };\n"
                "int norm(const struct point *p) { int s = p->x * p->x; return s; }\n"
                "struct point *move(struct point *from, struct point *to)\n"
                "{ struct local { int l; } v; return to; }\n"
                "int Shape::area(const struct point *p) const noexcept { int r = 1; return r; }\n"
                "void g(struct point &p) throw() { int l = 0; }\n"
                "Shape::Shape(struct point *o) : origin(o), n(0) { int k = 1; }\n"}},
     {"-C++", "a.cpp"},
     {}},
    // A second typedef of a name to another type is a further definition
    // of the name, never a link between the two types; an empty tag body
    // stays a body with its own line.
    {"c_typedef_conflicts",
     {{"a.c", "typedef int Num;\nstruct A { Num n; };\n"},
      {"b.c", "typedef double Num;\nstruct B { Num m; double d; };\n"
              "typedef unsigned short ush;\ntypedef unsigned long ush;\n"
              "typedef unsigned long ulg;\n"},
      {"c.c", "\nstruct Tag {};\nstruct U { struct Tag t; };\n"
              "typedef struct Tag TagT;\nstruct V { TagT x; };\n"}},
     {"a.c", "b.c", "c.c"},
     {}},
    // Qualified member types link to the unqualified type; restrict and
    // _Atomic are qualifiers, never parts of names.
    {"c_qualifiers",
     {{"a.c", "struct Token { int k; };\n"
              "struct V { const struct Token *a; volatile struct Token b; const Token *t; };\n"
              "struct S { char *restrict a; struct sockaddr *__restrict __sockaddr__;\n"
              "  _Atomic(int) c; _Atomic long d; const volatile unsigned long e; };\n"
              "typedef _Atomic struct { int f; } flag;\n"}},
     {"a.c"},
     {}},
    // Base lists: access words from the front, qualified names whole,
    // commas inside template arguments no separators.
    {"cpp_qualified_bases",
     {{"a.cpp", "class W : public ns::Base { int w; };\n"
                "class X : virtual protected std::runtime_error, ::Top { int x; };\n"
                "class Y : public Tmpl<int, 2>, private a::b::C<D, E> { int y; };\n"
                "class Outer { class In : public ns::Base { int i; } in; };\n"}},
     {"-C++", "a.cpp"},
     {}},
    // UTF-8 identifiers are read whole without "-J".
    {"c_utf8_identifiers",
     {{"a.c", "struct caf\xc3\xa9 { int na\xc3\xafve; char \xe5\x90\x8d\xe5\x89\x8d[8]; };\n"}},
     {"a.c"},
     {}},
    // C++11 members read as their C++98 equivalents.
    {"cpp11_members",
     {{"a.cpp", "class Logger { public: virtual ~Logger() = default; virtual void log() = 0; };\n"
                "class PosixLogger final : public Logger {\n"
                "  int count = 0;\n"
                "  double ratio = 0.5;\n"
                "  int other = 1, more{2};\n"
                "  std::atomic<int> first{1};\n"
                "  int table[3] = {1, 2, 3};\n"
                "public:\n"
                "  explicit PosixLogger(int n);\n"
                "  PosixLogger(const PosixLogger &) = delete;\n"
                "  void log() override;\n"
                "  int size() const noexcept { return count; }\n"
                "  void swap(PosixLogger &o) noexcept(true) final;\n"
                "};\n"
                "using Count = unsigned long;\n"
                "enum class Colour : unsigned char { Red, Green = 2 };\n"
                "enum Mode : int { On, Off };\n"
                "template <typename T> struct Holder { T value{}; };\n"}},
     {"-C++", "a.cpp"},
     {}},
    // A forward declaration becomes an alias of the definition behind an
    // export macro.
    {"cpp_forward_then_export",
     {{"a.cpp", "class Helper;\n"
                "struct User { Helper *h; class Helper *g; };\n"
                "class API Helper { int x; };\n"}},
     {"-C++", "a.cpp"},
     {}},
    // An out-of-line nested definition defines the type under its
    // qualified name, with the types nested in it.
    {"cpp_out_of_line_nested",
     {{"a.cpp", "struct Table { struct Rep; Rep *rep; int n; };\n"
                "struct Table::Rep { struct Block { int b; } first; int count; };\n"}},
     {"-C++", "a.cpp"},
     {}},
    // A specialisation's head keeps its body and its bases under the
    // template's name.
    {"cpp_template_argument_heads",
     {{"a.cpp", "template <bool p, typename T> struct Seq;\n"
                "template <typename T> struct Seq<true, T> { using type = int; int a; };\n"
                "template <> class Printer<int> : public Base<int> { int z; };\n"
                "template <size_t... I, size_t N>\n"
                "struct Seq<false, Pack<I...>> : Seq<true, int> { int b[N]; };\n"
                "class Gen { class Impl; struct Node *head; Impl *impl; friend class Peer; };\n"
                "struct Trait { static constexpr bool value = is_a<T, C>::value && !b<T>::value;\n"
                "  static constexpr auto kind = is_same<R<T>, T>::value ? 1 : 2, other = 3; };\n"}},
     {"-C++", "a.cpp"},
     {}},
    // A parameter list that ends in a tag-typed pointer is followed by
    // the function's body, never by the tag's; the definition behind it is
    // the first one. A parameter's declarator names no type.
    {"c_parameter_tag_types",
     {{"a.c", kParameterTagTypes}},
     {"a.c"},
     {}},
    {"cpp_parameter_tag_types",
     {{"a.cpp", kParameterTagTypes}},
     {"-C++", "a.cpp"},
     {}},
    // Brace initialisers in a constructor's initialiser list and behind an
    // array member end no class body; a trailing return type is no name;
    // an anonymous enumeration with an underlying type is recorded.
    {"cpp11_initialisers_and_trailers",
     {{"a.cpp", "struct S { int a, b; S() : a{0}, b{1} {} int after; };\n"
                "template <class... C> struct T { char n[sizeof...(C)] = {'a'}; int after; };\n"
                "struct color_type { FMT_CONSTEXPR color_type(int c) noexcept : is_rgb(true), value{} {\n"
                "    value = c; }\n"
                "  bool is_rgb; int value; };\n"
                "struct F { auto name() -> const char *; auto size() const -> std::size_t { return 0; }\n"
                "  virtual auto kind() -> int override; int after; };\n"
                "enum : unsigned long long { BIG = 1, BIGGER };\n"
                "typedef enum : unsigned char { SMALL } small_t;\n"}},
     {"-C++", "a.cpp"},
     {}},
    // The nested class of a template defined out of line; alignas is no
    // part of a member.
    {"cpp_template_nested_and_alignas",
     {{"a.cpp", "template <class K> struct List { struct Node; Node *head; };\n"
                "template <class K> struct List<K>::Node { K key; Node *next; };\n"
                "template <class T, int N> struct Buf { alignas(T) char raw_[N]; alignas(8) int n; };\n"
                "struct C11 { _Alignas(16) char c; };\n"}},
     {"-C++", "a.cpp"},
     {}},
    // Every declarator of a list is a member of its own, behind a nested
    // body and in a bit-field list whose widths are names.
    {"c_declarator_lists",
     {{"a.c", "struct table {\n"
              "  struct entry { int a; } **records, **line_map;\n"
              "  union { int i; float f; } u1, u2[4], *u3;\n"
              "  unsigned type : TYPE_BITS, id : ID_BITS;\n"
              "  unsigned x : 1, y : 2;\n"
              "};\n"}},
     {"a.c"},
     {}},
    {"cpp_declarator_lists",
     {{"a.cpp", "struct table {\n"
                "  struct entry { int a; } **records, **line_map;\n"
                "  unsigned type : TYPE_BITS, id : ID_BITS;\n"
                "  class In : public A, public B { int i; } in1, in2;\n"
                "  MACRO_CONSTEXPR table(int i) : type(i), id(i) {}\n"
                "};\n"}},
     {"-C++", "a.cpp"},
     {}},
    // Qualifiers between "extern" or "typedef" and the tag keyword: the tag
    // is defined with its members (libiberty's demangle.h has the first form).
    {"c_qualified_tag_heads",
     {{"a.c", "extern const struct engine\n"
              "{\n"
              "  const char *const name;\n"
              "  const enum styles style;\n"
              "} demanglers[];\n"
              "typedef const struct cs { int a; } CS, *PCS;\n"
              "extern volatile union vu { int i; } vv;\n"
              "extern const struct engine *current;\n"
              "typedef const char *PCSTR;\n"
              "extern const int limit;\n"
              "struct after { int z; };\n"}},
     {"a.c"},
     {}},
    {"include_follow",
     {{"src/a.c", "#include \"h.h\"\n#include \"h.h\"\nstruct user { struct shared s; };\n"},
      {"inc/h.h", "struct shared {\n  int a;\n};\n"}},
     {"-Iinc", "src/a.c"},
     {}},
    {"unbalanced_brace",
     {{"a.c", "struct a { int x; };\n}\nstruct lost { int y; };\n"},
      {"b.c", "struct b { int y; };\n"}},
     {"a.c", "b.c"},
     {"unbalanced braces, processing stopped"}},
};

std::string normalise(std::string text, const std::string &dir)
{
    for (size_t pos; (pos = text.find(dir)) != std::string::npos;)
        text.replace(pos, dir.size(), "<dir>");
    return text;
}

class ModelDump : public ::testing::TestWithParam<Snippet> {};

TEST_P(ModelDump, MatchesExpected)
{
    const Snippet &s = GetParam();
    ScratchDir dir;
    for (const auto &[name, text] : s.files)
        write_file(dir.path() / name, text);
    std::string messages;
    std::vector<std::string> words = s.words;
    words.insert(words.begin(), "-N");
    std::string dump = model_dump_after_run(words, &messages);
    ASSERT_FALSE(dump.empty()) << messages;
    for (const std::string &m : s.messages)
        EXPECT_NE(messages.find(m), std::string::npos) << m << "\n" << messages;

    SCOPED_TRACE(normalise(messages, dir.path().string()));
    expect_matches_file(dump, std::filesystem::path("model") / (std::string(s.name) + ".txt"));
}

INSTANTIATE_TEST_SUITE_P(Snippets, ModelDump, ::testing::ValuesIn(snippets),
                         [](const auto &info) { return std::string(info.param.name); });

// A type text of thousands of words and a member name far beyond the
// parser's nominal text sizes are kept whole; an identifier longer than the
// token buffer abandons only its own file.
TEST(ModelLimits, LongTextsAndIdentifiers)
{
    ScratchDir dir;
    std::string words;
    for (int i = 0; i < 2500; ++i)
        words += "w" + std::to_string(i) + " ";
    std::string long_name(3000, 'n');
    write_file(dir.path() / "a.c", "struct big { " + words + "x; int " + long_name + "; };\n");
    write_file(dir.path() / "b.c", "struct huge_" + std::string(10000, 'h') + " { int a; };\n");
    write_file(dir.path() / "c.c", "struct after { int a; };\n");
    std::string messages;
    std::string dump = model_dump_after_run({"-N", "a.c", "b.c", "c.c"}, &messages);
    EXPECT_NE(messages.find("internal buffer overflow"), std::string::npos) << messages;
    EXPECT_NE(dump.find("'struct after'"), std::string::npos);
    std::string type = words.substr(0, words.size() - 1);
    EXPECT_NE(dump.find("member 'x' : '" + type + "'"), std::string::npos);
    EXPECT_NE(dump.find("member '" + long_name + "' : 'int'"), std::string::npos);
    EXPECT_EQ(dump.find("huge_"), std::string::npos);

    // With -ignoflow the identifier is cut to the token buffer and kept.
    dump = model_dump_after_run({"-N", "-ignoflow", "b.c"}, &messages);
    EXPECT_NE(dump.find("'struct huge_" + std::string(3999 - 5, 'h') + "'"), std::string::npos);
}

// The same source read twice in one process gives the same model (nothing
// of the first run carries over, anonymous numbers start again).
TEST(ModelLimits, SecondRunStartsEmpty)
{
    ScratchDir dir;
    write_file(dir.path() / "a.c", "struct { int a; } v;\ntypedef struct s { int b; } S;\n");
    std::string first = model_dump_after_run({"-N", "a.c"});
    std::string second = model_dump_after_run({"-N", "a.c"});
    EXPECT_EQ(first, second);
    EXPECT_NE(first.find("'struct NONAME_1'"), std::string::npos) << first;
}

} // namespace
