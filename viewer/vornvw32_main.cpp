// The navigator viewer vornvw32: one window that lists the contents of an
// analysis database through the query libraries libzokn32.so, libzebn32.so
// (and the libraries of the other tools, when present), which it loads from
// its own folder first.
#include <QApplication>
#include <QMessageBox>

#include "viewer/form1.h"
#include "viewer/nav_binding.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::string folder = nav_program_folder();
    Form1 form(folder, folder);
    // The libraries let the window work during long requests.
    nav_host_pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    nav_host_ending = [&form] { return form.ending(); };
    nav_host_show_message = [&form](const std::string &text) {
        QMessageBox::critical(&form, "VORNVW32", QString::fromLocal8Bit(text.c_str()));
    };
    form.show();
    int status = app.exec();
    nav_host_pump = nullptr;
    nav_host_ending = nullptr;
    nav_host_show_message = nullptr;
    return status != 0 ? status : form.exit_status;
}
