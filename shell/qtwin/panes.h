// The message pane and the progress pane of the main window: they paint the
// state of their models (MessageRing, ProgressModel).
#pragma once
#include <QAbstractScrollArea>
#include <QPainter>
#include <QTextOption>
#include <QWidget>

#include "shell/qtbridge/bridge_sinks.h"
#include "shell/run/message_ring.h"
#include "shell/run/progress_model.h"

struct OptionsRecord;

class CMsgWindow : public QAbstractScrollArea, public qt_bridge::MessageSink {
public:
    explicit CMsgWindow(QWidget *parent);
    MessageRing ring;
    bool output_on = true;
    bool covered = false;
    bool follow_double_click = true;
    bool scrolled_away = false;
    // The options whose source-view fields a double click passes on.
    const OptionsRecord *options = nullptr;

    bool OutputOn() const override { return output_on; }
    void AddText(const std::string &text, bool tabbed) override;
    void EnableOutput(bool on);
    void Clear();
    void ScrollToEnd();
    void CopySelection();
    void SelectAll(bool selected);
    // The scroll commands 11100-11105 and 11110-11115.
    void ScrollCommand(int id);
    // Every stored line, for tests and the batch check.
    std::string AllText() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;

private:
    int LineFromPoint(int y) const;
    void DrawVisiblePart(QPainter &p, const QString &text, int x, int y, int lh, const QTextOption &opt);
    bool drag_state_ = false;
    int drag_line_ = -1;
    int drag_y_ = 0;
    void UpdateScrollBars();
    // The width in pixels of the longest stored line.
    qint64 WidestLine();
    const char *measured_data_ = nullptr;
    int measured_length_ = -1;
    qint64 measured_width_ = 0;
    int LineHeight() const;
};

class CProgressWindow : public QWidget, public qt_bridge::ProgressSink {
public:
    explicit CProgressWindow(QWidget *parent);
    ProgressModel model;
    void SetRunning(bool running);
    void ShowOutput(bool on);

    void SetFile(const std::string &text) override { Draw(model.SetFile(text)); }
    void SetLine(uint32_t count) override { Draw(model.SetLine(count)); }
    void SetPercent(uint32_t percent) override { Draw(model.SetPercent(percent)); }
    void SetFileLabel(const std::string &text) override { Draw(model.SetFileLabel(text)); }
    void SetLineLabel(const std::string &text) override { Draw(model.SetLineLabel(text)); }
    void ResetLabels() override { model.ResetLabels(); update(); }
    void ClearValues() override { model.ClearValues(); update(); }
    // Where the values are drawn: behind the wider label, and the percentage
    // at the column fixed by the first measuring.
    int ValueX() const { return LabelWidth(); }
    int PercentX() const { return 4 * percent_unit_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;

private:
    void Draw(int fields);
    int LabelWidth() const;
    int percent_unit_ = 0;
};
