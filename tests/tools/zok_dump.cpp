// zok with a dump of the function model at the end of the run: the first
// argument names the dump file ("-" for standard output, "+file" for full
// paths), the others are zok's own.
#include <cstdio>
#include <cstring>
#include <string>

#include "ftree/engine.h"
#include "support/ftree_dump.h"

static std::string dump_name;
static bool dump_full;

static void write_dump()
{
    std::string text = ftree_dump_model(dump_full);
    FILE *out = dump_name == "-" ? stdout : std::fopen(dump_name.c_str(), "w");
    if (!out)
        return;
    std::fwrite(text.data(), 1, text.size(), out);
    if (out != stdout)
        std::fclose(out);
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: zok_dump dumpfile|+dumpfile|- zok-arguments...\n");
        return 2;
    }
    dump_name = argv[1];
    if (dump_name[0] == '+') {
        dump_full = true;
        dump_name.erase(0, 1);
    }
    ftree_run_end_hook = write_dump;
    argv[1] = argv[0];
    return engine_main(argc - 1, argv + 1);
}
