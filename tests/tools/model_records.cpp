// Prints the model records of one source in machine form, for the model
// comparison script (tests/scripts/model_vs_clang.sh).
// usage: model_records SOURCE OUTPUT [OPTION...]
// Writes OUTPUT with the records and OUTPUT.messages with the run's messages.
#include <cstdio>
#include <string>
#include <vector>

#include "support/model_dump.h"
#include "support/test_support.h"

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: model_records SOURCE OUTPUT [OPTION...]\n");
        return 2;
    }
    std::vector<std::string> words = {"-N"};
    for (int i = 3; i < argc; ++i)
        if (*argv[i])
            words.push_back(argv[i]);
    words.push_back(argv[1]);
    std::string messages;
    std::string records = model_dump_after_run(words, &messages, model_dump_records);
    write_file(argv[2], records);
    write_file(std::string(argv[2]) + ".messages", messages);
    return records.empty() ? 1 : 0;
}
