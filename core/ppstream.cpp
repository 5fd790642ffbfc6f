// Preprocessed stream: the reader's handling of the analyser pragmas.
//
// Either preprocessor marks the places where an include file begins, where a
// once-only include was skipped, and where an include file or the main file
// ends. The reader books the code lines of the text read so far to the file
// of the current include node, keeps the include hierarchy in step and takes
// the counters that the writer measured for each file.
#include "core/ppstream.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files.h"
#include "core/scanner.h"
#include "core/source.h"

PpStreamPragma ppstream_pragma_kind(const char *word)
{
    if (!word)
        return PPSTREAM_NONE;
    if (std::strcmp(word, PPSTREAM_INCLUDEFILE) == 0)
        return PPSTREAM_PRAGMA_INCLUDEFILE;
    if (std::strcmp(word, PPSTREAM_INCLUDEFILEONCE) == 0)
        return PPSTREAM_PRAGMA_INCLUDEFILEONCE;
    if (std::strcmp(word, PPSTREAM_INCLUDEFILEEND) == 0)
        return PPSTREAM_PRAGMA_INCLUDEFILEEND;
    if (std::strcmp(word, PPSTREAM_FILEEND) == 0)
        return PPSTREAM_PRAGMA_FILEEND;
    return PPSTREAM_NONE;
}

static bool at_line_end()
{
    return token_length == 1 && token_text[0] == '\n';
}

int ppstream_read_number(uint32_t *value)
{
    *value = 0;
    // A number missing from the line reads as 0; the line's newline stays
    // the current token, so the next line is not consumed.
    if (at_line_end())
        return 1;
    if (scan_next_token() < 0)
        return -1;
    if (token_kind == TOKEN_OPERATOR && std::strcmp(token_text, "-") == 0) {
        // A negative count makes no sense: it reads as 0.
        if (scan_next_token() < 0)
            return -1;
        return 1;
    }
    if (token_kind != TOKEN_NUMBER)
        return 1;
    unsigned long long v = std::strtoull(token_text, nullptr, 10);
    *value = v > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)v;
    return 1;
}

// Takes the pragma line back out of the context's directive lines.
static void uncount_pragma_line(SourceContext *ctx)
{
    if (ctx->pp_lines > 0)
        ctx->pp_lines--;
}

// Books the code lines counted in the context so far to the file of the
// current include node.
static void book_loc_to_current_node(SourceContext *ctx)
{
    if (current_include_node && current_include_node->file()) {
        current_include_node->file()->loc += ctx->loc;
        ctx->loc = 0;
        // A marker that entered an include file before this pragma read on
        // in a copy of the main context, which carried the main file's
        // running count along: that count is booked now, so the main
        // context starts again from 0 and books no line twice.
        if (main_context && ctx != main_context && current_include_node->file() == main_context->file)
            main_context->loc = 0;
    }
}

// Reads the file name of an includefile or includefileonce pragma and
// enters it: found or added, include counted, node entered. Null when the
// next token is no string.
static FileRecord *enter_named_file(int *result)
{
    *result = scan_next_token();
    if (*result < 0 || token_kind != TOKEN_STRING)
        return nullptr;
    // Resolved like the name of a line marker, so that the pragma and the
    // marker that enters the file find the same record.
    std::string path(token_text, token_length);
    src_resolve_marker_path(path);
    FileRecord *file = file_find_or_add(path.c_str());
    src_count_include(file);
    src_enter_include_node(file);
    return file;
}

int ppstream_includefile()
{
    SourceContext *ctx = src_current;
    uncount_pragma_line(ctx);
    book_loc_to_current_node(ctx);
    int result;
    if (!enter_named_file(&result))
        return result < 0 ? -1 : 1;
    if (ctx->line > 0)
        ctx->line--;
    return 1;
}

int ppstream_includefileonce()
{
    SourceContext *ctx = src_current;
    uncount_pragma_line(ctx);
    int result;
    if (!enter_named_file(&result))
        return result < 0 ? -1 : 1;
    src_leave_include_node();
    if (ctx->line > 0)
        ctx->line--;
    return 1;
}

int ppstream_includefileend()
{
    SourceContext *ctx = src_current;
    uncount_pragma_line(ctx);
    uint32_t n[4];
    for (uint32_t &v : n)
        if (ppstream_read_number(&v) < 0)
            return -1;
    FileRecord *r = current_include_node ? current_include_node->file() : nullptr;
    if (r) {
        if (r->comment_bytes == 0)
            r->comment_bytes = n[0];
        // The code lines counted in the file's text; the writer's own count
        // only when the text gave none (the GNU-derived writer writes 0), so
        // that no line is counted twice.
        uint32_t counted = r->loc + ctx->loc;
        r->loc = counted ? counted : n[1];
        ctx->loc = 0;
        r->pp_lines = n[2];
        r->pp_cond = n[3];
    }
    src_leave_include_node();
    if (ctx->line >= 2)
        ctx->line -= 2;
    else if (ctx->line == 1)
        ctx->line = 0;
    return 1;
}

int ppstream_fileend()
{
    SourceContext *ctx = src_current;
    uncount_pragma_line(ctx);
    book_loc_to_current_node(ctx);
    uint32_t a, b;
    if (ppstream_read_number(&a) < 0 || ppstream_read_number(&b) < 0)
        return -1;
    if (ctx->file) {
        ctx->file->pp_lines = a;
        ctx->file->pp_cond = b;
    }
    // Like an includefileend line, the pragma and the empty line before it
    // (or the marker that precedes it) are no lines of the source.
    if (ctx->line >= 2)
        ctx->line -= 2;
    else if (ctx->line == 1)
        ctx->line = 0;
    return 1;
}

// Reads the rest of a pragma line up to its newline. The writer's comment
// tail is no comment of the source: its bytes are not counted.
static int skip_pragma_tail(SourceContext *ctx)
{
    uint32_t comment_bytes = ctx->comment_bytes;
    int result = 1;
    while (!at_line_end()) {
        if (scan_next_token() < 0) {
            result = -1;
            break;
        }
    }
    ctx->comment_bytes = comment_bytes;
    return result;
}

int ppstream_handle_pragma(const char *word)
{
    SourceContext *ctx = src_current;
    int result;
    switch (ppstream_pragma_kind(word)) {
    case PPSTREAM_PRAGMA_INCLUDEFILE:
        result = ppstream_includefile();
        break;
    case PPSTREAM_PRAGMA_INCLUDEFILEONCE:
        result = ppstream_includefileonce();
        break;
    case PPSTREAM_PRAGMA_INCLUDEFILEEND:
        result = ppstream_includefileend();
        break;
    case PPSTREAM_PRAGMA_FILEEND:
        result = ppstream_fileend();
        break;
    default:
        return 0;
    }
    if (result < 0)
        return -1;
    return skip_pragma_tail(ctx);
}
