// Scan driver of the structure-tree engine: opens one source file, runs the
// preprocessor when asked, lets the declaration parser consume its tokens and
// stores the file's statistics. Preprocessor lines are interpreted here as
// they come; the parser sees only the tokens of C and C++ text.
#pragma once
#include <cstdint>

#include "core/engine.h"

// Nesting level of followed #includes: 0 while a top-level file is scanned.
extern uint32_t include_level;
// Set by the member parser inside the brackets of an array declarator:
// string and character literals arrive as identifier tokens.
extern uint8_t fold_literals;
// Set by the declaration parser while it reads the token that begins the
// next file-level declaration: an #include met there stands outside any body
// or declaration.
extern uint8_t parse_at_file_level;

// engine_scan_file (core/engine.h) is also called for every #include that is
// followed.

// Next token of C/C++ text (preprocessor lines handled): 1, or -1 at the end.
int stree_next_token();
// Next significant token (newlines outside directives, literals and bad
// characters dropped, braces counted): 1, or -1 at the end of the input or
// when the braces became unbalanced.
int stree_next_significant_token();

// Run state of the scan driver.
void stree_scan_reset_state();
void stree_scan_free_state();
