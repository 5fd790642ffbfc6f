// dBASE III table layer.
#include "core/messages.h"
