// C/C++ input of the function-tree engine: the declaration parser, the body
// scanner and the directive-aware token reader beneath them.
#pragma once
#include <cstdint>

struct FunctionEntry;

// Answer of the parameter-list parse.
constexpr uint32_t DECL_DEFINITION = 0x1;
constexpr uint32_t DECL_PROTOTYPE = 0x4;
constexpr uint32_t DECL_POINTER_RESULT = 0x8;
constexpr uint32_t DECL_MORE_DECLARATORS = 0x40000000u;

// Answer of the #define analysis.
constexpr uint32_t DEFINE_ALIAS = 0x40;
constexpr uint32_t DEFINE_FUNCTION_LIKE = 0x80;
constexpr uint32_t DEFINE_FORWARDS_CALL = 0x100;

constexpr uint32_t FTREE_TEXT_MAX = 3999;

// A set of characters, told by a table.
struct CharSet {
    bool has[256] = {};
    constexpr CharSet(const char *chars)
    {
        for (; *chars; chars++)
            has[(unsigned char)*chars] = true;
    }
    constexpr bool operator()(char c) const { return has[(unsigned char)c]; }
};
// First characters of the operators that end a declarator, and those that
// end a name gathered as a callee or a declarator ('*' too).
inline constexpr CharSet FTREE_TERMINATOR_CHARS{"+-/=%!?)[]{}<>:.,;&|~^#"};
inline constexpr CharSet FTREE_NAME_END_CHARS{"+-/=%!?)[]{}<>:.,;&|~^#*"};

// The declaration text and the macro text of the parsers.
extern char *ftree_decl_text;
extern char *ftree_macro_text;
extern uint32_t ftree_noname_count;
extern uint32_t ftree_control_count;
// Nesting level of followed #include files (0 in a top-level file).
extern uint32_t ftree_include_level;
// Set when a file's reading went to its end.
extern bool ftree_read_to_end;
// The kept header readings go (run start and end).
void ftree_forget_readings();

// Declaration parser.
void ftree_parse_c_file();
// The declaration text a parse leaves behind (a followed #include hands it
// to the including parse), and setting it as such a parse would leave it.
#include <string>
const std::string &ftree_declaration_left();
void ftree_leave_declaration(const std::string &text);
int ftree_parse_parameter_list(uint32_t *result);
// Splits "type name" at the last blank, "*" or "(" at or before `from`: the
// name after it, the type before it ("*" kept), both trimmed; all of it is
// the name when there is none.
void ftree_split_name_type(const std::string &text, size_t from, std::string &name, std::string &type);
int ftree_skip_block();
// What passing over a block does with each word of the keyword table (see
// scan_pass_replayed_block).
const uint8_t *ftree_skip_word_actions();
int ftree_skip_typedef();
int ftree_skip_parens(int (*reader)());
void ftree_name_anonymous_type(char *type);
bool ftree_type_is_modifiers_only(const char *type);

// Body scanner.
int ftree_scan_body(FunctionEntry *entry);
bool ftree_body_scannable(FunctionEntry *entry);
bool ftree_paren_is_pointer_declarator();

// Token reader.
int ftree_next_token();
int ftree_next_plain_token();
int ftree_read_define(uint32_t *result);
int ftree_scan_macro_body(FunctionEntry *macro, bool again = false);

// Brace depths around the conditional directives of the file being parsed.
struct ConditionalFrame {
    int32_t depth_at_if;
    int32_t depth_after_first;
    bool first_ended;
};
#include <vector>
extern std::vector<ConditionalFrame> *ftree_conditionals;

// Run state of the parsers (buffers allocated, counters cleared).
void ftree_parser_reset_state();
void ftree_parser_free_state();
