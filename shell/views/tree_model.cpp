// The browse tree view's lists, relations and popup without a window.
#include "shell/views/tree_model.h"

#include <cstdio>
#include <cstdlib>

#include "shell/options/options.h"

namespace {

// One row ties a menu command to the mode and kind a list is shown under and to the code its walk
// passes on. The same type serves the item lists and the file lists; for the latter RunList passes
// only mode and code, and FileFill stores kind 0.
struct RootList {
    int id;
    uint32_t mode, kind;
    BrowseViewCode code;
};
// Several rows share mode 0x1 and differ only in kind: 11201 has kind 0 and 11244 has kind 8. Code
// that tells these lists apart must therefore compare both values, as RootFill and ResetTree do.
const RootList kRootLists[] = {
    {11201, 0x1, 0, 1},          {11202, 0x5, 0, 2},          {11207, 0x41, 0, 3},
    {11208, 0x81, 0, 4},         {11209, 0x101, 0, 5},        {11210, 0x201, 0, 6},
    {11211, 0x401, 0, 7},        {11212, 0x801, 0, 8},        {11226, 0x100001, 0, 16},
    {11227, 0x200001, 0, 17},    {11228, 0x400001, 0, 18},    {11229, 0x800001, 0, 19},
    {11230, 0x1000001, 0, 20},   {11231, 0x2000001, 0, 21},   {11232, 0x4000001, 0, 22},
    {11237, 0x20000001, 0, 25},  {11238, 0x40000001, 0, 26},  {11243, 0x1, 2, 27},
    {11244, 0x1, 8, 28},         {11246, 0x1, 0x10, 29},      {11247, 0x1, 0x20, 30},
    {11248, 0x1, 0x40, 31},      {11249, 0x1, 0x80, 32},
};
const RootList kFileLists[] = {
    {11203, 0x2, 0, 9}, {11206, 0x22, 0, 10}, {11213, 0x1002, 0, 11}, {11233, 0x8000002, 0, 23}};

// Reset Tree: the command that built the list, by the exact mode (and kind).
const struct {
    // The kind ~0u matches whatever kind is current. A mode without a row here cannot be reset:
    // ResetTree finds nothing and leaves the tree as it is, so a new resettable list needs a row
    // here as well as in RunList.
    uint32_t mode, kind;
    int id;
} kResetCommands[] = {
    {0x1, 0, 11201},         {0x5, 0, 11202},         {0x41, 0, 11207},        {0x81, 0, 11208},
    {0x101, 0, 11209},       {0x201, 0, 11210},       {0x401, 0, 11211},       {0x801, 0, 11212},
    {0x100001, 0, 11226},    {0x200001, 0, 11227},    {0x400001, 0, 11228},    {0x800001, 0, 11229},
    {0x1000001, 0, 11230},   {0x2000001, 0, 11231},   {0x4000001, 0, 11232},   {0x20000001, 0, 11237},
    {0x40000001, 0, 11238},  {0x1, 2, 11243},         {0x1, 8, 11244},         {0x1, 0x10, 11246},
    {0x1, 0x20, 11247},      {0x1, 0x40, 11248},      {0x1, 0x80, 11249},      {0x2, ~0u, 11203},
    {0x22, ~0u, 11206},      {0x1002, ~0u, 11213},    {0x8000002, ~0u, 11233}, {0x9, ~0u, 11204},
    {0x12, ~0u, 11205},      {0x10000002, ~0u, 11234},
};

// Image for rows that stand for no record: the hidden child that gives a node its button, and the
// placeholder of an empty relation list. Items are tested first, then files, and whatever is left
// gets the directory image.
uint32_t marker_image(uint32_t mode)
{
    if (mode & BROWSE_ITEMS)
        return 0;
    if (mode & BROWSE_FILES)
        return 8;
    return 11;
}

std::string or_unknown(const std::string &s) { return s.empty() ? "?" : s; }

}  // namespace

// Keeps the tail, because the file name and line number stand at the end of a place. Text of up to
// 79 characters passes unchanged; 100 characters lose the first 24 and come out as "..." plus 76,
// which is 79 again.
std::string CutTipText(const std::string &text)
{
    if (text.size() < 80)
        return text;
    return "..." + text.substr(text.size() - 76);
}

// Hands the caller's own array to the adapter for sorting and keeps the pointer, so the array must
// outlive the model. A null array forces the count to 0, which the walks rely on. No list is built
// here; that is left to InitialFill.
TreeViewModel::TreeViewModel(const BrowseAdapter &adapter, uint32_t tool_mask, void **items, uint32_t count,
                             uint32_t mode, uint32_t kind)
    : view_mode(mode), view_kind(kind), adapter_(adapter), tool_mask_(tool_mask), items_(items),
      count_(items ? count : 0)
{
    if (items_ && count_)
        adapter_.sort_items(items_, count_);
}

// Goes through OnCommand rather than RunList, so the first fill sets busy and ends with Changed
// like any later command. A starting mode that has neither the item nor the file bit opens the
// directory list.
void TreeViewModel::InitialFill()
{
    if (view_mode & BROWSE_FILES)
        OnCommand(11203);
    else if (!(view_mode & BROWSE_ITEMS))
        OnCommand(11223);
    else
        OnCommand(11201);
}

// ---------------------------------------------------------------- nodes

void TreeViewModel::ApplyExpandableRule(TreeNode *node)
{
    void *h = node->handle;
    // Markers stand for nothing and never get a button.
    if (!h)
        return;
    const uint32_t m = view_mode, k = view_kind;
    bool expandable = false;
    // The first matching test wins. Mode 0x20000001 has to be caught before the general item test,
    // which does not exclude that bit and would ask for used items. Mode 0x41 with kind 0 falls
    // through to that general test, while 0x2001 is answered by has_using_items.
    if (m == 0x101 || (m == BROWSE_ITEMS && k == 8))
        expandable = adapter_.has_derived_classes(h);
    else if (m == BROWSE_ITEMS && (k == 16 || k == 32))
        expandable = false;
    else if (m == 0x20000001)
        expandable = false;
    else if (m == 0x2001)
        expandable = adapter_.has_using_items(h);
    else if ((m & BROWSE_ITEMS) && !(m & 0x100) && !(m & 0x2000) && !(k & (8 | 16 | 32)))
        expandable = adapter_.has_used_items(h);
    else if (m == 0x2002)
        expandable = browse_has_including_files(static_cast<FileRecord *>(h));
    else if (m == 0x8002)
        expandable = adapter_.has_file_using_file(h, items_, count_);
    else if (m == 0x10002)
        expandable = adapter_.has_file_used_by_file(h, items_, count_);
    else if ((m & BROWSE_FILES) && !(m & (0x2000 | 0x8000 | 0x10000)))
        expandable = browse_has_included_files(static_cast<FileRecord *>(h));
    else if (m & BROWSE_DIRECTORIES)
        expandable = true;
    // The node gets one child with a null handle, just so that the view has something to draw a
    // button for. The real children are fetched when OnExpanding runs, which deletes this marker
    // first.
    if (expandable) {
        auto marker = std::make_unique<TreeNode>();
        marker->image = marker_image(m);
        marker->parent = node;
        marker->row = static_cast<uint32_t>(node->children.size());
        node->children.push_back(std::move(marker));
    }
}

// Appends a node to the parent, or to the top level for a null parent, and returns a pointer the
// tree still owns; it dies with DeleteChildren on an ancestor or with Clear. The view mode and
// kind must already be those of the new list, since the button rule reads them.
TreeNode *TreeViewModel::Insert(TreeNode *parent, const std::string &text, uint32_t image, void *handle)
{
    auto node = std::make_unique<TreeNode>();
    node->text = text;
    node->image = image;
    node->handle = handle;
    node->parent = parent;
    TreeNode *raw = node.get();
    auto &siblings = parent ? parent->children : roots_;
    // The row is the index the node is about to take, so it must be read before the push. Nodes
    // are only appended, which keeps the rows of their siblings right.
    node->row = static_cast<uint32_t>(siblings.size());
    siblings.push_back(std::move(node));
    ApplyExpandableRule(raw);
    return raw;
}

// Checked form of Insert for the list fills: images run from 0 to 12, and a larger number adds
// nothing and returns null. ExpandItem and End call Insert directly and skip this check.
TreeNode *TreeViewModel::InsertNode(TreeNode *parent, const std::string &text, uint32_t image, void *handle)
{
    if (image > 12)
        return nullptr;
    return Insert(parent, text, image, handle);
}

void TreeViewModel::DeleteChildren(TreeNode *node)
{
    // Frees the whole branch below the node, so raw pointers to anything in it are dead
    // afterwards. The node itself stays, with its expanded flag untouched; callers set that
    // themselves.
    node->children.clear();
}

// Changing runs while the old nodes still exist, and only then are they freed and the pointers to
// them dropped. The raised generation tells OnExpanding and ExplodeOne, which may be further up
// the call stack, that the nodes they hold are gone.
void TreeViewModel::Clear()
{
    Changing();
    roots_.clear();
    clicked_node = nullptr;
    selected_node = nullptr;
    ++generation_;
}

// Appends the records related to handle as children of node and returns whether there were any.
// Which relation is walked depends on the current mode and kind. Each walk is a first and next
// pair that refills text, icon and target, and an empty text ends it. Existing children are not
// removed, so OnExpanding clears them beforehand.
bool TreeViewModel::ExpandItem(TreeNode *node, void *handle)
{
    std::string text;
    uint32_t icon = 0;
    void *iter = nullptr, *target = nullptr;
    bool inserted = false;
    auto add = [&] {
        Insert(node, text, icon, target);
        inserted = true;
    };
    if (!handle)
        return false;
    const uint32_t m = view_mode, k = view_kind;
    if (m & BROWSE_ITEMS) {
        // The item relations are given up at once when the session has no items, and the caller
        // then sees the same result as for a record without relations.
        if (!items_ || !count_)
            return false;
        if ((m & 0x100) || k == 8) {
            for (adapter_.first_derived_class(handle, text, icon, iter, target); !text.empty();
                 adapter_.next_derived_class(text, icon, iter, target))
                add();
        } else if (k == 16 || k == 32) {
            for (browse_first_nothing(handle, text, icon, iter, target); !text.empty();
                 browse_next_nothing_reset(text, icon, iter, target))
                add();
        } else if (m & 0x2000) {
            for (adapter_.first_using_item(handle, text, icon, iter, target); !text.empty();
                 adapter_.next_using_item(text, icon, iter, target))
                add();
        } else if (m & 0x4000) {
            for (adapter_.first_used_item(handle, text, icon, iter, target); !text.empty();
                 adapter_.next_used_item(handle, text, icon, iter, target))
                add();
        } else if (m & 0x20000000) {
            for (browse_first_nothing(handle, text, icon, iter, target); !text.empty();
                 browse_next_nothing(text, icon, iter, target))
                add();
        } else {
            for (adapter_.first_member(handle, text, icon, iter, target); !text.empty();
                 adapter_.next_member(text, icon, iter, target))
                add();
        }
    } else if (m & BROWSE_FILES) {
        FileRecord *file = static_cast<FileRecord *>(handle);
        if (m & 0x2000) {
            for (browse_first_including_file(file, text, icon, iter, target); !text.empty();
                 browse_next_file_node(text, icon, iter, target))
                add();
        } else if (m & (0x8000 | 0x10000)) {
            adapter_.reset_marks(1);
            bool using_files = m & 0x8000;
            // Both directions share one loop because their adapter functions take the same
            // arguments: mode 0x8002 walks the files that use this one, mode 0x10002 the files it
            // uses. Unlike the other relations, these walks also get the item array and a running
            // index.
            auto first = using_files ? adapter_.first_file_using_file : adapter_.first_file_used_by_file;
            auto next = using_files ? adapter_.next_file_using_file : adapter_.next_file_used_by_file;
            uint32_t index = 0;
            for (first(handle, items_, count_, index, text, icon, iter, target); !text.empty();
                 next(handle, items_, count_, index, text, icon, iter, target))
                add();
        } else {
            for (browse_first_tree_include(file, text, icon, iter, target); !text.empty();
                 browse_next_tree_include(text, icon, iter, target))
                add();
        }
    } else if (m & BROWSE_DIRECTORIES) {
        // The directory's files replace the whole tree; the node is gone.
        selected_target = handle;
        // Target hands out selected_target only when this kind matches, so the two are set
        // together. Setting them here makes the opened directory the selection for later commands
        // such as 11225.
        selected_kind_ = BROWSE_DIRECTORIES;
        FilesInDirectory(handle);
        // FilesInDirectory has cleared the tree, so node is a dangling pointer by now. Returning
        // false, together with the changed generation, keeps OnExpanding from writing to it.
        return false;
    }
    return inserted;
}

// Opens or closes a node on the view's request. True means the node has its new state; false means
// that it is null, that no children were found, or that the whole tree was replaced and the node
// must not be used again.
bool TreeViewModel::OnExpanding(TreeNode *node, bool expand)
{
    if (!node)
        return false;
    // Closing throws the children away and asks the button rule again, so the next opening reads
    // the relation afresh instead of showing old rows.
    if (!expand) {
        DeleteChildren(node);
        ApplyExpandableRule(node);
        node->expanded = false;
        if (view_mode & BROWSE_FILES)
            adapter_.reset_marks(1);
        return true;
    }
    DeleteChildren(node);
    // Taken before ExpandItem because opening a directory frees this very node. Comparing the
    // number afterwards is the only way to know whether node may still be touched.
    const uint64_t generation = generation_;
    // The adapter's walk polls window events: commands that arrive meanwhile
    // are dropped as during a list command.
    const int was_busy = busy;
    busy = 1;
    bool any = ExpandItem(node, node->handle);
    // The former value is put back rather than 0, since an explode command gets here with busy
    // already 1 and must stay protected for the rest of its run.
    busy = was_busy;
    if (generation != generation_)
        return false;
    // The marker was deleted above and nothing replaced it, so a node whose relation turns out to
    // be empty loses its button.
    if (!any)
        return false;
    node->expanded = true;
    node->expanded_once = true;
    return true;
}

// Opens a branch completely, but each record only once. The marks are what ends the walk on
// circular relations: with A using B and B using A, the second A is found marked and stays closed
// with its button. ExplodeNode must have reset the marks before.
void TreeViewModel::ExplodeOne(TreeNode *start, int is_file, uint64_t generation)
{
    // Depth first, each node before its children and the children in order,
    // with a stack of its own: a chain of relations may be deeper than the
    // call stack.
    std::vector<TreeNode *> pending{start};
    // A changed generation means that the pointers on the stack belong to freed nodes, so the loop
    // has to stop before it takes another one. The closed flag ends it when the session goes away
    // during a walk.
    while (!pending.empty() && generation == generation_ && !closed) {
        TreeNode *node = pending.back();
        pending.pop_back();
        if (!node || !node->handle)
            continue;
        void *h = node->handle;
        if (adapter_.get_mark(h, is_file))
            continue;
        // A node that is already open is brought back to its closed state first, so that its
        // children are loaded once more and not doubled. A child left after the rule ran is the
        // marker, and it means there is something to open.
        DeleteChildren(node);
        ApplyExpandableRule(node);
        node->expanded = node->expanded_once = false;
        if (!node->children.empty())
            OnExpanding(node, true);
        if (generation != generation_ || closed)
            return;
        adapter_.set_mark(h, is_file);
        // Pushed last to first because the stack hands out the newest entry: children A, B, C go
        // on as C, B, A, so A and its whole branch are done before B.
        for (size_t i = node->children.size(); i-- > 0;)
            pending.push_back(node->children[i].get());
    }
}

void TreeViewModel::ExplodeNode(TreeNode *node)
{
    // Directory records carry no marks: the directory list does not explode.
    if (view_mode & BROWSE_DIRECTORIES)
        return;
    Changing();
    // Both mark sets are emptied, since marks left by an earlier explode or file walk would make
    // ExplodeOne skip records it has not opened in this run.
    adapter_.reset_marks(0);
    adapter_.reset_marks(1);
    ExplodeOne(node, (view_mode & BROWSE_ITEMS) ? 0 : 1, generation_);
}

// Counts the nodes whose ancestors are all expanded, for the title of the popup. Markers below
// closed nodes are left out: one open node with 3 closed children beside one closed node gives 5.
uint32_t TreeViewModel::CountShownNodes() const
{
    uint32_t count = 0;
    std::vector<const TreeNode *> pending;
    for (const auto &n : roots_)
        pending.push_back(n.get());
    while (!pending.empty()) {
        const TreeNode *n = pending.back();
        pending.pop_back();
        ++count;
        if (n->expanded)
            for (const auto &c : n->children)
                pending.push_back(c.get());
    }
    return count;
}

TreeNode::~TreeNode()
{
    // Deep branches are taken apart without a call per level.
    std::vector<std::unique_ptr<TreeNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<TreeNode> n = std::move(pending.back());
        pending.pop_back();
        if (!n)
            continue;
        // The grandchildren move to the flat list before n goes out of scope, so n is destroyed
        // without children and its own destructor finds nothing to do. The nesting stays shallow
        // however deep the branch is.
        for (auto &c : n->children)
            pending.push_back(std::move(c));
        n->children.clear();
    }
}

// An empty result means no tooltip. That is the case for markers and placeholders, which have a
// null handle, and for records whose place or name cell is empty.
std::string TreeViewModel::TooltipText(const TreeNode *node) const
{
    if (!node || !node->handle)
        return "";
    const char *unit = (tool_mask_ & (TOOL_ZEB | TOOL_ZAP)) ? " types" : " functions";
    std::string text;
    if (view_mode & BROWSE_ITEMS) {
        std::string place, line;
        adapter_.get_definition_place(node->handle, place, line);
        if (place.empty())
            return "";
        text = place + ", " + line;
    } else if (view_mode & BROWSE_FILES) {
        std::string cells[18];
        browse_get_file_row(static_cast<FileRecord *>(node->handle), cells);
        if (cells[1].empty())
            return "";
        text = cells[2] + " bytes, " + cells[4] + " lines, " + cells[6] + unit;
    } else if (view_mode & BROWSE_DIRECTORIES) {
        std::string cells[11];
        browse_get_directory_row(static_cast<DirectoryStats *>(node->handle), cells);
        if (cells[0].empty())
            return "";
        text = cells[1] + " files, " + cells[2] + " bytes, " + cells[4] + " lines, " + cells[6] + unit;
    }
    return CutTipText(text);
}

// ---------------------------------------------------------------- lists

bool TreeViewModel::Unchanged(uint32_t mode) const
{
    // Lets a fill return early when its list is already on show. It compares the mode alone, so
    // RootFill adds its own test of the kind. While fresh or resetting is set the list is rebuilt
    // in any case.
    return view_mode == mode && !fresh && !resetting;
}

// Common start of each fill. The old tree goes first, while the old mode is still set, and the new
// mode and kind must be in place before the first node is inserted, because the button rule
// depends on them.
void TreeViewModel::Begin(uint32_t mode, uint32_t kind)
{
    Clear();
    view_mode = mode;
    view_kind = kind;
    fresh = 0;
}

// Common end of each fill. An empty list gets one placeholder row with a null handle, so it shows
// no button and commands find no record behind it. Only item lists that are not empty have their
// first row selected.
void TreeViewModel::End(uint32_t empty_image, const char *empty_text)
{
    if (roots_.empty())
        Insert(nullptr, empty_text, empty_image, nullptr);
    else if (view_mode & BROWSE_ITEMS)
        selected_node = roots_.front().get();
}

// Offers each item the adapter returns to accept, which may refuse it and gets text and icon by
// reference, so it can also change what is shown. The index is never advanced here; next_item has
// to do that.
void TreeViewModel::WalkItems(BrowseViewCode code, const std::function<bool(void *, std::string &, uint32_t &)> &accept)
{
    uint32_t index = 0;
    while (items_ && count_ && index < count_ && !closed) {
        std::string text;
        uint32_t icon = 0;
        void *item = nullptr;
        if (!adapter_.next_item(items_, count_, index, text, icon, item, code))
            break;
        // An empty text skips just this item, and the walk ends when next_item returns false. In
        // the relation walks of ExpandItem an empty text is the end itself.
        if (!text.empty() && accept(item, text, icon))
            InsertNode(nullptr, text, icon, item);
    }
}

void TreeViewModel::RootFill(uint32_t mode, uint32_t kind, BrowseViewCode code)
{
    // Without the kind test, going from "Show All Items" (mode 0x1, kind 0) to 11244 (mode 0x1,
    // kind 8) would count as unchanged and leave the old list standing.
    if (Unchanged(mode) && view_kind == kind)
        return;
    Begin(mode, kind);
    WalkItems(code, [](void *, std::string &, uint32_t &) { return true; });
    End(0);
}

void TreeViewModel::FileFill(uint32_t mode, BrowseViewCode code)
{
    if (Unchanged(mode))
        return;
    Begin(mode, 0);
    uint32_t index = 0;
    for (;;) {
        std::string text;
        uint32_t icon = 0;
        FileRecord *file = nullptr;
        if (!browse_next_file(index, text, icon, file, code))
            break;
        if (!text.empty())
            InsertNode(nullptr, text, icon, file);
    }
    End(8);
}

// Has no Unchanged test, so the command reads the directories again even when they are on show.
// Each node gets a button, since the rule treats directories as expandable without asking.
void TreeViewModel::DirectoryFill()
{
    Begin(BROWSE_DIRECTORIES, 0);
    std::string text;
    DirectoryStats *dir = nullptr;
    for (browse_first_directory(text, dir); !text.empty(); browse_next_directory(text, dir))
        InsertNode(nullptr, text, 12, dir);
    End(11);
}

void TreeViewModel::FileContents(uint32_t mode, BrowseViewCode code, void *file)
{
    if (Unchanged(mode))
        return;
    Begin(mode, 0);
    // Remembered for Reset Tree, because by then the popup may have made one of the listed items
    // the selection. A null file is stored too and leaves only the placeholder row.
    list_target_ = file;
    if (file)
        WalkItems(code, [&](void *item, std::string &text, uint32_t &icon) {
            return adapter_.item_in_file(file, item, text, icon) != 0;
        });
    End(0);
}

void TreeViewModel::DirectoryItems(uint32_t mode, uint32_t kind, BrowseViewCode code, void *dir)
{
    Begin(mode, kind);
    if (dir)
        WalkItems(code, [&](void *item, std::string &text, uint32_t &icon) {
            return adapter_.item_in_directory(dir, item, text, icon) != 0;
        });
    End(0);
}

void TreeViewModel::RelatedFile(void *item)
{
    if (Unchanged(0x12))
        return;
    Begin(0x12, 0);
    list_target_ = item;
    std::string text;
    uint32_t icon = 8;
    void *file = nullptr;
    if (item && adapter_.get_item_file(item, text, icon, file) && !text.empty())
        InsertNode(nullptr, text, icon, file);
    End(8, "[?]");
}

// Shows the first directory that holds the target and stops there, so the list has one row at
// most. The of_file flag must fit the target, as it decides whether the pointer is read as a file
// record or handed to the adapter as an item.
void TreeViewModel::RelatedDirectory(void *target, bool of_file)
{
    Begin(BROWSE_DIRECTORIES, 0);
    std::string text;
    DirectoryStats *dir = nullptr;
    if (target)
        for (browse_first_directory(text, dir); !text.empty(); browse_next_directory(text, dir)) {
            bool lies = of_file ? browse_file_lies_in_directory(static_cast<FileRecord *>(target), dir)
                                : adapter_.item_lies_in_directory(target, dir);
            if (lies) {
                InsertNode(nullptr, text, 12, dir);
                break;
            }
        }
    End(11);
}

void TreeViewModel::RelationList(uint32_t mode, void *target)
{
    Begin(mode, 0);
    // The root level is the children of a node that is not shown.
    TreeNode root;
    // ExpandItem chooses the relation by view_mode, so Begin has to come first. A null target adds
    // nothing, and End then puts in the placeholder.
    ExpandItem(&root, target);
    for (auto &child : root.children) {
        // The children were inserted with the local root as their parent, and that pointer would
        // dangle once this function returns. Top-level nodes have a null parent. The moved-out
        // entries left in root are null, which the TreeNode destructor skips.
        child->parent = nullptr;
        child->row = static_cast<uint32_t>(roots_.size());
        roots_.push_back(std::move(child));
    }
    End(marker_image(mode));
}

void TreeViewModel::IncludedFiles(void *file)
{
    if (Unchanged(0x10000002))
        return;
    Begin(0x10000002, 0);
    list_target_ = file;
    std::string text;
    uint32_t icon = 0;
    void *iter = nullptr, *target = nullptr;
    if (file)
        for (browse_first_included_file(static_cast<FileRecord *>(file), text, icon, iter, target); !text.empty();
             browse_next_file_node(text, icon, iter, target))
            InsertNode(nullptr, text, icon, target);
    End(8, "[?]");
}

// Reached by command 11224 and also by opening a node of the directory list. In the second case
// Begin frees the node being opened, so dir must be the record and not anything owned by the tree.
void TreeViewModel::FilesInDirectory(void *dir)
{
    Begin(0x40002, 0);
    std::string text;
    uint32_t icon = 0;
    FileRecord *file = nullptr;
    if (dir)
        for (browse_first_file_in_directory(static_cast<DirectoryStats *>(dir), text, icon, file); !text.empty();
             browse_next_file_in_directory(static_cast<DirectoryStats *>(dir), text, icon, file))
            InsertNode(nullptr, text, icon, file);
    End(8);
}

// The selected target when it is of the kind a command needs, else null.
void *TreeViewModel::Target(uint32_t kind) const
{
    // Guards the casts in the list fills: a file command run while an item is selected gets null
    // instead of an item pointer read as a file record, and its list then shows just the
    // placeholder.
    return selected_kind_ == kind ? selected_target : nullptr;
}

// Returns false only for a command that builds no list. The two tables cover the lists that depend
// on nothing but the command; the switch holds those that need the selected record, and the
// directory list.
bool TreeViewModel::RunList(int id)
{
    for (const RootList &l : kRootLists)
        if (l.id == id) {
            RootFill(l.mode, l.kind, l.code);
            return true;
        }
    for (const RootList &l : kFileLists)
        if (l.id == id) {
            FileFill(l.mode, l.code);
            return true;
        }
    // Reset Tree rebuilds a list about a node for the node it was built for.
    const bool again = resetting != 0;
    switch (id) {
    case 11223: DirectoryFill(); return true;
    // In the list this builds, a popup on an item sets the selected kind to items, so Target would
    // give null on a reset. The stored file is used instead.
    case 11204: FileContents(0x9, 2, again ? list_target_ : Target(BROWSE_FILES)); return true;
    case 11239: FileContents(0x80000001, 1, Target(BROWSE_FILES)); return true;
    case 11205: RelatedFile(again ? list_target_ : Target(BROWSE_ITEMS)); return true;
    case 11241: RelatedDirectory(Target(BROWSE_ITEMS), false); return true;
    case 11242: RelatedDirectory(Target(BROWSE_FILES), true); return true;
    case 11218: RelationList(0x2001, Target(BROWSE_ITEMS)); return true;
    case 11219: RelationList(0x4001, Target(BROWSE_ITEMS)); return true;
    case 11220: RelationList(0x2002, Target(BROWSE_FILES)); return true;
    case 11221: RelationList(0x8002, Target(BROWSE_FILES)); return true;
    case 11222: RelationList(0x10002, Target(BROWSE_FILES)); return true;
    case 11234: IncludedFiles(again ? list_target_ : Target(BROWSE_FILES)); return true;
    case 11224: FilesInDirectory(Target(BROWSE_DIRECTORIES)); return true;
    case 11225: DirectoryItems(0x80001, 0, 2, Target(BROWSE_DIRECTORIES)); return true;
    // Kind 1 keeps this list distinct from "Show All Items", which has the same mode 0x1 with kind
    // 0. That way command 11201 still refills the tree afterwards, and its menu entry is not
    // checked.
    case 11240: DirectoryItems(0x1, 1, 1, Target(BROWSE_DIRECTORIES)); return true;
    }
    return false;
}

void TreeViewModel::ResetTree()
{
    for (const auto &r : kResetCommands)
        if (r.mode == view_mode && (r.kind == ~0u || r.kind == view_kind)) {
            // Makes Unchanged answer false, as the command found here is by definition that of the
            // list on show and would otherwise return without doing anything.
            resetting = 1;
            RunList(r.id);
            resetting = 0;
            return;
        }
}

// Returns true for each command that belongs to the view, even one that is dropped, and false for
// foreign ids so that the caller can pass them on.
bool TreeViewModel::OnCommand(int id)
{
    // Tested before busy, so that a session can be stopped in the middle of a long walk. Nothing
    // of the model is touched after the callback.
    if (id == CMD_STOP_BROWSE || id == MSG_CLOSE_BROWSE_VIEW) {
        if (end_session)
            end_session();
        return true;
    }
    const bool known = (id >= 11200 && id <= 11249 && id != 11216 && id != 11235 && id != 11236);
    if (!known)
        return false;
    // A walk in progress holds pointers into the tree, and a second command could clear it
    // underneath. The command is swallowed, not queued.
    if (busy)
        return true;
    busy = 1;
    switch (id) {
    case CMD_RESET_TREE: ResetTree(); break;
    case CMD_SHOW_SOURCE:
        if (open_source)
            open_source(selected_path, selected_line);
        break;
    case CMD_SOURCE_VIEW:
        if (choose_source_file) {
            std::string path = choose_source_file();
            if (!path.empty()) {
                selected_path = path;
                selected_line = 1;
                if (open_source)
                    open_source(selected_path, selected_line);
            }
        }
        break;
    // The node is the one of the last popup. It is null after a click on empty space or after the
    // list was rebuilt, and ExplodeOne then opens nothing.
    case CMD_EXPLODE: ExplodeNode(clicked_node); break;
    case CMD_LIST_VIEW: {
        uint32_t kind = (view_mode & BROWSE_ITEMS)   ? BROWSE_ITEMS
                        : (view_mode & BROWSE_FILES) ? BROWSE_FILES
                                                     : BROWSE_DIRECTORIES;
        if (open_list_view)
            open_list_view(kind);
        break;
    }
    default: RunList(id); break;
    }
    busy = 0;
    // Sent after each command that gets this far, also when the list stayed the same, and with
    // busy already back at 0 so that commands issued from it are accepted.
    Changed();
    return true;
}

// ---------------------------------------------------------------- popup

std::string TreeViewModel::CommandText(int id) const
{
    // The texts vary with the tool and, for 11214 and 11217, with the list on show, so the popup
    // asks for them anew each time. An id without a text gives an empty string.
    switch (id) {
    case 11200: return "List View";
    case 11201: return (tool_mask_ & TOOL_ZIR) ? "Show All Items" : Pick("Show Types", "Show Functions");
    case 11202: return Pick("Show Defined Types", "Show Defined Functions");
    case 11203: return "Show Files";
    case 11204: return "Show File Contents";
    case 11205: return "Show Related File";
    case 11206: return "Show Processed Files";
    case 11207: return Pick("Show Topmost Types", "Show Topmost Functions");
    case 11208: return "Show Class Types";
    case 11209: return "Show Type Inheritance";
    case 11210: return "Show Structure Types";
    case 11211: return "Show Union Types";
    case 11212: return "Show Enumeration Types";
    case 11213: return "Show Include Files";
    case 11214: return (view_mode & BROWSE_ITEMS) ? "Show Source" : "Show File Source";
    case 11215: return "Reset Tree";
    case 11217:
        if (view_mode & BROWSE_ITEMS)
            return Pick("Explode Type Tree", "Explode Function Tree");
        return "Explode File Tree";
    case 11218: return Pick("Show Using Types", "Show Calling Functions");
    case 11219: return Pick("Show Used Types", "Show Called Functions");
    case 11220: return "Show Including Files";
    case 11221: return Pick("Show Files with Referencing Types", "Show Files with Referencing Functions");
    case 11222: return Pick("Show Files with Referenced Types", "Show Files with Referenced Functions");
    case 11223: return "Show Directories";
    case 11224: return "Show Related Files";
    case 11225: return Pick("Show Related Types", "Show Related Functions");
    case 11226: return "Show Used Functions";
    case 11227: return "Show Unused Functions";
    case 11228: return "Show Undefined Functions";
    case 11229: return Pick("Show Max.-Nested Types", "Show Max.-Nested Functions");
    case 11230: return "Show Undefined Used Functions";
    case 11231: return "Show Unused Defined Functions";
    case 11232: return "Show Prototype-Only Functions";
    case 11233: return "Show Max.-Nested Files";
    case 11234: return "Show Included Files";
    case 11237: return "Show Functions";
    case 11238: return Pick("Show Multiple Defined Types", "Show Multiple Defined Functions");
    case 11239: return "Show File Contents (all)";
    case 11240: return Pick("Show Related Types (all)", "Show Related Functions (all)");
    case 11241:
    case 11242: return "Show Related Directory";
    case 11243: return "Show Interface Types";
    case 11244: return "Show Max.-Type Inheritance";
    case 11245: return "Source View";
    case 11246: return "Show Interface Inheritance";
    case 11247: return "Show Max.-Interface Inheritance";
    case 11248: return "Show C++ Constructors/Destructors";
    case 11249: return "Show C++ Operator Methods";
    case 10058: return "Stop Browse";
    }
    return "";
}

// Builds the menu and also sets the selection that the commands work on, so it has to run before a
// command that needs the clicked record. A null node stands for a click on empty space: path, line
// and clicked node are cleared, and the title shows the node count.
std::vector<MenuEntry> TreeViewModel::BuildPopup(TreeNode *node)
{
    auto cmd = [&](int id, bool checked = false) {
        MenuEntry e;
        e.id = id;
        e.text = CommandText(id);
        e.checked = checked;
        return e;
    };
    const uint32_t m = view_mode, k = view_kind;
    std::vector<MenuEntry> P;
    clicked_node = node;
    selected_path.clear();
    selected_line = 0;

    if (node) {
        std::string title = node->text, place;
        selected_target = node->handle;
        selected_kind_ = (m & BROWSE_ITEMS) ? BROWSE_ITEMS : (m & BROWSE_FILES) ? BROWSE_FILES : BROWSE_DIRECTORIES;
        if (m & BROWSE_ITEMS) {
            std::string file, line;
            if (node->handle)
                adapter_.get_definition_place(node->handle, file, line);
            selected_path = file;
            // An empty or non-numeric line gives 0, while the menu text shows "?" for an empty
            // one.
            selected_line = static_cast<uint32_t>(std::strtoul(line.c_str(), nullptr, 10));
            // Only the name after the last slash goes into the menu: "src/a.c" and "12" become
            // "a.c, 12". The full path stays in selected_path for Show Source.
            size_t slash = file.rfind('/');
            place = or_unknown(slash == std::string::npos ? file : file.substr(slash + 1)) + ", " + or_unknown(line);
        } else if (m & BROWSE_FILES) {
            std::string cells[18];
            browse_get_file_row(static_cast<FileRecord *>(node->handle), cells);
            selected_path = cells[0] + cells[1];
            selected_line = 1;
            place = or_unknown(cells[4]) + " lines, " + or_unknown(cells[2]) + " bytes";
            size_t slash = title.rfind('/');
            if (slash != std::string::npos)
                title = title.substr(slash + 1);
        }
        P.push_back(MenuInfo(MENU_INFO_TITLE, title, true));
        if (!place.empty())
            P.push_back(MenuInfo(MENU_INFO_PLACE, place, true));
        P.push_back(MenuSeparator());
        // Placeholder rows have no record, so they get the title and the general entries but no
        // submenu of commands for a selected record.
        if (node->handle) {
            if (m & BROWSE_ITEMS) {
                std::vector<MenuEntry> B;
                std::string text;
                uint32_t icon = 0;
                void *iter = nullptr, *target = nullptr;
                if (m & 0x100) {
                    for (adapter_.first_base_class(node->handle, text, icon, iter, target); !text.empty();
                         adapter_.next_base_class(text, icon, iter, target)) {
                        adapter_.cut_display_text(text);
                        B.push_back(MenuInfo(MENU_INFO_BASE, text, false));
                    }
                } else if (k & 0x10) {
                    for (browse_first_nothing(node->handle, text, icon, iter, target); !text.empty();
                         browse_next_nothing_reset(text, icon, iter, target))
                        B.push_back(MenuInfo(MENU_INFO_BASE, text, false));
                }
                // With no entry or just one, neither the submenu nor its separator is added.
                if (B.size() > 1) {
                    P.push_back(MenuSubmenu((m & 0x100) ? "Super Classes" : "Super Interfaces", std::move(B)));
                    P.push_back(MenuSeparator());
                }
            }
            std::vector<MenuEntry> S;
            std::string s_title;
            if (m & BROWSE_ITEMS) {
                for (int id : {11214, 11205, 11241, 11218, 11219, 11217})
                    S.push_back(cmd(id));
                s_title = Pick("Selected Type", "Selected Function");
            } else if (m & BROWSE_FILES) {
                for (int id : {11214, 11204, 11239})
                    S.push_back(cmd(id));
                if (tool_mask_ & 0x4B) {
                    S.push_back(cmd(11234));
                    S.push_back(cmd(11220));
                }
                for (int id : {11222, 11221, 11242})
                    S.push_back(cmd(id));
                // In these two modes ExpandItem resets the file marks on each opening, and
                // ExplodeOne needs those marks to stop at files it has already opened. Exploding
                // is therefore not offered here.
                if (!(m & (0x8000 | 0x10000)))
                    S.push_back(cmd(11217));
                s_title = "Selected File";
            } else {
                for (int id : {11224, 11225, 11240})
                    S.push_back(cmd(id));
                s_title = "Selected Directory";
            }
            P.push_back(MenuSubmenu(s_title, std::move(S)));
            P.push_back(MenuSeparator());
        }
    } else {
        const char *title = (m & BROWSE_ITEMS)         ? Pick("Data Types", "Functions")
                            : (m & BROWSE_FILES)       ? "Files"
                            : (m & BROWSE_DIRECTORIES) ? "Directories"
                                                       : "List Items";
        char line[64];
        std::snprintf(line, sizeof line, "%u ", CountShownNodes());
        P.push_back(MenuInfo(MENU_INFO_TITLE, line + std::string(title), true));
        P.push_back(MenuSeparator());
    }

    std::vector<MenuEntry> V;
    if (tool_mask_ & TOOL_ZIR) {
        // Mode 0x1 is shared by several kinds, so this check mark needs an exact match of both
        // values. Most entries below have a bit of their own in the mode or kind and test just
        // that.
        V.push_back(cmd(11201, m == 0x1 && k == 0));
        V.push_back(cmd(11237, (m & 0x20000000) != 0));
    } else {
        V.push_back(cmd(11201, m == 0x1 && k == 0));
    }
    V.push_back(cmd(11202, (m & 4) != 0));
    V.push_back(cmd(11238, (m & 0x40000000) != 0));
    if (!type_tool()) {
        V.push_back(cmd(11228, (m & 0x400000) != 0));
        V.push_back(cmd(11226, (m & 0x100000) != 0));
        V.push_back(cmd(11227, (m & 0x200000) != 0));
        V.push_back(cmd(11230, (m & 0x1000000) != 0));
        V.push_back(cmd(11231, (m & 0x2000000) != 0));
        if (tool_mask_ & 0x41)
            V.push_back(cmd(11232, (m & 0x4000000) != 0));
    }
    V.push_back(cmd(11207, (m & 0x40) != 0));
    V.push_back(cmd(11229, (m & 0x800000) != 0));
    if (tool_mask_ & TOOL_ZOK) {
        V.push_back(cmd(11248, (k & 0x40) != 0));
        V.push_back(cmd(11249, (k & 0x80) != 0));
    }
    if (type_tool()) {
        V.push_back(MenuSeparator());
        V.push_back(cmd(11208, (m & 0x80) != 0));
        if (tool_mask_ & TOOL_ZEB) {
            V.push_back(cmd(11210, (m & 0x200) != 0));
            V.push_back(cmd(11211, (m & 0x400) != 0));
            V.push_back(cmd(11212, (m & 0x800) != 0));
        } else if (tool_mask_ & TOOL_ZAP) {
            V.push_back(cmd(11243, (k & 2) != 0));
        }
        V.push_back(MenuSeparator());
        V.push_back(cmd(11209, (m & 0x100) != 0));
        V.push_back(cmd(11244, (k & 8) != 0));
        if (tool_mask_ & TOOL_ZAP) {
            V.push_back(cmd(11246, (k & 0x10) != 0));
            V.push_back(cmd(11247, (k & 0x20) != 0));
        }
    }
    P.push_back(MenuSubmenu(type_tool() ? "Types" : "Functions", std::move(V)));

    // Tools with one of these mask bits get the submenu of file lists. The others get the plain
    // file list as a single entry, and only while no file list is on show.
    if (tool_mask_ & 0x4B) {
        std::vector<MenuEntry> F;
        F.push_back(cmd(11203, m == 0x2));
        F.push_back(cmd(11206, (m & 0x20) != 0));
        F.push_back(cmd(11213, (m & 0x1000) != 0));
        F.push_back(cmd(11233, (m & 0x8000000) != 0));
        P.push_back(MenuSubmenu("Files", std::move(F)));
    } else if (!(m & BROWSE_FILES)) {
        P.push_back(cmd(11203));
    }
    if (!(m & BROWSE_DIRECTORIES))
        P.push_back(cmd(11223));
    P.push_back(MenuSeparator());
    // The mask covers the bits 0x2000 to 0x80000, which mark lists built around a selected record
    // that have no row in kResetCommands. Mode 0x2001 leaves 0x2000 and hides the entry; mode
    // 0x1002 leaves 0 and shows it.
    if (!(m & 0xFE000))
        P.push_back(cmd(11215));
    P.push_back(cmd(11245));
    P.push_back(MenuSeparator());
    P.push_back(cmd(11200));
    P.push_back(MenuSeparator());
    P.push_back(cmd(10058));
    return P;
}
