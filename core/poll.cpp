// Run polling: window messages are dispatched at most every 200 ms during
// long work, a paused run waits, and an abort requested from the window ends
// the run at its abort point.
#include "core/poll.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "core/bridge.h"

// The run flags of the bridge (core/bridge.h): the window or the console sets
// them, the polls read them; both forms of the bridge share these.
int32_t run_paused = 0;
int32_t run_stop_requested = 0;
int32_t run_abort_requested = 0;
int32_t run_abort_lock = 0;
int32_t browse_tree_requested = 0;
int32_t browse_list_requested = 0;
int32_t browse_database_only = 0;
int32_t msg_tabbed_output = 0;

bool run_abort_point_set = false;uint32_t last_poll_tick = 0;
void (*poll_test_hook)() = nullptr;
bool poll_yields_to_window = false;

static void sleep_milliseconds(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void (*poll_sleep)(unsigned milliseconds) = sleep_milliseconds;

// The coarse monotonic clock (a few milliseconds' resolution) is read from
// memory, where the precise one costs many times as much: polls come by the
// million in a long run and only ask whether 200 ms have passed.
uint32_t poll_tick_count()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

void jump_run_abort_point()
{
    throw RunAbort{};
}

// The window's event dispatch is under way while this is non-zero; a poll
// reached from inside a dispatched handler never throws across it.
static int dispatch_depth = 0;

PollDispatchScope::PollDispatchScope() { ++dispatch_depth; }
PollDispatchScope::~PollDispatchScope() { --dispatch_depth; }

static bool dispatch_once()
{
    ++dispatch_depth;
    bool quit = false;
    try {
        quit = GuiDispatchPending();
    } catch (...) {
        --dispatch_depth;
        throw;
    }
    --dispatch_depth;
    return quit;
}

void poll_gui_events()
{
    if (poll_test_hook)
        poll_test_hook();
    uint32_t now = poll_tick_count();
    if (static_cast<uint32_t>(now - last_poll_tick) >= 200) {
        for (;;) {
            if (run_abort_requested)
                break;
            if (dispatch_once()) {
                run_abort_requested = 1;
                break;
            }
            if (run_abort_requested || !run_paused)
                break;
            // Paused: wait for the next event instead of spinning.
            GuiWaitForEvent();
        }
        last_poll_tick = poll_tick_count();
        if (poll_yields_to_window)
            poll_sleep(5);
    }
    if (run_abort_requested && run_abort_lock == 0 && run_abort_point_set && dispatch_depth == 0)
        throw RunAbort{};
}

void gcpp_poll_gui_events()
{
    poll_gui_events();
}

void pump_gui_events()
{
    uint32_t now = poll_tick_count();
    if (static_cast<uint32_t>(now - last_poll_tick) < 200)
        return;
    dispatch_once();
    last_poll_tick = poll_tick_count();
    if (poll_yields_to_window)
        poll_sleep(5);
}

void delay_with_pump(unsigned milliseconds)
{
    uint32_t start = poll_tick_count();
    while (static_cast<uint32_t>(poll_tick_count() - start) < milliseconds) {
        pump_gui_events();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
