// The browse list view without a window: the column sets, the lists the view
// shows (items, files, directories, class metrics and the lists about a
// clicked row) with their fill frame, cell texts, sorting by column, header
// marks, column tips, the fitting of a cell text, the tab-separated export
// and the right-button popup menu as a description that the window class
// turns into a menu.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/views/browse_adapter.h"
#include "shell/views/tree_model.h"

enum : int {
    CMD_TREE_VIEW = 11300,
    CMD_LIST_SHOW_SOURCE = 11313,
    CMD_EXPORT_FILE = 11337,
    CMD_EXPORT_CLIPBOARD = 11338,
    CMD_LIST_SOURCE_VIEW = 11343,
    CMD_GRID_LINES = 11344,
};

// Sort direction words.
enum : uint32_t { SORT_ASCENDING = 16, SORT_DESCENDING = 32 };
// Header mark bitmaps: a triangle pointing up, one pointing down.
enum : int { MARK_UP = 201, MARK_DOWN = 202 };

// One column of a column set.
struct ListColumn {
    const char *title_functions;
    const char *title_types;
    int align;  // 0 left, 1 right
    int key;
    const char *tooltip;
    // Run-time state.
    int max_width = 0;
    int sorted = 0;
    uint32_t direction = SORT_DESCENDING;
};

enum class ColumnSet { FUNCTIONS, TYPES, FILES, DIRECTORIES, CLASSES };
// The columns of a set for a tool mask.
std::vector<ListColumn> MakeColumnSet(ColumnSet set, uint32_t tool_mask);

// One row: the first column's text, the image and the adapter handle (null
// for a marker row). Every other cell is asked for when it is needed.
struct ListRow {
    std::string text;
    uint32_t image = 0;
    void *handle = nullptr;
};

using MeasureText = std::function<int(const std::string &)>;

// "0" repeated n times (n the smallest number at least 1 with 10^n not below
// rows) and three blanks: the text measured for the index column.
std::string IndexWidthText(size_t rows);
// The text a cell of usable width shows: the text itself when it is
// narrower, else its longest head of whole UTF-8 characters (at least one)
// that fits with "..." appended, followed by "...".
std::string FitCellText(const std::string &text, int usable, const MeasureText &measure);

class ListViewModel {
public:
    ListViewModel(const BrowseAdapter &adapter, uint32_t tool_mask, void **items, uint32_t count,
                  uint32_t view_mode, uint32_t view_kind);

    // Runs the first list (the view's initial update).
    void InitialFill();
    // Runs a command of the view; false when it is none of its commands.
    bool OnCommand(int id);

    // The list shown.
    const std::vector<ListRow> &rows() const { return rows_; }
    const std::vector<ListColumn> &columns() const { return columns_; }
    ColumnSet column_set() const { return set_; }
    bool IsItemList() const { return (view_mode & BROWSE_ITEMS) != 0; }
    bool IsFileList() const { return !IsItemList() && (view_mode & BROWSE_FILES); }
    bool IsDirectoryList() const { return !IsItemList() && !IsFileList() && (view_mode & BROWSE_DIRECTORIES); }
    bool IsClassList() const { return view_mode == 0 && (view_kind & 4); }
    // The title of a column for the running tool kind.
    const char *Title(const ListColumn &column) const;

    // The text of a cell: column is a display column index (by_key false)
    // or a key. A marker row (null handle) has only empty cells.
    std::string GetCellText(void *handle, int column, bool by_key) const;
    // What a cell shows: the row text in column 0, the row's position in the
    // index column, else the cell text.
    std::string DisplayText(size_t row, size_t column) const;

    // A click on a column header: sorts by it and renumbers.
    void OnColumnClick(int column);
    // The mark of a header item: MARK_UP, MARK_DOWN or 0.
    int HeaderMark(int column) const;
    // The tooltip of a column (cut as a tree view tooltip), "" for none.
    std::string ColumnTip(int column) const;

    // A double click on a row's icon or label.
    void OnDoubleClick(int row);
    // The popup for a right click: row is the row hit on its icon or label
    // within the first column, -1 for none. Sets the selected target, path
    // and line.
    std::vector<MenuEntry> BuildPopup(int row);
    std::string CommandText(int id) const;

    // The export text: a header line and one line per row, fields each
    // followed by a TAB, lines ended by eol. TAB, CR and LF inside a field
    // become blanks.
    std::string ExportText(const char *eol) const;
    // The tool word, the list word and ".TXT".
    std::string DefaultExportName() const;
    // Writes the export with "\n" line ends to path; "" when written, else
    // a message naming the file and the system's error.
    std::string ExportToFile(const std::string &path) const;

    uint32_t view_mode = 0;
    uint32_t view_kind = 0;
    int busy = 0;
    int fresh = 1;
    int grid_lines = 0;
    int sort_column = 0;
    uint32_t sort_direction = SORT_ASCENDING;
    void *selected_target = nullptr;
    std::string selected_path;
    uint32_t selected_line = 0;
    // Set when the view closed: a fill that is polling events stops at its
    // next step and changes nothing.
    bool closed = false;

    // What the window supplies: text widths, opening a source position,
    // choosing a file (Source View), checking it, switching to the tree view
    // (true when the tree took over), the exports' dialogs, ending the
    // session, and calls after every change of the rows or of the grid.
    MeasureText measure;
    std::function<void(const std::string &path, uint32_t line)> open_source;
    std::function<std::string()> choose_source_file;
    std::function<bool(const std::string &path)> check_file_exists;
    std::function<bool(uint32_t kind)> open_tree_view;
    std::function<void()> export_to_file;
    std::function<void()> export_to_clipboard;
    std::function<void()> end_session;
    std::function<void()> changed;
    std::function<void()> grid_changed;

    bool type_tool() const { return (tool_mask_ & 0x12) != 0; }
    const char *Pick(const char *types, const char *functions) const { return type_tool() ? types : functions; }

private:
    enum class RowKind { ITEM, FILE, DIRECTORY, CLASS };
    enum class Order { SORTED, UNSORTED };
    struct Pending {
        RowKind kind;
        std::vector<ListRow> rows;
    };

    bool Skip(uint32_t mode, uint32_t kind, bool by_kind) const;
    bool Walkable() const { return items_ && count_; }
    void WalkItems(BrowseViewCode code, Pending &p,
                   const std::function<bool(void *, std::string &, uint32_t &)> &accept);
    void AddRow(Pending &p, std::string text, uint32_t image, void *handle) const;
    // Replaces the list in one step; false (nothing changed) once closed.
    bool Commit(uint32_t mode, uint32_t kind, Pending &p, const char *marker, uint32_t marker_image, Order order,
                bool marker_when_empty = true);
    void SetColumns(ColumnSet set);
    void Measure();
    void SortRows(int key, uint32_t direction);
    int Compare(const ListRow &a, const ListRow &b, int key) const;
    void RowCells(void *handle, std::string *cells) const;
    std::string CellOfRow(const std::string *cells, int key) const;
    void *Target(RowKind kind) const { return selected_kind_ == kind ? selected_target : nullptr; }
    RowKind ShownKind() const;

    void ShowItems(uint32_t mode, uint32_t kind, BrowseViewCode code);
    void ShowFiles(uint32_t mode, BrowseViewCode code);
    void ShowDirectories();
    void ShowClassMetrics();
    void ShowFileContents(uint32_t mode, BrowseViewCode code);
    void ShowRelatedFile();
    void ShowItemDirectory(bool of_file);
    void ShowRelatedItems(uint32_t mode, bool using_items);
    void ShowIncludeFiles(uint32_t mode, bool including);
    void ShowReferenceFiles(uint32_t mode, bool using_files);
    void ShowDirectoryFiles();
    void ShowDirectoryItems(uint32_t mode, uint32_t kind, BrowseViewCode code);
    bool RunList(int id);
    void Changed()
    {
        if (changed)
            changed();
    }

    const BrowseAdapter &adapter_;
    uint32_t tool_mask_;
    void **items_;
    uint32_t count_;
    ColumnSet set_ = ColumnSet::TYPES;
    std::vector<ListColumn> columns_;
    std::vector<ListRow> rows_;
    RowKind selected_kind_ = RowKind::ITEM;
};

// The comparators of the file, directory and class lists (negative, 0,
// positive; 0 when either handle is null).
int CompareFiles(const FileRecord *a, const FileRecord *b, int key);
int CompareDirectories(const DirectoryStats *a, const DirectoryStats *b, int key);
