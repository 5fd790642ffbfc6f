// The console navigators zebn and zokn over databases that zeb and zok write
// with "-G" from small fixtures: query words against expected transcripts,
// the database base from options and environment, damaged and missing
// tables, output files, batch forms and the editor start at a terminal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "navigator/console.h"
#include "navigator/navigator.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct Case {
    std::vector<std::string> words;
    std::vector<std::string> env = {};
};

std::string shown_words(const std::vector<std::string> &words)
{
    std::string line;
    for (const std::string &w : words)
        line += " " + (w.empty() || w.find_first_of(" \t") != std::string::npos ? "'" + w + "'" : w);
    return line;
}

// Runs the program once per case and writes a transcript: the command line,
// standard output, standard error (marked) and the exit code, with the
// scratch folder shown as <dir>.
std::string transcript(const std::string &program, const std::vector<Case> &cases, const fs::path &dir)
{
    std::string text;
    for (const Case &c : cases) {
        std::vector<std::string> argv = {built_program(program)};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        std::vector<std::string> env = {"ZEBNBASE", "ZOKNBASE", "KALNBASE", "ZEBNEDIT", "ZOKNEDIT", "KALNEDIT"};
        env.insert(env.end(), c.env.begin(), c.env.end());
        ProgramRun run = run_program(argv, env);
        text += "$";
        for (const std::string &e : c.env)
            text += " " + e;
        text += " " + program + shown_words(c.words) + "\n" + run.out;
        if (!run.err.empty())
            text += "[stderr] " + run.err;
        text += "[exit " + std::to_string(run.status) + "]\n\n";
    }
    return replace_all(text, dir.string(), "<dir>");
}

// A scratch folder with a fixture and the database a generator wrote there.
class NavigatorDatabase : public ::testing::Test {
protected:
    void make(const std::string &fixture, const std::string &generator, std::vector<std::string> words,
              const std::string &folder = "")
    {
        scratch_ = std::make_unique<ScratchDir>("navtest", fixture);
        dir_ = scratch_->path();
        if (!folder.empty())
            fs::create_directory(dir_ / folder);
        std::vector<std::string> argv = {built_program(generator)};
        argv.insert(argv.end(), words.begin(), words.end());
        ProgramRun run = run_program(argv, {"ZEB", "ZOK"});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
    }
    void make_structure() { make("database", "zeb", {"-G", "-N", "-I.", "-DSHAPE=MYSHAPE", "draw.c", "undo.c"}); }
    void make_function() { make("ftree_reports/c", "zok", {"-G", "-N", "main.c", "util.c"}); }
    ProgramRun nav(const std::string &program, std::vector<std::string> words, std::vector<std::string> env = {})
    {
        std::vector<std::string> argv = {built_program(program)};
        argv.insert(argv.end(), words.begin(), words.end());
        std::vector<std::string> all = {"ZEBNBASE", "ZOKNBASE", "KALNBASE", "ZEBNEDIT", "ZOKNEDIT", "KALNEDIT"};
        all.insert(all.end(), env.begin(), env.end());
        return run_program(argv, all);
    }
    std::unique_ptr<ScratchDir> scratch_;
    fs::path dir_;
};

TEST_F(NavigatorDatabase, StructureQueries)
{
    make_structure();
    std::string draw = dir_.string() + "/draw.c";
    std::vector<Case> cases = {
        {{}},
        {{"-h"}},
        {{"-a", ""}},
        {{"struct point"}},
        {{"POINT"}},                       // an alias shown at its own place
        {{"MYSHAPE"}},                     // linked by -D: the pseudo file's place
        {{"struct*"}},
        {{"*point"}},
        {{"*"}},
        {{"str*ct"}},                      // a star inside is a character
        {{"STRUCT POINT"}},                // case counts
        {{"\t struct \t\t point "}},       // tabs and doubled blanks
        {{"-a", "*"}},
        {{"-B", "struct*"}},
        {{"-b", "struct point"}},
        {{"-b%d:%s", "struct canvas"}},    // line before location
        {{"-bvi", "struct canvas"}},       // neither: form, blank, location
        {{"-b", "-r10", "struct*"}},       // only the name with ID_D 10
        {{"-r10", "struct*"}},             // -r without -b does not filter
        {{"-b", "nosuch"}},
        {{"nosuch"}},
        {{"-F"}},
        {{"-R\"struct point\""}},          // the aliases of struct point count
        {{"-RSHAPE"}},
        {{"-Rnosuch"}},
        {{"-D" + draw}},
        {{"-Dnosuch.c"}},
        {{"-D" + dir_.string() + "/shapes.h"}},  // not MYSHAPE: its own place is elsewhere
        {{"-D" + dir_.string() + "/shapes.h", "-F"}},  // -F comes first
        {{"-x", "-", "-b", "struct rect", "ignored"}},
    };
    expect_matches_file(transcript("zebn", cases, dir_), "navigator/zebn_queries.txt");
}

TEST_F(NavigatorDatabase, FunctionQueries)
{
    make_function();
    std::vector<Case> cases = {
        {{"-?"}},
        {{"main"}},
        {{"SHOW"}},                        // a macro alias: its record's place
        {{"p*"}},
        {{"*e*"}},                         // the text behind the first star
        {{"*ng"}},
        {{"-a", "*"}},
        {{"-B", "*"}},
        {{"-b", "ping"}},
        {{"-F"}},
        {{"-Radd"}},
        {{"-Rshow"}},
        {{"-D" + dir_.string() + "/util.c"}},
        {{"nosuch"}},
    };
    expect_matches_file(transcript("zokn", cases, dir_), "navigator/zokn_queries.txt");
}

TEST_F(NavigatorDatabase, DatabaseBaseFromOptionAndEnvironment)
{
    make("database", "zeb", {"-Gdb/project", "-N", "draw.c"}, "db");
    ASSERT_TRUE(fs::exists(dir_ / "db/projecSS.DBF"));
    const std::string expected = dir_.string() + "/draw.c 3\n";
    struct {
        std::vector<std::string> words;
        std::vector<std::string> env;
        int status;
        std::string out;
    } rows[] = {
        {{"-fdb/project", "-b", "struct canvas"}, {}, 101, expected},
        {{"-fdb/projec.dbf", "-b", "struct canvas"}, {}, 101, expected},
        {{"-b", "struct canvas"}, {"ZEBNBASE=db/project"}, 101, expected},
        {{"-b", "struct canvas"}, {"KALNBASE=db/projec"}, 101, expected},
        {{"-b", "struct canvas"}, {"ZEBNBASE=db/projec", "KALNBASE=nowhere/"}, 101, expected},
        {{"-fdb/projec", "-b", "struct canvas"}, {"ZEBNBASE=nowhere/"}, 101, expected},
        {{"-b", "struct canvas"},
         {"KALNBASE=db/"},
         100,
         "error: cannot open database file db/KALSS.DBF\nerror opening database\n"},
        {{"-b", "struct canvas"},
         {},
         100,
         "error: cannot open database file KALSS.DBF\nerror opening database\n"},
        // The other build reads other tables.
    };
    for (auto &row : rows) {
        ProgramRun run = nav("zebn", row.words, row.env);
        EXPECT_EQ(run.status, row.status) << shown_words(row.words);
        // Errors go to standard error only.
        EXPECT_EQ(row.status == 100 ? run.err : run.out, row.out) << shown_words(row.words);
        EXPECT_EQ(row.status == 100 ? run.out : run.err, "") << shown_words(row.words);
    }
}

// Each navigator refuses the other kind of database by name and ends with
// the error code; tables of neither kind are named as missing.
TEST_F(NavigatorDatabase, DatabaseOfTheOtherKind)
{
    make("database", "zeb", {"-Gdb/project", "-N", "draw.c"}, "db");
    ProgramRun function = run_program({built_program("zok"), "-Gdb/funcs", "-N", "draw.c"}, {"ZOK"});
    ASSERT_EQ(function.status, 0) << function.out;
    struct {
        const char *program;
        std::string base;
        std::string err;
    } rows[] = {
        {"zokn", "-fdb/project", "not a function database\nerror opening database\n"},
        {"zebn", "-fdb/funcs", "not a data-type database\nerror opening database\n"},
        {"zokn", "-fdb/nothing", "error: cannot open database file db/nothinFS.DBF\nerror opening database\n"},
    };
    for (auto &row : rows) {
        for (const char *query : {"*", "-F", "-a"}) {
            std::vector<std::string> words = {row.base, query};
            if (std::string(query) == "-a")
                words.push_back("*");
            ProgramRun run = nav(row.program, words);
            EXPECT_EQ(run.status, 100) << row.program << shown_words(words);
            EXPECT_EQ(run.out, "") << row.program << shown_words(words);
            EXPECT_EQ(run.err, row.err) << row.program << shown_words(words);
        }
    }
}

// A database in a folder of 300 characters is written under its own names
// and read back; a path the system refuses is named with its reason.
TEST_F(NavigatorDatabase, LongDatabaseFolder)
{
    make_function();
    fs::path folder = dir_ / std::string(150, 'f') / std::string(150, 'g');
    fs::create_directories(folder);
    ProgramRun write = run_program({built_program("zok"), "-G" + folder.string() + "/", "-N", "main.c", "util.c"},
                                   {"ZOK"});
    EXPECT_EQ(write.status, 0) << write.out;
    for (const char *table : {"KALFS.DBF", "KALFD.DBF", "KALFE.DBF", "KALFF.DBF", "KALFN.DBF", "KALFI.DBF"})
        EXPECT_TRUE(fs::exists(folder / table)) << table;
    ProgramRun run = nav("zokn", {"-f" + folder.string() + "/", "-b", "main"});
    EXPECT_EQ(run.status, 101) << run.err;
    EXPECT_EQ(run.out, dir_.string() + "/main.c 26\n");
    std::string refused = dir_.string() + "/" + std::string(300, 'h') + "/";
    run = nav("zokn", {"-f" + refused, "main"});
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(run.err, "error: cannot open database file " + refused + "KALFS.DBF: File name too long\n"
                       "error opening database\n");
}

TEST_F(NavigatorDatabase, DamagedTablesAreRefused)
{
    make_structure();
    const std::string good = read_file(dir_ / "KALSS.DBF");
    struct {
        const char *what;
        std::string image;
        std::string message;
    } rows[] = {
        {"empty file", "", "error: cannot open database file KALSS.DBF\n"},
        {"short header", good.substr(0, 20), "error: cannot open database file KALSS.DBF\n"},
        {"foreign table", read_file(dir_ / "KALSF.DBF"),
         "error: internal structure database file KALSS.DBF incorrect\n"},
        {"records beyond the end", good.substr(0, good.size() / 2),
         "error: internal structure database file KALSS.DBF incorrect\n"},
        {"last record cut short", good.substr(0, good.size() - 2),
         "error: internal structure database file KALSS.DBF incorrect\n"},
        {"record size 0", [&] {
             std::string s = good;
             s[10] = s[11] = 0;
             return s;
         }(),
         "error: cannot open database file KALSS.DBF\n"},
        {"binary noise", std::string(4096, '\xff'), "error: cannot open database file KALSS.DBF\n"},
    };
    for (auto &row : rows) {
        write_file(dir_ / "KALSS.DBF", row.image);
        ProgramRun run = nav("zebn", {"struct point"});
        EXPECT_EQ(run.status, 100) << row.what;
        EXPECT_EQ(run.err, row.message + "error opening database\n") << row.what;
    }
    write_file(dir_ / "KALSS.DBF", good);
    // A table found under another letter case is read.
    fs::rename(dir_ / "KALSE.DBF", dir_ / "kalse.dbf");
    EXPECT_EQ(nav("zebn", {"-RPOINT"}).status, 101);
    fs::remove(dir_ / "kalse.dbf");
    ProgramRun missing = nav("zebn", {"struct point"});
    EXPECT_EQ(missing.err, "error: cannot open database file KALSE.DBF\nerror opening database\n");
}

TEST_F(NavigatorDatabase, UnreadableRecordEndsTheQuery)
{
    make_structure();
    // The file table loses its last rows while its header still counts
    // them: structure checks fail, so cut the count of a readable table
    // instead and point a symbol at a missing definition.
    std::string sd = read_file(dir_ / "KALSD.DBF");
    sd[4] = 3;  // three definitions left
    sd[5] = sd[6] = sd[7] = 0;
    write_file(dir_ / "KALSD.DBF", sd);
    // "[enum]", char, double have definitions 1-3; enum colour (4) does not.
    ProgramRun run = nav("zebn", {"*"});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(replace_all(run.out, dir_.string(), "<dir>"),
              "[enum]: <dir>/shapes.h(19)\nchar: <dir>/shapes.h(16)\ndouble: <dir>/shapes.h(15)\n");
}

TEST_F(NavigatorDatabase, OnlyThePseudoFileListsNothing)
{
    make_structure();
    // The file table keeps its first row, the pseudo file of "-D" links.
    std::string sf = read_file(dir_ / "KALSF.DBF");
    sf[4] = 1;
    sf[5] = sf[6] = sf[7] = 0;
    write_file(dir_ / "KALSF.DBF", sf);
    ProgramRun run = nav("zebn", {"-F"});
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(run.out, "");
    // A name found whose definition's file row cannot be read: the search
    // ends with nothing printed, but the name was found.
    run = nav("zebn", {"MYSHAPE"});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.out, "");
}

TEST_F(NavigatorDatabase, BatchModeReportsChangedFiles)
{
    make_structure();
    EXPECT_EQ(nav("zebn", {"-b", "struct canvas"}).status, 101);
    std::ofstream(dir_ / "draw.c", std::ios::app) << "/* later */\n";
    ProgramRun run = nav("zebn", {"-b", "struct*"});
    EXPECT_EQ(run.status, 102);
    EXPECT_EQ(split_lines(run.out).size(), 6u) << run.out;
    // A file that no longer exists cannot be examined: not changed.
    fs::remove(dir_ / "undo.c");
    EXPECT_EQ(nav("zebn", {"-b", "struct undo_entry"}).status, 101);
}

TEST_F(NavigatorDatabase, OutputFile)
{
    make_function();
    ProgramRun run = nav("zokn", {"-oresult.txt", "-ootherfile", "-F"});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(dir_ / "otherfile"));
    EXPECT_EQ(replace_all(read_file(dir_ / "result.txt"), dir_.string(), "<dir>"),
              "<dir>/main.c\n<dir>/util.c\n");
    run = nav("zokn", {"-o", "main"});
    EXPECT_EQ(read_file(dir_ / "ZOKN.OUT").rfind("int main(): ", 0), 0u);
    fs::create_directory(dir_ / "adir");
    run = nav("zokn", {"-oadir", "main"});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.err, "error - cannot open file 'adir': is a directory\n");
    EXPECT_EQ(run.out.rfind("int main(): ", 0), 0u);
    // Errors go into the "-o" file as well.
    run = nav("zokn", {"-oerrors.txt", "-fnowhere/", "main"});
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(run.err, "error: cannot open database file nowhere/KALFS.DBF\nerror opening database\n");
    EXPECT_EQ(read_file(dir_ / "errors.txt"), run.err);
    // A write error on the output: the message once, on standard error,
    // with the system's reason, and the run ends as an error.
    for (const std::string &query : {std::string("-a '*'"), std::string("-F"), std::string("main"),
                                     "-D" + (dir_ / "main.c").string()}) {
        ProgramRun full = run_program({"/bin/sh", "-c", built_program("zokn") + " " + query + " >/dev/full"},
                                      {"ZOKNBASE", "KALNBASE"});
        EXPECT_EQ(full.status, 100) << query;
        EXPECT_EQ(full.err, "\ndisk full or disk writing error - execution stopped\n"
                            "standard output: No space left on device\n")
            << query;
    }
    ProgramRun full = run_program({"/bin/sh", "-c", built_program("zokn") + " -o/dev/full main"},
                                  {"ZOKNBASE", "KALNBASE"});
    EXPECT_EQ(full.status, 101) << full.err;
}

TEST_F(NavigatorDatabase, LongTextsAreKeptWhole)
{
    make_function();
    std::string form(5000, 'x');
    ProgramRun run = nav("zokn", {"-b" + form + "%s:%d", "main"});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.out, form + dir_.string() + "/main.c:26\n");
    std::string pattern(100000, 'p');
    run = nav("zokn", {pattern});
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(run.out, "'" + pattern + "' not found\n");
    run = nav("zokn", {"-R" + pattern});
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(run.out, "");
}

// --- Editor start -----------------------------------------------------------

// A stand-in editor that appends its arguments, one per line, to a file.
fs::path make_editor(const fs::path &dir)
{
    fs::path script = dir / "editor.sh";
    write_file(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done >> \"" + (dir / "edited").string() +
                           "\"\necho --- >> \"" + (dir / "edited").string() + "\"\n");
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

// Runs a program on a new terminal; whenever the output ends with a prompt
// the next key is typed (again after a pause, should the program have
// thrown it away with the pending input). Gives the output (without
// carriage returns) and the exit code.
ProgramRun run_at_terminal(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                           const std::string &keys)
{
    ProgramRun run;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return run;
    std::string slave = ptsname(master);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int fd = open(slave.c_str(), O_RDWR);
        // Keys typed before the program asks are not echoed (it throws them
        // away with the pending input).
        struct termios t;
        if (tcgetattr(fd, &t) == 0) {
            t.c_lflag &= static_cast<tcflag_t>(~ECHO);
            tcsetattr(fd, TCSANOW, &t);
        }
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        close(master);
        for (const std::string &e : env) {
            size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    size_t next_key = 0, prompts_seen = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto last_key = std::chrono::steady_clock::now();
    size_t typed_for = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        struct pollfd p = {master, POLLIN, 0};
        int ready = ::poll(&p, 1, 200);
        if (ready > 0) {
            char buffer[1024];
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            run.out.append(buffer, static_cast<size_t>(n));
        }
        size_t prompts = 0;
        for (size_t at = run.out.find("Q[uit]) "); at != std::string::npos; at = run.out.find("Q[uit]) ", at + 1))
            ++prompts;
        bool waiting = prompts > 0 && run.out.size() >= 8 && run.out.compare(run.out.size() - 8, 8, "Q[uit]) ") == 0;
        if (prompts > prompts_seen && waiting && next_key < keys.size()) {
            prompts_seen = prompts;
            typed_for = prompts;
            last_key = std::chrono::steady_clock::now();
            (void)!write(master, &keys[next_key++], 1);
        } else if (waiting && typed_for == prompts && next_key > 0 &&
                   std::chrono::steady_clock::now() - last_key > std::chrono::milliseconds(1500)) {
            last_key = std::chrono::steady_clock::now();
            (void)!write(master, &keys[next_key - 1], 1);
        }
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = replace_all(run.out, "\r", "");
    return run;
}

TEST_F(NavigatorDatabase, EditorStartsAtTheAnsweredItems)
{
    make_structure();
    fs::path editor = make_editor(dir_);
    std::string edited = (dir_ / "edited").string();
    std::vector<std::string> clean = {"ZEBNBASE", "KALNBASE", "ZEBNEDIT", "KALNEDIT", "VISUAL", "EDITOR"};
    auto env = [&](std::vector<std::string> more) {
        std::vector<std::string> all = clean;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // N, then Y on the second match, then Q.
    ProgramRun run = run_at_terminal({built_program("zebn"), "-e", "-E" + editor.string() + " \"line %d\" %s",
                                      "struct*"},
                                     env({}), "nyq");
    EXPECT_EQ(run.status, 101) << run.out;
    EXPECT_EQ(replace_all(run.out, dir_.string(), "<dir>"),
              "'struct canvas' found - edit? (Y[es] N[o] Q[uit]) N\n"
              "'struct list_node' found - edit? (Y[es] N[o] Q[uit]) Y\n"
              "'struct point' found - edit? (Y[es] N[o] Q[uit]) Q\n");
    EXPECT_EQ(replace_all(read_file(edited), dir_.string(), "<dir>"), "[line 9]\n[<dir>/draw.c]\n---\n");

    // The template chain: ZEBNEDIT, else KALNEDIT, else $VISUAL, else $EDITOR.
    struct {
        std::vector<std::string> env;
        std::string args;
    } chain[] = {
        {{"ZEBNEDIT=" + editor.string() + " -z%s", "KALNEDIT=" + editor.string() + " -k%s"}, "[-z<dir>/point.h]\n---\n"},
        {{"KALNEDIT=" + editor.string() + " -k", "VISUAL=/nonexistent"}, "[-k]\n[<dir>/point.h]\n---\n"},
        {{"VISUAL=" + editor.string(), "EDITOR=/nonexistent"}, "[+3]\n[<dir>/point.h]\n---\n"},
        {{"EDITOR=" + editor.string()}, "[+3]\n[<dir>/point.h]\n---\n"},
    };
    for (auto &row : chain) {
        fs::remove(edited);
        run = run_at_terminal({built_program("zebn"), "-e", "struct point"}, env(row.env), "y");
        EXPECT_EQ(run.status, 101) << run.out;
        EXPECT_EQ(replace_all(read_file(edited), dir_.string(), "<dir>"), row.args) << row.env[0];
    }

    // A changed file asks again; N there starts nothing.
    fs::remove(edited);
    std::ofstream(dir_ / "point.h", std::ios::app) << "\n";
    run = run_at_terminal({built_program("zebn"), "-e", "-E" + editor.string(), "struct point"}, env({}), "yn");
    EXPECT_EQ(replace_all(run.out, dir_.string(), "<dir>"),
              "'struct point' found - edit? (Y[es] N[o] Q[uit]) Y\n"
              "file '<dir>/point.h' has changed, database may be not up-to-date - continue? (Y[es] N[o] Q[uit]) N\n");
    EXPECT_FALSE(fs::exists(edited));

    // An editor that cannot be started is named.
    run = run_at_terminal({built_program("zebn"), "-e", "-E/nonexistent/editor %s", "struct canvas"}, env({}), "y");
    EXPECT_NE(run.out.find("error - cannot start '/nonexistent/editor': No such file or directory\n"),
              std::string::npos)
        << run.out;
}

// A template that names no program never runs the located source (here an
// executable script): it is refused with a message and the next template
// of the chain is taken. A location that begins with "-" reaches the
// editor as a path.
TEST_F(NavigatorDatabase, EditorTemplateWithoutProgram)
{
    make_structure();
    fs::path editor = make_editor(dir_);
    fs::path ran = dir_ / "source-ran";
    // The located file, turned into a script after the database was written.
    write_file(dir_ / "point.h", "#!/bin/sh\ntouch '" + ran.string() + "'\n");
    fs::permissions(dir_ / "point.h", fs::perms::owner_all);
    std::vector<std::string> clean = {"ZEBNBASE", "KALNBASE", "ZEBNEDIT", "KALNEDIT", "VISUAL", "EDITOR"};
    struct {
        std::vector<std::string> words;
        std::vector<std::string> env;
        std::string refused;
    } rows[] = {
        {{"-E "}, {"ZEBNEDIT=" + editor.string() + " %s"}, "' '"},
        {{"-E%s"}, {"KALNEDIT=" + editor.string() + " %s"}, "'%s'"},
        {{"-E\"\" %s"}, {"VISUAL=" + editor.string()}, "'\"\" %s'"},
        {{}, {"ZEBNEDIT= ", "KALNEDIT=%s +%d", "EDITOR=" + editor.string()}, "' '"},
    };
    for (auto &row : rows) {
        fs::remove(dir_ / "edited");
        std::vector<std::string> argv = {built_program("zebn"), "-e"};
        argv.insert(argv.end(), row.words.begin(), row.words.end());
        argv.push_back("struct point");
        std::vector<std::string> env = clean;
        env.insert(env.end(), row.env.begin(), row.env.end());
        ProgramRun run = run_at_terminal(argv, env, "yy");
        EXPECT_EQ(run.status, 101) << run.out;
        EXPECT_NE(run.out.find("error - editor command " + row.refused + " names no program\n"), std::string::npos)
            << run.out;
        EXPECT_FALSE(fs::exists(ran)) << row.refused;
        EXPECT_NE(read_file(dir_ / "edited").find("[" + dir_.string() + "/point.h]"), std::string::npos)
            << row.refused;
    }
    EXPECT_FALSE(nav_template_has_program(""));
    EXPECT_FALSE(nav_template_has_program("+%d %s"));
    EXPECT_TRUE(nav_template_has_program("vi"));
    EXPECT_TRUE(nav_template_has_program("'my editor' +%d"));
}

TEST_F(NavigatorDatabase, LocationThatLooksLikeAnOption)
{
    // A database whose file is named relative to the folder and begins
    // with "-": the editor gets it as "./-...".
    make("database", "zeb", {"-G", "-N", "-I.", "draw.c"});
    fs::rename(dir_ / "draw.c", dir_ / "-draw.c");
    std::string sf = read_file(dir_ / "KALSF.DBF");
    size_t at = sf.find("draw.c");
    ASSERT_NE(at, std::string::npos);
    sf.replace(at, 7, "-draw.c");
    // The path field of the row becomes empty: the location is relative.
    size_t path = sf.find(dir_.string() + "/", at);
    ASSERT_NE(path, std::string::npos);
    sf.replace(path, dir_.string().size() + 1, std::string(dir_.string().size() + 1, ' '));
    write_file(dir_ / "KALSF.DBF", sf);
    fs::path editor = make_editor(dir_);
    ProgramRun run = run_at_terminal({built_program("zebn"), "-e", "-E" + editor.string() + " %s", "struct canvas"},
                                     {"ZEBNBASE", "KALNBASE", "ZEBNEDIT", "KALNEDIT"}, "yy");
    EXPECT_EQ(read_file(dir_ / "edited"), "[./-draw.c]\n---\n") << run.out;
}

TEST_F(NavigatorDatabase, WithoutTerminalTheQuestionQuits)
{
    make_structure();
    fs::path editor = make_editor(dir_);
    ProgramRun run = nav("zebn", {"-e", "-E" + editor.string() + " %s", "struct*"});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.out, "'struct canvas' found - edit? (Y[es] N[o] Q[uit]) Q\n");
    EXPECT_FALSE(fs::exists(dir_ / "edited"));
}

// --- Helpers ------------------------------------------------------------------

TEST(NavigatorPatterns, PreparedPatternAndMode)
{
    struct {
        const char *text;
        const char *prepared;
        int mode;
    } rows[] = {
        {"main", "main", DBF_MATCH_EXACT},
        {"*", "", DBF_MATCH_PREFIX},
        {"*main", "main", DBF_MATCH_SUBSTRING},
        {"main*", "main", DBF_MATCH_PREFIX},
        {"*ma*", "ma*", DBF_MATCH_SUBSTRING},
        {"m*in", "m*in", DBF_MATCH_EXACT},
        {"m*i*", "m*i*", DBF_MATCH_EXACT},
        {"struct\t\t point", "struct point", DBF_MATCH_EXACT},
        {"  struct  point  ", "struct point", DBF_MATCH_EXACT},
        {"\tx", "x", DBF_MATCH_EXACT},
        {"", "", DBF_MATCH_EXACT},
        {"unsigned  *", "unsigned ", DBF_MATCH_PREFIX},
    };
    for (auto &row : rows) {
        std::string text = row.text;
        EXPECT_EQ(nav_prepare_pattern(text), row.mode) << row.text;
        EXPECT_EQ(text, row.prepared) << row.text;
    }
}

TEST(NavigatorPatterns, NormalisedPaths)
{
    struct {
        const char *text;
        const char *normalised;
    } rows[] = {
        {"C://src//x.c", "C:/src/x.c"},
        {"C:/a//b.c", "C:/a/b.c"},
        {"C:\\a\\\\b.c", "C:/a/b.c"},
        {"\\\\server\\share\\\\x.c", "\\\\server\\share\\\\x.c"},
        {"/usr//include///stdio.h", "/usr/include/stdio.h"},
        {"//net/x", "//net/x"},
        {"", ""},
    };
    for (auto &row : rows) {
        std::string text = row.text;
        nav_normalize_path(text);
        EXPECT_EQ(text, row.normalised) << row.text;
    }
}

TEST(NavigatorPatterns, LocationForms)
{
    struct {
        const char *form;
        const char *printed;
    } rows[] = {
        {"%s %d", "/src/a b.c 12"},
        {"%d:%s", "12:/src/a b.c"},
        {"%s(%d) %s %d", "/src/a b.c(12) %s %d"},
        {"edit", "edit /src/a b.c"},
        {"%x%%d", "%x%12"},
    };
    for (auto &row : rows)
        EXPECT_EQ(nav_expand_form("/src/a b.c", 12, row.form), row.printed) << row.form;

    using Words = std::vector<std::string>;
    EXPECT_EQ(nav_command_words("/src/a b.c", 7, "b -m\"goto_line %d\" %s"),
              (Words{"b", "-mgoto_line 7", "/src/a b.c"}));
    EXPECT_EQ(nav_command_words("/x;rm -rf y", 7, "vi +%d %s"), (Words{"vi", "+7", "/x;rm -rf y"}));
    EXPECT_EQ(nav_command_words("/x.c", 7, "  code  -g "), (Words{"code", "-g", "/x.c"}));
    EXPECT_EQ(nav_command_words("/x.c", 7, "ed '%s:%d' %s"), (Words{"ed", "/x.c:7", "%s"}));
}

}  // namespace
