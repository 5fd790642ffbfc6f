// zebn (structure database) and zokn (function database, NAV_FUNCTION_BUILD):
// the console navigators, one source built twice.
#include "navigator/console.h"

int main(int argc, char **argv)
{
#ifdef NAV_FUNCTION_BUILD
    nav_build = &nav_function_build;
#else
    nav_build = &nav_structure_build;
#endif
    return nav_main(argc, argv);
}
