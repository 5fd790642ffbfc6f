// The process's current directory.
#pragma once
#include <string>

// 0 when the directory became current or the path is empty (nothing
// changes), -1 otherwise.
int ChangeDirectoryTo(const std::string &path);
// The current directory as the system reports it; empty when it cannot.
std::string CurrentDirectory();
