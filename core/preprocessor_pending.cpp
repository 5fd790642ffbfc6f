// Temporary stand-ins for the preprocessor driver and its compiler types,
// which are still being written; both engines call them. Whoever implements
// one of these names deletes its stand-in here in the same commit.

#include <cstdint>
#include <string>
#include "core/messages.h"
#include "core/source.h"

// Preprocessor driver: not written yet; every file fails to preprocess.
std::string pp_stream_name;
int src_run_preprocessor()
{
    if (src_current && src_current->file)
        msg_printf("error while preprocessing %s%s\n", src_current->file->dir, src_current->file->name);
    return 1;
}

// Compiler types and type sizes of the preprocessor driver: not written yet;
// "-T" and "-B" are accepted and change nothing.
void opt_reset_compiler_type() {}
void opt_count_cplusplus_macros() {}
void opt_set_compiler_type(const char *) {}
void opt_set_type_sizes(const char *) {}

