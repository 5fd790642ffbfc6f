/*
 * Keeps the table of source view colours and text styles and changes it from a description file.
 * The global table fills itself with defaults when it is constructed. For "-font@file",
 * opt_read_font_file passes the file name and a line reader to opt_read_command_file; the reader
 * takes one line from the stream, hands it to ApplyLine and prints the message that comes back, if
 * there is one. ApplyLine changes an entry only after its whole value has passed the checks, so a
 * wrong line leaves the table as it was.
 */
#include "shell/console/source_colours.h"

#include <cctype>
#include <cstring>

#include "core/messages.h"
#include "core/options.h"
#include "core/bridge.h"

ColourTable source_colours;

void ColourTable::Reset()
{
    static const char *const colour_keys[COLOUR_COUNT][2] = {
        {"color_comment", "0x238E23"},     {"color_keyword", "0x0000FF"},
        {"color_library", "0x236B8E"},     {"color_preprocessor", "0x0080FF"},
        {"color_string", "0xFF0000"},      {"color_character", "0xFF0000"},
        {"color_number", "0x002080"},      {"color_parentheses", "0xFF00FF"},
        {"color_braces", "0x9830DB"},      {"color_brackets", "0x781F87"},
        {"color_separator", "0xCD3299"},   {"color_delimiter", "0xCA8030"},
        {"color_background", "0xFFFFFF"},
    };
    static const char *const style_keys[STYLE_COUNT][2] = {
        {"style_comment", "I"},     {"style_keyword", ""},     {"style_library", ""},
        {"style_preprocessor", ""}, {"style_string", ""},      {"style_character", ""},
        {"style_number", ""},       {"style_parentheses", ""}, {"style_braces", ""},
        {"style_brackets", ""},     {"style_separator", "B"},  {"style_delimiter", ""},
    };
    for (int i = 0; i < COLOUR_COUNT; ++i) {
        colours[i].key = colour_keys[i][0];
        colours[i].value = colour_keys[i][1];
        // The 2 steps over the "0x" that the value text keeps.
        colours[i].number = static_cast<uint32_t>(std::strtoul(colour_keys[i][1] + 2, nullptr, 16));
    }
    for (int i = 0; i < STYLE_COUNT; ++i) {
        styles[i].key = style_keys[i][0];
        styles[i].value = style_keys[i][1];
    }
}

uint32_t ColourTable::Colour(int colour_class) const
{
    if (colour_class < 0 || colour_class >= COLOUR_COUNT)
        return 0;
    return colours[colour_class].number;
}

std::string ColourTable::ApplyLine(const std::string &raw)
{
    std::string line;
    // Blanks go everywhere, not just at the ends, so "color_string = #FF0000" is compared as
    // "color_string=#FF0000".
    for (char c : raw)
        if (c != ' ' && c != '\t')
            line += c;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // Only a # in first place makes a comment; the # of a colour value comes after the "=".
    if (line.empty() || line[0] == '#')
        return "";
    size_t equal = line.find('=');
    if (equal == std::string::npos)
        return "error option -font@... : missing '=' in '" + line + "'\n";
    std::string key = line.substr(0, equal), value = line.substr(equal + 1);
    for (ColourSetting &c : colours)
        if (key == c.key) {
            bool ok = value.size() == 7 && value[0] == '#';
            for (size_t i = 1; ok && i < 7; ++i)
                ok = std::isxdigit(static_cast<unsigned char>(value[i])) != 0;
            if (!ok)
                return "error option -font@... : color value '" + value + "'\n";
            // The file gives #RRGGBB and the table holds blue first: #FF8000 is cut into 00, 80
            // and FF and becomes 0x0080FF.
            std::string bgr = value.substr(5, 2) + value.substr(3, 2) + value.substr(1, 2);
            for (char &ch : bgr)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            c.value = "0x" + bgr;
            c.number = static_cast<uint32_t>(std::strtoul(bgr.c_str(), nullptr, 16));
            return "";
        }
    for (ColourSetting &s : styles)
        if (key == s.key) {
            // Letters of "BISU" only, each at most once.
            std::string upper;
            for (char ch : value)
                upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            bool ok = upper.size() <= 4 && upper.find_first_not_of("BISU") == std::string::npos;
            // Looks for each letter again behind its own place: "BIB" fails at the first B, while
            // "ib" passes as "IB". An empty value passes too and means no style.
            for (size_t i = 0; ok && i < upper.size(); ++i)
                ok = upper.find(upper[i], i + 1) == std::string::npos;
            if (!ok)
                return "error option -font@... : style value '" + value + "'\n";
            s.value = upper;
            return "";
        }
    return "error option -font@... : unknown font descriptor '" + key + "'\n";
}

void opt_parse_font_descriptor(FILE *stream)
{
    std::string line;
    int c;
    // Reads on to the line end even when the buffer is full, so that the rest of a long line is
    // not taken for the next one.
    while ((c = getc(stream)) != EOF && c != '\n')
        if (line.size() < 399)
            line += static_cast<char>(c);
    std::string message = source_colours.ApplyLine(line);
    // The message quotes text from the file; through "%s" a percent sign in it is not read as a
    // format.
    if (!message.empty())
        msg_printf("%s", message.c_str());
}

void opt_read_font_file(const char *text)
{
    // text is the option from the character after the letter f ("ont@...").
    if (!text || std::strncmp(text, "ont", 3) != 0 || text[3] != '@') {
        msg_alert("missing modifier for option 'f%s'\n", text ? text : "");
        return;
    }
    opt_read_command_file(text + 4, opt_parse_font_descriptor, "error option '-font@': no file specified\n",
                          "error option '-font@': can't open file %s\n");
}
