#include "quitsignalcatcher.h"

#include <QSignalSpy>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#endif

// Each row is one way the system asks the program to end. Raised for real
// where the system lets a process do that to itself (signals; Ctrl+C on a
// console; the session's messages to its windows); Windows cannot send the
// other console events to one process, so those go through the handler's own
// code.
class tst_QuitSignalCatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
#ifdef Q_OS_WIN
    // Before the session ends: that answer is held until the process ends.
    void sessionThatGoesOnIsLeftAlone();
#endif
    void requestBecomesOneSignal_data();
    void requestBecomesOneSignal();
    void requestBeforeTheCatcherWaitsForIt();
#ifdef Q_OS_WIN
    void otherConsoleEventsAreLeftAlone();
#endif

private:
    static void request(int how);
};

#ifdef Q_OS_WIN
namespace {
constexpr int realCtrlC = -1;
constexpr int sessionEnd = -2;

BOOL CALLBACK collectOwnWindow(HWND window, LPARAM data)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == GetCurrentProcessId())
        reinterpret_cast<QList<HWND> *>(data)->append(window);
    return TRUE;
}

// What Windows tells at logoff and shutdown: the top-level windows of this
// process, which has none of its own but the catcher's.
QList<HWND> ownTopLevelWindows()
{
    QList<HWND> windows;
    EnumWindows(collectOwnWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// Asks every window, then tells each that the session ends (`ending`) or
// goes on. The end is posted, as the catcher holds its answer until the
// process ends; that it goes on is sent, so it has been taken on return.
void endSession(bool ending)
{
    QList<HWND> windows;
    QVERIFY(QTest::qWaitFor([&] { return !(windows = ownTopLevelWindows()).isEmpty(); }, 60000));
    for (HWND window : std::as_const(windows)) {
        DWORD_PTR answer = 0;
        QVERIFY(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer));
        QCOMPARE(answer, DWORD_PTR(TRUE));
    }
    for (HWND window : std::as_const(windows)) {
        DWORD_PTR answer = 0;
        if (ending)
            QVERIFY(PostMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF));
        else
            QVERIFY(SendMessageTimeoutW(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer));
    }
}
}
#endif

void tst_QuitSignalCatcher::initTestCase()
{
    QVERIFY(QuitSignalCatcher::install());
#ifdef Q_OS_WIN
    // Ctrl+C goes to the processes of a console. A test run from a pipe has
    // none, or under Wine one without a window that no event reaches: a
    // console of its own.
    if (!GetConsoleWindow()) {
        FreeConsole();
        QVERIFY(AllocConsole());
    }
#endif
}

void tst_QuitSignalCatcher::request(int how)
{
#ifdef Q_OS_WIN
    if (how == realCtrlC)
        QVERIFY(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    else if (how == sessionEnd)
        endSession(true);
    else
        QVERIFY(QuitSignalCatcher::handleConsoleEvent(DWORD(how)));
#else
    QCOMPARE(std::raise(how), 0);
#endif
}

void tst_QuitSignalCatcher::requestBecomesOneSignal_data()
{
    QTest::addColumn<int>("how");
#ifdef Q_OS_WIN
    QTest::addRow("Ctrl+C") << realCtrlC;
    QTest::addRow("Ctrl+Break") << int(CTRL_BREAK_EVENT);
    QTest::addRow("console closed") << int(CTRL_CLOSE_EVENT);
    QTest::addRow("logoff") << int(CTRL_LOGOFF_EVENT);
    QTest::addRow("shutdown") << int(CTRL_SHUTDOWN_EVENT);
    // Last: the catcher's window answers no more after it.
    QTest::addRow("session's end told to the windows") << sessionEnd;
#else
    QTest::addRow("SIGINT") << SIGINT;
    QTest::addRow("SIGTERM") << SIGTERM;
    QTest::addRow("SIGHUP") << SIGHUP;
#endif
}

void tst_QuitSignalCatcher::requestBecomesOneSignal()
{
    QFETCH(int, how);
    QuitSignalCatcher catcher;
    QSignalSpy spy(&catcher, &QuitSignalCatcher::quitRequested);
    request(how);
    QVERIFY(spy.wait(5000));
    QTest::qWait(200);
    QCOMPARE(spy.count(), 1);
}

void tst_QuitSignalCatcher::requestBeforeTheCatcherWaitsForIt()
{
    // The window's start: a request comes before the event loop can take it.
#ifdef Q_OS_WIN
    request(int(CTRL_BREAK_EVENT));
#else
    request(SIGTERM);
#endif
    QuitSignalCatcher catcher;
    QSignalSpy spy(&catcher, &QuitSignalCatcher::quitRequested);
    QVERIFY(spy.wait(5000));
    // Taken: the next catcher waits for a request of its own.
    QuitSignalCatcher next;
    QSignalSpy nextSpy(&next, &QuitSignalCatcher::quitRequested);
    QVERIFY(!nextSpy.wait(300));
}

#ifdef Q_OS_WIN
void tst_QuitSignalCatcher::sessionThatGoesOnIsLeftAlone()
{
    QuitSignalCatcher catcher;
    QSignalSpy spy(&catcher, &QuitSignalCatcher::quitRequested);
    endSession(false);
    QVERIFY(!spy.wait(500));
}

void tst_QuitSignalCatcher::otherConsoleEventsAreLeftAlone()
{
    QuitSignalCatcher catcher;
    QSignalSpy spy(&catcher, &QuitSignalCatcher::quitRequested);
    QVERIFY(!QuitSignalCatcher::handleConsoleEvent(7));
    QVERIFY(!spy.wait(300));
}
#endif

QTEST_GUILESS_MAIN(tst_QuitSignalCatcher)
#include "tst_quitsignalcatcher.moc"
