// The console navigator: command line, queries over the five tables, result
// lines, batch form and editor start.
#include "navigator/console.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "core/messages.h"
#include "core/outputs.h"
#include "core/poll.h"

// Answers one query per command line from the symbol, definition, element and file tables, and
// prints the hits or starts an editor on them. nav_main resets the state kept in this part, lets
// run read the options and choose the query, and then closes tables and output on every path it
// catches. Results go through nav_print to standard output or the "-o" file; a failed write there
// throws NavExit, which unwinds to nav_main. The result lives outside run, so what was found
// before an early end is still known.
extern char **environ;

namespace {

// The exit point of nav_main: a write error on the output stream.
struct NavExit {};

// Never null: it points to standard output unless a "-o" file is open.
FILE *output = stdout;
// The result of the run as it stands (kept when the run ends early).
int run_result = 0;
// Decides whether the stream must be closed, and whether prompts and error messages need a second
// copy.
bool output_is_file = false;
// Once set, print_text drops all further output, and no second report is made.
bool disk_error_shown = false;

// Reports a failed write once, with the system's reason, and makes the run
// end as an error.
void report_write_error(int error)
{
    run_result = NAV_NOT_FOUND;
    if (disk_error_shown)
        return;
    disk_error_shown = true;
    // The wording is chosen before the flag is reset below, or it would always name standard
    // output.
    const char *what = output_is_file ? "output file" : "standard output";
    // Never back to the stream that failed.
    output_is_file = false;
    output = stdout;
    // An error number of 0 is replaced by EIO, so that the message does not give "Success" as its
    // reason.
    std::string text = std::string("\ndisk full or disk writing error - execution stopped\n") + what + ": " +
                       std::strerror(error ? error : EIO) + "\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// Must be called straight after the failed operation, while errno still belongs to it. It does not
// return.
void write_error()
{
    report_write_error(errno);
    throw NavExit{};
}

void print_text(const std::string &text)
{
    if (disk_error_shown)
        return;
    // Cleared first so that a value left by some earlier call is not reported as the reason. The
    // ferror test also catches an error already recorded on the stream.
    errno = 0;
    if (std::fputs(text.c_str(), output) == EOF || std::ferror(output))
        write_error();
}

// The state of one run, cleared at its start.
struct Settings {
    std::string editor;
    // Set once the editor is settled, so that several hits do not repeat the messages about
    // refused templates.
    bool editor_chosen = false;
    std::string batch_form;
    // The argument of "-R" or "-D"; both store it here, so the later one on the command line wins.
    std::string item;
    std::string pattern;
    bool have_pattern = false;
    bool list_files = false;
    bool all_names = false;
    bool all_names_ids = false;
    bool batch = false;
    bool edit = false;
    bool cross_reference = false;
    bool contents = false;
    // 0 means no filter.
    uint32_t record_filter = 0;
};

// The editor template: the first of "-E", ZEBNEDIT (ZOKNEDIT), KALNEDIT,
// $VISUAL, $EDITOR and vi that names a program; a template without a
// program word is refused with a message and the next one is taken.
std::string choose_editor(const std::string &option)
{
    std::vector<std::string> chain;
    if (!option.empty())
        chain.push_back(option);
    // These variables hold complete templates and are taken as they stand, in contrast to the two
    // below.
    for (const char *name : {nav_build->edit_variable, "KALNEDIT"}) {
        const char *e = std::getenv(name);
        if (e && *e)
            chain.push_back(e);
    }
    for (const char *name : {"VISUAL", "EDITOR"}) {
        const char *e = std::getenv(name);
        // Here the variable holds a plain command, so the placeholders are added: "nano" becomes
        // "nano +%d %s".
        if (e && *e)
            chain.push_back(std::string(e) + " +%d %s");
    }
    chain.push_back("vi +%d %s");
    for (const std::string &form : chain) {
        if (nav_template_has_program(form))
            return form;
        nav_print_error("error - editor command '%s' names no program\n", form.c_str());
    }
    // The closing vi template has a program word, so the loop returns by then; this line only
    // gives the function a value on every path.
    return chain.back();
}

// Switches the results to a file. A second "-o" has no effect while the first file is open, and
// after a failed open the run goes on with standard output.
void open_output(const char *name)
{
    if (output_is_file)
        return;
    FILE *stream = output_open(name, "w");
    if (!stream) {
        // Saved at once, since the calls that build the message may change errno.
        int error = errno;
        nav_print_error("error - cannot open file '%s': %s\n", name, output_error_text(name, error).c_str());
        return;
    }
    output = stream;
    output_is_file = true;
}

// A question: printed to the output stream (and to the terminal as well
// when that is a file), then answered by a key.
char ask(const std::string &question)
{
    nav_print("%s", question.c_str());
    // The terminal gets its own copy only when the results go to a file; otherwise the question
    // could appear twice.
    return nav_ask_yes_no_quit(output_is_file ? question.c_str() : nullptr);
}

// "-F": every file of the database but the pseudo file.
int list_files()
{
    // Bound to run_result itself, so each hit is recorded at once and survives a run that ends by
    // an exception.
    int &result = run_result;
    NavFilePath file;
    // Records are numbered from 1, and the first one that cannot be read ends the list.
    for (uint32_t record = 1; nav_read_file(record, file); ++record) {
        if (file.pseudo)
            continue;
        nav_normalize_path(file.path);
        nav_print("%s%s\n", file.path.c_str(), file.name.c_str());
        result = NAV_FOUND;
    }
    return result;
}

// "-R": one line per use of the item (and of the aliases sharing its
// definition) as a member type.
int cross_reference(const std::string &item)
{
    int &result = run_result;
    NavTables &t = nav_tables;
    // The search leaves the symbol table on the matching record, from which ID_D is read next.
    if (!nav_search_text(t.symbols, "NAME", item, DBF_MATCH_EXACT))
        return result;
    uint32_t definition = nav_number_field(t.symbols, "ID_D");
    // All symbols with the same definition are visited, so uses recorded under an alias are found
    // too. The last argument true continues after the previous hit; the inner loop searches
    // another table and does not disturb this position.
    for (uint32_t symbol = nav_search_number(t.symbols, "ID_D", definition); symbol;
         symbol = nav_search_number(t.symbols, "ID_D", definition, true)) {
        for (uint32_t element = nav_search_number(t.elements, "ID_S", symbol); element;
             element = nav_search_number(t.elements, "ID_S", symbol, true)) {
            if (nav_text_field(t.elements, "TYPE") != "E")
                continue;
            uint32_t user = nav_number_field(t.elements, "ID_D");
            uint32_t line = nav_number_field(t.elements, "LINE");
            // An unreadable definition or file record ends the query with the result reached so
            // far.
            if (!dbf_read_record(t.definitions, nullptr, user))
                return result;
            NavFilePath file;
            if (!nav_read_file(nav_number_field(t.definitions, "ID_SRC"), file))
                return result;
            if (file.pseudo)
                continue;
            nav_normalize_path(file.path);
            result = NAV_FOUND;
            nav_print("%s%s\t%u\n", file.path.c_str(), file.name.c_str(), line);
        }
    }
    return result;
}

// "-D": the items defined in the file.
int contents(const std::string &item)
{
    int &result = run_result;
    NavTables &t = nav_tables;
    NavFilePath file;
    uint32_t found = 0;
    for (uint32_t record = 1; nav_read_file(record, file); ++record) {
        nav_normalize_path(file.path);
        // The database path is normalized before the comparison but the argument is not, so it has
        // to be given in the normalized form.
        if (file.full() == item) {
            found = record;
            break;
        }
    }
    if (!found)
        return result;
    // One pass over the definitions of the file and one over the symbols,
    // each symbol kept with its definition; printed by definition, then by
    // symbol record, as a search per definition would find them.
    struct Entry {
        std::string name;
        uint32_t line;
    };
    struct Definition {
        uint32_t line;
        std::vector<Entry> entries;
    };
    std::vector<Definition> definitions;
    // Maps a definition's record number to its position in definitions, so each symbol finds its
    // place without a search.
    std::unordered_map<uint32_t, size_t> index;
    for (uint32_t definition = nav_search_number(t.definitions, "ID_SRC", found); definition;
         definition = nav_search_number(t.definitions, "ID_SRC", found, true)) {
        index.emplace(definition, definitions.size());
        definitions.push_back({nav_number_field(t.definitions, "LINE"), {}});
    }
    if (definitions.empty())
        return result;
    uint32_t count = t.symbols->header.record_count;
    for (uint32_t symbol = 1; symbol <= count; ++symbol) {
        if (!dbf_read_record(t.symbols, nullptr, symbol))
            break;
        auto at = index.find(nav_number_field(t.symbols, "ID_D"));
        if (at == index.end())
            continue;
        std::string name = nav_text_field(t.symbols, "NAME");
        uint32_t status = nav_number_field(t.symbols, "STATUS");
        // Placeholder names and symbols whose status has no bit of the build's contents mask are
        // not listed.
        if (name == nav_placeholder_name || !(status & nav_build->contents_mask))
            continue;
        Definition &d = definitions[at->second];
        uint32_t line = d.line;
        // Outside the function build a symbol carries its own file and line. It is listed only if
        // that file is the one asked for, and its line replaces that of the definition.
        if (!nav_build->function_build) {
            if (nav_number_field(t.symbols, "ID_SRC") != found)
                continue;
            line = nav_number_field(t.symbols, "LINE");
        }
        d.entries.push_back({std::move(name), line});
    }
    // Printing waits until all symbols are read, because the symbol table need not be in
    // definition order.
    for (const Definition &d : definitions)
        for (const Entry &e : d.entries) {
            result = NAV_FOUND;
            nav_print("%s\t%u\n", e.name.c_str(), e.line);
        }
    return result;
}

bool file_exists(const NavLocation &location)
{
    struct stat st;
    return ::stat((location.directory + location.name).c_str(), &st) == 0;
}

// The name search with its forms: "-a", "-B", "-b", "-e" and the name line.
int name_search(Settings &s, const std::string &pattern, int mode)
{
    NavTables &t = nav_tables;
    // This first hit is the one the loop handles in its first round, which therefore skips the
    // search.
    if (!nav_search_text(t.symbols, "NAME", pattern, mode)) {
        // In batch form a miss shows only in the result.
        if (!s.batch)
            nav_print("'%s' not found\n", pattern.c_str());
        return NAV_NOT_FOUND;
    }
    int &result = run_result;
    // Set by the name match alone, before the filters below decide what is printed.
    result = NAV_FOUND;
    bool first = true;
    for (;;) {
        if (!first && !nav_search_text(t.symbols, "NAME", pattern, mode, true))
            break;
        first = false;
        std::string name = nav_text_field(t.symbols, "NAME");
        if (name == nav_placeholder_name)
            continue;
        uint32_t definition = nav_number_field(t.symbols, "ID_D");
        uint32_t status = nav_number_field(t.symbols, "STATUS");
        // Name lists take precedence over the batch and edit forms and need no location, so they
        // leave the round early.
        if (s.all_names || s.all_names_ids) {
            if (status & nav_build->listed_mask) {
                if (s.all_names_ids)
                    nav_print("%s\t%u\n", name.c_str(), definition);
                else
                    nav_print("%s\n", name.c_str());
            }
            continue;
        }
        // The record number given with "-r" is a definition number, the same one that "-B" prints.
        // It has an effect in batch form only.
        if (s.batch && s.record_filter != 0 && definition != s.record_filter)
            continue;
        NavLocation location;
        NavLocationResult found = nav_symbol_location(location);
        if (found == NAV_LOCATION_FAILED)
            break;
        if (found == NAV_LOCATION_SKIP)
            continue;
        if (s.batch) {
            nav_emit_location(location.text, location.line, s.batch_form, false);
            // A source changed since the database was built is still printed, but the result
            // becomes NAV_FOUND_CHANGED and later hits do not set it back.
            if (dbf_source_changed(location.directory.c_str(), location.name.c_str(), location.ftime,
                                   location.size))
                result = NAV_FOUND_CHANGED;
        } else if (s.edit) {
            char answer = ask(str_format("'%s' found - edit? (Y[es] N[o] Q[uit]) ", name.c_str()));
            if (answer == 'Q')
                break;
            if (answer == 'N')
                continue;
            if (!file_exists(location)) {
                nav_print_error("error, file '%s' not found\n", location.text.c_str());
            } else if (dbf_source_changed(location.directory.c_str(), location.name.c_str(),
                                          location.ftime, location.size)) {
                answer = ask(str_format("file '%s' has changed, database may be not up-to-date - continue? "
                                        "(Y[es] N[o] Q[uit]) ",
                                        location.text.c_str()));
                if (answer == 'Q')
                    break;
                if (answer == 'N')
                    continue;
            }
            // Chosen only when an editor is really needed; until then s.editor holds the "-E"
            // text, which may be empty.
            if (!s.editor_chosen) {
                s.editor = choose_editor(s.editor);
                s.editor_chosen = true;
            }
            nav_emit_location(location.text, location.line, s.editor, true);
        } else if (nav_build->function_build) {
            nav_print("%s %s(): %s(%u)\n", location.return_type.c_str(), name.c_str(),
                      location.text.c_str(), location.line);
        } else {
            nav_print("%s: %s(%u)\n", name.c_str(), location.text.c_str(), location.line);
        }
        // An exact search ends after one hit that was dealt with. Hits passed over with continue
        // do not get here, so answering N offers the next one, and a name list shows all matches.
        if (mode == DBF_MATCH_EXACT)
            break;
    }
    return result;
}

// Closes the "-o" file and flushes standard output. Failures are reported without a throw, since
// this runs after nav_main has left its try block.
void finish_output()
{
    if (output_is_file) {
        FILE *stream = output;
        errno = 0;
        // Text still in the buffer may fail only now; the report then turns the result into an
        // error.
        if (!output_close(stream))
            report_write_error(errno);
        output = stdout;
        output_is_file = false;
    }
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        output_is_file = false;
        report_write_error(errno);
    }
}

int run(int argc, char **argv)
{
    int &result = run_result;
    Settings s;
    if (argc <= 1) {
        nav_print_usage();
        return 0;
    }
    s.batch_form = "%s %d";
    // Read before the options, so that "-f" can override it.
    nav_base_from_environment();

    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        if (!word || !*word)
            continue;
        // The first word without a dash is the pattern and ends the command line; options after it
        // are not read.
        if (word[0] != '-') {
            s.pattern = word;
            s.have_pattern = true;
            break;
        }
        // For a lone "-" this points at the end of the string instead of beyond it.
        const char *rest = word[1] ? word + 2 : word + 1;
        switch (word[1]) {
        case '?':
        case 'h':
            nav_print_usage();
            return 0;
        case 'E':
            if (*rest)
                s.editor = rest;
            break;
        case 'F':
            s.list_files = true;
            break;
        case 'a':
            s.all_names = true;
            break;
        case 'B':
            s.all_names_ids = true;
            break;
        case 'b':
            s.batch = true;
            if (*rest)
                s.batch_form = rest;
            break;
        case 'e':
            s.edit = true;
            break;
        case 'f':
            if (*rest)
                nav_database_base = rest;
            break;
        case 'r':
            // Without digits strtoul gives 0, which means no filter.
            s.record_filter = static_cast<uint32_t>(std::strtoul(rest, nullptr, 10));
            break;
        case 'R':
            s.cross_reference = true;
            s.item = rest;
            // One quote is removed at each end, so an item may arrive with its quotes still on it.
            if (!s.item.empty() && s.item.front() == '"')
                s.item.erase(0, 1);
            if (!s.item.empty() && s.item.back() == '"')
                s.item.pop_back();
            break;
        case 'D':
            s.contents = true;
            s.item = rest;
            break;
        // Opened while the options are still being read, so a usage text asked for by a later
        // option goes into the file as well.
        case 'o':
            open_output(*rest ? rest : nav_build->output_default);
            break;
        default:
            break;
        }
    }

    // Tested before the database is opened; the run ends with 0, not with a search result.
    if (!s.have_pattern && !(s.list_files || s.cross_reference || s.contents)) {
        nav_print("no search pattern specified\n");
        return 0;
    }
    int mode = nav_prepare_pattern(s.pattern);
    nav_complete_base();

    if (!nav_open_tables(DBF_MODE_CHECK)) {
        nav_print_error("error opening database\n");
        return NAV_NOT_FOUND;
    }
    // The queries return this value when they find nothing, so it must be set before they start.
    result = NAV_NOT_FOUND;
    // If several query options are given, only the first in this order runs, and a pattern is used
    // only when none is.
    if (s.list_files)
        result = list_files();
    else if (s.cross_reference)
        result = cross_reference(s.item);
    else if (s.contents)
        result = contents(s.item);
    else
        result = name_search(s, s.pattern, mode);
    return result;
}

}  // namespace

// Formats the whole text first and then writes it in one go. A failed write throws NavExit, so
// callers must hold nothing that needs cleaning up by hand.
void nav_print(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = str_vformat(format, args);
    va_end(args);
    print_text(text);
}

// Unlike nav_print, this does not throw: a failed copy into the "-o" file is reported and control
// returns to the caller.
void nav_print_error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = str_vformat(format, args);
    va_end(args);
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    // Written once more into the "-o" file.
    if (output_is_file && !disk_error_shown) {
        errno = 0;
        if (std::fputs(text.c_str(), output) == EOF || std::ferror(output) || std::fflush(output) != 0)
            report_write_error(errno);
    }
}

void nav_print_usage()
{
    const NavBuild &b = *nav_build;
    nav_print("\n%s  %s  Version 5.0  KAL Source Analysis\n\n", b.program, b.title);
    nav_print("Syntax: %s [options] pattern\n", b.program);
    nav_print("-Eedit    editor invocation command 'edit'\n");
    nav_print("-F        display all source filenames\n");
    nav_print("-a        print all %ss\n", b.item_word);
    nav_print("-B        print all %ss and their record #\n", b.item_word);
    nav_print("-b[form]  batch mode, display location: 'file line' (or user defined 'form')\n");
    nav_print("-e        start editor and go to item (if found)\n");
    nav_print("-fname    assume database 'name'\n");
    nav_print("-r#       print location for record # (-r# pattern)\n");
    nav_print("-Ritem    print cross reference list (file line) for 'item'\n");
    nav_print("-Dfile    print contents list for 'file'\n");
    nav_print("-o[name]  print output to file 'name' (default: %s)\n", b.output_default);
    nav_print("pattern   search item, *pattern = substring, pattern* = startstring,\n");
    nav_print("          if pattern contains spaces, it must be 'quoted' like \"x y\"\n");
    nav_print("%s - member of the KAL family of source analysis tools\n", b.program);
}

std::string nav_expand_form(const std::string &location, unsigned line, const std::string &form)
{
    std::string out;
    bool line_done = false, location_done = false;
    for (size_t i = 0; i < form.size(); ++i) {
        if (form[i] == '%' && i + 1 < form.size()) {
            if (form[i + 1] == 'd' && !line_done) {
                out += std::to_string(line);
                line_done = true;
                ++i;
                continue;
            }
            if (form[i + 1] == 's' && !location_done) {
                out += location;
                location_done = true;
                ++i;
                continue;
            }
        }
        out += form[i];
    }
    if (!line_done && !location_done)
        out += " " + location;
    return out;
}

namespace {

// The words of a command template with its first "%s" and "%d" replaced;
// program_substituted tells whether a replacement fell into the first word.
std::vector<std::string> template_words(const std::string &location, unsigned line, const std::string &form,
                                        bool &program_substituted)
{
    // Splitting is done on the template, not on the filled-in text, so a location with blanks
    // stays one word: vi +%d %s with "my file.c" and 12 gives vi, +12 and my file.c.
    std::vector<std::string> words;
    bool line_done = false, location_done = false;
    program_substituted = false;
    std::string word;
    // Kept apart from the text of the word, so that a quoted empty string still counts as a word.
    bool in_word = false;
    char quote = 0;
    for (size_t i = 0; i < form.size(); ++i) {
        char c = form[i];
        // Inside quotes blanks do not split and the other kind of quote is ordinary text, but
        // placeholders are still replaced.
        if (quote) {
            if (c == quote) {
                quote = 0;
                continue;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            in_word = true;
            continue;
        } else if (c == ' ' || c == '\t') {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
            continue;
        }
        in_word = true;
        if (c == '%' && i + 1 < form.size() && ((form[i + 1] == 'd' && !line_done) ||
                                                 (form[i + 1] == 's' && !location_done))) {
            if (form[i + 1] == 'd') {
                word += std::to_string(line);
                line_done = true;
            } else {
                word += location;
                location_done = true;
            }
            // No finished word yet means that the replacement falls into the program word.
            if (words.empty())
                program_substituted = true;
            ++i;
            continue;
        }
        word += c;
    }
    // Takes the last word, also when its quote was never closed.
    if (in_word)
        words.push_back(word);
    if (!line_done && !location_done)
        words.push_back(location);
    return words;
}

}  // namespace

std::vector<std::string> nav_command_words(const std::string &location, unsigned line,
                                           const std::string &form)
{
    bool program_substituted = false;
    return template_words(location, line, form, program_substituted);
}

// Tries the template with an empty location. "vi" passes, as the location is added as a second
// word; "%s" fails, because the program itself would come from the location, and an empty form
// fails for lack of words.
bool nav_template_has_program(const std::string &form)
{
    bool program_substituted = false;
    // The location stands in a word of its own when the form has neither.
    std::vector<std::string> words = template_words("", 0, form, program_substituted);
    return words.size() > 1 && !words[0].empty() && !program_substituted;
}

// Prints the filled-in form, or with run set starts it as a command and waits for its end. An
// empty form does nothing.
void nav_emit_location(const std::string &location, unsigned line, const std::string &form, bool run)
{
    if (form.empty())
        return;
    if (!run) {
        nav_print("%s\n", nav_expand_form(location, line, form).c_str());
        return;
    }
    if (!nav_template_has_program(form)) {
        nav_print_error("error - editor command '%s' names no program\n", form.c_str());
        return;
    }
    // A location that would read as an option of the editor is made a path.
    std::vector<std::string> words =
        nav_command_words(!location.empty() && location[0] == '-' ? "./" + location : location, line, form);
    // Flushed before the start, so that results printed so far appear ahead of what the editor
    // writes.
    std::fflush(output);
    std::fflush(stdout);
    // The pointers lead into the strings of words, which must stay unchanged until the program is
    // started.
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // No shell is involved, so blanks and special characters in a path reach the program as they
    // are. The error is the return value, not errno.
    int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        nav_print_error("error - cannot start '%s': %s\n", words[0].c_str(), std::strerror(error));
        return;
    }
    int status = 0;
    // A signal may interrupt the wait; it is then resumed. The editor's exit status is not
    // evaluated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

namespace {

// The terminal and its mode while a question waits for a key, so that a
// signal ending the program leaves the terminal as it found it.
volatile sig_atomic_t question_fd = -1;
struct termios question_saved;
const int question_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
// Runs parallel to question_signals: the same index holds the action to be put back for that
// signal.
struct sigaction question_previous[std::size(question_signals)];

// Restores the terminal, puts back the earlier action for this signal and raises it again. The
// signal is blocked while its handler runs, so the earlier action takes effect after the return.
void restore_terminal_on_signal(int signal)
{
    int fd = question_fd;
    if (fd >= 0)
        tcsetattr(fd, TCSANOW, &question_saved);
    for (size_t i = 0; i < std::size(question_signals); ++i)
        if (question_signals[i] == signal)
            sigaction(signal, &question_previous[i], nullptr);
    raise(signal);
}

}  // namespace

char nav_ask_yes_no_quit(const char *prompt_on_terminal)
{
    std::fflush(output);
    std::fflush(stdout);
    // Stays Q when there is no terminal or the input ends, so an unattended run stops instead of
    // starting editors.
    char answer = 'Q';
    // The terminal is opened directly, so the question can be answered even when standard input or
    // output is redirected.
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    if (fd >= 0) {
        // The empty body accepts a failed write; the question can still be answered.
        if (prompt_on_terminal && ::write(fd, prompt_on_terminal, std::strlen(prompt_on_terminal)) < 0) {
        }
        struct termios saved;
        bool raw = tcgetattr(fd, &saved) == 0;
        if (raw) {
            // Discards keys typed before the question, which would otherwise answer it.
            tcflush(fd, TCIFLUSH);
            // The saved mode and then the descriptor are stored before the handlers are installed,
            // because the handler uses both.
            question_saved = saved;
            question_fd = fd;
            struct sigaction action = {};
            action.sa_handler = restore_terminal_on_signal;
            sigemptyset(&action.sa_mask);
            for (size_t i = 0; i < std::size(question_signals); ++i)
                sigaction(question_signals[i], &action, &question_previous[i]);
            struct termios keys = saved;
            // Keys arrive without Enter and unechoed. With ISIG off, Ctrl-C comes as byte 3
            // instead of a signal, which is why the loop tests for 3 and 4.
            keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
            // Makes read wait, without a time limit, for one byte.
            keys.c_cc[VMIN] = 1;
            keys.c_cc[VTIME] = 0;
            tcsetattr(fd, TCSANOW, &keys);
        }
        for (;;) {
            unsigned char c = 0;
            ssize_t n = ::read(fd, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            // End of input, or the interrupt and end-of-file keys: quit.
            if (n <= 0 || c == 3 || c == 4)
                break;
            // Lower-case answers count as well; other keys are ignored and the wait goes on.
            char key = static_cast<char>(std::toupper(c));
            if (key == 'Y' || key == 'N' || key == 'Q') {
                answer = key;
                break;
            }
        }
        if (raw) {
            // The mode is put back while the handlers are still installed, so a signal arriving in
            // between finds the terminal covered.
            tcsetattr(fd, TCSANOW, &saved);
            question_fd = -1;
            for (size_t i = 0; i < std::size(question_signals); ++i)
                sigaction(question_signals[i], &question_previous[i], nullptr);
        }
        if (prompt_on_terminal) {
            // The key was not echoed, so the answer is shown after the copy of the prompt.
            char echo[2] = {answer, '\n'};
            if (::write(fd, echo, 2) < 0) {
            }
        }
        ::close(fd);
    }
    // Comes last because it may throw; by now the terminal is restored and closed.
    nav_print("%c\n", answer);
    return answer;
}

int nav_main(int argc, char **argv)
{
    // Everything from an earlier call is reset here, so nav_main can be called more than once in a
    // process.
    output = stdout;
    output_is_file = false;
    disk_error_shown = false;
    nav_tables = {};
    nav_database_base.clear();
    run_result = 0;
    try {
        run_result = run(argc, argv);
    } catch (const NavExit &) {
    } catch (const RunAbort &) {
    }
    nav_close_tables();
    finish_output();
    // Read after finish_output, which can still turn the result into an error if the last text
    // cannot be written.
    return run_result;
}
