// Runs the built-in preprocessor from the command line, as the driver does:
// pp_cli [options] input output. Used by the oracle scripts and benchmarks.
#include <cstdlib>

#include "core/pp/pp.h"
#include "core/preprocessor.h"

int main(int argc, char **argv)
{
    int status = pp_main(argc, argv);
    return status < 0 ? 2 : status;
}
