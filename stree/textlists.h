// Formatted text lists ("-e": ZEBITEMS.TXT, ZEBFILES.TXT, ZEBDIRS.TXT) and the
// byte-offset program ("-O": ZEB_OFFS.C, ZEB_OFFS.CPP in C++ mode).
#pragma once
#include <cstdio>

struct TypeEntry;

// The three tables, columns separated by table_separator.
void stree_write_text_tables(TypeEntry **array);
// The byte-offset program; returns at once when no "-O" name is given and
// "-O+" is not set.
void stree_write_offset_program(TypeEntry **array);
// One member reference of a VAROFS line: the identifier of the member name,
// with "[0]" for each bracket group when more is set; "," behind it when more
// is set, else ");\n".
void offs_write_member_ref(FILE *stream, const char *name, bool more);

// Opens an output file of the run in the working directory for writing; on
// failure probes it (with removal) and prints the failure format with the
// name and the system's error text, and gives null.
FILE *stree_open_output(const char *name, const char *failure);
// Closes it; a failed flush or close is a write error of the run.
void stree_close_output(FILE *stream);
