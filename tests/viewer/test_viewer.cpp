// The viewer's form without a window, driving the real query libraries
// (loaded with dlopen from the build's bin folder) over databases that zok
// and zeb write with "-G": every list the form fills, the locations, the
// contents of a file, the tool choice, the stop and the failures.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "viewer/form1_model.h"

namespace fs = std::filesystem;

namespace {

void make_database(const std::string &generator, const std::vector<std::string> &words)
{
    std::vector<std::string> argv = {built_program(generator)};
    argv.insert(argv.end(), words.begin(), words.end());
    ProgramRun run = run_program(argv, {"ZEB", "ZOK"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
}

// A form over the bin folder's libraries, opened on the scratch folder, with
// every text its status labels showed recorded.
struct Form {
    Form1Model model{TEST_BIN_DIR};
    std::vector<std::string> statuses;
    std::string last5, last6;
    Form()
    {
        model.changed = [this] {
            for (auto [label, last] : {std::pair{&model.Label5, &last5}, std::pair{&model.Label6, &last6}})
                if (*label != *last) {
                    statuses.push_back(*label);
                    *last = *label;
                }
        };
        model.Form1_Load(fs::current_path().string());
    }
    void Choose(const std::string &file)
    {
        model.SetFile1FileName(file);
        model.File1_Click();
    }
    // What the lists and labels show, after one command.
    std::string Show(const std::string &title, bool list1 = true)
    {
        std::string text = title + ":\n";
        for (const std::string &entry : list1 ? model.List1 : model.List2)
            text += "  " + entry + "\n";
        text += "  status '" + (list1 ? model.Label5 : model.Label6) + "'\n";
        statuses.clear();
        return text;
    }
};

TEST(Viewer, FunctionDatabaseLists)
{
    ScratchDir scratch("viewer", "ftree_reports/c");
    make_database("zok", {"-G", "-N", "main.c", "util.c"});
    std::string dir = scratch.path().string();
    Form f;
    // The file list shows the tables whatever the case of their extension.
    std::vector<std::string> tables = f.model.File1Entries();
    EXPECT_EQ(tables, (std::vector<std::string>{"KALFD.DBF", "KALFE.DBF", "KALFF.DBF", "KALFI.DBF", "KALFN.DBF",
                                                "KALFS.DBF"}));
    f.Choose("KALFN.DBF");
    EXPECT_EQ(f.model.Label1, dir + "/KALFN.DBF");
    EXPECT_EQ(f.model.ChosenTool(), NAV_TOOL_ZOK);

    std::string text;
    f.model.Command3_Click();
    text += f.Show("Get Files", false);
    f.model.Command4_Click();
    // A long list shows its progress every ten entries.
    EXPECT_EQ(f.statuses, (std::vector<std::string>{"working ...", "working [10]", "18 items"}));
    text += f.Show("Get All Items");
    f.model.Command5_Click();
    text += f.Show("Get Defined Items");
    f.model.Text1 = "main";
    f.model.Command6_Click();
    text += f.Show("Get Called Items of main");
    f.model.Text1 = "add";
    f.model.Command8_Click();
    text += f.Show("Get Calling Items of add");
    f.model.Text1 = "main";
    f.model.Command2_Click();
    text += "Search Item main: '" + f.model.Label7 + "'\n";
    f.model.Text1 = "nosuch";
    f.model.Command2_Click();
    text += "Search Item nosuch: '" + f.model.Label7 + "'\n";
    // A double click on a name shows its location and takes it as the item.
    f.model.List1_DblClick(1);
    text += "double click on List1 entry 1: Text1 '" + f.model.Text1 + "', location '" + f.model.Label7 + "'\n";
    f.model.List2_DblClick(1);
    text += f.Show("contents of List2 entry 1");
    f.model.List2_DblClick(0);
    text += f.Show("contents of List2 entry 0");
    EXPECT_EQ(f.model.Busy, 0);
    EXPECT_EQ(f.model.fatal_error, "");
    expect_matches_file(replace_all(text, dir, "<dir>"), "viewer/zokn.txt");
}

TEST(Viewer, StructureDatabaseLists)
{
    ScratchDir scratch("viewer", "database");
    make_database("zeb", {"-G", "-N", "-I.", "-DSHAPE=MYSHAPE", "draw.c", "undo.c"});
    std::string dir = scratch.path().string();
    Form f;
    f.model.SetOption(NAV_TOOL_ZEB);
    f.Choose("KALSS.DBF");
    std::string text;
    f.model.Command3_Click();
    text += f.Show("Get Files", false);
    // "[enum]" is a name of the database but not an entry of the lists.
    f.model.Command4_Click();
    text += f.Show("Get All Items");
    f.model.Command5_Click();
    text += f.Show("Get Defined Items");
    f.model.Text1 = "struct canvas";
    f.model.Command6_Click();
    text += f.Show("Get Called Items of struct canvas");
    f.model.Text1 = "POINT";
    f.model.Command8_Click();
    text += f.Show("Get Calling Items of POINT");
    for (int i = 0; i < static_cast<int>(f.model.List2.size()); ++i) {
        f.model.List2_DblClick(i);
        text += f.Show("contents of List2 entry " + std::to_string(i));
    }
    expect_matches_file(replace_all(text, dir, "<dir>"), "viewer/zebn.txt");
}

// The contents of a file are the names defined in that very file: a.c does
// not take the names of a.cc, whose path begins with the same text.
TEST(Viewer, FileContentsNameTheFileExactly)
{
    ScratchDir scratch("viewer");
    write_file("a.c", "int in_a(void) { return 1; }\n");
    write_file("a.cc", "int in_acc(void) { return 2; }\n");
    make_database("zok", {"-G", "-N", "a.c", "a.cc"});
    Form f;
    f.Choose("KALFS.DBF");
    f.model.Command3_Click();
    ASSERT_EQ(f.model.List2.size(), 2u);
    std::string dir = scratch.path().string();
    EXPECT_EQ(f.model.List2[0], dir + "/a.c");
    f.model.List2_DblClick(0);
    EXPECT_EQ(f.model.List1, std::vector<std::string>{"in_a"});
    EXPECT_EQ(f.model.Label5, " 1 defined items in " + dir + "/a.c");
    f.model.List2_DblClick(1);
    EXPECT_EQ(f.model.List1, std::vector<std::string>{"in_acc"});
}

// Requests that cannot run: no database, no item, no tool, a database that
// is not there, a double click beside the entries. None of them binds a
// library: the tool chosen here (ZAV) has none.
TEST(Viewer, RequestsWithoutDatabaseItemOrTool)
{
    ScratchDir scratch("viewer");
    Form f;
    f.model.SetOption(NAV_TOOL_ZAV);
    struct Case {
        const char *what;
        void (Form1Model::*command)();
        bool list1;
        const char *status;
    };
    const Case cases[] = {
        {"files without database", &Form1Model::Command3_Click, false, "0 files"},
        {"names without database", &Form1Model::Command4_Click, true, "0 items"},
        {"defined names without database", &Form1Model::Command5_Click, true, "0 defined items"},
        {"called items without database", &Form1Model::Command6_Click, true, "0 called items"},
        {"calling items without database", &Form1Model::Command8_Click, true, "0 calling items"},
    };
    for (const Case &c : cases) {
        (f.model.*c.command)();
        EXPECT_EQ(c.list1 ? f.model.Label5 : f.model.Label6, c.status) << c.what;
        EXPECT_TRUE((c.list1 ? f.model.List1 : f.model.List2).empty()) << c.what;
    }
    // With a database but an empty item: no call either.
    f.model.Label1 = scratch.path().string() + "/KALFS.DBF";
    f.model.Text1 = "";
    f.model.Command6_Click();
    EXPECT_EQ(f.model.Label5, "0 called items");
    f.model.Command8_Click();
    EXPECT_EQ(f.model.Label5, "0 calling items");
    f.model.Label7 = "kept";
    f.model.Command2_Click();
    EXPECT_EQ(f.model.Label7, "kept");
    EXPECT_EQ(f.model.fatal_error, "");

    // No tool chosen: nothing is asked, the count is 0.
    for (bool &option : f.model.Option)
        option = false;
    f.model.Command3_Click();
    EXPECT_EQ(f.model.Label6, "0 files");
    f.model.Text1 = "main";
    f.model.Command2_Click();
    EXPECT_EQ(f.model.Label7, "");

    // A database that is not there: an empty list.
    f.model.SetOption(NAV_TOOL_ZOK);
    f.model.Label1 = scratch.path().string() + "/nowhere/KALFS.DBF";
    f.model.Command4_Click();
    EXPECT_EQ(f.model.Label5, "0 items");
    f.model.Command3_Click();
    EXPECT_EQ(f.model.Label6, "0 files");

    // Double clicks beside the entries do nothing.
    f.model.Text1 = "kept";
    f.model.List1_DblClick(-1);
    f.model.List2_DblClick(-1);
    f.model.List1_DblClick(5);
    EXPECT_EQ(f.model.Text1, "kept");
    EXPECT_EQ(f.model.Label5, "0 items");
    EXPECT_EQ(f.model.Busy, 0);
}

// A library that cannot be bound: the form reports it (and the window ends
// the program); the lists stay as they were.
TEST(Viewer, LibraryThatCannotBeBound)
{
    ScratchDir scratch("viewer");
    write_file("libzirn32.so", "not a shared library\n");
    struct Case {
        int tool;
        std::string folder;
        std::string message;
    };
    const std::vector<Case> cases = {
        {NAV_TOOL_ZAV, TEST_BIN_DIR, "Cannot load the library libzavn32.so of ZAV: "},
        {NAV_TOOL_ZIR, scratch.path().string(), "Cannot load the library libzirn32.so of ZIR: "},
        // Not in the folder named and not on the loader's path.
        {NAV_TOOL_ZUM, scratch.path().string() + "/none", "Cannot load the library libzumn32.so of ZUM: "},
    };
    for (const Case &c : cases) {
        Form1Model model(c.folder);
        model.Form1_Load(scratch.path().string());
        std::string shown;
        model.fatal = [&](const std::string &text) { shown = text; };
        model.SetOption(c.tool);
        model.Label1 = scratch.path().string() + "/KALSS.DBF";
        model.Command3_Click();
        EXPECT_EQ(shown.rfind(c.message, 0), 0u) << shown;
        EXPECT_EQ(model.fatal_error, shown);
        EXPECT_EQ(model.Busy, 0);
        EXPECT_NE(model.Label6, "0 files");
    }
    // The invalid library's own error is named.
    Form1Model model(scratch.path().string());
    model.SetOption(NAV_TOOL_ZIR);
    model.Label1 = "db/KALSS.DBF";
    model.Text1 = "x";
    model.Command2_Click();
    EXPECT_NE(model.fatal_error.find(scratch.path().string() + "/libzirn32.so"), std::string::npos)
        << model.fatal_error;
}

// A list that fills is stopped by "Sto&p Action" or by choosing a database
// while the library lets the window work; a request made meanwhile is
// refused by the library and lists nothing.
TEST(Viewer, StopDuringAFill)
{
    ScratchDir scratch("viewer", "ftree_reports/c");
    make_database("zok", {"-G", "-N", "main.c", "util.c"});
    for (bool by_database : {false, true}) {
        Form f;
        f.Choose("KALFN.DBF");
        bool acted = false;
        auto on_change = f.model.changed;
        f.model.changed = [&] {
            on_change();
            // Long enough for the library to let the window work at its
            // next record.
            if (!acted && f.model.List1.size() == 12)
                std::this_thread::sleep_for(std::chrono::milliseconds(120));
        };
        nav_host_pump = [&] {
            if (acted || f.model.List1.size() < 12)
                return;
            acted = true;
            if (by_database) {
                f.Choose("KALFS.DBF");
            } else {
                f.model.Command7_Click();
                f.model.Command3_Click();   // refused by the busy library
            }
        };
        f.model.Command4_Click();
        nav_host_pump = nullptr;
        EXPECT_TRUE(acted);
        // The request under way when the stop came is the last one.
        EXPECT_EQ(f.model.List1.size(), 13u) << by_database;
        EXPECT_EQ(f.model.Label5, "13 items");
        EXPECT_EQ(f.model.Busy, 0);
        if (by_database) {
            EXPECT_EQ(f.model.Label1, scratch.path().string() + "/KALFS.DBF");
        } else {
            EXPECT_TRUE(f.model.List2.empty());
            EXPECT_EQ(f.model.Label6, "0 files");
        }
        // A handler that finds the form busy returns at once.
        f.model.Busy = -1;
        f.model.Command4_Click();
        EXPECT_EQ(f.model.List1.size(), 13u);
        f.model.Busy = 0;
    }
}

// Exit during a fill ends the request under way at the library's next pump
// (it delivers nothing more) and the fill with it; the contents of a file
// stop likewise, after Exit or Stop.
TEST(Viewer, ExitDuringAFill)
{
    ScratchDir scratch("viewer", "ftree_reports/c");
    make_database("zok", {"-G", "-N", "main.c", "util.c"});
    enum Action { EXIT_LIST, EXIT_CONTENTS, STOP_CONTENTS };
    for (Action action : {EXIT_LIST, EXIT_CONTENTS, STOP_CONTENTS}) {
        Form f;
        f.Choose("KALFN.DBF");
        f.model.Command3_Click();
        ASSERT_EQ(f.model.List2.size(), 2u);
        bool ended = false, acted = false;
        size_t at = action == EXIT_LIST ? 12 : 2;
        f.model.exit_program = [&] { ended = true; };
        auto on_change = f.model.changed;
        f.model.changed = [&] {
            on_change();
            if (!acted && f.model.List1.size() == at)
                std::this_thread::sleep_for(std::chrono::milliseconds(120));
        };
        nav_host_pump = [&] {
            if (acted || f.model.List1.size() < at)
                return;
            acted = true;
            if (action == STOP_CONTENTS)
                f.model.Command7_Click();
            else
                f.model.Command1_Click();
        };
        nav_host_ending = [&] { return ended; };
        if (action == EXIT_LIST)
            f.model.Command4_Click();
        else
            f.model.List2_DblClick(1);   // util.c: seven names
        nav_host_pump = nullptr;
        nav_host_ending = nullptr;
        EXPECT_TRUE(acted) << action;
        EXPECT_EQ(ended, action != STOP_CONTENTS);
        // Exit: the request under way gave nothing; Stop: the name under
        // way was the last (util.c has seven).
        if (action == STOP_CONTENTS) {
            EXPECT_GE(f.model.List1.size(), at);
            EXPECT_LE(f.model.List1.size(), at + 1);
        } else {
            EXPECT_EQ(f.model.List1.size(), at) << action;
        }
        EXPECT_EQ(f.model.Busy, 0);
    }
}

// A name the list shows is asked for as that name: "char *" is a type of
// its own, not the names that begin with "char".
TEST(Viewer, DoubleClickAsksForTheListedName)
{
    ScratchDir scratch("viewer", "stree/navtypes");
    make_database("zeb", {"-G", "-N", "types.c"});
    Form f;
    f.model.SetOption(NAV_TOOL_ZEB);
    f.Choose("KALSS.DBF");
    f.model.Command4_Click();
    auto found = std::find(f.model.List1.begin(), f.model.List1.end(), "char *");
    ASSERT_NE(found, f.model.List1.end());
    f.model.List1_DblClick(static_cast<int>(found - f.model.List1.begin()));
    EXPECT_EQ(f.model.Text1, "char *");
    EXPECT_EQ(f.model.Label7, scratch.path().string() + "/types.c 1");
}

TEST(Viewer, DirectoryAndFileLists)
{
    ScratchDir scratch("viewer");
    fs::create_directories("sub/deeper");
    fs::create_directories(".hidden");
    fs::create_directories("folder.dbf");
    for (const char *name : {"KALSS.DBF", "b.dbf", "c.Dbf", "notes.txt", ".x.dbf", "dbf"})
        write_file(name, "");
    Form1Model model(TEST_BIN_DIR);
    model.Form1_Load(scratch.path().string());
    EXPECT_EQ(model.File1, scratch.path().string());
    EXPECT_EQ(model.File1Entries(), (std::vector<std::string>{"KALSS.DBF", "b.dbf", "c.Dbf"}));
    std::vector<DirEntry> dirs = model.Dir1Entries();
    ASSERT_GE(dirs.size(), 3u);
    EXPECT_EQ(dirs.front().path, "/");
    std::vector<std::string> below;
    for (const DirEntry &d : dirs)
        if (!d.open)
            below.push_back(d.path);
    std::string base = scratch.path().string();
    EXPECT_EQ(below, (std::vector<std::string>{base + "/folder.dbf", base + "/sub"}));
    EXPECT_EQ(dirs[dirs.size() - 3].path, base);
    // Into a folder and back to the root through the drive list.
    model.SetDir1Path(base + "/sub");
    EXPECT_EQ(model.File1, base + "/sub");
    EXPECT_TRUE(model.File1Entries().empty());
    model.Drive1_Change();
    EXPECT_EQ(model.Dir1, "/");
    EXPECT_EQ(model.Dir1Entries().front().path, "/");
    // A folder that cannot be read lists nothing.
    model.SetDir1Path(base + "/gone");
    EXPECT_TRUE(model.File1Entries().empty());
    EXPECT_EQ(model.Dir1Entries().back().path, base + "/gone");
    // Choosing a file sets the database and ends a busy state.
    model.SetDir1Path(base);
    model.Busy = -1;
    model.SetFile1FileName("b.dbf");
    model.File1_Click();
    EXPECT_EQ(model.Label1, base + "/b.dbf");
    EXPECT_EQ(model.Busy, 0);
}

}  // namespace
