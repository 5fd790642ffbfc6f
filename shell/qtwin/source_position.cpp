/*
 * Opens a file at a line, either in an outside program or in the one CSourceView. A hook, when
 * set, takes the request before anything else is looked at. If no external program applies, the
 * open view is reused or a new one made, given the main window's tool mask and help files, and
 * then loaded.
 */
#include "shell/qtwin/source_position.h"

#include <QProcess>

#include "core/bridge.h"
#include "shell/qtwin/main_window.h"
#include "shell/qtwin/source_view.h"

std::function<void(const SourcePositionRequest &)> source_position_hook;

void OpenSourcePosition(const SourcePositionRequest &r)
{
    if (source_position_hook) {
        source_position_hook(r);
        return;
    }
    // LoadFile handles events while it reads, so a request can arrive in the middle of a load; it
    // is dropped.
    if (source_loading || r.file.empty())
        return;
    unsigned line = r.line > 0 ? static_cast<unsigned>(r.line) : 0;
    if (r.external) {
        if (r.devstudio) {
            OpenInDevStudio(r.file, line ? line : 1);
            return;
        }
        if (!r.application.empty()) {
            // The template's words; the path and line go in as words of
            // their own, never through a shell.
            std::vector<std::string> words;
            for (const QString &w : QProcess::splitCommand(QString::fromLocal8Bit(r.application.c_str())))
                words.push_back(w.toLocal8Bit().toStdString());
            QStringList argv;
            for (const std::string &w : ExternalCommand(words, r.file, line))
                argv << QString::fromLocal8Bit(w.data(), static_cast<qsizetype>(w.size()));
            QString error;
            if (!source_start_process(argv, &error))
                GuiAddMessage(("\nSource View Error: " + error.toLocal8Bit().toStdString()).c_str());
            return;
        }
    }
    auto *main = dynamic_cast<CMainWindow *>(qt_bridge::main_window);
    if (source_view) {
        source_view->SetLook(r.colour != 0, r.font == 11);
        if (source_view->isMinimized())
            source_view->showNormal();
    } else {
        // The pointer is not kept here: the constructor stores the view in source_view, and the
        // view deletes itself on close.
        new CSourceView(r.parent, main ? main->program_name : std::string(), r.colour != 0, r.font == 11);
    }
    if (main) {
        source_view->tool_mask = main->options.tool_mask;
        source_view->help_files = main->options.help_files;
    }
    // Line 1 loads the requested file from its top.
    if (line <= 1)
        source_view->LoadFile(r.file, 1, 0, CSourceView::CONTEXT);
    else
        source_view->LoadFile(r.file, line, 0, 0);
}
