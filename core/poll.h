// Run polling and the abort points of a run.
#pragma once
#include <cstdint>

// The four jump points of a run are exceptions: thrown where the run, a file
// or a preprocessing run is left, caught where the point is set.
struct RunAbort {};       // run_abort_point: the run ends with result 1
struct FileAbort {};      // file_abort_point: the current file is abandoned
struct PpAbort {};        // pp_abort_point: the built-in preprocessor ends
struct GcppExit {};       // gcpp_exit_point: the GNU-derived preprocessor ends

// True while engine_main is between setting its abort point and returning.
extern bool run_abort_point_set;
extern uint32_t last_poll_tick;

// The engine's poll hook; throws RunAbort when an abort is pending.
void poll_gui_events();
void gcpp_poll_gui_events();
// Dispatches pending events; no pause or abort handling.
void pump_gui_events();
void delay_with_pump(unsigned milliseconds);

// Marks a stretch in which window events are dispatched outside the polls
// (a browse session's own loop): a poll reached from a handler inside it
// leaves a pending abort to the next top-level poll instead of throwing.
struct PollDispatchScope {
    PollDispatchScope();
    ~PollDispatchScope();
    PollDispatchScope(const PollDispatchScope &) = delete;
    PollDispatchScope &operator=(const PollDispatchScope &) = delete;
};

// Tick count in milliseconds (monotonic).
uint32_t poll_tick_count();

// Throws RunAbort when a run is active; used by the fatal paths.
[[noreturn]] void jump_run_abort_point();

// Test hook: called at the start of every poll_gui_events.
extern void (*poll_test_hook)();
// Set by the window form: a poll that looked at the window's queue then
// yields 5 ms to it. The console form has no window, and polls without
// sleeping.
extern bool poll_yields_to_window;
// The pause of a yielding poll (tests count it).
extern void (*poll_sleep)(unsigned milliseconds);
