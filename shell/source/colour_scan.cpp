/*
 * Splits a character stream into C/C++ tokens and passes them to a sink in colour classes. Run
 * picks the token kind from its first character, sometimes with a second, and a helper reads the
 * rest. The helpers share one reader, so each must leave it just behind what it consumed and give
 * back a character that belongs to the next token. Newlines reach the sink by their own call, also
 * from inside comments and literals. A full push-back queue ends the scan by an exception that
 * ColourScan turns into its result.
 */
#include "shell/source/colour_scan.h"

#include <algorithm>
#include <array>
#include <cstring>

SourceCharReader::SourceCharReader(FILE *stream) : stream_(stream), buffer_(65536) {}

// Bytes come out as 0 to 255, so none can be mistaken for END, which is -1. The buffer is refilled
// only once it is used up.
int SourceCharReader::Raw()
{
    if (pos_ == size_) {
        if (eof_)
            return END;
        size_ = std::fread(buffer_.data(), 1, buffer_.size(), stream_);
        pos_ = 0;
        if (size_ == 0) {
            // Remembering the end makes later calls return END without another read of the stream.
            eof_ = true;
            return END;
        }
    }
    return buffer_[pos_++];
}

int SourceCharReader::PeekRaw()
{
    int c = Raw();
    // Raw has just stepped past a byte, so pos_ is at least 1 here, even after a refill, and
    // stepping back cannot underflow.
    if (c != END)
        --pos_;
    return c;
}

int SourceCharReader::Get()
{
    // Given-back characters come first, the last one pushed leading. They were translated when
    // first read and must not pass the switch again.
    if (!pushed_.empty()) {
        int c = pushed_.back();
        pushed_.pop_back();
        return c;
    }
    int c = Raw();
    switch (c) {
    case '\r':
        // The look-ahead works on raw bytes, so CR LF is swallowed as one newline, while CR CR LF
        // gives two.
        if (PeekRaw() == '\n')
            Raw();
        return '\n';
    case 0:
        return ' ';
    case 0xFF:
        return ' ';
    case 0x1A:
        // When the look-ahead finds the end, eof_ is set as well, so calls after this END keep
        // giving END.
        return PeekRaw() == END ? END : ' ';
    default:
        return c;
    }
}

bool SourceCharReader::Unget(int c)
{
    // END needs no place in the queue because Raw repeats it. Callers can therefore give back
    // whatever they read last without testing for the end.
    if (c == END)
        return true;
    if (pushed_.size() >= PUSHBACK_MAX)
        return false;
    pushed_.push_back(c);
    return true;
}

namespace {

// The order is free because IsSourceViewKeyword sorts a copy. As it stands, "and_eq" before "and"
// would break a binary search.
const char *const keywords[] = {
    "and_eq", "and", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch", "cdecl", "char",
    "class", "compl", "const_cast", "const", "continue", "default", "delete", "do", "double",
    "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "far", "float", "fortran",
    "for", "friend", "goto", "huge", "if", "inline", "interrupt", "int", "long", "mutable", "namespace",
    "near", "new", "not_eq", "not", "operator", "or_eq", "or", "pascal", "private", "protected", "public",
    "reinterpret_cast", "register", "return", "short", "signed", "sizeof", "static_cast", "static",
    "struct", "switch", "template", "this", "throw", "true", "try", "typedef", "typeid", "typename",
    "typeof", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor_eq",
    "xor", "__alignof", "__alignof__", "__asm", "__asm__", "__attribute", "__attribute__", "__based",
    "__cdecl", "__const", "__const__", "__declspec", "__emit", "__except", "__export", "__extension__",
    "__far", "__fastcall", "__finally", "__fortran", "__huge", "__inline", "__inline__", "__interrupt",
    "__loadds", "__near", "__pascal", "__saveregs", "__segment", "__segname", "__self", "__signed",
    "__signed__", "__stdcall", "__syscall", "__try", "__typeof", "__typeof__", "__volatile",
    "__volatile__", "_asm", "_based", "_cdecl", "_emit", "_export", "_far", "_fastcall", "_fortran",
    "_huge", "_inline", "_interrupt", "_loadds", "_near", "_pascal", "_saveregs", "_seg", "_segment",
    "_segname", "_self",
};

const char *const directives[] = {"assert", "define", "elif",    "else", "endif",  "error", "if",
                                  "ifdef",  "ifndef", "include", "line", "pragma", "undef", "warning"};

// Digits count too, so Word reads 0x1F as one piece. Bytes from 0x80 up are included, which keeps
// the bytes of a UTF-8 letter together.
bool is_ident(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c >= 0x80;
}

bool is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool is_operator(int c)
{
    // The test c > 0 is needed because strchr also finds the string's closing NUL and would accept
    // 0 as an operator.
    return c > 0 && std::strchr("-+*/=()[]<>!?%&|~^.,;:#\\", c) != nullptr;
}

class Scanner {
public:
    Scanner(FILE *stream, ColourSink &sink) : in_(stream), sink_(sink) {}
    void Run();

private:
    int Get() { return in_.Get(); }
    void Unget(int c)
    {
        // Throwing spares the nested token methods from handing a failure up through every return.
        if (!in_.Unget(c))
            throw ColourScanOverflow();
    }
    void Emit(const std::string &text, int colour)
    {
        // Pieces are often empty, for instance after a line break in a comment, so callers may
        // flush without checking.
        if (!text.empty())
            sink_.Text(text.data(), text.size(), colour);
    }
    void EmitChar(int c, int colour)
    {
        char ch = static_cast<char>(c);
        sink_.Text(&ch, 1, colour);
    }
    void BlockComment();
    void LineComment();
    void Literal(int quote, int colour);
    std::string Word(int first);
    int WordColour(const std::string &word) const;
    std::string Operator(int first);
    void Directive();

    SourceCharReader in_;
    ColourSink &sink_;
};

void Scanner::BlockComment()
{
    std::string piece = "/*";
    int prev = 0;
    for (;;) {
        int c = Get();
        if (c == SourceCharReader::END)
            break;
        if (c == '\n') {
            Emit(piece, COLOUR_COMMENT);
            piece.clear();
            sink_.Newline();
            // Without this reset, a '*' ending one line would pair with a '/' starting the next.
            prev = 0;
            continue;
        }
        piece += static_cast<char>(c);
        if (prev == '*' && c == '/')
            break;
        prev = c;
    }
    Emit(piece, COLOUR_COMMENT);
}

void Scanner::LineComment()
{
    std::string piece = "//";
    for (;;) {
        int c = Get();
        if (c == SourceCharReader::END)
            break;
        if (c == '\n') {   // the newline starts the next token
            Emit(piece, COLOUR_COMMENT);
            Unget('\n');
            return;
        }
        piece += static_cast<char>(c);
        if (c == '\\') {   // a backslash-newline continues the comment
            int n = Get();
            if (n == '\n') {
                Emit(piece, COLOUR_COMMENT);
                piece.clear();
                sink_.Newline();
                continue;
            }
            // The character goes back to be judged by the loop, since it may be a backslash
            // itself: of two backslashes before a newline, the second continues the comment.
            Unget(n);
        }
    }
    Emit(piece, COLOUR_COMMENT);
}

// The caller has already consumed the opening quote. Only the same quote closes the literal, so an
// apostrophe inside a string is plain text.
void Scanner::Literal(int quote, int colour)
{
    std::string piece(1, static_cast<char>(quote));
    for (;;) {
        int c = Get();
        if (c == SourceCharReader::END)
            break;
        if (c == '\n') {   // unterminated: the newline ends it
            Unget('\n');
            break;
        }
        if (c == '\\') {
            int n = Get();
            if (n == '\n') {   // the literal goes on in the next line
                piece += '\\';
                Emit(piece, colour);
                piece.clear();
                sink_.Newline();
                continue;
            }
            piece += '\\';
            if (n == SourceCharReader::END)
                break;
            piece += static_cast<char>(n);
            continue;
        }
        piece += static_cast<char>(c);
        if (c == quote)
            break;
    }
    Emit(piece, colour);
}

std::string Scanner::Word(int first)
{
    std::string word(1, static_cast<char>(first));
    int c;
    while ((c = Get()) != SourceCharReader::END && is_ident(c))
        word += static_cast<char>(c);
    // The loop always stops with one character too many, or with END, which Unget ignores.
    Unget(c);
    return word;
}

int Scanner::WordColour(const std::string &word) const
{
    // The first digit decides. As a point is no word character, 1.5 arrives as number 1, operator
    // "." and number 5.
    if (word[0] >= '0' && word[0] <= '9')
        return COLOUR_NUMBER;
    return IsSourceViewKeyword(word) ? COLOUR_KEYWORD : COLOUR_DEFAULT;
}

// Throughout, c is the one character read but not yet part of the operator. The lambda take
// appends a character and refills c, and the final Unget returns what was not used. For ">>=" it
// is called twice, and the character after "=" goes back.
std::string Scanner::Operator(int first)
{
    std::string op(1, static_cast<char>(first));
    int c = Get();
    auto take = [&](int ch) {
        op += static_cast<char>(ch);
        c = Get();
    };
    switch (first) {
    case '&':
    case '+':
    case '|':
        if (c == first || c == '=')
            take(c);
        break;
    case '*':
        // A run of stars stays one piece. The size test below lets "*=" join but splits "**=" into
        // "**" and "=".
        while (c == '*')
            take(c);
        if (op.size() == 1 && c == '=')
            take(c);
        break;
    case '-':
        if (c == '-' || c == '=') {
            take(c);
        } else if (c == '>') {
            take(c);
            if (c == '*')
                take(c);
        }
        break;
    case '.':
        while (c == '.')
            take(c);
        if (op.size() == 1 && c == '*')
            take(c);
        break;
    case ':':
        if (c == ':') {
            take(c);
            if (c == '~' || c == '*')
                take(c);
        } else if (c == '>') {
            take(c);
        }
        break;
    case '<':
    case '>':
        if (c == first) {
            take(c);
            if (c == '=')
                take(c);
        } else if (c == '=') {
            take(c);
        }
        break;
    case '!':
    case '%':
    case '/':
    case '=':
    case '^':
    case '~':
        if (c == '=')
            take(c);
        break;
    case '#':
        if (c == '#')
            take(c);
        break;
    default: break;
    }
    Unget(c);
    return op;
}

// The first character alone decides, so "..." and ".*" count as separators while "->" is a
// delimiter.
int operator_colour(const std::string &op)
{
    switch (op[0]) {
    case '(':
    case ')': return COLOUR_PARENTHESES;
    case '[':
    case ']': return COLOUR_BRACKETS;
    case ',':
    case ';':
    case '.': return COLOUR_SEPARATOR;
    default: return COLOUR_DELIMITER;
    }
}

void Scanner::Directive()
{
    // '#' was read and is no "##".
    std::string blanks;
    // Nothing is emitted until the word after the blanks is known, because it settles the colour
    // of the '#' in front of them.
    int c;
    while ((c = Get()) != SourceCharReader::END && is_blank(c))
        blanks += static_cast<char>(c);
    if (c == SourceCharReader::END || !is_ident(c)) {
        EmitChar('#', COLOUR_DELIMITER);
        Emit(blanks, COLOUR_DEFAULT);
        Unget(c);
        return;
    }
    std::string word = Word(c);
    bool directive = std::find_if(std::begin(directives), std::end(directives),
                                  [&](const char *d) { return word == d; }) != std::end(directives);
    if (!directive) {
        EmitChar('#', COLOUR_DELIMITER);
        Emit(blanks, COLOUR_DEFAULT);
        Emit(word, WordColour(word));
        return;
    }
    EmitChar('#', COLOUR_PREPROCESSOR);
    Emit(blanks, COLOUR_DEFAULT);
    Emit(word, COLOUR_PREPROCESSOR);
    // The message is taken unscanned up to the newline. Otherwise the apostrophe in a word like
    // "can't" would open a character literal.
    if (word == "error" || word == "warning") {
        std::string rest;
        while ((c = Get()) != SourceCharReader::END && c != '\n')
            rest += static_cast<char>(c);
        Emit(rest, COLOUR_DEFAULT);
        // The newline goes back so that Run reports it to the sink and the line count stays right.
        Unget(c);
    } else if (word == "include") {
        blanks.clear();
        while ((c = Get()) != SourceCharReader::END && is_blank(c))
            blanks += static_cast<char>(c);
        Emit(blanks, COLOUR_DEFAULT);
        if (c == '"') {
            Literal('"', COLOUR_STRING);
        } else if (c == '<') {
            // The name is read whole, since the scan would split it at "/" and "." and take a "//"
            // in it for a comment.
            std::string name = "<";
            while ((c = Get()) != SourceCharReader::END && c != '\n') {
                name += static_cast<char>(c);
                if (c == '>')
                    break;
            }
            // A closing '>' already belongs to the name, so only a newline has to go back.
            if (c == '\n')
                Unget(c);
            Emit(name, COLOUR_DEFAULT);
        } else {
            Unget(c);
        }
    }
}

void Scanner::Run()
{
    sink_.Poll();
    // The sink is asked between tokens only. A block comment over many lines runs to its end, so
    // the sink must itself drop text it does not want.
    while (sink_.Feeding()) {
        int c = Get();
        if (c == SourceCharReader::END)
            break;
        if (is_blank(c)) {
            EmitChar(c, COLOUR_DEFAULT);
            // Blanks go round without the Poll at the foot of the loop.
            continue;
        }
        if (c == '\n') {
            sink_.Newline();
        } else if (c == '/') {
            // Both comment openers must be ruled out first, because Operator would treat the slash
            // as an ordinary operator.
            int n = Get();
            if (n == '*') {
                BlockComment();
            } else if (n == '/') {
                LineComment();
            } else {
                Unget(n);
                Emit(Operator('/'), COLOUR_DELIMITER);
            }
        } else if (c == '{' || c == '}') {
            EmitChar(c, COLOUR_BRACES);
        } else if (c == '"') {
            Literal('"', COLOUR_STRING);
        } else if (c == '\'') {
            Literal('\'', COLOUR_CHARACTER);
        } else if (is_ident(c)) {
            std::string word = Word(c);
            Emit(word, WordColour(word));
        } else if (c == '#') {
            int n = Get();
            if (n == '#') {
                Emit("##", COLOUR_DELIMITER);
            } else {
                Unget(n);
                Directive();
            }
        } else if (is_operator(c)) {
            std::string op = Operator(c);
            Emit(op, operator_colour(op));
        } else {
            EmitChar(c, COLOUR_DEFAULT);
        }
        sink_.Poll();
    }
}

} // namespace

bool IsSourceViewKeyword(const std::string &word)
{
    // Built and sorted on the first call, then shared by later ones.
    static const std::vector<std::string> sorted = [] {
        std::vector<std::string> v(std::begin(keywords), std::end(keywords));
        std::sort(v.begin(), v.end());
        return v;
    }();
    return std::binary_search(sorted.begin(), sorted.end(), word);
}

// The stream stays open and belongs to the caller. The reader fetches whole buffers, so the file
// position afterwards does not tell where the scan stopped.
bool ColourScan(FILE *stream, ColourSink &sink)
{
    try {
        Scanner(stream, sink).Run();
    } catch (const ColourScanOverflow &) {
        return false;
    }
    return true;
}
