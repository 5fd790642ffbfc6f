// Browse-information import: the data-type model and the file table from a
// ".bsc" file, read through the browse-information library in seven phases
// (files, language, types, uses, base classes, enumerators, file sizes).
#include <sys/stat.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files.h"
#include "core/messages.h"
#include "core/nametab.h"
#include "core/paths.h"
#include "core/poll.h"
#include "core/scanner.h"
#include "core/settings.h"
#include "core/source.h"
#include "core/utils.h"
#include "platform/bsc.h"
#include "core/bridge.h"
#include "stree/model.h"
#include "stree/reports.h"

namespace {

struct ImportFailure {
    const char *word;
};

// The open database: closed when the import ends, also through an abort.
struct Database {
    Bsc *handle = nullptr;
    ~Database()
    {
        if (handle)
            BSCClose(handle);
    }
};

// An array of the library, given back when it goes out of use.
template <typename T>
struct Array {
    Bsc *handle;
    T *items = nullptr;
    uint32_t count = 0;
    explicit Array(Bsc *h) : handle(h) {}
    ~Array() { release(); }
    Array(const Array &) = delete;
    Array &operator=(const Array &) = delete;
    void release()
    {
        if (items)
            BSCDisposeArray(handle, items);
        items = nullptr;
        count = 0;
    }
    // True when the call succeeded with at least one element.
    template <typename Call>
    bool fetch(Call call)
    {
        release();
        if (!call(&items, &count)) {
            items = nullptr;
            count = 0;
            return false;
        }
        return count > 0;
    }
};

// The import's own blank source context, installed as src_current from the
// types phase on; the previous context and path text come back at the end.
struct ContextGuard {
    SourceContext *saved_current = src_current;
    std::string saved_path = src_current_path;
    SourceContext *context = nullptr;
    ~ContextGuard()
    {
        src_current = saved_current;
        src_current_path = saved_path;
        std::free(context);
    }
    void install()
    {
        context = static_cast<SourceContext *>(mem_calloc(sizeof(SourceContext)));
        src_context_init(context);
        src_current = context;
    }
};

const char *pseudo_dir()
{
    return user_defined_dir ? user_defined_dir : FILE_PSEUDO_DIR;
}

bool is_pseudo(const FileRecord *file)
{
    return file && file->dir && std::strcmp(file->dir, pseudo_dir()) == 0;
}

uint32_t percent(uint32_t part, uint32_t whole)
{
    return whole ? static_cast<uint32_t>(static_cast<double>(part) * 100.0 / whole) : 0;
}

void begin_phase(const char *text)
{
    GuiProgressFile(text);
    GuiProgressLinePercent(0, 0);
    msg_printf("%s\n", text);
}

void item_progress(uint32_t i, uint32_t n)
{
    poll_gui_events();
    GuiProgressLinePercent(i, percent(i, n));
}

// Line of the library: 16 bits counted from 0.
uint32_t model_line(uint32_t line)
{
    return (line & 0xFFFF) + 1;
}

bool accessible(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The record of a file name from the library: a name that cannot be accessed
// is looked up along the include directories first.
FileRecord *resolve_file(const char *name)
{
    std::string path = name ? name : "";
    if (!accessible(path)) {
        std::string found = path;
        if (src_find_on_include_path(found))
            path = found;
    }
    return file_find_or_add(path.c_str());
}

bool is_type_code(uint32_t code, bool with_enum_and_union = true)
{
    switch (code & 0xFF) {
    case 7:
    case 8:
    case 15:
        return true;
    case 9:
    case 11:
        return with_enum_and_union;
    default:
        return false;
    }
}

// Display name of an instance name, at most 399 characters.
std::string display_name(Bsc *bsc, const char *name)
{
    const char *text = BSCFormatDname(bsc, name ? name : "");
    std::string result = text ? text : "";
    if (result.size() > 399)
        result.erase(399);
    return result;
}

struct TypeName {
    std::string name;
    uint32_t kind;
};

TypeName type_name(Bsc *bsc, const char *name, uint32_t code)
{
    std::string display = display_name(bsc, name);
    switch (code & 0xFF) {
    case 7:
        return {display, TYPE_TYPEDEF};
    case 8:
        return {"struct " + display, TYPE_STRUCT};
    case 9:
        return {"enum " + display, TYPE_ENUM};
    case 11:
        return {"union " + display, TYPE_UNION};
    case 15:
        return {"class " + display, TYPE_CLASS};
    default:
        return {display, 0};
    }
}

TypeEntry *find_type(const std::string &name)
{
    return stree_find_type_in_chain(name.c_str(), type_table[hash_name(name.c_str())]);
}

// Makes the record, its line and its path text the current place.
void set_place(ContextGuard &guard, FileRecord *file, uint32_t line)
{
    guard.context->file = file;
    guard.context->line = line;
    src_current_path = is_pseudo(file) ? std::string()
                                       : std::string(file->dir ? file->dir : "") +
                                             (file->name ? file->name : "");
}

// Finds the type of a definition place or creates it there (with its plain
// name aliases for the tagged kinds); a new type counts in its file.
TypeEntry *find_or_create_at_place(const TypeName &type, FileRecord *file, bool count)
{
    if (TypeEntry *entry = find_type(type.name))
        return entry;
    TypeEntry *entry = stree_intern_type(type.name.c_str(), type.kind);
    if (type.kind & (TYPE_STRUCT | TYPE_UNION | TYPE_ENUM | TYPE_CLASS))
        stree_add_plain_name_alias(type.name.c_str(), entry, type.kind);
    if (count)
        file->item_count++;
    return entry;
}

void phase_files(Bsc *bsc)
{
    begin_phase("Phase 1 of 7");
    Array<BscModule> modules(bsc);
    if (!modules.fetch([&](BscModule **a, uint32_t *n) { return BSCGetAllModulesArray(bsc, a, n); }))
        throw ImportFailure{"reading"};
    for (uint32_t i = 0; i < modules.count; i++) {
        item_progress(i + 1, modules.count);
        const char *name = nullptr;
        if (!BSCImodInfo(bsc, modules.items[i], &name) || !name)
            continue;
        if (strcasecmp(name, "<Unknown>") == 0)
            continue;
        std::string path = name;
        path_to_slashes(path);
        size_t slash = path.rfind('/');
        std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
        FileRecord *file;
        if (dir == pseudo_dir()) {
            file = file_find_or_add("");
            std::free(file->dir);
            file->dir = mem_strdup(pseudo_dir());
        } else {
            file = resolve_file(path.c_str());
        }
        file->size = static_cast<uint32_t>(stat_file_size(name));
        file->ftime = stat_file_time(name);
    }
}

void phase_language(Bsc *bsc, const Array<BscInstance> &instances)
{
    begin_phase("Phase 2 of 7");
    for (uint32_t i = 0; i < instances.count; i++) {
        item_progress(i + 1, instances.count);
        const char *name;
        uint32_t code, attributes;
        if (BSCIinstInfo(bsc, instances.items[i], &name, &code, &attributes) &&
            (code & 0xFF) == 15) {
            option_word_a |= OPT_CPLUSPLUS;
            nametab_intern("_KAL_CPLUSPLUS_ANALYZED_");
            return;
        }
    }
}

// Phases 3 and 4 walk the same instances and their definition places: at
// each place the owner type is found or created (a new type counts in its
// file: in phase 3 always, in phase 4 at the instance's first place only).
template <typename AtPlace>
void walk_definition_places(Bsc *bsc, ContextGuard &guard, const Array<BscInstance> &instances,
                            bool count_every_place, AtPlace at_place)
{
    for (uint32_t i = 0; i < instances.count; i++) {
        item_progress(i + 1, instances.count);
        const char *name;
        uint32_t code, attributes;
        if (!BSCIinstInfo(bsc, instances.items[i], &name, &code, &attributes) ||
            !is_type_code(code))
            continue;
        Array<BscDefinition> definitions(bsc);
        if (!definitions.fetch([&](BscDefinition **a, uint32_t *n) {
                return BSCGetDefArray(bsc, instances.items[i], a, n);
            }))
            continue;
        TypeName type = type_name(bsc, name, code);
        for (uint32_t d = 0; d < definitions.count; d++) {
            poll_gui_events();
            const char *file_name;
            uint32_t line;
            if (!BSCIdefInfo(bsc, definitions.items[d], &file_name, &line))
                continue;
            FileRecord *file = resolve_file(file_name);
            file->flags |= FILE_SCANNED;
            set_place(guard, file, model_line(line));
            at_place(instances.items[i],
                     find_or_create_at_place(type, file, count_every_place || d == 0));
        }
    }
}

void phase_types(Bsc *bsc, ContextGuard &guard, const Array<BscInstance> &instances)
{
    begin_phase("Phase 3 of 7");
    walk_definition_places(bsc, guard, instances, true, [](BscInstance, TypeEntry *) {});
}

// The users of a type get a member "[?]" of it; a user not known yet is
// created at its first reference.
void phase_uses(Bsc *bsc, ContextGuard &guard, const Array<BscInstance> &instances)
{
    begin_phase("Phase 4 of 7");
    walk_definition_places(bsc, guard, instances, false, [&](BscInstance instance, TypeEntry *owner) {
        Array<BscInstance> users(bsc);
        if (!users.fetch([&](BscInstance **a, uint32_t *n) {
                return BSCGetUsedByArray(bsc, instance, BSC_MASK_ALL, a, n);
            }))
            return;
        for (uint32_t u = 0; u < users.count; u++) {
            poll_gui_events();
            const char *user_name;
            uint32_t user_code, user_attributes;
            if (!BSCIinstInfo(bsc, users.items[u], &user_name, &user_code, &user_attributes) ||
                !is_type_code(user_code))
                continue;
            TypeName user_type = type_name(bsc, user_name, user_code);
            TypeEntry *user = find_type(user_type.name);
            if (!user) {
                user = stree_intern_type(user_type.name.c_str(), user_type.kind);
                Array<BscReference> references(bsc);
                const char *ref_file;
                uint32_t ref_line;
                if (references.fetch([&](BscReference **a, uint32_t *n) {
                        return BSCGetRefArray(bsc, users.items[u], a, n);
                    }) &&
                    BSCIrefInfo(bsc, references.items[0], &ref_file, &ref_line)) {
                    user->definition->file = file_find_or_add(ref_file);
                    user->definition->line = model_line(ref_line);
                }
            }
            stree_find_or_add_member(owner->name, "[?]", user, 0, 0);
        }
    });
}

void phase_bases(Bsc *bsc, ContextGuard &guard, const Array<BscInstance> &instances)
{
    begin_phase("Phase 5 of 7");
    for (uint32_t i = 0; i < instances.count; i++) {
        item_progress(i + 1, instances.count);
        const char *name;
        uint32_t code, attributes;
        if (!BSCIinstInfo(bsc, instances.items[i], &name, &code, &attributes) ||
            !is_type_code(code, false))
            continue;
        Array<BscInstance> bases(bsc);
        if (!bases.fetch([&](BscInstance **a, uint32_t *n) {
                return BSCGetBaseArray(bsc, instances.items[i], a, n);
            }))
            continue;
        TypeName type = type_name(bsc, name, code);
        TypeEntry *derived = find_type(type.name);
        if (!derived) {
            derived = stree_intern_type(type.name.c_str(), type.kind);
            if (type.kind & (TYPE_STRUCT | TYPE_CLASS))
                stree_add_plain_name_alias(type.name.c_str(), derived, type.kind);
        }
        for (uint32_t b = 0; b < bases.count; b++) {
            poll_gui_events();
            const char *base_name;
            uint32_t base_code, base_attributes;
            if (!BSCIinstInfo(bsc, bases.items[b], &base_name, &base_code, &base_attributes))
                continue;
            TypeName base = type_name(bsc, base_name, base_code);
            const char *ref_file;
            uint32_t ref_line;
            if (BSCIrefInfo(bsc, bases.items[b], &ref_file, &ref_line))
                guard.context->line = model_line(ref_line);
            stree_add_base_class(derived, base.name.c_str(), "");
        }
    }
}

void phase_enumerators(Bsc *bsc, ContextGuard &guard, const Array<BscInstance> &instances)
{
    begin_phase("Phase 6 of 7");
    for (uint32_t i = 0; i < instances.count; i++) {
        item_progress(i + 1, instances.count);
        const char *name;
        uint32_t code, attributes;
        if (!BSCIinstInfo(bsc, instances.items[i], &name, &code, &attributes) ||
            (code & 0xFF) != 9)
            continue;
        Array<BscInstance> used(bsc);
        if (!used.fetch([&](BscInstance **a, uint32_t *n) {
                return BSCGetUsesArray(bsc, instances.items[i], BSC_MASK_ALL, a, n);
            }))
            continue;
        std::string enum_name = "enum " + display_name(bsc, name);
        TypeEntry *entry = find_type(enum_name);
        if (!entry)
            entry = stree_intern_type(enum_name.c_str(), TYPE_ENUM);
        for (uint32_t u = 0; u < used.count; u++) {
            poll_gui_events();
            const char *member_name;
            uint32_t member_code, member_attributes;
            if (!BSCIinstInfo(bsc, used.items[u], &member_name, &member_code, &member_attributes) ||
                (member_code & 0xFF) != 10)
                continue;
            std::string member = display_name(bsc, member_name);
            const char *ref_file;
            uint32_t ref_line;
            if (BSCIrefInfo(bsc, used.items[u], &ref_file, &ref_line))
                guard.context->line = model_line(ref_line);
            stree_add_member("[enum]", member.c_str(), entry, 0, 0);
        }
    }
}

void phase_measure(ContextGuard &guard)
{
    begin_phase("Phase 7 of 7");
    uint32_t m = 0;
    for (FileRecord *file = file_table; file; file = file->next)
        m++;
    msg_progress("retrieving missing file information\n");
    uint32_t i = 0;
    for (FileRecord *file = file_table; file; file = file->next) {
        ++i;
        poll_gui_events();
        GuiProgressLinePercent(i, percent(i, m));
        scan_measure_file(file);
    }
    // The measurement leaves no context; the import's own stays current.
    src_current = guard.context;
}

} // namespace

void stree_import_browse_info()
{
    const char *failure = nullptr;
    {
        Database database;
        ContextGuard guard;
        try {
            if (!BSCOpen(database_read_base ? database_read_base : "", &database.handle))
                throw ImportFailure{"opening"};
            Bsc *bsc = database.handle;
            GuiProgressSetFileLabel("");
            GuiProgressSetLineLabel("");
            GuiProgressSetFileLabel("Database Read: ");
            GuiProgressSetLineLabel("Record: ");

            phase_files(bsc);
            Array<BscInstance> instances(bsc);
            if (!instances.fetch([&](BscInstance **a, uint32_t *n) {
                    return BSCGetOverloadArray(bsc, "*", BSC_MASK_TYPES | BSC_MASK_CLASSES, a, n);
                }))
                throw ImportFailure{"reading"};
            phase_language(bsc, instances);
            src_top_file = nullptr;
            current_include_node = nullptr;
            guard.install();
            phase_types(bsc, guard, instances);
            phase_uses(bsc, guard, instances);
            phase_bases(bsc, guard, instances);
            phase_enumerators(bsc, guard, instances);
            instances.release();
            time_database_read += elapsed_ms();
            phase_measure(guard);
            time_analysis += elapsed_ms();
        } catch (const ImportFailure &f) {
            failure = f.word;
        }
    }
    if (failure) {
        msg_alert("error %s database - execution stopped\n", failure);
        jump_run_abort_point();
    }
}
