// Editor tag files of the function tree: "-TAGS" (name, path, line) and
// "-CTAGS" (name, path, search pattern cut from the source file). Paths keep
// their letter case, since editors open them again.
#include "ftree/exports.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/files.h"
#include "core/messages.h"
#include "core/outputs.h"
#include "core/pageframe.h"
#include "core/poll.h"
#include "core/utils.h"
#include "ftree/model.h"
#include "ftree/reports.h"
#include "ftree/settings.h"

namespace {

// Text read before the definition's offset, and in all, for one pattern.
constexpr long PATTERN_BEFORE = 100;
constexpr size_t PATTERN_TOTAL = 1000;

FILE *open_tag_file(const char *name, const char *progress)
{
    FILE *stream = output_open_reported(name, "wb", "error opening %s: %s\n");
    if (!stream)
        return nullptr;
    msg_printf(progress, name);
    return stream;
}

bool tagged(const FunctionEntry *e)
{
    const FunctionRecord *r = e->record;
    if (!(r->status & FUNC_DEFINED) || ftree_is_placeholder(e))
        return false;
    if (r->file && r->file->dir && std::strcmp(r->file->dir, FILE_PSEUDO_DIR) == 0)
        return false;
    // A tab or line end in the path would split the tag line: left out.
    for (const char *part : {r->file ? r->file->dir : nullptr, r->file ? r->file->name : nullptr})
        if (part && std::strpbrk(part, "\t\r\n"))
            return false;
    return true;
}

std::string tag_path(const FunctionRecord *r)
{
    if (!r->file)
        return "";
    return std::string(r->file->dir ? r->file->dir : "") + (r->file->name ? r->file->name : "");
}

// Editors of the vi family binary-search a tag file in byte order of the
// name, so the lines follow that order; equal names keep the list order.
int compare_tag_names(const void *a, const void *b)
{
    const FunctionEntry *ea = *static_cast<FunctionEntry *const *>(a);
    const FunctionEntry *eb = *static_cast<FunctionEntry *const *>(b);
    int c = std::strcmp(ea->name, eb->name);
    return c ? c : ftree_compare_name(a, b);
}

}  // namespace

bool ftree_ctags_pattern(const char *path, uint32_t offset, std::string &pattern)
{
    FILE *source = std::fopen(path, "rb");
    if (!source)
        return false;
    long p = (long)offset;
    long n = std::min(p, PATTERN_BEFORE);
    std::string buffer;
    // Does the text read start a line? It does at the start of the file and
    // behind a line end.
    bool line_start = p - n == 0;
    if (!line_start && std::fseek(source, p - n - 1, SEEK_SET) == 0) {
        int c = std::fgetc(source);
        line_start = c == '\n' || c == '\r';
    }
    if (std::fseek(source, p - n, SEEK_SET) == 0) {
        for (long i = 0; i < n; i++) {
            int c = std::fgetc(source);
            if (c == EOF)
                break;
            buffer += (char)c;
        }
        if ((long)buffer.size() == n)
            while (buffer.size() < PATTERN_TOTAL) {
                int c = std::fgetc(source);
                if (c == EOF)
                    break;
                buffer += (char)c;
                if (c == '\n' || c == '\r')
                    break;
            }
    }
    std::fclose(source);

    // From the end: the line end is dropped; the text up to the end of the
    // line before is cut off.
    std::reverse(buffer.begin(), buffer.end());
    bool complete = false;
    if (!buffer.empty() && buffer[0] == '\n') {
        buffer.erase(0, 1);
        complete = true;
    }
    if (!buffer.empty() && buffer[0] == '\r') {
        buffer.erase(0, 1);
        complete = true;
    }
    bool cut = false;
    size_t lf = buffer.find('\n');
    if (lf != std::string::npos) {
        buffer.resize(lf);
        cut = true;
    }
    size_t cr = buffer.find('\r');
    if (cr != std::string::npos) {
        buffer.resize(cr);
        cut = true;
    }
    std::reverse(buffer.begin(), buffer.end());

    pattern = (cut || line_start) ? "/^" : "/";
    for (char c : buffer) {
        if (c == '\\' || c == '^' || c == '/')
            pattern += '\\';
        pattern += c;
    }
    pattern += complete ? "$/" : "/";
    return true;
}

void ftree_write_tags(FunctionEntry **items, uint32_t count)
{
    const std::string name = tags_name;
    FILE *stream = open_tag_file(name.c_str(), "writing TAGS file %s\n");
    if (!stream)
        return;
    ftree_sort_items(items, count, compare_tag_names);
    ftree_clear_visited();
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        FunctionEntry *e = items[i];
        if (!tagged(e))
            continue;
        checked_fprintf(stream, "%s\t%s\t%u\n", e->name, tag_path(e->record).c_str(), e->record->line);
    }
    output_close_reported(stream, name.c_str());
}

void ftree_write_ctags(FunctionEntry **items, uint32_t count)
{
    const std::string name = ctags_name;
    FILE *stream = open_tag_file(name.c_str(), "writing CTAGS file %s\n");
    if (!stream)
        return;
    ftree_sort_items(items, count, compare_tag_names);
    ftree_clear_visited();
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        FunctionEntry *e = items[i];
        if (!tagged(e))
            continue;
        std::string path = tag_path(e->record);
        std::string pattern;
        // A source that cannot be read again only loses its lines.
        if (!ftree_ctags_pattern(path.c_str(), e->record->offset, pattern))
            continue;
        checked_fprintf(stream, "%s\t%s\t%s\n", e->name, path.c_str(), pattern.c_str());
    }
    output_close_reported(stream, name.c_str());
}
