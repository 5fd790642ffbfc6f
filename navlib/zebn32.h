/* The query library libzebn32.so for C and C++ callers: eleven queries over a
 * structure database (data types). Every call names the database by the
 * path of one of its table files (or by its base, or "" for the base from the
 * environment); buffers are the caller's and must hold NAV_NAME_SIZE,
 * NAV_FILE_SIZE or NAV_LOCATION_SIZE characters as their kind says.
 * A request made while another one runs, from any thread, is refused. */
#ifndef ZEBN32_H
#define ZEBN32_H

#ifndef NAV_RESULTS_DEFINED
#define NAV_RESULTS_DEFINED
/* Results: an item was written, nothing (more) found or the database could
 * not be read, the request was refused. */
enum { NAV_REFUSED = 0, NAV_NOT_FOUND = 100, NAV_FOUND = 101 };
/* Buffer sizes, the terminating zero included: a name, a file text, a
 * location text (file text, a blank and a line number). */
enum { NAV_NAME_SIZE = 256, NAV_FILE_SIZE = 513, NAV_LOCATION_SIZE = 524 };
#endif

#ifdef __cplusplus
extern "C" {
#endif

int zebnGetLocation(const char *database, const char *item, char *location);
int zebnGetFirstName(const char *database, char *name);
int zebnGetNextName(const char *database, char *name);
int zebnGetFirstDefName(const char *database, char *name);
int zebnGetNextDefName(const char *database, char *name);
int zebnGetFirstCalledItem(const char *database, const char *item, char *name, char *location);
int zebnGetNextCalledItem(const char *database, const char *item, char *name, char *location);
int zebnGetFirstCallingItem(const char *database, const char *item, char *name);
int zebnGetNextCallingItem(const char *database, const char *item, char *name);
int zebnGetFirstFile(const char *database, char *file);
int zebnGetNextFile(const char *database, char *file);

#ifdef __cplusplus
}
#endif

#endif
