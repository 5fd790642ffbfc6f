// The query engine of the navigator query libraries and its dispatcher.
#pragma once
#include <atomic>
#include <cstdint>

// Operations of a request, equal to the exports' ordinals.
enum NavOp {
    NAV_GET_LOCATION = 1,
    NAV_GET_FIRST_NAME,
    NAV_GET_NEXT_NAME,
    NAV_GET_FIRST_DEF_NAME,
    NAV_GET_NEXT_DEF_NAME,
    NAV_GET_FIRST_CALLED_ITEM,
    NAV_GET_NEXT_CALLED_ITEM,
    NAV_GET_FIRST_CALLING_ITEM,
    NAV_GET_NEXT_CALLING_ITEM,
    NAV_GET_FIRST_FILE,
    NAV_GET_NEXT_FILE,
};

// One request as an export packs it.
struct NavRequest {
    int op;
    const char *database;
    char *arg;   // the item (ops 1, 6-9) or the result buffer (2-5, 10, 11)
    char *out1;
    char *out2;
};

// The record cursors kept between requests (0 when the library is loaded).
struct NavCursors {
    uint32_t file_record;
    uint32_t name_record;
    uint32_t element_record;
};
extern NavCursors nav_cursors;

// Output pointers of the running request.
extern char *nav_out_arg;
extern char *nav_out1;
extern char *nav_out2;

// 1 while a request runs: a request made meanwhile, from a handler the pump
// dispatched or from another thread, is refused.
extern std::atomic<int> nav_busy;
// True while nav_run_query runs (the pump may end the request there).
extern bool nav_query_running;
// Ends the running request with the result it has.
[[noreturn]] void nav_abort();
// A message the host must see (a database of the wrong kind): to the host's
// navlib_host_message when it has one, else to standard error.
void nav_host_error(const char *text);

// Answers one request given as an argument vector (element 0 the library's
// name): NAV_FOUND, NAV_NOT_FOUND or NAV_REFUSED.
int nav_run_query(int argc, char **argv);
int nav_dispatch_request(const NavRequest &request);
// Lets the caller's window work (at most every 90 ms).
void nav_pump_messages();
// Receives every message text of the library (and drops it).
void nav_output_hook(const char *text);

// Test seams: the events the pump dispatches (default: the host's
// navlib_host_pump_events when it has one), and the tick of its last pass.
extern void (*nav_pump_hook)();
extern uint32_t nav_last_pump_tick;
