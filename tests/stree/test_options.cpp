// The option language of the structure-tree engine and the option sources
// (environment variable, command files, name-list files).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/poll.h"
#include "stree/settings.h"
#include "core/source.h"
#include "core/strlist.h"
#include "core/bridge.h"
#include "stree/engine.h"
#include "support/test_support.h"

namespace {


// A run's state around a test: reset before, everything released after.
struct RunState {
    // The flag stays up for the whole life of the object. This is the span in which handle()
    // expects an ended run to arrive as a RunAbort exception.
    RunState()
    {
        // Raised before the reset, so that the reset already runs under it.
        run_abort_point_set = true;
        stree_reset_state();
    }
    // Where a test also has a Capture, that is declared after the RunState and so destroyed before
    // it. The ScratchDir is declared first and goes last, after the state has let go of its files.
    ~RunState()
    {
        // Undoes the constructor in reverse: the state is released while the flag is still up, and
        // the flag drops last. The log-file test relies on this step, since it expects log_file to
        // be null again once the block ends.
        stree_free_state();
        run_abort_point_set = false;
    }
};

// Handles the words in order; true when one of them ended the run.
bool handle(const std::vector<std::string> &words)
{
    // One try block encloses the whole loop, so the first word that throws also drops the words
    // behind it. For {"C++", "k", "b"} the first word takes effect, "k" throws and "b" is never
    // handled.
    try {
        for (const std::string &w : words)
            engine_handle_option(w.c_str());
    } catch (const RunAbort &) {
        // Words handled before the throw keep their effect; nothing is rolled back here.
        return true;
    }
    // An error message alone does not lead to true: a bad option value that is merely reported
    // still comes out here.
    return false;
}

bool listed(StringNode *list, const char *text)
{
    return strlist_contains(list, text);
}

// Copies the node texts front to back, so that a whole list can be compared with one vector, order
// and duplicates included. A null list gives an empty vector.
std::vector<std::string> texts(StringNode *list)
{
    std::vector<std::string> out;
    for (StringNode *n = list; n; n = n->next)
        out.push_back(n->text);
    return out;
}

// One row of the table in EveryOptionWord. The words are handled in order within a single run, so
// a row can show how a later word changes what an earlier one set.
struct OptionCase {
    std::vector<std::string> words;
    // Bits that must be set and bits that must be clear in each of the three option words. A bit
    // in neither mask is not checked, and a mask of 0 passes for every value, because word & 0 is
    // 0.
    uint32_t a_on = 0, a_off = 0, b_on = 0, b_off = 0, c_on = 0, c_off = 0;
    std::string message;                 // expected part of the messages ("" = none at all)
    // Called only after the words have been handled, so it reads the global settings as they are
    // then. May be empty; the loop tests for that before the call.
    std::function<void()> check;         // further expectations on the settings
    bool ends_run = false;
};

// The message stays empty, which is an expectation too: the words must print nothing. Options that
// set bits and also print need with() around this.
OptionCase flags(std::vector<std::string> words, uint32_t a_on, uint32_t a_off, uint32_t b_on, uint32_t b_off,
                 uint32_t c_on, uint32_t c_off)
{
    OptionCase c;
    c.words = std::move(words);
    c.a_on = a_on, c.a_off = a_off, c.b_on = b_on, c.b_off = b_off, c.c_on = c_on, c.c_off = c_off;
    return c;
}
// The short forms for one option word. The masks of the other two words are 0, so a side effect on
// them goes unnoticed unless the row uses flags() or a check.
OptionCase a_flags(std::vector<std::string> w, uint32_t on, uint32_t off = 0) { return flags(std::move(w), on, off, 0, 0, 0, 0); }
OptionCase b_flags(std::vector<std::string> w, uint32_t on, uint32_t off = 0) { return flags(std::move(w), 0, 0, on, off, 0, 0); }
OptionCase c_flags(std::vector<std::string> w, uint32_t on, uint32_t off = 0) { return flags(std::move(w), 0, 0, 0, 0, on, off); }
// Leaves all masks at 0, so the row says nothing about the option words. An empty message, as in
// the row for "B0,1,2,...", demands silence.
OptionCase says(std::vector<std::string> w, std::string message, std::function<void()> check = {})
{
    OptionCase c;
    c.words = std::move(w);
    c.message = std::move(message);
    c.check = std::move(check);
    return c;
}
// For options that change a setting and print nothing: the message stays empty and is checked as
// such.
OptionCase sets(std::vector<std::string> w, std::function<void()> check)
{
    OptionCase c;
    c.words = std::move(w);
    c.check = std::move(check);
    return c;
}
// Replaces both message and check of the case it is given, so calling it without a check drops one
// set before. A row that only wants a check has to pass "" as the message.
OptionCase with(OptionCase c, std::string message, std::function<void()> check = {})
{
    c.message = std::move(message);
    c.check = std::move(check);
    return c;
}
// Goes through says() and then marks the run as ended. Without the mark the row would fail, since
// the loop compares ends_run with the result of handle() in both directions.
OptionCase ends(std::vector<std::string> w, std::string message)
{
    OptionCase c = says(std::move(w), std::move(message));
    c.ends_run = true;
    return c;
}

} // namespace

// The later tests build on these values: many rows expect a setting to fall back to its default,
// such as ZEB.RTF after "-RTFhelp.rtf -RTF".
TEST(Options, DefaultsOfARun)
{
    RunState run;
    // The three words are compared whole, so any change in the default bits shows up here. The
    // table below looks only at the bits each row names.
    EXPECT_EQ(option_word_a, 0x40202003u);
    EXPECT_EQ(option_word_b, 0x8u);
    EXPECT_EQ(option_word_c, 0x102000u);
    EXPECT_EQ(output_name, "ZEB.LST");
    EXPECT_EQ(rtf_name, "ZEB.RTF");
    EXPECT_EQ(vcg_name, "ZEB.VCG");
    EXPECT_EQ(gml_name, "ZEB.GML");
    EXPECT_EQ(dot_name, "ZEB.DOT");
    EXPECT_EQ(davinci_name, "ZEB.daVinci");
    EXPECT_EQ(tags_name, "TAGS");
    EXPECT_EQ(html_dir, "");
    EXPECT_EQ(html_prefix, "ZEB");
    // Base for writing and base for reading are separate settings with the same default; -G
    // changes the first and -g the second.
    EXPECT_STREQ(database_base, "KAL");
    EXPECT_STREQ(database_read_base, "KAL");
    // One above the largest depth that -d can set. The option stores the number less one within
    // 0...9998: -d5 gives 4, -d0 and -d1 give 0, -d20000 gives 9998. Negative numbers and plain
    // text leave 9999 standing.
    EXPECT_EQ(nesting_depth_limit, 9999u);
    EXPECT_EQ(table_separator, '\t');
    // The mask of level 6. The table shows a level n giving n low bits: -W1 gives 1, -W3 gives 7,
    // -W6 gives 63, and a bad or absent level gives 0.
    EXPECT_EQ(warning_mask, 63u);
    // -1 is the value without a limit; "-lcpfile" with no number behind it leaves the limit at -1
    // and the limits bit clear.
    EXPECT_EQ(limit_bytes_per_file, -1);
    EXPECT_EQ(limit_elements_per_type, -1);
    EXPECT_EQ(border_chars, frame_double_line);
    EXPECT_EQ(calltree_chars, frame_single_line);
    EXPECT_EQ(log_file, nullptr);
}

// Every option word of the language: the bits it sets and clears, the
// settings it changes and its messages.
TEST(Options, EveryOptionWord)
{
    // The relative file names in the rows refer to this directory, and the loop returns to it
    // before each row.
    ScratchDir dir;
    // Covers the line forms of a name list. Leading blanks, the comment, the empty line and the
    // carriage return disappear, but trailing blanks stay, so the rows expect "first  " and
    // "second". The -font@ messages quote the first line without its trailing blanks.
    write_file("names.lst", "  first  \n# comment\n\n   second\r\n");
    write_file("pairs.lst", "word=int\n");
    // An existing directory for two opposite outcomes: -osub must be refused because it is no
    // file, while -vsub must be accepted as a path.
    std::filesystem::create_directory("sub");
    write_file("exists.lst", "old");
    // Set in upper case, while the -E row names it in lower case and must still find it.
    setenv("KAL_TEST_INC", "/inc/a:/inc/b", 1);
    // Makes the "not found" rows independent of the environment the tests are started in.
    unsetenv("KAL_NO_SUCH_VAR");

    // What -S switches off. Two rows use this mask with the words in opposite order, because the
    // name search must win whether -m, -f and -a come before or after it.
    const uint32_t search_off = OPT_START_TYPE | OPT_SHORT_FORM | OPT_ALL_TYPES;
    // The whole table is built before the first run starts. Longer words that share their first
    // letters with a shorter option need rows of their own: "HTMLHELP" is not HTML with a
    // directory "HELP", and "NORELS" is not NOREL but plain -N.
    std::vector<OptionCase> cases = {
        // "?", "h", "A": the help, then the run ends.
        ends({"?"}, "---- SOURCE ANALYSIS OPTIONS ----"),
        ends({"??"}, "-Bsizes\tredefine values"),
        ends({"h"}, "---- MISC. OPTIONS ----"),
        ends({"help"}, "---- OUTPUT FORMAT OPTIONS ----"),
        ends({"Anything"}, "---- DATABASE OPTIONS ----"),
        // B and T go to the preprocessor driver.
        says({"B0,1,2,2,4,4,8,10*2,2"}, ""),
        says({"T"}, "error option '-T': no/unknown compiler type specified \n"),
        // C
        a_flags({"C++"}, OPT_CPLUSPLUS),
        c_flags({"CPPWARN"}, OPT_CPPWARN),
        sets({"CSSLST=a\\b\\list.css"}, [] { EXPECT_EQ(css_list_sheet, "a/b/list.css"); }),
        sets({"CSSSRC=src.css"}, [] { EXPECT_EQ(css_source_sheet, "src.css"); }),
        a_flags({"Cs"}, OPT_FILE_TYPE_TABLES | OPT_FILE_TYPE_TABLES_BY_LINE),
        a_flags({"Cs", "C"}, OPT_FILE_TYPE_TABLES, OPT_FILE_TYPE_TABLES_BY_LINE),
        a_flags({"Cxyz"}, OPT_FILE_TYPE_TABLES),
        // D
        says({"D"}, "error option '-D': no defines specified\n"),
        says({"D@"}, "error option '-D': no listfile specified\n"),
        says({"D@nolist.lst"}, "error option '-D': can't open listfile nolist.lst\nNo such file or directory\n"),
        sets({"D@pairs.lst"}, [] { EXPECT_TRUE(listed(define_texts, "word=int")); }),
        sets({"Dname1=name2"}, [] { EXPECT_TRUE(listed(define_texts, "name1=name2")); }),
        with(c_flags({"DOT"}, OPT_DOT, OPT_DOT_PLUS | OPT_DOT_STAR), "", [] { EXPECT_EQ(dot_name, "ZEB.DOT"); }),
        with(c_flags({"DOTS=int"}, OPT_DOT), "", [] {
            // "DOTS=int" could also be read as -D with the definition "OTS=int". DOT wins, and
            // whatever follows it is the file name.
            EXPECT_EQ(dot_name, "S=int");
            EXPECT_FALSE(listed(define_texts, "OTS=int"));
        }),
        with(c_flags({"DOTa.dot", "DOT+"}, OPT_DOT | OPT_DOT_PLUS), "", [] { EXPECT_EQ(dot_name, "a.dot"); }),
        c_flags({"DOT*"}, OPT_DOT | OPT_DOT_STAR),
        // E
        with(a_flags({"E"}, OPT_INCLUDE_FOLLOW), "error option '-E': no environment variable specified\n"),
        with(a_flags({"Ekal_test_inc"}, OPT_INCLUDE_FOLLOW), "", [] {
            // The value "/inc/a:/inc/b" is split into two directories, and each gets a closing
            // slash.
            std::vector<std::string> dirs = texts(include_dirs);
            // A failed ASSERT leaves only this lambda, which is enough to keep the two index
            // accesses below from running on a shorter vector. The loop goes on with the next row.
            ASSERT_EQ(dirs.size(), 2u);
            EXPECT_EQ(dirs[0], "/inc/b/");   // each word put in front
            EXPECT_EQ(dirs[1], "/inc/a/");
        }),
        says({"EKAL_NO_SUCH_VAR"}, "warning: environment variable 'KAL_NO_SUCH_VAR' not found\n"),
        // F
        sets({"F"}, [] {
            // One option changes both character sets, which have different defaults: double lines
            // for borders, single lines for the call tree.
            EXPECT_EQ(border_chars, frame_ascii);
            EXPECT_EQ(calltree_chars, frame_ascii);
        }),
        c_flags({"FILES"}, OPT_FILES_BY_NAME),
        c_flags({"FILES", "FILESDIR"}, OPT_FILES_BY_DIR, OPT_FILES_BY_NAME),
        c_flags({"FILESDIR", "FILES"}, OPT_FILES_BY_NAME, OPT_FILES_BY_DIR),
        // G and g
        with(a_flags({"Gbase"}, OPT_WRITE_DATABASE), "", [] { EXPECT_STREQ(database_base, "base"); }),
        with(a_flags({"Gdb/"}, OPT_WRITE_DATABASE), "", [] { EXPECT_STREQ(database_base, "db/KAL"); }),
        with(a_flags({"Gdb\\"}, OPT_WRITE_DATABASE), "", [] { EXPECT_STREQ(database_base, "db\\KAL"); }),
        with(a_flags({"Gx", "G"}, OPT_WRITE_DATABASE), "", [] { EXPECT_STREQ(database_base, "KAL"); }),
        with(flags({"GMLg.gml"}, 0, OPT_WRITE_DATABASE, 0, 0, OPT_GML, 0), "", [] { EXPECT_EQ(gml_name, "g.gml"); }),
        c_flags({"GML+"}, OPT_GML | OPT_GML_PLUS),
        c_flags({"GML*"}, OPT_GML | OPT_GML_STAR),
        with(a_flags({"gread/"}, OPT_READ_DATABASE), "", [] {
            // A name that ends in a slash counts as a directory, and the default base name is put
            // behind it: "read/" becomes "read/KAL".
            EXPECT_STREQ(database_read_base, "read/KAL");
            EXPECT_STREQ(database_base, "KAL");
        }),
        // H
        with(b_flags({"HTML"}, OPT_HTML), "", [] { EXPECT_EQ(html_dir, ""); }),
        with(b_flags({"HTMLout/html"}, OPT_HTML), "", [] { EXPECT_EQ(html_dir, "out/html"); }),
        flags({"HTMLHELP"}, 0, 0, OPT_HTML, 0, OPT_HTMLHELP, 0),
        with(b_flags({"HTMLPREmy"}, OPT_HTML), "", [] { EXPECT_EQ(html_prefix, "my"); }),
        with(b_flags({"HTMLPRE"}, OPT_HTML), "", [] { EXPECT_EQ(html_prefix, ""); }),
        with(b_flags({"Hxyz"}, 0, OPT_HTML), "", [] { EXPECT_EQ(option_word_c, 0x102000u); }),
        // I
        flags({"I8.3"}, 0, OPT_INCLUDE_FOLLOW, OPT_INCLUDE_8P3, 0, 0, 0),
        a_flags({"I"}, OPT_INCLUDE_FOLLOW),
        flags({"I*"}, OPT_INCLUDE_FOLLOW, 0, OPT_MISSING_INCLUDE_WARNING, 0, 0, 0),
        with(a_flags({"I/one", "I/two/"}, OPT_INCLUDE_FOLLOW), "", [] {
            // The later option comes first in the list. The closing slash is added only where it
            // is absent: "/one" becomes "/one/", while "/two/" stays as it is.
            EXPECT_EQ(texts(include_dirs), (std::vector<std::string>{"/two/", "/one/"}));
        }),
        // J
        with(b_flags({"J$@"}, OPT_EXTRA_CHARSET), "", [] { EXPECT_EQ(extra_charset, "$@"); }),
        with(b_flags({"J$", "J"}, 0, OPT_EXTRA_CHARSET), "", [] { EXPECT_EQ(extra_charset, ""); }),
        a_flags({"K"}, OPT_KEEP_PP_OUTPUT),
        // L: see the log-file test; here the message of a second word.
        says({"L", "LL+"}, "writing screen output to file 'ZEB.LOG'\n", [] { EXPECT_FALSE(log_screen_too); }),
        a_flags({"M"}, OPT_DEPENDENCIES),
        // N
        c_flags({"NOGNUCPP"}, 0, OPT_GNU_CPP),
        b_flags({"NOUNSAFE"}, OPT_NOUNSAFE),
        b_flags({"NODIGRAPH"}, OPT_NODIGRAPH),
        b_flags({"NOREPLACE"}, OPT_NOREPLACE),
        c_flags({"NOCPPONCE"}, 0, OPT_PRAGMA_ONCE),
        b_flags({"NOCPPCMT"}, 0, OPT_CPP_COMMENTS),
        flags({"NOREL"}, 0, OPT_NO_OUTPUT, 0, 0, OPT_NOREL, 0),
        flags({"NORELS"}, OPT_NO_OUTPUT, 0, 0, 0, 0, OPT_NOREL),
        a_flags({"N"}, OPT_NO_OUTPUT),
        a_flags({"Nothing"}, OPT_NO_OUTPUT),
        // O
        says({"O"}, "error option '-O': no name specified\n"),
        sets({"O+"}, [] { EXPECT_TRUE(offset_collect_recursive); }),
        sets({"Ostruct a", "Ostruct a"}, [] { EXPECT_EQ(texts(offset_type_names), (std::vector<std::string>{"struct a"})); }),
        sets({"O@names.lst"}, [] { EXPECT_EQ(texts(offset_type_names), (std::vector<std::string>{"first  ", "second"})); }),
        says({"O@"}, "error option '-O': no listfile specified\n"),
        says({"O@none.lst"}, "error option '-O': can't open listfile none.lst\n"),
        // P
        a_flags({"P"}, OPT_PREPROCESS),
        with(a_flags({"PKAL_TEST_INC"}, OPT_PREPROCESS), "", [] { EXPECT_TRUE(listed(include_dirs, "/inc/a/")); }),
        with(a_flags({"PKAL_NO_SUCH_VAR"}, OPT_PREPROCESS), "warning: environment variable 'KAL_NO_SUCH_VAR' not found\n"),
        // Q
        with(b_flags({"Q"}, 0, OPT_DUMP_FILES), "error option '-Q': no name specified\n"),
        with(b_flags({"Qmain.c"}, OPT_DUMP_FILES), "", [] { EXPECT_TRUE(listed(dump_file_names, "main.c")); }),
        with(b_flags({"Q@names.lst"}, OPT_DUMP_FILES), "", [] { EXPECT_TRUE(listed(dump_file_names, "second")); }),
        with(b_flags({"Q@none.lst"}, 0, OPT_DUMP_FILES), "error option '-Q': can't open listfile none.lst\n"),
        // R
        with(b_flags({"RTF"}, OPT_RTF), "", [] { EXPECT_EQ(rtf_name, "ZEB.RTF"); }),
        with(b_flags({"RTFhelp.rtf"}, OPT_RTF), "", [] { EXPECT_EQ(rtf_name, "help.rtf"); }),
        with(b_flags({"RTFhelp.rtf", "RTF"}, OPT_RTF), "", [] { EXPECT_EQ(rtf_name, "ZEB.RTF"); }),
        flags({"RATIONAL"}, 0, OPT_REVERSE, OPT_RATIONAL, 0, 0, 0),
        flags({"RATIONALE"}, OPT_REVERSE, 0, 0, OPT_RATIONAL, 0, 0),
        a_flags({"R"}, OPT_REVERSE),
        // S and what it switches off
        with(a_flags({"mtop", "f", "a", "Sstruct x"}, OPT_SEARCH_TYPES, search_off), "", [] {
            // Here -S comes last and has to clear the bits the three words before it set. In the
            // next row it comes first, and the later -m must not even store its type name.
            EXPECT_TRUE(listed(search_type_names, "struct x"));
        }),
        with(a_flags({"Sstruct x", "mtop", "f", "a"}, OPT_SEARCH_TYPES, search_off), "", [] { EXPECT_EQ(start_type_name, ""); }),
        with(a_flags({"S@names.lst"}, OPT_SEARCH_TYPES), "", [] {
            EXPECT_EQ(texts(search_type_names), (std::vector<std::string>{"first  ", "second"}));
        }),
        with(a_flags({"S"}, 0, OPT_SEARCH_TYPES), "error option '-S': no name specified\n"),
        with(a_flags({"S@none.lst"}, 0, OPT_SEARCH_TYPES), "error option '-S': can't open listfile none.lst\n"),
        // T
        with(b_flags({"TAGS"}, OPT_TAGS), "", [] { EXPECT_EQ(tags_name, "TAGS"); }),
        with(b_flags({"TAGSmy.tags"}, OPT_TAGS), "", [] { EXPECT_EQ(tags_name, "my.tags"); }),
        // U
        says({"U"}, "error option '-U': nothing to undefine specified\n"),
        sets({"U_WIN32"}, [] { EXPECT_TRUE(listed(undef_names, "_WIN32")); }),
        sets({"U@names.lst"}, [] { EXPECT_TRUE(listed(undef_names, "first  ")); }),
        says({"U@none.lst"}, "error option '-U': can't open listfile none.lst\n"),
        // V
        with(c_flags({"VCG"}, OPT_VCG), "", [] { EXPECT_EQ(vcg_name, "ZEB.VCG"); }),
        with(c_flags({"VCGv.vcg", "VCG*"}, OPT_VCG | OPT_VCG_STAR), "", [] { EXPECT_EQ(vcg_name, "v.vcg"); }),
        c_flags({"VCG+"}, OPT_VCG | OPT_VCG_PLUS),
        with(c_flags({"Vxyz"}, 0, OPT_VCG), ""),
        // W
        sets({"W0"}, [] { EXPECT_EQ(warning_mask, 0u); }),
        sets({"W1"}, [] { EXPECT_EQ(warning_mask, 1u); }),
        sets({"W3x"}, [] { EXPECT_EQ(warning_mask, 7u); }),
        sets({"W6"}, [] { EXPECT_EQ(warning_mask, 63u); }),
        says({"W9"}, "error option '-W': illegal warninglevel (level = 0...6)\n", [] { EXPECT_EQ(warning_mask, 0u); }),
        says({"W"}, "error option '-W': no warninglevel specified (level = 0...6)\n", [] { EXPECT_EQ(warning_mask, 0u); }),
        says({"WD=no_such_dir"}, "error option '-WD=': can't change to directory no_such_dir\n"),
        sets({"WD="}, [] { EXPECT_EQ(run_working_dir, ""); }),
        // X, Y, q
        says({"X"}, "option -X is no longer available\n"),
        says({"Yes"}, "option -Y is no longer available\n"),
        says({"q"}, "option -q is no longer available\n"),
        says({"qdudadez"}, "Compilation: "),
        // Z
        a_flags({"Zs"}, OPT_CALLERS | OPT_CALLERS_SORTED),
        a_flags({"Zs", "Z"}, OPT_CALLERS, OPT_CALLERS_SORTED),
        // a, b, c
        a_flags({"a"}, OPT_ALL_TYPES),
        a_flags({"b"}, OPT_CLASS_GRAPH),
        a_flags({"cs"}, OPT_CALL_COUNTS | OPT_CALL_COUNTS_SORTED),
        a_flags({"cs", "c"}, OPT_CALL_COUNTS, OPT_CALL_COUNTS_SORTED),
        flags({"cmdline"}, 0, OPT_CALL_COUNTS, OPT_CMDLINE, 0, 0, 0),
        flags({"charwarn"}, 0, OPT_CALL_COUNTS, OPT_CHARWARN, 0, 0, 0),
        // d
        c_flags({"dirstat"}, OPT_DIRSTAT),
        with(c_flags({"daVinci"}, OPT_DAVINCI), "", [] { EXPECT_EQ(davinci_name, "ZEB.daVinci"); }),
        c_flags({"daVinci+"}, OPT_DAVINCI | OPT_DAVINCI_PLUS),
        with(c_flags({"daVinciD.dv", "daVinci*"}, OPT_DAVINCI | OPT_DAVINCI_STAR), "", [] { EXPECT_EQ(davinci_name, "D.dv"); }),
        sets({"d1"}, [] { EXPECT_EQ(nesting_depth_limit, 0u); }),
        sets({"d0"}, [] { EXPECT_EQ(nesting_depth_limit, 0u); }),
        sets({"d5"}, [] { EXPECT_EQ(nesting_depth_limit, 4u); }),
        sets({"d20000"}, [] { EXPECT_EQ(nesting_depth_limit, 9998u); }),
        sets({"d99999999999999999999999"}, [] { EXPECT_EQ(nesting_depth_limit, 9998u); }),
        sets({"d-5"}, [] { EXPECT_EQ(nesting_depth_limit, 9999u); }),
        sets({"dxyz"}, [] { EXPECT_EQ(nesting_depth_limit, 9999u); }),
        // e
        with(b_flags({"e"}, OPT_TEXT_TABLES), "", [] { EXPECT_EQ(table_separator, '\t'); }),
        with(b_flags({"e;"}, OPT_TEXT_TABLES), "", [] { EXPECT_EQ(table_separator, ';'); }),
        // f
        says({"fontx"}, "missing modifier for option 'fontx'\n"),
        says({"font@"}, "error option '-font@': no file specified\n"),
        says({"font@nocolors.txt"}, "error option '-font@': can't open file nocolors.txt\n"),
        says({"font@names.lst"}, "error option -font@... : missing '=' in 'first'\n"
                                 "error option -font@... : missing '=' in 'second'\n"),
        b_flags({"filetree"}, OPT_FILETREE),
        a_flags({"f"}, OPT_SHORT_FORM),
        a_flags({"fx"}, OPT_SHORT_FORM),
        // i
        c_flags({"inctrace"}, OPT_INCTRACE),
        c_flags({"ignoflow"}, OPT_IGNOFLOW),
        flags({"ixyz"}, 0, 0, 0, 0, 0, OPT_INCTRACE | OPT_IGNOFLOW),
        // l
        with(c_flags({"lbpfile1000"}, OPT_LIMITS), "", [] { EXPECT_EQ(limit_bytes_per_file, 1000); }),
        with(c_flags({"llpfile-7"}, OPT_LIMITS), "", [] { EXPECT_EQ(limit_lines_per_file, -7); }),
        with(c_flags({"ltpfile3"}, OPT_LIMITS), "", [] { EXPECT_EQ(limit_types_per_file, 3); }),
        with(c_flags({"lcpfile250"}, OPT_LIMITS), "", [] { EXPECT_EQ(limit_comment_percent, 100); }),
        with(c_flags({"lcpfile-3"}, OPT_LIMITS), "", [] { EXPECT_EQ(limit_comment_percent, 0); }),
        with(c_flags({"lopfile12"}, OPT_LIMITS), "", [] { EXPECT_EQ(limit_loc_per_file, 12); }),
        with(c_flags({"leptype40"}, OPT_LIMITS), "", [] { EXPECT_EQ(limit_elements_per_type, 40); }),
        with(c_flags({"lcpfile"}, 0, OPT_LIMITS), "", [] { EXPECT_EQ(limit_comment_percent, -1); }),
        c_flags({"lxyz5"}, 0, OPT_LIMITS),
        // m, n
        with(a_flags({"mstruct node"}, OPT_START_TYPE), "", [] { EXPECT_EQ(start_type_name, "struct node"); }),
        with(a_flags({"m+"}, OPT_START_TYPE), "", [] { EXPECT_EQ(start_type_name, "+"); }),
        a_flags({"m"}, 0, OPT_START_TYPE),
        a_flags({"na"}, OPT_NESTING | OPT_NESTING_ALL),
        a_flags({"na", "n"}, OPT_NESTING, OPT_NESTING_ALL),
        // o
        c_flags({"oom"}, OPT_OOM),
        says({"oother.lst", "o"}, "error option '-o': no filename given, write to default file\n",
             [] { EXPECT_EQ(output_name, "ZEB.LST"); }),
        sets({"oout\\list.txt"}, [] { EXPECT_EQ(output_name, "out/list.txt"); }),
        says({"osub"}, "output file sub is a directory name, using default output file\n",
             [] { EXPECT_EQ(output_name, "ZEB.LST"); }),
        // p, r, s, x: set by default
        with(a_flags({"p"}, OPT_LEGACY_P), "option -p is set by default\n"),
        with(a_flags({"r"}, OPT_LEGACY_X | OPT_LEGACY_R), "option -r is set by default\n"),
        with(a_flags({"s"}, OPT_LEGACY_S), "option -s is set by default\n"),
        with(a_flags({"x"}, OPT_LEGACY_X), "option -x is set by default\n", [] { EXPECT_EQ(option_word_a, 0x40202003u); }),
        // t
        b_flags({"time"}, OPT_TIME),
        b_flags({"touch"}, OPT_TOUCH),
        c_flags({"tabwarn"}, OPT_TABWARN),
        flags({"times"}, 0, 0, 0, OPT_TIME | OPT_TOUCH, 0, OPT_TABWARN),
        // v
        sets({"vsub"}, [] { EXPECT_EQ(pp_output_path, "sub"); }),
        says({"vno_such_path"}, "error option '-v': illegal path no_such_path\n", [] { EXPECT_EQ(pp_output_path, ""); }),
        says({"vsub", "v"}, "error option '-v': no path given\n", [] { EXPECT_EQ(pp_output_path, ""); }),
        // y, z
        b_flags({"y"}, OPT_FILE_XREF),
        a_flags({"z"}, OPT_CALL_FILE_REFERENCE),
        // Anything else is an illegal option and ends the run.
        ends({"k"}, "illegal option 'k' (use option -? for help)\n"),
        ends({"j"}, "illegal option 'j'"),
        ends({"u"}, "illegal option 'u'"),
        ends({"w"}, "illegal option 'w'"),
        ends({"@x"}, "illegal option '@'"),
        ends({"~"}, "illegal option '~'"),
        ends({"1"}, "illegal option '1'"),
        ends({""}, "illegal option ''"),
        ends({"C++", "k", "b"}, "illegal option 'k'"),
    };

    // Each row gets its own RunState and Capture, so the rows are independent in settings and
    // messages. They do share the scratch directory and the files in it.
    for (const OptionCase &c : cases) {
        // Spells the row as it would look on a command line, for example " -Cs -C", because a
        // failure in the loop would otherwise not tell which row it belongs to.
        std::string label;
        for (const std::string &w : c.words)
            label += " -" + w;
        // Holds until the end of the iteration and so also covers failures inside the row's check.
        SCOPED_TRACE(label);
        // The directory belongs to the process and is not tied to the RunState, and the table
        // contains -WD words. Relative names such as names.lst need the scratch directory as the
        // current one.
        std::filesystem::current_path(dir.path());
        // A fresh state per row, so that a bit left over from an earlier row cannot satisfy this
        // one.
        RunState run;
        Capture cap;
        bool ended = handle(c.words);
        EXPECT_EQ(ended, c.ends_run);
        // Compared with the mask itself and not just with zero: every bit of the mask has to be
        // set. For "-Cs" one of the two table bits alone would fail.
        EXPECT_EQ(option_word_a & c.a_on, c.a_on);
        EXPECT_EQ(option_word_a & c.a_off, 0u);
        EXPECT_EQ(option_word_b & c.b_on, c.b_on);
        EXPECT_EQ(option_word_b & c.b_off, 0u);
        EXPECT_EQ(option_word_c & c.c_on, c.c_on);
        EXPECT_EQ(option_word_c & c.c_off, 0u);
        // An empty message is checked exactly and allows no output at all. Any other message only
        // has to occur somewhere in the output, so further text around it passes; the help rows
        // depend on that.
        if (c.message.empty())
            EXPECT_EQ(cap.text, "");
        else
            EXPECT_NE(cap.text.find(c.message), std::string::npos) << cap.text;
        // Has to run before the iteration ends, because the destructor of run releases the
        // settings it reads.
        if (c.check)
            c.check();
    }
    std::filesystem::current_path(dir.path());
    // The environment belongs to the process; the variable would otherwise still be there for the
    // tests that follow.
    unsetenv("KAL_TEST_INC");
}

// The -o option asks before it accepts the name of an existing file. The same word is handled
// twice in one run, with only the prepared answer changed in between.
TEST(Options, OutputNameKeptWhenOverwriteRefused)
{
    ScratchDir dir;
    write_file("exists.lst", "old");
    RunState run;
    Capture cap;
    // Takes the place of the user's reply. It is not part of the RunState, so it has to be set
    // before each call that may ask.
    console_bridge::default_answer = GUI_ANSWER_NO;
    handle({"oexists.lst"});
    // After a refusal the default name stays in force.
    EXPECT_EQ(output_name, "ZEB.LST");
    console_bridge::default_answer = GUI_ANSWER_YES;
    handle({"oexists.lst"});
    EXPECT_EQ(output_name, "exists.lst");
    EXPECT_EQ(read_file("exists.lst"), "old");   // asked, not yet written
}

TEST(Options, WorkingDirectoryOption)
{
    ScratchDir dir;
    std::filesystem::create_directory("work");
    {
        // The inner block ends the run while the scratch directory still exists.
        RunState run;
        Capture cap;
        handle({"WD=work"});
        // The setting keeps the name as it was given, relative, while the process itself moves to
        // the directory.
        EXPECT_EQ(run_working_dir, "work");
        EXPECT_EQ(std::filesystem::current_path(), dir.path() / "work");
    }
    // The option moved the whole process, so the test steps out of "work" again before dir is
    // destroyed.
    std::filesystem::current_path(dir.path());
}

// Four runs use the same log name one after the other. One L starts a new file and a second L
// appends; a "+" keeps the messages on the screen as well.
TEST(Options, LogFileRouting)
{
    ScratchDir dir;
    {
        // The block matters: the end of the run releases the log, and only then is the file read
        // and compared.
        RunState run;
        Capture cap;
        handle({"L"});
        // ASSERT, because without an open log the rest of the test has nothing to look at.
        ASSERT_NE(log_file, nullptr);
        EXPECT_FALSE(log_screen_too);
        msg_printf("only in the log\n");
        // The notice about the log still reaches the screen, but the message printed after it does
        // not.
        EXPECT_EQ(cap.text, "writing screen output to file 'ZEB.LOG'\n");
    }
    EXPECT_EQ(log_file, nullptr);
    // Kept as the expected beginning of the file after the appending run.
    std::string first = read_file("ZEB.LOG");
    // The log begins with the banner and an empty line, and it also contains the notice that went
    // to the screen.
    EXPECT_EQ(first, std::string(banner_text) + "\n\nwriting screen output to file 'ZEB.LOG'\nonly in the log\n");
    {
        RunState run;
        Capture cap;
        handle({"LL+"});
        EXPECT_TRUE(log_screen_too);
        msg_printf("both\n");
        EXPECT_EQ(cap.text, "appending screen output to file 'ZEB.LOG'\nboth\n");
    }
    // Appending leaves the old contents untouched and writes the banner a second time, so each run
    // has its own heading in the file.
    EXPECT_EQ(read_file("ZEB.LOG"),
              first + banner_text + "\n\nappending screen output to file 'ZEB.LOG'\nboth\n");
    {
        RunState run;
        Capture cap;
        handle({"L+"});
        EXPECT_TRUE(log_screen_too);
    }
    EXPECT_EQ(read_file("ZEB.LOG").find("appending"), std::string::npos);   // "-L" starts afresh
    {
        // A log file that cannot be opened: the messages stay on the screen.
        std::filesystem::remove("ZEB.LOG");
        // A directory under the log's name makes opening it for writing fail. The old log file has
        // to be removed first, since the name is taken.
        std::filesystem::create_directory("ZEB.LOG");
        RunState run;
        Capture cap;
        handle({"L"});
        // Null here is what keeps later messages on the screen.
        EXPECT_EQ(log_file, nullptr);
        EXPECT_EQ(cap.text, "error option '-L': cannot open logging file, write to screen\n");
    }
}

// Command files: every "-word" is an option; "#" comments only where nothing
// but blanks and other comments precede them.
TEST(OptionSources, CommandFileSyntax)
{
    ScratchDir dir;
    // Each "-k" sits in a comment. If one were taken as an option, it would end the run with an
    // exception that this test does not catch. By the last "#" line, plain text such as out.lst
    // has gone by, so that "#" opens no comment and the -y behind it counts.
    write_file("opts.cmd",
               "# leading comment with -k inside\n"
               "   # indented comment\n"
               "-C++   # a comment with -k in it\n"
               "# another comment -k\n"
               "-o out.lst\n"
               "-HTML\"my dir\"/x\t-Rtail\r\n"
               "\n"
               "# not a comment any more: -y\n"
               "text before -z and after\n"
               "-e;");
    RunState run;
    Capture cap;
    // The last two arguments are the messages for failures; the second one is a format that
    // receives the file name.
    ASSERT_TRUE(opt_read_command_file("opts.cmd", opt_read_command_file_option, "missing\n", "fail %s\n"));
    // The words are recorded in file order without their dash. Quotes keep "my dir" together
    // across the blank and remain part of the word, and plain text between options is left out.
    EXPECT_EQ(texts(option_list),
              (std::vector<std::string>{"C++", "o", "HTML\"my dir\"/x", "Rtail", "y", "z", "e;"}));
    EXPECT_TRUE(option_word_a & OPT_CPLUSPLUS);
    EXPECT_EQ(output_name, "ZEB.LST");   // "-o" stands alone: the file name is text
    EXPECT_EQ(html_dir, "\"my dir\"/x");
    EXPECT_TRUE(option_word_b & OPT_FILE_XREF);
    EXPECT_EQ(table_separator, ';');
    // Compares the whole output, so no other word of the file may have caused a message.
    EXPECT_EQ(cap.text, "error option '-o': no filename given, write to default file\n");
}

TEST(OptionSources, BadCommandFilesGetMessages)
{
    ScratchDir dir;
    std::filesystem::create_directory("adir");
    // A word far beyond any path length and a binary file.
    write_file("long.cmd", "-o" + std::string(100000, 'x') + "\n-C++\n");
    // A valid option in front of the binary bytes, so that the test can tell whether the word
    // before them was handled.
    std::string binary = "-y";
    // Adds every byte value, zero included, except the dash. A dash would start another option
    // word out of the bytes that follow it.
    for (int i = 0; i < 256; ++i)
        if (i != '-')
            binary += static_cast<char>(i);
    write_file("binary.cmd", binary + "\n-b\n");
    // Mixes good and bad words: a command file with an oversized word, "$" without a name, an
    // absent file, a directory and a plain file name. Each bad one must be reported without
    // stopping those after it.
    setenv("ZEB", "-C++ $long.cmd $ $nosuch.cmd $adir main.c", 1);
    RunState run;
    Capture cap;
    opt_read_environment("ZEB", " ", opt_take_environment_word, false);
    // Removed before the first check, so that the variable is gone whatever the checks find.
    unsetenv("ZEB");
    EXPECT_NE(cap.text.find("error option '-oxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...': option word longer than 4096 "
                            "characters, ignored\n"),
              std::string::npos)
        << cap.text;
    EXPECT_NE(cap.text.find("error option '$': no command file specified\n"), std::string::npos);
    EXPECT_NE(cap.text.find("error option '$': can't open command file nosuch.cmd\nNo such file or directory\n"),
              std::string::npos);
    EXPECT_NE(cap.text.find("error option '$': can't open command file adir\nIs a directory\n"), std::string::npos);
    // The oversized word was dropped as a whole. Had it been cut to the limit and handled, the
    // output name would have changed.
    EXPECT_EQ(output_name, "ZEB.LST");
    EXPECT_TRUE(option_word_a & OPT_CPLUSPLUS);
    EXPECT_EQ(file_argument_list, nullptr);   // file names never come from the environment
    // C++ was given twice, in the variable and in long.cmd, but is listed once. The oversized word
    // is not recorded at all.
    EXPECT_EQ(texts(option_list), (std::vector<std::string>{"C++"}));

    // Devices are never read (they could not end); a name that differs only
    // in letter case finds the file.
    cap.text.clear();
    // The reason stands on a line of its own behind the caller's message. For this case it is a
    // fixed text, unlike the system's error texts seen above.
    EXPECT_FALSE(opt_read_command_file("/dev/zero", opt_read_command_file_option, "", "can't open %s\n"));
    EXPECT_EQ(cap.text, "can't open /dev/zero\nnot a regular file\n");
    write_file("Mixed.CMD", "-z\n");
    EXPECT_TRUE(opt_read_command_file("mixed.cmd", opt_read_command_file_option, "", ""));
    EXPECT_TRUE(option_word_a & OPT_CALL_FILE_REFERENCE);

    cap.text.clear();
    EXPECT_TRUE(opt_read_command_file("binary.cmd", opt_read_command_file_option, "", ""));
    // The -b stands behind all the binary bytes, so this bit shows that neither the zero byte nor
    // a control character ended the reading early.
    EXPECT_TRUE(option_word_a & OPT_CLASS_GRAPH);
    EXPECT_TRUE(option_word_b & OPT_FILE_XREF);
    // A null file name returns false, and both messages may be null as well.
    EXPECT_FALSE(opt_read_command_file(nullptr, opt_read_command_file_option, nullptr, nullptr));
    // The file exists, but without a callback there is nobody to take the words: the call prints
    // the first message and returns false.
    EXPECT_FALSE(opt_read_command_file("binary.cmd", nullptr, "no callback\n", nullptr));
    EXPECT_NE(cap.text.find("no callback\n"), std::string::npos);
}

TEST(OptionSources, EnvironmentSeparatorsAndArgumentVector)
{
    ScratchDir dir;
    write_file("more.cmd", "-b\n");
    setenv("KAL_WORDS", "  one,two;  three   four ;;", 1);
    setenv("KAL_DIRS", "/a:/b;/c", 1);
    std::vector<std::string> dirs;
    // A lambda without captures can be turned into a plain function pointer, and it may use a
    // static variable without capturing it. The static pointer is therefore the way to reach the
    // local vector; it must be set before the call.
    static std::vector<std::string> *dir_sink;
    dir_sink = &dirs;
    // With null as separators both the colon and the semicolon split the value.
    opt_read_environment("KAL_DIRS", nullptr, [](const char *w) { dir_sink->push_back(w); }, false);
    EXPECT_EQ(dirs, (std::vector<std::string>{"/a", "/b", "/c"}));
    unsetenv("KAL_DIRS");
    std::vector<std::string> words;
    static std::vector<std::string> *sink;
    sink = &words;
    // The name is in lower case and still finds KAL_WORDS. Comma, semicolon and blank all separate
    // here, and a run of them, at the ends too, yields no empty words.
    opt_read_environment("kal_words", nullptr, [](const char *w) { sink->push_back(w); }, true);
    EXPECT_EQ(words, (std::vector<std::string>{"one", "two", "three", "four"}));
    words.clear();
    // With separators of its own the call no longer splits at blanks. Blanks around a word are
    // still removed, and the three between "three" and "four" come out as one.
    opt_read_environment("KAL_WORDS", ",;", [](const char *w) { sink->push_back(w); }, true);
    EXPECT_EQ(words, (std::vector<std::string>{"one", "two", "three four"}));
    unsetenv("KAL_WORDS");

    // Needed only from here on: the calls above hand their words to the local vectors, while the
    // argument vector goes to the engine's own lists and settings.
    RunState run;
    Capture cap;
    // Has every kind of argument: an option, a file name, a command file with either prefix, a
    // list file, and two repeated words.
    std::vector<std::string> args = {"zeb", "-C++", "main.c", "$more.cmd", "=more.cmd", "@list.lst", "main.c", "-C++"};
    // Points into the strings of args, which must not be changed or moved while argv is in use.
    // There is no closing null pointer, so the count passed below is the only bound.
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    opt_process_arguments(static_cast<int>(argv.size()), argv.data());
    EXPECT_STREQ(argv[0], "zeb");
    // Options and command-file arguments are replaced by empty strings once handled. The program
    // name, file names and "@" lists stay for whoever reads the vector next, and the positions do
    // not shift.
    EXPECT_STREQ(argv[1], "");
    EXPECT_STREQ(argv[2], "main.c");
    EXPECT_STREQ(argv[3], "");
    EXPECT_STREQ(argv[4], "");
    EXPECT_STREQ(argv[5], "@list.lst");
    EXPECT_STREQ(argv[7], "");
    // The second -C++ and the second reading of more.cmd add nothing, as the list holds each word
    // once.
    EXPECT_EQ(texts(option_list), (std::vector<std::string>{"C++", "b"}));
    // main.c is recorded once although it was given twice, and "@list.lst" is not recorded as a
    // file name.
    EXPECT_EQ(texts(file_argument_list), (std::vector<std::string>{"main.c"}));
    EXPECT_TRUE(option_word_a & OPT_CLASS_GRAPH);
}

TEST(OptionSources, NameListLinesAndCommandLineListing)
{
    ScratchDir dir;
    // Over the limit of 4096 characters for a line in a list file.
    std::string long_line(10000, 'n');
    // The repeated "struct a" carries the same trailing blanks as the first, because they are part
    // of the name. The last line has no line end and must still be read.
    write_file("types.lst", "   struct a   \n#comment\n\n\r\n" + long_line + "\nstruct b\r\nstruct a   \nlast");
    RunState run;
    Capture cap;
    ASSERT_TRUE(opt_read_command_file("types.lst", opt_add_search_type_line, "", ""));
    // The oversized line is left out and the lines behind it are still taken; the empty line with
    // a carriage return adds no name.
    EXPECT_EQ(texts(search_type_names), (std::vector<std::string>{"struct a   ", "struct b", "last"}));
    EXPECT_EQ(cap.text, "error option '-S': line longer than 4096 characters in listfile, ignored\n");

    // The lists are filled directly, so that the listing is tested without any option taking
    // effect.
    strlist_append_unique("C++", &option_list);
    strlist_append_unique("cmdline", &option_list);
    strlist_append_unique("main.c", &file_argument_list);
    list_stream = fopen("list.txt", "w");
    ASSERT_NE(list_stream, nullptr);
    opt_write_command_line();
    // Closed before the file is read, since buffered output may not have reached it yet.
    fclose(list_stream);
    // Cleared so that nothing later, the release of the run's state included, finds a closed
    // stream.
    list_stream = nullptr;
    std::string out = read_file("list.txt");
    EXPECT_EQ(out.substr(0, 1), "\n");
    EXPECT_NE(out.find("COMMAND LINE (option -cmdline)"), std::string::npos);
    // The options get their dash back, one per line in the order given, and the file names follow
    // them.
    std::string tail = "\n\n-C++\n-cmdline\nmain.c\n\n";
    // Must hold before the subtraction below: the sizes are unsigned, and a shorter output would
    // wrap around and make substr throw.
    ASSERT_GT(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// Both printers share the same rows, in table order and in groups. The plain listing is checked
// first, and its count then serves as the base for the grouped one.
TEST(Help, GroupedAndTableOrder)
{
    Capture cap;
    opt_print_help_sorted();
    std::string sorted = cap.text;
    cap.text.clear();
    opt_print_help();
    std::string grouped = cap.text;
    // Printing the help must leave the tabbed mode switched off for the messages that follow.
    EXPECT_EQ(msg_tabbed_output, 0);

    // 99 rows in table order, one line each.
    EXPECT_EQ(std::count(sorted.begin(), sorted.end(), '\n'), 99);
    std::vector<std::string> rows = split_lines(sorted);
    EXPECT_EQ(rows[0], "Syntax: ZEBWIN [options [$cmdfile]] <[+]file> <@filelist>");
    // An option and its text are separated by a tab. A continuation row has nothing before the
    // tab, which is how the next row belongs to -Bsizes.
    EXPECT_EQ(rows[1], "-Bsizes\tredefine values of basic type/pointer type sizes for preprocessor,");
    EXPECT_EQ(rows[2], "\tformat for 'sizes' = v,c,s,i,l,f,d,ld*data,code");
    EXPECT_NE(sorted.find("-Wlevel\tset error message and warning level: 0...6 (default: 6)\n"), std::string::npos);
    EXPECT_NE(sorted.find("-lcpfile#\tlimit for comment portion per file [%]\n"), std::string::npos);
    EXPECT_NE(sorted.find("-daVinci[x]\tgenerate daVinci file, 'x' is optional filename\n\t(default: ZEB.daVinci)\n"), std::string::npos);
    EXPECT_NE(sorted.find("-ofile\toutput to 'file' (default file: 'ZEB.LST')\n"), std::string::npos);
    // Index 98 is the last of the 99 rows.
    EXPECT_EQ(rows[98], "Options can be stored in environment variable 'ZEB' (use space as delimiter).");

    // Grouped: the same rows plus eight headings, each continuation row right
    // behind its option.
    for (const char *group : {"SOURCE ANALYSIS", "PREPROCESSING", "OUTPUT", "OUTPUT FORMAT", "DATABASE",
                              "METRICS LIMIT", "WARNING", "MISC."}) {
        // The full heading is searched for, including "OPTIONS ----", so that "OUTPUT" cannot be
        // satisfied by the heading of "OUTPUT FORMAT".
        std::string heading = std::string(12, ' ') + "---- " + group + " OPTIONS ----\n";
        EXPECT_NE(grouped.find("\n" + heading), std::string::npos) << group;
    }
    // Each of the eight headings brings two line ends, its own and one more: 8 * 2 = 16, so 115 in
    // all.
    EXPECT_EQ(std::count(grouped.begin(), grouped.end(), '\n'), 99 + 16);
    size_t source = grouped.find("---- SOURCE ANALYSIS");
    size_t pre = grouped.find("---- PREPROCESSING");
    size_t cpp = grouped.find("-C++\tscan C++ source code");
    // -C++ has to stand between the first two headings, that is, within its group. If its text
    // were absent, find would return npos, the largest value, and the second comparison would
    // fail.
    EXPECT_LT(source, cpp);
    EXPECT_LT(cpp, pre);
    // The description runs over two rows, and grouping must not separate them.
    EXPECT_NE(grouped.find("-P[name]\trun C preprocessor before file scan, uses default include path from\n"
                           "\tINCLUDE, user defined 'name' environment, path from -I and -E\n"),
              std::string::npos);
    // This row belongs to no option and has to close the grouped help too.
    std::string last = "Options can be stored in environment variable 'ZEB' (use space as delimiter).\n";
    ASSERT_GE(grouped.size(), last.size());
    EXPECT_EQ(grouped.substr(grouped.size() - last.size()), last);
}
