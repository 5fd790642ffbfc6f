// Text dump of the function-tree model, for tests and comparison scripts.
#pragma once
#include <string>

// Every entry sorted by name, file and line: status, record (type, status,
// place, offset, metrics), calls with lines, callers, further places. With
// full_paths the files are written with their directories, else by name.
std::string ftree_dump_model(bool full_paths);
// The lines of a dump that belong to the entries of one name: from each of
// its name lines to the next entry.
std::string ftree_dump_entry(const std::string &dump, const std::string &name);
