// Message routing, positional printers, checked writes and fatal paths.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/messages.h"
#include "core/poll.h"
#include "core/bridge.h"
#include "support/test_support.h"

namespace {
}

TEST(Messages, RoutingWithAndWithoutLogFile)
{
    ScratchDir dir;
    Capture cap;
    msg_printf("plain %d\n", 1);
    EXPECT_EQ(cap.text, "plain 1\n");

    // With a log file open, msg_printf goes to the log alone, while msg_alert and msg_progress go
    // to both places; the capture therefore misses "to log only".
    log_file = fopen("ZEB.LOG", "w");
    ASSERT_NE(log_file, nullptr);
    cap.text.clear();
    msg_printf("to log only\n");
    msg_alert("alert both\n");
    msg_progress("progress both\n");
    EXPECT_EQ(cap.text, "alert both\nprogress both\n");
    // This flag brings msg_printf back to the screen in addition to the log.
    log_screen_too = true;
    msg_printf("both now\n");
    EXPECT_EQ(cap.text, "alert both\nprogress both\nboth now\n");
    // Closing flushes the buffered text before the file is read back, and the null pointer keeps
    // later tests from printing to a closed stream.
    fclose(log_file);
    log_file = nullptr;
    log_screen_too = false;
    EXPECT_EQ(read_file("ZEB.LOG"), "to log only\nalert both\nprogress both\nboth now\n");
}

TEST(Messages, PositionalPrintersAddOneNewlineAndKeepPercent)
{
    Capture cap;
    // The text is passed as an argument, so its "%" is not read as a conversion. A message without
    // a final newline gets one; "ends\n" below does not get a second.
    msg_warning("%s", "a 100% text");
    msg_error("ends\n");
    msg_option_error("'-L': cannot open logging file, write to screen");
    EXPECT_EQ(cap.text,
              "(0): warning: a 100% text\n"
              "(0): error: ends\n"
              "error option '-L': cannot open logging file, write to screen\n");
}

TEST(Messages, StreamPrinterRoutesByStream)
{
    ScratchDir dir;
    Capture cap;
    // The result is the number of characters written: "e%d" gives 3, because the inserted "%d" is
    // data and is not expanded again. Text for stderr and stdout ends up in the capture, text for
    // another stream in its file.
    EXPECT_EQ(msg_stream_printf(stderr, "e%s", "%d"), 3);
    EXPECT_EQ(msg_stream_printf(stdout, "o"), 1);
    FILE *f = fopen("x.txt", "w");
    EXPECT_EQ(msg_stream_printf(f, "file %s", "%s"), 7);
    fclose(f);
    EXPECT_EQ(cap.text, "e%do");
    EXPECT_EQ(read_file("x.txt"), "file %s");
}

TEST(Messages, CheckedWritesIgnoreNullAndFailOnStreamError)
{
    EXPECT_EQ(checked_fprintf(nullptr, "x"), 0);
    EXPECT_EQ(checked_fwrite("x", 1, 1, nullptr), 0u);
    Capture cap;
    FILE *full = fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // Without a buffer the write fails inside checked_fprintf itself; with one, the error could
    // stay hidden until fclose.
    setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_THROW(checked_fprintf(full, "data"), RunAbort);
    fclose(full);
    EXPECT_NE(cap.text.find("disk full or disk writing error - execution stopped"), std::string::npos);
    // The busy flag must be down again although the function was left by an exception.
    EXPECT_FALSE(disk_full_busy);
}

TEST(Messages, DiskFullWhileLoggingShowsOneMessage)
{
    Capture cap;
    log_file = fopen("/dev/full", "w");
    ASSERT_NE(log_file, nullptr);
    setvbuf(log_file, nullptr, _IONBF, 0);
    EXPECT_THROW(msg_alert("x\n"), RunAbort);
    fclose(log_file);
    log_file = nullptr;
    // The failing stream is the log itself, so reporting the error must not set off a second
    // report through the same log.
    size_t first = cap.text.find("disk full");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(cap.text.find("disk full", first + 1), std::string::npos);
}

TEST(Messages, ConfirmOutputFile)
{
    ScratchDir dir;
    Capture cap;
    std::string fresh = "new.lst";
    EXPECT_TRUE(confirm_output_file(fresh, "ZEB.LST"));
    // The name differs from the default "ZEB.LST" just in case, and is accepted without a question
    // although the file exists.
    write_file("zeb.Lst", "x");
    std::string same = "zeb.Lst";
    EXPECT_TRUE(confirm_output_file(same, "ZEB.LST"));
    EXPECT_EQ(cap.text, "");
    std::filesystem::create_directory("sub");
    std::string d = "sub";
    EXPECT_FALSE(confirm_output_file(d, "ZEB.LST"));
    EXPECT_EQ(cap.text, "output file sub is a directory name, using default output file\n");
    cap.text.clear();
    write_file("old.lst", "x");
    std::string old = "old.lst";
    // The bridge supplies the answer to the overwrite question, and the answer is echoed behind
    // the prompt.
    console_bridge::default_answer = GUI_ANSWER_NO;
    EXPECT_FALSE(confirm_output_file(old, "ZEB.LST"));
    EXPECT_EQ(cap.text, "output file old.lst exists - overwrite? [Y/N] N\nusing default output file ZEB.LST\n\n");
    console_bridge::default_answer = GUI_ANSWER_YES;
    cap.text.clear();
    EXPECT_TRUE(confirm_output_file(old, "ZEB.LST"));
    EXPECT_EQ(cap.text, "output file old.lst exists - overwrite? [Y/N] Y\n\n");
}

TEST(Poll, AbortPendingJumpsOnlyWithoutLock)
{
    run_abort_point_set = true;
    run_abort_requested = 1;
    // The lock holds the request back without clearing it, so the poll after the unlock throws
    // with no new request.
    run_abort_lock = 1;
    EXPECT_NO_THROW(poll_gui_events());
    run_abort_lock = 0;
    EXPECT_THROW(poll_gui_events(), RunAbort);
    // A second poll within the gate still jumps.
    EXPECT_THROW(poll_gui_events(), RunAbort);
    run_abort_requested = 0;
    run_abort_point_set = false;
}

TEST(Poll, PauseThenAbortEndsAtOnce)
{
    // Set to 0 on each run because a static keeps its value when the test is repeated in one
    // process.
    static int calls;
    calls = 0;
    console_bridge::dispatch_hook = [] {
        if (++calls == 3)
            run_abort_requested = 1;
    };
    run_abort_point_set = true;
    run_paused = 1;
    // Moves the last poll 1000 ticks into the past so that the time gate does not skip this poll.
    last_poll_tick = poll_tick_count() - 1000;
    EXPECT_THROW(poll_gui_events(), RunAbort);
    // The paused poll keeps dispatching; the third dispatch asks for the abort, and a fourth must
    // not follow.
    EXPECT_EQ(calls, 3);
    console_bridge::dispatch_hook = nullptr;
    run_paused = run_abort_requested = 0;
    run_abort_point_set = false;
}

TEST(Poll, DelayWithPumpWaits)
{
    uint32_t start = poll_tick_count();
    delay_with_pump(30);
    // The unsigned difference stays right even if the tick counter wraps between the two readings.
    EXPECT_GE(poll_tick_count() - start, 30u);
}
