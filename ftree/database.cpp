// Function database, written with "-G": six dBASE III tables (names FN,
// symbols FS, definitions FD, elements FE, files FF, includes FI) and the
// option and source lists beside them.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/browse_import.h"
#include "core/dbf.h"
#include "core/files.h"
#include "core/messages.h"
#include "core/nametab.h"
#include "core/poll.h"
#include "core/source.h"
#include "core/stats.h"
#include "core/utils.h"
#include "ftree/model.h"
#include "ftree/pending.h"
#include "ftree/reports.h"
#include "ftree/settings.h"
#include "core/bridge.h"

namespace {

// Stores the function list of a run in six linked dBASE tables and rebuilds it from them in a
// later run. Rows refer to one another by row number, counted from 1, so the writer first numbers
// names, files, entries and definitions and then appends the rows in exactly that order. The
// reader loads names and files first, groups the FS rows by the definition they share, creates
// entries and records, and last attaches calls and definition places. Both share the handles in
// tables, which close_tables gives back at the end or after a failure.
const DbfFieldSpec fields_fn[] = {{"NAME", 'C', 255, 0}, {nullptr, 0, 0, 0}};
const DbfFieldSpec fields_fs[] = {
    {"NAME", 'C', 255, 0}, {"ID_D", 'N', 5, 0}, {"STATUS", 'N', 10, 0}, {"MCNT", 'N', 5, 0}, {nullptr, 0, 0, 0}};
const DbfFieldSpec fields_fd[] = {{"ID_N", 'N', 5, 0},    {"ID_SRC", 'N', 5, 0},   {"LINE", 'N', 5, 0},
                                  {"OFFSET", 'N', 7, 0},  {"F_BYTES", 'N', 7, 0},  {"F_CBYTES", 'N', 7, 0},
                                  {"F_LINES", 'N', 5, 0}, {"F_BRACES", 'N', 5, 0}, {"F_CTRLS", 'N', 5, 0},
                                  {"STATUS", 'N', 10, 0}, {"OVERLOAD", 'N', 5, 0}, {nullptr, 0, 0, 0}};
// Two kinds of row share this layout. With TYPE E the row is a call: ID_D is the caller's FD row
// and ID_S the callee's FS row, while ID_N stays 0. With TYPE M it is a definition place: ID_D is
// an FS row, ID_N the FN row of its type text and ID_S an FF row.
const DbfFieldSpec fields_fe[] = {{"TYPE", 'C', 1, 0}, {"ID_D", 'N', 5, 0}, {"ID_N", 'N', 5, 0},
                                  {"ID_S", 'N', 5, 0}, {"LINE", 'N', 5, 0}, {nullptr, 0, 0, 0}};
const DbfFieldSpec fields_ff[] = {{"FNAME", 'C', 255, 0},  {"PATH", 'C', 255, 0},   {"DRIVE", 'C', 1, 0},
                                  {"FTIME", 'N', 11, 0},   {"SIZE", 'N', 7, 0},     {"CBYTES", 'N', 7, 0},
                                  {"LINES", 'N', 5, 0},    {"LOC", 'N', 5, 0},      {"PP_LINES", 'N', 5, 0},
                                  {"PP_COND", 'N', 5, 0},  {"CNT", 'N', 5, 0},      {"MCNT", 'N', 5, 0},
                                  {"FLAG", 'N', 5, 0},     {nullptr, 0, 0, 0}};
const DbfFieldSpec fields_fi[] = {
    {"ID_SRC", 'N', 5, 0}, {"ID_INCSRC", 'N', 5, 0}, {"PREV", 'N', 5, 0}, {nullptr, 0, 0, 0}};

struct FunctionTables {
    DbfTable *fs, *fd, *fe, *ff, *fi, *fn;
};
FunctionTables tables;

// Stops at the first table that cannot be opened. The handles are zeroed beforehand, so those
// behind that point are null when close_tables passes them on. After a failure the caller still
// has to call close_tables, to give back the tables already open.
bool open_tables(int mode)
{
    tables = {};
    return (tables.fs = dbf_open_table(fields_fs, "KALFS.DBF", "FS.DBF", mode)) &&
           (tables.fd = dbf_open_table(fields_fd, "KALFD.DBF", "FD.DBF", mode)) &&
           (tables.fe = dbf_open_table(fields_fe, "KALFE.DBF", "FE.DBF", mode)) &&
           (tables.ff = dbf_open_table(fields_ff, "KALFF.DBF", "FF.DBF", mode)) &&
           (tables.fi = dbf_open_table(fields_fi, "KALFI.DBF", "FI.DBF", mode)) &&
           (tables.fn = dbf_open_table(fields_fn, "KALFN.DBF", "FN.DBF", mode));
}

// failed: the database could not be made whole (its tables are removed).
bool close_tables(bool failed = false)
{
    return dbf_close_database({&tables.fs, &tables.fd, &tables.fe, &tables.ff, &tables.fi, &tables.fn}, failed);
}

// Hands an unsigned value over as a signed one, so values from 2147483648 up arrive negative:
// 4294967295 becomes -1.
void put(DbfTable *t, const char *field, uint32_t value)
{
    dbf_put_number(t, field, (int32_t)value);
}

// Finds the id by interning the text, with null standing for the empty text. The id is a valid FN
// row only for texts interned before ftree_write_database numbered the names; one added later
// would have no row.
uint32_t name_id(const char *text)
{
    return nametab_intern(text ? text : "")->id;
}

void phase(const char *text)
{
    GuiProgressFile(text);
    GuiProgressLinePercent(0, 0);
    msg_printf("%s\n", text);
}

}  // namespace

void ftree_write_database(FunctionEntry **items, uint32_t count)
{
    msg_progress("writing database %s\n", database_base ? database_base : "");
    if (!open_tables(DBF_MODE_CREATE)) {
        msg_printf("error opening database\n");
        GuiProgressClear();
        GuiProgressResetLabels();
        close_tables(true);
        return;
    }
    dbf_write_argument_lists("KALFX.CMD", "FX.CMD", "KALFX.SRC", "FX.SRC");

    // Names first (every text the rows name must have its id), then files.
    for (uint32_t i = 0; i < count; i++)
        nametab_intern(items[i]->record->return_type ? items[i]->record->return_type : "");
    // A place without a type text gets the entry of the empty text. The reader refuses name id 0,
    // so the M row must point to a real FN row.
    for (uint32_t i = 0; i < count; i++)
        for (DefinitionPlace *p = items[i]->places; p; p = p->next)
            if (!p->type_text)
                p->type_text = nametab_intern("");
    std::vector<NameEntry *> names;
    // Numbers the names in bucket order and keeps that order in the vector, from which phase 3
    // writes the rows. The first name pushed gets id 1, matching the first row of FN.
    for (unsigned b = 0; b < NAME_BUCKETS; b++)
        for (NameEntry *n = name_table[b]; n; n = n->next) {
            names.push_back(n);
            n->id = (uint32_t)names.size();
        }
    uint32_t file_count = 0;
    for (FileRecord *f = file_table; f; f = f->next)
        f->number = ++file_count;

    ftree_sort_items(items, count, ftree_compare_name);
    // Definition ids must start from 0, because the next loop takes a nonzero one as already given
    // in this pass. A value left from a database read earlier would otherwise pass for a row
    // number.
    for (uint32_t i = 0; i < count; i++) {
        items[i]->entry_id = 0;
        items[i]->record->definition_id = 0;
    }
    uint32_t definitions = 0;
    // Entries that share a record get one definition id, given at the first of them. For sorted
    // entries A, B and C, where A and C share a record, the definition ids are 1, 2 and 1 and the
    // entry ids 1, 2 and 3. This pass has to finish before rows are written, since a call may name
    // a callee further down the list.
    for (uint32_t i = 0; i < count; i++) {
        items[i]->entry_id = i + 1;
        if (!items[i]->record->definition_id)
            items[i]->record->definition_id = ++definitions;
    }
    GuiProgressSetFileLabel("");
    GuiProgressSetLineLabel("");
    GuiProgressSetFileLabel("Database Write: ");
    GuiProgressSetLineLabel("Record: ");

    phase("Phase 1 of 3");
    uint32_t fd_rows = 0;
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        GuiProgressLinePercent(i + 1, (uint32_t)((double)(i + 1) / count * 100));
        FunctionEntry *e = items[i];
        FunctionRecord *r = e->record;
        dbf_put_text(tables.fs, "NAME", e->name);
        put(tables.fs, "ID_D", r->definition_id);
        put(tables.fs, "STATUS", e->status);
        put(tables.fs, "MCNT", e->definition_count);
        dbf_append_record(tables.fs, nullptr);
        // Definition ids grow by one along this walk, so an id above fd_rows marks a record met
        // for the first time, and its FD row lands at exactly that number. With ids 1, 2 and 1 the
        // third entry finds fd_rows at 2 and adds neither an FD row nor calls.
        if (r->definition_id > fd_rows) {
            fd_rows++;
            put(tables.fd, "ID_N", name_id(r->return_type));
            put(tables.fd, "ID_SRC", r->file ? r->file->number : 0);
            put(tables.fd, "LINE", r->line);
            put(tables.fd, "OFFSET", r->offset);
            put(tables.fd, "F_BYTES", r->bytes);
            put(tables.fd, "F_CBYTES", r->comment_bytes);
            put(tables.fd, "F_LINES", r->lines);
            put(tables.fd, "F_BRACES", r->brace_levels);
            put(tables.fd, "F_CTRLS", r->control_statements);
            put(tables.fd, "STATUS", r->status);
            put(tables.fd, "OVERLOAD", r->overload_count);
            dbf_append_record(tables.fd, nullptr);
            // Calls belong to the record and are written once, together with it. Their ID_D values
            // therefore rise through the table, an order the reader insists on.
            for (CallNode *n = r->calls; n; n = n->next) {
                poll_gui_events();
                dbf_put_text(tables.fe, "TYPE", "E");
                put(tables.fe, "ID_D", r->definition_id);
                put(tables.fe, "ID_N", 0);
                put(tables.fe, "ID_S", n->callee ? n->callee->entry_id : 0);
                put(tables.fe, "LINE", n->line);
                dbf_append_record(tables.fe, nullptr);
            }
        }
        // Places belong to the entry, so this loop stands outside the test above and also runs for
        // entries whose record was written earlier. ID_D is the entry id here.
        for (DefinitionPlace *p = e->places; p; p = p->next) {
            dbf_put_text(tables.fe, "TYPE", "M");
            put(tables.fe, "ID_D", e->entry_id);
            put(tables.fe, "ID_N", p->type_text ? p->type_text->id : 0);
            put(tables.fe, "ID_S", p->file ? p->file->number : 0);
            put(tables.fe, "LINE", p->line);
            dbf_append_record(tables.fe, nullptr);
        }
    }

    phase("Phase 2 of 3");
    for (FileRecord *f = file_table; f; f = f->next) {
        poll_gui_events();
        // The percentage counts the files finished before this one: with three files it shows 0,
        // 33 and 66.
        GuiProgressLinePercent(f->number, (uint32_t)((double)(f->number - 1) / file_count * 100));
        std::string path, drive;
        if (f->dir && std::strcmp(f->dir, FILE_PSEUDO_DIR) == 0) {
            path = FILE_PSEUDO_DIR;
        } else {
            // Linux paths have no drive: the directory is the path.
            path = f->dir ? f->dir : "";
        }
        dbf_put_text(tables.ff, "FNAME", f->name ? f->name : "");
        dbf_put_text(tables.ff, "PATH", path.c_str());
        dbf_put_text(tables.ff, "DRIVE", drive.c_str());
        put(tables.ff, "FTIME", f->ftime);
        put(tables.ff, "SIZE", f->size);
        put(tables.ff, "CBYTES", f->comment_bytes);
        put(tables.ff, "LINES", f->lines);
        put(tables.ff, "LOC", f->loc);
        put(tables.ff, "PP_LINES", f->pp_lines);
        put(tables.ff, "PP_COND", f->pp_cond);
        put(tables.ff, "CNT", f->item_count);
        put(tables.ff, "MCNT", f->multi_defs);
        put(tables.ff, "FLAG", f->flags);
        dbf_append_record(tables.ff, nullptr);
        // The include hierarchy as a compiler reads it (PREV: the parent's
        // row, 0 for the file itself).
        if (f->tree_node)
            src_for_each_include_row(f->tree_node->child(), 0, [&](const IncludeNode *node, uint32_t parent) {
                put(tables.fi, "ID_SRC", f->number);
                put(tables.fi, "ID_INCSRC", node->file() ? node->file()->number : 0);
                put(tables.fi, "PREV", parent);
                dbf_append_record(tables.fi, nullptr);
            });
    }

    phase("Phase 3 of 3");
    for (size_t i = 0; i < names.size(); i++) {
        if (i % 1021 == 0)
            poll_gui_events();
        dbf_put_text(tables.fn, "NAME", names[i]->text);
        dbf_append_record(tables.fn, nullptr);
        GuiProgressLinePercent((uint32_t)i + 1, (uint32_t)((double)(i + 1) / names.size() * 100));
    }
    GuiProgressClear();
    GuiProgressResetLabels();
    close_tables();
}

// ---------------------------------------------------------------- reader

namespace {

// Thrown and caught inside ftree_read_database. The word completes the alert text, as in "error
// reading database".
struct ReadFailure {
    const char *word;
};

uint32_t get_number(DbfTable *t, const char *name)
{
    uint32_t value = 0;
    dbf_get_field(t, name, &value, sizeof value);
    return value;
}

std::string get_text(DbfTable *t, const char *name)
{
    char text[400];
    text[0] = 0;
    dbf_get_field(t, name, text, sizeof text);
    return text;
}

}  // namespace

// Loads in order of dependence: names and files, then FS together with FD, then FE. Later steps
// turn row numbers into pointers through the vectors filled by earlier ones, so the order cannot
// be changed.
void ftree_read_database()
{
    msg_progress("reading database %s\n", database_read_base ? database_read_base : "");
    if (browse_import_if_named(ftree_import_browse_info))
        return;
    // open_tables takes no base name, so the base to read is put into database_base for the time
    // of the read. The former one is kept aside and must be put back, as it names the database to
    // write.
    char *saved_base = database_base ? mem_strdup(database_base) : nullptr;
    std::free(database_base);
    database_base = database_read_base ? mem_strdup(database_read_base) : nullptr;
    const char *failure = nullptr;
    std::string saved_path = src_current_path;
    try {
        if (!open_tables(DBF_MODE_CHECK))
            throw ReadFailure{"opening"};
        // Names: row number = id. Rows whose text was cut to the field width
        // may read back as one text: every id keeps its own slot.
        std::vector<const char *> names(1, nullptr);
        for (uint32_t r = 1; dbf_read_record(tables.fn, nullptr, r); r++) {
            poll_gui_events();
            NameEntry *n = nametab_intern(get_text(tables.fn, "NAME").c_str());
            n->id = r;
            names.push_back(n->text);
        }
        // Slot 0 is null and stands for "no file", so file_of(0) succeeds with a null pointer,
        // while name_of refuses 0.
        std::vector<FileRecord *> files(1, nullptr);
        for (uint32_t r = 1; dbf_read_record(tables.ff, nullptr, r); r++) {
            poll_gui_events();
            std::string path = get_text(tables.ff, "PATH");
            FileRecord *f;
            // The pseudo file has an empty name and a marker in place of its directory, so it is
            // looked up by the empty name and marked again. The directory string is replaced by a
            // fresh copy, hence the free.
            if (path == FILE_PSEUDO_DIR) {
                f = file_find_or_add("");
                std::free(f->dir);
                f->dir = mem_strdup(FILE_PSEUDO_DIR);
            } else {
                std::string drive = get_text(tables.ff, "DRIVE");
                std::string full = (drive.empty() ? "" : drive + ":") + path + get_text(tables.ff, "FNAME");
                f = file_find_or_add(full.c_str());
            }
            f->size = get_number(tables.ff, "SIZE");
            f->comment_bytes = get_number(tables.ff, "CBYTES");
            f->lines = get_number(tables.ff, "LINES");
            f->loc = get_number(tables.ff, "LOC");
            f->pp_lines = get_number(tables.ff, "PP_LINES");
            f->pp_cond = get_number(tables.ff, "PP_COND");
            f->item_count = get_number(tables.ff, "CNT");
            f->multi_defs = get_number(tables.ff, "MCNT");
            f->flags = get_number(tables.ff, "FLAG");
            f->ftime = get_number(tables.ff, "FTIME");
            f->number = r;
            files.push_back(f);
        }
        auto file_of = [&](uint32_t id) -> FileRecord * {
            if (id >= files.size())
                throw ReadFailure{"reading"};
            return files[id];
        };
        auto name_of = [&](uint32_t id) -> const char * {
            if (id == 0 || id >= names.size())
                throw ReadFailure{"reading"};
            return names[id];
        };
        // FS rows grouped by their FD row (an index instead of a walk per row).
        uint32_t fs_count = tables.fs->header.record_count;
        // A row naming no FD row of the table (0, negative, beyond the
        // count) is damage, not a size to allocate.
        uint32_t fd_count = tables.fd->header.record_count;
        // For FS rows 1, 2 and 3 with ID_D 1, 2 and 1, element 1 becomes {1, 3} and element 2
        // becomes {2}. It grows just to the highest ID_D met and can end up shorter than the FD
        // table, so the FD loop checks its index.
        std::vector<std::vector<uint32_t>> rows_of_fd;
        for (uint32_t j = 1; j <= fs_count && dbf_read_record(tables.fs, nullptr, j); j++) {
            uint32_t d = get_number(tables.fs, "ID_D");
            if (d == 0 || d > fd_count)
                throw ReadFailure{"reading"};
            if (d >= rows_of_fd.size())
                rows_of_fd.resize(d + 1);
            rows_of_fd[d].push_back(j);
        }
        std::vector<FunctionEntry *> by_entry(fs_count + 1, nullptr);
        saved_path = src_current_path;
        std::vector<FunctionEntry *> by_definition(1, nullptr);
        for (uint32_t r = 1; dbf_read_record(tables.fd, nullptr, r); r++) {
            poll_gui_events();
            FileRecord *file = file_of(get_number(tables.fd, "ID_SRC"));
            const char *type = name_of(get_number(tables.fd, "ID_N"));
            uint32_t line = get_number(tables.fd, "LINE"), offset = get_number(tables.fd, "OFFSET");
            uint32_t bytes = get_number(tables.fd, "F_BYTES"), cbytes = get_number(tables.fd, "F_CBYTES");
            uint32_t lines = get_number(tables.fd, "F_LINES"), braces = get_number(tables.fd, "F_BRACES");
            uint32_t ctrls = get_number(tables.fd, "F_CTRLS"), status = get_number(tables.fd, "STATUS");
            uint32_t overload = get_number(tables.fd, "OVERLOAD");
            if (r >= rows_of_fd.size() || rows_of_fd[r].empty())
                throw ReadFailure{"reading"};
            FunctionRecord *record = nullptr;
            if (file && file->dir && std::strcmp(file->dir, FILE_PSEUDO_DIR) == 0)
                src_current_path.clear();
            else if (file)
                src_current_path = std::string(file->dir ? file->dir : "") + (file->name ? file->name : "");
            for (uint32_t j : rows_of_fd[r]) {
                dbf_read_record(tables.fs, nullptr, j);
                std::string name = get_text(tables.fs, "NAME");
                if (name.empty())
                    name = FTREE_NONAME;
                uint32_t estatus = get_number(tables.fs, "STATUS"), mcnt = get_number(tables.fs, "MCNT");
                FunctionEntry **chain = &function_table[hash_name(name.c_str())];
                FunctionEntry *e;
                // The first FS row of the group makes the record, and later rows add entries that
                // point to the same one. FUNC_FORCE_NEW is passed for the creation alone; the
                // assignment further down stores the status as it was read.
                if (!record) {
                    e = ftree_new_function(name.c_str(), type, chain, status | FUNC_FORCE_NEW);
                    record = e->record;
                    record->file = file;
                    record->return_type = type;
                    record->line = record->physical_line = line;
                    record->offset = offset;
                    record->bytes = bytes;
                    record->comment_bytes = cbytes;
                    record->lines = lines;
                    record->brace_levels = braces;
                    record->control_statements = ctrls;
                    record->status = status;
                    record->overload_count = overload;
                    record->definition_id = r;
                    record->share_count = 0;
                } else {
                    e = ftree_alloc_function_entry(chain);
                    e->name = ftree_entry_name(name.c_str());
                }
                e->record = record;
                e->entry_id = j;
                e->status = estatus;
                e->definition_count = mcnt;
                if (mcnt)
                    multiple_defined_count++;
                record->share_count++;
                by_entry[j] = e;
            }
            // Calls are made by the entry that holds the definition.
            FunctionEntry *own = nullptr;
            // The first pass looks for an entry with FUNC_DEFINED. In the second the mask is 0,
            // which fits whatever the status is, so the first entry is taken. With rows 4 and 7
            // and just 7 defined, own is entry 7; with neither defined it is entry 4.
            for (uint32_t want : {FUNC_DEFINED, 0u})
                for (uint32_t j : rows_of_fd[r])
                    if (!own && (by_entry[j]->status & want) == want)
                        own = by_entry[j];
            if (!own)
                own = by_entry[rows_of_fd[r].front()];
            by_definition.push_back(own);
        }
        uint32_t last_caller = 0;
        for (uint32_t r = 1; dbf_read_record(tables.fe, nullptr, r); r++) {
            poll_gui_events();
            std::string type = get_text(tables.fe, "TYPE");
            uint32_t d = get_number(tables.fe, "ID_D"), s = get_number(tables.fe, "ID_S");
            uint32_t line = get_number(tables.fe, "LINE");
            if (type == "E") {
                // Calls must come in rising order of their definition, as the writer leaves them;
                // M rows in between do not affect the check. The callee must be an entry the FD
                // loop has created.
                if (d < last_caller || d >= by_definition.size() || s == 0 || s >= by_entry.size() || !by_entry[s])
                    throw ReadFailure{"reading"};
                last_caller = d;
                FunctionEntry *caller = by_definition[d];
                CallNode *node = ftree_add_call("", caller, by_entry[s]);
                if (node)
                    node->line = line;
            } else if (type == "M") {
                if (d == 0 || d >= by_entry.size() || !by_entry[d])
                    throw ReadFailure{"reading"};
                FileRecord *file = file_of(s);
                const char *text = name_of(get_number(tables.fe, "ID_N"));
                auto *place = static_cast<DefinitionPlace *>(mem_calloc(sizeof(DefinitionPlace)));
                place->type_text = nametab_intern(text);
                place->file = file;
                place->line = line;
                // Appending at the tail keeps the places in the order they were written. The new
                // node comes zeroed, so its next pointer is already null.
                DefinitionPlace **link = &by_entry[d]->places;
                while (*link)
                    link = &(*link)->next;
                *link = place;
            } else {
                throw ReadFailure{"reading"};
            }
        }
        // Runs while the tables are still open, because the touch option updates FF at the row
        // kept in f->number. With that option a changed file is updated instead of being warned
        // about.
        for (FileRecord *f = file_table; f; f = f->next) {
            if ((f->flags & FILE_INCLUDED) || !f->name || !f->name[0])
                continue;
            if (f->dir && std::strcmp(f->dir, FILE_PSEUDO_DIR) == 0)
                continue;
            poll_gui_events();
            if (option_word_b & FOPT_TOUCH) {
                if (dbf_source_changed(f->dir ? f->dir : "", f->name, f->ftime, f->size))
                    dbf_touch_source_info(tables.ff, f->number, f->dir ? f->dir : "", f->name, &f->ftime, &f->size);
                continue;
            }
            if (dbf_source_changed(f->dir ? f->dir : "", f->name, f->ftime, f->size))
                msg_printf("warning: %s%s is not up-to-date\n", f->dir ? f->dir : "", f->name);
        }
    } catch (const ReadFailure &f) {
        failure = f.word;
    }
    // Success and failure meet here. close_tables is called without its failed flag, so a database
    // found damaged is not treated as one to remove. The alert and the jump to the abort point
    // come last, once the path and the base are back in place.
    src_current_path = saved_path;
    close_tables();
    std::free(database_base);
    database_base = saved_base;
    if (failure) {
        msg_alert("error %s database - execution stopped\n", failure);
        jump_run_abort_point();
    }
}

void ftree_close_tables()
{
    close_tables();
}
