// Formatted text lists for spreadsheets and databases, and the source of the
// byte-offset program that prints the offsets and sizes of struct members.
#include "stree/textlists.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/file_tables.h"
#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/outputs.h"
#include "core/pageframe.h"
#include "core/poll.h"
#include "core/scanner.h"
#include "stree/settings.h"
#include "core/strlist.h"
#include "core/utils.h"
#include "stree/model.h"
#include "stree/reports.h"

// Writes type listings for other tools and generates a C or C++ program that prints structure
// layouts. One path sorts the caller's type array and writes a separated table of types with their
// file and line, then has the file and directory tables written. The other turns the names in
// offset_type_names into one numbered function per structure or union, then a main that calls them
// in the same order. The generated text is built from parsed names, so helpers escape it for
// string literals and comments and cut declarators down to expressions the compiler accepts. Both
// paths reorder the array they are given and stop when their output cannot be opened.
FILE *stree_open_output(const char *name, const char *failure)
{
    return output_open_reported(name, "w", failure);
}

void stree_close_output(FILE *stream)
{
    close_written_file(stream);
}

namespace {

// Structures and unions count only when they have members. Enums, classes and interfaces also
// count with an empty member list, provided TYPE_HAS_BODY shows that a body was seen.
bool has_members_or_body(const TypeDefinition *d)
{
    if (d->members)
        return true;
    return (d->kind & (TYPE_ENUM | TYPE_CLASS | TYPE_INTERFACE)) && (d->kind & TYPE_HAS_BODY);
}

const char *text_or_empty(const char *s) { return s ? s : ""; }

// Text for a C string literal of the generated program: backslashes and
// double quotes escaped, control characters as octal escapes, and "??" broken
// so that no trigraph forms.
std::string literal_text(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The unsigned type matters for bytes of 0x80 and above: as negative values they would
        // pass the test for control characters, whereas here they are copied unchanged.
        unsigned char c = (unsigned char)text[i];
        if (c == '\\' || c == '"') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            // Three digits are always written because an octal escape takes at most three. A tab
            // becomes \011, and a digit that follows it in the text stays a separate character.
            snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else if (c == '?' && i + 1 < text.size() && text[i + 1] == '?') {
            // Writes one question mark and a backslash; the next round adds the following question
            // mark, which completes the escape. Three in a row come out as ?\?\?.
            out += "?\\";
        } else {
            out += (char)c;
        }
    }
    return out;
}

// Text for a comment of the generated program: "*/" cannot end it.
std::string comment_text(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/')
            out += ' ';
    }
    return out;
}

// Fixed head of the generated program. There, s__ holds the end of the last sized member, b__
// suppresses gap messages after a member whose size is unknown, and m__ records that a member was
// measured. With a char at 0 and a 4-byte int at 4, s__ is 1 when the int arrives, so 3 alignment
// bytes are reported at offset 1. For a union, s__ grows to the largest member instead, and
// totalsize_ reports what is left up to sizeof as padding.
const char *const offset_head[] = {
    "/* ZEB_OFFS.C / ZEB_OFFS.CPP */",
    "/* DATA STRUCTURE BYTE OFFSET CALCULATION (option -O) */",
    nullptr,   // generator line
    "",
    "#include <stdio.h>",
    "",
    "/* AT THIS PLACE YOU MUST DEFINE THE NECESSARY DATA TYPES AND/OR DECLARE",
    "   THE INCLUDE FILES IN WHICH THEY ARE DEFINED !! */",
    "",
    "",
    "/* macro definitions */",
    "#define VAROFS_S(T,Y,Z)   varofs_s(#Z,(unsigned long)&((T*)0)->Y,(unsigned long)sizeof(((T*)0)->Z))",
    "#define VAROFS_F(T,Y,Z)   varofs_f(#Z,(unsigned long)&((T*)0)->Y)",
    "#define VAROFS_U(T,Z)     varofs_u(#Z,(unsigned long)sizeof(((T*)0)->Z))",
    "#define TOTALSIZE_(T)     totalsize_((unsigned long)sizeof(T))",
    "",
    "/* variable definitions */",
    "unsigned long s__, b__, m__;",
    "",
    "/* function definitions */",
    "void title_(const char *location)",
    "{",
    "  printf(\"%s\\n\",location);",
    "  printf(\"member                                    byteoffset (dec/hex)    size\\n\");",
    "  s__=0L;",
    "  b__=0L;",
    "  m__=0L;",
    "}",
    "",
    "void varofs_s(const char *var, unsigned long y, unsigned long size)",
    "{",
    "  if((s__ != y) && !b__)",
    "    printf(\"      %-38.38s %7lu  %08lx %7lu\\n\",\"(**** alignment bytes ****)\",s__,s__,y-s__);",
    "  printf(\"  %-42.42s %7lu  %08lx %7lu\\n\",var,y,y,size);",
    "  s__=y+size;",
    "  b__=0L;",
    "  m__=1L;",
    "}",
    "",
    "void varofs_f(const char *var, unsigned long y)",
    "{",
    "  printf(\"  %-42.42s %7lu  %08lx %7lu\\n\",var,y,y,0UL);",
    "  m__=1L;",
    "}",
    "",
    "void varofs_u(const char *var, unsigned long size)",
    "{",
    "  printf(\"  %-42.42s %7lu  %08lx %7lu\\n\",var,0UL,0UL,size);",
    "  if(size > s__)",
    "    s__=size;",
    "  b__=0;",
    "  m__=1L;",
    "}",
    "",
    "void bitfield_(const char *string)",
    "{",
    "  printf(\"  %s  (**** bitfield, no size or alignment computed ****)\\n\",string);\n  b__=1L;",
    "}",
    "",
    "void method_(const char *string)",
    "{",
    "  printf(\"  %s  (**** method, no size or alignment computed ****)\\n\",string);\n  b__=1L;",
    "}",
    "",
    "void totalsize_(unsigned long size)",
    "{",
    "  if((size != s__) && !b__ && m__)",
    "    printf(\"      %-38.38s %7lu  %08lx %7lu\\n\",\"(**** padding bytes ****)\",s__,s__,size - s__);",
    "  printf(\"%-44.44s %7lu  %08lx\\n\\n\",\"total size\",size,size);",
    "}",
    "",
};

// A data member that points to a function ("(*name)()", "*(*name)()"):
// its declarator group stands first.
bool is_function_pointer(const char *name)
{
    // Leading * and & belong to the return type: *(*name)() reaches the parenthesis and is a
    // pointer, while *name() stops at the n and is not.
    while (*name == '*' || *name == '&')
        ++name;
    return *name == '(';
}

bool is_struct_or_union(const TypeDefinition *d)
{
    return (d->kind & (TYPE_STRUCT | TYPE_UNION)) != 0;
}

}  // namespace

// Writes ZEBITEMS.TXT itself and leaves the other two tables to their own writers. The array stays
// sorted by name, file and line afterwards. The first failure to open or close an output ends the
// whole sequence, so later tables are not attempted.
void stree_write_text_tables(TypeEntry **array)
{
    const char sep = table_separator;
    const char *items_name = "ZEBITEMS.TXT";
    FILE *f = table_open(items_name, "\nerror opening output file %s: %s\n");
    if (!f)
        return;
    msg_printf("writing formatted output: %s", items_name);
    stree_sort_types(array, stree_compare_name_file_line);
    stree_clear_marks();
    checked_fprintf(f, "DATA TYPE%cFILE%cLINE\n", sep, sep);
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeEntry *e = array[i];
        // Placeholder entries are passed over before their definition is looked at.
        if (strcmp(e->name, placeholder_name) == 0)
            continue;
        const TypeDefinition *d = e->definition;
        if (!has_members_or_body(d))
            continue;
        const FileRecord *file = d->file;
        // Directory and name are written back to back as one column. A definition without a file
        // record leaves that column empty but keeps both separators, so the column count stays the
        // same.
        checked_fprintf(f, "%s%c%s%s%c%u\n", e->name, sep, file ? text_or_empty(file->dir) : "",
                        file ? text_or_empty(file->name) : "", sep, d->line);
    }
    if (!output_close_reported(f, items_name))
        return;

    if (!write_file_table("ZEBFILES.TXT", sep) || !write_directory_table("ZEBDIRS.TXT", sep))
        return;
    msg_printf("\n");
}

// Reduces a declarator to an operand for the VAROFS macros. With more set it writes the offset
// operand and a comma, otherwise the last operand and the end of the call. For m[2][3] the two
// calls give "m[0][0]," and "m);", so the offset is taken from the first element and sizeof covers
// the whole array.
void offs_write_member_ref(FILE *stream, const char *name, bool more)
{
    const char *p = name;
    // Skips pointer stars and opening parentheses, so (*fn)() is reduced to fn.
    while (*p && !scan_is_ident_char((unsigned char)*p))
        ++p;
    std::string ref;
    while (*p && scan_is_ident_char((unsigned char)*p))
        ref += *p++;
    if (more) {
        while (*p == '[') {
            int depth = 0;
            // Skip the whole group, nested brackets included.
            do {
                // Counting depth keeps a subscript that itself contains brackets in one group. The
                // test for the end of the string stops the loop when a bracket is left open.
                if (*p == '[')
                    ++depth;
                else if (*p == ']')
                    --depth;
                ++p;
            } while (*p && depth > 0);
            ref += "[0]";
        }
    }
    checked_fprintf(stream, "%s%s", ref.c_str(), more ? "," : ");\n");
}

// Generates the offset program for the names asked for. Without such names it does nothing, unless
// offset_collect_recursive is set, in which case every structure and union with members is taken,
// in sorted order.
void stree_write_offset_program(TypeEntry **array)
{
    if (!offset_type_names) {
        if (!offset_collect_recursive)
            return;
        stree_sort_types(array, stree_compare_name_file_line);
        for (uint32_t i = 0; i < type_entry_count; ++i) {
            const TypeDefinition *d = array[i]->definition;
            if (d->members && is_struct_or_union(d))
                strlist_append_unique(array[i]->name, &offset_type_names);
        }
    }
    const char *name = (option_word_a & OPT_CPLUSPLUS) ? "ZEB_OFFS.CPP" : "ZEB_OFFS.C";
    FILE *f = table_open(name, "error opening %s: %s\n");
    if (!f)
        return;
    msg_printf("writing byteoffset file %s\n", name);

    const std::string family = notice_lines[0];
    // The null entry in the head marks where the generator line goes, as its text is known only at
    // run time.
    for (const char *line : offset_head) {
        if (line)
            checked_fprintf(f, "%s\n", line);
        else
            checked_fprintf(f, "/* generated by ZEBWIN: %s */\n", comment_text(family).c_str());
    }

    // A definition is written once, under a name of the structure or union
    // itself: its tag when it has one (a typedef name may name a pointer to
    // it), else the name asked for.
    std::unordered_map<const TypeDefinition *, const TypeEntry *> tags;
    // Maps each definition to its tagged entry; emplace keeps the first one found. Entry names
    // carry the keyword, so "struct foo" can go straight into a macro's type operand. NONAME_
    // entries are left out because the generated source could not refer to such a type.
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        const TypeEntry *e = array[i];
        if ((strncmp(e->name, "struct ", 7) == 0 || strncmp(e->name, "union ", 6) == 0) &&
            !strstr(e->name, " NONAME_"))
            tags.emplace(e->definition, e);
    }
    std::unordered_set<const TypeDefinition *> written;
    unsigned long counter = 0;
    for (StringNode *node = offset_type_names; node; node = node->next) {
        poll_gui_events();
        if (strstr(node->text, " NONAME_"))
            continue;
        TypeEntry *chain = type_table[hash_name(node->text)];
        if (!chain)
            continue;
        TypeEntry *e = stree_find_type_in_chain(node->text, chain);
        // The insert stands last so that a definition is marked as written only after the lookup
        // and the kind test succeed. If a typedef and its tag are both listed, the second one met
        // finds the definition present and is skipped.
        if (!e || !is_struct_or_union(e->definition) || !written.insert(e->definition).second)
            continue;
        const TypeDefinition *d = e->definition;
        auto tag = tags.find(d);
        const std::string t = tag != tags.end() ? tag->second->name : node->text;
        const bool is_struct = (d->kind & TYPE_STRUCT) != 0;
        const FileRecord *file = d->file;
        std::string title = str_format("%s <%s> <%s%s, %u>", t.c_str(), is_struct ? "S" : "U",
                                       file ? text_or_empty(file->dir) : "",
                                       file ? text_or_empty(file->name) : "", d->line);
        // The counter advances only for types that are really written, so the function numbers
        // have no gaps and main can call 1 to counter.
        ++counter;
        checked_fprintf(f, "/* %s */\n", comment_text(title).c_str());
        checked_fprintf(f, "void typesize%05lu(void)\n{\n  title_(\"%s\");\n", counter,
                        literal_text(title).c_str());
        // Offsets count from the start of the type, as offsetof does.
        for (TypeMember *m = d->members; m; m = m->next) {
            // The order of the tests matters: methods are taken out first, then any name with a
            // colon counts as a bitfield. Neither may reach the VAROFS macros, since C allows no
            // address or sizeof of a bitfield.
            if (stree_is_method_name(m->name) && !is_function_pointer(m->name)) {
                // A member function has no offset or size of its own.
                checked_fprintf(f, "  method_(\"%s\");\n", literal_text(m->name).c_str());
            } else if (strchr(m->name, ':')) {
                checked_fprintf(f, "  bitfield_(\"%s\");\n", literal_text(m->name).c_str());
            } else if (is_struct && strstr(m->name, "[]")) {
                // A flexible array member has an offset but no size.
                checked_fprintf(f, "  VAROFS_F(%s,", t.c_str());
                offs_write_member_ref(f, m->name, true);
                offs_write_member_ref(f, m->name, false);
            } else {
                checked_fprintf(f, "  VAROFS_%s(%s,", is_struct ? "S" : "U", t.c_str());
                // VAROFS_U has no offset operand because union members all start at 0, so only the
                // name is written for a union.
                if (is_struct)
                    offs_write_member_ref(f, m->name, true);
                offs_write_member_ref(f, m->name, false);
            }
            // Types of members join the list being walked. The loop reads node->next after this
            // body, so names added behind the current node are still handled in this run, and
            // nested structures are followed to any depth.
            if (offset_collect_recursive && m->member_type && m->member_type->definition->members)
                strlist_append_unique(m->member_type->name, &offset_type_names);
        }
        checked_fprintf(f, "  TOTALSIZE_(%s);\n}\n\n", t.c_str());
    }

    time_t now = time(nullptr);
    char when[32] = "";
    struct tm local;
    // If the local time cannot be obtained, the text stays empty and the generated line shows 24
    // blanks in its place.
    if (localtime_r(&now, &local))
        strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y", &local);
    checked_fprintf(f, "int main(void)\n{\n");
    // Doubled percent signs and backslashes survive this call as single ones for the generated
    // printf. The notice text is passed there as an argument, so a percent sign in it is not read
    // as a format.
    checked_fprintf(f, "  printf(\"\\n%%s\\n%%s\\n\",\"Data structure byte offset calculation, generated by ZEBWIN\",\"%s\");\n",
                    literal_text(family).c_str());
    // The generation time is fixed here, while __DATE__ and __TIME__ are expanded when the
    // generated program is compiled.
    checked_fprintf(f,
                    "  printf(\"Generated on %24.24s, compiled on %%s %%s\\n\\n\",__DATE__,__TIME__);\n\n",
                    when);
    // Uses the same five-digit format as the definitions so that the names match. With no types
    // written, main still prints its heading and returns.
    for (unsigned long i = 1; i <= counter; ++i)
        checked_fprintf(f, "  typesize%05lu();\n", i);
    checked_fprintf(f, "\n  return(0);\n}\n");
    output_close_reported(f, name);
}
