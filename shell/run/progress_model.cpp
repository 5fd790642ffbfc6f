/*
 * Keeps the progress pane's texts and tells the caller which fields to redraw. Setters store a
 * changed value even while drawing is off, so a later repaint can show it; the returned field bits
 * are 0 unless the pane is running, switched on and uncovered.
 */
#include "shell/run/progress_model.h"

#include <cstdio>

int ProgressModel::SetFile(const std::string &text)
{
    if (text == file_value_)
        return 0;
    file_value_ = text;
    return Drawing() ? FILE_VALUE : 0;
}

int ProgressModel::SetLine(uint32_t count)
{
    if (count != last_count_) {
        count_value_ = std::to_string(count);
        last_count_ = count;
    }
    // With count_step_10 set, 20 is drawn but 23 is only stored.
    if (!Drawing() || (count_step_10 && count % 10 != 0))
        return 0;
    drawn_count_ = count_value_;
    return COUNT_VALUE;
}

int ProgressModel::SetPercent(uint32_t percent)
{
    if (percent == last_percent_)
        return 0;
    char buf[32];
    snprintf(buf, sizeof buf, "(%2u%%)", percent);
    percent_value_ = buf;
    last_percent_ = percent;
    return Drawing() ? PERCENT_VALUE : 0;
}

int ProgressModel::SetFileLabel(const std::string &text)
{
    if (text == file_label_)
        return 0;
    file_label_ = text;
    return Drawing() ? ALL : 0;
}

int ProgressModel::SetLineLabel(const std::string &text)
{
    if (text == line_label_)
        return 0;
    line_label_ = text;
    return Drawing() ? ALL : 0;
}

void ProgressModel::ResetLabels()
{
    last_count_ = 0;
    // No real percentage equals this value, so the next SetPercent, even with 0, counts as a
    // change.
    last_percent_ = UINT32_MAX;
    file_label_ = "File: ";
    line_label_ = "Line: ";
}

void ProgressModel::ClearValues()
{
    file_value_.clear();
    count_value_.clear();
    percent_value_.clear();
    drawn_count_.clear();
    last_count_ = 0;
    last_percent_ = UINT32_MAX;
}
