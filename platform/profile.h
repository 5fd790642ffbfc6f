// Plain profile (INI) files: sections in brackets, "key=value" lines.
//
// Section and key names match in any case. A missing or unreadable file has
// no keys. Values are read whole and lose only the blanks around them; no
// quotes or escapes are interpreted. Writes go to an in-memory image of the
// file that ProfileFlush puts on disk; until then reads of that file see the
// image. Every other section, key, comment and unknown line stays in place.
#pragma once
#include <string>
#include <vector>

// The value of a key, or default_value when the file, section or key is
// missing.
std::string ProfileReadString(const std::string &path, const std::string &section,
                              const std::string &key, const std::string &default_value);
// An optional sign and the digits up to the first other character (none: 0);
// default_value when the key is missing. Values beyond the int range stop
// at its ends.
int ProfileReadInt(const std::string &path, const std::string &section,
                   const std::string &key, int default_value);
// Writes or replaces one key. A line end inside the value becomes a blank,
// so a value can never add lines of its own to the file.
void ProfileWriteString(const std::string &path, const std::string &section,
                        const std::string &key, const std::string &value);
// Removes every section of that name with all its lines.
void ProfileDeleteSection(const std::string &path, const std::string &section);

// Puts the pending image of the file on disk (a missing file is created).
// Returns true when nothing was pending or the file was written; otherwise
// false with the system's error text in *error, and the image stays pending
// so that a later flush writes it all.
bool ProfileFlush(const std::string &path, std::string *error = nullptr);
// Drops a pending image without writing it.
void ProfileDiscard(const std::string &path);
