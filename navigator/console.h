// The console navigators zebn and zokn: search an analysis database by name
// pattern and print locations, list its files, an item's cross references or
// a file's contents, or start the user's editor at an item.
#pragma once
#include <string>
#include <vector>

#include "navigator/navigator.h"

// The whole run of a console navigator; the result is the exit code: 0 (usage
// shown, or no search pattern), NAV_NOT_FOUND, NAV_FOUND, NAV_FOUND_CHANGED.
int nav_main(int argc, char **argv);

// The form with its first "%d" replaced by the line and its first "%s" by the
// location (a form with neither gets a blank and the location appended).
std::string nav_expand_form(const std::string &location, unsigned line, const std::string &form);
// The same for a command: the form split into words (blanks separate, double
// or single quotes group), the first "%s" and "%d" replaced inside the words;
// a form with neither gets the location as a word of its own.
std::vector<std::string> nav_command_words(const std::string &location, unsigned line,
                                           const std::string &form);
// Whether a command template names a program: its first word exists and
// takes neither the location nor the line.
bool nav_template_has_program(const std::string &form);
// Prints the expanded form and a newline, or with run set starts it as a
// command (no shell) and waits for it; its exit status is ignored. An empty
// form does nothing; a command template without a program is refused with
// a message, and a location beginning with "-" is given as "./" and the
// location.
void nav_emit_location(const std::string &location, unsigned line, const std::string &form, bool run);
// Reads keys from the terminal without echo until Y, N or Q (upper-cased),
// prints that letter and a newline and returns it. No terminal, or the end of
// its input, answers Q. A prompt given is shown on the terminal as well (the
// output goes to a file), and the answer after it. A signal while the key is
// awaited restores the terminal's mode before it takes effect.
char nav_ask_yes_no_quit(const char *prompt_on_terminal = nullptr);
void nav_print_usage();
