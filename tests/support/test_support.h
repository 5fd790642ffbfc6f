// Helpers shared by the tests: running an engine with captured messages, and
// scratch directories.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

struct EngineRun {
    int result = -1;
    std::string output;   // every message the run showed
};

// Runs engine_main with "zeb" as program name and the given words, capturing
// the messages. yes_no is the answer given to yes/no questions.
EngineRun run_engine(const std::vector<std::string> &words, bool yes_no = true);

// A fresh directory that is the current directory while the object lives.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::filesystem::path &path() const { return dir_; }
private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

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
