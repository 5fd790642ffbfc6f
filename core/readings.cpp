// Headers read once: the kept readings, the log of the includes met while
// headers are read, and the replay of a kept reading.
#include "core/readings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/files.h"
#include "core/pointer_table.h"
#include "core/settings.h"
#include "core/source.h"

namespace {

// The count saturates at 2^32 - 1, as the relation counts it is added to do.
struct IncludeEvent {
    FileRecord *file;
    uint32_t count;
    bool entered;
    bool skipped = false;   // passed over as a guarded header already read in the unit
    // Entered only where it was read inside a body of the reading: what that
    // reading gave is part of the reading around it.
    bool in_bodies = false;
};

uint32_t add_counts(uint64_t a, uint64_t b)
{
    uint64_t sum = a + b;
    return sum > INCLUDE_COUNT_MAX ? INCLUDE_COUNT_MAX : static_cast<uint32_t>(sum);
}

// An include search in a reading that looked where the files open below the
// header decide: the name searched; for a quoted one that went on to the
// folders of the files open (see src_stack_searches), the path it found
// (empty: none) and the path it finds where no folder of the files open
// below the header holds the name (in the folders from the header on, or
// along the include directories); for one that went on to include
// directories relative to the top-level file (src_top_searches), what they
// gave. The reading holds under another stack where the search finds the
// same path.
// The names and paths are kept once each (see kept_text); no top: null.
struct StackSearch {
    const std::string *name;
    bool quoted;
    const std::string *top;
    const std::string *path;
    const std::string *fallback;
    bool operator==(const StackSearch &) const = default;
};

// One copy of each name and path the searches kept, for the run.
std::unordered_set<std::string> kept_texts;

const std::string *kept_text(std::string &&text)
{
    return &*kept_texts.insert(std::move(text)).first;
}

void add_search(std::vector<StackSearch> &searches, StackSearch &&search)
{
    if (std::find(searches.begin(), searches.end(), search) == searches.end())
        searches.push_back(std::move(search));
}

// What a header's kept reading included, each file once, in the order the
// relations were first made.
struct HeaderReading {
    IncludeNode *node = nullptr;
    std::vector<IncludeEvent> events;
    uint32_t depth_below = 0;   // nesting levels of includes below the header
    uint64_t stamp = 0;
    uint64_t unit = 0;          // the unit it is kept for, 0: none
    uint64_t body = 0;          // the body it is kept for, 0: none
    // The files it could not include as they were open below it: the
    // reading holds where exactly these of the files it met are open.
    std::vector<FileRecord *> refused;
    std::vector<StackSearch> searches;
    bool run = false;           // replayed at file level in later units
    bool unit_search = false;   // an include search in it holds only in its unit
    uint64_t run_from = 0;      // the first unit it may be replayed in
    // Kept for the run: its number, and those of the readings of the
    // headers it read (in the order of its events) that it stands for.
    uint64_t id = 0;
    std::vector<uint64_t> nested;
};

// A header being read.
struct OpenReading {
    FileRecord *file;
    size_t log_start;
    bool depends_on_stack;   // an include in it was refused for a file outside it
    std::vector<FileRecord *> refused;   // those files; incomplete when unknown_refusal
    bool unknown_refusal;
    bool reusable;
    IncludeNode *node;
    uint32_t depth_below;
    uint64_t body;           // the body it is read in, to be kept for; 0: none
    std::vector<StackSearch> searches;
    // An include search in it looked where the unit's files decide, and the
    // files open from the header on are not known: not to be taken over by
    // another unit.
    bool unit_search = false;
};

// Values by file number: asked at every include of every reading checked
// or replayed, an index costs less than hashing the record's address.
template <typename T> class ByFile {
public:
    T *find(const FileRecord *file)
    {
        uint32_t at = file->id < places_.size() ? places_[file->id] : 0;
        return at ? &items_[at - 1] : nullptr;
    }
    T &operator[](const FileRecord *file)
    {
        if (file->id >= places_.size())
            places_.resize(file->id + 1);
        uint32_t &at = places_[file->id];
        if (!at) {
            items_.emplace_back();
            ids_.push_back(file->id);
            at = static_cast<uint32_t>(items_.size());
        }
        return items_[at - 1];
    }
    // Only the places in use are cleared: the table of a unit's readings in
    // bodies is cleared after every unit.
    void clear()
    {
        for (uint32_t id : ids_)
            places_[id] = 0;
        ids_.clear();
        items_.clear();
    }

private:
    std::vector<uint32_t> places_;   // from 1; 0: none
    std::vector<uint32_t> ids_;
    std::deque<T> items_;
};

ByFile<HeaderReading> header_readings;
// A header's file-level readings, with the files each found open below it:
// those kept for the run (oldest first), replayed in later units and for the
// rest of a unit they were replayed in (a reading holds in a unit where
// reading it would give the same, and the units before decide which); the
// one that closed in this unit until the engine says whether it is kept;
// and the one read or taken over in a unit.
struct RunReadings {
    std::vector<HeaderReading> kept;
    std::optional<HeaderReading> fresh;
    uint64_t used_unit = 0;
    uint64_t used = 0;

    HeaderReading *find(uint64_t id)
    {
        for (HeaderReading &r : kept)
            if (r.id == id)
                return &r;
        return nullptr;
    }
};
ByFile<RunReadings> run_readings;
uint64_t last_run_id = 0;
// The last reading of each header inside a body of the unit.
ByFile<HeaderReading> body_readings;
std::vector<IncludeEvent> include_log;
std::vector<OpenReading> open_readings;
// The headers whose readings closed in the unit and were kept in some way.
std::vector<FileRecord *> closed_in_unit;
uint64_t current_unit = 1;

// Include guards kept within a unit (set by an engine that follows them):
// the headers entered in the unit (read, replayed or taken over: the unit
// each was last entered in, by the file's number, as this is asked at every
// include of every kept reading checked) and the macros #undef'ed in it.
bool guards_followed = false;
std::vector<uint64_t> unit_entered;
std::unordered_set<std::string> unit_undefined;

void note_entered(FileRecord *file)
{
    if (!guards_followed)
        return;
    if (file->id >= unit_entered.size())
        unit_entered.resize(file->id + 1);
    unit_entered[file->id] = current_unit;
}

// A compiler would see nothing of the header here: it has a guard that is
// still defined, and it was entered in this unit.
bool guard_defined(FileRecord *file)
{
    if (!guards_followed || file->id >= unit_entered.size() || unit_entered[file->id] != current_unit)
        return false;
    const std::string *guard = readings_header_guard(file);
    return guard && (unit_undefined.empty() || !unit_undefined.count(*guard));
}

// Same bound as the include search's nesting limit.
constexpr uint32_t MAX_NESTING = 200;

// Adds the events of the log from `start` on into one list, each file once,
// and leaves that list in the log in their place.
std::vector<IncludeEvent> fold_log(size_t start)
{
    std::vector<IncludeEvent> folded;
    static PointerTable<size_t> at;
    at.clear();
    for (size_t i = start; i < include_log.size(); i++) {
        const IncludeEvent &e = include_log[i];
        auto [place, added] = at.emplace(e.file, folded.size());
        if (added) {
            folded.push_back(e);
        } else {
            IncludeEvent &f = folded[*place];
            f.count = add_counts(f.count, e.count);
            if (e.entered)
                f.in_bodies = f.entered ? f.in_bodies && e.in_bodies : e.in_bodies;
            f.entered = f.entered || e.entered;
            f.skipped = f.skipped || e.skipped;
        }
    }
    include_log.resize(start);
    include_log.insert(include_log.end(), folded.begin(), folded.end());
    return folded;
}

// The guards found, by the header's number (looked for once a header: 0
// not yet, 1 none, else the place of its guard in guard_texts from 2).
// Asked for at every include.
std::vector<uint32_t> header_guards;
std::deque<std::string> guard_texts;

// A preprocessor line of a header's text, or a line of other text (word
// empty).
struct TextLine {
    bool directive;
    std::string word;
    std::string rest;
};

// The lines of a text with comments taken out and continued lines joined.
std::vector<TextLine> text_lines(const std::string &text)
{
    std::vector<TextLine> lines;
    std::string line;
    auto end_line = [&]() {
        size_t i = line.find_first_not_of(" \t\f\v\r");
        if (i != std::string::npos) {
            TextLine l{false, {}, {}};
            if (line[i] == '#') {
                l.directive = true;
                size_t w = line.find_first_not_of(" \t", i + 1);
                size_t e = w;
                while (e < line.size() && (std::isalnum(static_cast<unsigned char>(line[e])) || line[e] == '_'))
                    e++;
                if (w != std::string::npos) {
                    l.word = line.substr(w, e - w);
                    l.rest = line.substr(e);
                }
            }
            lines.push_back(std::move(l));
        }
        line.clear();
    };
    size_t n = text.size();
    for (size_t i = 0; i < n; i++) {
        char c = text[i];
        if (c == '\\' && i + 1 < n && (text[i + 1] == '\n' || (text[i + 1] == '\r' && i + 2 < n && text[i + 2] == '\n'))) {
            i += text[i + 1] == '\r' ? 2 : 1;
        } else if (c == '\n') {
            end_line();
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            size_t close = text.find("*/", i + 2);
            for (size_t j = i; j < close && j < n; j++)
                if (text[j] == '\n')
                    end_line();
            line += ' ';
            i = close == std::string::npos ? n : close + 1;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i + 1 < n && text[i + 1] != '\n')
                i++;
        } else if (c == '"' || c == '\'') {
            line += c;
            for (i++; i < n && text[i] != c && text[i] != '\n'; i++) {
                line += text[i];
                if (text[i] == '\\' && i + 1 < n)
                    line += text[++i];
            }
            if (i < n && text[i] == '\n')
                i--;
            else
                line += c;
        } else {
            // A run of plain characters at once.
            size_t j = i + 1;
            while (j < n && text[j] != '\\' && text[j] != '\n' && text[j] != '/' && text[j] != '"' && text[j] != '\'')
                j++;
            line.append(text, i, j - i);
            i = j - 1;
        }
    }
    end_line();
    return lines;
}

// The first identifier of a text, after blanks.
std::string first_name(const std::string &text, size_t from = 0)
{
    size_t b = text.find_first_not_of(" \t", from);
    size_t e = b;
    while (e < text.size() && (std::isalnum(static_cast<unsigned char>(text[e])) || text[e] == '_'))
        e++;
    return b == std::string::npos ? std::string() : text.substr(b, e - b);
}

// The macro tested by "#if !defined NAME" or "#if !defined(NAME)", else "".
std::string negated_defined(const std::string &rest)
{
    std::string t;
    for (char c : rest)
        if (c != ' ' && c != '\t')
            t += c;
    if (t.rfind("!defined", 0) != 0)
        return {};
    t.erase(0, 8);
    if (!t.empty() && t.front() == '(' && t.back() == ')')
        t = t.substr(1, t.size() - 2);
    for (char c : t)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return {};
    // With the blanks gone "!defined NAME" became "!definedNAME".
    return t;
}

std::optional<std::string> find_guard(const std::string &text)
{
    std::vector<TextLine> lines = text_lines(text);
    int depth = 0;
    for (const TextLine &l : lines) {
        if (!l.directive)
            continue;
        if (l.word == "if" || l.word == "ifdef" || l.word == "ifndef")
            depth++;
        else if (l.word == "endif")
            depth--;
        else if (depth == 0 && l.word == "pragma" && first_name(l.rest) == "once")
            return std::string();
    }
    if (lines.size() < 3 || !lines[0].directive || !lines[1].directive || lines[1].word != "define")
        return std::nullopt;
    std::string guard;
    if (lines[0].word == "ifndef")
        guard = first_name(lines[0].rest);
    else if (lines[0].word == "if")
        guard = negated_defined(lines[0].rest);
    if (guard.empty() || first_name(lines[1].rest) != guard)
        return std::nullopt;
    depth = 1;
    for (size_t i = 1; i < lines.size(); i++) {
        const TextLine &l = lines[i];
        if (!l.directive)
            continue;
        if (l.word == "if" || l.word == "ifdef" || l.word == "ifndef") {
            depth++;
        } else if (l.word == "endif") {
            if (--depth == 0)
                return i + 1 == lines.size() ? std::optional<std::string>(guard) : std::nullopt;
        } else if (depth == 1 && (l.word == "else" || l.word == "elif")) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The files of the include stack, outermost first.
std::vector<FileRecord *> stack_files()
{
    std::vector<FileRecord *> files;
    for (SourceContext *c = src_stack; c; c = c->next)
        files.push_back(c->file);
    return files;
}

// The path a search for the name finds with the files of `stack` open
// (outermost first): the first of their folders that holds it, else `tail`.
// With `from`, the path each open reading's search finds where only the
// files from its header on are open (reading i's header stands at index
// i + 1, the top-level file at 0).
const std::string *search_path(const std::vector<FileRecord *> &stack, const std::string *name,
                               const std::string *tail, std::vector<const std::string *> *from = nullptr)
{
    const std::string *path = tail;
    if (from)
        from->assign(stack.size() + 1, tail);
    for (size_t k = stack.size(); k-- > 0;) {
        std::string here = src_path_in_folder(stack[k], *name);
        if (!here.empty())
            path = kept_text(std::move(here));
        if (from)
            (*from)[k] = path;
    }
    return path;
}

// The search made with the files of `stack` open goes to every open reading.
void note_search(const std::vector<FileRecord *> &stack, const StackSearch &search)
{
    static std::vector<const std::string *> from;
    const std::string *path = search.quoted ? search_path(stack, search.name, search.fallback, &from) : nullptr;
    for (size_t i = 0; i < open_readings.size(); i++) {
        OpenReading &open = open_readings[i];
        if (i + 1 >= stack.size() || stack[i + 1] != open.file) {
            open.unit_search = true;
            continue;
        }
        add_search(open.searches,
                   StackSearch{search.name, search.quoted, search.top, path, search.quoted ? from[i + 1] : nullptr});
    }
}

// The search holds with the files of `stack` open.
bool search_holds(const std::vector<FileRecord *> &stack, const StackSearch &search)
{
    return (!search.top || *search.top == src_top_relative_path(*search.name)) &&
           (!search.quoted || search_path(stack, search.name, search.fallback) == search.path);
}

void note_depth(uint32_t below)
{
    if (!open_readings.empty() && open_readings.back().depth_below < below)
        open_readings.back().depth_below = below;
}

}  // namespace

void readings_log_include(FileRecord *file, uint64_t count, bool entered)
{
    if (!open_readings.empty())
        include_log.push_back(IncludeEvent{file, add_counts(count, 0), entered});
}

FileRecord *readings_find_include(std::string &name, bool quoted)
{
    std::string written = name;
    uint32_t refusals = src_include_refusals;
    uint32_t stack_searches = src_stack_searches;
    uint32_t top_searches = src_top_searches;
    FileRecord *file = nullptr;
    bool found = src_find_include_file(name, quoted, &file);
    readings_note_refusals(refusals);
    readings_note_search(stack_searches, top_searches, quoted, written);
    // The search hands back the record of the path it gave, where it has one.
    if (!found) {
        // A file found but scanned as a top-level source still has its
        // relation.
        if (name != written)
            readings_log_include(file ? file : file_find_or_add(name.c_str()), 0, false);
        return nullptr;
    }
    if (!file)
        file = file_find_or_add(name.c_str());
    readings_log_include(file, 0, false);
    return file;
}

void readings_note_refusals(uint32_t refusals_before)
{
    if (src_include_refusals == refusals_before)
        return;
    // The refused file is open at that stack position: every reading opened
    // above it depends on the stack it is read under. (Reading i stands at
    // position i + 2, the top-level file at 1.)
    FileRecord *refused = nullptr;
    uint32_t position = 0;
    for (SourceContext *c = src_stack; c && !refused; c = c->next)
        if (++position == src_refused_position)
            refused = c->file;
    for (size_t i = 0; i < open_readings.size(); i++)
        if (src_refused_position == 0 || i + 2 > src_refused_position) {
            OpenReading &open = open_readings[i];
            open.depends_on_stack = true;
            if (!refused)
                open.unknown_refusal = true;
            else if (std::find(open.refused.begin(), open.refused.end(), refused) == open.refused.end())
                open.refused.push_back(refused);
        }
}

void readings_note_search(uint32_t stack_before, uint32_t top_before, bool quoted, const std::string &written)
{
    bool stack = src_stack_searches != stack_before;
    if (open_readings.empty() || (!stack && src_top_searches == top_before))
        return;
    // A search that may have gone on to the name's 8.3 form is not made
    // again: the readings open are kept for nothing.
    if (option_word_b & OPT_INCLUDE_8P3) {
        for (OpenReading &open : open_readings) {
            open.depends_on_stack = true;
            open.unknown_refusal = true;
        }
        return;
    }
    const std::string *name = kept_text(src_include_name_searched(written));
    StackSearch search{name, quoted && stack, nullptr, nullptr, nullptr};
    // Where the search ended in a folder of the files open, where it would
    // end without them may depend on the top-level file too.
    if (search.quoted)
        search.fallback = kept_text(src_include_dirs_path(*name));
    if (src_top_searches != top_before)
        search.top = kept_text(src_top_relative_path(*name));
    note_search(stack_files(), search);
}

bool readings_inner_reusable()
{
    return open_readings.empty() || open_readings.back().reusable;
}

namespace {

// The kept reading holds here when none of the files it read is open on the
// stack or was scanned as a top-level file since, and the nesting stays
// within bounds.
bool reading_holds(uint32_t include_level, const HeaderReading &reading, bool strict, std::vector<FileRecord *> &stack)
{
    if (include_level + 2 + reading.depth_below >= MAX_NESTING)
        return false;
    static PointerTable<char> open;
    open.clear();
    for (SourceContext *c = src_stack; c; c = c->next)
        open.insert(c->file);
    for (const IncludeEvent &e : reading.events) {
        if ((e.entered || strict) && ((e.file->flags & FILE_SCANNED) || open.contains(e.file)))
            return false;
        // Under include guards a header it read would be passed over here,
        // or one it passed over read.
        if (e.entered && guard_defined(e.file))
            return false;
        if (e.skipped && !e.entered && (open.contains(e.file) || !guard_defined(e.file)))
            return false;
    }
    for (FileRecord *f : reading.refused)
        if (!open.contains(f))
            return false;
    if (!reading.searches.empty())
        stack = stack_files();
    for (const StackSearch &s : reading.searches)
        if (!search_holds(stack, s))
            return false;
    return true;
}

// Replays the kept reading where it holds (checked: reading_holds said so
// just before, with nothing read since).
bool replay(FileRecord *file, uint32_t include_level, const HeaderReading &reading, bool strict = false,
            bool checked = false)
{
    std::vector<FileRecord *> stack;
    if (checked) {
        if (!reading.searches.empty())
            stack = stack_files();
    } else if (!reading_holds(include_level, reading, strict, stack)) {
        return false;
    }
    if (reading.unit_search)
        for (OpenReading &o : open_readings)
            o.unit_search = true;
    // The header's searches are made again from here on in the readings
    // open above it.
    if (!open_readings.empty()) {
        for (const StackSearch &s : reading.searches)
            note_search(stack, s);
    }
    // The files it found open count as refused in the readings open above
    // them.
    for (FileRecord *f : reading.refused) {
        uint32_t position = 0;
        for (SourceContext *c = src_stack; c; c = c->next) {
            position++;
            if (c->file == f)
                break;
        }
        for (size_t i = 0; i < open_readings.size(); i++)
            if (i + 2 > position) {
                OpenReading &o = open_readings[i];
                o.depends_on_stack = true;
                if (std::find(o.refused.begin(), o.refused.end(), f) == o.refused.end())
                    o.refused.push_back(f);
            }
    }
    readings_log_include(file, src_count_include(file) ? 1 : 0, true);
    note_entered(file);
    for (const IncludeEvent &e : reading.events)
        if (e.entered)
            note_entered(e.file);
    if (IncludeNode *node = src_enter_include_node(file)) {
        // A reading never stands for a node inside itself: the tree's walks
        // would go round for ever.
        bool inside = false;
        for (const IncludeNode *p = node->parent(); p && !inside; p = p->parent())
            inside = p == reading.node;
        if (!inside)
            node->set_first_reading(reading.node);
        src_leave_include_node();
    }
    // The reading open above takes the events over as they are: a header
    // this one passed over stays one that must be entered where that
    // reading is replayed in turn.
    for (const IncludeEvent &e : reading.events) {
        if (IncludeRelation *relation = src_add_include_relation(e.file))
            relation->count = add_counts(relation->count, e.count);
        if (!open_readings.empty())
            include_log.push_back(e);
    }
    note_depth(reading.depth_below + 1);
    return true;
}

}  // namespace

bool readings_replay(FileRecord *file, uint32_t include_level, uint64_t stamp, bool file_level)
{
    auto found = header_readings.find(file);
    if (!found)
        return false;
    HeaderReading &reading = *found;
    bool kept_here = reading.stamp == stamp || (file_level && reading.unit == current_unit);
    if (!kept_here || !replay(file, include_level, reading))
        return false;
    // Replayed at file level, the header counts as read there in this unit.
    if (file_level)
        reading.unit = current_unit;
    return true;
}

namespace {

// A reading kept for the run may be replayed in this unit: it was taken
// over in it, or kept for later units.
bool replayable_for_run(const HeaderReading &reading)
{
    return reading.unit == current_unit || (reading.run && reading.run_from <= current_unit);
}

}  // namespace

bool readings_run_reading_fits(FileRecord *file, uint32_t include_level, uint64_t id)
{
    auto found = run_readings.find(file);
    const HeaderReading *reading = found ? found->find(id) : nullptr;
    std::vector<FileRecord *> stack;
    return reading && replayable_for_run(*reading) && reading_holds(include_level, *reading, true, stack);
}

bool readings_replay_for_run(FileRecord *file, uint32_t include_level, uint64_t id, bool fits)
{
    auto found = run_readings.find(file);
    HeaderReading *reading = found ? found->find(id) : nullptr;
    if (!reading)
        return false;
    bool taken_over = reading->unit == current_unit;
    if (!replayable_for_run(*reading) || !replay(file, include_level, *reading, true, fits))
        return false;
    // Taken over from an earlier unit, the header and those it read count
    // as read at file level in this unit, as far as their readings do not
    // depend on the files open below them.
    if (!taken_over) {
        if (reading->refused.empty())
            reading->unit = current_unit;
        found->used_unit = current_unit;
        found->used = id;
        size_t i = 0;
        for (const IncludeEvent &e : reading->events) {
            if (!e.entered || e.in_bodies)
                continue;
            uint64_t nested_id = i < reading->nested.size() ? reading->nested[i] : 0;
            i++;
            auto nested = run_readings.find(e.file);
            HeaderReading *n = nested ? nested->find(nested_id) : nullptr;
            if (!n)
                continue;
            if (n->run && n->refused.empty())
                n->unit = current_unit;
            nested->used_unit = current_unit;
            nested->used = nested_id;
        }
    }
    return true;
}

namespace {

// The header's reading kept for the run that was read or taken over in this
// unit.
const HeaderReading *used_in_unit(FileRecord *file)
{
    auto found = run_readings.find(file);
    if (!found || found->used_unit != current_unit)
        return nullptr;
    return found->find(found->used);
}

}  // namespace

uint64_t readings_taken_over_in_unit(FileRecord *file)
{
    const HeaderReading *r = used_in_unit(file);
    return r && r->run && r->unit == current_unit ? r->id : 0;
}

uint64_t readings_used_in_unit(FileRecord *file)
{
    const HeaderReading *r = used_in_unit(file);
    return r ? r->id : 0;
}

bool readings_entered_files(FileRecord *file, uint64_t id, std::vector<FileRecord *> &files,
                            std::vector<uint64_t> *ids, std::vector<FileRecord *> *read_in_bodies)
{
    auto found = run_readings.find(file);
    if (!found)
        return false;
    const HeaderReading *reading = id ? found->find(id) : found->fresh ? &*found->fresh : nullptr;
    if (!reading)
        return false;
    for (const IncludeEvent &e : reading->events)
        if (e.entered && !e.in_bodies)
            files.push_back(e.file);
        else if (e.entered && read_in_bodies)
            read_in_bodies->push_back(e.file);
    if (ids)
        *ids = reading->nested;
    return true;
}

uint64_t readings_keep_for_run(FileRecord *file, bool for_run)
{
    auto found = run_readings.find(file);
    if (!found || !found->fresh || found->fresh->unit != current_unit)
        return 0;
    RunReadings &readings = *found;
    HeaderReading fresh = std::move(*readings.fresh);
    readings.fresh.reset();
    if (!for_run || fresh.unit_search)
        return 0;
    // It stands for the readings of the headers it read as they were read
    // or taken over in this unit.
    for (const IncludeEvent &e : fresh.events) {
        if (!e.entered || e.in_bodies)
            continue;
        uint64_t nested = readings_used_in_unit(e.file);
        if (!nested)
            return 0;
        fresh.nested.push_back(nested);
    }
    fresh.nested.shrink_to_fit();
    fresh.run = true;
    // Replayed in this unit, its messages would be missing: from the next.
    fresh.run_from = current_unit + 1;
    fresh.id = ++last_run_id;
    readings.kept.push_back(std::move(fresh));
    readings.used_unit = current_unit;
    readings.used = last_run_id;
    return last_run_id;
}

void readings_drop_run_reading(FileRecord *file, uint64_t id)
{
    auto found = run_readings.find(file);
    if (!found)
        return;
    std::vector<HeaderReading> &kept = found->kept;
    for (size_t i = 0; i < kept.size(); i++)
        if (kept[i].id == id) {
            kept.erase(kept.begin() + i);
            return;
        }
}

bool readings_replay_in_body(FileRecord *file, uint32_t include_level, uint64_t body)
{
    auto found = body_readings.find(file);
    return body && found && found->body == body && replay(file, include_level, *found);
}

bool readings_pass_guarded(FileRecord *file)
{
    if (!guard_defined(file))
        return false;
    // The include search made its relation; the inclusion is counted, and
    // its node has nothing below it.
    uint32_t count = src_count_include(file) ? 1 : 0;
    if (!open_readings.empty())
        include_log.push_back(IncludeEvent{file, count, false, true});
    if (src_enter_include_node(file))
        src_leave_include_node();
    return true;
}

void readings_follow_guards(bool follow)
{
    guards_followed = follow;
}

void readings_note_undef(const std::string &name)
{
    if (guards_followed)
        unit_undefined.insert(name);
}

void readings_open(FileRecord *file, bool reusable, IncludeNode *node, uint64_t body)
{
    note_entered(file);
    open_readings.push_back(OpenReading{file, include_log.size(), false, {}, false, reusable, node, 0, body, {}, false});
}

bool readings_close(FileRecord *file, bool read_to_end, uint64_t stamp, bool for_unit)
{
    if (open_readings.empty())
        return false;
    OpenReading done = std::move(open_readings.back());
    open_readings.pop_back();
    std::vector<IncludeEvent> events = fold_log(done.log_start);
    note_depth(done.depth_below + 1);
    // Read inside a body, the header is entered there only: the readings
    // around it take what it gave as their own.
    if (!for_unit && done.reusable)
        for (size_t i = done.log_start; i < include_log.size(); i++)
            if (include_log[i].file == file && include_log[i].entered) {
                include_log[i].in_bodies = true;
                break;
            }
    if (!(done.reusable || done.body) || !read_to_end || !done.node)
        return false;
    if (closed_in_unit.empty() || closed_in_unit.back() != file)
        closed_in_unit.push_back(file);
    // The count of the header itself is the first event: it belongs to the
    // including reading, not to what the header includes.
    // Kept for the rest of the run: no spare capacity.
    std::vector<IncludeEvent> below;
    below.reserve(events.size());
    for (const IncludeEvent &e : events)
        if (e.file != file)
            below.push_back(e);
    if (for_unit && done.reusable && !done.unknown_refusal) {
        HeaderReading &run = run_readings[file].fresh.emplace();
        run.node = done.node;
        run.events = below;
        run.depth_below = done.depth_below;
        run.refused = done.refused;
        run.unit = current_unit;
        run.run = false;
        run.searches = done.searches;
        run.unit_search = done.unit_search;
    }
    if (done.depends_on_stack)
        return false;
    if (!done.reusable) {
        HeaderReading &reading = body_readings[file];
        reading.node = done.node;
        reading.events = std::move(below);
        reading.depth_below = done.depth_below;
        reading.body = done.body;
        reading.searches = std::move(done.searches);
        reading.unit_search = done.unit_search;
        return true;
    }
    HeaderReading &reading = header_readings[file];
    // A reading elsewhere (in a body) does not end the header's reading
    // at file level for the unit: both gave the same relations.
    if (for_unit)
        reading.unit = current_unit;
    else if (reading.unit != current_unit)
        reading.unit = 0;
    reading.node = done.node;
    reading.events = std::move(below);
    reading.depth_below = done.depth_below;
    reading.stamp = stamp;
    reading.searches = std::move(done.searches);
    reading.unit_search = done.unit_search;
    return true;
}

void readings_new_unit()
{
    current_unit++;
    body_readings.clear();
    closed_in_unit.clear();
    unit_undefined.clear();
}

bool readings_kept_in_unit(FileRecord *file)
{
    auto found = header_readings.find(file);
    return found && found->unit == current_unit;
}

const std::string *readings_header_guard(FileRecord *file)
{
    if (file->id >= header_guards.size())
        header_guards.resize(file->id + 1);
    uint32_t *place = &header_guards[file->id];
    if (!*place) {
        *place = 1;
        std::string path = std::string(file->dir ? file->dir : "") + (file->name ? file->name : "");
        if (FILE *in = std::fopen(path.c_str(), "rb")) {
            std::string text;
            char buffer[65536];
            for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
                text.append(buffer, got);
            std::fclose(in);
            if (std::optional<std::string> guard = find_guard(text)) {
                guard_texts.push_back(std::move(*guard));
                *place = static_cast<uint32_t>(guard_texts.size()) + 1;
            }
        }
    }
    return *place > 1 ? &guard_texts[*place - 2] : nullptr;
}

void readings_forget_open()
{
    include_log.clear();
    open_readings.clear();
}

void readings_move_include_nodes(const std::function<IncludeNode *(IncludeNode *)> &stand_in)
{
    // Called after a unit: only a reading kept when it closed in the unit
    // holds one of its nodes.
    for (FileRecord *file : closed_in_unit) {
        if (auto *found = header_readings.find(file))
            found->node = stand_in(found->node);
        if (auto *found = body_readings.find(file))
            found->node = stand_in(found->node);
        if (auto *found = run_readings.find(file)) {
            for (HeaderReading &reading : found->kept)
                reading.node = stand_in(reading.node);
            if (found->fresh)
                found->fresh->node = stand_in(found->fresh->node);
        }
    }
}

void readings_clear()
{
    readings_forget_open();
    header_readings.clear();
    run_readings.clear();
    body_readings.clear();
    closed_in_unit.clear();
    header_guards.clear();
    guard_texts.clear();
    kept_texts.clear();
    unit_entered.clear();
    unit_undefined.clear();
}
