// Console driver of the structure-tree engine.
#include "stree/engine.h"

int main(int argc, char **argv)
{
    return engine_main(argc, argv);
}
