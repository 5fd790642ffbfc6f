// Function database, written with "-G": six dBASE III tables (names FN,
// symbols FS, definitions FD, elements FE, files FF, includes FI) and the
// option and source lists beside them.
#include <cstring>
#include <string>
#include <vector>

#include "core/dbf.h"
#include "core/files.h"
#include "core/messages.h"
#include "core/nametab.h"
#include "core/poll.h"
#include "core/utils.h"
#include "ftree/model.h"
#include "ftree/reports.h"
#include "ftree/settings.h"
#include "shell/bridge.h"

namespace {

const DbfFieldSpec fields_fn[] = {{"NAME", 'C', 255, 0}, {nullptr, 0, 0, 0}};
const DbfFieldSpec fields_fs[] = {
    {"NAME", 'C', 255, 0}, {"ID_D", 'N', 5, 0}, {"STATUS", 'N', 10, 0}, {"MCNT", 'N', 5, 0}, {nullptr, 0, 0, 0}};
const DbfFieldSpec fields_fd[] = {{"ID_N", 'N', 5, 0},    {"ID_SRC", 'N', 5, 0},   {"LINE", 'N', 5, 0},
                                  {"OFFSET", 'N', 7, 0},  {"F_BYTES", 'N', 7, 0},  {"F_CBYTES", 'N', 7, 0},
                                  {"F_LINES", 'N', 5, 0}, {"F_BRACES", 'N', 5, 0}, {"F_CTRLS", 'N', 5, 0},
                                  {"STATUS", 'N', 10, 0}, {"OVERLOAD", 'N', 5, 0}, {nullptr, 0, 0, 0}};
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

bool close_tables()
{
    bool ok = true;
    for (DbfTable **t : {&tables.fs, &tables.fd, &tables.fe, &tables.ff, &tables.fi, &tables.fn})
        if (*t) {
            ok = dbf_close(*t) && ok;
            *t = nullptr;
        }
    return ok;
}

void put(DbfTable *t, const char *field, uint32_t value)
{
    dbf_put_number(t, field, (int32_t)value);
}

uint32_t name_id(const char *text)
{
    return nametab_intern(text ? text : "")->id;
}

void write_include_rows(uint32_t file_number, IncludeNode *node)
{
    // Depth first, each node before its children, without recursion.
    std::vector<IncludeNode *> pending;
    if (node)
        pending.push_back(node);
    while (!pending.empty()) {
        IncludeNode *n = pending.back();
        pending.pop_back();
        put(tables.fi, "ID_SRC", file_number);
        put(tables.fi, "ID_INCSRC", n->file ? n->file->number : 0);
        put(tables.fi, "PREV", n->parent ? n->parent->number : 0);
        dbf_append_record(tables.fi, nullptr);
        if (n->next)
            pending.push_back(n->next);
        if (n->child)
            pending.push_back(n->child);
    }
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
        close_tables();
        return;
    }
    dbf_write_argument_lists("KALFX.CMD", "FX.CMD", "KALFX.SRC", "FX.SRC");

    // Names first (every text the rows name must have its id), then files.
    for (uint32_t i = 0; i < count; i++)
        nametab_intern(items[i]->record->return_type ? items[i]->record->return_type : "");
    for (uint32_t i = 0; i < count; i++)
        for (DefinitionPlace *p = items[i]->places; p; p = p->next)
            if (!p->type_text)
                p->type_text = nametab_intern("");
    std::vector<NameEntry *> names;
    for (unsigned b = 0; b < NAME_BUCKETS; b++)
        for (NameEntry *n = name_table[b]; n; n = n->next) {
            names.push_back(n);
            n->id = (uint32_t)names.size();
        }
    uint32_t file_count = 0;
    for (FileRecord *f = file_table; f; f = f->next)
        f->number = ++file_count;

    ftree_sort_items(items, count, ftree_compare_name);
    for (uint32_t i = 0; i < count; i++) {
        items[i]->entry_id = 0;
        items[i]->record->definition_id = 0;
    }
    uint32_t definitions = 0;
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
        put(tables.fs, "STATUS", e->status | r->status);
        put(tables.fs, "MCNT", e->definition_count);
        dbf_append_record(tables.fs, nullptr);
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
        if (f->tree_node)
            write_include_rows(f->number, f->tree_node->child);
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
