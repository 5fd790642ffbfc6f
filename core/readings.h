// Headers read once: the readings of included headers that both engines keep
// so that a header whose reading would give nothing new is not read again.
// Its inclusion is counted, gets its include node (whose children are those
// of the kept reading) and brings the relations and counts of everything the
// kept reading included.
//
// An engine opens a reading before it reads a header and closes it after;
// a reading closed as reusable is kept with the stamp the engine gave it. A
// later inclusion of that header is replayed when the engine's stamp is the
// same again and the kept reading still holds under the include stack.
#pragma once
#include <cstdint>

struct FileRecord;
struct IncludeNode;

// One include met while a header was read: the file, how often its relation
// was counted, and whether the file was read.
void readings_log_include(FileRecord *file, uint64_t count, bool entered);
// The include search for an #include line, logged: the record of the file
// to read, or null when there is none to read (name becomes the path found).
#include <string>
FileRecord *readings_find_include(std::string &name, bool quoted);
// After an include search: a file refused because it is open on the stack
// makes every reading opened above it depend on that stack.
void readings_note_refusals(uint32_t refusals_before);
// True when the reading being read (or the top-level file) may keep the
// readings of the headers it includes.
bool readings_inner_reusable();
// Replays the kept reading of the file when there is one with this stamp
// that holds here (include_level is the nesting of the including file).
// False when the file has to be read.
bool readings_replay(FileRecord *file, uint32_t include_level, uint64_t stamp);
// A header about to be read; reusable says whether its reading may be kept.
void readings_open(FileRecord *file, bool reusable, IncludeNode *node);
// The header's reading ended. It is kept under the stamp when it was opened
// reusable, read to its end and independent of the stack. True when kept.
bool readings_close(FileRecord *file, bool read_to_end, uint64_t stamp);
// The open readings end (a new top-level file, an abandoned one).
void readings_forget_open();
// Every kept reading goes (run start and end).
void readings_clear();
