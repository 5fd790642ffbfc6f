#include "shell/qtwin/signon_window.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace {

QPixmap DrawPicture(const std::string &program_name, const std::string &window_title)
{
    QPixmap pm(CSignOnWindow::SIZE, CSignOnWindow::SIZE);
    if (pm.isNull())
        return pm;
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, CSignOnWindow::SIZE);
    g.setColorAt(0, QColor(0, 0, 128));
    g.setColorAt(1, QColor(0, 128, 128));
    p.fillRect(pm.rect(), g);
    p.setPen(QPen(QColor(192, 192, 192), 4));
    p.drawRect(pm.rect().adjusted(2, 2, -3, -3));
    p.setPen(Qt::white);
    QFont big = p.font();
    big.setPixelSize(52);
    big.setBold(true);
    p.setFont(big);
    p.drawText(QRect(0, 90, CSignOnWindow::SIZE, 80), Qt::AlignCenter, QString::fromStdString(program_name));
    QFont small = p.font();
    small.setPixelSize(16);
    small.setBold(false);
    p.setFont(small);
    p.drawText(QRect(10, 190, CSignOnWindow::SIZE - 20, 40), Qt::AlignCenter, QString::fromStdString(window_title));
    p.drawText(QRect(10, 300, CSignOnWindow::SIZE - 20, 30), Qt::AlignCenter,
               QStringLiteral("C/C++ source analysis"));
    return pm;
}

}  // namespace

CSignOnWindow::CSignOnWindow(QWidget *parent, const std::string &program_name, const std::string &window_title)
    // Placed by the program, not by a window manager: managers put a
    // splash window over the middle of its parent or under a window mapped
    // after it, and the picture belongs in the middle of the screen, on top.
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
{
    setObjectName("SignOn");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    picture_ = DrawPicture(program_name, window_title);
    loaded = !picture_.isNull();
    if (!loaded)
        return;
    setFixedSize(SIZE, SIZE);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = screen->geometry();
        move(r.x() + (r.width() - SIZE) / 2, r.y() + (r.height() - SIZE) / 2);
    }
}

void CSignOnWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, SIZE, SIZE, picture_);
}
