// Directive handlers of the GNU-derived preprocessor: #define, #undef,
// #line, #error, #warning, #ident, #sccs, #pragma, #assert and #unassert.
#include <cstring>
#include <string>
#include <vector>

#include "core/gcpp/gcpp_internal.h"

// Handlers here receive the operand text of one directive as [start, limit), which isn't
// zero-terminated, and change the macro table, the assertion table or the current input level. A
// #define goes through parse_definition, which reads name and parameters, and collect_body, which
// turns the body into literal text plus a list of parameter references; the result is compared
// with an existing definition before it replaces it. Assertions are kept apart from macros as
// names with lists of answers, each a token list. An op of null means there is no output text to
// write to.
static inline bool space_or_nl(uchar c)
{
    return gcpp_is_space[c];
}

// Returns the length of the identifier run even after reporting an error, so "3x" is reported and
// still gives 2. Callers can therefore rely on the length to move past the name, but not as proof
// that the name is valid; 0 means that there was none.
int gcpp_check_name(const uchar *symname, const uchar *limit, const char *usage)
{
    const uchar *p = symname;
    while (p < limit && gcpp_is_idchar[*p])
        ++p;
    int len = static_cast<int>(p - symname);
    // An L directly before a quote begins a wide literal, so it isn't taken as a name.
    if (len == 0 || (len == 1 && *symname == 'L' && p < limit && (*p == '"' || *p == '\''))) {
        gcpp_error("invalid %s name", usage);
    } else if (!gcpp_is_idstart[*symname] || (len == 7 && std::memcmp(symname, "defined", 7) == 0)) {
        gcpp_error("invalid %s name `%.*s'", usage, len, reinterpret_cast<const char *>(symname));
    }
    return len;
}

// Rebuilds the directive from its name and operand text. A blank is added only if the operand
// doesn't begin with one, and no newline is written here.
void gcpp_pass_directive(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir)
{
    if (!op)
        return;
    gcpp_put(op, '#');
    gcpp_put_str(op, dir->name);
    if (start < limit && *start != ' ')
        gcpp_put(op, ' ');
    gcpp_put_text(op, start, limit - start);
}

namespace {
// The name points into the directive text, or to the literal "__VA_ARGS__" for a bare "...", and
// is not zero-terminated. It is valid only while the definition is being parsed; collect_body
// copies what must last.
struct Param {
    const uchar *name;
    int length;
    bool rest;
};

// Body text and parameter references of a definition.
GcppMacroDef *collect_body(const uchar *bp, const uchar *limit, const std::vector<Param> &params, int nargs,
                           bool rest_args)
{
    while (limit > bp && space_or_nl(limit[-1]))
        --limit;
    while (bp < limit && gcpp_is_hor_space[*bp])
        ++bp;
    // The result serves both as a truth value and as the spelling of the operator, '#' for "##"
    // and '%' for "%:%:". Callers use it to know whether to step over 2 or 4 bytes.
    auto is_paste = [&](const uchar *p) {
        if (p + 1 < limit && p[0] == '#' && p[1] == '#')
            return '#';
        if (!gcpp_opt.traditional && p + 3 < limit && p[0] == '%' && p[1] == ':' && p[2] == '%' && p[3] == ':')
            return '%';
        return '\0';
    };
    if (is_paste(bp)) {
        gcpp_error("`##' at start of macro definition");
        bp += (*bp == '#') ? 2 : 4;
        while (bp < limit && gcpp_is_hor_space[*bp])
            ++bp;
    }
    std::string body;
    std::vector<GcppParamRef> refs;
    // Size of body at the latest parameter reference. References add nothing to body, so the
    // difference to the current size is the literal text between two of them. For "a + b" with
    // parameters a and b, the first nchars is 0 and the second 3, for " + ".
    size_t last_ref_end = 0;
    // Spelling of a paste operator just read, plus 1 if white space followed it; 0 when the next
    // token isn't pasted. '#' is 35 and '%' is 37, so the values 35 to 38 stay distinct and
    // definitions_differ can tell the spellings apart.
    int concat_next = 0;
    bool ref_at_end = false;   // the body so far ends with a parameter reference
    auto param_index = [&](const uchar *name, int len) {
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].length == len && std::memcmp(params[i].name, name, len) == 0)
                return static_cast<int>(i);
        return -1;
    };
    auto add_ref = [&](int argno, int stringify) {
        GcppParamRef r{};
        r.nchars = static_cast<int>(body.size() - last_ref_end);
        r.argno = argno;
        r.stringify = stringify;
        r.raw_before = concat_next;
        r.rest_args = params[argno].rest;
        refs.push_back(r);
        last_ref_end = body.size();
        concat_next = 0;
        ref_at_end = true;
    };
    const uchar *p = bp;
    while (p < limit) {
        uchar c = *p;
        if (c == '"' || c == '\'') {
            // Literals are copied whole, so a parameter name inside quotes is not replaced. A
            // backslash takes the next byte with it, which keeps an escaped quote from ending the
            // literal.
            const uchar *q = p + 1;
            while (q < limit && *q != c) {
                if (*q == '\\' && q + 1 < limit)
                    ++q;
                ++q;
            }
            if (q < limit)
                ++q;
            body.append(reinterpret_cast<const char *>(p), q - p);
            p = q;
            concat_next = 0;
            ref_at_end = false;
            continue;
        }
        char spell = is_paste(p);
        if (spell) {
            bool ws_before = !body.empty() && gcpp_is_hor_space[static_cast<uchar>(body.back())];
            // White space before the operator is dropped, but never below last_ref_end, since the
            // nchars of the references already stored count those bytes.
            while (body.size() > last_ref_end && gcpp_is_hor_space[static_cast<uchar>(body.back())])
                body.pop_back();
            // The operator touches a parameter only if nothing but the dropped white space stood
            // between them. In "a ## b" the reference to a gets raw_after 36, and concat_next then
            // gives b a raw_before of 36; in "a##b" both are 35.
            if (ref_at_end && body.size() == last_ref_end && !refs.empty())
                refs.back().raw_after = spell + (ws_before ? 1 : 0);
            p += (spell == '#') ? 2 : 4;
            bool ws_after = false;
            while (p < limit && gcpp_is_hor_space[*p]) {
                ++p;
                ws_after = true;
            }
            if (p >= limit) {
                gcpp_error("`##' at end of macro definition");
                break;
            }
            concat_next = spell + (ws_after ? 1 : 0);
            continue;
        }
        bool hash_op = (c == '#') || (c == '%' && p + 1 < limit && p[1] == ':' && !gcpp_opt.traditional);
        if (hash_op && c == '%') {
            // "%:" is a digraph only behind an even number of '<'.
            size_t lt = 0;
            // Behind an odd number of '<' the last one pairs with '%' as the digraph "<%", so
            // "<%:" holds no "#". In "<<%:" the count is 2, the shift operator is complete and
            // "%:" is a "#".
            for (size_t k = body.size(); k > 0 && body[k - 1] == '<'; --k)
                ++lt;
            if (lt % 2)
                hash_op = false;
        }
        // Only function-like macros have this operator. In an object-like macro, where nargs is
        // -1, the "#" falls through to the end of the loop and is copied as plain text.
        if (hash_op && nargs >= 0 && !gcpp_opt.traditional) {
            const uchar *q = p + (c == '#' ? 1 : 2);
            bool ws = false;
            while (q < limit && gcpp_is_hor_space[*q]) {
                ++q;
                ws = true;
            }
            const uchar *id = q;
            while (q < limit && gcpp_is_idchar[*q])
                ++q;
            int len = static_cast<int>(q - id);
            bool wide = len == 1 && *id == 'L' && q < limit && (*q == '"' || *q == '\'');
            int argno = (len > 0 && gcpp_is_idstart[*id] && !wide) ? param_index(id, len) : -1;
            if (argno >= 0) {
                // Like the paste marks, stringify records spelling and spacing: "#x" gives 35 and
                // "# x" gives 36.
                add_ref(argno, c + (ws ? 1 : 0));
                p = q;
                continue;
            }
            if (len == 0 || !gcpp_is_idstart[*id] || nargs == 0 || wide)
                gcpp_error("`#' operator is not followed by a macro argument name");
            else
                gcpp_error("`#' operator should be followed by a macro argument name");
            int oplen = c == '#' ? 1 : 2;
            // After the error the operator stays in the body as text and scanning goes on behind
            // it, so the macro still gets defined.
            body.append(reinterpret_cast<const char *>(p), oplen);
            p += oplen;
            concat_next = 0;
            ref_at_end = false;
            continue;
        }
        if (gcpp_is_idstart[c]) {
            const uchar *q = p;
            while (q < limit && gcpp_is_idchar[*q])
                ++q;
            int len = static_cast<int>(q - p);
            bool wide = len == 1 && c == 'L' && q < limit && (*q == '"' || *q == '\'');
            int argno = (nargs > 0 && !wide) ? param_index(p, len) : -1;
            if (argno >= 0) {
                add_ref(argno, 0);
            } else {
                body.append(reinterpret_cast<const char *>(p), len);
                concat_next = 0;
                ref_at_end = false;
            }
            p = q;
            continue;
        }
        // A number is taken with all letters, digits and points that follow, so a parameter named
        // x1 isn't found inside "0x1".
        if (c >= '0' && c <= '9') {
            const uchar *q = p;
            while (q < limit && (gcpp_is_idchar[*q] || *q == '.'))
                ++q;
            body.append(reinterpret_cast<const char *>(p), q - p);
            p = q;
            concat_next = 0;
            ref_at_end = false;
            continue;
        }
        body += static_cast<char>(c);
        ++p;
        // White space leaves both states alone, so that in "a ## b" the blank before the operator
        // doesn't hide that a reference came last.
        if (!gcpp_is_hor_space[c]) {
            concat_next = 0;
            ref_at_end = false;
        }
    }
    // These two bytes count in the length but belong to no reference, as they come after the last
    // one. The comparison of definitions trims them with the other white space at the end.
    if (!gcpp_opt.traditional)
        body += "\n ";
    GcppMacroDef *d = static_cast<GcppMacroDef *>(x_calloc(1, sizeof(GcppMacroDef)));
    d->nargs = nargs;
    d->length = static_cast<int>(body.size());
    d->expansion = reinterpret_cast<uchar *>(gcpp_strndup(body.data(), body.size()));
    d->rest_args = rest_args;
    // tail points to the link to be filled next, so the list keeps the order of the references in
    // the body, which nchars depends on.
    GcppParamRef **tail = &d->pattern;
    for (const GcppParamRef &r : refs) {
        GcppParamRef *n = static_cast<GcppParamRef *>(x_malloc(sizeof(GcppParamRef)));
        *n = r;
        n->next = nullptr;
        *tail = n;
        tail = &n->next;
    }
    std::string names;
    // The names are joined from last to first: parameters (a, b) give "b, a". The order matters
    // only in that it is the same for each definition, because definitions_differ compares these
    // strings.
    for (size_t i = params.size(); i > 0; --i) {
        if (!names.empty())
            names += ", ";
        names.append(reinterpret_cast<const char *>(params[i - 1].name), params[i - 1].length);
    }
    d->argnames = reinterpret_cast<uchar *>(gcpp_strdup(names.c_str()));
    return d;
}

// Returns null if the parameter list is malformed, after reporting it. Name and length are stored
// before that point, so they are set in either case, and the name points into the directive text.
GcppMacroDef *parse_definition(const uchar *buf, const uchar *limit, const uchar **name_out, int *len_out)
{
    const uchar *bp = buf;
    while (bp < limit && gcpp_is_hor_space[*bp])
        ++bp;
    const uchar *symname = bp;
    int sym_length = gcpp_check_name(bp, limit, "macro");
    bp += sym_length;
    *name_out = symname;
    *len_out = sym_length;
    std::vector<Param> params;
    // -1 marks an object-like macro, 0 a macro called with empty parentheses, and a higher value
    // the number of parameters.
    int nargs = -1;
    bool rest_args = false;
    // The parenthesis must touch the name. "#define F(x) x" has one parameter, while "#define F
    // (x)" stops at the blank here and becomes an object-like macro with the body "(x)".
    if (bp < limit && *bp == '(') {
        ++bp;
        nargs = 0;
        while (bp < limit && gcpp_is_hor_space[*bp])
            ++bp;
        if (bp < limit && *bp == ')') {
            ++bp;
        } else {
            while (true) {
                while (bp < limit && gcpp_is_hor_space[*bp])
                    ++bp;
                Param prm{bp, 0, false};
                if (limit - bp >= 3 && std::memcmp(bp, "...", 3) == 0) {
                    prm.name = reinterpret_cast<const uchar *>("__VA_ARGS__");
                    prm.length = 11;
                    prm.rest = true;
                    bp += 3;
                } else {
                    if (bp < limit && !gcpp_is_idstart[*bp] && gcpp_is_idchar[*bp])
                        gcpp_pedantic_warning("invalid character in macro parameter name");
                    while (bp < limit && gcpp_is_idchar[*bp])
                        ++bp;
                    prm.length = static_cast<int>(bp - prm.name);
                    // A name directly followed by "..." takes the rest of the arguments under its
                    // own name, so "args..." is referred to as args and not as __VA_ARGS__.
                    if (limit - bp >= 3 && std::memcmp(bp, "...", 3) == 0) {
                        prm.rest = true;
                        bp += 3;
                    }
                }
                if (prm.length == 0) {
                    if (bp >= limit)
                        gcpp_error("unterminated parameter list in `#define'");
                    else
                        gcpp_error("badly punctuated parameter list in `#define'");
                    return nullptr;
                }
                // References are resolved by name to the first match, so a second parameter of the
                // same name could never be reached; the whole definition is refused.
                for (const Param &o : params)
                    if (o.length == prm.length && std::memcmp(o.name, prm.name, prm.length) == 0) {
                        gcpp_error("duplicate argument name `%.*s' in `#define'", prm.length,
                                   reinterpret_cast<const char *>(prm.name));
                        return nullptr;
                    }
                if (!params.empty() && params.back().rest)
                    gcpp_pedantic_warning("another parameter follows `%s'", "...");
                params.push_back(prm);
                if (prm.rest)
                    rest_args = true;
                while (bp < limit && gcpp_is_hor_space[*bp])
                    ++bp;
                if (bp >= limit) {
                    gcpp_error("unterminated parameter list in `#define'");
                    return nullptr;
                }
                if (*bp == ',') {
                    ++bp;
                    continue;
                }
                if (*bp == ')') {
                    ++bp;
                    break;
                }
                gcpp_error("badly punctuated parameter list in `#define'");
                return nullptr;
            }
            // Only the last parameter takes the rest.
            for (size_t i = 0; i + 1 < params.size(); ++i)
                params[i].rest = false;
            rest_args = !params.empty() && params.back().rest;
            nargs = static_cast<int>(params.size());
        }
    } else if (bp < limit && !gcpp_is_hor_space[*bp] && sym_length > 0) {
        // The macro is defined in both cases and only the kind of message differs. The body begins
        // at the offending byte, so "#define A+1" defines A as "+1".
        if (std::strchr("!\"#%&')*+,-./:;<=>?[\\]^{|}~", *bp))
            gcpp_warning("missing white space after `#define %.*s'", sym_length, reinterpret_cast<const char *>(symname));
        else
            gcpp_pedantic_warning("missing white space after `#define %.*s'", sym_length,
                                  reinterpret_cast<const char *>(symname));
    }
    return collect_body(bp, limit, params, nargs, rest_args);
}

// Literal text equality where runs of white space are equal.
bool same_text(const uchar *a, int na, const uchar *b, int nb, bool first, bool last)
{
    const uchar *ae = a + na, *be = b + nb;
    auto ws = [](uchar c) { return gcpp_is_space[c]; };
    if (first) {
        while (a < ae && ws(*a))
            ++a;
        while (b < be && ws(*b))
            ++b;
    }
    if (last) {
        while (ae > a && ws(ae[-1]))
            --ae;
        while (be > b && ws(be[-1]))
            --be;
    }
    while (a < ae && b < be) {
        if (ws(*a) && ws(*b)) {
            while (a < ae && ws(*a))
                ++a;
            while (b < be && ws(*b))
                ++b;
            continue;
        }
        if (*a != *b)
            return false;
        ++a;
        ++b;
    }
    return a == ae && b == be;
}

// True when the two definitions differ.
bool definitions_differ(const GcppMacroDef *d1, const GcppMacroDef *d2)
{
    // This also separates "F" from "F()", with -1 against 0, even if their bodies are equal.
    if (d1->nargs != d2->nargs)
        return true;
    // Renaming a parameter makes a different definition, although the references below hold only
    // argument numbers.
    if (std::strcmp(reinterpret_cast<const char *>(d1->argnames), reinterpret_cast<const char *>(d2->argnames)))
        return true;
    const GcppParamRef *a1 = d1->pattern, *a2 = d2->pattern;
    const uchar *p1 = d1->expansion, *p2 = d2->expansion;
    bool first = true;
    // Walks both reference lists in step and compares the literal text in front of each pair; p1
    // and p2 advance by nchars so that they end at the text behind the last reference, which the
    // final comparison covers.
    for (; a1 && a2; a1 = a1->next, a2 = a2->next) {
        if (a1->argno != a2->argno || a1->stringify != a2->stringify || a1->raw_before != a2->raw_before ||
            a1->raw_after != a2->raw_after)
            return true;
        if (!same_text(p1, a1->nchars, p2, a2->nchars, first, false))
            return true;
        p1 += a1->nchars;
        p2 += a2->nchars;
        first = false;
    }
    if (a1 || a2)
        return true;
    return !same_text(p1, static_cast<int>(d1->expansion + d1->length - p1), p2,
                      static_cast<int>(d2->expansion + d2->length - p2), first, true);
}

// Searches from the top of the input stack down to the nearest level with a file name, so messages
// and recorded positions refer to a file rather than to a nameless buffer above it. If no level
// has a name, the top one is used.
GcppBuffer *current_file_level()
{
    for (int i = gcpp_indepth; i >= 0; --i)
        if (gcpp_input_stack[i].fname)
            return &gcpp_input_stack[i];
    return &gcpp_input_stack[gcpp_indepth];
}
} // namespace

// Returns 1 when the definition is malformed or has no name, and 0 otherwise, even if a
// redefinition was reported: the new definition replaces the old one all the same.
int gcpp_do_define(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir)
{
    const uchar *name;
    int len;
    GcppMacroDef *d = parse_definition(start, limit, &name, &len);
    if (!d)
        return 1;
    GcppBuffer *ip = current_file_level();
    d->line = ip->lineno;
    d->file = ip->nominal_fname;
    d->predefined = op == nullptr;
    if (len == 0)
        return 1;
    int hash = gcpp_hash(name, len, GCPP_HASHSIZE);
    GcppHashNode *hp = gcpp_lookup(name, len, hash);
    // Stays true for a name that has no entry yet, so that a new macro is passed to the debug
    // output just like a changed one.
    bool changed = true;
    if (hp) {
        bool ok = false;
        if (hp->kind == T_PCSTRING)
            ok = true;
        else if (hp->kind == T_DEFINE || hp->kind == T_DISABLED)
            ok = !definitions_differ(d, hp->value.defn);
        else if ((hp->kind == T_CONST || hp->kind == T_USER_LABEL_PREFIX || hp->kind == T_REGISTER_PREFIX ||
                  hp->kind == T_IMMEDIATE_PREFIX) &&
                 !gcpp_done_initializing)
            ok = true;   // the command line describes the target: its prefixes replace the built-in ones
        changed = !ok;
        if (!ok) {
            gcpp_pedantic_warning("`%.*s' redefined", len, reinterpret_cast<const char *>(name));
            // Only these two kinds hold a definition with a file and line to point to; for
            // built-in kinds the second message is left out.
            if (hp->kind == T_DEFINE || hp->kind == T_DISABLED)
                gcpp_pedantic_warning_at(hp->value.defn->file, hp->value.defn->line,
                                         "this is the location of the previous definition");
        }
        if (hp->kind == T_DISABLED) {
            // Redefined inside its own expansion: the old body stays in use
            // until that level ends.
            hp->value.defn = d;
        } else {
            hp->kind = T_DEFINE;
            hp->value.defn = d;
        }
    } else {
        hp = gcpp_install(name, len, T_DEFINE, nullptr, hash);
        hp->value.defn = d;
    }
    // "-pcp" keeps every definition in the text; "-g3" the new and changed ones.
    if (op && !gcpp_opt.no_output && (gcpp_pcp_file || (gcpp_opt.debug_output && changed)))
        gcpp_pass_directive(start, limit, op, dir);
    return 0;
}

int gcpp_do_undef(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *dir)
{
    uchar *bp = start;
    while (bp < limit && gcpp_is_hor_space[*bp])
        ++bp;
    int len = gcpp_check_name(bp, limit, "macro");
    GcppHashNode *hp;
    if (op && gcpp_pcp_file && !gcpp_opt.debug_output && !gcpp_opt.no_output)
        gcpp_pass_directive(start, limit, op, dir);
    // Looks the name up again after each deletion, so every entry under it is removed and not just
    // the newest. An unknown macro is no error: the loop simply doesn't run. With length 0, when
    // no name was found, nothing is looked up.
    while (len > 0 && (hp = gcpp_lookup(bp, len, -1)) != nullptr) {
        if (op && gcpp_opt.debug_output && !gcpp_opt.no_output)
            gcpp_pass_directive(start, limit, op, dir);
        if (hp->kind != T_DEFINE && hp->kind != T_DISABLED)
            gcpp_warning("undefining `%s'", hp->name);
        if (hp->kind == T_DISABLED) {
            // Its expansion level still refers to it: keep the entry, hide it.
            for (int i = 0; i <= gcpp_indepth; ++i)
                if (gcpp_input_stack[i].macro == hp)
                    gcpp_input_stack[i].macro = nullptr;
        }
        gcpp_delete_name(hp);
    }
    if (gcpp_opt.pedantic) {
        bp += len;
        while (bp < limit && gcpp_is_hor_space[*bp])
            ++bp;
        if (bp < limit)
            gcpp_pedantic_warning("garbage after `#undef' directive");
    }
    return 0;
}

// Nominal file names of #line, each stored once.
static GcppHashNode *line_names[GCPP_ASSERT_HASHSIZE];

// Empties the buckets without freeing the nodes. Names handed out earlier are no longer found, and
// the next #line with the same name gets a new node.
void gcpp_define_reset()
{
    for (auto &p : line_names)
        p = nullptr;
}

// Returns the same pointer for equal names. The callers' structures keep that pointer without
// copying it: the input level as nominal_fname, and from there conditional frames and macro
// definitions.
static const char *line_name(const std::string &name)
{
    int h = gcpp_hash(reinterpret_cast<const uchar *>(name.data()), static_cast<int>(name.size()), GCPP_ASSERT_HASHSIZE);
    for (GcppHashNode *n = line_names[h]; n; n = n->next)
        if (n->length == static_cast<int>(name.size()) && std::memcmp(n->name, name.data(), name.size()) == 0)
            return n->name;
    // Node and text share one block: the name starts right behind the node, and the extra byte
    // holds its final zero.
    GcppHashNode *n = static_cast<GcppHashNode *>(x_calloc(1, sizeof(GcppHashNode) + name.size() + 1));
    n->name = reinterpret_cast<char *>(n + 1);
    std::memcpy(n->name, name.data(), name.size());
    n->name[name.size()] = 0;
    n->length = static_cast<int>(name.size());
    n->next = line_names[h];
    line_names[h] = n;
    return n->name;
}

// The operand is expanded first, so macros may supply the number and the name. The input level is
// changed only after everything has been parsed, so a malformed directive leaves line and file
// name as they were.
int gcpp_do_line(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *)
{
    GcppBuffer *ip = &gcpp_input_stack[gcpp_indepth];
    GcppBuffer tem = gcpp_expand_to_temp(start, limit, 0, false);
    const uchar *bp = tem.buf, *end = tem.buf + tem.length;
    auto fail = [&](const char *msg) {
        gcpp_error("%s", msg);
        x_free(tem.buf);
        return 0;
    };
    while (bp < end && gcpp_is_space[*bp])
        ++bp;
    if (bp >= end || !(*bp >= '0' && *bp <= '9'))
        return fail("invalid format `#line' directive");
    uint64_t n = 0;
    bool big = false;
    while (bp < end && *bp >= '0' && *bp <= '9') {
        n = n * 10 + (*bp++ - '0');
        // The check runs after each digit and big is never cleared, so a number long enough to
        // wrap n is still refused. 2147483647 is the largest line accepted.
        if (n > 2147483647u)
            big = true;
    }
    if (big)
        return fail("line number out of range in `#line' directive");
    if (gcpp_opt.pedantic && n < 1)
        gcpp_pedantic_warning("line number out of range in `#line' directive");
    while (bp < end && gcpp_is_space[*bp])
        ++bp;
    int file_change = 0;
    std::string fname;
    bool have_name = false;
    char sys = -1;
    if (bp < end && *bp == '"') {
        ++bp;
        while (true) {
            if (bp >= end || *bp == '\n')
                return fail("invalid format `#line' directive");
            if (*bp == '"') {
                ++bp;
                break;
            }
            if (*bp == '\\') {
                ++bp;
                bool abandon = false;
                int ch = gcpp_parse_escape(&bp, end, 0xff, &abandon);
                // The escape parser gave up, so the directive is dropped without a further message
                // from here; the expanded text still has to be freed.
                if (abandon) {
                    x_free(tem.buf);
                    return 0;
                }
                // A negative result stands for no character, so nothing is added to the name.
                if (ch >= 0)
                    fname += static_cast<char>(ch);
                continue;
            }
            fname += static_cast<char>(*bp++);
        }
        have_name = true;
        while (bp < end && gcpp_is_space[*bp])
            ++bp;
        if (bp < end) {
            if (gcpp_opt.pedantic)
                gcpp_pedantic_warning("garbage at end of `#line' directive");
            // Accepts one flag digit if white space or the end follows, and steps over both. The
            // flags must come in order: 1 or 2, then 3, then 4. In "1 3" both are taken, while in
            // "3 1" the 1 is left over and the directive fails.
            auto flag = [&](char f) {
                if (bp < end && *bp == f && (bp + 1 >= end || gcpp_is_space[bp[1]])) {
                    ++bp;
                    while (bp < end && gcpp_is_space[*bp])
                        ++bp;
                    return true;
                }
                return false;
            };
            if (flag('1'))
                file_change = 1;
            else if (flag('2'))
                file_change = 2;
            if (flag('3'))
                sys = 1;
            if (flag('4'))
                sys = 2;
            if (bp < end)
                return fail("invalid format `#line' directive");
        }
    } else if (bp < end) {
        return fail("invalid format `#line' directive");
    }
    if (sys >= 0)
        ip->system_header = sys;
    else if (file_change)
        ip->system_header = 0;
    if (have_name)
        ip->nominal_fname = line_name(fname);
    ip->lineno = static_cast<int>(n) - 1;
    x_free(tem.buf);
    // The newline that ends the directive raises the line to n.
    gcpp_write_line_marker(ip, op, 0, file_change);
    return 0;
}

// The message is the operand as written, without macro expansion. Its length is passed to the
// format because the text has no final zero of its own.
int gcpp_do_error(uchar *start, uchar *limit, GcppBuffer *, const GcppDirective *)
{
    while (start < limit && gcpp_is_hor_space[*start])
        ++start;
    gcpp_error("#error %.*s", static_cast<int>(limit - start), reinterpret_cast<const char *>(start));
    return 0;
}

// Reported through gcpp_pedantic_warning, so it is subject to the same handling as the pedantic
// messages, though no option is tested here.
int gcpp_do_warning(uchar *start, uchar *limit, GcppBuffer *, const GcppDirective *)
{
    while (start < limit && gcpp_is_hor_space[*start])
        ++start;
    gcpp_pedantic_warning("#warning %.*s", static_cast<int>(limit - start), reinterpret_cast<const char *>(start));
    return 0;
}

int gcpp_do_ident(uchar *start, uchar *limit, GcppBuffer *op, const GcppDirective *)
{
    GcppBuffer *ip = current_file_level();
    if (gcpp_opt.pedantic && !ip->system_header)
        gcpp_pedantic_warning("ANSI C does not allow `#ident'");
    GcppBuffer tem = gcpp_expand_to_temp(start, limit, 0, false);
    // The operand has been expanded by now even if nothing is written, so errors in it are
    // reported in both cases, and the temporary buffer is freed on the common path below.
    if (op && !gcpp_opt.no_output) {
        gcpp_put_str(op, "#ident ");
        const uchar *p = tem.buf;
        while (p < tem.buf + tem.length && gcpp_is_hor_space[*p])
            ++p;
        gcpp_put_text(op, p, tem.buf + tem.length - p);
    }
    x_free(tem.buf);
    return 0;
}

int gcpp_do_sccs(uchar *, uchar *, GcppBuffer *, const GcppDirective *)
{
    if (gcpp_opt.pedantic)
        gcpp_pedantic_warning("ANSI C does not allow `#sccs'");
    return 0;
}

int gcpp_do_pragma(uchar *start, uchar *limit, GcppBuffer *, const GcppDirective *)
{
    while (start < limit && gcpp_is_hor_space[*start])
        ++start;
    if (limit - start >= 4 && std::memcmp(start, "once", 4) == 0) {
        // The innermost level that has an include record is the file being read; the empty name
        // marks it as one to include once, and gcpp_record_guard lets no later guard replace that.
        for (int i = gcpp_indepth; i >= 0; --i)
            if (gcpp_input_stack[i].inc) {
                gcpp_record_guard(gcpp_input_stack[i].inc, "");
                break;
            }
    } else if (limit - start >= 14 && std::memcmp(start, "implementation", 14) == 0) {
        const uchar *p = start + 14;
        while (p < limit && gcpp_is_hor_space[*p])
            ++p;
        if (p < limit && *p == '"') {
            const uchar *q = ++p;
            while (q < limit && *q != '"')
                ++q;
            std::string name(reinterpret_cast<const char *>(p), q - p);
            // Compares the quoted name with the base name of each recorded include file, so
            // directories don't matter. The first match is enough, and the return gives one
            // warning even if several files share that name.
            for (int b = 0; b < GCPP_INCLUDE_HASHSIZE; ++b)
                for (GcppIncludeFile *f = gcpp_include_hashtab[b]; f; f = f->next)
                    if (name == gcpp_base_name(f->fname)) {
                        gcpp_warning("`#pragma implementation' for \"%s\" appears after its #include", name.c_str());
                        return 0;
                    }
        }
    }
    return 0;
}

// ------------------------------------------------------------ assertions

GcppAssertToken *gcpp_read_token_list(uchar **bpp, uchar *limit, int *error_flag)
{
    uchar *bp = *bpp;
    GcppAssertToken *first = nullptr, **tail = &first;
    int depth = 1;
    *error_flag = 0;
    ++bp;   // the "("
    while (depth > 0) {
        while (bp < limit && gcpp_is_space[*bp])
            ++bp;
        if (bp >= limit) {
            gcpp_error("unterminated token sequence in `#assert' or `#unassert'");
            *error_flag = 1;
            return first;
        }
        uchar *tok = bp;
        if (*bp == '(') {
            ++depth;
            ++bp;
        } else if (*bp == ')') {
            // Inner parentheses are tokens, the outer pair isn't: "(a (b))" gives the four tokens
            // a, "(", b and ")". The inner ")" lowers depth from 2 to 1 and is stored; the last
            // one reaches 0 and ends the list.
            if (--depth == 0) {
                ++bp;
                break;
            }
            ++bp;
        } else if (*bp == '"' || *bp == '\'') {
            uchar q = *bp++;
            // A literal without its end quote runs to limit; the next round of the loop then finds
            // no closing parenthesis and reports the error.
            while (bp < limit && *bp != q) {
                if (*bp == '\\' && bp + 1 < limit)
                    ++bp;
                ++bp;
            }
            if (bp < limit)
                ++bp;
        } else {
            // Everything up to white space, a parenthesis or a quote is one token, so "x86-64"
            // isn't split at the hyphen.
            while (bp < limit && !gcpp_is_space[*bp] && *bp != '(' && *bp != ')' && *bp != '"' && *bp != '\'')
                ++bp;
        }
        GcppAssertToken *t = static_cast<GcppAssertToken *>(x_malloc(sizeof(GcppAssertToken)));
        t->length = static_cast<int>(bp - tok);
        t->text = reinterpret_cast<uchar *>(gcpp_strndup(reinterpret_cast<const char *>(tok), t->length));
        t->next = nullptr;
        *tail = t;
        tail = &t->next;
    }
    *bpp = bp;
    return first;
}

static void free_tokens(GcppAssertToken *t)
{
    while (t) {
        GcppAssertToken *n = t->next;
        x_free(t->text);
        x_free(t);
        t = n;
    }
}

// White space was dropped when the lists were read, so "(a b)" and "(a   b)" are equal. Both lists
// must end together, otherwise one is merely the beginning of the other.
static bool same_tokens(const GcppAssertToken *a, const GcppAssertToken *b)
{
    for (; a && b; a = a->next, b = b->next)
        if (a->length != b->length || std::memcmp(a->text, b->text, a->length) != 0)
            return false;
    return !a && !b;
}

// hash must come from gcpp_hash with GCPP_ASSERT_HASHSIZE; it is used as an index without a check.
static GcppAssertion *assertion_lookup(const uchar *name, int len, int hash)
{
    for (GcppAssertion *a = gcpp_assertion_hashtab[hash]; a; a = a->next)
        if (a->length == len && std::memcmp(a->name, name, len) == 0)
            return a;
    return nullptr;
}

// Adds an answer to a name and creates the name on first use, so one name can hold several answers
// at a time. Returns 1 if the token list is missing, unterminated or empty.
int gcpp_do_assert(uchar *start, uchar *limit, GcppBuffer *, const GcppDirective *)
{
    GcppBuffer *ip = current_file_level();
    if (gcpp_opt.pedantic && gcpp_done_initializing && !ip->system_header)
        gcpp_pedantic_warning("ANSI C does not allow `#assert'");
    uchar *bp = start;
    while (bp < limit && gcpp_is_hor_space[*bp])
        ++bp;
    uchar *symname = bp;
    int len = gcpp_check_name(bp, limit, "assertion");
    bp += len;
    while (bp < limit && gcpp_is_space[*bp])
        ++bp;
    if (bp >= limit || *bp != '(') {
        gcpp_error("missing token-sequence in `#assert'");
        return 1;
    }
    int err = 0;
    GcppAssertToken *tokens = gcpp_read_token_list(&bp, limit, &err);
    if (err) {
        free_tokens(tokens);
        return 1;
    }
    if (!tokens) {
        gcpp_error("empty token-sequence in `#assert'");
        return 1;
    }
    int hash = gcpp_hash(symname, len, GCPP_ASSERT_HASHSIZE);
    GcppAssertion *a = assertion_lookup(symname, len, hash);
    if (!a) {
        if (len == 7 && std::memcmp(symname, "defined", 7) == 0)
            gcpp_error("`defined' redefined as assertion");
        // Name and node share one block, so a single x_free releases both. The memory is zeroed,
        // which leaves prev null for the new head of the bucket and answers empty.
        a = static_cast<GcppAssertion *>(x_calloc(1, sizeof(GcppAssertion) + len + 1));
        a->name = reinterpret_cast<char *>(a + 1);
        std::memcpy(a->name, symname, len);
        a->length = len;
        a->bucket = &gcpp_assertion_hashtab[hash];
        a->next = *a->bucket;
        if (a->next)
            a->next->prev = a;
        *a->bucket = a;
    }
    GcppAnswer *ans = static_cast<GcppAnswer *>(x_malloc(sizeof(GcppAnswer)));
    // The answer takes ownership of the token list. It isn't compared with existing answers, so
    // asserting the same one twice stores it twice.
    ans->tokens = tokens;
    ans->next = a->answers;
    a->answers = ans;
    return 0;
}

// With a token list only the equal answers go; without one the whole assertion is removed. A name
// that was never asserted is no error, but its token list is still read and checked.
int gcpp_do_unassert(uchar *start, uchar *limit, GcppBuffer *, const GcppDirective *)
{
    GcppBuffer *ip = current_file_level();
    if (gcpp_opt.pedantic && gcpp_done_initializing && !ip->system_header)
        gcpp_pedantic_warning("ANSI C does not allow `#unassert'");
    uchar *bp = start;
    while (bp < limit && gcpp_is_hor_space[*bp])
        ++bp;
    uchar *symname = bp;
    int len = gcpp_check_name(bp, limit, "assertion");
    bp += len;
    while (bp < limit && gcpp_is_space[*bp])
        ++bp;
    int hash = gcpp_hash(symname, len, GCPP_ASSERT_HASHSIZE);
    GcppAssertion *a = assertion_lookup(symname, len, hash);
    if (bp < limit && *bp == '(') {
        int err = 0;
        GcppAssertToken *tokens = gcpp_read_token_list(&bp, limit, &err);
        if (err) {
            free_tokens(tokens);
            return 1;
        }
        if (!tokens) {
            gcpp_error("empty token list in `#unassert'");
            return 1;
        }
        if (a) {
            // pp points to the link that leads to the current answer, so the first one needs no
            // special case. After a removal it stays in place, as the link already leads to the
            // next answer, and repeated equal answers are all removed.
            GcppAnswer **pp = &a->answers;
            while (*pp) {
                if (same_tokens((*pp)->tokens, tokens)) {
                    GcppAnswer *dead = *pp;
                    *pp = dead->next;
                    free_tokens(dead->tokens);
                    x_free(dead);
                } else {
                    pp = &(*pp)->next;
                }
            }
        }
        free_tokens(tokens);
    } else if (a) {
        while (a->answers) {
            GcppAnswer *n = a->answers->next;
            free_tokens(a->answers->tokens);
            x_free(a->answers);
            a->answers = n;
        }
        // The node has to be out of the chain before it is freed. If it was the head, the bucket
        // itself must be moved on too, and the stored bucket pointer allows that without hashing
        // again.
        if (a->prev)
            a->prev->next = a->next;
        if (a->next)
            a->next->prev = a->prev;
        if (*a->bucket == a)
            *a->bucket = a->next;
        x_free(a);
    }
    return 0;
}

// Without an answer the result tells whether the name has an entry; with one, whether a stored
// answer has the same tokens. The list passed in is only compared, so freeing it remains with the
// caller.
int gcpp_test_assertion(const uchar *name, int len, int answer_given, GcppAssertToken *tokens)
{
    GcppBuffer *ip = current_file_level();
    if (gcpp_opt.pedantic && !ip->system_header)
        gcpp_pedantic_warning("ANSI C does not allow testing assertions");
    int hash = gcpp_hash(name, len, GCPP_ASSERT_HASHSIZE);
    GcppAssertion *a = assertion_lookup(name, len, hash);
    if (!a)
        return 0;
    if (!answer_given)
        return 1;
    for (GcppAnswer *ans = a->answers; ans; ans = ans->next)
        if (same_tokens(ans->tokens, tokens))
            return 1;
    return 0;
}
