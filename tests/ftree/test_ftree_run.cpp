// zok's run and option language: help and illegal options, "nothing to do",
// the identical-names checks, Stop between file words, "-WD=" put back after
// an abort, "-time", the option edge cases, bad input, and ZOK.LST.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/poll.h"
#include "ftree/engine.h"
#include "ftree/model.h"
#include "core/strlist.h"
#include "ftree/settings.h"
#include "core/bridge.h"
#include "support/test_support.h"

namespace {

// Runs the engine with made-up command lines and checks its result code, its captured screen text,
// the files it leaves behind and its global option words. Each test first makes a ScratchDir and
// then uses plain relative names for its sources and for outputs such as ZOK.LST. Most tests go
// through run_engine, which hands back result and output together. The Stop test calls engine_main
// itself because it must set a poll hook around the call, and the option table feeds
// engine_handle_option directly to look at the settings. Those settings, the hook and the stop
// flag are globals, so a test that sets them also puts them back.
bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// An empty command line prints the help and returns 0, while help asked for by option and an
// illegal option both return 1, even with a source file named after them.
TEST(FtreeRun, HelpAndIllegalOptions)
{
    ScratchDir scratch;
    EngineRun none = run_engine({});
    EXPECT_EQ(none.result, 0);
    EXPECT_TRUE(contains(none.output, "ZOK  Function Tree Generator"));
    EXPECT_TRUE(contains(none.output, "---- SOURCE ANALYSIS OPTIONS ----"));
    EXPECT_TRUE(contains(none.output, "---- ASSEMBLER SOURCE ANALYSIS OPTIONS ----"));
    EXPECT_TRUE(contains(none.output, "Options can be stored in environment variable 'ZOK'"));

    EngineRun help = run_engine({"-?", "x.c"});
    EXPECT_EQ(help.result, 1);
    EXPECT_TRUE(contains(help.output, "---- OUTPUT OPTIONS ----"));
    // The doubled question mark gives one sorted list in place of the grouped one, so the section
    // headings must be gone. Capitals sort before small letters, which puts -Bsizes ahead of
    // -asmlower.
    EngineRun sorted = run_engine({"-??"});
    EXPECT_EQ(sorted.result, 1);
    EXPECT_FALSE(contains(sorted.output, "---- OUTPUT OPTIONS ----"));
    EXPECT_LT(sorted.output.find("-Bsizes"), sorted.output.find("-asmlower"));

    EngineRun illegal = run_engine({"-j", "x.c"});
    EXPECT_EQ(illegal.result, 1);
    EXPECT_TRUE(contains(illegal.output, "illegal option 'j' (use option -? for help)"));
}

TEST(FtreeRun, NothingToDoUnlessCalldef)
{
    ScratchDir scratch;
    // The pattern matches no file in the fresh directory. That counts as a normal end with result
    // 0, not as an error.
    EngineRun run = run_engine({"-N", "missing*.c"});
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(contains(run.output, "nothing to do!"));

    // A caller and callee pair on the command line is enough work by itself: with no source file
    // the run still goes ahead and writes its list. There is no -N here, since that would suppress
    // the list.
    EngineRun pair = run_engine({"-calldef=a,b"});
    EXPECT_EQ(pair.result, 0);
    EXPECT_FALSE(contains(pair.output, "nothing to do!"));
    EXPECT_TRUE(std::filesystem::exists("ZOK.LST"));
}

TEST(FtreeRun, IdenticalOutputNames)
{
    ScratchDir scratch;
    write_file("a.c", "int f(void) { return 0; }\n");
    // Each row makes two outputs land on one name, either by spelling both out or by letting one
    // fall on its default. In the first row, for example, a bare -HTML already means zok.htm, so
    // -ozok.htm collides with it.
    struct {
        std::vector<std::string> words;
        const char *message;
    } table[] = {
        {{"-HTML", "-ozok.htm", "a.c"}, "error: identical names for output file and HTML-output file"},
        {{"-RTFout.lst", "-oout.lst", "a.c"}, "error: identical names for output file and RTF-output file"},
        {{"-HTML", "-RTFzok.htm", "a.c"}, "error: identical names for HTML-output file and RTF-output file"},
        // Both tag files default to "TAGS".
        {{"-TAGS", "-CTAGS", "a.c"}, "error: identical names for TAGS file and CTAGS file"},
        {{"-TAGStags", "-CTAGStags", "a.c"}, "error: identical names for TAGS file and CTAGS file"},
    };
    for (auto &row : table) {
        EngineRun run = run_engine(row.words);
        // A clash ends the run with 0 just like a normal run, so only the message and the absence
        // of "processing" show that it stopped before reading a.c.
        EXPECT_EQ(run.result, 0);
        EXPECT_TRUE(contains(run.output, row.message)) << row.message << "\n" << run.output;
        EXPECT_FALSE(contains(run.output, "processing")) << row.message;
    }
    // Checked before the next loop, because the runs there do create tag files. It shows that the
    // clashing runs did not open an output before giving up.
    EXPECT_FALSE(std::filesystem::exists("TAGS"));
    EXPECT_FALSE(std::filesystem::exists("tags"));
    // Letter case makes another name; a tag file name of its own, or "-P"
    // switching CTAGS off, leaves no clash.
    for (std::vector<std::string> words : {std::vector<std::string>{"-N", "-HTML", "-oZOK.htm", "a.c"},
                                           {"-N", "-TAGS", "-CTAGStags", "a.c"},
                                           {"-N", "-P", "-TAGS", "-CTAGS", "a.c"}}) {
        EngineRun run = run_engine(words);
        EXPECT_FALSE(contains(run.output, "identical names")) << run.output;
        EXPECT_TRUE(contains(run.output, "processing")) << run.output;
    }
    // Comes from the second word list above, whose -CTAGStags names the file in small letters.
    EXPECT_TRUE(std::filesystem::exists("tags"));
}

TEST(FtreeRun, StopEndsTheFileLoopBetweenWords)
{
    ScratchDir scratch;
    for (const char *name : {"one.c", "two.c", "three.c", "four.c", "five.c"})
        write_file(name, "int f(void) { return 0; }\n");
    // Stop is pressed while the third file is read.
    EngineRun run;
    {
        Capture capture;
        // Holds the text that argv points into, so it must outlive the engine call and must not be
        // changed once the pointers are taken. The first word stands for the program name.
        std::vector<std::string> words = {"zok", "-N", "one.c", "two.c", "three.c", "four.c", "five.c"};
        std::vector<char *> argv;
        for (auto &w : words)
            argv.push_back(w.data());
        // The hook has no captures, so it reads the screen text through the global bridge pointer.
        // It raises the flag at the first poll after "three.c" has been printed, that is, while
        // that file is already being worked on.
        poll_test_hook = [] {
            if (console_bridge::capture && console_bridge::capture->find("three.c") != std::string::npos)
                run_stop_requested = 1;
        };
        run.result = engine_main((int)argv.size(), argv.data());
        // Must be copied before the block ends and takes the Capture with it. The hook and the
        // flag are then cleared, or the next engine run would start with a stop already pending.
        run.output = capture.text;
        poll_test_hook = nullptr;
        run_stop_requested = 0;
    }
    // Stop lets the current file finish: one.c, two.c and three.c are counted, and four.c is not
    // even announced. The run still returns 0.
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(contains(run.output, "three.c"));
    EXPECT_FALSE(contains(run.output, "four.c"));
    EXPECT_TRUE(contains(run.output, "3 source files"));
}

TEST(FtreeRun, WorkingDirectoryRestoredAfterAbort)
{
    ScratchDir scratch;
    // The directory has to exist so that -WD=sub can really change into it before the illegal -j
    // aborts the run.
    std::filesystem::create_directory("sub");
    std::filesystem::path before = std::filesystem::current_path();
    EngineRun run = run_engine({"-WD=sub", "-j"});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(FtreeRun, TimeReportGoesToTheList)
{
    ScratchDir scratch;
    // f is called but not defined, so the count expected below is 1 and not 2. The report keeps
    // the plural word even for one.
    write_file("a.c", "int main(void) { return f(); }\n");
    EngineRun run = run_engine({"-time", "a.c"});
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(contains(run.output, "Runtime information [min:sec.msec]"));
    std::string list = read_file("ZOK.LST");
    EXPECT_TRUE(contains(list, "time for total run"));
    EXPECT_TRUE(contains(list, "a.c"));
    EXPECT_TRUE(contains(list, "1 functions"));
    // With -N no list is written, so the timing lines have to appear on the screen. ZOK.LST from
    // the first run is still there, which is why only the output is checked.
    EngineRun quiet = run_engine({"-N", "-time", "a.c"});
    EXPECT_TRUE(contains(quiet.output, "time for analysis"));
}

TEST(FtreeRun, OptionEdgeCases)
{
    ScratchDir scratch;
    // The check takes no arguments and reads the global settings, so it is only meaningful between
    // handling the words and freeing the settings.
    struct Row {
        std::vector<std::string> words;
        std::function<bool()> check;
        const char *what;
    };
    // Numbers are clamped, then converted. A depth is stored one less than given: -d5 gives 4,
    // -d20000 is first cut to 9999 and gives 9998, -d0 stays 0, and text without a number gives
    // 9999. -W3 sets the three lowest bits, 1 + 2 + 4 = 7. -lcpfile150 is cut to 100, while no
    // number means the largest 32-bit value, and the limits flag stays off. Rows with several
    // words test order: -S cancels -m, -f and -a whether they come before or after it, and -R
    // beats -noundef both ways.
    std::vector<Row> table = {
        {{"-C++x"}, [] { return !(option_word_a & FOPT_CPLUSPLUS) && (option_word_a & FOPT_FILE_TABLES); },
         "-C++x is -C with an argument"},
        {{"-NORELX"}, [] { return !(option_word_c & FOPT_NOREL) && (option_word_a & FOPT_NO_OUTPUT); },
         "-NORELX is -N"},
        {{"-NOPROTX"}, [] { return (option_word_c & FOPT_NOPROT) != 0; }, "-NOPROTX is -NOPROT"},
        {{"-W9"}, [] { return warning_mask == 0; }, "-W9 leaves warnings off"},
        {{"-W"}, [] { return warning_mask == 0; }, "-W leaves warnings off"},
        {{"-W3"}, [] { return warning_mask == 7; }, "-W3"},
        {{"-d0"}, [] { return tree_depth_limit == 0; }, "-d0"},
        {{"-d5"}, [] { return tree_depth_limit == 4; }, "-d5"},
        {{"-d20000"}, [] { return tree_depth_limit == 9998; }, "-d20000"},
        {{"-dx"}, [] { return tree_depth_limit == 9999; }, "-d with a letter"},
        {{"-lcpfile150"}, [] { return limit_comment_file == 100 && (option_word_c & FOPT_LIMITS); }, "-lcpfile150"},
        {{"-lcpfile"}, [] { return limit_comment_file == 4294967295u && !(option_word_c & FOPT_LIMITS); },
         "-lcpfile without number"},
        {{"-m", "-f", "-a", "-S@missing.lst"},
         [] { return (option_word_a & (FOPT_ROOT | FOPT_SHORT | FOPT_ALL)) == (FOPT_ROOT | FOPT_SHORT | FOPT_ALL); },
         "unreadable -S@ keeps -m -f -a"},
        {{"-m", "-Sname", "-f", "-a", "-mother"},
         [] { return !(option_word_a & (FOPT_ROOT | FOPT_SHORT | FOPT_ALL)) && (option_word_a & FOPT_SEARCH); },
         "-S switches -m -f -a off"},
        {{"-noundef", "-R"}, [] { return !(option_word_b & FOPT_NOUNDEF) && (option_word_a & FOPT_REVERSE); },
         "-R after -noundef"},
        {{"-R", "-noundef"}, [] { return !(option_word_b & FOPT_NOUNDEF); }, "-noundef after -R"},
        {{"-Gdir\\"}, [] { return std::string(database_base) == "dir\\KAL"; }, "-G with a directory"},
        {{"-G"}, [] { return std::string(database_base) == "KAL"; }, "-G alone"},
        {{"-asmlower"}, [] { return asm_name_case == 4 && !(option_word_a & FOPT_ALL); }, "-asmlower"},
        {{"-ccs"}, [] { return (option_word_a & FOPT_CALLSTAT) && !(option_word_a & FOPT_CALLSTAT_SORTED); },
         "-c with other text"},
        {{"-l1"}, [] { return (option_word_b & FOPT_ONCE_PER_BODY) && !(option_word_a & FOPT_ONCE_CONSECUTIVE); },
         "-l1"},
        {{"-HTMLPREabc"}, [] { return html_prefix == "abc" && (option_word_b & FOPT_HTML); }, "-HTMLPRE"},
        {{"-VCG*"}, [] { return vcg_name == "*" && (option_word_c & FOPT_VCG); }, "-VCG* names the file"},
        {{"-DOTcalls.dot"}, [] { return dot_name == "calls.dot" && (option_word_c & FOPT_DOT); }, "-DOT is no define"},
        {{"-NOLIB"}, [] { return (option_word_b & FOPT_NOLIB) && !(option_word_a & FOPT_NO_OUTPUT); }, "-NOLIB"},
        {{"-RTFx.rtf", "-RTF"}, [] { return rtf_name == "ZOK.RTF" && (option_word_b & FOPT_RTF); }, "-RTF default"},
        {{"-cmdline"}, [] { return (option_word_b & FOPT_CMDLINE) && !(option_word_a & FOPT_CALLSTAT); }, "-cmdline"},
        {{"-filetree"}, [] { return (option_word_b & FOPT_FILETREE) && !(option_word_a & FOPT_SHORT); }, "-filetree"},
    };
    for (const Row &row : table) {
        Capture quiet;
        // Starts every row from the defaults, so a flag set by one row cannot make a later one
        // pass. The words are passed on without their leading dash.
        ftree_reset_settings();
        for (const std::string &word : row.words)
            engine_handle_option(word.c_str() + 1);
        EXPECT_TRUE(row.check()) << row.what;
        ftree_free_settings();
    }

    // List files: leading blanks dropped, "#" lines and empty lines skipped.
    write_file("names.lst", "# comment\n  first\n\nsecond\r\n");
    {
        Capture quiet;
        ftree_reset_settings();
        // One file serves both options, each filling a list of its own in file order. The second
        // name ends in a carriage return and line feed, and neither may remain in the stored text.
        engine_handle_option("S@names.lst");
        engine_handle_option("i@names.lst");
        std::vector<std::string> search, ignore;
        for (StringNode *n = search_function_names; n; n = n->next)
            search.push_back(n->text);
        for (StringNode *n = ignore_function_names; n; n = n->next)
            ignore.push_back(n->text);
        EXPECT_EQ(search, (std::vector<std::string>{"first", "second"}));
        EXPECT_EQ(ignore, search);
        EXPECT_TRUE(option_word_a & FOPT_SEARCH);
        EXPECT_TRUE(option_word_a & FOPT_IGNORE);
        ftree_free_settings();
    }

    // -LL+ appends to ZOK.LOG and keeps the screen; a second -L is ignored.
    write_file("ZOK.LOG", "old\n");
    EngineRun logged = run_engine({"-LL+", "-L", "-N", "none*.c"});
    EXPECT_TRUE(contains(logged.output, "appending screen output to file 'ZOK.LOG'"));
    EXPECT_TRUE(contains(logged.output, "nothing to do!"));
    std::string log = read_file("ZOK.LOG");
    // Searching backwards from position 0 can match only at the very start, so this proves the old
    // text is still first and the new output follows it.
    EXPECT_EQ(log.rfind("old\n", 0), 0u);
    EXPECT_TRUE(contains(log, "nothing to do!"));
}

TEST(FtreeRun, BadInputGivesMessagesAndTheRunGoesOn)
{
    ScratchDir scratch;
    std::string binary;
    // 37 is odd, so the products run through all 256 byte values, zero included, before repeating:
    // 0, 37, 74 and so on, 16 full rounds in 4096 bytes.
    for (int i = 0; i < 4096; i++)
        binary += (char)(i * 37 % 256);
    write_file("bin.c", binary);
    write_file("longid.c", "int " + std::string(10000, 'x') + "(void) { }\nint kept(void) { }\n");
    write_file("longdecl.c", "int " + std::string(5000, '*') + " p;\nint after(void) { }\n");
    std::string many_words = "static";
    for (int i = 0; i < 1500; i++)
        many_words += " word";
    write_file("longtext.c", many_words + " f(void);\n");
    write_file("good.c", "int good(void) { return 0; }\n");
    // good.c comes last on purpose: its name in the output shows that neither the oversized
    // sources nor the missing file ended the loop. The result stays 0 despite the messages.
    EngineRun run = run_engine({"-N", "bin.c", "longid.c", "longdecl.c", "longtext.c", "missing.c", "good.c"});
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(contains(run.output, "internal buffer overflow")) << run.output;
    EXPECT_TRUE(contains(run.output, "expression too long")) << run.output;
    EXPECT_TRUE(contains(run.output, "missing.c"));
    EXPECT_TRUE(contains(run.output, "processing ")) << run.output;
    EXPECT_TRUE(contains(run.output, "good.c"));
}

TEST(FtreeRun, ListShowsFunctionsPerFile)
{
    ScratchDir scratch;
    write_file("a.c", "int a1(void) { return 0; }\nint a2(void) { return a1(); }\n");
    write_file("b.c", "int b1(void) { return 0; }\n");
    EngineRun run = run_engine({"a.c", "b.c"});
    EXPECT_EQ(run.result, 0);
    std::string list = read_file("ZOK.LST");
    EXPECT_TRUE(contains(list, "FILE INFORMATION"));
    // a.c defines two functions and b.c one, which adds up to the total of 3 below. The call to a1
    // inside a2 does not add to the count.
    EXPECT_TRUE(contains(list, "2 functions"));
    EXPECT_TRUE(contains(list, "1 functions"));
    EXPECT_TRUE(contains(list, "total number of functions defined: 3"));
}

}  // namespace
