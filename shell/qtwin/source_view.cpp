/*
 * Shows a source file in a window of its own and lets the reader follow names in it to other
 * places. CSourceView::LoadFile reads a range of lines through LoadSource into a CMsgLinkWindow,
 * which paints them, looks up what is under the mouse, and calls LoadFile again for a definition,
 * an include, a recent position or a choice made in CCallDialog. LoadFile handles pending events
 * while it reads, so source_loading bars a second load, and a close is put off until the load
 * returns. source_view points at the current view, and link_pane_alive tells whether its pane
 * still exists.
 */
#include "shell/qtwin/source_view.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <cstdlib>

#include "shell/qt/qt_text.h"
#include "core/browse_items.h"
#include "core/scanner.h"
#include "core/bridge.h"
#include "shell/console/source_colours.h"
#include "shell/options/options.h"
#include "shell/qt/option_dialogs.h"
#include "shell/qt/options_dialog.h"
#include "shell/qtwin/main_window.h"
#include "shell/qtwin/source_position.h"
#include "shell/run/file_select.h"
#include "shell/run/run_model.h"
#include "shell/views/browse_adapter.h"

QPointer<CSourceView> source_view;
// Nonzero while LoadFile runs. Handlers that could start another load or replace the path test it
// first, because they can be entered from the events LoadFile handles.
int source_loading = 0;
// Fed by each LoadFile and emptied when a new pane is made; the popup menu offers its entries.
RecentPositions source_recent;
// Kept outside the pane, so FindItemAt can still read it if the pane was destroyed during a
// lookup.
static bool link_pane_alive = false;

// Starts words[0] with the other words as its arguments, with no shell between, so spaces and
// quotes in a path need no escaping. The program runs detached and outlives the local QProcess. On
// failure the reason goes into *error, which must not be null.
std::function<bool(const QStringList &, QString *)> source_start_process = [](const QStringList &words,
                                                                               QString *error) {
    if (words.isEmpty()) {
        *error = "empty command";
        return false;
    }
    QProcess process;
    process.setProgram(words[0]);
    process.setArguments(words.mid(1));
    if (process.startDetached())
        return true;
    *error = process.errorString();
    return false;
};

std::function<void(const std::string &, const std::string &)> source_view_box = [](const std::string &text,
                                                                                    const std::string &title) {
    QMessageBox::warning(nullptr, QString::fromLocal8Bit(title.c_str()), QString::fromLocal8Bit(text.c_str()));
};

namespace {

constexpr auto q = &QtText;
constexpr auto s = &StdText;

QColor colour_of(int colour_class)
{
    uint32_t v = source_colours.Colour(colour_class);   // 0x00BBGGRR
    // The low byte is red: 0x00804020 gives red 32, green 64 and blue 128.
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

bool type_tool(uint32_t mask)
{
    return (mask & (TOOL_ZEB | TOOL_ZAP)) != 0;
}

// Tabs expanded to columns of 8; the spans follow the moved text.
void expand_tabs(std::string &text, std::vector<ColourSpan> &spans)
{
    if (text.find('\t') == std::string::npos)
        return;
    std::string out;
    // Maps each old index to its new one, with one entry more for the end of the text, so that a
    // span reaching the end can be moved too. In "a\tb" the tab at column 1 becomes 7 spaces, b
    // moves from index 2 to 8, and a span over b goes from start 2 to start 8 with its length
    // still 1.
    std::vector<size_t> where(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i) {
        where[i] = out.size();
        if (text[i] == '\t')
            out.append(8 - out.size() % 8, ' ');
        else
            out += text[i];
    }
    where[text.size()] = out.size();
    for (ColourSpan &sp : spans) {
        size_t end = where[sp.start + sp.length];
        sp.start = where[sp.start];
        sp.length = end - sp.start;
    }
    text = out;
}

} // namespace

// The pane keeps plain pointers to engine items and file records between mouse events and hands
// them to the browse functions later. They must be dropped here before those records go away.
void SourceViewForgetItems()
{
    if (source_view && source_view->pane)
        source_view->pane->ForgetItems();
}

void OpenInDevStudio(const std::string &, unsigned)
{
    GuiAddMessage("\nSource View Error: MS Developer Studio not found");
    auto *main = dynamic_cast<CMainWindow *>(qt_bridge::main_window);
    // A browse view covers the panes during a session, so the message just added would not be
    // seen; the box repeats it.
    if (main && main->browse_session_active)
        source_view_box("MS Developer Studio not found", "Source View Error");
}

// ---------------------------------------------------------------- the pane

CMsgLinkWindow::CMsgLinkWindow(CSourceView *parent, const QFont &font) : QAbstractScrollArea(parent), view_(parent)
{
    setObjectName("CMsgLinkWindow");
    setFont(font);
    // Without tracking, Qt sends move events only while a button is held, and the tips would not
    // follow the pointer.
    viewport()->setMouseTracking(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    link_pane_alive = true;
    source_recent.Clear();
}

CMsgLinkWindow::~CMsgLinkWindow()
{
    link_pane_alive = false;
}

int CMsgLinkWindow::LineHeight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

void CMsgLinkWindow::Clear()
{
    lines.clear();
    longest_ = 0;
    // The remembered items belong to the text just removed.
    ForgetItems();
    UpdateScrollBars();
    viewport()->update();
}

void CMsgLinkWindow::ForgetItems()
{
    item_under_mouse = tip_item = clicked_item = nullptr;
    include_under_mouse = tip_include = clicked_file = nullptr;
    QToolTip::hideText();
}

void CMsgLinkWindow::AddLine(std::string text, std::vector<ColourSpan> spans)
{
    // Expanded before the length is taken, as longest_ counts the columns that are drawn. The
    // scroll ranges are not touched here; ShowLine sets them once the lines are in.
    expand_tabs(text, spans);
    longest_ = std::max(longest_, text.size());
    lines.push_back({std::move(text), std::move(spans), false});
}

void CMsgLinkWindow::UpdateScrollBars()
{
    int visible = std::max(1, viewport()->height() / LineHeight());
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(lines.size()) - visible));
    verticalScrollBar()->setPageStep(visible);
    int cw = std::max(1, fontMetrics().horizontalAdvance('x'));
    int columns = viewport()->width() / cw;
    // Counted in columns of the width of an x, with two to spare: 720 pixels at 8 each show 90
    // columns, so a longest line of 120 gives a maximum of 120 + 2 - 90 = 32.
    horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(longest_) + 2 - columns));
    horizontalScrollBar()->setPageStep(std::max(1, columns));
}

void CMsgLinkWindow::ShowLine(int line)
{
    // The ranges come first, since setValue cuts its value to the range, which may still be that
    // of the emptied pane.
    UpdateScrollBars();
    verticalScrollBar()->setValue(std::max(line, 0));
    viewport()->update();
}

void CMsgLinkWindow::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollBars();
}

// Draws on a grid of columns as wide as an x. Each line is cut to the visible columns and walked
// span by span, with the text between spans in the normal colour; this relies on spans in rising
// order that do not overlap. A selected line ignores its spans and takes the highlight colours.
void CMsgLinkWindow::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().base());
    p.setFont(font());
    const int lh = LineHeight(), cw = std::max(1, fontMetrics().horizontalAdvance('x'));
    const int ascent = fontMetrics().ascent();
    const size_t first_col = static_cast<size_t>(horizontalScrollBar()->value());
    const size_t columns = static_cast<size_t>(viewport()->width() / cw + 2);
    int top = verticalScrollBar()->value();
    for (int row = 0; row * lh < viewport()->height(); ++row) {
        size_t n = static_cast<size_t>(top + row);
        if (n >= lines.size())
            break;
        const PaneLine &l = lines[n];
        int y = row * lh;
        if (l.selected)
            p.fillRect(0, y, viewport()->width(), lh, palette().highlight());
        QColor normal = l.selected ? palette().highlightedText().color() : palette().text().color();
        // Only the visible columns of the line are drawn.
        size_t from = std::min(first_col, l.text.size()), to = std::min(first_col + columns, l.text.size());
        size_t at = from;
        auto draw = [&](size_t a, size_t b, const QColor &c) {
            if (b <= a)
                return;
            p.setPen(c);
            p.drawText(static_cast<int>(a - first_col) * cw, y + ascent, q(l.text.substr(a, b - a)));
        };
        for (const ColourSpan &sp : l.spans) {
            // The part of the span that is in view: with first column 10, a span from 5 to 15 is
            // drawn from 10 to 15. Since a is never below first_col when something is drawn, the
            // subtraction in draw cannot wrap.
            size_t a = std::max(sp.start, from), b = std::min(sp.start + sp.length, to);
            if (b <= a)
                continue;
            draw(at, a, normal);
            draw(a, b, l.selected || !colour_on ? normal : colour_of(sp.colour_class));
            at = b;
        }
        draw(at, to, normal);
    }
}

int CMsgLinkWindow::LineFromPoint(int y) const
{
    int n = verticalScrollBar()->value() + y / LineHeight();
    return n >= 0 && n < static_cast<int>(lines.size()) ? n : -1;
}

void CMsgLinkWindow::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    int n = LineFromPoint(static_cast<int>(e->position().y()));
    if (n >= 0) {
        lines[static_cast<size_t>(n)].selected = !lines[static_cast<size_t>(n)].selected;
        viewport()->update();
    }
}

// Finds what the text under a viewport point refers to: a definition, or with include_mode an
// included file. Returns null when there is nothing, and otherwise fills file and line. On the way
// it stores the word at the point in word_under_mouse, which the Help entries of the popup use.
// With toggle it flips the line's selection, even if nothing is found.
void *CMsgLinkWindow::FindItemAt(QPoint point, std::string &file, unsigned &line, bool toggle, bool include_mode)
{
    file.clear();
    line = 0;
    int n = LineFromPoint(point.y());
    if (n < 0 || !link_pane_alive)
        return nullptr;
    PaneLine &l = lines[static_cast<size_t>(n)];
    if (toggle) {
        l.selected = !l.selected;
        viewport()->update();
    }
    // The advances of the line's characters, measured once.
    QFontMetrics fm(font());
    std::vector<int> advances;
    advances.reserve(l.text.size());
    for (char c : l.text)
        advances.push_back(fm.horizontalAdvance(QLatin1Char(c)));
    int scrolled = 0;
    // The horizontal value counts characters, so the widths of those scrolled off are added to
    // bring the point into the line's own pixels. With widths of 8 and a value of 10, a point at
    // 20 becomes 100, inside the 13th character, at index 12.
    for (int i = 0; i < horizontalScrollBar()->value() && i < static_cast<int>(advances.size()); ++i)
        scrolled += advances[static_cast<size_t>(i)];
    // k counts characters from 1: the character under the point is the
    // k-th, at index k - 1 of the text.
    int k = CharIndexAtX(advances, point.x() + scrolled);
    if (k < 0)
        return nullptr;
    const size_t at_index = static_cast<size_t>(k - 1);
    void *found = nullptr;
    if (!include_mode) {
        uint32_t at = 0;
        found = browse_find_definition_at(l.text.c_str(), at_index, file, at);
        line = at;
    } else {
        int ok = 0;
        found = scan_resolve_include_at(l.text.c_str(), at_index, file, ok);
        if (!ok)
            found = nullptr;
        line = 1;
    }
    // Tested again before a member is written, in case the pane went away during the lookup.
    if (!link_pane_alive)
        return nullptr;
    scan_word_at(l.text.c_str(), at_index, word_under_mouse);
    return found;
}

void CMsgLinkWindow::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (source_loading || e->button() != Qt::LeftButton)
        return;
    std::string file;
    unsigned line = 0;
    QPoint p = e->position().toPoint();
    // The toggle undoes the flip made by the first press of the double click, so the line keeps
    // its selection. A definition goes before an include; the second lookup passes false so as not
    // to flip the line again.
    if (FindItemAt(p, file, line, true, false)) {
        QToolTip::hideText();
        view_->LoadFile(file, line, 0, 0);
        return;
    }
    if (view_->tool_mask & 0x4F) {
        if (FindItemAt(p, file, line, false, true) && !file.empty())
            view_->LoadFile(file, 1, 0, 0);
    }
}

void CMsgLinkWindow::mouseMoveEvent(QMouseEvent *e)
{
    if (source_loading)
        return;
    std::string file;
    unsigned line = 0;
    QPoint p = e->position().toPoint();
    // Both lookups run on each move. The definition wins when both find something, and only one of
    // tip_item and tip_include is set, which GetTipText relies on to choose its text.
    item_under_mouse = static_cast<BrowseItem *>(FindItemAt(p, file, line, false, false));
    include_under_mouse = static_cast<FileRecord *>(FindItemAt(p, file, line, false, true));
    if (!item_under_mouse && !include_under_mouse) {
        tip_item = nullptr;
        tip_include = nullptr;
        QToolTip::hideText();
        return;
    }
    if (item_under_mouse) {
        tip_item = item_under_mouse;
        tip_include = nullptr;
    } else {
        tip_include = include_under_mouse;
        tip_item = nullptr;
    }
    std::string tip = GetTipText();
    if (tip.empty())
        QToolTip::hideText();
    else
        QToolTip::showText(e->globalPosition().toPoint(), q(tip), viewport());
}

bool CMsgLinkWindow::viewportEvent(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        std::string tip = GetTipText();
        if (tip.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), q(tip), viewport());
        // True ends the handling of the tip request. Other events have to reach the base class,
        // which passes paint, mouse and resize events of the viewport to the handlers above.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

// Builds the tip from whichever of the two tip pointers is set, or returns "" when neither has a
// place to show. Text of 80 characters or more is cut to three dots and its last 76, 79 in all; in
// a path the end tells more than the start.
std::string CMsgLinkWindow::GetTipText() const
{
    std::string text;
    if (tip_item) {
        std::string place, line;
        browse_get_definition_place(tip_item, place, line);
        if (!place.empty())
            text = place + ", " + line;
    } else if (tip_include) {
        std::string cells[18];
        browse_get_file_row(tip_include, cells);
        if (!cells[1].empty() && !cells[2].empty())
            text = cells[1] + cells[2];
    }
    // Long tips keep their end.
    if (text.size() >= 80)
        text = "..." + text.substr(text.size() - 76);
    return text;
}

// Builds the menu for a point and remembers what was clicked, for OnCommand to use when an entry
// is chosen. The caller shows the menu and deletes it.
QMenu *CMsgLinkWindow::BuildPopup(QPoint point)
{
    click_point_ = viewport()->mapToGlobal(point);
    // Cleared first, because FindItemAt leaves the old word in place when the point is on no line
    // or character.
    word_under_mouse.clear();
    auto *menu = new QMenu(this);
    auto add = [&](QMenu *m, int id, const QString &text) {
        QAction *a = m->addAction(text);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        return a;
    };
    for (size_t i = 0; i < source_recent.Count(); ++i)
        add(menu, 11030 + static_cast<int>(i), q(source_recent.Label(i)));
    if (source_recent.Count())
        menu->addSeparator();
    std::string file;
    unsigned line = 0;
    bool types = type_tool(view_->tool_mask);
    // Stored even when null, so an item from an earlier click cannot be used. This call also fills
    // word_under_mouse.
    clicked_item = static_cast<BrowseItem *>(FindItemAt(point, file, line, false, false));
    bool relations = false;
    if (clicked_item) {
        if (browse_has_using_items(clicked_item)) {
            add(menu, 11018, types ? "Using Types..." : "Calling Functions...");
            relations = true;
        }
        if (browse_has_used_items(clicked_item) && !browse_is_enum(clicked_item)) {
            add(menu, 11019, types ? "Used Types..." : "Called Functions...");
            relations = true;
        }
        if (types && browse_has_base_classes(clicked_item)) {
            add(menu, 11020, "Inherited Types...");
            relations = true;
        }
        if (types && browse_has_derived_classes(clicked_item)) {
            add(menu, 11021, "Derived Types...");
            relations = true;
        }
    } else if (!view_->path.empty() && browse_file_defines_items(view_->path.c_str())) {
        add(menu, 11022, types ? "Defined Types..." : "Defined Functions...");
        clicked_file = browse_find_file(view_->path.c_str());
        relations = true;
    }
    if (relations)
        menu->addSeparator();
    if (!word_under_mouse.empty() && !view_->help_files.empty()) {
        QMenu *help = menu->addMenu("Help");
        // An empty slot is passed over but keeps its number, so id 11040 + i always leads back to
        // help_files[i]. Ten slots fit the ids up to 11049.
        for (size_t i = 0; i < view_->help_files.size() && i < 10; ++i)
            if (!view_->help_files[i].empty())
                add(help, 11040 + static_cast<int>(i), q(HelpEntryOf(view_->help_files[i]).label));
    }
    QMenu *move = menu->addMenu("Move");
    add(move, 11010, "Top\tCtrl+Home");
    add(move, 11011, "Up\tCtrl+PgUp");
    add(move, 11012, "Down\tCtrl+PgDn");
    add(move, 11013, "Bottom\tCtrl+End");
    QMenu *selection = menu->addMenu("Selection");
    add(selection, 11017, "Copy Selection\tCtrl+C");
    add(selection, 11015, "Select All");
    add(selection, 11016, "Unselect All");
    menu->addSeparator();
    add(menu, 11023, "Source View");
    menu->addSeparator();
    add(menu, 11014, "Close");
    return menu;
}

void CMsgLinkWindow::contextMenuEvent(QContextMenuEvent *e)
{
    // The menu holds entries that load files, and a load is already running.
    if (source_loading)
        return;
    QMenu *menu = BuildPopup(e->pos());
    menu->exec(e->globalPos());
    menu->deleteLater();
}

void CMsgLinkWindow::CopySelection()
{
    std::string text;
    for (const PaneLine &l : lines)
        if (l.selected)
            text += l.text + "\n";
    // With no line selected the clipboard keeps its content.
    if (!text.empty())
        QApplication::clipboard()->setText(q(text));
}

void CMsgLinkWindow::SelectAll(bool selected)
{
    for (PaneLine &l : lines)
        l.selected = selected;
    viewport()->update();
}

// Carries out a popup entry by its id. The entries for relations, help and recent positions use
// what BuildPopup left in clicked_item, clicked_file, click_point_ and word_under_mouse.
void CMsgLinkWindow::OnCommand(int id)
{
    CSourceView *view = view_;
    switch (id) {
    case 11000:
    case 11017: CopySelection(); break;
    case 11015: SelectAll(true); break;
    case 11016: SelectAll(false); break;
    case 11010: if (source_view) source_view->GoTop(); break;
    case 11011: if (source_view) source_view->GoUp(); break;
    case 11012: if (source_view) source_view->GoDown(); break;
    case 11013: if (source_view) source_view->GoBottom(); break;
    case 11014: view->close(); break;
    case 11018:
    case 11019:
    case 11020:
    case 11021:
    case 11022: {
        // Turns the ids 11018 to 11022 into relation numbers of CCallDialog: 11021 has index 3 and
        // gives 4, the derived types. The last one, 7, goes with the clicked file, the others with
        // the clicked item.
        static const int relation_of[] = {1, 2, 3, 4, 7};
        int relation = relation_of[id - 11018];
        CCallDialog dialog(relation == 7 ? nullptr : clicked_item, relation == 7 ? clicked_file : nullptr,
                           relation, click_point_, this);
        int r = QtOptionDialogs::exec_hook ? QtOptionDialogs::exec_hook(dialog) : dialog.exec();
        // An accepted dialog can still have an empty result, when nothing or just the placeholder
        // was selected.
        if (r != QDialog::Accepted || dialog.result.empty())
            break;
        std::string file;
        uint32_t line = 0;
        // The chosen name is looked up like text in the pane, from its first character, to get the
        // file and line of its definition.
        if (browse_find_definition_at(dialog.result.c_str(), 0, file, line) && !file.empty())
            view->LoadFile(file, line, 0, 0);
        break;
    }
    case 11023: {
        ListSelection sel;
        ListSelectionOf(10000, "All Files (*.*)|*.*||", &sel);
        FilePick pick;
        pick.title = "Select Source File";
        pick.filter = sel.filter;
        std::string chosen = s(pickers::choose_file(this, pick));
        if (chosen.empty())
            break;
        std::string caption = FileCheckCaption(chosen);
        // An empty caption means the file passed the check; otherwise it becomes the title of the
        // error.
        if (!caption.empty()) {
            OptionPrompts().ShowError(chosen, caption);
            break;
        }
        view->LoadFile(chosen, 1, 0, 0);
        break;
    }
    default:
        if (id >= 11030 && id <= 11034) {
            size_t i = static_cast<size_t>(id - 11030);
            if (i < source_recent.Count()) {
                auto entry = source_recent.Entry(i);
                view->LoadFile(entry.first, entry.second, 0, 0);
            }
        } else if (id >= 11040 && id <= 11049) {
            size_t i = static_cast<size_t>(id - 11040);
            if (i >= view->help_files.size() || view->help_files[i].empty())
                break;
            HelpEntry help = HelpEntryOf(view->help_files[i]);
            QString ext = q(help.file).right(4).toLower();
            // Other kinds of help file are ignored without a message.
            if (ext != ".hlp" && ext != ".chm")
                break;
            // VORHELP holds the viewer's command line. It is split into words, and HelpCommand
            // builds the final list from these, the help file and the clicked word.
            const char *command = std::getenv("VORHELP");
            if (!command || !*command) {
                source_view_box("No help viewer is available (set VORHELP)", "Source View Error");
                break;
            }
            std::vector<std::string> words;
            for (const QString &w : QProcess::splitCommand(q(command)))
                words.push_back(s(w));
            QStringList argv;
            for (const std::string &w : HelpCommand(words, help.file, word_under_mouse))
                argv << q(w);
            QString error;
            if (!source_start_process(argv, &error))
                GuiAddMessage(("\nSource View Error: " + s(error)).c_str());
        }
        break;
    }
}

// ---------------------------------------------------------------- call dialog

QString CCallDialog::Title(int relation, bool types)
{
    switch (relation) {
    case 1: return types ? "Using Types" : "Calling Functions";
    case 2: return types ? "Used Types" : "Called Functions";
    case 3: return "Inherited Types";
    case 4: return "Derived Types";
    case 5: return "Inherited Interfaces";
    case 6: return "Derived Interfaces/Classes";
    case 7: return types ? "Defined Types" : "Defined Functions";
    default: return QString();
    }
}

// Fills the list while it is being built, by walking one relation through the first and next
// functions of the browse adapter. item serves relations 1 to 4 and file serves 7; any other
// combination leaves the placeholder entry.
CCallDialog::CCallDialog(BrowseItem *item, FileRecord *file, int relation, QPoint position, QWidget *parent)
    : QDialog(parent), position_(position)
{
    setObjectName("OPTION_CALL_LIST");
    uint32_t mask = source_view ? source_view->tool_mask : 0;
    setWindowTitle(Title(relation, type_tool(mask)));
    auto *layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(IDC_LIST));
    list_->setSortingEnabled(true);
    layout->addWidget(list_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCallDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCallDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &CCallDialog::accept);

    const BrowseAdapter &a = engine_browse_adapter();
    std::string text;
    uint32_t icon = 0;
    void *node = nullptr, *target = nullptr;
    // Adds the current text and reports whether there was one. Empty text marks the end of a walk,
    // so an empty first answer ends it before a next function is called.
    auto take = [&] {
        if (text.empty())
            return false;
        a.cut_display_text(text);
        list_->addItem(q(text));
        return true;
    };
    if (relation == 7 && file) {
        BrowseItem *it = nullptr;
        browse_first_item_in_file(file, text, icon, it);
        while (take())
            browse_next_item_in_file(file, text, icon, it);
    } else if (item && relation >= 1 && relation <= 4) {
        BrowseAdapter::First first[] = {a.first_using_item, a.first_used_item, a.first_base_class,
                                        a.first_derived_class};
        // The table is in the order of the relation numbers and has to match the switch below:
        // relation 3 starts with first_base_class and goes on with next_base_class. node and
        // target carry the position from one call to the next.
        first[relation - 1](item, text, icon, node, target);
        while (take()) {
            switch (relation) {
            case 1: a.next_using_item(text, icon, node, target); break;
            case 2: a.next_used_item(item, text, icon, node, target); break;
            case 3: a.next_base_class(text, icon, node, target); break;
            default: a.next_derived_class(text, icon, node, target); break;
            }
        }
    }
    if (list_->count() == 0)
        list_->addItem("[nothing]");
}

// The place is worked out here because it depends on the dialog's final width and height. Without
// a primary screen a size of 1024 x 768 is assumed.
void CCallDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
    int x = 0, y = 0;
    CallDialogPosition(position_.x(), position_.y(), width(), height(), screen.width(), screen.height(), &x, &y);
    move(x, y);
    raise();
}

// Also reached by a double click on an entry. The placeholder and an entry that is current but not
// selected leave result empty, which OnCommand takes as no choice.
void CCallDialog::accept()
{
    QListWidgetItem *item = list_->currentItem();
    if (item && item->isSelected() && item->text() != "[nothing]")
        result = CallDialogResult(s(item->text()));
    QDialog::accept();
}

// ---------------------------------------------------------------- the view

CSourceView::CSourceView(QWidget *owner, const std::string &title_prefix, bool colour, bool courier)
    : QWidget(nullptr, Qt::Window), title_prefix_(title_prefix), owner_(owner)
{
    setObjectName("CSourceView");
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing frees the view, which is why source_view is a QPointer and code that runs events
    // tests it again.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made before SetLook, which sets the pane's font and colour flag.
    pane = new CMsgLinkWindow(this, QFont());
    layout->addWidget(pane);
    SetLook(colour, courier);
    resize(720, 520);
    // The owner is no Qt parent, so this pointer is how other code reaches the view.
    source_view = this;
    show();
}

CSourceView::~CSourceView()
{
    // A newer view may have taken the place already; its pointer must stay.
    if (source_view == this)
        source_view = nullptr;
    if (owner_)
        owner_->update();
}

void CSourceView::SetLook(bool colour, bool courier)
{
    colour_on = colour;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (courier) {
        QFont c("Courier");
        // Qt may give another family for the one asked for. QFontInfo tells what was really found,
        // and anything but Courier leaves the system's fixed font, which the column grid needs.
        if (QFontInfo(c).family().compare("Courier", Qt::CaseInsensitive) == 0)
            font = c;
    }
    pane->setFont(font);
    // The view's own flag is passed to LoadSource by the next load; the pane's is read at each
    // paint, so a switch to plain text shows at once.
    pane->colour_on = colour;
    pane->viewport()->update();
}

// Replaces the pane's content with the lines around target_line, where before and after are handed
// on to LoadSource. A call during a running load returns without effect. Events are handled while
// the file is read, so the view can be closed or even deleted before LoadSource returns.
void CSourceView::LoadFile(const std::string &file, unsigned target_line, unsigned before, unsigned after)
{
    if (source_loading)
        return;
    source_loading = 1;
    // The moves below pass path itself; the assignment then leaves it as it is.
    path = file;
    target = target_line;
    setWindowTitle(q(title_prefix_ + ": " + path));
    pane->Clear();
    source_recent.Add(path, target);
    // Taken before the load, so the lambda and the test after it can tell whether the view still
    // exists without touching a member.
    QPointer<CSourceView> self(this);
    SourceLoad load = LoadSource(
        path, target, before, after, colour_on, [&] { return !self.isNull() && !close_pending_; },
        [] { QCoreApplication::processEvents(); });
    if (self.isNull()) {   // deleted during the load: nothing left to fill
        source_loading = 0;
        return;
    }
    if (!load.opened) {
        pane->AddLine(load.error.substr(0, load.error.size() - 1), {});
    } else {
        const int digits = load.window.digits;
        char number[32];
        for (ShownLine &l : load.lines) {
            std::snprintf(number, sizeof number, "%*u  ", digits, l.number);
            size_t shift = std::strlen(number);
            for (ColourSpan &sp : l.spans)
                sp.start += shift;
            pane->AddLine(number + l.text, std::move(l.spans));
        }
        first = load.window.first;
        last = load.window.last;
        // The number after the last line shown, where GoDown goes on; at the end of the file the
        // end line takes its place.
        current = load.lines.empty() ? first : load.lines.back().number + 1;
        end_of_file_line = load.end_of_file_line;
        if (load.end_of_file_line)
            current = load.end_of_file_line;
        target = load.window.target;
    }
    // Reset on this path and on the deleted one above; left set, it would block later loads and
    // double clicks.
    source_loading = 0;
    if (close_pending_) {
        // closeEvent refused the close during the load, so Qt did not delete the view; it is done
        // here.
        deleteLater();
        return;
    }
    if (target != SOURCE_END_TARGET && load.opened)
        pane->ShowLine(load.window.ScrollLine());
    raise();
}

void CSourceView::GoTop()
{
    LoadFile(path, 1, 0, CONTEXT);
}

void CSourceView::GoUp()
{
    // Signed, because the result falls below zero near the top of the file, where unsigned numbers
    // would wrap. If SIZE were 1000 and CONTEXT 50, first 2001 would give 1101, and first 1 would
    // give -899, raised to 1.
    long t = 2L * CONTEXT - static_cast<long>(SIZE) + static_cast<long>(first);
    LoadFile(path, static_cast<unsigned>(std::max(t, 1L)), 0, 0);
}

void CSourceView::GoDown()
{
    // The smaller of the two, so the target does not pass the last line of the window; 0 becomes
    // 1.
    unsigned t = current < last ? current : last;
    LoadFile(path, t ? t : 1, 0, 0);
}

void CSourceView::GoBottom()
{
    // The first load finds where the file ends and sets current and last. The second uses them to
    // load again with SIZE - CONTEXT lines asked for before the end.
    LoadFile(path, SOURCE_END_TARGET, 0, 0);
    unsigned t = current < last ? current : last;
    LoadFile(path, t ? t : 1, SIZE - CONTEXT, 0);
}

void CSourceView::closeEvent(QCloseEvent *e)
{
    if (source_loading) {
        // A load is on the stack: hide now, go when it has returned.
        close_pending_ = true;
        hide();
        // Ignoring the event keeps Qt from deleting the view while LoadFile still uses it. The
        // flag makes LoadSource's test fail, and LoadFile then deletes the view.
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

// With Ctrl the paging keys load another part of the file; without it they scroll within the lines
// already loaded. Keys not listed go to the base class.
void CSourceView::keyPressEvent(QKeyEvent *e)
{
    bool ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
    QScrollBar *v = pane->verticalScrollBar(), *h = pane->horizontalScrollBar();
    switch (e->key()) {
    case Qt::Key_PageUp: ctrl ? GoUp() : v->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_PageDown: ctrl ? GoDown() : v->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_End: ctrl ? GoBottom() : v->setValue(v->maximum()); break;
    case Qt::Key_Home: ctrl ? GoTop() : v->setValue(0); break;
    case Qt::Key_Up: v->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Down: v->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_Left: h->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Right: h->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_C:
        if (ctrl)
            pane->CopySelection();
        break;
    default: QWidget::keyPressEvent(e); return;
    }
    last_key_ = e->key();
}

void CSourceView::keyReleaseEvent(QKeyEvent *e)
{
    last_key_ = 0;
    QWidget::keyReleaseEvent(e);
}
