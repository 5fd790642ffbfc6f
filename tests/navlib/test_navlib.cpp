// The navigator query libraries libzebn32.so and libzokn32.so, loaded with
// dlopen as the viewer loads them, over databases that zeb and zok write
// with "-G": listings with their cursors, locations, used and using items,
// the database text forms and the refused requests. The refusal of a
// request made while another runs is tested on the structure build linked
// directly.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/poll.h"
#include "navigator/navigator.h"
#include "navlib/navlib.h"
#include "navlib/query.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using ListFn = int (*)(const char *, char *);
using LocationFn = int (*)(const char *, const char *, char *);
using CalledFn = int (*)(const char *, const char *, char *, char *);
using CallingFn = int (*)(const char *, const char *, char *);

// The eleven exports of one library.
struct Library {
    void *handle = nullptr;
    LocationFn location;
    ListFn first_name, next_name, first_def, next_def, first_file, next_file;
    CalledFn first_called, next_called;
    CallingFn first_calling, next_calling;

    explicit Library(const std::string &prefix)
    {
        std::string path = built_program("lib" + prefix + "32.so");
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        auto get = [&](const char *name) { return dlsym(handle, (prefix + name).c_str()); };
        location = reinterpret_cast<LocationFn>(get("GetLocation"));
        first_name = reinterpret_cast<ListFn>(get("GetFirstName"));
        next_name = reinterpret_cast<ListFn>(get("GetNextName"));
        first_def = reinterpret_cast<ListFn>(get("GetFirstDefName"));
        next_def = reinterpret_cast<ListFn>(get("GetNextDefName"));
        first_called = reinterpret_cast<CalledFn>(get("GetFirstCalledItem"));
        next_called = reinterpret_cast<CalledFn>(get("GetNextCalledItem"));
        first_calling = reinterpret_cast<CallingFn>(get("GetFirstCallingItem"));
        next_calling = reinterpret_cast<CallingFn>(get("GetNextCallingItem"));
        first_file = reinterpret_cast<ListFn>(get("GetFirstFile"));
        next_file = reinterpret_cast<ListFn>(get("GetNextFile"));
    }
};

// Buffers as large as the longest texts the libraries write.
struct Buffers {
    char a[600] = "stale";
    char b[600] = "stale";
};

std::string list(const char *title, const std::string &db, ListFn first, ListFn next)
{
    std::string text = std::string(title) + ":\n";
    Buffers buf;
    for (int r = first(db.c_str(), buf.a); r == NAV_FOUND; r = next(db.c_str(), buf.a))
        text += "  " + std::string(buf.a) + "\n";
    text += "  [end, buffer '" + std::string(buf.a) + "']\n";
    return text;
}

std::string called(const Library &lib, const std::string &db, const std::string &item)
{
    std::string text = "called by " + item + ":\n";
    Buffers buf;
    for (int r = lib.first_called(db.c_str(), item.c_str(), buf.a, buf.b); r == NAV_FOUND;
         r = lib.next_called(db.c_str(), item.c_str(), buf.a, buf.b))
        text += "  " + std::string(buf.a) + " at " + buf.b + "\n";
    return text;
}

std::string calling(const Library &lib, const std::string &db, const std::string &item)
{
    std::string text = "calling " + item + ":\n";
    Buffers buf;
    for (int r = lib.first_calling(db.c_str(), item.c_str(), buf.a); r == NAV_FOUND;
         r = lib.next_calling(db.c_str(), item.c_str(), buf.a))
        text += "  " + std::string(buf.a) + "\n";
    return text;
}

std::string located(const Library &lib, const std::string &db, const std::string &item)
{
    Buffers buf;
    int r = lib.location(db.c_str(), item.c_str(), buf.a);
    return "location of '" + item + "': " + std::to_string(r) + " '" + buf.a + "'\n";
}

std::string make_database(const ScratchDir &scratch, const std::string &generator,
                          const std::vector<std::string> &words)
{
    std::vector<std::string> argv = {built_program(generator)};
    argv.insert(argv.end(), words.begin(), words.end());
    ProgramRun run = run_program(argv, {"ZEB", "ZOK"});
    EXPECT_EQ(run.status, 0) << run.out;
    return scratch.path().string();
}

// A structure database in "struct/" and a function database in "func/",
// both of draw.c; returns the scratch folder.
std::string make_both_databases(const ScratchDir &scratch)
{
    fs::create_directory(scratch.path() / "struct");
    fs::create_directory(scratch.path() / "func");
    make_database(scratch, "zeb", {"-Gstruct/", "-N", "draw.c"});
    return make_database(scratch, "zok", {"-Gfunc/", "-N", "draw.c"});
}

TEST(NavigatorLibrary, StructureQueries)
{
    Library lib("zebn");
    ASSERT_TRUE(lib.handle) << dlerror();
    ScratchDir scratch("navlib", "database");
    std::string dir = make_database(scratch, "zeb", {"-G", "-N", "-I.", "-DSHAPE=MYSHAPE", "draw.c", "undo.c"});
    std::string db = dir + "/KALSS.DBF";
    Buffers buf;
    std::string text;
    // A next request as the first one after loading starts at record 1.
    text += "first request next-name: " + std::to_string(lib.next_name(db.c_str(), buf.a)) + " " + buf.a + "\n";
    text += list("names", db, lib.first_name, lib.next_name);
    text += list("defined names", db, lib.first_def, lib.next_def);
    text += list("files", db, lib.first_file, lib.next_file);
    // After the last file: 100, and 100 again; the cursor stays on the last file.
    text += "next file again: " + std::to_string(lib.next_file(db.c_str(), buf.a)) + "\n";
    text += located(lib, db, "struct point");
    text += located(lib, db, "POINT");
    text += located(lib, db, "struct*");  // the last name beginning with "struct"
    text += located(lib, db, "nosuch");
    text += called(lib, db, "struct canvas");
    text += called(lib, db, "SHAPE");
    text += calling(lib, db, "SHAPE");
    text += calling(lib, db, "POINT");
    // The same database named by its base, by a directory and from the
    // environment.
    text += located(lib, dir + "/KAL", "struct rect");
    setenv("ZEBNBASE", (dir + "/").c_str(), 1);
    text += located(lib, "", "struct rect");
    unsetenv("ZEBNBASE");
    setenv("KALNBASE", (dir + "/KAL").c_str(), 1);
    text += located(lib, "", "struct rect");
    unsetenv("KALNBASE");
    text += located(lib, dir + "/nowhere/KALSS.DBF", "struct rect");
    expect_matches_file(replace_all(text, dir, "<dir>"), "navigator/zebn32.txt");

    // A file table that holds only the pseudo file lists nothing.
    std::string sf = read_file(dir + "/KALSF.DBF");
    sf[4] = 1;
    sf[5] = sf[6] = sf[7] = 0;
    write_file(dir + "/KALSF.DBF", sf);
    std::strcpy(buf.a, "stale");
    EXPECT_EQ(lib.first_file(db.c_str(), buf.a), NAV_NOT_FOUND);
    EXPECT_STREQ(buf.a, "");
}

TEST(NavigatorLibrary, FunctionQueries)
{
    Library lib("zokn");
    ASSERT_TRUE(lib.handle) << dlerror();
    ScratchDir scratch("navlib", "ftree_reports/c");
    std::string dir = make_database(scratch, "zok", {"-G", "-N", "main.c", "util.c"});
    std::string db = dir + "/KALFD.DBF";
    std::string text;
    text += list("names", db, lib.first_name, lib.next_name);
    text += list("defined names", db, lib.first_def, lib.next_def);
    text += list("files", db, lib.first_file, lib.next_file);
    text += located(lib, db, "main");
    text += located(lib, db, "SHOW");
    text += called(lib, db, "main");
    text += called(lib, db, "report");
    // busy calls add thirty times in a row: it is delivered once.
    text += calling(lib, db, "add");
    text += calling(lib, db, "show");
    text += calling(lib, db, "nosuch");
    expect_matches_file(replace_all(text, dir, "<dir>"), "navigator/zokn32.txt");

    // The structure library does not read a function database.
    Library other("zebn");
    Buffers buf;
    EXPECT_EQ(other.first_name(db.c_str(), buf.a), NAV_NOT_FOUND);
    EXPECT_STREQ(buf.a, "");
}

TEST(NavigatorLibrary, RefusedRequests)
{
    Library lib("zokn");
    ASSERT_TRUE(lib.handle) << dlerror();
    ScratchDir scratch("navlib", "ftree_reports/c");
    std::string dir = make_database(scratch, "zok", {"-G", "-N", "main.c", "util.c"});
    std::string db = dir + "/KALFS.DBF";
    Buffers buf;
    EXPECT_EQ(lib.location(db.c_str(), "main", nullptr), NAV_REFUSED);
    EXPECT_EQ(lib.location(db.c_str(), "", buf.a), NAV_REFUSED);
    EXPECT_STREQ(buf.a, "");
    EXPECT_EQ(lib.first_called(db.c_str(), "main", buf.a, nullptr), NAV_REFUSED);
    EXPECT_EQ(lib.first_calling(db.c_str(), "", buf.a), NAV_REFUSED);
    EXPECT_EQ(lib.first_name(db.c_str(), nullptr), NAV_REFUSED);
    // A table that is damaged: nothing found, nothing shown.
    write_file(dir + "/KALFE.DBF", "garbage");
    EXPECT_EQ(lib.first_calling(db.c_str(), "add", buf.a), NAV_NOT_FOUND);
    EXPECT_EQ(lib.first_name(db.c_str(), buf.a), NAV_NOT_FOUND);
}

// Items the libraries listed are asked for by their exact names: "char *"
// is that type, not every name beginning with "char". Patterns whose stars
// name no item keep their rules.
TEST(NavigatorLibrary, ListedNamesAreExactItems)
{
    Library lib("zebn");
    ASSERT_TRUE(lib.handle) << dlerror();
    ScratchDir scratch("navlib", "stree/navtypes");
    std::string dir = make_database(scratch, "zeb", {"-G", "-N", "types.c"});
    std::string db = dir + "/KALSS.DBF";
    std::string text = list("names", db, lib.first_name, lib.next_name);
    ASSERT_NE(text.find("  char *\n"), std::string::npos) << text;
    std::string file = dir + "/types.c";
    EXPECT_EQ(located(lib, db, "char *"), "location of 'char *': 101 '" + file + " 1'\n");
    EXPECT_EQ(located(lib, db, "char [4]"), "location of 'char [4]': 101 '" + file + " 2'\n");
    EXPECT_EQ(located(lib, db, "char*"), "location of 'char*': 101 '" + file + " 2'\n");
    EXPECT_EQ(located(lib, db, "*holder"), "location of '*holder': 101 '" + file + " 3'\n");
    // Members of type "char *" use "char"; nothing uses "char *" itself.
    EXPECT_EQ(calling(lib, db, "char *"), "calling char *:\n");
    EXPECT_EQ(calling(lib, db, "char"), "calling char:\n  struct holder\n");
}

// A library given a table of the other kind of database says so (to
// standard error, as no host takes its messages) and finds nothing.
TEST(NavigatorLibrary, DatabaseOfTheOtherKind)
{
    ScratchDir scratch("navlib", "database");
    std::string dir = make_both_databases(scratch);
    struct {
        const char *prefix;
        std::string database;
        const char *message;
    } rows[] = {
        {"zokn", dir + "/struct/KALSS.DBF", "not a function database\n"},
        {"zokn", dir + "/struct/KAL", "not a function database\n"},
        {"zebn", dir + "/func/KALFS.DBF", "not a data-type database\n"},
        {"zebn", dir + "/func/", "not a data-type database\n"},
    };
    for (auto &row : rows) {
        Library lib(row.prefix);
        ASSERT_TRUE(lib.handle) << dlerror();
        Buffers buf;
        testing::internal::CaptureStderr();
        int result = lib.first_name(row.database.c_str(), buf.a);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, NAV_NOT_FOUND) << row.database;
        EXPECT_STREQ(buf.a, "") << row.database;
        EXPECT_EQ(err, row.message) << row.database;
    }
}

// Database paths of any length: a folder of 300 characters.
TEST(NavigatorLibrary, LongDatabasePath)
{
    Library lib("zokn");
    ASSERT_TRUE(lib.handle) << dlerror();
    ScratchDir scratch("navlib", "ftree_reports/c");
    fs::path folder = scratch.path() / std::string(150, 'a') / std::string(150, 'b');
    fs::create_directories(folder);
    make_database(scratch, "zok", {"-G" + folder.string() + "/", "-N", "main.c", "util.c"});
    std::string db = (folder / "KALFS.DBF").string();
    Buffers buf;
    EXPECT_EQ(lib.location(db.c_str(), "main", buf.a), NAV_FOUND);
    EXPECT_EQ(std::string(buf.a), scratch.path().string() + "/main.c 26");
}

// C programs: both headers compile as strict C99 and each library answers
// from its own database, linked to the program or loaded together.
TEST(NavigatorLibrary, CallersInC)
{
    ScratchDir scratch("navlib", "database");
    std::string dir = make_both_databases(scratch);
    std::string structure = dir + "/struct/KALSS.DBF", function = dir + "/func/KALFS.DBF";
    std::string expected = "zebn first name: 101 SHAPE\n"
                           "zebn first file: 101 " + dir + "/draw.c\n"
                           "zebn location of struct canvas: 101 " + dir + "/draw.c 3\n"
                           "zokn first name: 101 draw\n"
                           "zokn first file: 101 " + dir + "/draw.c\n"
                           "zokn location of draw: 101 " + dir + "/draw.c 14\n"
                           "results 101 100 0\n";
    for (const char *program : {"navlib_c_caller_linked", "navlib_c_caller_loaded"}) {
        ProgramRun run = run_program({built_program(program), structure, "struct canvas", function, "draw",
                                      fs::path(built_program("libzebn32.so")).parent_path().string()},
                                     {"ZEBNBASE", "ZOKNBASE", "KALNBASE"});
        EXPECT_EQ(run.status, 0) << program << run.err;
        EXPECT_EQ(run.out, expected) << program;
    }
}

TEST(NavigatorLibrary, OnlyTheElevenQueriesAreExported)
{
    for (const char *prefix : {"zebn", "zokn"}) {
        Library lib(prefix);
        ASSERT_TRUE(lib.handle) << dlerror();
        EXPECT_TRUE(lib.next_file);
        for (const char *hidden : {"nav_run_query", "nav_dispatch_request", "dbf_open", "mem_calloc",
                                   "GuiAddMessage", "_Z13nav_run_queryiPPc", "_Z8dbf_openPKcb"})
            EXPECT_EQ(dlsym(lib.handle, hidden), nullptr) << prefix << " exports " << hidden;
    }
}

// --- The structure build linked directly --------------------------------------

int nested_result = -1;
char nested_buffer[600];

TEST(NavigatorLibrary, RequestDuringARequestIsRefused)
{
    ScratchDir scratch("navlib", "database");
    std::string dir = make_database(scratch, "zeb", {"-G", "-N", "draw.c", "undo.c"});
    std::string db = dir + "/KALSS.DBF";
    char name[600];
    nav_pump_hook = [] {
        // A window handler that starts another listing.
        std::strcpy(nested_buffer, "untouched");
        nested_result = zebnGetFirstFile("", nested_buffer);
    };
    nav_last_pump_tick = poll_tick_count() - 1000;
    int result = zebnGetFirstName(db.c_str(), name);
    nav_pump_hook = nullptr;
    EXPECT_EQ(result, NAV_FOUND);
    EXPECT_STREQ(name, "int");
    EXPECT_EQ(nested_result, NAV_REFUSED);
    EXPECT_STREQ(nested_buffer, "untouched");
    EXPECT_EQ(nav_busy, 0);
    // A request from another thread meanwhile is refused as well.
    nav_pump_hook = [] {
        std::thread other([] {
            std::strcpy(nested_buffer, "untouched");
            nested_result = zebnGetFirstFile("", nested_buffer);
        });
        other.join();
    };
    nested_result = -1;
    nav_last_pump_tick = poll_tick_count() - 1000;
    result = zebnGetFirstName(db.c_str(), name);
    nav_pump_hook = nullptr;
    EXPECT_EQ(result, NAV_FOUND);
    EXPECT_EQ(nested_result, NAV_REFUSED);
    EXPECT_STREQ(nested_buffer, "untouched");
    // And the cursors of the running request went on as usual.
    EXPECT_EQ(zebnGetNextName(db.c_str(), name), NAV_FOUND);
    EXPECT_STREQ(name, "long");
}

}  // namespace
