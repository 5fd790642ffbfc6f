// The #if expression evaluator of the GNU-derived preprocessor: intmax_t
// arithmetic (64 bits) with a signedness flag, never trapping.
#include <cstring>
#include <string>

#include "core/gcpp/gcpp_internal.h"

namespace {
// Thrown to give up on the whole expression from any recursion depth. It carries no data because
// the diagnostic has been issued before the throw, and gcpp_eval_if_expression catches it and
// yields 0.
struct ExprAbandon {};

// These values run from 0 to 13, while the punctuation that lex returns as its own character code
// starts at 33 ('!'), so both kinds can share Token::kind without colliding.
enum Tok {
    T_END, T_NUM, T_NAME, T_ASSERT, T_OROR, T_ANDAND, T_LSH, T_RSH, T_EQ, T_NE, T_LE, T_GE, T_CHAR1, T_ERROR_TOKEN
};

struct Token {
    int kind;            // one of Tok, or the character of a one-character token
    GcppExprValue v;
};

// Read position, always just behind the token held in tok. The lexer, the character constant
// reader and the assertion test all move it.
const uchar *lexptr;
const uchar *lexend;
// Counts the enclosing operands whose value is not needed, such as the right side of "0 && ...".
// It is a counter and not a flag because such operands nest. They are still parsed in full, but
// overflow and division by zero go unreported while it is above zero.
int skip_evaluation;
// Depth of active parse_primary calls. A throw skips the decrements, so each evaluation has to
// start by resetting it.
int nesting;

[[noreturn]] void expr_error(const char *msg)
{
    gcpp_error("%s", msg);
    throw ExprAbandon{};
}

void overflow()
{
    if (skip_evaluation == 0 && gcpp_opt.pedantic)
        gcpp_pedantic_warning("integer overflow in preprocessor expression");
}

// Wraps raw 64-bit contents with the signedness marker: -1 for signed, 0 for unsigned. The bits
// are the same in both cases; only operators that depend on sign look at the marker.
GcppExprValue make(uint64_t v, bool is_signed)
{
    return GcppExprValue{v, is_signed ? -1 : 0};
}

// Converts one number token of len characters. Digits are accumulated first, then the suffix is
// checked, then signedness is settled. The caller must already have moved lexptr to the end of the
// token.
GcppExprValue parse_number(const uchar *p, int len)
{
    const uchar *end = p + len;
    int base = 10;
    // At least three characters are required, so a bare "0x" is taken as octal 0 followed by a
    // stray x and ends in the missing white space error.
    if (len >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (*p == '0') {
        base = 8;
    }
    uint64_t n = 0;
    bool ovf = false;
    int largest = 0;
    // Since lexptr is already past the token, this is its first character, before any 0x prefix
    // was skipped. It serves only to quote the number in the error message.
    const uchar *digits_start = lexptr - len;
    for (; p < end; ++p) {
        int c = *p, d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        // Decimal digits are accepted in every base and the largest is remembered, so "09"
        // evaluates to 9 and gets a radix warning below instead of stopping the parse at the 9.
        if (d > largest)
            largest = d;
        // Tests before multiplying whether n * base + d would exceed 64 bits. After an overflow
        // the value simply wraps, and a single warning follows once the suffix has been checked.
        if (n > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base))
            ovf = true;
        n = n * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    // Suffixes: u or U, and l, L, ll or LL (C99; accepted also with
    // "-pedantic"), in either order.
    int lcount = 0, ucount = 0, lchar = 0;
    for (; p < end; ++p) {
        int c = *p;
        if (c == 'l' || c == 'L') {
            // A second l must directly follow the first and have the same case: "1ll" and "1LLu"
            // pass, "1lL" and "1lul" are rejected.
            if (lcount == 1 && (c != lchar || p[-1] != lchar))
                expr_error("too many `l's in integer constant");
            lchar = c;
            if (++lcount > 2)
                expr_error("too many `l's in integer constant");
        } else if (c == 'u' || c == 'U') {
            if (++ucount > 1)
                expr_error("two `u's in integer constant");
        } else if (c == '.' || c == 'e' || c == 'E' || c == 'p' || c == 'P') {
            expr_error("Floating point numbers not allowed in #if expressions");
        } else {
            gcpp_error("missing white space after number `%.*s'", static_cast<int>(p - digits_start),
                       reinterpret_cast<const char *>(digits_start));
            throw ExprAbandon{};
        }
    }
    if (largest >= base)
        gcpp_pedantic_warning("integer constant contains digits beyond the radix");
    if (ovf)
        gcpp_warning("integer constant is too large for its type");
    bool is_signed = ucount == 0;
    // A value with the top bit set does not fit the signed type, so it becomes unsigned even
    // without a u suffix. Only decimal constants are warned about; 0xFFFFFFFFFFFFFFFF changes
    // silently.
    if (is_signed && (n & 0x8000000000000000ull)) {
        if (base == 10 && !ovf)
            gcpp_warning("integer constant is so large that it is unsigned");
        is_signed = false;
    }
    return make(n, is_signed);
}

// Reads up to and including the closing quote and returns a signed value. A narrow constant packs
// up to four characters, the first one highest: 'ab' is 0x61 << 8 | 0x62, which is 24930.
GcppExprValue char_constant(bool wide)
{
    // lexptr is behind the opening quote.
    int max_chars = wide ? 1 : 4;
    int count = 0;
    uint32_t result = 0;
    int64_t mask = wide ? -1 : 0xff;
    while (true) {
        // An unterminated constant must stop here, at the end of the text or the line, or the loop
        // would read past the buffer.
        if (lexptr >= lexend || *lexptr == '\n')
            expr_error("malformatted character constant");
        uchar c = *lexptr++;
        if (c == '\'')
            break;
        int ch;
        if (c == '\\') {
            bool abandon = false;
            // The escape reader moves lexptr past everything it consumes, so the quote in '\'' is
            // never seen by the test for the closing quote.
            ch = gcpp_parse_escape(&lexptr, lexend, mask, &abandon);
            if (abandon)
                throw ExprAbandon{};
            // A backslash-newline comes back as -2: it contributes no character and is not
            // counted.
            if (ch < 0)
                continue;
        } else {
            ch = c;
        }
        ++count;
        // Characters beyond the limit are still consumed, so that the closing quote is found, but
        // they leave the value alone. The error reported afterwards does not abandon the
        // expression.
        if (count <= max_chars) {
            if (wide)
                result = static_cast<uint32_t>(ch < 0x100 && !(mask & ~0xffll) ? static_cast<int8_t>(ch) : ch);
            else
                result = (result << 8) | static_cast<uint32_t>(ch & 0xff);
        }
    }
    if (count == 0)
        expr_error("empty character constant");
    if (count > max_chars)
        gcpp_error("character constant too long");
    else if (count > 1 && !gcpp_opt.traditional)
        gcpp_warning("multi-character character constant");
    if (wide) {
        return make(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(result))), true);
    }
    int n = count > max_chars ? max_chars : count;
    int bits = 8 * n;
    // Without __CHAR_UNSIGNED__ the packed value is sign-extended from its top bit: '\377' has 8
    // bits, 0xFF becomes 0xFFFFFFFF, and the result is -1. With the macro defined it stays 255.
    // The bits < 32 tests avoid a shift by the full width when four characters are present.
    if (!gcpp_lookup(reinterpret_cast<const uchar *>("__CHAR_UNSIGNED__"), -1, -1)) {
        if (bits < 32 && (result & (1u << (bits - 1))))
            result |= ~((1u << bits) - 1);
    } else if (bits < 32) {
        result &= (1u << bits) - 1;
    }
    return make(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(result))), true);
}


// Returns the next token and leaves lexptr behind it. At the end of the text or at a newline it
// returns T_END without moving, so repeated calls keep giving T_END.
Token lex()
{
    Token t{T_END, make(0, true)};
    while (lexptr < lexend && (*lexptr == ' ' || *lexptr == '\t' || *lexptr == '\r'))
        ++lexptr;
    if (lexptr >= lexend || *lexptr == '\n')
        return t;
    const uchar *p = lexptr;
    uchar c = *p;
    static const struct {
        const char *s;
        int k;
    } two[] = {{"&&", T_ANDAND}, {"||", T_OROR}, {"<<", T_LSH}, {">>", T_RSH},
               {"==", T_EQ},     {"!=", T_NE},   {"<=", T_LE},  {">=", T_GE}};
    // Two-character operators are tried before single characters; otherwise "<=" would come out as
    // '<' followed by '='.
    if (p + 1 < lexend) {
        for (auto &o : two)
            if (p[0] == static_cast<uchar>(o.s[0]) && p[1] == static_cast<uchar>(o.s[1])) {
                lexptr += 2;
                t.kind = o.k;
                return t;
            }
        // Only adjacent signs are refused. "- -1" with a space lexes as two separate minus tokens
        // and is a valid double negation.
        if ((c == '+' || c == '-') && p[1] == c) {
            gcpp_error("`%s' not allowed in operand of `#if'", c == '+' ? "++" : "--");
            throw ExprAbandon{};
        }
    }
    // Has to come before the identifier test, which would otherwise take the L as a name and leave
    // the quote for the next token.
    if (c == 'L' && p + 1 < lexend && (p[1] == '\'' || p[1] == '"')) {
        if (p[1] == '"')
            expr_error("string constants not allowed in #if expressions");
        lexptr += 2;
        t.kind = T_NUM;
        t.v = char_constant(true);
        return t;
    }
    if (c == '"')
        expr_error("string constants not allowed in #if expressions");
    if (c == '\'') {
        ++lexptr;
        t.kind = T_NUM;
        t.v = char_constant(false);
        return t;
    }
    if (c >= '0' && c <= '9') {
        const uchar *q = p;
        while (q < lexend) {
            if (gcpp_is_idchar[*q] || *q == '.') {
                ++q;
                continue;
            }
            // A sign after an exponent letter belongs to the number token. Thus "0x1e+1" is one
            // token, and parse_number rejects it with the missing white space error after reading
            // 0x1e, while "0x1e + 1" is an addition.
            if ((*q == '+' || *q == '-') && !gcpp_opt.traditional &&
                (q[-1] == 'e' || q[-1] == 'E' || ((q[-1] == 'p' || q[-1] == 'P') && !gcpp_opt.c89))) {
                ++q;
                continue;
            }
            break;
        }
        // Must be set before the call, because parse_number computes the start of the token from
        // lexptr.
        lexptr = q;
        t.kind = T_NUM;
        t.v = parse_number(p, static_cast<int>(q - p));
        return t;
    }
    if (std::strchr("()@!#%&*+,-./:<=>?[]^{|}~", c)) {
        ++lexptr;
        t.kind = c;
        return t;
    }
    if (gcpp_is_idstart[c]) {
        const uchar *q = p;
        while (q < lexend && gcpp_is_idchar[*q])
            ++q;
        lexptr = q;
        t.kind = T_NAME;
        if (gcpp_opt.warn_undef && skip_evaluation == 0)
            gcpp_warning("`%.*s' is not defined", static_cast<int>(q - p), reinterpret_cast<const char *>(p));
        return t;
    }
    expr_error("Invalid token in expression");
}

// The single token of lookahead. Every parse function expects its first token here on entry and
// leaves the first token it did not use here on return.
Token tok;
void advance()
{
    tok = lex();
}

GcppExprValue parse_comma();
GcppExprValue parse_cond();

// Parses an operand with its prefix operators. Those recurse into this function and not into
// parse_binary, so they bind tighter than any binary operator: "-1 + 2" is (-1) + 2.
GcppExprValue parse_primary()
{
    // Bounds the recursion caused by long runs of parentheses or prefix operators, so that hostile
    // or generated input gives an error before the call stack runs out.
    if (++nesting > 5000)
        expr_error("parser stack overflow");
    GcppExprValue v;
    switch (tok.kind) {
    case T_NUM:
        v = tok.v;
        advance();
        break;
    case T_NAME:
        // A name still present in the text counts as signed 0.
        v = make(0, true);
        advance();
        break;
    case '(':
        advance();
        v = parse_comma();
        if (tok.kind != ')')
            expr_error("parse error");
        advance();
        break;
    case '-': {
        advance();
        v = parse_primary();
        // The most negative value has no positive counterpart. The unsigned subtraction below
        // wraps it back to itself, so only the pedantic warning tells the user.
        if (v.sign && v.value == 0x8000000000000000ull)
            overflow();
        v.value = 0 - v.value;
        break;
    }
    case '+':
        advance();
        v = parse_primary();
        break;
    case '~':
        advance();
        v = parse_primary();
        v.value = ~v.value;
        break;
    case '!':
        advance();
        v = parse_primary();
        v = make(v.value == 0, true);
        break;
    case '#': {
        // Assertion test: #name or #name(tokens).
        const uchar *p = lexptr;
        while (p < lexend && gcpp_is_hor_space[*p])
            ++p;
        const uchar *name = p;
        while (p < lexend && gcpp_is_idchar[*p])
            ++p;
        int len = static_cast<int>(p - name);
        if (len == 0)
            expr_error("parse error");
        while (p < lexend && gcpp_is_hor_space[*p])
            ++p;
        int given = 0;
        GcppAssertToken *tokens = nullptr;
        if (p < lexend && *p == '(') {
            uchar *bp = const_cast<uchar *>(p);
            int err = 0;
            tokens = gcpp_read_token_list(&bp, const_cast<uchar *>(lexend), &err);
            if (err)
                throw ExprAbandon{};
            p = bp;
            given = 1;
        }
        lexptr = p;
        v = make(gcpp_test_assertion(name, len, given, tokens) ? 1 : 0, true);
        advance();
        break;
    }
    default:
        expr_error("parse error");
    }
    --nesting;
    return v;
}

// Binding strength of a binary operator, higher being tighter. 0 means the token is no binary
// operator, which is how parse_binary knows where to stop.
int precedence(int kind)
{
    switch (kind) {
    case T_OROR: return 1;
    case T_ANDAND: return 2;
    case '|': return 3;
    case '^': return 4;
    case '&': return 5;
    case T_EQ: case T_NE: return 6;
    case '<': case '>': case T_LE: case T_GE: return 7;
    case T_LSH: case T_RSH: return 8;
    case '+': case '-': return 9;
    case '*': case '/': case '%': return 10;
    }
    return 0;
}

uint64_t shift_left(GcppExprValue a, int64_t count);

// A negative count shifts the other way, and INT64_MIN is clamped because it cannot be negated.
// The count is positive after one flip, so the two shift functions call each other at most once.
// Counts of 64 or more are handled apart since C++ leaves them undefined: the result is all sign
// bits for a negative signed value, else 0.
uint64_t shift_right(GcppExprValue a, int64_t count)
{
    if (count < 0)
        return shift_left(a, count == INT64_MIN ? INT64_MAX : -count);
    if (count >= 64)
        return (a.sign && (a.value & 0x8000000000000000ull)) ? ~0ull : 0u;
    if (a.sign)
        return static_cast<uint64_t>(static_cast<int64_t>(a.value) >> count);
    return a.value >> count;
}

uint64_t shift_left(GcppExprValue a, int64_t count)
{
    if (count < 0)
        return shift_right(a, count == INT64_MIN ? INT64_MAX : -count);
    if (count >= 64)
        return 0;
    return a.value << count;
}

// Applies one operator to two evaluated operands. For arithmetic, bitwise and relational
// operators, one unsigned operand makes the whole operation unsigned; shifts follow the left
// operand alone, and comparisons yield a signed 0 or 1.
GcppExprValue binary(int op, GcppExprValue a, GcppExprValue b)
{
    bool both_signed = a.sign && b.sign;
    int64_t sa = static_cast<int64_t>(a.value), sb = static_cast<int64_t>(b.value);
    switch (op) {
    case '+': {
        uint64_t r = a.value + b.value;
        // A sum overflows only if both operands have the same sign and the result has the other:
        // INT64_MAX + 1 comes out negative. Subtraction below needs operands of different signs
        // instead. The arithmetic itself is done unsigned, where wrapping is well defined.
        if (both_signed && (sa < 0) == (sb < 0) && ((static_cast<int64_t>(r) < 0) != (sa < 0)))
            overflow();
        return make(r, both_signed);
    }
    case '-': {
        uint64_t r = a.value - b.value;
        if (both_signed && (sa < 0) != (sb < 0) && ((static_cast<int64_t>(r) < 0) != (sa < 0)))
            overflow();
        return make(r, both_signed);
    }
    case '*': {
        if (both_signed) {
            int64_t p;
            if (__builtin_mul_overflow(sa, sb, &p))
                overflow();
            return make(a.value * b.value, true);
        }
        return make(a.value * b.value, false);
    }
    case '/':
    case '%': {
        // Dividing by 1 instead lets parsing go on after the error. In a skipped operand, as in "0
        // && 1 / 0", no error is given at all.
        if (b.value == 0) {
            if (skip_evaluation == 0)
                gcpp_error("division by zero in #if");
            b.value = 1;
            sb = 1;
        }
        if (both_signed) {
            // This quotient does not fit in 64 bits and the division can trap on real hardware, so
            // it must never reach the operators below. The remainder is mathematically 0 and needs
            // no warning.
            if (sa == INT64_MIN && sb == -1) {
                if (op == '/') {
                    overflow();
                    return make(0x8000000000000000ull, true);
                }
                return make(0, true);
            }
            return make(static_cast<uint64_t>(op == '/' ? sa / sb : sa % sb), true);
        }
        return make(op == '/' ? a.value / b.value : a.value % b.value, false);
    }
    case T_LSH:
    case T_RSH: {
        // A huge unsigned count is clamped; read as signed it would be negative and reverse the
        // shift direction.
        int64_t count = b.sign ? sb : (b.value > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : sb);
        uint64_t r = op == T_LSH ? shift_left(a, count) : shift_right(a, count);
        return make(r, a.sign != 0);
    }
    case '<': case '>': case T_LE: case T_GE: {
        bool r;
        // In a mixed comparison the signed side is reinterpreted: "-1 < 0u" compares
        // 0xFFFFFFFFFFFFFFFF with 0 and is false.
        if (both_signed)
            r = op == '<' ? sa < sb : op == '>' ? sa > sb : op == T_LE ? sa <= sb : sa >= sb;
        else
            r = op == '<' ? a.value < b.value : op == '>' ? a.value > b.value : op == T_LE ? a.value <= b.value
                                                                                         : a.value >= b.value;
        return make(r, true);
    }
    case T_EQ: return make(a.value == b.value, true);
    case T_NE: return make(a.value != b.value, true);
    case '&': return make(a.value & b.value, both_signed);
    case '^': return make(a.value ^ b.value, both_signed);
    case '|': return make(a.value | b.value, both_signed);
    }
    expr_error("parse error");
}

// Precedence climbing: consumes operators that bind at least as tightly as min_prec. The right
// operand is parsed with prec + 1, which makes equal operators group to the left: in "10 - 4 - 3"
// the inner call returns 4 at the second minus, giving 6 and then 3.
GcppExprValue parse_binary(int min_prec)
{
    GcppExprValue left = parse_primary();
    while (true) {
        int op = tok.kind;
        int prec = precedence(op);
        if (prec == 0 || prec < min_prec)
            return left;
        advance();
        if (op == T_ANDAND || op == T_OROR) {
            bool skip = op == T_ANDAND ? left.value == 0 : left.value != 0;
            if (skip)
                ++skip_evaluation;
            // The right side is parsed even when the left decides the result, since its tokens
            // have to be consumed and its syntax checked.
            GcppExprValue right = parse_binary(prec + 1);
            if (skip)
                --skip_evaluation;
            left = make(op == T_ANDAND ? (left.value && right.value) : (left.value || right.value), true);
            continue;
        }
        GcppExprValue right = parse_binary(prec + 1);
        left = binary(op, left, right);
    }
}

// Both branches are parsed and the unselected one is evaluated in skip mode. The middle part may
// contain commas, and the last part recurses here so that "a ? b : c ? d : e" groups to the right.
GcppExprValue parse_cond()
{
    GcppExprValue c = parse_binary(1);
    if (tok.kind != '?')
        return c;
    advance();
    if (c.value == 0)
        ++skip_evaluation;
    GcppExprValue a = parse_comma();
    if (c.value == 0)
        --skip_evaluation;
    if (tok.kind != ':')
        expr_error("parse error");
    advance();
    if (c.value != 0)
        ++skip_evaluation;
    GcppExprValue b = parse_cond();
    if (c.value != 0)
        --skip_evaluation;
    GcppExprValue r = c.value ? a : b;
    // Signedness comes from both branches, not just the chosen one: "(1 ? -1 : 0u) < 0" is false
    // because the selected -1 has become unsigned.
    r.sign = (a.sign && b.sign) ? -1 : 0;
    return r;
}

// Lowest level of the grammar, used for the whole expression, for parentheses and for the middle
// of a conditional. The value of the last operand wins.
GcppExprValue parse_comma()
{
    GcppExprValue v = parse_cond();
    while (tok.kind == ',') {
        if (gcpp_opt.pedantic)
            gcpp_pedantic_warning("comma operator in operand of `#if'");
        advance();
        v = parse_cond();
    }
    return v;
}
} // namespace

// Decodes one escape, with *pp standing just behind the backslash, and moves *pp past what it
// used. Returns the character value, -2 for an escaped newline, or -1 with *abandon set when \x
// has no digits. A mask of -1 switches off the range check against the character width.
int gcpp_parse_escape(const uchar **pp, const uchar *limit, int64_t mask, bool *abandon)
{
    const uchar *p = *pp;
    if (p >= limit) {
        return 0;
    }
    int c = *p++;
    *pp = p;
    switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    case 'e':
    case 'E':
        if (gcpp_opt.pedantic)
            gcpp_pedantic_warning("non-ANSI-standard escape sequence, `\\%c'", c);
        return 27;
    case '\n':
        return -2;
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
        int v = c - '0';
        // At most two more digits are taken, three in total. '\400' is 256, which does not fit the
        // mask 0xff, so it draws a warning and is cut to 0.
        for (int i = 0; i < 2 && p < limit && *p >= '0' && *p <= '7'; ++i)
            v = v * 8 + (*p++ - '0');
        *pp = p;
        if (mask != -1 && (v & ~mask)) {
            gcpp_pedantic_warning("octal escape sequence out of range");
            v &= static_cast<int>(mask);
        }
        return v;
    }
    case 'x': {
        uint64_t v = 0;
        bool any = false, big = false;
        while (p < limit) {
            int d;
            if (*p >= '0' && *p <= '9')
                d = *p - '0';
            else if (*p >= 'a' && *p <= 'f')
                d = *p - 'a' + 10;
            else if (*p >= 'A' && *p <= 'F')
                d = *p - 'A' + 10;
            else
                break;
            any = true;
            // Tested before the shift: a value above 0x0FFFFFFF would lose its 32-bit range with
            // another digit. Any number of digits is consumed, and only the low bits survive:
            // \x1234 with mask 0xff warns and gives 0x34.
            if (v > 0x0FFFFFFFu)
                big = true;
            v = (v << 4 | static_cast<uint64_t>(d)) & 0xFFFFFFFFFull;
            ++p;
        }
        *pp = p;
        if (!any) {
            gcpp_error("\\x used with no following hex digits");
            if (abandon)
                *abandon = true;
            return -1;
        }
        if (big || (mask != -1 && (v & ~static_cast<uint64_t>(mask)))) {
            gcpp_pedantic_warning("hex escape sequence out of range");
            v &= mask == -1 ? 0xFFFFFFFFull : static_cast<uint64_t>(mask);
        }
        return static_cast<int>(static_cast<uint32_t>(v));
    }
    }
    // Any other character, such as a quote or a second backslash, stands for itself.
    return c;
}

// Returns the raw 64 bits of the result, without its signedness, or 0 if the expression was
// abandoned. The parser state is shared by the whole file and set up anew here, so one evaluation
// must finish before another starts.
uint64_t gcpp_eval_if_expression(const uchar *text, int length)
{
    lexptr = text;
    lexend = text + length;
    skip_evaluation = 0;
    nesting = 0;
    try {
        // Loads the first lookahead token, which parse_comma expects to find in tok.
        advance();
        GcppExprValue v = parse_comma();
        if (tok.kind != T_END)
            expr_error("parse error");
        while (lexptr < lexend && gcpp_is_hor_space[*lexptr])
            ++lexptr;
        if (lexptr < lexend && *lexptr != '\n')
            gcpp_error("Junk after end of expression.");
        return v.value;
    } catch (ExprAbandon &) {
        skip_evaluation = 0;
        return 0;
    }
}
