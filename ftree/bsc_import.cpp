// Browse-information import: the function model and the file table from a
// ".bsc" file, read through the browse-information library in five phases
// (files, language, definitions, calls, file statistics).
#include <cstring>
#include <string>

#include "core/browse_import.h"
#include "core/files.h"
#include "core/nametab.h"
#include "core/poll.h"
#include "core/source.h"
#include "core/utils.h"
#include "ftree/model.h"
#include "ftree/pending.h"
#include "ftree/settings.h"

namespace {

// Name of an instance as the model takes it: the display form, cut before a
// parameter list ("f(int)" is "f"); empty when the instance is to be passed
// over.
std::string function_name(Bsc *bsc, const char *name)
{
    std::string text = browse_import_display_name(bsc, name);
    size_t paren = text.find('(');
    if (paren != std::string::npos && paren > 0)
        text.erase(paren);
    return text;
}

const char *type_text(uint32_t attributes)
{
    return (attributes & BSC_ATTR_STATIC) ? "static [?]" : "[?]";
}

FunctionEntry *find_function(const std::string &name, const char *type, uint32_t mode)
{
    return ftree_find_function(name.c_str(), type, function_table[hash_name(name.c_str())], mode);
}

// A function instance as the model takes it: name and type text.
struct Function {
    std::string name;
    const char *type;
};

bool describe(Bsc *bsc, BscInstance instance, Function &function)
{
    const char *name = nullptr;
    uint32_t code = 0, attributes = 0;
    if (!BSCIinstInfo(bsc, instance, &name, &code, &attributes))
        return false;
    function.name = function_name(bsc, name);
    function.type = type_text(attributes);
    return !function.name.empty();
}

// Calls visit(instance, function, definition index, module path, model line)
// for every definition place that the library describes.
template <typename Visit>
void walk_definitions(Bsc *bsc, const BscArray<BscInstance> &functions, Visit visit)
{
    for (uint32_t i = 0; i < functions.count; i++) {
        browse_import_progress(i + 1, functions.count);
        BscInstance instance = functions.items[i];
        Function function;
        const char *name = nullptr;
        uint32_t code = 0, attributes = 0;
        if (!BSCIinstInfo(bsc, instance, &name, &code, &attributes))
            continue;
        BscArray<BscDefinition> definitions(bsc);
        if (!definitions.fetch(
                [&](BscDefinition **a, uint32_t *n) { return BSCGetDefArray(bsc, instance, a, n); }))
            continue;
        function.name = function_name(bsc, name);
        function.type = type_text(attributes);
        if (function.name.empty())
            continue;
        for (uint32_t d = 0; d < definitions.count; d++) {
            poll_gui_events();
            const char *module;
            uint32_t line;
            if (!BSCIdefInfo(bsc, definitions.items[d], &module, &line))
                continue;
            visit(instance, function, d, module, browse_import_line(line));
        }
    }
}

// The function defined at the current place, entered when it is new (a new
// one counts in its file when count is set).
FunctionEntry *defined_function(const Function &function, FileRecord *file, bool count)
{
    if (FunctionEntry *entry = find_function(function.name, function.type, FUNC_DEFINED))
        return entry;
    FunctionEntry *entry = ftree_add_function(function.name.c_str(), function.type, FUNC_DEFINED);
    if (count)
        file->item_count++;
    return entry;
}

void phase_definitions(Bsc *bsc, BrowseImportContext &context, const BscArray<BscInstance> &functions)
{
    browse_import_phase("Phase 3 of 5");
    walk_definitions(bsc, functions, [&](BscInstance, const Function &function, uint32_t, const char *module,
                                         uint32_t line) {
        FileRecord *file = browse_import_file(module);
        file->flags |= FILE_SCANNED;
        context.set_place(file, line, FILE_PSEUDO_DIR);
        defined_function(function, file, true);
    });
}

// A function only called gets the place of its first reference.
void place_at_first_reference(Bsc *bsc, BscInstance instance, FunctionRecord *record)
{
    BscArray<BscReference> references(bsc);
    const char *module;
    uint32_t line;
    if (references.fetch([&](BscReference **a, uint32_t *n) { return BSCGetRefArray(bsc, instance, a, n); }) &&
        BSCIrefInfo(bsc, references.items[0], &module, &line)) {
        record->file = browse_import_file(module);
        record->line = browse_import_line(line);
    }
}

void phase_calls(Bsc *bsc, BrowseImportContext &context, const BscArray<BscInstance> &functions)
{
    browse_import_phase("Phase 4 of 5");
    walk_definitions(bsc, functions, [&](BscInstance instance, const Function &function, uint32_t d,
                                         const char *module, uint32_t line) {
        BscArray<BscInstance> used(bsc);
        if (!used.fetch([&](BscInstance **a, uint32_t *n) {
                return BSCGetUsesArray(bsc, instance, BSC_MASK_FUNCTIONS, a, n);
            }))
            return;
        FileRecord *file = browse_import_file(module);
        context.set_place(file, line, FILE_PSEUDO_DIR);
        // The definition's file is the translation unit that static
        // functions are looked up in.
        main_context = context.context();
        FunctionEntry *caller = defined_function(function, file, d == 0);
        for (uint32_t u = 0; u < used.count; u++) {
            poll_gui_events();
            Function callee_function;
            if (!describe(bsc, used.items[u], callee_function))
                continue;
            FunctionEntry *callee = find_function(callee_function.name, callee_function.type, FUNC_CALLED);
            if (!callee) {
                callee = ftree_add_function(callee_function.name.c_str(), callee_function.type, FUNC_CALLED);
                place_at_first_reference(bsc, used.items[u], callee->record);
            }
            ftree_add_call(callee_function.name.c_str(), caller, callee);
        }
    });
}

void import_phases(Bsc *bsc)
{
    browse_import_files(bsc, "Phase 1 of 5", FILE_PSEUDO_DIR);
    BscArray<BscInstance> types(bsc);
    if (!types.fetch([&](BscInstance **a, uint32_t *n) {
            return BSCGetOverloadArray(bsc, "*", BSC_MASK_TYPES | BSC_MASK_CLASSES, a, n);
        }))
        throw BrowseImportFailure{"reading"};
    browse_import_language(bsc, types, "Phase 2 of 5");
    types.release();
    BscArray<BscInstance> functions(bsc);
    if (!functions.fetch([&](BscInstance **a, uint32_t *n) {
            return BSCGetOverloadArray(bsc, "*", BSC_MASK_FUNCTIONS, a, n);
        }))
        throw BrowseImportFailure{"reading"};
    BrowseImportContext context;
    context.install(false);
    main_context = nullptr;
    phase_definitions(bsc, context, functions);
    phase_calls(bsc, context, functions);
    functions.release();
    time_database_read += elapsed_ms();
    browse_import_measure_files("Phase 5 of 5");
    time_analysis += elapsed_ms();
}

} // namespace

void ftree_import_browse_info()
{
    browse_import_run(import_phases);
}
