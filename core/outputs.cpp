// Output files that are refused or fail, named as what they are.
#include "core/outputs.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

std::string output_kind_text(const char *name)
{
    struct stat st;
    if (!name || stat(name, &st) != 0 || S_ISREG(st.st_mode))
        return std::string();
    if (S_ISDIR(st.st_mode))
        return "is a directory";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "is a device";
    if (S_ISFIFO(st.st_mode))
        return "is a pipe";
    if (S_ISSOCK(st.st_mode))
        return "is a socket";
    return "is not a regular file";
}

FILE *output_open(const char *name, const char *mode)
{
    if (!name || !name[0]) {
        errno = ENOENT;
        return nullptr;
    }
    struct stat st;
    if (stat(name, &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    return std::fopen(name, mode);
}

std::string output_error_text(const char *name, int error)
{
    std::string kind = output_kind_text(name);
    return kind.empty() ? std::string(std::strerror(error)) : kind;
}

bool output_close(FILE *stream)
{
    if (!stream)
        return true;
    bool ok = std::fflush(stream) == 0 && !std::ferror(stream);
    int error = errno;
    if (std::fclose(stream) != 0) {
        if (ok)
            error = errno;
        ok = false;
    }
    if (!ok)
        errno = error ? error : EIO;
    return ok;
}
