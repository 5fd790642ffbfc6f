// Source dependency list ("-M") and include hierarchy tree ("-filetree").
#include "core/deps.h"

#include <unordered_set>

#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/poll.h"
#include "core/tree.h"

// Writes two sections of the text list, one with the files each source includes and one with its
// include tree. Both go through write_source_section, which walks file_table and hands each
// top-level source to a callback. The dependency section reads the flat array in record->includes,
// the tree section the nodes below record->tree_node. The tree writer recurses and keeps its place
// in the shared tree_depth and tree_levels, so these must be set up before its first call.
static const char INDENT[] = "        ";

// FILE_INCLUDED is set as soon as one unit includes the file, so a source that was scanned itself
// but is also included elsewhere gets no entry of its own.
static bool is_top_level_source(const FileRecord *record)
{
    return (record->flags & FILE_SCANNED) && !(record->flags & FILE_INCLUDED);
}

// One section of the list: the title (and the progress line) before the
// first top-level source, then each such source written by `write_source`.
// Nothing is written when no source was scanned.
static void write_source_section(const char *title, const char *progress, void (*write_source)(FileRecord *))
{
    if (!list_stream)
        return;
    bool any = false;
    for (FileRecord *record = file_table; record; record = record->next) {
        poll_gui_events();
        if (!is_top_level_source(record))
            continue;
        if (!any) {
            list_write_boxed_title(list_stream, title, -1, 1, 1);
            msg_printf("%s", progress);
            any = true;
        }
        write_source(record);
    }
    if (any)
        checked_fputs("\n", list_stream);
}

static void write_dependencies(FileRecord *record)
{
    checked_fprintf(list_stream, "\n%s%s :\n", record->dir, record->name);
    if (!record->includes)
        checked_fprintf(list_stream, "%sno files included\n", INDENT);
    for (IncludeRelation *relation = record->includes; relation; relation = relation->next()) {
        checked_fprintf(list_stream, "%s%s%s", INDENT, relation->file()->dir, relation->file()->name);
        // Counting stops at INCLUDE_COUNT_MAX, so a printed count of that size means at least that
        // many.
        if (relation->count > 1)
            checked_fprintf(list_stream, " (%u * included)", relation->count);
        checked_fputs("\n", list_stream);
    }
}

void src_write_dependency_list()
{
    write_source_section("SOURCE FILE - INCLUDE FILE DEPENDENCY (option -M)",
                         "writing source file - include file dependency (option -M)\n", write_dependencies);
}

// The files the tree being written has listed with their children.
static std::unordered_set<const FileRecord *> listed_in_tree;

void src_write_include_tree_nodes(IncludeNode *node)
{
    poll_gui_events();
    for (; node; node = node->next()) {
        poll_gui_events();
        int column = write_tree_indent(true);
        if (node->next()) {
            checked_fprintf(list_stream, "%s ", calltree_chars[8]);
        } else {
            checked_fprintf(list_stream, "%s ", calltree_chars[4]);
            // The last sibling ends its level before its children are written, so their lines are
            // indented with this level already closed.
            tree_levels[tree_depth].open = 0;
        }
        checked_fprintf(list_stream, "%s%s", node->file()->dir, node->file()->name);
        // Null also for a guarded header that was not read again and whose children this tree has
        // already listed; it then gets its name line only.
        if (IncludeNode *children = src_include_children_once(node, listed_in_tree)) {
            tree_depth++;
            tree_levels[tree_depth] = TreeLevel{column + 3, 1};
            src_write_include_tree_nodes(children);
            tree_levels[tree_depth].open = 0;
            // Written before tree_depth drops back, with the children's level already closed: an
            // indentation-only line between this subtree and the next sibling.
            if (node->next())
                write_tree_indent(false);
            tree_depth--;
        }
    }
}

static void write_include_tree_of(FileRecord *record)
{
    checked_fprintf(list_stream, "\n%s%s", record->dir, record->name);
    if (record->tree_node && record->tree_node->child()) {
        // Cleared for each source, so a header expanded under one source is expanded again under
        // the next.
        listed_in_tree.clear();
        tree_depth = 0;
        tree_levels[0] = TreeLevel{1, 1};
        src_write_include_tree_nodes(record->tree_node->child());
    } else {
        checked_fprintf(list_stream, "%sno files included", INDENT);
    }
    checked_fputs("\n", list_stream);
}

void src_write_include_tree()
{
    write_source_section("INCLUDE FILE HIERARCHY TREE (option -filetree)",
                         "writing include file hierarchy tree (option -filetree)\n", write_include_tree_of);
}
