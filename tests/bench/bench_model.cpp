// A full run of the structure-tree engine (scan, parse, model, reports off
// with -N) over a large preprocessed header set: the system headers that a
// typical C program pulls in, preprocessed by gcc, several times over in
// separate files so that every type is also met as a redefinition.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "stree/engine.h"

namespace fs = std::filesystem;

namespace {

// Times whole engine runs over C text that gcc has preprocessed from these system headers.
// header_set builds the input once, on first use, and leaves its file list empty if gcc fails,
// which makes the benchmark skip. Otherwise the same text lies in eight files, and each pass hands
// all of them to engine_main in one command line.
const char *const headers[] = {
    "elf.h",        "netinet/ip.h",  "stdio.h",      "sys/stat.h",     "pthread.h",
    "signal.h",     "time.h",        "sys/socket.h", "netinet/in.h",   "dirent.h",
    "termios.h",    "link.h",        "stdlib.h",     "sys/resource.h", "netinet/tcp.h",
    "net/if.h",     "sys/wait.h",    "sched.h",      "sys/procfs.h",   "regex.h",
    "netdb.h",      "utmp.h",        "linux/perf_event.h", "linux/input.h", "wchar.h",
};

// The one object is static, so its directory is removed at program exit. The error-code form of
// remove_all keeps a failed removal from throwing in the destructor.
struct HeaderSet {
    fs::path dir;
    std::vector<std::string> files;
    size_t bytes = 0;
    ~HeaderSet()
    {
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }
};

HeaderSet &header_set()
{
    static HeaderSet set;
    static bool made = false;
    if (made)
        return set;
    // Set before the work starts, so a failed attempt is not repeated and later calls get the same
    // empty list.
    made = true;
    {
        HeaderSet &s = set;
        s.dir = fs::temp_directory_path() / ("bench_model_" + std::to_string(getpid()));
        fs::create_directories(s.dir);
        fs::path all = s.dir / "all.h";
        {
            // The inner scope closes and flushes the file before gcc reads it.
            std::ofstream out(all);
            for (const char *h : headers)
                out << "#include <" << h << ">\n";
        }
        fs::path pre = s.dir / "pre.c";
        // With -P gcc leaves out its line markers, so the parts hold no references to the original
        // headers.
        std::string cmd = "gcc -E -P -x c " + all.string() + " -o " + pre.string() + " 2>/dev/null";
        if (std::system(cmd.c_str()) != 0 || !fs::exists(pre))
            return set;
        std::string text;
        {
            std::ifstream in(pre, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        for (int i = 0; i < 8; ++i) {
            fs::path f = s.dir / ("part" + std::to_string(i) + ".c");
            std::ofstream(f, std::ios::binary) << text;
            // Files are listed only after gcc has succeeded; an empty list is thus the sign of
            // failure.
            s.files.push_back(f.string());
            s.bytes += text.size();
        }
    }
    return set;
}

void BM_FullRunOverPreprocessedHeaders(benchmark::State &state)
{
    HeaderSet &set = header_set();
    if (set.files.empty()) {
        state.SkipWithError("gcc not available to build the header set");
        return;
    }
    std::vector<std::string> words = {"zeb", "-N"};
    // Argument 1 selects the C++ mode, argument 0 the plain run.
    if (state.range(0))
        words.push_back("-C++");
    words.insert(words.end(), set.files.begin(), set.files.end());
    std::string messages;
    for (auto _ : state) {
        std::vector<char *> argv;
        for (auto &w : words)
            argv.push_back(w.data());
        // The closing null is not part of the count passed on: "zeb", "-N" and eight files give
        // 10, or 11 with "-C++".
        argv.push_back(nullptr);
        messages.clear();
        console_bridge::capture = &messages;
        int rc = engine_main(static_cast<int>(words.size()), argv.data());
        console_bridge::capture = nullptr;
        if (rc != 0)
            state.SkipWithError("engine run failed");
    }
    // One pass handles all eight copies, so bytes counts the text eight times.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * set.bytes);
    state.counters["files"] = static_cast<double>(set.files.size());
}
BENCHMARK(BM_FullRunOverPreprocessedHeaders)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
