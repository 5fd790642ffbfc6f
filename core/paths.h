// Paths in internal form: "/" as separator, no "." or ".." steps, directory
// components in the letter case stored in the file system.
//
// Linux rules: a drive part ("X:") is always empty here, absolute means
// "begins with /". File names are case-sensitive; opening a named input tries
// the exact name first and then a case-insensitive match in its directory
// (path_find_existing, path_fix_case).
#pragma once
#include <string>

// Every backslash becomes "/", runs of slashes are cut to one except at the
// first two positions. A path beginning with two backslashes is unchanged.
void path_to_slashes(std::string &path);
void path_to_slashes(char *path);
// Every "/" becomes a backslash.
void path_to_backslashes(std::string &path);
void path_to_backslashes(char *path);

// Absolute, simplified form of the path (relative paths are taken from the
// current directory). The empty path stays empty.
void path_make_absolute(const char *path, std::string &out);
std::string path_make_absolute(const std::string &path);
// The same under the name used by the GNU-derived preprocessor.
void gcpp_make_absolute_path(const char *path, std::string &out);

// Removes "." steps, resolves ".." steps, cuts doubled slashes.
void path_simplify(std::string &path);
void path_simplify(char *path);

// True when the file exists (exactly, or through a case-insensitive match of
// a component in its directory); the path is then rewritten in internal form
// with every component as stored in the file system. False, path unchanged,
// when it does not exist or has no name part. A path ending in a separator
// is taken without it.
bool path_fix_case(std::string &path);
bool gcpp_fix_path_case(std::string &path);
// Worker of path_fix_case for a directory path without trailing separator.
void path_fix_dir_case(std::string &dir);

// The existence test of named inputs: true when the path names an existing
// regular file (symbolic links followed), either exactly or through
// case-insensitive matches of its components; then the path is replaced by
// the stored form. Directories, devices and pipes do not count.
// missing_end, where given, is 0 or, when a component in front of the name
// matches nothing stored, the end of the first such component: no path
// beginning with the text up to there (and a separator) exists either.
bool path_find_existing(std::string &path, size_t *missing_end = nullptr);
// True when the path names an existing directory (exact name).
bool path_is_directory(const std::string &path);
// True when the path names an existing entry that is neither a directory nor
// a regular file (a device, a pipe, a socket), which is never read.
bool path_is_special(const std::string &path);
// Current directory in internal form ("" when it cannot be read).
std::string path_current_dir();
// Windows file-name matching: "*" and "?" wildcards, letter case ignored,
// "*.*" matches every name, a pattern ending in "." matches names without
// extension.
bool path_wildcard_match(const char *pattern, const char *name);

// Drops the remembered directory listings of the case-insensitive look-ups
// (end of a run; files_free_state calls it).
void paths_free_state();
