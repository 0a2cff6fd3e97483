#include "commandline.h"
#include "logger.h"
#include "mainwindow.h"
#include "translations.h"
#include "version.h"

#include <QApplication>
#include <QIcon>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int quitSignalPair[2] = {-1, -1};

void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(quitSignalPair[0], &byte, 1);
}

// Installed before anything else is made: the window's search starts at once
// on worker threads, so a `kill` may come long before the first event loop
// turn. Its byte waits in the pair until the window can read it.
bool catchQuitSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, quitSignalPair) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
    return true;
}

// A session that ends, or a plain `kill`, closes the window as its close
// button would: the layout is saved and every worker thread is joined.
void closeOnQuitSignals(QWidget *window)
{
    auto *notifier = new QSocketNotifier(quitSignalPair[1], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window, notifier] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(quitSignalPair[1], &byte, 1);
        notifier->setEnabled(false);
        window->close();
    });
}
} // namespace
#endif

namespace {
void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SKELVO_VERSION));
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1) {
        // A console answer needs no display, and nothing is searched.
        QCoreApplication console(argc, argv);
        nameApplication();
        Translations::install();
        CommandLine::answerHelpOrVersion(QCoreApplication::arguments());
    }

#ifdef Q_OS_UNIX
    const bool quitSignalsCaught = catchQuitSignals();
#endif
    QApplication app(argc, argv);
    nameApplication();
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
#ifdef Q_OS_UNIX
    if (quitSignalsCaught)
        closeOnQuitSignals(&window);
#endif
    window.show();
    return app.exec();
}
