// libFuzzer target of the built-in preprocessor: the input is a source file
// (its first byte picks the options), run through pp_main into a stream file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/pp/pp.h"
#include "core/preprocessor.h"
#include "core/bridge.h"

// Creates the scratch directory on the first call and returns the same path afterwards, since dir
// is static; the fuzz target then rewrites main.c there for each input. If mkdtemp fails, /tmp
// itself is used.
static std::string work_dir()
{
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/ppfuzz-XXXXXX";
        const char *made = mkdtemp(tmpl);
        dir = made ? made : "/tmp";
        FILE *h = std::fopen((dir + "/a.h").c_str(), "w");
        if (h) {
            std::fputs("#pragma once\n#define A_H 1\nstruct A { int a; };\n#include \"a.h\"\n", h);
            std::fclose(h);
        }
    }
    return dir;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string dir = work_dir();
    std::string in = dir + "/main.c", out = dir + "/main.II";
    // A first byte of 5 turns on -P and -D__GNUC__ (1 + 4); an empty input gives no options and an
    // empty main.c.
    unsigned flags = size ? data[0] : 0;
    FILE *f = std::fopen(in.c_str(), "wb");
    if (!f)
        return 0;
    if (size > 1)
        std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    std::vector<std::string> words = {"DEDIDA"};
    if (flags & 1) words.push_back("-P");
    if (flags & 2) words.push_back("-C");
    if (flags & 4) words.push_back("-D__GNUC__");
    if (flags & 8) words.push_back("-D__PRAGMA_ONCE__");
    if (flags & 16) words.push_back("-D__cplusplus=1");
    if (flags & 32) words.push_back("-Y");
    if (flags & 64) words.push_back("-M");
    words.push_back("-I" + dir + "/");
    words.push_back(in);
    words.push_back(out);
    std::vector<char *> argv;
    // The pointers lead into the strings of words, so words must be complete before this loop.
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::string messages;
    // messages is local, so capture has to be reset before the return.
    console_bridge::capture = &messages;
    pp_text_limit = 1 << 20;
    pp_main((int)words.size(), argv.data());
    console_bridge::capture = nullptr;
    return 0;
}
