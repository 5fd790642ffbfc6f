// Shared by the browse tree view tests: a text picture of the model's tree
// and of a popup menu, and lookups by text.
#pragma once
#include <string>
#include <vector>

#include "shell/views/tree_model.h"

namespace views_test {

// One line per shown node: indentation by depth, the text, the image, and
// "+" for a collapsed node with children, "-" for an expanded one.
inline void dump_nodes(const std::vector<std::unique_ptr<TreeNode>> &nodes, int depth, std::string &out)
{
    for (const auto &n : nodes) {
        out += std::string(static_cast<size_t>(depth) * 2, ' ');
        out += (n->children.empty() ? "  " : n->expanded ? "- " : "+ ");
        out += (n->text.empty() ? "<marker>" : n->text) + " [" + std::to_string(n->image) + "]\n";
        if (n->expanded)
            dump_nodes(n->children, depth + 1, out);
    }
}

inline std::string dump(const TreeViewModel &model)
{
    char head[64];
    std::snprintf(head, sizeof head, "mode 0x%X kind 0x%X\n", model.view_mode, model.view_kind);
    std::string out = head;
    dump_nodes(model.roots(), 0, out);
    return out;
}

inline void dump_menu(const std::vector<MenuEntry> &entries, int depth, std::string &out)
{
    for (const MenuEntry &e : entries) {
        out += std::string(static_cast<size_t>(depth) * 2, ' ');
        if (e.kind == MenuEntry::SEPARATOR)
            out += "----\n";
        else if (e.kind == MenuEntry::SUBMENU) {
            out += e.text + " >\n";
            dump_menu(e.submenu, depth + 1, out);
        } else
            out += std::to_string(e.id) + " " + e.text + (e.checked ? " (checked)" : "") +
                   (e.is_default ? " (default)" : "") + "\n";
    }
}

inline std::string dump(const std::vector<MenuEntry> &menu)
{
    std::string out;
    dump_menu(menu, 0, out);
    return out;
}

// The first node (depth first over shown and hidden children) whose text
// starts with prefix.
inline TreeNode *find(const std::vector<std::unique_ptr<TreeNode>> &nodes, const std::string &prefix)
{
    for (const auto &n : nodes) {
        if (n->text.compare(0, prefix.size(), prefix) == 0)
            return n.get();
        if (TreeNode *f = find(n->children, prefix))
            return f;
    }
    return nullptr;
}

// The first root node whose text contains part.
inline TreeNode *find_root_containing(const std::vector<std::unique_ptr<TreeNode>> &nodes, const std::string &part)
{
    for (const auto &n : nodes)
        if (n->text.find(part) != std::string::npos)
            return n.get();
    return nullptr;
}

inline const MenuEntry *find_submenu(const std::vector<MenuEntry> &menu, const std::string &text)
{
    for (const MenuEntry &e : menu)
        if (e.kind == MenuEntry::SUBMENU && e.text == text)
            return &e;
    return nullptr;
}

inline std::vector<std::string> texts(const std::vector<MenuEntry> &menu)
{
    std::vector<std::string> out;
    for (const MenuEntry &e : menu)
        out.push_back(e.kind == MenuEntry::SEPARATOR ? "-" : e.text);
    return out;
}

}  // namespace views_test
