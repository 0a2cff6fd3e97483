#include "logcapture.h"
#include "startup.h"
#include "version.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <string>

#include <windows.h>

namespace {

QString programPath()
{
    // Empty when the variable is not set, which initTestCase turns into a failure before a test
    // starts a process.
    return QDir::toNativeSeparators(qEnvironmentVariable("SKELVO_PROGRAM"));
}

// The whole screen buffer of this process's console, as text.
QString consoleText(HANDLE console)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console, &info))
        return {};
    const DWORD cells = DWORD(info.dwSize.X) * DWORD(info.dwSize.Y);
    // One character for each cell, so 36000 for a buffer of 120 by 300. Rows follow one another
    // without line breaks, and blank cells come back as spaces.
    std::wstring text(cells, L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, text.data(), cells, COORD{0, 0}, &read);
    return QString::fromWCharArray(text.data(), int(read));
}

// Run before the program starts, so that text left by an earlier row of the test cannot satisfy
// the next one. The cursor goes home too, since filling the cells does not move it.
void clearConsole(HANDLE console)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(console, &info);
    DWORD written = 0;
    FillConsoleOutputCharacterW(console, L' ', DWORD(info.dwSize.X) * DWORD(info.dwSize.Y), COORD{0, 0}, &written);
    SetConsoleCursorPosition(console, COORD{0, 0});
}

// Carries the process wanted and the result through the single LPARAM that EnumWindows hands to
// its callback.
struct WindowsOf
{
    DWORD processId;
    QList<HWND> windows;
};

BOOL CALLBACK collectWindow(HWND window, LPARAM data)
{
    auto *of = reinterpret_cast<WindowsOf *>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == of->processId)
        of->windows.append(window);
    // FALSE would end the enumeration at this window.
    return TRUE;
}

QList<HWND> topLevelWindows(DWORD processId)
{
    WindowsOf of{processId, {}};
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&of));
    return of.windows;
}

bool hasVisibleWindow(DWORD processId)
{
    const QList<HWND> windows = topLevelWindows(processId);
    return std::any_of(windows.begin(), windows.end(), [](HWND w) { return IsWindowVisible(w) != 0; });
}

} // namespace

// Skelvo.exe as Windows runs it: a GUI program, started from a console
// window or by the session, and ended with the session.
class tst_WindowsProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answersOnTheStartingConsole_data();
    void answersOnTheStartingConsole();
    void sessionEndClosesTheWindow_data();
    void sessionEndClosesTheWindow();
};

void tst_WindowsProgram::initTestCase()
{
    // Qt Test runs no test function after a failed initTestCase.
    QVERIFY2(!programPath().isEmpty(), "SKELVO_PROGRAM names Skelvo.exe");
    Startup::nameApplication();
}

void tst_WindowsProgram::answersOnTheStartingConsole_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("version") << QStringLiteral("--version") << 0
                             << QStringList{QStringLiteral("Skelvo " SKELVO_VERSION)};
    QTest::addRow("help") << QStringLiteral("--help") << 0
                          << QStringList{QStringLiteral("Usage:"), QStringLiteral("--version")};
    QTest::addRow("refused") << QStringLiteral("--bogus") << 2
                             << QStringList{QStringLiteral("Unknown option 'bogus'."), QStringLiteral("--help")};
}

// The console is this test's own; the program gets no handles from it and
// has to find it as its parent's, as from a cmd window.
void tst_WindowsProgram::answersOnTheStartingConsole()
{
    QFETCH(QString, argument);
    QFETCH(int, status);
    QFETCH(QStringList, expected);
    if (!GetConsoleWindow() && !AllocConsole())
        QSKIP("no console can be made here (Wine needs a display for one)");
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(console != INVALID_HANDLE_VALUE);
    clearConsole(console);

    QString commandLine = QLatin1Char('"') + programPath() + QStringLiteral("\" ") + argument;
    // CreateProcessW may write into the command line it is given, so it needs a buffer of its own
    // rather than a constant string.
    std::wstring writable = commandLine.toStdWString();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // Whatever the program may be handed of this process's own standard
    // handles then belongs to the console too, never to the test's pipes.
    const HANDLE ownOut = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE ownErr = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, console);
    SetStdHandle(STD_ERROR_HANDLE, console);
    const bool started = CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    // Put back before the first check, because a failing QVERIFY returns at once and would leave
    // the test's own output on the console.
    SetStdHandle(STD_OUTPUT_HANDLE, ownOut);
    SetStdHandle(STD_ERROR_HANDLE, ownErr);
    QVERIFY(started);
    const DWORD waited = WaitForSingleObject(process.hProcess, 60000);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Compared before the exit code: after a time-out that code is the still-running value and
    // says nothing about how the program ended.
    QCOMPARE(waited, DWORD(WAIT_OBJECT_0));
    QCOMPARE(int(exitCode), status);

    const QString shown = consoleText(console);
    CloseHandle(console);
    for (const QString &text : expected)
        QVERIFY2(shown.contains(text), qPrintable(QStringLiteral("not on the console: %1\n%2").arg(text, shown.simplified())));
}

void tst_WindowsProgram::sessionEndClosesTheWindow_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addRow("window on the screen") << true;
    // Searching already, before the window exists: Qt's own windows are not
    // there yet to be told.
    QTest::addRow("window being made") << false;
}

// Windows sends every top-level window WM_QUERYENDSESSION and WM_ENDSESSION,
// then ends the process once they have answered, without a destructor. The
// program answers once it has ended as its close button ends it: the layout
// saved, "Shutdown." logged and the workers' sockets closed after it.
void tst_WindowsProgram::sessionEndClosesTheWindow()
{
    QFETCH(bool, shown);
    if (qEnvironmentVariableIsEmpty("SKELVO_LAB_WS"))
        QSKIP("Skelvo.exe searches: run inside the network lab (scripts/windows-stage.sh)");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString settingsPath = folder + QStringLiteral("/settings.ini");
    QFile::remove(settingsPath);
    LogCapture log;

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // real windows, which get the messages
    program.setProcessEnvironment(environment);
    program.start(programPath(), {});
    QVERIFY(program.waitForStarted(10000));
    const DWORD processId = DWORD(program.processId());
    QVERIFY(QTest::qWaitFor([&] { return log.messages().contains(QStringLiteral("Search started.")); }, 60000));
    if (shown)
        QVERIFY(QTest::qWaitFor([&] { return hasVisibleWindow(processId); }, 60000));
    else if (hasVisibleWindow(processId))
        QSKIP("the window was on the screen before the search was seen to start");

    // Each window is waited for, as a busy machine may keep the program
    // from answering for seconds; one that the program closed meanwhile has
    // nothing to answer.
    const QList<HWND> windows = topLevelWindows(processId);
    QVERIFY(!windows.isEmpty());
    for (HWND window : windows) {
        DWORD_PTR answer = 0;
        const bool answered = SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &answer) != 0;
        QVERIFY(answered || !IsWindow(window));
        if (answered)
            QCOMPARE(answer, DWORD_PTR(TRUE));
    }
    // A window may hold its answer until the program has ended.
    for (HWND window : windows) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &answer);
    }
    const bool ended = program.waitForFinished(60000);
    if (!ended)
        program.kill();  // as Windows would
    QVERIFY2(ended, qPrintable(log.lines().mid(log.lines().size() - 5).join(u'\n')));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    QVERIFY2(QFile::exists(settingsPath), qPrintable(settingsPath));
    QSettings settings(settingsPath, QSettings::IniFormat);
    QVERIFY(!settings.value(QStringLiteral("MainWindow/geometry")).toByteArray().isEmpty());
    QVERIFY(!settings.value(QStringLiteral("TreeWidget/headerState")).toByteArray().isEmpty());
    const QStringList messages = log.messages();
    const qsizetype shutdown = messages.lastIndexOf(QStringLiteral("Shutdown."));
    QVERIFY2(shutdown >= 0, qPrintable(log.lines().join(u'\n')));
    for (const QString &after : messages.mid(shutdown + 1))
        QCOMPARE(after, QStringLiteral("All sockets closed and scheduled for deletion."));
}

QTEST_GUILESS_MAIN(tst_WindowsProgram)
#include "tst_windowsprogram.moc"
