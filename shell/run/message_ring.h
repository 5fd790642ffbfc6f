// The lines of the message pane: a ring of at most 2000 records, tab
// expansion, selection and the copied text. No window.
#pragma once
#include <string>
#include <vector>

struct MessageLine {
    std::string text;
    bool terminated = false;
    bool selected = false;
    bool tabbed = false;
};

class MessageRing {
public:
    static constexpr int DEFAULT_LIMIT = 2000;
    explicit MessageRing(int limit = DEFAULT_LIMIT);

    // Appends text; tabbed keeps tab characters (msg_tabbed_output).
    void AddText(const std::string &text, bool tabbed);
    void RemoveLastLine();
    void Reset();

    int LineCount() const { return line_count_; }
    int MaxLines() const { return max_lines_; }
    int LongestLine() const { return longest_; }
    // Line n counted from the oldest stored line.
    const MessageLine &Line(int n) const;
    MessageLine &Line(int n);

    void SelectAll(bool selected);
    // A downward drag: lines from up to and including to get state; nothing
    // when to lies above from.
    void DragSelect(int from, int to, bool state);
    // The selected lines oldest first, terminated ones followed by "\n".
    std::string SelectedText() const;

private:
    int Index(int n) const;
    void UpdateLongest();
    std::vector<MessageLine> lines_;
    int max_lines_;
    int line_count_ = 0;
    int next_index_ = 0;
    int longest_ = 0;
};

// The file and line of a message's position prefix ("file(12): ...",
// "file:12: ..."), an optional "preprocessor: " ahead; false when the line
// carries no position.
bool ParseSourcePosition(const std::string &line, std::string &file, int &line_number);

// The moves of an animated page scroll by d lines at line_height pixels per
// line: 14 equal steps of ((d * line_height) / 14) / line_height lines, more
// such steps while the rest is larger, then the rest (zero moves dropped).
std::vector<int> PageScrollSteps(int d, int line_height);
