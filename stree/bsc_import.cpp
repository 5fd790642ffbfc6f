// Browse-information import: the data-type model and the file table from a
// ".bsc" file, read through the browse-information library in seven phases
// (files, language, types, uses, base classes, enumerators, file sizes).
#include <string>

#include "core/browse_import.h"
#include "core/files.h"
#include "core/nametab.h"
#include "core/poll.h"
#include "core/settings.h"
#include "core/source.h"
#include "core/utils.h"
#include "stree/model.h"
#include "stree/reports.h"

namespace {

// Turns the type records of a browse file into the structure tree's own entries, members and base
// links. import_phases sets the order: files first, then the array of type instances, which phases
// 2 to 6 share. Phase 3 creates the defined types, and the later phases look names up first and
// create just what is still absent. walk_definition_places drives phases 3 and 4 and moves the
// source context to each definition place before the model is touched. Names are spelled with
// their tag word in all phases, because an entry is found again by that exact text.
const char *pseudo_dir()
{
    return user_defined_dir ? user_defined_dir : FILE_PSEUDO_DIR;
}

// Decides on the low byte alone, so a code of 0x0108 counts as 8 and passes. With the second
// argument false, 9 and 11 are refused as well; phase_bases asks this way because it has no use
// for enums and unions.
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

// A type as the model knows it: the name with its tag word, and the kind bit that goes with it.
// Both come from one code, so they must be passed on together.
struct TypeName {
    std::string name;
    uint32_t kind;
};

// Code 8 with the display name Foo gives "struct Foo" and TYPE_STRUCT, while a typedef (code 7)
// keeps the bare name. Other codes give the bare name and kind 0. That case is reachable for base
// classes, whose codes phase_bases does not filter.
TypeName type_name(Bsc *bsc, const char *name, uint32_t code)
{
    std::string display = browse_import_display_name(bsc, name);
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

// Searches just the hash bucket of the full spelling, so "Foo" and "struct Foo" are separate
// lookups. The callers take null as a sign to create the entry.
TypeEntry *find_type(const std::string &name)
{
    return stree_find_type_in_chain(name.c_str(), type_table[hash_name(name.c_str())]);
}

// Finds the type of a definition place or creates it there (with its plain
// name aliases for the tagged kinds); a new type counts in its file.
TypeEntry *find_or_create_at_place(const TypeName &type, FileRecord *file, bool count)
{
    // A known type returns before the counting below. A type defined in three files therefore
    // counts once, in the file where it was first met.
    if (TypeEntry *entry = find_type(type.name))
        return entry;
    TypeEntry *entry = stree_intern_type(type.name.c_str(), type.kind);
    if (type.kind & (TYPE_STRUCT | TYPE_UNION | TYPE_ENUM | TYPE_CLASS))
        stree_add_plain_name_alias(type.name.c_str(), entry, type.kind);
    if (count)
        file->item_count++;
    return entry;
}

// Phases 3 and 4 walk the same instances and their definition places: at
// each place the owner type is found or created (a new type counts in its
// file: in phase 3 always, in phase 4 at the instance's first place only).
template <typename AtPlace>
void walk_definition_places(Bsc *bsc, BrowseImportContext &guard, const BscArray<BscInstance> &instances,
                            bool count_every_place, AtPlace at_place)
{
    // Instances that give no info, are no types or have no definition array are skipped without
    // ending the walk, so one unreadable record does not stop the import.
    for (uint32_t i = 0; i < instances.count; i++) {
        browse_import_progress(i + 1, instances.count);
        const char *name;
        uint32_t code, attributes;
        if (!BSCIinstInfo(bsc, instances.items[i], &name, &code, &attributes) ||
            !is_type_code(code))
            continue;
        BscArray<BscDefinition> definitions(bsc);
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
            FileRecord *file = browse_import_file(file_name);
            file->flags |= FILE_SCANNED;
            // The place is set before the lookup and before at_place, so that model calls made
            // from there run with this definition's file and line as the current source position.
            guard.set_place(file, browse_import_line(line), pseudo_dir());
            at_place(instances.items[i],
                     find_or_create_at_place(type, file, count_every_place || d == 0));
        }
    }
}

void phase_types(Bsc *bsc, BrowseImportContext &guard, const BscArray<BscInstance> &instances)
{
    browse_import_phase("Phase 3 of 7");
    // The callback is empty because finding or creating the entry, which the walk does itself, is
    // all this phase needs. Running it first lets the later phases find the defined types by name.
    walk_definition_places(bsc, guard, instances, true, [](BscInstance, TypeEntry *) {});
}

// The users of a type get a member "[?]" of it; a user not known yet is
// created at its first reference.
void phase_uses(Bsc *bsc, BrowseImportContext &guard, const BscArray<BscInstance> &instances)
{
    browse_import_phase("Phase 4 of 7");
    walk_definition_places(bsc, guard, instances, false, [&](BscInstance instance, TypeEntry *owner) {
        BscArray<BscInstance> users(bsc);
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
            // A user created here gets neither a plain name alias nor a count in a file. Its
            // definition place is taken from the first reference, and it stays as the intern call
            // left it when no reference can be read.
            if (!user) {
                user = stree_intern_type(user_type.name.c_str(), user_type.kind);
                BscArray<BscReference> references(bsc);
                const char *ref_file;
                uint32_t ref_line;
                // The order of the conditions matters: items[0] may be looked at only after the
                // fetch has succeeded.
                if (references.fetch([&](BscReference **a, uint32_t *n) {
                        return BSCGetRefArray(bsc, users.items[u], a, n);
                    }) &&
                    BSCIrefInfo(bsc, references.items[0], &ref_file, &ref_line)) {
                    user->definition->file = file_find_or_add(ref_file);
                    user->definition->line = browse_import_line(ref_line);
                }
            }
            // The owner is the member's type and the user is the entry that receives the member.
            // The callback runs once per definition place, so an owner with two places offers the
            // same user twice; hence find-or-add.
            stree_find_or_add_member(owner->name, "[?]", user, 0, 0);
        }
    });
}

void phase_bases(Bsc *bsc, BrowseImportContext &guard, const BscArray<BscInstance> &instances)
{
    browse_import_phase("Phase 5 of 7");
    for (uint32_t i = 0; i < instances.count; i++) {
        browse_import_progress(i + 1, instances.count);
        const char *name;
        uint32_t code, attributes;
        if (!BSCIinstInfo(bsc, instances.items[i], &name, &code, &attributes) ||
            !is_type_code(code, false))
            continue;
        BscArray<BscInstance> bases(bsc);
        if (!bases.fetch([&](BscInstance **a, uint32_t *n) {
                return BSCGetBaseArray(bsc, instances.items[i], a, n);
            }))
            continue;
        TypeName type = type_name(bsc, name, code);
        TypeEntry *derived = find_type(type.name);
        if (!derived) {
            derived = stree_intern_type(type.name.c_str(), type.kind);
            // Just the tagged kinds get an alias. A typedef is already stored under its plain
            // name, so there is nothing to add for it.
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
                guard.context()->line = browse_import_line(ref_line);
            // The access word is passed as empty text, as none is taken from the browse data here.
            // The base goes by name, in the tagged spelling of type_name.
            stree_add_base_class(derived, base.name.c_str(), "");
        }
    }
}

void phase_enumerators(Bsc *bsc, BrowseImportContext &guard, const BscArray<BscInstance> &instances)
{
    browse_import_phase("Phase 6 of 7");
    for (uint32_t i = 0; i < instances.count; i++) {
        browse_import_progress(i + 1, instances.count);
        const char *name;
        uint32_t code, attributes;
        if (!BSCIinstInfo(bsc, instances.items[i], &name, &code, &attributes) ||
            (code & 0xFF) != 9)
            continue;
        BscArray<BscInstance> used(bsc);
        if (!used.fetch([&](BscInstance **a, uint32_t *n) {
                return BSCGetUsesArray(bsc, instances.items[i], BSC_MASK_ALL, a, n);
            }))
            continue;
        // This spelling must stay equal to the one type_name builds for code 9. Otherwise the
        // lookup would miss the entry made in phase 3 and a second one would be created.
        std::string enum_name = "enum " + browse_import_display_name(bsc, name);
        TypeEntry *entry = find_type(enum_name);
        if (!entry)
            entry = stree_intern_type(enum_name.c_str(), TYPE_ENUM);
        for (uint32_t u = 0; u < used.count; u++) {
            poll_gui_events();
            const char *member_name;
            uint32_t member_code, member_attributes;
            // The array holds whatever the enum uses; low byte 10 selects the enumerators and the
            // rest is passed over.
            if (!BSCIinstInfo(bsc, used.items[u], &member_name, &member_code, &member_attributes) ||
                (member_code & 0xFF) != 10)
                continue;
            std::string member = browse_import_display_name(bsc, member_name);
            const char *ref_file;
            uint32_t ref_line;
            if (BSCIrefInfo(bsc, used.items[u], &ref_file, &ref_line))
                guard.context()->line = browse_import_line(ref_line);
            // Each enumerator becomes a member of the enum's entry, with the fixed text "[enum]"
            // standing where other members have their type name.
            stree_add_member("[enum]", member.c_str(), entry, 0, 0);
        }
    }
}

void import_phases(Bsc *bsc)
{
    browse_import_files(bsc, "Phase 1 of 7", pseudo_dir());
    BscArray<BscInstance> instances(bsc);
    // One fetch serves phases 2 to 6. Without the array nothing can be imported, so a failure
    // leaves by exception instead of going on with an empty model.
    if (!instances.fetch([&](BscInstance **a, uint32_t *n) {
            return BSCGetOverloadArray(bsc, "*", BSC_MASK_TYPES | BSC_MASK_CLASSES, a, n);
        }))
        throw BrowseImportFailure{"reading"};
    browse_import_language(bsc, instances, "Phase 2 of 7");
    // The include position is cleared before the import context is installed, so that no top file
    // or include node from earlier work applies to the types created below.
    src_top_file = nullptr;
    current_include_node = nullptr;
    BrowseImportContext guard;
    guard.install(true);
    phase_types(bsc, guard, instances);
    phase_uses(bsc, guard, instances);
    phase_bases(bsc, guard, instances);
    phase_enumerators(bsc, guard, instances);
    // The array is given back as soon as the last phase that reads it is done; the file
    // measurement works without it.
    instances.release();
    time_database_read += elapsed_ms();
    browse_import_measure_files("Phase 7 of 7");
    // The measurement leaves no context; the import's own stays current.
    src_current = guard.context();
    time_analysis += elapsed_ms();
}

} // namespace

// stree_read_database hands this function to browse_import_if_named and skips its own table reader
// when that call returns true.
void stree_import_browse_info()
{
    browse_import_run(import_phases);
}
