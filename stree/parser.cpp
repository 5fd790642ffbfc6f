// Declaration parser: finds the places where types are named and defined in
// the token stream of one source file and records them in the model. It is no
// compiler: everything that is not a type head, a body or a typedef is passed
// over token by token.
#include "stree/parser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <vector>

#include "core/files.h"
#include "core/messages.h"
#include "core/poll.h"
#include "core/scanner.h"
#include "stree/settings.h"
#include "core/source.h"
#include "core/utils.h"
#include "core/bridge.h"
#include "stree/model.h"
#include "stree/reports.h"
#include "stree/scan.h"

void (*parser_file_done_hook)();

namespace {

struct Token {
    std::string text;
    uint32_t kind;
};

// Per-file reader state; a followed #include parses its file inside a token
// read of the including file, so the state is saved around every file.
struct ReaderState {
    std::deque<Token> replay;   // tokens set back, read again first
    bool at_end = false;
    // Open parentheses of the tokens read so far, reset by ';' and braces,
    // which no parameter list, cast or sizeof holds: a tag head read while
    // it is above 0 names the type of a parameter or operand.
    int paren_depth = 0;
};
ReaderState reader;

enum Mode { MODE_PLAIN, MODE_TYPEDEF, MODE_EXTERN };

// Member parse results.
enum { MEMBER_EOF = -1, MEMBER_NEXT = 1, MEMBER_BODY_END = 2 };

const char *const member_op_chars = "+-*/%!()[]:?=<>|&~^";
const char *const declarator_op_chars = "+-*/%!()[]:";

bool cplusplus()
{
    return (option_word_a & OPT_CPLUSPLUS) != 0;
}

// Most tokens differ from the text in their first character.
[[gnu::always_inline]] inline bool is(const char *text)
{
    return token_text[0] == text[0] && (text[0] == '\0' || strcmp(token_text + 1, text + 1) == 0);
}

bool is_word()
{
    return (token_kind & (TOKEN_IDENTIFIER | TOKEN_KEYWORD)) != 0;
}

bool is_keyword()
{
    return (token_kind & TOKEN_KEYWORD) != 0;
}

bool is_identifier()
{
    return (token_kind & TOKEN_IDENTIFIER) != 0;
}

bool is_number()
{
    return (token_kind & TOKEN_NUMBER) != 0;
}

bool is_operator()
{
    return (token_kind & TOKEN_OPERATOR) != 0;
}

bool is_op_of(const char *set)
{
    return is_operator() && token_text[0] && strchr(set, token_text[0]) != nullptr;
}

Token current_token()
{
    return Token{std::string(token_text), token_kind};
}

void set_current(const Token &t)
{
    size_t n = std::min(t.text.size(), TOKEN_TEXT_MAX);
    memcpy(token_text, t.text.data(), n);
    token_text[n] = '\0';
    token_length = n;
    token_kind = t.kind;
}

[[gnu::always_inline]] inline int raw_next()
{
    if (!reader.replay.empty()) {
        set_current(reader.replay.front());
        reader.replay.pop_front();
        return 1;
    }
    if (reader.at_end)
        return -1;
    int r = stree_next_token();
    if (r == -1) {
        reader.at_end = true;
        return r;
    }
    if (token_kind & TOKEN_OPERATOR) {
        if (token_text[0] == '(' && !token_text[1])
            ++reader.paren_depth;
        else if (token_text[0] == ')' && !token_text[1] && reader.paren_depth > 0)
            --reader.paren_depth;
        else if (token_text[0] == ';' && !token_text[1])
            reader.paren_depth = 0;
    } else if (token_kind & TOKEN_BRACE) {
        reader.paren_depth = 0;
    }
    return r;
}

void set_back(const std::vector<Token> &tokens);
int skip_to_closing(const char *open, const char *close);

// The next token. GNU attribute and declspec groups and __extension__ carry
// nothing for the model and are passed over here, wherever they stand.
int next()
{
    for (;;) {
        int r = raw_next();
        if (r == -1)
            return -1;
        // The C99 and C11 qualifiers restrict and _Atomic name no type: a
        // member or typedef reads as without them ('_Atomic(T)' as 'T').
        if (is_identifier() && (is("restrict") || is("__restrict") || is("__restrict__")))
            continue;
        if (is_identifier() && is("_Atomic")) {
            if (raw_next() == -1)
                return -1;
            if (!is("(")) {
                set_back({current_token()});
                continue;
            }
            std::vector<Token> inner;
            for (int depth = 1;;) {
                if (raw_next() == -1)
                    return -1;
                if (is("("))
                    ++depth;
                else if (is(")") && --depth == 0)
                    break;
                else if (is(";") || is("{") || is("}")) {
                    inner.push_back(current_token());
                    break;
                }
                inner.push_back(current_token());
            }
            set_back(inner);
            continue;
        }
        if (is_word() && (is("alignas") || is("_Alignas"))) {
            // an alignment specifier names no type and no member
            if (raw_next() == -1)
                return -1;
            if (!is("(")) {
                set_back({current_token()});
                continue;
            }
            if (skip_to_closing("(", ")") == -1)
                return -1;
            continue;
        }
        if (!is_keyword())
            return 1;
        if (is("__extension__"))
            continue;
        if (!is("__attribute__") && !is("__attribute") && !is("__declspec"))
            return 1;
        r = raw_next();
        if (r == -1)
            return -1;
        if (!is("("))
            return 1;
        int depth = 1;
        while (depth > 0) {
            if (raw_next() == -1)
                return -1;
            if (is("("))
                ++depth;
            else if (is(")"))
                --depth;
            else if (is(";") || is("{") || is("}"))
                return 1;   // an attribute group never holds these
        }
    }
}

// Puts tokens back in front of the input, to be read in the given order.
void set_back(const std::vector<Token> &tokens)
{
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it)
        reader.replay.push_front(*it);
}

void trim(std::string &text)
{
    size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) {
        text.clear();
        return;
    }
    size_t e = text.find_last_not_of(' ');
    text = text.substr(b, e - b + 1);
}

bool ends_with(const std::string &text, const char *tail)
{
    size_t n = strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

void add_pending_base(std::string text)
{
    trim(text);
    if (text.empty())
        return;
    if (std::find(pending_base_names.begin(), pending_base_names.end(), text) ==
        pending_base_names.end())
        pending_base_names.push_back(text);
}

// Kind of a body, from the owner's keyword or, without one, its kind bits.
uint32_t body_kind(TypeEntry *owner)
{
    uint32_t kind = stree_classify_keyword(owner->name, true);
    if (kind != TYPE_UNRESOLVED)
        return kind;
    uint32_t bits = owner->definition->kind;
    if (bits & TYPE_ENUM)
        return TYPE_ENUM;
    if (bits & TYPE_CLASS)
        return TYPE_CLASS;
    if (bits & TYPE_INTERFACE)
        return TYPE_INTERFACE;
    if (bits & TYPE_UNION)
        return TYPE_UNION;
    return TYPE_STRUCT;
}

void set_t_lines(TypeDefinition *d, uint32_t start_line)
{
    uint32_t now = stree_current_line();
    d->t_lines = now > start_line ? now - start_line : 1;
}

// Marks a typedef alias and gives it the definition's line when it lies in
// the definition's file.
void mark_alias(TypeEntry *alias, TypeEntry *type, bool adjust_lines)
{
    if (!alias)
        return;
    alias->definition->used = 1;
    alias->typedef_name = 1;
    if (adjust_lines && type && alias->file == type->definition->file)
        alias->line = type->definition->line;
}

void make_typedef_alias(const std::string &name, TypeEntry *type, bool adjust_lines)
{
    TypeEntry *alias = stree_intern_type_alias(name.c_str(), type);
    mark_alias(alias, type, adjust_lines);
}

// ------------------------------------------------------------- declarators

// Reads one declarator from the current token up to ',', ';' or '{':
// identifiers, numbers and the given operator characters, '[' skipped to ']'.
int collect_declarator(std::string &decl, const char *op_chars)
{
    decl.clear();
    while (!is(",") && !is(";") && !is("{")) {
        if (is("[")) {
            int depth = 1;
            while (depth > 0) {
                if (next() == -1)
                    return -1;
                if (is("["))
                    ++depth;
                else if (is("]"))
                    --depth;
                else if (is(";") || is("{") || is("}"))
                    break;
            }
            if (depth > 0)
                continue;
        } else if (is_identifier() || is_number() || is_op_of(op_chars)) {
            decl += token_text;
        } else if (is("}")) {
            return 1;
        }
        if (next() == -1)
            return -1;
    }
    return 1;
}

void use_typedef_declarator(const std::string &decl, TypeEntry *type, bool adjust_lines)
{
    if (decl.empty())
        return;
    if (isdigit(static_cast<unsigned char>(decl[0]))) {
        if (warning_mask & 1) {
            msg_warning("identifier expected");
            return;
        }
    }
    if (decl[0] != '*') {
        make_typedef_alias(decl, type, adjust_lines);
        return;
    }
    size_t stars = decl.find_first_not_of('*');
    if (stars == std::string::npos)
        stars = decl.size();
    std::string pointer = std::string(type->name) + " " + std::string(stars, '*');
    TypeEntry *ptr = stree_intern_type_alias(pointer.c_str(), type);
    mark_alias(ptr, type, adjust_lines);
    std::string rest = decl.substr(stars);
    if (!rest.empty() && ptr)
        make_typedef_alias(rest, ptr, adjust_lines);
}

// ------------------------------------------------------------- skipping

// Reads on to the token that closes the bracket just read (open/close: the
// bracket pair), counting nested pairs.
int skip_to_closing(const char *open, const char *close)
{
    int depth = 1;
    while (depth > 0) {
        if (next() == -1)
            return -1;
        if (is(open))
            ++depth;
        else if (is(close))
            --depth;
    }
    return 1;
}

int skip_parens_from_current()
{
    return skip_to_closing("(", ")");
}

// Skipping to the end of a declaration: up to '{', ';', '=', '(', ')' or ','.
// A '{' behind a type that is not only declared is a redefinition: noted once
// and its body skipped.
int skip_declaration(TypeEntry *type, bool declared_only)
{
    bool noted = false;
    for (;;) {
        if (is("{")) {
            if (!type || declared_only || noted)
                return 1;
            stree_note_redefinition(type, type->name);
            noted = true;
            if (stree_skip_braces() == -1)
                return -1;
            if (next() == -1)
                return -1;
            continue;
        }
        if (is(";") || is("=") || is("(") || is(")") || is(","))
            return 1;
        if (next() == -1)
            return -1;
    }
}

// ------------------------------------------------------------- file level

struct Head {
    std::string type_name;
    std::string alias_name;
    uint32_t kind = TYPE_UNRESOLVED;   // the keyword's kind
    uint32_t keyword_kind = TYPE_UNRESOLVED;
    Mode mode = MODE_PLAIN;
    bool templ = false;
    bool declared_only = false;
    bool anonymous = false;
    bool in_parens = false;   // the head names a parameter's or operand's type
};

// A head inside parentheses ('int f(const struct X **pp)', 'sizeof(enum E
// *)') never has a body: a '{' behind it opens a function body or a block.
// Its declarator names no type, so the type is the tag alone.
void settle_parenthesised_head(Head &h)
{
    if (!h.in_parens)
        return;
    h.declared_only = true;
    h.alias_name.clear();
    size_t star = h.type_name.find_first_of("*&");
    if (star != std::string::npos) {
        h.type_name.resize(star);
        trim(h.type_name);
    }
}

int define_type(Head &h);

// C++ head: words and '*' behind the keyword, an alias word kept aside, the
// base list.
int read_cplusplus_head(Head &h)
{
    static const char *const special[] = {"virtual", "friend", "public", "private", "protected"};
    int others = 0;
    size_t last_word_at = std::string::npos;
    bool last_was_word = false;
    while (is_word() || is("*")) {
        if (is_identifier() && is("final")) {
            // 'class PosixLogger final : public Logger': no part of the name
            if (next() == -1)
                return -1;
            continue;
        }
        bool counted_special = is("*");
        for (const char *s : special)
            if (is(s))
                counted_special = true;
        if (!counted_special)
            ++others;
        last_was_word = !is("*");
        if (last_was_word)
            last_word_at = h.type_name.size();
        h.type_name += ' ';
        h.type_name += token_text;
        if (next() == -1)
            return -1;
        // A qualified head ('struct Table::Rep {', out of line) names the
        // nested type whole.
        bool arguments = false;
        for (;;) {
            if (cplusplus() && last_was_word && is("<")) {
                // A specialisation's head ('struct Seq<true, T> : Base {'):
                // the arguments are no part of the name, the body and the
                // bases are read under the template's name.
                if (stree_skip_template_args() == -1)
                    return -1;
                if (!is(";") && !is("{") && !is("}") && next() == -1)
                    return -1;
                arguments = true;
            }
            // 'struct List<K>::Node {' names the nested type of the template
            // whole, as 'List::Node'.
            if (!last_was_word || !is("::"))
                break;
            if (next() == -1)
                return -1;
            if (!is_identifier())
                break;
            h.type_name += "::";
            h.type_name += token_text;
            arguments = false;
            if (next() == -1)
                return -1;
        }
        if (arguments)
            break;
    }
    if (others > 1 && last_was_word && last_word_at != std::string::npos) {
        h.alias_name = h.type_name.substr(last_word_at + 1);
        h.type_name.resize(last_word_at);
        trim(h.type_name);
    }
    pending_base_names.clear();
    if (is(":")) {
        std::string base;
        if (next() == -1)
            return -1;
        for (;;) {
            if (is("{") || is(";") || is(",")) {
                add_pending_base(base);
                base.clear();
                if (!is(","))
                    break;
            } else if (is_word()) {
                base += token_text;
                base += ' ';
            } else if (is("::")) {
                // a qualified name stays one word: 'ns::Base'
                trim(base);
                if (!base.empty() && (base.back() == ' ' || ends_with(base, "public") ||
                                      ends_with(base, "protected") || ends_with(base, "private") ||
                                      ends_with(base, "virtual")))
                    base += ' ';
                base += "::";
            } else if (cplusplus() && is("<")) {
                if (stree_skip_template_args() == -1)
                    return -1;
                if (is(";") || is("{") || is(","))
                    continue;
            }
            if (next() == -1)
                return -1;
        }
    } else {
        while (!is("{") && !is(";") && !is("=") && !is("(") && !is(")") && !is(","))
            if (next() == -1)
                return -1;
        // A head that ends at ')' or ',' names a parameter's type: a '{'
        // behind the list opens the function's body, not the type's.
        if (is(")") || (is(",") && h.mode == MODE_PLAIN))
            h.declared_only = true;
    }
    settle_parenthesised_head(h);
    if (!h.alias_name.empty() && h.mode != MODE_TYPEDEF &&
        h.alias_name != stree_base_word(h.type_name.c_str())) {
        h.type_name += ' ';
        h.type_name += h.alias_name;
        h.alias_name.clear();
    }
    return define_type(h);
}

// C head: the tag word and what follows it; a trailing declarator is set
// back so that the typedef declarator list reads it again.
int read_c_head(Head &h)
{
    int words = 0;
    bool star_then_ident = false;
    bool after_star = false;
    size_t last_word_at = std::string::npos;
    Token last_word;
    while (is_word() || is("*")) {
        if (is("*")) {
            after_star = true;
        } else {
            if (after_star && is_identifier())
                star_then_ident = true;
            after_star = false;
            ++words;
            last_word_at = h.type_name.size();
            last_word = current_token();
        }
        h.type_name += ' ';
        h.type_name += token_text;
        if (next() == -1)
            return -1;
    }
    trim(h.type_name);
    // C, and an enumeration's underlying type ('enum E : unsigned char {')
    if ((!cplusplus() || h.keyword_kind == TYPE_ENUM) && is(":")) {
        while (!is(";") && !is("=") && !is("(") && !is(",") && !is("{"))
            if (next() == -1)
                return -1;
    }
    if (words >= 2 && (is(";") || is(",") || is("[") || is("]") || is("(") || is(")") || is("="))) {
        h.type_name.resize(std::min(last_word_at, h.type_name.size()));
        trim(h.type_name);
        h.declared_only = true;
        if (is(";") || is(",")) {
            set_back({last_word, current_token()});
            set_current(Token{",", TOKEN_OPERATOR});
        }
    }
    if (star_then_ident) {
        size_t star = h.type_name.find('*');
        if (star != std::string::npos) {
            h.type_name.resize(star);
            trim(h.type_name);
        }
    }
    settle_parenthesised_head(h);
    return define_type(h);
}

// A type without tag, or the declaration behind "extern".
int read_anonymous(Head &h)
{
    if (h.mode == MODE_TYPEDEF) {
        std::string decl;
        if (stree_find_typedef_name(decl) == -1)
            return -1;
        if (!decl.empty() && !isdigit(static_cast<unsigned char>(decl[0])))
            h.type_name = decl;
        else
            stree_make_anonymous_name(h.type_name);
        h.anonymous = true;
    } else if (h.mode == MODE_PLAIN) {
        stree_make_anonymous_name(h.type_name);
        h.anonymous = true;
    } else {
        bool keywords_too = h.keyword_kind == TYPE_CLASS || h.keyword_kind == TYPE_INTERFACE;
        bool collected = false;
        while (!is("{") && !is(";") && !is("=") && !is("(") && !is(",")) {
            if (is_identifier() || (keywords_too && is_keyword())) {
                h.type_name += ' ';
                h.type_name += token_text;
                collected = true;
            }
            if (next() == -1)
                return -1;
        }
        if (!is("{"))
            return 1;
        if (!collected) {
            stree_make_anonymous_name(h.type_name);
            h.anonymous = true;
        }
    }
    return define_type(h);
}

int define_type(Head &h)
{
    bool cpp = cplusplus();
    uint32_t kind = h.kind | (h.anonymous ? TYPE_ANONYMOUS : 0u);
    TypeEntry *e = stree_intern_type(h.type_name.c_str(), kind);
    e->definition->used = 1;
    if (h.templ)
        e->definition->kind |= TYPE_TEMPLATE;
    TypeEntry *plain = cpp ? stree_add_plain_name_alias(h.type_name.c_str(), e, kind) : nullptr;
    size_t scope = h.type_name.rfind("::");
    if (cpp && scope != std::string::npos && h.type_name.find('*') == std::string::npos) {
        // 'struct Table::Rep {': the name that Table's body declared ('Rep',
        // 'struct Rep') becomes an alias of this definition.
        std::string last = h.type_name.substr(scope + 2);
        size_t blank = h.type_name.find(' ');
        std::string keyword = blank == std::string::npos ? "" : h.type_name.substr(0, blank + 1);
        for (const std::string &name : {last, keyword + last}) {
            TypeEntry *found = stree_find_type(name.c_str());
            if (found && found->definition != e->definition && !found->definition->members &&
                !(found->definition->kind & TYPE_HAS_BODY) && !found->typedef_name)
                stree_merge_definition(found, e);
        }
    }
    TypeDefinition *d = e->definition;
    bool typedef_mode = h.mode == MODE_TYPEDEF;

    if (!d->members && !(d->kind & TYPE_HAS_BODY)) {
        stree_stamp_definition(d);
        stree_stamp_entry(e);
        if (plain && plain->definition == d)
            stree_stamp_entry(plain);
        if (h.keyword_kind == TYPE_CLASS || h.keyword_kind == TYPE_STRUCT ||
            h.keyword_kind == TYPE_INTERFACE)
            stree_resolve_base_classes(e);
        while (!is(";") && !is(",") && !is("{") && !is("(") && !is("=") && !is_word())
            if (next() == -1)
                return -1;
        if (is("{") && !h.declared_only) {
            if (stree_parse_members(e) == -1)
                return -1;
        }
        if (typedef_mode) {
            if (!h.alias_name.empty()) {
                make_typedef_alias(h.alias_name, e, true);
            } else {
                if (is(";"))
                    set_current(Token{",", TOKEN_OPERATOR});
                if (stree_parse_typedef_declarators(e, true) == -1)
                    return -1;
            }
            return skip_declaration(e, h.declared_only);
        }
        if (!is("}"))
            return skip_declaration(e, h.declared_only);
        return 1;
    }

    if (!typedef_mode)
        return skip_declaration(e, h.declared_only);
    if (!h.alias_name.empty())
        make_typedef_alias(h.alias_name, e, true);
    if (is(";"))
        return 1;
    if (!is("{") && next() == -1)
        return -1;
    if (is("{") || is(";"))
        return skip_declaration(e, h.declared_only);
    return stree_parse_typedef_declarators(e, false);
}

bool is_declarator_qualifier()
{
    return is_word() && (is("const") || is("volatile") || is("__const") || is("__const__") ||
                         is("__volatile") || is("__volatile__"));
}

// A struct, union, enum, class or interface keyword starts a type head;
// any other token is a plain typedef (typedef mode), the declaration behind
// "extern" (extern mode) or passed over.
int read_type_or_skip(Mode mode, bool templ)
{
    // 'typedef const struct S {...} T;', 'extern const struct S {...} v[];':
    // the qualifiers belong to the declarators, the head and body are the
    // tag's. Anything else ('typedef const struct S *PS;') is read again from
    // the first qualifier as it stands.
    if ((mode == MODE_TYPEDEF || mode == MODE_EXTERN) && is_declarator_qualifier()) {
        std::vector<Token> passed;
        while (is_declarator_qualifier()) {
            passed.push_back(current_token());
            if (next() == -1)
                return -1;
        }
        Token keyword = current_token();
        std::vector<Token> ahead;
        bool body = false;
        if (stree_classify_keyword(token_text, false) != TYPE_UNRESOLVED) {
            for (int i = 0; i < 2 && !body; ++i) {
                if (next() == -1)
                    return -1;
                ahead.push_back(current_token());
                body = is("{");
                if (!is_identifier())
                    break;
            }
        }
        if (body) {
            set_current(keyword);
        } else {
            passed.push_back(keyword);
            set_current(passed.front());
            ahead.insert(ahead.begin(), passed.begin() + 1, passed.end());
        }
        set_back(ahead);
    }
    uint32_t keyword_kind = stree_classify_keyword(token_text, false);
    if (keyword_kind == TYPE_UNRESOLVED) {
        if (mode == MODE_TYPEDEF)
            return stree_parse_plain_typedef();
        if (mode == MODE_PLAIN)
            return 1;
    }
    Head h;
    h.mode = mode;
    h.templ = templ;
    h.kind = keyword_kind;
    h.keyword_kind = keyword_kind;
    h.type_name = token_text;
    h.in_parens = reader.paren_depth > 0;
    if (next() == -1)
        return -1;
    // 'enum class E' and 'enum struct E' name the enumeration 'enum E'
    if (keyword_kind == TYPE_ENUM && cplusplus() && (is("class") || is("struct")) &&
        next() == -1)
        return -1;
    if (keyword_kind == TYPE_ENUM && is(":")) {
        // an anonymous enumeration with an underlying type ('enum : unsigned
        // long long { ... };')
        while (!is("{") && !is(";") && !is("(") && !is(")") && !is(",") && !is("="))
            if (next() == -1)
                return -1;
        if (!is("{"))
            return skip_declaration(nullptr, true);
        return read_anonymous(h);
    }
    if (is_operator())
        return skip_declaration(nullptr, true);
    if (mode == MODE_EXTERN)
        return read_anonymous(h);
    if (is_word()) {
        bool cpp_head = keyword_kind == TYPE_CLASS || keyword_kind == TYPE_INTERFACE ||
                        (keyword_kind == TYPE_STRUCT && cplusplus());
        return cpp_head ? read_cplusplus_head(h) : read_c_head(h);
    }
    return read_anonymous(h);
}

int file_level_rule(bool templ, bool &pending_template)
{
    if (is("asm") || is("_asm") || is("__asm") || is("__asm__")) {
        if (next() == -1)
            return -1;
        if (!is("("))
            return 1;
        strings_span_lines = 1;
        int r = skip_parens_from_current();
        strings_span_lines = 0;
        return r;
    }
    if (is("typedef")) {
        if (next() == -1)
            return -1;
        return read_type_or_skip(MODE_TYPEDEF, templ);
    }
    if (is("extern")) {
        if (next() == -1)
            return -1;
        if (is("{"))
            return 1;
        return read_type_or_skip(MODE_EXTERN, templ);
    }
    if (cplusplus() && is("using")) {
        // 'using N = T;' is read as 'typedef T N;'
        if (next() == -1)
            return -1;
        if (!is_identifier())
            return 1;
        Token name = current_token();
        if (next() == -1)
            return -1;
        if (!is("="))
            return 1;
        std::vector<Token> tokens;
        for (;;) {
            if (next() == -1)
                return -1;
            if (is(";") || is("{") || is("}"))
                break;
            tokens.push_back(current_token());
        }
        Token end = current_token();
        if (tokens.empty() || !is(";"))
            return 1;
        tokens.push_back(name);
        tokens.push_back(end);
        set_back(tokens);
        if (next() == -1)
            return -1;
        return read_type_or_skip(MODE_TYPEDEF, templ);
    }
    if (cplusplus() && is("template")) {
        int r = stree_skip_template_args();
        pending_template = true;
        return r;
    }
    // Most tokens start no type head: passed over without the head reader.
    if (stree_classify_keyword(token_text, false) == TYPE_UNRESOLVED)
        return 1;
    return read_type_or_skip(MODE_PLAIN, templ);
}

// ------------------------------------------------------------- members

std::string strip_marks(std::string text)
{
    stree_unmark_blanks(text);
    return text;
}

// Counts the parameters of the list that opens at pos and replaces it by
// "()"; returns the position behind the new "()".
size_t reduce_parameter_list(std::string &t, size_t pos, uint32_t &count)
{
    int depth = 0;
    size_t end = pos;
    uint32_t commas = 0;
    bool any = false;
    for (; end < t.size(); ++end) {
        char c = t[end];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0)
                break;
        } else if (depth == 1 && c == ',') {
            ++commas;
        } else if (c != ' ' && c != '#') {
            any = true;
        }
    }
    count = any ? commas + 1 : 0;
    if (end >= t.size())
        end = t.size() - 1;
    t.replace(pos, end - pos + 1, "()");
    return pos + 2;
}

bool has_top_level_call_pair(const std::string &t)
{
    int depth = 0;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i] == '(')
            ++depth;
        else if (t[i] == ')') {
            --depth;
            if (depth == 0 && t[i + 1] == '(')
                return true;
        }
    }
    return false;
}

void remove_blanks_behind_scope(std::string &t)
{
    size_t pos = 0;
    while ((pos = t.find("::", pos)) != std::string::npos) {
        pos += 2;
        while (pos < t.size() && t[pos] == ' ')
            t.erase(pos, 1);
    }
}

// Position of "operator" as a word, or npos.
size_t find_operator_word(const std::string &t)
{
    size_t pos = 0;
    while ((pos = t.find("operator", pos)) != std::string::npos) {
        bool start_ok = pos == 0 || !(isalnum(static_cast<unsigned char>(t[pos - 1])) || t[pos - 1] == '_');
        size_t end = pos + 8;
        bool end_ok = end >= t.size() || !(isalnum(static_cast<unsigned char>(t[end])) || t[end] == '_');
        if (start_ok && end_ok)
            return pos;
        pos = end;
    }
    return std::string::npos;
}

// A member type written with qualifiers ('const struct Token *',
// 'volatile int') links to the unqualified type, so the member is expanded,
// its owner is a user of that type and every list reaches it. A text that is
// nothing but qualifiers stays as it is.
std::string unqualified_type(const std::string &text)
{
    static const char *const qualifiers[] = {"const", "volatile", "__const", "__const__",
                                             "__volatile", "__volatile__"};
    std::string plain;
    size_t pos = 0;
    bool dropped = false;
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && text[end] != ' ' && text[end] != '*' && text[end] != '&')
            ++end;
        if (end == pos) {
            if (text[pos] != ' ') {
                if (!plain.empty() && plain.back() != '*' && plain.back() != '&')
                    plain += ' ';
                plain += text[pos];
            }
            ++pos;
            continue;
        }
        std::string word = text.substr(pos, end - pos);
        bool qualifier = false;
        for (const char *q : qualifiers)
            if (word == q)
                qualifier = true;
        if (qualifier) {
            dropped = true;
        } else {
            if (!plain.empty())
                plain += ' ';
            plain += word;
        }
        pos = end;
    }
    if (!dropped || plain.empty() || plain[0] == '*' || plain[0] == '&')
        return text;
    return plain;
}

struct MemberFlags {
    bool op = false;
    bool friend_ = false;
    bool ctor = false;
    bool colon = false;
    bool pure = false;
    uint32_t ctor_params = 0;
};

// Completes one member declarator T. For a declarator after a ',' the split
// point is the length of the type text of the first one. Returns the raw type
// text (the part before the split point) for the next declarator.
std::string complete_member(TypeEntry *owner, uint32_t access, std::string t,
                            MemberFlags &f, bool continuation, size_t type_len)
{
    bool cpp = cplusplus();
    uint32_t params = 0;
    bool counted = false;
    size_t split = 0;
    if (!continuation) {
        if (cpp && ends_with(t, "=0")) {
            t.resize(t.size() - 2);
            f.pure = true;
        }
        if (!f.ctor) {
            size_t paren = t.find('(');
            size_t bracket = t.find('[');
            if (paren != std::string::npos && (bracket == std::string::npos || paren < bracket) &&
                t.find(") const") == std::string::npos && !has_top_level_call_pair(t)) {
                reduce_parameter_list(t, paren, params);
                counted = true;
                if (paren > 0 && t[paren - 1] == ' ')
                    t.erase(paren - 1, 1);
            }
        }
        remove_blanks_behind_scope(t);
        if (f.op || t.find(") const") != std::string::npos) {
            t.erase(std::remove(t.begin(), t.end(), '#'), t.end());
            bool first = true;
            for (size_t pos = t.find('('); pos != std::string::npos; pos = t.find('(', pos)) {
                uint32_t count = 0;
                pos = reduce_parameter_list(t, pos, count);
                if (first && !counted)
                    params = count;
                first = false;
            }
            size_t op = find_operator_word(t);
            if (op != std::string::npos) {
                split = op > 0 ? op - 1 : 0;
            } else {
                size_t paren = t.find('(');
                size_t blank = paren == std::string::npos ? std::string::npos
                                                          : t.rfind(' ', paren);
                split = blank != std::string::npos ? blank : (t.empty() ? 0 : t.size() - 1);
            }
        } else {
            int depth = 0;
            split = 0;
            for (size_t i = t.size(); i-- > 0;) {
                char c = t[i];
                if (c == ')')
                    ++depth;
                else if (c == '(')
                    --depth;
                else if (depth == 0 && c == ' ') {
                    split = i;
                    break;
                } else if (depth == 0 && c == ':' && i > 0 && t[i - 1] == '#') {
                    split = i - 1;
                    break;
                }
            }
        }
    } else {
        split = std::min(type_len, t.size());
    }

    std::string name, type;
    if (split == 0) {
        if (!t.empty() && t[0] == ' ')
            name = t.substr(1);
        else
            name = t;
    } else {
        char c = split < t.size() ? t[split] : ' ';
        if (c == '*' || c == '&') {
            type = t.substr(0, split + 1);
            name = t.substr(split + 1);
        } else {
            type = t.substr(0, split);
            name = split + 1 <= t.size() ? t.substr(split + 1) : "";
        }
    }
    std::string raw_type = t.substr(0, std::min(split, t.size()));
    if (f.ctor) {
        type = !name.empty() && name[0] == '~' ? "[C++ destructor]" : "[C++ constructor]";
        params = f.ctor_params;
    }
    if (f.op && strip_marks(type).empty())
        type = "[C++ operator]";

    stree_unmark_blanks(name);
    stree_unmark_blanks(type);
    trim(name);
    trim(type);

    if (cpp && ends_with(name, "=0")) {
        name.resize(name.size() - 2);
        trim(name);
        f.pure = true;
    }
    if (f.friend_ && name.find(' ') == std::string::npos && type == "friend class") {
        name = "friend class " + name;
        type = "[C++ friend]";
    }
    for (size_t pos; (pos = name.find(" )")) != std::string::npos;)
        name.erase(pos, 1);
    if (ends_with(name, "const=0"))
        name.resize(name.size() - 2);
    if (name.compare(0, 2, "()") == 0) {
        size_t blank = type.rfind(' ');
        if (blank != std::string::npos) {
            name = type.substr(blank + 1) + name;
            type.resize(blank);
        }
    }
    remove_blanks_behind_scope(type);
    if (type == "const")
        type = "const int";
    if (type.empty()) {
        size_t colon = name.find(':');
        while (colon != std::string::npos &&
               ((colon + 1 < name.size() && name[colon + 1] == ':') ||
                (colon > 0 && name[colon - 1] == ':')))
            colon = name.find(':', colon + 2);
        if (colon != std::string::npos && colon > 0) {
            std::string part = name.substr(0, colon);
            if (stree_find_type(part.c_str()) || stree_has_basic_type_word(part.c_str())) {
                type = part;
                name = name.substr(colon);
            }
        }
    }
    if (cpp && (type.empty() || type == "virtual") && stree_is_ctor_dtor_name(name.c_str())) {
        if (name.find('~') != std::string::npos)
            type = type == "virtual" ? "virtual [C++ destructor]" : "[C++ destructor]";
        else
            type = "[C++ constructor]";
    }
    if (name.empty())
        return raw_type;
    // 'class Impl;' in a class body declares a nested type: no member.
    if (cpp && !f.friend_ &&
        (type == "class" || type == "struct" || type == "union" || type == "enum") &&
        name.find_first_of(" *&[(:=") == std::string::npos)
        return raw_type;
    type = unqualified_type(type);
    TypeEntry *te = stree_intern_type(type.c_str(), TYPE_UNRESOLVED);
    te->definition->used = 1;
    stree_add_member(type.c_str(), name.c_str(), owner, access, params);
    if (f.pure)
        owner->definition->abstract++;
    return raw_type;
}

// A nested type head that ended at '{' (current token): define the type,
// then read the declarator behind its body.
int parse_nested_definition(TypeEntry *owner, uint32_t access, const std::string &text,
                            bool colon)
{
    std::string head = text;
    std::string bases;
    bool has_bases = false;
    if (colon) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != ':')
                continue;
            if ((i + 1 < text.size() && text[i + 1] == ':') || (i > 0 && text[i - 1] == ':')) {
                ++i;
                continue;
            }
            head = text.substr(0, i);
            bases = text.substr(i + 1);
            has_bases = true;
            break;
        }
    }
    stree_unmark_blanks(head);
    trim(head);
    bool anonymous = false;
    if (stree_classify_keyword(head.c_str(), false) != TYPE_UNRESOLVED) {
        stree_make_anonymous_name(head);
        anonymous = true;
    } else if (head == "const") {
        head = "const int";
    }
    uint32_t keyword_kind = stree_classify_keyword(head.c_str(), true);
    uint32_t kind = keyword_kind | TYPE_UNRESOLVED | (anonymous ? TYPE_ANONYMOUS : 0u);
    TypeEntry *e = stree_intern_type(head.c_str(), kind);
    e->definition->used = 1;
    if (cplusplus())
        stree_add_plain_name_alias(head.c_str(), e, keyword_kind);
    if (has_bases) {
        pending_base_names.clear();
        int depth = 0;
        std::string piece;
        auto flush = [&]() {
            size_t lt = piece.find('<');
            if (lt != std::string::npos)
                piece.resize(lt);
            stree_unmark_blanks(piece);
            remove_blanks_behind_scope(piece);
            add_pending_base(piece);
            piece.clear();
        };
        for (char c : bases) {
            if (c == '<')
                ++depth;
            else if (c == '>' && depth > 0)
                --depth;
            if (c == ',' && depth == 0)
                flush();
            else
                piece += c;
        }
        flush();
    }
    TypeDefinition *d = e->definition;
    if (!d->members && !(d->kind & TYPE_HAS_BODY)) {
        stree_stamp_definition(d);
        stree_stamp_entry(e);
        if (keyword_kind == TYPE_CLASS || keyword_kind == TYPE_STRUCT ||
            keyword_kind == TYPE_INTERFACE)
            stree_resolve_base_classes(e);
        if (stree_parse_members(e) == -1)
            return MEMBER_EOF;
    } else {
        stree_note_redefinition(e, head.c_str());
        if (stree_skip_braces() == -1)
            return MEMBER_EOF;
    }
    // The declarators behind the body ('} **records, **line_map;'): each is
    // a member of its own.
    std::string decl;
    auto add_declarator = [&]() {
        if (!decl.empty())
            stree_add_member(head.c_str(), decl.c_str(), owner, access, 0);
        decl.clear();
    };
    if (next() == -1)
        return MEMBER_EOF;
    int result = MEMBER_NEXT;
    int depth = 0;
    while (!is(";") && !is("{")) {
        if (is("}")) {
            if (warning_mask & 1)
                msg_error("missing ';'");
            result = MEMBER_BODY_END;
            break;
        }
        if (is("(") || is("["))
            ++depth;
        else if ((is(")") || is("]")) && depth > 0)
            --depth;
        if (is(",") && depth == 0)
            add_declarator();
        else if (is_identifier() || is_number() || is_op_of(member_op_chars))
            decl += token_text;
        if (next() == -1)
            return MEMBER_EOF;
    }
    add_declarator();
    if (result == MEMBER_NEXT && is("{") && stree_skip_braces() == -1)
        return MEMBER_EOF;
    return result;
}

// The rest of a constructor or destructor declaration after its '(':
// parameters counted, an initialiser list and a body skipped.
int finish_constructor(MemberFlags &f)
{
    int depth = 1;
    bool first = true;
    bool initialisers = false;  // a ':' behind the list: the initialiser list
    bool after_name = false;    // the previous token ends a member or base name
    int inner = 0;              // parentheses open in the initialiser list
    f.ctor_params = 0;
    for (;;) {
        if (next() == -1)
            return MEMBER_EOF;
        if (depth > 0) {
            if (first) {
                first = false;
                if (is_word() || is_number())
                    f.ctor_params = 1;
            }
            if (is("("))
                ++depth;
            else if (is(")"))
                --depth;
            else if (is(",") && depth == 1)
                ++f.ctor_params;
            else if (is("{")) {
                if (stree_skip_braces() == -1)
                    return MEMBER_EOF;
            } else if (is(";"))
                return MEMBER_NEXT;
            else if (is("}"))
                return MEMBER_BODY_END;
            continue;
        }
        if (is(";"))
            return MEMBER_NEXT;
        if (is("{") && initialisers && (after_name || inner > 0)) {
            // 'a{0}' in the initialiser list, not the body
            if (stree_skip_braces() == -1)
                return MEMBER_EOF;
            after_name = false;
            continue;
        }
        if (is("{"))
            return stree_skip_braces() == -1 ? MEMBER_EOF : MEMBER_NEXT;
        if (is("}"))
            return MEMBER_BODY_END;
        if (is(":"))
            initialisers = true;
        else if (is("("))
            ++inner;
        else if (is(")") && inner > 0)
            --inner;
        after_name = is_identifier() || is(">");
    }
}

struct FoldGuard {
    ~FoldGuard() { fold_literals = 0; }
};

// True when a member text names a struct, union, enum, class or interface
// head, so that a '{' behind it opens a nested body.
bool names_tag_head(const std::string &t)
{
    std::string text = t;
    stree_unmark_blanks(text);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of(" :", pos);
        if (end == std::string::npos)
            end = text.size();
        if (stree_classify_keyword(text.substr(pos, end - pos).c_str(), false) != TYPE_UNRESOLVED)
            return true;
        pos = end + 1;
    }
    return false;
}

// Skips an initialiser from its '=' (or the token behind it) up to the ','
// or ';' that ends it, or the '}' that ends the body; brackets of every kind
// are counted, and in C++ the template arguments behind a name
// ('a<T, C>::value'), whose commas end nothing. The current token is then
// that ',', ';' or '}'.
int skip_initialiser()
{
    int depth = 0;
    int angles = 0;
    bool after_name = false;
    for (;;) {
        if (next() == -1)
            return -1;
        bool name = is_identifier();
        if (is("(") || is("[") || is("{"))
            ++depth;
        else if ((is(")") || is("]") || is("}")) && depth > 0)
            --depth;
        else if (cplusplus() && depth == 0 && is("<") && after_name)
            ++angles;
        else if (cplusplus() && depth == 0 && is(">") && angles > 0)
            --angles;
        else if (cplusplus() && depth == 0 && is(">>") && angles > 0)
            angles = angles > 2 ? angles - 2 : 0;
        else if (depth == 0 && (is(";") || is("}") || (is(",") && angles == 0)))
            return 1;
        after_name = name;
    }
}

// Working state of one member declaration: its text so far and what the
// tokens read into it have shown.
struct MemberState {
    std::string t;             // the member text
    MemberFlags f;
    bool sep = true;           // a blank may separate the next word
    int paren = 0;             // depth of parentheses
    int bracket = 0;           // depth of '[...]'
    bool seen_lparen = false;  // the member's first '(' came
    bool seen_rparen = false;  // a ')' came: a '{' now opens a function body
    bool prev_keyword = false; // the previous token was a keyword
    bool prev_sizeof = false;  // ... the keyword "sizeof"
    bool after_operator_word = false;
    bool prev_name = false;    // the previous token ends a name ('a', 'T<U>')
    bool init_list = false;    // a ':' behind a parameter list: initialisers follow
    bool continuation = false; // a declarator after a ',' that keeps the type text
    size_t type_len = 0;       // length of that kept type text

    // Forgets what the previous token was.
    void clear_token_marks() { prev_keyword = prev_sizeof = after_operator_word = prev_name = false; }

    // A qualified name's "::" starts the member's flags again; the text
    // stays, and so does a ':' already seen (a nested head's base list
    // 'class In : public ns::Base {').
    void restart_flags()
    {
        bool colon = f.colon;
        f = MemberFlags{};
        f.colon = colon;
        sep = true;
        clear_token_marks();
    }

    // The next declarator of a list continues from the type text of the
    // completed one.
    void next_declarator(const std::string &raw_type)
    {
        t = raw_type;
        type_len = raw_type.size();
        continuation = true;
        restart_flags();
        seen_lparen = seen_rparen = init_list = false;
    }
};

// One member declaration from its first token (current) to its end.
int parse_member(TypeEntry *owner, uint32_t &access)
{
    FoldGuard fold_guard;
    bool cpp = cplusplus();
    std::string owner_word = stree_base_word(owner->name);
    MemberState m;

    auto complete = [&]() {
        return complete_member(owner, access, m.t, m.f, m.continuation, m.type_len);
    };

    for (;;) {
        if (is(";")) {
            complete();
            return MEMBER_NEXT;
        }
        if (is("}")) {
            if (warning_mask & 1)
                msg_error("missing ';'");
            complete();
            return MEMBER_BODY_END;
        }
        if (is(",") && m.paren == 0) {
            size_t first_colon = m.t.find(':');
            // A ',' behind a ':' separates bases or initialisers; in a
            // bit-field list ('unsigned type : TYPE_BITS, id : ID_BITS;') it
            // ends the declarator as anywhere else.
            bool keep = m.f.colon && first_colon != std::string::npos &&
                        !(first_colon + 1 < m.t.size() &&
                          isdigit(static_cast<unsigned char>(m.t[first_colon + 1]))) &&
                        (m.init_list || names_tag_head(m.t));
            if (!keep) {
                m.next_declarator(complete());
                if (next() == -1)
                    return MEMBER_EOF;
                continue;
            }
        }
        if (is(",")) {
            // inside a parameter list, or behind a ':' that is no bit width
            m.t += ',';
            m.clear_token_marks();
            if (next() == -1)
                return MEMBER_EOF;
            continue;
        }
        if (cpp && is("{") && m.init_list && (m.prev_name || m.paren > 0)) {
            // 'value{}' in the initialiser list of a constructor
            if (stree_skip_braces() == -1)
                return MEMBER_EOF;
            m.clear_token_marks();
            if (next() == -1)
                return MEMBER_EOF;
            continue;
        }
        if (cpp && is("->") && m.seen_rparen && m.paren == 0) {
            // a trailing return type ('auto name() -> const char *;') is no
            // part of the name
            int depth = 0;
            for (;;) {
                if (next() == -1)
                    return MEMBER_EOF;
                if (is("(") || is("["))
                    ++depth;
                else if ((is(")") || is("]")) && depth > 0)
                    --depth;
                else if (depth == 0 && (is(";") || is("{") || is("}") || is("=") ||
                                        is("override") || is("final")))
                    break;
            }
            m.clear_token_marks();
            continue;
        }
        if (cpp && is("{") && !m.seen_rparen && !m.f.op && !names_tag_head(m.t)) {
            // a brace initialiser ('std::atomic<int> first{1};')
            if (stree_skip_braces() == -1)
                return MEMBER_EOF;
            if (next() == -1)
                return MEMBER_EOF;
            continue;
        }
        if (cpp && is("=") && m.paren == 0 && m.bracket == 0 && !m.after_operator_word) {
            if (!m.seen_rparen) {
                // a default member initialiser, skipped like any initialiser
                int r = skip_initialiser();
                if (r == -1)
                    return MEMBER_EOF;
                continue;
            }
            // behind a parameter list: "= 0" is pure; "= delete" and
            // "= default" are trailers
            if (next() == -1)
                return MEMBER_EOF;
            if (is("0")) {
                m.t += "=0";
                if (next() == -1)
                    return MEMBER_EOF;
            } else if (skip_initialiser() == -1) {
                return MEMBER_EOF;
            }
            continue;
        }
        if (cpp && is_word() && m.seen_rparen && m.paren == 0 &&
            (is("override") || is("final") || is("noexcept"))) {
            if (next() == -1)
                return MEMBER_EOF;
            if (is("(") && (skip_parens_from_current() == -1 || next() == -1))
                return MEMBER_EOF;
            continue;
        }
        if (cpp && m.t.empty() && is("explicit")) {
            if (next() == -1)
                return MEMBER_EOF;
            continue;
        }
        if (is("{")) {
            if (cpp && (m.seen_rparen || m.f.op)) {
                if (stree_skip_braces() == -1)
                    return MEMBER_EOF;
                complete();
                return MEMBER_NEXT;
            }
            fold_literals = 0;
            return parse_nested_definition(owner, access, m.t, m.f.colon);
        }
        if (cpp && is("<")) {
            m.t += '<';
            if (stree_collect_template_args(m.t) == -1)
                return MEMBER_EOF;
            m.clear_token_marks();
            m.prev_name = true;
            if (next() == -1)
                return MEMBER_EOF;
            continue;
        }
        if (cpp && is("operator")) {
            m.f.op = true;
            if (next() == -1)
                return MEMBER_EOF;
            if (token_text[0] == '<') {
                m.t += " operator ";
                m.t += token_text;
                if (next() == -1)
                    return MEMBER_EOF;
                continue;
            }
            if (!m.t.empty() && m.t.back() != '(' && m.t.back() != '~' && m.t.back() != ' ' &&
                m.sep && m.bracket == 0)
                m.t += ' ';
            m.t += "operator";
            m.after_operator_word = true;
            m.prev_keyword = m.prev_sizeof = false;
            continue;
        }
        if (cpp && is("friend"))
            m.f.friend_ = true;
        if (m.paren == 0 && (is("::") || is("::~") || is("::*"))) {
            m.t += token_text;
            m.restart_flags();
            if (next() == -1)
                return MEMBER_EOF;
            continue;
        }

        bool word = is_word() || is_number();
        bool opchar = is_op_of(member_op_chars);
        if (!word && !opchar) {
            if (next() == -1)
                return MEMBER_EOF;
            continue;
        }
        if (cpp && is("(") && !m.f.ctor && m.paren == 0 &&
            (m.t == owner_word || m.t == "~" + owner_word)) {
            m.t += '(';
            m.f.ctor = true;
            int r = finish_constructor(m.f);
            if (r == MEMBER_EOF)
                return r;
            m.t += ')';
            if (r == MEMBER_BODY_END && (warning_mask & 1))
                msg_error("missing ';'");
            complete();
            return r;
        }

        // The blank or mark in front of the token.
        if (cpp && (is("new") || is("delete"))) {
            m.t += ' ';
        } else if (cpp && is("const") && (m.seen_rparen || m.f.op)) {
            m.t += ' ';
        } else if (m.after_operator_word && !word) {
            // operator symbols join the word "operator"
        } else if (!m.t.empty() && m.t.back() != '(' && m.t.back() != '~' && m.t.back() != ' ' &&
                   m.bracket == 0 && token_text[0] != ':' && token_text[0] != '[' && m.sep) {
            m.t += ' ';
        } else if (token_text[0] == ':' && m.prev_keyword && !m.t.empty() && m.t.back() != '#') {
            m.t += '#';
        }
        if (m.prev_sizeof && !is("("))
            m.t += '#';

        bool second_paren = is("(") && m.seen_lparen && m.paren == 0 && m.bracket == 0;
        m.t += token_text;
        if (is_keyword() && !is("sizeof"))
            m.t += '#';
        if (is_operator())
            m.sep = false;

        if (second_paren) {
            if (skip_parens_from_current() == -1)
                return MEMBER_EOF;
            m.t += ')';
            m.seen_rparen = true;
        } else if (is("(")) {
            if (!m.seen_lparen) {
                m.seen_lparen = true;
                m.sep = true;
            }
            ++m.paren;
        } else if (is(")")) {
            if (m.paren > 0)
                --m.paren;
            // 'char n[sizeof...(C)] = {...}' has no parameter list
            if (m.bracket == 0)
                m.seen_rparen = true;
        } else if (is("[")) {
            ++m.bracket;
            fold_literals = 1;
        } else if (is("]")) {
            if (m.bracket > 0)
                --m.bracket;
            if (m.bracket == 0)
                fold_literals = 0;
        } else if (is(":")) {
            static const struct {
                const char *plain;
                const char *marked;
                uint32_t code;
            } labels[] = {{"private:", "private#:", ACCESS_PRIVATE},
                          {"protected:", "protected#:", ACCESS_PROTECTED},
                          {"public:", "public#:", ACCESS_PUBLIC}};
            for (const auto &l : labels) {
                if (m.t.compare(0, strlen(l.plain), l.plain) == 0 ||
                    m.t.compare(0, strlen(l.marked), l.marked) == 0) {
                    access = l.code;
                    return MEMBER_NEXT;
                }
            }
            m.f.colon = true;
            if (m.seen_rparen && m.paren == 0)
                m.init_list = true;
        }
        m.prev_keyword = is_keyword();
        m.prev_name = is_identifier();
        m.prev_sizeof = is("sizeof");
        m.after_operator_word = false;
        if (next() == -1)
            return MEMBER_EOF;
    }
}

} // namespace

// ---------------------------------------------------------------- helpers

void stree_unmark_blanks(std::string &text)
{
    bool found = false;
    for (char &c : text)
        if (c == '#') {
            c = ' ';
            found = true;
        }
    if (found)
        str_trim_collapse(text);
}

int stree_skip_braces()
{
    if (!is("{"))
        return 1;
    return skip_to_closing("{", "}");
}

int stree_skip_to_char(char c)
{
    for (;;) {
        if (next() == -1)
            return -1;
        if (token_text[0] == c)
            return 1;
    }
}

// Counts '<' and '>' from the '<' (the current token or the next one).
int stree_skip_template_args()
{
    if (!is("<")) {
        if (next() == -1)
            return -1;
        if (!is("<")) {
            set_back({current_token()});
            return 1;
        }
    }
    int depth = 1;
    while (depth > 0) {
        if (next() == -1)
            return -1;
        if (is("<"))
            ++depth;
        else if (is(">"))
            --depth;
        else if (is(">>"))
            depth -= 2;
        else if (is(";") || is("{") || is("}"))
            return 1;
    }
    return 1;
}

// The '<' has been appended; copies the argument list up to its '>'.
int stree_collect_template_args(std::string &text)
{
    int depth = 1;
    bool prev_word = false;
    while (depth > 0) {
        if (next() == -1)
            return -1;
        if (is(";") || is("{") || is("}")) {
            set_back({current_token()});
            set_current(Token{">", TOKEN_OPERATOR});
            return 1;
        }
        bool word = is_word() || is_number();
        if (word && prev_word)
            text += ' ';
        text += token_text;
        prev_word = word;
        if (is("<"))
            ++depth;
        else if (is(">"))
            --depth;
        else if (is(">>"))
            depth -= 2;
    }
    return 1;
}

void stree_make_anonymous_name(std::string &name)
{
    // The name of the type defined here before, if any, else a new number.
    if (uint32_t n = stree_find_anonymous_number(name, stree_current_file(), stree_current_line())) {
        name += " NONAME_" + std::to_string(n);
        return;
    }
    ++noname_number;
    name += " NONAME_" + std::to_string(noname_number);
}

int stree_find_typedef_name(std::string &out)
{
    out.clear();
    SourceContext *ctx = src_current;
    ReaderState saved_reader = reader;
    Token saved_token = current_token();
    if (!ctx)
        return 1;
    uint32_t pos = src_tell(ctx, ctx->stream);
    uint8_t saved_pushback = ctx->pushback_char;
    uint8_t saved_pending = ctx->pushback_pending;
    int32_t saved_depth = ctx->brace_depth;
    uint8_t saved_directive = ctx->in_directive;
    uint8_t saved_no_count = ctx->no_count;
    uint8_t saved_in_comment = in_comment;
    unsigned saved_mask = warning_mask;
    struct Restore {
        SourceContext *ctx;
        uint32_t pos;
        uint8_t pushback, pending, directive, no_count, comment;
        int32_t depth;
        unsigned mask;
        ReaderState reader;
        Token token;
        ~Restore()
        {
            src_seek(ctx, ctx->stream, pos, 0);
            ctx->pushback_char = pushback;
            ctx->pushback_pending = pending;
            ctx->brace_depth = depth;
            ctx->in_directive = directive;
            ctx->no_count = no_count;
            in_comment = comment;
            warning_mask = mask;
            ::reader = std::move(reader);
            set_current(token);
        }
    } restore{ctx,         pos,         saved_pushback,   saved_pending,
              saved_directive, saved_no_count, saved_in_comment, saved_depth,
              saved_mask,  saved_reader, saved_token};
    ctx->no_count = 1;
    warning_mask = 0;

    if (stree_skip_braces() == -1)
        return 1;
    if (next() == -1)
        return 1;
    for (;;) {
        std::string decl;
        if (collect_declarator(decl, declarator_op_chars) == -1)
            return 1;
        if (!decl.empty() && !isdigit(static_cast<unsigned char>(decl[0]))) {
            out = decl;
            return 1;
        }
        if (!is(","))
            return 1;
        if (next() == -1)
            return 1;
    }
}

// ---------------------------------------------------------------- typedefs

int stree_parse_typedef_declarators(TypeEntry *type, bool adjust_lines)
{
    if (is("}") || is(",")) {
        if (next() == -1)
            return -1;
    }
    for (;;) {
        if (is(";") || is("{"))
            return 1;
        std::string decl;
        if (collect_declarator(decl, declarator_op_chars) == -1)
            return -1;
        if (type)
            use_typedef_declarator(decl, type, adjust_lines);
        if (is(";") || is("{"))
            return 1;
        if (is("}"))
            return 1;
        if (next() == -1)
            return -1;
    }
}

int stree_parse_plain_typedef()
{
    std::string text;
    std::vector<Token> group;
    bool function = false;
    for (;;) {
        if (is_word() || is("*")) {
            text += token_text;
            text += ' ';
        } else if (is("::")) {
            trim(text);
            text += "::";
        } else if (is("[")) {
            int depth = 0;
            do {
                if (is("["))
                    ++depth;
                else if (is("]"))
                    --depth;
                text += token_text;
                if (depth == 0)
                    break;
                if (next() == -1)
                    return -1;
            } while (!is(";") && !is("{") && !is("}"));
            if (depth > 0)
                return 1;
        } else if (cplusplus() && is("<")) {
            trim(text);
            text += '<';
            if (stree_collect_template_args(text) == -1)
                return -1;
            text += ' ';
        } else if (is("(")) {
            function = true;
            int depth = 0;
            do {
                if (is("("))
                    ++depth;
                else if (is(")"))
                    --depth;
                group.push_back(current_token());
                if (depth == 0)
                    break;
                if (next() == -1)
                    return -1;
            } while (!is(";") && !is("{") && !is("}"));
            break;
        } else if (is(",") || is(";")) {
            break;
        } else {
            return 1;
        }
        if (next() == -1)
            return -1;
    }
    trim(text);

    if (function) {
        // A pointer or nested declarator names itself inside the group;
        // otherwise the group is a parameter list behind the name.
        std::string name;
        bool declarator_group = group.size() > 1 && (group[1].text == "*" || group[1].text == "&" ||
                                                     group[1].text == "^" || group[1].text == "(" ||
                                                     group[1].text == "**");
        if (declarator_group) {
            for (const Token &tk : group)
                if (tk.kind & TOKEN_IDENTIFIER) {
                    name = tk.text;
                    break;
                }
        }
        if (name.empty()) {
            size_t cut = text.find_last_of(" *");
            name = cut == std::string::npos ? text : text.substr(cut + 1);
        }
        if (!name.empty()) {
            TypeEntry *e = stree_intern_type(name.c_str(), TYPE_TYPEDEF);
            e->definition->used = 1;
            e->typedef_name = 1;
        }
        return 1;
    }

    TypeEntry *type = nullptr;
    size_t bracket = text.find('[');
    if (bracket != std::string::npos) {
        std::string before = text.substr(0, bracket);
        trim(before);
        size_t cut = before.find_last_of(" *");
        std::string alias = cut == std::string::npos ? before : before.substr(cut + 1);
        std::string element = cut == std::string::npos ? "" : before.substr(0, cut + 1);
        trim(element);
        if (alias.empty() || element.empty())
            return 1;
        std::string array_type = element + " " + text.substr(bracket);
        TypeEntry *arr = stree_intern_type(array_type.c_str(), TYPE_UNRESOLVED);
        arr->definition->kind |= TYPE_HAS_BODY;
        arr->definition->used = 1;
        make_typedef_alias(alias, arr, false);
        type = stree_intern_type(element.c_str(), TYPE_UNRESOLVED);
    } else {
        size_t cut = text.find_last_of(" *");
        if (cut == std::string::npos)
            return 1;
        std::string alias = text.substr(cut + 1);
        std::string type_text = text.substr(0, cut + 1);
        trim(type_text);
        if (alias.empty() || type_text.empty())
            return 1;
        type = stree_intern_type(type_text.c_str(), TYPE_UNRESOLVED);
        type->definition->used = 1;
        make_typedef_alias(alias, type, false);
    }
    if (is(","))
        return stree_parse_typedef_declarators(type, false);
    return 1;
}

// ---------------------------------------------------------------- bodies

void stree_parse_enum_body(TypeEntry *entry)
{
    TypeDefinition *d = entry->definition;
    uint32_t start_line = d->line;
    bool at_start = true;
    int r = next();
    while (r != -1) {
        if (is("}")) {
            set_t_lines(d, start_line);
            return;
        }
        if (is("=")) {
            int depth = 0;
            for (;;) {
                if ((r = next()) == -1)
                    return;
                if (is("(") || is("["))
                    ++depth;
                else if ((is(")") || is("]")) && depth > 0)
                    --depth;
                else if (depth == 0 && (is(",") || is("}")))
                    break;
            }
            continue;
        }
        if (is(",")) {
            at_start = true;
        } else if (at_start && is_word()) {
            stree_add_member("[enum]", token_text, entry, ACCESS_NONE, 0);
            at_start = false;
        }
        r = next();
    }
}

int stree_parse_nested_types(TypeEntry *owner)
{
    TypeDefinition *od = owner->definition;
    uint32_t start_line = od->line;
    int r = next();
    while (r != -1) {
        if (is("}")) {
            set_t_lines(od, start_line);
            return 1;
        }
        uint32_t kind = stree_classify_keyword(token_text, false);
        if (kind == TYPE_UNRESOLVED) {
            if (is("{") && stree_skip_braces() == -1)
                return -1;
            r = next();
            continue;
        }
        std::string name = token_text;
        if (next() == -1)
            return -1;
        if (kind == TYPE_CLASS || kind == TYPE_INTERFACE) {
            while (is_word()) {
                name += ' ';
                name += token_text;
                if (next() == -1)
                    return -1;
            }
        } else if (is_word()) {
            name += ' ';
            name += token_text;
            if (next() == -1)
                return -1;
        }
        bool anonymous = false;
        if (stree_classify_keyword(name.c_str(), false) != TYPE_UNRESOLVED) {
            stree_make_anonymous_name(name);
            anonymous = true;
        }
        TypeEntry *e = stree_intern_type(name.c_str(), kind | (anonymous ? TYPE_ANONYMOUS : 0u));
        e->definition->used = 1;
        if (!is("{"))
            continue;   // the current token is read by the loop
        TypeDefinition *d = e->definition;
        if (!d->members && !(d->kind & TYPE_HAS_BODY)) {
            stree_stamp_definition(d);
            stree_stamp_entry(e);
            if (stree_parse_members(e) == -1)
                return -1;
        } else {
            stree_note_redefinition(e, name.c_str());
            if (stree_skip_braces() == -1)
                return -1;
        }
        r = next();
    }
    return -1;
}

// Deepest nesting of bodies that the member parser follows; the bodies
// inside are skipped with a message, so any depth ends without exhausting
// the stack.
static constexpr unsigned MAX_BODY_NESTING = 1000;
static unsigned body_nesting;

int stree_parse_members(TypeEntry *owner)
{
    if (!owner || !owner->definition)
        return stree_skip_braces();
    if (body_nesting >= MAX_BODY_NESTING) {
        msg_warning("nesting of data structures deeper than %u levels, inner bodies skipped", MAX_BODY_NESTING);
        return stree_skip_braces();
    }
    struct Nest {
        Nest() { ++body_nesting; }
        ~Nest() { --body_nesting; }
    } nest;
    bool cpp = cplusplus();
    TypeDefinition *d = owner->definition;
    if (src_current_file)
        src_current_file->item_count++;
    d->kind |= TYPE_HAS_BODY;
    stree_stamp_definition(d);
    stree_stamp_entry(owner);
    uint32_t start_line = d->line;
    uint32_t kind = body_kind(owner);
    if (cpp) {
        TypeEntry *plain = stree_add_plain_name_alias(owner->name, owner, kind);
        if (plain && plain->definition == d)
            stree_stamp_entry(plain);
    }
    if (kind == TYPE_ENUM) {
        stree_parse_enum_body(owner);
        return reader.at_end ? -1 : 1;
    }
    if (!cpp && (kind == TYPE_CLASS || kind == TYPE_INTERFACE))
        return stree_parse_nested_types(owner);

    uint32_t access = (kind == TYPE_CLASS || kind == TYPE_INTERFACE) ? ACCESS_PRIVATE : ACCESS_NONE;
    int r = next();
    for (;;) {
        if (r == -1)
            return -1;
        if (is("}"))
            break;
        if (cpp && is("template")) {
            if (stree_skip_template_args() == -1)
                return -1;
            r = next();
            continue;
        }
        // A member typedef, and its C++11 forms ('using type = T;') and the
        // using-declaration ('using Base::f;'), are no members.
        if (is("typedef") || (cpp && is("using"))) {
            while (!is(";") && !is("{"))
                if (next() == -1)
                    return -1;
            if (is("{") && stree_skip_braces() == -1)
                return -1;
            r = next();
            continue;
        }
        if (!(is_word() || is("~"))) {
            r = next();
            continue;
        }
        int m = parse_member(owner, access);
        if (m == MEMBER_EOF)
            return -1;
        if (m == MEMBER_BODY_END)
            break;
        r = next();
    }
    set_t_lines(d, start_line);
    return 1;
}

// ---------------------------------------------------------------- file level

void stree_parse_declarations()
{
    // A followed #include parses its file while the including file's parse
    // waits inside a token read: keep the including file's reader state.
    struct Keep {
        ReaderState reader_state = std::move(reader);
        uint8_t fold = fold_literals;
        uint8_t skip_newlines = scan_skip_plain_newlines;
        ~Keep()
        {
            reader = std::move(reader_state);
            fold_literals = fold;
            scan_skip_plain_newlines = skip_newlines;
        }
    } keep;
    reader = ReaderState{};
    fold_literals = 0;
    // The parser reads newlines only inside preprocessor lines.
    scan_skip_plain_newlines = 1;
    in_comment = 0;
    strings_span_lines = 0;
    poll_gui_events();
    GuiProgressFile(src_current_path.c_str());

    bool pending_template = false;
    parse_at_file_level = 1;
    int r = next();
    parse_at_file_level = 0;
    while (r != -1) {
        bool templ = pending_template && (is("class") || is("struct") || is("union"));
        pending_template = false;
        r = file_level_rule(templ, pending_template);
        if (r == -1)
            break;
        parse_at_file_level = 1;
        r = next();
        parse_at_file_level = 0;
    }
    if ((option_word_a & OPT_INCLUDE_FOLLOW) && (option_word_c & OPT_INCTRACE) && include_level > 0)
        msg_printf("%s(%u): [leaving include level %u]\n", src_current_path.c_str(),
                   stree_current_line(), include_level);
    if (parser_file_done_hook && include_level == 0)
        parser_file_done_hook();
}
