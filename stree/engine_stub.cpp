/*
 * Prints one message and reports success without analysing any file.
 */
#include "stree/engine.h"
#include "core/messages.h"
int engine_main(int, char **)
{
    msg_printf("nothing to do!\n");
    return 0;
}
