// Temporary stand-ins for functions whose modules are still being written.
// Whoever implements one of these names deletes its stand-in here in the same
// commit.

#include <cstdint>
#include <string>
#include "core/messages.h"
#include "core/source.h"


