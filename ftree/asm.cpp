// Assembler sources in the function model: MASM style (".ASM": PUBLIC,
// PROC/ENDP, INVOKE, PROTO, ";" comments, COMMENT blocks) and GNU style
// (".S": .globl, "name:" labels, the i960 call forms, ";", "#" and C
// comments). Procedures become defined functions, call instructions calls;
// MASM procedures are joined with C declarations of the same name in another
// letter case after all files.
#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/files.h"
#include "core/messages.h"
#include "core/nametab.h"
#include "core/readings.h"
#include "core/poll.h"
#include "core/scanner.h"
#include "core/source.h"
#include "core/strlist.h"
#include "core/utils.h"
#include "ftree/asm.h"
#include "ftree/engine.h"
#include "ftree/model.h"
#include "ftree/settings.h"

extern uint32_t ftree_include_level;

namespace {

// Dialect of the current top-level assembler file (kept for its includes).
bool masm_style = false;
const char *comment_chars = ";#/";
const char *public_word = "GLOBL";

// The previous token of the statement loops, and of the COMMENT check.
std::string previous_text = "\n";
uint32_t previous_kind = TOKEN_OPERATOR;
std::string comment_check_previous;
// The token read just before the current one (GNU directives are a "."
// followed by their word).
std::string token_before;

// Names declared public in the current top-level file and its includes.
StringList public_names = nullptr;
// Names a GNU ".type" line declares as data: their labels are no procedures.
std::unordered_set<std::string> data_names;

bool is(const std::string &text, const char *word)
{
    return strcasecmp(text.c_str(), word) == 0;
}

bool is_line_end(const std::string &text)
{
    return text == "\n";
}

std::string without_underscore(const std::string &name)
{
    return !name.empty() && name[0] == '_' ? name.substr(1) : name;
}

void set_token(const std::string &text, uint32_t kind)
{
    token_length = 0;
    for (char c : text)
        scan_append_token_char((unsigned char)c);
    token_text[token_length] = 0;
    token_kind = kind;
}

bool follows_includes()
{
    return (option_word_a & (FOPT_INCLUDE_FOLLOW | FOPT_PREPROCESS)) != 0;
}

bool is_include_word(const std::string &t)
{
    return is(t, "include") || (!masm_style && is(t, "sinclude"));
}

bool is_begin_word(const std::string &t)
{
    return is(t, "PROC") || is(t, "CPROC") || strlist_contains_nocase(t.c_str(), asm_begin_words);
}

// The current token is the public directive: "PUBLIC" in MASM style;
// ".globl" or ".global" in GNU style, where the bare word is just a symbol.
bool is_public_directive(const std::string &t)
{
    if (masm_style)
        return is(t, public_word);
    return (is(t, "GLOBL") || is(t, "GLOBAL")) && token_before == ".";
}

bool is_end_word(const std::string &t)
{
    return is(t, "ENDP") || is(t, "CEND") || strlist_contains_nocase(t.c_str(), asm_end_words) ||
           is_public_directive(t);
}

bool is_call_word(const std::string &t)
{
    if (is(t, "CALL"))
        return true;
    if (masm_style)
        return is(t, "INVOKE");
    // AT&T syntax adds the operand size to the mnemonic.
    return is(t, "CALLQ") || is(t, "CALLL") || is(t, "CALLW") || is(t, "CALLJ") || is(t, "CALLJX") ||
           is(t, "CALLS") || is(t, "CALLX") || strlist_contains_nocase(t.c_str(), asm_call_words);
}

// GNU directives whose operands are string literals.
bool is_string_directive(const std::string &t)
{
    return !masm_style && token_before == "." && (is(t, "string") || is(t, "ascii") || is(t, "asciz"));
}

bool is_type_directive(const std::string &t)
{
    return !masm_style && token_before == "." && is(t, "type");
}

// A public label that starts a procedure: not one of data.
bool is_procedure_label(const std::string &label)
{
    return strlist_contains(public_names, label.c_str()) && !data_names.count(label);
}

}  // namespace

// The raw tokenizer: comments of the dialect are read over (a line comment
// leaves its line feed as the token); one character of an operator, or an
// identifier (digits count as identifier characters).
int ftree_read_asm_token()
{
    poll_gui_events();
    int c = scan_next_nonblank();
    while (c != SCAN_EOF && c != 0 && std::strchr(comment_chars, c)) {
        if (c == '/') {
            int d = scan_get_char();
            scan_unget_char(d);
            if (d != '/' && d != '*')
                break;  // a lone slash is an operator
            scan_skip_comment(&c);
            if (c == ' ' || c == '\t' || c == '\v' || c == '\f')
                c = scan_next_nonblank();
            continue;
        }
        uint32_t bytes = 1;
        for (;;) {
            c = scan_get_char();
            if (c == SCAN_EOF)
                break;
            bytes++;
            if (c == '\n')
                break;
        }
        if (src_current && !src_current->no_count)
            src_current->comment_bytes += bytes;
    }
    if (c == SCAN_EOF) {
        set_token("\xFF", TOKEN_OPERATOR);
        return -1;
    }
    token_length = 0;
    if (!scan_is_ident_char(c)) {
        scan_append_token_char(c);
        token_text[token_length] = 0;
        token_kind = TOKEN_OPERATOR;
        return 1;
    }
    while (c != SCAN_EOF && scan_is_ident_char(c)) {
        scan_append_token_char(c);
        c = scan_get_char();
    }
    if (c != SCAN_EOF)
        scan_unget_char(c);
    token_text[token_length] = 0;
    token_kind = TOKEN_IDENTIFIER;
    if (masm_style && asm_name_case != 1)
        for (size_t i = 0; i < token_length; i++)
            token_text[i] = (char)(asm_name_case == 2 ? std::toupper((unsigned char)token_text[i])
                                                      : std::tolower((unsigned char)token_text[i]));
    return 1;
}

// Reads over a MASM COMMENT block: the delimiter ends it as the first token
// of a line, as do "end comment" and "enc comment"; then the rest of that
// line is read over. 1 when a block was read over, 0 when the word was none
// (the token read stays current), -1 at the end of the input.
int ftree_skip_masm_comment()
{
    if (ftree_read_asm_token() < 0)
        return -1;
    if (token_kind != TOKEN_OPERATOR)
        return 0;
    const char delimiter = token_text[0];
    bool line_start = false;
    for (;;) {
        if (ftree_read_asm_token() < 0)
            return -1;
        std::string t = token_text;
        if (is_line_end(t)) {
            line_start = true;
            continue;
        }
        if (line_start) {
            if (t[0] == delimiter)
                break;
            if (is(t, "end") || is(t, "enc")) {
                if (ftree_read_asm_token() < 0)
                    return -1;
                if (is(token_text, "comment"))
                    break;
                line_start = is_line_end(token_text);
                continue;
            }
        }
        line_start = false;
    }
    // The rest of the closing line.
    while (!is_line_end(token_text))
        if (ftree_read_asm_token() < 0)
            return -1;
    return 1;
}

int ftree_next_asm_token()
{
    for (;;) {
        if (ftree_read_asm_token() < 0)
            return -1;
        if (masm_style && is(token_text, "comment") &&
            (comment_check_previous.empty() || is_line_end(comment_check_previous))) {
            int r = ftree_skip_masm_comment();
            if (r < 0)
                return -1;
            if (r == 1) {
                comment_check_previous = "\n";
                continue;
            }
        }
        token_before = comment_check_previous;
        comment_check_previous = token_text;
        return 1;
    }
}

FunctionEntry *ftree_add_asm_procedure(const char *name)
{
    FunctionEntry *entry = ftree_find_function(name, nullptr, function_table[hash_name(name)], FUNC_DEFINED);
    if (entry && entry->record && (entry->record->status & FUNC_DEFINED)) {
        ftree_add_definition_place(entry, "");
        return nullptr;
    }
    uint32_t flags = FUNC_DEFINED | FUNC_ASSEMBLER | (masm_style ? FUNC_MASM_PROCEDURE : 0);
    return ftree_add_function(name, FTREE_ASM_TYPE, flags);
}

int ftree_asm_include()
{
    std::string name;
    for (;;) {
        if (ftree_next_asm_token() < 0)
            return -1;
        std::string t = token_text;
        if (is_line_end(t))
            break;
        if (t == "'" || (!masm_style && (t == "(" || t == ")")))
            continue;
        name += t;
    }
    if (name.empty())
        return 1;
    uint32_t refusals = src_include_refusals;
    uint32_t stack_searches = src_stack_searches;
    uint32_t top_searches = src_top_searches;
    const std::string written = name;
    bool found = src_find_include_file(name, true);
    readings_note_refusals(refusals);
    readings_note_search(stack_searches, top_searches, true, written);
    if (!found)
        return 1;
    ftree_include_level++;
    msg_progress("include file ");
    FileRecord *file = file_find_or_add(name.c_str());
    src_enter_include_node(file);
    const bool outer_mark = ftree_asm_include_mark;
    ftree_asm_include_mark = true;
    engine_scan_file(name.c_str());
    ftree_asm_include_mark = outer_mark;
    src_leave_include_node();
    ftree_include_level--;
    return 1;
}

namespace {

// Reads over the rest of a directive line. A string literal on it is read
// over whole, so that no text inside it is taken for a comment or a token.
// The line feed is the current token afterwards; -1 at the end of the input.
int skip_directive_line()
{
    for (;;) {
        int c = scan_next_nonblank();
        if (c == '"') {
            for (c = scan_get_char(); c != SCAN_EOF && c != '"' && c != '\n'; c = scan_get_char())
                if (c == '\\') {
                    c = scan_get_char();
                    if (c == SCAN_EOF || c == '\n')
                        break;
                }
            if (c != '\n' && c != SCAN_EOF)
                continue;
        }
        if (c != SCAN_EOF)
            scan_unget_char(c);
        if (ftree_next_asm_token() < 0)
            return -1;
        if (is_line_end(token_text))
            return 1;
    }
}

// The rest of a ".type name, kind" line: a name of the kind "@object" (or
// "%object", "@tls_object", "@gnu_unique_object", "@common") is data.
int read_type_line()
{
    std::string name, kind;
    bool in_name = true;
    for (;;) {
        if (ftree_next_asm_token() < 0)
            return -1;
        std::string t = token_text;
        if (is_line_end(t))
            break;
        if (t == ",")
            in_name = false;
        else if (in_name)
            name += t;
        else if (token_kind == TOKEN_IDENTIFIER)
            kind = t;
    }
    const size_t n = kind.size();
    if (!name.empty() && ((n >= 6 && strcasecmp(kind.c_str() + n - 6, "object") == 0) || is(kind, "common")))
        data_names.insert(name);
    return 1;
}

// The callee of a call instruction whose operand runs to the end of the
// line. The line feed is consumed; false at the end of the input.
bool read_call_operand(std::string &operand)
{
    bool last_identifier = false;
    for (;;) {
        if (ftree_next_asm_token() < 0)
            return false;
        if (is_line_end(token_text))
            return true;
        bool identifier = token_kind == TOKEN_IDENTIFIER;
        if (identifier && last_identifier)
            operand += ' ';
        operand += token_text;
        last_identifier = identifier;
    }
}

std::string callee_of(const std::string &operand, const std::string &word)
{
    std::string callee = operand;
    size_t blank = operand.rfind(' ');
    if (operand.find_first_of("()[]+-") == std::string::npos && blank != std::string::npos)
        callee = operand.substr(blank + 1);
    if (!masm_style) {
        // A symbol modifier ("name@PLT") is no part of the name.
        size_t at = callee.rfind('@');
        if (at != std::string::npos && at > 0 && at + 1 < callee.size() &&
            callee.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_", at + 1) ==
                std::string::npos)
            callee.resize(at);
    }
    callee = without_underscore(callee);
    if (is(word, "CALLS"))
        callee = "I80960_system_procedure_call_" + callee;
    return callee;
}

}  // namespace

int ftree_parse_asm_procedure(FunctionEntry *procedure)
{
    if (src_current_file)
        src_current_file->item_count++;
    for (;;) {
        if (ftree_next_asm_token() < 0)
            return -1;
        std::string current = token_text;
        uint32_t kind = token_kind;
        if (is_call_word(current)) {
            if (masm_style && is(current, "INVOKE")) {
                if (ftree_next_asm_token() < 0)
                    return -1;
                current = token_text;
                kind = token_kind;
                if (!is_line_end(current))
                    ftree_add_call(current.c_str(), procedure, nullptr);
            } else {
                std::string operand;
                bool more = read_call_operand(operand);
                if (!operand.empty()) {
                    // The line feed is read: the call stands on the line before.
                    uint32_t lowered = more && src_current && src_current->line > 0 ? 1 : 0;
                    if (src_current)
                        src_current->line -= lowered;
                    ftree_add_call(callee_of(operand, current).c_str(), procedure, nullptr);
                    if (src_current)
                        src_current->line += lowered;
                }
                if (!more)
                    return -1;
                current = "\n";
                kind = TOKEN_OPERATOR;
            }
        } else if (is_end_word(current)) {
            return 0;
        } else if (is_string_directive(current) || is_type_directive(current)) {
            if ((is_string_directive(current) ? skip_directive_line() : read_type_line()) < 0)
                return -1;
            current = "\n";
            kind = TOKEN_OPERATOR;
        } else if (current == ":" && previous_kind == TOKEN_IDENTIFIER) {
            int c = scan_next_nonblank();
            scan_unget_char(c);
            if (c != '[' && without_underscore(previous_text) != procedure->name && is_procedure_label(previous_text))
                return 1;
        } else if (is_include_word(current) && follows_includes()) {
            if (ftree_asm_include() < 0)
                return -1;
            current = "\n";
            kind = TOKEN_OPERATOR;
        }
        previous_text = current;
        previous_kind = kind;
    }
}

namespace {

// A procedure and the public labels that follow it within its body; the
// label that stopped a body is the previous token. The token that ended the
// last body is current afterwards. -1 at the end of the input.
int read_procedures(std::string name)
{
    for (;;) {
        FunctionEntry *entry = ftree_add_asm_procedure(without_underscore(name).c_str());
        if (!entry)
            return 1;
        int r = ftree_parse_asm_procedure(entry);
        if (r != 1)
            return r;
        name = previous_text;
    }
}

// The rest of the line after a public directive: its identifiers become
// public names.
int read_public_names()
{
    for (;;) {
        if (ftree_next_asm_token() < 0)
            return -1;
        if (is_line_end(token_text))
            return 1;
        if (token_kind == TOKEN_IDENTIFIER)
            strlist_append_unique(token_text, &public_names);
    }
}

}  // namespace

void ftree_parse_asm_file(const char *extension)
{
    if (ftree_include_level == 0) {
        masm_style = extension && strcasecmp(extension, ".asm") == 0;
        comment_chars = masm_style ? ";" : ";#/";
        public_word = masm_style ? "PUBLIC" : "GLOBL";
        previous_text = "\n";
        previous_kind = TOKEN_OPERATOR;
        strlist_free(&public_names);
        data_names.clear();
    }
    comment_check_previous.clear();
    token_before.clear();
    for (;;) {
        if (ftree_next_asm_token() < 0)
            break;
        std::string current = token_text;
        uint32_t kind = token_kind;
        int r = 1;
        if (is_line_end(current)) {
            // nothing
        } else if (is_begin_word(current) && (previous_kind == TOKEN_IDENTIFIER || is_line_end(previous_text))) {
            std::string name;
            if (previous_kind == TOKEN_IDENTIFIER) {
                name = previous_text;
            } else {
                if (ftree_next_asm_token() < 0)
                    break;
                if (token_kind == TOKEN_IDENTIFIER)
                    name = token_text;
            }
            if (!name.empty())
                r = read_procedures(name);
            current = token_text;
            kind = token_kind;
        } else if (masm_style && is(current, "PROTO") && previous_kind == TOKEN_IDENTIFIER) {
            ftree_add_function(previous_text.c_str(), "", FUNC_PROTOTYPE);
        } else if (current == ":" && previous_kind == TOKEN_IDENTIFIER && is_procedure_label(previous_text)) {
            int c = scan_next_nonblank();
            scan_unget_char(c);
            if (c != '[') {
                r = read_procedures(previous_text);
                current = token_text;
                kind = token_kind;
            }
        } else if (!masm_style && current == ".") {
            if (ftree_next_asm_token() < 0)
                break;
            current = token_text;
            kind = token_kind;
            if (is_type_directive(current)) {
                r = read_type_line();
                current = "\n";
                kind = TOKEN_OPERATOR;
            } else if (!is_public_directive(current)) {
                r = skip_directive_line();
                current = "\n";
                kind = TOKEN_OPERATOR;
            }
        } else if (is_include_word(current) && follows_includes()) {
            r = ftree_asm_include();
            current = "\n";
            kind = TOKEN_OPERATOR;
        }
        if (r < 0)
            break;
        if (is_public_directive(current)) {
            if (read_public_names() < 0)
                break;
            current = "\n";
            kind = TOKEN_OPERATOR;
        }
        previous_text = current;
        previous_kind = kind;
    }
    if (ftree_include_level == 0) {
        strlist_free(&public_names);
        data_names.clear();
        masm_style = false;
        comment_chars = ";#/";
        public_word = "GLOBL";
    }
}

void ftree_link_masm_procedures()
{
    auto folded = [](const char *name) {
        std::string out = name;
        for (char &c : out)
            c = (char)std::tolower((unsigned char)c);
        return out;
    };
    const uint32_t procedure = FUNC_ASSEMBLER | FUNC_MASM_PROCEDURE | FUNC_DEFINED;
    // Only the names of procedures are gathered: a large C run has millions
    // of entries and no procedure at all.
    std::unordered_map<std::string, std::vector<FunctionEntry *>> by_name;
    for (unsigned b = 0; b < FUNCTION_BUCKETS; b++)
        for (FunctionEntry *e = function_table[b]; e; e = e->next)
            if (e->record && (e->record->status & procedure) == procedure)
                by_name.try_emplace(folded(e->name));
    if (by_name.empty())
        return;
    for (unsigned b = 0; b < FUNCTION_BUCKETS; b++)
        for (FunctionEntry *e = function_table[b]; e; e = e->next)
            if (e->record)
                if (auto it = by_name.find(folded(e->name)); it != by_name.end())
                    it->second.push_back(e);
    for (unsigned b = 0; b < FUNCTION_BUCKETS; b++) {
        poll_gui_events();
        for (FunctionEntry *e = function_table[b]; e; e = e->next) {
            if (!e->record || (e->record->status & procedure) != procedure)
                continue;
            auto it = by_name.find(folded(e->name));
            if (it == by_name.end())
                continue;
            for (FunctionEntry *other : it->second) {
                FunctionRecord *r = other->record;
                if (!r || r == e->record || (r->status & FUNC_DEFINED))
                    continue;
                if (e->record->return_type && std::strcmp(e->record->return_type, FTREE_ASM_TYPE) == 0)
                    e->record->return_type = nametab_intern_text(r->return_type ? r->return_type : "");
                ftree_share_record(other, e);
            }
        }
    }
}
