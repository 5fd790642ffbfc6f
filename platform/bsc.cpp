// Browse-information library: the production form (no reader, BSCOpen fails)
// and the test form that serves a text fixture.
#include "platform/bsc.h"

#include <fnmatch.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Only BSCOpen looks at this switch. A handle opened while it was on keeps working after it is
// turned off.
bool test_form_on = false;
int open_handles = 0;
int live_arrays = 0;
void (*call_hook)(const char *) = nullptr;

// Handle tags: the high byte tells instances, definitions and references
// apart, so that a handle of one kind passed for another is recognised.
constexpr uint32_t TAG_INSTANCE = 0x01000000;
constexpr uint32_t TAG_DEFINITION = 0x02000000;
constexpr uint32_t TAG_REFERENCE = 0x03000000;
// The 24 bits below the tag carry the index, so the third definition in the fixture has the handle
// 0x02000002.
constexpr uint32_t TAG_MASK = 0xFF000000;

struct Place {
    std::string file;
    uint32_t line = 0;
};

// The relation lists hold indexes into Bsc::instances rather than pointers, because that vector
// grows and may move its elements while the fixture is being loaded.
struct Instance {
    std::string label;
    std::string name;
    uint32_t type = 0;
    uint32_t attributes = 0;
    std::vector<Place> definitions;
    std::vector<Place> references;
    std::vector<size_t> uses, used_by, bases;
};

// Locates one place: an index into Bsc::instances, then one into that instance's definitions or
// references, depending on which table of Bsc holds the entry.
struct Place_ref {
    size_t instance;
    size_t index;
};

void note(const char *operation)
{
    if (call_hook)
        call_hook(operation);
}

// Base 0 lets the prefix choose the radix: "16" and "0x10" both give 16, and "010" gives 8. A word
// with anything left after the number is refused, and value is then unchanged.
bool parse_number(const std::string &word, uint32_t &value)
{
    if (word.empty())
        return false;
    char *end = nullptr;
    unsigned long v = std::strtoul(word.c_str(), &end, 0);
    if (*end)
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// Looks at the low byte alone, so 0x0110 counts as 0x10, a member function. Labels, segments,
// groups, programs and unknown codes give 0, which no partial mask can select.
uint32_t type_group(uint32_t type)
{
    switch (type & 0xFF) {
    case BSC_TYPE_PARAMETER:
    case BSC_TYPE_VARIABLE:
    case BSC_TYPE_CONSTANT:
    case BSC_TYPE_ENUMERATOR:
    case BSC_TYPE_MEMBER_VARIABLE:
        return BSC_MASK_VARIABLES;
    case BSC_TYPE_FUNCTION:
    case BSC_TYPE_MEMBER_FUNCTION:
        return BSC_MASK_FUNCTIONS;
    case BSC_TYPE_MACRO:
        return BSC_MASK_MACROS;
    case BSC_TYPE_TYPEDEF:
    case BSC_TYPE_STRUCT:
    case BSC_TYPE_ENUM:
    case BSC_TYPE_UNION:
        return BSC_MASK_TYPES;
    case BSC_TYPE_CLASS:
        return BSC_MASK_CLASSES;
    default:
        return 0;
    }
}

// The full mask needs its own test, since types of group 0 would otherwise never pass. Mask 0x3
// selects a function (group 0x2) but not a macro (group 0x4).
bool mask_selects(uint32_t mask, uint32_t type)
{
    if ((mask & BSC_MASK_ALL) == BSC_MASK_ALL)
        return true;
    return (mask & type_group(type)) != 0;
}

// Copies the items into a malloc block, which BSCDisposeArray releases with free, so T must be a
// plain type without a destructor. The live count rises only when the allocation succeeded.
template <typename T>
T *hand_out(const std::vector<T> &items)
{
    // One element at least, so that an empty array is still a distinct block.
    T *array = static_cast<T *>(std::malloc(sizeof(T) * (items.size() + 1)));
    if (!array)
        return nullptr;
    for (size_t i = 0; i < items.size(); i++)
        array[i] = items[i];
    live_arrays++;
    return array;
}

} // namespace

// Everything behind one open handle. It is filled by load and, apart from formatted, stays
// unchanged until BSCClose, which is why pointers into its strings can be handed to callers.
struct Bsc {
    std::vector<std::string> modules;
    std::vector<Instance> instances;
    std::vector<Place_ref> definitions;   // handle index -> place
    std::vector<Place_ref> references;
    std::map<std::string, size_t> labels;
    // Only the presence of a key counts. The line "fail defarray f" is stored as "defarray f", and
    // "fail modules" as "modules".
    std::map<std::string, bool> failures;   // "operation item"
    std::string formatted;

    // The match is exact: a failure recorded without an item does not make the operation fail for
    // particular items, nor the other way round.
    bool fails(const std::string &operation, const std::string &item = "") const
    {
        return failures.count(item.empty() ? operation : operation + " " + item) != 0;
    }

    // Gives null for a handle of another kind or an index past the end. Callers use this as their
    // check of the handle before they touch the instance.
    const Instance *instance(BscInstance handle) const
    {
        if ((handle & TAG_MASK) != TAG_INSTANCE)
            return nullptr;
        size_t index = handle & ~TAG_MASK;
        return index < instances.size() ? &instances[index] : nullptr;
    }

    bool load(const char *path);
    size_t label(const std::string &word, bool create);
};

// Finds the index for a label. With create, an unknown label gets a new, still empty instance at
// the end; without it the answer is SIZE_MAX. Adding an instance may move the vector, so
// references into instances taken before the call must not be used after it.
size_t Bsc::label(const std::string &word, bool create)
{
    auto it = labels.find(word);
    if (it != labels.end())
        return it->second;
    if (!create)
        return SIZE_MAX;
    // The size before the append is the index the new instance is about to get, so the label has
    // to be entered first.
    labels[word] = instances.size();
    instances.emplace_back();
    instances.back().label = word;
    return instances.size() - 1;
}

// Stops at the first line it cannot understand and leaves the object partly filled; BSCOpen then
// deletes it.
bool Bsc::load(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    // Instances may be named before their "inst" line; every label must have
    // one in the end.
    std::map<std::string, bool> declared;
    while (std::getline(in, line)) {
        // The file is opened in binary and getline removes only the line feed, so a carriage
        // return would otherwise end up in names and paths.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword) || keyword[0] == '#')
            continue;
        if (keyword == "module") {
            std::string rest;
            // Takes the whole rest of the line, so a path may contain blanks.
            std::getline(words >> std::ws, rest);
            if (rest.empty())
                return false;
            modules.push_back(rest);
        } else if (keyword == "inst") {
            std::string label_word, type_word, attr_word, name;
            if (!(words >> label_word >> type_word >> attr_word))
                return false;
            std::getline(words >> std::ws, name);
            // The label may already exist through an earlier def, ref or relation line; its places
            // and relations are kept and only type, attributes and name are filled in. The name
            // may be empty.
            Instance &inst = instances[label(label_word, true)];
            if (!parse_number(type_word, inst.type) || !parse_number(attr_word, inst.attributes))
                return false;
            inst.name = name;
            declared[label_word] = true;
        } else if (keyword == "def" || keyword == "ref") {
            std::string label_word, file, line_word;
            Place place;
            if (!(words >> label_word >> file >> line_word) || !parse_number(line_word, place.line))
                return false;
            place.file = file;
            // The label is resolved before the reference to its place list is taken, since
            // creating it could move the instances.
            size_t index = label(label_word, true);
            std::vector<Place> &places = keyword == "def" ? instances[index].definitions
                                                          : instances[index].references;
            // The place goes in first, so that size() - 1 is its index. After "def f", "def g",
            // "def f" the definition table holds {f,0}, {g,0}, {f,1}, and the last entry has the
            // handle 0x02000002.
            places.push_back(place);
            (keyword == "def" ? definitions : references).push_back({index, places.size() - 1});
        } else if (keyword == "uses" || keyword == "usedby" || keyword == "base") {
            std::string label_word, other;
            if (!(words >> label_word))
                return false;
            size_t index = label(label_word, true);
            while (words >> other) {
                size_t target = label(other, true);
                // Fetched anew for each word, after the target lookup, because that lookup may
                // have added an instance and moved the vector.
                Instance &inst = instances[index];
                (keyword == "uses" ? inst.uses : keyword == "usedby" ? inst.used_by : inst.bases)
                    .push_back(target);
            }
        } else if (keyword == "fail") {
            std::string operation, item;
            if (!(words >> operation))
                return false;
            std::getline(words >> std::ws, item);
            failures[item.empty() ? operation : operation + " " + item] = true;
        } else {
            return false;
        }
    }
    // Catches labels that were only mentioned, for example a misspelt target of a "uses" line.
    for (const Instance &inst : instances)
        if (!declared.count(inst.label))
            return false;
    return true;
}

namespace {

// The definition or reference handles of an instance, in fixture order.
bool place_array(Bsc *handle, BscInstance instance, const char *operation, const char *failure,
                 uint32_t tag, uint32_t **out, uint32_t *count)
{
    // A null handle, an unknown instance or a failure set in the fixture leaves out and count
    // untouched.
    if (!handle)
        return false;
    note(operation);
    const Instance *inst = handle->instance(instance);
    if (!inst || handle->fails(failure, inst->label))
        return false;
    const std::vector<Place_ref> &table = tag == TAG_DEFINITION ? handle->definitions
                                                                : handle->references;
    std::vector<uint32_t> found;
    size_t index = instance & ~TAG_MASK;
    // The handle carries the position in the table shared by all instances, not the position
    // within this one: with definitions in the order f, g, f, instance f gets 0x02000000 and
    // 0x02000002.
    for (size_t i = 0; i < table.size(); i++)
        if (table[i].instance == index)
            found.push_back(static_cast<uint32_t>(tag | i));
    *out = hand_out(found);
    *count = static_cast<uint32_t>(found.size());
    return *out != nullptr;
}

} // namespace

void bsc_test_form(bool on) { test_form_on = on; }
int bsc_test_open_handles() { return open_handles; }
int bsc_test_live_arrays() { return live_arrays; }
void bsc_test_set_call_hook(void (*hook)(const char *)) { call_hook = hook; }

// Clears the caller's handle before anything can fail, so a failed open leaves null, which the
// other operations refuse. The hook is told of an open even when loading then fails, but not when
// the test form is off.
bool BSCOpen(const char *path, Bsc **handle)
{
    if (handle)
        *handle = nullptr;
    if (!test_form_on || !path || !handle)
        return false;
    note("BSCOpen");
    Bsc *bsc = new Bsc;
    if (!bsc->load(path)) {
        delete bsc;
        return false;
    }
    *handle = bsc;
    open_handles++;
    return true;
}

// Ends the life of every text obtained through the handle. Arrays are separate blocks that are not
// freed here; the caller gives them back through BSCDisposeArray, which wants a non-null handle.
bool BSCClose(Bsc *handle)
{
    if (!handle)
        return false;
    note("BSCClose");
    delete handle;
    open_handles--;
    return true;
}

// Serves the arrays of every query, since all come from hand_out. The handle is only tested for
// null. A null array is ignored and leaves the count alone.
void BSCDisposeArray(Bsc *handle, void *array)
{
    if (!handle || !array)
        return;
    note("BSCDisposeArray");
    std::free(array);
    live_arrays--;
}

bool BSCGetAllModulesArray(Bsc *handle, BscModule **modules, uint32_t *count)
{
    if (!handle)
        return false;
    note("BSCGetAllModulesArray");
    if (handle->fails("modules"))
        return false;
    std::vector<BscModule> indices;
    // A module index has 16 bits, so the list ends after index 0xFFFF; a larger one would wrap
    // round to an earlier module.
    for (size_t i = 0; i < handle->modules.size() && i <= 0xFFFF; i++)
        indices.push_back(static_cast<BscModule>(i));
    *modules = hand_out(indices);
    *count = static_cast<uint32_t>(indices.size());
    return *modules != nullptr;
}

bool BSCImodInfo(Bsc *handle, BscModule module, const char **name)
{
    if (!handle)
        return false;
    note("BSCImodInfo");
    // The range test must come first, because the failure lookup already reads the module's path.
    if (module >= handle->modules.size() || handle->fails("modinfo", handle->modules[module]))
        return false;
    *name = handle->modules[module].c_str();
    return true;
}

// With flags 0 fnmatch distinguishes case, lets "*" match "/" as well and also understands bracket
// sets. No match is still a success: count is 0 and the array, not null, has to be given back.
bool BSCGetOverloadArray(Bsc *handle, const char *pattern, uint32_t mask, BscInstance **instances,
                         uint32_t *count)
{
    if (!handle || !pattern)
        return false;
    note("BSCGetOverloadArray");
    if (handle->fails("overload"))
        return false;
    std::vector<BscInstance> found;
    for (size_t i = 0; i < handle->instances.size(); i++) {
        const Instance &inst = handle->instances[i];
        if (mask_selects(mask, inst.type) && fnmatch(pattern, inst.name.c_str(), 0) == 0)
            found.push_back(static_cast<BscInstance>(TAG_INSTANCE | i));
    }
    *instances = hand_out(found);
    *count = static_cast<uint32_t>(found.size());
    return *instances != nullptr;
}

// Writes the three outputs only on success. The name points into the instance and is not a copy.
bool BSCIinstInfo(Bsc *handle, BscInstance instance, const char **name, uint32_t *type,
                  uint32_t *attributes)
{
    if (!handle)
        return false;
    note("BSCIinstInfo");
    const Instance *inst = handle->instance(instance);
    if (!inst || handle->fails("instinfo", inst->label))
        return false;
    *name = inst->name.c_str();
    *type = inst->type;
    *attributes = inst->attributes;
    return true;
}

bool BSCGetDefArray(Bsc *handle, BscInstance instance, BscDefinition **definitions,
                    uint32_t *count)
{
    return place_array(handle, instance, "BSCGetDefArray", "defarray", TAG_DEFINITION, definitions,
                       count);
}

// Here the display form is the name unchanged. It is copied into the handle, so the result does
// not depend on the caller's buffer.
const char *BSCFormatDname(Bsc *handle, const char *name)
{
    if (!handle || !name)
        return nullptr;
    note("BSCFormatDname");
    handle->formatted = name;
    return handle->formatted.c_str();
}

namespace {

// Resolves a handle in two steps, through the table entry to the place in its instance. With
// definitions in the order f, g, f, handle 0x02000002 leads to {f,1}, and its failure is looked up
// as "definfo f:2", counted from 1.
bool place_info(Bsc *handle, uint32_t tag, const char *operation, uint32_t item,
                const char **file, uint32_t *line)
{
    const std::vector<Place_ref> &table = tag == TAG_DEFINITION ? handle->definitions
                                                                : handle->references;
    if ((item & TAG_MASK) != tag || (item & ~TAG_MASK) >= table.size())
        return false;
    const Place_ref &ref = table[item & ~TAG_MASK];
    const Instance &inst = handle->instances[ref.instance];
    if (handle->fails(operation, inst.label + ":" + std::to_string(ref.index + 1)))
        return false;
    const Place &place = tag == TAG_DEFINITION ? inst.definitions[ref.index]
                                               : inst.references[ref.index];
    *file = place.file.c_str();
    *line = place.line;
    return true;
}

// The member pointer chooses which list is read. The mask is applied to the related instances, not
// to the one asked about, and the order and any repeats of the fixture are kept.
bool relation_array(Bsc *handle, BscInstance instance, const char *operation, const char *failure,
                    std::vector<size_t> Instance::*list, uint32_t mask, BscInstance **out,
                    uint32_t *count)
{
    if (!handle)
        return false;
    note(operation);
    const Instance *inst = handle->instance(instance);
    if (!inst || handle->fails(failure, inst->label))
        return false;
    std::vector<BscInstance> found;
    for (size_t index : inst->*list)
        if (mask_selects(mask, handle->instances[index].type))
            found.push_back(static_cast<BscInstance>(TAG_INSTANCE | index));
    *out = hand_out(found);
    *count = static_cast<uint32_t>(found.size());
    return *out != nullptr;
}

} // namespace

bool BSCIdefInfo(Bsc *handle, BscDefinition definition, const char **file, uint32_t *line)
{
    if (!handle)
        return false;
    note("BSCIdefInfo");
    return place_info(handle, TAG_DEFINITION, "definfo", definition, file, line);
}

bool BSCIrefInfo(Bsc *handle, BscReference reference, const char **file, uint32_t *line)
{
    if (!handle)
        return false;
    note("BSCIrefInfo");
    // An instance handle is recognised by its tag and fails under the bare label, "refinfo f",
    // while a reference handle fails under "refinfo f:1". An instance handle out of range falls
    // through to place_info, which refuses its tag.
    if (const Instance *inst = handle->instance(reference)) {
        if (inst->references.empty() || handle->fails("refinfo", inst->label))
            return false;
        *file = inst->references.front().file.c_str();
        *line = inst->references.front().line;
        return true;
    }
    return place_info(handle, TAG_REFERENCE, "refinfo", reference, file, line);
}

bool BSCGetRefArray(Bsc *handle, BscInstance instance, BscReference **references,
                    uint32_t *count)
{
    return place_array(handle, instance, "BSCGetRefArray", "refarray", TAG_REFERENCE, references,
                       count);
}

// Reads only what "usedby" lines recorded. The loader does not derive it from "uses" lines, so a
// fixture has to state both directions if it needs both.
bool BSCGetUsedByArray(Bsc *handle, BscInstance instance, uint32_t mask, BscInstance **users,
                       uint32_t *count)
{
    return relation_array(handle, instance, "BSCGetUsedByArray", "usedby", &Instance::used_by,
                          mask, users, count);
}

bool BSCGetUsesArray(Bsc *handle, BscInstance instance, uint32_t mask, BscInstance **used,
                     uint32_t *count)
{
    return relation_array(handle, instance, "BSCGetUsesArray", "uses", &Instance::uses, mask,
                          used, count);
}

// The full mask lets bases through whatever their type code.
bool BSCGetBaseArray(Bsc *handle, BscInstance instance, BscInstance **bases, uint32_t *count)
{
    return relation_array(handle, instance, "BSCGetBaseArray", "base", &Instance::bases,
                          BSC_MASK_ALL, bases, count);
}
