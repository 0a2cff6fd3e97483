/*
 * Checks the names both programs share and that text reaches a pipe or a console unharmed. For the
 * pipe test this executable starts itself again with a special argument, and main then writes the
 * sample and leaves without running any test. The parent compares the bytes it receives. On
 * Windows the sample is also written to a real console and read back from its screen cells.
 */
#include "startup.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
// Line ends and letters beyond ASCII, as a CSV or a German message has them.
const QByteArray sample = QByteArrayLiteral("Ger\xc3\xa4t,Gr\xc3\xbc\xc3\x9f" "e\r\nline two\n");
}

// What both programs do before their first line of output.
class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void namesAsTheProgramsShare();
    void pipedOutputKeepsItsBytes_data();
    void pipedOutputKeepsItsBytes();
#ifdef Q_OS_WIN
    void consoleShowsTheLetters();
#endif
};

void tst_Startup::namesAsTheProgramsShare()
{
    Startup::nameApplication();
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Orvel Engineering"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Skelvo"));
    // The version changes with releases, so it just has to be set.
    QVERIFY(!QCoreApplication::applicationVersion().isEmpty());
}

void tst_Startup::pipedOutputKeepsItsBytes_data()
{
    QTest::addColumn<QString>("stream");
    QTest::addRow("standard output") << QStringLiteral("out");
    QTest::addRow("standard error") << QStringLiteral("err");
}

// A child process writes through a pipe, as skelvo-cli does for a script.
void tst_Startup::pipedOutputKeepsItsBytes()
{
    QFETCH(QString, stream);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child-write"), stream});
    // Gives up after 20 s, so a child that hangs fails the test instead of blocking it.
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitCode(), 0);
    const bool out = stream == QLatin1String("out");
    // Bytes are compared, not text. In text mode Windows would turn each line feed into a carriage
    // return and line feed, so the sample holds both kinds of line end.
    QCOMPARE(out ? child.readAllStandardOutput() : child.readAllStandardError(), sample);
    QCOMPARE(out ? child.readAllStandardError() : child.readAllStandardOutput(), QByteArray());
}

#ifdef Q_OS_WIN
// The console's code page is left as it is; the letters must still show.
void tst_Startup::consoleShowsTheLetters()
{
    if (!GetConsoleWindow() && !AllocConsole())
        QSKIP("no console can be made here (Wine needs a display for one)");
    // CONOUT$ opens the console's screen even when standard output is redirected, as it often is
    // under a test runner. Read access is needed to fetch the cells afterwards.
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(console != INVALID_HANDLE_VALUE);
    const HANDLE before = GetStdHandle(STD_OUTPUT_HANDLE);
    QVERIFY(SetStdHandle(STD_OUTPUT_HANDLE, console));
    CONSOLE_SCREEN_BUFFER_INFO info;
    // Taken before the write, because the cursor's row tells where the sample's first line will
    // appear.
    QVERIFY(GetConsoleScreenBufferInfo(console, &info));
    Startup::write(Startup::Stream::Out, sample);
    // Put back before the next check, so that the test's own messages go to their usual place.
    SetStdHandle(STD_OUTPUT_HANDLE, before);

    const QStringList expected = QString::fromUtf8(sample).split(QStringLiteral("\r\n")).first().split(QLatin1Char('\n'));
    wchar_t cells[64] = {};
    DWORD read = 0;
    const COORD start = {0, info.dwCursorPosition.Y};
    // The length counts UTF-16 units, not bytes: the first line has 11 letters and signs but takes
    // 14 bytes in UTF-8. Unconverted bytes would fill other cells and fail the comparison.
    QVERIFY(ReadConsoleOutputCharacterW(console, cells, DWORD(expected.first().size()), start, &read));
    QCOMPARE(QString::fromWCharArray(cells, int(read)), expected.first());
    CloseHandle(console);
}
#endif

int main(int argc, char **argv)
{
    // Handled before the application object and the test run, since any output of theirs would mix
    // with the sample. The count check makes sure argv[2] exists.
    if (argc > 2 && QByteArray(argv[1]) == "--child-write") {
        // The streams must be binary before the first byte is written, or the line ends would be
        // changed on Windows.
        Startup::binaryStandardStreams();
        Startup::write(QByteArray(argv[2]) == "out" ? Startup::Stream::Out : Startup::Stream::Err, sample);
        return 0;
    }
    QCoreApplication app(argc, argv);
    tst_Startup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
