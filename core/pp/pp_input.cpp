// Built-in preprocessor: character input with line splicing, comments,
// trigraphs and digraphs; input levels and push-back; token readers; the
// symbol table; diagnostics.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <tuple>

#include "core/messages.h"
#include "core/poll.h"
#include "core/pp/pp_internal.h"
#include "core/bridge.h"

// Feeds the preprocessor its characters and cuts them into tokens. Input is a stack of levels
// linked by parent, files and macro texts alike: raw_next takes bytes from the top level, refills
// file lines and drops finished levels, pp_next_char removes splices and comments, and the
// scanners build tokens, handing back the one character they read too far. Expansion pushes a
// level, so its text is read before the rest of the one below. Symbols sit in a map by name, with
// a second index by text that helps stop macros naming each other. pp_init_classes must run before
// any character is classified.
uint8_t pp_class[256];
// Grows with each text level that pp_pop_level ends, never with files. token_next compares it
// before and after a read to learn whether that read left an expansion.
uint64_t pp_levels_ended;
bool pp_boundary_pending;

// The next character of a token. A token read from a macro text goes on in
// the text around it (a raw argument joined by "##" to a macro call builds
// one name that way); the writer keeps apart only what it writes separately.
// When the look-ahead ends an expansion, the boundary it marks lies behind
// the token being read: it is kept pending for the next token (crossed).
static int token_next(bool &crossed)
{
    bool boundary = pp_expansion_boundary;
    uint64_t ended = pp_levels_ended;
    int c = pp_next_char();
    if (pp_levels_ended != ended) {
        // Reading past the end of a named level sets the boundary flag at once, which would place
        // the boundary before the current token. The old value is put back and the news goes into
        // pp_boundary_pending instead.
        pp_expansion_boundary = boundary;
        pp_boundary_pending = true;
        crossed = true;
    }
    return c;
}

// Set when an unterminated comment ended all input.
static bool input_cut = false;

// Fills the table behind pp_is_letter, pp_is_digit, pp_is_ident and pp_is_blank. Bytes from 128 up
// and "$" count as letters. PP_MARK_NOEXPAND does too, so a marked name is still taken up as an
// identifier; the scanners test for the mark themselves where it must end a token.
void pp_init_classes()
{
    for (int c = 0; c < 256; ++c) {
        uint8_t k = PPC_OTHER;
        if (c >= '0' && c <= '9')
            k = PPC_DIGIT;
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' ||
                 c == PP_MARK_NOEXPAND || c >= 128)
            k = PPC_LETTER;
        else if (c == '"' || c == '\'')
            k = PPC_QUOTE;
        else if (c == '.')
            k = PPC_DOT;
        else if (c == '\t' || c == ' ' || c == PP_MARK_BLANK)
            k = PPC_BLANK;
        else if (c == '\\')
            k = PPC_BACKSLASH;
        else if (c == 0)
            k = PPC_END;
        pp_class[c] = k;
    }
    const struct { char c; uint8_t code; } ops[] = {
        {'+', 3}, {'-', 4}, {'*', 5}, {'/', 6}, {'%', 7}, {'&', 10}, {'|', 11}, {'^', 12}, {'=', 13},
        {'<', 15}, {'>', 18}, {'?', 21}, {':', 22}, {'~', 26}, {'!', 27}, {'(', 28}, {')', 29}};
    for (auto &o : ops)
        pp_class[(unsigned char)o.c] = o.code;
    // Without this reset, a run that follows one cut short by an unterminated comment would read
    // no input at all, since raw_next returns 0 while the flag is set.
    input_cut = false;
}

// Returns only when the size is within pp_text_limit; otherwise pp_fatal throws. At most the first
// 60 bytes of the text are shown, so a text of many megabytes does not flood the message.
void pp_check_text_size(size_t size, const char *what, const std::string &detail)
{
    if (size <= pp_text_limit)
        return;
    std::string shown = detail.substr(0, 60);
    if (detail.size() > 60)
        shown += "...";
    pp_fatal(what, shown.c_str());
}

// ---- Levels ------------------------------------------------------------------

PpInputLevel *pp_new_level(const std::string &name)
{
    PpInputLevel *level = new PpInputLevel;
    level->name = name;
    level->parent = pp_input;
    // Each level keeps its own line count. The outer one is parked in saved_line while the new
    // level counts from 1, and is restored when the new level ends; the "from file" lines of
    // pp_report print the parked value.
    if (pp_input)
        pp_input->saved_line = pp_line;
    pp_input = level;
    pp_line = 1;
    return level;
}

// Makes the text the next input, ahead of what is left of the current level. The level has no
// name, so its end does not set pp_expansion_boundary, though it still counts in pp_levels_ended.
void pp_push_text(const std::string &text)
{
    pp_poll_gui_events();
    PpInputLevel *level = pp_new_level("");
    level->text = text;
}

// Standard input is neither closed nor taken off pp_open_files. Clearing the pointer makes a
// second call harmless and lets read_file_line report the end.
static void close_level_stream(PpInputLevel *level)
{
    if (level->stream && level->stream != stdin) {
        std::fclose(level->stream);
        --pp_open_files;
    }
    level->stream = nullptr;
}

// Tears down the stack without the end markers, trace lines and line restoring of pp_pop_level, so
// it also suits a run that stopped in the middle of its input.
void pp_free_levels()
{
    while (pp_input) {
        PpInputLevel *level = pp_input;
        pp_input = level->parent;
        close_level_stream(level);
        delete level;
    }
}

// Reads the next line of a file level into its text; false at the end.
static bool read_file_line(PpInputLevel *level)
{
    std::string &t = level->text;
    t.clear();
    level->pos = 0;
    if (level->at_eof || !level->stream)
        return false;
    FILE *f = level->stream;
    bool got = false, nul = false;
    int ch;
    for (;;) {
        ch = getc_unlocked(f);
        if (ch == EOF) {
            level->at_eof = true;
            break;
        }
        got = true;
        ++level->bytes_read;
        // at_eof is set here because bytes may still follow the Ctrl-Z in the stream; the next
        // call must return false without reading them.
        if (ch == 26) {               // Ctrl-Z ends a text-mode file
            level->at_eof = true;
            break;
        }
        // "\r\n" becomes a plain "\n". A lone "\r" stays in the line, its follower is put back
        // into the stream, and pp_next_char later turns the "\r" into a blank.
        if (ch == '\r') {
            int next = getc_unlocked(f);
            if (next == '\n') {
                ++level->bytes_read;
                t.push_back('\n');
                break;
            }
            if (next != EOF)
                ungetc(next, f);
        } else if (ch == 0) {
            // A zero byte would read as the end of input further up, so it becomes a blank. The
            // warning waits until the line is complete, because pp_report prints the level's text.
            ch = ' ';
            nul = true;
        }
        t.push_back((char)ch);
        if (ch == '\n')
            break;
        if (t.size() > pp_text_limit)
            pp_check_text_size(t.size(), "work buffer overflow: %s", t);
    }
    // The second test covers a Ctrl-Z at the start of a line: a byte was read, but there is no
    // line to deliver.
    if (!got || (t.empty() && level->at_eof))
        return false;
    if (nul)
        pp_warning("unexpected character '0x00' (EOS) found", "");
    if (level->at_eof || (!t.empty() && t.back() != '\n')) {
        // A last line without its newline.
        int peek = level->at_eof ? EOF : getc_unlocked(f);
        if (peek == EOF) {
            level->at_eof = true;
            // Every line handed out ends in a newline, so directives and "//" comments on the last
            // line still find their end. A file ending in "abc" yields "abc\n" and a warning.
            if (!t.empty() && t.back() != '\n') {
                pp_warning("<newline> missing at end of last line", "");
                t.push_back('\n');
            }
        } else {
            ungetc(peek, f);
        }
    }
    pp_replace_trigraphs(t, false);
    if (pp_cplusplus && !opt_Q)
        pp_replace_digraphs(t, false);
    return true;
}

const std::string &pp_level_display_name(const PpInputLevel *level)
{
    return level->has_line_name ? level->line_name : level->name;
}

// The end of a file level: end markers, trace, stream closed.
static void end_file_level(PpInputLevel *level)
{
    level->text.clear();
    level->pos = 0;
    pp_write_line_marker();
    if (pp_include_level <= 0)
        pp_output_format("#pragma fileend %u %u/* VOR-specific! */\n", level->directive_lines,
                         level->conditional_lines);
    else
        pp_output_format("#pragma includefileend %ld %u %u %u/* VOR-specific! */\n", (long)level->comment_bytes,
                         level->code_lines, level->directive_lines, level->conditional_lines);
    if (opt_Z)
        msg_printf("%s%s(%u): [leaving include level %d]\n", "preprocessor: ", pp_level_display_name(level).c_str(),
                   pp_line, pp_include_level);
    close_level_stream(level);
    pp_forget_marker_file();
    --pp_include_level;
    pp_input = level->parent;
    if (pp_input)
        pp_need_marker = true;
    delete level;
}

// Ends the top level whether or not its text is used up; does nothing on an empty stack. Only a
// named level sets the expansion boundary, so texts pushed by pp_push_text pass unmarked.
void pp_pop_level()
{
    PpInputLevel *level = pp_input;
    if (!level)
        return;
    if (level->is_file) {
        end_file_level(level);
    } else {
        pp_input = level->parent;
        if (!level->name.empty())
            pp_expansion_boundary = true;
        ++pp_levels_ended;
        delete level;
    }
    if (pp_input)
        pp_line = pp_input->saved_line;
}

// Steps 1 to 5 of the reader: the next raw byte of the current level,
// ending levels and reading file lines as needed. 0 at the end of input.
static int raw_next(bool stop_at_file_end)
{
    unsigned ended = 0;
    for (;;) {
        PpInputLevel *level = pp_input;
        if (!level || input_cut)
            return 0;
        if (level->pos < level->text.size()) {
            int c = (unsigned char)level->text[level->pos++];
            if (level->parent) {
                // The depth is lowered one character late. If two expansions end and the next byte
                // comes from this level, that byte only notes a credit of 2; the following byte
                // takes 2 off pp_recursion_depth. A macro name that begins right behind an
                // expansion is thus still counted as nested. The min keeps the unsigned depth from
                // wrapping below 0.
                if (ended) {
                    level->recursion_credit += ended;
                } else if (level->recursion_credit) {
                    pp_recursion_depth -= std::min(pp_recursion_depth, level->recursion_credit);
                    level->recursion_credit = 0;
                }
            }
            return c;
        }
        if (!level->is_file) {
            // A credit not yet paid is settled before the level goes, as no later byte of it could
            // do so.
            pp_recursion_depth -= std::min(pp_recursion_depth, level->recursion_credit);
            ++ended;
            pp_pop_level();
            continue;
        }
        if (read_file_line(level))
            continue;
        // Comment readers pass true, so a comment cannot run on from an included file into the one
        // that includes it. The level stays on the stack, and the file level whose comment bytes
        // are being counted is not deleted meanwhile.
        if (stop_at_file_end)
            return 0;
        bool was_file = true;
        end_file_level(level);
        if (!pp_input)
            return 0;
        pp_line = pp_input->saved_line;
        if (pp_input->is_file)
            pp_select_included_file(pp_level_display_name(pp_input));
        if (was_file) {
            pp_write_line_marker();
            pp_need_marker = true;
            GuiProgressFileLine(pp_level_display_name(pp_input).c_str(), pp_line);
        }
    }
}

static void count_newline(PpInputLevel *level)
{
    ++pp_line;
    if (level && level->is_file) {
        // An unknown size of 0 is taken as 1 to avoid a division by zero. With 50 of 200 bytes
        // read the progress is 25.
        unsigned long size = level->file_size ? level->file_size : 1;
        GuiProgressPercent((uint32_t)(level->bytes_read * 100 / size));
    }
    GuiProgressLine(pp_line);
    pp_poll_gui_events();
}

// Looks ahead without ending a level or reading a line; -1 at the end of the text. A "/" that ends
// a macro text therefore does not start a comment with a "*" that follows the call.
static inline int peek_same_level()
{
    PpInputLevel *level = pp_input;
    if (level && level->pos < level->text.size())
        return (unsigned char)level->text[level->pos];
    return -1;
}

// Comment bytes are charged to the file even when the comment is met inside a macro text; the
// current level serves only when there is no file level.
static PpInputLevel *comment_level()
{
    PpInputLevel *f = pp_file_level();
    return f ? f : pp_input;
}

// A kept comment that follows a passed-on #pragma starts a line of its own;
// the next text line then gets a line marker.
static void comment_begins()
{
    if (pp_keep_comments && pp_pragma_line_open) {
        pp_output_char('\n');
        pp_need_marker = true;
    }
}

static void comment_out(int c)
{
    if (pp_keep_comments && c != 0 && c != PP_MARK_STRINGIZE && c != PP_MARK_JOIN)
        pp_output_char(c);
}

int pp_next_char()
{
    for (;;) {
        int c = raw_next(false);
        PpInputLevel *level = pp_input;
        if (c == 0)
            return 0;
        // In a file this byte is plain source data. Dropping it keeps it from being taken for the
        // mark that expansion places in texts.
        if (c == PP_MARK_NOEXPAND && level && level->is_file)
            continue;
        if (c == '\r')
            c = ' ';
        if (c == '\n')
            count_newline(level);
        if (pp_in_string)
            return c;
        if (c == '\\') {
            if (peek_same_level() == '\n') {
                // The newline is stepped over in place but still counted, so pp_line follows the
                // source. The output now has fewer lines than the input, hence the request for a
                // marker.
                ++level->pos;
                count_newline(level);
                pp_need_marker = true;
                continue;
            }
            return c;
        }
        if (c == '\f' || c == '\v')
            return ' ';
        if (c == '/') {
            int n = peek_same_level();
            if (n == '*') {
                ++level->pos;
                PpInputLevel *counted = comment_level();
                uint32_t start = pp_line;
                counted->comment_bytes += 2;
                comment_begins();
                comment_out('/');
                comment_out('*');
                int prev = 0;
                for (;;) {
                    int d = raw_next(true);
                    if (d == 0) {
                        pp_error_num("unexpected EOF - unterminated comment (starting at line %u)", start);
                        // Stops raw_next for good, so the including files are not read on after
                        // the error; each later read gives 0.
                        input_cut = true;
                        return 0;
                    }
                    counted->comment_bytes += 1;
                    if (d == '\n') {
                        count_newline(pp_input);
                        if (!pp_keep_comments)
                            pp_need_marker = true;
                    }
                    comment_out(d);
                    if (prev == '*' && d == '/')
                        break;
                    if (prev == '/' && d == '*') {
                        pp_warning_num("nested comment (starting at line %u)", start);
                        d = 0;
                    }
                    prev = d;
                }
                int after = pp_next_char();
                if (after == 0 || pp_is_blank(after) || after == '\n')
                    return after;
                pp_unget_char(after);
                return ' ';
            }
            if (n == '/' && opt_P) {
                ++level->pos;
                PpInputLevel *counted = comment_level();
                counted->comment_bytes += 2;
                comment_begins();
                comment_out('/');
                comment_out('/');
                if (pp_keep_comments)
                    pp_line_comment_open = true;
                int prev = 0;
                for (;;) {
                    int d = raw_next(true);
                    if (d == 0)
                        return 0;
                    counted->comment_bytes += 1;
                    if (d == '\n') {
                        count_newline(pp_input);
                        // raw_next knows nothing of splices, so a backslash before the newline is
                        // recognised here and carries the comment on to the next line.
                        if (prev == '\\') {
                            comment_out(d);
                            prev = d;
                            continue;
                        }
                        pp_need_marker = true;
                        // The newline is not part of the comment and goes to the caller, which
                        // needs it to end the line or directive.
                        return '\n';
                    }
                    comment_out(d);
                    prev = d;
                }
            }
            return c;
        }
        return c;
    }
}

// Steps back when the byte before the position is the same character, otherwise inserts it. The
// insertion is needed for characters not in the text as such: the blank that stands for a comment,
// or the blank made from "\r". It works on the current top level, so a character read after an
// expansion ended goes back to the outer text. Pushing back 0 does nothing.
void pp_unget_char(int c)
{
    PpInputLevel *level = pp_input;
    if (!level || c == 0)
        return;
    if (level->pos > 0 && (unsigned char)level->text[level->pos - 1] == (unsigned char)c)
        --level->pos;
    else
        level->text.insert(level->pos, 1, (char)c);
    // Undoes count_newline, which will count the same newline again on the next read.
    if (c == '\n' && pp_line > 0)
        --pp_line;
}

int pp_get_char_no_marks()
{
    int c;
    do
        c = pp_next_char();
    while (c == PP_MARK_STRINGIZE || c == PP_MARK_JOIN);
    return c;
}

// Consumes the newline too and returns it, or 0 at the end of input. It reads through
// pp_next_char, so a splice or a block comment carries the skipped line on.
int pp_skip_line()
{
    pp_poll_gui_events();
    int c;
    do
        c = pp_next_char();
    while (c != '\n' && c != 0);
    return c;
}

// Returns the first character that is not a blank, already consumed; a caller that does not use it
// must push it back.
int pp_skip_blanks()
{
    pp_poll_gui_events();
    int c;
    do
        c = pp_next_char();
    while (pp_is_blank(c));
    return c;
}

// ---- Tokens ------------------------------------------------------------------

void pp_scan_identifier(int first)
{
    pp_poll_gui_events();
    pp_token.clear();
    bool crossed = false;
    int c = first;
    // The leading mark is not part of the name, yet the loop stops at a later one, because that
    // belongs to the next name.
    if (c == PP_MARK_NOEXPAND)
        c = pp_next_char();
    while (c > 0 && pp_is_ident(c) && c != PP_MARK_NOEXPAND) {
        pp_token.push_back((char)c);
        c = token_next(crossed);
    }
    pp_unget_char(c);
}

PpSymbol *pp_lookup_identifier(int first)
{
    pp_scan_identifier(first);
    // A marked name counts as no macro, whatever the table holds. pp_token is still filled, so the
    // caller can pass the name on as it stands.
    if (first == PP_MARK_NOEXPAND)
        return nullptr;
    return pp_find_symbol(pp_token);
}

// Pushes the expansion and returns true, or returns false with the plain name left in pp_token for
// the caller to write. A symbol without text is expanded only when params is below -1, the
// computed ones.
bool pp_expand_identifier(int first)
{
    if (pp_input && pp_input->is_file)
        pp_recursion_depth = 0;
    PpSymbol *symbol = pp_lookup_identifier(first);
    if (!symbol || (!symbol->has_text && symbol->params >= -1))
        return false;
    // A name is left alone while a level of the same name flagged self_reference is still being
    // read; otherwise its text would bring it back without end.
    for (PpInputLevel *l = pp_input; l; l = l->parent)
        if (!l->is_file && l->self_reference && l->name == pp_token)
            return false;
    // Catches two macros that name each other. With A defined as B and B as A, the symbol whose
    // text is "A" is B and the one whose text is "B" is A again, so A stays as it is. A macro
    // defined as its own name is caught the same way.
    if (symbol->has_text && pp_find_alias_cycle(pp_token, false) == symbol)
        return false;
    pp_expand_macro(symbol);
    return true;
}

// Expects the left operand in pp_token. Without a join mark next, it returns false and leaves the
// input as it was; otherwise the joined text becomes new input and the caller must read it again.
bool pp_catenate()
{
    int c = pp_next_char();
    if (c != PP_MARK_JOIN) {
        pp_unget_char(c);
        return false;
    }
    // Saved now because pp_expand_identifier overwrites pp_token with the right operand.
    std::string joined = pp_token;
    c = pp_next_char();
    if (pp_is_letter(c)) {
        // When the right operand is a macro, its text is already on the stack and only the left
        // part is pushed above it. With left "x" and a right macro of text "1", the reader sees
        // "x", then "1", and token_next makes them one name, "x1".
        if (!pp_expand_identifier(c))
            joined += pp_token;
    } else if (pp_is_digit(c)) {
        while (c > 0 && (pp_is_ident(c) || c == '.') && c != PP_MARK_NOEXPAND) {
            joined.push_back((char)c);
            c = pp_next_char();
        }
        pp_unget_char(c);
    } else {
        if (c > 32 && c < 127)
            pp_error_num("strange character '%c' after #", c);
        else
            pp_error_num("strange character (%d) after #", c);
        pp_unget_char(c);
    }
    pp_check_text_size(joined.size(), "work buffer overflow doing %s ##", joined);
    pp_push_text(joined);
    return true;
}

// Sends the literal, quotes included, to the sink and expects the opening quote to be consumed.
// Returns 1 when closed. At a line end or the end of input it reports an error, pushes the newline
// back so the line still ends normally, and returns 0.
int pp_scan_string(int quote, PpSink sink)
{
    sink(quote);
    // pp_in_string is put back on both ways out. Left set, it would make pp_next_char hand out
    // comments and splices as plain text.
    bool saved = pp_in_string;
    pp_in_string = true;
    for (;;) {
        int c = pp_next_char();
        if (c == quote) {
            sink(c);
            pp_in_string = saved;
            return 1;
        }
        if (c == '\n' || c == 0) {
            pp_in_string = saved;
            pp_error(quote == '"' ? "unterminated string" : "unterminated character constant", "");
            pp_unget_char(c);
            return 0;
        }
        if (c == PP_MARK_NOEXPAND)
            continue;
        // Takes the backslash and its follower as a pair, so an escaped quote does not close the
        // string. Before a newline both are dropped, which is the splice that pp_next_char skips
        // inside strings.
        if (c == '\\') {
            int d = pp_next_char();
            if (d == '\n') {
                pp_need_marker = true;
                continue;
            }
            if (d == 0) {
                sink(c);
                continue;
            }
            sink(c);
            sink(d);
            continue;
        }
        sink(c);
    }
}

// Sends a number to the sink and pushes back the character after it. It sorts the forms mainly to
// know where a sign belongs to an exponent and when to warn about octal digits; ".5e+3f" passes
// whole.
void pp_scan_number(int first, PpSink sink)
{
    bool crossed = false;
    auto next = [&]() { return token_next(crossed); };
    auto unget = [&](int ch) { pp_unget_char(ch); };
    int c = first;
    if (c == '.') {
        int d = next();
        sink('.');
        // A dot with no digit behind it is sent alone, so "..." comes out as three separate dots.
        if (!(d > 0 && pp_is_digit(d))) {
            unget(d);
            return;
        }
        c = d;
        // A fraction: decimal floating point from here.
        bool exp = false;
        for (;;) {
            if ((c > 0 && pp_is_digit(c))) {
                sink(c);
            } else if ((c == 'e' || c == 'E') && !exp) {
                exp = true;
                sink(c);
                c = next();
                if (c == '+' || c == '-') {
                    sink(c);
                    c = next();
                }
                continue;
            } else {
                break;
            }
            c = next();
        }
        if (c == 'l' || c == 'L' || c == 'f' || c == 'F') {
            sink(c);
            c = next();
        }
        unget(c);
        return;
    }
    bool hex = false, octal = false, bad_octal = false, floating = false, exp = false;
    if (c == '0') {
        sink(c);
        c = next();
        if (c == 'x' || c == 'X') {
            hex = true;
            sink(c);
            c = next();
        } else {
            octal = true;
        }
    }
    for (;;) {
        if ((c > 0 && pp_is_digit(c))) {
            if (octal && c >= '8')
                bad_octal = true;
            sink(c);
        } else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            sink(c);
        } else if (!hex && c == '.' && !floating) {
            floating = true;
            sink(c);
        } else if (!hex && (c == 'e' || c == 'E') && !exp) {
            floating = exp = true;
            sink(c);
            c = next();
            if (c == '+' || c == '-') {
                sink(c);
                c = next();
            }
            continue;
        } else {
            break;
        }
        c = next();
    }
    if (floating) {
        if (c == 'l' || c == 'L' || c == 'f' || c == 'F') {
            sink(c);
            c = next();
        }
    } else {
        // l is 0 before any l, the letter itself after one, and -1 once no more may follow. "ull"
        // and "llu" pass; after "lu" another l is left to the loop below.
        int l = 0;
        bool u = false;
        for (;;) {
            if (l == 0 && (c == 'l' || c == 'L')) {
                l = c;
            } else if (l > 0 && c == l) {
                l = -1;                     // "ll" or "LL"
            } else if (!u && (c == 'u' || c == 'U')) {
                u = true;
                if (l > 0)
                    l = -1;
            } else {
                break;
            }
            sink(c);
            c = next();
        }
    }
    // The rest of a preprocessing number (a suffix of letters, digits and
    // dots) stays with it.
    while (c > 0 && (pp_is_ident(c) || c == '.') && c != PP_MARK_NOEXPAND) {
        sink(c);
        c = next();
    }
    unget(c);
    // Judged only at the end, because "09.5" starts like an octal number and turns out to be
    // decimal floating point.
    if (bad_octal && !floating)
        pp_warning("illegal digit in octal number", "");
}

// Has the PpSink signature, so the string and number scanners can collect into pp_work_buffer
// instead of writing out.
void pp_save_char(int c)
{
    pp_work_buffer.push_back((char)c);
    if (pp_work_buffer.size() > pp_text_limit)
        pp_check_text_size(pp_work_buffer.size(), "work buffer overflow: %s", pp_work_buffer);
}

// ---- Trigraphs and digraphs -----------------------------------------------------

static void print_note(const char *what, const char *seq, size_t len, bool option_text)
{
    if (opt_W || opt_E)
        return;
    std::string s(seq, len);
    // The pointer stays valid after this line because pp_level_display_name returns a reference to
    // a string held in the level, not a copy.
    const char *where = option_text ? "option -D " : (pp_input ? pp_level_display_name(pp_file_level() ? pp_file_level() : pp_input).c_str() : "");
    msg_printf("%s%s(%u): %s sequence '%s' recognized\n", "preprocessor: ", where, pp_line, what, s.c_str());
}

void pp_replace_trigraphs(std::string &line, bool option_text)
{
    if (line.find("??") == std::string::npos)
        return;
    std::string out;
    out.reserve(line.size());
    size_t i = 0, n = line.size();
    while (i < n) {
        if (line[i] == '?' && i + 2 < n && line[i + 1] == '?') {
            char r = 0;
            switch (line[i + 2]) {
            case '=': r = '#'; break;
            case '(': r = '['; break;
            case '/': r = '\\'; break;
            case ')': r = ']'; break;
            case '\'': r = '^'; break;
            case '<': r = '{'; break;
            case '!': r = '|'; break;
            case '>': r = '}'; break;
            case '-': r = '~'; break;
            default: break;
            }
            if (r) {
                print_note("trigraph", line.data() + i, 3, option_text);
                out.push_back(r);
                i += 3;
                continue;
            }
        }
        out.push_back(line[i]);
        ++i;
    }
    line.swap(out);
}

void pp_replace_digraphs(std::string &line, bool option_text)
{
    static const char *const from[5] = {"<%", "%>", "%:", "<:", ":>"};
    static const char to[5] = {'{', '}', '#', '[', ']'};
    // Works through one kind at a time over the whole line, so the table order settles overlaps:
    // in "<%:" the "<%" goes first and leaves "{:". The search resumes behind the character just
    // put in.
    for (int k = 0; k < 5; ++k) {
        size_t p = line.find(from[k]);
        while (p != std::string::npos) {
            print_note("digraph", from[k], 2, option_text);
            line.replace(p, 2, 1, to[k]);
            p = line.find(from[k], p + 1);
        }
    }
}

// ---- Symbols -------------------------------------------------------------------

// The symbols by name; the table grows with its contents.
static std::unordered_map<std::string, PpSymbol *> symbols;
// Replacement texts to the symbols that carry them (the look-up of macros
// that are aliases of a name). The look-up asks only for names, so a text
// that cannot be a name (one holding a blank, a bracket, a sign) stays out:
// most macros of a large header never enter this table.
static std::unordered_map<std::string, std::vector<PpSymbol *>> text_index;

// Decides membership in text_index. An empty text and a plain number also pass. Adding and
// removing use this same test, so the class table must not change while symbols exist.
static bool may_be_name(const PpSymbol *s)
{
    if (!s->has_text)
        return false;
    for (char ch : s->text)
        if (!pp_is_ident(ch) && ch != '$')
            return false;
    return true;
}

// Sums the bytes as signed values and adds the length: "AB" gives 65 + 66 + 2 = 133. The maps do
// not use it; it only orders the candidates in first_with_text.
static int symbol_hash(const std::string &name)
{
    uint32_t h = 0;
    for (char ch : name)
        h += (uint32_t)(int32_t)(signed char)ch;
    return (int)(h + (uint32_t)name.size());
}

PpSymbol *pp_find_symbol(const std::string &name)
{
    auto it = symbols.find(name);
    return it == symbols.end() ? nullptr : it->second;
}

// Finds the entry through the symbol's present text, so it must run while that text is still the
// indexed one and before the symbol is deleted.
static void index_remove(PpSymbol *s)
{
    if (!may_be_name(s))
        return;
    auto it = text_index.find(s->text);
    if (it == text_index.end())
        return;
    auto &v = it->second;
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
    if (v.empty())
        text_index.erase(it);
}

// Call it after the text has been changed, with the previous text in old_text, or null if the
// symbol was not indexed yet. A null for a symbol already indexed would enter it twice.
void pp_symbol_text_changed(PpSymbol *s, const std::string *old_text)
{
    if (old_text) {
        auto it = text_index.find(*old_text);
        if (it != text_index.end()) {
            auto &v = it->second;
            v.erase(std::remove(v.begin(), v.end(), s), v.end());
            if (v.empty())
                text_index.erase(it);
        }
    }
    if (may_be_name(s))
        text_index[s->text].push_back(s);
}

// Replaces any symbol of that name, or just deletes it when remove is set and returns null. The
// new symbol has no text and is not in text_index; whoever gives it a text must report that
// through pp_symbol_text_changed.
PpSymbol *pp_define_symbol(const std::string &name, bool remove, bool protect)
{
    auto it = symbols.find(name);
    if (it != symbols.end()) {
        PpSymbol *s = it->second;
        // A protected predefined name that exists is returned unchanged, with a warning already
        // given.
        if (protect && !pp_check_predefined(name))
            return s;
        symbols.erase(it);
        // The index holds bare pointers, so the entry must go before the delete. name is read
        // again further down and must not refer to the deleted symbol's own string.
        index_remove(s);
        delete s;
    }
    if (remove)
        return nullptr;
    PpSymbol *s = new PpSymbol;
    s->name = name;
    s->hash = symbol_hash(name);
    s->params = 0;
    s->file = pp_defining_file();
    s->line = pp_input ? pp_line : 0;
    symbols.emplace(name, s);
    return s;
}

bool pp_check_predefined(const std::string &name)
{
    if (name == "__LINE__" || name == "__FILE__" || name == "__DATE__" || name == "__TIME__") {
        pp_warning("#define/#undef of predefined macro '%s' not allowed", name.c_str());
        return false;
    }
    return true;
}

// First symbol whose text equals the given one, in the order of the name
// hash (the order of the classic 128 chains), then of the names.
static const PpSymbol *first_with_text(const std::string &text)
{
    auto it = text_index.find(text);
    if (it == text_index.end() || it->second.empty())
        return nullptr;
    const std::vector<PpSymbol *> &v = it->second;
    const PpSymbol *best = v[0];
    // Entries lie in the order they were added, so this key makes the choice independent of
    // definition order. A hash of 133 sorts by 133 & 127 = 5 first, then by the full hash, then by
    // name.
    auto key = [](const PpSymbol *s) { return std::make_tuple((unsigned)s->hash & 127, s->hash, std::cref(s->name)); };
    for (const PpSymbol *s : v)
        if (key(s) < key(best))
            best = s;
    return best;
}

// Looks up the macro whose text is the given name and, unless second is set, goes one step further
// to the macro whose text is that macro's name. Null when a step finds nothing.
const PpSymbol *pp_find_alias_cycle(const std::string &name, bool second)
{
    const PpSymbol *first = first_with_text(name);
    if (!first || second)
        return first;
    return first_with_text(first->name);
}

void pp_clear_symbols()
{
    symbols.clear();
    text_index.clear();
}

// The name map owns the symbols, so pointers to them held elsewhere are dead after this.
void pp_free_symbols()
{
    for (auto &entry : symbols)
        delete entry.second;
    symbols.clear();
    text_index.clear();
}

// ---- Diagnostics ----------------------------------------------------------------

static std::string line_of(const PpInputLevel *level)
{
    return level->text;
}

// Prints the place, the message, the source line, and then the chain of levels outwards. The
// format takes one argument: a string when has_text is set, otherwise the number passed as an int.
static void pp_report(const char *kind, const char *format, const char *text, long number, bool has_text)
{
    std::string middle, name;
    PpInputLevel *level = pp_input;
    if (level) {
        if (level->is_file) {
            name = pp_level_display_name(level);
        } else {
            middle = "expanding macro ";
            name = level->name;
        }
    } else if (!pp_included_files.empty()) {
        name = pp_included_files[0].path;
    }
    msg_printf("%s%s%s", "preprocessor: ", middle.c_str(), name.c_str());
    if (middle.empty() && !name.empty())
        msg_printf("(%u)", pp_line);
    msg_printf(": %s: ", kind);
    if (has_text)
        msg_printf(format, text);
    else
        msg_printf(format, (int)number);
    // Tests for an empty text first, since the index of its last character would wrap below 0.
    if (!(has_text && text[0] != 0 && text[std::strlen(text) - 1] == '\n'))
        msg_printf("\n");
    if (level && level->is_file) {
        std::string l = line_of(level);
        msg_printf("  %s", l.c_str());
        if (l.empty() || l.back() != '\n')
            msg_printf("\n");
    }
    int count = pp_include_level;
    const PpInputLevel *inner = level;
    // Goes from the current level to the outermost. Unnamed levels and a macro with the same name
    // as the level inside it are left out, so nested levels of one macro give one line. The
    // include depth goes down by one with each file shown.
    for (const PpInputLevel *p = level ? level->parent : nullptr; p; inner = p, p = p->parent) {
        if (!p->is_file) {
            if (p->name != inner->name && !p->name.empty())
                msg_printf("  from macro %s\n", p->name.c_str());
        } else {
            msg_printf("  from file %s(%u)", pp_level_display_name(p).c_str(), p->saved_line);
            if (count > 0)
                msg_printf(" [include level %d]", count);
            --count;
            std::string l = line_of(p);
            msg_printf(":\n  %s", l.c_str());
            if (l.empty() || l.back() != '\n')
                msg_printf("\n");
        }
    }
}

void pp_fatal(const char *format, const char *text)
{
    pp_report("fatal error", format, text, 0, true);
    // A flag of -1 is the stronger result and is kept; anything else becomes 1.
    if (pp_error_flag != -1)
        pp_error_flag = 1;
    // Unwinds to the abort point, so callers need no path for a return. The levels stay on the
    // stack until they are freed.
    throw PpAbort{};
}

// Errors are shown also under "-E": a file that fails must say why.
void pp_error(const char *format, const char *text)
{
    pp_report("error", format, text, 0, true);
    ++pp_error_count;
}

// The number reaches the format as an int, so the format must hold exactly one conversion of that
// width, such as %u, %d or %c.
void pp_error_num(const char *format, long number)
{
    pp_report("error", format, nullptr, number, false);
    ++pp_error_count;
}

// Silent under opt_E and not added to pp_error_count, so a warning does not count as an error of
// the run.
void pp_warning(const char *format, const char *text)
{
    if (!opt_E)
        pp_report("warning", format, text, 0, true);
}

void pp_warning_num(const char *format, long number)
{
    if (!opt_E)
        pp_report("warning", format, nullptr, number, false);
}
