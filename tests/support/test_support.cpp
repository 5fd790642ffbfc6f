#include "support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "shell/bridge.h"
#include "core/engine.h"

EngineRun run_engine(const std::vector<std::string> &words, bool yes_no)
{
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
    run_paused = run_stop_requested = run_abort_requested = run_abort_lock = 0;
    run.result = engine_main(static_cast<int>(all.size()), argv.data());
    run_paused = run_stop_requested = run_abort_requested = run_abort_lock = 0;
    console_bridge::capture = nullptr;
    return run;
}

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
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

ScratchDir::ScratchDir()
{
    previous_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "kaltest-XXXXXX").string();
    char *made = mkdtemp(tmpl.data());
    dir_ = made ? made : tmpl;
    std::filesystem::current_path(dir_);
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(dir_, ec);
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
