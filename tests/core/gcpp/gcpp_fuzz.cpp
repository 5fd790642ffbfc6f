// libFuzzer target over gcpp_run: the input is the main file; a second file
// "f.h" holds the same bytes so that #include "f.h" is followed too; the low
// bits of the first byte switch on "-lint" and "-pcp".
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/gcpp/gcpp.h"
#include "core/gcpp/xalloc.h"
#include "core/bridge.h"

namespace console_bridge {
extern bool messages_on;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/gcpp_fuzz_XXXXXX";
        dir = mkdtemp(tmpl);
    }
    std::string src = dir + "/m.c", hdr = dir + "/f.h", out = dir + "/m.II";
    for (const std::string &name : {src, hdr}) {
        FILE *f = std::fopen(name.c_str(), "wb");
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    // The messages are formatted but not kept: an input can give very many,
    // and a console run would not hold them either. The preprocessor's own
    // blocks stay far below the fuzzer's memory limit (a run that needs more
    // ends with "out of memory", as it would at the full limit).
    console_bridge::messages_on = false;
    xmem_limit = 256u << 20;
    std::vector<std::string> words = {"DEDIDA", "-lang-c", "-I" + dir, "-M", "-pedantic", "-Wall"};
    // The first byte also picks the lint pragmas and the "-pcp" output.
    if (size > 0 && (data[0] & 1))
        words.push_back("-lint");
    if (size > 0 && (data[0] & 2)) {
        words.push_back("-pcp");
        words.push_back(dir + "/m.pcp");
    }
    words.push_back(src);
    words.push_back(out);
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    gcpp_run(static_cast<int>(words.size()), argv.data());
    return 0;
}
