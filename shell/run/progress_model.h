// The progress pane's fields: the values received, the texts last drawn and
// which fields need drawing. No window.
#pragma once
#include <cstdint>
#include <string>

class ProgressModel {
public:
    enum Field { FILE_LABEL = 1, FILE_VALUE = 2, LINE_LABEL = 4, COUNT_VALUE = 8, PERCENT_VALUE = 16, ALL = 31 };

    bool running = false;
    bool output_on = true;
    bool covered = false;
    bool count_step_10 = true;

    // Each setter returns the fields to draw now (0: nothing).
    int SetFile(const std::string &text);
    int SetLine(uint32_t count);
    int SetPercent(uint32_t percent);
    int SetFileLabel(const std::string &text);
    int SetLineLabel(const std::string &text);
    void ResetLabels();
    void ClearValues();

    const std::string &FileValue() const { return file_value_; }
    const std::string &CountValue() const { return count_value_; }
    const std::string &PercentValue() const { return percent_value_; }
    const std::string &FileLabel() const { return file_label_; }
    const std::string &LineLabel() const { return line_label_; }
    uint32_t LastCount() const { return last_count_; }
    // The count text last drawn (a repaint draws the stored one).
    const std::string &DrawnCount() const { return drawn_count_; }
    void MarkPainted() { drawn_count_ = count_value_; }

private:
    bool Drawing() const { return running && output_on && !covered; }
    std::string file_value_, count_value_, percent_value_, drawn_count_;
    std::string file_label_ = "File: ", line_label_ = "Line: ";
    uint32_t last_count_ = 0;
    uint32_t last_percent_ = UINT32_MAX;
};
