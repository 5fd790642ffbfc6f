// The part of the browse item adapter that both engines share: the walks over
// the file table, the include relations and the directory statistics, the
// list-view rows of files and directories, and the relation stubs. Each
// engine adds its item operations in its own browse header (stree/browse.h,
// ftree/browse.h); the shell keeps only opaque handles.
#pragma once
#include <cstdint>
#include <string>

struct FileRecord;
struct DirectoryStats;

// The view filter code with which the views ask for items and files.
typedef uint32_t BrowseViewCode;

enum : uint32_t {
    BROWSE_VIEW_FILES_SCANNED = 10,
    BROWSE_VIEW_FILES_INCLUDED = 11,
    BROWSE_VIEW_FILES_MAX_DEPTH = 23,
};

// Icon indexes of the shell's image list.
enum : uint32_t {
    BROWSE_ICON_NONE = 0,
    BROWSE_ICON_FUNCTION = 1,
    BROWSE_ICON_CLASS = 2,
    BROWSE_ICON_STRUCT = 3,
    BROWSE_ICON_UNION = 4,
    BROWSE_ICON_ENUM = 5,
    BROWSE_ICON_INTERFACE = 6,
    BROWSE_ICON_FILE = 8,
    BROWSE_ICON_SCANNED_FILE = 9,
    BROWSE_ICON_INCLUDED_FILE = 10,
};

// Directory text followed by the file name, and the file's icon (scanned
// or only included).
std::string browse_file_text(const FileRecord *file);
uint32_t browse_file_icon(const FileRecord *file);
// True for the pseudo file "user defined name" (names from "-D" links and
// library lists), which no view lists.
bool browse_in_pseudo_file(const FileRecord *file);
// Directory texts compared without regard to case (false when one is null).
bool browse_same_directory(const char *a, const char *b);

// Relation stubs for relations an engine does not have.
void browse_first_nothing(void *item, std::string &text, uint32_t &icon, void *&node, void *&target);
void browse_next_nothing(std::string &text, uint32_t &icon, void *&node, void *&target);
void browse_next_nothing_reset(std::string &text, uint32_t &icon, void *&node, void *&target);

// Include relations. node: the list node last delivered; target: the file
// the delivered row stands for. An empty text ends the caller's loop.
void browse_first_included_file(FileRecord *file, std::string &text, uint32_t &icon,
                                void *&node, void *&target);
void browse_first_including_file(FileRecord *file, std::string &text, uint32_t &icon,
                                 void *&node, void *&target);
void browse_next_file_node(std::string &text, uint32_t &icon, void *&node, void *&target);
void browse_first_tree_include(FileRecord *file, std::string &text, uint32_t &icon,
                               void *&node, void *&target);
void browse_next_tree_include(std::string &text, uint32_t &icon, void *&node, void *&target);
int browse_has_included_files(FileRecord *file);
int browse_has_including_files(FileRecord *file);

// The file table.
FileRecord *browse_find_file(const char *path);
uint32_t browse_count_files();
int browse_next_file(uint32_t &index, std::string &text, uint32_t &icon, FileRecord *&file,
                     BrowseViewCode view);
void browse_get_file_size_lines(FileRecord *file, std::string &size, std::string &lines);

// Directories.
void browse_first_directory(std::string &text, DirectoryStats *&node);
void browse_next_directory(std::string &text, DirectoryStats *&node);
void browse_first_file_in_directory(DirectoryStats *directory, std::string &text, uint32_t &icon,
                                    FileRecord *&file);
void browse_next_file_in_directory(DirectoryStats *directory, std::string &text, uint32_t &icon,
                                   FileRecord *&file);
int browse_file_lies_in_directory(FileRecord *file, DirectoryStats *directory);

// List-view rows of files and directories.
void browse_get_file_row(FileRecord *file, std::string cells[18]);
void browse_get_directory_row(DirectoryStats *directory, std::string cells[11]);
