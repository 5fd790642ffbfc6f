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
// A reading kept for the unit (a header read to its end at file level) is
// replayed at every later inclusion at file level in the same unit, whatever
// the stamp. A reading inside a body can be kept for that body only: the
// engine replays it at a later inclusion in the same body of the same unit.
// A reading kept for the run (the engine found that reading the header again
// gives nothing new) is replayed at a file-level inclusion in later units.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FileRecord;
struct IncludeNode;

// One include met while a header was read: the file, how often its relation
// was counted, and whether the file was read.
void readings_log_include(FileRecord *file, uint64_t count, bool entered);
// The include search for an #include line, logged: the record of the file
// to read, or null when there is none to read (name becomes the path found).
FileRecord *readings_find_include(std::string &name, bool quoted);
// After an include search: a file refused because it is open on the stack
// makes every reading opened above it depend on that stack.
void readings_note_refusals(uint32_t refusals_before);
// After an include search for a name as written (the counts of searches
// before it given): where it looked in the folders of the files open or
// relative to the top-level file, each reading open holds elsewhere only
// where the same search finds the same file.
void readings_note_search(uint32_t stack_before, uint32_t top_before, bool quoted, const std::string &written);
// True when the reading being read (or the top-level file) may keep the
// readings of the headers it includes.
bool readings_inner_reusable();
// The stamp of a reading that may be replayed only within its unit.
constexpr uint64_t READINGS_UNIT_ONLY = UINT64_MAX;
// Replays the kept reading of the file when there is one with this stamp,
// or one kept for this unit when the inclusion is at file level, that holds
// here (include_level is the nesting of the including file). False when the
// file has to be read.
bool readings_replay(FileRecord *file, uint32_t include_level, uint64_t stamp, bool file_level = false);
// How many file-level readings of a header are kept for the run. The engine
// keeps what it needs of each beside them, under the same numbers, and drops
// one (readings_drop_run_reading) when a header has more.
constexpr size_t READINGS_RUN_KEPT = 3;
// At a file-level inclusion: replays the header's file-level reading with
// that number when it is kept for the run (and this is a later unit) or was
// replayed so in this unit, and it holds here: the files it read are not
// open, and those it found open below it are open again. Taken over from an
// earlier unit, the header and the headers it read count as read in this
// unit. fits: readings_run_reading_fits said so just before, with nothing
// read since (it is not asked again).
bool readings_replay_for_run(FileRecord *file, uint32_t include_level, uint64_t id, bool fits = false);
// Whether readings_replay_for_run would replay that reading here, as far
// as the include stack, the files in the unit and its searches tell; it
// changes nothing.
bool readings_run_reading_fits(FileRecord *file, uint32_t include_level, uint64_t id);
// The number of the header's reading when it was taken over from an earlier
// unit in this one (or read as part of one so taken over, or read and kept
// in this one): a later inclusion at file level replays it as one read in
// this unit. 0: none.
uint64_t readings_taken_over_in_unit(FileRecord *file);
// The number of the header's reading kept for the run that was read or taken
// over in this unit; 0: none.
uint64_t readings_used_in_unit(FileRecord *file);
// The files that the header's file-level reading with that number read
// (each once, not the header itself), with the numbers of their readings it
// stands for; id 0: the reading that just closed. False when there is none.
// Files it read only inside bodies have no readings of their own (what they
// gave is the header's): they go to read_in_bodies where given.
bool readings_entered_files(FileRecord *file, uint64_t id, std::vector<FileRecord *> &files,
                            std::vector<uint64_t> *ids = nullptr,
                            std::vector<FileRecord *> *read_in_bodies = nullptr);
// Replays the reading of the file kept for this body (a nonzero number the
// engine gives each body it reads), when there is one that holds here.
bool readings_replay_in_body(FileRecord *file, uint32_t include_level, uint64_t body);
// A header about to be read; reusable says whether its reading may be kept.
// Read inside a body (nonzero), a reading that is not reusable is kept for
// that body, until the unit ends.
void readings_open(FileRecord *file, bool reusable, IncludeNode *node, uint64_t body = 0);
// The header's reading ended. It is kept under the stamp when it was opened
// reusable, read to its end and independent of the stack, and for the rest
// of the unit as well when for_unit is set. True when kept.
bool readings_close(FileRecord *file, bool read_to_end, uint64_t stamp, bool for_unit = false);
// Whether the header's file-level reading that just ended holds for later
// units (the engine found that reading it again gives nothing new). Its
// number when it is kept so (the readings of the headers it read must be
// kept too), else 0.
uint64_t readings_keep_for_run(FileRecord *file, bool for_run);
// The header's reading with that number is kept no longer.
void readings_drop_run_reading(FileRecord *file, uint64_t id);
// A new translation unit starts: the readings kept for the last one are
// replayed only by their stamps.
void readings_new_unit();
// True when the header was read to its end (or replayed) at file level in
// this unit.
bool readings_kept_in_unit(FileRecord *file);
// The include guard of a header as a compiler sees it: the macro of an
// #ifndef (or #if !defined) that encloses the whole text and whose first
// line defines it, or "" for a header with #pragma once outside any
// conditional. Null when a compiler would read the header again.
const std::string *readings_header_guard(FileRecord *file);
// Include guards within a unit, for an engine that follows them (off at
// first): a guarded header entered in the unit (read, replayed or taken
// over) is passed over at a later inclusion in it while its guard macro was
// not #undef'ed, as a compiler sees nothing of it there.
void readings_follow_guards(bool follow);
void readings_note_undef(const std::string &name);
// At an inclusion of a header found by the include search: when a compiler
// would see nothing of it, counts the inclusion, gives it an include node
// with nothing below and returns true.
bool readings_pass_guarded(FileRecord *file);
// The open readings end (a new top-level file, an abandoned one).
void readings_forget_open();
// After a unit, include nodes that were given back: each kept reading's node
// becomes the one standing for it.
void readings_move_include_nodes(const std::function<IncludeNode *(IncludeNode *)> &stand_in);
// Every kept reading goes (run start and end).
void readings_clear();
