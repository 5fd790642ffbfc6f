// Whole runs of the structure-tree engine: the ways a run ends, what it
// leaves behind, and the run-level options.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/poll.h"
#include "stree/settings.h"
#include "core/utils.h"
#include "core/bridge.h"
#include "stree/engine.h"
#include "support/test_support.h"

namespace {

// A struct that points to itself, a typedef of it and a union built on the typedef: three linked
// types that are valid both as C and under -C++.
const char *const SOURCE = "struct node { int value; struct node *next; };\n"
                           "typedef struct node NODE;\n"
                           "union u { NODE n; long l; };\n";

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Restarts one character after each hit, so overlapping matches count too: "aa" in "aaa" gives 2.
size_t count_of(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        ++n;
    return n;
}

// Nothing of a run survives it.
void expect_run_released()
{
    // The checks are EXPECTs, so one leftover does not hide the others. Callers invoke this
    // straight after a run, while the globals still show what that run left.
    EXPECT_EQ(option_list, nullptr);
    EXPECT_EQ(file_argument_list, nullptr);
    EXPECT_EQ(list_file_scratch, nullptr);
    EXPECT_EQ(search_type_names, nullptr);
    EXPECT_EQ(list_buffer, nullptr);
    EXPECT_EQ(list_stream, nullptr);
    EXPECT_EQ(log_file, nullptr);
    EXPECT_FALSE(log_screen_too);
    EXPECT_EQ(database_base, nullptr);
    EXPECT_EQ(database_read_base, nullptr);
    EXPECT_EQ(saved_tz, nullptr);
    EXPECT_EQ(include_dirs, nullptr);
    EXPECT_EQ(file_table, nullptr);
    // Capacity is tested rather than emptiness, because clearing a string keeps its heap buffer.
    // 15 characters is what libstdc++ stores inside the string object itself.
    EXPECT_EQ(output_name.capacity() <= 15, true);   // no heap text left
    // A lock left non-zero would also make count_polls ignore the polls of the next run.
    EXPECT_EQ(run_abort_lock, 0);
    EXPECT_FALSE(run_abort_point_set);
    EXPECT_EQ(saved_working_dir, "");
    EXPECT_EQ(run_working_dir, "");
}

int polls = 0;
// Holds the number of the last poll seen with the lock at zero. FatalEndsAtEveryPhase takes it
// from a trial run as its highest target.
int polls_before_cleanup = 0;
int poll_target = 0;
bool poll_action_done = false;
void (*poll_action)() = nullptr;
// The fatal paths are reached from the run's own work, never from its
// clean-up: the action is played at the first poll from the target on that
// lies before the clean-up.
void count_polls()
{
    ++polls;
    if (run_abort_lock != 0)
        return;
    // Locked polls have returned above, so they raise polls but not this value.
    polls_before_cleanup = polls;
    // The comparison is >= because the target poll itself may fall under the lock. With target 5
    // and poll 5 locked, the action is played at poll 6 if that one is unlocked.
    if (polls >= poll_target && poll_action && !poll_action_done) {
        // Set before the call, so the flag holds even if the action never returns here, and a poll
        // made from inside the action cannot play it a second time.
        poll_action_done = true;
        poll_action();
    }
}
// Just raises the flag and returns; the run has to notice it by itself. The two functions below
// call the engine's fatal paths directly instead.
void request_abort() { run_abort_requested = 1; }
void out_of_memory() { fatal_out_of_memory(); }
void disk_full() { fatal_disk_full(); }
void request_stop() { run_stop_requested = 1; }

// Scoped installer of count_polls. Construct one per run to be steered, since the counters and the
// done flag are rewound in the constructor and nowhere else.
struct PollHook {
    // A null action makes a hook that only counts.
    PollHook(int target, void (*action)())
    {
        polls = polls_before_cleanup = 0;
        poll_action_done = false;
        poll_target = target;
        poll_action = action;
        poll_test_hook = count_polls;
    }
    // Removes the hook but keeps the counters, so a test can still read poll_action_done after the
    // scope has ended. It does not bring back an earlier hook.
    ~PollHook() { poll_test_hook = nullptr; }
};

} // namespace

TEST(EngineRun, CommandLineEnds)
{
    ScratchDir dir;
    std::string banner = std::string(banner_text) + "\n\n";
    std::string family = std::string("\n") + notice_lines[0] + "\n";
    // Help on request and an illegal option give 1, while a run with no words or no usable input
    // gives 0. In this table the family line goes with result 0.
    struct Case {
        std::vector<std::string> words;
        int result;
        std::vector<std::string> shown;
        bool family_line;
    } cases[] = {
        {{}, 0, {"Syntax: ZEBWIN", "---- SOURCE ANALYSIS OPTIONS ----"}, true},
        {{"-?"}, 1, {"---- MISC. OPTIONS ----", "-??\talphabetical sorted user help information\n"}, false},
        {{"-??"}, 1, {"Syntax: ZEBWIN [options [$cmdfile]] <[+]file> <@filelist>\n-Bsizes\t"}, false},
        {{"-k"}, 1, {"illegal option 'k' (use option -? for help)\n"}, false},
        {{"-C++", "-k", "nosuch.c"}, 1, {"illegal option 'k'"}, false},
        {{"nosuch.c"}, 0, {"nothing to do!\n"}, true},
        {{"@"}, 0, {"error option '@': no listfile specified\n", "nothing to do!\n"}, true},
        {{"@nolist.lst"}, 0, {"error option '@': can't open listfile nolist.lst\nNo such file or directory\n"}, true},
    };
    for (const Case &c : cases) {
        // An empty word list has no words[0] to read, hence the fixed label.
        SCOPED_TRACE(c.words.empty() ? std::string("(none)") : c.words[0]);
        EngineRun run = run_engine(c.words);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.output.substr(0, banner.size()), banner);
        for (const std::string &s : c.shown)
            EXPECT_TRUE(contains(run.output, s)) << run.output;
        // The size test must come first: for shorter output the unsigned subtraction would wrap
        // and substr would throw. Comparing with family_line also catches a family line that ends
        // the output where none is expected.
        EXPECT_EQ(run.output.size() >= family.size() &&
                      run.output.substr(run.output.size() - family.size()) == family,
                  c.family_line)
            << run.output;
        EXPECT_FALSE(std::filesystem::exists("ZEB.LST"));
        expect_run_released();
    }
    // The help of a run without arguments is the grouped help.
    EngineRun none = run_engine({});
    EngineRun grouped = run_engine({"-?"});
    // Whole texts are compared, so the two runs may differ in nothing but the closing family line.
    EXPECT_EQ(none.output, grouped.output + family);
}

TEST(EngineRun, TwoRunsShareNothing)
{
    ScratchDir dir;
    write_file("t.c", SOURCE);
    // Sets options whose effects are visible from outside, so that any of them leaking into the
    // plain second run shows up below.
    EngineRun first = run_engine({"-C++", "-F", "-oother.lst", "-W0", "-cmdline", "t.c"});
    EXPECT_EQ(first.result, 0) << first.output;
    expect_run_released();
    std::string other = read_file("other.lst");
    EXPECT_TRUE(contains(other, "+------")) << other;
    EXPECT_TRUE(contains(other, "-C++\n-F\n-oother.lst\n-W0\n-cmdline\nt.c\n"));

    EngineRun second = run_engine({"t.c"});
    EXPECT_EQ(second.result, 0) << second.output;
    expect_run_released();
    std::string list = read_file("ZEB.LST");
    // The first list had frames of + and -, this one has line characters, so the frame style was
    // not carried over.
    EXPECT_TRUE(contains(list, "╔═══")) << list.substr(0, 300);
    EXPECT_FALSE(contains(list, "COMMAND LINE"));
    // An unchanged other.lst shows that the second run did not write to the earlier -o name.
    EXPECT_EQ(read_file("other.lst"), other);
    EXPECT_EQ(option_word_a & OPT_CPLUSPLUS, 0u);
    // 63 is the six lowest bits set; the first run's -W0 must not persist here.
    EXPECT_EQ(warning_mask, 63u);
}

TEST(EngineRun, EnvironmentArgumentsAndCommandFilesInOrder)
{
    ScratchDir dir;
    write_file("t.c", SOURCE);
    write_file("opts.cmd", "-cmdline  # list the options\n-oopt.lst\n");
    // Names t.c three times, and t2.c only behind the comment sign.
    write_file("list.lst", "t.c\n# comment t2.c\nt.c t.c\n");
    // -C++ appears here and again in the argument vector, to show that a repeated option is listed
    // once.
    setenv("ZEB", "-C++ $opts.cmd main.c", 1);
    EngineRun run = run_engine({"-C++", "-oargs.lst", "@list.lst"});
    // Cleared right after the run, so that later tests in this process do not inherit these words.
    unsetenv("ZEB");
    EXPECT_EQ(run.result, 0) << run.output;
    // The argument vector comes after the environment: its -o wins.
    EXPECT_FALSE(std::filesystem::exists("opt.lst"));
    std::string list = read_file("args.lst");
    // The contents of opts.cmd stand where $opts.cmd was named, without the comment text. Both -o
    // words are listed although the later one decides the file name.
    EXPECT_TRUE(contains(list, "-C++\n-cmdline\n-oopt.lst\n-oargs.lst\nt.c\n\n")) << list;
    EXPECT_EQ(count_of(list, "-C++\n"), 1u);
    EXPECT_EQ(count_of(run.output, "processing "), 1u) << run.output;
    EXPECT_FALSE(contains(run.output, "main.c"));
    expect_run_released();
}

TEST(EngineRun, LogFileAndRunTimeReport)
{
    ScratchDir dir;
    write_file("t.c", SOURCE);
    EngineRun run = run_engine({"-L", "-time", "t.c"});
    EXPECT_EQ(run.result, 0) << run.output;
    std::string log = read_file("ZEB.LOG");
    EXPECT_EQ(log.substr(0, strlen(banner_text) + 2), std::string(banner_text) + "\n\n");
    EXPECT_TRUE(contains(run.output, "writing screen output to file 'ZEB.LOG'\n"));
    // The family line and the run-time report come after the log is closed.
    EXPECT_FALSE(contains(log, notice_lines[0]));
    EXPECT_FALSE(contains(log, "Runtime information"));
    EXPECT_TRUE(contains(run.output, std::string("\n") + notice_lines[0] + "\n\nRuntime information [min:sec.msec]"));
    for (const char *label : {"preprocessing", "analysis", "output", "database read", "database write", "misc.",
                              "total run"}) {
        // Labels are padded to 20 columns, so "output" is followed by 14 spaces and then the tab.
        // The leading newline ties the match to the start of a line.
        std::string line = str_format("\ntime for %-20s\t", label);
        EXPECT_TRUE(contains(run.output, line)) << label;
        EXPECT_TRUE(contains(read_file("ZEB.LST"), line)) << label;
    }
    expect_run_released();

    // With -N the report goes to the screen only.
    std::filesystem::remove("ZEB.LST");
    EngineRun quiet = run_engine({"-N", "-time", "t.c"});
    EXPECT_EQ(quiet.result, 0);
    EXPECT_TRUE(contains(quiet.output, "time for total run"));
    // The list of the first run was removed above, so a file found here could only come from the
    // -N run.
    EXPECT_FALSE(std::filesystem::exists("ZEB.LST"));
}

TEST(EngineRun, ClashingOutputNames)
{
    ScratchDir dir;
    write_file("t.c", SOURCE);
    // -RTF is given no name of its own, so the clash is between its default name and the one given
    // with -o.
    EngineRun run = run_engine({"-RTF", "-oZEB.RTF", "t.c"});
    // The clash stops the run before any file is processed, yet the result stays 0.
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(contains(run.output, "error: identical names for output file and RTF-output file\n"));
    EXPECT_FALSE(std::filesystem::exists("ZEB.RTF"));
    EXPECT_FALSE(contains(run.output, "processing"));
    run = run_engine({"-HTML", "-RTFzeb.htm", "t.c"});
    EXPECT_TRUE(contains(run.output, "error: identical names for HTML-output file and RTF-output file\n"));
    expect_run_released();
}

TEST(EngineRun, OutputFileThatCannotBeOpened)
{
    ScratchDir dir;
    write_file("t.c", SOURCE);
    EngineRun run = run_engine({"-ono_dir/x.lst", "t.c"});
    // The main list could not be written: the run failed.
    EXPECT_EQ(run.result, 1);
    // The system's text ends the line.
    EXPECT_TRUE(contains(run.output, "\nerror opening output file no_dir/x.lst: No such file or directory\n"))
        << run.output;
    expect_run_released();
}

TEST(EngineRun, WorkingDirectoryIsRestored)
{
    ScratchDir dir;
    std::filesystem::create_directory("src");
    write_file("src/t.c", SOURCE);
    // t.c exists only under src and the list appears there too, so input and output names are both
    // resolved after the change of directory.
    EngineRun run = run_engine({"-WD=src", "t.c"});
    EXPECT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(std::filesystem::current_path(), dir.path());
    EXPECT_TRUE(std::filesystem::exists("src/ZEB.LST"));
    expect_run_released();
}

TEST(EngineRun, StopEndsTheFileLoopOnly)
{
    ScratchDir dir;
    write_file("a.c", SOURCE);
    write_file("b.c", SOURCE);
    // Target 1 requests the stop at the first unlocked poll. The run still finishes normally:
    // result 0 and a list on disk, unlike an abort.
    PollHook hook(1, request_stop);
    EngineRun run = run_engine({"a.c", "b.c"});
    EXPECT_EQ(run.result, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "a.c"));
    EXPECT_FALSE(contains(run.output, "b.c"));
    EXPECT_TRUE(std::filesystem::exists("ZEB.LST"));

    // The same inside a list file: its remaining names are not scanned.
    write_file("files.lst", "a.c b.c\n");
    // The first hook is still alive, but constructing another rewinds the counters and the done
    // flag; otherwise the action would count as played and no stop would be requested.
    PollHook again(1, request_stop);
    // b.c is named in the list file and again as an argument, so its absence shows that both loops
    // ended.
    run = run_engine({"@files.lst", "b.c"});
    EXPECT_EQ(run.result, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "a.c"));
    EXPECT_FALSE(contains(run.output, "b.c"));
}

// Abort, out of memory and disk full at chosen polls of a run: each ends the
// run with result 1, without the family line, and frees everything.
TEST(EngineRun, FatalEndsAtEveryPhase)
{
    ScratchDir dir;
    write_file("t.c", SOURCE);
    // -time is included so that the missing run-time report after a fatal end means something.
    std::vector<std::string> words = {"-time", "-cmdline", "-C++", "-L+", "t.c"};
    int total;
    {
        // Trial run without an action, to learn how many polls lie before the clean-up.
        PollHook hook(0, nullptr);
        EngineRun run = run_engine(words);
        ASSERT_EQ(run.result, 0) << run.output;
        total = polls_before_cleanup;
    }
    // With at least 4 polls, total / 4 is not below 1. For 4 the targets are 1, 2, 1, 2, 3, 3, 4;
    // the repeats do no harm.
    ASSERT_GT(total, 3);
    struct Fatal {
        void (*action)();
        const char *message;
    } fatals[] = {
        {request_abort, ""},
        {out_of_memory, "\n\nfatal error: out of memory\n"},
        {disk_full, "\ndisk full or disk writing error - execution stopped\n"},
    };
    std::vector<int> targets = {1, 2, total / 4, total / 2, 3 * total / 4, total - 1, total};
    for (const Fatal &fatal : fatals) {
        for (int target : targets) {
            SCOPED_TRACE(std::string(fatal.message) + " at poll " + std::to_string(target) + " of " +
                         std::to_string(total));
            EngineRun run;
            {
                // The inner scope removes the hook before the follow-up run below, which must go
                // undisturbed.
                PollHook hook(target, fatal.action);
                run = run_engine(words);
            }
            if (!poll_action_done)
                continue;   // the run had fewer polls this time
            EXPECT_EQ(run.result, 1) << run.output;
            EXPECT_TRUE(contains(run.output, fatal.message));
            EXPECT_FALSE(contains(run.output, notice_lines[0]));
            EXPECT_FALSE(contains(run.output, "Runtime information"));
            expect_run_released();
            // A plain run afterwards shows that the engine is usable again, beyond the globals
            // being reset.
            EngineRun next = run_engine({"t.c"});
            EXPECT_EQ(next.result, 0) << next.output;
            expect_run_released();
        }
    }
}

// A real write error on the main text list (the file size limit stands in
// for a full disk).
TEST(EngineRun, WriteErrorOnTheTextList)
{
    ScratchDir dir;
    write_file("t.c", SOURCE);
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // By default SIGXFSZ kills the process. When it is ignored, the write beyond the limit fails
    // with EFBIG, which the run can then report.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    // Lowers just the soft limit to 512 bytes; the hard limit stays, so the old value can be set
    // again without privileges.
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EngineRun run = run_engine({"-time", "t.c"});
    // Restored before the checks, because the limit applies to the whole test process and to any
    // file it writes.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(run.result, 1) << run.output;
    EXPECT_TRUE(contains(run.output, "disk full or disk writing error - execution stopped")) << run.output;
    // The list is named, and not left behind half written.
    EXPECT_TRUE(contains(run.output, std::string("error writing ZEB.LST: ") + strerror(EFBIG))) << run.output;
    EXPECT_FALSE(std::filesystem::exists("ZEB.LST"));
    EXPECT_FALSE(contains(run.output, "Runtime information"));
    expect_run_released();
}

// The creation date of the notice box is in the user's zone of each run.
TEST(EngineRun, NoticeDateInTheUsersZone)
{
    ScratchDir dir;
    write_file("t.c", SOURCE);
    const char *old = getenv("TZ");
    // Copied, because the setenv calls below may invalidate the text that getenv returned.
    // Afterwards old serves only to tell an unset variable from a set one.
    std::string old_value = old ? old : "";
    struct Zone {
        const char *tz;
        // The sign is opposite to that in TZ, where POSIX counts hours west: EST5 is -18000 and
        // XYZ-3 is +10800. None of the zones has a summer time rule, so the offsets hold all year.
        long offset;   // seconds east of GMT
    } zones[] = {{"EST5", -5 * 3600}, {"UTC0", 0}, {"XYZ-3", 3 * 3600}};
    for (const Zone &zone : zones) {
        SCOPED_TRACE(zone.tz);
        setenv("TZ", zone.tz, 1);
        // The list is stamped at some second between before and after, so the loop below tries
        // each second of that span.
        time_t before = time(nullptr);
        EngineRun run = run_engine({"t.c"});
        time_t after = time(nullptr);
        ASSERT_EQ(run.result, 0) << run.output;
        std::string list = read_file("ZEB.LST");
        size_t at = list.find("File creation date: ");
        ASSERT_NE(at, std::string::npos);
        // The label is 20 characters long and the date 24, as in "Thu Jan  1 00:00:00 1970".
        std::string shown = list.substr(at + 20, 24);
        bool matches = false;
        for (time_t t = before; t <= after && !matches; ++t) {
            // Shifting the time and formatting it as GMT gives the expected text without relying
            // on the C library's own zone state.
            time_t local = t + zone.offset;
            struct tm tm;
            gmtime_r(&local, &tm);
            char text[64];
            // %e pads a one-digit day with a blank, which keeps the text 24 characters wide.
            strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &tm);
            matches = shown == text;
        }
        EXPECT_TRUE(matches) << shown;
        EXPECT_STREQ(getenv("TZ"), zone.tz);   // the run leaves the zone alone
    }
    if (old)
        setenv("TZ", old_value.c_str(), 1);
    else
        unsetenv("TZ");
    // Makes the C library read the restored TZ again, for the tests that follow.
    tzset();
}
