// Assembler source parser of the function tree (MASM ".ASM" and GNU ".S").
#pragma once

struct FunctionEntry;

// Parses the current source context to its end; the extension of the
// top-level file (".asm" or ".s", any case) chooses the dialect.
void ftree_parse_asm_file(const char *extension);
// Reads one procedure body: 0 when it ended (end word or public directive),
// 1 when a public label of another procedure was reached, -1 at the end.
int ftree_parse_asm_procedure(FunctionEntry *procedure);
// Registers a procedure; null when the name is already defined (the further
// place is recorded).
FunctionEntry *ftree_add_asm_procedure(const char *name);
// Reads an include line and scans the named file; 1, or -1 at the end.
int ftree_asm_include();
// The two token layers: raw tokens, and tokens with MASM COMMENT blocks
// read over. 1, or -1 at the end of the input.
int ftree_read_asm_token();
int ftree_next_asm_token();
int ftree_skip_masm_comment();
// Joins MASM procedures with C declarations of the same name in another
// letter case (after all files).
void ftree_link_masm_procedures();
