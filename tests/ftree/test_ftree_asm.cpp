// Assembler sources in the function model: a MASM file with an include, a
// GNU-style file and a C file with a prototype that a MASM procedure
// completes (tests/fixtures/ftree/ftree_asm). The model dump is compared with
// tests/expected/ftree/ftree_asm/; the cases the parser hinges on are checked one
// by one besides.
//
// KAL_UPDATE_EXPECTED=1 writes the expected files instead of comparing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ftree/engine.h"
#include "support/ftree_dump.h"
#include "support/test_support.h"

namespace {

std::string captured_dump;

void take_dump()
{
    captured_dump = ftree_dump_model(false);
}

struct DumpRun {
    EngineRun run;
    std::string dump;
};

DumpRun run_with_dump(const std::vector<std::string> &words)
{
    captured_dump.clear();
    ftree_run_end_hook = take_dump;
    EngineRun run = run_engine(words);
    ftree_run_end_hook = nullptr;
    return {run, captured_dump};
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(FtreeAsm, ModelMatchesExpected)
{
    ScratchDir scratch("zokasm", "ftree_asm");
    DumpRun r = run_with_dump({"-I", "-asmbBEGIN", "-asmeFINISH", "-asmcJUMPTO", "prog.asm", "boot.S", "c.c"});
    ASSERT_EQ(r.run.result, 0) << r.run.output;
    expect_matches_file(r.dump, "ftree_asm/model.txt");
    const std::string &d = r.dump;

    // 'PUBLIC _main', '_main PROC', 'CALL _printf': main, D and A, calls
    // printf; INVOKE on its own line; 'CALL NEAR PTR Compute' calls Compute;
    // an indirect call under its operand text.
    EXPECT_TRUE(contains(ftree_dump_entry(d, "main"), "type '<assembler procedure>'  status 0x0a01 <DA>")) << d;
    EXPECT_TRUE(contains(ftree_dump_entry(d, "main"), "calls printf@11 Compute@12 [ebx+4]@13 ExitProcess@14")) << d;
    // The second definition of main is a further place, not a procedure.
    EXPECT_TRUE(contains(ftree_dump_entry(d, "main"), "place prog.asm:37")) << d;
    // The COMMENT block is read over.
    EXPECT_FALSE(contains(d, "fake")) << d;
    EXPECT_FALSE(contains(d, "nothing")) << d;
    // 'helper: [ebx]' starts no procedure; helper goes on to 'call incproc'.
    EXPECT_TRUE(contains(ftree_dump_entry(d, "helper"), "calls helper@18 incproc@20")) << d;
    // The included file's procedure.
    EXPECT_TRUE(contains(ftree_dump_entry(d, "incproc"), "at macros.inc:2")) << d;
    EXPECT_TRUE(contains(ftree_dump_entry(d, "incproc"), "calls helper@3")) << d;
    // The C prototype 'int compute(void);', the MASM PROTO and 'COMPUTE PROC'
    // are one function of type int.
    EXPECT_TRUE(contains(ftree_dump_entry(d, "COMPUTE"), "type 'int'")) << d;
    EXPECT_TRUE(contains(ftree_dump_entry(d, "compute"), "record of COMPUTE")) << d;
    EXPECT_TRUE(contains(ftree_dump_entry(d, "Compute"), "record of COMPUTE")) << d;
    // "-asme" ends a procedure ("call after" behind it is no call), "-asmb"
    // begins one ('BEGIN other'); "-asmc" words are calls in GNU style only.
    EXPECT_TRUE(contains(ftree_dump_entry(d, "myProc"), "calls first@28\n")) << d;
    EXPECT_FALSE(contains(d, "after")) << d;
    EXPECT_TRUE(contains(ftree_dump_entry(d, "other"), "calls second@34")) << d;
    EXPECT_TRUE(contains(ftree_dump_entry(d, "next"), "calls init@10 init@11")) << d;
    // GNU style: '.globl _start', '_start:'; 'calls 5'; '.globl next' ends
    // start and 'next:' begins next; 'init: [r4]' starts nothing.
    EXPECT_TRUE(contains(ftree_dump_entry(d, "start"), "calls init@5 I80960_system_procedure_call_5@6 next@7")) << d;
    EXPECT_TRUE(contains(ftree_dump_entry(d, "init"), "<C>")) << d;
    EXPECT_FALSE(contains(ftree_dump_entry(d, "init"), "<DA>")) << d;
}

// GNU assembler as compilers write it (tests/fixtures/ftree_asm/compiled.S):
// ".global" next to ".globl", "name@PLT", AT&T mnemonic suffixes, string
// directives, data symbols and indirect calls.
TEST(FtreeAsm, CompilerWrittenGnuStyle)
{
    ScratchDir scratch("zokasm", "ftree_asm");
    DumpRun r = run_with_dump({"-F", "compiled.S"});
    ASSERT_EQ(r.run.result, 0) << r.run.output;
    expect_matches_file(r.dump, "ftree_asm/compiled_model.txt");
    const std::string &d = r.dump;
    // The symbol modifier is dropped, the suffixed call words are calls,
    // indirect calls stay under their operands, and a symbol named "globl"
    // does not end the procedure.
    EXPECT_TRUE(contains(ftree_dump_entry(d, "compute_sum"),
                         "calls helper@13 other_q@14 other_l@15 other_w@16 *%rax@17 *8(%rbx)@18 "
                         "*table@GOTPCREL(%rip)@19 after_symbol@23\n"))
        << d;
    EXPECT_TRUE(contains(ftree_dump_entry(d, "compute_sum"), "<DCA>")) << d;
    // ".global" makes a procedure; data symbols (@object, %object) are none.
    EXPECT_TRUE(contains(ftree_dump_entry(d, "started"), "<DA>")) << d;
    EXPECT_TRUE(contains(ftree_dump_entry(d, "started"), "calls compute_sum@39")) << d;
    EXPECT_FALSE(contains(d, "\ntable  entry")) << d;
    EXPECT_FALSE(contains(d, "\ncounter  entry")) << d;
    // Nothing inside a string is read as an instruction or a comment.
    EXPECT_FALSE(contains(d, "fake")) << d;
}

TEST(FtreeAsm, NameCase)
{
    ScratchDir scratch("zokasm", "ftree_asm");
    DumpRun upper = run_with_dump({"-asmupper", "prog.asm", "boot.S"});
    ASSERT_EQ(upper.run.result, 0) << upper.run.output;
    EXPECT_TRUE(contains(upper.dump, "\nMYPROC  entry")) << upper.dump;
    EXPECT_TRUE(contains(upper.dump, "\nstart  entry")) << upper.dump;   // GNU names as written
    DumpRun lower = run_with_dump({"-asmlower", "prog.asm"});
    EXPECT_TRUE(contains(lower.dump, "\nmyproc  entry")) << lower.dump;
    DumpRun written = run_with_dump({"prog.asm"});
    EXPECT_TRUE(contains(written.dump, "\nmyProc  entry")) << written.dump;
    // Without "-I" the include line is read over.
    EXPECT_FALSE(contains(ftree_dump_entry(written.dump, "incproc"), "macros.inc")) << written.dump;
}

// Damaged input: a procedure without its end word, an unterminated COMMENT
// block, a label at the very end and binary bytes end with the file.
TEST(FtreeAsm, DamagedInputEndsWithTheFile)
{
    ScratchDir scratch("zokasm");
    write_file("open.asm", "open PROC\n call x\n");
    write_file("comment.asm", "COMMENT !\n never closed\n");
    write_file("label.S", ".globl l\nl:");
    write_file("binary.s", std::string("\x00\xff\x01:\xfe call\x00", 9));
    DumpRun r = run_with_dump({"open.asm", "comment.asm", "label.S", "binary.s"});
    ASSERT_EQ(r.run.result, 0) << r.run.output;
    EXPECT_TRUE(contains(ftree_dump_entry(r.dump, "open"), "calls x@2")) << r.dump;
    EXPECT_TRUE(contains(ftree_dump_entry(r.dump, "l"), "<DA>")) << r.dump;
}

}  // namespace
