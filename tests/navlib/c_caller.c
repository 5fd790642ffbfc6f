/* A C caller of both query libraries, built with -std=c99 -pedantic -Werror
 * against their headers: linked to both libraries, or (LOAD_AT_RUN_TIME)
 * loading both with dlopen(RTLD_GLOBAL) from the folder given. It prints,
 * for the structure database and the function database given, the first
 * name, the first file and the location of an item, each from the library
 * of its kind. */
#include <stdio.h>
#include <string.h>

#include "navlib/zebn32.h"
#include "navlib/zokn32.h"

#ifdef LOAD_AT_RUN_TIME
#include <dlfcn.h>

/* One pointer type serves both libraries: the first-name and first-file queries take a database
   and an output buffer, while the location query takes an item name as well. */
typedef int (*ListFn)(const char *, char *);
typedef int (*LocationFn)(const char *, const char *, char *);

/* Index 0 holds libzebn32.so and index 1 libzokn32.so, the order of the file list in load and of
   the numbers main passes to show. */
static void *libraries[2];

/* Looks only through the handle of the library chosen by which, so a name found there proves that
   this library provides it, even with both loaded globally. */
static void *routine(int which, const char *name)
{
    void *found = dlsym(libraries[which], name);
    if (!found)
        fprintf(stderr, "no routine %s\n", name);
    return found;
}

static int load(const char *folder)
{
    static const char *const files[2] = {"libzebn32.so", "libzokn32.so"};
    char path[4096];
    int i;
    for (i = 0; i < 2; ++i) {
        snprintf(path, sizeof path, "%s/%s", folder, files[i]);
        /* RTLD_NOW resolves every symbol here, so a library with an unresolved one fails at this
           call with a dlerror text. RTLD_GLOBAL puts both libraries in one symbol scope, where
           clashing names could show. */
        libraries[i] = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
        if (!libraries[i]) {
            fprintf(stderr, "%s\n", dlerror());
            return 0;
        }
    }
    return 1;
}

/* POSIX guarantees that a routine's address fits an object pointer. */
static ListFn list_routine(int which, const char *name)
{
    void *found = routine(which, name);
    ListFn fn;
    /* The pointer's bytes are copied because strict C99 has no conversion from an object pointer
       to a function pointer, and -pedantic -Werror would reject a cast. */
    memcpy(&fn, &found, sizeof fn);
    return fn;
}

static LocationFn location_routine(int which, const char *name)
{
    void *found = routine(which, name);
    LocationFn fn;
    memcpy(&fn, &found, sizeof fn);
    return fn;
}

#define CALL_LIST(which, name, db, out) (list_routine(which, name)(db, out))
#define CALL_LOCATION(which, name, db, item, out) (location_routine(which, name)(db, item, out))
#else
/* The linked build turns a name into a direct call, so the headers' prototypes are checked by the
   compiler and the symbols by the linker. */
static int call_list(const char *name, const char *db, char *out)
{
    if (strcmp(name, "zebnGetFirstName") == 0)
        return zebnGetFirstName(db, out);
    if (strcmp(name, "zoknGetFirstName") == 0)
        return zoknGetFirstName(db, out);
    if (strcmp(name, "zebnGetFirstFile") == 0)
        return zebnGetFirstFile(db, out);
    /* Reached for zoknGetFirstFile, the last of the four list names that show builds. */
    return zoknGetFirstFile(db, out);
}

static int call_location(const char *name, const char *db, const char *item, char *out)
{
    return strcmp(name, "zebnGetLocation") == 0 ? zebnGetLocation(db, item, out) : zoknGetLocation(db, item, out);
}
/* Both builds define the macros with the same arguments, so show is written once. The cast to void
   uses up the library index, which linked calls don't need. */
#define CALL_LIST(which, name, db, out) ((void)(which), call_list(name, db, out))
#define CALL_LOCATION(which, name, db, item, out) ((void)(which), call_location(name, db, item, out))
#endif

static void show(const char *prefix, int which, const char *db, const char *item)
{
    char name[NAV_NAME_SIZE];
    char file[NAV_FILE_SIZE];
    char location[NAV_LOCATION_SIZE];
    /* The longest name built here, such as zebnGetFirstName with 16 characters, fits easily. */
    char routine_name[64];
    int result;
    snprintf(routine_name, sizeof routine_name, "%sGetFirstName", prefix);
    result = CALL_LIST(which, routine_name, db, name);
    printf("%s first name: %d %s\n", prefix, result, name);
    snprintf(routine_name, sizeof routine_name, "%sGetFirstFile", prefix);
    result = CALL_LIST(which, routine_name, db, file);
    printf("%s first file: %d %s\n", prefix, result, file);
    snprintf(routine_name, sizeof routine_name, "%sGetLocation", prefix);
    result = CALL_LOCATION(which, routine_name, db, item, location);
    printf("%s location of %s: %d %s\n", prefix, item, result, location);
}

int main(int argc, char **argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: c_caller structure-db structure-item function-db function-item [library-folder]\n");
        return 2;
    }
#ifdef LOAD_AT_RUN_TIME
    /* The folder is optional for the linked build but required here. A missing folder or failed
       load exits with 1, wrong usage with 2. */
    if (argc < 6 || !load(argv[5]))
        return 1;
#endif
    show("zebn", 0, argv[1], argv[2]);
    show("zokn", 1, argv[3], argv[4]);
    printf("results %d %d %d\n", NAV_FOUND, NAV_NOT_FOUND, NAV_REFUSED);
    return 0;
}
