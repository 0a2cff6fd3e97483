/*
 * Runs the simulated devices in a Qt event loop until SIGTERM or SIGINT ends it. The descriptor
 * limit is raised and the signals are hooked up before the simulator starts, and the ready line is
 * printed only once that start has succeeded. Signals and typed commands both arrive through
 * socket notifiers, so their work is done inside the event loop.
 */
#include "device.h"
#include "outbox.h"
#include "simulator.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

// A handler may make only async-signal-safe calls, which rules out quit() here; the byte wakes
// signalNotifier, which calls it from the loop.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// One listening socket per simulated device address needs more descriptors
// than the usual soft limit allows.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Options options;
    bool help = false;
    QString error;
    if (!parseCommandLine(app.arguments(), &options, &help, &error)) {
        fprintf(stderr, "devsim: %s\n", qPrintable(error));
        return 1;
    }
    if (help) {
        fputs(helpText().toUtf8().constData(), stdout);
        return 0;
    }
    raiseDescriptorLimit();

    if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        perror("devsim: socketpair");
        return 1;
    }
    // A signal that comes before exec() leaves its byte waiting in the pair, so the loop quits
    // once it runs.
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    Simulator simulator(options);
    if (!simulator.start(&error)) {
        fprintf(stderr, "devsim: %s\n", qPrintable(error));
        return 1;
    }
    printLine(simulator.readyLine());

    // Commands a line at a time; the end of input leaves the devices running.
    QByteArray pendingCommand;
    QSocketNotifier commandNotifier(STDIN_FILENO, QSocketNotifier::Read);
    commandNotifier.setEnabled(options.control);
    QObject::connect(&commandNotifier, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // At the end of input the descriptor stays readable, so an enabled notifier would fire
        // without pause.
        if (got <= 0) {
            commandNotifier.setEnabled(false);
            return;
        }
        pendingCommand.append(buffer, got);
        qsizetype end;
        // One read may bring several commands or part of one; what follows the last newline waits
        // for the next read.
        while ((end = pendingCommand.indexOf('\n')) >= 0) {
            printLine(simulator.control(pendingCommand.left(end)));
            pendingCommand.remove(0, end + 1);
        }
    });
    const int code = app.exec();
    printLine("devsim stopped");
    return code;
}
