/*
 * Paints the two panes from the state of their models. Text for the message pane goes into its
 * ring even while output is off, and a repaint draws just the rows in view; presses mark lines,
 * and a double click on a line that names a source position hands it to OpenSourcePosition.
 * UpdateScrollBars ties ring and view together and has to run after a change of text or size,
 * since painting and hit testing both count from the vertical scroll value. The progress pane
 * turns the field bits from its model into update rectangles and draws later, in paintEvent.
 */
#include "shell/qtwin/panes.h"

#include <climits>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QThread>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "core/bridge.h"
#include "shell/options/options.h"
#include "shell/qtwin/source_position.h"

CMsgWindow::CMsgWindow(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName("Messages");
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

int CMsgWindow::LineHeight() const { return fontMetrics().lineSpacing(); }

// The ring takes the text whether or not output is on, so lines added while it is off appear once
// EnableOutput(true) repaints. Leaving out UpdateScrollBars until then also saves measuring the
// widest line for each added text.
void CMsgWindow::AddText(const std::string &text, bool tabbed)
{
    ring.AddText(text, tabbed);
    if (output_on) {
        UpdateScrollBars();
        viewport()->update();
    }
}

void CMsgWindow::EnableOutput(bool on)
{
    output_on = on;
    UpdateScrollBars();
    viewport()->update();
}

void CMsgWindow::Clear()
{
    ring.Reset();
    // An emptied pane follows its newest line again, even if the reader had scrolled up before.
    scrolled_away = false;
    UpdateScrollBars();
    viewport()->update();
}

void CMsgWindow::ScrollToEnd()
{
    // Clearing the flag is what moves the pane: UpdateScrollBars sets the vertical bar to its
    // maximum only while scrolled_away is false.
    scrolled_away = false;
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

void CMsgWindow::UpdateScrollBars()
{
    int visible = std::max(1, viewport()->height() / std::max(1, LineHeight()));
    int vmax = std::max(0, ring.LineCount() - visible);
    verticalScrollBar()->setRange(0, vmax);
    verticalScrollBar()->setPageStep(visible);
    if (!scrolled_away)
        verticalScrollBar()->setValue(vmax);
    // A step is an average character; the range reaches the end of the
    // widest line with five characters' room (a line of wide glyphs is
    // wider than its count of average characters).
    int cw = std::max(1, fontMetrics().averageCharWidth());
    qint64 width = std::max<qint64>(qint64(cw) * ring.LongestLine(), WidestLine()) + 5 * cw;
    // Rounded up so that the last part of a step can be reached: with steps of 8 pixels, a width
    // of 890 in a viewport of 600 leaves 290, and (290 + 7) / 8 gives 37 steps or 296 pixels,
    // where plain division would stop at 288. The sum is done in 64 bits and capped because the
    // scroll bar takes an int.
    qint64 hmax = std::max<qint64>(0, (width - viewport()->width() + cw - 1) / cw);
    horizontalScrollBar()->setRange(0, static_cast<int>(std::min<qint64>(hmax, INT_MAX)));
}

namespace {
// Long lines are measured and drawn in pieces of this many characters.
constexpr qsizetype piece = 256;
}  // namespace

qint64 CMsgWindow::WidestLine()
{
    // The line with the most characters stands for the widest; it is
    // measured as it is drawn, piece by piece, once for each length.
    int longest = ring.LongestLine();
    // Searched from the newest line back, so among lines of equal length the newest is measured.
    // An empty ring falls through to 0.
    for (int i = ring.LineCount() - 1; i >= 0; --i) {
        const std::string &text = ring.Line(i).text;
        if (static_cast<int>(text.size()) != longest)
            continue;
        // The address of the text and its length are the key of the kept width. measured_length_
        // starts at -1, which no length equals, so the first call measures.
        if (text.data() != measured_data_ || longest != measured_length_) {
            QString line = QString::fromLocal8Bit(text.c_str());
            QFontMetrics fm = fontMetrics();
            measured_width_ = 0;
            for (qsizetype start = 0; start < line.size(); start += piece)
                measured_width_ += fm.horizontalAdvance(line.mid(start, piece));
            measured_data_ = text.data();
            measured_length_ = longest;
        }
        return measured_width_;
    }
    return 0;
}

void CMsgWindow::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollBars();
}

void CMsgWindow::paintEvent(QPaintEvent *)
{
    // A covered pane returns before the background is filled; with output off the background is
    // filled and no text follows, which leaves the pane blank.
    if (covered)
        return;
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().base());
    if (!output_on)
        return;
    int lh = LineHeight();
    int top = verticalScrollBar()->value();
    int x = -fontMetrics().averageCharWidth() * horizontalScrollBar()->value();
    // One row more than fits whole, so that a line cut by the lower edge is drawn too: 200 / 16 is
    // 12, plus 1.
    int rows = viewport()->height() / std::max(1, lh) + 1;
    for (int i = top; i < ring.LineCount() && i < top + rows; ++i) {
        const MessageLine &l = ring.Line(i);
        int y = (i - top) * lh;
        QRect row(0, y, viewport()->width(), lh);
        if (l.selected) {
            p.fillRect(row, palette().text());
            p.setPen(palette().base().color());
        } else {
            p.setPen(palette().text().color());
        }
        QTextOption opt;
        if (l.tabbed)
            opt.setTabStopDistance(13 * fontMetrics().averageCharWidth());
        DrawVisiblePart(p, QString::fromLocal8Bit(l.text.c_str()), x, y, lh, opt);
    }
}

void CMsgWindow::DrawVisiblePart(QPainter &p, const QString &text, int x, int y, int lh, const QTextOption &opt)
{
    // A line of any length: only the part that can be seen is laid out and
    // drawn, in pieces measured one after the other (a text laid out whole
    // is not drawn beyond some ten thousand pixels).
    if (text.size() <= piece) {
        p.drawText(QRectF(x, y, 100000, lh), text, opt);
        return;
    }
    QFontMetrics fm = fontMetrics();
    int width = viewport()->width();
    qsizetype start = 0;
    // Pieces wholly left of the view are skipped.
    while (start + piece < text.size()) {
        // A piece that ends at or left of 0 is skipped and x moves on by its width. With pieces of
        // 1800 pixels and x at -4000, two are skipped, x becomes -400 and drawing starts at
        // character 512.
        int w = fm.horizontalAdvance(text.mid(start, piece));
        if (x + w > 0)
            break;
        x += w;
        start += piece;
    }
    // Then the pieces up to the view's right edge.
    qsizetype end = start;
    int right = x;
    while (end < text.size() && right < width) {
        right += fm.horizontalAdvance(text.mid(end, piece));
        end += piece;
    }
    // end grows by whole pieces and can pass the end of the text, hence the min. The 100 spare
    // pixels leave room if the joined pieces lay out wider than the sum of their separate widths.
    p.drawText(QRectF(x, y, right - x + 100, lh), text.mid(start, std::min(end, text.size()) - start), opt);
}

void CMsgWindow::mousePressEvent(QMouseEvent *e)
{
    // A right press belongs to the parent window. It is sent on by hand, with its position mapped
    // to the parent, because an event handled here counts as accepted and Qt would not pass it up.
    if (e->button() == Qt::RightButton && parentWidget()) {
        QMouseEvent fwd(QEvent::MouseButtonPress, parentWidget()->mapFromGlobal(e->globalPosition()),
                        e->globalPosition(), e->button(), e->buttons(), e->modifiers());
        QApplication::sendEvent(parentWidget(), &fwd);
        return;
    }
    if (e->button() == Qt::LeftButton) {
        int n = LineFromPoint(static_cast<int>(e->position().y()));
        if (n >= 0) {
            ring.Line(n).selected = !ring.Line(n).selected;
            // The line's new state is kept for the drag, which gives the lines below this same
            // state instead of flipping each one.
            drag_state_ = ring.Line(n).selected;
            drag_line_ = n;
            drag_y_ = static_cast<int>(e->position().y());
            viewport()->update();
        }
    }
}

// Gives the index of the stored line at a viewport height, or -1 above the viewport and below the
// last line.
int CMsgWindow::LineFromPoint(int y) const
{
    if (y < 0)
        return -1;
    int n = verticalScrollBar()->value() + y / std::max(1, LineHeight());
    return n < ring.LineCount() ? n : -1;
}

void CMsgWindow::mouseMoveEvent(QMouseEvent *e)
{
    if (!(e->buttons() & Qt::LeftButton) || drag_line_ < 0)
        return;
    int y = static_cast<int>(e->position().y());
    // A drag acts only below the height of the press; at or above it the marks stay as they are.
    if (y <= drag_y_)
        return;
    int n = LineFromPoint(y);
    // Here y is below the press, so -1 means a point past the last line, and the drag reaches to
    // that line.
    if (n < 0)
        n = ring.LineCount() - 1;
    ring.DragSelect(drag_line_, n, drag_state_);
    viewport()->update();
}

void CMsgWindow::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (!follow_double_click || e->button() != Qt::LeftButton)
        return;
    int n = LineFromPoint(static_cast<int>(e->position().y()));
    if (n < 0)
        return;
    // Qt delivers a second press ahead of the double click: the two presses
    // leave the line's selection as it was.
    SourcePositionRequest r;
    if (!ParseSourcePosition(ring.Line(n).text, r.file, r.line))
        return;
    r.parent = this;
    // Without options the request keeps its defaults: no external program, no colour, font 10.
    if (options) {
        r.external = options->option_external_sourceview;
        r.colour = options->option_sourceview_color;
        r.font = options->option_sourceview_courier_font ? 11 : 10;
        r.devstudio = options->option_external_sourceview_devstudio;
        r.application = options->option_external_sourceview_application;
    }
    OpenSourcePosition(r);
}

void CMsgWindow::CopySelection()
{
    std::string text = ring.SelectedText();
    if (!text.empty())
        QApplication::clipboard()->setText(QString::fromLocal8Bit(text.c_str()));
}

void CMsgWindow::SelectAll(bool selected)
{
    ring.SelectAll(selected);
    viewport()->update();
}

void CMsgWindow::ScrollCommand(int id)
{
    QScrollBar *v = verticalScrollBar(), *h = horizontalScrollBar();
    switch (id) {
    case 11100: v->setValue(0); break;
    case 11101: v->setValue(v->maximum()); break;
    case 11102: v->setValue(v->value() - 1); break;
    case 11103: v->setValue(v->value() + 1); break;
    case 11104:
    case 11105: {
        // Page moves are animated: equal steps at least 10 ms apart.
        int page = std::max(1, v->pageStep());
        int d = id == 11104 ? -page : page;
        d = std::clamp(d, -v->value(), v->maximum() - v->value());
        QElapsedTimer clock;
        clock.start();
        bool first = true;
        for (int step : PageScrollSteps(d, LineHeight())) {
            if (!first && clock.elapsed() < 10)
                QThread::msleep(static_cast<unsigned long>(10 - clock.elapsed()));
            first = false;
            clock.restart();
            v->setValue(v->value() + step);
            // repaint draws at once. update would wait for the event loop, which does not run
            // inside this loop, and the steps between would not be seen.
            viewport()->repaint();
        }
        break;
    }
    case 11110: h->setValue(0); break;
    case 11111: h->setValue(h->maximum()); break;
    case 11112: h->setValue(h->value() - 1); break;
    case 11113: h->setValue(h->value() + 1); break;
    case 11114: h->setValue(h->value() - 8); break;
    case 11115: h->setValue(h->value() + 8); break;
    default: return;
    }
    // Only the vertical commands settle this. Back at the maximum the flag clears, and the pane
    // follows new text again.
    if (id >= 11100 && id <= 11105)
        scrolled_away = v->value() != v->maximum();
    viewport()->update();
}

std::string CMsgWindow::AllText() const
{
    std::string out;
    for (int i = 0; i < ring.LineCount(); ++i) {
        out += ring.Line(i).text;
        // A line that is not terminated is joined to the next one without a line break.
        if (ring.Line(i).terminated)
            out += '\n';
    }
    return out;
}

CProgressWindow::CProgressWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName("Info");
    setFixedHeight(2 * fontMetrics().lineSpacing());
    // Measured once, here, so a later label does not shift the percentage column. A label of 40
    // pixels gives 60, and the percentage starts at 4 * 60 = 240.
    percent_unit_ = 3 * fontMetrics().horizontalAdvance(QString::fromLocal8Bit(model.LineLabel().c_str())) / 2;
}

void CProgressWindow::SetRunning(bool running)
{
    model.running = running;
    update();
}

void CProgressWindow::ShowOutput(bool on)
{
    model.output_on = on;
    update();
}

int CProgressWindow::LabelWidth() const
{
    QFontMetrics fm = fontMetrics();
    return std::max(fm.horizontalAdvance(QString::fromLocal8Bit(model.FileLabel().c_str())),
                    fm.horizontalAdvance(QString::fromLocal8Bit(model.LineLabel().c_str())));
}

void CProgressWindow::Draw(int fields)
{
    // Qt draws only in paintEvent: the field's rectangle is scheduled.
    if (!fields)
        return;
    int lh = fontMetrics().lineSpacing();
    // The values start behind the wider label, so a new label can move both of them and the whole
    // pane is redrawn. A changed value needs just its own row: file above, count and percentage
    // below.
    if (fields & (ProgressModel::FILE_LABEL | ProgressModel::LINE_LABEL)) {
        update();
        return;
    }
    if (fields & ProgressModel::FILE_VALUE)
        update(QRect(0, 0, width(), lh));
    if (fields & (ProgressModel::COUNT_VALUE | ProgressModel::PERCENT_VALUE))
        update(QRect(0, lh, width(), lh));
}

void CProgressWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Filled before the test below, so that a stopped, covered or switched-off pane loses its old
    // text.
    p.fillRect(rect(), palette().window());
    if (model.covered || !model.running || !model.output_on)
        return;
    QFontMetrics fm = fontMetrics();
    int lh = fm.lineSpacing();
    int lw = LabelWidth();
    p.setPen(palette().windowText().color());
    auto text = [](const std::string &s) { return QString::fromLocal8Bit(s.c_str()); };
    p.drawText(QRect(0, 0, lw, lh), Qt::AlignLeft | Qt::AlignTop, text(model.FileLabel()));
    p.drawText(QRect(lw, 0, width() - lw, lh), Qt::AlignLeft | Qt::AlignTop, text(model.FileValue()));
    p.drawText(QRect(0, lh, lw, lh), Qt::AlignLeft | Qt::AlignTop, text(model.LineLabel()));
    model.MarkPainted();
    p.drawText(QRect(lw, lh, 4 * percent_unit_ - lw, lh), Qt::AlignLeft | Qt::AlignTop, text(model.DrawnCount()));
    p.drawText(QRect(4 * percent_unit_, lh, width(), lh), Qt::AlignLeft | Qt::AlignTop, text(model.PercentValue()));
}

void CProgressWindow::mousePressEvent(QMouseEvent *e)
{
    // Sent on to the parent as in the message pane; other buttons do nothing here.
    if (e->button() == Qt::RightButton && parentWidget()) {
        QMouseEvent fwd(QEvent::MouseButtonPress, parentWidget()->mapFromGlobal(e->globalPosition()),
                        e->globalPosition(), e->button(), e->buttons(), e->modifiers());
        QApplication::sendEvent(parentWidget(), &fwd);
    }
}
