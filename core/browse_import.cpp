// Steps that both engines' browse-information imports share.
#include "core/browse_import.h"

#include <sys/stat.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "core/bridge.h"
#include "core/files.h"
#include "core/messages.h"
#include "core/nametab.h"
#include "core/paths.h"
#include "core/poll.h"
#include "core/scanner.h"
#include "core/settings.h"
#include "core/source.h"
#include "core/utils.h"

// Carries a browse-information database into the file table and gives the engines a frame for
// their own phases. browse_import_if_named decides from the read base whether an import applies,
// and browse_import_run opens the database, hands its handle to the phases and turns a thrown
// BrowseImportFailure into a message and a jump out of the run. The context object lets an import
// replace the global source position for a while: the constructor saves it, install must come
// before set_place, and the destructor puts it back.
BrowseImportContext::BrowseImportContext()
    : saved_current_(src_current), saved_main_(main_context), saved_path_(src_current_path)
{
}

BrowseImportContext::~BrowseImportContext()
{
    // The globals are restored before the block is freed, so src_current does not go on pointing
    // at freed memory. If install was never called, context_ is null and the free does nothing.
    src_current = saved_current_;
    main_context = saved_main_;
    src_current_path = saved_path_;
    std::free(context_);
}

void BrowseImportContext::install(bool initialise)
{
    // The block is allocated once and reused. A repeated call without initialise keeps whatever
    // the earlier use left in it.
    if (!context_)
        context_ = static_cast<SourceContext *>(mem_calloc(sizeof(SourceContext)));
    if (initialise)
        src_context_init(context_);
    src_current = context_;
}

void BrowseImportContext::set_place(FileRecord *file, uint32_t line, const char *pseudo_dir)
{
    context_->file = file;
    context_->line = line;
    // A null file and a file of the pseudo directory have no real path, so both leave the current
    // path text empty.
    bool pseudo = file && file->dir && std::strcmp(file->dir, pseudo_dir) == 0;
    src_current_path = pseudo || !file ? std::string()
                                       : std::string(file->dir ? file->dir : "") +
                                             (file->name ? file->name : "");
}

namespace {

// Closes the database and clears the progress pane however the import ends.
struct Session {
    Bsc *handle = nullptr;
    ~Session()
    {
        // The handle stays null when the open did not deliver one, and then there is nothing to
        // close.
        if (handle)
            BSCClose(handle);
        GuiProgressClear();
        GuiProgressResetLabels();
    }
};

uint32_t percent(uint32_t part, uint32_t whole)
{
    // Computed in double because part * 100 would overflow 32 bits from about 43 million on. The
    // fraction is dropped, so 1 of 3 gives 33; an empty whole gives 0.
    return whole ? static_cast<uint32_t>(static_cast<double>(part) * 100.0 / whole) : 0;
}

bool accessible(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

bool browse_import_if_named(void (*import)())
{
    const char *base = database_read_base ? database_read_base : "";
    size_t length = std::strlen(base);
    // The length test comes first, since a shorter name would make the pointer start before the
    // text.
    if (length < 4 || strcasecmp(base + length - 4, ".bsc") != 0)
        return false;
    // The flag is reset by a destructor, so it is also cleared when an exception leaves the
    // import.
    browse_import_active = 1;
    struct Clear {
        ~Clear() { browse_import_active = 0; }
    } clear;
    import();
    return true;
}

void browse_import_run(void (*phases)(Bsc *bsc))
{
    const char *failure = nullptr;
    {
        Session session;
        try {
            if (!BSCOpen(database_read_base ? database_read_base : "", &session.handle))
                throw BrowseImportFailure{"opening"};
            GuiProgressSetFileLabel("");
            GuiProgressSetLineLabel("");
            GuiProgressSetFileLabel("Database Read: ");
            GuiProgressSetLineLabel("Record: ");
            phases(session.handle);
        } catch (const BrowseImportFailure &f) {
            // Only the pointer is kept, so word must point to text that outlives the exception, as
            // a string literal does.
            failure = f.word;
        }
    }
    // Handled outside the block so that the session has already closed the database and cleared
    // the progress pane before the jump leaves this function.
    if (failure) {
        msg_alert("error %s database - execution stopped\n", failure);
        jump_run_abort_point();
    }
}

void browse_import_language(Bsc *bsc, const BscArray<BscInstance> &types, const char *title)
{
    browse_import_phase(title);
    for (uint32_t i = 0; i < types.count; i++) {
        browse_import_progress(i + 1, types.count);
        const char *name;
        uint32_t code, attributes;
        // Only the low byte of the code holds the type to compare; the higher bits are masked off.
        // One class settles the language, so the loop ends there.
        if (BSCIinstInfo(bsc, types.items[i], &name, &code, &attributes) &&
            (code & 0xFF) == BSC_TYPE_CLASS) {
            option_word_a |= OPT_CPLUSPLUS;
            nametab_intern("_KAL_CPLUSPLUS_ANALYZED_");
            return;
        }
    }
}

void browse_import_phase(const char *title)
{
    GuiProgressFile(title);
    GuiProgressLinePercent(0, 0);
    msg_printf("%s\n", title);
}

void browse_import_progress(uint32_t i, uint32_t n)
{
    poll_gui_events();
    GuiProgressLinePercent(i, percent(i, n));
}

uint32_t browse_import_line(uint32_t line)
{
    // Drops the high 16 bits before adding one: 0 becomes 1, and 0x10004 becomes 5.
    return (line & 0xFFFF) + 1;
}

FileRecord *browse_import_file(const char *name)
{
    std::string path = name ? name : "";
    if (!accessible(path)) {
        // The search works on a copy, so the original path is still there to be recorded when
        // nothing is found.
        std::string found = path;
        if (src_find_on_include_path(found))
            path = found;
    }
    return file_find_or_add(path.c_str());
}

std::string browse_import_display_name(Bsc *bsc, const char *name)
{
    const char *text = BSCFormatDname(bsc, name ? name : "");
    std::string result = text ? text : "";
    // erase(399) keeps characters 0 to 398; a text of exactly 399 is left whole.
    if (result.size() > 399)
        result.erase(399);
    return result;
}

void browse_import_files(Bsc *bsc, const char *title, const char *pseudo_dir)
{
    browse_import_phase(title);
    BscArray<BscModule> modules(bsc);
    // fetch is false both for a failed call and for an empty array. On the throw, modules is
    // released during unwinding, before browse_import_run closes the handle it needs.
    if (!modules.fetch([&](BscModule **a, uint32_t *n) { return BSCGetAllModulesArray(bsc, a, n); }))
        throw BrowseImportFailure{"reading"};
    for (uint32_t i = 0; i < modules.count; i++) {
        browse_import_progress(i + 1, modules.count);
        const char *name = nullptr;
        if (!BSCImodInfo(bsc, modules.items[i], &name) || !name)
            continue;
        if (strcasecmp(name, "<Unknown>") == 0)
            continue;
        std::string path = name;
        path_to_slashes(path);
        size_t slash = path.rfind('/');
        // The directory is cut before the slash ("a/b/c.h" gives "a/b"), so pseudo_dir must come
        // without a trailing slash to match.
        std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
        FileRecord *file;
        if (dir == pseudo_dir) {
            file = file_find_or_add("");
            // The record owns its directory text on the heap, so the old text is freed and
            // replaced by a copy, not by the caller's pointer.
            std::free(file->dir);
            file->dir = mem_strdup(pseudo_dir);
        } else {
            file = browse_import_file(path.c_str());
        }
        file->size = static_cast<uint32_t>(stat_file_size(name));
        file->ftime = stat_file_time(name);
    }
}

void browse_import_measure_files(const char *title)
{
    browse_import_phase(title);
    // Counted beforehand because the percentage needs the total; i starts at 1, so the last file
    // shows 100.
    uint32_t count = 0;
    for (FileRecord *file = file_table; file; file = file->next)
        count++;
    msg_progress("retrieving missing file information\n");
    uint32_t i = 0;
    for (FileRecord *file = file_table; file; file = file->next) {
        ++i;
        poll_gui_events();
        GuiProgressLinePercent(i, percent(i, count));
        scan_measure_file(file);
    }
}
