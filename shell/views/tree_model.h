// The browse tree view without a window: the nodes of the tree control, the
// list shown at the root level (view mode and kind), expanding a node into
// the adapter's relation, tooltips, explosion, the list commands 11200-11249
// with Reset Tree, and the right-button popup menu as a description that the
// window class turns into a menu.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/views/browse_adapter.h"

struct OptionsRecord;

enum : uint32_t {
    BROWSE_ITEMS = 0x1,
    BROWSE_FILES = 0x2,
    BROWSE_DIRECTORIES = 0x20000,
};

// Command ids of the browse views.
enum : int {
    CMD_LIST_VIEW = 11200,
    CMD_SHOW_SOURCE = 11214,
    CMD_RESET_TREE = 11215,
    CMD_EXPLODE = 11217,
    CMD_SOURCE_VIEW = 11245,
    CMD_STOP_BROWSE = 10058,
    MSG_CLOSE_BROWSE_VIEW = 10059,
    MENU_INFO_TITLE = 50000,
    MENU_INFO_PLACE = 50001,
    MENU_INFO_BASE = 50002,
};

// One node of the tree control. handle: the adapter's item, file record or
// directory record, or null for a marker.
struct TreeNode {
    std::string text;
    uint32_t image = 0;
    void *handle = nullptr;
    bool expanded = false;
    bool expanded_once = false;
    TreeNode *parent = nullptr;
    // Place among the parent's children (or the roots).
    uint32_t row = 0;
    std::vector<std::unique_ptr<TreeNode>> children;
    TreeNode() = default;
    TreeNode(const TreeNode &) = delete;
    TreeNode &operator=(const TreeNode &) = delete;
    ~TreeNode();
};

// A popup menu as items: a separator, a command, an information line or a
// submenu.
struct MenuEntry {
    enum Kind { COMMAND, SEPARATOR, SUBMENU } kind = COMMAND;
    int id = 0;
    std::string text;
    bool checked = false;
    bool is_default = false;
    std::vector<MenuEntry> submenu;
};

// Building blocks of the popup descriptions.
inline MenuEntry MenuSeparator()
{
    MenuEntry e;
    e.kind = MenuEntry::SEPARATOR;
    return e;
}
inline MenuEntry MenuInfo(int id, const std::string &text, bool is_default)
{
    MenuEntry e;
    e.id = id;
    e.text = text;
    e.is_default = is_default;
    return e;
}
inline MenuEntry MenuSubmenu(const std::string &text, std::vector<MenuEntry> entries)
{
    MenuEntry e;
    e.kind = MenuEntry::SUBMENU;
    e.text = text;
    e.submenu = std::move(entries);
    return e;
}

class TreeViewModel {
public:
    TreeViewModel(const BrowseAdapter &adapter, uint32_t tool_mask, void **items, uint32_t count,
                  uint32_t view_mode, uint32_t view_kind);

    // Runs the first list (the view's initial update).
    void InitialFill();

    // The root level.
    const std::vector<std::unique_ptr<TreeNode>> &roots() const { return roots_; }
    TreeNode *InsertNode(TreeNode *parent, const std::string &text, uint32_t image, void *handle);
    bool ExpandItem(TreeNode *node, void *handle);
    // TVN_ITEMEXPANDING: false when the control must refuse the expansion.
    bool OnExpanding(TreeNode *node, bool expand);
    void ExplodeNode(TreeNode *node);
    uint32_t CountShownNodes() const;
    // The tooltip of a node ("" for none), already cut to 79 characters.
    std::string TooltipText(const TreeNode *node) const;
    // Runs a command of the view; false when it was not one of its commands.
    bool OnCommand(int id);
    // The popup for a right click on node (null: outside any node or not on
    // its icon or label). Sets clicked node, selected target, path and line.
    std::vector<MenuEntry> BuildPopup(TreeNode *node);

    uint32_t view_mode = 0;
    uint32_t view_kind = 0;
    int busy = 0;
    int fresh = 1;
    int resetting = 0;
    // Set when the view closed: a walk or an explosion that is polling
    // events stops at its next step.
    bool closed = false;
    void *selected_target = nullptr;
    std::string selected_path;
    uint32_t selected_line = 0;
    TreeNode *clicked_node = nullptr;
    // The node the last list selected (its first root node), or null.
    TreeNode *selected_node = nullptr;
    // Changes whenever the whole tree is replaced.
    uint64_t generation() const { return generation_; }
    // The menu text of a command for this tool and list.
    std::string CommandText(int id) const;

    // What the window supplies: opening a source position (Show Source,
    // Source View), choosing a file (Source View), switching to the list
    // view (true when the list view took over), ending the session, a call
    // before the tree is replaced or exploded (the walks that follow poll
    // window events while nodes come and go) and a call after every command.
    std::function<void(const std::string &path, uint32_t line)> open_source;
    std::function<std::string()> choose_source_file;
    std::function<bool(uint32_t kind)> open_list_view;
    std::function<void()> end_session;
    std::function<void()> changing;
    std::function<void()> changed;

    bool type_tool() const { return (tool_mask_ & 0x12) != 0; }
    const char *Pick(const char *types, const char *functions) const { return type_tool() ? types : functions; }

private:
    void ApplyExpandableRule(TreeNode *node);
    TreeNode *Insert(TreeNode *parent, const std::string &text, uint32_t image, void *handle);
    void DeleteChildren(TreeNode *node);
    void Clear();
    bool Unchanged(uint32_t mode) const;
    void Begin(uint32_t mode, uint32_t kind);
    void End(uint32_t empty_image, const char *empty_text = "[nothing]");
    void WalkItems(BrowseViewCode code, const std::function<bool(void *, std::string &, uint32_t &)> &accept);
    void RootFill(uint32_t mode, uint32_t kind, BrowseViewCode code);
    void FileFill(uint32_t mode, BrowseViewCode code);
    void DirectoryFill();
    void FileContents(uint32_t mode, BrowseViewCode code, void *file);
    void DirectoryItems(uint32_t mode, uint32_t kind, BrowseViewCode code, void *dir);
    void RelatedFile(void *item);
    void RelatedDirectory(void *target, bool of_file);
    void RelationList(uint32_t mode, void *target);
    void IncludedFiles(void *file);
    void FilesInDirectory(void *dir);
    void *Target(uint32_t kind) const;
    void ResetTree();
    void ExplodeOne(TreeNode *node, int is_file, uint64_t generation);
    bool RunList(int id);
    void Changing()
    {
        if (changing)
            changing();
    }
    void Changed()
    {
        if (changed)
            changed();
    }

    const BrowseAdapter &adapter_;
    uint32_t tool_mask_;
    void **items_;
    uint32_t count_;
    std::vector<std::unique_ptr<TreeNode>> roots_;
    // Bumped whenever the whole tree is replaced: node pointers held across
    // an adapter walk are stale afterwards.
    uint64_t generation_ = 0;
    // The list kind (BROWSE_ITEMS, BROWSE_FILES, BROWSE_DIRECTORIES) of the
    // selected target, and the target the current list is about.
    uint32_t selected_kind_ = 0;
    void *list_target_ = nullptr;
};

// Cuts a tooltip text: under 80 characters as it is, else "..." and its last
// 76 characters.
std::string CutTipText(const std::string &text);
