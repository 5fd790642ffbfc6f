// Preprocessor driver and compiler types.
#include "core/preprocessor.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "core/files.h"
#include "core/gcpp/gcpp.h"
#include "core/messages.h"
#include "core/outputs.h"
#include "core/paths.h"
#include "core/pp/pp.h"
#include "core/poll.h"
#include "core/settings.h"
#include "core/source.h"
#include "core/utils.h"
#include "core/bridge.h"

// Turns the run's settings into an argument vector, runs one of two preprocessors in process on
// the current source and loads the stream file they write as the context's image. The option
// handlers run first and fill the compiler type, memory model and size texts, which
// src_build_pp_arguments reads together with the option words. That function also sets
// pp_stream_name, the state shared with src_run_preprocessor, which opens the stream, and
// src_remove_stream, which deletes it. src_preprocess_and_parse wraps these steps for one file and
// feeds the counts that pp_report_failed_files judges at the end.
std::string pp_stream_name;
int (*pp_run_hook)(int argc, char **argv, bool gnu) = nullptr;

// Stays -1 until a "-T" is accepted. memory_model_index means something only while this is 0 or
// more; otherwise the first model of the system compiler's row is used.
int32_t compiler_type_index = -1;
uint32_t memory_model_index = 0;
uint32_t compiler_macro_count = 0;
// Holds the part of "-B" before the star; pointer_sizes holds the rest with the star kept, the
// same form as the table's texts.
std::string type_sizes;
std::string pointer_sizes;

#define NOMAC {nullptr, nullptr}
// Fills one MemoryModel. A null b ends the scan of model_macros after the first macro.
#define M86(l, a, b, ts, ps) {l, {a, b}, ts, ps}

// Models of the Microsoft 16-bit types and of the Borland/Turbo types.
#define MSC70_MODELS(ts)                                                         \
    {M86("T", "M_I86TM", nullptr, ts, "*2,2"), M86("S", "M_I86SM", nullptr, ts, "*2,2"), \
     M86("M", "M_I86MM", nullptr, ts, "*2,4"), M86("C", "M_I86CM", nullptr, ts, "*4,2"), \
     M86("L", "M_I86LM", nullptr, ts, "*4,4"), M86("H", "M_I86LM", "M_I86HM", ts, "*4,4")}
#define TC_MODELS(ts)                                                            \
    {M86("T", "__TINY__", nullptr, ts, "*2,2"), M86("S", "__SMALL__", nullptr, ts, "*2,2"), \
     M86("M", "__MEDIUM__", nullptr, ts, "*2,4"), M86("C", "__COMPACT__", nullptr, ts, "*4,2"), \
     M86("L", "__LARGE__", nullptr, ts, "*4,4"), M86("H", "__HUGE__", nullptr, ts, "*4,4")}
// Empty letters match any model text, the empty one included. The other five models stay zeroed,
// and their null letters make the search skip them.
#define ANY_MODEL(mac, ts) {M86("", mac, nullptr, ts, "*4,4")}

// Names must be upper case, as the "-T" text is upper-cased before the comparison. Row order
// matters at the end, where system_compiler_type points, and so does model order, as the first
// model is the fallback: "T" for MSC70, but "S" for MSC51. A macro list ends at its first null or
// at the array's size, so a full list of three has no null.
const CompilerType compiler_types[compiler_type_count] = {
    {"MSC51", "L", {"MSDOS", "M_I86", nullptr}, {nullptr},
     {M86("S", "M_I86SM", nullptr, "0,1,2,2,4,4,8,8", "*2,2"),
      M86("M", "M_I86MM", nullptr, "0,1,2,2,4,4,8,8", "*2,4"),
      M86("C", "M_I86CM", nullptr, "0,1,2,2,4,4,8,8", "*4,2"),
      M86("L", "M_I86LM", nullptr, "0,1,2,2,4,4,8,8", "*4,4"),
      M86("H", "M_I86LM", "M_I86HM", "0,1,2,2,4,4,8,8", "*4,4")}},
    {"MSC70", "L", {"MSDOS", "M_I86", "_MSC_VER=700"}, {nullptr}, MSC70_MODELS("0,1,2,2,4,4,8,10")},
    {"MSVC15", "L", {"MSDOS", "M_I86", "_MSC_VER=800"}, {nullptr}, MSC70_MODELS("0,1,2,2,4,4,8,10")},
    {"MSVC22", "", {"_MSC_VER=900", "_WIN32", nullptr}, {nullptr}, ANY_MODEL("_M_IX86=400", "0,1,2,4,4,4,8,8")},
    {"MSVC40", "", {"_MSC_VER=1000", "_WIN32", nullptr}, {nullptr}, ANY_MODEL("_M_IX86=400", "0,1,2,4,4,4,8,8")},
    {"MSVC41", "", {"_MSC_VER=1010", "_WIN32", nullptr}, {nullptr}, ANY_MODEL("_M_IX86=400", "0,1,2,4,4,4,8,8")},
    {"MSVC42", "", {"_MSC_VER=1020", "_WIN32", nullptr}, {nullptr}, ANY_MODEL("_M_IX86=400", "0,1,2,4,4,4,8,8")},
    {"MSVC50", "", {"_MSC_VER=1100", "_WIN32", nullptr}, {nullptr}, ANY_MODEL("_M_IX86=500", "0,1,2,4,4,4,8,8")},
    {"TC10", "L", {"__MSDOS__", "__TURBOC__", nullptr}, {"__TCPLUSPLUS__", nullptr}, TC_MODELS("0,1,2,2,4,4,8,10")},
    {"BC20", "L", {"__MSDOS__", "__BORLANDC__=0x0200", "__TURBOC__=0x0297"},
     {"__BCPLUSPLUS__=0x0200", "__TCPLUSPLUS__=0x0200", nullptr}, TC_MODELS("0,1,2,2,4,4,8,10")},
    {"BC31", "L", {"__MSDOS__", "__BORLANDC__=0x0410", "__TURBOC__=0x0410"},
     {"__BCPLUSPLUS__=0x0310", "__TCPLUSPLUS__=0x0310", nullptr}, TC_MODELS("0,1,2,2,4,4,8,10")},
    {"BC10OS2", "", {"__OS2__", "__BORLANDC__=0x0400", "__TURBOC__=0x0400"},
     {"__BCPLUSPLUS__=0x0320", "__TCPLUSPLUS__=0x0320", "__TEMPLATES__"}, ANY_MODEL(nullptr, "0,1,2,4,4,4,8,10")},
    {"WATCOMC100", "", {"__WATCOMC__=1000", nullptr, nullptr}, {"__WATCOM_CPLUSPLUS__=1000", nullptr},
     ANY_MODEL(nullptr, "0,1,2,4,4,4,8,8")},
    {"GNUC222", "", {"__GNUC__=2", "__GNUC_MINOR__=2", "__VERSION__=\"2.2.2\""}, {"__GNUG__", nullptr},
     ANY_MODEL(nullptr, "1,1,2,4,4,4,8,8")},
    {"GNUC263", "", {"__GNUC__=2", "__GNUC_MINOR__=6", "__VERSION__=\"2.6.3\""}, {"__GNUG__", nullptr},
     ANY_MODEL(nullptr, "1,1,2,4,4,4,8,12")},
    {"GNUC272", "", {"__GNUC__=2", "__GNUC_MINOR__=7", "__VERSION__=\"2.7.2\""}, {"__GNUG__", nullptr},
     ANY_MODEL(nullptr, "1,1,2,4,4,4,8,12")},
    {"GNUC2721", "", {"__GNUC__=2", "__GNUC_MINOR__=7", "__VERSION__=\"2.7.2.1\""}, {"__GNUG__", nullptr},
     ANY_MODEL(nullptr, "1,1,2,4,4,4,8,12")},
    {"GNUC281", "", {"__GNUC__=2", "__GNUC_MINOR__=8", "__VERSION__=\"2.8.1\""}, {"__GNUG__", nullptr},
     ANY_MODEL(nullptr, "1,1,2,4,4,4,8,12")},
    {"I960", "KB", {"__i960", nullptr, nullptr}, {nullptr},
     {M86("KA", "__i960KA", nullptr, "0,1,2,4,4,4,8,16", "*4,4"),
      M86("KB", "__i960KB", nullptr, "0,1,2,4,4,4,8,16", "*4,4"),
      M86("SA", "__i960SA", nullptr, "0,1,2,4,4,4,8,16", "*4,4"),
      M86("SB", "__i960SB", nullptr, "0,1,2,4,4,4,8,16", "*4,4"),
      M86("MC", "__i960MC", nullptr, "0,1,2,4,4,4,8,16", "*4,4"),
      M86("CA", "__i960CA", nullptr, "0,1,2,4,4,4,8,16", "*4,4")}},
    // Its macros and include directories are those of system_compiler.
    {"GNUC12", "", {nullptr}, {nullptr}, {M86("", nullptr, nullptr, "1,1,2,4,8,4,8,16", "*8,8")}},
};

int effective_compiler_type()
{
    return compiler_type_index >= 0 ? compiler_type_index : system_compiler_type;
}

// The "__cplusplus" item of the system compiler's C++ macros, or null.
static const char *system_cplusplus_value()
{
    // The 12 characters include the "=", so only an item with a value matches; without one the
    // caller defines a bare "__cplusplus".
    for (const char *const *m = system_compiler.cplusplus_macros; *m; ++m)
        if (std::strncmp(*m, "__cplusplus=", 12) == 0)
            return *m;
    return nullptr;
}

// A C++ word spelling of an operator, handed to the preprocessor as a macro, for example
// "-Dand_eq=&=".
struct AltToken {
    const char *word;
    const char *op;
};
// The size 11 is repeated in src_count_alt_tokens; both must change together.
static const AltToken alt_tokens[11] = {
    {"and_eq", "&="}, {"and", "&&"}, {"bitand", "&"}, {"bitor", "|"}, {"compl", "~"}, {"not_eq", "!="},
    {"not", "!"},     {"or_eq", "|="}, {"or", "||"},  {"xor_eq", "^="}, {"xor", "^"},
};

// Must run before the options of a new run are read: with a type still selected,
// opt_set_compiler_type would ignore the next "-T".
void opt_reset_compiler_type()
{
    compiler_type_index = -1;
    memory_model_index = 0;
    compiler_macro_count = 0;
    type_sizes.clear();
    pointer_sizes.clear();
}

// Stops at max as well as at a null, because a completely filled array has no terminator.
static unsigned count_texts(const char *const *texts, unsigned max)
{
    unsigned n = 0;
    while (n < max && texts[n])
        ++n;
    return n;
}

// Takes "name,model" in any case and stores nothing until both parts are resolved, so an unknown
// name leaves the system compiler in force. For example "bc31,s" becomes "BC31,S", selects row
// BC31 and model 1, and gives a macro count of 2 + 3 + 1 = 6.
void opt_set_compiler_type(const char *text)
{
    if (compiler_type_index >= 0) {
        msg_option_error("'-T': redeclaration of compiler type ignored");
        return;
    }
    std::string upper = text ? text : "";
    // The cast keeps characters above 127 from reaching toupper as negative values, for which it
    // is undefined.
    for (char &c : upper)
        c = (char)std::toupper((unsigned char)c);
    // Without a comma this is npos, and the substr below then takes the whole text as the name.
    size_t comma = upper.find(',');
    std::string name = upper.substr(0, comma);
    int row = -1;
    for (int i = 0; i < compiler_type_count; ++i)
        if (name == compiler_types[i].name)
            row = i;
    if (row < 0) {
        msg_option_error("'-T': no/unknown compiler type specified %s", upper.c_str());
        return;
    }
    const CompilerType &type = compiler_types[row];
    std::string model = comma == std::string::npos ? std::string() : upper.substr(comma + 1);
    bool given = !model.empty();
    // A missing model and an empty one after the comma are treated alike. Types whose default is
    // empty get no message, as they have a single model.
    if (!given) {
        model = type.default_model;
        if (!model.empty())
            msg_option_error("'-T': no memory model specified, use '%s' as default", model.c_str());
    }
    if (given && type.models[0].letters && type.models[0].letters[0] == 0)
        msg_printf("remark option '-T': compiler type '%s' doesn't need a model description like '%s' !\n",
                   type.name, model.c_str());
    int found = -1;
    // The first model whose letters begin the given text wins, so "LARGE" selects "L". Letters
    // longer than the text do not match: "K" finds no I960 model and falls back to "KA".
    for (int i = 0; i < 6 && found < 0; ++i) {
        const char *letters = type.models[i].letters;
        if (letters && model.compare(0, std::strlen(letters), letters) == 0)
            found = i;
    }
    if (found < 0) {
        // An unknown model falls back to the first model row of the type.
        msg_option_error("'-T': unknown memory model '%s', use '%s' as default", model.c_str(),
                         type.models[0].letters);
        found = 0;
    }
    compiler_type_index = row;
    memory_model_index = (uint32_t)found;
    // The C++ macros are left out here; opt_count_cplusplus_macros adds them separately.
    compiler_macro_count = 2 + count_texts(type.macros, 3) + count_texts(type.models[found].model_macros, 2);
}

// Adds to the count on each call, so it must run once, after both the compiler type and the
// language are set.
void opt_count_cplusplus_macros()
{
    if (!(option_word_a & OPT_CPLUSPLUS) || compiler_type_index < 0)
        return;
    compiler_macro_count += count_texts(compiler_types[compiler_type_index].cplusplus_macros, 3);
}

// Splits the text at its star: "0,1,2,2,4,4,8,8*2,2" gives "0,1,2,2,4,4,8,8" and "*2,2". Only the
// first character and the one after the star are checked for a digit. A rejected text leaves the
// earlier sizes unchanged.
void opt_set_type_sizes(const char *text)
{
    const char *star = text ? std::strchr(text, '*') : nullptr;
    if (!text || !std::isdigit((unsigned char)text[0]) || !star || !std::isdigit((unsigned char)star[1])) {
        msg_option_error("'-B': check type sizes declaration");
        return;
    }
    type_sizes.assign(text, star);
    pointer_sizes.assign(star);
}

// The slot's old pointer is overwritten without being freed, and the new text belongs to the
// caller.
void src_add_pp_argument(char **slot, const char *prefix, const char *value)
{
    size_t a = std::strlen(prefix), b = std::strlen(value);
    char *text = static_cast<char *>(mem_alloc(a + b + 1));
    std::memcpy(text, prefix, a);
    // Copying b + 1 bytes brings the terminating zero along.
    std::memcpy(text + a, value, b + 1);
    *slot = text;
}

unsigned src_count_alt_tokens()
{
    return 11;
}

// The vector needs src_count_alt_tokens() free slots from index on; index is left just past the
// last one filled.
void src_add_alt_token_args(char **vector, unsigned &index)
{
    for (const AltToken &t : alt_tokens) {
        std::string item = std::string(t.word) + "=" + t.op;
        src_add_pp_argument(&vector[index++], "-D", item.c_str());
    }
}

// The compiler-type items of the vector; builtin adds the "-S" sizes.
static void add_compiler_items(std::vector<std::string> &out, bool builtin)
{
    int row = effective_compiler_type();
    const CompilerType &type = compiler_types[row];
    // Without "-T" the model index is not consulted.
    const MemoryModel &model = type.models[compiler_type_index >= 0 ? memory_model_index : 0];
    // Also true when "-T" names the last row explicitly, so both ways of selecting it give the
    // same items.
    if (row == system_compiler_type) {
        bool cpp = (option_word_a & OPT_CPLUSPLUS) != 0;
        for (const char *const *m = system_compiler.macros; *m; ++m)
            out.push_back(std::string("-D") + *m);
        // "__cplusplus" is the language item itself (see the vector).
        for (const char *const *m = cpp ? system_compiler.cplusplus_macros : system_compiler.c_macros; *m; ++m)
            if (std::strncmp(*m, "__cplusplus=", 12) != 0)
                out.push_back(std::string("-D") + *m);
        if (builtin)
            for (const char *const *m = system_compiler.builtin_only_macros; *m; ++m)
                out.push_back(std::string("-D") + *m);
    }
    for (unsigned i = 0; i < 3 && type.macros[i]; ++i)
        out.push_back(std::string("-D") + type.macros[i]);
    if (option_word_a & OPT_CPLUSPLUS)
        for (unsigned i = 0; i < 3 && type.cplusplus_macros[i]; ++i)
            out.push_back(std::string("-D") + type.cplusplus_macros[i]);
    for (unsigned i = 0; i < 2 && model.model_macros[i]; ++i)
        out.push_back(std::string("-D") + model.model_macros[i]);
    if (builtin) {
        // Each "-B" text replaces the model's own independently. Both go out as "-S", the pointer
        // text recognisable by its star: for GNUC12 "-S1,1,2,4,8,4,8,16" and then "-S*8,8".
        out.push_back("-S" + (type_sizes.empty() ? std::string(model.type_sizes) : type_sizes));
        out.push_back("-S" + (pointer_sizes.empty() ? std::string(model.pointer_sizes) : pointer_sizes));
    }
}

// The items already carry their "-D" or "-S", hence the empty prefix. The caller must provide
// enough slots, as nothing here checks the vector's length.
void src_add_compiler_macro_args(char **vector, unsigned &index)
{
    std::vector<std::string> items;
    add_compiler_items(items, !(option_word_c & OPT_GNU_CPP));
    for (const std::string &item : items)
        src_add_pp_argument(&vector[index++], "", item.c_str());
}

std::vector<std::string> src_build_pp_arguments(const char *dir, const char *name, bool gnu)
{
    std::vector<std::string> v;
    // Marks the items that only the built-in preprocessor receives.
    bool b = !gnu;
    bool cpp = (option_word_a & OPT_CPLUSPLUS) != 0;
    v.push_back("DEDIDA");
    if (b && (option_word_b & OPT_NODIGRAPH))
        v.push_back("-Q");
    if (!cpp) {
        if (b && (option_word_b & OPT_CPP_COMMENTS))
            v.push_back("-P");
        if (gnu)
            v.push_back("-lang-c");
    } else {
        // In C++ the built-in preprocessor gets "-P" unconditionally, while in C it depends on
        // OPT_CPP_COMMENTS.
        v.push_back(b ? "-P" : "-lang-c++");
        const char *value = effective_compiler_type() == system_compiler_type ? system_cplusplus_value() : nullptr;
        // add_compiler_items skips the "__cplusplus=" item, so this is the one place that defines
        // it. Another compiler type gets it without a value.
        v.push_back(std::string("-D") + (value ? value : "__cplusplus"));
        if (!(option_word_b & OPT_NOREPLACE))
            for (const AltToken &t : alt_tokens)
                v.push_back(std::string("-D") + t.word + "=" + t.op);
    }
    for (StringNode *n = include_dirs; n; n = n->next) {
        std::string dir_text = n->text ? n->text : "";
        // The GNU form drops empty directories and wants forward slashes; the built-in form gets
        // the text as given, even a bare "-I".
        if (gnu) {
            if (dir_text.empty())
                continue;
            path_to_slashes(dir_text);
        }
        v.push_back("-I" + dir_text);
    }
    // The system compiler's own include directories come after the user's.
    if (effective_compiler_type() == system_compiler_type)
        for (const char *const *d = cpp ? system_compiler.cplusplus_include_dirs : system_compiler.c_include_dirs; *d; ++d)
            v.push_back(std::string("-I") + *d);
    for (StringNode *n = define_texts; n; n = n->next)
        v.push_back(std::string("-D") + (n->text ? n->text : ""));
    // Bit 32 suppresses both switches. Without it, bit 16 chooses "-W", and neither bit set gives
    // "-E".
    if (b && !(warning_mask & 32))
        v.push_back((warning_mask & 16) ? "-W" : "-E");
    if (b)
        v.push_back("-C");
    if (b && (option_word_b & OPT_NOUNSAFE))
        v.push_back("-Y");
    if (option_word_b & OPT_MISSING_INCLUDE_WARNING)
        v.push_back("-M");
    if (option_word_b & OPT_INCLUDE_8P3)
        v.push_back("-D__8P3__");
    if (b && (option_word_c & OPT_PRAGMA_ONCE))
        v.push_back("-D__PRAGMA_ONCE__");
    if (b && (option_word_c & OPT_INCTRACE))
        v.push_back("-Z");
    add_compiler_items(v, b);
    if (gnu) {
        v.push_back("-pedantic");
        v.push_back("-Wall");
        v.push_back("-Wcomments");
        // 48 is bits 16 and 32 together, so "-w" is passed under the same condition that gives the
        // built-in form "-E".
        if (!(warning_mask & 48))
            v.push_back("-w");
    }
    // Placed after every "-D" item, the compiler type's macros included.
    for (StringNode *n = undef_names; n; n = n->next)
        v.push_back(std::string("-U") + (n->text ? n->text : ""));
    // No separator is inserted, so dir must end with its own.
    v.push_back(std::string(dir ? dir : "") + (name ? name : ""));
    // The stream: the source's name without extension, ".II".
    std::string base = name ? name : "";
    // Only the last extension goes: "a.b.c" becomes "a.b.II". A name whose only dot comes first is
    // kept whole, so ".rc" becomes ".rc.II".
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0)
        base.erase(dot);
    if (!pp_output_path.empty()) {
        std::string dirp = pp_output_path;
        // "out//" becomes "out", so joining adds exactly one slash. The size test keeps a lone "/"
        // from shrinking to an empty text.
        while (dirp.size() > 1 && (dirp.back() == '/' || dirp.back() == '\\'))
            dirp.pop_back();
        pp_stream_name = dirp + "/" + base + ".II";
    } else {
        pp_stream_name = base + ".II";
    }
    path_to_slashes(pp_stream_name);
    v.push_back(pp_stream_name);
    return v;
}

int src_run_preprocessor()
{
    SourceContext *ctx = src_current;
    if (!ctx || !ctx->file)
        return 1;
    FileRecord *file = ctx->file;
    // The context gives up its handle on the source here; further down the same field receives the
    // preprocessed stream.
    src_close(ctx, ctx->stream);
    bool gnu = (option_word_c & OPT_GNU_CPP) != 0;
    std::vector<std::string> args = src_build_pp_arguments(file->dir, file->name, gnu);
    std::string source = std::string(file->dir ? file->dir : "") + (file->name ? file->name : "");

    // The stream name may be relative, so it is made absolute before the comparison. The names
    // meet when a source itself ends in ".II", as "x.II" yields "x.II" again.
    std::string absolute;
    path_make_absolute(pp_stream_name.c_str(), absolute);
    if (absolute == source) {
        msg_printf("error: equal names for source and temporary preprocessor file: %s\n", source.c_str());
        pp_stream_name.clear();    // never removed: it is the source
        return -3;
    }
    struct stat st;
    // A failing stat passes, since the stream normally does not exist yet. An existing regular
    // file is accepted and may be overwritten; directories, devices and the like are refused.
    if (stat(absolute.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            msg_printf("error: temporary preprocessor filename is also directory name: %s\n", absolute.c_str());
        else
            msg_printf("error: temporary preprocessor file %s: %s\n", absolute.c_str(),
                       output_kind_text(absolute.c_str()).c_str());
        // An empty name keeps src_remove_stream from touching the object found there.
        pp_stream_name.clear();
        return -3;
    }

    // The vector: every text allocated with its exact length, one null slot.
    unsigned count = (unsigned)args.size();
    char **vector = static_cast<char **>(mem_calloc((count + 1) * sizeof(char *)));
    // Keeps the allocated pointers apart, so that freeing them does not depend on what the
    // preprocessor does to the entries of vector.
    char **copy = static_cast<char **>(mem_calloc((count + 1) * sizeof(char *)));
    for (unsigned i = 0; i < count; ++i) {
        src_add_pp_argument(&vector[i], "", args[i].c_str());
        copy[i] = vector[i];
    }

    // Books the time up to here as analysis; the matching call after the run books the
    // preprocessor's share.
    time_analysis += elapsed_ms();
    GuiProgressSetFileLabel("PP-File: ");
    GuiProgressSetLineLabel("PP-Line: ");
    int status;
    if (pp_run_hook)
        status = pp_run_hook((int)count, vector, gnu);
    else if (gnu)
        status = gcpp_run((int)count, vector);
    else
        status = pp_main((int)count, vector);
    GuiProgressResetLabels();
    time_preprocessing += elapsed_ms();

    // Must come before the status check, because the abort path does not return to this function.
    for (unsigned i = 0; i < count; ++i)
        free(copy[i]);
    free(copy);
    free(vector);

    if (status == -1) {
        std::remove(pp_stream_name.c_str());
        jump_run_abort_point();
    }
    // Tried for every status except -1, so after a failed run the context may still hold the
    // stream that was written. A failing open replaces the status with -2.
    FILE *stream = std::fopen(pp_stream_name.c_str(), "rb");
    if (!stream) {
        // Saved at once, as the calls that follow may change errno. If the probe sets an error of
        // its own, that one is reported instead.
        int err = errno;
        errno = 0;
        probe_file(pp_stream_name.c_str(), false);
        if (errno)
            err = errno;
        std::string text = pp_stream_name + ": " + std::strerror(err) + "\n";
        msg_printf("fatal error - can't open preprocessed file: %s", text.c_str());
        status = -2;
    } else {
        ctx->stream = stream;
        unsigned long size = stat_file_size(pp_stream_name.c_str());
        // A size of 0 may mean that stat gave nothing, so the open stream is measured instead.
        if (size == 0)
            size = stream_length(stream);
        ctx->size = (uint32_t)size;
        src_load_image(ctx);
    }
    if (status != 0)
        msg_printf("error while preprocessing %s%s\n", file->dir, file->name);
    return status;
}

void src_remove_stream()
{
    if (!pp_stream_name.empty())
        std::remove(pp_stream_name.c_str());
}

unsigned pp_files_run;
unsigned pp_files_failed;

void pp_reset_file_counts()
{
    pp_files_run = pp_files_failed = 0;
}

bool pp_report_failed_files()
{
    // Must come first: with no files run both counts are 0, and the equality test below would
    // report a total failure.
    if (pp_files_failed == 0)
        return false;
    if (pp_files_failed == pp_files_run) {
        msg_printf("preprocessing failed for every source file (%u)\n", pp_files_failed);
        return true;
    }
    msg_printf("preprocessing failed for %u of %u source files\n", pp_files_failed, pp_files_run);
    return false;
}

int src_preprocess_and_parse(SourceContext *ctx, const std::string &path, void (*parse)())
{
    main_context = ctx;
    int status = src_run_preprocessor();
    // Counts every attempt, including those that stopped at a name clash.
    ++pp_files_run;
    if (status != 0)
        ++pp_files_failed;
    if (status == 0)
        parse();
    if (src_current != ctx) {
        // A copy of the context for the same file has followed the parse further than ctx, so its
        // brace depth is taken over. A context for another file contributes nothing.
        if (src_current && src_current->file == ctx->file) {
            ctx->brace_depth = src_current->brace_depth;
            ctx->in_directive = 0;
        }
        src_current = ctx;
    }
    src_current_file = ctx->file;
    src_current_path = path;
    // Status -3 means no stream was made, so there is nothing to close or delete.
    if (!(option_word_a & OPT_KEEP_PP_OUTPUT) && status != -3) {
        // Closed before the deletion, since some platforms refuse to delete an open file.
        if (ctx->stream || ctx->in_memory)
            src_close(ctx, ctx->stream);
        src_remove_stream();
    }
    // Runs whatever the status, so a failed file has its include counts booked too.
    if (option_word_c & OPT_GNU_CPP)
        src_bump_include_counts(ctx->file);
    return status;
}
