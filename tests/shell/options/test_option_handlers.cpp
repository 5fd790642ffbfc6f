// The handler families in their five modes: reset, edit (questions and
// dialogs played by scripts), INI read and write, and words.
#include <gtest/gtest.h>

#include "option_test_util.h"
#include "platform/profile.h"
#include "support/test_support.h"

namespace {

using Words = std::vector<std::string>;

// Built anew for each test, so scripts and records start empty. Scripted answers and dialog steps
// are used up from the front, while the questions and requests seen pile up for the whole test; a
// later assignment of steps therefore does not restart the indexes into requests.
struct Handlers : ::testing::Test {
    ScratchDir dir;
    Seams seams;
    // Gives the full path in the scratch folder, which the record needs to read and write its
    // file; write_file() is given the bare name.
    std::string Ini(const std::string &name) { return (dir.path() / name).string(); }
};

TEST_F(Handlers, YesNoQuestionAndAnswers)
{
    Options o("ZEBWIN");
    // One answer for each of the four edits below, so the flag goes 0, 1, 1, 0, 0.
    seams.prompts.answers = {PromptAnswer::Yes, PromptAnswer::Cancel, PromptAnswer::No, PromptAnswer::Cancel};
    o.Edit("-C++");
    EXPECT_EQ(o.record.option_Cpp, 1);
    o.Edit("-C++");   // Cancel (or the close button) keeps YES
    EXPECT_EQ(o.record.option_Cpp, 1);
    o.Edit("-C++");
    EXPECT_EQ(o.record.option_Cpp, 0);
    o.Edit("-C++");   // Cancel keeps NO
    EXPECT_EQ(o.record.option_Cpp, 0);
    ASSERT_EQ(seams.prompts.questions.size(), 4u);
    EXPECT_EQ(seams.prompts.questions[0].first, "Scan C++ source code?");
    // The second text tells the state before the answer: the first question says NO although its
    // answer turns the flag on.
    EXPECT_EQ(seams.prompts.questions[0].second, "Current selection is NO");
    EXPECT_EQ(seams.prompts.questions[1].second, "Current selection is YES");
    EXPECT_EQ(seams.prompts.questions[3].second, "Current selection is NO");
}

TEST_F(Handlers, BRowsShareOneFlagWithTheirOwnQuestion)
{
    // The question text comes with the row of the program, so this test needs a ZIRWIN record to
    // be asked about the backslash.
    Options zir("ZIRWIN");
    seams.prompts.answers = {PromptAnswer::Yes};
    zir.Edit("-b");
    EXPECT_EQ(seams.prompts.questions.back().first, "Handle backslash in character constant?");
    EXPECT_EQ(zir.Words(), Words{"-b"});
}

TEST_F(Handlers, FortranPairIsExclusiveWhenEdited)
{
    Options o("ZIRWIN");
    // The first Yes sets FORTRAN77, the second sets FORTRAN90 and clears FORTRAN77. Only a Yes
    // touches the other flag, so the No at the end leaves FORTRAN90 on.
    seams.prompts.answers = {PromptAnswer::Yes, PromptAnswer::Yes, PromptAnswer::No};
    o.Edit("-FORTRAN77");
    o.Edit("-FORTRAN90");
    EXPECT_EQ(o.record.option_FORTRAN77, 0);
    EXPECT_EQ(o.record.option_FORTRAN90, 1);
    o.Edit("-FORTRAN77");   // No leaves the other one alone
    EXPECT_EQ(o.record.option_FORTRAN90, 1);
    // The file may still set both.
    write_file("f.ini", "[OPTIONS]\noption_FORTRAN77=1\noption_FORTRAN90=1\n");
    o.ini_path = Ini("f.ini");
    // Reading stores both flags as they stand in the file, because the rule that one excludes the
    // other is applied in edit mode alone.
    o.Read();
    EXPECT_EQ(o.Words(), (Words{"-FORTRAN77", "-FORTRAN90"}));
}

TEST_F(Handlers, AsmNameCase)
{
    Options o("ZOKWIN", Ini("asm.ini"));
    // Two option rows share this one value: -1 gives -asmlower, 1 gives -asmupper, and a No to the
    // row in force sets it to 0.
    o.record.asm_name_case = -1;
    EXPECT_EQ(o.Words(), Words{"-asmlower"});
    seams.prompts.answers = {PromptAnswer::Yes};
    o.Edit("-asmupper");
    // Each row compares the shared value with its own, so with -1 stored the row for upper case
    // reports NO.
    EXPECT_EQ(seams.prompts.questions.back().second, "Current selection is NO");
    EXPECT_EQ(o.record.asm_name_case, 1);
    EXPECT_EQ(o.Words(), Words{"-asmupper"});
    // Cancel on the lower case row must keep the 1 of the other row. The No then goes to
    // -asmupper, whose own value is the current one, and sets it to 0.
    seams.prompts.answers = {PromptAnswer::Cancel, PromptAnswer::No};
    o.Edit("-asmlower");
    EXPECT_EQ(o.record.asm_name_case, 1);
    o.Edit("-asmupper");
    EXPECT_EQ(seams.prompts.questions.back().second, "Current selection is YES");
    EXPECT_EQ(o.record.asm_name_case, 0);

    // Both keys hold the value after a write; -1 comes back from the file.
    o.record.asm_name_case = -1;
    RunOptionPass(o.record, OPTION_WRITE_INI, nullptr, nullptr);
    // The flush brings the written keys to disk before they are read back.
    ASSERT_TRUE(ProfileFlush(o.ini_path));
    EXPECT_EQ(ProfileReadString(o.ini_path, "OPTIONS", "option__asmlower", "?"), "-1");
    EXPECT_EQ(ProfileReadString(o.ini_path, "OPTIONS", "option__asmupper", "?"), "-1");
    // A second record on the same path proves that -1 comes out of the file and is not left over
    // in the first record.
    Options back("ZOKWIN", o.ini_path);
    back.Read();
    EXPECT_EQ(back.record.asm_name_case, -1);
    EXPECT_EQ(back.Words(), Words{"-asmlower"});
}

TEST_F(Handlers, FlagAndModifier)
{
    Options o("ZEBWIN");
    // A step names only the controls it changes, and the others keep the value they opened with.
    // So the third step clears the modifier, the main flag stays ticked from the second, and -Cs
    // becomes -C.
    seams.dialogs.steps = {DialogOk({{5071, "1"}}), DialogOk({{5070, "1"}, {5071, "1"}}),
                           DialogOk({{5071, "0"}}), DialogCancel()};
    o.Edit("-C[s]");   // the modifier alone counts for nothing
    EXPECT_EQ(o.record.option_C, 0);
    EXPECT_EQ(o.record.option_C_s, 0);
    o.Edit("-C[s]");
    EXPECT_EQ(o.Words(), Words{"-Cs"});
    o.Edit("-C[s]");
    EXPECT_EQ(o.Words(), Words{"-C"});
    o.Edit("-C[s]");
    EXPECT_EQ(o.Words(), Words{"-C"});
    // The second request stands for all four here, as the same row opened them. Its controls must
    // come in this order, the flag before its modifier.
    const DialogRequest &r = seams.dialogs.requests[1];
    EXPECT_EQ(r.dialog_class, "CSelect2Dialog");
    EXPECT_EQ(r.template_name, "OPTION_CS");
    ASSERT_EQ(r.controls.size(), 2u);
    EXPECT_EQ(r.controls[0].id, 5070);
    EXPECT_EQ(r.controls[1].id, 5071);
    EXPECT_EQ(seams.dialogs.requests[3].Find(5070)->value, "1");   // opens with the stored flags
}

TEST_F(Handlers, ThreeFlags)
{
    Options o("ZEBWIN", Ini("l.ini"));
    // The first step ticks the plus without a main flag, which is stored as 0. The second ticks
    // 5190 as well, and the two together give -L+.
    seams.dialogs.steps = {DialogOk({{5192, "1"}}), DialogOk({{5190, "1"}, {5192, "1"}})};
    o.Edit("-L[L][+]");
    EXPECT_EQ(o.record.option_L_plus, 0);
    EXPECT_TRUE(o.Words().empty());
    o.Edit("-L[L][+]");
    EXPECT_EQ(o.Words(), Words{"-L+"});
    EXPECT_EQ(seams.dialogs.requests[0].template_name, "OPTION_L");

    write_file("l.ini", "[OPTIONS]\noption_L_plus=1\n");
    Options f("ZEBWIN", Ini("l.ini"));
    // A plus without a main flag is not dropped when it comes from the file: the rule of the
    // dialog is not applied on reading, and the word is still -L+.
    f.Read();
    EXPECT_EQ(f.Words(), Words{"-L+"});
}

TEST_F(Handlers, FlagAndName)
{
    Options o("ZOKWIN");
    // The first two steps belong to -DOT[x], the other three to -CTAGS[x]. The second gives only a
    // name: the box is still ticked from the first, so -DOT grows to -DOTgraph.dot.
    seams.dialogs.steps = {DialogOk({{5440, "1"}}), DialogOk({{5441, "graph.dot"}}),
                           DialogOk({{5330, "1"}, {5331, "my tags"}}), DialogOk({{5330, "0"}}), DialogCancel()};
    o.Edit("-DOT[x]");
    EXPECT_EQ(o.Words(), Words{"-DOT"});
    o.Edit("-DOT[x]");
    EXPECT_EQ(o.Words(), Words{"-DOTgraph.dot"});
    // Switched off by hand so that the words below hold the -CTAGS option alone.
    o.record.option_DOT = 0;
    o.Edit("-CTAGS[x]");
    // The blank in the name stays, and flag and name make one word without quotes.
    EXPECT_EQ(o.Words(), Words{"-CTAGSmy tags"});
    o.Edit("-CTAGS[x]");   // unchecking empties the name
    EXPECT_EQ(o.record.option_CTAGS_name, "");
    o.Edit("-CTAGS[x]");
    EXPECT_EQ(seams.dialogs.requests.back().Find(5331)->value, "");
    EXPECT_EQ(seams.dialogs.requests.back().Find(5330)->value, "0");
    EXPECT_EQ(seams.dialogs.requests[0].dialog_class, "CTextInputSelectDialog");
}

TEST_F(Handlers, DatabaseReadingFilterAndDirectWriteDatabase)
{
    Options zok("ZOKWIN"), zav("ZAVWIN");
    // The two cancelled dialogs are opened only for their filters; the third is answered for the
    // call without a row.
    seams.dialogs.steps = {DialogCancel(), DialogCancel(), DialogOk({{5030, "1"}, {5031, "db/X"}})};
    zok.Edit("-g[name]");
    zav.Edit("-g[name]");
    // The .bsc choice depends on the program: ZOKWIN offers it and ZAVWIN does not, although both
    // use the same syntax.
    EXPECT_EQ(seams.dialogs.requests[0].filter, "DBF-Files (.dbf)|*.dbf|Browse Info Files (.bsc)|*.bsc||");
    EXPECT_EQ(seams.dialogs.requests[1].filter, "DBF-Files (.dbf)|*.dbf||");
    // The Write Database command calls the handler without a row.
    HandleDatabaseOption(zok.record, nullptr, nullptr, OPTION_EDIT, nullptr);
    // With a null row the handler opens the template for writing, whose box and name are 5030 and
    // 5031, and the word starts with a capital -G.
    EXPECT_EQ(seams.dialogs.requests[2].template_name, "OPTION_G");
    EXPECT_EQ(zok.Words(), Words{"-Gdb/X"});
}

TEST_F(Handlers, FlagAndCharacterKeepsOneCharacter)
{
    Options o("ZEBWIN", Ini("e.ini"));
    // Two characters are typed and the first is kept, so the word is -e; with a single semicolon.
    seams.dialogs.steps = {DialogOk({{5290, "1"}, {5291, ";;"}})};
    o.Edit("-e[char]");
    EXPECT_EQ(o.Words(), Words{"-e;"});
    // Cancel also cuts a longer text the record holds.
    o.record.option__e_char = "ab";
    seams.dialogs.steps = {DialogCancel()};
    o.Edit("-e[char]");
    EXPECT_EQ(o.record.option__e_char, "a");
    write_file("e.ini", "[OPTIONS]\noption__e=1\noption__e_char=xyz\n");
    // Reading cuts the text in the same way: xyz in the file becomes x in the record.
    o.Read();
    EXPECT_EQ(o.record.option__e_char, "x");
}

TEST_F(Handlers, TextsAndStyleSheets)
{
    Options o("ZEBWIN");
    // These options have no check box, so the text alone decides: a filled field gives a word and
    // an empty one takes it away.
    seams.dialogs.steps = {DialogOk({{5270, "out.lst"}}), DialogOk({{5270, ""}}),
                           DialogOk({{5510, "file:///a.css"}})};
    o.Edit("-ofile");
    EXPECT_EQ(o.Words(), Words{"-oout.lst"});
    o.Edit("-ofile");   // OK with an empty field empties the text
    EXPECT_TRUE(o.Words().empty());
    o.Edit("-CSSLST=x");
    // The text is taken over as typed; a URL goes behind the equals sign unchanged.
    EXPECT_EQ(o.Words(), Words{"-CSSLST=file:///a.css"});
    EXPECT_EQ(seams.dialogs.requests[2].dialog_class, "CTextInputSelectDialog1");
    EXPECT_EQ(seams.dialogs.requests[2].filter, "CSS-Files (.css)|*.css||");
}

TEST_F(Handlers, NumberDialogStaysOpenOnBadEntries)
{
    Options o("ZIRWIN");
    // All three steps are used by one Edit(). "4x" is not a number to its end and "-3" is
    // negative, so both are refused, and "4" closes the dialog.
    seams.dialogs.steps = {DialogOk({{5200, "4x"}}), DialogOk({{5200, "-3"}}), DialogOk({{5200, "4"}})};
    o.Edit("-Tn");
    EXPECT_EQ(seams.dialogs.requests.size(), 3u);   // one dialog, kept open twice
    // The dialog comes back with the refused text in the field, so the user can correct it instead
    // of typing it again.
    EXPECT_EQ(seams.dialogs.requests[1].Find(5200)->value, "4x");
    EXPECT_EQ(o.Words(), Words{"-T4"});
    // With 8 stored this option adds no word.
    o.record.option_T = 8;
    EXPECT_TRUE(o.Words().empty());
    // After a refused entry Cancel still works, and it keeps the number from before the dialog.
    seams.dialogs.steps = {DialogOk({{5200, "abc"}}), DialogCancel()};
    o.Edit("-Tn");
    EXPECT_EQ(o.record.option_T, 8);
    // Zero is an ordinary value for this option and gives a word, -q0; it does not mean that the
    // option is off.
    seams.dialogs.steps = {DialogOk({{5280, "0"}})};
    o.Edit("-qn");
    EXPECT_EQ(o.Words(), Words{"-q0"});
    // A number beyond the field's range is refused like letters.
    seams.dialogs.steps = {DialogOk({{5280, "4294967296"}}), DialogOk({{5280, "2147483648"}}), DialogCancel()};
    o.Edit("-qn");
    EXPECT_EQ(o.record.option__q_n, 0);
    // Three requests came from the first edit, two from the one with letters, one from -q0 and
    // three from the last. A number that wrapped to 0 would have closed the dialog early and made
    // the count smaller, even though the stored value would look right.
    EXPECT_EQ(seams.dialogs.requests.size(), 9u);
}

TEST_F(Handlers, FlagAndNumber)
{
    Options o("ZEBWIN", Ini("d.ini"));
    seams.dialogs.steps = {DialogOk({{5230, "1"}, {5231, "12"}})};
    o.Edit("-dn");
    EXPECT_EQ(o.Words(), Words{"-d12"});
    seams.dialogs.steps = {DialogOk({{5230, "0"}, {5231, "junk"}})};   // unchecked: no number needed
    o.Edit("-dn");
    EXPECT_TRUE(o.Words().empty());
    // Both keys are written as 0: unticking the box also drops the 12 of the first edit, and the
    // junk in the disabled option never reaches the file.
    RunOptionPass(o.record, OPTION_WRITE_INI, nullptr, nullptr);
    ASSERT_TRUE(ProfileFlush(o.ini_path));
    EXPECT_EQ(ProfileReadString(o.ini_path, "OPTIONS", "option__d", "?"), "0");
    EXPECT_EQ(ProfileReadString(o.ini_path, "OPTIONS", "option__d_n", "?"), "0");
}

TEST_F(Handlers, WarningLevel)
{
    // For ZOKWIN the level starts at 6, and that level adds no word.
    Options zok("ZOKWIN"), zir("ZIRWIN");
    EXPECT_EQ(zok.record.option_W, 6);
    EXPECT_TRUE(zok.Words().empty());
    seams.dialogs.steps = {DialogOk({{5220, "3"}}), DialogCancel()};
    zok.Edit("-Wlevel");
    EXPECT_EQ(zok.Words(), Words{"-W3"});
    // The choices follow the program: ZOKWIN goes up to 6, ZIRWIN stops at 4.
    EXPECT_EQ(seams.dialogs.requests[0].Find(5220)->choices,
              (Words{"0", "1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(seams.dialogs.requests[0].Find(5220)->value, "6");
    zir.Edit("-Wlevel");
    EXPECT_EQ(seams.dialogs.requests[1].Find(5220)->choices, (Words{"0", "1", "2", "3", "4"}));
    // A level above the offered choices can still be in the record, and for ZIRWIN it is written
    // out as -W6, since 6 is not the silent level there.
    zir.record.option_W = 6;
    EXPECT_EQ(zir.Words(), Words{"-W6"});
}

TEST_F(Handlers, CompilerType)
{
    Options o("ZEBWIN");
    // A model without a type is stored but gives no word. When the second step adds BC31, the
    // stored LARGE appears with it, and the third step empties the model again.
    seams.dialogs.steps = {DialogOk({{5211, "LARGE"}}), DialogOk({{5210, "BC31"}}),
                           DialogOk({{5211, "[not defined]"}})};
    o.Edit("-Ttype,m");
    EXPECT_EQ(o.record.option_T_model, "LARGE");
    EXPECT_TRUE(o.Words().empty());
    // The empty type is shown under this text, which is a choice like the others and is turned
    // back into an empty string on OK.
    EXPECT_EQ(seams.dialogs.requests[0].Find(5210)->value, "[not defined]");
    EXPECT_EQ(seams.dialogs.requests[0].Find(5210)->choices.back(), "GNUC12");   // the system compiler
    o.Edit("-Ttype,m");
    EXPECT_EQ(o.Words(), Words{"-TBC31,LARGE"});
    o.Edit("-Ttype,m");
    EXPECT_EQ(o.Words(), Words{"-TBC31"});
}

TEST_F(Handlers, ListsRebuiltFromTrimmedLines)
{
    Options o("ZEBWIN");
    o.record.list_D = {"OLD"};
    // The first line becomes "A B" and the blank one is dropped. The plain "A B" is then a repeat
    // and dropped too, "x  y" loses a blank and "a  " its tail. "c" and "C" both stay, since case
    // counts, which makes five entries.
    seams.dialogs.steps = {DialogOk({{5120, "  A   B  \r\n\r\nA B\r\nx  y\r\na  \r\nc\nC\r\n"}})};
    o.Edit("-D[..]");
    // The list is shown with a carriage return and line feed after each entry, the last one
    // included.
    EXPECT_EQ(seams.dialogs.requests[0].Find(5120)->value, "OLD\r\n");
    EXPECT_EQ(o.record.list_D, (OptionList{"A B", "x y", "a", "c", "C"}));
    seams.dialogs.steps = {DialogCancel()};
    o.Edit("-D[..]");
    EXPECT_EQ(o.record.list_D.size(), 5u);
}

TEST_F(Handlers, FlagAndList)
{
    Options o("ZEBWIN");
    // The flag is off and yet both names give words, so the list counts without its box.
    seams.dialogs.steps = {DialogOk({{5170, "0"}, {5171, "INCLUDE\r\nMYINC\r\n"}})};
    o.Edit("-P[name]");
    EXPECT_EQ(o.Words(), (Words{"-PINCLUDE", "-PMYINC"}));
    seams.dialogs.steps = {DialogOk({{5090, "1"}, {5091, "/usr/include\r\n"}})};
    o.Edit("-I[path]");
    EXPECT_EQ(seams.dialogs.requests[1].dialog_class, "CBox3Dialog");
    // With the box ticked the bare -I comes in addition to the word for each path. The words
    // follow a fixed order, so -I stands before -P although it was edited later.
    EXPECT_EQ(o.Words(), (Words{"-I", "-I/usr/include", "-PINCLUDE", "-PMYINC"}));
}

TEST_F(Handlers, TypeSizes)
{
    Options o("ZOKWIN");
    o.record.option_B_name = "0,1,2,4,4,4,8,10*4,4";
    // OK without a change must write the very text that was read, with the star before the last
    // two sizes.
    seams.dialogs.steps = {DialogOk()};
    o.Edit("-Bsizes");
    EXPECT_EQ(seams.dialogs.requests[0].Find(5058)->value, "10");
    EXPECT_EQ(seams.dialogs.requests[0].Find(5059)->value, "4");
    EXPECT_EQ(o.record.option_B_name, "0,1,2,4,4,4,8,10*4,4");
    // An empty field and one that holds no number both count as 0, so the leading 0,1 becomes 0,0
    // and the other sizes stay.
    seams.dialogs.steps = {DialogOk({{5051, ""}, {5052, "x"}})};
    o.Edit("-Bsizes");
    EXPECT_EQ(o.record.option_B_name, "0,0,2,4,4,4,8,10*4,4");
    // Unticking 5050 switches the option off, and it then adds no word.
    seams.dialogs.steps = {DialogOk({{5050, "0"}})};
    o.Edit("-Bsizes");
    EXPECT_TRUE(o.Words().empty());
    // Five sizes from an edited file: parsing stops at the end of the text,
    // the missing fields stay empty and OK writes 0 for them.
    o.record.option_B_name = "1,1,2,4,8";
    seams.dialogs.steps = {DialogOk()};
    o.Edit("-Bsizes");
    // The five values fill 5051 to 5055, so the 8 is in 5055 and the fields from 5056 on are
    // empty. OK writes all ten places again, star included.
    const DialogRequest &five = seams.dialogs.requests.back();
    EXPECT_EQ(five.Find(5055)->value, "8");
    EXPECT_EQ(five.Find(5056)->value, "");
    EXPECT_EQ(five.Find(5060)->value, "");
    EXPECT_EQ(o.record.option_B_name, "1,1,2,4,8,0,0,0*0,0");
}

TEST_F(Handlers, LimitsDialogInZeb)
{
    Options o("ZEBWIN");
    o.record.option__lbpfunc = "7";   // as if read from a file of ZOKWIN
    seams.dialogs.steps = {DialogOk({{5410, "100"}, {5412, "250"}, {5414, "-5"}, {5416, "12abc"}, {5417, ""}})};
    o.Edit("-llpfile#");
    const DialogRequest &r = seams.dialogs.requests[0];
    EXPECT_EQ(r.template_name, "OPTION__LIMITS");
    EXPECT_FALSE(r.Find(5411)->enabled);   // -lbpfunc#
    EXPECT_FALSE(r.Find(5413)->enabled);   // -lcpfunc#
    EXPECT_FALSE(r.Find(5415)->enabled);   // -lfpfile#
    EXPECT_FALSE(r.Find(5418)->enabled);   // -llpfunc#
    EXPECT_TRUE(r.Find(5414)->enabled);    // -leptype#
    // 100 is kept, 250 is cut to 100 and -5 is raised to 0, while "12abc" goes through as typed
    // and the empty field gives no word. The 7 set above gives none either, as this program has no
    // row for that limit.
    EXPECT_EQ(o.Words(), (Words{"-lbpfile100", "-lcpfile100", "-leptype0", "-llpfile12abc"}));
}

TEST_F(Handlers, HtmlOutput)
{
    Options o("ZEBWIN");
    // One dialog holds the flag, the path and the prefix, so either row can open it and a single
    // OK yields both words.
    seams.dialogs.steps = {DialogOk({{5340, "1"}, {5341, "html/"}, {5342, "p_"}}), DialogOk({{5340, "0"}})};
    o.Edit("-HTMLPREx");   // the same dialog as -HTML[x]
    EXPECT_EQ(seams.dialogs.requests[0].template_name, "OPTION_HTML");
    EXPECT_EQ(o.Words(), (Words{"-HTMLhtml/", "-HTMLPREp_"}));
    o.Edit("-HTML[x]");
    // Unticking the box empties both texts instead of only hiding them, so a later dialog does not
    // bring them back.
    EXPECT_TRUE(o.record.option_HTML_path.empty());
    EXPECT_TRUE(o.record.option_HTMLPRE.empty());
}

TEST_F(Handlers, FontFileCancelRemovesTheFile)
{
    Options o("ZEBWIN");
    // For this option Cancel is an answer: it takes the stored file away, unlike in the dialogs
    // above, where it keeps the value.
    seams.dialogs.steps = {DialogOk({{1152, "/etc/colors.txt"}}), DialogCancel()};
    o.Edit("-font@file");
    EXPECT_EQ(seams.dialogs.requests[0].title, "Font Color File Selection");
    EXPECT_EQ(o.Words(), Words{"-font@/etc/colors.txt"});
    o.Edit("-font@file");
    EXPECT_EQ(seams.dialogs.requests[1].Find(1152)->value, "/etc/colors.txt");
    EXPECT_TRUE(o.record.option__font.empty());
}

TEST_F(Handlers, IntermediatePath)
{
    Options o("ZEBWIN");
    // The chosen folder comes back under id 0, as this request is for a folder and not for a
    // template with numbered controls.
    seams.dialogs.steps = {DialogOk({{0, "/tmp/ii"}}), DialogCancel()};
    o.Edit("-vpath");
    EXPECT_EQ(seams.dialogs.requests[0].title, "Intermediate Path (option -v)");
    o.Edit("-vpath");   // a cancelled browse leaves the path
    EXPECT_EQ(o.Words(), Words{"-v/tmp/ii"});
}

TEST_F(Handlers, SourceViewKeepsOldCommandLine)
{
    Options o("ZEBWIN");
    o.record.option_external_sourceview = 1;
    o.record.option_external_sourceview_application = "gvim +%d %s";
    // The box is unticked and the command line emptied in one step. The empty text is not stored
    // while the box is off, so the old command line survives, but the font flag in the same dialog
    // is taken over.
    seams.dialogs.steps = {DialogOk({{5460, "0"}, {5464, ""}, {5462, "1"}}), DialogCancel()};
    HandleSourceView(o.record, nullptr, nullptr, OPTION_EDIT, nullptr);
    EXPECT_EQ(o.record.option_external_sourceview, 0);
    EXPECT_EQ(o.record.option_sourceview_courier_font, 1);
    EXPECT_EQ(o.record.option_external_sourceview_application, "gvim +%d %s");
    HandleSourceView(o.record, nullptr, nullptr, OPTION_EDIT, nullptr);
    // The kept command line is shown again at the next opening, ready for use if the box is
    // ticked.
    EXPECT_EQ(seams.dialogs.requests[1].Find(5464)->value, "gvim +%d %s");
    EXPECT_TRUE(o.Words().empty());
}

TEST_F(Handlers, ManualInputAndHelpFiles)
{
    Options o("ZEBWIN");
    // Each line becomes one word, blanks included, after the inner blanks have been reduced to
    // one.
    seams.dialogs.steps = {DialogOk({{5310, "-X\r\ntwo  words here\r\n"}})};
    HandleManualInput(o.record, nullptr, nullptr, OPTION_EDIT, nullptr);
    EXPECT_EQ(seams.dialogs.requests[0].template_name, "OPTION__MANUAL");
    EXPECT_EQ(o.Words(), (Words{"-X", "two words here"}));
    // The help files' descriptions (after Source Code Viewer Help Files);
    // they add no words.
    o.record.help_files = {"libc;/x.hlp", "/y.chm"};
    // The second line gets a description in front of its path. The list is replaced as a whole by
    // the lines of the field, in their order.
    seams.dialogs.steps = {DialogOk({{5480, "libc;/x.hlp\r\nQt;/y.chm\r\n"}})};
    o.Edit("helpfiles");
    EXPECT_EQ(seams.dialogs.requests[1].template_name, "OPTION_HELPFILE");
    EXPECT_EQ(seams.dialogs.requests[1].Find(5480)->value, "libc;/x.hlp\r\n/y.chm\r\n");
    EXPECT_EQ(o.record.help_files, (OptionList{"libc;/x.hlp", "Qt;/y.chm"}));
    EXPECT_EQ(o.Words(), (Words{"-X", "two words here"}));
}

TEST_F(Handlers, OtherModesDoNothing)
{
    Options o("ZEBWIN");
    o.record.option_Cpp = 1;
    const OptionEntry *e = o.Row("-C++");
    // 32 and 0 are not among the modes the handler acts on. The flag is set to 1 beforehand so
    // that a reset done by mistake would be seen.
    e->handler(o.record, e, nullptr, 32, nullptr);
    e->handler(o.record, e, nullptr, 0, nullptr);
    EXPECT_EQ(o.record.option_Cpp, 1);
}

} // namespace
