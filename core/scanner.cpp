// C/C++ scanner.
#include "core/scanner.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/files.h"
#include "core/messages.h"
#include "core/poll.h"
#include "core/settings.h"
#include "core/source.h"
#include "core/utils.h"
#include "core/bridge.h"

char token_text[TOKEN_TEXT_MAX + 1];
size_t token_length;
uint32_t token_kind = TOKEN_ERROR;
uint8_t in_comment;
uint8_t strings_span_lines;
uint32_t scan_identifier_offset;

// Warning classes of the scanner's messages.
static constexpr unsigned WARN_LEVEL_1 = 1;
static constexpr unsigned WARN_LEVEL_2 = 2;

uint8_t browse_import_active = 0;

const KeywordEntry keyword_table[] = {
    {"and", 36}, {"and_eq", 36}, {"asm", 3}, {"auto", 11},
    {"bitand", 36}, {"bitor", 36}, {"bool", 5}, {"break", 2},
    {"case", 2}, {"catch", 4}, {"cdecl", 8}, {"char", 3}, {"class", 5}, {"compl", 36},
    {"const", 11}, {"const_cast", 4}, {"continue", 2},
    {"default", 2}, {"delete", 4}, {"do", 2}, {"double", 3}, {"dynamic_cast", 4},
    {"else", 2}, {"enum", 3}, {"explicit", 5}, {"export", 5}, {"extern", 2},
    {"false", 4}, {"far", 9}, {"float", 3}, {"for", 2}, {"fortran", 9}, {"friend", 5},
    {"goto", 2},
    {"huge", 9},
    {"if", 2}, {"inline", 5}, {"int", 1}, {"interrupt", 9},
    {"long", 1},
    {"mutable", 13},
    {"namespace", 4}, {"near", 9}, {"new", 4}, {"not", 36}, {"not_eq", 36},
    {"operator", 4}, {"or", 36}, {"or_eq", 36},
    {"pascal", 9}, {"private", 4}, {"protected", 4}, {"public", 4},
    {"register", 10}, {"reinterpret_cast", 4}, {"return", 2},
    {"short", 3}, {"signed", 3}, {"sizeof", 2}, {"static", 11}, {"static_cast", 4},
    {"struct", 3}, {"switch", 2},
    {"template", 4}, {"this", 4}, {"throw", 4}, {"true", 4}, {"try", 4},
    {"typedef", 3}, {"typeid", 4}, {"typename", 4}, {"typeof", 16},
    {"union", 3}, {"unsigned", 3}, {"using", 4},
    {"virtual", 5}, {"void", 3}, {"volatile", 11},
    {"wchar_t", 5}, {"while", 2},
    {"xor", 36}, {"xor_eq", 36},
    {"_asm", 9}, {"_based", 9}, {"_cdecl", 8}, {"_emit", 8}, {"_export", 8},
    {"_far", 9}, {"_fastcall", 9}, {"_fortran", 9}, {"_huge", 9}, {"_inline", 9},
    {"_interrupt", 9}, {"_loadds", 9}, {"_near", 9}, {"_pascal", 9},
    {"_saveregs", 8}, {"_seg", 8}, {"_segment", 9}, {"_segname", 8}, {"_self", 8},
    {"__alignof", 16}, {"__alignof__", 16}, {"__asm", 9}, {"__asm__", 17},
    {"__attribute", 16}, {"__attribute__", 16}, {"__based", 9}, {"__cdecl", 8},
    {"__const", 17}, {"__const__", 17}, {"__declspec", 9}, {"__emit", 8},
    {"__except", 8}, {"__export", 8}, {"__extension__", 16}, {"__far", 9},
    {"__fastcall", 9}, {"__finally", 8}, {"__fortran", 9}, {"__huge", 9},
    {"__inline", 9}, {"__inline__", 17}, {"__int16", 11}, {"__int32", 11},
    {"__int64", 11}, {"__int8", 11}, {"__interrupt", 9}, {"__loadds", 9},
    {"__near", 9}, {"__pascal", 9}, {"__saveregs", 8}, {"__segment", 9},
    {"__segname", 8}, {"__self", 8}, {"__signed", 17}, {"__signed__", 17},
    {"__stdcall", 8}, {"__syscall", 8}, {"__try", 8}, {"__typeof", 16},
    {"__typeof__", 16}, {"__volatile", 17}, {"__volatile__", 17},
    {nullptr, 0},
};
static_assert(sizeof(keyword_table) / sizeof(keyword_table[0]) == KEYWORD_COUNT + 1);

const AltToken alt_token_table[] = {
    {"and_eq", "&="}, {"and", "&&"}, {"bitand", "&"}, {"bitor", "|"},
    {"compl", "~"}, {"not_eq", "!="}, {"not", "!"}, {"or_eq", "|="},
    {"or", "||"}, {"xor_eq", "^="}, {"xor", "^"},
};
static_assert(sizeof(alt_token_table) / sizeof(alt_token_table[0]) == ALT_TOKEN_COUNT);

// Character classes: identifier characters of the basic set, and the
// characters that end a word.
enum : uint8_t { CC_IDENT = 1, CC_WORD_STOP = 2, CC_BLANK = 4, CC_OPERATOR = 8 };
// Runs the loops take whole: spaces, and the printable characters that mean
// nothing inside a block comment (all but '*' and '/') or a line comment
// (all but the backslash).
enum : uint8_t { CC_SPACE = 16, CC_BLOCK_PLAIN = 32, CC_LINE_PLAIN = 64 };
struct CharClasses {
    uint8_t of[256] = {};
};

static constexpr CharClasses make_char_classes()
{
    CharClasses t;
    uint8_t *char_class = t.of;
    for (int c = 0; c < 256; c++) {
        uint8_t k = 0;
        // Bytes 0x80 and above belong to identifiers, as in UTF-8 sources (0xFF,
        // which no UTF-8 text holds, stays the end-of-input mark).
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
            c == '$' || (c >= 0x80 && c < SCAN_EOF))
            k |= CC_IDENT;
        if (c == ' ' || c == '\t' || c == '\v' || c == '\f')
            k |= CC_BLANK;
        char_class[c] = k;
    }
    for (const char *p = "{} -+*/=()[]<>!?%&|~^.,;:#'\"\\`@\n\t\v\f\r"; *p; p++)
        char_class[(unsigned char)*p] |= CC_WORD_STOP;
    for (const char *p = " -+*/=()[]<>!?%&|~^.,;:#\n\\"; *p; p++)
        char_class[(unsigned char)*p] |= CC_OPERATOR;
    char_class[' '] |= CC_SPACE;
    for (int c = ' '; c < 0x7F; c++) {
        if (c != '*' && c != '/')
            char_class[c] |= CC_BLOCK_PLAIN;
        if (c != '\\')
            char_class[c] |= CC_LINE_PLAIN;
    }
    return t;
}

// Made when the program is built: the loops look at it with no check.
static constexpr CharClasses char_classes = make_char_classes();
static constexpr const uint8_t *char_class = char_classes.of;

static inline bool counting(const SourceContext *ctx)
{
    return !ctx->no_count;
}

static inline bool level_on(unsigned level)
{
    return (warning_mask & level) != 0;
}

bool scan_is_ident_char(int c)
{
    if (c < 0 || c > 255)
        return false;
    if (char_class[c] & CC_IDENT)
        return true;
    if (c != 0 && (option_word_b & OPT_EXTRA_CHARSET) && !extra_charset.empty())
        return std::memchr(extra_charset.data(), c, extra_charset.size()) != nullptr;
    return false;
}

// Counts a newline that was just read (or undoes that with undo).
static void count_newline(SourceContext *ctx)
{
    ctx->line++;
    ctx->input_line++;
    if (ctx->code_on_line) {
        ctx->loc++;
        ctx->code_on_line = 0;
        ctx->prev_line_had_code = 1;
    } else {
        ctx->prev_line_had_code = 0;
    }
    if (!browse_import_active) {
        // The percentage of a file read through a stream or a read window
        // is worked out again every 64 lines only; it stays in between.
        static uint32_t percent;
        if ((ctx->in_memory && !ctx->image_window) || (ctx->line & 63) == 0) {
            uint32_t size = ctx->size ? ctx->size : 1;
            uint64_t pos = ctx->in_memory ? src_image_position(ctx) : src_tell(ctx, ctx->stream);
            percent = (uint32_t)(pos * 100 / size);
        }
        GuiProgressLinePercent(ctx->line, percent);
    }
}

// count_newline n times over (n > 0), the progress shown once.
static void count_newlines(SourceContext *ctx, uint32_t n)
{
    if (n > 1) {
        if (ctx->code_on_line) {
            ctx->loc++;
            ctx->code_on_line = 0;
        }
        ctx->line += n - 1;
        ctx->input_line += n - 1;
    }
    count_newline(ctx);
}

// Next byte of the context's input (0 ... 255), -1 at its end.
static inline int read_byte(SourceContext *ctx)
{
    if (ctx->in_memory) {
        if (ctx->image_cur < ctx->image_end)
            return *ctx->image_cur++;
        return ctx->image_window ? src_window_next(ctx) : -1;
    }
    if (!ctx->stream)
        return -1;
    int c = getc_unlocked(ctx->stream);
    if (c == EOF)
        return -1;
    ctx->stream_pos++;
    return c;
}

// The bytes of the context's memory image (or of its read window) not read
// yet: [*from, *to). None while a character is pushed back, and none for a
// stream, which is read character by character. The scanner's loops take runs of plain characters
// from there at once; take_bytes moves the input past what they took.
static inline bool buffered_bytes(SourceContext *ctx, const unsigned char **from, const unsigned char **to)
{
    if (ctx->pushback_pending || !ctx->in_memory)
        return false;
    *from = ctx->image_cur;
    *to = ctx->image_end;
    return true;
}

static inline void take_bytes(SourceContext *ctx, const unsigned char *end)
{
    ctx->image_cur = (unsigned char *)end;
}

#ifdef __SSE2__
// Bit i set when byte i of the 16 at p belongs to a run of the given class
// (one of the classes class_run is asked for).
[[gnu::always_inline]] static inline unsigned run_bits16(const unsigned char *p, uint8_t mask)
{
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    auto set = [](char c) { return _mm_set1_epi8(c); };
    __m128i in;
    if (mask == CC_SPACE) {
        in = _mm_cmpeq_epi8(v, set(' '));
    } else if (mask == CC_IDENT) {
        // Letters, digits, '_', '$', and 0x80 to 0xFE (negative as signed).
        __m128i lower = _mm_or_si128(v, set(0x20));
        __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, set('a' - 1)), _mm_cmplt_epi8(lower, set('z' + 1)));
        __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, set('0' - 1)), _mm_cmplt_epi8(v, set('9' + 1)));
        __m128i high = _mm_andnot_si128(_mm_cmpeq_epi8(v, set((char)0xFF)), _mm_cmplt_epi8(v, _mm_setzero_si128()));
        in = _mm_or_si128(_mm_or_si128(letter, digit),
                          _mm_or_si128(high, _mm_or_si128(_mm_cmpeq_epi8(v, set('_')), _mm_cmpeq_epi8(v, set('$')))));
    } else {
        // Printable (0x20 to 0x7E) but for the characters that mean
        // something in the comment.
        __m128i out = _mm_or_si128(_mm_cmplt_epi8(v, set(' ')), _mm_cmpeq_epi8(v, set(0x7F)));
        if (mask == CC_BLOCK_PLAIN)
            out = _mm_or_si128(out, _mm_or_si128(_mm_cmpeq_epi8(v, set('*')), _mm_cmpeq_epi8(v, set('/'))));
        else
            out = _mm_or_si128(out, _mm_cmpeq_epi8(v, set('\\')));
        return ~(unsigned)_mm_movemask_epi8(out) & 0xFFFF;
    }
    return (unsigned)_mm_movemask_epi8(in);
}
#endif

// Length of the run of bytes at the front of the input whose class has one
// of the bits of mask (none when the input is not buffered), at most limit.
// The run is not taken yet.
[[gnu::always_inline]] static inline size_t class_run(SourceContext *ctx, uint8_t mask, size_t limit, const unsigned char **from)
{
    const unsigned char *p, *e;
    if (!buffered_bytes(ctx, &p, &e))
        return 0;
    if ((size_t)(e - p) > limit)
        e = p + limit;
    const unsigned char *q = p;
#ifdef __SSE2__
    // Sixteen bytes at a time while they last; the spaces between tokens
    // are mostly one, they are looked at one by one first.
    if (mask == CC_SPACE)
        for (const unsigned char *first = e - q > 4 ? q + 4 : e; q < first; q++)
            if (*q != ' ') {
                *from = p;
                return (size_t)(q - p);
            }
    while (e - q >= 16) {
        unsigned out = ~run_bits16(q, mask) & 0xFFFF;
        if (out) {
            *from = p;
            return (size_t)(q - p) + (size_t)__builtin_ctz(out);
        }
        q += 16;
    }
#endif
    while (q < e && (char_class[*q] & mask))
        q++;
    *from = p;
    return (size_t)(q - p);
}

// The characters that need a look after reading: anything outside the
// printable range, taken apart from the printable ones by get_char.
static int special_char(SourceContext *ctx, int c)
{
    if (c < 0)
        return SCAN_EOF;
    switch (c) {
    case '\r': {
        int d = read_byte(ctx);
        if (d == '\n') {
            if (in_comment && counting(ctx))
                ctx->comment_bytes++;
        } else if (d >= 0) {
            src_ungetc(ctx, d, ctx->stream);
        }
        c = '\n';
        break;
    }
    case 0xFF:
        c = ' ';
        if (counting(ctx) && level_on(WARN_LEVEL_2))
            msg_warning("unknown/illegal character '0xff' (-1, not at EOF)");
        break;
    case 0x1A: {
        int d = read_byte(ctx);
        if (d < 0)
            return SCAN_EOF;
        src_ungetc(ctx, d, ctx->stream);
        c = ' ';
        if (counting(ctx) && level_on(WARN_LEVEL_2))
            msg_warning("unexpected character '0x1a' (^Z) not at EOF");
        break;
    }
    case 0:
        c = ' ';
        if (counting(ctx) && level_on(WARN_LEVEL_2))
            msg_warning("unexpected character '0x00' (EOS) found");
        break;
    case '\t':
        if ((option_word_c & OPT_TABWARN) && counting(ctx) && level_on(WARN_LEVEL_1))
            msg_warning("tabulator character '0x09' found");
        break;
    default:
        break;
    }
    if (c == '\n' && counting(ctx))
        count_newline(ctx);
    return c;
}

// The pushed-back character, counted again when it is a newline.
static int pushed_back_char(SourceContext *ctx)
{
    ctx->pushback_pending = 0;
    int c = ctx->pushback_char;
    if (c == '\n' && counting(ctx))
        count_newline(ctx);
    return c;
}

// scan_get_char for the scanner's own loops: a printable character costs a
// buffer read and one compare.
static inline int get_char()
{
    SourceContext *ctx = src_current;
    if (ctx->pushback_pending)
        return pushed_back_char(ctx);
    int c = read_byte(ctx);
    if (c >= ' ' && c < 0x7F)
        return c;
    return special_char(ctx, c);
}

int scan_get_char()
{
    return get_char();
}

void scan_unget_char(int c)
{
    SourceContext *ctx = src_current;
    ctx->pushback_char = (uint8_t)c;
    ctx->pushback_pending = 1;
    if (c == '\n' && counting(ctx)) {
        ctx->line--;
        ctx->input_line--;
        if (ctx->prev_line_had_code) {
            ctx->loc--;
            ctx->code_on_line = 1;
            ctx->prev_line_had_code = 0;
        }
    }
}

// Steps the input back over the raw character just read (not the push-back).
static void step_back(int c)
{
    SourceContext *ctx = src_current;
    src_ungetc(ctx, c, ctx->stream);
}

static inline bool is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

static inline int next_nonblank()
{
    SourceContext *ctx = src_current;
    const unsigned char *from;
    if (size_t n = class_run(ctx, CC_SPACE, SIZE_MAX, &from))
        take_bytes(ctx, from + n);
    int c;
    do
        c = get_char();
    while (is_blank(c));
    return c;
}

int scan_next_nonblank()
{
    return next_nonblank();
}

// One overflow report per token when "-ignoflow" lets the scan go on.
static bool overflow_reported;

void scan_append_token_char(int c)
{
    if (token_length < TOKEN_TEXT_MAX) {
        token_text[token_length++] = (char)c;
        token_text[token_length] = '\0';
        return;
    }
    token_text[TOKEN_TEXT_MAX] = '\0';
    if (option_word_c & OPT_IGNOFLOW) {
        if (!overflow_reported) {
            overflow_reported = true;
            msg_warning("internal buffer overflow");
        }
        return;
    }
    msg_error("internal buffer overflow");
    throw FileAbort{};
}

// scan_append_token_char with the common case inline.
static inline void append_token_char(int c)
{
    if (token_length < TOKEN_TEXT_MAX) {
        token_text[token_length++] = (char)c;
        token_text[token_length] = '\0';
        return;
    }
    scan_append_token_char(c);
}

// A character of a string or character literal. Literals never reach the
// model as names or type texts: they are read whole whatever their length,
// and the token keeps its first TOKEN_TEXT_MAX characters.
static inline void append_literal_char(int c)
{
    if (token_length < TOKEN_TEXT_MAX) {
        token_text[token_length++] = (char)c;
        token_text[token_length] = '\0';
    }
}

static inline void start_token()
{
    token_length = 0;
    token_text[0] = '\0';
    overflow_reported = false;
}

static inline void add_comment_bytes(unsigned n)
{
    SourceContext *ctx = src_current;
    if (counting(ctx))
        ctx->comment_bytes += n;
}

// Skips a line comment after its "//"; returns the newline or SCAN_EOF.
static int skip_line_comment()
{
    add_comment_bytes(2);
    SourceContext *ctx = src_current;
    int prev = 0;
    for (;;) {
        const unsigned char *from;
        if (size_t n = class_run(ctx, CC_LINE_PLAIN, SIZE_MAX, &from)) {
            take_bytes(ctx, from + n);
            add_comment_bytes((unsigned)n);
            prev = from[n - 1];
        }
        int d = get_char();
        if (d == SCAN_EOF)
            return d;
        if (d == '\n' && prev != '\\')
            return d;
        add_comment_bytes(1);
        prev = d;
    }
}

static bool line_comments_allowed()
{
    return (option_word_a & OPT_CPLUSPLUS) || (option_word_b & OPT_CPP_COMMENTS);
}

// Line comment after "//" was seen: skips it, or (not allowed) pushes the
// second '/' back. Returns the character handed to the caller.
static int line_comment_or_slash()
{
    if (line_comments_allowed())
        return skip_line_comment();
    if (counting(src_current) && level_on(WARN_LEVEL_2))
        msg_warning("probably use of C++ style comment '//' (use -C++ or -// option for correct processing)");
    scan_unget_char('/');
    return '/';
}

bool scan_skip_comment(int *c)
{
    int d = get_char();
    if (d == '/') {
        *c = line_comment_or_slash();
        return false;
    }
    if (d != '*') {
        scan_unget_char(d);
        *c = '/';
        return false;
    }
    SourceContext *ctx = src_current;
    for (;;) {
        // Block comment: "/*" read.
        in_comment = 1;
        uint32_t start_line = ctx->line;
        add_comment_bytes(2);
        int prev = 0;
        for (;;) {
            const unsigned char *from;
            if (size_t n = class_run(ctx, CC_BLOCK_PLAIN, SIZE_MAX, &from)) {
                take_bytes(ctx, from + n);
                add_comment_bytes((unsigned)n);
                prev = from[n - 1];
            }
            d = get_char();
            if (d == SCAN_EOF) {
                if (counting(ctx) && level_on(WARN_LEVEL_1))
                    msg_warning("unexpected EOF - unterminated comment (starting at line %u)", start_line);
                in_comment = 0;
                *c = SCAN_EOF;
                return false;
            }
            add_comment_bytes(1);
            if (d == '\n') {
                // Polling reads the clock: every 16th line of a comment.
                static unsigned comment_lines;
                if ((++comment_lines & 15) == 0)
                    poll_gui_events();
            } else if (prev == '*' && d == '/') {
                break;
            } else if (prev == '/' && d == '*') {
                if (counting(ctx) && level_on(WARN_LEVEL_1))
                    msg_warning("nested comment (starting at line %u)", start_line);
            }
            prev = d;
        }
        d = get_char();
        if (d == '/') {
            int e = get_char();
            if (e == '*')
                continue;           // another block comment at once
            in_comment = 0;
            if (e == '/') {
                *c = line_comment_or_slash();
                return false;
            }
            scan_unget_char(e);
            *c = '/';
            return false;
        }
        in_comment = 0;
        *c = d;
        return is_blank(d);
    }
}

int scan_skip_line()
{
    int prev = 0;
    int c;
    for (;;) {
        c = get_char();
        if (c == SCAN_EOF)
            break;
        if (c == '\n' && prev != '\\')
            break;
        prev = c;
    }
    token_length = 1;
    token_text[0] = (char)c;
    token_text[1] = '\0';
    return c;
}

// Keywords by a hash of their length and three of their characters, open
// addressing; a slot holds the table index plus one, 0 when free.
static constexpr size_t KEYWORD_SLOTS = 512;
static uint8_t keyword_slot[KEYWORD_SLOTS];
static uint8_t keyword_length[KEYWORD_COUNT];
// Quick refusal of most names: bit l of keyword_first[c] is set when a
// keyword of length l begins with c, of keyword_last[c] when one ends with c.
static uint32_t keyword_first[256], keyword_last[256];
static size_t keyword_longest;
static bool keyword_index_built;
// Each keyword in sixteen bytes, zero-filled (none is longer): the current
// token is compared with one in a single step.
alignas(16) static char keyword_padded[KEYWORD_COUNT][16];

static inline size_t keyword_hash(const char *word, size_t length)
{
    const unsigned char *w = (const unsigned char *)word;
    return (length * 31 + w[0] * 7 + w[length - 1] * 3 + w[length / 2]) & (KEYWORD_SLOTS - 1);
}

static void build_keyword_index()
{
    for (const KeywordEntry *e = keyword_table; e->word; e++) {
        size_t length = std::strlen(e->word);
        keyword_length[e - keyword_table] = (uint8_t)length;
        keyword_first[(unsigned char)e->word[0]] |= 1u << length;
        keyword_last[(unsigned char)e->word[length - 1]] |= 1u << length;
        if (length > keyword_longest)
            keyword_longest = length;
        size_t h = keyword_hash(e->word, length);
        while (keyword_slot[h])
            h = (h + 1) & (KEYWORD_SLOTS - 1);
        keyword_slot[h] = (uint8_t)(e - keyword_table + 1);
        std::memcpy(keyword_padded[e - keyword_table], e->word, std::min(length, sizeof keyword_padded[0]));
    }
    keyword_index_built = true;
}

// Keywords are short: their bytes are compared here, not through a call.
static inline bool same_bytes(const char *a, const unsigned char *b, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if ((unsigned char)a[i] != b[i])
            return false;
    return true;
}

// The table's entry of a word, or null.
[[gnu::always_inline]] static inline const KeywordEntry *find_keyword(const char *word, size_t length)
{
    if (!keyword_index_built)
        build_keyword_index();
    if (length == 0 || length > keyword_longest)
        return nullptr;
    const unsigned char *w = (const unsigned char *)word;
    if (!(keyword_first[w[0]] & keyword_last[w[length - 1]] & (1u << length)))
        return nullptr;
    for (size_t h = keyword_hash(word, length); keyword_slot[h]; h = (h + 1) & (KEYWORD_SLOTS - 1)) {
        size_t i = keyword_slot[h] - 1u;
        if (keyword_length[i] == length && same_bytes(keyword_table[i].word, w, length))
            return &keyword_table[i];
    }
    return nullptr;
}

// find_keyword for the current token's text: the same probe, with the
// compare in one step. Written out, not shared through a compare passed in:
// that form cost every word of the input a few instructions more.
[[gnu::always_inline]] static inline const KeywordEntry *find_token_keyword()
{
#ifdef __SSE2__
    if (!keyword_index_built)
        build_keyword_index();
    size_t length = token_length;
    if (length == 0 || length > keyword_longest)
        return nullptr;
    if (length > sizeof keyword_padded[0])
        return find_keyword(token_text, length);
    const unsigned char *w = (const unsigned char *)token_text;
    if (!(keyword_first[w[0]] & keyword_last[w[length - 1]] & (1u << length)))
        return nullptr;
    static_assert(sizeof token_text >= 16);
    // token_text has room for far more than sixteen bytes; those after the
    // text are masked off.
    __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i *>(token_text));
    unsigned all = (1u << length) - 1;
    for (size_t h = keyword_hash(token_text, length); keyword_slot[h]; h = (h + 1) & (KEYWORD_SLOTS - 1)) {
        size_t i = keyword_slot[h] - 1u;
        if (keyword_length[i] != length)
            continue;
        __m128i word = _mm_load_si128(reinterpret_cast<const __m128i *>(keyword_padded[i]));
        if (((unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(text, word)) & all) == all)
            return &keyword_table[i];
    }
    return nullptr;
#else
    return find_keyword(token_text, token_length);
#endif
}

// The flags of a keyword's entry as this mode takes them.
static inline uint32_t entry_flags(const KeywordEntry *e, bool decl_only)
{
    if (!e)
        return 0;
    if (decl_only && !(e->flags & KW_DECL))
        return 0;
    if ((e->flags & KW_CPLUSPLUS) && !(option_word_a & OPT_CPLUSPLUS))
        return 0;
    return e->flags;
}

[[gnu::always_inline]] static inline uint32_t keyword_flags(const char *word, size_t length, bool decl_only)
{
    return entry_flags(find_keyword(word, length), decl_only);
}

// The entry the last word read was found as (null for a name): the
// current token's, while its text is that entry's word.
static const KeywordEntry *last_keyword;

uint32_t scan_keyword_flags(const char *word, bool decl_only)
{
    return keyword_flags(word, std::strlen(word), decl_only);
}

uint32_t scan_token_keyword_flags(bool decl_only)
{
    const KeywordEntry *e = last_keyword;
    if (e && keyword_length[e - keyword_table] == token_length &&
        same_bytes(e->word, (const unsigned char *)token_text, token_length))
        return entry_flags(e, decl_only);
    return entry_flags(find_token_keyword(), decl_only);
}

bool scan_is_cplusplus_keyword(const char *word)
{
    for (const KeywordEntry *e = keyword_table; e->word; e++)
        if ((e->flags & KW_CPLUSPLUS) && std::strcmp(e->word, word) == 0)
            return true;
    return false;
}

bool scan_replace_alt_token()
{
    for (const AltToken &a : alt_token_table) {
        if (std::strcmp(token_text, a.word) == 0) {
            std::strcpy(token_text, a.op);
            token_length = std::strlen(a.op);
            token_kind = TOKEN_OPERATOR;
            return true;
        }
    }
    return false;
}

static inline void set_token(const char *text, uint32_t kind)
{
    size_t n = std::strlen(text);
    std::memcpy(token_text, text, n + 1);
    token_length = n;
    token_kind = kind;
}

// Operator beginning with c (already read).
static void scan_operator(int c)
{
    append_token_char(c);
    token_kind = TOKEN_OPERATOR;
    int d;
    switch (c) {
    case '!': case '%': case '/': case '=': case '^': case '~':
        d = next_nonblank();
        if (d == '=')
            append_token_char(d);
        else
            scan_unget_char(d);
        break;
    case '&': case '+': case '|':
        d = next_nonblank();
        if (d == c || d == '=')
            append_token_char(d);
        else
            scan_unget_char(d);
        break;
    case '-':
        d = next_nonblank();
        if (d == '-' || d == '=') {
            append_token_char(d);
        } else if (d == '>') {
            append_token_char(d);
            d = next_nonblank();
            if (d == '*')
                append_token_char(d);
            else
                scan_unget_char(d);
        } else {
            scan_unget_char(d);
        }
        break;
    case '<': case '>':
        d = get_char();
        if (d == c) {
            append_token_char(d);
            d = get_char();
            if (d == '=')
                append_token_char(d);
            else
                scan_unget_char(d);
        } else if (d == '=') {
            append_token_char(d);
        } else {
            scan_unget_char(d);
        }
        break;
    case '.':
        d = next_nonblank();
        if (d == '*') {
            append_token_char(d);
            break;
        }
        while (d == '.') {
            append_token_char(d);
            d = next_nonblank();
        }
        scan_unget_char(d);
        break;
    case ':':
        d = next_nonblank();
        if (d == ':') {
            append_token_char(d);
            d = next_nonblank();
            if (d == '~' || d == '*')
                append_token_char(d);
            else
                scan_unget_char(d);
        } else if (d == '>') {
            append_token_char(d);
        } else {
            scan_unget_char(d);
        }
        break;
    case '*':
        d = next_nonblank();
        if (d == '=') {
            append_token_char(d);
            break;
        }
        while (d == '*') {
            append_token_char(d);
            d = next_nonblank();
        }
        scan_unget_char(d);
        break;
    case '#':
        d = next_nonblank();
        if (d == '#') {
            append_token_char(d);
        } else {
            scan_unget_char(d);
            src_current->in_directive = 1;
        }
        break;
    default:
        break;
    }
}

// Literal after its opening quote q. 1, or -1 after an error.
static int scan_literal(int q)
{
    bool escaped = false;
    const char *error = nullptr;
    for (;;) {
        int c = get_char();
        if (c == SCAN_EOF) {
            error = "unexpected end of file";
            break;
        }
        if (escaped) {
            append_literal_char(c);
            escaped = false;
            continue;
        }
        if (c == q) {
            token_kind = q == '\'' ? TOKEN_CHAR : TOKEN_STRING;
            return 1;
        }
        if (c == '\\') {
            int d = get_char();
            if (d == '\n')
                continue;           // line continuation inside the literal
            append_literal_char(c);
            scan_unget_char(d);
            escaped = true;
            continue;
        }
        if (c == '\n') {
            if (strings_span_lines) {
                append_literal_char(' ');
                continue;
            }
            error = q == '\'' ? "no closing single quote" : "unexpected newline";
            break;
        }
        append_literal_char(c);
    }
    token_kind = TOKEN_ERROR;
    if (level_on(WARN_LEVEL_1))
        msg_error("%s - file scan stopped", error);
    return -1;
}

// Words that stand for calling conventions and are dropped from the stream
// (w is the token's text, token_length its length).
static inline bool is_dropped_word(const char *w)
{
    if ((w[0] != '_' && w[0] != 'c') || token_length < 5 || token_length > 10)
        return false;
    auto is = [w](const char *word, size_t n) { return std::memcmp(w, word, n) == 0; };
    switch (token_length) {
    case 5:
        return is("cdecl", 5);
    case 6:
        return is("_cdecl", 6);
    case 7:
        return is("__cdecl", 7);
    case 8:
        return is("_stdcall", 8);
    case 9:
        return is("__stdcall", 9) || is("_fastcall", 9);
    default:
        return is("__fastcall", 10);
    }
}

// The prefixes of a C++ raw string literal: R"delimiter(...)delimiter".
static bool is_raw_string_prefix(const char *w)
{
    return std::strcmp(w, "R") == 0 || std::strcmp(w, "u8R") == 0 || std::strcmp(w, "uR") == 0 ||
           std::strcmp(w, "UR") == 0 || std::strcmp(w, "LR") == 0;
}

// A raw string literal after its prefix and opening quote: the text between
// the parentheses, newlines taken as blanks. 1, or -1 after an error.
static int scan_raw_string()
{
    start_token();
    std::string delimiter;
    const char *error = nullptr;
    for (;;) {
        int c = get_char();
        if (c == '(')
            break;
        if (c == SCAN_EOF) {
            error = "unexpected end of file";
            break;
        }
        if (c == '\n' || c == '"' || c == ')' || c == '\\' || is_blank(c) || delimiter.size() >= 16) {
            error = "unexpected newline";
            break;
        }
        delimiter += (char)c;
    }
    if (!error) {
        // The literal ends at ')' + delimiter + '"'.
        std::string closing = ")" + delimiter + "\"";
        std::string tail;
        for (;;) {
            int c = get_char();
            if (c == SCAN_EOF) {
                error = "unexpected end of file";
                break;
            }
            tail += (char)c;
            if (tail.size() > closing.size())
                tail.erase(0, 1);
            append_literal_char(c == '\n' ? ' ' : c);
            if (tail == closing) {
                token_length -= closing.size() < token_length ? closing.size() : token_length;
                token_text[token_length] = '\0';
                token_kind = TOKEN_STRING;
                return 1;
            }
        }
    }
    token_kind = TOKEN_ERROR;
    if (level_on(WARN_LEVEL_1))
        msg_error("%s - file scan stopped", error);
    return -1;
}

static inline int word_kind();

// True for the common end of a word: a printable character that belongs to
// no word and starts no literal or continued line. It stays in the input for
// the next token.
static inline bool plain_word_end(unsigned char c)
{
    return c >= ' ' && c < 0x7F && !(char_class[c] & CC_IDENT) && c != '\\' && c != '\'' && c != '"';
}

// Word beginning with c (already read). Returns 0 when the word is dropped
// and the next token is to be read instead, -1 after an error in a raw
// string literal, else 1.
static int scan_word(int c)
{
    SourceContext *ctx = src_current;
    for (;;) {
        append_token_char(c);
        const unsigned char *from;
        if (size_t n = class_run(ctx, CC_IDENT, TOKEN_TEXT_MAX - token_length, &from)) {
            std::memcpy(token_text + token_length, from, n);
            token_length += n;
            token_text[token_length] = '\0';
            take_bytes(ctx, from + n);
        }
        const unsigned char *p, *e;
        if (buffered_bytes(ctx, &p, &e) && p < e && plain_word_end(*p))
            break;
        c = get_char();
        if (char_class[c] & CC_IDENT)
            continue;
        if (c == '\\') {
            int d = get_char();
            if (d == '\n') {
                c = get_char();
                if (scan_is_ident_char(c) && !(char_class[c] & CC_WORD_STOP))
                    continue;
                // The continued line does not go on with the word.
                scan_unget_char(c);
                break;
            }
            if (d != SCAN_EOF)
                step_back(d);
            scan_unget_char('\\');
            break;
        }
        if (c == '\'' && token_text[0] >= '0' && token_text[0] <= '9') {
            // A digit separator (1'000, 0x2'0000) belongs to the number.
            int d = get_char();
            if (d < 256 && ((d >= '0' && d <= '9') || (d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F'))) {
                append_token_char(c);
                c = d;
                continue;
            }
            if (d != SCAN_EOF)
                step_back(d);
            scan_unget_char(c);
            break;
        }
        if (!scan_is_ident_char(c) || (char_class[c] & CC_WORD_STOP)) {
            if (c == '"' && (option_word_a & OPT_CPLUSPLUS) && is_raw_string_prefix(token_text))
                return scan_raw_string();
            scan_unget_char(c);
            break;
        }
    }
    return word_kind();
}

// A name in C source that is a C++ keyword, where that is warned about.
[[gnu::always_inline]] static inline void warn_cplusplus_word(const SourceContext *ctx)
{
    if (!(option_word_a & OPT_CPLUSPLUS) && (option_word_c & OPT_CPPWARN) && counting(ctx) &&
        level_on(WARN_LEVEL_1) && scan_is_cplusplus_keyword(token_text))
        msg_warning("C++ keyword '%s' used in C source code", token_text);
}

// The kind of the word in token_text: number, keyword (an alternative
// operator word becomes its operator) or identifier. 0 when the word is
// dropped and the next token is to be read instead, else 1.
[[gnu::always_inline]] static inline int word_kind()
{
    unsigned char first = (unsigned char)token_text[0];
    if (first >= '0' && first <= '9') {
        token_kind = TOKEN_NUMBER;
        return 1;
    }
    if (is_dropped_word(token_text))
        return 0;
    last_keyword = find_token_keyword();
    uint32_t flags = entry_flags(last_keyword, false);
    if (flags) {
        token_kind = TOKEN_KEYWORD;
        if ((flags & KW_ALTOP) && !(option_word_b & OPT_NOREPLACE))
            scan_replace_alt_token();
        return 1;
    }
    token_kind = TOKEN_IDENTIFIER;
    warn_cplusplus_word(src_current);
    return 1;
}

uint8_t scan_skip_plain_newlines;

enum { QUICK_NONE, QUICK_TOKEN, QUICK_NEWLINE, QUICK_DROPPED, QUICK_REPLAY };

// The common tokens taken straight from the memory image: a name that a
// plain character ends, a one-character operator or brace, a newline.
// QUICK_NONE leaves the rest to the general reading, which goes on from
// where this stopped: only blanks were passed over. QUICK_DROPPED: a word
// dropped or a newline passed over, the next token is to be read.
// The next character of an operator at *r, spaces passed over as
// next_nonblank passes them; -1 when it is no printable character or not
// in the image (the general reading takes the operator then).
static inline int quick_next_nonblank(const unsigned char *&r, const unsigned char *e)
{
    while (r < e && *r == ' ')
        r++;
    if (r == e || *r < ' ' || *r >= 0x7F)
        return -1;
    return *r;
}

// An operator at p, joined from its characters as scan_operator joins them;
// the character that ends it is looked at, not taken.
static int quick_operator(SourceContext *ctx, const unsigned char *p, const unsigned char *e)
{
    unsigned char c = *p;
    const unsigned char *r = p + 1;
    char text[4] = {(char)c, 0, 0, 0};
    size_t n = 1;
    int d;
    switch (c) {
    case '=': case '!': case '%': case '^': case '~':
        if ((d = quick_next_nonblank(r, e)) < 0)
            return QUICK_NONE;
        if (d == '=')
            text[n++] = (char)d, r++;
        break;
    case '&': case '+': case '|':
        if ((d = quick_next_nonblank(r, e)) < 0)
            return QUICK_NONE;
        if (d == c || d == '=')
            text[n++] = (char)d, r++;
        break;
    case '-':
        if ((d = quick_next_nonblank(r, e)) < 0)
            return QUICK_NONE;
        if (d == '-' || d == '=') {
            text[n++] = (char)d, r++;
        } else if (d == '>') {
            text[n++] = (char)d, r++;
            if ((d = quick_next_nonblank(r, e)) < 0)
                return QUICK_NONE;
            if (d == '*')
                text[n++] = (char)d, r++;
        }
        break;
    case '<': case '>':
        // No blanks between these characters.
        if (r == e || *r < ' ' || *r >= 0x7F)
            return QUICK_NONE;
        if (*r == c) {
            text[n++] = (char)*r++;
            if (r == e || *r < ' ' || *r >= 0x7F)
                return QUICK_NONE;
            if (*r == '=')
                text[n++] = (char)*r++;
        } else if (*r == '=') {
            text[n++] = (char)*r++;
        }
        break;
    case ':':
        if ((d = quick_next_nonblank(r, e)) < 0)
            return QUICK_NONE;
        if (d == ':') {
            text[n++] = (char)d, r++;
            if ((d = quick_next_nonblank(r, e)) < 0)
                return QUICK_NONE;
            if (d == '~' || d == '*')
                text[n++] = (char)d, r++;
        } else if (d == '>') {
            text[n++] = (char)d, r++;
        }
        break;
    case '#':
        // "##", else a directive starts.
        if ((d = quick_next_nonblank(r, e)) < 0)
            return QUICK_NONE;
        if (d == '#')
            text[n++] = (char)d, r++;
        else
            ctx->in_directive = 1;
        break;
    default:
        // '*' and '.' join any number of their own kind: the general
        // reading takes the longer ones.
        if ((d = quick_next_nonblank(r, e)) < 0)
            return QUICK_NONE;
        if (c == '*' && d == '=')
            text[n++] = (char)d, r++;
        else if (d == c || (c == '.' && d == '*'))
            return QUICK_NONE;
        break;
    }
    ctx->image_cur = (unsigned char *)r;
    std::memcpy(token_text, text, sizeof text);
    token_length = n;
    token_kind = TOKEN_OPERATOR;
    return QUICK_TOKEN;
}

// The n characters of a word at p (the image ends at e) become the token.
[[gnu::always_inline]] static inline void take_word(const unsigned char *p, size_t n, const unsigned char *e)
{
#ifdef __SSE2__
    // Most names fit one 16-byte copy (token_text has room for it).
    if (n <= 16 && e - p >= 16)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(token_text), _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
    else
#endif
        std::memcpy(token_text, p, n);
    token_text[n] = '\0';
    token_length = n;
}

// A newline just passed: counted, and returned where it is wanted.
[[gnu::always_inline]] static inline int quick_newline(SourceContext *ctx)
{
    if (counting(ctx))
        count_newline(ctx);
    if (scan_skip_plain_newlines && !ctx->in_directive)
        return QUICK_DROPPED;
    token_text[0] = '\n';
    token_text[1] = '\0';
    token_length = 1;
    token_kind = TOKEN_OPERATOR;
    return QUICK_NEWLINE;
}

[[gnu::always_inline]] static inline int quick_token(SourceContext *ctx)
{
    if (!ctx->in_memory)
        return QUICK_NONE;
    if (ctx->pushback_pending) {
        // A printable character pushed back is the one before the reading
        // position: it is read from there again.
        unsigned char b = ctx->pushback_char;
        if (b < ' ' || b >= 0x7F || ctx->image_cur == ctx->image_start || ctx->image_cur[-1] != b)
            return QUICK_NONE;
        ctx->pushback_pending = 0;
        ctx->image_cur--;
    }
    const unsigned char *p = ctx->image_cur, *e = ctx->image_end;
    // A tab is passed over as a blank, unless each one is warned about.
    unsigned char tab = (option_word_c & OPT_TABWARN) ? ' ' : '\t';
    while (p < e && (*p == ' ' || *p == tab))
        p++;
    ctx->image_cur = (unsigned char *)p;
    if (p == e)
        return QUICK_NONE;
    unsigned char c = *p;
    if (char_class[c] & CC_IDENT) {
        const unsigned char *from;
        size_t n = class_run(ctx, CC_IDENT, TOKEN_TEXT_MAX, &from);
        const unsigned char *q = p + n;
        // The character after the name is looked at, not taken: a newline,
        // or a tab passed over as a blank, ends it too.
        if (q == e)
            return QUICK_NONE;
        if (!plain_word_end(*q) && *q != '\n' && *q != tab)
            return QUICK_NONE;
        take_word(p, n, e);
        scan_identifier_offset = ctx->image_base + (uint32_t)(p - ctx->image_start);
        ctx->image_cur = (unsigned char *)q;
        return word_kind() ? QUICK_TOKEN : QUICK_DROPPED;
    }
    switch (c) {
    case '(': case ')': case '[': case ']': case ';': case ',': case '?':
        token_kind = TOKEN_OPERATOR;
        break;
    case '{': case '}':
        token_kind = TOKEN_BRACE;
        break;
    case '\n':
        ctx->image_cur = (unsigned char *)p + 1;
        return quick_newline(ctx);
    case '=': case '!': case '%': case '^': case '~': case '&': case '+': case '|': case '-': case '*':
    case '.': case ':': case '<': case '>': case '#':
        return quick_operator(ctx, p, e);
    case '\\':
        // A continued line: passed over, its newline counted.
        if (e - p < 2 || p[1] != '\n')
            return QUICK_NONE;
        ctx->image_cur = (unsigned char *)p + 2;
        if (counting(ctx))
            count_newline(ctx);
        return QUICK_DROPPED;
    default:
        return QUICK_NONE;
    }
    ctx->image_cur = (unsigned char *)p + 1;
    token_text[0] = (char)c;
    token_text[1] = '\0';
    token_length = 1;
    return QUICK_TOKEN;
}

// Tokens kept from the readings of kept texts.
enum : uint8_t {
    REPLAY_NAME = 1,        // an identifier (keyword: the entry its lookup found, if any)
    REPLAY_KEYWORD,         // keyword: its entry
    REPLAY_NUMBER,
    REPLAY_DROPPED,         // a word dropped from the stream
    REPLAY_OPERATOR,
    REPLAY_BRACE,
    REPLAY_DIRECTIVE,       // a '#' that starts a directive
    REPLAY_NEWLINE,
    REPLAY_CONTINUED,       // a backslash and newline, passed over
    REPLAY_COMMENT,         // a comment, passed over (text: its bytes, length: its newlines)
};

// What all replays hold, at most: 4 M tokens (64 MB; a whole kernel keeps
// some 3.4 M).
static constexpr size_t REPLAY_TOKENS_MAX = size_t(4) << 20;
static size_t replay_tokens_kept;

ScanReplay::~ScanReplay()
{
    replay_tokens_kept -= tokens.size();
}

ScanReplay *scan_replay_attach(ScanReplay &replay, SourceContext *context)
{
    if (replay.tokens.empty() && !replay.recorder && !replay.recorded) {
        replay.options[0] = option_word_a;
        replay.options[1] = option_word_b;
        replay.options[2] = option_word_c;
    }
    if (replay.options[0] != option_word_a || replay.options[1] != option_word_b ||
        replay.options[2] != option_word_c)
        return nullptr;
    if (!replay.recorder && !replay.recorded && replay_tokens_kept < REPLAY_TOKENS_MAX)
        replay.recorder = context;
    // Nothing to take and nothing to keep (the bound reached, or another
    // reading keeping them): read as any other text.
    if (replay.tokens.empty() && replay.recorder != context)
        return nullptr;
    context->replay_next = 0;
    return &replay;
}

void scan_replay_detach(SourceContext *context)
{
    ScanReplay *replay = context->replay;
    if (replay->recorder == context) {
        replay->recorder = nullptr;
        replay->recorded = true;
        replay->tokens.shrink_to_fit();
    }
    context->replay = nullptr;
    context->replay_next = 0;
}

// Keeps the token the quick reading just took from offset at, when it is one
// a replay holds.
static void keep_replay_token(SourceContext *ctx, uint32_t at, int quick)
{
    ScanReplay *replay = ctx->replay;
    if (replay_tokens_kept >= REPLAY_TOKENS_MAX)
        return;
    const unsigned char *p = ctx->image_start + at;
    unsigned char tab = (option_word_c & OPT_TABWARN) ? ' ' : '\t';
    while (*p == ' ' || *p == tab)
        p++;
    ScanReplayToken t{};
    t.start = at;
    t.end = (uint32_t)(ctx->image_cur - ctx->image_start);
    if (char_class[*p] & CC_IDENT) {
        t.text = (uint32_t)(p - ctx->image_start);
        t.length = (uint16_t)(t.end - t.text);
        if (quick == QUICK_DROPPED) {
            t.kind = REPLAY_DROPPED;
        } else {
            if (token_length != t.length)
                return;
            switch (token_kind) {
            case TOKEN_NUMBER:
                t.kind = REPLAY_NUMBER;
                break;
            case TOKEN_KEYWORD:
                t.kind = REPLAY_KEYWORD;
                break;
            case TOKEN_IDENTIFIER:
                t.kind = REPLAY_NAME;
                break;
            default:
                return;             // an operator word made its operator
            }
            if (t.kind != REPLAY_NUMBER && last_keyword)
                t.keyword = (uint8_t)(last_keyword - keyword_table + 1);
        }
    } else if (*p == '\n') {
        t.kind = REPLAY_NEWLINE;
    } else if (*p == '\\') {
        t.kind = REPLAY_CONTINUED;
    } else {
        if (quick != QUICK_TOKEN || token_length > 3)
            return;
        std::memcpy(&t.text, token_text, token_length + 1);
        t.length = (uint16_t)token_length;
        t.kind = token_kind == TOKEN_BRACE ? REPLAY_BRACE
                 : token_length == 1 && token_text[0] == '#' ? REPLAY_DIRECTIVE
                                                             : REPLAY_OPERATOR;
    }
    replay->tokens.push_back(t);
    replay_tokens_kept++;
}

// After the quick reading passed over the blanks from offset at: keeps a
// comment that starts there when passing over it does nothing but count its
// bytes and lines (no character that is warned about or taken apart, no
// comment in it, a block comment not followed by a slash, a line comment
// with no backslash), so that reading on after it gives what reading on
// from its last character gives. True when it was kept.
static bool keep_replay_comment(SourceContext *ctx, uint32_t at)
{
    if (replay_tokens_kept >= REPLAY_TOKENS_MAX || ctx->pushback_pending)
        return false;
    const unsigned char *p = ctx->image_cur, *e = ctx->image_end;
    if (e - p < 4 || p[0] != '/')
        return false;
    bool tab_warned = (option_word_c & OPT_TABWARN) != 0;
    auto plain = [tab_warned](unsigned char c) {
        return c != '\r' && c != 0 && c != 0x1A && c != 0xFF && !(c == '\t' && tab_warned);
    };
    const unsigned char *q = p + 2;
    uint32_t lines = 0;
    if (p[1] == '*') {
        unsigned char prev = 0;
        for (;; q++) {
            if (q == e || !plain(*q))
                return false;
            if (prev == '*' && *q == '/')
                break;
            if (prev == '/' && *q == '*')
                return false;
            if (*q == '\n' && ++lines > UINT16_MAX)
                return false;
            prev = *q;
        }
        q++;
        if (q == e || *q == '/')
            return false;
    } else if (p[1] == '/' && line_comments_allowed()) {
        while (q < e && *q != '\n') {
            if (*q == '\\' || !plain(*q))
                return false;
            q++;
        }
        if (q == e)
            return false;
    } else {
        return false;
    }
    ScanReplayToken t{};
    t.start = at;
    t.end = (uint32_t)(q - ctx->image_start);
    t.text = (uint32_t)(q - p);
    t.length = (uint16_t)lines;
    t.kind = REPLAY_COMMENT;
    ctx->replay->tokens.push_back(t);
    replay_tokens_kept++;
    return true;
}

// A borrowed image whose replay does not hold the token at offset at (the
// next one it holds is not there): the token read as quick_token reads it,
// and kept by the reading that keeps the replay's tokens.
[[gnu::noinline]] static int unreplayed_token(SourceContext *ctx, uint32_t at)
{
    ScanReplay *replay = ctx->replay;
    const ScanReplayToken *tokens = replay->tokens.data();
    uint32_t count = (uint32_t)replay->tokens.size();
    uint32_t i = ctx->replay_next;
    // The next token kept is further on and the one before behind: this
    // token was not kept. Else the reading moved; look it up.
    if ((i < count && tokens[i].start < at) || (i > 0 && tokens[i - 1].start >= at)) {
        i = (uint32_t)(std::lower_bound(tokens, tokens + count, at,
                                        [](const ScanReplayToken &t, uint32_t a) { return t.start < a; }) -
                       tokens);
        ctx->replay_next = i;
        if (i < count && tokens[i].start == at)
            return QUICK_REPLAY;
    }
    int quick = quick_token(ctx);
    if (replay->recorder == ctx && i == count && (count == 0 || tokens[count - 1].start < at)) {
        if (quick != QUICK_NONE) {
            keep_replay_token(ctx, at, quick);
        } else if (keep_replay_comment(ctx, at)) {
            // Passed over as later readings pass over it, so that the token
            // after it is read (and kept) as theirs is.
            ctx->replay_next = count;
            return QUICK_REPLAY;
        }
        ctx->replay_next = (uint32_t)replay->tokens.size();
    }
    return quick;
}

// The token t of the context's replay, taken as the quick reading took it.
[[gnu::always_inline]] static inline int replayed_token(SourceContext *ctx, const ScanReplayToken &t)
{
    ctx->replay_next++;
    ctx->image_cur = ctx->image_start + t.end;
    switch (t.kind) {
    case REPLAY_NAME:
    case REPLAY_KEYWORD:
    case REPLAY_NUMBER: {
        scan_identifier_offset = ctx->image_base + t.text;
        take_word(ctx->image_start + t.text, t.length, ctx->image_end);
        if (t.kind == REPLAY_NUMBER) {
            token_kind = TOKEN_NUMBER;
            return QUICK_TOKEN;
        }
        last_keyword = t.keyword ? &keyword_table[t.keyword - 1] : nullptr;
        if (t.kind == REPLAY_KEYWORD) {
            token_kind = TOKEN_KEYWORD;
            return QUICK_TOKEN;
        }
        token_kind = TOKEN_IDENTIFIER;
        warn_cplusplus_word(ctx);
        return QUICK_TOKEN;
    }
    case REPLAY_DROPPED:
        scan_identifier_offset = ctx->image_base + t.text;
        return QUICK_DROPPED;
    case REPLAY_NEWLINE:
        return quick_newline(ctx);
    case REPLAY_CONTINUED:
        if (counting(ctx))
            count_newline(ctx);
        return QUICK_DROPPED;
    case REPLAY_COMMENT:
        if (counting(ctx)) {
            ctx->comment_bytes += t.text;
            if (t.length)
                count_newlines(ctx, t.length);
        }
        if (t.length >= 16)
            poll_gui_events();
        return QUICK_DROPPED;
    default:
        std::memcpy(token_text, &t.text, sizeof t.text);
        token_length = t.length;
        token_kind = t.kind == REPLAY_BRACE ? TOKEN_BRACE : TOKEN_OPERATOR;
        if (t.kind == REPLAY_DIRECTIVE)
            ctx->in_directive = 1;
        return QUICK_TOKEN;
    }
}

// The next token of a borrowed image with a replay.
[[gnu::always_inline]] static inline int replay_or_quick_token(SourceContext *ctx)
{
    if (ctx->pushback_pending)
        return quick_token(ctx);
    const ScanReplay *replay = ctx->replay;
    uint32_t at = (uint32_t)(ctx->image_cur - ctx->image_start);
    uint32_t i = ctx->replay_next;
    if (i >= replay->tokens.size() || replay->tokens[i].start != at) {
        int quick = unreplayed_token(ctx, at);
        if (quick != QUICK_REPLAY)
            return quick;
        i = ctx->replay_next;
    }
    return replayed_token(ctx, replay->tokens[i]);
}

bool scan_pass_replayed_block(const uint8_t *word_actions, uint32_t &controls)
{
    SourceContext *ctx = src_current;
    const ScanReplay *replay = ctx->replay;
    if (!replay || ctx->in_directive || ctx->pushback_pending || ctx->brace_depth <= 0)
        return false;
    bool count_lines = counting(ctx);
    // Names that may be warned about are read one by one.
    if (!(option_word_a & OPT_CPLUSPLUS) && (option_word_c & OPT_CPPWARN) && count_lines && level_on(WARN_LEVEL_1))
        return false;
    const ScanReplayToken *tokens = replay->tokens.data();
    uint32_t count = (uint32_t)replay->tokens.size();
    uint32_t i = ctx->replay_next;
    uint32_t at = (uint32_t)(ctx->image_cur - ctx->image_start);
    int32_t depth = ctx->brace_depth;
    // The last token taken, and the last name or keyword: what reading them
    // one by one leaves as the current token.
    const ScanReplayToken *last = nullptr, *last_word = nullptr;
    uint32_t taken = 0;
    for (; i < count && tokens[i].start == at; i++) {
        const ScanReplayToken &t = tokens[i];
        uint8_t action = SKIP_WORD_PASS;
        switch (t.kind) {
        case REPLAY_KEYWORD:
            action = t.keyword && keyword_length[t.keyword - 1] == t.length ? word_actions[t.keyword] : (uint8_t)SKIP_WORD_STOP;
            if (action == SKIP_WORD_STOP)
                goto done;
            last_word = &t;
            break;
        case REPLAY_NAME:
            if (t.keyword) {
                action = word_actions[t.keyword] == SKIP_WORD_INLINE ? SKIP_WORD_DROP : SKIP_WORD_PASS;
            } else {
                // Every word the filter drops as a name has a keyword entry;
                // a name without one that looks like such a word is read one
                // by one all the same.
                unsigned char first = ctx->image_start[t.text];
                if ((first == 'i' || first == '_') && t.length >= 6 && t.length <= 10)
                    goto done;
            }
            last_word = &t;
            break;
        case REPLAY_NUMBER:
        case REPLAY_OPERATOR:
        case REPLAY_BRACE:
            break;
        case REPLAY_DROPPED:
            scan_identifier_offset = ctx->image_base + t.text;
            at = t.end;
            taken++;
            continue;
        case REPLAY_NEWLINE:
        case REPLAY_CONTINUED:
            at = t.end;
            taken++;
            if (count_lines) {
                ctx->image_cur = ctx->image_start + at;
                count_newline(ctx);
            }
            continue;
        case REPLAY_COMMENT:
            at = t.end;
            taken++;
            if (count_lines) {
                ctx->comment_bytes += t.text;
                if (t.length) {
                    ctx->image_cur = ctx->image_start + at;
                    count_newlines(ctx, t.length);
                }
            }
            continue;
        default:   // a directive
            goto done;
        }
        // A token: it counts as code on its line.
        if (t.kind <= REPLAY_NUMBER)
            scan_identifier_offset = ctx->image_base + t.text;
        at = t.end;
        taken++;
        last = &t;
        if (count_lines)
            ctx->code_on_line = 1;
        if (action == SKIP_WORD_CONTROL)
            controls++;
        if (t.kind == REPLAY_BRACE) {
            if (reinterpret_cast<const char *>(&t.text)[0] == '{') {
                depth++;
            } else if (--depth == 0) {
                i++;
                break;
            }
        }
        if ((taken & 63) == 0)
            poll_gui_events();
    }
done:
    if (!taken)
        return false;
    ctx->replay_next = i;
    ctx->image_cur = ctx->image_start + at;
    ctx->brace_depth = depth;
    if (last_word)
        last_keyword = last_word->keyword ? &keyword_table[last_word->keyword - 1] : nullptr;
    if (last) {
        start_token();
        if (last->kind <= REPLAY_NUMBER) {
            take_word(ctx->image_start + last->text, last->length, ctx->image_end);
            token_kind = last->kind == REPLAY_NUMBER ? TOKEN_NUMBER : last->kind == REPLAY_KEYWORD ? TOKEN_KEYWORD : TOKEN_IDENTIFIER;
        } else {
            std::memcpy(token_text, &last->text, sizeof last->text);
            token_length = last->length;
            token_kind = last->kind == REPLAY_BRACE ? TOKEN_BRACE : TOKEN_OPERATOR;
        }
    }
    return true;
}

// A token the quick reading left, read from where it stopped. 0 when the
// reading starts again (a continued line, a word dropped, a newline passed
// over), -1 at the end of the input or after an error, else 1.
[[gnu::noinline]] static int general_token(SourceContext *ctx)
{
    int c = next_nonblank();
    while (c == '/') {
        if (scan_skip_comment(&c)) {
            c = next_nonblank();
            continue;
        }
        break;
    }
    if (c == SCAN_EOF) {
        token_text[0] = (char)0xFF;
        token_text[1] = '\0';
        token_length = 1;
        token_kind = TOKEN_OPERATOR;
        return -1;
    }
    if (c == '{' || c == '}') {
        append_token_char(c);
        token_kind = TOKEN_BRACE;
    } else if (c == '\'' || c == '"') {
        if (scan_literal(c) < 0)
            return -1;
    } else if (c == '\\') {
        int d = get_char();
        if (d == '\n')
            return 0;               // continued line: start again
        scan_unget_char(d);
        append_token_char(c);
        token_kind = TOKEN_OPERATOR;
    } else if (char_class[c] & CC_OPERATOR) {
        if (c == '\n' && scan_skip_plain_newlines && !ctx->in_directive)
            return 0;
        scan_operator(c);
    } else if ((char_class[c] & CC_IDENT) || scan_is_ident_char(c)) {
        scan_identifier_offset = src_tell(ctx, ctx->stream);
        if (scan_identifier_offset > 0)
            scan_identifier_offset--;
        int r = scan_word(c);
        if (r <= 0)
            return r;
    } else {
        if ((option_word_b & OPT_CHARWARN) && counting(ctx) && level_on(WARN_LEVEL_1))
            msg_warning("unknown/illegal character '0x%02x'", (unsigned)c);
        token_kind = TOKEN_ERROR;
    }
    if (counting(ctx) && !ctx->in_directive && token_length > 0) {
        char f = token_text[0];
        bool skip = token_length == 1 && (f == '\n' || f == '\r' || f == '#');
        if (!skip)
            ctx->code_on_line = 1;
    }
    return 1;
}

int scan_next_token()
{
    // Polling reads the clock; every 64th token (a few microseconds of
    // reading) is often enough to keep the window responsive.
    static unsigned poll_count;
    if ((++poll_count & 63) == 0)
        poll_gui_events();
    SourceContext *ctx = src_current;
    for (;;) {
        start_token();
        int quick = ctx->replay ? replay_or_quick_token(ctx) : quick_token(ctx);
        if (quick == QUICK_TOKEN) {
            // A flag, not a count: a byte counting the tokens of a line
            // came back to 0 at the 256th.
            if (counting(ctx) && !ctx->in_directive)
                ctx->code_on_line = 1;
            return 1;
        }
        if (quick == QUICK_NEWLINE)
            return 1;
        if (quick == QUICK_DROPPED)
            continue;
        if (int r = general_token(ctx))
            return r;
    }
}

int scan_read_include_name(std::string &name, int &quoted)
{
    name.clear();
    quoted = 0;
    if (scan_next_token() < 0)
        return -1;
    if (token_kind == TOKEN_OPERATOR && std::strcmp(token_text, "<") == 0) {
        for (;;) {
            int c = get_char();
            if (c == SCAN_EOF)
                return -1;
            if (c == '>')
                break;
            if (c == '\\') {
                int d = get_char();
                if (d == SCAN_EOF)
                    return -1;
                if (d == '\n')
                    continue;
                name += (char)c;
                name += (char)d;
                continue;
            }
            name += (char)c;
        }
    } else if (token_kind == TOKEN_STRING) {
        quoted = 1;
        name.assign(token_text, token_length);
    }
    while (!name.empty() && is_blank((unsigned char)name.back()))
        name.pop_back();
    return 1;
}

void scan_word_at(const char *line, size_t pos, std::string &out)
{
    out.clear();
    if (!line)
        return;
    size_t len = std::strlen(line);
    if (pos >= len)
        return;
    size_t start = pos;
    if (!scan_is_ident_char((unsigned char)line[pos])) {
        if (pos + 1 >= len || !scan_is_ident_char((unsigned char)line[pos + 1]))
            return;
        start = pos + 1;
    } else {
        while (start > 0 && scan_is_ident_char((unsigned char)line[start - 1]))
            start--;
    }
    size_t end = start;
    while (end < len && scan_is_ident_char((unsigned char)line[end]))
        end++;
    out.assign(line + start, end - start);
}

FileRecord *scan_resolve_include_at(const char *line, size_t pos, std::string &out, int &found)
{
    found = 0;
    std::string word;
    scan_word_at(line, pos, word);
    if (word != "include")
        return nullptr;
    const char *p = std::strstr(line, "include");
    // The word under the position: find its occurrence that covers pos.
    for (const char *q = p; q; q = std::strstr(q + 1, "include")) {
        size_t at = (size_t)(q - line);
        if (at <= pos + 1 && pos < at + 7) {
            p = q;
            break;
        }
    }
    if (!p)
        return nullptr;
    p += 7;
    const char *open = std::strpbrk(p, "<\"");
    if (!open)
        return nullptr;
    char close = *open == '<' ? '>' : '"';
    const char *start = open + 1;
    const char *stop = std::strchr(start, close);
    std::string name = stop ? std::string(start, stop) : std::string(start);
    size_t cut = name.rfind('/');
    if (cut == std::string::npos)
        cut = name.rfind('\\');
    if (cut != std::string::npos)
        name.erase(0, cut + 1);
    FileRecord *rec = file_find_by_name(name.c_str());
    if (!rec) {
        // 8.3 form: name part 8 characters, extension with its dot 4.
        std::string base = name, ext;
        size_t dot = name.rfind('.');
        if (dot != std::string::npos) {
            base = name.substr(0, dot);
            ext = name.substr(dot);
        }
        if (base.size() > 8)
            base.resize(8);
        if (ext.size() > 4)
            ext.resize(4);
        rec = file_find_by_name((base + ext).c_str());
    }
    if (!rec)
        return nullptr;
    out = str_format("%s%s", rec->dir, rec->name);
    found = 1;
    return rec;
}

void scan_measure_file(FileRecord *record)
{
    if (!record)
        return;
    std::string path = str_format("%s%s", record->dir ? record->dir : "", record->name ? record->name : "");
    src_current_path = path;
    SourceContext *ctx = (SourceContext *)mem_calloc(sizeof(SourceContext));
    src_context_init(ctx);
    ctx->file = record;
    src_current = ctx;
    main_context = ctx;
    unsigned saved_mask = warning_mask;
    warning_mask = 0;
    uint8_t saved_skip = scan_skip_plain_newlines;
    scan_skip_plain_newlines = 0;

    FILE *f = std::fopen(path.c_str(), "rb");
    if (f) {
        ctx->stream = f;
        ctx->size = (uint32_t)stat_file_size(path.c_str());
        if (ctx->size == 0)
            ctx->size = (uint32_t)stream_length(f);
        src_load_image(ctx);
        // Text mode: a ^Z ends the input.
        if (ctx->in_memory) {
            void *z = std::memchr(ctx->image_start, 0x1A, (size_t)(ctx->image_end - ctx->image_start));
            if (z)
                ctx->image_end = (unsigned char *)z;
        }
        bool complete = true;
        try {
            while (scan_next_token() >= 0) {
                if (token_length == 1 && token_text[0] == '\n')
                    ctx->in_directive = 0;
            }
        } catch (FileAbort &) {
            complete = false;
        }
        if (complete) {
            record->lines = ctx->line;
            record->loc = ctx->loc;
            record->comment_bytes = ctx->comment_bytes;
            record->pp_lines = 0;
            record->pp_cond = 0;
        }
        src_close(ctx, ctx->stream);
        ctx->stream = nullptr;
    }
    in_comment = 0;
    std::free(ctx);
    src_current = nullptr;
    main_context = nullptr;
    warning_mask = saved_mask;
    scan_skip_plain_newlines = saved_skip;
}

void scan_reset_state()
{
    scan_skip_plain_newlines = 0;
    scan_identifier_offset = 0;
    start_token();
    token_kind = TOKEN_ERROR;
    in_comment = 0;
    strings_span_lines = 0;
}

void scan_free_state()
{
    start_token();
    token_kind = TOKEN_ERROR;
    in_comment = 0;
    strings_span_lines = 0;
}
