// Steps that both engines' browse-information imports share: the open
// database and its arrays, the import's own source context, the progress of
// the phases, the file phase at the start and the file measurement at the
// end. The engines add the phases that fill their own models.
#pragma once
#include <cstdint>
#include <string>

#include "platform/bsc.h"

struct FileRecord;
struct SourceContext;

// Thrown by a phase that ends the import: word is "opening" or "reading".
struct BrowseImportFailure {
    const char *word;
};

// An array of the library, given back when it goes out of use.
template <typename T>
class BscArray {
public:
    explicit BscArray(Bsc *handle) : handle_(handle) {}
    ~BscArray() { release(); }
    BscArray(const BscArray &) = delete;
    BscArray &operator=(const BscArray &) = delete;

    T *items = nullptr;
    uint32_t count = 0;

    void release()
    {
        if (items)
            BSCDisposeArray(handle_, items);
        items = nullptr;
        count = 0;
    }
    // Fills the array through call(&items, &count); true when the call
    // succeeded with at least one element.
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

private:
    Bsc *handle_;
};

// The import's own blank source context. While the object lives the engine's
// current context, the top-level context and the current path text are saved;
// they come back when it goes.
class BrowseImportContext {
public:
    BrowseImportContext();
    ~BrowseImportContext();
    BrowseImportContext(const BrowseImportContext &) = delete;
    BrowseImportContext &operator=(const BrowseImportContext &) = delete;

    // Makes the import's context current: all fields zero, or with the
    // start values of a context that begins a file when initialise is set.
    void install(bool initialise);
    // Makes the file and line the current place and the file's directory and
    // name the current path text (empty for the pseudo file).
    void set_place(FileRecord *file, uint32_t line, const char *pseudo_dir);
    SourceContext *context() const { return context_; }

private:
    SourceContext *saved_current_;
    SourceContext *saved_main_;
    std::string saved_path_;
    SourceContext *context_ = nullptr;
};

// When the read base names a browse-information file (extension ".bsc" in
// any case), runs the engine's import without the scanner's line progress
// and gives true; otherwise gives false.
bool browse_import_if_named(void (*import)());

// Opens the read base with the library and runs the phases with its handle.
// Whatever way it ends, the handle is closed and the progress pane cleared;
// an open that fails or a BrowseImportFailure of a phase shows
// "error <word> database - execution stopped" and ends the run.
void browse_import_run(void (*phases)(Bsc *bsc));

// The language phase over the types and classes of the database: the first
// class switches C++ mode on (and the run is marked as a C++ run).
void browse_import_language(Bsc *bsc, const BscArray<BscInstance> &types, const char *title);
// Shows and prints the title of a phase ("Phase 1 of 5").
void browse_import_phase(const char *title);
// Polls the window and shows item i of n with its percentage.
void browse_import_progress(uint32_t i, uint32_t n);
// A line of the library (low 16 bits, counted from 0) as a model line.
uint32_t browse_import_line(uint32_t line);
// The record of a module path of the library: a path that cannot be
// accessed is looked up along the include directories first.
FileRecord *browse_import_file(const char *path);
// Display form of an instance name, at most 399 characters.
std::string browse_import_display_name(Bsc *bsc, const char *name);
// The file phase: every module of the database becomes a file record (the
// pseudo directory text gives the pseudo file) with its size and time. No
// module at all ends the import with "reading".
void browse_import_files(Bsc *bsc, const char *title, const char *pseudo_dir);
// The last phase: every file of the file table is measured.
void browse_import_measure_files(const char *title);
