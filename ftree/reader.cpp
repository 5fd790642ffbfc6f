// Directive-aware token reader of the function-tree parsers: the statement
// filter over the scanner (drops what the parsers never need, counts control
// statements, keeps the brace depth) and the directive reader above it
// (#define analysis, followed #includes, line markers, analyser pragmas).
#include <cstring>
#include <optional>
#include <string>
#include <strings.h>
#include <vector>

#include "core/files.h"
#include "core/messages.h"
#include "core/nametab.h"
#include "core/pointer_table.h"
#include "core/poll.h"
#include "core/ppstream.h"
#include "core/readings.h"
#include "core/scanner.h"
#include "core/source.h"
#include "core/utils.h"
#include "ftree/engine.h"
#include "ftree/model.h"
#include "ftree/parser.h"
#include "ftree/settings.h"

char *ftree_macro_text;
uint32_t ftree_control_count;
uint32_t ftree_include_level;
bool ftree_read_to_end;

std::vector<ConditionalFrame> *ftree_conditionals;

namespace {

inline bool token_is(const char *text)
{
    return std::strcmp(token_text, text) == 0;
}

inline bool at_newline()
{
    return token_length == 1 && token_text[0] == '\n';
}

// "inline", "_inline", "__inline" or "__inline__" (the name's length is n).
[[gnu::always_inline]] inline bool is_inline_word(const char *w, size_t n)
{
    if (w[0] == 'i')
        return n == 6 && std::memcmp(w, "inline", 6) == 0;
    if (w[0] != '_')
        return false;
    switch (n) {
    case 7:
        return std::memcmp(w, "_inline", 7) == 0;
    case 8:
        return std::memcmp(w, "__inline", 8) == 0;
    case 10:
        return std::memcmp(w, "__inline__", 10) == 0;
    default:
        return false;
    }
}

enum ControlWord { CONTROL_NONE, CONTROL_IF, CONTROL_ELSE, CONTROL_OTHER };

// The words of control statements: "if", "else", and "for", "while",
// "case", "default", "goto", "return" (the name's length is n).
[[gnu::always_inline]] inline ControlWord control_word(const char *w, size_t n)
{
    switch (n) {
    case 2:
        return std::memcmp(w, "if", 2) == 0 ? CONTROL_IF : CONTROL_NONE;
    case 3:
        return std::memcmp(w, "for", 3) == 0 ? CONTROL_OTHER : CONTROL_NONE;
    case 4:
        if (std::memcmp(w, "else", 4) == 0)
            return CONTROL_ELSE;
        return std::memcmp(w, "case", 4) == 0 || std::memcmp(w, "goto", 4) == 0 ? CONTROL_OTHER : CONTROL_NONE;
    case 5:
        return std::memcmp(w, "while", 5) == 0 ? CONTROL_OTHER : CONTROL_NONE;
    case 6:
        return std::memcmp(w, "return", 6) == 0 ? CONTROL_OTHER : CONTROL_NONE;
    case 7:
        return std::memcmp(w, "default", 7) == 0 ? CONTROL_OTHER : CONTROL_NONE;
    default:
        return CONTROL_NONE;
    }
}

bool cplusplus()
{
    return (option_word_a & FOPT_CPLUSPLUS) != 0;
}

}  // namespace

const uint8_t *ftree_skip_word_actions()
{
    // What filtered_token does with each keyword, for the option words the
    // table was made under.
    static uint8_t actions[KEYWORD_COUNT + 1];
    static uint32_t made_for;
    static bool made;
    if (made && made_for == option_word_a)
        return actions;
    for (size_t k = 0; k < KEYWORD_COUNT; k++) {
        const char *w = keyword_table[k].word;
        size_t n = std::strlen(w);
        uint8_t action;
        ControlWord control = control_word(w, n);
        if (is_inline_word(w, n))
            action = SKIP_WORD_INLINE;
        else if (!std::strcmp(w, "__attribute__") || !std::strcmp(w, "__attribute") || !std::strcmp(w, "__declspec") ||
                 (cplusplus() && !std::strcmp(w, "namespace")))
            action = SKIP_WORD_STOP;
        else if (scan_keyword_flags(w, true) != 0)
            action = SKIP_WORD_PASS;
        else if (cplusplus() && (!std::strcmp(w, "delete") || !std::strcmp(w, "new") || !std::strcmp(w, "operator") ||
                                 !std::strcmp(w, "template") || !std::strcmp(w, "throw")))
            action = SKIP_WORD_PASS;
        else if (strcasecmp(w, "extern") == 0 || control == CONTROL_ELSE)
            // An "else" changes how the next "if" counts: read one by one.
            action = SKIP_WORD_STOP;
        else if (control != CONTROL_NONE)
            action = SKIP_WORD_CONTROL;
        else
            action = SKIP_WORD_DROP;
        actions[k + 1] = action;
    }
    made = true;
    made_for = option_word_a;
    return actions;
}

namespace {

// Reads a parenthesised group over with the raw scanner; the "(" is the
// current token. 1, or -1 at the end of the input.
int skip_raw_group()
{
    int depth = 1;
    while (depth > 0) {
        if (scan_next_token() < 0)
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

// Next raw token that is not a line end outside a directive.
int next_raw_nonnewline()
{
    for (;;) {
        if (scan_next_token() < 0)
            return -1;
        if (at_newline() && !src_current->in_directive)
            continue;
        return 1;
    }
}

// "__attribute__ (( ... ))" and "__declspec ( ... )": the word with its
// group. Returns 1 with the token after them not yet read (0 when the word
// had no group and the token behind it is current), -1 at the end.
int drop_attribute()
{
    if (next_raw_nonnewline() < 0)
        return -1;
    if (token_kind == TOKEN_OPERATOR && token_is("(")) {
        if (skip_raw_group() < 0)
            return -1;
        return 1;
    }
    return 0;
}

// "namespace [name] {" in C++ mode: read like an extern "C" block. The
// namespace word is current. Returns 1 when the block was opened (or the
// declaration read over), 0 with another token current, -1 at the end.
int open_namespace()
{
    for (;;) {
        if (next_raw_nonnewline() < 0)
            return -1;
        if (token_kind == TOKEN_BRACE && token_is("{")) {
            src_current->extern_blocks++;
            return 1;
        }
        if (token_kind == TOKEN_IDENTIFIER || token_kind == TOKEN_KEYWORD ||
            (token_kind == TOKEN_OPERATOR && (token_is("::") || token_is("="))))
            continue;
        return 0;
    }
}

// The filter of ftree_next_plain_token for all but the common tokens: have
// is true when a token is current and goes through the filter first.
[[gnu::noinline]] int filtered_token(bool have)
{
    bool after_else = false;
    for (;;) {
        if (!have && scan_next_token() < 0)
            return -1;
        have = false;
        SourceContext *ctx = src_current;
        uint32_t kind = token_kind;
        if (kind == TOKEN_OPERATOR && at_newline()) {
            if (!ctx->in_directive)
                continue;
            ctx->in_directive = 0;
            return 1;
        }
        if ((kind == TOKEN_KEYWORD || kind == TOKEN_IDENTIFIER) && is_inline_word(token_text, token_length))
            continue;
        if (ctx->in_directive)
            return 1;
        bool pass = (kind & (TOKEN_IDENTIFIER | TOKEN_OPERATOR | TOKEN_NUMBER | TOKEN_BRACE)) != 0;
        if (kind == TOKEN_KEYWORD) {
            if (token_text[0] == '_' &&
                (token_is("__attribute__") || token_is("__attribute") || token_is("__declspec"))) {
                int r = drop_attribute();
                if (r < 0)
                    return -1;
                have = r == 0;
                continue;
            }
            if (cplusplus() && token_is("namespace")) {
                int r = open_namespace();
                if (r < 0)
                    return -1;
                have = r == 0;
                continue;
            }
            if (scan_token_keyword_flags(true) != 0)
                pass = true;
            else if (cplusplus() && (token_is("delete") || token_is("new") || token_is("operator") ||
                                     token_is("template") || token_is("throw")))
                pass = true;
        }
        if (pass) {
            if (kind == TOKEN_BRACE) {
                if (token_text[0] == '{') {
                    ctx->brace_depth++;
                } else if (--ctx->brace_depth < 0) {
                    if (ctx->extern_blocks > 0) {
                        ctx->brace_depth = 0;
                        ctx->extern_blocks--;
                        continue;
                    }
                    if (warning_mask & 1)
                        msg_error("unbalanced braces, processing stopped");
                    return -1;
                }
            }
            return 1;
        }
        // Tokens the parsers never see.
        if (kind == TOKEN_KEYWORD && strcasecmp(token_text, "extern") == 0) {
            after_else = false;
            for (;;) {
                if (scan_next_token() < 0)
                    return -1;
                if (at_newline() || ((token_kind & (TOKEN_KEYWORD | TOKEN_IDENTIFIER)) && is_inline_word(token_text, token_length)))
                    continue;
                break;
            }
            if (token_kind == TOKEN_STRING) {
                for (;;) {
                    if (scan_next_token() < 0)
                        return -1;
                    if (token_kind == TOKEN_IDENTIFIER || token_kind == TOKEN_KEYWORD) {
                        if (is_inline_word(token_text, token_length))
                            continue;
                        have = true;
                        break;
                    }
                    if (token_kind == TOKEN_BRACE && token_is("{")) {
                        src_current->extern_blocks++;
                        break;
                    }
                }
                continue;
            }
            have = true;
            continue;
        }
        if (kind == TOKEN_KEYWORD) {
            ControlWord word = control_word(token_text, token_length);
            if (word == CONTROL_IF) {
                if (!after_else)
                    ftree_control_count++;
            } else if (word != CONTROL_NONE) {
                ftree_control_count++;
            }
            if (word == CONTROL_ELSE) {
                after_else = true;
                continue;
            }
        }
        after_else = false;
    }
}

// One token through the filter: the common ones pass here, without a call,
// the rest go through filtered_token.
[[gnu::always_inline]] inline int next_plain_token()
{
    if (scan_next_token() < 0)
        return -1;
    // Names (but the inline words), numbers and operators other than a
    // newline pass as they are, in a directive too.
    uint32_t kind = token_kind;
    if ((kind == TOKEN_IDENTIFIER && !is_inline_word(token_text, token_length)) || kind == TOKEN_NUMBER ||
        (kind == TOKEN_OPERATOR && !at_newline()))
        return 1;
    return filtered_token(true);
}

}  // namespace

int ftree_next_plain_token()
{
    return next_plain_token();
}

namespace {

// Reads the rest of the directive line over.
int finish_directive()
{
    if (at_newline()) {
        src_current->in_directive = 0;
        return 1;
    }
    while (src_current->in_directive)
        if (ftree_next_plain_token() < 0)
            return -1;
    return 1;
}

// Hands the code-line count of the context to the file of the current
// include node, once per file.
void transfer_loc()
{
    SourceContext *ctx = src_current;
    if (!current_include_node || !current_include_node->file())
        return;
    FileRecord *file = current_include_node->file();
    if (file->flags & FILE_LOC_HANDED)
        return;
    file->flags |= FILE_LOC_HANDED;
    file->loc += ctx->loc;
    ctx->loc = 0;
}

void lower_line(SourceContext *ctx, uint32_t by)
{
    ctx->line = ctx->line >= by ? ctx->line - by : (by == 2 && ctx->line == 1 ? 0 : ctx->line);
}

FileRecord *pragma_file(int *result)
{
    *result = scan_next_token();
    if (*result < 0 || token_kind != TOKEN_STRING)
        return nullptr;
    std::string path(token_text, token_length);
    src_resolve_marker_path(path);
    return file_find_or_add(path.c_str());
}

int handle_pragma()
{
    SourceContext *ctx = src_current;
    if (ftree_next_plain_token() < 0)
        return -1;
    if (at_newline())
        return 1;
    std::string word(token_text, token_length);
    PpStreamPragma kind = ppstream_pragma_kind(word.c_str());
    if (kind == PPSTREAM_NONE)
        return finish_directive();
    if (ctx->pp_lines > 0)
        ctx->pp_lines--;
    int result = 1;
    switch (kind) {
    case PPSTREAM_PRAGMA_INCLUDEFILE: {
        transfer_loc();
        FileRecord *file = pragma_file(&result);
        if (file) {
            src_count_include(file);
            src_enter_include_node(file);
            lower_line(ctx, 1);
        }
        break;
    }
    case PPSTREAM_PRAGMA_INCLUDEFILEONCE: {
        FileRecord *file = pragma_file(&result);
        if (file) {
            src_count_include(file);
            src_enter_include_node(file);
            src_leave_include_node();
            lower_line(ctx, 1);
        }
        break;
    }
    case PPSTREAM_PRAGMA_INCLUDEFILEEND: {
        uint32_t n[4];
        for (uint32_t &v : n)
            if (ppstream_read_number(&v) < 0)
                return -1;
        FileRecord *file = current_include_node ? current_include_node->file() : nullptr;
        if (file) {
            if (file->comment_bytes == 0)
                file->comment_bytes = n[0];
            if (file->loc == 0)
                file->loc = n[1];
        }
        transfer_loc();
        if (file) {
            file->pp_lines = n[2];
            file->pp_cond = n[3];
        }
        src_leave_include_node();
        lower_line(ctx, 2);
        break;
    }
    case PPSTREAM_PRAGMA_FILEEND: {
        uint32_t a, b;
        transfer_loc();
        if (ppstream_read_number(&a) < 0 || ppstream_read_number(&b) < 0)
            return -1;
        if (ctx->file) {
            ctx->file->pp_lines = a;
            ctx->file->pp_cond = b;
        }
        break;
    }
    default:
        break;
    }
    if (result < 0)
        return -1;
    return finish_directive();
}

// Headers read once. Within one unit, a guarded header entered before is
// passed over wherever it is included again (its inclusion is counted), as a
// compiler sees nothing of it there. Another header read to its end at file
// level (outside any body) is not read again at file level: its later
// inclusions bring the relations and counts of what it included, and the
// state it left, but not its macro calls again.
// Beyond that, a header's reading is a parse of its own, wherever the
// #include stands; given the same model it changes the same things and
// leaves the same reader state behind. A reading that changed nothing (no
// model change, no message, no new name, file or relation) is kept with the
// state it left; while nothing changes after it, a further inclusion of the
// header is replayed instead of read, in this unit or the next ones.
struct LeftState {
    std::string declaration;
    std::string token;
    uint32_t kind;
    uint32_t identifier_offset;
    uint32_t control_statements;   // added to the count of the including body
    uint8_t comment;
    uint8_t strings_span;
};
// Tables of the headers by their files' numbers (dense, from 1): they are
// asked at every inclusion.
template <typename T> T &by_file(std::vector<T> &table, const FileRecord *file)
{
    if (file->id >= table.size())
        table.resize(file->id + 1);
    return table[file->id];
}
template <typename T> T *find_by_file(std::vector<T> &table, const FileRecord *file)
{
    return file->id < table.size() ? &table[file->id] : nullptr;
}

// The state each header's reading left, where it was kept.
std::vector<std::optional<LeftState>> left_states;

uint64_t model_stamp()
{
    return ftree_model_changes + run_additions + ftree_noname_count;
}

void take_left_state(const LeftState &s)
{
    ftree_leave_declaration(s.declaration);
    std::memcpy(token_text, s.token.data(), s.token.size());
    token_text[s.token.size()] = '\0';
    token_length = s.token.size();
    token_kind = s.kind;
    scan_identifier_offset = s.identifier_offset;
    ftree_control_count += s.control_statements;
    in_comment = s.comment;
    strings_span_lines = s.strings_span;
}

bool replay_reading(FileRecord *file, bool file_level)
{
    std::optional<LeftState> *left = find_by_file(left_states, file);
    if (!left || !*left || !readings_replay(file, ftree_include_level, model_stamp(), file_level))
        return false;
    take_left_state(**left);
    return true;
}

// Headers read once across units. A header read again at file level in a
// later unit finds its macro definitions and function definitions already
// met, so it adds no calls; when besides the unit marks it changed nothing,
// and every entry its declarations found is found the same way in any unit,
// the reading is kept for the run. A later unit then takes it over at a
// file-level inclusion: the relations and counts, the unit marks of it and
// of every header it read, and the state it left. The last few readings so
// kept are tried, the last first: units of different kinds (which headers
// came before) each find the one read in a unit of their kind.
// The records whose types the reading being taken over gives by its
// declarations (Retype): while it is checked, their types may be any that
// is not static.
PointerTable<char> retyping;

struct FoundEntry {
    ReadingTrace::Before was;
    const void *named;   // the entries of its name (a NamedHandle's, with bucket)
    uint32_t named_count;
    uint16_t bucket;
    // Whether its file was in the unit; -1: one the header reads, -2: the
    // lookups of its name decide (NameLookup; none where they find the
    // name's one entry either way).
    int8_t in_unit;
    bool updated : 1;   // the reading sets its type, place and status bits
    // The reading only looked it up, and its lookups find it wherever it
    // stands: reading the header again leaves its place and type as they
    // are, whatever they are.
    bool placed_anywhere : 1;
    // Declared or defined by the reading: a declaration or definition met
    // again compares its type with the record's. Otherwise only whether the
    // type is static tells (lookups choose by it); a macro leaves the type.
    bool typed : 1 = false;
    // Updated: its record was defined before the reading.
    bool defined_before : 1 = false;

    // A lookup of its name finds the same entry where all of them are in
    // the unit or not as before.
    bool holds() const
    {
        const FunctionRecord *r = was.entry->record;
        if (r != was.record || (in_unit >= 0 && ftree_file_in_unit(r->file) != (in_unit == 1)))
            return false;
        // A definition met again compares its place with the record's.
        bool same_place = r->file == was.file && r->line == was.line && r->physical_line == was.physical_line;
        // A record defined before the reading (which met its definitions
        // again only at places known besides its own) may have been moved:
        // the reading meets its definitions where they are known.
        if (updated)
            return ftree_is_static_type(r->return_type) == ftree_is_static_type(was.type) &&
                   (same_place || !(r->status & FUNC_DEFINED) || defined_before);
        // Calls made since (a first call of a declared function) change
        // nothing a declaration read again does.
        uint32_t called = FUNC_CALLED | FUNC_CALLED_FROM_ASM;
        bool same_status = (was.status & ~r->status) == 0 && (r->status & ~called) == (was.status & ~called) &&
                           was.entry->status == was.entry_status;
        bool same_type = r->return_type == was.type ||
                         (typed ? retyping.contains(r) && !ftree_is_static_type(r->return_type)
                                : ftree_is_static_type(r->return_type) == ftree_is_static_type(was.type));
        return same_status && same_type && (placed_anywhere || same_place);
    }
};
// Kept by the million for a whole kernel's headers.
static_assert(sizeof(FoundEntry) <= 64);
static_assert(FUNCTION_BUCKETS <= UINT16_MAX);
// What a reading (with the headers it read) leaves in a record it updated:
// a macro defined in a header takes that place at every reading (defined
// twice, in both branches of a conditional, the second place), and the type
// a declaration in it gives.
struct Update {
    FunctionEntry *entry;
    const char *type;
    // The type the reading found: read again from another, its
    // declarations may give another type (or leave that one).
    const char *type_before;
    FileRecord *file;
    uint32_t line;
    uint32_t physical_line;
    uint32_t status_added;
    uint32_t entry_status_added;
    // The reading gave the record its place (a definition or macro of one
    // of its names); else reading it again leaves the place as it finds it.
    bool sets_place;
    // The reading gave the record a definition's offset (the one it left).
    bool sets_offset;
    uint32_t offset;
    // The record's type comes from the reading's declarations of it (see
    // Retype), whatever type it finds.
    bool retyped = false;
};

// A record that holds a macro and no definition takes the type of each
// declaration of one of its names that differs from the type it has: the
// macro of a function under one condition and its prototype under the
// other. Many such names may share one record (each "#define f NULL" makes
// f a name of NULL's record), so its type changes with every header that
// declares one of them. Reading the header again gives it the type that
// its declarations, in order, give from the type it finds; the reading is
// taken over so wherever the record still holds a macro and no definition
// and neither that type nor any of the declarations is static (lookups
// tell entries apart by whether they are static).
struct Retype {
    FunctionEntry *entry;            // one of the record's names
    std::vector<const char *> types; // the declarations, in order
    bool updated;                    // the reading updates the record too
};

// The lookups of a name whose entries are all outside the files the header
// reads and untouched by it: the entries they found, by kind. Whether each
// entry is in the unit matters only as far as these choices change.
struct NameLookup {
    NamedHandle named;
    uint8_t kinds;
    FunctionEntry *picked[3];   // LOOKUP_CALLED, LOOKUP_STATIC, LOOKUP_OTHER

    static constexpr uint8_t each[3] = {LOOKUP_CALLED, LOOKUP_STATIC, LOOKUP_OTHER};
    bool holds() const
    {
        static std::vector<FunctionEntry *> entries;
        ftree_named_entries(named, entries);
        for (int i = 0; i < 3; i++)
            if ((kinds & each[i]) && ftree_lookup_pick(entries, each[i]) != picked[i])
                return false;
        return true;
    }
};

struct RunReading {
    std::vector<FoundEntry> found;
    std::vector<NameLookup> lookups;
    std::vector<FunctionEntry *> marked;
    std::vector<Update> updates;   // of it and the headers it read
    std::vector<Retype> retypes;   // of it and the headers it read
    // Records that hold a macro and no definition, with declarations in the
    // reading that may set a static type: not retyped, and not to be
    // retyped by a reading that takes this one over.
    std::vector<FunctionEntry *> undeclared;
    LeftState left;
    uint64_t checked_at = UINT64_MAX;   // model state at the last check that held
    uint64_t id = 0;                    // the number the readings gave it
    bool taken = false;                 // taken over in a unit, alone or with one that read it
};
// The readings of a header kept for the run, as the readings keep theirs
// (oldest first): at most READINGS_RUN_KEPT.
std::vector<std::vector<RunReading>> run_readings;

// A header whose readings were kept this many times and never taken over
// (alone or with a header that read it) is not kept again: what it finds
// differs from unit to unit, and keeping it costs more than reading it.
constexpr uint32_t RUN_KEEPS_UNTAKEN = 16;
// Per header: its readings kept so far while none was taken over; a header
// with one taken over is not counted (UINT32_MAX).
std::vector<uint32_t> keeps_untaken;

RunReading *find_run_reading(FileRecord *file, uint64_t id)
{
    std::vector<RunReading> *kept = find_by_file(run_readings, file);
    if (!kept)
        return nullptr;
    for (RunReading &r : *kept)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Drops the header's kept reading at that place, in the readings too.
void drop_run_reading(FileRecord *file, std::vector<RunReading> &kept, size_t at)
{
    readings_drop_run_reading(file, kept[at].id);
    kept.erase(kept.begin() + at);
}

// A header being read, with the model state when it started.
struct TracedReading {
    ReadingTrace trace;
    uint64_t changes;
    uint32_t nonames;
};
std::vector<TracedReading> traced;

uint64_t changes_besides_marks()
{
    return ftree_model_changes - ftree_mark_changes;
}

// Changes other than unit marks and updates of records.
uint64_t other_changes()
{
    return ftree_model_changes - ftree_mark_changes - ftree_record_updates;
}

// The updates the reading left, or false when it shared a record or took a
// status bit away.
bool reading_updates(const ReadingTrace &trace, std::vector<Update> &updates)
{
    static PointerTable<char> seen, moved, offset_set;
    seen.clear();
    moved.clear();
    offset_set.clear();
    for (const FunctionRecord *r : trace.moved)
        moved.insert(r);
    for (const FunctionRecord *r : trace.offset_set)
        offset_set.insert(r);
    for (const ReadingTrace::Before &b : trace.before) {
        if (!seen.insert(b.entry))
            continue;
        const FunctionRecord *r = b.entry->record;
        if (r != b.record || (b.status & ~r->status) || (b.entry_status & ~b.entry->status))
            return false;
        updates.push_back(Update{b.entry, r->return_type, b.type, r->file, r->line, r->physical_line, r->status & ~b.status,
                                 b.entry->status & ~b.entry_status, moved.contains(r), offset_set.contains(r),
                                 r->offset});
    }
    return true;
}

// The records of the reading's declarations that hold a macro and no
// definition: retyped when neither their types nor the declarations' are
// static and the reading changed no more of them than their types, else
// never retyped by it or by a reading that takes it over.
void find_retypes(const ReadingTrace &trace, RunReading &run)
{
    struct Declared {
        FunctionEntry *entry;
        std::vector<const char *> types;
        bool retypes;
        uint32_t retype = UINT32_MAX;   // its place in run.retypes
    };
    static std::vector<Declared> records;
    static PointerTable<uint32_t> at;
    records.clear();
    at.clear();
    for (const ReadingTrace::Declared &d : trace.declared) {
        const FunctionRecord *r = d.entry->record;
        if (!ftree_types_from_declarations(r->status))
            continue;
        auto [slot, added] = at.emplace(r, static_cast<uint32_t>(records.size()));
        if (added)
            records.push_back(Declared{d.entry, {}, !ftree_is_static_type(r->return_type)});
        Declared &declared = records[*slot];
        if (!d.type || ftree_is_static_type(d.type))
            declared.retypes = false;
        else if (declared.types.empty() || declared.types.back() != d.type)
            declared.types.push_back(d.type);
    }
    if (records.empty())
        return;
    for (const Update &u : run.updates)
        if (const uint32_t *i = at.find(u.entry->record))
            if (u.status_added || ftree_is_static_type(u.type_before))
                records[*i].retypes = false;
    for (Declared &d : records) {
        if (d.retypes && !d.types.empty()) {
            d.retype = static_cast<uint32_t>(run.retypes.size());
            run.retypes.push_back(Retype{d.entry, std::move(d.types), false});
        } else {
            run.undeclared.push_back(d.entry);
        }
    }
    run.retypes.shrink_to_fit();
    run.undeclared.shrink_to_fit();
    for (Update &u : run.updates)
        if (const uint32_t *i = at.find(u.entry->record))
            if (uint32_t t = records[*i].retype; t != UINT32_MAX)
                u.retyped = run.retypes[t].updated = true;
}

void open_trace()
{
    traced.push_back(TracedReading{{}, other_changes(), ftree_noname_count});
    ftree_reading_trace = &traced.back().trace;
}

TracedReading close_trace(bool in_body)
{
    TracedReading done = std::move(traced.back());
    traced.pop_back();
    ftree_reading_trace = traced.empty() ? nullptr : &traced.back().trace;
    // What the header updated, the reading that included it updated. A
    // header read inside a body is kept with no reading of its own: what it
    // found and marked, the reading around it did.
    if (ftree_reading_trace) {
        ReadingTrace &outer = *ftree_reading_trace;
        if (in_body) {
            outer.found.insert(outer.found.end(), done.trace.found.begin(), done.trace.found.end());
            outer.marked.insert(outer.marked.end(), done.trace.marked.begin(), done.trace.marked.end());
        }
        outer.before.insert(outer.before.end(), done.trace.before.begin(), done.trace.before.end());
        outer.placed.insert(outer.placed.end(), done.trace.placed.begin(), done.trace.placed.end());
        outer.moved.insert(outer.moved.end(), done.trace.moved.begin(), done.trace.moved.end());
        outer.offset_set.insert(outer.offset_set.end(), done.trace.offset_set.begin(), done.trace.offset_set.end());
        outer.declared.insert(outer.declared.end(), done.trace.declared.begin(), done.trace.declared.end());
    }
    return done;
}

// The reading of the header just closed at file level, kept for the run
// when reading it again gives nothing new in any unit; else forgotten.
void keep_for_run(FileRecord *file, const TracedReading &done, const LeftState &left)
{
    uint32_t untaken = by_file(keeps_untaken, file);
    if (untaken >= RUN_KEEPS_UNTAKEN && untaken != UINT32_MAX) {
        readings_keep_for_run(file, false);
        return;
    }
    RunReading run;
    bool keep = other_changes() == done.changes && ftree_noname_count == done.nonames &&
                reading_updates(done.trace, run.updates);
    if (keep)
        find_retypes(done.trace, run);
    std::vector<FileRecord *> files, read_in_bodies;
    keep = keep && readings_entered_files(file, 0, files, nullptr, &read_in_bodies);
    for (size_t i = 0; keep && i < files.size(); i++)
        keep = readings_used_in_unit(files[i]) != 0;
    if (keep) {
        files.push_back(file);
        files.insert(files.end(), read_in_bodies.begin(), read_in_bodies.end());
        // Scratch tables kept from one reading to the next.
        static PointerTable<char> own, names_seen, updated, updated_records, looked_at, placed, defined_before;
        static PointerTable<uint8_t> kinds_found;
        static std::vector<FunctionEntry *> named, found_once;
        own.clear();
        names_seen.clear();
        updated.clear();
        updated_records.clear();
        defined_before.clear();
        looked_at.clear();
        placed.clear();
        kinds_found.clear();
        // The entries found, each once (the trace has one line a lookup).
        found_once.clear();
        for (const ReadingTrace::Found &f : done.trace.found) {
            auto [kinds, added] = kinds_found.emplace(f.entry, 0);
            *kinds |= f.kind;
            if (added)
                found_once.push_back(f.entry);
        }
        for (FileRecord *f : files)
            own.insert(f);
        for (const Update &u : run.updates) {
            updated.insert(u.entry);
            updated_records.insert(u.entry->record);
            if ((u.entry->record->status & ~u.status_added) & FUNC_DEFINED)
                defined_before.insert(u.entry);
        }
        // A definition met again compares its place with the record's, as
        // it stood then: the reading must not move that record itself,
        // through that entry or another that shares the record.
        for (FunctionEntry *e : done.trace.placed) {
            keep = keep && !updated_records.contains(e->record);
            placed.insert(e);
        }
        // Each entry once: those found, then those only marked.
        auto look_at = [&](FunctionEntry *entry) {
            if (!keep)
                return;
            // A lookup of the name finds by whether each entry of the name
            // is static and in the unit: the same entries, each as far in
            // or out of the unit as then, give the same. Where none of them
            // is in a file the header reads or is changed by it, the same
            // choices of its lookups are enough.
            // (An entry is looked at once: a name of one entry needs no
            // note that it was seen.)
            NamedHandle handle = ftree_entry_named_handle(entry);
            if (ftree_named_count(handle) > 1 && !names_seen.insert(handle.named))
                return;
            ftree_named_entries(handle, named);
            // What the tables tell of each entry of the name, asked once.
            struct Facts {
                bool own;
                bool updated;
                const uint8_t *kinds;
            };
            static std::vector<Facts> facts;
            facts.clear();
            bool by_lookups = true;
            uint8_t kinds = 0;
            for (FunctionEntry *e : named) {
                if (!e->record) {
                    keep = false;
                    return;
                }
                Facts f{own.contains(e->record->file), updated.contains(e), kinds_found.find(e)};
                if (f.own || f.updated)
                    by_lookups = false;
                if (f.kinds)
                    kinds |= *f.kinds;
                facts.push_back(f);
            }
            if (kinds & LOOKUP_ANY)
                by_lookups = false;
            kinds &= LOOKUP_KINDS;
            // The one entry of a name is found whether in the unit or not,
            // but by a lookup for a static one, or for no call when it is
            // static: nothing to look up again.
            bool fixed = by_lookups && named.size() == 1 && !(kinds & LOOKUP_STATIC) &&
                         (!(kinds & LOOKUP_OTHER) || !ftree_is_static_type(named[0]->record->return_type));
            // A name's one entry that is not static is found by a lookup for
            // a call or for another declaration wherever it is.
            bool found_anywhere = named.size() == 1 && !(kinds & (LOOKUP_STATIC | LOOKUP_ANY)) &&
                                  !ftree_is_static_type(named[0]->record->return_type);
            for (size_t i = 0; i < named.size(); i++) {
                FunctionEntry *e = named[i];
                const Facts &f = facts[i];
                int8_t in_unit = f.own ? -1 : by_lookups ? -2 : ftree_file_in_unit(e->record->file);
                // An entry the reading defined or made a macro, or whose
                // place a definition met again compared with, keeps its
                // place; one it declared, its type.
                const uint8_t *k = f.kinds;
                bool anywhere = found_anywhere && !(k && (*k & FOUND_PLACING)) && !f.updated &&
                                (placed.empty() || !placed.contains(e));
                run.found.push_back(FoundEntry{ReadingTrace::state_of(e), handle.named, (uint32_t)named.size(),
                                               static_cast<uint16_t>(handle.bucket), in_unit, f.updated, anywhere,
                                               k && (*k & FOUND_TYPED),
                                               !defined_before.empty() && defined_before.contains(e)});
            }
            if (by_lookups && kinds && !fixed) {
                NameLookup lookup{handle, kinds, {}};
                for (int i = 0; i < 3; i++)
                    if (kinds & NameLookup::each[i])
                        lookup.picked[i] = ftree_lookup_pick(named, NameLookup::each[i]);
                run.lookups.push_back(lookup);
            }
        };
        for (FunctionEntry *entry : found_once)
            look_at(entry);
        for (FunctionEntry *entry : done.trace.marked)
            if (!kinds_found.contains(entry) && looked_at.insert(entry))
                look_at(entry);
        // Kept to the end of the run: no spare capacity.
        run.found.shrink_to_fit();
        run.lookups.shrink_to_fit();
        run.marked = done.trace.marked;
        run.left = left;
    }
    run.id = readings_keep_for_run(file, keep);
    if (run.id && untaken != UINT32_MAX)
        by_file(keeps_untaken, file) = untaken + 1;
    if (run.id) {
        std::vector<RunReading> &kept = by_file(run_readings, file);
        kept.push_back(std::move(run));
        // One too many: the oldest never taken over goes (the oldest of all
        // where each was), not the one just kept, which this unit counts on.
        if (kept.size() > READINGS_RUN_KEPT) {
            size_t victim = 0;
            while (victim + 1 < kept.size() && kept[victim].taken)
                victim++;
            if (victim + 1 == kept.size())
                victim = 0;
            drop_run_reading(file, kept, victim);
        }
    }
}

// True when the kept reading of the file still gives what reading it would.
// The answer stands while the model (but for unit marks) and the files in
// the unit stay as they are.
// Nested in a take-over (checked with the files entered before it taken as
// in the unit), the answer holds only there and is not kept.
bool run_reading_holds(RunReading &run, bool nested = false)
{
    uint64_t now = changes_besides_marks() + src_unit_relations;
    if (run.checked_at == now && !nested)
        return true;
    // The entries a reading found lie all over the model: each one's entry,
    // record and the entries of its name are asked for some entries ahead,
    // so that their loads overlap instead of waiting one by one.
    constexpr size_t AHEAD = 8;
    auto ask_ahead = [](const FoundEntry &f) {
        __builtin_prefetch(f.was.entry);
        __builtin_prefetch(f.was.record);
        __builtin_prefetch(&f.was.record->status);
        __builtin_prefetch(f.named);
    };
    const FoundEntry *found = run.found.data();
    size_t count = run.found.size();
    for (size_t i = 0; i < count && i < AHEAD; i++)
        ask_ahead(found[i]);
    for (size_t i = 0; i < count; i++) {
        if (i + AHEAD < count)
            ask_ahead(found[i + AHEAD]);
        const FoundEntry &f = found[i];
        if (!f.holds() || ftree_named_count(NamedHandle{f.bucket, f.named}) != f.named_count)
            return false;
    }
    for (const NameLookup &l : run.lookups)
        if (!l.holds())
            return false;
    if (!nested)
        run.checked_at = now;
    return true;
}

// Takes the kept reading over (with the readings of the headers it read)
// where it holds. A reading that stands for one no longer kept can never be
// taken over: dead is set.
bool take_over(FileRecord *file, RunReading &run, bool &dead)
{
    static std::vector<RunReading *> readings;
    static std::vector<FileRecord *> files;
    static std::vector<uint64_t> ids;
    readings.assign(1, &run);
    files.clear();
    dead = true;
    if (!readings_entered_files(file, run.id, files, &ids) || ids.size() != files.size())
        return false;
    for (size_t i = 0; i < files.size(); i++) {
        RunReading *nested = find_run_reading(files[i], ids[i]);
        if (!nested)
            return false;
        readings.push_back(nested);
    }
    dead = false;
    retyping.clear();
    for (const Retype &t : run.retypes) {
        const FunctionRecord *r = t.entry->record;
        if (!ftree_types_from_declarations(r->status) || ftree_is_static_type(r->return_type))
            return false;
        retyping.insert(r);
    }
    // Where the files open and in the unit tell already that it would not
    // be replayed, its entries are not looked at.
    if (!readings_run_reading_fits(file, ftree_include_level, run.id))
        return false;
    // Each reading is checked as it stands in the take-over: the header and
    // the files entered before it are in the unit by then.
    if (!run_reading_holds(run))
        return false;
    bool hold = true;
    ftree_assume_in_unit(file);
    for (size_t i = 0; hold && i < files.size(); i++) {
        hold = run_reading_holds(*readings[i + 1], true);
        ftree_assume_in_unit(files[i]);
    }
    ftree_assume_none_in_unit();
    if (!hold)
        return false;
    // The types it set come out the same where each record has the type
    // the reading found or the one it left.
    for (const Update &u : run.updates) {
        const char *type = u.entry->record->return_type;
        if (!u.retyped && type != u.type && type != u.type_before)
            return false;
    }
    // Its fit was asked above; only the model was looked at since.
    if (!readings_replay_for_run(file, ftree_include_level, run.id, true))
        return false;
    for (RunReading *r : readings)
        for (FunctionEntry *e : r->marked)
            ftree_mark_in_unit(e->record);
    for (const Update &u : run.updates) {
        FunctionEntry *e = u.entry;
        FunctionRecord *r = e->record;
        bool same_place = !u.sets_place || (r->file == u.file && r->line == u.line && r->physical_line == u.physical_line);
        // The reading that includes this one sets what it sets, where it
        // changes nothing here too: taken over in turn, it finds the record
        // as this one left it only through its own updates.
        if (ftree_reading_trace) {
            if (u.sets_place)
                ftree_reading_trace->moved.push_back(r);
            if (u.sets_offset)
                ftree_reading_trace->offset_set.push_back(r);
            ftree_reading_trace->before.push_back(ReadingTrace::state_of(e));
        }
        // A retyped record's type follows below.
        const char *type = u.retyped ? r->return_type : u.type;
        if (r->return_type == type && same_place && !(u.status_added & ~r->status) &&
            !(u.entry_status_added & ~e->status) && (!u.sets_offset || r->offset == u.offset))
            continue;
        r->return_type = type;
        if (u.sets_place) {
            r->file = u.file;
            r->line = u.line;
            r->physical_line = u.physical_line;
        }
        if (u.sets_offset)
            r->offset = u.offset;
        r->status |= u.status_added;
        e->status |= u.entry_status_added;
        ftree_model_changes++;
        ftree_record_updates++;
    }
    for (const Retype &t : run.retypes) {
        FunctionRecord *r = t.entry->record;
        // The declarations are the including reading's too.
        if (ftree_reading_trace)
            for (const char *type : t.types)
                ftree_reading_trace->declared.push_back({t.entry, type});
        const char *type = ftree_declared_type(r->return_type, t.types);
        if (type == r->return_type)
            continue;
        // An update of the record told the including reading what it was.
        if (ftree_reading_trace && !t.updated)
            ftree_reading_trace->before.push_back(ReadingTrace::state_of(t.entry));
        r->return_type = nametab_intern_text(type);
        ftree_model_changes++;
        ftree_record_updates++;
    }
    // A type the reading sets otherwise is not one a declaration gives
    // from the type it finds: the including reading retypes none of those.
    if (ftree_reading_trace) {
        for (FunctionEntry *e : run.undeclared)
            ftree_reading_trace->declared.push_back({e, nullptr});
        for (const Update &u : run.updates)
            if (!u.retyped && u.type != u.type_before)
                ftree_reading_trace->declared.push_back({u.entry, nullptr});
    }
    take_left_state(run.left);
    for (RunReading *r : readings)
        r->taken = true;
    by_file(keeps_untaken, file) = UINT32_MAX;
    for (FileRecord *f : files)
        by_file(keeps_untaken, f) = UINT32_MAX;
    return true;
}

bool take_over_reading(FileRecord *file)
{
    std::vector<RunReading> *run = find_by_file(run_readings, file);
    if (!run)
        return false;
    // Already taken over in this unit: replayed as a header read in it.
    if (uint64_t id = readings_taken_over_in_unit(file)) {
        RunReading *taken = find_run_reading(file, id);
        if (!taken || !readings_replay_for_run(file, ftree_include_level, id))
            return false;
        take_left_state(taken->left);
        return true;
    }
    // The last kept first; a dead one goes, making room for the next kept.
    std::vector<RunReading> &kept = *run;
    for (size_t i = kept.size(); i-- > 0;) {
        bool dead = false;
        if (take_over(file, kept[i], dead))
            return true;
        if (dead)
            drop_run_reading(file, kept, i);
    }
    return false;
}

bool is_assembler_path(const std::string &name)
{
    size_t dot = name.rfind('.');
    return dot != std::string::npos &&
           (strcasecmp(name.c_str() + dot, ".asm") == 0 || strcasecmp(name.c_str() + dot, ".s") == 0);
}

int handle_include()
{
    if (!(option_word_a & FOPT_INCLUDE_FOLLOW))
        return finish_directive();
    std::string name;
    int quoted = 0;
    if (scan_read_include_name(name, quoted) < 0)
        return -1;
    if (name.empty())
        return finish_directive();
    std::string written = name;
    FileRecord *file = readings_find_include(name, quoted != 0);
    if (!file)
        return finish_directive();
    bool reusable = !ftree_asm_include_mark && !is_assembler_path(name);
    bool file_level = src_current->brace_depth == 0;
    if (reusable && readings_pass_guarded(file))
        return finish_directive();
    if (reusable && (replay_reading(file, file_level) || (file_level && take_over_reading(file))))
        return finish_directive();
    ftree_include_level++;
    if (option_word_c & FOPT_INCTRACE)
        msg_printf("%s(%u): including file '%s' [enter include level %u]\n", src_current_path.c_str(),
                   src_current->line, written.c_str(), ftree_include_level);
    msg_progress("include file ");
    IncludeNode *node = src_enter_include_node(file);
    uint64_t stamp = model_stamp();
    uint32_t controls = ftree_control_count;
    readings_open(file, reusable, node);
    open_trace();
    ftree_read_to_end = false;
    engine_scan_file(name.c_str());
    src_leave_include_node();
    ftree_include_level--;
    TracedReading done = close_trace(!file_level);
    bool unchanged = model_stamp() == stamp;
    bool kept = readings_close(file, ftree_read_to_end && (unchanged || file_level),
                               unchanged ? stamp : READINGS_UNIT_ONLY, file_level);
    LeftState left{ftree_declaration_left(), std::string(token_text, token_length), token_kind,
                   scan_identifier_offset,   ftree_control_count - controls,
                   in_comment,               strings_span_lines};
    if (kept)
        by_file(left_states, file) = left;
    if (file_level && reusable)
        keep_for_run(file, done, left);
    return finish_directive();
}

// "#undef NAME": a header guarded by NAME is read again at its next
// inclusion in the unit.
int handle_undef()
{
    if (ftree_next_plain_token() < 0)
        return -1;
    if (token_kind & (TOKEN_IDENTIFIER | TOKEN_KEYWORD))
        readings_note_undef(std::string(token_text, token_length));
    return finish_directive();
}

void conditional(const char *word)
{
    SourceContext *ctx = src_current;
    ctx->pp_cond++;
    if (!ftree_conditionals)
        return;
    std::vector<ConditionalFrame> &frames = *ftree_conditionals;
    if (word[0] == 'i') {
        frames.push_back({ctx->brace_depth, 0, false});
    } else if (word[1] == 'l') {   // elif, else
        if (frames.empty())
            return;
        ConditionalFrame &f = frames.back();
        if (!f.first_ended) {
            f.first_ended = true;
            f.depth_after_first = ctx->brace_depth;
        }
        ctx->brace_depth = f.depth_at_if;
    } else {                       // endif
        if (frames.empty())
            return;
        ConditionalFrame f = frames.back();
        frames.pop_back();
        if (f.first_ended)
            ctx->brace_depth = f.depth_after_first;
    }
}

int handle_define()
{
    SourceContext *ctx = src_current;
    uint32_t line = ctx->line;
    uint32_t result = 0;
    if (ftree_read_define(&result) < 0)
        return -1;
    // Definitions come by the million, and a macro's body is read token by
    // token with no directive in it: the texts keep their memory.
    static std::string text, name, type;
    text = ftree_macro_text;
    str_trim_collapse(text);
    if (result && (result & FUNC_MACRO) && (text.size() > 1 || (text.size() == 1 && text != "*"))) {
        ftree_split_name_type(text, text.empty() ? 0 : text.size() - 1, name, type);
        if (type.empty())
            type = "int";
        if (!(result & DEFINE_ALIAS)) {
            SourceContext *cur = src_current;
            uint32_t saved = cur->line;
            cur->line = line;
            FunctionEntry *macro = ftree_add_function(name.c_str(), type.c_str(), result & ~DEFINE_FORWARDS_CALL);
            cur->line = saved;
            // Met before at this place, it adds only calls it did not make.
            bool again = !ftree_first_definition_at(macro, macro->record->file, line);
            if (ftree_scan_macro_body(macro, again) < 0)
                return -1;
        } else {
            ftree_add_macro_alias(name.c_str(), type.c_str(), result & ~DEFINE_ALIAS, line);
        }
    }
    ftree_macro_text[0] = '\0';
    return finish_directive();
}

void set_token_text(const std::string &text)
{
    size_t n = text.size() > TOKEN_TEXT_MAX ? TOKEN_TEXT_MAX : text.size();
    std::memcpy(token_text, text.data(), n);
    token_text[n] = '\0';
    token_length = n;
    token_kind = TOKEN_IDENTIFIER;
}

void set_macro_text(const char *text, size_t length)
{
    size_t n = length > FTREE_TEXT_MAX ? FTREE_TEXT_MAX : length;
    std::memcpy(ftree_macro_text, text, n);
    ftree_macro_text[n] = '\0';
}

// The macro text so far, a blank and the word.
void append_macro_word(const std::string &word)
{
    size_t n = std::strlen(ftree_macro_text);
    if (n < FTREE_TEXT_MAX)
        ftree_macro_text[n++] = ' ';
    size_t take = std::min(word.size(), FTREE_TEXT_MAX - n);
    std::memcpy(ftree_macro_text + n, word.data(), take);
    ftree_macro_text[n + take] = '\0';
}

}  // namespace

int ftree_read_define(uint32_t *result)
{
    *result = 0;
    ftree_macro_text[0] = '\0';
    if (ftree_next_plain_token() < 0)
        return -1;
    if (at_newline() || !(token_kind & (TOKEN_IDENTIFIER | TOKEN_KEYWORD)))
        return 1;
    set_macro_text(token_text, token_length);
    // The character right after the name decides between function-like and
    // object-like.
    int c = scan_get_char();
    scan_unget_char(c);
    bool function_like = c == '(';
    // No directive is read before the definition ends: the words keep their
    // memory from one definition to the next.
    static std::string first_parameter, word;
    first_parameter.clear();
    if (function_like) {
        if (ftree_next_plain_token() < 0)
            return -1;
        if (ftree_next_plain_token() < 0)
            return -1;
        if (token_kind == TOKEN_IDENTIFIER)
            first_parameter.assign(token_text, token_length);
        if (!(token_kind == TOKEN_OPERATOR && token_is(")"))) {
            if (ftree_skip_parens(ftree_next_plain_token) < 0)
                return -1;
        }
    }
    if (ftree_next_plain_token() < 0)
        return -1;
    if (at_newline()) {
        ftree_macro_text[0] = '\0';
        return 1;
    }
    uint32_t fl = function_like ? DEFINE_FUNCTION_LIKE : 0;
    bool opener = (token_kind == TOKEN_OPERATOR && token_is("(")) || (token_kind == TOKEN_BRACE && token_is("{"));
    if (opener || token_kind == TOKEN_NUMBER || token_kind == TOKEN_KEYWORD) {
        *result = function_like ? FUNC_MACRO | DEFINE_FUNCTION_LIKE : 0;
        if (!*result)
            ftree_macro_text[0] = '\0';
        return 1;
    }
    if (token_kind != TOKEN_IDENTIFIER) {
        ftree_macro_text[0] = '\0';
        return 1;
    }
    // One identifier: an alias, a forwarding call or the start of a body.
    SourceContext *ctx = src_current;
    word.assign(token_text, token_length);
    uint32_t position = src_tell(ctx, ctx->stream);
    uint8_t pushback_char = ctx->pushback_char, pushback_pending = ctx->pushback_pending;
    uint32_t line = ctx->line, input_line = ctx->input_line, loc = ctx->loc, comments = ctx->comment_bytes;
    uint8_t code_on_line = ctx->code_on_line, prev_code = ctx->prev_line_had_code;
    if (ftree_next_plain_token() < 0)
        return -1;
    uint32_t kind = 0;
    if (at_newline()) {
        if (function_like && word == first_parameter) {
            kind = FUNC_MACRO | DEFINE_FUNCTION_LIKE;
        } else {
            append_macro_word(word);
            kind = FUNC_MACRO | DEFINE_ALIAS | fl;
        }
    } else if (token_kind == TOKEN_OPERATOR && token_is("(")) {
        if (ftree_skip_parens(ftree_next_plain_token) < 0)
            return -1;
        if (ftree_next_plain_token() < 0)
            return -1;
        if (at_newline()) {
            append_macro_word(word);
            kind = FUNC_MACRO | DEFINE_ALIAS | DEFINE_FORWARDS_CALL | fl;
        } else {
            // Back to the identifier: the body's calls are read from there.
            ctx = src_current;
            src_seek(ctx, ctx->stream, position, SEEK_SET);
            ctx->pushback_char = pushback_char;
            ctx->pushback_pending = pushback_pending;
            ctx->line = line;
            ctx->input_line = input_line;
            ctx->loc = loc;
            ctx->comment_bytes = comments;
            ctx->code_on_line = code_on_line;
            ctx->prev_line_had_code = prev_code;
            ctx->in_directive = 1;
            set_token_text(word);
            kind = FUNC_MACRO | fl;
        }
    } else {
        kind = FUNC_MACRO | fl;
    }
    *result = kind;
    return 1;
}

int ftree_scan_macro_body(FunctionEntry *macro, bool again)
{
    if (at_newline() || !src_current->in_directive) {
        src_current->in_directive = 0;
        return 1;
    }
    std::string name;
    uint32_t previous = token_kind;
    if (token_kind == TOKEN_IDENTIFIER)
        name.assign(token_text, token_length);
    for (;;) {
        if (ftree_next_plain_token() < 0)
            return -1;
        if (at_newline())
            return 1;
        uint32_t kind = token_kind;
        if (kind == TOKEN_OPERATOR && token_is("(")) {
            std::string candidate = name;
            str_trim_collapse(candidate);
            bool after_operator = previous == 0 || previous == TOKEN_OPERATOR || previous == TOKEN_NUMBER ||
                                  previous == (TOKEN_OPERATOR | TOKEN_NUMBER);
            if (!candidate.empty() && !after_operator && scan_keyword_flags(candidate.c_str(), true) == 0)
                ftree_add_call(candidate.c_str(), macro, nullptr, again);
        } else if ((kind == TOKEN_OPERATOR && (!token_text[0] || FTREE_NAME_END_CHARS(token_text[0]))) ||
                   kind == TOKEN_NUMBER || kind == TOKEN_BRACE) {
            name.clear();
        } else if (kind == TOKEN_IDENTIFIER) {
            name.assign(token_text, token_length);
        }
        previous = kind;
    }
}

void ftree_forget_readings()
{
    readings_clear();
    readings_follow_guards(true);
    left_states.clear();
    run_readings.clear();
    keeps_untaken.clear();
    traced.clear();
    ftree_reading_trace = nullptr;
}

namespace {

// Polling reads the clock: every 16th token or directive is often enough.
unsigned next_token_polls;

// The directive whose '#' is current, read to its end. -1 at the end of
// the input.
[[gnu::noinline]] int read_directive()
{
    SourceContext *ctx = src_current;
    ctx->pp_lines++;
    if (ftree_next_plain_token() < 0)
        return -1;
    int r = 1;
    if (at_newline()) {
        r = 1;
    } else if (token_kind == TOKEN_NUMBER || token_is("line")) {
        r = src_read_line_marker();
        if (r >= 0)
            r = finish_directive();
    } else if (token_is("define")) {
        r = handle_define();
    } else if (token_is("include")) {
        r = handle_include();
    } else if (token_is("undef")) {
        r = handle_undef();
    } else if (token_is("error") || token_is("warning")) {
        int last = scan_skip_line();
        src_current->in_directive = 0;
        r = last == SCAN_EOF ? -1 : 1;
    } else if (token_is("pragma")) {
        r = handle_pragma();
    } else if (token_is("if") || token_is("ifdef") || token_is("ifndef") || token_is("elif") ||
               token_is("else") || token_is("endif")) {
        std::string word(token_text, token_length);
        conditional(word.c_str());
        r = finish_directive();
    } else {
        r = finish_directive();
    }
    return r;
}

}  // namespace

int ftree_next_token()
{
    if ((++next_token_polls & 15) == 0)
        poll_gui_events();
    for (;;) {
        if (next_plain_token() < 0)
            return -1;
        if (!(token_kind == TOKEN_OPERATOR && token_text[0] == '#' && src_current->in_directive))
            return 1;
        if (read_directive() < 0)
            return -1;
        if ((++next_token_polls & 15) == 0)
            poll_gui_events();
    }
}
