// Blocks passed over by the function tree's reader: a header read again
// takes the tokens of its bodies from the replay of its kept text a run at a
// time. Whatever the body holds, the reader must end where reading the same
// body token by token ends: the same closing brace, line, counts of code and
// comments, control statements and the token after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "core/source.h"
#include "core/scanner.h"
#include "core/settings.h"
#include "ftree/engine.h"
#include "ftree/parser.h"
#include "ftree/settings.h"
#include "support/test_support.h"

namespace {

struct After {
    int result = 0;
    std::string token;
    uint32_t kind = 0;
    uint32_t line = 0, input_line = 0, loc = 0, comment_bytes = 0, offset = 0, identifier_offset = 0;
    uint32_t controls = 0;
    int32_t depth = 0;
    uint8_t code_on_line = 0, prev_line_had_code = 0;
    std::string next;      // the token read after the block
    uint32_t next_line = 0;
    std::string messages;  // warnings while reading

    bool operator==(const After &) const = default;
};

std::ostream &operator<<(std::ostream &out, const After &a)
{
    return out << "result " << a.result << " token '" << a.token << "' kind " << a.kind << " line " << a.line << "/"
               << a.input_line << " loc " << a.loc << " comments " << a.comment_bytes << " offset " << a.offset
               << " name at " << a.identifier_offset << " controls " << a.controls << " depth " << a.depth
               << " code " << int(a.code_on_line) << int(a.prev_line_had_code) << " next '" << a.next << "' line "
               << a.next_line << "\n" << a.messages;
}

class SkipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ftree_reset_state();
        console_bridge::capture = &messages;
    }
    void TearDown() override
    {
        console_bridge::capture = nullptr;
        close_input();
        ftree_free_state();
    }

    // Passes over the first block of the text, with the replay given (none:
    // the text read token by token).
    After pass_over(const std::string &text, ScanReplay *replay)
    {
        open_input(text);
        if (replay)
            ctx->replay = scan_replay_attach(*replay, ctx);
        ftree_control_count = 0;
        messages.clear();
        After a;
        a.result = ftree_skip_block();
        a.token.assign(token_text, token_length);
        a.kind = token_kind;
        a.line = ctx->line;
        a.input_line = ctx->input_line;
        a.loc = ctx->loc;
        a.comment_bytes = ctx->comment_bytes;
        a.offset = (uint32_t)(ctx->image_cur - ctx->image_start);
        a.identifier_offset = scan_identifier_offset;
        a.controls = ftree_control_count;
        a.depth = ctx->brace_depth;
        a.code_on_line = ctx->code_on_line;
        a.prev_line_had_code = ctx->prev_line_had_code;
        if (a.result > 0 && ftree_next_token() > 0)
            a.next.assign(token_text, token_length);
        a.next_line = ctx->line;
        a.messages = messages;
        // The rest read too, so that a reading that keeps tokens keeps all.
        while (ftree_next_token() > 0) {
        }
        if (ctx->replay)
            scan_replay_detach(ctx);
        close_input();
        return a;
    }

    void open_input(const std::string &text)
    {
        close_input();
        image = text;
        ctx = open_text_input(image, "/tmp/h.h");
    }
    void close_input() { close_text_input(ctx); }

    std::string image, messages;
    SourceContext *ctx = nullptr;
};

TEST_F(SkipTest, BlockFromReplayEndsWhereReadingItTokenByTokenEnds)
{
    const std::vector<std::string> texts = {
        "static inline int f(int a) { return a + 1; }\nint g;\n",
        // Nested blocks, control statements ("else if" counts once), the
        // words the reader drops.
        "void f(void)\n{\n\tif (a) { b(); } else if (c) {\n\t\tfor (;;) d();\n\t} else {\n\t\twhile (e)\n"
        "\t\t\tgoto out;\n\t}\n\tswitch (x) { case 1: default: return; }\nout:\n\tinline __inline__ int y;\n}\nz;\n",
        // Comments across lines, line comments, continued lines, blank lines.
        "struct s {\n\tint a; /* one\n\t two\n\t three */ int b; // end\n\n\n\tint c \\\n\t\t= 1;\n\t/* c */\n}; t\n",
        // Tokens the replay does not keep: strings, characters, long
        // operators, then more that it keeps.
        "{ x = \"a { b\" ; y = '}' ; z <<= 2 ; w ... ; v->u ; if (t) s(); }\nafter\n",
        // Words read one by one: attributes, extern, a C++ namespace.
        "{ int a __attribute__((unused)); extern int b; if (c) d(); namespace n { int e; } }\nnext\n",
        // A directive inside the block, with the braces of both branches.
        "void f(void)\n{\n#if A\n\tif (x) {\n#else\n\tif (y) {\n#endif\n\t\tz();\n\t}\n}\nafter\n",
        // Names that look like dropped words, C++ words in C.
        "{ inline_x _inline2 __inline_y new delete class this; return; }\nq\n",
        // The block runs to the end of the text.
        "{ a; { b; }",
        "{\n}\n",
        "int a;\n{ { { } } }\nb\n",
    };
    struct Mode {
        uint32_t a, c;
        uint8_t skip_newlines;
    } modes[] = {{0, 0, 0}, {OPT_CPLUSPLUS, 0, 0}, {0, OPT_CPPWARN, 0}, {0, 0, 1}, {OPT_CPLUSPLUS, 0, 1}};
    const uint32_t base_a = option_word_a, base_c = option_word_c;
    for (const Mode &mode : modes) {
        option_word_a = base_a | mode.a;
        option_word_c = base_c | mode.c;
        scan_skip_plain_newlines = mode.skip_newlines;
        for (const std::string &text : texts) {
            const std::string what = "mode " + std::to_string(&mode - modes) + ": " + text.substr(0, 40);
            After plain = pass_over(text, nullptr);
            ScanReplay replay;
            // The first reading keeps the tokens, the next ones take them.
            EXPECT_EQ(pass_over(text, &replay), plain) << what;
            EXPECT_FALSE(replay.tokens.empty()) << what;
            EXPECT_EQ(pass_over(text, &replay), plain) << what;
            EXPECT_EQ(pass_over(text, &replay), plain) << what;
        }
    }
    scan_skip_plain_newlines = 0;
    option_word_a = base_a;
    option_word_c = base_c;
}

}  // namespace
