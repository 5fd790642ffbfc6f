// Entry of a generator program (zebwin, zokwin): the engine linked and the
// three program strings decide which one.
#include <QApplication>
#include <string>
#include <vector>

#include "shell/qt/options_dialog.h"
#include "shell/qtwin/main_window.h"
#include "shell/qtwin/tree_browse_view.h"

#ifdef GENERATOR_ZOK
#define GENERATOR_PROGRAM "ZOKWIN"
#define GENERATOR_TITLE "ZOKWIN - ZOK for Windows"
#define GENERATOR_ALL_FILES "Assembler Files (.asm;.s)|*.asm;*.s|All Files (*.*)|*.*||"
#else
#define GENERATOR_PROGRAM "ZEBWIN"
#define GENERATOR_TITLE "ZEBWIN - ZEB for Windows"
#define GENERATOR_ALL_FILES "All Files (*.*)|*.*||"
#endif

int main(int argc, char **argv)
{
    // Qt gets only the program name: every other word belongs to the engine.
    int qt_argc = 1;
    char *qt_argv[] = {argv[0], nullptr};
    QApplication app(qt_argc, qt_argv);
    QtOptionPrompts prompts;
    QtOptionDialogs dialogs;
    SetOptionPrompts(&prompts);
    SetOptionDialogRunner(&dialogs);

    std::vector<std::string> words(argv, argv + argc);
    auto *window = new CMainWindow({GENERATOR_PROGRAM, GENERATOR_TITLE, GENERATOR_ALL_FILES}, words);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->browse_view_factory = MakeEngineBrowseView;
    if (window->batch_mode && window->wd_failed)
        return 1;
    if (window->batch_mode)
        window->showMinimized();
    else
        window->show();
    app.exec();
    int status = window->last_result != 0 ? 1 : 0;
    bool batch = window->batch_mode != 0;
    delete window;
    return batch ? status : 0;
}
