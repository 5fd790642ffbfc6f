// Browse operations over the file table, the include relations and the
// directory statistics, shared by both engines' adapters.
#include "core/browse_files.h"

#include <strings.h>

#include <cstring>

#include "core/files.h"
#include "core/messages.h"
#include "core/poll.h"

namespace {

// Serves the browse views from three linked structures: the file table, the include relations and
// the directory statistics. Most walks come as a first/next pair in which the caller keeps the
// position (a relation node, a file or a directory) and hands it back for the next step. The file
// table walk uses a numeric index instead. Each step clears its outputs, then scans forward to the
// next entry that passes its filter; include walks mark the end with an empty text. The next steps
// and the filtering scans over files poll the window, so long lists do not block it. The row
// functions turn one record into formatted cells.
bool file_has_place(const FileRecord *file)
{
    return file && file->dir && file->name && file->name[0];
}

void clear_out(std::string &text, uint32_t &icon, void *&target)
{
    text.clear();
    icon = 0;
    target = nullptr;
}

// Delivers the first relation from the given one on whose file has a place
// (the files a file includes and those that include it are both lists of
// relations); with direct_only, the first of the files included directly.
void deliver_relation(IncludeRelation *start, bool direct_only, std::string &text, uint32_t &icon, void *&node,
                      void *&target)
{
    // Relations whose file lacks a directory or a name are stepped over, so one such entry does
    // not end the caller's loop early. The node handed back is the relation, not the file, because
    // the next step has to continue from its place in this list.
    for (IncludeRelation *r = start; r; r = r->next()) {
        FileRecord *file = r->file();
        if ((r->direct || !direct_only) && file_has_place(file)) {
            text = browse_file_text(file);
            icon = browse_file_icon(file);
            node = r;
            target = file;
            return;
        }
    }
    // At the end, text and target keep the cleared values the caller set beforehand. Every caller
    // must therefore run clear_out first, or the last row would seem to repeat.
    icon = BROWSE_ICON_FILE;
    node = nullptr;
}

std::string format_u(unsigned long value)
{
    return str_format("%lu", value);
}

// A zero whole is replaced by 1 to avoid dividing by zero, so 0 of 0 gives "0.00 %". For example,
// 25 of 200 gives "12.50 %".
std::string ratio(double part, double whole)
{
    if (whole == 0)
        whole = 1;
    return str_format("%.2lf %%", part * 100.0 / whole);
}

void deliver_directory_file(FileRecord *from, DirectoryStats *directory, std::string &text,
                            uint32_t &icon, FileRecord *&file)
{
    // The start arrives by value in from, so clearing the result here does not lose the position
    // even when the caller passed file->next of the same variable.
    file = nullptr;
    if (!directory)
        return;
    for (FileRecord *f = from; f; f = f->next) {
        poll_gui_events();
        // A file must have been scanned or included, must not belong to the pseudo directory, and
        // must match the directory text without regard to case.
        if (!(f->flags & (FILE_SCANNED | FILE_INCLUDED)) || browse_in_pseudo_file(f) ||
            !browse_same_directory(f->dir, directory->path))
            continue;
        text = browse_file_text(f);
        icon = browse_file_icon(f);
        file = f;
        return;
    }
}

}  // namespace

// The two parts are joined without a separator, and a null part counts as empty. The file itself
// must not be null.
std::string browse_file_text(const FileRecord *file)
{
    std::string text = file->dir ? file->dir : "";
    text += file->name ? file->name : "";
    return text;
}

uint32_t browse_file_icon(const FileRecord *file)
{
    return (file->flags & FILE_SCANNED) ? BROWSE_ICON_SCANNED_FILE : BROWSE_ICON_INCLUDED_FILE;
}

bool browse_in_pseudo_file(const FileRecord *file)
{
    return file && file->dir && std::strcmp(file->dir, FILE_PSEUDO_DIR) == 0;
}

bool browse_same_directory(const char *a, const char *b)
{
    return a && b && strcasecmp(a, b) == 0;
}

// ---------------------------------------------------------------- stubs

void browse_first_nothing(void *, std::string &text, uint32_t &icon, void *&node, void *&target)
{
    clear_out(text, icon, target);
    node = nullptr;
}

// Leaves node as it was; browse_next_nothing_reset is the variant that also clears it.
void browse_next_nothing(std::string &text, uint32_t &icon, void *&, void *&target)
{
    clear_out(text, icon, target);
}

void browse_next_nothing_reset(std::string &text, uint32_t &icon, void *&node, void *&target)
{
    clear_out(text, icon, target);
    node = nullptr;
}

// ---------------------------------------------------------------- files

void browse_first_included_file(FileRecord *file, std::string &text, uint32_t &icon, void *&node,
                                void *&target)
{
    clear_out(text, icon, target);
    node = nullptr;
    deliver_relation(file ? file->includes : nullptr, false, text, icon, node, target);
}

void browse_first_including_file(FileRecord *file, std::string &text, uint32_t &icon, void *&node,
                                 void *&target)
{
    clear_out(text, icon, target);
    node = nullptr;
    deliver_relation(file ? file->included_by : nullptr, false, text, icon, node, target);
}

// Continues both the included and the including walk, since each hands out an IncludeRelation as
// its node. A null node gives the end again, so calling once more after the end does no harm.
void browse_next_file_node(std::string &text, uint32_t &icon, void *&node, void *&target)
{
    clear_out(text, icon, target);
    poll_gui_events();
    deliver_relation(node ? static_cast<IncludeRelation *>(node)->next() : nullptr, false, text, icon, node, target);
}

void browse_first_tree_include(FileRecord *file, std::string &text, uint32_t &icon, void *&node,
                               void *&target)
{
    clear_out(text, icon, target);
    node = nullptr;
    deliver_relation(file ? file->includes : nullptr, true, text, icon, node, target);
}

// The node must come from browse_first_tree_include or from this function. Indirect relations
// lying between two direct ones are skipped.
void browse_next_tree_include(std::string &text, uint32_t &icon, void *&node, void *&target)
{
    clear_out(text, icon, target);
    poll_gui_events();
    deliver_relation(node ? static_cast<IncludeRelation *>(node)->next() : nullptr, true, text, icon, node,
                     target);
}

// Tests only whether the list has a head; the filter for files without a place is not applied
// here.
int browse_has_included_files(FileRecord *file)
{
    return file && file->includes ? 1 : 0;
}

int browse_has_including_files(FileRecord *file)
{
    return file && file->included_by ? 1 : 0;
}

FileRecord *browse_find_file(const char *path)
{
    return file_find_or_add(path ? path : "");
}

// Counts every record, including the nameless ones that browse_next_file passes over.
uint32_t browse_count_files()
{
    uint32_t n = 0;
    for (FileRecord *f = file_table; f; f = f->next)
        ++n;
    return n;
}

// The index is a position in the whole table, not a count of delivered rows. Start with 0 and pass
// the same variable back: a match at position 4 leaves 5, where the next call resumes. Each call
// walks again from the head, so records must not be inserted or removed before that position
// during a listing.
int browse_next_file(uint32_t &index, std::string &text, uint32_t &icon, FileRecord *&file,
                     BrowseViewCode view)
{
    text.clear();
    icon = BROWSE_ICON_FILE;
    file = nullptr;
    uint32_t i = 0;
    FileRecord *f = file_table;
    for (; f && i < index; f = f->next)
        ++i;
    for (; f; f = f->next, ++i) {
        poll_gui_events();
        if (!f->name || !f->name[0])
            continue;
        bool pass;
        switch (view) {
        case BROWSE_VIEW_FILES_SCANNED:
            pass = f->flags & FILE_SCANNED;
            break;
        // Tests only that the file was not scanned; FILE_INCLUDED is not looked at.
        case BROWSE_VIEW_FILES_INCLUDED:
            pass = !(f->flags & FILE_SCANNED);
            break;
        case BROWSE_VIEW_FILES_MAX_DEPTH:
            pass = f->max_include_depth >= max_include_depth_all;
            break;
        // Any other view code applies no filter, so all files with a name are listed.
        default:
            pass = true;
        }
        if (!pass)
            continue;
        text = browse_file_text(f);
        icon = browse_file_icon(f);
        file = f;
        index = i + 1;
        return 1;
    }
    // Leaves the index at the table's length, so a further call returns 0 again while the table is
    // unchanged.
    index = i;
    return 0;
}

void browse_get_file_size_lines(FileRecord *file, std::string &size, std::string &lines)
{
    size.clear();
    lines.clear();
    if (!file)
        return;
    size = format_u(file->size);
    lines = str_format("%u", file->lines);
}

// ---------------------------------------------------------------- directories

void browse_first_directory(std::string &text, DirectoryStats *&node)
{
    text.clear();
    // A directory with a null path gives an empty text but a valid node, so it is the node that
    // tells the end of this walk, not the text.
    node = directory_stats;
    if (node)
        text = node->path ? node->path : "";
}

void browse_next_directory(std::string &text, DirectoryStats *&node)
{
    text.clear();
    poll_gui_events();
    node = node ? node->next : nullptr;
    if (node)
        text = node->path ? node->path : "";
}

void browse_first_file_in_directory(DirectoryStats *directory, std::string &text, uint32_t &icon,
                                    FileRecord *&file)
{
    text.clear();
    icon = BROWSE_ICON_FILE;
    deliver_directory_file(file_table, directory, text, icon, file);
}

void browse_next_file_in_directory(DirectoryStats *directory, std::string &text, uint32_t &icon,
                                   FileRecord *&file)
{
    text.clear();
    icon = BROWSE_ICON_FILE;
    // file->next is read before the call clears file. A null file gives the end rather than
    // starting over.
    deliver_directory_file(file ? file->next : nullptr, directory, text, icon, file);
}

// Compares the directory texts only; the scanned, included and pseudo-directory tests of the
// directory walk do not apply.
int browse_file_lies_in_directory(FileRecord *file, DirectoryStats *directory)
{
    return file && directory && browse_same_directory(file->dir, directory->path) ? 1 : 0;
}

// ---------------------------------------------------------------- rows

void browse_get_file_row(FileRecord *file, std::string cells[18])
{
    // Cleared before the null test, so a missing file gives a blank row instead of the cells of
    // the row before. The caller must supply all 18 strings.
    for (int i = 0; i < 18; ++i)
        cells[i].clear();
    if (!file)
        return;
    cells[0] = file->dir ? file->dir : "";
    cells[1] = file->name ? file->name : "";
    cells[2] = format_u(file->size);
    cells[3] = format_u(file->total_bytes);
    cells[4] = format_u(file->lines);
    cells[5] = format_u(file->total_lines);
    cells[6] = format_u(file->item_count);
    cells[7] = format_u(file->included_files);
    cells[8] = format_u(file->inclusions);
    // A depth other than zero is shown one higher, while zero stays zero: 0 gives "0", 1 gives "2"
    // and 3 gives "4".
    cells[9] = format_u(file->max_include_depth ? file->max_include_depth + 1u : 0u);
    cells[10] = format_u(static_cast<uint32_t>(file->size - file->comment_bytes));
    {
        // The share of the file that is not comment: 500 comment bytes in 2000 give "75.00 %". The
        // substitute size of 1 prevents a division by zero, and an empty file without comment
        // bytes shows "100.00 %".
        double size = file->size ? file->size : 1;
        cells[11] = str_format("%.2lf %%", (1.0 - file->comment_bytes / size) * 100.0);
    }
    cells[12] = format_u(file->loc);
    cells[13] = ratio(file->loc, file->lines);
    cells[14] = format_u(file->pp_lines);
    cells[15] = ratio(file->pp_lines, file->lines);
    cells[16] = format_u(file->pp_cond);
    cells[17] = ratio(file->pp_cond, file->lines);
}

void browse_get_directory_row(DirectoryStats *directory, std::string cells[11])
{
    for (int i = 0; i < 11; ++i)
        cells[i].clear();
    if (!directory)
        return;
    cells[0] = directory->path ? directory->path : "";
    cells[1] = format_u(directory->files);
    cells[2] = format_u(directory->bytes);
    cells[3] = format_u(directory->total_bytes);
    cells[4] = format_u(directory->lines);
    cells[5] = format_u(directory->total_lines);
    cells[6] = format_u(directory->items);
    cells[7] = format_u(directory->code_bytes);
    // Both shares in this row rest on the directory's own sums: 300 code bytes in 1200 bytes give
    // "25.00 %".
    cells[8] = ratio(directory->code_bytes, directory->bytes);
    cells[9] = format_u(directory->loc);
    cells[10] = ratio(directory->loc, directory->lines);
}
