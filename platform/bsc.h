// Browse-information library: the fifteen operations through which both
// engines import a browse-information (".bsc") file.
//
// No reader for ".bsc" files exists on Linux: in the production form BSCOpen
// fails, and every other operation fails (or gives null) for the null handle
// it leaves. The test form, switched on only by tests (bsc_test_form), serves
// browse information from a text fixture of our own (format below) with the
// same operations, so that the importers run end to end.
//
// Every operation that reports success does so with true. Texts handed out
// (module, instance and file names) belong to the library and stay valid
// until BSCClose; the text of BSCFormatDname until the next BSCFormatDname.
// Arrays handed out belong to the caller until it gives them back with
// BSCDisposeArray.
#pragma once
#include <cstdint>

struct Bsc;

using BscModule = uint16_t;       // module index
using BscInstance = uint32_t;     // instance handle
using BscDefinition = uint32_t;   // definition handle
using BscReference = uint32_t;    // reference handle

// Instance type codes (BSCIinstInfo; importers examine the low byte).
enum : uint32_t {
    BSC_TYPE_FUNCTION = 1,
    BSC_TYPE_LABEL = 2,
    BSC_TYPE_PARAMETER = 3,
    BSC_TYPE_VARIABLE = 4,
    BSC_TYPE_CONSTANT = 5,
    BSC_TYPE_MACRO = 6,
    BSC_TYPE_TYPEDEF = 7,
    BSC_TYPE_STRUCT = 8,
    BSC_TYPE_ENUM = 9,
    BSC_TYPE_ENUMERATOR = 10,
    BSC_TYPE_UNION = 11,
    BSC_TYPE_SEGMENT = 12,
    BSC_TYPE_GROUP = 13,
    BSC_TYPE_PROGRAM = 14,
    BSC_TYPE_CLASS = 15,
    BSC_TYPE_MEMBER_FUNCTION = 16,
    BSC_TYPE_MEMBER_VARIABLE = 17,
};

// Instance attribute bits (BSCIinstInfo).
enum : uint32_t {
    BSC_ATTR_STATIC = 0x2,
};

// Kind masks of the array queries. Each bit selects a group of type codes:
// 0x1 variables, parameters, constants, enumerators and member variables;
// 0x2 functions and member functions; 0x4 macros; 0x8 typedefs, structs,
// enums and unions; 0x10 classes. A mask holding all of 0x3ff selects every
// instance, whatever its type code.
enum : uint32_t {
    BSC_MASK_VARIABLES = 0x1,
    BSC_MASK_FUNCTIONS = 0x2,
    BSC_MASK_MACROS = 0x4,
    BSC_MASK_TYPES = 0x8,
    BSC_MASK_CLASSES = 0x10,
    BSC_MASK_ALL = 0x3ff,
};

bool BSCOpen(const char *path, Bsc **handle);
bool BSCClose(Bsc *handle);
// The modules (source files) of the database.
bool BSCGetAllModulesArray(Bsc *handle, BscModule **modules, uint32_t *count);
bool BSCImodInfo(Bsc *handle, BscModule module, const char **name);
// Gives back an array of any of the queries.
void BSCDisposeArray(Bsc *handle, void *array);
// The instances whose name matches the pattern ("*" and "?" wildcards) and
// whose type code the mask selects.
bool BSCGetOverloadArray(Bsc *handle, const char *pattern, uint32_t mask, BscInstance **instances,
                         uint32_t *count);
bool BSCIinstInfo(Bsc *handle, BscInstance instance, const char **name, uint32_t *type,
                  uint32_t *attributes);
bool BSCGetDefArray(Bsc *handle, BscInstance instance, BscDefinition **definitions,
                    uint32_t *count);
// The display form of an instance name; null when the handle is null.
const char *BSCFormatDname(Bsc *handle, const char *name);
// File and line (counted from 0) of a definition.
bool BSCIdefInfo(Bsc *handle, BscDefinition definition, const char **file, uint32_t *line);
// The instances (selected by the mask) that use the instance, and that the
// instance uses (for an enum: its enumerators).
bool BSCGetUsedByArray(Bsc *handle, BscInstance instance, uint32_t mask, BscInstance **users,
                       uint32_t *count);
bool BSCGetUsesArray(Bsc *handle, BscInstance instance, uint32_t mask, BscInstance **used,
                     uint32_t *count);
bool BSCGetRefArray(Bsc *handle, BscInstance instance, BscReference **references,
                    uint32_t *count);
// File and line (counted from 0) of a reference. Given an instance handle
// instead, the place of that instance's first reference.
bool BSCIrefInfo(Bsc *handle, BscReference reference, const char **file, uint32_t *line);
bool BSCGetBaseArray(Bsc *handle, BscInstance instance, BscInstance **bases, uint32_t *count);

// ---- Test form ----
//
// With the test form on, BSCOpen reads the file it is given as a fixture of
// lines (blank lines and lines beginning with '#' are ignored; words are
// separated by blanks; a label is a word naming an instance in the fixture):
//   module PATH                 a module, in order
//   inst LABEL TYPE ATTR NAME   an instance: type code, attribute bits
//                               (decimal or 0x hexadecimal) and its name,
//                               the rest of the line
//   def LABEL FILE LINE         a definition place of the instance
//   ref LABEL FILE LINE         a reference of the instance
//   uses LABEL LABEL...         instances that the first one uses
//   usedby LABEL LABEL...       instances that use the first one
//   base LABEL LABEL...         base classes of the first one
//   fail OPERATION [ITEM]       that operation fails for that item: "modules",
//                               "overload" (no item); "modinfo" (module
//                               path); "instinfo", "defarray", "usedby",
//                               "uses", "refarray", "base" (label);
//                               "definfo", "refinfo" (LABEL:N, the Nth
//                               place of the instance from 1; "refinfo"
//                               with a label alone: the instance handle)
// Lines, names and files are passed through as written. A fixture that
// cannot be read, or a line that cannot be understood, makes BSCOpen fail.

// Switches the test form on or off (off at the start of the process).
void bsc_test_form(bool on);
// Handles open and arrays handed out and not given back, counted over
// every handle of the process.
int bsc_test_open_handles();
int bsc_test_live_arrays();
// Called with the operation's name ("BSCGetUsedByArray" ...) at the start of
// every operation of the test form; null for none.
void bsc_test_set_call_hook(void (*hook)(const char *operation));
