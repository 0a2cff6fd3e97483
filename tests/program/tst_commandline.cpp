/*
 * Runs the program named by SKELVO_PROGRAM as a child process and judges it from outside, by its
 * output, exit code, log file and the probes a simulator reports. One simulator and one temporary
 * home serve the whole run, so each case first removes the log and marks the simulator's output,
 * and then looks only at what came after. The table-driven test covers runs that must end by
 * themselves before searching. The last test covers the opposite: a run that must reach the search
 * and is then ended by a signal.
 */
#include "lab.h"
#include "simulator.h"
#include "version.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Skelvo's own command line, run as a user would start it from a terminal in
// the lab's workstation namespace, with a simulated device listening for
// probes: --help and --version answer without a display and without sending
// anything; anything else unknown ends the program with status 2 before it
// searches; Qt's own options still reach Qt.
class tst_CommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void answersBeforeSearching_data();
    void answersBeforeSearching();
    void qtOptionsStillReachQt();

private:
    QProcessEnvironment environment(const QString &language, bool display) const;
    QString logPath() const { return home.path() + QStringLiteral("/data/Orvel Engineering/Skelvo/Skelvo.log"); }

    // Stands in for the user's home: data, configuration and runtime directories are all placed
    // below it, so a run neither reads nor changes the real user's files. The directory is deleted
    // with the test object.
    QTemporaryDir home;
    Simulator simulator;
};

Q_DECLARE_METATYPE(QStringList)

void tst_CommandLine::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QVERIFY(!qEnvironmentVariableIsEmpty("SKELVO_PROGRAM"));
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("run")));
    // A runtime directory is meant to be open to its owner alone, and Qt can warn on stderr about
    // one with wider permissions. Such a warning would fail the rows that demand an empty stderr.
    QVERIFY(QFile::setPermissions(home.path() + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY2(simulator.start({QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.4.3,name=Model-A,serial=1234,fw=1.07")}),
             qPrintable(simulator.errors()));
}

void tst_CommandLine::cleanupTestCase()
{
    simulator.stop();
}

// Builds the child's environment from the test's own, so that paths and the like carry over, and
// then replaces whatever decides display, language and file locations.
QProcessEnvironment tst_CommandLine::environment(const QString &language, bool display) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL and LC_MESSAGES outrank LANG, and LANGUAGE can outrank it for translations. Left in
    // place, a German desktop would turn the "C" rows German. The display variables go too, so
    // that a run without a display really has none.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), language);
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
    // Without this entry nothing names a display or a platform, so a run that succeeds shows that
    // it needed neither.
    if (display)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// The out and err columns list fragments that must appear in the stream, in any order. An out list
// of one text ending in a newline is the exception: it must be the entire output.
void tst_CommandLine::answersBeforeSearching_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("language");
    // A refusal is made by the full start, which needs a display.
    QTest::addColumn<bool>("display");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QStringList>("err");

    const QString versionLine = QStringLiteral("Skelvo " SKELVO_VERSION "\n");
    QTest::newRow("--version prints name and version")
        << QStringList{"--version"} << "C" << false << 0 << QStringList{versionLine} << QStringList();
    QTest::newRow("-v is --version") << QStringList{"-v"} << "C" << false << 0 << QStringList{versionLine} << QStringList();
    // The value "xcb" belongs to -platform and must not be taken for an argument, which would be
    // refused with status 2 as "devices" is below. No X display is available here, so the answer
    // also has to come before Qt tries to connect to one.
    QTest::newRow("--version after a Qt option")
        << QStringList{"-platform", "xcb", "--version"} << "C" << false << 0 << QStringList{versionLine} << QStringList();
    QTest::newRow("--help lists every option")
        << QStringList{"--help"} << "C" << false << 0
        << QStringList{"Usage: ", "Finds network devices of every Skelvo family",
                       "-h, --help", "Displays help on commandline options.", "--help-all", "-v, --version",
                       "Displays version information."}
        << QStringList();
    QTest::newRow("-h is --help") << QStringList{"-h"} << "C" << false << 0 << QStringList{"-h, --help"} << QStringList();
    // The fragments mix the program's own words with Qt's description of --version, so the row
    // fails if either translation is not loaded.
    QTest::newRow("--help in German, Qt's words included")
        << QStringList{"--help"} << "de_DE.UTF-8" << false << 0
        << QStringList{"Aufruf: ", "Optionen:", "Findet Netzwerkgeräte", "Zeigt Versionsinformation an."} << QStringList();
    QTest::newRow("unknown option refused")
        << QStringList{"--bogus"} << "C" << true << 2 << QStringList()
        << QStringList{"Unknown option 'bogus'.", "Run \"Skelvo --help\" to see the options."};
    QTest::newRow("argument refused")
        << QStringList{"devices"} << "C" << true << 2 << QStringList() << QStringList{"Unexpected argument: devices"};
    QTest::newRow("unknown option refused in German")
        << QStringList{"--bogus"} << "de_DE.UTF-8" << true << 2 << QStringList()
        << QStringList{"Unbekannte Option 'bogus'.", "„Skelvo --help“ zeigt die Optionen."};
}

void tst_CommandLine::answersBeforeSearching()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, language);
    QFETCH(bool, display);
    QFETCH(int, exitCode);
    QFETCH(QStringList, out);
    QFETCH(QStringList, err);

    // An earlier case may have left a log; with it gone, a log found afterwards can only come from
    // this run. The mark does the same for the simulator, whose output keeps growing over all the
    // rows.
    QFile::remove(logPath());
    const int mark = simulator.mark();
    QProcess program;
    program.setProcessEnvironment(environment(language, display));
    program.start(qEnvironmentVariable("SKELVO_PROGRAM"), arguments);
    QVERIFY(program.waitForFinished(15000));
    const QString stdOut = QString::fromUtf8(program.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(program.readAllStandardError());
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == exitCode, qPrintable(stdOut + stdErr));

    // For --version the single text is the version line with its newline, so anything printed
    // before or after it fails. "-h, --help" has no newline and is only searched for.
    if (out.size() == 1 && out.first().endsWith(u'\n'))
        QCOMPARE(stdOut, out.first());
    for (const QString &text : std::as_const(out))
        QVERIFY2(stdOut.contains(text), qPrintable(text + QStringLiteral(" not in:\n") + stdOut));
    for (const QString &text : std::as_const(err))
        QVERIFY2(stdErr.contains(text), qPrintable(text + QStringLiteral(" not in:\n") + stdErr));
    // An empty err list demands silence on stderr, whereas an empty out list leaves stdout
    // unchecked.
    if (err.isEmpty())
        QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));

    // It ended before the logger and the search: no log, and nothing reached
    // the device side. A probe would have arrived within milliseconds.
    QVERIFY(!QFile::exists(logPath()));
    QTest::qWait(300);
    QCOMPARE(simulator.linesSince(mark).filter(QStringLiteral("probe ")), QStringList());
}

void tst_CommandLine::qtOptionsStillReachQt()
{
    // -platform chooses Qt's display; -reverse must not be read as -r -e -v...
    QFile::remove(logPath());
    const int mark = simulator.mark();
    QProcess program;
    // No platform is set in the environment, so the -platform argument is the only way for the
    // program to get a display. If it did not reach Qt, the start would fail and no probe would
    // arrive.
    program.setProcessEnvironment(environment(QStringLiteral("C"), false));
    // The child's output goes straight to the test's own, so an unexpected message shows up in the
    // test's report without being read here.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(qEnvironmentVariable("SKELVO_PROGRAM"),
                  {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-reverse")});
    QVERIFY(program.waitForStarted(10000));
    // The probe has to be seen before the signal is sent: it proves that the search is running,
    // and a signal sent too early could end the program before it is ready to handle one.
    QVERIFY(simulator.waitForLine(QStringLiteral("probe tavik"), mark));
    QVERIFY(QFile::exists(logPath()));
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(15000));
    // A SIGTERM left to its default action is reported as a crash exit. A normal exit with code 0
    // therefore shows that the program caught the signal and closed by itself.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
