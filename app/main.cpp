#include "logger.h"
#include "mainwindow.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/branding/res/Logo.ico")));

    // After the names: the log folder is derived from them.
    Logger::init();

    // Declared after the application object, so it is destroyed first: its
    // destructor saves the layout and joins every worker thread.
    MainWindow window;
    window.show();
    return app.exec();
}
