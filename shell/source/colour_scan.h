// The source view's own reading of a file: the character reader shared by
// the plain and the coloured load, and the C/C++ token scan that hands every
// token, blank and comment to a sink in the colour of its class. It keeps
// no engine state: it reads the file through its own stream and buffers.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/console/source_colours.h"

// Characters of a source as the view shows them: CR LF and a lone CR give
// a newline; NUL, and 0xFF or ^Z before the end of the file, give a blank;
// a ^Z at the end ends the file. Push-back keeps at most 399 characters.
class SourceCharReader {
public:
    static constexpr int END = -1;
    static constexpr size_t PUSHBACK_MAX = 399;
    explicit SourceCharReader(FILE *stream);
    int Get();
    // False (and nothing pushed) when the queue is full.
    bool Unget(int c);

private:
    int Raw();
    int PeekRaw();
    FILE *stream_;
    std::vector<unsigned char> buffer_;
    size_t pos_ = 0, size_ = 0;
    bool eof_ = false;
    std::vector<int> pushed_;
};

class ColourSink {
public:
    virtual ~ColourSink() = default;
    // A piece of one line (never a newline) in a colour class.
    virtual void Text(const char *text, size_t length, int colour_class) = 0;
    virtual void Newline() = 0;
    // False stops the scan (the window is full or the view went away).
    virtual bool Feeding() { return true; }
    // Called before the first token and after every token.
    virtual void Poll() {}
};

// The push-back queue ran over: the scan of the file ends there.
struct ColourScanOverflow {};

// Scans the stream to its end (or until the sink stops feeding). The lines
// of a backslash-newline stay apart: every newline of the file reaches the
// sink, so line numbers are those of the file. Throws nothing: an overflow
// ends the scan and is reported by the result (false).
bool ColourScan(FILE *stream, ColourSink &sink);

// Whether a word is one of the view's 140 keywords.
bool IsSourceViewKeyword(const std::string &word);
