#include "quitsignalcatcher.h"

#include <QMetaObject>

#include <atomic>

#ifdef Q_OS_WIN
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <windows.h>
#else
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_WIN
// Requests arrive on a thread the console makes for them.
std::atomic<bool> pending{false};
std::mutex catcherLock;
QuitSignalCatcher *catcher = nullptr;  // guarded by catcherLock
#else
int signalPair[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPair[0], &byte, 1);
}
#endif
} // namespace

#ifdef Q_OS_WIN

bool QuitSignalCatcher::handleConsoleEvent(unsigned long event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return false;
    }
    pending = true;
    const std::lock_guard<std::mutex> locked(catcherLock);
    if (catcher)
        QMetaObject::invokeMethod(catcher, &QuitSignalCatcher::deliver, Qt::QueuedConnection);
    return true;
}

namespace {
BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (!QuitSignalCatcher::handleConsoleEvent(event))
        return FALSE;
    // Windows ends the process as soon as this returns, for these three: wait
    // for the program to end by itself (Windows gives it a few seconds).
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

const wchar_t sessionWindowClass[] = L"SkelvoSessionEnd";
HANDLE sessionThread = nullptr;
DWORD sessionThreadId = 0;
// Set at exit: the window's held answer may go, and its thread end.
HANDLE programEnded = nullptr;
std::atomic<bool> ending{false};

LRESULT CALLBACK onSessionMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // FALSE: another program refused, and the session goes on. TRUE:
        // Windows ends the process once every window has answered, so wait
        // for the program to end by itself, as after a console event.
        if (wParam && QuitSignalCatcher::handleConsoleEvent((lParam & ENDSESSION_LOGOFF) ? CTRL_LOGOFF_EVENT : CTRL_SHUTDOWN_EVENT))
            WaitForSingleObject(programEnded, INFINITE);
        return 0;
    case WM_CLOSE:
        return 0;  // the program's own windows are the ones to close
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Windows sends a program that loads user32.dll, as Qt does, no console
// event at logoff and shutdown: it tells the program's top-level windows
// instead. This one is never shown (a message-only window is not told), and
// has a thread of its own, so it answers whatever the program's thread is
// doing, before there is an event loop and after it has ended.
DWORD WINAPI runSessionWindow(void *)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = onSessionMessage;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = sessionWindowClass;
    if (!RegisterClassW(&windowClass))
        return 1;
    if (!CreateWindowExW(0, sessionWindowClass, L"Skelvo", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr))
        return 1;
    if (ending)
        return 0;  // the program ended before its quit message had a queue to go to
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}

// At exit, once the program has written what it had: under Wine a process
// that exits while this thread still waits for messages is now and then
// killed (exit status 137 instead of its own).
void endSessionWindow()
{
    std::fflush(nullptr);
    ending = true;
    SetEvent(programEnded);
    PostThreadMessageW(sessionThreadId, WM_QUIT, 0, 0);
    WaitForSingleObject(sessionThread, 2000);
}
} // namespace

bool QuitSignalCatcher::install()
{
    static const bool installed = [] {
        const bool console = SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
        programEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        sessionThread = programEnded ? CreateThread(nullptr, 0, runSessionWindow, nullptr, 0, &sessionThreadId) : nullptr;
        if (sessionThread)
            std::atexit(endSessionWindow);
        return console && sessionThread;
    }();
    return installed;
}

QuitSignalCatcher::QuitSignalCatcher(QObject *parent)
    : QObject(parent)
{
    install();
    const std::lock_guard<std::mutex> locked(catcherLock);
    catcher = this;
    if (pending)
        QMetaObject::invokeMethod(this, &QuitSignalCatcher::deliver, Qt::QueuedConnection);
}

QuitSignalCatcher::~QuitSignalCatcher()
{
    const std::lock_guard<std::mutex> locked(catcherLock);
    if (catcher == this)
        catcher = nullptr;
}

void QuitSignalCatcher::deliver()
{
    // Taken by the first catcher that sees it; a later one waits for its own.
    if (delivered || !pending.exchange(false))
        return;
    delivered = true;
    emit quitRequested();
}

#else

bool QuitSignalCatcher::install()
{
    // Only a write to a socket may happen inside a signal handler; the event
    // loop reads the other end.
    static const bool installed = [] {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPair) != 0)
            return false;
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signal : {SIGINT, SIGTERM, SIGHUP})
            sigaction(signal, &action, nullptr);
        return true;
    }();
    return installed;
}

QuitSignalCatcher::QuitSignalCatcher(QObject *parent)
    : QObject(parent)
{
    if (!install())
        return;
    auto *notifier = new QSocketNotifier(signalPair[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(signalPair[1], &byte, 1);
        notifier->setEnabled(false);
        deliver();
    });
}

QuitSignalCatcher::~QuitSignalCatcher() = default;

void QuitSignalCatcher::deliver()
{
    if (delivered)
        return;
    delivered = true;
    emit quitRequested();
}

#endif
