// The window programs' run control, message ring and progress fields,
// without a display.
#include <gtest/gtest.h>

#include "shell/run/message_ring.h"
#include "shell/run/progress_model.h"
#include "shell/run/run_model.h"

namespace {

// GoogleTest builds a new fixture for each test and calls SetUp before its body, so the options
// and lists a test fills in do not reach the next one. A test that uses options relies on
// InitOptionsRecord having run here first.
struct RecordFixture : ::testing::Test {
    std::string ini = "ZEBWIN.INI";
    OptionsRecord options;
    FileLists lists;
    void SetUp() override { InitOptionsRecord(options, "ZEBWIN", ini); }
};

using RunWords = RecordFixture;

// The third argument of BuildArgumentList is the index of the first program word to take. With 0
// the path is kept. With 1 the only word is passed over, the list comes out empty, and
// ShowOptionsText answers with its single line instead of a header and footer.
TEST_F(RunWords, EmptySettingsGiveOnlyTheProgramPath)
{
    std::vector<std::string> list;
    BuildArgumentList(list, {"/usr/bin/zebwin"}, 0, options, lists);
    EXPECT_EQ(list, std::vector<std::string>{"/usr/bin/zebwin"});
    std::vector<std::string> shown;
    BuildArgumentList(shown, {"/usr/bin/zebwin"}, 1, options, lists);
    EXPECT_EQ(ShowOptionsText(shown), "**** No options selected ****\n");
}

// Fixes the order of the built list: program words, option words, option list, search, define,
// offset-name and built-in lists, then the file list and the plain files. Lists 0 and 1 therefore
// come last despite their low indexes, and the lists left empty here add nothing.
TEST_F(RunWords, ShowOptionsListsProgramWordsOptionsListsAndSources)
{
    options.option_N = 1;
    options.option__cmdline = 1;
    lists[0] = {"a.c", "b.c"};          // FILES
    lists[1] = {"all.src"};             // FILELIST
    lists[2] = {"opts.cmd"};            // OPTIONLIST
    lists[3] = {"search.lst"};          // SEARCHLIST
    lists[5] = {"defs.lst"};            // DEFINELIST
    lists[7] = {"off.lst"};             // OFFSETNAMELIST
    lists[9] = {"builtin.lst"};         // BUILTINLIST
    std::vector<std::string> words;
    // Index 1 drops "zebwin" but keeps the empty word, which is why the expected text below has a
    // blank line after -x1.
    BuildArgumentList(words, {"zebwin", "-x1", ""}, 1, options, lists);
    // The option words are asked for, not spelled out, so this test fixes their place in the list
    // and leaves their spelling open.
    std::vector<std::string> option_words = OptionWords(options);
    std::vector<std::string> want{"-x1", ""};
    want.insert(want.end(), option_words.begin(), option_words.end());
    for (const char *w : {"$opts.cmd", "-S@search.lst", "-D@defs.lst", "-O@off.lst", "-E@builtin.lst",
                          "@all.src", "a.c", "b.c"})
        want.push_back(w);
    EXPECT_EQ(words, want);
    // Two options were set above, so fewer than two words would mean that the comparisons say
    // nothing about where option words go.
    ASSERT_GE(option_words.size(), 2u);
    std::string text = ShowOptionsText(words);
    std::string expect = "**** Selected options ****\n-x1\n\n";
    for (const std::string &w : option_words)
        expect += w + "\n";
    expect += "$opts.cmd\n-S@search.lst\n-D@defs.lst\n-O@off.lst\n-E@builtin.lst\n@all.src\na.c\nb.c\n"
              "**** End of selected options ****\n";
    EXPECT_EQ(text, expect);
}

// The name in the first place is fixed and does not come from the program words. The directory is
// joined to -g without a blank. Of the words passed in, only those starting with a capital -I
// survive: "-i" is dropped, as is "zebwin".
TEST_F(RunWords, BrowseOnlyVectorCarriesNameNoOutputAndIncludeWords)
{
    std::vector<std::string> v = BrowseOnlyVector("/data/proj", options, {"zebwin", "-Iinc", "-i", "-Ix"});
    EXPECT_EQ(v, (std::vector<std::string>{"vorwin.exe", "-g/data/proj", "-N", "-Iinc", "-Ix"}));
}

// The cut needs two letters before a .dbf ending in either case, and something left in front of
// them: "mybaseab.dbf" loses "ab.dbf" and gives "mybase". A path that does not fit comes back
// unchanged, and "dbf" inside a directory name plays no part.
TEST(DatabaseName, CutsOnlyATableFileName)
{
    struct Case { const char *path, *want; };
    // The list type is spelled out because a range-for cannot deduce it from nested braces.
    for (const Case &c : std::initializer_list<Case>{
             {"/data/proj/ZEBFI.DBF", "/data/proj/ZEB"},
             {"/data/proj/mybaseab.dbf", "/data/proj/mybase"},
             {"/data/dbfiles/projxy.dbf", "/data/dbfiles/proj"},
             {"/data/dbfiles/proj.bsc", "/data/dbfiles/proj.bsc"},
             {"/data/ab.dbf", "/data/ab.dbf"},          // no base name
             {"/data/x12.dbf", "/data/x12.dbf"},        // digits are no table letters
             {"rel/BaseFI.Dbf", "rel/Base"},
         })
        EXPECT_EQ(DatabaseNameOfPath(c.path), c.want) << c.path;
}

TEST(ProgramWords, TakesWdAndBatchAndLeavesTheRest)
{
    // ParseProgramWords changes the vector it is given: a word it takes is blanked, not erased, so
    // the other words keep their indexes. Only the first -WD= counts, and "-WD=/x" stays as an
    // ordinary word. The text after -BATCH becomes the ini name.
    std::vector<std::string> w{"zebwin", "-WD=/tmp", "-WD=/x", "-BATCHrun.ini", "/BATCH", "-batch", "f.c"};
    ProgramSwitches s = ParseProgramWords(w);
    EXPECT_TRUE(s.has_wd);
    EXPECT_EQ(s.wd_directory, "/tmp");
    EXPECT_TRUE(s.batch);
    EXPECT_EQ(s.batch_ini, "run.ini");
    EXPECT_EQ(w, (std::vector<std::string>{"zebwin", "", "-WD=/x", "", "/BATCH", "-batch", "f.c"}));

    // An empty directory still sets has_wd, so the flag, not the string, tells whether the switch
    // was given. No -BATCH word comes first here, which shows that "/BATCH" and "-batch" are
    // passed over for their spelling and not because a batch switch was already taken.
    std::vector<std::string> v{"zebwin", "-WD=", "/BATCH", "/WD=/tmp", "-batch"};
    s = ParseProgramWords(v);
    EXPECT_TRUE(s.has_wd);
    EXPECT_EQ(s.wd_directory, "");
    EXPECT_FALSE(s.batch);
    EXPECT_EQ(v, (std::vector<std::string>{"zebwin", "", "/BATCH", "/WD=/tmp", "-batch"}));
}

// Every row of the menu state table.
TEST(MenuStates, Table)
{
    // One model goes through a whole run, so each block starts from the state the previous one
    // left. Moving or removing a call changes what the later checks see.
    MenuModel m;
    for (int id : {CMD_PAUSE, CMD_CONTINUE, CMD_STOP, CMD_ABORT, CMD_WRITE_DATABASE, CMD_STOP_BROWSE})
        EXPECT_FALSE(m.Enabled(id)) << id;
    EXPECT_TRUE(m.Enabled(CMD_ANALYZE));
    for (int p = 0; p < 8; ++p)
        EXPECT_TRUE(m.PopupEnabled(p));

    m.Running();
    for (int id : {CMD_PAUSE, CMD_STOP, CMD_ABORT})
        EXPECT_TRUE(m.Enabled(id)) << id;
    for (int id : {CMD_ANALYZE, CMD_ANALYZE_TREE, CMD_ANALYZE_LIST, CMD_CONTINUE, CMD_HELP_THEMES, CMD_HELP_ATOZ})
        EXPECT_FALSE(m.Enabled(id)) << id;
    // These four popups are grey for as long as a run lasts, except popup 4, which a browse
    // session opens below.
    for (int p : {0, 1, 2, 4})
        EXPECT_FALSE(m.PopupEnabled(p)) << p;
    for (int p : {3, 5, 6, 7})
        EXPECT_TRUE(m.PopupEnabled(p)) << p;

    // Pause and Continue swap: at each moment of a run checked here, exactly one of them is
    // enabled.
    m.Paused();
    EXPECT_TRUE(m.Enabled(CMD_CONTINUE));
    EXPECT_FALSE(m.Enabled(CMD_PAUSE));
    m.Continued();
    EXPECT_FALSE(m.Enabled(CMD_CONTINUE));
    EXPECT_TRUE(m.Enabled(CMD_PAUSE));
    m.StopChosen();
    EXPECT_FALSE(m.Enabled(CMD_STOP));

    // The first argument, when true, keeps Write Database grey; the second model below passes
    // false and gets it enabled. The second argument greys Browse Tree when true and Browse List
    // when false, the same choice ViewSwitched makes later.
    m.BrowseSession(true, true);
    EXPECT_FALSE(m.Enabled(CMD_BROWSE_TREE));
    EXPECT_TRUE(m.Enabled(CMD_BROWSE_LIST));
    EXPECT_FALSE(m.Enabled(CMD_WRITE_DATABASE));
    EXPECT_TRUE(m.Enabled(CMD_STOP_BROWSE));
    for (int p : {3, 5, 6})
        EXPECT_FALSE(m.PopupEnabled(p)) << p;
    EXPECT_TRUE(m.PopupEnabled(4));
    m.ViewSwitched(false);
    EXPECT_TRUE(m.Enabled(CMD_BROWSE_TREE));
    EXPECT_FALSE(m.Enabled(CMD_BROWSE_LIST));

    // Ending the session undoes its own changes and returns to the running state, not to the idle
    // one: popups 3, 5 and 6 open again.
    m.BrowseEnded();
    EXPECT_TRUE(m.Enabled(CMD_BROWSE_TREE));
    EXPECT_TRUE(m.Enabled(CMD_BROWSE_LIST));
    EXPECT_FALSE(m.Enabled(CMD_WRITE_DATABASE));
    EXPECT_FALSE(m.Enabled(CMD_STOP_BROWSE));
    for (int p : {3, 5, 6})
        EXPECT_TRUE(m.PopupEnabled(p)) << p;
    EXPECT_FALSE(m.PopupEnabled(4));   // stays grey until the run ends

    m.RunEnded();
    for (int id : {CMD_ANALYZE, CMD_ANALYZE_TREE, CMD_ANALYZE_LIST, CMD_HELP_THEMES, CMD_HELP_ATOZ})
        EXPECT_TRUE(m.Enabled(id)) << id;
    for (int id : {CMD_PAUSE, CMD_CONTINUE, CMD_STOP, CMD_ABORT})
        EXPECT_FALSE(m.Enabled(id)) << id;
    for (int p : {0, 1, 2, 4})
        EXPECT_TRUE(m.PopupEnabled(p)) << p;

    // A new model is used because the first has already been through a session. It covers the
    // other value of both BrowseSession arguments.
    MenuModel db;
    db.Running();
    db.BrowseSession(false, false);
    EXPECT_TRUE(db.Enabled(CMD_WRITE_DATABASE));
    EXPECT_TRUE(db.Enabled(CMD_BROWSE_TREE));
    EXPECT_FALSE(db.Enabled(CMD_BROWSE_LIST));
}

// In the status line the second flag takes the analyzer out of the text: flags 1,0,1 name both
// parts, while 1,1,1 name only the browser.
TEST(StatusPopup, StateLineAndItems)
{
    EXPECT_EQ(StatusLine({false, false, false, false}), "Inactive");
    EXPECT_EQ(StatusLine({true, false, false, false}), "Analyzer active");
    EXPECT_EQ(StatusLine({true, false, true, false}), "Analyzer and Browser active");
    EXPECT_EQ(StatusLine({true, true, true, false}), "Browser active");

    MenuModel m;
    // The list depends on what the model has enabled. -1 stands before the two analyze commands,
    // -2 before the two browse commands and -3 after each pair. These markers stay when the
    // commands between them are left out, as the paused model shows.
    EXPECT_EQ(StatusPopupItems(m), (std::vector<int>{0, CMD_ANALYZE, -1, CMD_ANALYZE_TREE, CMD_ANALYZE_LIST, -3, -2,
                                                     CMD_BROWSE_TREE, CMD_BROWSE_LIST, -3, 0, CMD_EXIT}));
    m.Running();
    m.Paused();
    EXPECT_EQ(StatusPopupItems(m), (std::vector<int>{0, -1, -3, -2, -3, CMD_CONTINUE, CMD_STOP, CMD_ABORT}));
}

// The flags are weighed in order. If the first is true, the second picks Defer whatever the third
// says; without the second, the third picks a refusal with or without the box. If the first is
// false, the fourth decides between asking and closing.
TEST(Closing, Decisions)
{
    EXPECT_EQ(DecideClose(true, false, false, false, false), CloseDecision::RefuseWithBox);
    EXPECT_EQ(DecideClose(true, false, true, false, false), CloseDecision::Refuse);
    EXPECT_EQ(DecideClose(true, true, false, false, false), CloseDecision::Defer);
    EXPECT_EQ(DecideClose(true, true, true, false, false), CloseDecision::Defer);
    EXPECT_EQ(DecideClose(false, false, false, true, false), CloseDecision::AskDiscard);
    EXPECT_EQ(DecideClose(false, false, false, false, false), CloseDecision::Close);
    // The first argument stands for options and the second for files, though the combined caption
    // names files first.
    EXPECT_EQ(DiscardCaption(true, true), "Selected files and options may have changed but not saved!");
    EXPECT_EQ(DiscardCaption(false, true), "Selected files may have changed but not saved!");
    EXPECT_EQ(DiscardCaption(true, false), "Selected options may have changed but not saved!");
    // Wrapping the result in std::string compares the characters; two plain C strings would be
    // compared by address.
    EXPECT_EQ(std::string(RunEndLine(0)), "**** Analysis finished ****\n");
    EXPECT_EQ(std::string(RunEndLine(1)), "**** Analysis finished - abnormal return ****\n");
}

TEST(MessageRingTest, RingOverwritesTheOldest)
{
    MessageRing ring;
    for (int i = 0; i < 2001; ++i)
        ring.AddText("line " + std::to_string(i) + "\n", false);
    EXPECT_EQ(ring.LineCount(), 2000);
    EXPECT_EQ(ring.Line(0).text, "line 1");
    EXPECT_EQ(ring.Line(1999).text, "line 2000");
    // With room for three, "a" is lost and b, c, d remain. Removing d after the ring has wrapped
    // must free the newest place, so that "e" lands at index 2 and not over "b".
    MessageRing small(3);
    small.AddText("a\nb\nc\nd\n", false);
    EXPECT_EQ(small.Line(0).text, "b");
    small.RemoveLastLine();
    EXPECT_EQ(small.LineCount(), 2);
    small.AddText("e\n", false);
    EXPECT_EQ(small.Line(2).text, "e");
}

TEST(MessageRingTest, TabsControlsAndContinuation)
{
    MessageRing ring;
    // Tabs are expanded to columns of eight: "a" fills column 0, so seven blanks follow before
    // "b".
    ring.AddText("a\tb\n", false);
    EXPECT_EQ(ring.Line(0).text, "a       b");
    // Text without a newline leaves its line open, and the next AddText goes on in it. The control
    // character in the second piece becomes one blank.
    ring.AddText("xyz", false);
    ring.AddText("q\tr\x07\n", false);   // tab stops count from the piece's start
    EXPECT_EQ(ring.Line(1).text, "xyzq       r ");
    EXPECT_TRUE(ring.Line(1).terminated);
    // With true the tab is stored as it is and the line is marked tabbed, so its text is not yet
    // laid out in columns.
    ring.AddText("k\tv\n", true);
    EXPECT_EQ(ring.Line(2).text, "k\tv");
    EXPECT_TRUE(ring.Line(2).tabbed);
    ring.AddText("open", false);
    EXPECT_FALSE(ring.Line(3).terminated);
    EXPECT_EQ(ring.LongestLine(), 13);
}

// The newline comes from the line's terminated state, not from its place in the selection. "three"
// was never ended, so it is copied without one.
TEST(MessageRingTest, CopiedTextEndsLinesWithNewline)
{
    MessageRing ring;
    EXPECT_EQ(ring.SelectedText(), "");
    ring.AddText("one\ntwo\nthree", false);
    ring.Line(1).selected = true;
    EXPECT_EQ(ring.SelectedText(), "two\n");
    ring.SelectAll(true);
    EXPECT_EQ(ring.SelectedText(), "one\ntwo\nthree");
    ring.SelectAll(false);
    EXPECT_EQ(ring.SelectedText(), "");
}

TEST(SourcePosition, AbsoluteRelativeAndNone)
{
    struct Case { const char *line; bool ok; const char *file; int number; };
    // Both the "(12)" and the ":7:" forms count, with blanks allowed before the number and a
    // leading "preprocessor: " left out of the file name. Parentheses later in the message, such
    // as "x()" or "(x)", must not be taken for a position.
    for (const Case &c : std::initializer_list<Case>{
             {"/src/a.c(12): error: x()", true, "/src/a.c", 12},
             {"src/b.c:7: warning (x)", true, "src/b.c", 7},
             {"preprocessor: inc/c.h( 33): missing", true, "inc/c.h", 33},
             {"**** Analysis finished ****", false, "", 0},
             {"", false, "", 0},
             {"no position here", false, "", 0},
         }) {
        std::string file;
        int n = -1;
        EXPECT_EQ(ParseSourcePosition(c.line, file, n), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(file, c.file);
            EXPECT_EQ(n, c.number);
        }
    }
}

TEST(Progress, CountStepSameFileAndPercentFormat)
{
    ProgressModel p;
    p.running = true;
    std::string drawn;
    for (uint32_t i = 1; i <= 25; ++i)
        if (p.SetLine(i))
            drawn += p.CountValue() + " ";
    EXPECT_EQ(drawn, "10 20 ");
    EXPECT_EQ(p.CountValue(), "25");
    EXPECT_EQ(p.DrawnCount(), "20");
    p.MarkPainted();
    EXPECT_EQ(p.DrawnCount(), "25");
    p.count_step_10 = false;
    EXPECT_EQ(p.SetLine(26), ProgressModel::COUNT_VALUE);

    // The setters return which fields to redraw. An unchanged name gives 0, a new file label gives
    // ALL, and a one-digit percentage is padded to two places.
    EXPECT_EQ(p.SetFile("a.c"), ProgressModel::FILE_VALUE);
    EXPECT_EQ(p.SetFile("a.c"), 0);
    EXPECT_EQ(p.SetPercent(7), ProgressModel::PERCENT_VALUE);
    EXPECT_EQ(p.PercentValue(), "( 7%)");
    EXPECT_EQ(p.SetFileLabel("PP-File: "), ProgressModel::ALL);
    p.ResetLabels();
    EXPECT_EQ(p.FileLabel(), "File: ");
    EXPECT_EQ(p.LastCount(), 0u);
    p.ClearValues();
    EXPECT_EQ(p.FileValue(), "");

    ProgressModel idle;   // not running: values kept, nothing drawn
    EXPECT_EQ(idle.SetFile("b.c"), 0);
    EXPECT_EQ(idle.FileValue(), "b.c");
}

}  // namespace

namespace {

TEST(MessageRingTest, DownwardDragSelectsUpwardDoesNothing)
{
    MessageRing ring;
    for (int i = 0; i < 12; ++i)
        ring.AddText("l" + std::to_string(i) + "\n", false);
    // Both ends are included, so 5 to 9 selects five lines. The third argument is the state given
    // to the range: the next call with false clears the same lines.
    ring.DragSelect(5, 9, true);
    EXPECT_EQ(ring.SelectedText(), "l5\nl6\nl7\nl8\nl9\n");
    ring.DragSelect(5, 9, false);   // the press cleared line 5
    EXPECT_EQ(ring.SelectedText(), "");
    ring.DragSelect(9, 5, true);    // upward
    EXPECT_EQ(ring.SelectedText(), "");
    // The end is cut to the last line, index 11, so the range 10 to 500 covers two lines.
    ring.DragSelect(10, 500, true); // past the last line
    EXPECT_EQ(ring.SelectedText(), "l10\nl11\n");
}

TEST(FileCheck, ExistingFileWildcardsAndDirectories)
{
    // An empty caption means the file was accepted. The path needs a Linux /proc. A directory such
    // as /tmp exists but gets the same caption as a missing file, while * or ? has a caption of
    // its own.
    EXPECT_EQ(FileCheckCaption("/proc/self/status"), "");
    EXPECT_EQ(FileCheckCaption("/no/such/file.c"), "Error: File not found");
    EXPECT_EQ(FileCheckCaption("/tmp"), "Error: File not found");
    EXPECT_EQ(FileCheckCaption(""), "Error: File not found");
    EXPECT_EQ(FileCheckCaption("src/*.c"), "Error: No file selected");
    EXPECT_EQ(FileCheckCaption("a?.dbf"), "Error: No file selected");
}

}  // namespace

namespace {

TEST(MessageRingTest, PageScrollSteps)
{
    struct Case { int d, lh; std::vector<int> want; };
    // Each row adds up to the distance asked for: 16 moves of 3 and one of 2 make 50. There the
    // rest after 15 moves is 5, larger than the step, so one more full step comes before the last
    // 2. A negative distance mirrors the positive one.
    for (const Case &c : std::initializer_list<Case>{
             {30, 16, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},   // 14 steps of 2, then 2
             {-30, 16, {-2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2}},
             {45, 16, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},   // the rest 3 is no larger
             {50, 16, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2}},
             {5, 16, {5}},      // too short for steps: one move
             {0, 16, {}},
         })
        EXPECT_EQ(PageScrollSteps(c.d, c.lh), c.want) << c.d;
}

}  // namespace
