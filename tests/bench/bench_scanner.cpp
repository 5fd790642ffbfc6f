// Throughput of the C/C++ scanner on a large real C file.
//
// The file is named by the environment variable KAL_BENCH_C_FILE (for
// example the sqlite3 amalgamation, sqlite3.c); without it every benchmark
// is skipped.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/files.h"
#include "core/messages.h"
#include "core/scanner.h"
#include "core/source.h"
#include "core/bridge.h"
#include "stree/engine.h"
#include "stree/scan.h"

namespace {

const char *bench_file()
{
    const char *path = std::getenv("KAL_BENCH_C_FILE");
    return path && *path ? path : nullptr;
}

std::string load(const char *path)
{
    std::string text;
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

// A run's defaults with messages kept out of the way.
struct RunState {
    std::string messages;
    RunState()
    {
        stree_reset_state();
        console_bridge::capture = &messages;
    }
    ~RunState()
    {
        console_bridge::capture = nullptr;
        stree_free_state();
    }
};

// Tokens from a memory image, as a preprocessed stream is read.
void BM_ScanTokensFromImage(benchmark::State &state)
{
    const char *path = bench_file();
    if (!path) {
        state.SkipWithError("KAL_BENCH_C_FILE not set");
        return;
    }
    std::string text = load(path);
    if (text.empty()) {
        state.SkipWithError("cannot read the file");
        return;
    }
    RunState run;
    uint64_t tokens = 0;
    for (auto _ : state) {
        SourceContext context{};
        src_context_init(&context);
        context.in_memory = 1;
        context.image_start = (unsigned char *)text.data();
        context.image_cur = context.image_start;
        context.image_end = context.image_start + text.size();
        context.size = (uint32_t)text.size();
        src_current = &context;
        src_current_path = path;
        while (scan_next_token() >= 0)
            tokens++;
        benchmark::DoNotOptimize(context.loc);
        src_current = nullptr;
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    state.counters["tokens"] = benchmark::Counter((double)tokens, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ScanTokensFromImage)->Unit(benchmark::kMillisecond);

// The token stream the parser reads (directives interpreted, literals and
// newlines dropped), from the file's buffered stream as in a run without
// preprocessing.
void BM_DriverTokensFromStream(benchmark::State &state)
{
    const char *path = bench_file();
    if (!path) {
        state.SkipWithError("KAL_BENCH_C_FILE not set");
        return;
    }
    RunState run;
    size_t size = 0;
    uint64_t tokens = 0;
    for (auto _ : state) {
        SourceContext *context = src_push_file(path);
        src_current = context;
        src_current_path = path;
        context->stream = std::fopen(path, "rb");
        if (!context->stream) {
            state.SkipWithError("cannot open the file");
            src_pop_file();
            return;
        }
        std::setvbuf(context->stream, nullptr, _IOFBF, 5000);
        while (stree_next_token() >= 0)
            tokens++;
        size = (size_t)src_tell(context, context->stream);
        src_close(context, context->stream);
        src_current = src_pop_file();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)size);
    state.counters["tokens"] = benchmark::Counter((double)tokens, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DriverTokensFromStream)->Unit(benchmark::kMillisecond);

}  // namespace
