// The query libraries of the six tools, bound by file name at the first call
// of one of their routines and kept loaded from then on.
#pragma once
#include <array>
#include <functional>
#include <stdexcept>
#include <string>

// Results of the libraries' routines.
constexpr int NAV_REFUSED = 0;
constexpr int NAV_NOT_FOUND = 100;
constexpr int NAV_FOUND = 101;

// The tools of the option buttons Option1 ... Option6.
enum NavTool { NAV_TOOL_ZOK, NAV_TOOL_ZEB, NAV_TOOL_ZAV, NAV_TOOL_ZIR, NAV_TOOL_ZUM, NAV_TOOL_ZAP, NAV_TOOL_COUNT };

struct NavToolInfo {
    const char *caption;   // "ZOK"
    const char *prefix;    // "zokn": the export prefix
};
const NavToolInfo &nav_tool_info(int tool);
// The library's file name: "lib" + prefix + "32.so".
std::string nav_library_file(int tool);

// A library or one of its routines that cannot be bound.
struct NavBindError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Binds the libraries. A library is looked for in library_folder first (the
// program's own folder), then by its bare file name through the loader's
// search path. Once bound, a library stays loaded.
class NavLibraries {
public:
    explicit NavLibraries(std::string library_folder = "") : folder_(std::move(library_folder)) {}
    NavLibraries(const NavLibraries &) = delete;
    NavLibraries &operator=(const NavLibraries &) = delete;
    // The routine named prefix + name of the tool's library; throws
    // NavBindError when the library or the routine cannot be bound.
    void *Routine(int tool, const char *name);
    const std::string &folder() const { return folder_; }

private:
    std::string folder_;
    std::array<void *, NAV_TOOL_COUNT> handles_{};
};

// The folder of the running program ("" when it cannot be found).
std::string nav_program_folder();

// What the host does when a library asks it: dispatch its pending window
// events during a long request, and show a fatal message of a library.
extern std::function<void()> nav_host_pump;
// Whether the host is ending: a library asks after each pass of the pump and
// then ends its request at once.
extern std::function<bool()> nav_host_ending;
extern std::function<void(const std::string &)> nav_host_show_message;
