// Output files that are refused or fail, named as what they are.
#include "core/outputs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/messages.h"
#include "core/utils.h"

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
    FILE *stream = std::fopen(name, mode);
    // A stream left open by an abort may have had this address.
    output_untrack(stream);
    return stream;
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

void probe_file(const char *name, bool remove)
{
    if (!name)
        return;
    // Only a regular file is ever probed: opening a pipe could block, and
    // removing would delete a device or a directory entry that is no output.
    struct stat st;
    if (lstat(name, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    int fd = remove ? open(name, O_WRONLY) : open(name, O_RDONLY);
    if (fd < 0)
        return;
    close(fd);
    if (remove)
        unlink(name);
}

bool output_failed = false;

namespace {

struct TrackedOutput {
    FILE *stream;
    std::string name;
    int first_error;
    bool deferred;      // write errors wait for the close
    bool discard;       // made by the run: removed when it fails
    dev_t device;       // the file written, so that a file put in its
    ino_t inode;        // place meanwhile is never the one removed
};

// The outputs open at a time are few: a plain list is enough.
std::vector<TrackedOutput> tracked_outputs;

TrackedOutput *find_tracked(FILE *stream)
{
    for (TrackedOutput &t : tracked_outputs)
        if (t.stream == stream)
            return &t;
    return nullptr;
}

} // namespace

void output_run_start()
{
    output_failed = false;
    tracked_outputs.clear();
}

void output_track(FILE *stream, const char *name, bool discard)
{
    if (!stream)
        return;
    output_untrack(stream);
    TrackedOutput t{stream, name ? name : "", 0, true, false, 0, 0};
    struct stat st;
    if (discard && fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode)) {
        t.discard = true;
        t.device = st.st_dev;
        t.inode = st.st_ino;
    }
    tracked_outputs.push_back(t);
}

void output_fail_at_once(FILE *stream)
{
    if (TrackedOutput *t = find_tracked(stream))
        t->deferred = false;
}

void output_untrack(FILE *stream)
{
    for (size_t i = 0; i < tracked_outputs.size(); ++i)
        if (tracked_outputs[i].stream == stream) {
            tracked_outputs.erase(tracked_outputs.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

bool output_error_deferred(FILE *stream)
{
    TrackedOutput *t = find_tracked(stream);
    if (!t)
        return false;
    if (!t->first_error && std::ferror(stream))
        t->first_error = errno ? errno : EIO;
    return t->deferred;
}

void output_close_failed(FILE *&stream)
{
    if (stream && std::ferror(stream) && find_tracked(stream))
        output_close_reported(stream);
}

// Removes the file a failed output left, when it is still the file the run
// wrote (through a symbolic link: the file it points to).
static void discard_output(const TrackedOutput &t)
{
    char *real = realpath(t.name.c_str(), nullptr);
    if (!real)
        return;
    struct stat st;
    if (lstat(real, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == t.device && st.st_ino == t.inode)
        unlink(real);
    std::free(real);
}

FILE *output_open_reported(const char *name, const char *mode, const char *format)
{
    FILE *stream = output_open(name, mode);
    if (stream) {
        output_track(stream, name, mode && mode[0] == 'w');
        return stream;
    }
    // The reason is the open's own: the probe may fail for another one.
    int error = errno;
    probe_file(name, true);
    msg_printf(format, name ? name : "", output_error_text(name, error).c_str());
    output_failed = true;
    return nullptr;
}

// Closes a stream and forgets it; false when a write or the close failed
// (or the caller says it failed), with error the first reason.
static bool close_tracked(FILE *&stream, bool failed, TrackedOutput &tracked, int &error)
{
    FILE *closing = stream;
    stream = nullptr;
    tracked = TrackedOutput{nullptr, "", 0, true, false, 0, 0};
    if (TrackedOutput *t = find_tracked(closing)) {
        tracked = *t;
        output_untrack(closing);
    }
    error = errno;
    bool closed = output_close(closing);
    if (closed && !failed)
        return true;
    if (tracked.first_error)
        error = tracked.first_error;
    else if (!closed || !error)
        error = closed ? EIO : errno;
    if (tracked.discard)
        discard_output(tracked);
    return false;
}

bool output_close_or_discard(FILE *&stream, bool failed)
{
    TrackedOutput tracked;
    int error;
    if (close_tracked(stream, failed, tracked, error))
        return true;
    errno = error;
    return false;
}

bool output_close_reported(FILE *&stream, const char *name)
{
    TrackedOutput tracked;
    int error;
    if (close_tracked(stream, false, tracked, error))
        return true;
    if (!name)
        name = tracked.name.c_str();
    msg_printf("error writing %s: %s\n", name ? name : "", output_error_text(name, error).c_str());
    output_failed = true;
    return false;
}
