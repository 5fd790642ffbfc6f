// Paths in internal form, absolute paths and the stored letter case.
#include "core/paths.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unordered_map>
#include <unistd.h>
#include <vector>

namespace {

// Turns paths into one spelling by plain text work and, where a name has to be found, compares
// them with what is stored on disk. The text half swaps separators, folds dot steps and prefixes
// the current directory without asking whether anything exists. The disk half tries the spelling
// as given, then walks the path component by component and looks each unmatched one up in a
// directory listing without regard to case. Those listings sit in one shared cache, are checked
// against the directory's modification time at each use, and stay until paths_free_state or the
// size limit drops them. Paths that begin with two backslashes keep that form and skip the disk
// look-up in path_fix_case.
bool starts_unc(const std::string &path)
{
    return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

// Directory (with trailing "/"), name and extension of a path in internal form.
void split_parts(const std::string &path, std::string &dir, std::string &name, std::string &ext)
{
    size_t slash = path.find_last_of("/\\");
    dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string rest = slash == std::string::npos ? path : path.substr(slash + 1);
    // The last dot of the name splits it: "a.tar.gz" gives "a.tar" and ".gz", while ".profile"
    // gives an empty name and ".profile" as extension. Joining dir, name and ext restores the
    // input in each case.
    size_t dot = rest.rfind('.');
    if (dot == std::string::npos) {
        name = rest;
        ext.clear();
    } else {
        name = rest.substr(0, dot);
        ext = rest.substr(dot);
    }
}

// stat follows symbolic links, so a link whose target is gone counts as absent. st is filled only
// when the result is true.
bool exists(const std::string &path, struct stat *st)
{
    return !path.empty() && stat(path.c_str(), st) == 0;
}

// Names of a directory by their lower-case form, kept while the directory's
// modification time stays the same.
struct DirectoryNames {
    struct timespec mtime;
    std::unordered_map<std::string, std::vector<std::string>> by_lower;
};

std::string lower_text(const std::string &text)
{
    std::string out = text;
    // The cast keeps bytes above 127 from reaching tolower as negative values, for which its
    // behaviour is undefined.
    for (char &c : out)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

std::unordered_map<std::string, DirectoryNames> &names_cache()
{
    static std::unordered_map<std::string, DirectoryNames> cache;
    return cache;
}

// Gives the listing of a directory, or null when it is no directory or cannot be opened. The
// pointer leads into the cache, so use it before the next call, which may refill the entry or
// empty the whole map.
const DirectoryNames *directory_names(const std::string &dir)
{
    std::unordered_map<std::string, DirectoryNames> &cache = names_cache();
    std::string key = dir.empty() ? "." : dir;
    struct stat st;
    if (stat(key.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return nullptr;
    auto it = cache.find(key);
    if (it != cache.end() && it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
        it->second.mtime.tv_nsec == st.st_mtim.tv_nsec)
        return &it->second;
    DIR *d = opendir(key.c_str());
    if (!d)
        return nullptr;
    // Emptying has to come before the reference into the map is taken below, or that reference
    // would dangle.
    if (cache.size() > 4096)
        cache.clear();
    DirectoryNames &names = cache[key];
    // This is the time read before the listing, so an entry added during the read gives the
    // directory a newer time and the next call reads it again.
    names.mtime = st.st_mtim;
    names.by_lower.clear();
    while (struct dirent *entry = readdir(d))
        names.by_lower[lower_text(entry->d_name)].push_back(entry->d_name);
    closedir(d);
    return &names;
}

// The entry of the directory whose name equals the component without regard
// to letter case; the smallest such name when there are several.
bool find_case_insensitive(const std::string &dir, const std::string &component, std::string &found)
{
    const DirectoryNames *names = directory_names(dir);
    if (!names)
        return false;
    auto it = names->by_lower.find(lower_text(component));
    if (it == names->by_lower.end())
        return false;
    std::vector<std::string> matches;
    for (const std::string &name : it->second) {
        struct stat st;
        // A listed name can be a dangling link or already be removed, so each candidate is tested
        // before it may win.
        if (exists(dir + name, &st))
            matches.push_back(name);
    }
    if (matches.empty())
        return false;
    // Smallest means byte order, where capitals come first: of "README" and "readme" the first is
    // taken, whatever order the directory was read in.
    found = *std::min_element(matches.begin(), matches.end());
    return true;
}

// Rewrites every component of the path in its stored form: the exact name
// when it exists, else a case-insensitive match in its directory. A
// component that cannot be found keeps its spelling when keep_missing is
// set; otherwise the result is false, and missing_end (where given) is the
// end of that component in the path.
bool resolve_case(const std::string &path, std::string &out, bool keep_missing, size_t *missing_end = nullptr)
{
    out.clear();
    size_t pos = 0;
    const size_t n = path.size();
    bool missing = false;
    while (pos < n) {
        size_t slash = path.find('/', pos);
        bool last = slash == std::string::npos;
        std::string component = path.substr(pos, last ? std::string::npos : slash - pos);
        // Empty components come from a leading or doubled slash and are copied, which keeps the
        // root. After a missing component nothing below it can be looked up, so the rest is copied
        // too.
        if (component.empty() || component == "." || component == ".." || missing) {
            out += component;
        } else {
            struct stat st;
            std::string candidate = out + component;
            std::string found;
            if (exists(candidate, &st)) {
                out = candidate;
            } else if (find_case_insensitive(out, component, found)) {
                out += found;
            } else if (keep_missing) {
                out += component;
                missing = true;
            } else {
                // For "/a/Nope/x.c" with no match for "Nope" this gives 7, the slash behind it;
                // when the last component is the missing one it gives the path's length.
                if (missing_end)
                    *missing_end = last ? n : slash;
                return false;
            }
        }
        if (last)
            break;
        out += '/';
        pos = slash + 1;
    }
    return true;
}

// Matches without recursion by remembering only the latest "*". On a mismatch that star takes one
// more character and matching resumes behind it: "a*c" against "abcc" first lets the star take
// "b", fails at the second "c", then lets it take "bc" and succeeds.
bool glob_match(const char *p, const char *s)
{
    const char *star = nullptr;
    const char *resume = nullptr;
    while (*s) {
        if (*p == '*') {
            star = p++;
            resume = s;
        } else if (*p == '?' || (*p && tolower(static_cast<unsigned char>(*p)) ==
                                             tolower(static_cast<unsigned char>(*s)))) {
            p++;
            s++;
        } else if (star) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*')
        p++;
    return *p == 0;
}

} // namespace

void path_to_slashes(std::string &path)
{
    if (starts_unc(path))
        return;
    // Nearly every path has neither a backslash nor a doubled slash past
    // its first character: nothing to change.
    if (path.find('\\') == std::string::npos && path.find("//", 1) == std::string::npos)
        return;
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); i++) {
        char c = path[i] == '\\' ? '/' : path[i];
        // Starting at index 2 lets a leading "//" survive: "///a" becomes "//a", and "a//b"
        // becomes "a/b".
        if (i >= 2 && c == '/' && !out.empty() && out.back() == '/')
            continue;
        out += c;
    }
    path.swap(out);
}

void path_to_slashes(char *path)
{
    if (!path)
        return;
    std::string s(path);
    path_to_slashes(s);
    memcpy(path, s.c_str(), s.size() + 1);   // never longer than before
}

void path_to_backslashes(std::string &path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
}

void path_to_backslashes(char *path)
{
    for (char *p = path; p && *p; p++)
        if (*p == '/')
            *p = '\\';
}

void path_simplify(std::string &path)
{
    bool unc = false;
    if (starts_unc(path)) {
        std::string rest = path.substr(2);
        path_to_slashes(rest);
        // The two leading backslashes become "//" so the steps below see one separator only; the
        // end of the function turns all of them back.
        path = "//" + rest;
        unc = true;
    }
    // "." steps.
    for (;;) {
        if (path.compare(0, 2, "./") == 0) {
            path.erase(0, 2);
            continue;
        }
        size_t at = path.find("/./");
        if (at == std::string::npos)
            break;
        path.erase(at, 2);
    }
    // ".." above the root stays at the root.
    while (path.compare(0, 4, "/../") == 0)
        path.erase(0, 3);
    // ".." steps: only whole components count.
    size_t previous = std::string::npos;
    // Each round removes one component together with the ".." behind it: in "/x/a/../b" the erase
    // takes "/a/.." and leaves "/x/b". A step that cannot be folded, as in "a/../b", leaves the
    // path as it is, and finding the same offset again ends the loop.
    for (;;) {
        size_t at = path.find("../");
        while (at != std::string::npos && at > 0 && path[at - 1] != '/')
            at = path.find("../", at + 1);
        if (at == std::string::npos || at == 0 || at == previous)
            break;
        previous = at;
        size_t first = path.rfind('/', at - 1);
        if (first == std::string::npos || first == 0)
            continue;
        size_t second = path.rfind('/', first - 1);
        if (second == std::string::npos)
            continue;
        // Keep the root of an absolute path: "/b/../c" becomes "/c".
        path.erase(second, at + 2 - second);
        // The text has shifted, so the next step may sit at the same offset and must not be taken
        // for the one already tried.
        previous = std::string::npos;
    }
    for (;;) {
        // Searching from index 1 spares a "//" at the very start, which the network form needs.
        size_t at = path.find("//", 1);
        if (at == std::string::npos)
            break;
        path.erase(at, 1);
    }
    if (unc)
        path_to_backslashes(path);
}

void path_simplify(char *path)
{
    if (!path)
        return;
    std::string s(path);
    path_simplify(s);
    memcpy(path, s.c_str(), s.size() + 1);   // never longer than before
}

std::string path_current_dir()
{
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        // The buffer doubles only while the path is too long for it; another error, or a size
        // beyond 1 MiB, gives the empty string.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    std::string cwd(buffer.data());
    path_to_slashes(cwd);
    return cwd;
}

void path_make_absolute(const char *path, std::string &out)
{
    // The input is copied first, so out may be the very string that path points into.
    std::string work(path ? path : "");
    path_to_slashes(work);
    std::string dir, name, ext;
    split_parts(work, dir, name, ext);
    bool absolute = !work.empty() && (work[0] == '/' || starts_unc(work));
    if (!work.empty() && !absolute) {
        std::string cwd = path_current_dir();
        if (cwd.empty() || cwd.back() != '/')
            cwd += '/';
        // With the current directory "/home/u", "src/../a.c" is joined to "/home/u/src/../a.c" and
        // simplified below to "/home/u/a.c".
        dir = cwd + dir;
    }
    out = dir + name + ext;
    path_simplify(out);
}

std::string path_make_absolute(const std::string &path)
{
    std::string out;
    path_make_absolute(path.c_str(), out);
    return out;
}

void gcpp_make_absolute_path(const char *path, std::string &out)
{
    path_make_absolute(path, out);
}

bool path_fix_case(std::string &path)
{
    if (starts_unc(path))
        return true;
    std::string work = path;
    if (!work.empty() && (work.back() == '/' || work.back() == '\\'))
        work.pop_back();
    path_to_slashes(work);
    std::string dir, name, ext;
    split_parts(work, dir, name, ext);
    // The root and the empty path end here, since neither leaves a name to look up.
    if (name.empty() && ext.empty())
        return false;
    std::string fixed;
    if (!resolve_case(work, fixed, false))
        return false;
    // "." and ".." were copied without a test, so the finished path is checked as a whole before
    // the caller's string is replaced.
    struct stat st;
    if (!exists(fixed, &st))
        return false;
    path = fixed;
    return true;
}

bool gcpp_fix_path_case(std::string &path)
{
    return path_fix_case(path);
}

void path_fix_dir_case(std::string &dir)
{
    std::string work = dir;
    path_to_slashes(work);
    std::string fixed;
    // With keep_missing set the walk cannot fail, so the result needs no check.
    resolve_case(work, fixed, true);
    dir = fixed;
}

bool path_find_existing(std::string &path, size_t *missing_end)
{
    if (missing_end)
        *missing_end = 0;
    struct stat st;
    // An exact hit decides at once: a directory of that name gives false, even if a file differing
    // only in case lies beside it.
    if (exists(path, &st))
        return S_ISREG(st.st_mode);
    // Common case: the directory exists as written; only the name's letter
    // case may differ.
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string fixed;
    // When the directory can be listed only the name can be at fault, so missing_end stays 0.
    if (directory_names(dir)) {
        std::string found;
        if (name.empty() || name == "." || name == ".." || !find_case_insensitive(dir, name, found))
            return false;
        fixed = dir + found;
    } else if (!resolve_case(path, fixed, false, missing_end)) {
        // An end at the path's length means the name itself was missing, not a directory before
        // it. For "/src/A/x.h" the value is 6 if "A" has no match, but 0 if only "x.h" has none.
        if (missing_end && *missing_end >= path.size())
            *missing_end = 0;
        return false;
    }
    if (!exists(fixed, &st) || !S_ISREG(st.st_mode))
        return false;
    path = fixed;
    return true;
}

bool path_is_directory(const std::string &path)
{
    struct stat st;
    return exists(path, &st) && S_ISDIR(st.st_mode);
}

bool path_is_special(const std::string &path)
{
    struct stat st;
    return exists(path, &st) && !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
}

bool path_wildcard_match(const char *pattern, const char *name)
{
    if (!pattern || !name)
        return false;
    if (strcmp(pattern, "*.*") == 0)
        return true;
    if (glob_match(pattern, name))
        return true;
    // "name.*" also matches "name", and a pattern ending in "." matches the
    // names without extension.
    size_t n = strlen(pattern);
    bool no_dot = strchr(name, '.') == nullptr;
    // "make.*" is cut to "make" here and so matches the plain name "make".
    if (no_dot && n >= 2 && pattern[n - 2] == '.' && pattern[n - 1] == '*')
        return glob_match(std::string(pattern, n - 2).c_str(), name);
    if (no_dot && n >= 1 && pattern[n - 1] == '.')
        return glob_match(std::string(pattern, n - 1).c_str(), name);
    return false;
}

void paths_free_state()
{
    // Swapping with an empty map also releases the bucket array, which clear may keep.
    std::unordered_map<std::string, DirectoryNames>().swap(names_cache());
}
