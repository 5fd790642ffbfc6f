// Source reader: include stack, reads through streams and memory images,
// include search, line markers, file arguments and "-D" name pairs.
#include "core/source.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/hash_slots.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/outputs.h"
#include "core/paths.h"
#include "core/poll.h"
#include "core/scanner.h"
#include "core/settings.h"
#include "core/utils.h"
#include "core/bridge.h"
#include "core/engine.h"

// Keeps the stack of open source files and serves their bytes from a stream, a whole memory image
// or a sliding window, all behind the same get, unget, seek and tell calls. An include name goes
// through src_find_include_file, which searches by cached disk probes, refuses a file already open
// or nested too deep, and records the relation. src_push_file then appends a context at the tail
// of src_stack and saves the position of the one before it; src_pop_file releases the tail and
// seeks back there. src_current is the context being read, which after a line marker can be a copy
// outside the stack. The caches hold pointers into one another and last until source_free_state.
SourceContext *src_stack = nullptr;
SourceContext *src_current = nullptr;
SourceContext *main_context = nullptr;
std::string src_current_path;
// Copy of a stacked context, read while line markers name a file other than the top-level one. It
// owns its window buffer, but a whole image stays the property of the context it was copied from.
SourceContext src_marker_context;
StringList define_texts = nullptr;
// Counts includes that were found but not followed, because the file was open already or the
// nesting was too deep.
uint32_t src_include_refusals = 0;
// Counts quoted searches that went past their first place to the folders of the open files, so
// their result depended on the stack.
uint32_t src_stack_searches = 0;
// Counts searches that got as far as relative include directories, whose result can depend on the
// top-level file's folder.
uint32_t src_top_searches = 0;
// Place on src_stack of the open file that caused the latest refusal, counted from 1 at the
// top-level file; 0 when the refusal was for depth.
uint32_t src_refused_position = 0;

// Deepest include nesting that is followed; deeper includes are reported
// instead of opened, so an endless chain (a symbolic-link loop) ends cleanly.
static constexpr unsigned MAX_INCLUDE_NESTING = 200;

namespace {

// Cuts after the last slash of either kind, so dir keeps its slash and dir + name gives the path
// back: "src/a.h" becomes "src/" and "a.h". Without a slash dir is empty.
void split_dir_name(const std::string &path, std::string &dir, std::string &name)
{
    size_t slash = path.find_last_of("/\\");
    dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension keeps its dot and begins at the last one: "a.tar.gz" gives "a.tar" and ".gz", and
// ".profile" gives an empty name.
void split_name_ext(const std::string &file, std::string &name, std::string &ext)
{
    size_t dot = file.rfind('.');
    if (dot == std::string::npos) {
        name = file;
        ext.clear();
    } else {
        name = file.substr(0, dot);
        ext = file.substr(dot);
    }
}

std::string record_path(const FileRecord *record)
{
    return record ? std::string(record->dir) + record->name : std::string();
}

// A drive letter such as "c:/" does not count as rooted here.
bool is_rooted(const std::string &path)
{
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

// What the include search learned in this run: each candidate tried, by the
// folder it was looked for in (as the search wrote it) and the name, with the
// path found for it (null when it does not exist). Headers of a run do not
// come and go while it reads them. Every unit tries hundreds of names in
// folders of its own, so a candidate is kept as its name under its folder,
// and each path found once. Folders tried below every unit's own folder
// mostly do not exist: the leading part of a path found to name nothing is
// kept too, and a candidate beginning with it is known missing without a
// look at the disk.
struct TextHash {
    using is_transparent = void;
    // With is_transparent and std::equal_to<>, a prefix can be looked up as a string_view, so
    // under_missing builds no string at each slash.
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
struct ProbeCache {
    std::unordered_map<std::string, std::unordered_map<std::string, const std::string *>> folders;
    // Owns the paths that folders points to. The elements of an unordered_set keep their address
    // when it grows, so those pointers hold until clear.
    std::unordered_set<std::string> found;
    std::unordered_set<std::string, TextHash, std::equal_to<>> missing;
    void clear()
    {
        folders.clear();
        found.clear();
        missing.clear();
    }
    // Tests the part before each slash, shortest first: "/a/b/c.h" tries "/a", then "/a/b". The
    // search starts at position 1 so that the root slash does not yield an empty prefix.
    bool under_missing(const std::string &path) const
    {
        if (missing.empty())
            return false;
        for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
            if (missing.find(std::string_view(path.data(), slash)) != missing.end())
                return true;
        return false;
    }
};

ProbeCache &probe_cache()
{
    static ProbeCache cache;
    return cache;
}

// Internal form of a candidate (the folder's text followed by the name) and
// the platform's existence test (exact name first, then a case-insensitive
// match in its directory).
bool candidate_exists(const std::string &folder, const std::string &name, std::string &found)
{
    // The folder's text and the name are joined without a separator, so a folder that is not empty
    // must end in a slash. Hits and misses are both remembered; a file created during the run
    // after a miss stays missing until the cache is cleared.
    auto &cache = probe_cache();
    auto &names = cache.folders[folder];
    auto it = names.find(name);
    if (it != names.end()) {
        if (!it->second)
            return false;
        found = *it->second;
        return true;
    }
    std::string path = folder + name;
    path_to_slashes(path);
    path_simplify(path);
    size_t missing_end = 0;
    // Below a folder known to be missing the disk is not touched, and missing_end stays 0, so
    // nothing new is noted for it.
    bool ok = !cache.under_missing(path) && path_find_existing(path, &missing_end);
    names.emplace(name, ok ? &*cache.found.insert(path).first : nullptr);
    // path_find_existing reports here how much of the path names nothing. Keeping just that prefix
    // lets one failed probe answer for other names below the same absent folder.
    if (missing_end)
        cache.missing.emplace(path, 0, missing_end);
    if (!ok)
        return false;
    found = path;
    return true;
}

// The whole candidate goes in as the name, under an empty folder, so these probes share one map of
// the cache.
bool candidate_exists(const std::string &candidate, std::string &found)
{
    return candidate_exists(std::string(), candidate, found);
}

unsigned stack_depth()
{
    unsigned depth = 0;
    for (SourceContext *c = src_stack; c; c = c->next)
        depth++;
    return depth;
}

// Returns the context to plain stream reading. A borrowed image belongs to the kept texts and must
// not be freed here; the stream itself is left open, and closing it is the caller's part.
void free_image(SourceContext *context)
{
    if (context->replay)
        scan_replay_detach(context);
    if (!context->image_borrowed)
        free(context->image_start);
    context->image_borrowed = 0;
    context->image_start = context->image_end = context->image_cur = nullptr;
    context->in_memory = 0;
    context->image_size = 0;
    context->image_window = 0;
    context->image_base = 0;
}

// Bytes of the old window kept in front of a new one.
constexpr size_t WINDOW_KEEP = 64;

// Offset of the file at the end of a window.
uint32_t window_end_offset(const SourceContext *context)
{
    // With image_base 936 and 1064 bytes held, the window ends at offset 2000, which is where the
    // next read starts.
    return context->image_base + static_cast<uint32_t>(context->image_end - context->image_start);
}

// Places an empty window at offset: the next read fills it from there.
void window_restart(SourceContext *context, uint32_t offset)
{
    // The bytes held are given up, so src_ungetc cannot step back past offset until more has been
    // read.
    context->image_base = offset;
    context->image_cur = context->image_end = context->image_start;
}

std::unordered_map<std::string, std::string> &real_path_cache()
{
    static std::unordered_map<std::string, std::string> cache;
    return cache;
}

// The real path of a file, to recognise one file reached under two names
// (learned once per run).
std::string real_path(const std::string &path)
{
    auto &cache = real_path_cache();
    auto it = cache.find(path);
    if (it != cache.end())
        return it->second;
    // realpath fails for a path that cannot be resolved. The empty result is cached too, and
    // same_file never takes it as a match.
    char *resolved = realpath(path.c_str(), nullptr);
    std::string out = resolved ? std::string(resolved) : std::string();
    free(resolved);
    cache.emplace(path, out);
    return out;
}

// The include directories taken relative to the top-level file's folder. A
// rooted one names the same folder from anywhere: it is searched as given.
bool search_top_relative(const std::string &name, std::string &found)
{
    FileRecord *top = main_context && main_context->file ? main_context->file : src_top_file;
    // Without a main context nothing is searched, even when a top-level file is set.
    if (main_context && top) {
        for (StringNode *d = strlist_next(include_dirs, nullptr); d; d = strlist_next(include_dirs, d))
            if (!is_rooted(d->text) && candidate_exists(std::string(top->dir) + "/" + d->text + "/", name, found))
                return true;
    }
    return false;
}

// The include search for one name along the include directories: each
// directory as given, then relative ones below the top-level file's folder
// and below the folder of the file being read.
// `as_given`: found in a directory as given.
bool search_include_dirs(const std::string &name, std::string &found, bool *as_given = nullptr)
{
    // The directory's text is used as it stands, with no slash added, so it has to bring its own:
    // "inc/" and "a.h" give "inc/a.h". The first directory in list order that has the file wins.
    for (StringNode *d = strlist_next(include_dirs, nullptr); d; d = strlist_next(include_dirs, d))
        if (candidate_exists(d->text, name, found)) {
            // Set only for this first pass. A file found below the top-level or the current file's
            // folder depends on what is open, so the caller must not treat it as lasting.
            if (as_given)
                *as_given = true;
            return true;
        }
    // Rooted include directories name the same folders from anywhere.
    bool relative_dirs = false;
    for (StringNode *d = strlist_next(include_dirs, nullptr); d && !relative_dirs; d = strlist_next(include_dirs, d))
        relative_dirs = !is_rooted(d->text);
    // Counted before the search and whether or not it succeeds, since a miss depends on the
    // top-level file's folder just as a hit does.
    if (relative_dirs)
        src_top_searches++;
    if (search_top_relative(name, found))
        return true;
    if (src_current && src_current->file) {
        for (StringNode *d = strlist_next(include_dirs, nullptr); d; d = strlist_next(include_dirs, d))
            if (!is_rooted(d->text) &&
                candidate_exists(std::string(src_current->file->dir) + "/" + d->text + "/", name, found))
                return true;
    }
    return false;
}

// The 8.3 form of a name: name part cut to 8 characters, extension (with its
// dot) to 4.
std::string short_name(const std::string &path)
{
    // "sys/longfilename.html" becomes "sys/longfile.htm": the folder is left whole, and the four
    // characters of the extension include its dot. Shorter parts stay as they are.
    std::string dir, file, name, ext;
    split_dir_name(path, dir, file);
    split_name_ext(file, name, ext);
    return dir + name.substr(0, 8) + ext.substr(0, 4);
}

// `lasting`: the search ended at its first place, one that depends only on
// the name, its quotes and (a quoted name without a folder) the file being
// read, so a search from the same file ends there again.
bool search_include(const std::string &name, bool quoted, std::string &found, bool &lasting)
{
    lasting = false;
    std::string dir, file;
    split_dir_name(name, dir, file);
    // A rooted name has just one place to be; when it is not there, no include directory is tried.
    if (is_rooted(name))
        return lasting = candidate_exists(name, found);
    if (quoted) {
        // A quoted name without a folder is looked for beside the file being read. One with a
        // folder, or met while no file is being read, is tried as written instead.
        if (dir.empty() && src_current && src_current->file) {
            if (candidate_exists(src_current->file->dir, name, found))
                return lasting = true;
        } else if (candidate_exists(name, found)) {
            return lasting = true;
        }
        src_stack_searches++;
        // Goes from the top-level file towards the latest include, so when several open files have
        // such a header beside them, the one nearest the top-level file wins.
        for (SourceContext *c = src_stack; c; c = c->next)
            if (c->file && candidate_exists(c->file->dir, name, found))
                return true;
        // The as-given flag is not asked for: this point is reached only after the open files'
        // folders failed, and another stack could give another answer.
        return search_include_dirs(name, found);
    }
    return search_include_dirs(name, found, &lasting);
}

void scan_one_file(const std::string &path)
{
    // search_top_relative takes its folder from main_context, so one left from the previous file
    // would steer the includes of this one.
    main_context = nullptr;
    std::string fixed = path;
    path_fix_case(fixed);
    engine_scan_file(fixed.c_str());
    // The messages of a file are out before the next one is read.
    fflush(stdout);
}

// The link test looks at the entry itself and the other two at what it leads to, so a link to a
// folder has both symlink and directory set.
struct DirEntry {
    std::string name;
    bool directory;
    bool symlink;
    bool special;
};

// The entries of a directory, hidden ones left out, in the order of their
// names (letter case ignored, then exact).
std::vector<DirEntry> list_directory(const std::string &dir)
{
    std::vector<DirEntry> entries;
    // A directory that cannot be opened gives an empty list, which the caller sees as no match.
    DIR *d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return entries;
    while (struct dirent *e = readdir(d)) {
        // This also drops "." and "..", without which the recursive walk would never end.
        if (e->d_name[0] == '.')
            continue;
        DirEntry entry{e->d_name, false, false, false};
        std::string path = dir + e->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            entry.symlink = true;
        // stat follows links. For a link that leads nowhere it fails, both flags stay false, and
        // the entry is treated like an ordinary file.
        if (stat(path.c_str(), &st) == 0) {
            entry.directory = S_ISDIR(st.st_mode);
            entry.special = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
        }
        entries.push_back(entry);
    }
    closedir(d);
    // readdir gives no fixed order. Names equal but for case are settled by exact comparison, so
    // the files are scanned in the same order on each run.
    std::sort(entries.begin(), entries.end(), [](const DirEntry &a, const DirEntry &b) {
        int c = strcasecmp(a.name.c_str(), b.name.c_str());
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return entries;
}

// Scans the files of one folder whose names match the last part of the argument, then, with a
// leading '+', calls itself for each folder below. Files of a folder therefore come before those
// of its subfolders.
void expand_wildcards(const std::string &argument)
{
    std::string work = argument;
    bool recursive = false;
    if (!work.empty() && work[0] == '+') {
        recursive = true;
        work.erase(0, 1);
    }
    path_to_slashes(work);
    std::string dir, pattern;
    split_dir_name(work, dir, pattern);
    // Wildcards are expanded in the last part only; an argument with one in its folder part scans
    // nothing.
    if (dir.find_first_of("*?") != std::string::npos)
        return;
    std::vector<DirEntry> entries = list_directory(dir);
    bool matched = false;
    for (const DirEntry &entry : entries) {
        if (run_stop_requested)
            return;
        if (entry.directory || entry.special || !path_wildcard_match(pattern.c_str(), entry.name.c_str()))
            continue;
        matched = true;
        scan_one_file(dir + entry.name);
    }
    // In a recursive walk a folder without a match passes silently.
    if (!matched && !recursive)
        msg_printf("no matching files found for '%s'\n", argument.c_str());
    if (!recursive)
        return;
    for (const DirEntry &entry : entries) {
        if (run_stop_requested)
            return;
        // Linked folders are not entered, so a link to a parent folder cannot make the walk
        // endless.
        if (!entry.directory || entry.symlink)
            continue;
        expand_wildcards("+" + dir + entry.name + "/" + pattern);
    }
}

} // namespace

// Takes one file argument: a plain path is scanned at once, while one with a wildcard or a leading
// '+' is expanded. "+src/main.c" needs no wildcard; it looks for main.c in src and in the folders
// below it.
void src_scan_file_argument(const char *argument)
{
    if (!argument || !argument[0])
        return;
    std::string arg(argument);
    if (arg.find_first_of("*?") == std::string::npos && arg[0] != '+') {
        std::string path = arg;
        path_to_slashes(path);
        std::string dir, file, name, ext;
        split_dir_name(path, dir, file);
        split_name_ext(file, name, ext);
        // Because the split is at the last dot, "." arrives as an empty name with "." and ".." as
        // "." with ".", also behind a folder. Both are dropped without a message.
        if ((name.empty() && ext == ".") || (name == "." && ext == "."))
            return;
        // Directories are ignored; so are devices and pipes, which could
        // block the run or never end. Each is named as what it is.
        if (path_is_directory(path) || path_is_special(path)) {
            msg_printf("source file %s %s - ignored\n", arg.c_str(), output_kind_text(path.c_str()).c_str());
            return;
        }
        scan_one_file(path);
    } else {
        expand_wildcards(arg);
    }
    main_context = nullptr;
}

// Sets the state for the start of a file. The fields next, prev, size, file_size and stream_pos
// are not touched: src_push_file links prev before this call and relies on zeroed memory for the
// others.
void src_context_init(SourceContext *context)
{
    if (!context)
        return;
    context->stream = nullptr;
    context->file = nullptr;
    context->saved_pos = 0;
    context->comment_bytes = 0;
    context->line = 1;
    context->loc = 0;
    context->pp_lines = 0;
    context->pp_cond = 0;
    context->code_on_line = 0;
    context->prev_line_had_code = 0;
    context->input_line = 1;
    context->pushback_char = ' ';
    context->pushback_pending = 0;
    context->no_count = 0;
    context->brace_depth = 0;
    context->in_directive = 0;
    context->in_memory = 0;
    context->image_size = 0;
    context->image_start = context->image_end = context->image_cur = nullptr;
    context->image_window = 0;
    context->image_base = 0;
    context->image_borrowed = 0;
    context->replay = nullptr;
    context->replay_next = 0;
}

// Appends a context for path at the tail of the stack and makes its record the current file. The
// context has no stream yet and src_current is not changed, so opening the file and switching the
// reader to it remain to be done.
SourceContext *src_push_file(const char *path)
{
    poll_gui_events();
    SourceContext *context = static_cast<SourceContext *>(mem_calloc(sizeof(SourceContext)));
    if (src_stack) {
        SourceContext *last = src_stack;
        while (last->next)
            last = last->next;
        last->next = context;
        context->prev = last;
        // src_pop_file seeks back to this position when the new file is done.
        last->saved_pos = src_tell(last, last->stream);
    } else {
        src_stack = context;
    }
    src_context_init(context);
    context->file = file_find_or_add(path ? path : "");
    src_current_file = context->file;
    if (src_top_file) {
        src_add_include_relation(context->file);
    } else {
        // The first file pushed becomes the top-level one: the include tree starts at its node and
        // the node numbering starts again.
        src_top_file = context->file;
        current_include_node = context->file->tree_node;
        include_node_counter = 0;
    }
    return context;
}

// Frees a context already taken off the stack. Global pointers to it are cleared before the memory
// goes, so that no reader is left holding a freed context.
static void release_context(SourceContext *context)
{
    free_image(context);
    if (context->stream) {
        fclose(context->stream);
        context->stream = nullptr;
    }
    if (src_current == context)
        src_current = nullptr;
    if (main_context == context)
        main_context = nullptr;
    free(context);
}

// Releases the context at the tail and returns the one that reading resumes in, or null when the
// stack is or becomes empty.
SourceContext *src_pop_file()
{
    poll_gui_events();
    if (!src_stack)
        return nullptr;
    if (!src_stack->next) {
        release_context(src_stack);
        src_stack = nullptr;
        src_current = nullptr;
        src_current_path.clear();
        // Must come before src_top_file is cleared, since that names the file whose index is
        // dropped.
        src_forget_relation_index(src_top_file);
        src_top_file = nullptr;
        src_current_file = nullptr;
        current_include_node = nullptr;
        GuiProgressClear();
        return nullptr;
    }
    SourceContext *last = src_stack;
    while (last->next)
        last = last->next;
    SourceContext *resumed = last->prev;
    resumed->next = nullptr;
    release_context(last);
    // The position was saved when the file above was pushed. A context with neither stream nor
    // image has nothing to reposition.
    if (resumed->stream || resumed->in_memory)
        src_seek(resumed, resumed->stream, static_cast<long>(resumed->saved_pos), SEEK_SET);
    src_current_path = record_path(resumed->file);
    src_current_file = resumed->file;
    // Reading goes on in the stacked context itself, even if a marker copy was being read before.
    src_current = resumed;
    GuiProgressFileLine(src_current_path.c_str(), resumed->line);
    return resumed;
}

// Moves the read position; 0 on success, 1 when the target cannot be reached. A window may be
// placed beyond the end of the file, where the next read finds nothing; a whole image refuses such
// a target and keeps its cursor.
int src_seek(SourceContext *context, FILE *stream, long offset, int origin)
{
    if (context && context->image_window) {
        // For SEEK_END the base is -1 for now, and the size comes from the open file, because a
        // window does not know it.
        long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? static_cast<long>(src_tell(context, stream)) : -1;
        if (base < 0) {
            struct stat st;
            if (!context->stream || fstat(fileno(context->stream), &st) != 0)
                return 1;
            base = static_cast<long>(st.st_size);
        }
        // The first two tests must stay in front: they make sure that base + offset in the third
        // cannot overflow. Offsets have to fit 32 bits, the width of image_base.
        if (offset > LONG_MAX - base || offset < -base || base + offset > static_cast<long>(UINT32_MAX))
            return 1;
        uint32_t target = static_cast<uint32_t>(base + offset);
        // A target inside the window, its end included, only moves the cursor. With base 1000 and
        // 500 bytes held, 1200 puts it at byte 200, while 5000 empties the window and leaves the
        // reading to the next src_getc.
        if (target >= context->image_base && target <= window_end_offset(context))
            context->image_cur = context->image_start + (target - context->image_base);
        else
            window_restart(context, target);
        return 0;
    }
    if (context && context->in_memory) {
        long size = static_cast<long>(context->image_end - context->image_start);
        long here = static_cast<long>(context->image_cur - context->image_start);
        long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? here : size;
        if (offset > LONG_MAX - base || offset < -base)   // outside without overflow
            return 1;
        long target = base + offset;
        if (target < 0 || target > size)
            return 1;
        context->image_cur = context->image_start + target;
        return 0;
    }
    if (!stream)
        return 1;
    if (fseek(stream, offset, origin) != 0)
        return 1;
    if (context) {
        // After SEEK_SET the position is the offset asked for; only the other origins need ftell.
        // stream_pos has to be right here, because src_tell returns it without asking the stream.
        long pos = origin == SEEK_SET ? offset : ftell(stream);
        context->stream_pos = pos < 0 ? 0 : static_cast<uint32_t>(pos);
    }
    return 0;
}

uint32_t src_tell(SourceContext *context, FILE *stream)
{
    if (context && context->in_memory)
        return src_image_position(context);
    // The reader counts the bytes it takes from a context's stream: no
    // system call for a position.
    if (context && context->stream == stream)
        return context->stream_pos;
    if (!stream)
        return 0;
    long pos = ftell(stream);
    return pos < 0 ? 0 : static_cast<uint32_t>(pos);
}

int src_getc(SourceContext *context, FILE *stream)
{
    if (context && context->in_memory) {
        // The end of a window is not the end of the file, so the next piece is fetched; the end of
        // a whole image is final.
        if (context->image_cur >= context->image_end)
            return context->image_window ? src_window_next(context) : -1;
        return *context->image_cur++;
    }
    if (!stream)
        return -1;
    int c = getc(stream);
    if (c == EOF)
        return -1;
    if (context)
        context->stream_pos++;
    return c;
}

// Steps back one byte. With an image or window the cursor just moves and c is not stored, so c
// must be the byte last read; at the start of the buffer this fails with -1.
int src_ungetc(SourceContext *context, int c, FILE *stream)
{
    if (c < 0)
        return -1;
    if (context && context->in_memory) {
        if (context->image_cur <= context->image_start)
            return -1;
        context->image_cur--;
        return c;
    }
    if (!stream)
        return -1;
    int r = ungetc(c, stream);
    if (r == EOF)
        return -1;
    if (context && context->stream_pos > 0)
        context->stream_pos--;
    return r;
}

// An image is at its end as soon as the last byte was taken, but a plain stream only after a read
// has failed, as feof works.
bool src_eof(SourceContext *context, FILE *stream)
{
    if (context && context->image_window && context->image_cur >= context->image_end) {
        // An exhausted window says nothing about the file, so the file's size is compared with the
        // offset where the window ends.
        struct stat st;
        return !context->stream || fstat(fileno(context->stream), &st) != 0 ||
               static_cast<uint64_t>(st.st_size) <= window_end_offset(context);
    }
    if (context && context->in_memory)
        return context->image_cur >= context->image_end;
    if (!stream)
        return true;
    return feof(stream) != 0;
}

void src_close(SourceContext *context, FILE *stream)
{
    if (context)
        free_image(context);
    if (stream) {
        fclose(stream);
        // Clearing the pointer keeps release_context from closing the same stream again.
        if (context && context->stream == stream)
            context->stream = nullptr;
    }
}

namespace {
// The context reads the image (room for size bytes, length of them filled)
// from its start.
void take_image(SourceContext *context, unsigned char *image, size_t length)
{
    context->in_memory = 1;
    // image_size is the size expected, while image_end marks what was really read; the two differ
    // when the file turns out shorter.
    context->image_size = context->size;
    context->image_start = image;
    context->image_end = image + length;
    context->image_cur = image;
}
} // namespace

// Reads the file into one buffer. The caller must have set size; when it is 0 no image is made and
// reading stays on the stream.
void src_load_image(SourceContext *context)
{
    if (!context || context->size == 0)
        return;
    free_image(context);
    unsigned char *image = static_cast<unsigned char *>(mem_alloc(static_cast<size_t>(context->size) + 10));
    size_t total = 0;
    while (context->stream && total < context->size) {
        // Pieces are at most 200000 bytes: a size of 450000 takes two of those and one of 50000. A
        // read that yields nothing ends the loop, and the image ends at what arrived.
        size_t piece = std::min<size_t>(200000, context->size - total);
        size_t got = fread(image + total, 1, piece, context->stream);
        if (got == 0)
            break;
        total += got;
    }
    take_image(context, image, total);
}

namespace {
struct KeptTexts {
    struct Text {
        uint32_t size;       // the file's size when it was read
        std::string bytes;   // what was read of it
        ScanReplay replay;   // its tokens as a reading found them
    };
    std::unordered_map<const FileRecord *, uint32_t> readings;
    // Contexts point straight into these bytes and replays. The elements of an unordered_map do
    // not move when it grows, so keeping another text leaves those pointers good.
    std::unordered_map<const FileRecord *, Text> texts;
    // Sum of the lengths kept, held at or below SRC_KEPT_TEXT_BYTES.
    size_t bytes = 0;
};
KeptTexts &kept_texts()
{
    static KeptTexts kept;
    return kept;
}
} // namespace

void src_keep_image(SourceContext *context)
{
    // A window holds only part of the file and cannot stand for its text.
    if (!context || !context->file || !context->in_memory || context->image_window)
        return;
    KeptTexts &kept = kept_texts();
    size_t length = static_cast<size_t>(context->image_end - context->image_start);
    // The first call for a file only counts it, so a file read once costs no copy. A text that
    // would pass the limit is left out, though a smaller one may still fit later.
    if (++kept.readings[context->file] < 2 || kept.bytes + length > SRC_KEPT_TEXT_BYTES)
        return;
    auto [at, added] = kept.texts.try_emplace(context->file);
    if (!added)
        return;
    at->second.size = context->size;
    at->second.bytes.assign(reinterpret_cast<const char *>(context->image_start), length);
    kept.bytes += length;
}

// Gives the context the kept text of its file, without reading the disk. False when there is none,
// and then the context is unchanged.
bool src_load_kept_image(SourceContext *context)
{
    if (!context || !context->file)
        return false;
    KeptTexts &kept = kept_texts();
    auto at = kept.texts.find(context->file);
    if (at == kept.texts.end())
        return false;
    const KeptTexts::Text &text = at->second;
    // This must come before the new image is set, as it resets image_borrowed and the image
    // fields.
    free_image(context);
    context->size = context->file_size = text.size;
    // Read in place: the scanner never writes into an image, and the kept
    // texts stay until the run ends.
    take_image(context, reinterpret_cast<unsigned char *>(const_cast<char *>(text.bytes.data())), text.bytes.size());
    // Keeps free_image from freeing memory that belongs to the kept text.
    context->image_borrowed = 1;
    context->replay = scan_replay_attach(at->second.replay, context);
    return true;
}

// Contexts that borrow a text have to be released first, since their image and replay point into
// it; source_free_state keeps that order.
void src_forget_kept_texts()
{
    kept_texts() = KeptTexts();
}

// Starts reading through a window at offset 0; the first src_getc fills it. The buffer has
// WINDOW_KEEP bytes more than image_size, which is the most that one read fetches.
void src_open_window(SourceContext *context, size_t window)
{
    if (!context || !context->stream)
        return;
    free_image(context);
    context->image_start = static_cast<unsigned char *>(mem_alloc(WINDOW_KEEP + window));
    context->image_size = static_cast<uint32_t>(window);
    context->in_memory = 1;
    context->image_window = 1;
    window_restart(context, 0);
}

// Slides the window forward and returns the next byte, or -1 at the end. With 1000 bytes held from
// offset 0, the last 64 move to the front, image_base becomes 936, and new bytes from offset 1000
// go in behind them. Those 64 let src_ungetc step back across the seam.
int src_window_next(SourceContext *context)
{
    if (!context->image_window || !context->stream)
        return -1;
    // The last bytes read stay in front of the new ones.
    size_t keep = std::min<size_t>(WINDOW_KEEP, static_cast<size_t>(context->image_end - context->image_start));
    uint32_t offset = window_end_offset(context);
    // The two ranges overlap when fewer than 128 bytes are held, hence memmove.
    std::memmove(context->image_start, context->image_end - keep, keep);
    unsigned char *fill = context->image_start + keep;
    context->image_base = offset - static_cast<uint32_t>(keep);
    // Set before the read, so that a failed one leaves a valid window, standing at its end, and a
    // later call tries the same offset again.
    context->image_cur = context->image_end = fill;
    ssize_t got;
    do
        got = pread(fileno(context->stream), fill, context->image_size, static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return -1;
    context->image_end = fill + got;
    return *context->image_cur++;
}

// After a plain copy of a context both would slide the same buffer under each other, so the copy
// gets its own. The old buffer is not freed, because the original still uses it. Whole images are
// not duplicated.
void src_own_window(SourceContext *copy)
{
    if (!copy->image_window)
        return;
    size_t held = static_cast<size_t>(copy->image_end - copy->image_start);
    auto *buffer = static_cast<unsigned char *>(mem_alloc(WINDOW_KEEP + copy->image_size));
    std::memcpy(buffer, copy->image_start, held);
    // The cursor is moved over by its distance from the old start, so image_start has to be
    // replaced last.
    copy->image_cur = buffer + (copy->image_cur - copy->image_start);
    copy->image_end = buffer + held;
    copy->image_start = buffer;
}

namespace {
// A file's path and real path, learned once per file.
struct RecordPaths {
    std::string text;
    std::string real;
};
std::unordered_map<const FileRecord *, RecordPaths> &record_paths_cache()
{
    static std::unordered_map<const FileRecord *, RecordPaths> cache;
    return cache;
}

const RecordPaths &record_paths(const FileRecord *record)
{
    auto [at, added] = record_paths_cache().try_emplace(record);
    if (added) {
        at->second.text = record_path(record);
        at->second.real = real_path(at->second.text);
    }
    return at->second;
}

// True when the open file is the one at path, under that name or another.
bool same_file(const FileRecord *open, const std::string &path, const std::string &real)
{
    const RecordPaths &paths = record_paths(open);
    // An empty real path means it could not be resolved; two such files must not pass for the same
    // one.
    return paths.text == path || (!real.empty() && paths.real == real);
}

// Includes found at the first place their search tries: by the name as
// written, its quotes and, for a quoted name without a folder, the file
// being read (its folder is searched first). A search that ends further on
// depends on more (the files open, the top-level file) and is not kept.
// The paths are kept once for all the searches that found them.
struct IncludeFound {
    const std::string *path;
    const std::string *real;   // its real path
    FileRecord *record;
};
// By the search's hash: an #include met again (a million times over a
// kernel) costs one slot and one comparison of its name.
class IncludeSearches {
public:
    IncludeFound *find(std::string_view name, const FileRecord *current, bool quoted, uint64_t hash)
    {
        // The slots hold places counted from 1, so that 0 can mean not found; the entry itself is
        // searches[place - 1].
        uint32_t place = slots.find(hash, [&](uint32_t at) {
            const Search &known = searches[at - 1];
            return known.current == current && known.quoted == quoted && known.name == name;
        });
        return place ? &searches[place - 1].found : nullptr;
    }
    void add(std::string name, const FileRecord *current, bool quoted, uint64_t hash, IncludeFound found)
    {
        if (find(name, current, quoted, hash))
            return;
        searches.push_back(Search{std::move(name), current, quoted, found});
        // No place number is passed in, so slots and searches must grow together, one entry each.
        // The function works out the hash of an entry again from its three key parts.
        slots.add(hash, [&](uint32_t at) {
            const Search &known = searches[at - 1];
            return hash_of(known.name, known.current, known.quoted);
        });
    }
    void clear()
    {
        slots.clear();
        searches.clear();
    }
    // Mixes the file's address into the name's hash and leaves the lowest bit for the quotes, so
    // the quoted and the angle-bracket search for one name get different hashes.
    static uint64_t hash_of(std::string_view name, const FileRecord *current, bool quoted)
    {
        uint64_t h = std::hash<std::string_view>()(name);
        h = (h ^ reinterpret_cast<uintptr_t>(current)) * 0x9E3779B97F4A7C15ull;
        return (h ^ (h >> 29)) * 2 + (quoted ? 1 : 0);
    }

private:
    struct Search {
        std::string name;
        const FileRecord *current;
        bool quoted;
        IncludeFound found;
    };
    HashSlots slots{256};
    // The deque grows at its end without moving its entries, so pointers returned by find stay
    // good until clear.
    std::deque<Search> searches;   // in place: a search found hands out its record
};
IncludeSearches &include_searches()
{
    static IncludeSearches searches;
    return searches;
}
std::unordered_set<std::string> &include_search_paths()
{
    static std::unordered_set<std::string> paths;
    return paths;
}

bool on_stack(const std::string &path, const std::string &real)
{
    // A marker copy carries the prev of the context it was made from, so the walk also reaches the
    // files below when such a copy is being read.
    for (SourceContext *c = src_current; c; c = c->prev) {
        if (c->file && same_file(c->file, path, real)) {
            if (warning_mask & 1)
                msg_warning("recursive call of include file %s", record_paths(c->file).text.c_str());
            return true;
        }
    }
    return false;
}
} // namespace

// These caches hold FileRecord pointers, as keys or as results, so they have to go before the
// records do. The searches are cleared before the paths they point to.
void src_forget_include_searches()
{
    src_forget_kept_texts();
    include_searches().clear();
    include_search_paths().clear();
    record_paths_cache().clear();
}

bool src_is_on_stack(const char *path)
{
    if (!path)
        return false;
    // A file that is open also brings the recursion warning, when that warning is on.
    std::string wanted = path;
    return on_stack(wanted, real_path(wanted));
}

namespace {
// The end of an include search that found the file at path: refused when
// the file is open already or the nesting is too deep, else its relation
// is counted and the name becomes the path.
bool include_found(std::string &name, const std::string &path, const std::string &real, FileRecord *&record,
                   FileRecord **found_record)
{
    // Checked for known searches as well, because the stack differs from one #include to the next.
    if (on_stack(path, real)) {
        src_include_refusals++;
        src_refused_position = 0;
        uint32_t position = 0;
        for (SourceContext *c = src_stack; c; c = c->next) {
            position++;
            if (c->file && same_file(c->file, path, real)) {
                src_refused_position = position;
                break;
            }
        }
        return false;
    }
    // With 200 contexts open, the next include is the first one refused.
    if (stack_depth() >= MAX_INCLUDE_NESTING) {
        src_include_refusals++;
        src_refused_position = 0;
        msg_error("include file nesting level too deep");
        return false;
    }
    name = path;
    // A known search brings its record along and skips the look-up. A new one gets it through the
    // reference, so the caller can keep it.
    if (!record)
        record = file_find_or_add(name.c_str());
    if (found_record)
        *found_record = record;
    src_add_include_relation(record);
    // False for a file that was scanned before: its relation is recorded and name and found_record
    // are set, but it need not be read again.
    return !(record->flags & FILE_SCANNED);
}
} // namespace

// True when the include should now be opened, with name turned into its path. False covers three
// cases: not found, refused, or scanned already; only in the last is found_record set.
bool src_find_include_file(std::string &name, bool quoted, FileRecord **found_record)
{
    if (found_record)
        *found_record = nullptr;
    // Stays null unless the name is quoted and has no folder, so for the others one kept search
    // serves includes from any file.
    const FileRecord *current = nullptr;
    if (quoted && src_current) {
        std::string work = name, dir, file;
        path_to_slashes(work);
        split_dir_name(work, dir, file);
        if (dir.empty() && !is_rooted(work))
            current = src_current->file;
    }
    uint64_t hash = IncludeSearches::hash_of(name, current, quoted);
    if (IncludeFound *known = include_searches().find(name, current, quoted, hash))
        return include_found(name, *known->path, *known->real, known->record, found_record);
    // include_found overwrites name with the path, while a search is kept under the name as
    // written.
    const std::string saved = name;
    std::string found;
    bool ok = false;
    bool lasting = false;
    // The second round tries the 8.3 form and takes place only with that option; each failed round
    // gives its own message.
    for (int attempt = 0; attempt < 2 && !ok; attempt++) {
        std::string wanted = attempt == 0 ? saved : short_name(saved);
        ok = search_include(src_include_name_searched(wanted), quoted, found, lasting);
        if (ok) {
            // A hit by the short name is not kept, so the message for the long name comes again
            // the next time.
            lasting = lasting && attempt == 0;
            break;
        }
        unsigned line = src_current ? src_current->line : 0;
        if (option_word_b & OPT_MISSING_INCLUDE_WARNING) {
            if (warning_mask & 1)
                msg_warning("can't find include file %s (at or near line %u)", wanted.c_str(), line);
        } else {
            msg_error("can't find include file %s (at or near line %u)", wanted.c_str(), line);
        }
        if (!(option_word_b & OPT_INCLUDE_8P3))
            break;
    }
    if (!ok)
        return false;
    std::string path = path_make_absolute(found);
    FileRecord *record = nullptr;
    std::string real = real_path(path);
    bool unread = include_found(name, path, real, record, found_record);
    // For a refused include record is still null, and nothing is kept.
    if (record && lasting)
        include_searches().add(saved, current, quoted, hash,
                               IncludeFound{&*include_search_paths().insert(std::move(path)).first,
                                            &*include_search_paths().insert(std::move(real)).first, record});
    return unread;
}

std::string src_include_name_searched(const std::string &name)
{
    std::string work = name;
    path_to_slashes(work);
    return work;
}

std::string src_path_in_folder(const FileRecord *file, const std::string &name)
{
    std::string found;
    if (!file || !candidate_exists(file->dir, name, found))
        return std::string();
    return path_make_absolute(found);
}

std::string src_top_relative_path(const std::string &name)
{
    std::string found;
    return search_top_relative(name, found) ? path_make_absolute(found) : std::string();
}

// This search also counts in src_top_searches when a relative include directory is reached.
std::string src_include_dirs_path(const std::string &name)
{
    std::string found;
    return search_include_dirs(name, found) ? path_make_absolute(found) : std::string();
}

// Tries the bare file name in the include directories before the name with its folder:
// "sys/types.h" is looked for as "inc/types.h" and only then as "inc/sys/types.h". On failure path
// is unchanged and no message is given.
bool src_find_on_include_path(std::string &path)
{
    std::string saved = path;
    path_to_slashes(saved);
    path_simplify(saved);
    for (int attempt = 0; attempt < 2; attempt++) {
        std::string work = attempt == 0 ? saved : short_name(saved);
        std::string dir, file;
        split_dir_name(work, dir, file);
        std::string found;
        for (StringNode *d = strlist_next(include_dirs, nullptr); d; d = strlist_next(include_dirs, d)) {
            if (candidate_exists(std::string(d->text) + "/", file, found)) {
                path = path_make_absolute(found);
                return true;
            }
        }
        // A folder part with a slash or colon as its second character, such as "c:/", is not tried
        // below the include directories.
        bool relative_dir = !dir.empty() && !is_rooted(dir) &&
                            !(dir.size() > 1 && (dir[1] == '/' || dir[1] == '\\' || dir[1] == ':'));
        if (relative_dir) {
            for (StringNode *d = strlist_next(include_dirs, nullptr); d; d = strlist_next(include_dirs, d)) {
                if (candidate_exists(std::string(d->text) + "/" + dir + "/", file, found)) {
                    path = path_make_absolute(found);
                    return true;
                }
            }
        }
        if (!(option_word_b & OPT_INCLUDE_8P3))
            break;
    }
    return false;
}

// Looks beside the current file for a bare name, otherwise at the path as written, then along the
// include directories. A path found nowhere stays as the marker gave it.
void src_resolve_marker_path(std::string &path)
{
    std::string work = path;
    path_to_slashes(work);
    std::string dir, file;
    split_dir_name(work, dir, file);
    std::string candidate = work;
    if (dir.empty() && src_current && src_current->file)
        candidate = std::string(src_current->file->dir) + work;
    std::string found;
    if (candidate_exists(candidate, found)) {
        path = found;
        return;
    }
    if (is_rooted(work))
        return;
    if (search_include_dirs(work, found))
        path = found;
}

// Reads the number and optional file name of a line marker and switches the reader to that file.
// The number may already be the current token. Returns 1, or -1 when the input ends first or
// nothing is being read.
int src_read_line_marker()
{
    if (!src_current)
        return -1;
    if (!(token_kind & TOKEN_NUMBER)) {
        if (scan_next_token() == -1)
            return -1;
    }
    unsigned long number = 1;
    if (token_kind & TOKEN_NUMBER)
        number = strtoul(token_text, nullptr, 10);
    // Both limits keep the later number - 1 within 32 bits; without them 0 would wrap round to a
    // huge line.
    if (number == 0)
        number = 1;
    if (number > UINT32_MAX)
        number = UINT32_MAX;
    if (scan_next_token() == -1)
        return -1;
    if (!(token_kind & TOKEN_STRING)) {
        // When the token after the number is the newline, that line end is already behind, so the
        // next line gets the number itself. Otherwise the newline is still to come and will add 1:
        // for 20, line is set to 19.
        bool newline = token_text[0] == '\n';
        src_current->line = static_cast<uint32_t>(newline ? number : number - 1);
        GuiProgressLine(src_current->line);
        return 1;
    }
    // Taken before the marker changes it: this is how far the file being left was read, and it
    // becomes that file's line count.
    uint32_t reached = src_current->line;
    std::string path(token_text);
    while (!path.empty() && path.back() == ' ')
        path.pop_back();
    src_resolve_marker_path(path);
    src_current_path = path;
    FileRecord *leaving = src_current_file;
    FileRecord *record = file_find_or_add(path.c_str());
    src_current_file = record;
    src_add_include_relation(record);
    if (record == src_top_file) {
        if (main_context) {
            // Both contexts read the same input, so the main one has to catch up with the copy, or
            // the text in between would be read twice.
            if (src_current != main_context) {
                main_context->line = src_current->line;
                main_context->input_line = src_current->input_line;
                // Windows have separate buffers, so the position is carried over as a file offset.
                // A whole image is shared, and there the cursor itself can be copied.
                if (main_context->image_window) {
                    // A copy of the file's own context read on: go on where it stands.
                    if (src_current->stream == main_context->stream)
                        src_seek(main_context, main_context->stream,
                                 static_cast<long>(src_tell(src_current, src_current->stream)), SEEK_SET);
                } else {
                    main_context->image_cur = src_current->image_cur;
                }
                main_context->stream_pos = src_current->stream_pos;
            }
            src_current = main_context;
        } else {
            // The first marker that names the top-level file makes the context being read the main
            // one.
            main_context = src_current;
        }
    } else {
        // Once the copy is being read, a marker for yet another file changes only the names and
        // the line.
        if (src_current != &src_marker_context) {
            // Frees the buffer left from an earlier copy before the assignment overwrites the
            // pointer to it.
            if (src_marker_context.image_window)
                free(src_marker_context.image_start);
            src_marker_context = *src_current;
            src_own_window(&src_marker_context);
            src_current = &src_marker_context;
        }
    }
    if (leaving)
        leaving->lines = reached;
    // One less than the number, because the marker's own newline is still ahead.
    src_current->line = static_cast<uint32_t>(number - 1);
    GuiProgressFile(src_current_path.c_str());
    GuiProgressLine(src_current->line);
    return 1;
}

// Takes one line per call. Leading spaces are dropped, lines that are empty or begin with '#' are
// passed over, and the rest goes to opt_add_name_pair.
void opt_read_name_pair_line(FILE *stream)
{
    if (!stream)
        return;
    std::string line;
    int c;
    bool any = false;
    while ((c = getc(stream)) != EOF) {
        any = true;
        line += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (!any)
        return;
    size_t start = line.find_first_not_of(' ');
    line.erase(0, start == std::string::npos ? line.size() : start);
    if (line.empty() || line[0] == '#' || line[0] == '\n' || static_cast<unsigned char>(line[0]) == 0xFF)
        return;
    str_cut_line_end(line);
    if (line.empty())
        return;
    opt_add_name_pair(line.c_str());
}

// The text is kept in define_texts even when it forms no pair; the result is true in all cases.
bool opt_add_name_pair(const char *text)
{
    if (!text)
        return true;
    strlist_append_unique(text, &define_texts);
    std::string work(text);
    str_trim_collapse(work);
    size_t eq = work.find('=');
    if (eq == std::string::npos)
        return true;
    std::string left = work.substr(0, eq);
    std::string right = work.substr(eq + 1);
    str_trim_collapse(left);
    str_trim_collapse(right);
    static const char allowed[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_ 0123456789";
    // Both sides must consist of letters, digits, underscores and spaces. "FOO=BAR" links the two
    // names; "N=(1)" does not, nor does "A=B=C", whose right side "B=C" holds an equals sign.
    if (left.empty() || right.empty() || left.find_first_not_of(allowed) != std::string::npos ||
        right.find_first_not_of(allowed) != std::string::npos)
        return true;
    engine_link_names(left.c_str(), right.c_str());
    return true;
}

// The record of the current path: the current file when it is that path
// (no look-up, no poll inside a message), else found or added.
static FileRecord *position_record()
{
    if (src_current_file && src_current_path == record_path(src_current_file))
        return src_current_file;
    return file_find_or_add(src_current_path.c_str());
}

void src_print_position_prefix(const char *word)
{
    FileRecord *record = position_record();
    msg_printf("%s%s(%u): %s: ", record->dir, record->name, src_current ? src_current->line : 0u,
               word ? word : "");
}

// Positional messages take their place from the reader whenever it is linked.
[[maybe_unused]] static const bool position_source_installed = (msg_position_source = src_message_position, true);

bool src_message_position(std::string &directory, std::string &name, unsigned &line)
{
    // Cleared first, so a caller that gets false, when nothing is being read, sees no old
    // position.
    directory.clear();
    name.clear();
    line = 0;
    if (!src_current)
        return false;
    FileRecord *record = position_record();
    directory = record->dir;
    name = record->name;
    line = src_current->line;
    return true;
}

void source_reset_state()
{
    source_free_state();
}

// Frees the contexts first, because free_image detaches replays that live in the kept texts, which
// go further down.
void source_free_state()
{
    SourceContext *context = src_stack;
    while (context) {
        SourceContext *next = context->next;
        free_image(context);
        if (context->stream)
            fclose(context->stream);
        free(context);
        context = next;
    }
    src_stack = nullptr;
    src_current = nullptr;
    main_context = nullptr;
    src_current_path.clear();
    src_current_path.shrink_to_fit();
    // Only a window belongs to the copy; a whole image went with its stacked context.
    if (src_marker_context.image_window)
        free(src_marker_context.image_start);
    src_marker_context = SourceContext{};
    strlist_free(&define_texts);
    probe_cache().clear();
    real_path_cache().clear();
    src_forget_include_searches();
    src_include_refusals = 0;
}

// Stores the counters at the end of a file in the record they belong to, which depends on where
// line markers left the reader. With preprocessed set, the code and preprocessor line counts of
// the record are not touched.
void src_store_file_counts(SourceContext *ctx, const char *path, bool preprocessed)
{
    SourceContext *cur = src_current ? src_current : ctx;
    FileRecord *own = ctx->file;
    if (src_current_file == own || !src_current_file) {
        own->size = ctx->file_size ? ctx->file_size : (uint32_t)stat_file_size(path);
        own->lines = cur->line;
        own->comment_bytes = cur->comment_bytes;
        if (!preprocessed) {
            own->loc = cur->loc;
            own->pp_lines = cur->pp_lines;
            own->pp_cond = cur->pp_cond;
        }
        // Lines of code may not exceed lines: 12 against 10 is stored as 10.
        if (own->loc > own->lines)
            own->loc = own->lines;
    } else if (!main_context) {
        // Markers led to another file and no main context exists, so the counts go to the file
        // named last.
        FileRecord *r = src_current_file;
        r->lines = cur->line;
        if (!preprocessed) {
            r->loc = cur->loc;
            r->pp_lines = cur->pp_lines;
            r->pp_cond = cur->pp_cond;
        }
        if (r->loc > r->lines)
            r->loc = r->lines;
    } else {
        // The reader ended in another file although the main one is known. No record is written;
        // the current context takes over the main one's line and comment bytes.
        cur->line = main_context->line;
        cur->comment_bytes = main_context->comment_bytes;
    }
}

// Goes through the arguments from the second on. A word with a leading '@' names a list of files,
// and a stop request ends the run after the argument at hand.
void src_scan_file_arguments(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        if (!word || !word[0])
            continue;
        std::string argument = word;
        if (argument[0] == '@')
            opt_read_file_list(argument.c_str() + 1, "error option '@': no listfile specified\n",
                               "error option '@': can't open listfile %s\n");
        else
            src_scan_file_argument(argument.c_str());
        if (run_stop_requested)
            break;
    }
}

FILE *src_open_scan_file(const std::string &path)
{
    FILE *stream = std::fopen(path.c_str(), "rb");
    if (stream)
        return stream;
    // Saved because probe_file may change errno; it is put back when the probe leaves 0, so that
    // the message has a cause to name.
    int err = errno;
    probe_file(path.c_str(), false);
    if (errno == 0)
        errno = err;
    err = errno;
    msg_printf("error opening %s: %s\n", path.c_str(), std::strerror(err));
    // Each open include can hold a stream, so running out of file descriptors is reported as
    // nesting too deep.
    if (err == EMFILE || err == ENFILE)
        msg_error("include file nesting level too deep");
    return nullptr;
}

// Closes from the latest include down to the top-level file. Each src_pop_file resumes the context
// below, so the one at the tail has to go first.
void src_close_all_contexts()
{
    while (src_stack) {
        SourceContext *last = src_stack;
        while (last->next)
            last = last->next;
        if (last->stream || last->in_memory)
            src_close(last, last->stream);
        src_pop_file();
    }
    src_current = nullptr;
}
