// File table look-ups and the include search over a few thousand files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>

#include "core/files.h"
#include "core/source.h"
#include "support/test_support.h"

// Times two look-ups on the global file and source state: finding a path already in the file
// table, and searching the include directories for a header that only the last one holds. Each
// benchmark resets the state before filling it and frees it afterwards.
static void BM_FileFindOrAdd(benchmark::State &state)
{
    const int files = static_cast<int>(state.range(0));
    files_reset_state();
    for (int i = 0; i < files; i++)
        file_find_or_add(("/proj/dir" + std::to_string(i % 50) + "/file" + std::to_string(i) + ".h").c_str());
    int i = 0;
    for (auto _ : state) {
        // The directory matches the registered one because 50 divides both 500 and 3000: with 500
        // files, i = 507 gives dir7/file7.h, so the table does not grow here.
        std::string path = "/proj/dir" + std::to_string(i % 50) + "/file" + std::to_string(i % files) + ".h";
        benchmark::DoNotOptimize(file_find_or_add(path.c_str()));
        i += 7;
    }
    files_free_state();
}
BENCHMARK(BM_FileFindOrAdd)->Arg(500)->Arg(3000);

static void BM_IncludeSearch(benchmark::State &state)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("kalbench-" + std::to_string(getpid()));
    for (int d = 0; d < 20; d++)
        fs::create_directories(dir / ("inc" + std::to_string(d)));
    // Only the last of the twenty directories has the header.
    std::ofstream(dir / "inc19" / "last.h") << "\n";
    std::ofstream(dir / "main.c") << "\n";
    files_reset_state();
    source_reset_state();
    for (int d = 0; d < 20; d++)
        src_append_include_dir((dir / ("inc" + std::to_string(d))).c_str());
    SourceContext *top = src_push_file((dir / "main.c").c_str());
    src_current = top;
    for (auto _ : state) {
        std::string name = "last.h";
        benchmark::DoNotOptimize(src_find_include_file(name, false));
    }
    src_pop_file();
    source_free_state();
    files_free_state();
    fs::remove_all(dir);
}
BENCHMARK(BM_IncludeSearch);
