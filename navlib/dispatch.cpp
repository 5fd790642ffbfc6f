// The exports of a navigator query library and their dispatcher: each export
// packs a request, the dispatcher turns it into the query engine's argument
// vector, runs it and lets the caller's window work. A request made while
// another runs (from a window handler the pump dispatched) is refused.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/poll.h"
#include "navigator/navigator.h"
#include "navlib/navlib.h"
#include "navlib/query.h"

// Turns calls from a host program into command words for the query engine and hands back its
// answers through the caller's buffers. An export fills a NavRequest, nav_dispatch_request claims
// nav_busy, and dispatch checks the pointers, builds the words, publishes the buffers in
// nav_out_arg, nav_out1 and nav_out2 and calls nav_run_query. While tables are scanned,
// nav_scan_hook leads back to nav_pump_messages, which lets the host handle its events. Such a
// handler may call an export again, and nav_busy is what keeps it from disturbing the running
// request.
std::atomic<int> nav_busy{0};
// When set, it is called in place of the host's own event routine.
void (*nav_pump_hook)() = nullptr;
uint32_t nav_last_pump_tick = 0;

void nav_pump_messages()
{
    uint32_t now = poll_tick_count();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x00000050
    // is 96, so the pump runs.
    if (static_cast<uint32_t>(now - nav_last_pump_tick) < 90)
        return;
    if (nav_pump_hook)
        nav_pump_hook();
    else if (navlib_host_pump_events)
        navlib_host_pump_events();
    // The time is taken again after the pump, so a slow handler does not cause another pass at
    // once.
    nav_last_pump_tick = poll_tick_count();
    // nav_abort throws, and nav_run_query catches it only while the query runs; the pass made
    // after the query must not throw.
    if (nav_query_running && navlib_host_ending && navlib_host_ending())
        nav_abort();
}

namespace {

// "-f" and the base of a database text: a table file's name loses its
// extension and its two table letters (db/KALSS.DBF gives -fdb/KAL); a text
// without extension is the base itself.
std::string base_option(const char *database)
{
    std::string text = database;
    size_t slash = text.rfind('/');
    std::string directory = slash == std::string::npos ? "" : text.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    std::string extension;
    // The dot is sought in the name alone, so one in a directory does no harm: db.v2/KAL gives
    // -fdb.v2/KAL.
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        extension = name.substr(dot);
        name.erase(dot);
    }
    if (!extension.empty() && name.size() > 2)
        name.erase(name.size() - 2);
    return "-f" + directory + name;
}

// Whether a database text names a table file of the other kind of
// database (KALSS.DBF given to the function build).
bool names_other_kind(const char *database)
{
    std::string text = database;
    size_t slash = text.rfind('/');
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    size_t dot = name.rfind('.');
    // Two table letters and at least one character of the base must stand before the dot. In
    // KALSS.DBF the dot is at index 5, and the letters at 3 and 4 are S and S.
    if (dot == std::string::npos || dot < 3)
        return false;
    char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(name[dot - 2])));
    char table = static_cast<char>(std::toupper(static_cast<unsigned char>(name[dot - 1])));
    char other = nav_build->function_build ? 'S' : 'F';
    return kind == other && std::strchr("NSDEFI", table) != nullptr;
}

int dispatch(const NavRequest &r);

}  // namespace

int nav_dispatch_request(const NavRequest &r)
{
    int idle = 0;
    // Swaps 0 for 1 in one step. A nested call is refused before it touches any buffer or global
    // of the running request.
    if (!nav_busy.compare_exchange_strong(idle, 1))
        return NAV_REFUSED;
    int result = dispatch(r);
    nav_busy = 0;
    return result;
}

namespace {

int dispatch(const NavRequest &r)
{
    // The range check also protects the modes table, which is indexed by the request code.
    if (r.op < NAV_GET_LOCATION || r.op > NAV_GET_NEXT_FILE || !r.database)
        return NAV_REFUSED;
#ifdef NAV_FUNCTION_BUILD
    nav_build = &nav_function_build;
#else
    nav_build = &nav_structure_build;
#endif
    nav_scan_hook = nav_pump_messages;

    std::vector<std::string> words = {nav_build->library_name};
    // An empty database text adds no base word, so the base from the environment applies.
    if (*r.database)
        words.push_back(base_option(r.database));
    // The entries follow the order of the request codes. A final 0 starts from the first record, a
    // final 1 goes on after the remembered one.
    static const char *const modes[] = {"",    "-b",  "-x0", "-x1", "-X0", "-X1",
                                        "-Y0", "-Y1", "-Z0", "-Z1", "-F0", "-F1"};
    switch (r.op) {
    case NAV_GET_LOCATION:
        if (!r.out1 || !r.arg)
            return NAV_REFUSED;
        *r.out1 = 0;
        break;
    case NAV_GET_FIRST_CALLED_ITEM:
    case NAV_GET_NEXT_CALLED_ITEM:
        if (!r.out1 || !r.out2 || !r.arg)
            return NAV_REFUSED;
        *r.out1 = *r.out2 = 0;
        break;
    case NAV_GET_FIRST_CALLING_ITEM:
    case NAV_GET_NEXT_CALLING_ITEM:
        if (!r.out1 || !r.arg)
            return NAV_REFUSED;
        *r.out1 = 0;
        break;
    default:
        if (!r.arg)
            return NAV_REFUSED;
        *r.arg = 0;
        break;
    }
    if (names_other_kind(r.database)) {
        nav_host_error(nav_build->function_build ? "not a function database\n" : "not a data-type database\n");
        return NAV_NOT_FOUND;
    }
    words.push_back(modes[r.op]);
    // Name listings ask for everything with *, item requests pass the caller's text, and file
    // listings need no pattern.
    if (r.op >= NAV_GET_FIRST_NAME && r.op <= NAV_GET_NEXT_DEF_NAME)
        words.push_back("*");
    else if (r.op < NAV_GET_FIRST_FILE)
        words.push_back(r.arg);

    nav_out_arg = r.arg;
    nav_out1 = r.out1;
    nav_out2 = r.out2;
    // The pointers refer to the strings in words, so words must not change until the query has
    // returned.
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int result = nav_run_query(static_cast<int>(words.size()), argv.data());
    // Gives the host a chance to handle events even after a query that scanned little; nav_busy is
    // still set, so calls from its handlers are refused.
    nav_pump_messages();
    // The caller's buffers are valid for this request only, so no pointer to them is kept.
    nav_out_arg = nav_out1 = nav_out2 = nullptr;
    return result;
}

}  // namespace

#ifdef NAV_FUNCTION_BUILD
// NAV_EXPORT(GetLocation) becomes zoknGetLocation in this build, so both libraries can be loaded
// by one host without a clash of names.
#define NAV_EXPORT(name) zokn##name
#else
#define NAV_EXPORT(name) zebn##name
#endif

extern "C" {

// The answer is path, blank and line number. No buffer size is passed, so location must have room
// for all of it and the terminating zero.
int NAV_EXPORT(GetLocation)(const char *database, const char *item, char *location)
{
    return nav_dispatch_request({NAV_GET_LOCATION, database, const_cast<char *>(item), location, nullptr});
}

int NAV_EXPORT(GetFirstName)(const char *database, char *name)
{
    return nav_dispatch_request({NAV_GET_FIRST_NAME, database, name, nullptr, nullptr});
}

// Continues after the name last returned. The position is shared with the defined-name requests,
// so mixing the two listings moves both.
int NAV_EXPORT(GetNextName)(const char *database, char *name)
{
    return nav_dispatch_request({NAV_GET_NEXT_NAME, database, name, nullptr, nullptr});
}

int NAV_EXPORT(GetFirstDefName)(const char *database, char *name)
{
    return nav_dispatch_request({NAV_GET_FIRST_DEF_NAME, database, name, nullptr, nullptr});
}

int NAV_EXPORT(GetNextDefName)(const char *database, char *name)
{
    return nav_dispatch_request({NAV_GET_NEXT_DEF_NAME, database, name, nullptr, nullptr});
}

int NAV_EXPORT(GetFirstCalledItem)(const char *database, const char *item, char *name, char *location)
{
    return nav_dispatch_request({NAV_GET_FIRST_CALLED_ITEM, database, const_cast<char *>(item), name, location});
}

// The item has to be passed again, since only the position in the elements table is remembered.
int NAV_EXPORT(GetNextCalledItem)(const char *database, const char *item, char *name, char *location)
{
    return nav_dispatch_request({NAV_GET_NEXT_CALLED_ITEM, database, const_cast<char *>(item), name, location});
}

int NAV_EXPORT(GetFirstCallingItem)(const char *database, const char *item, char *name)
{
    return nav_dispatch_request({NAV_GET_FIRST_CALLING_ITEM, database, const_cast<char *>(item), name, nullptr});
}

// Shares its remembered position with the called-item requests, so one listing should be finished
// before the other begins.
int NAV_EXPORT(GetNextCallingItem)(const char *database, const char *item, char *name)
{
    return nav_dispatch_request({NAV_GET_NEXT_CALLING_ITEM, database, const_cast<char *>(item), name, nullptr});
}

int NAV_EXPORT(GetFirstFile)(const char *database, char *file)
{
    return nav_dispatch_request({NAV_GET_FIRST_FILE, database, file, nullptr, nullptr});
}

int NAV_EXPORT(GetNextFile)(const char *database, char *file)
{
    return nav_dispatch_request({NAV_GET_NEXT_FILE, database, file, nullptr, nullptr});
}

}  // extern "C"
