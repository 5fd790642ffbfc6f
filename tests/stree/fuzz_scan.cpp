// libFuzzer target: one source file in (C or C++ by the first byte), the scan
// driver and the declaration parser over it, the model and its list out.
// Built only with clang (-fsanitize=fuzzer).
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/bridge.h"
#include "stree/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::string dir = [] {
        char pattern[] = "/tmp/zebfuzzXXXXXX";
        const char *made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    bool cplusplus = size > 0 && (data[0] & 1);
    std::string source = dir + (cplusplus ? "/input.cpp" : "/input.c");
    std::string list = dir + "/fuzz.lst";
    FILE *f = std::fopen(source.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::string messages;
    console_bridge::capture = &messages;
    std::vector<std::string> words = {"zeb", "-I", "-o" + list, source};
    if (cplusplus)
        words.insert(words.begin() + 1, "-C++");
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    engine_main(static_cast<int>(words.size()), argv.data());
    console_bridge::capture = nullptr;
    return 0;
}
