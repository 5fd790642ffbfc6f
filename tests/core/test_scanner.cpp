// The C/C++ scanner: tokens, keywords per language mode, operators, literals,
// comments, counters and messages; real headers from /usr/include.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/messages.h"
#include "core/poll.h"
#include "core/scanner.h"
#include "stree/settings.h"
#include "core/source.h"
#include "core/bridge.h"
#include "stree/engine.h"
#include "stree/scan.h"
#include "support/test_support.h"

namespace {

struct Token {
    uint32_t kind;
    std::string text;
    bool operator==(const Token &o) const { return kind == o.kind && text == o.text; }
};

std::ostream &operator<<(std::ostream &os, const Token &t)
{
    return os << "{" << t.kind << ", \"" << t.text << "\"}";
}

// Inputs that take the scanner's every way: comments of all forms, line
// ends, continued lines, tabs, directives, joined operators, a name at the
// length limit, and every byte value in comments and after names.
std::vector<std::string> awkward_texts()
{
    const std::string name(3999, 'n');
    const std::string texts[] = {
        "static int alpha_beta_gamma = delta  /  epsilon;   // trailing words here\n"
        "/* a * b / c ** d // e\n   x/y */ int/**/z; /* */ */ q\n",
        "// a line comment \\\n continued here\nnext_word \\\nsplit_wo\\\nrd\n",
        "a\r\nb /* c\r\n d */ e\t\tf \xc3\xa9t\xc3\xa9 g // h\r\n",
        "\tif (a)\t{\n\t\treturn\tb;\t} \t\n#define\tX\t(1)\t/* c */\n\t\t\n\t",
        "#define A(x) \\\n\tf(x) \\\n\t+ 1 \\\n\n# if\tB\n#\tinclude <a.h>\n##c ==d\\\n-> e\\\r\nf\\\\\n",
        "#define LONG_MACRO_NAME(x) ((x) + 1)\n#include \"file.h\"\n  x = 1'000 + 0x2'0;\n",
        "x " + name + " y /" + std::string(300, ' ') + "/ z\n",
        "a = = b; c ==d; e != f; g -> * h; i ->j; k - > l; m::~n; o : : * p; q<<=r; s > > t; u >>= v;\n"
        "w . . . x; y .* z; *a **b * * c *= d; &&e & & f |= g || h ^ = i %= j ~ = k; l?m:n; o-- - -p;\n"
        "a=/**/=b; c-/**/>d; e<\n<f; g::\n~h; i+\t+j; k:>l; m<:n; o%:p =",
    };
    // Every byte value inside a block comment, a line comment and after a
    // long name: the runs taken at once stop where a character at a time
    // would.
    std::string bytes_text = "/* ", line_text = "// ", names_text;
    for (int b = 1; b < 256; b++) {
        if (b != '*' && b != '/')
            bytes_text += (char)b;
        if (b != '\n' && b != '\r' && b != '\\')
            line_text += (char)b;
        if (b != '\'' && b != '"' && b != '\\' && b != '/' && b != 0x1A)
            names_text += std::string("Abc_xyz$019\x80\xfe_long_long_name") + (char)b + " ";
    }
    const std::string every_byte[] = {bytes_text + " */ x\n", line_text + "\nx\n", names_text + "\n"};
    std::vector<std::string> all(std::begin(texts), std::end(texts));
    all.insert(all.end(), std::begin(every_byte), std::end(every_byte));
    return all;
}

constexpr uint32_t OP = TOKEN_OPERATOR, ID = TOKEN_IDENTIFIER, NUM = TOKEN_NUMBER, KW = TOKEN_KEYWORD,
                   STR = TOKEN_STRING, CHR = TOKEN_CHAR, BR = TOKEN_BRACE, ERR = TOKEN_ERROR;

// A run's defaults with messages captured, and one in-memory input as the
// current source context.
class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stree_reset_state();
        console_bridge::capture = &messages;
    }
    void TearDown() override
    {
        close_input();
        console_bridge::capture = nullptr;
        stree_free_state();
    }

    void open_input(const std::string &text)
    {
        close_input();
        image = text;
        ctx = open_text_input(image, "/tmp/t.c");
    }
    void close_input() { close_text_input(ctx); }

    // Every token up to the end (the end token itself not included).
    std::vector<Token> tokens(const std::string &text, int *last = nullptr)
    {
        open_input(text);
        std::vector<Token> out;
        int r;
        while ((r = scan_next_token()) > 0)
            out.push_back({token_kind, std::string(token_text, token_length)});
        if (last)
            *last = r;
        return out;
    }
    // Texts of the tokens that are not newlines.
    std::vector<std::string> texts(const std::string &text)
    {
        std::vector<std::string> out;
        for (const Token &t : tokens(text))
            if (t.text != "\n")
                out.push_back(t.text);
        return out;
    }
    std::vector<int> chars(const std::string &text)
    {
        open_input(text);
        std::vector<int> out;
        int c;
        while ((c = scan_get_char()) != SCAN_EOF)
            out.push_back(c);
        return out;
    }

    // What a reading of a whole input gives: the tokens, the offsets of the
    // names, the counters and the messages.
    struct Scan {
        std::vector<Token> tokens;
        std::vector<uint32_t> offsets;
        std::vector<uint32_t> lines;
        uint32_t line = 0, loc = 0, comment_bytes = 0;
        std::string messages;
        bool operator==(const Scan &o) const
        {
            return tokens == o.tokens && offsets == o.offsets && lines == o.lines && line == o.line &&
                   loc == o.loc && comment_bytes == o.comment_bytes && messages == o.messages;
        }
    };
    // Reads context c to its end as the function tree's reader does (a
    // newline ends a directive); each token is handed to seen first, which
    // may move the reading.
    template <typename Seen>
    Scan scan_all(SourceContext *c, Seen seen)
    {
        Scan out;
        messages.clear();
        src_current = c;
        while (scan_next_token() > 0) {
            out.tokens.push_back({token_kind, std::string(token_text, token_length)});
            if (token_kind == ID)
                out.offsets.push_back(scan_identifier_offset);
            out.lines.push_back(c->line);
            if (token_length == 1 && token_text[0] == '\n')
                c->in_directive = 0;
            seen(out);
        }
        out.line = c->line;
        out.loc = c->loc;
        out.comment_bytes = c->comment_bytes;
        out.messages = messages;
        return out;
    }
    Scan scan_all(SourceContext *c)
    {
        return scan_all(c, [](Scan &) {});
    }

    std::string messages;
    std::string image;
    SourceContext *ctx = nullptr;
};

TEST_F(ScannerTest, CharacterReaderTurnsLineEndsIntoNewlines)
{
    open_input("a\r\nb\rc");
    EXPECT_EQ(scan_get_char(), 'a');
    EXPECT_EQ(scan_get_char(), '\n');
    EXPECT_EQ(scan_get_char(), 'b');
    EXPECT_EQ(scan_get_char(), '\n');
    EXPECT_EQ(scan_get_char(), 'c');
    EXPECT_EQ(ctx->line, 3u);
    EXPECT_EQ(scan_get_char(), SCAN_EOF);
    EXPECT_EQ(scan_get_char(), SCAN_EOF);

    // A lone CR as the last byte: a newline, then the end.
    EXPECT_EQ(chars("x\r"), (std::vector<int>{'x', '\n'}));
    EXPECT_EQ(ctx->line, 2u);
    EXPECT_TRUE(messages.empty()) << messages;
}

TEST_F(ScannerTest, SuspiciousBytesBecomeBlanksWithWarnings)
{
    struct Case {
        std::string input;
        std::vector<int> chars;
        const char *warning;   // null: no message
    } cases[] = {
        {std::string("a\0b", 3), {'a', ' ', 'b'}, "unexpected character '0x00' (EOS) found"},
        {"a\xff" "b", {'a', ' ', 'b'}, "unknown/illegal character '0xff' (-1, not at EOF)"},
        {"a\x1a" "b", {'a', ' ', 'b'}, "unexpected character '0x1a' (^Z) not at EOF"},
        {"a\x1a", {'a'}, nullptr},
        {"a\tb", {'a', '\t', 'b'}, nullptr},
    };
    for (const Case &c : cases) {
        messages.clear();
        EXPECT_EQ(chars(c.input), c.chars) << c.input;
        if (c.warning)
            EXPECT_NE(messages.find(std::string("/tmp/t.c(1): warning: ") + c.warning), std::string::npos)
                << messages;
        else
            EXPECT_TRUE(messages.empty()) << messages;
    }

    // The level-2 class switched off: no warnings. Counting frozen: none either.
    warning_mask = 1;
    messages.clear();
    chars(std::string("a\0b\xff", 4));
    EXPECT_TRUE(messages.empty()) << messages;
    warning_mask = 63;
    open_input(std::string("\0", 1));
    ctx->no_count = 1;
    scan_get_char();
    EXPECT_TRUE(messages.empty()) << messages;

    option_word_c |= OPT_TABWARN;
    chars("\tx");
    EXPECT_NE(messages.find("warning: tabulator character '0x09' found"), std::string::npos) << messages;

    // Read as tokens, every tab is warned about too, at its line.
    warning_mask = 63;
    messages.clear();
    EXPECT_EQ(tokens("\tint\tx;\n\t\ty =\t1;\n").size(), 9u);
    size_t count = 0;
    for (size_t at = 0; (at = messages.find("tabulator character", at)) != std::string::npos; at++)
        count++;
    EXPECT_EQ(count, 5u) << messages;
    EXPECT_NE(messages.find("/tmp/t.c(2): warning: tabulator"), std::string::npos) << messages;
}

// A line of code counts once however many tokens it has: 256 of them (a
// name last, or an operator) too.
TEST_F(ScannerTest, LongLinesCountAsCode)
{
    std::string names, operators;
    for (int i = 0; i < 255; i++)
        names += "a ";
    for (int i = 0; i < 128; i++)
        operators += "x;";
    const struct {
        std::string text;
        uint32_t loc;
    } cases[] = {{names + "b\nc\n", 2}, {operators + "\n", 1}};
    for (const auto &c : cases) {
        tokens(c.text);
        EXPECT_EQ(ctx->loc, c.loc) << c.text.substr(0, 20);
    }
}

TEST_F(ScannerTest, PushedBackNewlineUndoesItsCount)
{
    open_input("int a\nb");
    ASSERT_EQ(scan_next_token(), 1);
    ASSERT_EQ(scan_next_token(), 1);   // a: the line holds code
    EXPECT_EQ(scan_get_char(), '\n');
    EXPECT_EQ(ctx->line, 2u);
    EXPECT_EQ(ctx->loc, 1u);
    scan_unget_char('\n');
    EXPECT_EQ(ctx->line, 1u);
    EXPECT_EQ(ctx->loc, 0u);
    EXPECT_EQ(ctx->code_on_line, 1);
    EXPECT_EQ(scan_get_char(), '\n');
    EXPECT_EQ(ctx->line, 2u);
    EXPECT_EQ(ctx->loc, 1u);
}

TEST_F(ScannerTest, OperatorsJoinAsTheRulesSay)
{
    struct Case {
        const char *input;
        std::vector<std::string> texts;
    } cases[] = {
        {"x ! = y", {"x", "!=", "y"}},
        {"x < = y", {"x", "<", "=", "y"}},
        {"a->*b", {"a", "->*", "b"}},
        {"A::~A", {"A", "::~", "A"}},
        {"p-> * q", {"p", "->*", "q"}},
        {"a %= b /= c == d ^= e ~= f", {"a", "%=", "b", "/=", "c", "==", "d", "^=", "e", "~=", "f"}},
        {"&& &= ++ += || |= & + |", {"&&", "&=", "++", "+=", "||", "|=", "&", "+", "|"}},
        {"-- -= -> -", {"--", "-=", "->", "-"}},
        {"<< <<= >> >>= <= >= < >", {"<<", "<<=", ">>", ">>=", "<=", ">=", "<", ">"}},
        {"a<<b", {"a", "<<", "b"}},
        {"< < b", {"<", "<", "b"}},
        {"f(...) a..b . .", {"f", "(", "...", ")", "a", "..", "b", ".."}},
        {"1.5 p.*m", {"1", ".", "5", "p", ".*", "m"}},
        {"a::b ::* :> :", {"a", "::", "b", "::*", ":>", ":"}},
        {"a ** b *** c *= d * e", {"a", "**", "b", "***", "c", "*=", "d", "*", "e"}},
        {"** *", {"***"}},
        {"a ## b", {"a", "##", "b"}},
        {"( ) [ ] ? , ; #", {"(", ")", "[", "]", "?", ",", ";", "#"}},
        {"{ }", {"{", "}"}},
        {"a \\\n b", {"a", "b"}},
        {"a \\ b", {"a", "\\", "b"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(texts(c.input), c.texts) << c.input;

    // Kinds, and the newline as a token of its own.
    EXPECT_EQ(tokens("x{\n}"), (std::vector<Token>{{ID, "x"}, {BR, "{"}, {OP, "\n"}, {BR, "}"}}));
}

TEST_F(ScannerTest, WordsNumbersAndKeywordsPerLanguageMode)
{
    EXPECT_EQ(tokens("int x1 = 0x1F;"),
              (std::vector<Token>{{KW, "int"}, {ID, "x1"}, {OP, "="}, {NUM, "0x1F"}, {OP, ";"}}));
    EXPECT_EQ(tokens("$a _b9"), (std::vector<Token>{{ID, "$a"}, {ID, "_b9"}}));
    // Digit separators stay inside their number; a quote after a number
    // that no digit follows is a literal.
    EXPECT_EQ(tokens("0x2'0000, 1'000'000ull 7'x'"),
              (std::vector<Token>{{NUM, "0x2'0000"}, {OP, ","}, {NUM, "1'000'000ull"}, {NUM, "7"}, {CHR, "x"}}));
    // Calling-convention words vanish.
    EXPECT_EQ(tokens("__stdcall int f"), (std::vector<Token>{{KW, "int"}, {ID, "f"}}));
    EXPECT_EQ(texts("cdecl _cdecl __cdecl _stdcall _fastcall __fastcall g"), std::vector<std::string>{"g"});
    // A word split by a backslash and newline is one token; the line advances.
    EXPECT_EQ(tokens("str\\\nuct"), (std::vector<Token>{{KW, "struct"}}));
    EXPECT_EQ(ctx->line, 2u);

    // C mode: C++ words are identifiers; "-CPPWARN" names them.
    EXPECT_EQ(tokens("class and"), (std::vector<Token>{{ID, "class"}, {ID, "and"}}));
    EXPECT_TRUE(messages.empty());
    option_word_c |= OPT_CPPWARN;
    tokens("and");
    EXPECT_NE(messages.find("/tmp/t.c(1): warning: C++ keyword 'and' used in C source code"), std::string::npos)
        << messages;

    // C++ mode: keywords, and alternative operator words become operators.
    option_word_a |= OPT_CPLUSPLUS;
    messages.clear();
    EXPECT_EQ(tokens("class and not_eq x"),
              (std::vector<Token>{{KW, "class"}, {OP, "&&"}, {OP, "!="}, {ID, "x"}}));
    EXPECT_TRUE(messages.empty());
    option_word_b |= OPT_NOREPLACE;
    EXPECT_EQ(tokens("and"), (std::vector<Token>{{KW, "and"}}));

    // Other characters: error tokens without text; "-charwarn" names them.
    // Bytes from 0x80 up belong to identifiers (UTF-8 sources); "-Jcharset"
    // makes further characters identifier characters.
    messages.clear();
    EXPECT_EQ(tokens("a@b"), (std::vector<Token>{{ID, "a"}, {ERR, ""}, {ID, "b"}}));
    EXPECT_TRUE(messages.empty());
    option_word_b |= OPT_CHARWARN;
    tokens("`");
    EXPECT_NE(messages.find("warning: unknown/illegal character '0x60'"), std::string::npos) << messages;
    EXPECT_EQ(tokens("gr\xfc\xdf caf\xc3\xa9"),
              (std::vector<Token>{{ID, "gr\xfc\xdf"}, {ID, "caf\xc3\xa9"}}));
    extra_charset = "\x7f";
    option_word_b |= OPT_EXTRA_CHARSET;
    EXPECT_EQ(tokens("a\x7f" "b gr\xfc\xdf"), (std::vector<Token>{{ID, "a\x7f" "b"}, {ID, "gr\xfc\xdf"}}));
}

TEST_F(ScannerTest, KeywordTableFlagsAndLookup)
{
    struct Group {
        uint32_t flags;
        const char *words;
    } groups[] = {
        {1, "int long"},
        {2, "break case continue default do else extern for goto if return sizeof switch while"},
        {3, "asm char double enum float short signed struct typedef union unsigned void"},
        {4, "catch const_cast delete dynamic_cast false namespace new operator private protected public "
            "reinterpret_cast static_cast template this throw true try typeid typename using"},
        {5, "bool class explicit export friend inline virtual wchar_t"},
        {8, "cdecl __cdecl __emit __except __export __finally __saveregs __segname __self __stdcall __syscall "
            "__try _cdecl _emit _export _saveregs _seg _segname _self"},
        {9, "far fortran huge interrupt near pascal __asm __based __declspec __far __fastcall __fortran __huge "
            "__inline __interrupt __loadds __near __pascal __segment _asm _based _far _fastcall _fortran _huge "
            "_inline _interrupt _loadds _near _pascal _segment"},
        {10, "register"},
        {11, "auto const static volatile __int8 __int16 __int32 __int64"},
        {13, "mutable"},
        {16, "typeof __alignof __alignof__ __attribute __attribute__ __extension__ __typeof __typeof__"},
        {17, "__asm__ __const __const__ __inline__ __signed __signed__ __volatile __volatile__"},
        {36, "and_eq and bitand bitor compl not_eq not or_eq or xor_eq xor"},
    };
    size_t total = 0;
    option_word_a |= OPT_CPLUSPLUS;
    for (const Group &g : groups) {
        std::string words = g.words;
        size_t pos = 0;
        while (pos < words.size()) {
            size_t end = words.find(' ', pos);
            if (end == std::string::npos)
                end = words.size();
            std::string w = words.substr(pos, end - pos);
            pos = end + 1;
            total++;
            EXPECT_EQ(scan_keyword_flags(w.c_str(), false), g.flags) << w;
            EXPECT_EQ(scan_keyword_flags(w.c_str(), true), (g.flags & KW_DECL) ? g.flags : 0u) << w;
            EXPECT_EQ(scan_is_cplusplus_keyword(w.c_str()), (g.flags & KW_CPLUSPLUS) != 0) << w;
        }
    }
    EXPECT_EQ(total, KEYWORD_COUNT);

    // The table: 144 words, grouped by first letter, a to z, '_' last.
    size_t n = 0;
    int previous = 'a';
    for (const KeywordEntry *e = keyword_table; e->word; e++, n++) {
        int f = e->word[0] == '_' ? 'z' + 1 : e->word[0];
        EXPECT_GE(f, previous) << e->word;
        previous = f;
    }
    EXPECT_EQ(n, KEYWORD_COUNT);

    // Exact, case-sensitive; C++-only words give 0 in C mode.
    EXPECT_EQ(scan_keyword_flags("Int", false), 0u);
    EXPECT_EQ(scan_keyword_flags("integer", false), 0u);
    EXPECT_EQ(scan_keyword_flags("_Bool", false), 0u);
    EXPECT_EQ(scan_keyword_flags("", false), 0u);
    option_word_a &= ~OPT_CPLUSPLUS;
    EXPECT_EQ(scan_keyword_flags("class", false), 0u);
    EXPECT_EQ(scan_keyword_flags("const", false), 11u);
}

// A word read as a token is told a keyword exactly as the table's lookup
// tells it, whatever longer word the token buffer held before: every keyword,
// and lookalikes of each (one character changed at each place, one more, one
// fewer), in one stream, in both language modes.
TEST_F(ScannerTest, TokensTellKeywordsAsTheLookupDoes)
{
    static const std::vector<std::string> dropped = {"cdecl", "_cdecl", "__cdecl", "_stdcall",
                                                     "__stdcall", "_fastcall", "__fastcall"};
    option_word_b |= OPT_NOREPLACE;
    for (bool cplusplus : {false, true}) {
        if (cplusplus)
            option_word_a |= OPT_CPLUSPLUS;
        else
            option_word_a &= ~OPT_CPLUSPLUS;
        std::vector<std::string> words;
        for (const KeywordEntry *e = keyword_table; e->word; e++) {
            std::string w = e->word;
            words.push_back(w + "Q");
            words.push_back(w);
            for (size_t i = 0; i < w.size(); i++) {
                std::string v = w;
                v[i] = v[i] == 'Q' ? 'R' : 'Q';
                words.push_back(v);
            }
            words.push_back(w.substr(0, w.size() - 1));
            words.push_back(w);
        }
        std::string input;
        std::vector<Token> expected;
        for (const std::string &w : words) {
            input += w + " ";
            if (std::find(dropped.begin(), dropped.end(), w) != dropped.end())
                continue;
            expected.push_back({scan_keyword_flags(w.c_str(), false) ? KW : ID, w});
        }
        EXPECT_EQ(tokens(input), expected) << (cplusplus ? "C++" : "C");

        // The reader's question of the current token, after a keyword was
        // read and after another text was put in the token in its place.
        for (const char *w : {"static", "reinterpret_cast", "int", "return"}) {
            open_input(w);
            ASSERT_EQ(scan_next_token(), 1) << w;
            EXPECT_EQ(scan_token_keyword_flags(true), scan_keyword_flags(w, true)) << w;
            std::strcpy(token_text, "struct");
            token_length = 6;
            EXPECT_EQ(scan_token_keyword_flags(true), scan_keyword_flags("struct", true)) << w;
            std::strcpy(token_text, "structs");
            token_length = 7;
            EXPECT_EQ(scan_token_keyword_flags(false), 0u) << w;
        }
    }
}

TEST_F(ScannerTest, LiteralsAndTheirErrors)
{
    EXPECT_EQ(tokens("'a' \"s\\\"x\" \"a\\\\\" \"\""),
              (std::vector<Token>{{CHR, "a"}, {STR, "s\\\"x"}, {STR, "a\\\\"}, {STR, ""}}));
    // A backslash-newline inside a literal disappears.
    EXPECT_EQ(tokens("\"ab\\\ncd\""), (std::vector<Token>{{STR, "abcd"}}));

    struct Case {
        const char *input;
        const char *message;
    } cases[] = {
        {"\"abc\nx\";", "unexpected newline - file scan stopped"},
        {"'a\n';", "no closing single quote - file scan stopped"},
        {"\"abc", "unexpected end of file - file scan stopped"},
    };
    for (const Case &c : cases) {
        messages.clear();
        int last = 0;
        tokens(c.input, &last);
        EXPECT_EQ(last, -1) << c.input;
        EXPECT_EQ(token_kind, (uint32_t)TOKEN_ERROR) << c.input;
        EXPECT_NE(messages.find(std::string("/tmp/t.c(")), std::string::npos) << messages;
        EXPECT_NE(messages.find(std::string("error: ") + c.message), std::string::npos) << messages;
    }
    // Level 1 off: the scan still stops, silently.
    warning_mask = 0;
    messages.clear();
    int last = 0;
    tokens("\"abc\n", &last);
    EXPECT_EQ(last, -1);
    EXPECT_TRUE(messages.empty());
    warning_mask = 63;

    strings_span_lines = 1;
    EXPECT_EQ(tokens("\"a\nb\""), (std::vector<Token>{{STR, "a b"}}));
    strings_span_lines = 0;

    // C++ raw string literals, newlines inside taken as blanks.
    option_word_a |= OPT_CPLUSPLUS;
    EXPECT_EQ(tokens("R\"(a\"b)\" x"), (std::vector<Token>{{STR, "a\"b"}, {ID, "x"}}));
    EXPECT_EQ(tokens("u8R\"xy(a)\"b)xy\";"), (std::vector<Token>{{STR, "a)\"b"}, {OP, ";"}}));
    EXPECT_EQ(tokens("LR\"(l1\n'l2)\"\nz"), (std::vector<Token>{{STR, "l1 'l2"}, {OP, "\n"}, {ID, "z"}}));
    EXPECT_EQ(ctx->line, 3u);
    EXPECT_EQ(tokens("R\"()\""), (std::vector<Token>{{STR, ""}}));
    messages.clear();
    tokens("R\"(never closed", &last);
    EXPECT_EQ(last, -1);
    EXPECT_NE(messages.find("error: unexpected end of file - file scan stopped"), std::string::npos) << messages;
}

TEST_F(ScannerTest, CommentsAreSkippedAndCounted)
{
    struct Case {
        const char *input;
        std::vector<std::string> texts;
        uint32_t comment_bytes;
    } cases[] = {
        {"a/* x */b", {"a", "b"}, 7},
        {"a /* x */ b", {"a", "b"}, 7},
        {"/**//**/x", {"x"}, 8},
        {"a/**/ /* */b", {"a", "b"}, 9},
        {"a/**///c\nb", {"a", "b"}, 7},
        {"a/**//b", {"a", "/", "b"}, 4},
        {"a // x\nb", {"a", "b"}, 4},
        {"// a\\\n b\nc", {"c"}, 8},
        {"a / b /= c", {"a", "/", "b", "/=", "c"}, 0},
        {"/* a\r\nb */", {}, 10},
        {"// a\r\nb", {"b"}, 4},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(texts(c.input), c.texts) << c.input;
        EXPECT_EQ(ctx->comment_bytes, c.comment_bytes) << c.input;
    }
    EXPECT_TRUE(messages.empty()) << messages;
    EXPECT_EQ(in_comment, 0);

    EXPECT_EQ(texts("/* a\n /* b */ x"), std::vector<std::string>{"x"});
    EXPECT_NE(messages.find("/tmp/t.c(2): warning: nested comment (starting at line 1)"), std::string::npos)
        << messages;
    messages.clear();
    EXPECT_EQ(texts("x /* a\n\n"), std::vector<std::string>{"x"});
    EXPECT_NE(messages.find("warning: unexpected EOF - unterminated comment (starting at line 1)"),
              std::string::npos)
        << messages;

    // Without line comments in C: two division operators and a warning.
    option_word_b &= ~OPT_CPP_COMMENTS;
    messages.clear();
    EXPECT_EQ(texts("a // b"), (std::vector<std::string>{"a", "/", "/", "b"}));
    EXPECT_NE(messages.find("warning: probably use of C++ style comment '//' (use -C++ or -// option for correct "
                            "processing)"),
              std::string::npos)
        << messages;
    // C++ mode allows them all the same.
    option_word_a |= OPT_CPLUSPLUS;
    EXPECT_EQ(texts("a // b"), std::vector<std::string>{"a"});
}

TEST_F(ScannerTest, LineAndCodeCounters)
{
    struct Case {
        const char *input;
        uint32_t line, loc, comment_bytes;
    } cases[] = {
        {"int a;\n", 2, 1, 0},
        {"int a;\nint b;", 2, 1, 0},                       // a last line without newline is not counted
        {"int a; // x\n", 2, 1, 4},
        {"// only a comment\n#define X 1\n", 3, 0, 17},
        {"\"\"\n", 2, 0, 0},                               // an empty literal alone
        {"\"x\"\n", 2, 1, 0},
        {"a\\\nb\n", 3, 1, 0},
        {"\n\n{\n}\n", 5, 2, 0},
        {"int a; /* x\n y */ int b;\n", 3, 2, 10},
    };
    for (const Case &c : cases) {
        open_input(c.input);
        while (scan_next_token() > 0)
            if (token_length == 1 && token_text[0] == '\n')
                ctx->in_directive = 0;
        EXPECT_EQ(ctx->line, c.line) << c.input;
        EXPECT_EQ(ctx->loc, c.loc) << c.input;
        EXPECT_EQ(ctx->comment_bytes, c.comment_bytes) << c.input;
    }

    // '#' opens a directive, "##" does not.
    open_input("## #");
    scan_next_token();
    EXPECT_EQ(ctx->in_directive, 0);
    scan_next_token();
    EXPECT_EQ(ctx->in_directive, 1);

    // Counting frozen: no counter moves.
    open_input("int a; // c\nb\n");
    ctx->no_count = 1;
    while (scan_next_token() > 0) {
    }
    EXPECT_EQ(ctx->line, 1u);
    EXPECT_EQ(ctx->loc, 0u);
    EXPECT_EQ(ctx->comment_bytes, 0u);
}

TEST_F(ScannerTest, TokenBufferLimit)
{
    // Literals and comments are read whole whatever their length; the token
    // keeps 3999 characters of a literal, without a message.
    for (std::string literal : {"\"" + std::string(1 << 20, 'a') + "\"", "'" + std::string(5000, 'a') + "'",
                                "/* " + std::string(1 << 20, 'c') + " */ \"aa\""}) {
        messages.clear();
        auto t = tokens("x " + literal + " y");
        ASSERT_EQ(t.size(), 3u);
        EXPECT_EQ(t[1].text, literal[0] == '/' ? "aa" : std::string(3999, 'a'));
        EXPECT_EQ(t[2].text, "y");
        EXPECT_TRUE(messages.empty()) << messages;
    }

    // A name beyond the limit abandons the file with its message.
    std::string long_string = "x " + std::string(4000, 'a') + " y";
    messages.clear();
    EXPECT_THROW(tokens(long_string), FileAbort);
    EXPECT_NE(messages.find("error: internal buffer overflow"), std::string::npos) << messages;

    // With "-ignoflow": a warning, the token keeps 3999 characters.
    option_word_c |= OPT_IGNOFLOW;
    messages.clear();
    auto t = tokens(long_string);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1].text, std::string(3999, 'a'));
    EXPECT_EQ(t[2].text, "y");
    EXPECT_NE(messages.find("warning: internal buffer overflow"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("internal buffer overflow", messages.find("internal buffer overflow") + 1),
              std::string::npos)
        << "one report per token";

    // 3999 characters fit.
    option_word_c &= ~OPT_IGNOFLOW;
    messages.clear();
    t = tokens("\"" + std::string(3999, 'b') + "\"");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text.size(), 3999u);
    EXPECT_TRUE(messages.empty());
}

// The scanner takes runs of plain characters (names, spaces, comment text)
// straight from a memory image or from a file's read window, and reads a
// plain stream one character at a time. A text read through a stream,
// whatever its buffer, or through a window so small that runs break at
// every window end, gives what its in-memory image gives: the same tokens,
// identifier offsets, counters and messages.
TEST_F(ScannerTest, StreamBufferEndsChangeNothing)
{
    // The text in a file, read through a stream with a buffer of size bytes.
    const std::string path = ::testing::TempDir() + "stream_scan.c";
    auto open_stream = [&](const std::string &text, int size) -> FILE * {
        FILE *w = std::fopen(path.c_str(), "wb");
        if (!w)
            return nullptr;
        std::fwrite(text.data(), 1, text.size(), w);
        std::fclose(w);
        FILE *f = std::fopen(path.c_str(), "rb");
        if (!f)
            return nullptr;
        std::setvbuf(f, nullptr, _IOFBF, (size_t)size);
        ctx = (SourceContext *)mem_calloc(sizeof(SourceContext));
        src_context_init(ctx);
        ctx->stream = f;
        ctx->size = (uint32_t)text.size();
        return f;
    };
    auto close_stream = [&](FILE *f) {
        std::fclose(f);
        ctx->stream = nullptr;
        if (ctx->image_window)
            std::free(ctx->image_start);
        close_input();
        std::remove(path.c_str());
    };
    const std::string name(5000, 'n');
    for (const std::string &text : awkward_texts()) {
        open_input(text);
        Scan expected = scan_all(ctx);
        close_input();
        for (int size : {1, 2, 3, 7, 64}) {
            FILE *f = open_stream(text, size);
            ASSERT_NE(f, nullptr);
            Scan got = scan_all(ctx);
            EXPECT_TRUE(got == expected) << "buffer of " << size << " for: " << text.substr(0, 60);
            close_stream(f);
        }
        for (size_t window : {1, 2, 3, 7, 64, 65536}) {
            FILE *f = open_stream(text, 64);
            ASSERT_NE(f, nullptr);
            src_open_window(ctx, window);
            Scan got = scan_all(ctx);
            EXPECT_TRUE(got == expected) << "window of " << window << " for: " << text.substr(0, 60);
            close_stream(f);
        }
    }

    // A name past the limit through a stream: the same one report, the same
    // 3999 characters kept.
    option_word_c |= OPT_IGNOFLOW;
    open_input("x " + name + " y");
    Scan expected = scan_all(ctx);
    close_input();
    ASSERT_EQ(expected.tokens.size(), 3u);
    EXPECT_EQ(expected.tokens[1].text.size(), 3999u);
    FILE *f = open_stream("x " + name + " y", 5);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(scan_all(ctx) == expected);
    close_stream(f);
    f = open_stream("x " + name + " y", 5);
    ASSERT_NE(f, nullptr);
    src_open_window(ctx, 5);
    EXPECT_TRUE(scan_all(ctx) == expected);
    close_stream(f);
}

// A text kept for the run and read again gives what reading its characters
// gives: the same tokens, offsets, lines, counters and messages, whatever
// parts the reading that kept its tokens passed over, where a reading goes
// back, with newlines passed over or not, in either language mode and with
// the warnings on tabs and C++ words. A reading under other options takes
// nothing kept.
TEST_F(ScannerTest, KeptTextsReadAgainGiveTheSameTokens)
{
    std::vector<std::string> texts = awkward_texts();
    texts.insert(texts.end(), {
        "a /* c */ / b /* d *//e /* f *//* g */ h /**/ /**/ i/**/j\n",
        "/* a /* nested */ b\n/*\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n*/ x\n/* at the end */",
        "int __cdecl f(void); _stdcall g; cdecl h __fastcall;\n",
        "class new delete x; a and b not_eq c or_eq d\n1 0x10 1e5 .5 07\n",
        "\"s\" 'c' L\"w\" x; // end\r\n\t// tab\t\n#define A 1 ## 2\n#if A\n#endif\n",
        "x /* never ends\n",
    });
    // The reading passes over the rest of the line after every third token.
    auto skipping = [](Scan &s) {
        if (s.tokens.size() % 3 == 0)
            scan_skip_line();
    };
    // After its fifth token the reading goes back to where it was after the
    // second, once.
    uint32_t mark = 0;
    auto going_back = [&](Scan &s) {
        if (s.tokens.size() == 2)
            mark = (uint32_t)(ctx->image_cur - ctx->image_start);
        else if (s.tokens.size() == 5)
            src_seek(ctx, nullptr, mark, SEEK_SET);
    };
    auto straight = [](Scan &) {};
    struct Mode {
        uint32_t a, c;
        uint8_t skip_newlines;
    } modes[] = {{0, 0, 0}, {OPT_CPLUSPLUS, 0, 0}, {0, OPT_CPPWARN | OPT_TABWARN, 0}, {0, 0, 1}};
    const uint32_t base_a = option_word_a, base_c = option_word_c;
    warning_mask = 63;
    for (const Mode &mode : modes) {
        option_word_a = base_a | mode.a;
        option_word_c = base_c | mode.c;
        scan_skip_plain_newlines = mode.skip_newlines;
        for (const std::string &text : texts) {
            auto plain = [&](auto seen) {
                open_input(text);
                Scan got = scan_all(ctx, seen);
                close_input();
                return got;
            };
            auto again = [&](ScanReplay &replay, auto seen) {
                open_input(text);
                bool keeps = !replay.recorded;
                ctx->replay = scan_replay_attach(replay, ctx);
                // A replay serves where it keeps tokens or holds some.
                EXPECT_EQ(ctx->replay != nullptr, keeps || !replay.tokens.empty());
                Scan got = scan_all(ctx, seen);
                if (ctx->replay)
                    scan_replay_detach(ctx);
                close_input();
                return got;
            };
            const std::string what = "mode " + std::to_string(&mode - modes) + ": " + text.substr(0, 40);
            Scan whole = plain(straight), back = plain(going_back), skipped = plain(skipping);
            // Tokens kept by a reading that passed over parts of the text.
            ScanReplay partly;
            EXPECT_TRUE(again(partly, skipping) == skipped) << what;
            EXPECT_TRUE(again(partly, straight) == whole) << what;
            EXPECT_TRUE(again(partly, going_back) == back) << what;
            // Tokens kept by a reading of the whole text.
            ScanReplay wholly;
            EXPECT_TRUE(again(wholly, straight) == whole) << what;
            EXPECT_TRUE(again(wholly, straight) == whole) << what;
            EXPECT_TRUE(again(wholly, going_back) == back) << what;
            EXPECT_TRUE(again(wholly, skipping) == skipped) << what;
        }
    }
    scan_skip_plain_newlines = 0;
    // Options other than those the tokens were kept under: nothing is taken.
    ScanReplay replay;
    for (int reading = 0; reading < 2; reading++) {
        open_input("int x; /* c */\n");
        ctx->replay = scan_replay_attach(replay, ctx);
        ASSERT_EQ(ctx->replay, &replay);
        scan_all(ctx);
        // "int", "x", ";", the comment and the newline kept, and the second
        // reading took them all.
        EXPECT_EQ(replay.tokens.size(), 5u);
        EXPECT_EQ(ctx->replay_next, 5u);
        scan_replay_detach(ctx);
    }
    option_word_a ^= OPT_CPLUSPLUS;
    EXPECT_EQ(scan_replay_attach(replay, ctx), nullptr);
    option_word_a = base_a;
    // A text that kept no token is read as any other the next time.
    ScanReplay none;
    open_input("\"text\"");
    ctx->replay = scan_replay_attach(none, ctx);
    ASSERT_EQ(ctx->replay, &none);
    scan_all(ctx);
    scan_replay_detach(ctx);
    EXPECT_TRUE(none.tokens.empty());
    EXPECT_EQ(scan_replay_attach(none, ctx), nullptr);
    option_word_c = base_c;
}

// A reader without use for newlines outside preprocessor lines has the
// scanner pass over them: the other tokens, their offsets and every counter
// stay what they are when the newlines are returned, from a memory image as
// from a stream.
TEST_F(ScannerTest, PlainNewlinesPassedOver)
{
    struct Scan {
        std::vector<Token> tokens;
        std::vector<uint32_t> offsets;
        std::vector<uint32_t> lines;
        uint32_t line = 0, loc = 0, comment_bytes = 0;
        bool operator==(const Scan &o) const
        {
            return tokens == o.tokens && offsets == o.offsets && lines == o.lines && line == o.line &&
                   loc == o.loc && comment_bytes == o.comment_bytes;
        }
    };
    auto scan_all = [&](bool skip) {
        Scan out;
        scan_skip_plain_newlines = skip;
        while (scan_next_token() > 0) {
            bool newline = token_length == 1 && token_text[0] == '\n';
            bool directive = ctx->in_directive;
            if (newline)
                ctx->in_directive = 0;
            if (newline && !directive)
                continue;   // what the skipping leaves out
            out.tokens.push_back({token_kind, std::string(token_text, token_length)});
            out.lines.push_back(ctx->line);
            if (token_kind == ID)
                out.offsets.push_back(scan_identifier_offset);
        }
        scan_skip_plain_newlines = 0;
        out.line = ctx->line;
        out.loc = ctx->loc;
        out.comment_bytes = ctx->comment_bytes;
        return out;
    };
    const std::string texts[] = {
        "int a;\n\n  struct s {\n    int b; // c\n  };\n#define X 1\n#if X\nint c\n;\n#endif\nend",
        "a\r\nb\rc /* d\n e */\n\\\nf\n  # include <x.h>\n\tg\n\n",
        "x\n#\n#pragma once\ny /* */\n// z\nlast\n",
        "#define Y (a)\n#pragma pack()  \n{ z; }\n(\n)\n",
    };
    for (const std::string &text : texts) {
        open_input(text);
        Scan all = scan_all(false);
        open_input(text);
        EXPECT_TRUE(scan_all(true) == all) << text;
        // The same text read a character at a time (no memory image).
        const std::string path = ::testing::TempDir() + "newlines.c";
        write_file(path, text);
        FILE *f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        open_input("");
        ctx->in_memory = 0;
        ctx->stream = f;
        EXPECT_TRUE(scan_all(true) == all) << text;
        std::fclose(f);
        ctx->stream = nullptr;
        std::remove(path.c_str());
    }
}

TEST_F(ScannerTest, LongLinesAndBinaryBytes)
{
    // A 30 KB line of code is read whole: one line of code, every token.
    std::string line;
    int n = 0;
    while (line.size() < 30 * 1024)
        line += "int a" + std::to_string(n++) + ";";
    open_input(line + "\n");
    int count = 0;
    while (scan_next_token() > 0)
        count++;
    EXPECT_EQ(count, n * 3 + 1);
    EXPECT_EQ(ctx->line, 2u);
    EXPECT_EQ(ctx->loc, 1u);

    // A 30 KB comment line.
    std::string comment = "// " + std::string(30 * 1024, 'c') + "\nx\n";
    EXPECT_EQ(texts(comment), std::vector<std::string>{"x"});
    EXPECT_EQ(ctx->comment_bytes, 3u + 30 * 1024);

    // NUL bytes inside a file: blanks with a warning each, the text around
    // them tokenised as usual.
    messages.clear();
    std::string with_nul("int\0a;\0\0\nlong b;", 16);
    EXPECT_EQ(texts(with_nul), (std::vector<std::string>{"int", "a", ";", "long", "b", ";"}));
    size_t warnings = 0;
    for (size_t p = 0; (p = messages.find("(EOS) found", p)) != std::string::npos; p++)
        warnings++;
    EXPECT_EQ(warnings, 3u);
}

TEST_F(ScannerTest, SkipLineAndIncludeNames)
{
    open_input("rest of \\\n line\nnext");
    EXPECT_EQ(scan_skip_line(), '\n');
    EXPECT_STREQ(token_text, "\n");
    EXPECT_EQ(ctx->line, 3u);
    ASSERT_EQ(scan_next_token(), 1);
    EXPECT_STREQ(token_text, "next");
    open_input("no newline");
    EXPECT_EQ(scan_skip_line(), SCAN_EOF);

    struct Case {
        const char *input;
        const char *name;
        int quoted;
        int result;
    } cases[] = {
        {" <sys/types.h>\n", "sys/types.h", 0, 1},
        {" < a\\b.h  >", " a\\b.h", 0, 1},
        {" <a\\\nb.h>", "ab.h", 0, 1},
        {" \"dir/x.h\"", "dir/x.h", 1, 1},
        {" FOO\n", "", 0, 1},
        {" <abc", "", 0, -1},
        {"", "", 0, -1},
    };
    for (const Case &c : cases) {
        open_input(c.input);
        std::string name = "old";
        int quoted = 7;
        int result = scan_read_include_name(name, quoted);
        EXPECT_EQ(result, c.result) << c.input;
        if (result > 0) {
            EXPECT_EQ(name, c.name) << c.input;
            EXPECT_EQ(quoted, c.quoted) << c.input;
        }
    }
}

TEST_F(ScannerTest, WordAtPosition)
{
    struct Case {
        const char *line;
        size_t pos;
        const char *word;
    } cases[] = {
        {"struct foo_bar *p;", 9, "foo_bar"},
        {"struct foo_bar *p;", 7, "foo_bar"},
        {"struct foo_bar *p;", 6, "foo_bar"},   // the blank before it
        {"struct foo_bar *p;", 14, ""},
        {"struct foo_bar *p;", 0, "struct"},
        {"x", 5, ""},
        {"", 0, ""},
    };
    for (const Case &c : cases) {
        std::string out = "junk";
        scan_word_at(c.line, c.pos, out);
        EXPECT_EQ(out, c.word) << c.line << " @" << c.pos;
    }
}

TEST_F(ScannerTest, IncludeUnderPositionAndFileMeasure)
{
    ScratchDir dir;
    write_file(dir.path() / "widget.h", "/* abc */\nstruct w { int a; };\n\n#if X\n");
    write_file(dir.path() / "verylongname.hpp", "int x;\n");
    FileRecord *w = file_find_or_add((dir.path() / "widget.h").c_str());
    FileRecord *l = file_find_or_add((dir.path() / "verylong.hpp").c_str());

    std::string out;
    int found = 0;
    EXPECT_EQ(scan_resolve_include_at("#include <sub/widget.h>", 3, out, found), w);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(out, (dir.path() / "widget.h").string());
    EXPECT_EQ(scan_resolve_include_at("# include \"verylongname.hpp\"", 4, out, found), l);
    found = 0;
    EXPECT_EQ(scan_resolve_include_at("#include <none.h>", 3, out, found), nullptr);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(scan_resolve_include_at("#define <widget.h>", 3, out, found), nullptr);

    warning_mask = 63;
    scan_measure_file(w);
    EXPECT_EQ(w->lines, 5u);
    EXPECT_EQ(w->loc, 1u);
    EXPECT_EQ(w->comment_bytes, 9u);
    EXPECT_EQ(w->pp_lines, 0u);
    EXPECT_EQ(warning_mask, 63u);
    EXPECT_EQ(src_current, nullptr);
    EXPECT_EQ(main_context, nullptr);

    // A missing file, or one whose scan is abandoned, leaves the record as
    // it was.
    FileRecord *missing = file_find_or_add((dir.path() / "gone.h").c_str());
    missing->lines = 42;
    scan_measure_file(missing);
    EXPECT_EQ(missing->lines, 42u);
    write_file(dir.path() / "huge.h", "int a;\nchar *" + std::string(5000, 's') + ";\n");
    FileRecord *huge = file_find_or_add((dir.path() / "huge.h").c_str());
    huge->lines = 7;
    scan_measure_file(huge);
    EXPECT_EQ(huge->lines, 7u);
    EXPECT_EQ(huge->loc, 0u);
    EXPECT_NE(messages.find("internal buffer overflow"), std::string::npos);
    EXPECT_EQ(warning_mask, 63u);
    EXPECT_EQ(in_comment, 0);
}

// Every header directly in /usr/include goes through the scan driver's token
// stream (directives interpreted) without a crash or a token buffer overflow.
TEST_F(ScannerTest, SystemHeadersAreTokenised)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory("/usr/include", ec))
        GTEST_SKIP() << "no /usr/include";
    size_t files = 0;
    uint64_t total_tokens = 0;
    for (const auto &entry : fs::directory_iterator("/usr/include", ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        std::string path = entry.path().string();
        messages.clear();
        SourceContext *c = src_push_file(path.c_str());
        src_current = c;
        src_current_path = path;
        c->stream = std::fopen(path.c_str(), "rb");
        ASSERT_NE(c->stream, nullptr) << path;
        bool aborted = false;
        try {
            while (stree_next_token() > 0)
                total_tokens++;
        } catch (FileAbort &) {
            aborted = true;
        }
        EXPECT_FALSE(aborted) << path;
        EXPECT_EQ(messages.find("internal buffer overflow"), std::string::npos) << path;
        EXPECT_EQ(messages.find("file scan stopped"), std::string::npos) << path << "\n" << messages;
        EXPECT_GT(c->line, 1u) << path;
        src_close(c, c->stream);
        src_current = src_pop_file();
        files++;
    }
    EXPECT_GT(files, 10u);
    EXPECT_GT(total_tokens, 1000u);
}

}  // namespace
