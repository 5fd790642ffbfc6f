// Binding of the query libraries with dlopen, and the two host routines the
// libraries look up in the program (exported by the link, see
// host_exports.list).
#include "viewer/nav_binding.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

std::function<void()> nav_host_pump;
std::function<bool()> nav_host_ending;
std::function<void(const std::string &)> nav_host_show_message;

extern "C" {

// Called by a library during a long request, at most every 90 ms.
__attribute__((visibility("default"))) void navlib_host_pump_events()
{
    if (nav_host_pump)
        nav_host_pump();
}

// Asked by a library after each pass of the pump: the running request ends
// when the host is ending.
__attribute__((visibility("default"))) int navlib_host_ending()
{
    return nav_host_ending && nav_host_ending() ? 1 : 0;
}

// A library's fatal message ("Fatal Error: Out of memory!").
__attribute__((visibility("default"))) void navlib_host_message(const char *text)
{
    std::string message = text ? text : "";
    if (nav_host_show_message)
        nav_host_show_message(message);
    else
        std::fputs(message.c_str(), stderr);
}

}  // extern "C"

namespace {

const NavToolInfo tools[NAV_TOOL_COUNT] = {
    {"ZOK", "zokn"}, {"ZEB", "zebn"}, {"ZAV", "zavn"}, {"ZIR", "zirn"}, {"ZUM", "zumn"}, {"ZAP", "zapn"},
};

}  // namespace

const NavToolInfo &nav_tool_info(int tool)
{
    return tools[tool];
}

std::string nav_library_file(int tool)
{
    return std::string("lib") + tools[tool].prefix + "32.so";
}

void *NavLibraries::Routine(int tool, const char *name)
{
    std::string file = nav_library_file(tool);
    void *&handle = handles_[static_cast<size_t>(tool)];
    if (!handle) {
        std::string first_error;
        if (!folder_.empty()) {
            std::string path = folder_ + (folder_.back() == '/' ? "" : "/") + file;
            handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char *e = dlerror();
                first_error = e ? e : path;
            }
        }
        if (!handle)
            handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *e = dlerror();
            std::string why = e ? e : "not found";
            // The error of the program's own folder says more when the
            // library is there but cannot be loaded.
            if (!first_error.empty() && first_error.find("No such file") == std::string::npos)
                why = first_error;
            throw NavBindError("Cannot load the library " + file + " of " + tools[tool].caption + ": " + why);
        }
    }
    std::string symbol = std::string(tools[tool].prefix) + name;
    dlerror();
    void *routine = dlsym(handle, symbol.c_str());
    if (!routine)
        throw NavBindError("Cannot find the routine " + symbol + " in the library " + file);
    return routine;
}

std::string nav_program_folder()
{
    std::vector<char> path(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            return "";
        if (static_cast<size_t>(n) < path.size()) {
            std::string text(path.data(), static_cast<size_t>(n));
            size_t slash = text.rfind('/');
            return slash == std::string::npos ? "" : (slash == 0 ? "/" : text.substr(0, slash));
        }
        path.resize(path.size() * 2);
    }
}
