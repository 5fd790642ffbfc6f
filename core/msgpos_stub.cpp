// Provisional: replaced by the source reader.
#include "core/messages.h"
bool src_message_position(std::string &directory, std::string &name, unsigned &line)
{
    directory.clear();
    name.clear();
    line = 0;
    return false;
}
