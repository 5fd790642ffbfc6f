// The viewer's handlers and library procedures (see form1_model.h).
#include "viewer/form1_model.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Every buffer holds the longest text a library writes (a location: 523
// characters and the terminating zero) with room to spare, and starts
// filled with zero characters.
constexpr size_t NAV_BUFFER_SIZE = 1024;

// Each library call makes its own buffer, so a call that writes nothing gives an empty text and
// not the answer of the call before.
struct Buffer {
    std::vector<char> bytes = std::vector<char>(NAV_BUFFER_SIZE, 0);
    char *data() { return bytes.data(); }
    // The text up to the first zero character.
    std::string text() const
    {
        // When no zero is found, the search ends at the end of the vector and the text is the
        // whole buffer; reading never runs past it.
        auto end = std::find(bytes.begin(), bytes.end(), '\0');
        return std::string(bytes.begin(), end);
    }
};

// Takes off blanks only, not tabs or line ends: "  [enum] " becomes "[enum]", and a text of
// nothing but blanks becomes empty.
std::string trim_blanks(const std::string &text)
{
    size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos)
        return "";
    size_t e = text.find_last_not_of(' ');
    return text.substr(b, e - b + 1);
}

// A file name pattern with "*" and "?", matched without regard to case;
// "*.*" matches every name.
bool matches_pattern(const std::string &pattern, const std::string &name)
{
    // Matched as an ordinary pattern, "*.*" would ask for a dot and leave out a name such as
    // "Makefile".
    if (pattern == "*.*")
        return true;
    // p and n are the places in the pattern and the name. star is the place of the last "*" met,
    // and mark is where in the name the text after that "*" is being tried.
    size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    // The casts are needed because tolower is undefined for negative values, which plain char can
    // give for letters outside ASCII.
    auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], name[n])))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The "*" first stands for no characters at all; its place is kept so that it can take
            // more later.
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            // After a mismatch the last "*" takes one more character and the rest of the pattern
            // is tried again. For "*ab" and "aab", "a" fits, "b" fails against the second "a",
            // mark goes from 0 to 1, and "ab" then fits to the end.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be "*", each standing for
    // nothing.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The file part of a location text "file line": the text before its last
// blank.
std::string location_file(const std::string &location)
{
    // Searching from the end keeps blanks inside the path: "my dir/a.c 12" gives "my dir/a.c". A
    // text without a blank is returned whole.
    size_t blank = location.rfind(' ');
    return blank == std::string::npos ? location : location.substr(0, blank);
}

}  // namespace

// One member of the list-filling scheme of Command3 ... Command8.
struct Form1Model::FillScheme {
    int list;                     // 1: List1, 2: List2
    // When true, the item is taken from Text1, and an empty Text1 means that no request is made.
    bool needs_item;
    bool skips_enum;
    const char *closing_text;
    // Both return the library's result; text counts as an entry only when that is NAV_FOUND. first
    // starts the walk and next goes on with it, with the same database and item each time.
    std::function<int(const std::string &database, const std::string &item, std::string &text)> first, next;
};

Form1Model::Form1Model(std::string library_folder) : libraries_(std::move(library_folder)) {}

// The callback may be empty: the form sets it after the model is built and takes it away in its
// destructor.
void Form1Model::Changed()
{
    if (changed)
        changed();
}

// Callers return straight after this, so Busy is cleared here in place of their own last lines.
// The text is stored and the display brought up to date before the callback, which in the form
// shows a message and ends the program.
void Form1Model::Fatal(const std::string &text)
{
    fatal_error = text;
    Busy = 0;
    Changed();
    if (fatal)
        fatal(text);
}

void Form1Model::ClearList1()
{
    List1.clear();
    // The window normally only adds the entries it lacks, judged by count. Five old entries
    // replaced by five new ones would look unchanged to it; the new generation number makes it
    // clear its list first.
    ++List1Generation;
    Changed();
}

void Form1Model::ClearList2()
{
    List2.clear();
    ++List2Generation;
    Changed();
}

// ---- Directory, drive and file lists ----

void Form1Model::Form1_Load(const std::string &start_folder)
{
    Drive1 = "/";
    SetDir1Path(start_folder.empty() ? "/" : start_folder);
    Busy = 0;
}

void Form1Model::Drive1_Change()
{
    SetDir1Path(Drive1);
}

void Form1Model::SetDir1Path(const std::string &path)
{
    // With an error code the call does not throw; when it fails, the path is used as it was given.
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    // Dots are resolved in the text alone, without following links: "/a/b/../c/" becomes "/a/c/",
    // and the next step makes that "/a/c". The root "/" keeps its slash.
    std::string text = (ec ? fs::path(path) : p.lexically_normal()).string();
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    Dir1 = text;
    // This must follow the assignment, because the file list takes its folder from Dir1.
    Dir1_Change();
}

void Form1Model::Dir1_Change()
{
    File1 = Dir1;
    // The chosen name belonged to the folder shown before. Label1 is left alone, so the database
    // stays chosen while the user looks through other folders.
    File1FileName.clear();
    Changed();
}

void Form1Model::File1_Click()
{
    if (File1FileName.empty())
        return;
    // The slash is added only where the folder lacks one: "/" and "x" give "/x", "/home" and "x"
    // give "/home/x".
    Label1 = File1 + (!File1.empty() && File1.back() == '/' ? "" : "/") + File1FileName;
    // Choosing a database also stops a fill under way, which tests Busy between its requests.
    Busy = 0;
    Changed();
}

// Lists the open folders from the root down to Dir1, then the subfolders of Dir1, closed and one
// step deeper. For "/a/b" the depths are 0 for "/", 1 for "a", 2 for "b" and 3 for what lies in
// "b".
std::vector<DirEntry> Form1Model::Dir1Entries() const
{
    std::vector<DirEntry> entries;
    fs::path current(Dir1.empty() ? "/" : Dir1);
    std::string so_far;
    int depth = 0;
    entries.push_back({"/", "/", depth++, true});
    for (const fs::path &part : current.relative_path()) {
        if (part.empty())
            continue;
        so_far += "/" + part.string();
        entries.push_back({part.string(), so_far, depth++, true});
    }
    std::vector<std::string> subfolders;
    std::error_code ec;
    // A folder that cannot be read ends the loop at once, and the list then holds just the open
    // folders.
    for (fs::directory_iterator it(current, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code kind_error;
        // Hidden folders are left out; links to folders are not.
        if (name.empty() || name[0] == '.' || !it->is_directory(kind_error))
            continue;
        subfolders.push_back(name);
    }
    // The order in which a directory is read is unspecified. Sorting is by character code, so
    // capitals come before small letters.
    std::sort(subfolders.begin(), subfolders.end());
    // Under the root so_far is empty, which makes the paths below "/name" and not "//name".
    std::string base = so_far.empty() ? "" : so_far;
    for (const std::string &name : subfolders)
        entries.push_back({name, base + "/" + name, depth, false});
    return entries;
}

std::vector<std::string> Form1Model::File1Entries() const
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(File1.empty() ? "/" : File1, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code kind_error;
        // An entry whose kind cannot be found out counts as no folder, so a link that leads
        // nowhere is listed here.
        if (name.empty() || name[0] == '.' || it->is_directory(kind_error))
            continue;
        if (matches_pattern(File1Pattern, name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ---- Tool choice and library procedures ----

void Form1Model::SetOption(int tool)
{
    // Turns one option on and the others off; a number outside the range leaves none on, and
    // ChosenTool then gives -1.
    for (int t = 0; t < NAV_TOOL_COUNT; ++t)
        Option[t] = t == tool;
}

int Form1Model::ChosenTool() const
{
    for (int t = 0; t < NAV_TOOL_COUNT; ++t)
        if (Option[t])
            return t;
    return -1;
}

// The tool is looked up for every request, not once per fill. Without a chosen tool the result is
// null, and the callers below then give back 0 and empty texts.
void *Form1Model::Routine(const char *name)
{
    int tool = ChosenTool();
    return tool < 0 ? nullptr : libraries_.Routine(tool, name);
}

// Serves the routines that take a database and one output buffer. The routine is found by name
// only, so the compiler cannot check that Fn matches it. text is overwritten in every case, also
// when nothing was called.
int Form1Model::CallList(const char *name, const std::string &database, std::string &text)
{
    using Fn = int (*)(const char *, char *);
    int result = 0;
    Buffer buffer;
    if (auto fn = reinterpret_cast<Fn>(Routine(name)))
        result = fn(database.c_str(), buffer.data());
    text = buffer.text();
    return result;
}

int Form1Model::NavGetLocation(const std::string &database, const std::string &item, std::string &location)
{
    using Fn = int (*)(const char *, const char *, char *);
    int result = 0;
    Buffer buffer;
    if (auto fn = reinterpret_cast<Fn>(Routine("GetLocation")))
        result = fn(database.c_str(), item.c_str(), buffer.data());
    location = buffer.text();
    return result;
}

int Form1Model::NavGetFirstName(const std::string &database, std::string &name)
{
    return CallList("GetFirstName", database, name);
}

// No position is passed, so a walk has to begin with NavGetFirstName; the same holds for the other
// pairs of first and next.
int Form1Model::NavGetNextName(const std::string &database, std::string &name)
{
    return CallList("GetNextName", database, name);
}

int Form1Model::NavGetFirstDefName(const std::string &database, std::string &name)
{
    return CallList("GetFirstDefName", database, name);
}

int Form1Model::NavGetNextDefName(const std::string &database, std::string &name)
{
    return CallList("GetNextDefName", database, name);
}

int Form1Model::NavGetFirstFile(const std::string &database, std::string &file)
{
    return CallList("GetFirstFile", database, file);
}

int Form1Model::NavGetNextFile(const std::string &database, std::string &file)
{
    return CallList("GetNextFile", database, file);
}

namespace {

using CalledFn = int (*)(const char *, const char *, char *, char *);
using CallingFn = int (*)(const char *, const char *, char *);

}  // namespace

int Form1Model::NavGetFirstCalledItem(const std::string &database, const std::string &item, std::string &name,
                                      std::string &location)
{
    int result = 0;
    Buffer name_buffer, location_buffer;
    if (auto fn = reinterpret_cast<CalledFn>(Routine("GetFirstCalledItem")))
        result = fn(database.c_str(), item.c_str(), name_buffer.data(), location_buffer.data());
    name = name_buffer.text();
    location = location_buffer.text();
    return result;
}

// item is the one the walk began with, not the name returned last.
int Form1Model::NavGetNextCalledItem(const std::string &database, const std::string &item, std::string &name,
                                     std::string &location)
{
    int result = 0;
    Buffer name_buffer, location_buffer;
    if (auto fn = reinterpret_cast<CalledFn>(Routine("GetNextCalledItem")))
        result = fn(database.c_str(), item.c_str(), name_buffer.data(), location_buffer.data());
    name = name_buffer.text();
    location = location_buffer.text();
    return result;
}

int Form1Model::NavGetFirstCallingItem(const std::string &database, const std::string &item, std::string &name)
{
    int result = 0;
    Buffer buffer;
    if (auto fn = reinterpret_cast<CallingFn>(Routine("GetFirstCallingItem")))
        result = fn(database.c_str(), item.c_str(), buffer.data());
    name = buffer.text();
    return result;
}

int Form1Model::NavGetNextCallingItem(const std::string &database, const std::string &item, std::string &name)
{
    int result = 0;
    Buffer buffer;
    if (auto fn = reinterpret_cast<CallingFn>(Routine("GetNextCallingItem")))
        result = fn(database.c_str(), item.c_str(), buffer.data());
    name = buffer.text();
    return result;
}

// ---- Request handlers ----

void Form1Model::Command1_Click()
{
    // A list that fills stops after its current request.
    Busy = 0;
    if (exit_program)
        exit_program();
}

// Clears the flag and nothing more: the loops in Fill and List2_DblClick see it between requests,
// keep the entries they have and show their count.
void Form1Model::Command7_Click()
{
    Busy = 0;
}

// Without a database or an item Label7 keeps its old text. Otherwise it shows whatever the library
// wrote, as the result is not looked at.
void Form1Model::Location(const std::string &item)
{
    std::string database = Label1;
    if (!database.empty() && !item.empty()) {
        std::string location;
        NavGetLocation(database, item, location);
        Label7 = location;
        Changed();
    }
}

void Form1Model::Command2_Click()
{
    // The window can handle events while a library call is running, so a click may arrive in the
    // middle of another request; it is dropped.
    if (Busy == -1)
        return;
    Busy = -1;
    try {
        Location(Text1);
    } catch (const NavBindError &e) {
        Fatal(e.what());
        return;
    }
    Busy = 0;
}

void Form1Model::List1_DblClick(int index)
{
    // The index comes from the window's list, so it is checked against the model's own before use.
    if (index < 0 || index >= static_cast<int>(List1.size()))
        return;
    if (Busy == -1)
        return;
    Busy = -1;
    // A copy, so that the item stays valid even if List1 changes during the calls below.
    std::string item = List1[static_cast<size_t>(index)];
    Text1 = item;
    Changed();
    try {
        Location(item);
    } catch (const NavBindError &e) {
        Fatal(e.what());
        return;
    }
    Busy = 0;
}

// The common course of Command3 to Command6 and Command8: clear the list, ask for the first entry,
// then for the next ones until the library has no more or Busy is cleared, and end with the count
// as status.
void Form1Model::Fill(const FillScheme &scheme)
{
    if (Busy == -1)
        return;
    Busy = -1;
    std::vector<std::string> &list = scheme.list == 1 ? List1 : List2;
    std::string &status = scheme.list == 1 ? Label5 : Label6;
    // Copies, because the user may type in Text1 or choose another database while the list fills;
    // the walk keeps the values it began with.
    std::string database = Label1;
    std::string item = scheme.needs_item ? Text1 : "";
    // Cleared before the inputs are tested, so without a database the old entries still go and the
    // status tells 0.
    if (scheme.list == 1)
        ClearList1();
    else
        ClearList2();
    try {
        if (!database.empty() && (!scheme.needs_item || !item.empty())) {
            status = "working ...";
            Changed();
            auto add = [&](const std::string &text) {
                // Skipped entries are not in the list, so they do not count in the status either.
                if (scheme.skips_enum && trim_blanks(text) == "[enum]")
                    return;
                list.push_back(text);
                Changed();
            };
            std::string text;
            int result = scheme.first(database, item, text);
            if (result == NAV_FOUND) {
                add(text);
                size_t mark = 10;
                do {
                    result = scheme.next(database, item, text);
                    if (result != NAV_FOUND)
                        break;
                    add(text);
                    // The status changes at every tenth entry: at 10 it reads "working [10]" and
                    // mark becomes 20.
                    if (list.size() >= mark) {
                        status = "working [" + std::to_string(list.size()) + "]";
                        mark += 10;
                        Changed();
                    }
                } while (Busy == -1 && result == NAV_FOUND);
            }
        }
    } catch (const NavBindError &e) {
        Fatal(e.what());
        return;
    }
    // The closing text brings its own leading blank, as in "12 files".
    status = std::to_string(list.size()) + scheme.closing_text;
    Busy = 0;
    Changed();
}

void Form1Model::Command3_Click()
{
    Fill({2, false, false, " files",
          [this](const std::string &db, const std::string &, std::string &t) { return NavGetFirstFile(db, t); },
          [this](const std::string &db, const std::string &, std::string &t) { return NavGetNextFile(db, t); }});
}

void Form1Model::Command4_Click()
{
    Fill({1, false, true, " items",
          [this](const std::string &db, const std::string &, std::string &t) { return NavGetFirstName(db, t); },
          [this](const std::string &db, const std::string &, std::string &t) { return NavGetNextName(db, t); }});
}

void Form1Model::Command5_Click()
{
    Fill({1, false, true, " defined items",
          [this](const std::string &db, const std::string &, std::string &t) { return NavGetFirstDefName(db, t); },
          [this](const std::string &db, const std::string &, std::string &t) { return NavGetNextDefName(db, t); }});
}

void Form1Model::Command6_Click()
{
    // The location of a called item is filled by the library and not shown.
    Fill({1, true, true, " called items",
          [this](const std::string &db, const std::string &item, std::string &t) {
              std::string location;
              return NavGetFirstCalledItem(db, item, t, location);
          },
          [this](const std::string &db, const std::string &item, std::string &t) {
              std::string location;
              return NavGetNextCalledItem(db, item, t, location);
          }});
}

void Form1Model::Command8_Click()
{
    Fill({1, true, true, " calling items",
          [this](const std::string &db, const std::string &item, std::string &t) {
              return NavGetFirstCallingItem(db, item, t);
          },
          [this](const std::string &db, const std::string &item, std::string &t) {
              return NavGetNextCallingItem(db, item, t);
          }});
}

// The defined names whose location lies in the chosen file. A location
// names its file in front of its last blank; that file must be the chosen
// one byte for byte (a file whose path merely contains the chosen one, such
// as a.cpp for a.c, is another file).
void Form1Model::List2_DblClick(int index)
{
    if (index < 0 || index >= static_cast<int>(List2.size()))
        return;
    if (Busy == -1)
        return;
    Busy = -1;
    std::string database = Label1;
    std::string file = List2[static_cast<size_t>(index)];
    ClearList1();
    try {
        if (!database.empty()) {
            Label5 = "working ...";
            Changed();
            // Returns whether a location was found, not whether the name was added: a name from
            // another file is passed over and the walk goes on, while a name without a location
            // ends it.
            auto take = [&](const std::string &name) {
                std::string location;
                int found = NavGetLocation(database, name, location);
                if (found == NAV_FOUND && location_file(location) == file) {
                    List1.push_back(name);
                    Changed();
                }
                return found;
            };
            std::string name;
            if (NavGetFirstDefName(database, name) == NAV_FOUND && take(name) == NAV_FOUND) {
                // Stop and Exit end the list after the current name.
                while (Busy == -1 && NavGetNextDefName(database, name) == NAV_FOUND) {
                    if (take(name) != NAV_FOUND)
                        break;
                }
            }
        }
    } catch (const NavBindError &e) {
        Fatal(e.what());
        return;
    }
    Label5 = " " + std::to_string(List1.size()) + " defined items in " + file;
    Busy = 0;
    Changed();
}
