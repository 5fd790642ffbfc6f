// Scan driver of the structure-tree engine and the preprocessor lines of its
// token stream.
#include "stree/scan.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/files.h"
#include "core/messages.h"
#include "core/poll.h"
#include "core/preprocessor.h"
#include "core/ppstream.h"
#include "core/readings.h"
#include "core/scanner.h"
#include "stree/settings.h"
#include "core/source.h"
#include "core/utils.h"
#include "core/bridge.h"
#include "stree/engine.h"
#include "stree/model.h"
#include "stree/parser.h"
#include "stree/reports.h"

// Preprocessor driver: runs the selected preprocessor over src_current and
// makes the stream file its input; pp_stream_name names that file.
int src_run_preprocessor();
extern std::string pp_stream_name;

uint32_t include_level;
uint8_t fold_literals;
uint8_t parse_at_file_level;

// The bodies open where the scanner stands, innermost last, each by the
// number of its opening brace, across the include stack: a header's own
// braces stand above those of the body that includes it.
static std::vector<uint64_t> open_bodies;
static uint64_t body_count;

static inline bool token_is(const char *text)
{
    return std::strcmp(token_text, text) == 0;
}

static inline bool token_is_newline()
{
    return token_length == 1 && token_text[0] == '\n';
}

[[gnu::always_inline]] static inline int next_significant_token()
{
    for (;;) {
        if (scan_next_token() < 0)
            return -1;
        SourceContext *ctx = src_current;
        bool newline = token_kind == TOKEN_OPERATOR && token_is_newline();
        if (newline && !ctx->in_directive)
            continue;
        uint32_t kind = token_kind;
        bool literal = kind == TOKEN_STRING || kind == TOKEN_CHAR;
        if (!(kind & (TOKEN_OPERATOR | TOKEN_IDENTIFIER | TOKEN_NUMBER | TOKEN_KEYWORD | TOKEN_BRACE))) {
            bool keep = (ctx->in_directive && kind == TOKEN_STRING) || (fold_literals && literal);
            if (!keep)
                continue;
        }
        if (ctx->in_directive) {
            if (newline)
                ctx->in_directive = 0;
            return 1;
        }
        if (kind == TOKEN_BRACE) {
            // A look-ahead (no_count) restores the depth after it.
            if (token_text[0] == '{') {
                ctx->brace_depth++;
                if (!ctx->no_count)
                    open_bodies.push_back(++body_count);
            } else {
                ctx->brace_depth--;
                if (ctx->brace_depth < 0) {
                    if (warning_mask & 1)
                        msg_error("unbalanced braces, processing stopped");
                    return -1;
                }
                if (!ctx->no_count && !open_bodies.empty())
                    open_bodies.pop_back();
            }
        }
        if (fold_literals && literal) {
            // The literal becomes one word; its blanks are marked with '#'.
            std::string word;
            char quote = kind == TOKEN_STRING ? '"' : '\'';
            word += quote;
            for (size_t i = 0; i < token_length; i++)
                word += token_text[i] == ' ' ? '#' : token_text[i];
            word += quote;
            if (word.size() > TOKEN_TEXT_MAX)
                word.resize(TOKEN_TEXT_MAX);
            std::memcpy(token_text, word.data(), word.size());
            token_text[word.size()] = '\0';
            token_length = word.size();
            token_kind = TOKEN_IDENTIFIER;
        }
        return 1;
    }
}

int stree_next_significant_token()
{
    return next_significant_token();
}

// Consumes the rest of the directive up to its newline; a newline that is
// already the current token ends it at once.
static int finish_directive()
{
    if (token_is_newline()) {
        src_current->in_directive = 0;
        return 1;
    }
    for (;;) {
        if (stree_next_significant_token() < 0)
            return -1;
        if (token_is_newline())
            return 1;
    }
}

// "#define NAME words": a replacement of identifiers and keywords only makes
// the macro name an alias of the collected type text.
static int handle_define()
{
    SourceContext *ctx = src_current;
    uint32_t noted_line = ctx->line;
    if (stree_next_significant_token() < 0)
        return -1;
    if (token_kind != TOKEN_IDENTIFIER)
        return finish_directive();
    std::string name(token_text, token_length);
    std::string text;
    for (;;) {
        if (stree_next_significant_token() < 0)
            return -1;
        if (token_kind != TOKEN_IDENTIFIER && token_kind != TOKEN_KEYWORD)
            break;
        text.append(token_text, token_length);
        text += ' ';
    }
    if (token_is_newline() && !text.empty()) {
        text.pop_back();
        SourceContext *cur = src_current;
        uint32_t line = cur->line;
        cur->line = noted_line;
        TypeEntry *type = stree_intern_type(text.c_str(), TYPE_UNRESOLVED);
        TypeEntry *alias = stree_intern_type_alias(name.c_str(), type);
        if (alias)
            alias->typedef_name = 1;
        cur->line = line;
    }
    return finish_directive();
}

// Headers read once. Without a preprocessor every reading of a header gives
// the same tokens, so a header entered at file level that was already read to
// its end at file level in this run is not read again (core/readings.h).
// Inside a body a header is read where it stands, unless a compiler would see
// nothing of it there: its guard (or #pragma once) is defined, since it was
// read at file level in this unit, or earlier in the same body, and its
// guard macro was not undefined.
static bool include_read_to_end;
static std::unordered_set<std::string> undefined_in_unit;

static bool guard_holds(FileRecord *file)
{
    const std::string *guard = readings_header_guard(file);
    return guard && !undefined_in_unit.count(*guard);
}

static bool guarded_here(FileRecord *file)
{
    return readings_kept_in_unit(file) && guard_holds(file);
}

static bool at_file_level()
{
    return parse_at_file_level && readings_inner_reusable();
}

static int handle_include()
{
    if (!(option_word_a & OPT_INCLUDE_FOLLOW))
        return finish_directive();
    std::string name;
    int quoted = 0;
    if (scan_read_include_name(name, quoted) < 0)
        return -1;
    if (name.empty())
        return finish_directive();
    std::string include_name = name;
    FileRecord *file = readings_find_include(name, quoted != 0);
    if (!file)
        return finish_directive();
    bool file_level = at_file_level();
    // The innermost body the line stands in (0 at file level, or between
    // the words of a declaration at file level).
    uint64_t body = file_level || open_bodies.empty() ? 0 : open_bodies.back();
    if (((file_level || guarded_here(file)) && readings_replay(file, include_level, 0, file_level)) ||
        (body && guard_holds(file) && readings_replay_in_body(file, include_level, body))) {
        if (stree_next_significant_token() < 0)
            return -1;
        return finish_directive();
    }
    include_level++;
    if (option_word_c & OPT_INCTRACE)
        msg_printf("%s(%u): including file '%s' [enter include level %u]\n", src_current_path.c_str(),
                   src_current->line, include_name.c_str(), include_level);
    msg_progress("include file ");
    IncludeNode *outer = current_include_node;
    IncludeNode *node = src_enter_include_node(file);
    readings_open(file, file_level, node, body);
    include_read_to_end = false;
    size_t bodies_outside = open_bodies.size();
    engine_scan_file(name.c_str());
    // Braces the header left open close with it.
    open_bodies.resize(bodies_outside);
    // The including file's node is current again, also when the header held
    // stream pragmas ("#pragma includefile", "#pragma includefileend") that
    // entered or left nodes of their own: the next include of this header
    // must not land inside its own first reading.
    current_include_node = outer;
    include_level--;
    readings_close(file, include_read_to_end, 0, file_level);
    parse_at_file_level = file_level;
    // The including context reads on: the rest of its #include line.
    if (stree_next_significant_token() < 0)
        return -1;
    return finish_directive();
}

static int handle_line_marker()
{
    if (src_read_line_marker() < 0)
        return -1;
    return finish_directive();
}

static int handle_pragma()
{
    if (stree_next_significant_token() < 0)
        return -1;
    if (token_is_newline())
        return finish_directive();
    std::string word(token_text, token_length);
    if (ppstream_handle_pragma(word.c_str()) < 0)
        return -1;
    return finish_directive();
}

static bool is_conditional(const char *w)
{
    return std::strcmp(w, "if") == 0 || std::strcmp(w, "ifdef") == 0 || std::strcmp(w, "ifndef") == 0 ||
           std::strcmp(w, "elif") == 0 || std::strcmp(w, "else") == 0 || std::strcmp(w, "endif") == 0;
}

// One preprocessor line after its '#'. 1, or -1 at the end of the input.
static int handle_directive()
{
    SourceContext *ctx = src_current;
    if (ctx->no_count)
        return finish_directive();
    ctx->pp_lines++;
    if (stree_next_significant_token() < 0)
        return -1;
    if (token_is_newline())
        return finish_directive();
    if (token_kind == TOKEN_NUMBER)
        return handle_line_marker();
    if (token_is("define"))
        return handle_define();
    if (token_is("include"))
        return handle_include();
    if (token_is("line"))
        return handle_line_marker();
    if (token_is("error") || token_is("warning")) {
        scan_skip_line();
        if (token_is_newline())
            src_current->in_directive = 0;
        return 1;
    }
    if (token_is("pragma"))
        return handle_pragma();
    if (token_is("undef")) {
        if (stree_next_significant_token() < 0)
            return -1;
        if (token_kind == TOKEN_IDENTIFIER)
            undefined_in_unit.emplace(token_text, token_length);
        return finish_directive();
    }
    if (is_conditional(token_text))
        ctx->pp_cond++;
    return finish_directive();
}

int stree_next_token()
{
    // Polling reads the clock: every 64th call on entry (the scanner polls
    // as well), and after every preprocessor line.
    static unsigned poll_count;
    if ((++poll_count & 63) == 0)
        poll_gui_events();
    if (next_significant_token() < 0)
        return -1;
    while (token_kind == TOKEN_OPERATOR && token_length == 1 && token_text[0] == '#') {
        if (handle_directive() < 0)
            return -1;
        poll_gui_events();
        if (stree_next_significant_token() < 0)
            return -1;
    }
    return 1;
}



// Opens, preprocesses when asked, parses and measures one file, for the
// context pushed for it.
static void scan_opened_file(SourceContext *ctx, const std::string &file_text)
{
    FILE *stream = src_open_scan_file(file_text);
    if (!stream)
        return;
    ctx->stream = stream;
    bool preprocess = (option_word_a & OPT_PREPROCESS) != 0;
    if (first_file_of_run) {
        msg_progress("ZEB analysis with%s preprocessing\n", preprocess ? "" : "out");
        first_file_of_run = false;
    }
    model_from_database = 0;

    // Files stay as they are during a run: the size taken from the open
    // file also serves the counts at its end.
    ctx->size = ctx->file_size = (uint32_t)open_file_size(stream);
    msg_progress("processing %s", file_text.c_str());
    if (include_level > 0)
        msg_progress(" [include level %u]", include_level);
    msg_progress("\n");
    GuiProgressResetLabels();
    GuiProgressFile(file_text.c_str());
    src_current_path = file_text;

    if (include_level > 0 && !preprocess)
        readings_log_include(ctx->file, src_count_include(ctx->file) ? 1 : 0, true);

    int status = 0;
    if (preprocess) {
        status = src_preprocess_and_parse(ctx, file_text, stree_parse_declarations);
    } else {
        // The scanner reads the file through a window of memory: it takes
        // its runs of plain characters from there at once.
        src_open_window(ctx);
        if (include_level == 0)
            main_context = ctx;
        stree_parse_declarations();
        if (include_level == 0)
            main_context = nullptr;
    }

    if (ctx->stream || ctx->in_memory)
        src_close(ctx, ctx->stream);

    src_store_file_counts(ctx, file_text.c_str(), preprocess);
    SourceContext *cur = src_current ? src_current : ctx;
    FileRecord *own = ctx->file;

    if (status == 0 && include_level == 0)
        own->flags |= FILE_SCANNED;
    if (status == 0)
        include_read_to_end = true;
    if (cur->brace_depth > 0 && (warning_mask & 1))
        msg_warning("unexpected EOF - unbalanced braces");
}

void engine_scan_file(const char *path)
{
    if (include_level == 0) {
        // Headers are read at every inclusion here (a program may have run
        // the function tree, which passes guarded headers over, before).
        readings_follow_guards(false);
        readings_forget_open();
        readings_new_unit();
        undefined_in_unit.clear();
        open_bodies.clear();
        uint32_t t = elapsed_ms();
        time_misc += t;
    }
    SourceContext *ctx = src_push_file(path);
    src_current = ctx;
    std::string file_text = str_format("%s%s", ctx->file->dir ? ctx->file->dir : "",
                                       ctx->file->name ? ctx->file->name : "");

    if (!(ctx->file->flags & FILE_SCANNED)) {
        if (include_level == 0) {
            try {
                scan_opened_file(ctx, file_text);
            } catch (FileAbort &) {
                // The file is abandoned: every context opened for it is
                // closed, and the run goes on with the next file. What was
                // read before stays in the model and is written.
                FileRecord *own = ctx->file;
                src_close_all_contexts();
                own->flags |= FILE_SCANNED;
                if (option_word_a & OPT_PREPROCESS)
                    src_remove_stream();
                main_context = nullptr;
                include_level = 0;
                parse_at_file_level = 0;
                readings_forget_open();
                in_comment = 0;
                strings_span_lines = 0;
                fold_literals = 0;
                uint32_t t = elapsed_ms();
                time_analysis += t;
                return;
            }
        } else {
            scan_opened_file(ctx, file_text);
        }
    }

    src_current = src_pop_file();
    if (include_level == 0)
        main_context = nullptr;
    uint32_t t = elapsed_ms();
    time_analysis += t;
}

void stree_scan_reset_state()
{
    stree_scan_free_state();
}

void stree_scan_free_state()
{
    include_level = 0;
    fold_literals = 0;
    parse_at_file_level = 0;
    undefined_in_unit.clear();
    open_bodies.clear();
    readings_clear();
}
