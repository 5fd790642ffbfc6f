// Helpers shared by the tests: running an engine with captured messages, and
// scratch directories.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

struct SourceContext;

struct EngineRun {
    int result = -1;
    std::string output;   // every message the run showed
};

// Runs engine_main with "zeb" as program name and the given words, capturing
// the messages. yes_no is the answer given to yes/no questions.
EngineRun run_engine(const std::vector<std::string> &words, bool yes_no = true);

// A fresh directory "/tmp/<stem>-XXXXXX" that is the current directory while
// the object lives; removed afterwards. For one stem the path always has the
// same length, so outputs that centre or pad a path stay comparable once the
// path is masked. With a fixture name, tests/fixtures/<area>/<fixture> is copied in.
class ScratchDir {
public:
    explicit ScratchDir(const std::string &stem = "kaltest", const std::string &fixture = "");
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::filesystem::path &path() const { return dir_; }
private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

// Every occurrence of from replaced by to; the search goes on behind the
// inserted text, so a replacement that contains from ends all the same.
std::string replace_all(std::string text, const std::string &from, const std::string &to);

// What changes from run to run becomes a fixed text: dates and times of
// writing ("MM/DD/YYYY", "TIME: hh:mm:ss", "File creation date: ...",
// "Generated on ...") and, when given, the scratch folder's path (replaced by
// scratch_text).
std::string mask_output(const std::string &text, const std::string &scratch = "",
                        const std::string &scratch_text = "");

// True when KAL_UPDATE_EXPECTED=1 is in the environment: the comparisons
// below then write the expected files instead of comparing (review the diff).
bool updating_expected();
// The path below tests/expected/ or tests/fixtures/ of a set of test data
// named by its set ("reports/c"): the set's area folder in front.
std::filesystem::path grouped_test_data(const std::filesystem::path &relative);
// Compares a text with tests/expected/<area>/<relative>, or writes it there.
void expect_matches_file(const std::string &actual, const std::filesystem::path &relative);
// Reads a file that a stream wrote, after closing the stream.
std::string close_and_read(FILE *&stream, const std::filesystem::path &path);

// Collects every message the console bridge shows while the object lives.
struct Capture {
    std::string text;
    Capture();
    ~Capture();
};

// The lines of a text, without their line ends (a last empty line counts).
std::vector<std::string> split_lines(const std::string &text);

std::string read_file(const std::filesystem::path &path);
void write_file(const std::filesystem::path &path, const std::string &text);
// The folder of checked-in fixtures and expected files (tests/).
std::filesystem::path test_source_dir();

// One run of a built program: exit status (-1 when it did not end normally)
// and what it wrote to standard output and standard error.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};
// Runs a program without a shell and without a controlling terminal, with
// input on standard input. env: "NAME=value" sets a variable for the run,
// "NAME" alone removes it. A run that takes longer than 60 s is killed.
ProgramRun run_program(const std::vector<std::string> &argv, const std::vector<std::string> &env = {},
                       const std::string &input = "");
// A program of the build (build/bin/<name>).
std::string built_program(const std::string &name);

// The text as the current source context, read from memory (the text stays
// where it is while the context lives); closed, the context is freed and
// there is none current.
SourceContext *open_text_input(const std::string &text, const char *path);
void close_text_input(SourceContext *&ctx);
