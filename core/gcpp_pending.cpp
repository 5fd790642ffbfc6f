// Stand-in of the GNU-derived preprocessor: every run fails.
#include "core/gcpp_pending.h"

int gcpp_run(int, char **)
{
    return 1;
}
