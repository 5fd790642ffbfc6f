/*
 * Sets and reports the process-wide current directory; the buffer for reading it starts at 4096
 * bytes and doubles while getcwd answers ERANGE.
 */
#include "platform/directory.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

int ChangeDirectoryTo(const std::string &path)
{
    if (path.empty())
        return 0;
    return chdir(path.c_str()) == 0 ? 0 : -1;
}

std::string CurrentDirectory()
{
    std::vector<char> buf(4096);
    for (;;) {
        if (getcwd(buf.data(), buf.size()))
            return buf.data();
        if (errno != ERANGE)
            return std::string();
        buf.resize(buf.size() * 2);
    }
}
