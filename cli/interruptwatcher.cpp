/*
 * Turns SIGINT and SIGTERM into interrupted(), emitted from the event loop. The handler itself
 * does next to nothing: on Unix it sends a byte through a socket pair that wakes a notifier,
 * elsewhere it sets an atomic flag that a timer looks at. Either way a watcher emits once, as the
 * notifier or timer is then switched off.
 */
#include "interruptwatcher.h"

#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <csignal>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPair[2] = {-1, -1};

void onSignal(int)
{
    // write() is one of the few calls allowed inside a signal handler; the byte's value is not
    // looked at.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPair[0], &byte, 1);
}
} // namespace

InterruptWatcher::InterruptWatcher(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPair) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPair[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(signalPair[1], &byte, 1);
        notifier->setEnabled(false);
        emit interrupted();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls the signal breaks into are resumed where possible, not failed with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

#else

namespace {
std::atomic<bool> signalled{false};

void onSignal(int)
{
    signalled = true;
}
} // namespace

InterruptWatcher::InterruptWatcher(QObject *parent)
    : QObject(parent)
{
    // The console's Ctrl+C handler runs on a thread of its own: only a flag
    // may be touched there, so the event loop looks at it.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        if (signalled.exchange(false)) {
            poll->stop();
            emit interrupted();
        }
    });
    poll->start(50);
}

#endif
