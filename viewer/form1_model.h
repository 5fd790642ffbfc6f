// The viewer's form without a window: the state of its controls, the `Busy`
// flag, the handlers of its events and the procedures that call the query
// library of the chosen tool. The window (Form1) turns events into these
// calls and shows the state; tests drive it directly.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "viewer/nav_binding.h"

// A directory list entry: the folders from the root down to the current one,
// then the current one's subfolders.
struct DirEntry {
    std::string label;   // the folder's name ("/" for the root)
    std::string path;
    int depth = 0;       // indentation
    bool open = false;   // on the path to the current folder
};

class Form1Model {
public:
    explicit Form1Model(std::string library_folder = nav_program_folder());

    // ---- Controls ----
    // Option1 ... Option6 (ZOK, ZEB, ZAV, ZIR, ZUM, ZAP): the first one set
    // chooses the library.
    bool Option[NAV_TOOL_COUNT] = {true, false, false, false, false, false};
    std::string Drive1 = "/";
    std::string Dir1;                     // the directory list's path
    std::string File1;                    // the file list's path
    std::string File1Pattern = "*.dbf";   // matched without regard to case
    std::string File1FileName;            // the chosen file
    std::string Label1;                   // the database
    std::string Text1;                    // the search item
    std::string Label7;                   // the location
    std::string Label5 = "Items";
    std::string Label6 = "Files";
    std::vector<std::string> List1, List2;
    // Raised whenever List1 or List2 was cleared, so a window that shows
    // them knows to start over.
    unsigned List1Generation = 0, List2Generation = 0;
    int Busy = 0;

    // ---- Events ----
    void Form1_Load(const std::string &start_folder);
    void Drive1_Change();
    void Dir1_Change();
    void File1_Click();
    void Command1_Click();   // "E&xit"
    void Command7_Click();   // "Sto&p Action"
    void Command2_Click();   // "&Search Item"
    void List1_DblClick(int index);
    void Command3_Click();   // "Get &Files"
    void Command4_Click();   // "Get &All Items"
    void Command5_Click();   // "Get &Defined Items"
    void Command6_Click();   // "Get &Called Items"
    void Command8_Click();   // "Get Ca&lling Items"
    void List2_DblClick(int index);

    // Sets the choice of Option1 ... Option6 as the option buttons do: the
    // chosen one set, every other one cleared.
    void SetOption(int tool);
    // Sets the directory list's path (a double click on a folder) and
    // raises its Change event.
    void SetDir1Path(const std::string &path);
    // The chosen file of the file list (File1 event follows separately).
    void SetFile1FileName(const std::string &name) { File1FileName = name; }

    // Entries of the directory and file lists for their paths.
    std::vector<DirEntry> Dir1Entries() const;
    std::vector<std::string> File1Entries() const;

    // The tool of the first option set, or -1.
    int ChosenTool() const;

    // ---- Procedures calling the chosen library ----
    int NavGetLocation(const std::string &database, const std::string &item, std::string &location);
    int NavGetFirstName(const std::string &database, std::string &name);
    int NavGetNextName(const std::string &database, std::string &name);
    int NavGetFirstDefName(const std::string &database, std::string &name);
    int NavGetNextDefName(const std::string &database, std::string &name);
    int NavGetFirstCalledItem(const std::string &database, const std::string &item, std::string &name,
                              std::string &location);
    int NavGetNextCalledItem(const std::string &database, const std::string &item, std::string &name,
                             std::string &location);
    int NavGetFirstCallingItem(const std::string &database, const std::string &item, std::string &name);
    int NavGetNextCallingItem(const std::string &database, const std::string &item, std::string &name);
    int NavGetFirstFile(const std::string &database, std::string &file);
    int NavGetNextFile(const std::string &database, std::string &file);

    // ---- What the window provides ----
    // Called after each change of a control during a handler (a list entry
    // added, a label set), so the window can show it at its next paint.
    std::function<void()> changed;
    // "E&xit": the window ends the program.
    std::function<void()> exit_program;
    // A library or routine that cannot be bound: the window shows the text
    // and ends the program. The text is kept in fatal_error too.
    std::function<void(const std::string &)> fatal;
    std::string fatal_error;

    NavLibraries &libraries() { return libraries_; }

private:
    struct FillScheme;
    void Fill(const FillScheme &scheme);
    void Location(const std::string &item);
    void Changed();
    void Fatal(const std::string &text);
    void ClearList1();
    void ClearList2();
    void *Routine(const char *name);
    int CallList(const char *name, const std::string &database, std::string &text);

    NavLibraries libraries_;
};
