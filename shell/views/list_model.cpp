// The browse list view's lists, cells, sorting, export and popup without a
// window.
#include "shell/views/list_model.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files.h"
#include "shell/options/options.h"

namespace {

// Holds the state and logic of a browse list: it turns command ids into rows and columns, and
// supplies cell texts, sorting, export text and the popup menu. A command passes through OnCommand
// to RunList and one of the Show methods, which collects rows in a Pending and hands them to
// Commit; that replaces the shown list, measures and sorts it and reports the change. Rows keep an
// untyped handle, and ShownKind decides how it is cast and which cell layout applies. The busy
// flag keeps commands from nesting, while closed ends running walks and stops a half-built list
// from being committed. A double click or popup first records the selected target, which the
// commands for related lists then read.
constexpr int R = 1;

// The fourth value is the column's key, which CellOfRow and the compare functions switch on. It
// must stay in step with their mappings, whereas the position in the table merely sets the display
// order.
const ListColumn kFunctionColumns[] = {
    {"Function", "Function", 0, 0, "Function Name"},
    {" ", " ", R, 1, "List Index"},
    {"Type", "Type", 0, 2, "Return Type"},
    {"Status", "Status", 0, 3, "Function Status Information"},
    {"File", "File", 0, 4, "File Name"},
    {"Line", "Line", R, 5, "Line Number"},
    {"Path", "Path", 0, 6, "Path Name"},
    {"Lines", "Lines", R, 7, "Number of Lines"},
    {"Ctrl-Stmts", "Ctrl-Stmts", R, 8, "Number of Control Statements"},
    {"Calls From", "Calls From", R, 9, "Number of Calls from this Function"},
    {"Calls To", "Calls To", R, 10, "Number of Calls to this Function"},
};

const ListColumn kTypeColumns[] = {
    {"Type", "Type", 0, 0, "Type Name"},
    {" ", " ", R, 1, "List Index"},
    {" ", " ", 0, 2, "Type Status Information"},
    {"Package", "Package", 0, 3, "Package Name"},
    {"File", "File", 0, 4, "File Name"},
    {"Line", "Line", R, 5, "Line Number"},
    {"Path", "Path", 0, 6, "Path Name"},
    {"Lines", "Lines", R, 7, "Number of Lines"},
    {"Elements", "Elements", R, 8, "Number of Elements"},
    {"Used By", "Used By", R, 9, "Number of Uses"},
};

// The first title is used by function tools and the second by type tools, see Title; in this table
// they differ just for key 7, "Functions" against "Types".
const ListColumn kFileColumns[] = {
    {"File", "File", 0, 0, "File Name"},
    {" ", " ", R, 1, "List Index"},
    {"Path", "Path", 0, 2, "Path Name"},
    {"Size", "Size", R, 3, "File Size"},
    {"scanned", "scanned", R, 4, "Scanned Bytes"},
    {"Lines", "Lines", R, 5, "Number of Lines"},
    {"scanned", "scanned", R, 6, "Number of scanned Lines"},
    {"Functions", "Types", R, 7, "Number of Items"},
    {"Includes", "Includes", R, 8, "Number of different Include Files"},
    {"scanned", "scanned", R, 9, "Number of scanned Include Files"},
    {"Nesting", "Nesting", R, 10, "Maximum Include File Nesting Level"},
    {"Code Size", "Code Size", R, 11, "Source Code Size"},
    {"Code Ratio", "Code Ratio", R, 12, "Source Code/Comment Ratio"},
    {"LOC", "LOC", R, 13, "Lines Of Code"},
    {"LOC Ratio", "LOC Ratio", R, 14, "Lines Of Code Ratio"},
    {"PP-Lines", "PP-Lines", R, 15, "Preprocessor Lines"},
    {"PP-Lines Ratio", "PP-Lines Ratio", R, 16, "Preprocessor Lines Ratio"},
    {"PP-Cond.", "PP-Cond.", R, 17, "Preprocessor Conditional Lines"},
    {"PP-Cond. Ratio", "PP-Cond. Ratio", R, 18, "Preprocessor Conditional Lines Ratio"},
};

const ListColumn kDirectoryColumns[] = {
    {"Directory", "Directory", 0, 0, "Directory Name"},
    {" ", " ", R, 1, "List Index"},
    {"Files", "Files", R, 2, "Total Number of Files in Directory"},
    {"Size", "Size", R, 3, "Total File Size"},
    {"scanned", "scanned", R, 4, "Total Number of scanned Bytes"},
    {"Lines", "Lines", R, 5, "Total Line Number"},
    {"scanned", "scanned", R, 6, "Total Number of scanned Lines"},
    {"Functions", "Types", R, 7, "Total Number of Items"},
    {"Code Size", "Code Size", R, 8, "Total Source Code Size"},
    {"Code Ratio", "Code Ratio", R, 9, "Total Source Code/Comment Ratio"},
    {"LOC", "LOC", R, 10, "Number of Lines Of Code"},
    {"LOC Ratio", "LOC Ratio", R, 11, "Lines Of Code Ratio"},
};

// Keys 25 to 27 are missing here on purpose of CellOfRow's layout: it maps them to directory, file
// and line of a class, which are fetched by key without being shown as columns.
const ListColumn kClassColumns[] = {
    {"Class", "Class", 0, 0, "Class Name"},
    {" ", " ", R, 1, "List Index"},
    {"MFA", "MFA", R, 2, "Measure of Function Abstraction"},
    {"MAA", "MAA", R, 3, "Measure of Attribute Abstraction"},
    {"DAM", "DAM", R, 4, "Data Access Metric"},
    {"OAM", "OAM", R, 5, "Operation Access Metric"},
    {"DOI", "DOI", R, 6, "Depth of Inheritance"},
    {"NOC", "NOC", R, 7, "Number of Children (Subclasses)"},
    {"NOA", "NOA", R, 8, "Number of Ancestors (Superclasses)"},
    {"DAC", "DAC", R, 9, "Direct Attribute Based Coupling"},
    {"NOM", "NOM", R, 10, "Number of Methods"},
    {"NPrivM", "NPrivM", R, 11, "Number of Private Methods"},
    {"NProtM", "NProtM", R, 12, "Number of Protected Methods"},
    {"CIS", "CIS", R, 13, "Class Interface Size (Number of Public Methods)"},
    {"NOperM", "NOperM", R, 14, "Number of Operator Methods"},
    {"NOI", "NOI", R, 15, "Number of Inline Methods"},
    {"NOP", "NOP", R, 16, "Number of Polymorphic (Virtual) Methods"},
    {"NPM", "NPM", R, 17, "Number of Parameters per Methods"},
    {"NOD", "NOD", R, 18, "Number of Attributes"},
    {"NAD", "NAD", R, 19, "Number of Abstract Data Types"},
    {"NRA", "NRA", R, 20, "Number of Reference Attributes"},
    {"NPrivA", "NPrivA", R, 21, "Number of Private Attributes"},
    {"NProtA", "NProtA", R, 22, "Number of Protected Attributes"},
    {"NPA", "NPA", R, 23, "Number of Public Attributes"},
    {"CEC", "CEC", R, 24, "Class Entropy Complexity"},
};

// Filters by key and keeps the table order. After a column is dropped, position and key differ:
// without the Package column, position 3 of the type list is "File" with key 4. Code that has a
// position must therefore go through columns_ to get the key.
template <size_t N>
std::vector<ListColumn> Keep(const ListColumn (&set)[N], const std::function<bool(int)> &keep)
{
    std::vector<ListColumn> out;
    for (const ListColumn &c : set)
        if (keep(c.key))
            out.push_back(c);
    return out;
}

// Item lists: the same entries in both tables, checked by bits.
struct ItemList {
    int id;
    // Commit stores these two as view_mode and view_kind, where Skip compares them and BuildPopup
    // tests them for its check marks.
    uint32_t mode, kind;
    BrowseViewCode code;
};
// The modes here share bit 0x1 and add a bit of their own, as 0x5 is 0x1 plus 0x4 for 11302. Four
// entries have plain mode 0x1 and differ in kind alone, so kind has to be compared too when
// deciding whether a list is already shown.
const ItemList kItemLists[] = {
    {11301, 0x1, 0, 1},          {11302, 0x5, 0, 2},         {11307, 0x41, 0, 3},
    {11308, 0x81, 0, 4},         {11309, 0x201, 0, 6},       {11310, 0x401, 0, 7},
    {11311, 0x801, 0, 8},        {11322, 0x100001, 0, 16},   {11323, 0x200001, 0, 17},
    {11324, 0x400001, 0, 18},    {11331, 0x800001, 0, 19},   {11325, 0x1000001, 0, 20},
    {11326, 0x2000001, 0, 21},   {11327, 0x4000001, 0, 22},  {11329, 0x20000001, 0, 25},
    {11330, 0x40000001, 0, 26},  {11339, 0x1, 2, 27},        {11341, 0x1, 0x40, 31},
    {11342, 0x1, 0x80, 32},
};
// File lists carry bit 0x2 in place of 0x1, and leave kind at 0, so ShowFiles compares the mode
// alone.
const ItemList kFileLists[] = {
    {11303, 0x2, 0, 9}, {11306, 0x22, 0, 10}, {11312, 0x1002, 0, 11}, {11332, 0x8000002, 0, 23}};

// A null text counts as empty and so sorts before other texts. Names that differ just in case
// compare as equal, which leaves their order to the next criterion or to the stable sort.
int CompareText(const char *a, const char *b) { return strcasecmp(a ? a : "", b ? b : ""); }
template <typename T>
int CompareNumber(T a, T b)
{
    // Compares instead of subtracting, because the difference of two unsigned values would wrap: 3
    // - 5 is a large positive number, while this gives -1.
    return a < b ? -1 : a > b ? 1 : 0;
}
// Keeps the ratios defined for empty files and directories: 0 lines of code in 0 lines gives 0 *
// 100 / 1 = 0 instead of a division by zero.
double Divisor(uint32_t v) { return v ? static_cast<double>(v) : 1.0; }

std::string or_unknown(const std::string &s) { return s.empty() ? "?" : s; }

// Tabs separate the fields of an export and line ends separate its rows, so either one inside a
// field would shift the columns that follow.
void Sanitize(std::string &field)
{
    for (char &c : field)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
}

}  // namespace

std::vector<ListColumn> MakeColumnSet(ColumnSet set, uint32_t tool_mask)
{
    // By the bit order in DefaultExportName, 0x4B covers ZOK, ZEB, ZIR and ZOD. BuildPopup tests
    // the same mask for its file commands, so the two should change together.
    const bool file_tool = (tool_mask & 0x4B) != 0;
    switch (set) {
    case ColumnSet::FUNCTIONS: return Keep(kFunctionColumns, [](int) { return true; });
    case ColumnSet::TYPES:
        return Keep(kTypeColumns, [&](int key) { return key != 3 || (tool_mask & TOOL_ZAP); });
    case ColumnSet::FILES:
        return Keep(kFileColumns, [&](int key) {
            // Without a file tool 10 of the 19 file columns remain; the scanned, include and
            // preprocessor columns go.
            return file_tool || key == 0 || key == 1 || key == 2 || key == 3 || key == 5 || key == 7 ||
                   (key >= 11 && key <= 14);
        });
    case ColumnSet::DIRECTORIES:
        return Keep(kDirectoryColumns, [&](int key) { return file_tool || (key != 4 && key != 6); });
    case ColumnSet::CLASSES:
        return Keep(kClassColumns, [&](int key) {
            return (tool_mask & TOOL_ZEB) || (key != 14 && key != 15 && key != 16 && key != 20);
        });
    }
    // Reached just for a value outside the enumeration, as each enumerator returns from its case.
    return {};
}

// Builds a sample text for measuring the index column, so that Measure need not format each row
// number. It has one zero, plus one for each power of ten below the row count: 250 rows pass 10
// and 100 and give "000" followed by three spaces as padding.
std::string IndexWidthText(size_t rows)
{
    size_t n = 1;
    for (size_t power = 10; power < rows; power *= 10)
        ++n;
    return std::string(n, '0') + "   ";
}

// Shortens a text to the usable width and appends dots, cutting between whole UTF-8 characters.
// With 7 units per character and usable 50, a text of ten characters measures 70; the dots take
// 21, so four characters (28 + 21 = 49) remain. The bisection tries 6, 3, 4 and 5 characters to
// get there.
std::string FitCellText(const std::string &text, int usable, const MeasureText &measure)
{
    if (measure(text) < usable)
        return text;
    // The ends of the whole characters: a head of k characters ends at
    // ends[k - 1].
    std::vector<size_t> ends;
    // A byte ends a character when the next one is not a continuation byte (binary 10xxxxxx) or
    // when the text stops. Cutting at these offsets keeps a multi-byte character from being split.
    for (size_t i = 0; i < text.size(); ++i)
        if (i + 1 == text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80)
            ends.push_back(i + 1);
    const int dots = measure("...");
    // k counts characters from 1, so it must not be 0 here. The bisection starts at 1 and meets
    // that.
    auto fits = [&](size_t k) { return measure(text.substr(0, ends[k - 1])) + dots <= usable; };
    // The longest head that fits, at least one character: the one-character
    // removal loop's result, found by bisection.
    size_t lo = 1, hi = ends.size();
    while (lo < hi) {
        // Rounds up, because lo = mid would otherwise make no progress once hi is lo + 1.
        size_t mid = lo + (hi - lo + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    // An empty text gets here when usable is 0 or less; ends is then empty, and the result is the
    // dots alone.
    return text.substr(0, ends.empty() ? 0 : ends[lo - 1]) + "...";
}

// Compares by the column key and settles ties by name, then by directory, so files of the same
// name in different directories still get a fixed order. A missing record or a key without a case,
// such as the index column's 1, yields 0 and leaves the rows where they are.
int CompareFiles(const FileRecord *a, const FileRecord *b, int key)
{
    if (!a || !b)
        return 0;
    auto ratio = [](uint32_t part, uint32_t whole) { return part * 100.0 / Divisor(whole); };
    int r = 0;
    switch (key) {
    case 0: break;
    case 2:
        // The directory decides first here; files of one directory then fall through to the name
        // comparison at the end.
        if ((r = CompareText(a->dir, b->dir)))
            return r;
        break;
    case 3: r = CompareNumber(a->size, b->size); break;
    case 4: r = CompareNumber(a->total_bytes, b->total_bytes); break;
    case 5: r = CompareNumber(a->lines, b->lines); break;
    case 6: r = CompareNumber(a->total_lines, b->total_lines); break;
    case 7: r = CompareNumber(a->item_count, b->item_count); break;
    case 8: r = CompareNumber(a->included_files, b->included_files); break;
    case 9: r = CompareNumber(a->inclusions, b->inclusions); break;
    case 10: r = CompareNumber(a->max_include_depth, b->max_include_depth); break;
    case 11:
        // The cast makes both differences unsigned 32-bit values of the same type, which the
        // template needs and which fixes how they are ordered.
        r = CompareNumber(static_cast<uint32_t>(a->size - a->comment_bytes),
                          static_cast<uint32_t>(b->size - b->comment_bytes));
        break;
    case 12:
        // Computes the share of a file that is not comment, in percent: 250 comment bytes in 1000
        // give (1 - 0.25) * 100 = 75. An empty file without comments comes out as 100.
        r = CompareNumber((1.0 - a->comment_bytes / Divisor(a->size)) * 100.0,
                          (1.0 - b->comment_bytes / Divisor(b->size)) * 100.0);
        break;
    case 13: r = CompareNumber(a->loc, b->loc); break;
    case 14: r = CompareNumber(ratio(a->loc, a->lines), ratio(b->loc, b->lines)); break;
    case 15: r = CompareNumber(a->pp_lines, b->pp_lines); break;
    case 16: r = CompareNumber(ratio(a->pp_lines, a->lines), ratio(b->pp_lines, b->lines)); break;
    case 17: r = CompareNumber(a->pp_cond, b->pp_cond); break;
    case 18: r = CompareNumber(ratio(a->pp_cond, a->lines), ratio(b->pp_cond, b->lines)); break;
    default: return 0;
    }
    if (r)
        return r;
    if ((r = CompareText(a->name, b->name)))
        return r;
    return CompareText(a->dir, b->dir);
}

// Works like CompareFiles, with the path as the one tie-breaker. Its keys follow the directory
// table, so the same number means something else there: 8 is the code size here but the include
// count for files.
int CompareDirectories(const DirectoryStats *a, const DirectoryStats *b, int key)
{
    if (!a || !b)
        return 0;
    auto ratio = [](uint32_t part, uint32_t whole) { return part * 100.0 / Divisor(whole); };
    int r = 0;
    switch (key) {
    case 0: break;
    case 2: r = CompareNumber(a->files, b->files); break;
    case 3: r = CompareNumber(a->bytes, b->bytes); break;
    case 4: r = CompareNumber(a->total_bytes, b->total_bytes); break;
    case 5: r = CompareNumber(a->lines, b->lines); break;
    case 6: r = CompareNumber(a->total_lines, b->total_lines); break;
    case 7: r = CompareNumber(a->items, b->items); break;
    case 8: r = CompareNumber(a->code_bytes, b->code_bytes); break;
    case 9: r = CompareNumber(ratio(a->code_bytes, a->bytes), ratio(b->code_bytes, b->bytes)); break;
    case 10: r = CompareNumber(a->loc, b->loc); break;
    case 11: r = CompareNumber(ratio(a->loc, a->lines), ratio(b->loc, b->lines)); break;
    default: return 0;
    }
    return r ? r : CompareText(a->path, b->path);
}

// ---------------------------------------------------------------- model

ListViewModel::ListViewModel(const BrowseAdapter &adapter, uint32_t tool_mask, void **items, uint32_t count,
                             uint32_t mode, uint32_t kind)
    : view_mode(mode), view_kind(kind), adapter_(adapter), tool_mask_(tool_mask), items_(items),
      count_(items ? count : 0)
{
    if (items_ && count_)
        adapter_.sort_items(items_, count_);
}

// Picks the first list from the mode given to the constructor: files if that bit is set,
// directories if neither files nor items are, otherwise items. It goes through OnCommand like a
// user command and so respects busy and closed.
void ListViewModel::InitialFill()
{
    if (view_mode & BROWSE_FILES)
        OnCommand(11303);
    else if (!(view_mode & BROWSE_ITEMS))
        OnCommand(11319);
    else
        OnCommand(11301);
}

const char *ListViewModel::Title(const ListColumn &column) const
{
    return type_tool() ? column.title_types : column.title_functions;
}

// Tells which type the row handles have. Handles are cast on the strength of this answer, so the
// mode and kind must match the rows in rows_ whenever it is asked.
ListViewModel::RowKind ListViewModel::ShownKind() const
{
    if (IsItemList())
        return RowKind::ITEM;
    if (IsFileList())
        return RowKind::FILE;
    if (IsDirectoryList())
        return RowKind::DIRECTORY;
    return RowKind::CLASS;
}

// ---------------------------------------------------------------- cells

void ListViewModel::RowCells(void *handle, std::string *cells) const
{
    // The caller's array must hold the largest layout it can meet, 26 cells for class metrics; the
    // file row uses 18, the directory row 11 and the item row 10.
    switch (ShownKind()) {
    case RowKind::ITEM: adapter_.get_item_row(handle, cells); break;
    case RowKind::FILE: browse_get_file_row(static_cast<FileRecord *>(handle), cells); break;
    case RowKind::DIRECTORY: browse_get_directory_row(static_cast<DirectoryStats *>(handle), cells); break;
    case RowKind::CLASS: adapter_.get_class_metrics_row(handle, cells); break;
    }
}

// Maps a column key to the cell that holds its text, and gives an empty text for keys without one.
// The index column is such a key in each row kind, and the name column is one for items, files and
// classes, whose first column comes from the row's own text.
std::string ListViewModel::CellOfRow(const std::string *cells, int key) const
{
    // The row text (counted from 1) of each key, 0 for none.
    int text = 0;
    switch (ShownKind()) {
    case RowKind::ITEM:
        if (type_tool()) {
            // Indexed by key, with cell numbers from 1. Key 3, Package, takes cell 10 and key 6,
            // Path, takes cell 3, so the text returned for a path is cells[2].
            static const int map[] = {0, 0, 2, 10, 4, 5, 3, 6, 8, 9};
            text = key >= 0 && key <= 9 ? map[key] : 0;
        } else {
            static const int map[] = {0, 0, 1, 2, 4, 5, 3, 6, 7, 8, 9};
            text = key >= 0 && key <= 10 ? map[key] : 0;
            // A return type that ends in an open pointer declarator is closed for display: "int
            // (*" becomes "int (*)". The size test comes first because a shorter text would make
            // the start position wrap around.
            if (key == 2 && (tool_mask_ & TOOL_ZOK)) {
                std::string type = cells[0];
                if (type.size() >= 3 && type.compare(type.size() - 3, 3, " (*") == 0)
                    type += ")";
                return type;
            }
        }
        break;
    // Cell 2 of a file row, the name, is not reachable by key; AddRow has already put it in the
    // row text.
    case RowKind::FILE: text = key == 2 ? 1 : (key >= 3 && key <= 18 ? key : 0); break;
    case RowKind::DIRECTORY: text = key == 0 ? 1 : (key >= 2 && key <= 11 ? key : 0); break;
    case RowKind::CLASS:
        // Key 2 reads text 4, that is cells[3], and key 24 reads the last one, cells[25]. Keys 25,
        // 26 and 27 go back to the first three cells.
        text = (key >= 2 && key <= 24) ? key + 2 : (key >= 25 && key <= 27) ? key - 24 : 0;
        break;
    }
    return text ? cells[text - 1] : std::string();
}

// Takes a column position, or a key if by_key is set. The key form also reaches cells that have no
// column, either because the tool mask removed it or because the table lacks it. It fetches a
// complete row per call, so loops over columns call RowCells once and use CellOfRow instead.
std::string ListViewModel::GetCellText(void *handle, int column, bool by_key) const
{
    int key = column;
    if (!by_key) {
        if (column < 0 || static_cast<size_t>(column) >= columns_.size())
            return std::string();
        key = columns_[static_cast<size_t>(column)].key;
    }
    if (!handle)
        return std::string();
    std::string cells[26];
    RowCells(handle, cells);
    return CellOfRow(cells, key);
}

std::string ListViewModel::DisplayText(size_t row, size_t column) const
{
    if (row >= rows_.size() || column >= columns_.size())
        return std::string();
    if (column == 0)
        return rows_[row].text;
    // The index is the current position, not a property of the item, so it still counts from 1
    // downwards after a sort.
    if (columns_[column].key == 1)
        return std::to_string(row + 1);
    return GetCellText(rows_[row].handle, static_cast<int>(column), false);
}

// ---------------------------------------------------------------- fills

bool ListViewModel::Skip(uint32_t mode, uint32_t kind, bool by_kind) const
{
    return view_mode == mode && (!by_kind || view_kind == kind) && !fresh;
}

// Chooses the text of the first column by row kind. For files and directories the walk's text
// gives way to the name or path from the record, unless there is no record, and then the walk's
// text stays. Class texts are kept uncut.
void ListViewModel::AddRow(Pending &p, std::string text, uint32_t image, void *handle) const
{
    switch (p.kind) {
    case RowKind::ITEM: adapter_.cut_display_text(text); break;
    case RowKind::FILE:
        if (handle) {
            std::string cells[18];
            browse_get_file_row(static_cast<FileRecord *>(handle), cells);
            text = cells[1];
        }
        break;
    case RowKind::DIRECTORY:
        if (handle) {
            std::string cells[11];
            browse_get_directory_row(static_cast<DirectoryStats *>(handle), cells);
            text = cells[0];
        }
        break;
    case RowKind::CLASS: break;
    }
    p.rows.push_back(ListRow{std::move(text), image, handle});
}

// Runs through the item array with the view code and adds the items that accept lets through.
// accept gets text and icon by reference and may replace them before the row is made. Items with
// an empty text are passed over and do not end the walk.
void ListViewModel::WalkItems(BrowseViewCode code, Pending &p,
                              const std::function<bool(void *, std::string &, uint32_t &)> &accept)
{
    uint32_t index = 0;
    while (items_ && count_ && index < count_ && !closed) {
        std::string text;
        uint32_t icon = 0;
        void *item = nullptr;
        // The loop itself does not advance index; next_item has to do it through the reference,
        // and returns 0 when nothing is left.
        if (!adapter_.next_item(items_, count_, index, text, icon, item, code))
            break;
        if (!text.empty() && accept(item, text, icon))
            AddRow(p, text, icon, item);
    }
}

void ListViewModel::SetColumns(ColumnSet set)
{
    set_ = set;
    columns_ = MakeColumnSet(set, tool_mask_);
    for (ListColumn &c : columns_) {
        // Starts the width with the title, so Measure can only widen a column. Without a measure
        // callback 7 units per character stand in, so "Function" gets 8 * 7 = 56.
        c.max_width = measure ? measure(Title(c)) : static_cast<int>(std::strlen(Title(c))) * 7;
        c.sorted = 0;
        // The first click on a column flips this value, so starting from descending makes that
        // click sort ascending.
        c.direction = SORT_DESCENDING;
    }
}

// Widens the columns to their longest text. It relies on SetColumns having set the title widths,
// and fetches the cells once per row, since that serves each column of the row.
void ListViewModel::Measure()
{
    auto width = [this](const std::string &t) { return measure ? measure(t) : static_cast<int>(t.size()) * 7; };
    const std::string index_text = IndexWidthText(rows_.size());
    std::string cells[26];
    for (const ListRow &row : rows_) {
        if (row.handle)
            RowCells(row.handle, cells);
        for (ListColumn &c : columns_) {
            std::string text;
            // The first column is taken from the row text, because CellOfRow has no cell for it in
            // most row kinds and a marker row has no handle at all.
            if (&c == &columns_.front())
                text = row.text;
            else if (c.key == 1)
                text = index_text;
            else if (row.handle)
                text = CellOfRow(cells, c.key);
            c.max_width = std::max(c.max_width, width(text));
        }
    }
}

// Makes the collected rows the shown list. If the view was closed during the walk it returns false
// and leaves the old mode, columns and rows together as they were. Mode, kind and columns are set
// before Measure and SortRows, which read the new rows through them.
bool ListViewModel::Commit(uint32_t mode, uint32_t kind, Pending &p, const char *marker, uint32_t marker_image,
                           Order order, bool marker_when_empty)
{
    if (closed)
        return false;
    view_mode = mode;
    view_kind = kind;
    fresh = 0;
    sort_column = 0;
    switch (p.kind) {
    case RowKind::ITEM: SetColumns(type_tool() ? ColumnSet::TYPES : ColumnSet::FUNCTIONS); break;
    case RowKind::FILE: SetColumns(ColumnSet::FILES); break;
    case RowKind::DIRECTORY: SetColumns(ColumnSet::DIRECTORIES); break;
    case RowKind::CLASS: SetColumns(ColumnSet::CLASSES); break;
    }
    rows_ = std::move(p.rows);
    // When marker_when_empty is false, the rows are taken over without a marker, without measuring
    // and without sorting.
    if (marker_when_empty) {
        // The marker row has a null handle. Cell lookups give empty texts for it, and a double
        // click ignores it.
        if (rows_.empty())
            rows_.push_back(ListRow{marker, marker_image, nullptr});
        Measure();
        if (order == Order::SORTED)
            SortRows(0, SORT_ASCENDING);
    }
    // Comes last, so that the listener finds rows, widths and order complete.
    Changed();
    return true;
}

void ListViewModel::ShowItems(uint32_t mode, uint32_t kind, BrowseViewCode code)
{
    if (Skip(mode, kind, true))
        return;
    Pending p{RowKind::ITEM, {}};
    WalkItems(code, p, [](void *, std::string &, uint32_t &) { return true; });
    Commit(mode, kind, p, "[nothing]", 0, Order::SORTED, Walkable());
}

// Lists the files in the order browse_next_file delivers them, since Commit is told not to sort.
// The walk needs no item array, so it has no Walkable condition.
void ListViewModel::ShowFiles(uint32_t mode, BrowseViewCode code)
{
    if (Skip(mode, 0, false))
        return;
    Pending p{RowKind::FILE, {}};
    uint32_t index = 0;
    while (!closed) {
        std::string text;
        uint32_t icon = 0;
        FileRecord *file = nullptr;
        if (!browse_next_file(index, text, icon, file, code))
            break;
        if (!text.empty())
            AddRow(p, text, icon, file);
    }
    Commit(mode, 0, p, "[nothing]", 8, Order::UNSORTED);
}

// Has no Skip test, because ShowItemDirectory commits the same mode for a list of one directory.
// Skipping on an equal mode would keep that single row when the full list is asked for.
void ListViewModel::ShowDirectories()
{
    Pending p{RowKind::DIRECTORY, {}};
    std::string text;
    DirectoryStats *dir = nullptr;
    for (browse_first_directory(text, dir); !text.empty() && !closed; browse_next_directory(text, dir))
        AddRow(p, text, 12, dir);
    Commit(BROWSE_DIRECTORIES, 0, p, "[nothing]", 11, Order::SORTED);
}

void ListViewModel::ShowClassMetrics()
{
    if (Skip(0, 4, true))
        return;
    Pending p{RowKind::CLASS, {}};
    // The text prefix, including its blank, selects the classes. A text shorter than six
    // characters simply compares unequal.
    WalkItems(4, p, [](void *, std::string &text, uint32_t &) { return text.compare(0, 6, "class ") == 0; });
    Commit(0, 4, p, "[nothing]", 0, Order::SORTED, Walkable());
}

void ListViewModel::ShowFileContents(uint32_t mode, BrowseViewCode code)
{
    if (Skip(mode, 0, false))
        return;
    // Fetched before Commit changes the view. Without a selected file nothing is walked, and the
    // list ends up without rows from the file.
    void *file = Target(RowKind::FILE);
    Pending p{RowKind::ITEM, {}};
    if (file)
        WalkItems(code, p, [&](void *item, std::string &text, uint32_t &icon) {
            return adapter_.item_in_file(file, item, text, icon) != 0;
        });
    Commit(mode, 0, p, "[nothing]", 0, Order::SORTED, Walkable());
}

void ListViewModel::ShowRelatedFile()
{
    if (Skip(0x12, 0, false))
        return;
    void *item = Target(RowKind::ITEM);
    Pending p{RowKind::FILE, {}};
    std::string text;
    uint32_t icon = 8;
    void *file = nullptr;
    // Just a return value of 1 counts as a found file; otherwise the row list stays empty and
    // Commit shows "[?]".
    if (item && adapter_.get_item_file(item, text, icon, file) == 1 && !closed)
        AddRow(p, text, icon, file);
    Commit(0x12, 0, p, "[?]", 8, Order::UNSORTED);
}

// Finds the directory by testing each one in turn, for a file or an item according to of_file, and
// stops at the first match, so the list has one row at most.
void ListViewModel::ShowItemDirectory(bool of_file)
{
    void *target = Target(of_file ? RowKind::FILE : RowKind::ITEM);
    Pending p{RowKind::DIRECTORY, {}};
    std::string text;
    DirectoryStats *dir = nullptr;
    if (target)
        for (browse_first_directory(text, dir); !text.empty() && !closed; browse_next_directory(text, dir)) {
            bool lies = of_file ? browse_file_lies_in_directory(static_cast<FileRecord *>(target), dir)
                                : adapter_.item_lies_in_directory(target, dir);
            if (lies) {
                AddRow(p, text, 12, dir);
                break;
            }
        }
    Commit(BROWSE_DIRECTORIES, 0, p, "[nothing]", 11, Order::SORTED);
}

// Omits the Skip test because the mode does not name the target: asking for the callers of another
// function while a caller list is shown has the same mode but needs new rows.
void ListViewModel::ShowRelatedItems(uint32_t mode, bool using_items)
{
    void *item = Target(RowKind::ITEM);
    Pending p{RowKind::ITEM, {}};
    std::string text;
    uint32_t icon = 0;
    void *node = nullptr, *target = nullptr;
    if (item) {
        if (using_items) {
            for (adapter_.first_using_item(item, text, icon, node, target); !text.empty() && !closed;
                 adapter_.next_using_item(text, icon, node, target))
                AddRow(p, text, icon, target);
        } else {
            // This direction needs the item at each step, whereas the using walk continues from
            // node alone.
            for (adapter_.first_used_item(item, text, icon, node, target); !text.empty() && !closed;
                 adapter_.next_used_item(item, text, icon, node, target))
                AddRow(p, text, icon, target);
        }
    }
    Commit(mode, 0, p, "[nothing]", 0, Order::SORTED);
}

void ListViewModel::ShowIncludeFiles(uint32_t mode, bool including)
{
    FileRecord *file = static_cast<FileRecord *>(Target(RowKind::FILE));
    Pending p{RowKind::FILE, {}};
    std::string text;
    uint32_t icon = 0;
    void *node = nullptr, *target = nullptr;
    if (file) {
        if (including)
            browse_first_including_file(file, text, icon, node, target);
        else
            browse_first_included_file(file, text, icon, node, target);
        // Both directions share one next function, as the node set by the first call decides where
        // the walk goes on.
        for (; !text.empty() && !closed; browse_next_file_node(text, icon, node, target))
            AddRow(p, text, icon, target);
    }
    Commit(mode, 0, p, "[?]", 8, Order::SORTED);
}

void ListViewModel::ShowReferenceFiles(uint32_t mode, bool using_files)
{
    void *file = Target(RowKind::FILE);
    Pending p{RowKind::FILE, {}};
    if (file) {
        // The reset comes before the first call, so this walk does not start with marks left by an
        // earlier one.
        adapter_.reset_marks(1);
        auto first = using_files ? adapter_.first_file_using_file : adapter_.first_file_used_by_file;
        auto next = using_files ? adapter_.next_file_using_file : adapter_.next_file_used_by_file;
        std::string text;
        // index belongs to the walk over items_ and is passed to first and next alike, so it must
        // live outside the loop.
        uint32_t icon = 0, index = 0;
        void *node = nullptr, *target = nullptr;
        for (first(file, items_, count_, index, text, icon, node, target); !text.empty() && !closed;
             next(file, items_, count_, index, text, icon, node, target))
            AddRow(p, text, icon, target);
    }
    Commit(mode, 0, p, "[?]", 8, Order::SORTED);
}

void ListViewModel::ShowDirectoryFiles()
{
    DirectoryStats *dir = static_cast<DirectoryStats *>(Target(RowKind::DIRECTORY));
    Pending p{RowKind::FILE, {}};
    std::string text;
    uint32_t icon = 0;
    FileRecord *file = nullptr;
    if (dir)
        for (browse_first_file_in_directory(dir, text, icon, file); !text.empty() && !closed;
             browse_next_file_in_directory(dir, text, icon, file))
            AddRow(p, text, icon, file);
    Commit(0x40002, 0, p, "[nothing]", 8, Order::SORTED);
}

void ListViewModel::ShowDirectoryItems(uint32_t mode, uint32_t kind, BrowseViewCode code)
{
    void *dir = Target(RowKind::DIRECTORY);
    Pending p{RowKind::ITEM, {}};
    if (dir)
        WalkItems(code, p, [&](void *item, std::string &text, uint32_t &icon) {
            return adapter_.item_in_directory(dir, item, text, icon) != 0;
        });
    Commit(mode, kind, p, "[nothing]", 0, Order::SORTED, Walkable());
}

// Looks in the two tables first and then at the lists that need a selected target or a walk of
// their own. It returns false for an id that names no list.
bool ListViewModel::RunList(int id)
{
    for (const ItemList &l : kItemLists)
        if (l.id == id) {
            ShowItems(l.mode, l.kind, l.code);
            return true;
        }
    for (const ItemList &l : kFileLists)
        if (l.id == id) {
            ShowFiles(l.mode, l.code);
            return true;
        }
    switch (id) {
    case 11319: ShowDirectories(); return true;
    case 11340: ShowClassMetrics(); return true;
    case 11304: ShowFileContents(0x9, 2); return true;
    case 11333: ShowFileContents(0x80000001, 1); return true;
    case 11305: ShowRelatedFile(); return true;
    case 11335: ShowItemDirectory(false); return true;
    case 11336: ShowItemDirectory(true); return true;
    case 11314: ShowRelatedItems(0x2001, true); return true;
    case 11315: ShowRelatedItems(0x4001, false); return true;
    case 11316: ShowIncludeFiles(0x2002, true); return true;
    case 11328: ShowIncludeFiles(0x10000002, false); return true;
    case 11317: ShowReferenceFiles(0x8002, true); return true;
    case 11318: ShowReferenceFiles(0x10002, false); return true;
    case 11320: ShowDirectoryFiles(); return true;
    case 11321: ShowDirectoryItems(0x80001, 0, 2); return true;
    // Kind 1 keeps this list apart from 11301, which has the same mode 0x1 with kind 0. Without it
    // ShowItems would take the directory's items for the full list and skip the refill.
    case 11334: ShowDirectoryItems(0x1, 1, 1); return true;
    }
    return false;
}

// ---------------------------------------------------------------- sorting

int ListViewModel::Compare(const ListRow &a, const ListRow &b, int key) const
{
    if (!a.handle || !b.handle)
        return 0;
    switch (ShownKind()) {
    case RowKind::ITEM: return adapter_.compare_items(a.handle, b.handle, key);
    case RowKind::FILE:
        return CompareFiles(static_cast<const FileRecord *>(a.handle), static_cast<const FileRecord *>(b.handle),
                            key);
    case RowKind::DIRECTORY:
        return CompareDirectories(static_cast<const DirectoryStats *>(a.handle),
                                  static_cast<const DirectoryStats *>(b.handle), key);
    case RowKind::CLASS: {
        std::string ca[26], cb[26];
        adapter_.get_class_metrics_row(a.handle, ca);
        adapter_.get_class_metrics_row(b.handle, cb);
        int r = 0;
        // Classes with the same text are told apart by cells[1], the file name that key 26 also
        // yields.
        if (key == 0) {
            if (!(r = CompareText(a.text.c_str(), b.text.c_str())))
                r = CompareText(ca[1].c_str(), cb[1].c_str());
            return r;
        }
        if (key < 2 || key > 24)
            return 0;
        // Metrics arrive as text and are compared as numbers, so 9 sorts before 10. cells[key + 1]
        // is the same cell CellOfRow gives for the key. Both rows are fetched anew for each
        // comparison, which makes this the costliest sort.
        r = CompareNumber(std::strtod(ca[key + 1].c_str(), nullptr), std::strtod(cb[key + 1].c_str(), nullptr));
        return r ? r : CompareText(a.text.c_str(), b.text.c_str());
    }
    }
    return 0;
}

// Descending order swaps the arguments rather than reversing the result, so equal rows keep their
// previous order in both directions. OnColumnClick builds on that.
void ListViewModel::SortRows(int key, uint32_t direction)
{
    if (direction == SORT_ASCENDING)
        std::stable_sort(rows_.begin(), rows_.end(),
                         [&](const ListRow &a, const ListRow &b) { return Compare(a, b, key) < 0; });
    else
        std::stable_sort(rows_.begin(), rows_.end(),
                         [&](const ListRow &a, const ListRow &b) { return Compare(b, a, key) < 0; });
}

void ListViewModel::OnColumnClick(int column)
{
    if (busy || column < 0 || static_cast<size_t>(column) >= columns_.size())
        return;
    ListColumn &c = columns_[static_cast<size_t>(column)];
    // The direction is kept per column, so returning to a column flips the order it had last.
    c.direction = c.direction == SORT_ASCENDING ? SORT_DESCENDING : SORT_ASCENDING;
    sort_direction = c.direction;
    sort_column = column;
    c.sorted = 1;
    // Sorting by the first column and then by the clicked one makes the first column the
    // tie-breaker: functions with equal line counts stay in name order, in the same direction.
    // This needs the second sort to be stable.
    if (column != 0)
        SortRows(0, c.direction);
    SortRows(c.key, c.direction);
    Changed();
}

int ListViewModel::HeaderMark(int column) const
{
    if (column != sort_column || column < 0 || static_cast<size_t>(column) >= columns_.size())
        return 0;
    const ListColumn &c = columns_[static_cast<size_t>(column)];
    // Before a click, direction still holds its descending start value although Commit sorts
    // ascending, so it counts only once sorted is set.
    return (!c.sorted || c.direction == SORT_ASCENDING) ? MARK_DOWN : MARK_UP;
}

std::string ListViewModel::ColumnTip(int column) const
{
    if (column < 0 || static_cast<size_t>(column) >= columns_.size())
        return std::string();
    return CutTipText(columns_[static_cast<size_t>(column)].tooltip);
}

// ---------------------------------------------------------------- export

std::string ListViewModel::ExportText(const char *eol) const
{
    std::string out;
    for (const ListColumn &c : columns_) {
        std::string field = Title(c);
        Sanitize(field);
        out += field;
        out += '\t';
    }
    out += eol;
    std::string cells[26];
    for (const ListRow &row : rows_) {
        std::string field = row.text;
        Sanitize(field);
        out += field;
        out += '\t';
        if (row.handle)
            RowCells(row.handle, cells);
        for (size_t c = 1; c < columns_.size(); ++c) {
            if (row.handle) {
                field = CellOfRow(cells, columns_[c].key);
                Sanitize(field);
                out += field;
            }
            // Written for rows without a handle as well, so a marker row has as many fields as the
            // others.
            out += '\t';
        }
        out += eol;
    }
    return out;
}

// Joins the tool, the column set and the extension. The lowest set bit wins: mask 0x2 with the
// file columns gives "ZEBFILES.TXT". A mask with none of the seven bits leaves the tool part out.
std::string ListViewModel::DefaultExportName() const
{
    static const char *const tools[] = {"ZOK", "ZEB", "ZAV", "ZIR", "ZAP", "ZUM", "ZOD"};
    std::string name;
    for (int bit = 0; bit < 7; ++bit)
        if (tool_mask_ & (1u << bit)) {
            name = tools[bit];
            break;
        }
    switch (set_) {
    case ColumnSet::FUNCTIONS: name += "FUNCS"; break;
    case ColumnSet::TYPES: name += "TYPES"; break;
    case ColumnSet::FILES: name += "FILES"; break;
    case ColumnSet::DIRECTORIES: name += "DIRS"; break;
    case ColumnSet::CLASSES: name += "METRS"; break;
    }
    return name + ".TXT";
}

// Returns an empty text on success and the path with the system's error text on failure. Binary
// mode keeps the line ends as written.
std::string ListViewModel::ExportToFile(const std::string &path) const
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return path + ": " + std::strerror(errno);
    const std::string text = ExportText("\n");
    // Cleared first, so that a value left by an earlier call is not reported as the cause of a
    // short write.
    errno = 0;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    int error = errno;
    // Buffered data may reach the disk only at fclose, so a full disk can show up here. The write
    // error was saved before, because fclose may overwrite errno, and an earlier failure keeps its
    // own cause.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // A failed write need not set errno; EIO then stands in, as the text for 0 would describe a
    // success.
    if (!ok)
        return path + ": " + std::strerror(error ? error : EIO);
    return std::string();
}

// ---------------------------------------------------------------- commands

bool ListViewModel::OnCommand(int id)
{
    // Handled before the busy test, so a walk in progress can be stopped: its loop sees closed and
    // ends, and Commit then refuses the partial rows.
    if (id == CMD_STOP_BROWSE || id == MSG_CLOSE_BROWSE_VIEW) {
        closed = true;
        if (end_session)
            end_session();
        return true;
    }
    if (id < 11300 || id > 11344)
        return false;
    if (busy || closed)
        return true;
    busy = 1;
    switch (id) {
    case CMD_TREE_VIEW: {
        // Class lists count as item lists here, since their rows are items too.
        uint32_t kind = (IsItemList() || IsClassList()) ? BROWSE_ITEMS
                        : IsFileList()                  ? BROWSE_FILES
                                                        : BROWSE_DIRECTORIES;
        if (open_tree_view)
            open_tree_view(kind);
        break;
    }
    case CMD_LIST_SHOW_SOURCE:
        if (open_source)
            open_source(selected_path, selected_line);
        break;
    case CMD_LIST_SOURCE_VIEW:
        if (choose_source_file) {
            std::string path = choose_source_file();
            if (!path.empty()) {
                selected_path = path;
                selected_line = 1;
                // The selection is changed even if the file turns out not to exist. Without a
                // check callback the file is assumed to exist.
                if ((!check_file_exists || check_file_exists(path)) && open_source)
                    open_source(selected_path, selected_line);
            }
        }
        break;
    case CMD_EXPORT_FILE:
        if (export_to_file)
            export_to_file();
        break;
    case CMD_EXPORT_CLIPBOARD:
        if (export_to_clipboard)
            export_to_clipboard();
        break;
    case CMD_GRID_LINES:
        grid_lines = !grid_lines;
        if (grid_changed)
            grid_changed();
        break;
    // The result is dropped: an id within the range that names no list does nothing but still
    // counts as handled.
    default: RunList(id); break;
    }
    busy = 0;
    return true;
}

// Opens the source of an item or class, the contents of a file or the files of a directory. Target
// and kind are stored first, because the command finds its subject through them.
void ListViewModel::OnDoubleClick(int row)
{
    if (busy || row < 0 || static_cast<size_t>(row) >= rows_.size() || !rows_[static_cast<size_t>(row)].handle)
        return;
    // Refers into rows_, which the commands below may replace, so what is needed from it is read
    // before OnCommand.
    const ListRow &r = rows_[static_cast<size_t>(row)];
    selected_target = r.handle;
    if (IsItemList() || IsClassList()) {
        selected_kind_ = RowKind::ITEM;
        const bool cls = IsClassList();
        // Classes use the hidden keys 25 to 27, items the keys 6, 4 and 5 for path, file and line.
        // Path and file are joined without adding a separator. Fetching by key works even when the
        // column is not shown.
        selected_path = GetCellText(r.handle, cls ? 25 : 6, true) + GetCellText(r.handle, cls ? 26 : 4, true);
        selected_line = static_cast<uint32_t>(std::strtoul(GetCellText(r.handle, cls ? 27 : 5, true).c_str(),
                                                           nullptr, 10));
        OnCommand(CMD_LIST_SHOW_SOURCE);
    } else if (IsFileList()) {
        selected_kind_ = RowKind::FILE;
        OnCommand(11304);
    } else if (IsDirectoryList()) {
        selected_kind_ = RowKind::DIRECTORY;
        OnCommand(11320);
    }
}

// ---------------------------------------------------------------- popup

std::string ListViewModel::CommandText(int id) const
{
    switch (id) {
    case 11300: return "Tree View";
    case 11301: return (tool_mask_ & TOOL_ZIR) ? "Show All Items" : Pick("Show Types", "Show Functions");
    case 11302: return Pick("Show Defined Types", "Show Defined Functions");
    case 11303: return "Show Files";
    case 11304: return "Show File Contents";
    case 11305: return "Show Related File";
    case 11306: return "Show Processed Files";
    case 11307: return Pick("Show Topmost Types", "Show Topmost Functions");
    case 11308: return "Show Class Types";
    case 11309: return "Show Structure Types";
    case 11310: return "Show Union Types";
    case 11311: return "Show Enumeration Types";
    case 11312: return "Show Include Files";
    case 11313: return IsFileList() ? "Show File Source" : "Show Source";
    case 11314: return Pick("Show Using Types", "Show Calling Functions");
    case 11315: return Pick("Show Used Types", "Show Called Functions");
    case 11316: return "Show Including Files";
    case 11317: return Pick("Show Files with Referencing Types", "Show Files with Referencing Functions");
    case 11318: return Pick("Show Files with Referenced Types", "Show Files with Referenced Functions");
    case 11319: return "Show Directories";
    case 11320: return "Show Related Files";
    case 11321: return Pick("Show Related Types", "Show Related Functions");
    case 11322: return "Show Used Functions";
    case 11323: return "Show Unused Functions";
    case 11324: return "Show Undefined Functions";
    case 11325: return "Show Undefined Used Functions";
    case 11326: return "Show Unused Defined Functions";
    case 11327: return "Show Prototype-Only Functions";
    case 11328: return "Show Included Files";
    case 11329: return "Show Functions";
    case 11330: return Pick("Show Multiple Defined Types", "Show Multiple Defined Functions");
    case 11331: return Pick("Show Max.-Nested Types", "Show Max.-Nested Functions");
    case 11332: return "Show Max.-Nested Files";
    case 11333: return "Show File Contents (all)";
    case 11334: return Pick("Show Related Types (all)", "Show Related Functions (all)");
    // Two ids share this text because they differ in the selected subject: 11335 starts from an
    // item, 11336 from a file.
    case 11335:
    case 11336: return "Show Related Directory";
    case 11337: return "to File";
    case 11338: return "to Clipboard";
    case 11339: return "Show Interface Types";
    case 11340: return "Show Class Metrics";
    case 11341: return "Show C++ Constructord/Destructors";
    case 11342: return "Show C++ Operator Methods";
    case 11343: return "Source View";
    // Names what the command will do next, not the present state.
    case 11344: return grid_lines ? "Grid Lines Off" : "Grid Lines On";
    case 10058: return "Stop Browse";
    }
    return "";
}

// Builds the menu for a row, or for the list as a whole if row is outside the rows. It is not a
// pure query: it replaces the selected target, path and line, which the commands chosen from the
// menu then work on.
std::vector<MenuEntry> ListViewModel::BuildPopup(int row)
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
    selected_path.clear();
    selected_line = 0;

    if (row >= 0 && static_cast<size_t>(row) < rows_.size()) {
        const ListRow &r = rows_[static_cast<size_t>(row)];
        selected_target = r.handle;
        std::string title = r.text, info;
        if (IsItemList() || IsClassList()) {
            selected_kind_ = RowKind::ITEM;
            // The row text was cut for display by AddRow, so the title is formatted again from the
            // item; the row text remains if that yields nothing.
            if (!type_tool() && r.handle) {
                std::string text;
                uint32_t icon = 0;
                adapter_.format_item(r.handle, nullptr, text, icon);
                if (!text.empty())
                    title = text;
            }
            const bool cls = IsClassList();
            selected_path = GetCellText(r.handle, cls ? 25 : 6, true) + GetCellText(r.handle, cls ? 26 : 4, true);
            const std::string line = GetCellText(r.handle, cls ? 27 : 5, true);
            selected_line = static_cast<uint32_t>(std::strtoul(line.c_str(), nullptr, 10));
            // The info line shows the name behind the last slash and the line number, such as
            // "main.c, 42". Missing parts appear as "?".
            size_t slash = selected_path.rfind('/');
            info = or_unknown(slash == std::string::npos ? selected_path : selected_path.substr(slash + 1)) + ", " +
                   or_unknown(line);
        } else if (IsFileList()) {
            selected_kind_ = RowKind::FILE;
            std::string cells[18], size, lines;
            browse_get_file_row(static_cast<FileRecord *>(r.handle), cells);
            selected_path = cells[0] + cells[1];
            selected_line = 1;
            browse_get_file_size_lines(static_cast<FileRecord *>(r.handle), size, lines);
            info = or_unknown(lines) + " lines, " + or_unknown(size) + " bytes";
        } else {
            selected_kind_ = RowKind::DIRECTORY;
        }
        P.push_back(MenuInfo(MENU_INFO_TITLE, title, true));
        if (!info.empty())
            P.push_back(MenuInfo(MENU_INFO_PLACE, info, true));
        P.push_back(MenuSeparator());
        // A marker row has no target, so it gets no submenu of commands that would need one.
        if (selected_target) {
            std::vector<MenuEntry> S;
            std::string s_title;
            if (IsItemList() || IsClassList()) {
                for (int id : {11313, 11305, 11335, 11314, 11315})
                    S.push_back(cmd(id));
                s_title = Pick("Selected Type", "Selected Function");
            } else if (IsFileList()) {
                for (int id : {11313, 11304, 11333})
                    S.push_back(cmd(id));
                if (tool_mask_ & 0x4B) {
                    S.push_back(cmd(11328));
                    S.push_back(cmd(11316));
                }
                for (int id : {11318, 11317, 11336})
                    S.push_back(cmd(id));
                s_title = "Selected File";
            } else {
                for (int id : {11320, 11321, 11334})
                    S.push_back(cmd(id));
                s_title = "Selected Directory";
            }
            P.push_back(MenuSubmenu(s_title, std::move(S)));
            P.push_back(MenuSeparator());
        }
    } else {
        const char *word = IsItemList()        ? Pick("Data Types", "Functions")
                           : IsFileList()      ? "Files"
                           : IsDirectoryList() ? "Directories"
                                               : "List Items";
        char line[32];
        std::snprintf(line, sizeof line, "%u ", static_cast<unsigned>(rows_.size()));
        P.push_back(MenuInfo(MENU_INFO_TITLE, line + std::string(word), true));
        P.push_back(MenuSeparator());
    }

    std::vector<MenuEntry> V;
    // Compares the whole mode, because bit 0x1 is set in the other item lists too, and checks kind
    // for those that share plain 0x1. The entries below can test the single bit or kind bit that
    // is their own.
    V.push_back(cmd(11301, m == 0x1 && k == 0));
    if (tool_mask_ & TOOL_ZIR)
        V.push_back(cmd(11329, (m & 0x20000000) != 0));
    V.push_back(cmd(11302, (m & 0x4) != 0));
    V.push_back(cmd(11330, (m & 0x40000000) != 0));
    if (!type_tool()) {
        V.push_back(cmd(11322, (m & 0x100000) != 0));
        V.push_back(cmd(11323, (m & 0x200000) != 0));
        V.push_back(cmd(11324, (m & 0x400000) != 0));
        V.push_back(cmd(11325, (m & 0x1000000) != 0));
        V.push_back(cmd(11326, (m & 0x2000000) != 0));
        if (tool_mask_ & 0x41)
            V.push_back(cmd(11327, (m & 0x4000000) != 0));
    }
    V.push_back(cmd(11307, (m & 0x40) != 0));
    V.push_back(cmd(11331, (m & 0x800000) != 0));
    if (tool_mask_ & TOOL_ZOK) {
        V.push_back(cmd(11341, (k & 0x40) != 0));
        V.push_back(cmd(11342, (k & 0x80) != 0));
    }
    if (type_tool()) {
        V.push_back(MenuSeparator());
        V.push_back(cmd(11308, (m & 0x80) != 0));
        if (tool_mask_ & TOOL_ZEB) {
            V.push_back(cmd(11309, (m & 0x200) != 0));
            V.push_back(cmd(11310, (m & 0x400) != 0));
            V.push_back(cmd(11311, (m & 0x800) != 0));
        } else if (tool_mask_ & TOOL_ZAP) {
            V.push_back(cmd(11339, (k & 0x2) != 0));
        }
    }
    P.push_back(MenuSubmenu(Pick("Types", "Functions"), std::move(V)));

    if (tool_mask_ & 0x4B) {
        std::vector<MenuEntry> F;
        // The exact comparison is needed again, as the other file modes contain 0x2 as well: 0x22
        // is the processed files.
        F.push_back(cmd(11303, m == 0x2));
        F.push_back(cmd(11306, (m & 0x20) != 0));
        F.push_back(cmd(11312, (m & 0x1000) != 0));
        F.push_back(cmd(11332, (m & 0x8000000) != 0));
        P.push_back(MenuSubmenu("Files", std::move(F)));
    } else if (!IsFileList()) {
        P.push_back(cmd(11303));
    }
    if (!IsDirectoryList())
        P.push_back(cmd(11319));
    if (type_tool() && !IsClassList())
        P.push_back(cmd(11340));
    P.push_back(MenuSeparator());
    P.push_back(MenuSubmenu("Export", {cmd(11337), cmd(11338)}));
    P.push_back(cmd(11343));
    P.push_back(cmd(11344));
    P.push_back(MenuSeparator());
    P.push_back(cmd(11300));
    P.push_back(MenuSeparator());
    P.push_back(cmd(10058));
    return P;
}
