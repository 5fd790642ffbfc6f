// The Options dialog's lines and commands, without a window.
#include <gtest/gtest.h>

#include "option_test_util.h"
#include "shell/options/options_dialog_model.h"

namespace {

// Drives the dialog's model directly with the text of a selected line, and with scripted answers
// in place of questions. The expected lines are built from option_table itself: rows of the
// record's kind that are meant for the dialog, as syntax, tab, description. The model works on the
// caller's record, so each test changes or inspects that record around the calls.
std::vector<std::string> ExpectedLines(uint32_t kind)
{
    std::vector<std::string> lines;
    for (const OptionEntry *e = option_table; e->syntax; ++e)
        if ((e->tool_mask & kind) && e->in_dialog)
            lines.push_back(std::string(e->syntax) + "\t" + e->description);
    return lines;
}

TEST(OptionsDialogModel, LinesOfEachKind)
{
    // "other" is no known program, so its record has no kind bit and its dialog stays empty.
    Options zeb("ZEBWIN"), zok("ZOKWIN"), none("other");
    OptionsDialogModel m_zeb(zeb.record), m_zok(zok.record), m_none(none.record);
    auto lines = m_zeb.Lines();
    EXPECT_EQ(lines, ExpectedLines(TOOL_ZEB));
    EXPECT_EQ(m_zok.Lines(), ExpectedLines(TOOL_ZOK));
    EXPECT_TRUE(m_none.Lines().empty());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "-Bsizes\tredefine values of basic type/pointer type sizes");
    int b_rows = 0;
    for (const auto &l : lines) {
        // rfind with position 0 matches only at the start of the line, and the tab keeps out
        // longer names such as "-b..." options.
        b_rows += l.rfind("-b\t", 0) == 0;
        EXPECT_EQ(l.find("manual_input"), std::string::npos);
    }
    EXPECT_EQ(b_rows, 1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "-b\tgenerate C++ class hierarchy graph"), lines.end());
}

// FindOption gets only a record and a syntax, so two "-b" rows of one kind could not be told
// apart.
TEST(OptionsDialogModel, AtMostOneBRowPerKind)
{
    for (const char *program : {"ZOKWIN", "ZEBWIN", "ZAVWIN", "ZIRWIN", "ZAPWIN", "ZUMWIN", "ZODWIN"}) {
        Options o(program);
        OptionsDialogModel m(o.record);
        int b_rows = 0;
        for (const auto &l : m.Lines())
            b_rows += l.rfind("-b\t", 0) == 0;
        EXPECT_LE(b_rows, 1) << program;
    }
}

// Constructing the model is what lowers the level in the record: to 4 for ZIRWIN, to 6 for ZOKWIN.
TEST(OptionsDialogModel, WarningLevelKeptInRange)
{
    Options zir("ZIRWIN"), zok("ZOKWIN");
    zir.record.option_W = 6;
    zok.record.option_W = 9;
    OptionsDialogModel a(zir.record), b(zok.record);
    EXPECT_EQ(zir.record.option_W, 4);
    EXPECT_EQ(zok.record.option_W, 6);
}

TEST(OptionsDialogModel, EditClearAndClearAll)
{
    Seams seams;
    Options o("ZEBWIN");
    OptionsDialogModel m(o.record);
    m.OnEdit(nullptr, nullptr);   // no selection
    // A known syntax, but without the tab it is not a list line and must be ignored.
    std::string no_tab = "-C++";
    m.OnEdit(&no_tab, nullptr);
    EXPECT_EQ(o.record.options_changed, 0);
    EXPECT_TRUE(seams.prompts.questions.empty());

    std::string cpp = "-C++\tscan C++ source code";
    seams.prompts.answers = {PromptAnswer::Yes};
    m.OnEdit(&cpp, nullptr);
    EXPECT_EQ(o.record.option_Cpp, 1);
    EXPECT_EQ(o.record.options_changed, 1);
    // Lowered again so that the next check sees the flag raised by Clear itself.
    o.record.options_changed = 0;
    m.OnClear(&cpp);
    EXPECT_EQ(o.record.option_Cpp, 0);
    EXPECT_EQ(o.record.options_changed, 1);

    // Clear on one limit row resets all ten.
    o.record.option__lbpfile = "5";
    o.record.option__leptype = "6";
    std::string lim = "-leptype#\tlimit for elements per data type";
    m.OnClear(&lim);
    EXPECT_EQ(o.record.option__lbpfile, "-1");

    // These fields belong to rows without a dialog line, yet Clear All resets them too.
    o.record.help_files = {"a;b"};
    o.record.manual_input = {"-x"};
    o.record.option_sourceview_color = 0;
    o.record.option_N = 1;
    o.record.options_changed = 0;
    m.OnClearAll();
    EXPECT_TRUE(o.record.help_files.empty());
    EXPECT_TRUE(o.record.manual_input.empty());
    // Reset means back to the default, which is 1 for this field.
    EXPECT_EQ(o.record.option_sourceview_color, 1);
    EXPECT_EQ(o.record.option_N, 0);
    EXPECT_EQ(o.record.options_changed, 1);
}

TEST(OptionsDialogModel, CommandsIgnoredWhileBusy)
{
    Seams seams;
    Options o("ZEBWIN");
    OptionsDialogModel m(o.record);
    std::string cpp = "-C++\tscan C++ source code";
    std::string n = "-N\tdo not write output file";
    // Nonzero, so that a Clear let through while busy would show.
    o.record.option_N = 1;
    seams.prompts.answers = {PromptAnswer::Yes};
    // Runs inside the outer OnEdit, between question and answer.
    seams.prompts.while_open = [&] {
        EXPECT_TRUE(m.Busy());
        m.OnEdit(&n, nullptr);   // would ask a second question
        m.OnClear(&n);
        m.OnClearAll();
    };
    m.OnEdit(&cpp, nullptr);
    EXPECT_FALSE(m.Busy());
    EXPECT_EQ(seams.prompts.questions.size(), 1u);
    EXPECT_EQ(o.record.option_N, 1);
    EXPECT_EQ(o.record.option_Cpp, 1);
}

} // namespace
