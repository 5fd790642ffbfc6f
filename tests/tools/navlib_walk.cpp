// Runs every query of a navigation library over a database: all names, all
// defined names, all files, and for each name its location and the items it
// calls and that call it. Used to show that a damaged table never crashes a
// library. Prints how many items each query gave.
// Usage: navlib_walk LIBRARY.so zebn|zokn DATABASE
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "navlib/zebn32.h"

namespace {

using ListFn = int (*)(const char *, char *);
using ItemFn = int (*)(const char *, const char *, char *);
using CalledFn = int (*)(const char *, const char *, char *, char *);

// Each list stops after this many items: a loop in a damaged table must not
// keep the walk going for ever.
constexpr int kMostItems = 100000;

void *library;
std::string prefix;

void *routine(const char *name)
{
    void *found = dlsym(library, (prefix + name).c_str());
    if (!found) {
        std::fprintf(stderr, "no routine %s%s\n", prefix.c_str(), name);
        std::exit(2);
    }
    return found;
}

template <typename Fn> Fn as(void *p)
{
    Fn fn;
    std::memcpy(&fn, &p, sizeof fn);
    return fn;
}

std::vector<std::string> list(const char *db, const char *first, const char *next, int size)
{
    std::vector<std::string> items;
    std::vector<char> buffer(static_cast<size_t>(size));
    ListFn get = as<ListFn>(routine(first));
    while (items.size() < kMostItems && get(db, buffer.data()) == NAV_FOUND) {
        items.emplace_back(buffer.data());
        get = as<ListFn>(routine(next));
    }
    return items;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: navlib_walk LIBRARY.so zebn|zokn DATABASE\n");
        return 2;
    }
    library = dlopen(argv[1], RTLD_NOW);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    prefix = argv[2];
    const char *db = argv[3];
    std::vector<std::string> names = list(db, "GetFirstName", "GetNextName", NAV_NAME_SIZE);
    std::vector<std::string> defined = list(db, "GetFirstDefName", "GetNextDefName", NAV_NAME_SIZE);
    std::vector<std::string> files = list(db, "GetFirstFile", "GetNextFile", NAV_FILE_SIZE);
    long locations = 0, called = 0, calling = 0;
    std::vector<char> name(NAV_NAME_SIZE), location(NAV_LOCATION_SIZE);
    ItemFn where = as<ItemFn>(routine("GetLocation"));
    for (const std::string &item : names) {
        if (where(db, item.c_str(), location.data()) == NAV_FOUND)
            ++locations;
        CalledFn get_called = as<CalledFn>(routine("GetFirstCalledItem"));
        for (int n = 0; n < kMostItems && get_called(db, item.c_str(), name.data(), location.data()) == NAV_FOUND;
             ++n) {
            ++called;
            get_called = as<CalledFn>(routine("GetNextCalledItem"));
        }
        ItemFn get_calling = as<ItemFn>(routine("GetFirstCallingItem"));
        for (int n = 0; n < kMostItems && get_calling(db, item.c_str(), name.data()) == NAV_FOUND; ++n) {
            ++calling;
            get_calling = as<ItemFn>(routine("GetNextCallingItem"));
        }
    }
    std::printf("names %zu defined %zu files %zu locations %ld called %ld calling %ld\n", names.size(),
                defined.size(), files.size(), locations, called, calling);
    return 0;
}
