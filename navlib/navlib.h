// The exports of the navigator query libraries libzebn32.so (structure
// database, prefix zebn) and libzokn32.so (function database, prefix zokn):
// eleven queries each, C linkage. Every call names the database by the path
// of one of its table files (or by its base, or "" for the base from the
// environment); buffers are the caller's and must hold the longest text of
// their kind: a name 255 characters, a file text 512, a location text 523,
// each with its terminating zero. Results: 101 an item was written, 100
// nothing (more) found or the database could not be read, 0 refused.
#pragma once

#define NAVLIB_DECLARE(prefix)                                                                      \
    int prefix##GetLocation(const char *database, const char *item, char *location);              \
    int prefix##GetFirstName(const char *database, char *name);                                   \
    int prefix##GetNextName(const char *database, char *name);                                    \
    int prefix##GetFirstDefName(const char *database, char *name);                                \
    int prefix##GetNextDefName(const char *database, char *name);                                 \
    int prefix##GetFirstCalledItem(const char *database, const char *item, char *name, char *location); \
    int prefix##GetNextCalledItem(const char *database, const char *item, char *name, char *location);  \
    int prefix##GetFirstCallingItem(const char *database, const char *item, char *name);          \
    int prefix##GetNextCallingItem(const char *database, const char *item, char *name);           \
    int prefix##GetFirstFile(const char *database, char *file);                                   \
    int prefix##GetNextFile(const char *database, char *file);

extern "C" {
NAVLIB_DECLARE(zebn)
NAVLIB_DECLARE(zokn)
}

// What a host may define (and export) for the libraries: a function that
// dispatches its pending window events, called during long requests at most
// every 90 ms, and one that receives the libraries' fatal messages (else
// they go to standard error).
extern "C" {
void navlib_host_pump_events() __attribute__((weak));
void navlib_host_message(const char *text) __attribute__((weak));
}
