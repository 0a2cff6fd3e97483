/*
 * Runs the real program as a separate process and judges it from outside, by its log, its settings
 * file and its exit code. One simulator plays a device of each of four families for the whole run.
 * Each test starts the program in the same home folder, waits for a log line and ends it with
 * SIGTERM through stopProgram(). The log is removed after each test but settings.ini stays, so a
 * later test starts with the layout an earlier one saved.
 */
#include "lab.h"
#include "simulator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

// Skelvo itself, started as a user would (offscreen) in the lab's
// workstation namespace against simulated devices of every family.
class tst_Program : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void findsEveryFamilyAndShutsDownCleanly();
    void layoutSurvivesARestart();
    void quitSignalWhileStarting();

private:
    QString logText() const;
    bool stopProgram(QProcess &program);

    // Shared by the tests and deleted with its contents when the test object goes.
    QTemporaryDir home;
    Simulator simulator;
};

void tst_Program::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    // Holds the path of the program under test. Without it there is nothing to start, so the run
    // fails here, not with a timeout later.
    QVERIFY(!qEnvironmentVariableIsEmpty("SKELVO_PROGRAM"));
    QVERIFY(home.isValid());
    // One device of each family, so a test can wait for exactly four found lines. The name of the
    // last is percent-encoded UTF-8 for "Café".
    const QStringList devices{
        QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.1.1,name=Boiler,serial=OLD-1,fw=4.20,mac=02:5c:11:d1:ea:01"),
        QStringLiteral("--device"), QStringLiteral("family=new,ip=10.232.1.2,name=SENSOR-ABC,serial=NP7,fw=1.05,mac=00:1a:2b:3c:4d:5e"),
        QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.1.3,name=Model-A,serial=1234,fw=1.07"),
        QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.1.4,name=Caf%C3%A9,serial=42,fw=1.a,mac=00:1a:2b:3c:4d:5f"),
    };
    QVERIFY2(simulator.start(devices), qPrintable(simulator.errors()));
}

void tst_Program::cleanup()
{
    // Tests count lines in the log, so each needs to begin without one.
    QFile::remove(home.path() + QStringLiteral("/data/Orvel Engineering/Skelvo/Skelvo.log"));
}

void tst_Program::cleanupTestCase()
{
    simulator.stop();
}

// A log that cannot be opened reads as empty text. Callers can therefore poll before the program
// has created the file.
QString tst_Program::logText() const
{
    QFile log(home.path() + QStringLiteral("/data/Orvel Engineering/Skelvo/Skelvo.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

bool tst_Program::stopProgram(QProcess &program)
{
    ::kill(pid_t(program.processId()), SIGTERM);
    // A process killed by the signal itself is reported as a crash exit. Passing needs the program
    // to catch SIGTERM and leave by itself with code 0 within 15 seconds.
    return program.waitForFinished(15000) && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

void tst_Program::findsEveryFamilyAndShutsDownCleanly()
{
    QProcess program;
    QVERIFY(Lab::startProgram(program, home.path()));
    // Discovery starts without any user action.
    QTRY_COMPARE_WITH_TIMEOUT(logText().count(QStringLiteral(" DEBUG   Found ")), 4, Lab::programFindsMs);
    QVERIFY(stopProgram(program));

    const QStringList lines = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first 29 characters of a line are its prefix, up to and including the level column. They
    // are cut so that whole messages can be compared.
    QStringList messages;
    for (const QString &line : lines)
        messages.append(line.mid(29));
    QCOMPARE(messages.first(), QStringLiteral("Search started."));
    // The old family's texts keep their zero padding: "Boiler" is 6 characters and 8 nulls for a
    // field of 14, "OLD-1" is 5 and 11 for a field of 16.
    QVERIFY(messages.contains(QStringLiteral("Found \"Boiler\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\" | IP: \"10.232.1.1\" | SN: \"OLD-1\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\" | FW: \"4.20\"")));
    QVERIFY(messages.contains(QStringLiteral("Found \"SENSOR-ABC\" | IP: \"10.232.1.2\" | SN: \"NP7\" | FW: \"1.05\"")));
    QVERIFY(messages.contains(QStringLiteral("Found \"Model ,A\" | IP: \"10.232.1.3\" | SN: \"1234\" | FW: \"1.07\"")));
    // Serial number 42 is written as eight hexadecimal digits, 0000002A.
    QVERIFY(messages.contains(QStringLiteral("Found \"Caf\u00e9\" | IP: \"10.232.1.4\" | SN: \"0000002A\" | FW: \"1.a\"")));
    // Closed during the search: every worker still had its sockets open.
    QCOMPARE(messages.mid(messages.size() - 5),
             (QStringList{QStringLiteral("Shutdown."),
                          QStringLiteral("All sockets closed and scheduled for deletion."),
                          QStringLiteral("All sockets closed and scheduled for deletion."),
                          QStringLiteral("All sockets closed and scheduled for deletion."),
                          QStringLiteral("All sockets closed and scheduled for deletion.")}));

    QSettings settings(home.path() + QStringLiteral("/data/Orvel Engineering/Skelvo/settings.ini"), QSettings::IniFormat);
    // The whole list of groups is compared, so a further group saved by a plain run fails here.
    QCOMPARE(settings.childGroups(), (QStringList{QStringLiteral("MainWindow"), QStringLiteral("TreeWidget")}));
    QVERIFY(!settings.value(QStringLiteral("MainWindow/geometry")).toByteArray().isEmpty());
    QVERIFY(!settings.value(QStringLiteral("MainWindow/state")).toByteArray().isEmpty());
    QVERIFY(!settings.value(QStringLiteral("TreeWidget/headerState")).toByteArray().isEmpty());
    // Never beside the executable.
    QVERIFY(!QFile::exists(QFileInfo(qEnvironmentVariable("SKELVO_PROGRAM")).absolutePath() + QStringLiteral("/settings.ini")));
    QVERIFY(!QFile::exists(QFileInfo(qEnvironmentVariable("SKELVO_PROGRAM")).absolutePath() + QStringLiteral("/Skelvo.log")));
}

void tst_Program::layoutSurvivesARestart()
{
    // A second run appends to the same log and starts from the saved layout.
    QProcess first;
    QVERIFY(Lab::startProgram(first, home.path()));
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral(" DEBUG   Found ")), Lab::programFindsMs);
    QVERIFY(stopProgram(first));
    // Read after the process has ended, so it also holds the shutdown lines.
    const QString firstRun = logText();

    const QString ini = home.path() + QStringLiteral("/data/Orvel Engineering/Skelvo/settings.ini");
    const QByteArray savedGeometry = QSettings(ini, QSettings::IniFormat).value(QStringLiteral("MainWindow/geometry")).toByteArray();
    QVERIFY(!savedGeometry.isEmpty());

    QProcess second;
    QVERIFY(Lab::startProgram(second, home.path()));
    // The prefix alone is longer than 20 characters, so this growth shows that the second run has
    // written to the log.
    QTRY_VERIFY_WITH_TIMEOUT(logText().size() > firstRun.size() + 20, Lab::programFindsMs);
    QVERIFY(stopProgram(second));
    // The first run's text must still stand unchanged at the start: the log is neither emptied nor
    // rewritten.
    QVERIFY(logText().startsWith(firstRun));
    QCOMPARE(logText().count(QStringLiteral("Search started.")), 2);
    QCOMPARE(logText().count(QStringLiteral("Shutdown.")), 2);
    // Byte for byte the same, so restoring the geometry and saving it again must not shift or
    // resize the window.
    QCOMPARE(QSettings(ini, QSettings::IniFormat).value(QStringLiteral("MainWindow/geometry")).toByteArray(), savedGeometry);
}

void tst_Program::quitSignalWhileStarting()
{
    // The search runs on worker threads before the window's first event loop
    // turn; a signal sent as soon as it shows must still close the window.
    QProcess program;
    QVERIFY(Lab::startProgram(program, home.path()));
    QElapsedTimer waited;
    waited.start();
    // Polls every 200 microseconds to send the signal as early in the start as possible; a slower
    // poll could miss the moment this test is about.
    while (!logText().contains(QStringLiteral("Search started.")) && waited.elapsed() < 10000)
        QThread::usleep(200);
    // Tells a program that did not start searching in 10 seconds from one that did not stop.
    QVERIFY(logText().contains(QStringLiteral("Search started.")));
    QVERIFY(stopProgram(program));
    QVERIFY(logText().contains(QStringLiteral("Shutdown.")));
}

QTEST_GUILESS_MAIN(tst_Program)
#include "tst_program.moc"
