// The report driver over a large generated model: post-processing and the
// hierarchy alone, and with every list report.
// Counters: entries of the model and bytes of the main list written.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/frames.h"
#include "stree/settings.h"
#include "core/source.h"
#include "core/bridge.h"
#include "stree/engine.h"
#include "stree/model.h"
#include "stree/reports.h"

namespace fs = std::filesystem;

namespace {

// Times stree_write_reports over a generated model under three sets of options. run_driver does
// the common work for each pass: it enters a fresh directory, resets the engine, applies the
// options, builds the model and opens the list file, all with the clock stopped. Only then is the
// report call timed, after which the list is closed and measured and the engine state freed.
std::string quiet_messages;

// Makes a temporary directory current and diverts console messages. On the way out the old
// directory is restored before the removal, and errors of both steps are ignored so that the
// destructor does not throw.
struct Scratch {
    fs::path dir, previous;
    Scratch()
    {
        previous = fs::current_path();
        std::string tmpl = (fs::temp_directory_path() / "kalbench-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        fs::current_path(dir);
        console_bridge::capture = &quiet_messages;
    }
    ~Scratch()
    {
        console_bridge::capture = nullptr;
        std::error_code ec;
        fs::current_path(previous, ec);
        fs::remove_all(dir, ec);
    }
};

// types structures spread over 50 files; each has a few basic members and
// members of up to three earlier structures, so the types form a dense graph.
void build_model(unsigned types)
{
    for (unsigned i = 0; i < types; ++i) {
        std::string file = "/bench/f" + std::to_string(i % 50) + ".h";
        src_current_path = file;
        std::string name = "struct s" + std::to_string(i);
        TypeEntry *t = stree_intern_type(name.c_str(), TYPE_STRUCT);
        t->definition->kind |= TYPE_HAS_BODY;
        t->definition->file = t->file = file_find_or_add(file.c_str());
        t->definition->line = t->line = i + 1;
        t->file->item_count++;
        stree_add_member("int", "a", t, 0, 0);
        stree_add_member("unsigned long", "b", t, 0, 0);
        // The bound k <= i keeps structure 0 out, where the modulo below would divide by zero.
        for (unsigned k = 1; k <= 3 && k <= i; ++k) {
            // The remainder is below i, so a member names an earlier structure: for i = 10 the
            // three are s3, s6 and s9.
            std::string member = "struct s" + std::to_string((i * 7 + k * 13) % i);
            stree_add_member(member.c_str(), ("m" + std::to_string(k)).c_str(), t, 0, 0);
        }
    }
    src_current_path.clear();
    // Runs once all files are registered and their item counts are complete.
    file_sort_and_number(0);
}

void run_driver(benchmark::State &state, const std::vector<const char *> &options)
{
    const unsigned types = static_cast<unsigned>(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scratch scratch;
        stree_reset_state();
        for (const char *o : options)
            engine_handle_option(o + 1);
        build_model(types);
        list_stream = fopen("bench.lst", "w");
        state.ResumeTiming();
        stree_write_reports();
        state.PauseTiming();
        fclose(list_stream);
        list_stream = nullptr;
        // Read after fclose, when the buffered output has reached the file.
        bytes = fs::file_size("bench.lst");
        stree_free_state();
        state.ResumeTiming();
    }
    state.counters["entries"] = types;
    state.counters["list_bytes"] = static_cast<double>(bytes);
}

void BM_HierarchyOnly(benchmark::State &state)
{
    run_driver(state, {"-F"});
}

void BM_AllListReports(benchmark::State &state)
{
    run_driver(state, {"-F", "-Z", "-c", "-z", "-n", "-y", "-C"});
}

void BM_CalledByHierarchy(benchmark::State &state)
{
    run_driver(state, {"-F", "-R"});
}

}   // namespace

BENCHMARK(BM_HierarchyOnly)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllListReports)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalledByHierarchy)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
