#include "commandline.h"
#include "logger.h"
#include "mainwindow.h"
#include "quitsignalcatcher.h"
#include "startup.h"
#include "translations.h"
#include "version.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    if (argc > 1) {
        // A console answer needs no display, and nothing is searched.
        QCoreApplication console(argc, argv);
        Startup::nameApplication();
        Translations::install();
        CommandLine::answerHelpOrVersion(QCoreApplication::arguments());
    }

    // Before anything else is made: the window's search starts at once on
    // worker threads, so a `kill` may come long before the first event loop
    // turn. It waits until the window can act on it.
    QuitSignalCatcher::install();
    QApplication app(argc, argv);
    Startup::nameApplication();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/branding/res/Logo.ico")));
    // Lets a Wayland desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(SKELVO_APP_ID));
    Translations::install();
    if (const auto refused = CommandLine::refuseUnknown(QCoreApplication::arguments()))
        return *refused;

    // After the names: the log folder is derived from them.
    Logger::init();

    // Declared after the application object, so it is destroyed first: its
    // destructor saves the layout and joins every worker thread.
    MainWindow window;
    // A session that ends, or a plain `kill`, closes the window as its close
    // button would.
    QuitSignalCatcher quitSignals;
    QObject::connect(&quitSignals, &QuitSignalCatcher::quitRequested, &window, &QWidget::close);
    // Ending the session, Windows ends the process right after aboutToQuit.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, &MainWindow::saveAndShutDown);
    window.show();
    return app.exec();
}
