// Built-in preprocessor: #define, #undef, macro expansion and #if
// expressions.
#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

#include "core/messages.h"
#include "core/pp/pp_internal.h"

// Turns directive text into macro definitions, replaces macro calls by their text and works out
// #if conditions. pp_do_define encodes a macro body with mark bytes and parameter numbers;
// pp_expand_macro later decodes that form, puts in the arguments collect_arguments left in
// pp_macro_args, and hands the result back as a new input level. pp_eval_if runs a recursive
// descent parser over the same character stream, with its state in ev, so macros in a condition
// expand while its tokens are read. param_names and body are work buffers of one #define; the
// symbol gets its own copy of the text.
static std::vector<std::string> param_names;
// The encoded body under construction. A byte from PP_PARAM_BASE up stands for a parameter,
// PP_MARK_JOIN for ##, PP_MARK_STRINGIZE for # in front of a parameter byte, and PP_MARK_NOEXPAND
// goes before a name that must stay as it is. A new kind of mark also needs a branch in the
// substitution loop of pp_expand_macro.
static std::string body;

// Source characters with values from PP_PARAM_BASE up would read as parameter numbers at
// expansion, so they get PP_MARK_LITERAL in front. The mask makes the test work for an int that
// was widened from a negative char as well.
static inline void body_put(int c)
{
    if ((c & 255) >= PP_PARAM_BASE)
        body.push_back((char)PP_MARK_LITERAL);
    body.push_back((char)c);
}

static void body_sink(int c)
{
    body_put(c);
}

// The rest of a directive line is skipped; its newline stays unread.
static void skip_to_line_end()
{
    int c;
    do
        c = pp_next_char();
    while (c != '\n' && c != 0);
    pp_unget_char(c);
}

// Leaves the input at the newline in both cases: c is put back if it already is the line end,
// otherwise the rest of the line is skipped. The caller must return at once and must not put c
// back itself.
static void define_syntax_error(int c, uint32_t line)
{
    if (c == '\n' || c == 0) {
        pp_unget_char(c);
        pp_error_num("#define syntax error at or near line %d", line > 0 ? (long)line : 0);
    } else {
        pp_error("#define syntax error", "");
        skip_to_line_end();
    }
}

// Wrong use of # or ## is fatal unless opt_Y is set. With opt_Y the caller goes on after the
// warning, so each call site has to leave the body or the output in a usable state by itself.
static void misuse(const char *format, const char *name)
{
    if (opt_Y)
        pp_warning(format, name);
    else
        pp_fatal(format, name);
}

void pp_reset_macros()
{
    param_names.clear();
    body.clear();
}

// Reads name, parameter list and body, and touches the symbol table only after the whole line has
// been read, so a syntax error leaves an earlier definition as it was. The line end stays unread
// for the caller.
void pp_do_define()
{
    uint32_t line = pp_file_line();
    int c = pp_skip_blanks();
    if (!pp_is_letter(c) || c == PP_MARK_NOEXPAND) {
        define_syntax_error(c, line);
        return;
    }
    pp_scan_identifier(c);
    std::string name = pp_token;
    param_names.clear();
    // The value -1 means a macro without a parameter list, 0 an empty list "()", and a positive
    // value the number of parameters. Values below -1 belong to the computed macros of
    // expand_computed.
    int params = -1;
    bool varargs = false;
    // No blanks are skipped here: a '(' opens a parameter list only directly behind the name.
    // "F(x) x" takes one parameter, while "F (x) x" has no list and the body "(x) x".
    c = pp_next_char();
    if (c == '(') {
        params = 0;
        c = pp_skip_blanks();
        if (c != ')') {
            for (;;) {
                if (!pp_is_letter(c) || c == PP_MARK_NOEXPAND) {
                    define_syntax_error(c, line);
                    return;
                }
                pp_scan_identifier(c);
                // A parameter is stored as one byte, PP_PARAM_BASE plus its index, so the count
                // has to stay within PP_MAX_PARAMS.
                if (param_names.size() >= (size_t)PP_MAX_PARAMS)
                    pp_fatal("too many arguments for macro", "");
                param_names.push_back(pp_token);
                c = pp_skip_blanks();
                if (c == '.' && pp_gnuc) {
                    // The GNU form "args..." names the parameter that takes the rest of the
                    // arguments. The first dot is already in c, two more must follow, and then ')'
                    // because such a parameter has to be the last.
                    int d = pp_next_char(), e = pp_next_char();
                    if (d != '.' || e != '.') {
                        define_syntax_error(e, line);
                        return;
                    }
                    varargs = true;
                    c = pp_skip_blanks();
                    if (c != ')') {
                        define_syntax_error(c, line);
                        return;
                    }
                }
                if (c == ')')
                    break;
                if (c != ',') {
                    define_syntax_error(c, line);
                    return;
                }
                c = pp_skip_blanks();
            }
        }
        params = (int)param_names.size();
        c = pp_next_char();
    }
    // The body, encoded.
    body.clear();
    while (pp_is_blank(c))
        c = pp_next_char();
    // In this loop c is the next character still to be handled. A branch that has already read
    // past its token uses continue; one that ends on the last character of its token falls through
    // to the read at the bottom.
    for (;;) {
        if (c == '\n' || c == 0)
            break;
        if (c == '#') {
            int d = pp_next_char();
            if (d == '#') {
                // Blanks in front of ## are removed here and those behind it are skipped below, so
                // both operands lie next to each other in the body and expansion merely has to
                // drop the mark.
                while (!body.empty() && body.back() == ' ')
                    body.pop_back();
                if (body.empty())
                    misuse("## operator at start of macro definition '%s'", name.c_str());
                else
                    body.push_back((char)PP_MARK_JOIN);
                c = pp_next_char();
                while (pp_is_blank(c))
                    c = pp_next_char();
                // Digits behind ## are copied here one by one instead of through pp_scan_number,
                // and are closed with a second mark. With a parameter x, "x ## 1 y" is stored as
                // x, join, 1, join, blank, y.
                if (pp_is_digit(c)) {
                    while (pp_is_digit(c)) {
                        body.push_back((char)c);
                        c = pp_next_char();
                    }
                    // Joined digits get an end mark, unless the text ends
                    // there or the next "##" follows (that one marks it).
                    bool blank = false;
                    while (pp_is_blank(c)) {
                        blank = true;
                        c = pp_next_char();
                    }
                    if (c == '\n' || c == 0)
                        continue;
                    if (c == '#') {
                        // Looks one character ahead: if another ## follows, c stays on the first
                        // '#' and the next round handles it. The blanks already skipped need no
                        // replacement, since ## would remove them anyway.
                        int e = pp_next_char();
                        pp_unget_char(e);
                        if (e == '#')
                            continue;
                    }
                    body.push_back((char)PP_MARK_JOIN);
                    if (blank)
                        body.push_back(' ');
                    continue;
                }
                if (c <= ' ' || c == 127) {
                    // A ## with nothing behind it has no right operand. After a tolerated misuse
                    // the trailing join marks are taken off, so the stored body ends with its last
                    // real text.
                    if ((c == '\n' || c == 0) && !body.empty() && body.back() == PP_MARK_JOIN) {
                        pp_unget_char(c);
                        misuse("## operator at end of macro definition '%s'", name.c_str());
                        c = pp_next_char();
                        while (!body.empty() && body.back() == PP_MARK_JOIN)
                            body.pop_back();
                    } else if (c != '\n' && c != 0 && !pp_is_blank(c)) {
                        pp_warning_num("strange character after # (%d)", c);
                    }
                }
                continue;
            }
            // Stringizing exists just for macros with a parameter list, even an empty one. In
            // other macros '#' is an ordinary character and is stored as such further down.
            if (params >= 0) {
                while (!body.empty() && body.back() == ' ')
                    body.pop_back();
                body.push_back((char)PP_MARK_STRINGIZE);
                while (pp_is_blank(d))
                    d = pp_next_char();
                if (pp_is_letter(d) && d != PP_MARK_NOEXPAND) {
                    pp_scan_identifier(d);
                    auto it = std::find(param_names.begin(), param_names.end(), pp_token);
                    if (it == param_names.end()) {
                        misuse("error in macro '%s', stringizing # on nonformal argument", name.c_str());
                        // The name is no parameter, so the stringize mark pushed above is taken
                        // back and the name is stored as plain text without the '#'.
                        body.pop_back();
                        for (char ch : pp_token)
                            body_put((unsigned char)ch);
                    } else {
                        body.push_back((char)(PP_PARAM_BASE + (it - param_names.begin())));
                    }
                    c = pp_next_char();
                } else {
                    // No name follows, so the stringize mark stays in the body without a parameter
                    // byte behind it. pp_expand_macro reports that when the macro is used.
                    c = d;
                }
                continue;
            }
            body.push_back('#');
            c = d;
            continue;
        }
        // PP_MARK_NOEXPAND passes pp_is_letter, so a name that was already marked arrives here
        // too. It is not matched against the parameters and keeps its mark.
        if (pp_is_letter(c)) {
            bool mark = c == PP_MARK_NOEXPAND;
            pp_scan_identifier(c);
            auto it = std::find(param_names.begin(), param_names.end(), pp_token);
            if (!mark && it != param_names.end()) {
                body.push_back((char)(PP_PARAM_BASE + (it - param_names.begin())));
            } else {
                // The macro's own name inside its body is marked, so that reading the expansion
                // does not expand it again. For "#define foo foo+1" the stored body is the mark
                // followed by foo+1.
                if (mark || pp_token == name)
                    body.push_back((char)PP_MARK_NOEXPAND);
                for (char ch : pp_token)
                    body_put((unsigned char)ch);
            }
        } else if (pp_is_digit(c) || c == '.') {
            pp_scan_number(c, body_sink);
        } else if (c == '"' || c == '\'') {
            int quote = c;
            body.push_back((char)c);
            bool saved = pp_in_string;
            // The flag tells the character reader that it is inside a literal. The old value has
            // to be restored on both ways out of the loop, at the closing quote and at an
            // unterminated end. Parameter names inside the quotes are copied as text and not
            // replaced.
            pp_in_string = true;
            for (;;) {
                c = pp_next_char();
                if (c == '\n' || c == 0) {
                    pp_in_string = saved;
                    pp_error("unterminated %s constant in macro body", quote == '"' ? "string" : "character");
                    pp_unget_char(c);
                    break;
                }
                if (c == '\\') {
                    int d = pp_next_char();
                    // A backslash before a newline joins two source lines: neither character is
                    // stored, and pp_need_marker records that a newline was swallowed.
                    if (d == '\n') {
                        pp_need_marker = true;
                        continue;
                    }
                    body_put(c);
                    if (d == 0 || d == '\n') {
                        c = d;
                        pp_unget_char(d);
                        continue;
                    }
                    body_put(d);
                    continue;
                }
                body_put(c);
                if (c == quote)
                    break;
            }
            pp_in_string = saved;
        } else if (pp_is_blank(c)) {
            // A run of blanks becomes one space. This also lets two definitions that differ just
            // in the amount of blank space between tokens compare equal below.
            if (body.empty() || body.back() != ' ')
                body.push_back(' ');
        } else if (c == '\\') {
            body.push_back('\\');
            c = pp_next_char();
            if (c == '\n' || c == 0)
                break;
            body_put(c);
        } else {
            body_put(c);
        }
        if (body.size() > pp_text_limit)
            pp_check_text_size(body.size(), "macro work area overflow", body);
        c = pp_next_char();
    }
    // The directive's newline, or the end of input, goes back for the caller. At most one blank
    // can be left at the end of the body, as runs were reduced above.
    pp_unget_char(c);
    if (!body.empty() && body.back() == ' ')
        body.pop_back();

    PpSymbol *symbol = pp_find_symbol(name);
    if (symbol && !pp_check_predefined(name))
        return;
    // These four names are refused even when the symbol table has no entry for them. The check is
    // called for its message, and its result does not matter here.
    if (!symbol && (name == "__LINE__" || name == "__FILE__" || name == "__DATE__" || name == "__TIME__")) {
        pp_check_predefined(name);
        return;
    }
    if (!symbol) {
        symbol = pp_define_symbol(name, false, false);
        symbol->has_text = true;
        symbol->text = body;
        symbol->params = params;
        symbol->varargs = varargs;
        pp_symbol_text_changed(symbol, nullptr);
        return;
    }
    // The comparison and the copies of the old state must come before the assignments below.
    // Parameters are stored as numbers, so "F(a) a+1" and "F(b) b+1" have the same text and give
    // no warning.
    bool differs = !symbol->has_text || symbol->text != body;
    std::string old_text = symbol->text;
    bool had_text = symbol->has_text;
    std::string old_file = symbol->file;
    uint32_t old_line = symbol->line;
    symbol->has_text = true;
    symbol->text = body;
    symbol->params = params;
    symbol->varargs = varargs;
    // The old text is passed on if there was one; a null pointer says that the symbol had no text
    // before.
    pp_symbol_text_changed(symbol, had_text ? &old_text : nullptr);
    if (differs) {
        pp_warning("redefining defined macro '%s'", name.c_str());
        if (!opt_E)
            msg_printf("previously defined in '%s' (%d)\n", old_file.c_str(), (int)old_line);
        // The recorded place of definition moves only when the text differs. Repeating an equal
        // #define keeps the first place, which a later "previously defined" message then names.
        symbol->file = pp_defining_file();
        symbol->line = pp_line;
    }
}

// Removes a macro through pp_define_symbol, provided pp_check_predefined allows it. A name that is
// not defined is passed over without a message. Text behind a valid name is not read here.
void pp_do_undef()
{
    uint32_t line = pp_file_line();
    int c = pp_skip_blanks();
    if (!pp_is_letter(c) || c == PP_MARK_NOEXPAND) {
        if (c == '\n' || c == 0) {
            pp_unget_char(c);
            pp_error_num("illegal/missing #undef argument at or near line %d", (long)line);
        } else {
            pp_error("illegal/missing #undef argument", "");
            skip_to_line_end();
        }
        return;
    }
    pp_scan_identifier(c);
    if (!pp_check_predefined(pp_token))
        return;
    if (pp_find_symbol(pp_token))
        pp_define_symbol(pp_token, true, false);
}

// ---- Expansion -------------------------------------------------------------------

static std::string stringize(const std::string &arg)
{
    std::string out;
    int quote = 0;
    bool space = false;
    for (size_t i = 0; i < arg.size(); ++i) {
        char ch = arg[i];
        if (!quote && (ch == ' ' || ch == '\t' || ch == '\n' || ch == (char)PP_MARK_BLANK)) {
            space = true;
            continue;
        }
        if (space && !out.empty())
            out.push_back(' ');
        space = false;
        if (ch == (char)PP_MARK_NOEXPAND)
            continue;
        // Each double quote gets a backslash, also one inside a character constant. The argument
        // "a" with its quotes therefore becomes "\"a\"".
        if (ch == '"')
            out.push_back('\\');
        // Inside a literal a backslash is doubled, and the character behind it is taken in the
        // same step, so an escaped quote does not end the literal. The two characters \n become
        // \\n, and \" becomes \\\". Outside quotes a backslash is copied once.
        if (ch == '\\' && quote) {
            out.push_back('\\');
            out.push_back('\\');
            if (i + 1 < arg.size()) {
                ++i;
                if (arg[i] == '"' || arg[i] == '\\')
                    out.push_back('\\');
                out.push_back(arg[i]);
            }
            continue;
        }
        if (ch == '"' || ch == '\'') {
            if (!quote)
                quote = ch;
            else if (quote == ch)
                quote = 0;
        }
        out.push_back(ch);
    }
    return "\"" + out + "\"";
}

// Collects the arguments of a call; false when the input ended inside them
// (the call is then dropped, as a compiler does).
static bool collect_arguments(PpSymbol *symbol)
{
    // Expects the opening parenthesis to be read already. The count is not compared with the
    // macro's parameters here: "()" gives no argument, "(a,)" gives two with the second empty, and
    // "(,b)" gives two with the first empty.
    pp_macro_args.clear();
    bool first = true;
    size_t total = 0;
    for (;;) {
        pp_poll_gui_events();
        int c = pp_get_char_no_marks();
        while (pp_is_blank(c) || c == '\n') {
            if (c == '\n')
                pp_need_marker = true;
            c = pp_get_char_no_marks();
        }
        if (c == ')') {
            // A ')' at this point follows either the opening parenthesis or a comma. After a comma
            // it closes one more argument, which is empty.
            if (!first)
                pp_macro_args.push_back(std::string());
            return true;
        }
        first = false;
        if (pp_macro_args.size() >= (size_t)PP_MAX_PARAMS)
            pp_fatal("too many arguments in macro '%s' expansion", symbol->name.c_str());
        // The last parameter of a varargs macro takes the remaining text with its commas. With two
        // parameters, the call (1, 2, 3) gives the arguments "1" and "2, 3".
        bool rest = symbol->varargs && (int)pp_macro_args.size() == symbol->params - 1;
        std::string arg;
        int depth = 0;
        bool end_of_list = false;
        for (;;) {
            if (c == 0) {
                pp_error("end of file within argument of macro '%s'", symbol->name.c_str());
                pp_macro_args.clear();
                return false;
            }
            if (c == '"' || c == '\'') {
                // Literals are copied whole, so commas and parentheses in them neither split nor
                // end the argument. At a line end or end of input the literal is simply left, and
                // the outer loop meets that character next.
                int quote = c;
                arg.push_back((char)c);
                bool saved = pp_in_string;
                pp_in_string = true;
                for (;;) {
                    int d = pp_next_char();
                    if (d == 0 || d == '\n') {
                        pp_unget_char(d);
                        break;
                    }
                    arg.push_back((char)d);
                    if (d == '\\') {
                        int e = pp_next_char();
                        if (e == '\n') {
                            // A line splice inside the string.
                            arg.pop_back();
                            pp_need_marker = true;
                            continue;
                        }
                        if (e == 0) {
                            pp_unget_char(e);
                            break;
                        }
                        arg.push_back((char)e);
                        continue;
                    }
                    if (d == quote)
                        break;
                }
                pp_in_string = saved;
            } else if (c == '(') {
                ++depth;
                arg.push_back('(');
            } else if (c == ')') {
                // Parentheses inside an argument are counted, so ')' ends the list and ',' ends an
                // argument only at depth 0. The call ((1,2),3) has the arguments "(1,2)" and "3".
                if (depth == 0) {
                    end_of_list = true;
                    break;
                }
                --depth;
                arg.push_back(')');
            } else if (c == ',' && depth == 0 && !rest) {
                break;
            } else if (c == '\n') {
                // A call may run over several lines. The newline becomes a blank, which still
                // separates the tokens, and the marker flag notes the swallowed line.
                arg.push_back(' ');
                pp_need_marker = true;
            } else if (c == '\\') {
                int d = pp_get_char_no_marks();
                // A backslash directly before the closing parenthesis does not protect it: the
                // backslash joins the argument and the list ends.
                if (d == ')' && depth == 0) {
                    arg.push_back('\\');
                    end_of_list = true;
                    break;
                }
                arg.push_back('\\');
                if (d == 0) {
                    // The input ends behind the backslash: the list is unterminated.
                    c = 0;
                    continue;
                }
                arg.push_back((char)d);
            } else {
                arg.push_back((char)c);
            }
            total += 1;
            if (arg.size() > pp_text_limit)
                pp_check_text_size(arg.size(), "macro work area overflow", arg);
            c = pp_get_char_no_marks();
        }
        while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t'))
            arg.pop_back();
        pp_macro_args.push_back(arg);
        if (end_of_list)
            return true;
    }
}

// Handles symbols without text, whose params value says what to compute: -5 the quoted name of the
// current file, -4 the line number, -2 the include level, -3 the quoted modification time of the
// file. The result is pushed as input like other replacement text.
static void expand_computed(PpSymbol *symbol)
{
    std::string text;
    PpInputLevel *file = pp_file_level();
    switch (symbol->params) {
    case -5:
        text = "\"" + (file ? pp_level_display_name(file) : std::string()) + "\"";
        break;
    case -4:
        text = std::to_string(pp_file_line());
        break;
    case -2:
        text = std::to_string(pp_include_level);
        break;
    case -3: {
        if (!file)
            break;
        struct stat st;
        // The display name is tried first and the level's own name second. If there is no file
        // level or both calls fail, the macro expands to empty text.
        if (stat(pp_level_display_name(file).c_str(), &st) == 0 || stat(file->name.c_str(), &st) == 0) {
            time_t t = st.st_mtime;
            struct tm tmv;
            localtime_r(&t, &tmv);
            char buf[64];
            strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tmv);
            text = std::string("\"") + buf + "\"";
        }
        break;
    }
    default:
        pp_fatal("bug: illegal __... macro '%s'", symbol->name.c_str());
    }
    pp_push_text(text);
}

// The cut of an expansion nested too deeply: everything up to the next file
// level is dropped and the outer macro's call is written as it was.
static void cut_deep_expansion()
{
    const PpSymbol *outer = pp_outer_macro;
    // The name is copied before the levels go, because pp_token is the fallback when no outer
    // macro is recorded.
    std::string name = outer ? outer->name : pp_token;
    pp_error("expansion of macro '%s' nested too deeply, text dropped", name.c_str());
    while (pp_input && !pp_input->is_file) {
        PpInputLevel *level = pp_input;
        // The level is unlinked from pp_input before it is deleted, so pp_input does not point to
        // freed memory.
        pp_input = level->parent;
        delete level;
    }
    // Back at the file level the line count is the one saved there, and the depth starts again at
    // 0, as no expansion is open any more.
    if (pp_input)
        pp_line = pp_input->saved_line;
    pp_recursion_depth = 0;
    if (pp_in_if) {
        // The #if evaluator must still get an operand, so the name goes back as input, marked
        // against another expansion. Outside #if the text goes straight to the output and is not
        // read again.
        pp_push_text(std::string(1, (char)PP_MARK_NOEXPAND) + name);
        return;
    }
    std::string text = name;
    if (outer && outer->params >= 0) {
        text += "(";
        for (size_t i = 0; i < pp_macro_args.size(); ++i) {
            if (i)
                text += ",";
            text += pp_macro_args[i];
        }
        text += ")";
    }
    pp_expansion_boundary = true;
    for (char ch : text)
        pp_output_char((unsigned char)ch);
}

// Called with the macro's name already read. Unless nesting is cut short, the outcome is one new
// input level holding the replacement text, or the marked name when there is no usable call.
// Nothing is written to the output here, so macros in the replacement are found when that level is
// read.
void pp_expand_macro(PpSymbol *symbol)
{
    pp_poll_gui_events();
    // Remembers the macro that began the nesting, as cut_deep_expansion names this one and not the
    // innermost.
    if (pp_recursion_depth == 0)
        pp_outer_macro = symbol;
    // The test is made before counting up: at depth 29 the expansion still runs and raises the
    // depth to 30, and the next one nested in it is cut. Apart from the cut, this function does
    // not lower the depth.
    if (pp_recursion_depth + 1 >= 31) {
        cut_deep_expansion();
        return;
    }
    ++pp_recursion_depth;
    if (!symbol->has_text) {
        expand_computed(symbol);
        return;
    }
    // Must be taken before the search for '(' and the arguments, since reading can leave the
    // current input level.
    bool from_file = pp_input && pp_input->is_file;
    if (symbol->params >= 0) {
        int c = pp_next_char();
        bool newline = false, blank = false;
        // The '(' may stand on a later line, except in an #if, where the newline ends the
        // directive and has to stay unread.
        while (pp_is_blank(c) || (c == '\n' && !pp_in_if)) {
            if (c == '\n') {
                newline = true;
                pp_need_marker = true;
            } else {
                blank = true;
            }
            c = pp_next_char();
        }
        if (c != '(') {
            // Without '(' the name is ordinary text. The character goes back first and the name is
            // pushed after it, so the name is read first. The skipped white space is reduced to
            // one newline or one blank, and the newline wins.
            pp_unget_char(c);
            std::string text(1, (char)PP_MARK_NOEXPAND);
            text += symbol->name;
            if (newline)
                text += "\n";
            else if (blank)
                text += " ";
            pp_push_text(text);
            return;
        }
        if (!collect_arguments(symbol)) {
            pp_push_text(std::string(1, (char)PP_MARK_NOEXPAND) + symbol->name);
            return;
        }
        // Empty arguments are reported when the count fits. A macro with one parameter called as
        // "F()" has no arguments at all, so it gets no such warning.
        if ((int)pp_macro_args.size() == symbol->params)
            for (size_t i = 0; i < pp_macro_args.size(); ++i)
                if (pp_macro_args[i].empty()) {
                    // The %s stays in the built text, because msg is itself the format for
                    // pp_warning. An empty second argument gives "2. argument for macro '%s'
                    // missing".
                    std::string msg = std::to_string(i + 1) + ". argument for macro '%s' missing";
                    pp_warning(msg.c_str(), symbol->name.c_str());
                }
    } else {
        pp_macro_args.clear();
    }
    // Substitution.
    std::string out;
    // Notes a call such as F(F), where a whole argument is exactly the macro's own name. The flag
    // is handed to the new level below.
    bool self = false;
    for (const std::string &a : pp_macro_args)
        if (a == symbol->name)
            self = true;
    const std::string &text = symbol->text;
    size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char b = (unsigned char)text[i];
        // The byte behind the mark is copied without looking at its value, which undoes what
        // body_put did.
        if (b == PP_MARK_LITERAL && i + 1 < n) {
            out.push_back(text[++i]);
        } else if (b == PP_MARK_JOIN) {
            continue;
        } else if (b >= PP_PARAM_BASE && b < PP_PARAM_BASE + PP_MAX_PARAMS) {
            // Arguments go in as collected, with no expansion of their own first. A parameter
            // without an argument gives nothing, and surplus arguments are not used. With x and 1
            // for the parameters, "a ## b" gives x1.
            size_t k = b - PP_PARAM_BASE;
            if (k < pp_macro_args.size())
                out += pp_macro_args[k];
        } else if (b == PP_MARK_STRINGIZE) {
            unsigned char p = i + 1 < n ? (unsigned char)text[i + 1] : 0;
            if (p >= PP_PARAM_BASE && p < PP_PARAM_BASE + PP_MAX_PARAMS) {
                // Steps over the parameter byte as well, or the argument would appear a second
                // time without quotes.
                ++i;
                size_t k = p - PP_PARAM_BASE;
                out += stringize(k < pp_macro_args.size() ? pp_macro_args[k] : std::string());
            } else {
                misuse("error in macro '%s' argument expansion, stringizing # on nonformal argument",
                       symbol->name.c_str());
            }
        } else {
            out.push_back((char)b);
        }
        if (out.size() > pp_text_limit)
            pp_check_text_size(out.size(), "out of space in macro '%s' argument expansion", symbol->name);
    }
    // The blank keeps the last token of the expansion from running into the text that follows in
    // the file. Expansions inside other expansions get none, so the text there can still join.
    if (from_file)
        out.push_back(' ');
    PpInputLevel *level = pp_new_level(symbol->name);
    level->text.swap(out);
    level->self_reference = self;
    level->macro = symbol;
    pp_expansion_boundary = true;
}

// ---- #if -------------------------------------------------------------------------

namespace {

enum TokKind { T_END, T_VAL, T_OP, T_ERR };
enum Op {
    OP_NONE, OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD, OP_SHL, OP_SHR, OP_AND, OP_OR, OP_XOR, OP_EQ, OP_NE,
    OP_LT, OP_LE, OP_GE, OP_GT, OP_LAND, OP_LOR, OP_QUEST, OP_COLON, OP_NOT, OP_COMPL, OP_LPAREN, OP_RPAREN
};
// Indexed by Op for messages, so the order here and in the enum must match.
const char *const op_names[] = {"(none)", "+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^", "==", "!=", "<",
                                "<=", ">=", ">", "&&", "||", "?", ":", "!", "~", "(", ")"};

// A value of #if arithmetic: intmax_t or uintmax_t.
struct Val {
    // The bits of the value. Signed numbers are held in two's complement, so -1 is stored as
    // UINT64_MAX with uns false, and arithmetic on v wraps without signed overflow.
    uint64_t v = 0;
    bool uns = false;
};
Val sval(uint64_t v) { return Val{v, false}; }

// The field op counts for T_OP and value for T_VAL. T_ERR means that the error has already been
// reported and ev.failed is set.
struct Tok {
    TokKind kind = T_END;
    Op op = OP_NONE;
    Val value;
};

// State of one #if evaluation, set afresh by pp_eval_if. Once failed is set it stays set, and the
// parse functions return dummy values until the top is reached. There is room for one token of
// lookahead, and depth counts open parentheses.
struct Eval {
    bool failed = false;
    bool has_peek = false;
    Tok peek;
    int depth = 0;
};
Eval ev;

// Reports the first error of a condition and keeps quiet about those that follow from it.
void fail(const char *format, const char *text)
{
    if (!ev.failed)
        pp_error(format, text);
    ev.failed = true;
}

void fail_num(const char *format, long n)
{
    if (!ev.failed)
        pp_error_num(format, n);
    ev.failed = true;
}

// Takes the first digit in c and reads the rest, leaving the first character that does not belong
// to the number unread. A leading 0 selects base 8, and 0x base 16.
Val eval_number(int c)
{
    uint64_t v = 0;
    unsigned base = 10;
    bool too_large = false;
    if (c == '0') {
        c = pp_next_char();
        if (c == 'x' || c == 'X') {
            base = 16;
            c = pp_next_char();
        } else {
            base = 8;
        }
    }
    for (;;) {
        unsigned d;
        if (c >= '0' && c <= '9')
            d = (unsigned)(c - '0');
        else if (c >= 'a' && c <= 'z')
            d = (unsigned)(c - 'a' + 10);
        else if (c >= 'A' && c <= 'Z')
            d = (unsigned)(c - 'A' + 10);
        else
            break;
        // Letters count as digits from 10 to 35, so a suffix such as u (30) or l (21) ends the
        // number in each base. In "08" the 8 is no octal digit: the value is 0, and the 8 is met
        // as the next token.
        if (d >= base)
            break;
        // Tests for overflow before it happens: v * base + d exceeds UINT64_MAX exactly when v is
        // greater than (UINT64_MAX - d) / base. The value wraps, and the warning follows once the
        // number is read.
        if (v > (UINT64_MAX - d) / base)
            too_large = true;
        v = v * base + d;
        c = pp_next_char();
    }
    bool uns = false;
    // Up to three suffix letters in any order, for example ull or LLU. The l letters have no
    // effect, as all values have 64 bits.
    for (int i = 0; i < 3; ++i) {
        if (c == 'u' || c == 'U') {
            uns = true;
            c = pp_next_char();
        } else if (c == 'l' || c == 'L') {
            c = pp_next_char();
        } else {
            break;
        }
    }
    pp_unget_char(c);
    if (too_large)
        pp_warning("integer constant is too large for its type", "");
    else if (!uns && v > (uint64_t)INT64_MAX && base == 10)
        pp_warning("integer constant is so large that it is unsigned", "");
    // A constant that does not fit int64_t is unsigned even without a u suffix. The warning above
    // is given for decimal ones, since in octal and hex this is the normal rule.
    if (v > (uint64_t)INT64_MAX)
        uns = true;
    return Val{v, uns};
}

// Reads a character constant behind its opening quote. Each character shifts the earlier ones up
// by 8 bits, so 'ab' is 97 * 256 + 98 = 24930, and from the fifth on the oldest drop out. The skip
// flag silences just the warning about several characters.
uint32_t eval_char(bool skip)
{
    bool saved = pp_in_string;
    pp_in_string = true;
    uint32_t value = 0;
    int count = 0;
    for (;;) {
        int c = pp_next_char();
        if (c == '\'' || c == '\n' || c == 0) {
            if (c != '\'')
                pp_unget_char(c);
            break;
        }
        uint32_t ch = (unsigned char)c;
        if (c == '\\') {
            c = pp_next_char();
            switch (c) {
            case 'a': ch = 7; break;
            case 'b': ch = 8; break;
            case 'f': ch = 12; break;
            case 'n': ch = 10; break;
            case 'r': ch = 13; break;
            case 't': ch = 9; break;
            case 'v': ch = 11; break;
            case 'x': {
                ch = 0;
                // At most three hex digits are read and the low 8 bits kept: \x123 gives 0x23.
                for (int k = 0; k < 3; ++k) {
                    int d = pp_next_char();
                    int v = (d >= '0' && d <= '9') ? d - '0' : (d >= 'a' && d <= 'f') ? d - 'a' + 10
                          : (d >= 'A' && d <= 'F') ? d - 'A' + 10 : -1;
                    if (v < 0) {
                        pp_unget_char(d);
                        break;
                    }
                    ch = ch * 16 + (uint32_t)v;
                }
                ch &= 255;
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    // One to three octal digits, the first of which is already in c. \101 gives
                    // ((1 * 8) + 0) * 8 + 1 = 65.
                    ch = (uint32_t)(c - '0');
                    for (int k = 0; k < 2; ++k) {
                        int d = pp_next_char();
                        if (d < '0' || d > '7') {
                            pp_unget_char(d);
                            break;
                        }
                        ch = ch * 8 + (uint32_t)(d - '0');
                    }
                    ch &= 255;
                } else if (c == 0 || c == '\n') {
                    pp_unget_char(c);
                    ch = 0;
                } else {
                    ch = (unsigned char)c;
                }
            }
        }
        if (count > 0 && !skip)
            pp_warning_num("multi-byte constant '%c' isn't portable", (long)ch);
        value = (value << 8) + ch;
        ++count;
    }
    pp_in_string = saved;
    return value;
}

// Clearing the lowest set bit must leave nothing. Zero passes as well: 4 & 3 is 0, while 12 & 11
// leaves 8.
bool one_bit_at_most(uint32_t bits)
{
    return (bits & (bits - 1)) == 0;
}

// Collects the type words as bits, checks that they go together, reduces them to one code and
// looks its size up in pp_type_sizes. On a syntax error or an unknown type it calls fail and
// returns 0, so the caller has to check ev.failed.
uint32_t eval_sizeof()
{
    int c = pp_skip_blanks();
    if (c != '(') {
        pp_unget_char(c);
        fail("#if...sizeof() syntax error", "");
        return 0;
    }
    uint32_t bits = 0;
    bool pointer = false;
    for (;;) {
        c = pp_skip_blanks();
        if (c == '\n' || c == 0) {
            pp_unget_char(c);
            fail("#if...sizeof() syntax error", "");
            return 0;
        }
        if (pp_is_letter(c)) {
            // A macro used as a type name was expanded, so its text is read in the next round.
            if (pp_expand_identifier(c))
                continue;
            static const struct { const char *w; uint32_t b; } words[] = {
                {"void", 1}, {"char", 2}, {"int", 4}, {"float", 8}, {"double", 16},
                {"short", 64}, {"long", 128}, {"signed", 256}, {"unsigned", 512}};
            uint32_t b = 0;
            for (auto &w : words)
                if (pp_token == w.w)
                    b = w.b;
            if (!b) {
                fail("#if sizeof, unknown type '%s'", pp_token.c_str());
                return 0;
            }
            // "long double" is accepted in this order only; long behind double is an error.
            if (b == 128 && (bits & 16)) {
                fail("#if...sizeof() syntax error", "");
                return 0;
            }
            bits |= b;
            continue;
        }
        if (c == '(') {
            // The form (*) with an optional () behind it is a function pointer, kept as bit 2048.
            // The words before it give the return type, which does not affect the size.
            int a = pp_skip_blanks(), b = pp_skip_blanks();
            if (a != '*' || b != ')') {
                fail("#if...sizeof() syntax error", "");
                return 0;
            }
            int d = pp_skip_blanks();
            if (d == '(') {
                if (pp_skip_blanks() != ')') {
                    fail("#if...sizeof() syntax error", "");
                    return 0;
                }
            } else {
                pp_unget_char(d);
            }
            bits |= 2048;
            continue;
        }
        break;
    }
    if (c == '*') {
        pointer = true;
        c = pp_skip_blanks();
    }
    if (c != ')') {
        pp_unget_char(c);
        fail("#if...sizeof() syntax error", "");
        return 0;
    }
    // The pair long and double becomes bit 32 of its own before the checks, because both would
    // otherwise clash in the first group.
    if ((bits & 128) && (bits & 16))
        bits = (bits & ~(128u | 16u)) | 32;
    // Of each group at most one bit may be set. "short int" (64 and 4) has no two bits in one
    // group and passes, while "short char" (64 and 2) fails in the last group.
    static const uint32_t groups[4] = {1 | 8 | 16 | 32 | 64 | 128, 1 | 2 | 4 | 8 | 16 | 32,
                                       1 | 8 | 16 | 32 | 256 | 512, 1 | 2 | 64 | 128};
    for (uint32_t g : groups)
        if (!one_bit_at_most(bits & g)) {
            fail("#if...sizeof(): illegal type combination", "");
            return 0;
        }
    if (!(bits & 2048)) {
        if ((bits & (256 | 512)) && !(bits & (2 | 4 | 64 | 128))) {
            pp_warning("#if...sizeof(): basic type missing, assumed 'int'", "");
            bits |= 4;
        }
        // Signedness does not change a size, and int adds nothing to short or long. "unsigned long
        // int" is 512 + 128 + 4 and ends as 128, the code looked up below.
        bits &= ~(256u | 512u);
        if (bits & (64 | 128))
            bits &= ~4u;
    } else {
        bits = 2048;
        if (!pointer)
            pointer = true;
    }
    if (bits == 0 || (bits == 2048 && false)) {
        fail("#if...sizeof(): no type specified", "");
        return 0;
    }
    if (bits == 1 && !pointer && pp_type_sizes[0].size == 0)
        pp_warning("sizeof(void) returns 0", "");
    for (const PpTypeSize &t : pp_type_sizes)
        if (t.bits == bits)
            return pointer ? t.pointer : t.size;
    fail_num("#if...sizeof(): bug, unknown type code 0x%04x", (long)bits);
    return 0;
}

// Gives the next token of the condition. An expanded or joined identifier makes the loop start
// over on the new input. The line end is put back, so asking again gives T_END again.
Tok read_token(bool skip)
{
    Tok t;
    for (;;) {
        int c = pp_next_char();
        while (pp_is_blank(c) && c != ' ')
            c = pp_next_char();
        if (c == ' ') {
            // Blanks: skipped, unless left by an empty expansion as the
            // whole operand.
            c = pp_skip_blanks();
        }
        if (c == '\n' || c == 0) {
            pp_unget_char(c);
            t.kind = T_END;
            return t;
        }
        if (pp_is_letter(c)) {
            if (pp_expand_identifier(c))
                continue;
            if (pp_catenate())
                continue;
            if (pp_token == "defined") {
                t.value = Val{};
                int d = pp_skip_blanks();
                bool paren = d == '(';
                if (paren)
                    d = pp_skip_blanks();
                if (!pp_is_letter(d) || d == PP_MARK_NOEXPAND) {
                    pp_unget_char(d);
                    fail("bad #if ... defined() syntax", "");
                    t.kind = T_ERR;
                    return t;
                }
                // The operand is scanned directly, without pp_expand_identifier, because defined
                // asks about the name itself and not about its expansion.
                pp_scan_identifier(d);
                PpSymbol *s = pp_find_symbol(pp_token);
                // A symbol without text counts as defined when its params value is below -1, which
                // is how the computed macros are kept. Other symbols without text count as
                // undefined.
                t.value = sval((s && !(!s->has_text && s->params >= -1)) ? 1 : 0);
                if (paren) {
                    int e = pp_skip_blanks();
                    if (e != ')') {
                        pp_unget_char(e);
                        fail("bad #if ... defined() syntax", "");
                        t.kind = T_ERR;
                        return t;
                    }
                }
                t.kind = T_VAL;
                return t;
            }
            if (pp_token == "L") {
                int q = pp_next_char();
                if (q == '\'') {             // a wide character constant
                    t.kind = T_VAL;
                    // The 32-bit result is taken as signed and widened, so a constant of four
                    // characters with the top bit set is negative.
                    t.value = sval((uint64_t)(int64_t)(int32_t)eval_char(skip));
                    return t;
                }
                pp_unget_char(q);
            }
            if (pp_token == "sizeof") {
                t.value = sval(eval_sizeof());
                t.kind = ev.failed ? T_ERR : T_VAL;
                return t;
            }
            // A name left over here is no macro and has the value 0. No warning is given in an
            // operand whose value cannot matter, such as the right side of "defined(X) && X > 2"
            // when X is undefined.
            if (!skip && !opt_W && !opt_E)
                pp_warning("zero used for undefined preprocessing identifier '%s'", pp_token.c_str());
            t.kind = T_VAL;
            t.value = Val{};
            return t;
        }
        if (pp_is_digit(c)) {
            t.kind = T_VAL;
            t.value = eval_number(c);
            return t;
        }
        if (c == '\'') {
            t.kind = T_VAL;
            t.value = sval((uint64_t)(int64_t)(int32_t)eval_char(skip));
            return t;
        }
        if (c == '"') {
            fail("can't use a string in an #if", "");
            t.kind = T_ERR;
            return t;
        }
        if (c == '\\') {
            int d = pp_next_char();
            if (d == '\n')
                continue;
            pp_unget_char(d);
            fail("unexpected \\ in #if", "");
            t.kind = T_ERR;
            return t;
        }
        int d;
        t.kind = T_OP;
        switch (c) {
        case '+': t.op = OP_ADD; break;
        case '-': t.op = OP_SUB; break;
        case '*': t.op = OP_MUL; break;
        case '/': t.op = OP_DIV; break;
        case '%': t.op = OP_MOD; break;
        case '^': t.op = OP_XOR; break;
        case '~': t.op = OP_COMPL; break;
        case '?': t.op = OP_QUEST; break;
        case ':': t.op = OP_COLON; break;
        case '(': t.op = OP_LPAREN; break;
        case ')': t.op = OP_RPAREN; break;
        case '!':
            // Operators that may have two characters read one more and put it back if it does not
            // belong to them.
            d = pp_next_char();
            if (d == '=') t.op = OP_NE; else { pp_unget_char(d); t.op = OP_NOT; }
            break;
        case '&':
            d = pp_next_char();
            if (d == '&') t.op = OP_LAND; else { pp_unget_char(d); t.op = OP_AND; }
            break;
        case '|':
            d = pp_next_char();
            if (d == '|') t.op = OP_LOR; else { pp_unget_char(d); t.op = OP_OR; }
            break;
        case '<':
            d = pp_next_char();
            if (d == '<') t.op = OP_SHL; else if (d == '=') t.op = OP_LE; else { pp_unget_char(d); t.op = OP_LT; }
            break;
        case '>':
            d = pp_next_char();
            if (d == '>') t.op = OP_SHR; else if (d == '=') t.op = OP_GE; else { pp_unget_char(d); t.op = OP_GT; }
            break;
        case '=':
            d = pp_next_char();
            if (d == '=') {
                t.op = OP_EQ;
            } else {
                pp_unget_char(d);
                fail("= not allowed in #if", "");
                t.kind = T_ERR;
            }
            break;
        case '.':
            fail("illegal #if line", "");
            t.kind = T_ERR;
            break;
        default:
            if (!skip || true) {
                if (c > 32 && c < 127)
                    fail_num("illegal character '%c' in #if", c);
                else
                    fail_num("illegal character (%d decimal) in #if", c);
            }
            t.kind = T_ERR;
        }
        return t;
    }
}

// Hands out the token that was put back, if there is one, before reading on. The skip flag has no
// effect on such a token, as it was read earlier.
Tok next_tok(bool skip)
{
    if (ev.has_peek) {
        ev.has_peek = false;
        return ev.peek;
    }
    return read_token(skip);
}

// There is a single slot, so a second call without next_tok in between would lose a token.
void put_back(const Tok &t)
{
    ev.peek = t;
    ev.has_peek = true;
}

// A higher number binds tighter. Zero marks tokens that are no binary operators, including '?',
// ':' and ')', which parse_binary leaves to its callers.
int binary_prec(Op op)
{
    switch (op) {
    case OP_MUL: case OP_DIV: case OP_MOD: return 10;
    case OP_ADD: case OP_SUB: return 9;
    case OP_SHL: case OP_SHR: return 8;
    case OP_LT: case OP_LE: case OP_GE: case OP_GT: return 7;
    case OP_EQ: case OP_NE: return 6;
    case OP_AND: return 5;
    case OP_XOR: return 4;
    case OP_OR: return 3;
    case OP_LAND: return 2;
    case OP_LOR: return 1;
    default: return 0;
    }
}

Val apply(Op op, Val x, Val y, bool skip)
{
    // The usual conversions: unsigned when either side is.
    bool uns = x.uns || y.uns;
    uint64_t a = x.v, b = y.v;
    int64_t sa = (int64_t)a, sb = (int64_t)b;
    switch (op) {
    case OP_MUL: return Val{a * b, uns};
    case OP_DIV:
    case OP_MOD:
        // Division by zero is no failure: the result is 0, and the warning is dropped in an
        // operand that does not count.
        if (b == 0) {
            if (!skip)
                pp_warning("%s by zero in #if, zero result assumed", op == OP_DIV ? "divide" : "mod");
            return Val{0, uns};
        }
        if (uns)
            return Val{op == OP_DIV ? a / b : a % b, true};
        // This one signed quotient does not fit int64_t, and computing it would be undefined
        // behaviour. The quotient wraps to INT64_MIN and the remainder is 0.
        if (sa == INT64_MIN && sb == -1)
            return Val{op == OP_DIV ? a : 0, false};
        return Val{op == OP_DIV ? (uint64_t)(sa / sb) : (uint64_t)(sa % sb), false};
    case OP_ADD: return Val{a + b, uns};
    case OP_SUB: return Val{a - b, uns};
    // Shifts keep the left operand's type; a count of 64 or more, or a
    // negative one, shifts everything out.
    case OP_SHL:
        // A negative count shifts the other way: 8 << -1 is computed as 8 >> 1 and gives 4.
        if (!y.uns && sb < 0)
            return apply(OP_SHR, x, Val{0 - b, false}, skip);
        // C++ leaves shifts by 64 or more undefined for this type, so they are answered without
        // shifting.
        return Val{b >= 64 ? 0 : a << b, x.uns};
    case OP_SHR:
        if (!y.uns && sb < 0)
            return apply(OP_SHL, x, Val{0 - b, false}, skip);
        if (x.uns)
            return Val{b >= 64 ? 0 : a >> b, true};
        // The sign is kept: -8 >> 1 is -4, and a count of 64 or more gives -1 for negative and 0
        // for other values.
        return Val{(uint64_t)(b >= 64 ? (sa < 0 ? -1 : 0) : sa >> b), false};
    // The comparison follows the common type, the result is a signed 0 or 1. -1 < 0u is false,
    // because -1 counts as UINT64_MAX there.
    case OP_LT: return sval(uns ? a < b : sa < sb);
    case OP_LE: return sval(uns ? a <= b : sa <= sb);
    case OP_GE: return sval(uns ? a >= b : sa >= sb);
    case OP_GT: return sval(uns ? a > b : sa > sb);
    // Equality needs no case for signedness, as the bits are equal or not in both readings.
    case OP_EQ: return sval(a == b);
    case OP_NE: return sval(a != b);
    case OP_AND: return Val{a & b, uns};
    case OP_XOR: return Val{a ^ b, uns};
    case OP_OR: return Val{a | b, uns};
    default: return Val{};
    }
}

Val parse_expr(bool skip);

// Reads one operand with the signs in front of it; these bind tighter than any binary operator, so
// -1 + 2 is (-1) + 2. A parenthesis leads back to parse_expr.
Val parse_unary(bool skip)
{
    if (ev.failed)
        return Val{};
    Tok t = next_tok(skip);
    if (t.kind == T_ERR)
        return Val{};
    if (t.kind == T_VAL)
        return t.value;
    if (t.kind == T_END) {
        put_back(t);
        fail("operator %s in incorrect context", "end of expression");
        return Val{};
    }
    switch (t.op) {
    case OP_ADD: return parse_unary(skip);
    case OP_SUB: {
        Val v = parse_unary(skip);
        // Negation keeps the type, so -1u is UINT64_MAX and unsigned.
        return Val{0 - v.v, v.uns};
    }
    case OP_COMPL: {
        Val v = parse_unary(skip);
        return Val{~v.v, v.uns};
    }
    case OP_NOT: return sval(parse_unary(skip).v == 0);
    case OP_LPAREN: {
        // Limits the recursion: 63 parentheses may be open at once, and the next one fails. The
        // error paths do not count down again, since pp_eval_if resets ev for the next condition.
        if (++ev.depth > 63) {
            fail("expression stack overflow at op '%s'", "(");
            return Val{};
        }
        Val v = parse_expr(skip);
        --ev.depth;
        if (ev.failed)
            return Val{};
        Tok r = next_tok(skip);
        if (r.kind != T_OP || r.op != OP_RPAREN) {
            if (r.kind == T_END)
                put_back(r);
            fail("unbalanced paren's, op is '%s'", r.kind == T_END ? "end of expression" : "(");
            return Val{};
        }
        return v;
    }
    default:
        fail("operator %s in incorrect context", op_names[t.op]);
        return Val{};
    }
}

// Precedence climbing: takes operators of at least min_prec and leaves weaker ones to the caller
// through put_back.
Val parse_binary(int min_prec, bool skip)
{
    Val left = parse_unary(skip);
    for (;;) {
        if (ev.failed)
            return Val{};
        Tok t = next_tok(skip);
        if (t.kind == T_VAL) {
            fail("misplaced constant in #if", "");
            return Val{};
        }
        // An error token leads here too. The value returned then does not matter, since ev.failed
        // is set and the callers test it.
        if (t.kind != T_OP) {
            put_back(t);
            return left;
        }
        int prec = binary_prec(t.op);
        if (prec == 0 || prec < min_prec) {
            // '?', ':' and ')' end this level regularly. Other operators without a binary meaning,
            // such as '!' or '(' behind an operand, are errors.
            if (prec == 0 && t.op != OP_QUEST && t.op != OP_COLON && t.op != OP_RPAREN) {
                fail("operator %s in incorrect context", op_names[t.op]);
                return Val{};
            }
            put_back(t);
            return left;
        }
        // The right side of && and || has to be read in any case to get past its tokens. When the
        // left side has already decided the result, just its warnings are silenced: "0 && 1/0"
        // gives 0 without a message.
        bool rskip = skip;
        if (t.op == OP_LAND && left.v == 0)
            rskip = true;
        if (t.op == OP_LOR && left.v != 0)
            rskip = true;
        // Asking for prec + 1 makes equal operators group from the left: in 8 - 3 - 2 the right
        // side stops at the second minus, so 5 is computed first and then 3.
        Val right = parse_binary(prec + 1, rskip);
        if (ev.failed)
            return Val{};
        if (t.op == OP_LAND)
            left = sval(left.v != 0 && right.v != 0);
        else if (t.op == OP_LOR)
            left = sval(left.v != 0 || right.v != 0);
        else
            left = apply(t.op, left, right, skip);
    }
}

Val parse_expr(bool skip)
{
    Val cond = parse_binary(1, skip);
    if (ev.failed)
        return Val{};
    Tok t = next_tok(skip);
    if (t.kind == T_OP && t.op == OP_QUEST) {
        // Both branches are parsed, and the one not chosen runs with skip set. The second goes
        // through parse_expr again, so a ? b : c ? d : e groups from the right.
        Val a = parse_expr(skip || cond.v == 0);
        if (ev.failed)
            return Val{};
        Tok c = next_tok(skip);
        if (c.kind != T_OP || c.op != OP_COLON) {
            if (c.kind == T_END)
                put_back(c);
            fail("misplaced '?' or ':', previous operator is %s", "?");
            return Val{};
        }
        Val b = parse_expr(skip || cond.v != 0);
        Val r = cond.v ? a : b;
        // The result has the common type of both branches, whichever is chosen. (1 ? -1 : 0u) > 0
        // is therefore true.
        r.uns = a.uns || b.uns;
        return r;
    }
    put_back(t);
    return cond;
}

} // namespace

// Evaluates the condition in the rest of the directive line and returns 1 for true and 0 for
// false. A condition with an error counts as true.
int32_t pp_eval_if()
{
    ev = Eval{};
    // While this is set, the search for a macro's '(' stops at the newline, and a cut expansion
    // returns its name as input instead of writing output. It has to be cleared before both
    // returns.
    pp_in_if = true;
    Val v = parse_expr(false);
    if (!ev.failed) {
        // A complete expression must be followed by the line end. A token left here is one that no
        // parse level could use, such as a surplus ')' or a ':' without '?'.
        Tok t = next_tok(false);
        if (t.kind == T_OP) {
            if (t.op == OP_RPAREN)
                fail("unbalanced paren's, op is '%s'", ")");
            else if (t.op == OP_COLON)
                fail("misplaced '?' or ':', previous operator is %s", "(none)");
            else
                fail("operator %s in incorrect context", op_names[t.op]);
        } else if (t.kind == T_VAL) {
            fail("misplaced constant in #if", "");
        } else if (t.kind == T_END) {
            // the newline stays unread
        }
    }
    pp_in_if = false;
    if (ev.failed)
        return 1;
    return v.v != 0;
}
