// The colour and style table of the source view and the reader of the
// colour description file ("-font@file"). Both forms of the bridge use it:
// the window programs colour their source view with it, the console
// programs check the file the same way.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Colour classes of the source view's tokens; COLOUR_DEFAULT is the pane's
// own colour.
enum SourceColourClass : int {
    COLOUR_DEFAULT = -1,
    COLOUR_COMMENT = 0,
    COLOUR_KEYWORD,
    COLOUR_LIBRARY,
    COLOUR_PREPROCESSOR,
    COLOUR_STRING,
    COLOUR_CHARACTER,
    COLOUR_NUMBER,
    COLOUR_PARENTHESES,
    COLOUR_BRACES,
    COLOUR_BRACKETS,
    COLOUR_SEPARATOR,
    COLOUR_DELIMITER,
    COLOUR_BACKGROUND,
    COLOUR_CLASS_COUNT
};

struct ColourSetting {
    const char *key;
    std::string value;       // "0xBBGGRR" for colours, "BISU" letters for styles
    uint32_t number = 0;     // the colour value 0x00BBGGRR
};

// The table: 13 colour keys (in the order of SourceColourClass), then 12
// style keys. Set to the defaults at start; a description file replaces
// only the keys it names.
struct ColourTable {
    static constexpr int COLOUR_COUNT = 13;
    static constexpr int STYLE_COUNT = 12;
    ColourSetting colours[COLOUR_COUNT];
    ColourSetting styles[STYLE_COUNT];
    ColourTable() { Reset(); }
    void Reset();
    // The 0x00BBGGRR value of a class (0 for COLOUR_DEFAULT).
    uint32_t Colour(int colour_class) const;
    // Applies one line of a description file; returns the message for a
    // wrong line ("" when it was taken or ignored).
    std::string ApplyLine(const std::string &line);
};

extern ColourTable source_colours;

// Reads and applies one line of the description file (at most 399
// characters of it are used); messages go to the message output.
void opt_parse_font_descriptor(FILE *stream);
