#pragma once

#include <QObject>

// Turns a request from outside to end the program into a signal delivered by
// the event loop, where sockets can be closed, output finished and the layout
// saved: SIGINT, SIGTERM and SIGHUP on Linux; Ctrl+C, Ctrl+Break, the closing
// of the console window (console events), logoff and shutdown (the session's
// messages to a hidden top-level window) on Windows.
class QuitSignalCatcher : public QObject
{
    Q_OBJECT

public:
    // Starts catching, for the whole process. Call it before the application
    // object and any thread exist: a request that comes before a catcher
    // object waits for one. Returns false if nothing could be installed.
    static bool install();

    // Needs the application object; installs if that has not been done.
    // Emits quitRequested once, for the first request.
    explicit QuitSignalCatcher(QObject *parent = nullptr);
    ~QuitSignalCatcher() override;

#ifdef Q_OS_WIN
    // What the console control handler does with `event` (a CTRL_*_EVENT),
    // without its wait for the process to end after the last three; true if
    // the event is one that ends the program.
    static bool handleConsoleEvent(unsigned long event);
#endif

signals:
    void quitRequested();

private:
    void deliver();

    bool delivered = false;
};
