// The option table row by row, for both window programs, and the argument
// pass over it.
#include <gtest/gtest.h>

#include <sstream>

#include "option_test_util.h"
#include "platform/profile.h"
#include "support/test_support.h"

namespace {

// Holds the option table to a typed copy, then drives the argument pass and the INI pass over it.
// Each typed row carries the table's fixed columns, the keys a reset record writes, INI lines that
// set its fields, and the command line words those lines must give. RowsAsTyped compares the
// columns, ResetKeysAndNoWords the written keys, and WordsOfEachRow goes from INI file to record
// to words, then through a written file and back. The remaining tests set up single cases by hand.
// Row order matters throughout, since rows are matched by position and the passes emit in table
// order.
constexpr uint32_t ZOK = TOOL_ZOK, ZEB = TOOL_ZEB, ZAV = TOOL_ZAV, ZIR = TOOL_ZIR, ZAP = TOOL_ZAP,
                   ZUM = TOOL_ZUM, ZOD = TOOL_ZOD, ALL = 127;

// One row of the typed copy. The syntax alone does not identify a row, since three rows are "-b"
// with different kinds and descriptions, so comparisons go by position.
struct ExpectedRow {
    // Position in the table counted from 1, so number n stands at index n - 1. It serves failure
    // traces and scratch file names, not lookup.
    int number;
    const char *syntax;
    const char *description;
    // Bit mask of the program kinds that offer the option; the tests skip a row for a kind whose
    // bit is missing.
    uint32_t tools;
    // 0 for rows 123 to 125, which have an empty description and no line in the Options dialog.
    int in_dialog;
    // Rows 29 and 97 to 105 hold 0: they share the handler of row 27 or row 96, and that one row
    // stands for the keys of the whole group. Running the handler once per row would write the
    // shared keys again.
    int in_passes;
    // Empty for rows that leave no key in OPTIONS, such as the list options, whose items have
    // sections of their own. Several keys are named in the order they are written, because the
    // reset test compares order too.
    const char *reset_keys;   // "key=value" of section OPTIONS after a reset, blank-separated
    // Goes directly after an "[OPTIONS]" line, so plain lines fall in that section. A row that
    // needs another section brings its own header, as row 11 does with "[OPTION -D]".
    const char *set_ini;      // INI lines that set the row's fields (section OPTIONS unless named)
    // The complete word list for a record in which only this row's fields were set, in order. One
    // option may give several words: row 30 gives "-I", "-I/usr/include" and "-Imy inc". Rows 124
    // and 125 give none.
    std::vector<std::string> words;
};

// Row for a plain yes/no option, whose word is its own syntax. The key must be a string literal,
// because "=0" and "=1" are joined to it at compile time: YN(2, "-C++", ..., "option_Cpp") gets
// reset key "option_Cpp=0", INI line "option_Cpp=1" and the single word "-C++". Both flags are 1,
// so a row outside the dialog or the passes has to be written out in full.
#define YN(n, syntax, desc, tools, key) {n, syntax, desc, tools, 1, 1, key "=0", key "=1", {syntax}}

// The order must follow option_table exactly. An option added in the middle needs its row at the
// same place here, the later numbers shifted, and the counts and handler indices in RowsAsTyped
// adjusted.
const std::vector<ExpectedRow> expected_table = {
    {1, "-Bsizes", "redefine values of basic type/pointer type sizes", ZOK | ZEB, 1, 1, "option_B_name=",
     "option_B_name=2,1,2,4,4,4,8,8*4,4", {"-B2,1,2,4,4,4,8,8*4,4"}},
    YN(2, "-C++", "scan C++ source code", ZOK | ZEB, "option_Cpp"),
    {3, "-C[s]", "list of files with contents tables", ALL, 1, 1, "option_C=0 option_C_s=0",
     "option_C=1\noption_C_s=1", {"-Cs"}},
    YN(4, "-CALL", "recognise and display only subroutine CALLs", ZIR, "option_CALL"),
    YN(5, "-CLIPPER", "handle CLIPPER extensions (comments and characters)", ZAV, "option_CLIPPER"),
    YN(6, "-COMMON", "recognise and display COMMON block names", ZIR, "option_COMMON"),
    YN(7, "-CPPWARN", "check for C++ keywords being used in C source code", ZOK | ZEB, "option_CPPWARN"),
    {8, "-CSSLST=x", "specifies cascaded style sheet (CSS) file for HTML output", ALL, 1, 1, "option_CSSLST=",
     "option_CSSLST=file:///my styles/list.css", {"-CSSLST=file:///my styles/list.css"}},
    {9, "-CSSSRC=x", "specifies cascaded style sheet (CSS) file for HTML source view", ALL, 1, 1,
     "option_CSSSRC=", "option_CSSSRC=src.css", {"-CSSSRC=src.css"}},
    {10, "-CTAGS[x]", "generate CTAGS file", ZOK, 1, 1, "option_CTAGS=0 option_CTAGS_name=",
     "option_CTAGS=1\noption_CTAGS_name=tags.out", {"-CTAGStags.out"}},
    {11, "-D[..]", "specifies Defines/name equivalence", ALL, 1, 1, "",
     "[OPTION -D]\n1=DEBUG=1\n2=NAME VALUE", {"-DDEBUG=1", "-DNAME VALUE"}},
    {12, "-DOT[x]", "generate DOT-output file", ALL, 1, 1, "option_DOT=0 option_DOT_name=",
     "option_DOT=1\noption_DOT_name=graph.dot", {"-DOTgraph.dot"}},
    YN(13, "-DOT+", "include item location in DOT-output", ALL, "option_DOT_LOC"),
    YN(14, "-DOT*", "include item elements in DOT-output", ZEB | ZAP, "option_DOT_ELEM"),
    {15, "-E[..]", "specify builtin functions", ZAV | ZUM, 1, 1, "", "[OPTION -E]\n1=BUILTIN", {"-EBUILTIN"}},
    {16, "-Ename", "scan include files", ZOK | ZEB | ZIR | ZOD, 1, 1, "", "[OPTION -E]\n1=INCLUDE", {"-EINCLUDE"}},
    YN(17, "-F", "use ASCII characters for calltree output", ALL, "option_F"),
    YN(18, "-FILES", "generate list of scanned files sorted by filename", ALL, "option_FILES"),
    YN(19, "-FILESDIR", "generate list of scanned files sorted by directory name", ALL, "option_FILESDIR"),
    YN(20, "-FORTRAN77", "assume FORTRAN 77 source code", ZIR, "option_FORTRAN77"),
    YN(21, "-FORTRAN90", "assume FORTRAN 90 source code", ZIR, "option_FORTRAN90"),
    {22, "-G[name]", "generate database", ALL, 1, 1, "option_G=0 option_G_name=",
     "option_G=1\noption_G_name=db/KAL", {"-Gdb/KAL"}},
    {23, "-GML[x]", "generate GML-output file", ALL, 1, 1, "option_GML=0 option_GML_name=", "option_GML=1",
     {"-GML"}},
    YN(24, "-GML+", "include item location in GML-output", ALL, "option_GML_LOC"),
    YN(25, "-GML*", "include item elements in GML-output", ZEB | ZAP, "option_GML_ELEM"),
    YN(26, "-NOGNUCPP", "do not use GNU C preprocessor, use alternative preprocessor", ZOK | ZEB,
       "option_NOGNUCPP"),
    {27, "-HTML[x]", "generate HTML-output files", ALL, 1, 1, "option_HTML=0 option_HTML_path= option_HTMLPRE=",
     "option_HTML=1\noption_HTML_path=html/\noption_HTMLPRE=zz", {"-HTMLhtml/", "-HTMLPREzz"}},
    YN(28, "-HTMLHELP", "generate Microsoft HTML Help project file", ALL, "option_HTMLHELP"),
    {29, "-HTMLPREx", "generate HTML-output files", ALL, 1, 0, "", "option_HTML=1", {"-HTML"}},
    {30, "-I[path]", "scan include files", ZOK | ZEB | ZIR | ZOD, 1, 1, "option_I=0",
     "option_I=1\n[OPTION -I]\n1=/usr/include\n2=my inc", {"-I", "-I/usr/include", "-Imy inc"}},
    YN(31, "-I8.3", "handle include file names with DOS 8.3 format", ZOK | ZEB | ZIR | ZOD, "option_I8P3"),
    {32, "-Jcharset", "add extended character set for identifier recognition", ZOK | ZEB | ZAV | ZIR | ZOD, 1, 1,
     "option_J=", "option_J=@#", {"-J@#"}},
    {33, "-L[L][+]", "redirect screen output to file", ALL, 1, 1, "option_L=0 option_L_L=0 option_L_plus=0",
     "option_L=1\noption_L_L=1\noption_L_plus=1", {"-LL+"}},
    {34, "-LIB[..]", "specify library functions", ZOK | ZIR | ZOD, 1, 1, "", "[OPTION -LIB]\n1=malloc",
     {"-LIBmalloc"}},
    YN(35, "-M", "list source file/include file dependencies", ZOK | ZEB | ZIR | ZOD, "option_M"),
    YN(36, "-N", "do not write output file", ALL, "option_N"),
    YN(37, "-NOCPPCMT", "do not accept C++ comments '//' in C source code", ZOK | ZEB, "option_NOCPPCMT"),
    YN(38, "-NOCPPONCE", "disable '#pragma once' handling during preprocessing", ZOK | ZEB, "option_NOCPPONCE"),
    YN(39, "-NODIGRAPH", "no digraph translation", ZOK | ZEB, "option_NODIGRAPH"),
    YN(40, "-NOINTR", "ignore INTRINSIC functions", ZIR, "option_NOINTR"),
    YN(41, "-NOLIB", "ignore library functions", ZOK | ZIR | ZOD, "option_NOLIB"),
    YN(42, "-NOPROT", "no warning if definition used as prototype", ZOK, "option_NOPROT"),
    YN(43, "-NOREL", "display every branch, do not use 'relations shown at ...' message", ALL, "option_NOREL"),
    YN(44, "-NOREPLACE", "no C++ keyword replacing", ZOK | ZEB, "option_NOREPLACE"),
    YN(45, "-NOUNSAFE", "only warning, no fatal error with unsafe preprocessing features", ZOK | ZEB,
       "option_NOUNSAFE"),
    YN(46, "-NOWARN72", "do not warn if characters are beyond column 72", ZIR, "option_NOWARN72"),
    {47, "-O[..]", "specify data types for byteoffset calculation", ZEB, 1, 1, "", "[OPTION -O]\n1=struct point",
     {"-Ostruct point"}},
    {48, "-P[name]", "run C preprocessor", ZOK | ZEB, 1, 1, "option_P=0", "option_P=1\n[OPTION -P]\n1=INCLUDE",
     {"-P", "-PINCLUDE"}},
    {49, "-Q[..]", "specify source files to search for and dump contents", ALL, 1, 1, "",
     "[OPTION -Q]\n1=main.c", {"-Qmain.c"}},
    YN(50, "-R", "display the item tree hierarchy in reverse order", ALL, "option_R"),
    YN(51, "-RATIONAL", "generate Rational Rose Petal files for callgraph visualisation", ALL, "option_RATIONAL"),
    {52, "-RTF[x]", "generate RTF-output file", ALL, 1, 1, "option_RTF=0 option_RTF_name=",
     "option_RTF=1\noption_RTF_name=help.rtf", {"-RTFhelp.rtf"}},
    {53, "-S[..]", "specify items to search for and dump", ALL, 1, 1, "", "[OPTION -S]\n1=node", {"-Snode"}},
    {54, "-TAGS[x]", "generate TAGS file", ALL, 1, 1, "option_TAGS=0 option_TAGS_name=", "option_TAGS=1",
     {"-TAGS"}},
    {55, "-Tn", "set tabulator size", ZIR, 1, 1, "option_T=8", "option_T=4", {"-T4"}},
    {56, "-Ttype,m", "set compiler type and memory model for preprocessing", ZOK | ZEB, 1, 1,
     "option_T_type= option_T_model=", "option_T_type=MSVC50\noption_T_model=LARGE", {"-TMSVC50,LARGE"}},
    YN(57, "-USYSCMT", "handle UNISYS inline comment @...", ZIR, "option_USYSCMT"),
    {58, "-U[..]", "specifies Undefines", ZOK | ZEB, 1, 1, "", "[OPTION -U]\n1=NDEBUG", {"-UNDEBUG"}},
    YN(59, "-V", "list functions which are prototyped but not called or defined", ZOK | ZOD, "option_V"),
    {60, "-VCG[x]", "generate VCG-output file", ALL, 1, 1, "option_VCG=0 option_VCG_name=",
     "option_VCG=1\noption_VCG_name=a.vcg", {"-VCGa.vcg"}},
    YN(61, "-VCG+", "include item location in VCG-output", ALL, "option_VCG_LOC"),
    YN(62, "-VCG*", "include item elements in VCG-output", ZEB | ZAP, "option_VCG_ELEM"),
    {63, "-Wlevel", "set error message and warning level", ALL, 1, 1, "option_W=6", "option_W=3", {"-W3"}},
    YN(64, "-XLAMBDA", "recognise 'lambda' keyword for unnamed function declaration", ZUM, "option_XLAMBDA"),
    YN(65, "-XSCHEME", "assume SCHEME source code for analysis", ZUM, "option_XSCHEME"),
    {66, "-Z[s]", "list callers/members for each item", ALL, 1, 1, "option_Z=0 option_Z_s=0", "option_Z=1",
     {"-Z"}},
    YN(67, "-a", "list all items", ALL, "option__a"),
    {68, "-asmb[..]", "keyword for asm procedure begin", ZOK | ZIR | ZOD, 1, 1, "", "[OPTION -asmb]\n1=PROC",
     {"-asmbPROC"}},
    {69, "-asmc[..]", "keyword for asm procedure call", ZOK | ZIR | ZOD, 1, 1, "", "[OPTION -asmc]\n1=CALL",
     {"-asmcCALL"}},
    {70, "-asme[..]", "keyword for asm procedure end", ZOK | ZIR | ZOD, 1, 1, "", "[OPTION -asme]\n1=ENDP",
     {"-asmeENDP"}},
    {71, "-asmlower", "convert assembler names to lower case", ZOK, 1, 1, "option__asmlower=0",
     "option__asmlower=-1", {"-asmlower"}},
    {72, "-asmupper", "convert assembler names to upper case", ZOK, 1, 1, "option__asmupper=0",
     "option__asmupper=1", {"-asmupper"}},
    {73, "-b", "generate C++ class hierarchy graph", ZEB, 1, 1, "option__b=0", "option__b=1", {"-b"}},
    {74, "-b", "generate JAVA class hierarchy graph", ZAP, 1, 1, "option__b=0", "option__b=1", {"-b"}},
    {75, "-b", "handle backslash in character constant", ZIR, 1, 1, "option__b=0", "option__b=1", {"-b"}},
    {76, "-c[s]", "number of calls to each item", ALL, 1, 1, "option__c=0 option__c_s=0",
     "option__c=1\noption__c_s=1", {"-cs"}},
    {77, "-calldef=x", "define function caller/callee relationship", ZOK, 1, 1, "",
     "[OPTION -calldef]\n1=main:init", {"-calldef=main:init"}},
    YN(78, "-charwarn", "warning if illegal characters are found in the source code", ALL, "option__charwarn"),
    YN(79, "-cmdline", "print command line information to output file", ALL, "option__cmdline"),
    {80, "-daVinci[x]", "generate daVinci-output file", ALL, 1, 1, "option__daVinci=0 option__daVinci_name=",
     "option__daVinci=1\noption__daVinci_name=g.daVinci", {"-daVincig.daVinci"}},
    YN(81, "-daVinci+", "include item location in daVinci-output", ALL, "option__daVinci_LOC"),
    YN(82, "-daVinci*", "include item elements in daVinci-output", ZEB | ZAP, "option__daVinci_ELEM"),
    YN(83, "-defmacro", "recognise 'defmacro' in SCHEME source code", ZUM, "option__defmacro"),
    YN(84, "-dirstat", "show directory statistics", ALL, "option__dirstat"),
    {85, "-dn", "limitation of the maximum nestinglevel", ALL, 1, 1, "option__d=0 option__d_n=0",
     "option__d=1\noption__d_n=12", {"-d12"}},
    {86, "-e[char]", "generate formatted text-files with item and file list", ALL, 1, 1,
     "option__e=0 option__e_char=", "option__e=1\noption__e_char=;,", {"-e;"}},
    YN(87, "-f", "display results in short form", ALL, "option__f"),
    YN(88, "-filetree", "display include file hierarchy tree for every source file", ZOK | ZEB | ZIR | ZOD,
       "option__filetree"),
    {89, "-font@file", "specifies file with source view font color description", ALL, 1, 1, "option__font=",
     "option__font=/etc/colors.txt", {"-font@/etc/colors.txt"}},
    {90, "-funcdef=x", "define function name and file location", ZOK, 1, 1, "",
     "[OPTION -funcdef]\n1=f:a.c", {"-funcdef=f:a.c"}},
    {91, "-g[name]", "read database", ALL, 1, 1, "option__g=0 option__g_name=",
     "option__g=1\noption__g_name=KAL", {"-gKAL"}},
    YN(92, "-ignoflow", "ignore internal buffer overflow (try to resync)", ALL, "option__ignoflow"),
    {93, "-i[..]", "ignore function member for output", ZOK | ZAV | ZIR | ZUM | ZOD, 1, 1, "",
     "[OPTION -__i]\n1=printf", {"-iprintf"}},
    YN(94, "-inctrace", "trace including files", ZOK | ZEB | ZIR, "option__inctrace"),
    {95, "-l[1]", "list functions only once in case of consecutive calls", ZOK | ZAV | ZIR | ZUM | ZOD, 1, 1,
     "option__l=0 option__l_1=0", "option__l=1\noption__l_1=1", {"-l1"}},
    {96, "-lbpfile#", "limit for bytes per file", ALL, 1, 1,
     "option__lbpfile=-1 option__lbpfunc=-1 option__lcpfile=-1 option__lcpfunc=-1 option__leptype=-1 "
     "option__lfpfile=-1 option__llpfile=-1 option__llpfunc=-1 option__lopfile=-1 option__ltpfile=-1",
     "option__lbpfile=5000", {"-lbpfile5000"}},
    {97, "-lbpfunc#", "limit for bytes per function", ZOK, 1, 0, "", "option__lbpfunc=4", {"-lbpfunc4"}},
    {98, "-lcpfile#", "limit for comment portion per file", ALL, 1, 0, "", "option__lcpfile=30", {"-lcpfile30"}},
    {99, "-lcpfunc#", "limit for control statements per function", ZOK | ZAV | ZIR | ZOD, 1, 0, "",
     "option__lcpfunc=10", {"-lcpfunc10"}},
    {100, "-leptype#", "limit for elements per data type", ZEB | ZAP, 1, 0, "", "option__leptype=20",
     {"-leptype20"}},
    {101, "-lfpfile#", "limit for functions per file", ZOK | ZAV | ZIR | ZUM | ZOD, 1, 0, "",
     "option__lfpfile=50", {"-lfpfile50"}},
    {102, "-llpfile#", "limit for lines per file", ALL, 1, 0, "", "option__llpfile=900", {"-llpfile900"}},
    {103, "-llpfunc#", "limit for lines per function", ZOK | ZAV | ZIR | ZUM | ZOD, 1, 0, "",
     "option__llpfunc=60", {"-llpfunc60"}},
    {104, "-lopfile#", "limit for LOC per file", ALL, 1, 0, "", "option__lopfile=700", {"-lopfile700"}},
    {105, "-ltpfile#", "limit for data types per file", ZEB | ZAP, 1, 0, "", "option__ltpfile=8",
     {"-ltpfile8"}},
    {106, "-m[name]", "define start item", ZOK | ZIR, 1, 1, "option__m=0 option__m_name=",
     "option__m=1\noption__m_name=main", {"-mmain"}},
    {107, "-mname", "start with item 'name'", ZEB | ZAV | ZAP | ZUM | ZOD, 1, 1, "option__m_name=",
     "option__m_name=point", {"-mpoint"}},
    {108, "-n[a]", "display the most critical call path", ALL, 1, 1, "option__n=0 option__n_a=0",
     "option__n=1\noption__n_a=1", {"-na"}},
    YN(109, "-noundef", "ignore undefined functions in calltree output", ZOK | ZAV | ZIR | ZUM | ZOD,
       "option__noundef"),
    {110, "-ofile", "output to 'file'", ALL, 1, 1, "option__o_name=", "option__o_name=out list.lst",
     {"-oout list.lst"}},
    YN(111, "-oom", "write OO-metrics file", ZEB | ZAP, "option__oom"),
    {112, "-qn", "set number of continuation lines", ZIR, 1, 1, "option__q_n=19", "option__q_n=7", {"-q7"}},
    YN(113, "-tabwarn", "warning if tabulator characters are found in the source code", ALL, "option__tabwarn"),
    YN(114, "-time", "print runtime information", ALL, "option__time"),
    YN(115, "-touch", "touch file information in database if not up-to-date", ALL, "option__touch"),
    YN(116, "-u", "list undefined functions", ZOK | ZAV | ZIR | ZUM | ZOD, "option__u"),
    {117, "-vpath", "set 'path' for intermediate file", ZOK | ZEB | ZIR, 1, 1, "option__v_path=",
     "option__v_path=/tmp/ii", {"-v/tmp/ii"}},
    YN(118, "-y", "file cross link list", ALL, "option__y"),
    YN(119, "-z", "item call file reference", ALL, "option__z"),
    YN(120, "-$", "recognise $ as identifier character, not as delimiter", ZIR, "option__dollar"),
    YN(121, "-?", "display help information", ALL, "option__question_mark"),
    YN(122, "-??", "display alphabetical sorted help information", ALL, "option__double_question_mark"),
    {123, "manual_input", "", ALL, 0, 1, "", "[MANUAL INPUT]\n1=-X\n2=two words", {"-X", "two words"}},
    {124, "external_view", "", ALL, 0, 1,
     "option_external_sourceview=0 option_sourceview_color=1 option_sourceview_courier_font=0 "
     "option_external_sourceview_devstudio=0 option_external_sourceview_application=",
     "option_external_sourceview=1\noption_external_sourceview_application=vi +%d %s", {}},
    {125, "helpfiles", "", ALL, 0, 1, "", "[Helpfiles]\n1=C library;/usr/share/libc.hlp", {}},
};

// Turns one kind bit into the program name that Options is constructed with. The argument must be
// a single bit: a combined mask matches no case and falls to the default, which is also the branch
// that serves TOOL_ZOD.
const char *program_of(uint32_t kind)
{
    switch (kind) {
    case TOOL_ZOK: return "ZOKWIN";
    case TOOL_ZEB: return "ZEBWIN";
    case TOOL_ZAV: return "ZAVWIN";
    case TOOL_ZIR: return "ZIRWIN";
    case TOOL_ZAP: return "ZAPWIN";
    case TOOL_ZUM: return "ZUMWIN";
    default: return "ZODWIN";
    }
}

// Extraction with >> skips runs of blanks, so no empty entries arise and an empty string gives an
// empty vector. "option_C=0 option_C_s=0" becomes two entries. A reset value that itself contains
// a blank could not be typed this way.
std::vector<std::string> split_blanks(const std::string &s)
{
    std::istringstream in(s);
    std::vector<std::string> out;
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// The "key=value" lines of one section of a file, in file order.
std::vector<std::string> section_lines(const std::string &path, const std::string &section)
{
    std::istringstream in(read_file(path));
    std::vector<std::string> out;
    std::string line;
    // Lines ahead of the first header belong to no section and are dropped.
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            // The whole header line must match, so asking for "OPTIONS" does not pick up "[OPTION
            // -D]". Every header decides anew, so the lines of a section that occurs twice are
            // joined.
            inside = line == "[" + section + "]";
            continue;
        }
        if (inside && !line.empty())
            out.push_back(line);
    }
    return out;
}

// Walks both tables in step and compares the columns that do not depend on a record.
TEST(OptionTable, RowsAsTyped)
{
    // Fatal on purpose: the loop below indexes expected_table on the strength of this size.
    ASSERT_EQ(expected_table.size(), 125u);
    int n = 0;
    // The table has no stored length; an entry with a null syntax ends it.
    for (const OptionEntry *e = option_table; e->syntax; ++e, ++n) {
        // Stops before reading past the typed rows if option_table has grown longer than 125.
        ASSERT_LT(n, 125);
        const ExpectedRow &x = expected_table[static_cast<size_t>(n)];
        SCOPED_TRACE("row " + std::to_string(x.number));
        EXPECT_STREQ(e->syntax, x.syntax);
        EXPECT_STREQ(e->description, x.description);
        EXPECT_EQ(e->tool_mask, x.tools);
        EXPECT_EQ(e->in_dialog, x.in_dialog);
        EXPECT_EQ(e->in_passes, x.in_passes);
    }
    // Catches the opposite case, a table that ends early, where the loop alone would pass.
    EXPECT_EQ(n, 125);
    // Rows sharing one handler.
    EXPECT_EQ(option_table[72].handler, option_table[73].handler);
    // Indices are row numbers minus 1, so 72, 73 and 74 are rows 73 to 75, the three "-b" rows of
    // different kinds.
    EXPECT_EQ(option_table[72].handler, option_table[74].handler);
    // Rows 27 and 29, "-HTML[x]" and "-HTMLPREx".
    EXPECT_EQ(option_table[26].handler, option_table[28].handler);
    // Indices 96 to 104 are rows 97 to 105, the limit rows that follow "-lbpfile#" at index 95.
    for (int i = 96; i < 105; ++i)
        EXPECT_EQ(option_table[95].handler, option_table[i].handler);
}

// A reset record of each program writes exactly the typed reset keys, in
// table order, and its argument pass emits nothing.
TEST(OptionTable, ResetKeysAndNoWords)
{
    ScratchDir dir;
    // Row 63 types "option_W=6", which holds for these two kinds; ZIRWIN below starts from 4 and
    // so could not be checked against the same keys.
    for (uint32_t kind : {TOOL_ZEB, TOOL_ZOK}) {
        SCOPED_TRACE(program_of(kind));
        std::string ini = (dir.path() / (std::string(program_of(kind)) + ".INI")).string();
        Options o(program_of(kind), ini);
        // A freshly constructed record counts as reset. Values such as option_W=6 and option_T=8
        // are its defaults and must not turn into words.
        EXPECT_TRUE(o.Words().empty());
        RunOptionPass(o.record, OPTION_WRITE_INI, nullptr, nullptr);
        // The check below reads the file itself, so the written keys have to be flushed to disk
        // first.
        ASSERT_TRUE(ProfileFlush(ini));
        std::vector<std::string> expected;
        // Builds the expected lines by the two conditions that admit a row to a pass: the kind's
        // bit and in_passes. For ZEBWIN, row 10 "-CTAGS[x]" drops out by its kind and row 29 by
        // its flag.
        for (const auto &x : expected_table)
            if ((x.tools & kind) && x.in_passes)
                for (const auto &kv : split_blanks(x.reset_keys))
                    expected.push_back(kv);
        // Comparing whole vectors also catches an extra key, a key written twice and a changed
        // order.
        EXPECT_EQ(section_lines(ini, "OPTIONS"), expected);
    }
    // The other kinds reset the warning level to 4 and emit nothing either.
    Options zir("ZIRWIN");
    EXPECT_EQ(zir.record.option_W, 4);
    EXPECT_TRUE(zir.Words().empty());
}

// Each row's fields read from an INI file emit the typed words; writing
// them and reading them into a fresh record gives the same words.
TEST(OptionTable, WordsOfEachRow)
{
    ScratchDir dir;
    for (const auto &x : expected_table) {
        // Rows offered by ZEBWIN or ZOKWIN are tried in those programs only, and in both if both
        // offer them. Row 14, for ZEB and ZAP, therefore runs in ZEBWIN alone.
        uint32_t kinds = x.tools & (TOOL_ZEB | TOOL_ZOK);
        // For the other rows one kind is enough. ANDing a mask with its two's complement keeps the
        // lowest set bit: 6 (binary 110) gives 2. The type is unsigned, so the arithmetic is well
        // defined.
        if (!kinds)
            kinds = x.tools & (~x.tools + 1);   // the row's first kind
        // Visits the seven bits 1, 2, 4 and so on up to 64, which together make up ALL (127).
        for (uint32_t kind = 1; kind <= 64; kind <<= 1) {
            if (!(kinds & kind))
                continue;
            SCOPED_TRACE("row " + std::to_string(x.number) + " in " + program_of(kind));
            // Row number and kind are both in the name, so no round can read values left by
            // another.
            std::string in = (dir.path() / ("in" + std::to_string(x.number) + "_" + std::to_string(kind))).string();
            std::string out = in + ".out";
            // Row 30 becomes "[OPTIONS]", "option_I=1", "[OPTION -I]", "1=/usr/include", "2=my
            // inc". For row 11 the OPTIONS section stays empty.
            write_file(in, std::string("[OPTIONS]\n") + x.set_ini + "\n");
            Options o(program_of(kind), in);
            o.Read();
            // The full list is compared, so a word from another row fails as well. Some rows pin
            // down how values turn into words: row 71 stores -1 and still expects "-asmlower", row
            // 86 stores ";," and expects only "-e;", row 56 joins two keys into "-TMSVC50,LARGE".
            // Row 97 takes no part in the passes itself, so its "-lbpfunc4" has to come through
            // row 96.
            EXPECT_EQ(o.Words(), x.words);
            // The write pass is handed only the record, so changing ini_path is what directs it to
            // the second file and leaves the input file as it was.
            o.ini_path = out;
            RunOptionPass(o.record, OPTION_WRITE_INI, nullptr, nullptr);
            // Must come before the second record reads the file.
            ASSERT_TRUE(ProfileFlush(out));
            Options back(program_of(kind), out);
            back.Read();
            // Compared with the typed words, not with the first record's, so a value lost in
            // writing cannot pass because both sides lack it.
            EXPECT_EQ(back.Words(), x.words);
        }
    }
}

// Rows 124 and 125 give no words, so WordsOfEachRow would pass even if their fields were never
// read. Here the fields are looked at directly.
TEST(OptionTable, FieldsOfRowsWithoutWords)
{
    ScratchDir dir;
    // The bare file name must resolve to the same file as dir.path() / "a.ini" below, so the
    // ScratchDir has to exist first.
    write_file("a.ini", "[OPTIONS]\noption_external_sourceview=1\noption_sourceview_color=0\n"
                        "option_external_sourceview_application=vi +%d %s\n"
                        "[Helpfiles]\n1=C library;/usr/share/libc.hlp\n");
    Options o("ZEBWIN", (dir.path() / "a.ini").string());
    o.Read();
    EXPECT_EQ(o.record.option_external_sourceview, 1);
    // The reset value is 1, so a 0 here can only have come from the file.
    EXPECT_EQ(o.record.option_sourceview_color, 0);
    // The placeholders are kept as typed; nothing is filled in when the value is read.
    EXPECT_EQ(o.record.option_external_sourceview_application, "vi +%d %s");
    // The semicolon stays inside the item: title and path form one list entry.
    EXPECT_EQ(o.record.help_files, OptionList{"C library;/usr/share/libc.hlp"});
    EXPECT_TRUE(o.Words().empty());
}

// The list is filled before the flags, yet the words come out in table order: row 2, row 3, then
// row 11. option_C_s adds its letter to the "-C" word, while each item of list_D gives a word of
// its own.
TEST(OptionTable, ZokOrderAndDefines)
{
    Options o("ZOKWIN");
    o.record.list_D = {"A=1", "B"};
    o.record.option_C = 1;
    o.record.option_C_s = 1;
    o.record.option_Cpp = 1;
    EXPECT_EQ(o.Words(), (std::vector<std::string>{"-C++", "-Cs", "-DA=1", "-DB"}));
}

// The item is passed on unchanged behind its prefix: no splitting at blanks, no quotes, and the
// double blank survives.
TEST(OptionTable, ListItemWithBlanksIsOneWord)
{
    Options o("ZEBWIN");
    o.record.list_D = {"NAME  some value"};
    EXPECT_EQ(o.Words(), std::vector<std::string>{"-DNAME  some value"});
}

// The ten limits share one handler that runs once per pass, so that single run must be able to
// emit more than one word. The eight limits left at their reset value "-1" give nothing.
TEST(OptionTable, TwoLimitsGiveTwoWords)
{
    for (const char *program : {"ZEBWIN", "ZOKWIN"}) {
        Options o(program);
        o.record.option__lcpfile = "25";
        o.record.option__lopfile = "1000";
        EXPECT_EQ(o.Words(), (std::vector<std::string>{"-lcpfile25", "-lopfile1000"})) << program;
    }
}

TEST(OptionTable, OptionOfOtherKindInIniChangesNothing)
{
    ScratchDir dir;
    // "-CALL" is offered by ZIR only (row 4), so for ZEBWIN this key must be passed over when
    // reading.
    write_file("z.ini", "[OPTIONS]\noption_CALL=1\n");
    Options o("ZEBWIN", (dir.path() / "z.ini").string());
    o.Read();
    EXPECT_EQ(o.record.option_CALL, 0);
    EXPECT_TRUE(o.Words().empty());
    // Lookup by syntax is limited to the record's kind as well.
    EXPECT_EQ(o.Row("-CALL"), nullptr);
}

TEST(OptionTable, UnknownProgramOffersNothing)
{
    ScratchDir dir;
    write_file("u.ini", "[OPTIONS]\noption_N=1\n[OPTION -D]\n1=X\n");
    // Program names are compared with case, so "zebwin" is not ZEBWIN and the record gets an empty
    // kind mask. With no bit set, no row applies to it.
    Options o("zebwin", (dir.path() / "u.ini").string());
    EXPECT_EQ(o.record.tool_mask, 0u);
    o.Read();
    EXPECT_EQ(o.record.option_N, 0);
    EXPECT_TRUE(o.record.list_D.empty());
    // Set by hand, so that the empty word list is due to the mask and not to a field that was
    // never filled.
    o.record.option_N = 1;
    EXPECT_TRUE(o.Words().empty());
    EXPECT_EQ(o.Row("-N"), nullptr);
    // A name not used before, so that the file's existence shows whether the pass wrote anything.
    o.ini_path = (dir.path() / "u2.ini").string();
    RunOptionPass(o.record, OPTION_WRITE_INI, nullptr, nullptr);
    // The result is left unchecked here; what counts is that no file appears even after a flush.
    ProfileFlush(o.ini_path);
    EXPECT_FALSE(std::filesystem::exists(o.ini_path));
}

} // namespace
