// Console driver of the function-tree engine.
#include "ftree/engine.h"

int main(int argc, char **argv)
{
    return engine_main(argc, argv);
}
