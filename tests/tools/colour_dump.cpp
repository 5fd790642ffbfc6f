// The source view's colouring of a file as text, for comparisons with other
// lexers: one letter per byte of every line ("." default, "c" comment,
// "k" keyword, "p" preprocessor, "s" string, "h" character constant,
// "n" number, "o" operators and separators), the lines as in the file.
// With "--load LINE plain|colour" it loads the window around LINE the way
// the source view does and prints the number of lines shown (benchmarks).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/source/colour_scan.h"
#include "shell/source/source_window.h"

namespace {

struct Letters : ColourSink {
    std::string line;
    void Text(const char *, size_t length, int colour) override
    {
        char c = '.';
        switch (colour) {
        case COLOUR_COMMENT: c = 'c'; break;
        case COLOUR_KEYWORD: c = 'k'; break;
        case COLOUR_PREPROCESSOR: c = 'p'; break;
        case COLOUR_STRING: c = 's'; break;
        case COLOUR_CHARACTER: c = 'h'; break;
        case COLOUR_NUMBER: c = 'n'; break;
        case COLOUR_DEFAULT: c = '.'; break;
        default: c = 'o'; break;
        }
        line.append(length, c);
    }
    void Newline() override
    {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        line.clear();
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--load") == 0) {
        SourceLoad l = LoadSource(argv[4], static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)), 0, 0,
                                  std::strcmp(argv[3], "colour") == 0);
        std::printf("%zu lines from %u\n", l.lines.size(), l.lines.empty() ? 0 : l.lines[0].number);
        return l.opened ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: colour_dump FILE | colour_dump --load LINE plain|colour FILE\n");
        return 2;
    }
    FILE *f = std::fopen(argv[1], "rb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    Letters sink;
    ColourScan(f, sink);
    std::fclose(f);
    if (!sink.line.empty())
        sink.Newline();
    return 0;
}
