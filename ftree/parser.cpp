// C/C++ function declaration parser and function body scanner: finds the
// definitions and prototypes at file level, registers them in the function
// model, and reads each new body for its calls and metrics.
#include "ftree/parser.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"
#include "core/messages.h"
#include "core/poll.h"
#include "core/scanner.h"
#include "core/source.h"
#include "core/utils.h"
#include "ftree/model.h"
#include "core/nametab.h"
#include "ftree/settings.h"
#include "core/bridge.h"

// Tokens arrive one at a time in the globals token_text, token_kind and token_length, and
// src_current->brace_depth tells whether a block is open. At file level the parser gathers words
// into decl until a "(" makes them a candidate. The parameter list and what follows then decide
// between definition, prototype and neither. A definition stays pending until the main loop,
// finding its brace open, hands it to the body scanner, while other blocks are skipped. Readers
// return -1 when the token source ends, and callers pass that up. ftree_parser_reset_state has to
// run before the first parse, because it allocates the buffer that decl is copied into.
char *ftree_decl_text;
uint32_t ftree_noname_count;


namespace {

// The declaration text of the file level (mirrored into ftree_decl_text).
std::string decl;

inline bool token_is(const char *text)
{
    return std::strcmp(token_text, text) == 0;
}

inline bool is_word(uint32_t kind)
{
    return kind == TOKEN_IDENTIFIER || kind == TOKEN_KEYWORD;
}

bool cplusplus()
{
    return (option_word_a & FOPT_CPLUSPLUS) != 0;
}

// True when "struct", "union", "enum", "class" or "interface" occurs in the
// text (in one pass over it).
bool has_compound_word(const std::string &text)
{
    // The view makes the substr at every position free of copying. Matches are not bound to word
    // edges, so "my_struct_t" counts as well.
    std::string_view t(text);
    for (size_t i = 0; i < t.size(); i++) {
        auto at = [&](std::string_view word) { return t.substr(i).starts_with(word); };
        switch (t[i]) {
        case 's': if (at("struct")) return true; break;
        case 'u': if (at("union")) return true; break;
        case 'e': if (at("enum")) return true; break;
        case 'c': if (at("class")) return true; break;
        case 'i': if (at("interface")) return true; break;
        }
    }
    return false;
}

bool starts_with_any(const char *text, const char *chars)
{
    // The test for an empty text is needed because strchr also finds the terminating null, which
    // would make "" match any set.
    return text[0] && std::strchr(chars, text[0]) != nullptr;
}

// Operators whose first character ends a declarator (the skip rule), and
// numbers.
bool is_terminator()
{
    if (token_kind == TOKEN_NUMBER)
        return true;
    if (token_kind != TOKEN_OPERATOR)
        return false;
    // The scope operators belong to a qualified name such as "A::f", so they stay in the
    // declaration text whatever the character set says.
    if (token_is("::") || token_is("::~") || token_is("::*"))
        return false;
    // In C++ an operator beginning with "&" can be part of a reference type and must not end the
    // declarator.
    if (cplusplus() && token_text[0] == '&')
        return false;
    return FTREE_TERMINATOR_CHARS(token_text[0]);
}

// Used inside bodies: tells whether the token ends the name remembered as a possible callee.
// Unlike is_terminator it counts braces and makes no exception for C++.
bool clears_candidate()
{
    if (token_kind == TOKEN_NUMBER || token_kind == TOKEN_BRACE)
        return true;
    return token_kind == TOKEN_OPERATOR && FTREE_NAME_END_CHARS(token_text[0]);
}

// A "(" right after an operator or a number groups an expression and opens no argument list. Kinds
// are compared as whole values, so the combined operator and number kind needs a test of its own.
bool after_operator(uint32_t kind)
{
    return kind == 0 || kind == TOKEN_OPERATOR || kind == TOKEN_NUMBER || kind == (TOKEN_OPERATOR | TOKEN_NUMBER);
}

// Cuts the copy at FTREE_TEXT_MAX. The buffer is allocated one byte larger, which leaves room for
// the null.
void sync_decl()
{
    size_t n = decl.size() > FTREE_TEXT_MAX ? FTREE_TEXT_MAX : decl.size();
    std::memcpy(ftree_decl_text, decl.data(), n);
    ftree_decl_text[n] = '\0';
}

// Thrown by append_token and caught in ftree_parse_c_file, where it ends the parse of the current
// file.
struct TooLong {};

// Appends the current token to the declaration text (step 5 of the parser).
void append_token()
{
    bool word = is_word(token_kind);
    // The blanks added further down are not counted, so decl may end slightly above the limit;
    // sync_decl cuts the mirrored copy.
    if (decl.size() + token_length > FTREE_TEXT_MAX) {
        if (warning_mask & 1)
            msg_error("expression too long");
        throw TooLong();
    }
    // Every word leaves a blank behind it, and a scope operator takes that blank back. "A", "::",
    // "f" grows as "A ", "A::", "A::f ", while "char", "*", "f" gives "char *f ".
    // ftree_split_name_type relies on this spacing to find where the name begins.
    if (!decl.empty()) {
        char last = decl.back();
        if (last == ' ' && token_text[0] == ':' && (token_is("::") || token_is("::~") || token_is("::*")))
            decl.pop_back();
        else if (word && last != ' ' && last != '*' && last != '(' && last != ':' && last != '~' && last != '\0')
            decl += ' ';
    }
    decl.append(token_text, token_length);
    if (word)
        decl += ' ';
}

}  // namespace

// Returns a reference to the live text, which the next file-level token or parse changes. A caller
// that needs the text longer has to copy it.
const std::string &ftree_declaration_left()
{
    return decl;
}

// Replaces the text and refreshes the mirror at once, so both agree before parsing goes on.
void ftree_leave_declaration(const std::string &text)
{
    decl = text;
    sync_decl();
}

// ---------------------------------------------------------------- helpers

int ftree_skip_block()
{
    // With a brace already open this loop does nothing; otherwise it reads forward to the next
    // one. The block is left with its closing token still current, so callers read on from there.
    while (src_current->brace_depth == 0)
        if (ftree_next_token() < 0)
            return -1;
    // The tokens of a header read again come from its replay, a run of
    // them at a time where nothing in them needs reading one by one.
    while (src_current->brace_depth > 0) {
        // When a run was passed at once the depth has to be tested again before another token is
        // read, since the run may have ended the block.
        if (src_current->replay && scan_pass_replayed_block(ftree_skip_word_actions(), ftree_control_count))
            continue;
        if (ftree_next_token() < 0)
            return -1;
    }
    return 1;
}

// Ends at ";" or at the end of the first block. In "typedef struct { int a; } T;" the "T;" is
// therefore left to be read as ordinary file-level tokens.
int ftree_skip_typedef()
{
    for (;;) {
        if (ftree_next_token() < 0)
            return -1;
        if (token_kind == TOKEN_OPERATOR && token_is(";"))
            return 1;
        if (src_current->brace_depth > 0)
            return ftree_skip_block();
    }
}

int ftree_skip_parens(int (*reader)())
{
    // The opening "(" has already been read, hence the start at 1. On success the matching ")" is
    // the current token.
    int depth = 1;
    while (depth > 0) {
        if (reader() < 0)
            return -1;
        if (token_kind == TOKEN_OPERATOR) {
            if (token_is("("))
                depth++;
            else if (token_is(")"))
                depth--;
        }
    }
    return 1;
}

// Walks the blank-separated words and stops at the first one that lacks either of the two keyword
// flags. Characters outside identifiers, such as "*", are passed over, so a text without any word
// gives true.
bool ftree_type_is_modifiers_only(const char *type)
{
    const char *p = type;
    while (*p) {
        if (!scan_is_ident_char((unsigned char)*p)) {
            p++;
            continue;
        }
        const char *start = p;
        while (*p && *p != ' ')
            p++;
        std::string word(start, p);
        uint32_t flags = scan_keyword_flags(word.c_str(), true);
        if ((flags & (KW_DECL | KW_EXT)) != (KW_DECL | KW_EXT))
            return false;
    }
    return true;
}

// Edits the text in place, so the caller's buffer needs room for " NONAME_" and up to ten digits
// beyond the current text. A type that doesn't begin with the compound word found is left alone.
void ftree_name_anonymous_type(char *type)
{
    static const char *const words[] = {"struct", "union", "enum", "class", "interface"};
    const char *k = nullptr;
    for (const char *w : words)
        if (std::strstr(type, w)) {
            k = w;
            break;
        }
    if (!k)
        return;
    size_t kl = std::strlen(k);
    if (std::strncmp(type, k, kl) != 0)
        return;
    size_t tl = std::strlen(type);
    // The bare keyword: the first "struct" becomes "struct NONAME_1".
    if (tl == kl) {
        std::string text = std::string(type) + str_format(" NONAME_%u", ++ftree_noname_count);
        std::strcpy(type, text.c_str());
        return;
    }
    // The keyword followed by a blank and no identifier: "struct *" becomes "struct NONAME_1*".
    // Any identifier character after the blank means that the type has a name or other words, and
    // it stays as it is.
    if (tl > kl + 1 && type[kl] == ' ') {
        for (const char *p = type + kl + 1; *p; p++)
            if (scan_is_ident_char((unsigned char)*p))
                return;
        std::string text = std::string(type, kl) + str_format(" NONAME_%u", ++ftree_noname_count) + (type + kl + 1);
        std::strcpy(type, text.c_str());
    }
}

static void name_anonymous_type(std::string &type)
{
    // The 32 spare bytes hold the null and the longest suffix, 8 characters plus 10 digits.
    std::vector<char> buffer(type.size() + 32);
    std::memcpy(buffer.data(), type.c_str(), type.size() + 1);
    ftree_name_anonymous_type(buffer.data());
    type = buffer.data();
}

// Walks back from the given position to the nearest blank, "*" or "(" and cuts there. For "char
// *f" with from = 6 it stops at index 5, giving the name "f" and the type "char *". A "*" stays
// with the type, while a blank or "(" is dropped.
void ftree_split_name_type(const std::string &text, size_t from, std::string &name, std::string &type)
{
    static constexpr CharSet before_name{" *("};
    const char *t = text.data();
    size_t pos = from;
    while (pos > 0 && !before_name(t[pos]))
        pos--;
    // No separator was found above index 0, so the whole text is the name. The empty type tells
    // the caller that none was written.
    if (pos == 0) {
        name = text;
        type.clear();
    } else {
        name.assign(text, pos + 1);
        type.assign(text, 0, text[pos] == '*' ? pos + 1 : pos);
    }
    str_trim_collapse(name);
    str_trim_collapse(type);
}

// ---------------------------------------------------------------- parameter list

namespace {

// Words and parenthesised groups after a parameter list, from the current
// token to the first "{" (definition), ";" (prototype) or "," (further
// declarator) outside parentheses. In C mode, when the parameters were plain
// identifiers and a word before the next ";" is one of them, old-style
// declarations follow and the definition's "{" is read on to.
int read_trailer(uint32_t *result, const std::vector<std::string> *parameters)
{
    // The tests for the end apply at depth 0, so commas and semicolons inside a group such as an
    // attribute's arguments end nothing.
    int depth = 0;
    bool old_style = false;
    for (;;) {
        if (depth == 0) {
            if (src_current->brace_depth > 0) {
                *result |= DECL_DEFINITION;
                return 1;
            }
            if (token_kind == TOKEN_OPERATOR && token_is(";")) {
                if (!old_style) {
                    *result |= DECL_PROTOTYPE;
                    return 1;
                }
            } else if (token_kind == TOKEN_OPERATOR && token_is(",") && !old_style) {
                *result |= DECL_MORE_DECLARATORS;
                return 1;
            }
        }
        if (token_kind == TOKEN_OPERATOR) {
            if (token_is("("))
                depth++;
            else if (token_is(")") && depth > 0)
                depth--;
        } else if (parameters && token_kind == TOKEN_IDENTIFIER && !old_style) {
            // For "f(a, b) int a; char *b; {" the parameters are a and b. Meeting "a" after the
            // list switches to old style, and from then on ";" and "," are passed over until the
            // body opens.
            for (const std::string &p : *parameters)
                if (p == token_text) {
                    old_style = true;
                    break;
                }
        }
        if (ftree_next_token() < 0)
            return -1;
    }
}

// Reads tokens until one of ";" or ",".
int read_to_semicolon_or_comma()
{
    // The current token is tested before another is read, so a caller may already stand on the ";"
    // or ",". A block met first is skipped whole and ends the reading too.
    for (;;) {
        if (token_kind == TOKEN_OPERATOR && (token_is(";") || token_is(",")))
            return 1;
        if (src_current->brace_depth > 0)
            return ftree_skip_block();
        if (ftree_next_token() < 0)
            return -1;
    }
}

// The text and names of a parameter list. Lists come by the million: one
// set of buffers serves them all, and a list read while another is open (a
// header included inside it) has buffers of its own.
struct ListText {
    std::string parameters;
    std::vector<std::string> names;
    bool busy = false;
};
// Claims the buffers for one scope and releases them on every way out, including the early returns
// at the end of the input. Clearing instead of replacing the strings lets them keep their memory.
struct ListTextUse {
    ListText &text;
    explicit ListTextUse(ListText &t) : text(t)
    {
        text.busy = true;
        text.parameters.clear();
        text.names.clear();
    }
    ~ListTextUse() { text.busy = false; }
};
}  // namespace

// Starts just after the "(" has been read. Returns 1 with *result holding the DECL_ flags, or 0
// there when the text is no function. The token that settled it (";", "," or the one that opened
// the body) is left current, and candidate depends on that.
int ftree_parse_parameter_list(uint32_t *result)
{
    *result = 0;
    int depth = 1;
    static ListText shared;
    ListText own;
    ListTextUse use(shared.busy ? own : shared);
    std::string &parameters = use.text.parameters;
    // Together these tell a function returning a function pointer, "int (*f(int))(char)", from a
    // pointer variable, "int (*p)(char)": the first has a "(" within its list and no comma.
    bool nested = false, comma = false;
    std::vector<std::string> &names = use.text.names;
    // Names and commas must alternate for the list to be plain. "a, b" passes. In "T a" the T is
    // taken as a name, then the "a" arrives where a comma is due and plain turns false.
    bool plain = true, expect_name = true;
    while (depth > 0) {
        if (ftree_next_token() < 0)
            return -1;
        bool open = token_kind == TOKEN_OPERATOR && token_is("(");
        bool close = token_kind == TOKEN_OPERATOR && token_is(")");
        if (open) {
            depth++;
            if (depth == 2)
                nested = true;
            plain = false;
            continue;
        }
        if (close) {
            depth--;
            continue;
        }
        if (depth != 1)
            continue;
        bool is_comma = token_kind == TOKEN_OPERATOR && token_is(",");
        if (is_comma)
            comma = true;
        // Only the text ahead of the first nested "(" or comma is kept, at most 399 characters.
        // For "(*f(int))" that is "*f ", the part needed when the function returns a pointer to a
        // function.
        if (!nested && !comma && parameters.size() < 399) {
            parameters.append(token_text, token_length);
            if (token_kind != TOKEN_OPERATOR)
                parameters += ' ';
            if (parameters.size() > 399)
                parameters.resize(399);
        }
        if (token_kind == TOKEN_IDENTIFIER && expect_name) {
            names.emplace_back(token_text, token_length);
            expect_name = false;
        } else if (is_comma && !expect_name) {
            expect_name = true;
        } else {
            plain = false;
        }
    }
    // An empty list, or one ending in a comma, is not plain. C++ has no old-style parameter
    // declarations.
    plain = plain && !names.empty() && !expect_name && !cplusplus();

    // What follows the list.
    if (ftree_next_token() < 0)
        return -1;
    // Passes over operators that decide nothing until a token says what the list belonged to.
    for (;;) {
        if (src_current->brace_depth > 0)
            break;
        if (token_kind == TOKEN_OPERATOR &&
            (token_is("(") || token_is(";") || token_is(",") || token_is("*") || (cplusplus() && token_is(":"))))
            break;
        if (is_word(token_kind))
            break;
        if (ftree_next_token() < 0)
            return -1;
    }
    if (src_current->brace_depth > 0) {
        *result = DECL_DEFINITION;
        return 1;
    }
    if (token_is(";")) {
        *result = DECL_PROTOTYPE;
        return 1;
    }
    if (token_is(",")) {
        *result = DECL_MORE_DECLARATORS;
        return 1;
    }
    if (token_is(":")) {
        // Constructor initialisers.
        while (src_current->brace_depth == 0)
            if (ftree_next_token() < 0)
                return -1;
        *result = DECL_DEFINITION;
        return 1;
    }
    if (is_word(token_kind))
        return read_trailer(result, plain ? &names : nullptr);
    // A "*" after the list means that the text in front was no function declarator. The rest is
    // read to ";" or an open brace and *result stays 0.
    if (token_is("*")) {
        for (;;) {
            if (ftree_next_token() < 0)
                return -1;
            if ((token_kind == TOKEN_OPERATOR && token_is(";")) || src_current->brace_depth > 0)
                return 1;
        }
    }
    // "(": a second parameter list.
    if (ftree_skip_parens(ftree_next_token) < 0)
        return -1;
    // No list lies within the first parentheses, as in "int (*p)(char);", so this declares no
    // function: it is read to its end with *result still 0.
    if (!nested || comma) {
        if (ftree_next_token() < 0)
            return -1;
        return read_to_semicolon_or_comma();
    }
    *result = DECL_POINTER_RESULT;
    // Puts the inner declarator back into decl, where candidate reads it afterwards. For "int
    // (*f(int))(char)" the text is "int" and the parameters "*f ", which gives "int (*f"; that
    // splits into the name "f" and the type "int (*".
    if (decl.empty())
        decl = "int ";
    else if (decl.back() != '*')
        decl += ' ';
    while (!parameters.empty() && parameters.back() == ' ')
        parameters.pop_back();
    decl += "(" + parameters;
    if (ftree_next_token() < 0)
        return -1;
    for (;;) {
        if (src_current->brace_depth > 0) {
            *result |= DECL_DEFINITION;
            return 1;
        }
        if (token_kind == TOKEN_OPERATOR && token_is(";")) {
            *result |= DECL_PROTOTYPE;
            return 1;
        }
        if (token_kind == TOKEN_OPERATOR && token_is(",")) {
            *result |= DECL_MORE_DECLARATORS;
            return 1;
        }
        if (is_word(token_kind))
            return read_trailer(result, nullptr);
        if (ftree_next_token() < 0)
            return -1;
    }
}

// ---------------------------------------------------------------- body scanner

bool ftree_body_scannable(FunctionEntry *entry)
{
    // A missing entry, record or return type is treated as empty text, which makes the body
    // scannable.
    const char *type = entry && entry->record && entry->record->return_type ? entry->record->return_type : "";
    if (!std::strstr(type, "asm"))
        return true;
    static const char *const words[] = {"asm", "_asm", "__asm", "__asm__"};
    // The added blanks let a word at either edge of the type match as a whole word, while a type
    // such as "plasma_t" passes.
    std::string text = std::string(" ") + type + " ";
    for (const char *w : words)
        if (text.find(std::string(" ") + w + " ") != std::string::npos)
            return false;
    return true;
}

// Looks two tokens past a "(" for "*" and ")", as in the type "int (*)(char)", where the name in
// front is a type and not a callee. Stream position, pushback, flags and current token are all put
// back, so the scan goes on as if nothing had been read.
bool ftree_paren_is_pointer_declarator()
{
    SourceContext *ctx = src_current;
    std::string saved_text(token_text, token_length);
    uint32_t saved_kind = token_kind;
    uint32_t position = src_tell(ctx, ctx->stream);
    uint8_t pushback_char = ctx->pushback_char, pushback_pending = ctx->pushback_pending;
    uint8_t no_count = ctx->no_count, in_directive = ctx->in_directive;
    uint8_t comment = in_comment;
    ctx->no_count = 1;
    bool pointer = false;
    int step = 0;
    while (step < 2) {
        if (scan_next_token() < 0)
            break;
        // Newline tokens don't count as one of the two steps, so the pattern may be spread over
        // lines.
        if (token_length == 1 && token_text[0] == '\n')
            continue;
        if (step == 0 && !(token_kind == TOKEN_OPERATOR && token_is("*")))
            break;
        if (step == 1)
            pointer = token_kind == TOKEN_OPERATOR && token_is(")");
        step++;
    }
    ctx = src_current;
    src_seek(ctx, ctx->stream, position, SEEK_SET);
    ctx->pushback_char = pushback_char;
    ctx->pushback_pending = pushback_pending;
    ctx->no_count = no_count;
    ctx->in_directive = in_directive;
    in_comment = comment;
    std::memcpy(token_text, saved_text.data(), saved_text.size());
    token_text[saved_text.size()] = '\0';
    token_length = saved_text.size();
    token_kind = saved_kind;
    return pointer;
}

// Called with the body's brace already open. Reads to the closing brace, adds a call for each name
// followed by an argument list, and fills in the record's metrics as differences from values taken
// at the start. If the input ends first, it returns -1 and those metrics are not written.
int ftree_scan_body(FunctionEntry *entry)
{
    FunctionRecord *record = entry->record;
    ftree_model_changes++;
    // A body without a name adds nothing: its record took the place and
    // offset of the definition, as an update of the record.
    if (std::strcmp(entry->name, FTREE_NONAME) == 0) {
        ftree_record_updates++;
        return ftree_skip_block();
    }
    if (src_current_file)
        src_current_file->item_count++;
    else if (src_current && src_current->file)
        src_current->file->item_count++;
    // Bodies of functions whose type carries an assembler word hold no C calls to look for, so
    // they are skipped and get no metrics.
    if (!ftree_body_scannable(entry))
        return ftree_skip_block();
    uint32_t line = record->line, physical = record->physical_line;
    uint32_t position = src_tell(src_current, src_current->stream);
    uint32_t comments = src_current->comment_bytes;
    ftree_control_count = 0;
    // The body's own braces count as the first level ("{ }" has one).
    int32_t max_depth = src_current->brace_depth;
    uint32_t previous = TOKEN_ERROR;
    std::string name;
    // Set when the assembler branch has read one token too many; that token is then handled
    // without reading another.
    bool reclassify = false;
    while (src_current->brace_depth > 0) {
        if (!reclassify && ftree_next_token() < 0)
            return -1;
        reclassify = false;
        uint32_t kind = token_kind;
        if (kind == TOKEN_OPERATOR && token_is("(")) {
            std::string candidate = name;
            str_trim_collapse(candidate);
            // In "g((x))" the name is still "g" at the second "(", but the previous token is then
            // an operator, so g is counted once. The look-ahead comes last because it is the
            // costliest test.
            if (!candidate.empty() && !after_operator(previous) &&
                scan_keyword_flags(candidate.c_str(), true) == 0 && !ftree_paren_is_pointer_declarator()) {
                CallNode *call = ftree_add_call(candidate.c_str(), entry, nullptr);
                if (call && call->callee && call->callee->record) {
                    FunctionEntry *callee = call->callee;
                    FunctionRecord *called = callee->record;
                    // The unit mark tells whether the function has been declared or called earlier
                    // in this unit. It has to be tested before the marking below, which keeps
                    // later calls in the unit from repeating the warning.
                    if (called->unit_mark == 0 && !((callee->status | called->status) & FUNC_LIBRARY) &&
                        !std::strstr(callee->name, "::") && (warning_mask & 8)) {
                        msg_warning("implicit declaration of function '%s'", callee->name);
                        msg_warning("function '%s' return-type defaults to 'int'", callee->name);
                    }
                    ftree_mark_entry_in_unit(callee);
                }
            }
        } else if (clears_candidate()) {
            name.clear();
        } else if (kind == TOKEN_IDENTIFIER) {
            name.assign(token_text, token_length);
        } else if (kind == TOKEN_KEYWORD && std::strstr(token_text, "asm")) {
            // Inline assembler: the rest of the keyword's line, or its
            // parenthesised operand.
            strings_span_lines = 1;
            uint32_t asm_line = src_current->line;
            int parens = 0;
            int r;
            for (;;) {
                r = ftree_next_token();
                if (r < 0)
                    break;
                if (token_kind == TOKEN_OPERATOR) {
                    if (token_is("("))
                        parens++;
                    else if (token_is(")"))
                        parens--;
                }
                // Goes on while the keyword's line lasts within the body or a parenthesis is open,
                // so a multi-line operand is taken whole.
                bool more = (src_current->line == asm_line && src_current->brace_depth > 0) || parens > 0;
                if (!more)
                    break;
            }
            strings_span_lines = 0;
            if (r < 0)
                return -1;
            name.clear();
            if (src_current->brace_depth > max_depth)
                max_depth = src_current->brace_depth;
            if (token_kind == TOKEN_OPERATOR && token_is("(")) {
                previous = TOKEN_OPERATOR;
                continue;
            }
            // The token that ended the assembler text belongs to ordinary code, such as a callee's
            // name on the next line, and must be classified. If it closed the body, nothing is
            // left to do.
            reclassify = src_current->brace_depth > 0;
            previous = token_kind;
            continue;
        }
        if (src_current->brace_depth > max_depth)
            max_depth = src_current->brace_depth;
        previous = kind;
    }
    SourceContext *ctx = src_current;
    // The current line can be lower than the starting one, and the unsigned difference would then
    // wrap; physical input lines are used in that case. A body on a single line gives 0 and is
    // recorded as 1.
    uint32_t lines = ctx->line >= line ? ctx->line - line : ctx->input_line - physical;
    record->lines = lines ? lines : 1;
    record->bytes = src_tell(ctx, ctx->stream) - position;
    record->comment_bytes = ctx->comment_bytes - comments;
    record->brace_levels = (uint32_t)max_depth;
    record->control_statements = ftree_control_count;
    return 1;
}

// ---------------------------------------------------------------- declarations

namespace {

// What one parse carries from token to token. Each call of ftree_parse_c_file has its own, so a
// nested parse leaves the outer one's pending definition alone. pending holds the DECL_ flags and
// pending_entry the function whose body comes next.
struct ParseState {
    uint32_t previous = TOKEN_ERROR;
    uint32_t pending = 0;
    FunctionEntry *pending_entry = nullptr;
    bool operator_name = false;
};

// The skip rule at a terminator. 1, or -1 at the end of the input.
int skip_declarator()
{
    // Passes over what decides nothing about functions, such as array bounds and initialisers.
    while (!(token_kind & (TOKEN_OPERATOR | TOKEN_BRACE)) || !starts_with_any(token_text, ",;{")) {
        if (src_current->brace_depth > 0)
            break;
        if (ftree_next_token() < 0)
            return -1;
    }
    if (src_current->brace_depth > 0) {
        // Blocks that follow one another are all skipped, until a word, "," or ";" shows how the
        // file level goes on.
        for (;;) {
            if (ftree_skip_block() < 0)
                return -1;
            if (ftree_next_token() < 0)
                return -1;
            if (src_current->brace_depth > 0)
                continue;
            if (is_word(token_kind) || (token_kind == TOKEN_OPERATOR && (token_is(",") || token_is(";"))))
                break;
        }
    }
    if (token_is(";")) {
        decl.clear();
    } else if (is_word(token_kind)) {
        // After a block without ";" the word already read begins the next declaration, so it
        // becomes the whole text.
        decl.assign(token_text, token_length);
        decl += ' ';
    } else if (token_is(",")) {
        // Drops the last declarator and keeps the type for the next: "int a " loses its blank,
        // then is cut after the last one left, giving "int ".
        if (!decl.empty())
            decl.pop_back();
        size_t blank = decl.rfind(' ');
        if (blank != std::string::npos && blank != 0)
            decl.resize(blank + 1);
        // The main loop stores this kind as the previous token. Left as an operator, it would make
        // candidate refuse a "(" directly after the comma.
        token_kind = TOKEN_IDENTIFIER;
    }
    return 1;
}

// Passes over the parameter list and the block after it, so functions within templates are not
// registered. Angle brackets are counted to tell a brace inside the list from the one that opens
// the body.
int skip_template()
{
    int angle = 0;
    for (;;) {
        if (ftree_next_token() < 0)
            return -1;
        if (src_current->brace_depth > 0 && angle <= 0)
            break;
        if (token_kind == TOKEN_OPERATOR) {
            if (token_is("<"))
                angle++;
            else if (token_is(">"))
                angle--;
            else if (token_is(">>"))
                angle -= 2;
        }
        // A brace opened with a "<" still unmatched: the count is dropped so that the next token
        // read inside the block ends the loop.
        if (src_current->brace_depth > 0 && angle > 0)
            angle = 0;
    }
    if (ftree_skip_block() < 0)
        return -1;
    decl.clear();
    return 1;
}

// The word "operator" and the operator it names, as one name.
int append_operator_name()
{
    append_token();
    if (ftree_next_token() < 0)
        return -1;
    if (token_kind == TOKEN_OPERATOR && (token_is("(") || token_is("["))) {
        bool round = token_is("(");
        if (ftree_next_token() < 0)
            return -1;
        const char *text = round && token_is(")") ? "()" : "[]";
        // The pair is merged into one token, so that the "(" of "operator()" isn't taken for the
        // start of the parameter list.
        std::strcpy(token_text, text);
        token_length = 2;
        token_kind = TOKEN_OPERATOR;
    }
    append_token();
    // Posing as an identifier lets the "(" that follows pass candidate's test on the previous
    // token, which refuses most operators.
    token_kind = TOKEN_IDENTIFIER;
    return 1;
}

bool is_asm_word(const std::string &t)
{
    return t == "asm" || t == "_asm" || t == "__asm" || t == "__asm__";
}

// A "(" at file level. 1, or -1 at the end of the input.
int candidate(ParseState &state)
{
    // Taken before the parameter list is read, since reading further identifiers can move the
    // scanner's offset.
    uint32_t offset = scan_identifier_offset;
    str_trim_collapse(decl);
    // These words bring parentheses of their own. Dropping both leaves the declaration after them
    // to be read as if it began there.
    if (decl == "__declspec" || decl == "__based" || decl == "_based") {
        if (ftree_skip_parens(ftree_next_token) < 0)
            return -1;
        decl.clear();
        return 1;
    }
    if (is_asm_word(decl)) {
        strings_span_lines = 1;
        int r = ftree_skip_parens(ftree_next_token);
        // Reset before the result is tested, so that the setting doesn't stay on when the input
        // ends inside the operand.
        strings_span_lines = 0;
        if (r < 0)
            return -1;
        decl.clear();
        return 1;
    }
    // No function name stands before this "(". It is passed over and its contents are read as
    // ordinary file-level tokens. After an operator, a text ending in "*" is still accepted, as in
    // "char *(f)(int)".
    if (decl.empty() || decl == "*" || state.previous == TOKEN_NUMBER || state.previous == 0 ||
        (state.previous == TOKEN_OPERATOR && decl.back() != '*'))
        return 1;
    uint32_t result = 0;
    if (ftree_parse_parameter_list(&result) < 0)
        return -1;
    // Candidates come by the million: the texts below keep their memory from
    // one to the next. A candidate read in a header included further on (by
    // the block skipped below) uses them too, and none is looked at after.
    static std::string text, name, type;
    // Copied after the list has been read, because a function returning a function pointer has had
    // its inner declarator added to decl.
    text = decl;
    str_trim_collapse(text);
    bool more = (result & DECL_MORE_DECLARATORS) != 0;
    // Neither definition, prototype nor further declarator: no function. At a "," the text is
    // kept, since the declaration goes on.
    if ((result & ~DECL_POINTER_RESULT) == 0) {
        if (!token_is(","))
            decl.clear();
        return 1;
    }
    // Name and return type.
    size_t pos = text.empty() ? 0 : text.size() - 1;
    // An operator's name may contain blanks and "*", so the search for its start begins at the
    // word itself: "int A::operator *" splits into "int" and "A::operator *".
    size_t op = cplusplus() ? text.find("operator") : std::string::npos;
    if (op != std::string::npos)
        pos = op;
    ftree_split_name_type(text, pos, name, type);
    bool defaulted = false;
    // A plain name without a type defaults to int and can be warned about. A qualified constructor
    // keeps its empty type; any other qualified name gets int without a warning.
    if (type.empty()) {
        if (name.find("::") == std::string::npos) {
            type = "int";
            defaulted = true;
        } else if (!ftree_is_constructor_name(name.c_str())) {
            type = "int";
        }
    } else if (!has_compound_word(type)) {
        if (ftree_type_is_modifiers_only(type.c_str())) {
            defaulted = true;
            if (type.find("static") != std::string::npos || type.find("const") != std::string::npos)
                type += " int";
            else
                type.insert(0, "int ");
        }
    } else {
        name_anonymous_type(type);
    }
    // A keyword in the place of the name, so this is no function.
    if (scan_keyword_flags(name.c_str(), true) != 0) {
        if (!token_is(","))
            decl.clear();
        return 1;
    }
    if (result & DECL_DEFINITION) {
        FunctionEntry *found =
            ftree_find_in_bucket(name.c_str(), type.c_str(), hash_name(name.c_str()), FUNC_DEFINED);
        // Already defined with this name and type: the new place is added to the existing entry
        // and the body is skipped, which leaves the metrics read earlier as they are.
        if (found && found->record && (found->record->status & (FUNC_DEFINED | FUNC_MACRO))) {
            // The static type text is overwritten by later candidates, so the interned copy is
            // handed on.
            const char *interned = nametab_intern_text(type.c_str());
            ftree_add_definition_place(found, interned);
            // The function is declared in this unit: its calls are no
            // implicit declarations.
            ftree_mark_entry_in_unit(found);
            if (ftree_skip_block() < 0)
                return -1;
            state.pending = 0;
            state.pending_entry = nullptr;
            decl.clear();
            return 1;
        }
        FunctionEntry *entry = ftree_add_function(name.c_str(), type.c_str(), result & ~DECL_MORE_DECLARATORS);
        FunctionRecord *record = entry->record;
        bool qualified = name.find("::") != std::string::npos;
        // Tested before the entry is marked below; after the marking a missing prototype could no
        // longer be told.
        if (record->unit_mark == 0 && (record->status & FUNC_DEFINED) && !qualified && (warning_mask & 8) &&
            !(option_word_c & FOPT_NOPROT))
            msg_warning("function '%s' definition used as prototype", name.c_str());
        if (defaulted && (record->status & FUNC_DEFINED) && (warning_mask & 8))
            msg_warning("function '%s' return-type defaults to 'int'", name.c_str());
        ftree_mark_entry_in_unit(entry);
        // The offset goes with the place, as an update of the record: a
        // definition without a name meets the one record of all of them
        // again at every reading.
        if (ftree_reading_trace) {
            // The state has to be recorded before the offset is changed, or the trace would hold
            // the new value.
            ftree_reading_trace->before.push_back(ReadingTrace::state_of(entry));
            ftree_reading_trace->offset_set.push_back(record);
        }
        record->offset = offset;
        ftree_model_changes++;
        ftree_record_updates++;
        decl.clear();
        // The body's brace is already open. The main loop sees that before reading another token
        // and scans the body for this entry.
        state.pending = result;
        state.pending_entry = entry;
        return 1;
    }
    // A declarator followed by "," carries no prototype flag yet, so it is added here.
    FunctionEntry *entry =
        ftree_add_function(name.c_str(), type.c_str(), (result & ~DECL_MORE_DECLARATORS) | DECL_PROTOTYPE);
    if (defaulted && (warning_mask & 8))
        msg_warning("function prototype '%s' lacks type or storage class", name.c_str());
    ftree_mark_entry_in_unit(entry);
    state.pending = 0;
    state.pending_entry = nullptr;
    if (!more) {
        decl.clear();
        return 1;
    }
    // The type goes on to the next declarator.
    if (result & DECL_POINTER_RESULT) {
        // Everything from the first "*" or "(" belonged to this declarator alone: "int (*" leaves
        // "int" for the next.
        size_t cut = type.find_first_of("*(");
        if (cut != std::string::npos)
            type.resize(cut);
    } else {
        // In "char *f(int), g(int);" the "*" belongs to f, so g starts from "char ".
        while (type.size() > 1 && (type.back() == '*' || type.back() == ' '))
            type.pop_back();
    }
    decl = type;
    decl += ' ';
    token_kind = TOKEN_IDENTIFIER;
    return 1;
}

// Steps 3 to 8 for the current token at file level.
int file_level_token(ParseState &state)
{
    if (token_kind == TOKEN_OPERATOR && token_is("("))
        return candidate(state);
    if (is_terminator())
        return skip_declarator();
    if (cplusplus() && token_kind == TOKEN_KEYWORD && token_is("template"))
        return skip_template();
    if (token_kind == TOKEN_KEYWORD && token_is("typedef"))
        return ftree_skip_typedef();
    if (cplusplus() && token_kind == TOKEN_KEYWORD && token_is("operator"))
        return append_operator_name();
    append_token();
    return 1;
}

}  // namespace

void ftree_parse_c_file()
{
    poll_gui_events();
    GuiProgressFile(src_current_path.c_str());
    decl.clear();
    ftree_decl_text[0] = '\0';
    scan_identifier_offset = 0;
    in_comment = 0;
    strings_span_lines = 0;
    // Each parse gets its own conditional frames, so an #if left open in an included file can't
    // disturb those of the including one. The frames are local, and Restore puts the old pointer
    // back on every way out.
    std::vector<ConditionalFrame> *saved_frames = ftree_conditionals;
    std::vector<ConditionalFrame> frames;
    ftree_conditionals = &frames;
    std::string saved_decl;
    // A nested parse (a followed #include) shares the declaration text.
    struct Restore {
        std::vector<ConditionalFrame> *frames;
        ~Restore() { ftree_conditionals = frames; }
    } restore{saved_frames};
    ParseState state;
    try {
        if (ftree_next_token() >= 0) {
            for (;;) {
                if (src_current->brace_depth > 0) {
                    int r;
                    if ((state.pending & DECL_DEFINITION) && state.pending_entry) {
                        r = ftree_scan_body(state.pending_entry);
                        state.pending = 0;
                        state.pending_entry = nullptr;
                        decl.clear();
                    } else {
                        r = ftree_skip_block();
                        // After "struct { int a; }" the word has to stay: a following "f(void)"
                        // then has a return type that can be named as an anonymous struct. Other
                        // texts in front of a block are finished.
                        if (!token_is(",") && !has_compound_word(decl))
                            decl.clear();
                    }
                    if (r < 0)
                        break;
                } else {
                    if (file_level_token(state) < 0)
                        break;
                    // Goes round without reading on, so that a pending body is scanned from its
                    // start.
                    if (src_current->brace_depth > 0)
                        continue;
                }
                state.previous = token_kind;
                if (ftree_next_token() < 0)
                    break;
            }
        }
    } catch (const TooLong &) {
    }
    // The parse may have stopped anywhere, so the string setting is cleared and the remaining text
    // is mirrored for whoever reads ftree_decl_text next.
    strings_span_lines = 0;
    sync_decl();
    if ((option_word_c & FOPT_INCTRACE) && ftree_include_level > 0)
        msg_printf("%s(%u): [leaving include level %u]\n", src_current_path.c_str(),
                   src_current ? src_current->line : 0, ftree_include_level);
}

// Can be called again at any time between parses: the old buffers are freed first, and freeing
// null does nothing on the first call. Numbering of unnamed types starts over at 1.
void ftree_parser_reset_state()
{
    std::free(ftree_decl_text);
    std::free(ftree_macro_text);
    ftree_decl_text = static_cast<char *>(mem_calloc(FTREE_TEXT_MAX + 1));
    ftree_macro_text = static_cast<char *>(mem_calloc(FTREE_TEXT_MAX + 1));
    decl.clear();
    ftree_noname_count = 0;
    ftree_control_count = 0;
    ftree_include_level = 0;
    // Points at frames owned by a running parse, so it is dropped and not freed.
    ftree_conditionals = nullptr;
}

// The pointers are nulled so that a second call or a later reset doesn't free them twice. No file
// can be parsed until ftree_parser_reset_state has allocated the buffers again.
void ftree_parser_free_state()
{
    std::free(ftree_decl_text);
    std::free(ftree_macro_text);
    ftree_decl_text = nullptr;
    ftree_macro_text = nullptr;
    // Swapping with an empty string gives the memory back, which clear() would normally keep.
    std::string().swap(decl);
    ftree_include_level = 0;
    ftree_conditionals = nullptr;
}
