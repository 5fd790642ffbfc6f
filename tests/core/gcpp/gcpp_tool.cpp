// Command-line entry to gcpp_run for the scripted checks: the arguments are
// passed as they are ("gcpp_tool [options] input output"); messages go to
// standard error; the exit code is the run's status.
#include <cstdio>
#include <string>
#include <vector>

#include "core/gcpp/gcpp.h"
#include "core/bridge.h"

namespace console_bridge {
extern std::string *capture;
}

int main(int argc, char **argv)
{
    std::string messages;
    console_bridge::capture = &messages;
    std::vector<char *> args;
    static char name[] = "DEDIDA";
    args.push_back(name);
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    int status = gcpp_run(static_cast<int>(args.size() - 1), args.data());
    std::fputs(messages.c_str(), stderr);
    return status;
}
