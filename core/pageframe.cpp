// HTML and RTF page frame.
#include "core/pageframe.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "core/frames.h"
#include "core/messages.h"
#include "core/outputs.h"
#include "core/paths.h"
#include "core/poll.h"
#include "core/settings.h"
#include "core/tree.h"
#include "core/utils.h"
#include "core/engine.h"

// Writes the fixed text around the listings: HTML page heads, feet, index bars and viewer script,
// RTF topic heads and ends, and the two help project files. Most HTML writers take the caller's
// stream, while the call tree page and the RTF functions use the shared streams defined here and
// do nothing when these are null. Begin and end calls must pair up, because a head leaves elements
// or groups open that only the matching end closes. For RTF that means the document header first,
// then each topic begun and ended, then the document end. The escaping helpers serve these writers
// and the source links.
FILE *html_calltree_stream = nullptr;
FILE *rtf_stream = nullptr;
// The four topic bases are written as numeric "#" footnotes of the index topics, so each must be
// set before its topic is begun.
uint32_t rtf_xref_topic_base = 0;
uint32_t rtf_file_topic_base = 0;
uint32_t rtf_stat_topic_base = 0;
uint32_t rtf_class_topic_base = 0;

namespace {

// The current date and time in the run's time zone: GMT while a run has it in
// force, else the user's zone.
struct tm frame_now()
{
    // The re-entrant conversions fill a local struct, so the result does not depend on the C
    // library's shared time buffer.
    time_t now = time(nullptr);
    struct tm t {};
    if (tz_gmt_in_force)
        gmtime_r(&now, &t);
    else
        localtime_r(&now, &t);
    return t;
}

std::string lower_case(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 0x7F have where char is signed.
    for (char &c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// Opens a help project in the current directory; on failure reports it.
FILE *open_project_file(const std::string &name)
{
    // Mode "w" makes the project a file of this run, so it is removed again if a later write or
    // the close fails.
    return output_open_reported(name.c_str(), "w", "\nerror opening output file %s: %s\n");
}

} // namespace

bool close_written_file(FILE *stream)
{
    // The stream comes in by value, so only this local copy is set to null; the caller's pointer
    // is dangling afterwards. With no name given, a failure message uses the name the stream was
    // tracked under.
    return output_close_reported(stream);
}

const char *frame_product_title()
{
    return program_title;
}

const char *frame_maker_notice()
{
    return "KAL Source Analysis";
}

// ---------------------------------------------------------------------------
// Escaping

std::string html_escape(const std::string &text)
{
    // One pass over the input, so the "&" of an inserted entity is not escaped again: "a<b" gives
    // "a&lt;b". Single quotes stay as they are, so an attribute holding the result must use double
    // quotes. The reserved size is only a lower bound.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

const char *html_escape_amp(const char *text)
{
    // The result lives in one static buffer and is valid until the next call. Two calls among the
    // arguments of one print would both show the text of the last one evaluated.
    static std::string buffer;
    buffer = html_escape(text ? text : "");
    return buffer.c_str();
}

const char *html_make_file_url(const char *directory)
{
    static std::string buffer;
    const char *path = directory ? directory : "";
    // A name starting with two backslashes is a network path: its host follows the "//" directly.
    // "/usr/src/" becomes "///usr/src/", and a path without a leading slash, such as "src/", gets
    // all three slashes added and becomes "///src/".
    if (path[0] == '\\' && path[1] == '\\') {
        buffer = "//";
        buffer += path + 2;
        path_to_slashes(buffer);
    } else if (path[0] == '/') {
        // An absolute path already brings the slash of the root.
        buffer = "//";
        buffer += path;
    } else {
        buffer = "///";
        buffer += path;
    }
    return buffer.c_str();
}

namespace {

// The URL of a source file: "file:" is left out. Characters that would end or
// redirect the path part of the URL, or that a browser reads as a separator
// ('\\'), are percent-encoded.
std::string source_file_url(const char *directory, const char *name)
{
    // The name is appended without a separator, so the directory must already end in one. The URL
    // is copied out of the static buffer before it is encoded.
    std::string url = html_make_file_url(directory);
    url += name ? name : "";
    std::string text;
    for (char c : url) {
        // The control character test needs the unsigned value: as a signed char, a byte from 0x80
        // up would be negative and count as below 0x20.
        unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '%': text += "%25"; break;
        case '#': text += "%23"; break;
        case '?': text += "%3F"; break;
        case ' ': text += "%20"; break;
        case '"': text += "%22"; break;
        case '\\': text += "%5C"; break;
        default:
            if (u < 0x20 || u == 0x7F) {
                // Room for "%", two hex digits and the final null; a tab gives "%09".
                char hex[4];
                snprintf(hex, sizeof hex, "%%%02X", u);
                text += hex;
            } else {
                text += c;
            }
            break;
        }
    }
    return text;
}

} // namespace

std::string html_vsrc_file(const char *directory, const char *name)
{
    // First a JavaScript string literal in single quotes ...
    std::string js;
    // The escapes go on in the reverse of the order in which a browser removes them: it decodes
    // the attribute first and then runs the script. "it's&.c" becomes "it\'s&.c" for JavaScript
    // and then "it\'s&amp;.c" for HTML.
    for (char c : source_file_url(directory, name)) {
        if (c == '\\' || c == '\'')
            js += '\\';
        js += c;
    }
    // ... standing in a double-quoted HTML attribute.
    return html_escape(js);
}

std::string html_vsrc_link(const char *directory, const char *name, uint32_t line)
{
    // The HREF is no JavaScript, so it gets the HTML escape alone. Only the opening tag is
    // returned; the caller writes the link text and the closing tag. The HREF matters when vsrc
    // answers true.
    std::string url = html_escape(source_file_url(directory, name));
    std::string tag = "<A HREF=\"file:" + url + "\" TARGET=\"_blank\" onClick=\"return vsrc('file:";
    tag += html_vsrc_file(directory, name);
    tag += "'," + std::to_string(line) + ")\">";
    return tag;
}

std::string rtf_escape(const std::string &text)
{
    // Only the three characters with a meaning in RTF get a backslash, so "C:\a{1}" becomes
    // "C:\\a\{1\}"; other bytes pass unchanged.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == '{' || c == '}')
            out += '\\';
        out += c;
    }
    return out;
}

const char *rtf_escape_unc_path(const char *path)
{
    // Shares the limits of html_escape_amp: one static buffer, overwritten by the next call, with
    // null read as empty text.
    static std::string buffer;
    buffer = rtf_escape(path ? path : "");
    return buffer.c_str();
}

// ---------------------------------------------------------------------------
// HTML pages

FILE *html_open_output_file(const char *name, const char *mode)
{
    // The name must not be null, since a std::string is built from it in both cases.
    std::string path = html_dir.empty() ? std::string(name) : html_dir + "/" + name;
    path_simplify(path);
    FILE *f = output_open(path.c_str(), mode);
    // The second try drops the last character, so "main.html" is also tried as "main.htm". If that
    // fails too, the errno of the first try is put back, because the caller reports the reason for
    // the name it asked for.
    if (!f && !path.empty()) {
        int error = errno;
        path.pop_back();
        f = output_open(path.c_str(), mode);
        if (!f)
            errno = error;
    }
    // Tracked under the path that was really opened, shortened or not, so that messages and
    // removal concern the right file. Only "w" modes allow removal: a file opened for appending
    // may hold earlier content. A null stream is ignored.
    output_track(f, path.c_str(), mode && mode[0] == 'w');
    return f;
}

FILE *html_open_output_reported(const std::string &name, const char *format)
{
    FILE *f = html_open_output_file(name.c_str(), "w");
    if (f)
        return f;
    // Saved before the path work and the probe, which may change errno.
    int error = errno;
    std::string path = html_dir.empty() ? name : html_dir + "/" + name;
    path_simplify(path);
    probe_file(path.c_str(), true);
    // The message shows the name without its directory, while the reason is looked up with the
    // full path. The format must take exactly these two strings, name first.
    msg_printf(format, name.c_str(), output_error_text(path.c_str(), error).c_str());
    output_failed = true;
    return nullptr;
}

// A text inside an HTML comment: escaped, and "--" (which would end the
// comment for a strict parser) broken up.
static std::string comment_text(const char *text)
{
    std::string out = html_escape(text ? text : "");
    // The search resumes on the second dash of the replacement, so longer runs are broken up too:
    // "---" becomes "- --" and then "- - -".
    for (size_t at = out.find("--"); at != std::string::npos; at = out.find("--", at + 2))
        out.replace(at, 2, "- -");
    return out;
}

void html_write_doc_comment(FILE *stream, const char *file_name)
{
    // Taken once, so that the date and the time below belong to the same moment.
    struct tm t = frame_now();
    checked_fputs("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\n", stream);
    checked_fprintf(stream, "<!-- %s\n", comment_text(banner_text).c_str());
    checked_fprintf(stream, "     FILE: %s\n", comment_text(file_name).c_str());
    // tm_mon counts from 0 and tm_year from 1900: 5 January 2024 is held as 0, 5 and 124 and
    // printed as 01/05/2024.
    checked_fprintf(stream, "     DATE: %02d/%02d/%04d\n", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
    checked_fprintf(stream, "     TIME: %02d:%02d:%02d\n", t.tm_hour, t.tm_min, t.tm_sec);
    checked_fputs("-->\n", stream);
}

void html_write_page_head(FILE *stream, const char *title, const char *file_name)
{
    // The comment block brings the DOCTYPE, which has to come before the HTML tag. BODY and HTML
    // are left open for html_write_page_foot.
    html_write_doc_comment(stream, file_name);
    checked_fputs("<HTML>\n<HEAD>\n", stream);
    // Kept in a string of its own because it is used again for the heading, after html_escape_amp
    // has reused its static buffer.
    std::string banner = html_escape(banner_text);
    checked_fprintf(stream, "<META NAME=\"GENERATOR\" CONTENT=\"%s\">\n", banner.c_str());
    checked_fprintf(stream, "<META NAME=\"KEYWORDS\" CONTENT=\"%s, Source Code Analysis, %s\">\n",
                    product_abbreviation, "C, C++");
    checked_fprintf(stream, "<TITLE>%s</TITLE>\n", html_escape_amp(title));
    if (!css_list_sheet.empty())
        checked_fprintf(stream, "<LINK rel=stylesheet type=\"text/css\" href=\"%s\">\n",
                        html_escape_amp(css_list_sheet.c_str()));
    checked_fputs("</HEAD>\n", stream);
    // Empty anchors at the top of the page, so that links to "#INDEX" or to the zero-numbered
    // names land here.
    checked_fputs("<BODY BGCOLOR=\"#ffffff\">\n<A NAME=\"INDEX\"></A><A NAME=\"f0\"></A>"
                  "<A NAME=\"n0\"></A><A NAME=\"s0\"></A><A NAME=\"x0\"></A>\n",
                  stream);
    checked_fprintf(stream, "<H1>%s</H1>\n<HR>\n", banner.c_str());
}

void html_write_page_foot(FILE *stream)
{
    struct tm t = frame_now();
    checked_fprintf(stream, "<HR>\nHTML file built %02d/%02d/%04d with %s\n</BODY>\n</HTML>\n",
                    t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, html_escape_amp(banner_text));
}

void html_write_index_bar(FILE *stream, const char *index_name)
{
    checked_fprintf(stream, "<H2>%s index</H2>\n", html_escape_amp(index_name));
    checked_fputs("<TABLE WIDTH=\"100%\"><TR><TH BGCOLOR=\"paleturquoise\">", stream);
    // The bar only holds the links; the page must supply the anchors "A" to "Z" and "others"
    // itself.
    for (char c = 'A'; c <= 'Z'; ++c)
        checked_fprintf(stream, "<A HREF=\"#%c\">%c</A>, ", c, c);
    checked_fputs("<A HREF=\"#others\">others</A>", stream);
    checked_fputs("</TH></TR></TABLE>\n", stream);
}

void html_write_vsrc_script(FILE *stream)
{
    // End tags inside the script's strings are written "<\/": the same text
    // for JavaScript, and the script block does not end there for HTML.
    checked_fputs("<SCRIPT>\n<!--\n", stream);
    // The function called by the onClick of html_vsrc_link. Its answer decides whether the browser
    // follows the HREF: true lets it, false cancels the click.
    checked_fputs("function vsrc(fname,fline)\n{\n", stream);
    checked_fputs("  var browserType = navigator.userAgent;\n", stream);
    checked_fputs("  if (browserType.indexOf(\"MSIE\") == -1)\n  {\n", stream);
    checked_fputs("    var SccPlugIn = navigator.plugins[\"SCC\"];\n", stream);
    checked_fputs("    if (SccPlugIn)\n    {\n", stream);
    checked_fputs("      document.write('<EMBED SRC=\"' + fname + '\" LINE=\"' + fline + "
                  "'\" LINENO=\"1\" ",
                  stream);
    if (!css_source_sheet.empty()) {
        // The sheet stands inside a JavaScript string that writes HTML.
        std::string sheet;
        // The order is the opposite of html_vsrc_file: here the script runs first and its output
        // is then read as HTML. So the HTML escape is applied first and the JavaScript escape
        // around it.
        for (char c : html_escape(css_source_sheet)) {
            if (c == '\\' || c == '\'')
                sheet += '\\';
            sheet += c;
        }
        checked_fprintf(stream, "CSS=\"%s\" ", sheet.c_str());
    }
    checked_fputs("HIDDEN=\"true\"><\\/EMBED>')\n    }\n", stream);
    checked_fputs("    else\n    {\n", stream);
    checked_fputs("      SccPlugIn = navigator.plugins[\"npscc.so\"];\n", stream);
    checked_fputs("      if (SccPlugIn)\n      {\n", stream);
    checked_fputs("        document.write('<EMBED SRC=\"' + fname + '\" LINE=\"' + fline + "
                  "'\" LINENO=\"1\" HIDDEN=\"true\"><\\/EMBED>')\n      }\n",
                  stream);
    // Without a plug-in the link itself opens the file (its HREF, a plain
    // file: URL, in a new window): vsrc answers true and the browser follows
    // it. A page that asks nothing of another window works from disk too.
    checked_fputs("      else\n      {\n", stream);
    checked_fputs("        return true\n      }\n    }\n  }\n", stream);
    checked_fputs("  else\n  {\n", stream);
    checked_fputs("    return true\n  }\n", stream);
    // Reached only after a plug-in was embedded, so the link is not followed as well.
    checked_fputs("  return false\n", stream);
    checked_fputs("}\n// -->\n</SCRIPT>\n", stream);
}

void html_begin_calltree_page()
{
    FILE *s = html_calltree_stream;
    if (!s)
        return;
    std::string title = std::string(product_abbreviation) + " (TM) HTML calltree";
    html_write_page_head(s, title.c_str(), html_calltree_page.c_str());
    html_write_vsrc_script(s);
    checked_fputs("<H2>Calltree</H2>\n<HR>\n", s);
    html_write_goto_links(s);
    // The tree lines that follow rely on this PRE for their spaces and line breaks;
    // html_end_calltree_page closes it.
    checked_fputs("<HR>\n<PRE>\n", s);
}

void html_end_calltree_page()
{
    FILE *s = html_calltree_stream;
    if (!s)
        return;
    // Ends the text of the page only; the stream stays open.
    checked_fputs("</PRE>\n", s);
    html_write_page_foot(s);
}

// The line start shared by the HTML and RTF tree lines.
static void write_indent_text(FILE *stream)
{
    // The line break comes first, so each tree line ends the one before it and the caller writes
    // its text straight after the indent.
    checked_fputs("\n", stream);
    int column = 0;
    // Each level is padded to its column, and the levels above the current one get a mark: "|"
    // while open, else a blank. With columns 0, 4 and 8, depth 2 and only level 0 open, the result
    // is "|" and seven blanks, so the text starts at column 8. tree_levels must hold tree_depth +
    // 1 entries.
    for (int32_t i = 0; i <= tree_depth; ++i) {
        const TreeLevel &level = tree_levels[static_cast<size_t>(i)];
        for (; column < level.column; ++column)
            checked_fputs(" ", stream);
        if (i < tree_depth) {
            checked_fputs(level.open ? "|" : " ", stream);
            ++column;
        }
    }
}

void html_write_tree_indent(FILE *stream)
{
    poll_gui_events();
    write_indent_text(stream);
}

void rtf_write_tree_indent()
{
    // Polled before the stream test, so events are handled even when no RTF is written.
    poll_gui_events();
    if (!rtf_stream)
        return;
    // The "\par" makes the visible line break; the plain newline from write_indent_text is ignored
    // by RTF readers.
    checked_fputs("{\n\\par}{", rtf_stream);
    write_indent_text(rtf_stream);
    checked_fputs("}", rtf_stream);
}

void html_write_help_project()
{
    // The lower-case prefix goes into every file name listed, so a prefix "ABC_" gives the project
    // "abc_.hhp", the compiled file "abc_.chm" and the start page "abc_main.htm". The pages on
    // disk need the same spelling where case matters.
    std::string prefix = lower_case(html_prefix);
    std::string name = lower_case(prefix + ".hhp");
    FILE *f = open_project_file(name);
    if (!f)
        return;
    const char *p = prefix.c_str();
    checked_fputs("[OPTIONS]\n", f);
    checked_fputs("Compatibility=1.1\n", f);
    checked_fprintf(f, "Compiled file=%s.chm\n", p);
    checked_fprintf(f, "Default topic=%smain.htm\n", p);
    checked_fputs("Display compile progress=Yes\n", f);
    checked_fputs("Language=0x409 Englisch (USA)\n\n", f);
    checked_fputs("[FILES]\n", f);
    checked_fprintf(f, "%smain.htm\n", p);
    checked_fprintf(f, "%snavig.htm\n", p);
    checked_fprintf(f, "%scont.htm\n", p);
    checked_fprintf(f, "%sindex.htm\n", p);
    close_written_file(f);
}

// ---------------------------------------------------------------------------
// RTF document

void rtf_write_doc_header()
{
    if (!rtf_stream)
        return;
    // Opens the outermost group, which stays open until the last brace of rtf_end_document. Sizes
    // are in half points, so "\fs18" is 9 point text.
    checked_fputs("{\\rtf1 \\deff0\\deflang1024 \\fs18\n", rtf_stream);
    // The "\f0" and "\f1" of the later heads refer to these two entries, so their numbers must not
    // change.
    checked_fputs("{\\fonttbl {\\f0\\fmodern Courier New;}{\\f1\\fswiss Arial;}}", rtf_stream);
}

namespace {

// Banner line, heading, contents links and closing group of a topic head.
void topic_head_rest(const char *heading, const char *closing)
{
    // Expects an open stream, which both callers have checked. The heading and closing texts are
    // written as they are, so they must be valid RTF with balanced braces.
    checked_fprintf(rtf_stream, "{\\b\\f1\\fs26 %s}{\n\\par}{\n\\par}", rtf_escape(banner_text).c_str());
    checked_fputs(heading, rtf_stream);
    rtf_write_contents_links();
    checked_fputs(closing, rtf_stream);
}

void topic_head(const char *footnote, const char *context, uint32_t number, const char *heading)
{
    if (!rtf_stream)
        return;
    // The first brace opens the topic's group, which rtf_end_topic closes. The "$" footnote
    // carries the title and the two "#" footnotes give the topic a named and a numeric context for
    // links.
    checked_fprintf(rtf_stream,
                    "\n{\\page\\pard ${\\footnote %s} #{\\footnote %s} #{\\footnote %lu}\n",
                    footnote, context, static_cast<unsigned long>(number));
    topic_head_rest(heading, "{\n\\par \\keep}");
}

} // namespace

void rtf_begin_calltree_topic()
{
    if (!rtf_stream)
        return;
    // Differs from topic_head in starting without "\page" and in having the fixed number 0.
    checked_fputs("\n{\\pard ${\\footnote definition} #{\\footnote RTFcalltree} #{\\footnote 0}\n",
                  rtf_stream);
    topic_head_rest("{\\b\\f1\\fs24 Calltree table\n\\par}", "{\n\\par\\keep}");
}

void rtf_begin_file_topic()
{
    topic_head("file", "RTFfileindex", rtf_file_topic_base, "{\\b\\f1\\fs24 File table\n\\par}");
}

void rtf_begin_xref_topic()
{
    topic_head("cross reference", "RTFxrefindex", rtf_xref_topic_base,
               "{\\b\\f1\\fs24 Cross reference table\n\\par}");
}

void rtf_begin_statistics_topic()
{
    topic_head("statistics", "RTFstatistics", rtf_stat_topic_base,
               "{\\b\\f1\\fs24 Statistics\n\\par}");
}

void rtf_begin_class_tree_topic()
{
    topic_head("class tree", "RTFclasstree", rtf_class_topic_base,
               "{\\b\\f1\\fs24 Class Inheritance Tree\n\\par}");
}

void rtf_end_topic()
{
    if (!rtf_stream)
        return;
    struct tm t = frame_now();
    // The underlined name followed by hidden "\v" text is a help link; its target "aboutvor" is
    // the context of the About topic that rtf_end_document writes.
    checked_fprintf(rtf_stream,
                    "{\n\\par\\pard}{\\b\\f1\\fs20 Windows Help file source built %02d/%02d/%04d "
                    "with }{\\b\\f1\\fs20 \\ul %s}{\\v aboutvor}",
                    t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, product_abbreviation);
    // The last brace closes the group opened by the topic's begin function. Without a matching
    // begin it would close the document's own group too early.
    checked_fprintf(rtf_stream, "{\n\\par}{\\b\\f1\\fs20 %s}\n\\par}\n", rtf_escape(banner_text).c_str());
}

void rtf_end_document(const char *product_word)
{
    if (!rtf_stream)
        return;
    // The word is escaped once and then used through w, so the string has to outlive the writes
    // below.
    std::string word = rtf_escape(product_word ? product_word : "");
    const char *w = word.c_str();
    FILE *s = rtf_stream;
    // About topic.
    checked_fputs("\n{\\page \\pard\\plain \\b\\f1\\fs20\n #{\\footnote \\pard\\plain \\f1\\fs20 # aboutvor}\n", s);
    checked_fprintf(s, "${\\footnote \\pard\\plain $ About %s} {\\f1\\fs24 About %s}\n", w, w);
    checked_fputs("\\par \\trowd \\cellx6000 \\plain \\sa160\\sl240\\slmult0\\pard\\intbl \\f1\\fs20", s);
    checked_fprintf(s,
                    "\nThis help file source was generated by %s, a source code analysis and "
                    "documentation tool that writes its results as ASCII, HTML and RTF files.",
                    w);
    checked_fputs(" It belongs to a family of tools that analyse programs written in C and C++ "
                  "and document their data structures and functions.\\par\n\\par",
                  s);
    checked_fprintf(s, "\n%s\\cell \\row}\n", rtf_escape(frame_maker_notice()).c_str());
    // Topic of the links that could not be resolved.
    checked_fprintf(s, "\n{\\page \\pard\\plain \\b\\f1\\fs20\n #{\\footnote 0} #{\\footnote %lu} #{\\footnote %lu}\n",
                    static_cast<unsigned long>(rtf_xref_topic_base),
                    static_cast<unsigned long>(rtf_file_topic_base));
    checked_fputs("${\\footnote \\pard\\plain $ Unresolved Item}{\\f1\\fs24 Unresolved Item}\n", s);
    checked_fputs("\\par \\f1\\fs20", s);
    checked_fputs("\nThe link to the selected item could not be resolved. There are probably not all "
                  "items listed in the output. Use option -a to list all items.}\n",
                  s);
    // Closes the group opened by rtf_write_doc_header, so nothing more may be written to the
    // document. The stream itself is left open.
    checked_fputs("}\n", s);
}

void rtf_write_help_project()
{
    std::string path = rtf_name;
    std::string buffer = path;
    // path_split gets a writable, null-terminated copy, so rtf_name itself is not touched.
    buffer.push_back('\0');
    char name[PATH_PART_SIZE] = "", extension[PATH_PART_SIZE] = "";
    path_split(buffer.data(), nullptr, nullptr, name, extension);
    // The directory is dropped, so "out/help.rtf" gives "help.HPJ" in the current directory.
    std::string project = std::string(name) + ".HPJ";
    FILE *f = open_project_file(project);
    if (!f)
        return;
    checked_fputs("[OPTIONS]\ncompress=high\n", f);
    checked_fprintf(f, "copyright=%s %s\n", product_abbreviation, frame_maker_notice());
    checked_fprintf(f, "title=%s\n", frame_product_title());
    // Name and extension are joined with nothing between them, so the dot has to come with the
    // extension.
    checked_fprintf(f, "\n[FILES]\n%s%s\n", name, extension);
    close_written_file(f);
}

// ---------------------------------------------------------------------------

void pageframe_reset_state()
{
    // Only forgets the pointers. A stream that is still open must be closed beforehand, by its
    // owner or by pageframe_free_state.
    html_calltree_stream = nullptr;
    rtf_stream = nullptr;
}

void pageframe_free_state()
{
    // A plain close: a write failure is not reported here and no file is removed. Setting the
    // pointers to null lets this be called again without closing a stream twice.
    if (html_calltree_stream) {
        fclose(html_calltree_stream);
        html_calltree_stream = nullptr;
    }
    if (rtf_stream) {
        fclose(rtf_stream);
        rtf_stream = nullptr;
    }
}
