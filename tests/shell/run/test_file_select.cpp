// The window-free rules of file choosing: filters, the name check and the
// selected-files set of the list-file dialog, the select commands' table.
#include <gtest/gtest.h>

#include "shell/run/file_select.h"

// Checks the text rules behind file choosing without opening a window: how filter strings are
// split and matched, how names and folders are joined to what is there, and which title, pattern
// and filter belong to each select command. The tests are independent and keep no shared state.
// Most are tables of input and wanted result, with the input streamed into the failure message
// where rows would otherwise look alike. The select-command test feeds the filters it receives
// back into the parser, so it relies on the parsing rules checked first.
TEST(FileFilter, PairsAndCaseFreePatterns)
{
    // Fields are read in pairs of label and patterns, and the patterns are split at the semicolon.
    // The empty field made by "||" ends the list, so the pair after it is dropped and two entries
    // remain.
    std::vector<FilterEntry> f = ParseFileFilter("C Files (.c)|*.c;*.h|All Files (*.*)|*.*||ignored|*.x|");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].label, "C Files (.c)");
    EXPECT_EQ(f[0].patterns, (std::vector<std::string>{"*.c", "*.h"}));
    EXPECT_EQ(f[1].patterns, std::vector<std::string>{"*.*"});
    // The filter of a list without its suffix string ends without "||".
    EXPECT_EQ(ParseFileFilter("List Files (.src)|*.src|").size(), 1u);
    // The toolkit matches names by case, so each letter becomes a class such as [iI]. "*.*" turns
    // into "*", because a literal dot would shut out names like Makefile.
    EXPECT_EQ(ToolkitNameFilters(ini_file_filter), "INI-Files (*.ini) (*.[iI][nN][iI]);;All Files (*.*) (*)");
    EXPECT_EQ(CaseFreePattern("k?_1.DBF"), "[kK]?_1.[dD][bB][fF]");

    struct Case { const char *name; std::vector<std::string> patterns; bool match; };
    for (const Case &c : std::initializer_list<Case>{
             {"ZEBWIN.INI", {"*.ini"}, true},
             {"zebwin.ini", {"*.INI"}, true},
             {"Makefile", {"*.*"}, true},            // every name, also without a dot
             {"x.cc", {"*.c"}, false},
             {"x.cc", {"*.c", "*.cc"}, true},
             {"a.c", {"?.c"}, true},
             {"ab.c", {"?.c"}, false},
             {".hidden.c", {"*.c"}, true},
         })
        EXPECT_EQ(MatchesFilter(c.name, c.patterns), c.match) << c.name;
}

TEST(FileFilter, QualifyNameJoinsRelativeNamesWithTheShownDirectory)
{
    struct Case { const char *dir, *name, *want; bool ok; };
    for (const Case &c : std::initializer_list<Case>{
             {"/src", "a.c", "/src/a.c", true},
             {"/", "a.c", "/a.c", true},
             {"/src/", "sub/a.c", "/src/sub/a.c", true},
             {"/src", "/abs/b.c", "/abs/b.c", true},   // absolute: unchanged
             {"", "a.c", "a.c", false},                // no directory shown
         }) {
        // The name is passed in and changed in place. With no directory it stays "a.c" and the
        // result is false.
        std::string path = c.name;
        EXPECT_EQ(QualifyName(c.dir, path), c.ok) << c.name;
        EXPECT_EQ(path, c.want);
    }
}

TEST(FileFilter, SelectedFilesCompareByteForByteAndStaySorted)
{
    SelectedFiles s({"/p/b.c", "/p/a.c", "/p/b.c"});
    EXPECT_EQ(s.Entries(), (std::vector<std::string>{"/p/a.c", "/p/b.c"}));
    EXPECT_TRUE(s.Add("/p/A.c"));    // another file on Linux
    EXPECT_FALSE(s.Add("/p/a.c"));
    s.Remove("/p/b.c");
    s.Remove("/p/none.c");
    // Order goes by byte value, so the capital A (65) sorts before the small a (97). Removing an
    // entry that is not there changes nothing.
    EXPECT_EQ(s.Entries(), (std::vector<std::string>{"/p/A.c", "/p/a.c"}));
}

TEST(FileFilter, FolderButtonAddsAFolderOnce)
{
    // Existing lines lose their outer blanks and empty lines vanish before the folder is added,
    // and each line ends in CR LF. This normal form lets the second call below find the folder and
    // return the text unchanged.
    std::string text = AppendToLines("  /usr/include  \r\n\r\n/opt  \r\n", "/usr/local/include");
    EXPECT_EQ(text, "/usr/include\r\n/opt\r\n/usr/local/include\r\n");
    EXPECT_EQ(AppendToLines(text, "/usr/local/include"), text);
    EXPECT_EQ(AppendToLines("", "/a b"), "/a b\r\n");
}

TEST(FileFilter, SelectCommands)
{
    const std::string zok_all = "Assembler Files (.asm;.s)|*.asm;*.s|All Files (*.*)|*.*||";
    ListSelection s;
    ASSERT_TRUE(ListSelectionOf(10000, zok_all, &s));
    EXPECT_EQ(s.list, 0);
    EXPECT_EQ(s.title, "File Selection");
    EXPECT_EQ(s.initial, "*.c;*.cpp;*.cc;*.cxx");
    std::vector<FilterEntry> f = ParseFileFilter(s.filter);
    // Six entries come with the command itself, and the two of the text passed in follow them,
    // which puts the assembler entry at index 6.
    ASSERT_EQ(f.size(), 8u);
    EXPECT_EQ(f[6].label, "Assembler Files (.asm;.s)");
    struct Case { int command, list; const char *title, *initial; size_t filters; };
    // List numbers do not follow the command ids: 10009 has list 4, between 10003 and 10004. The
    // help files of 10010 are outside the numbered lists, hence -1.
    for (const Case &c : std::initializer_list<Case>{
             {10001, 1, "Filelist File Selection (@file)", "*.src", 2},
             {10002, 2, "Optionlist File Selection ($file)", "*.cmd", 2},
             {10003, 3, "Searchlist File Selection (-S@file)", "*.*", 1},
             {10009, 4, "Filesearchlist File Selection (-Q@file)", "*.*", 1},
             {10004, 5, "Definelist File Selection (-D@file)", "*.*", 1},
             {10005, 6, "Undefinelist File Selection (-U@file)", "*.*", 1},
             {10006, 7, "Offsetnamelist File Selection (-O@file)", "*.*", 1},
             {10007, 8, "Librarylist File Selection (-LIB@file)", "*.*", 1},
             {10008, 9, "Builtinlist File Selection (-E@file)", "*.*", 1},
             {10010, -1, "Source Code Viewer Help File Selection", "*.hlp", 3},
         }) {
        ASSERT_TRUE(ListSelectionOf(c.command, zok_all, &s)) << c.command;
        EXPECT_EQ(s.list, c.list) << c.command;
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.initial, c.initial);
        EXPECT_EQ(ParseFileFilter(s.filter).size(), c.filters) << c.command;
    }
    EXPECT_FALSE(ListSelectionOf(10011, zok_all, &s));
}
