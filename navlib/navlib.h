// The exports of the navigator query libraries libzebn32.so (structure
// database, prefix zebn) and libzokn32.so (function database, prefix zokn),
// as their public headers declare them, and the routines a host may lend
// them.
#pragma once

#include "navlib/zebn32.h"
#include "navlib/zokn32.h"

// What a host may define (and export) for the libraries: a function that
// dispatches its pending window events, called during long requests at most
// every 90 ms; one that tells, after such a pass, whether the host is ending
// (the running request then ends at once with the result it has); and one
// that receives the libraries' fatal messages (else they go to standard
// error).
extern "C" {
void navlib_host_pump_events() __attribute__((weak));
int navlib_host_ending() __attribute__((weak));
void navlib_host_message(const char *text) __attribute__((weak));
}
