// The INI layer, the INI frame of the window programs (file lists, options
// and the window's keys), the round trip and damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "option_test_util.h"
#include "platform/directory.h"
#include "platform/profile.h"
#include "support/test_support.h"

namespace {

using Words = std::vector<std::string>;

// The tests write files by relative name and read them through Ini(), which works because the
// scratch directory is the current directory during a test. Seams records error boxes instead of
// showing them and turns an unexpected question into a test failure.
struct IniTest : ::testing::Test {
    ScratchDir dir;
    Seams seams;
    RecordedOutputs outputs;
    std::string Ini(const std::string &name) { return (dir.path() / name).string(); }
};

TEST_F(IniTest, LayerReadsNamesInAnyCaseAndValuesWhole)
{
    // Mixes line ends on purpose: the lone \r after the quoted value must end the line, or num
    // would become part of that value.
    write_file("a.ini", "; comment\r\n[Options]\r\n  Option_N  =  two  words ; not a comment \r\n"
                        "quoted=\"x\"\rnum= -12abc\nplus=+7\nnone=abc\nempty=\n");
    std::string ini = Ini("a.ini");
    // Blanks around the key and the value are trimmed while inner blanks stay, and a semicolon
    // inside a value starts no comment.
    EXPECT_EQ(ProfileReadString(ini, "OPTIONS", "option_n", "?"), "two  words ; not a comment");
    EXPECT_EQ(ProfileReadString(ini, "options", "QUOTED", "?"), "\"x\"");
    EXPECT_EQ(ProfileReadString(ini, "OPTIONS", "missing", "?"), "?");
    // Reads the leading number and ignores the rest, so "-12abc" gives -12. Text without a number
    // and an empty value give 0; the default of 5 is used only when the key or the file is
    // missing.
    EXPECT_EQ(ProfileReadInt(ini, "OPTIONS", "num", 5), -12);
    EXPECT_EQ(ProfileReadInt(ini, "OPTIONS", "plus", 5), 7);
    EXPECT_EQ(ProfileReadInt(ini, "OPTIONS", "none", 5), 0);
    EXPECT_EQ(ProfileReadInt(ini, "OPTIONS", "empty", 5), 0);
    EXPECT_EQ(ProfileReadInt(ini, "OPTIONS", "missing", 5), 5);
    EXPECT_EQ(ProfileReadInt(Ini("no such file"), "OPTIONS", "num", 5), 5);
    EXPECT_EQ(ProfileReadString(dir.path().string(), "OPTIONS", "num", "?"), "?");   // a directory
}

TEST_F(IniTest, LayerWritesInPlaceAndCreatesMissingFiles)
{
    write_file("w.ini", "; keep me\n[other]\nk=v\n\n[OPTIONS]\nA=1\nodd line\nB=2\n\n[tail]\nz=1\n");
    std::string ini = Ini("w.ini");
    // Finds "B=2" in spite of the case and replaces the value in place, keeping the file's
    // spelling of the key.
    ProfileWriteString(ini, "options", "b", "3");
    // A new key goes behind the last filled line of its section, ahead of the blank line. The line
    // feed becomes a blank, since written as it is it would split the entry into two lines.
    ProfileWriteString(ini, "OPTIONS", "C", "line\none");
    ProfileWriteString(ini, "NEW", "x", "y");
    // Writes are held in memory until the flush, so the file must not be read directly before it.
    ASSERT_TRUE(ProfileFlush(ini));
    EXPECT_EQ(read_file(ini), "; keep me\n[other]\nk=v\n\n[OPTIONS]\nA=1\nodd line\nB=3\nC=line one\n\n"
                              "[tail]\nz=1\n[NEW]\nx=y\n");
    // Removes the heading and all that follows up to the next heading, including "odd line" and
    // the blank line.
    ProfileDeleteSection(ini, "Options");
    ASSERT_TRUE(ProfileFlush(ini));
    EXPECT_EQ(read_file(ini), "; keep me\n[other]\nk=v\n\n[tail]\nz=1\n[NEW]\nx=y\n");

    // Both spellings lead to the same folder on paper, but pending writes belong to the path as
    // given. Opening this one fails because "sub" is missing, which provides a flush that cannot
    // succeed.
    std::string fresh = Ini("sub/../fresh.ini");
    ProfileWriteString(fresh, "S", "k", "v");
    EXPECT_EQ(ProfileReadString(fresh, "S", "k", ""), "v");   // pending writes are seen
    ASSERT_TRUE(ProfileFlush(Ini("fresh.ini")));              // another path: nothing pending
    std::string error;
    EXPECT_FALSE(ProfileFlush(fresh, &error));                // "sub" does not exist
    EXPECT_FALSE(error.empty());
    // After the discard nothing is pending for this path, so the flush succeeds although the
    // folder is still missing.
    ProfileDiscard(fresh);
    EXPECT_TRUE(ProfileFlush(fresh));
}

TEST_F(IniTest, DamagedFilesReadWithoutCrash)
{
    std::string big(1 << 20, 'v');
    // The length is given because the text starts with a zero byte; without it the string would
    // end there and be empty.
    std::string binary("\x00\x01\xff[OPTIONS\x00]\n=\n==\n[", 20);
    write_file("d.ini", binary + "\n[OPTIONS]\nno equals sign\noption_N=1\n[OPTIONS]\noption_N=0\n"
                                 "option_Cpp=1\noption__o_name=" + big + "\n[OPTION -D]\n1=\x01\x02\n2\n3=x\n");
    Options o("ZEBWIN", Ini("d.ini"));
    o.Read();
    EXPECT_EQ(o.record.option_N, 1);     // the first of two equal keys counts
    EXPECT_EQ(o.record.option_Cpp, 1);   // keys of the section's second part are found too
    EXPECT_EQ(o.record.option__o_name.size(), big.size());
    EXPECT_EQ(o.record.list_D, OptionList{"\x01\x02"});   // stops at the missing key "2"
    write_file("e.ini", std::string("\xff\xfe\x00\x00garbage", 11));
    Options e("ZOKWIN", Ini("e.ini"));
    e.Read();
    EXPECT_TRUE(e.Words().empty());
}

TEST_F(IniTest, ProfileListMergesAndRenumbers)
{
    write_file("l.ini", "[OPTION -D]\n1=A\n2=a\n4=D\n");
    Options o("ZEBWIN", Ini("l.ini"));
    o.record.list_D = {"A", "B"};
    o.Read();
    o.Read();
    // "A" is already in the list and is skipped, "a" differs in case and is appended, and the
    // missing key 3 ends the reading before "D". The second Read() finds nothing new, so reading
    // twice adds no duplicates.
    EXPECT_EQ(o.record.list_D, (OptionList{"A", "B", "a"}));
    // The empty entry is skipped and the numbering closes up, giving 1=X and 2=Y. The old section
    // must go first, or the former key 4 would survive behind the new entries.
    o.record.list_D = {"X", "", "Y"};
    RunOptionPass(o.record, OPTION_WRITE_INI, nullptr, nullptr);
    ASSERT_TRUE(ProfileFlush(o.ini_path));
    EXPECT_EQ(ProfileReadString(o.ini_path, "OPTION -D", "1", "?"), "X");
    EXPECT_EQ(ProfileReadString(o.ini_path, "OPTION -D", "2", "?"), "Y");
    EXPECT_EQ(ProfileReadString(o.ini_path, "OPTION -D", "3", "?"), "?");
    EXPECT_EQ(ProfileReadString(o.ini_path, "OPTION -D", "4", "?"), "?");
}

// Fills every option of a program with a value of its own.
void FillAll(OptionsRecord &r)
{
    // A new option needs a value here that differs from its reset value. A field left at its
    // default passes the round trip and reset tests even if it is not written, read or reset at
    // all.
    r.option_B_name = "1,1,2,4,4,4,8,8*4,4";
    r.option_Cpp = r.option_C = r.option_C_s = r.option_CPPWARN = 1;
    r.option_CSSLST = "a b.css";
    r.option_CSSSRC = "s.css";
    r.option_CTAGS = 1;
    r.option_CTAGS_name = "ct";
    r.list_D = {"A=1", "B C"};
    r.option_DOT = r.option_DOT_LOC = r.option_DOT_ELEM = 1;
    r.option_DOT_name = "g.dot";
    r.list_E = {"INCLUDE"};
    r.option_F = r.option_FILES = r.option_FILESDIR = 1;
    r.option_G = 1;
    r.option_G_name = "db";
    r.option_GML = r.option_GML_LOC = r.option_GML_ELEM = 1;
    r.option_GML_name = "g.gml";
    r.option_NOGNUCPP = 1;
    r.option_HTML = r.option_HTMLHELP = 1;
    r.option_HTML_path = "h/";
    r.option_HTMLPRE = "p";
    r.option_I = 1;
    r.list_I = {"/inc", "/usr/include"};
    r.option_I8P3 = 1;
    r.option_J = "@";
    r.option_L = r.option_L_L = r.option_L_plus = 1;
    r.list_LIB = {"malloc"};
    r.option_M = r.option_N = r.option_NOCPPCMT = r.option_NOCPPONCE = r.option_NODIGRAPH = 1;
    r.option_NOLIB = r.option_NOPROT = r.option_NOREL = r.option_NOREPLACE = r.option_NOUNSAFE = 1;
    r.list_O = {"point"};
    r.option_P = 1;
    r.list_P = {"INCLUDE"};
    r.list_Q = {"q.c"};
    r.option_R = r.option_RATIONAL = r.option_RTF = 1;
    r.option_RTF_name = "r.rtf";
    r.list_S = {"node"};
    r.option_T_type = "GNUC281";
    r.option_T_model = "SMALL";
    r.option_TAGS = 1;
    r.option_TAGS_name = "t";
    r.list_U = {"NDEBUG"};
    r.option_V = r.option_VCG = r.option_VCG_LOC = r.option_VCG_ELEM = 1;
    r.option_VCG_name = "v.vcg";
    r.option_W = 2;
    r.option_Z = r.option_Z_s = r.option__a = 1;
    r.list_asmb = {"PROC"};
    r.list_asmc = {"CALL"};
    r.list_asme = {"ENDP"};
    r.asm_name_case = -1;
    r.option__b = 1;
    r.list_calldef = {"a:b"};
    r.option__charwarn = r.option__cmdline = r.option__c = r.option__c_s = 1;
    r.option__daVinci = r.option__daVinci_LOC = r.option__daVinci_ELEM = 1;
    r.option__daVinci_name = "d";
    r.option__dirstat = r.option__d = 1;
    r.option__d_n = 9;
    r.option__e = 1;
    r.option__e_char = ";";
    r.option__filetree = 1;
    r.option__font = "/f.txt";
    r.list_funcdef = {"f:a.c"};
    r.option__f = r.option__g = 1;
    r.option__g_name = "KAL";
    r.option__ignoflow = 1;
    r.list__i = {"printf"};
    r.option__inctrace = r.option__l = r.option__l_1 = 1;
    // These ten texts are all different, so a key tied to a neighbour's field shows up as a wrong
    // value in the round trip.
    r.option__lbpfile = "1";
    r.option__lbpfunc = "2";
    r.option__lcpfile = "3";
    r.option__lcpfunc = "4";
    r.option__leptype = "5";
    r.option__lfpfile = "6";
    r.option__llpfile = "7";
    r.option__llpfunc = "8";
    r.option__lopfile = "9";
    r.option__ltpfile = "10";
    r.option__m = 1;
    r.option__m_name = "main";
    r.option__n = r.option__n_a = r.option__noundef = 1;
    r.option__o_name = "o.lst";
    r.option__oom = r.option__tabwarn = r.option__time = r.option__touch = r.option__u = 1;
    r.option__v_path = "/tmp";
    r.option__y = r.option__z = r.option__question_mark = r.option__double_question_mark = 1;
    // The blank inside "y z" checks that an entry comes back as one word instead of two.
    r.manual_input = {"-X", "y z"};
    r.help_files = {"lib;/l.hlp"};
    r.option_external_sourceview = r.option_sourceview_courier_font = 1;
    r.option_external_sourceview_devstudio = 1;
    // Set to 0 because the reset value is 1; a 1 here would prove nothing.
    r.option_sourceview_color = 0;
    r.option_external_sourceview_application = "vi +%d %s";
}

TEST_F(IniTest, RoundTripOfBothPrograms)
{
    // Reading the INI file enters the saved working directory, so it has to exist.
    std::filesystem::create_directory("work");
    for (const char *program : {"ZEBWIN", "ZOKWIN"}) {
        SCOPED_TRACE(program);
        Options o(program, Ini(std::string(program) + ".INI"));
        FillAll(o.record);
        FileLists lists;
        // The first entry carries the list's number, so lists that change places are noticed.
        for (int i = 0; i < FILE_LIST_COUNT; ++i)
            lists[static_cast<size_t>(i)] = {"/src/f" + std::to_string(i) + ".c", "/src/with blank.c"};
        o.record.working_directory = Ini("work");
        // Raised so that the checks below can see a successful write clear them.
        o.record.options_changed = o.record.files_changed = 1;
        // A fresh RecordedOutputs starts with both switches at 1, so the 0 found in out2 can only
        // come from the file.
        outputs.progress = 0;
        outputs.messages = 1;
        ASSERT_TRUE(WriteIniFile(lists, o.record, outputs, nullptr));
        EXPECT_EQ(o.record.options_changed, 0);
        EXPECT_EQ(o.record.files_changed, 0);

        Options back(program, o.ini_path);
        FileLists lists_back;
        RecordedOutputs out2;
        ReadIniFile(lists_back, back.record, out2, nullptr);
        EXPECT_EQ(lists_back, lists);
        EXPECT_EQ(back.Words(), o.Words());
        EXPECT_EQ(back.record.help_files, o.record.help_files);
        EXPECT_EQ(back.record.option_external_sourceview_application, "vi +%d %s");
        EXPECT_EQ(back.record.option_sourceview_color, 0);
        // The value survives only under ZOKWIN. In ZEBWIN it stays at the initial 0, although
        // FillAll set it to -1.
        EXPECT_EQ(back.record.asm_name_case, std::string(program) == "ZOKWIN" ? -1 : 0);
        EXPECT_EQ(out2.progress, 0);
        EXPECT_EQ(out2.messages, 1);
        EXPECT_EQ(back.record.working_directory, Ini("work"));
        EXPECT_EQ(CurrentDirectory(), Ini("work"));
        // The read moved the whole process into "work". Going back lets the second program start
        // from the same place and leaves the scratch directory current.
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
}

// The reset pass brings every field back, whatever it held: a fresh record
// starts at the reset values anyway, so this is what shows a reset that
// misses a field.
TEST_F(IniTest, ResetAllOptionsAfterEveryValueSet)
{
    for (const char *program : {"ZEBWIN", "ZOKWIN", "ZIRWIN"}) {
        SCOPED_TRACE(program);
        Options fresh(program, Ini("fresh.ini"));
        Options o(program, Ini("reset.ini"));
        FillAll(o.record);
        // Makes sure FillAll had a visible effect for this program, otherwise the empty list after
        // the reset would mean nothing.
        ASSERT_FALSE(o.Words().empty());
        ResetAllOptions(o.record);
        EXPECT_TRUE(o.Words().empty());
        EXPECT_TRUE(o.record.help_files.empty());
        EXPECT_EQ(o.record.option_sourceview_color, 1);
        EXPECT_EQ(o.record.option_external_sourceview_application, "");
        // Words() does not cover everything a record holds. Writing the reset record and an
        // untouched one to two files and comparing them whole also finds leftovers in stored
        // fields that produce no word.
        RunOptionPass(o.record, OPTION_WRITE_INI, nullptr, nullptr);
        RunOptionPass(fresh.record, OPTION_WRITE_INI, nullptr, nullptr);
        ASSERT_TRUE(ProfileFlush(o.ini_path));
        ASSERT_TRUE(ProfileFlush(fresh.ini_path));
        EXPECT_EQ(read_file(o.ini_path), read_file(fresh.ini_path));
    }
}

TEST_F(IniTest, FileOfZokReadByZeb)
{
    Options zok("ZOKWIN", Ini("ZOKWIN.INI"));
    FillAll(zok.record);
    FileLists lists;
    ASSERT_TRUE(WriteIniFile(lists, zok.record, outputs, nullptr));

    Options zeb("ZEBWIN", zok.ini_path);
    zeb.record.option_CTAGS = 1;             // ZOK only: an integer keeps its value
    zeb.record.option_CTAGS_name = "keep";   // ZOK only, but a text of no ZEB row
    zeb.record.option__m_name = "zeb";       // "-mname" of ZEB reads the shared key
    zeb.record.option__oom = 1;              // ZEB only, not in the file
    zeb.record.option_DOT_ELEM = 0;
    // The file was written by ZOKWIN, but only keys and sections that belong to ZEB's own option
    // rows are taken from it.
    zeb.Read();
    EXPECT_EQ(zeb.record.option_CTAGS, 1);
    EXPECT_EQ(zeb.record.option__oom, 1);
    EXPECT_EQ(zeb.record.option__m_name, "main");
    EXPECT_TRUE(zeb.record.list_LIB.empty());   // "-LIB[..]" is not offered in ZEB
    EXPECT_TRUE(zeb.record.list_O.empty());

    // A text option missing from the file reads empty (ZOKWIN writes every
    // text of ZEBWIN's rows, so a file holding only other keys shows it).
    write_file("zok2.ini", "[OPTIONS]\noption_CTAGS=1\n");
    Options zeb2("ZEBWIN", Ini("zok2.ini"));
    // Missing keys are treated by type: an integer keeps what the record held, as option__oom did
    // above, while a text is overwritten, so "x" turns into an empty string.
    zeb2.record.option_J = "x";
    zeb2.Read();
    EXPECT_EQ(zeb2.record.option_J, "");

    // ZEB writes: the list sections of ZOK-only options stay.
    ASSERT_TRUE(WriteIniFile(lists, zeb.record, outputs, nullptr));
    EXPECT_EQ(ProfileReadString(zok.ini_path, "OPTION -LIB", "1", "?"), "malloc");
    EXPECT_EQ(ProfileReadString(zok.ini_path, "OPTION -funcdef", "1", "?"), "f:a.c");
    // [OPTIONS] is rebuilt from the writing program's rows, so a key that only ZOK knows is lost.
    // List sections are replaced one option at a time, which is why the two above are still there.
    EXPECT_EQ(ProfileReadString(zok.ini_path, "OPTIONS", "option_CTAGS", "?"), "?");
}

TEST_F(IniTest, FileWithoutOptionsSection)
{
    write_file("n.ini", "[FILES]\n1=/a.c\n");
    Options o("ZOKWIN", Ini("n.ini"));
    FileLists lists;
    // Starts with messages on, which explains the second "messages 1" in the log: after the notice
    // the earlier state is restored, and only then is the value from the file applied.
    outputs.messages = 1;
    ReadIniFile(lists, o.record, outputs, nullptr);
    EXPECT_EQ(lists[0], OptionList{"/a.c"});
    EXPECT_TRUE(o.Words().empty());
    EXPECT_EQ(outputs.progress, 1);
    EXPECT_EQ(outputs.messages, 0);
    // Without an [OPTIONS] section progress counts as on and messages as off. The notice needs a
    // working pane, so messages are switched on, the line is added, shown for 1500 ms and removed,
    // and the switch to 0 comes last.
    EXPECT_EQ(outputs.log, (Words{"progress 1", "check 10048 1", "messages 1", "add Message Info disabled!\n",
                                  "delay 1500", "remove", "messages 1", "messages 0", "check 10050 0"}));
    EXPECT_TRUE(outputs.pane.empty());
    // With no directory in the file, the record ends up with the current one.
    EXPECT_EQ(o.record.working_directory, dir.path().string());
}

TEST_F(IniTest, ProgressNoticeShownAndRemoved)
{
    write_file("p.ini", "[options]\nOUTPUTFLAG=0\nmessageflag=1\n");
    Options o("ZEBWIN", Ini("p.ini"));
    FileLists lists;
    // The pane is off at the start, so the notice has to switch it on and then put it back to 0
    // before the file's messageflag=1 is applied.
    outputs.messages = 0;
    // Stands for text the user already has; removing the notice must take away just the last line.
    outputs.pane = {"earlier line\n"};
    ReadIniFile(lists, o.record, outputs, nullptr);
    EXPECT_EQ(outputs.log, (Words{"messages 1", "add Progress Info disabled!\n", "delay 1500", "remove",
                                  "messages 0", "progress 0", "check 10048 0", "messages 1", "check 10050 1"}));
    EXPECT_EQ(outputs.pane, Words{"earlier line\n"});
    EXPECT_EQ(outputs.progress, 0);
}

TEST_F(IniTest, WorkingDirectoryThatCannotBeEntered)
{
    write_file("w.ini", "[OPTIONS]\nworking_directory=/no/such/dir\nmessageflag=1\n");
    Options o("ZEBWIN", Ini("w.ini"));
    // A marker that differs from both the path in the file and the current directory, so it shows
    // that the record's old value is kept when the change fails.
    o.record.working_directory = "/previous";
    FileLists lists;
    ReadIniFile(lists, o.record, outputs, nullptr);
    ASSERT_EQ(seams.prompts.errors.size(), 1u);
    EXPECT_EQ(seams.prompts.errors[0].first, "/no/such/dir");
    EXPECT_EQ(seams.prompts.errors[0].second, "Error: Cannot change to specified path!");
    EXPECT_EQ(o.record.working_directory, "/previous");
    EXPECT_EQ(CurrentDirectory(), dir.path().string());
}

TEST_F(IniTest, WriteIntoMissingFolderIsReportedAndKeepsFlags)
{
    Options o("ZEBWIN", Ini("missing/ZEBWIN.INI"));
    FileLists lists;
    lists[0] = {"/a.c"};
    o.record.option_N = 1;
    o.record.options_changed = o.record.files_changed = 1;
    // The folder is missing, so the flush fails. Both flags must stay at 1, because the changes
    // are still unsaved.
    EXPECT_FALSE(WriteIniFile(lists, o.record, outputs, nullptr));
    ASSERT_EQ(seams.prompts.errors.size(), 1u);
    EXPECT_NE(seams.prompts.errors[0].first.find(o.ini_path), std::string::npos);
    EXPECT_NE(seams.prompts.errors[0].first.find("No such file or directory"), std::string::npos);
    EXPECT_EQ(o.record.options_changed, 1);
    EXPECT_EQ(o.record.files_changed, 1);
    // Nothing of the failed write is seen by a later read.
    Options back("ZEBWIN", o.ini_path);
    back.Read();
    // Reads see pending writes, so option_N would come back as 1 if the failed write had left its
    // values in memory. The 0 shows that they were dropped.
    EXPECT_EQ(back.record.option_N, 0);

    // A folder named like the file is no file either.
    std::filesystem::create_directory("folder.ini");
    o.ini_path = Ini("folder.ini");
    EXPECT_FALSE(WriteIniFile(lists, o.record, outputs, nullptr));
    EXPECT_NE(seams.prompts.errors.back().first.find("is a directory"), std::string::npos);
}

} // namespace
