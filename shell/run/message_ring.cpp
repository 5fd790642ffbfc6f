/*
 * Stores message text as lines in a fixed ring of slots, and holds two helpers that read a source
 * position from a line and split a page scroll into moves. AddText writes at next_index_ and, once
 * the ring is full, overwrites the oldest line. Readers go through Line, which maps a number
 * counted from the oldest line to a slot by way of Index, so line numbers shift when an old line
 * is overwritten.
 */
#include "shell/run/message_ring.h"

#include <cstdlib>

#include <algorithm>
#include <cctype>

MessageRing::MessageRing(int limit)
{
    // -1 asks for the default; other values are forced into range, so 0 gives 1 and 5000 gives
    // 2000. At least one slot is needed for the modulo in Index.
    max_lines_ = (limit == -1) ? DEFAULT_LIMIT : std::clamp(limit, 1, DEFAULT_LIMIT);
    lines_.resize(static_cast<size_t>(max_lines_));
}

void MessageRing::Reset()
{
    for (MessageLine &l : lines_)
        l = MessageLine{};
    line_count_ = next_index_ = longest_ = 0;
}

int MessageRing::Index(int n) const
{
    int oldest = line_count_ < max_lines_ ? 0 : next_index_;
    return (oldest + n) % max_lines_;
}

const MessageLine &MessageRing::Line(int n) const { return lines_[static_cast<size_t>(Index(n))]; }
MessageLine &MessageRing::Line(int n) { return lines_[static_cast<size_t>(Index(n))]; }

void MessageRing::AddText(const std::string &text, bool tabbed)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl;
        std::string built;
        for (size_t i = pos; i < end; ++i) {
            char c = text[i];
            if (c == '\t' && !tabbed) {
                // Pads to the next multiple of 8, adding 1 to 8 blanks: after "ab" it adds 6,
                // after 8 characters another 8.
                size_t n = 8 - built.size() % 8;
                built.append(n, ' ');
            } else if (c == 7 || c == 8 || c == 11 || c == 12) {
                built += ' ';
            } else {
                built += c;
            }
        }
        bool terminated = nl != std::string::npos;
        int newest = next_index_ == 0 ? max_lines_ - 1 : next_index_ - 1;
        // A newest line without its newline is continued, not followed by a new one: "AB" and then
        // "C\n" give the single line "ABC". Its selection is dropped because the text changed.
        if (line_count_ > 0 && !lines_[static_cast<size_t>(newest)].terminated) {
            MessageLine &l = lines_[static_cast<size_t>(newest)];
            l.text += built;
            l.terminated = terminated;
            l.selected = false;
        } else {
            lines_[static_cast<size_t>(next_index_)] = MessageLine{built, terminated, false, tabbed};
            line_count_ = std::min(line_count_ + 1, max_lines_);
            next_index_ = (next_index_ + 1) % max_lines_;
        }
        pos = terminated ? end + 1 : end;
    }
    UpdateLongest();
}

void MessageRing::RemoveLastLine()
{
    if (line_count_ == 0)
        return;
    next_index_ = next_index_ == 0 ? max_lines_ - 1 : next_index_ - 1;
    lines_[static_cast<size_t>(next_index_)] = MessageLine{};
    --line_count_;
    UpdateLongest();
}

void MessageRing::UpdateLongest()
{
    // Recomputed from scratch, since the line just overwritten or removed may have been the
    // longest. Lengths are in bytes.
    longest_ = 0;
    for (int i = 0; i < line_count_; ++i)
        longest_ = std::max(longest_, static_cast<int>(Line(i).text.size()));
}

void MessageRing::SelectAll(bool selected)
{
    for (int i = 0; i < line_count_; ++i)
        Line(i).selected = selected;
}

void MessageRing::DragSelect(int from, int to, bool state)
{
    if (from < 0 || to < from)
        return;
    // A drag past the last line is cut off at the stored lines.
    for (int i = from; i <= to && i < line_count_; ++i)
        Line(i).selected = state;
}

std::string MessageRing::SelectedText() const
{
    std::string out;
    for (int i = 0; i < line_count_; ++i) {
        const MessageLine &l = Line(i);
        if (!l.selected)
            continue;
        out += l.text;
        if (l.terminated)
            out += '\n';
    }
    return out;
}

bool ParseSourcePosition(const std::string &line, std::string &file, int &line_number)
{
    std::string s = line.substr(0, 519);
    if (s.rfind("preprocessor: ", 0) == 0)
        s.erase(0, 14);
    if (s.empty())
        return false;
    // The name ends at the first '(' or ':' behind its first character.
    size_t end = s.find_first_of("(:", 1);
    // For "a.c(12): x" end is 3, the name is "a.c" and the digits start at 4.
    if (end == std::string::npos || end == 0)
        return false;
    // Written before the number is checked, so file may have changed even when the result is
    // false.
    file = s.substr(0, end);
    size_t p = end + 1;
    while (p < s.size() && s[p] == ' ')
        ++p;
    if (p >= s.size() || !std::isdigit(static_cast<unsigned char>(s[p])))
        return false;
    line_number = 0;
    // The bound is tested before each multiplication, so the value stays at nine digits or fewer
    // and fits an int; further digits are ignored.
    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p])) && line_number < 100000000)
        line_number = line_number * 10 + (s[p++] - '0');
    return true;
}

std::vector<int> PageScrollSteps(int d, int line_height)
{
    std::vector<int> steps;
    if (line_height <= 0 || d == 0)
        return steps;
    // For d = 30 and 16 pixels, 480 / 14 = 34 and 34 / 16 = 2, giving 14 steps of 2 and a rest of
    // 2. For d = 10 the step is 0 and one move of 10 remains. The moves add up to d, and a
    // negative d gives negative moves.
    int s = ((d * line_height) / 14) / line_height;
    int r = d - 14 * s;
    int count = 14;
    while (s != 0 && std::abs(r) > std::abs(s)) {
        ++count;
        r -= s;
    }
    if (s != 0)
        steps.assign(static_cast<size_t>(count), s);
    if (r != 0)
        steps.push_back(r);
    return steps;
}
