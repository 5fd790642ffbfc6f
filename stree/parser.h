// Declaration parser: reads the token stream of one source file (through
// stree_next_token) and records the types it names and defines in the
// data-type model.
#pragma once
#include <string>

struct TypeEntry;

// Reads the current source to its end. Called once per scanned file.
void stree_parse_declarations();
// Body of a struct, union, class or interface (current token '{').
// 1 after the closing '}', -1 at the end of the input.
int stree_parse_members(TypeEntry *owner);
// Nested type heads of a class or interface body in C mode.
int stree_parse_nested_types(TypeEntry *owner);
void stree_parse_enum_body(TypeEntry *entry);
// Typedef declarator list; 1 at ';' or '{', -1 at the end of the input.
int stree_parse_typedef_declarators(TypeEntry *type, bool adjust_lines);
// Typedef of a type that has no struct/union/enum/class/interface keyword.
int stree_parse_plain_typedef();
// Appends " NONAME_%u" (reusing the number of the same place).
void stree_make_anonymous_name(std::string &name);
// Looks ahead over a body for the first typedef declarator; the input is
// left where it was. Returns the result of reading the next token.
int stree_find_typedef_name(std::string &out);
int stree_skip_braces();
int stree_skip_template_args();
int stree_collect_template_args(std::string &text);
int stree_skip_to_char(char c);
// Test seam: called when the parse of a top-level file (include level 0)
// has ended, while the model is complete up to that file.
extern void (*parser_file_done_hook)();

// '#' marks become blanks; then, when one was found, trim and collapse.
void stree_unmark_blanks(std::string &text);
