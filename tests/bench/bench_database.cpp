// Writing and reading the analysis database of a large model.
// Counters: table sizes in bytes and rows of the written database.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/dbf.h"
#include "core/files.h"
#include "core/poll.h"
#include "core/source.h"
#include "core/bridge.h"
#include "stree/database.h"
#include "stree/model.h"

namespace fs = std::filesystem;

namespace {

// Times the saving of a generated structure model to database tables and the loading of it from
// them. build_model fills the global type, file and source tables. BM_WriteDatabase then writes
// that one model again and again, while BM_ReadDatabase writes it once and reads it back into a
// model cleared before each pass. Both create a Scratch first, because the tables are found by
// names relative to the working directory, and report_tables must run while that directory still
// exists.
std::string quiet_messages;

// Moves the process into a new temporary directory and collects console messages while the object
// lives. The destructor detaches the capture first and leaves the directory before deleting it.
struct Scratch {
    fs::path dir, previous;
    Scratch()
    {
        previous = fs::current_path();
        // mkdtemp writes the final name over the X characters, so it needs this writable string
        // and not a literal.
        std::string tmpl = (fs::temp_directory_path() / "kalbench-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        fs::current_path(dir);
        console_bridge::capture = &quiet_messages;
    }
    ~Scratch()
    {
        console_bridge::capture = nullptr;
        fs::current_path(previous);
        fs::remove_all(dir);
    }
};

// Frees what the earlier model owns and only then resets the state, so a benchmark starts from
// empty tables whatever ran before it.
void clear_model()
{
    database_free_state();
    model_free_state();
    files_free_state();
    source_free_state();
    model_reset_state();
    files_reset_state();
    source_reset_state();
    database_reset_state();
    src_current = nullptr;
    src_current_path.clear();
}

// types structures spread over files/10 headers and as many sources; each
// has 6 members (basic types, a pointer, the previous structure), every
// fifth has a typedef alias, every tenth a base class.
void build_model(unsigned types, unsigned files)
{
    clear_model();
    static SourceContext context;
    src_context_init(&context);
    src_current = &context;
    std::vector<FileRecord *> records;
    for (unsigned f = 0; f < files; ++f) {
        // Even numbers become sources and odd numbers headers, which the include loop below relies
        // on.
        std::string path = (fs::current_path() / ("src/file" + std::to_string(f) + (f % 2 ? ".h" : ".c"))).string();
        records.push_back(file_find_or_add(path.c_str()));
        records.back()->lines = 1000 + f;
        records.back()->size = 30000 + f;
    }
    for (unsigned f = 0; f + 1 < files; f += 2) {
        src_top_file = records[f];
        current_include_node = records[f]->tree_node;
        include_node_counter = 0;
        // The step of two reaches odd numbers only: source 0 includes headers 1 and 3, while
        // source 198 of 200 files gets just 199 because 201 is out of range.
        for (unsigned k = 1; k <= 3 && f + k < files; k += 2) {
            src_add_include_relation(records[f + k])->count++;
            src_enter_include_node(records[f + k]);
        }
        src_top_file = nullptr;
        current_include_node = nullptr;
        records[f]->flags |= FILE_SCANNED;
    }
    TypeEntry *previous = nullptr;
    for (unsigned i = 0; i < types; ++i) {
        // Types go round the files in turn, so 2000 types over 200 files give ten to each.
        FileRecord *file = records[i % files];
        src_current_path = std::string(file->dir) + file->name;
        context.file = file;
        context.line = 10 + i % 900;
        std::string name = "struct s" + std::to_string(i);
        TypeEntry *e = stree_intern_type(name.c_str(), TYPE_STRUCT | TYPE_HAS_BODY);
        stree_add_member("int", "count", e, ACCESS_NONE, 0);
        stree_add_member("char *", ("name" + std::to_string(i % 50)).c_str(), e, ACCESS_NONE, 0);
        stree_add_member("unsigned long", "flags", e, ACCESS_NONE, 0);
        stree_add_member("double", "value", e, ACCESS_NONE, 0);
        stree_add_member((name + " *").c_str(), "next", e, ACCESS_NONE, 0);
        // The first structure has no predecessor and therefore gets five members instead of six.
        if (previous)
            stree_add_member(previous->name, "inner", e, ACCESS_NONE, 0);
        if (i % 5 == 0)
            stree_intern_type_alias(("S" + std::to_string(i)).c_str(), e);
        // Index 0 passes the modulo test but has no previous type, so the first base class is s9,
        // given to s10.
        if (i % 10 == 0 && previous)
            stree_add_base_class(e, previous->name, "public");
        previous = e;
    }
    src_current = nullptr;
    src_current_path.clear();
}

std::vector<TypeEntry *> all_entries()
{
    std::vector<TypeEntry *> items;
    // Follows the chain of each hash bucket, so the entries come out in table order, not in the
    // order they were created.
    for (unsigned b = 0; b < MODEL_BUCKETS; ++b)
        for (TypeEntry *e = type_table[b]; e; e = e->next)
            items.push_back(e);
    return items;
}

void report_tables(benchmark::State &state)
{
    const char *suffixes[] = {"SN", "SS", "SD", "SE", "SF", "SI"};
    double total = 0;
    for (const char *s : suffixes) {
        std::string path = std::string("KAL") + s + ".DBF";
        double bytes = static_cast<double>(fs::file_size(path));
        total += bytes;
        state.counters[std::string(s) + "_bytes"] = bytes;
        // A table that cannot be opened loses its row counter but keeps its byte counter.
        if (DbfTable *t = dbf_open(path.c_str())) {
            state.counters[std::string(s) + "_rows"] = t->header.record_count;
            dbf_close(t);
        }
    }
    state.counters["total_bytes"] = total;
}

void BM_WriteDatabase(benchmark::State &state)
{
    Scratch scratch;
    // A heap copy, because the name is released with free at the end.
    database_base = strdup("KAL");
    build_model(static_cast<unsigned>(state.range(0)), 200);
    std::vector<TypeEntry *> items = all_entries();
    for (auto _ : state) {
        // Keeps the messages of many passes from piling up.
        quiet_messages.clear();
        stree_write_database(items.data());
    }
    report_tables(state);
    state.counters["entries"] = items.size();
    clear_model();
    free(database_base);
    database_base = nullptr;
}

void BM_ReadDatabase(benchmark::State &state)
{
    Scratch scratch;
    database_base = strdup("KAL");
    // The same base name as for writing, so the timed loop reads the tables written just below.
    database_read_base = strdup("KAL");
    build_model(static_cast<unsigned>(state.range(0)), 200);
    std::vector<TypeEntry *> items = all_entries();
    stree_write_database(items.data());
    report_tables(state);
    for (auto _ : state) {
        // Emptying the previous model is not part of the read time.
        state.PauseTiming();
        clear_model();
        quiet_messages.clear();
        state.ResumeTiming();
        stree_read_database();
    }
    // Taken from the model of the last read, not from the list that was written.
    state.counters["entries"] = type_entry_count;
    clear_model();
    free(database_base);
    free(database_read_base);
    database_base = database_read_base = nullptr;
}

}  // namespace

BENCHMARK(BM_WriteDatabase)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDatabase)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
