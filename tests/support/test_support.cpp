/*
 * Common ground for the tests: a scratch folder becomes the working folder, the engine runs inside
 * the test process or a built program runs as a child, and the output is collected, masked and
 * compared with an expected file. A string can also be set up as the current source without any
 * file. The working folder, the console capture pointer and the current source are state of the
 * whole process, so these helpers must not overlap with others of their kind or be used from
 * several threads at once.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <stdexcept>

#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <chrono>

#include "core/bridge.h"
#include "core/engine.h"
#include "core/messages.h"
#include "core/source.h"

EngineRun run_engine(const std::vector<std::string> &words, bool yes_no)
{
    // The strings in all own the memory that argv points into, so all must not change once argv is
    // built. The closing null is not counted: two words give an argc of 3.
    std::vector<std::string> all;
    all.push_back("zeb");
    all.insert(all.end(), words.begin(), words.end());
    std::vector<char *> argv;
    for (auto &w : all)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    EngineRun run;
    console_bridge::capture = &run.output;
    console_bridge::default_answer = yes_no ? GUI_ANSWER_YES : GUI_ANSWER_NO;
    // The run flags are cleared on both sides, so a stop or abort request neither reaches this run
    // from before nor outlasts it.
    run_paused = run_stop_requested = run_abort_requested = run_abort_lock = 0;
    run.result = engine_main(static_cast<int>(all.size()), argv.data());
    run_paused = run_stop_requested = run_abort_requested = run_abort_lock = 0;
    console_bridge::capture = nullptr;
    return run;
}

// There is one capture pointer and the destructor sets it to null, not to its former value.
// run_engine does the same, so a Capture around an engine run collects nothing after that run.
Capture::Capture()
{
    console_bridge::capture = &text;
}

Capture::~Capture()
{
    console_bridge::capture = nullptr;
}

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // The loop goes one past the end so that the last piece is added too. "a\nb\n" gives "a", "b"
    // and "", and an empty text gives one empty line.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// Expected files and fixtures are grouped by the folder of what they test
// (tests/expected/<area>/<set>, tests/fixtures/<area>/<set>). Callers name a
// set ("reports/c", "ftree_exports"); the area comes from this table. A path
// that already starts with an area folder is taken as it is.
std::filesystem::path grouped_test_data(const std::filesystem::path &relative)
{
    static const std::pair<const char *, const char *> areas[] = {
        {"deps", "core"},        {"pageframe", "core"},   {"stats", "core"},
        {"pp", "core"},          {"gcpp", "core"},        {"browse", "stree"},
        {"exports", "stree"},    {"model", "stree"},      {"pages", "stree"},
        {"reports", "stree"},    {"textlists", "stree"},  {"database", "stree"},
        {"pages_c", "stree"},    {"pages_cpp", "stree"},  {"ftree_asm", "ftree"},
        {"ftree_browse", "ftree"}, {"ftree_exports", "ftree"}, {"ftree_pages", "ftree"},
        {"ftree_reports", "ftree"}, {"ftree_alias_caller", "ftree"}, {"views", "shell"},
    };
    // An empty path has no first component to read below.
    if (relative.empty())
        return relative;
    // Just the whole first component is compared: "reports/c" becomes "stree/reports/c", and a
    // path starting with "stree" matches no set and stays as it is.
    std::string first = relative.begin()->string();
    for (const auto &[set, area] : areas)
        if (first == set)
            return std::filesystem::path(area) / relative;
    return relative;
}

ScratchDir::ScratchDir(const std::string &stem, const std::string &fixture)
{
    // The old folder is noted before anything changes, and the working folder is switched last, so
    // a failed copy leaves it where it was.
    previous_ = std::filesystem::current_path();
    std::string tmpl = "/tmp/" + stem + "-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot make a scratch folder " + tmpl);
    dir_ = tmpl;
    if (!fixture.empty())
        std::filesystem::copy(test_source_dir() / "fixtures" / grouped_test_data(fixture), dir_,
                              std::filesystem::copy_options::recursive);
    std::filesystem::current_path(dir_);
}

ScratchDir::~ScratchDir()
{
    // The working folder is moved out before the scratch folder is deleted. Errors go to ec
    // because a destructor must not throw.
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(dir_, ec);
}

std::string replace_all(std::string text, const std::string &from, const std::string &to)
{
    if (from.empty())
        return text;
    // The search resumes behind the inserted text, so a replacement containing the searched text
    // cannot loop: "a" to "aa" turns "aba" into "aabaa".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string mask_output(const std::string &text, const std::string &scratch, const std::string &scratch_text)
{
    // Run-dependent text is replaced by fixed text. The date and time patterns have replacements
    // of equal width, so columns stay aligned; the folder name can change length.
    std::string out = replace_all(text, scratch, scratch_text);
    static const std::regex created(
        R"(File creation date: [A-Z][a-z][a-z] [A-Z][a-z][a-z] [ 0-9]\d \d\d:\d\d:\d\d \d{4})");
    static const std::regex generated(
        R"(Generated on [A-Z][a-z][a-z] [A-Z][a-z][a-z] [ 0-9]\d \d\d:\d\d:\d\d \d{4},)");
    static const std::regex date(R"(\b\d\d/\d\d/\d\d\d\d\b)");
    static const std::regex time(R"(TIME: \d\d:\d\d:\d\d)");
    out = std::regex_replace(out, created, "File creation date: Www Mmm dd hh:mm:ss yyyy");
    out = std::regex_replace(out, generated, "Generated on Www Mmm dd hh:mm:ss yyyy,");
    out = std::regex_replace(out, date, "MM/DD/YYYY");
    return std::regex_replace(out, time, "TIME: hh:mm:ss");
}

bool updating_expected()
{
    const char *update = std::getenv("KAL_UPDATE_EXPECTED");
    return update && std::string(update) == "1";
}

void expect_matches_file(const std::string &actual, const std::filesystem::path &relative)
{
    std::filesystem::path path = test_source_dir() / "expected" / grouped_test_data(relative);
    if (updating_expected()) {
        write_file(path, actual);
        return;
    }
    // read_file gives an empty string for a missing file, so existence is checked first. A failure
    // here leaves just this function, and the calling test goes on.
    ASSERT_TRUE(std::filesystem::exists(path)) << "missing expected file " << path;
    EXPECT_EQ(read_file(path), actual) << "differs from " << path;
}

std::string close_and_read(FILE *&stream, const std::filesystem::path &path)
{
    // Closing flushes what is still buffered, so it must come before the read. The caller's
    // pointer is set to null, which makes a second call read only.
    if (stream)
        fclose(stream);
    stream = nullptr;
    return read_file(path);
}

std::string read_file(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::filesystem::path &path, const std::string &text)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::filesystem::path test_source_dir()
{
    return TEST_SOURCE_DIR;
}

namespace {

void apply_environment(const std::vector<std::string> &env)
{
    // "A=b=c" sets A to "b=c", "A=" sets it to empty, and a plain "A" removes it. This runs in the
    // child, so the test process keeps its own environment.
    for (const std::string &entry : env) {
        size_t eq = entry.find('=');
        if (eq == std::string::npos)
            unsetenv(entry.c_str());
        else
            setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
}

}  // namespace

ProgramRun run_program(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                       const std::string &input)
{
    ProgramRun run;
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
        return run;
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // Once copied to 0, 1 and 2, the pipe ends are closed; a leftover write end of the input
        // pipe would keep the child from ever seeing the end of its input.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        apply_environment(env);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so argv[0] must be a path. It returns only on failure, which
        // is reported as status 127.
        execv(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    // While the parent held these write ends, its reads would never reach the end of the output.
    close(out[1]);
    close(err[1]);
    // Writing to a child that has closed its input then fails with an error and does not end the
    // test process. The setting stays in force afterwards.
    signal(SIGPIPE, SIG_IGN);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
        // The program did not read its input; its output still counts.
    }
    close(in[1]);
    struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *texts[2] = {&run.out, &run.err};
    int open_count = 2;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (open_count > 0 && std::chrono::steady_clock::now() < deadline) {
        // Both streams are read in turn so that a full pipe on one cannot block the child. The
        // one-second limit lets the loop check its deadline even when nothing arrives.
        if (::poll(fds, 2, 1000) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so a finished stream is no longer watched.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    // A child with a stream still open at the deadline is killed first, or waitpid could wait
    // without end. Death by signal gives status -1.
    if (open_count > 0)
        kill(pid, SIGKILL);
    for (auto &fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string built_program(const std::string &name)
{
    return std::string(TEST_BIN_DIR) + "/" + name;
}

SourceContext *open_text_input(const std::string &text, const char *path)
{
    SourceContext *ctx = (SourceContext *)mem_calloc(sizeof(SourceContext));
    src_context_init(ctx);
    ctx->in_memory = 1;
    ctx->image_size = (uint32_t)text.size();
    // The context points into the caller's string without copying it, so the string must stay
    // alive and unchanged until close_text_input.
    ctx->image_start = (unsigned char *)text.data();
    ctx->image_cur = ctx->image_start;
    ctx->image_end = ctx->image_start + text.size();
    ctx->size = (uint32_t)text.size();
    src_current = ctx;
    src_current_path = path;
    return ctx;
}

void close_text_input(SourceContext *&ctx)
{
    if (ctx) {
        // The global pointer is cleared before the memory is freed, and the caller's pointer after
        // it, so a second call does nothing.
        src_current = nullptr;
        std::free(ctx);
        ctx = nullptr;
    }
}
