// C/C++ scanner: cuts the current source context into tokens, keeps the line,
// line-of-code and comment-byte counters, and holds the keyword table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FileRecord;
struct SourceContext;

// Kind of the current token (token_kind).
enum TokenKind : uint32_t {
    TOKEN_OPERATOR = 1,
    TOKEN_IDENTIFIER = 2,
    TOKEN_NUMBER = 4,
    TOKEN_KEYWORD = 8,
    TOKEN_STRING = 16,
    TOKEN_CHAR = 32,
    TOKEN_BRACE = 64,
    TOKEN_ERROR = 128,
};

// Character value that scan_get_char returns at the end of the input.
constexpr int SCAN_EOF = 0xFF;

// The longest token text; one more character is an "internal buffer overflow".
constexpr size_t TOKEN_TEXT_MAX = 3999;

// The current token: its text (NUL-terminated), length and kind.
extern char token_text[TOKEN_TEXT_MAX + 1];
extern size_t token_length;
extern uint32_t token_kind;
// Set while a block comment is being skipped.
extern uint8_t in_comment;
// When set, a newline inside a string or character literal is taken as a
// blank instead of ending the literal with an error.
extern uint8_t strings_span_lines;
// When set, a newline outside a preprocessor line is passed over instead of
// being returned as a token (for a reader that has no use for them).
extern uint8_t scan_skip_plain_newlines;
// Byte offset in the current input (as src_tell counts) of the first
// character of the latest identifier the scanner read.
extern uint32_t scan_identifier_offset;
// Set while a browse-information import runs: no per-line progress then.
extern uint8_t browse_import_active;

// Keyword flags.
enum : uint32_t {
    KW_DECL = 1,        // may stand in a declaration
    KW_C = 2,
    KW_CPLUSPLUS = 4,   // recognised only in C++ mode
    KW_EXT = 8,         // qualifier or compiler extension
    KW_GNU = 16,
    KW_ALTOP = 32,      // alternative operator word
};

struct KeywordEntry {
    const char *word;
    uint32_t flags;
};

// 144 entries ended by an entry with a null word; words grouped by first
// letter, a to z, the words beginning with '_' last.
extern const KeywordEntry keyword_table[];
constexpr size_t KEYWORD_COUNT = 144;

struct AltToken {
    const char *word;
    const char *op;
};
// The 11 alternative operator words with their operators.
extern const AltToken alt_token_table[];
constexpr size_t ALT_TOKEN_COUNT = 11;

// Next character of src_current: 0 ... 255, SCAN_EOF at the end of the input.
int scan_get_char();
// Pushes one character back into src_current.
void scan_unget_char(int c);
// Skips blanks (space, tab, vertical tab, form feed); returns the first other
// character (a newline, SCAN_EOF or anything else).
int scan_next_nonblank();
// Appends to token_text; at the length limit reports "internal buffer
// overflow" and abandons the file (throws FileAbort) unless "-ignoflow".
void scan_append_token_char(int c);
// *c is a '/' just read. Skips a comment if one starts here; *c receives the
// character that follows. True when a blank followed a block comment.
bool scan_skip_comment(int *c);
// Skips the rest of the line (backslash-newline continues it); token_text
// becomes the last character read (newline or SCAN_EOF), which is returned.
int scan_skip_line();
// Reads the next token into token_text and token_kind. 1, or -1 at the end
// of the input or after a literal error.
int scan_next_token();
// Reads the file name after the word include ("<...>" or a string).
// 1, or -1 at the end of the input.
int scan_read_include_name(std::string &name, int &quoted);
// Keyword flags of a word, or 0; decl_only passes over words without KW_DECL.
uint32_t scan_keyword_flags(const char *word, bool decl_only);
// The same for the current token's text.
uint32_t scan_token_keyword_flags(bool decl_only);
// True when the word is a C++-only keyword, in any mode.
bool scan_is_cplusplus_keyword(const char *word);
// Letters, digits, '_', '$' and the characters of "-Jcharset".
bool scan_is_ident_char(int c);
// Turns an alternative operator word in token_text into its operator.
bool scan_replace_alt_token();
// The identifier that contains position pos of the line (or begins right
// after it); empty when there is none.
void scan_word_at(const char *line, size_t pos, std::string &out);
// For the source view: the file named by an #include line under pos.
FileRecord *scan_resolve_include_at(const char *line, size_t pos, std::string &out, int &found);
// Fills lines, loc and comment_bytes of a record by scanning its file.
void scan_measure_file(FileRecord *record);

// The common tokens of a text kept for the run (names, numbers, the words
// dropped, operators, braces, newlines, and the comments passed over), each
// as the scanner read it from one offset of the text: a later reading of the
// text that reaches that offset takes the token from here instead of reading
// its characters again. The tokens are kept in the order of their offsets by
// the first reading of the text that borrows it, and serve while the options
// are those they were read under.
struct ScanReplayToken {
    uint32_t start;     // offset the reading of the token began at (blanks before it too)
    uint32_t end;       // offset after it
    uint32_t text;      // a word: offset of its first character; else the operator's bytes
    uint16_t length;
    uint8_t kind;
    uint8_t keyword;    // a word: 1 + the index of its keyword entry; 0: none
};
struct ScanReplay {
    std::vector<ScanReplayToken> tokens;
    uint32_t options[3] = {};
    // The context whose reading keeps tokens; none once that reading ended.
    SourceContext *recorder = nullptr;
    bool recorded = false;
    ScanReplay() = default;
    ScanReplay(const ScanReplay &) = delete;
    ScanReplay &operator=(const ScanReplay &) = delete;
    ~ScanReplay();
};
// The replay of a text a context begins to borrow: null where the options
// differ from those its tokens were read under, or where it holds no token
// and the context does not keep them. The first context to borrow the text
// keeps its tokens.
ScanReplay *scan_replay_attach(ScanReplay &replay, SourceContext *context);
// A context stops reading a borrowed text.
void scan_replay_detach(SourceContext *context);

// What a reader that passes over a block does with a word of the keyword
// table (by 1 + its place there), read as a keyword; read as a name, only
// SKIP_WORD_INLINE tells: a name that is one is dropped too.
enum : uint8_t {
    SKIP_WORD_PASS,      // the word passes
    SKIP_WORD_DROP,      // dropped
    SKIP_WORD_INLINE,    // dropped, as a name too
    SKIP_WORD_CONTROL,   // dropped, and counted as a control statement
    SKIP_WORD_STOP,      // read token by token
};
// While the current context passes over a block (brace_depth above 0) in a
// replay of a kept text: takes its tokens straight from the replay, as
// reading them one by one through the reader's filter would take them,
// until the block ends (its closing brace the current token) or a token
// must be read one by one (a directive, a word to stop at, a token the
// replay does not hold). Control statements go to controls. False when it
// took nothing.
bool scan_pass_replayed_block(const uint8_t *word_actions, uint32_t &controls);

// Run state of the scanner: token empty, kind TOKEN_ERROR, no comment.
void scan_reset_state();
void scan_free_state();
