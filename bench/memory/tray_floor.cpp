// The memory floor of a tray tool: a Qt program with a tray icon and its menu and nothing
// else, no web engine. The memory benchmark measures it beside the program in the same run.
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QPixmap pixels(32, 32);
    pixels.fill(Qt::darkCyan);
    QSystemTrayIcon icon{QIcon(pixels)};
    QMenu menu;
    menu.addAction(QStringLiteral("Снимок"));
    menu.addAction(QStringLiteral("Развернуть"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Выход"), &app, &QApplication::quit);
    icon.setContextMenu(&menu);
    icon.setToolTip(QStringLiteral("tray floor"));
    icon.show();
    return app.exec();
}
