/*
 * Checks the program's log: the line layout, message text left unchanged, appending across runs, a
 * log that cannot be opened, and lines from several threads. main runs the tests, or childMain
 * when the first argument starts with "--child-". Tests within this process share the logger
 * started in initTestCase and read its lines through LogCapture. The child tests start this same
 * executable with XDG_DATA_HOME set to a temporary folder, wait for it to end, and then look at
 * the log file or at the child's output.
 */
#include "logcapture.h"
#include "logger.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

// The child modes run the logger in a fresh process, because the handler is
// installed once per process and the file is opened once.
static int childMain(const QString &mode, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    startProgramLog();
    if (mode == QLatin1String("--child-run")) {
        qDebug() << "run" << qEnvironmentVariable("SKELVO_RUN_TAG");
    } else if (mode == QLatin1String("--child-readonly")) {
        qDebug() << "nobody reads this";
        qWarning() << "nor this";
        // Written through stdio and not through the log, so the parent can see that the process
        // got past the two messages above.
        std::fputs("still running\n", stdout);
    }
    return 0;
}

// The child runs find their log folder through XDG_DATA_HOME. Windows has
// no such variable: the roaming AppData folder is the user's, for every
// process alike.
#ifdef Q_OS_WIN
#define skipWithoutMovableAppData() QSKIP("the AppData folder cannot be moved for one process on Windows")
#else
// A macro and not a function, because QSKIP has to return from the test that uses it. Here it
// expands to an empty statement.
#define skipWithoutMovableAppData() (void)0
#endif

class tst_Logger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lineLayout_data();
    void lineLayout();
    void percentSequencesUnchanged();
    void secondInitChangesNothing();
    void twoRunsAppendToOneFile();
    void unwritableFolderKeepsRunning_data();
    void unwritableFolderKeepsRunning();
    void threadsNeverShareALine();

private:
    QProcess *child(const QString &mode, const QProcessEnvironment &env);
};

void tst_Logger::initTestCase()
{
    // Qt Test calls initTestCase before the other tests, which rely on the logger being started
    // here.
    startProgramLog();
    QVERIFY(QFile::exists(LogCapture::logFilePath()));
    QVERIFY2(LogCapture::logFilePath().contains(QStringLiteral("Orvel Engineering/Skelvo/Skelvo.log")),
             qPrintable(LogCapture::logFilePath()));
}

void tst_Logger::lineLayout_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("level");
    // Level names are centred in eight characters, " DEBUG  " being 1 + 5 + 2, so that messages
    // start in the same column whatever the level.
    QTest::addRow("debug") << int(QtDebugMsg) << QStringLiteral(" DEBUG  ");
    QTest::addRow("info") << int(QtInfoMsg) << QStringLiteral("  INFO  ");
    QTest::addRow("warning") << int(QtWarningMsg) << QStringLiteral("WARNING ");
    QTest::addRow("critical") << int(QtCriticalMsg) << QStringLiteral("CRITICAL");
}

void tst_Logger::lineLayout()
{
    QFETCH(int, type);
    QFETCH(QString, level);
    LogCapture log;
    // The two letters outside ASCII show that the text survives being written and read back.
    const QString message = QStringLiteral("Search started. \u00e9\u00df");
    switch (type) {
    case QtDebugMsg: qDebug().noquote() << message; break;
    case QtInfoMsg: qInfo().noquote() << message; break;
    case QtWarningMsg: qWarning().noquote() << message; break;
    default: qCritical().noquote() << message; break;
    }
    const QStringList lines = log.lines();
    QCOMPARE(lines.size(), 1);
    const QString line = lines.first();
    // Date, space and time take 10 + 1 + 8 = 19 characters. Index 19 is then a space, 20 to 27 the
    // level, 28 a space, and the message starts at 29.
    static const QRegularExpression time(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    QVERIFY2(time.match(line.left(19)).hasMatch(), qPrintable(line));
    QCOMPARE(line.mid(19, 1), QStringLiteral(" "));
    QCOMPARE(line.mid(20, 8), level);
    QCOMPARE(line.mid(28, 1), QStringLiteral(" "));
    QCOMPARE(line.mid(29), message);  // the 30th character starts the message
    // The stamp is read as local time and has whole seconds, so a few seconds of difference are
    // allowed.
    const QDateTime stamp = QDateTime::fromString(line.left(19), QStringLiteral("yyyy.MM.dd hh:mm:ss"));
    QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTime())) < 5);
}

void tst_Logger::percentSequencesUnchanged()
{
    LogCapture log;
    // A line put together with successive arg() calls could take the message's own %1 for a place
    // to fill. The quotes in the expected text come from qDebug, which adds them to a QString but
    // not to a plain literal.
    qDebug() << "value %1 and %2" << QStringLiteral("%1%3");
    QCOMPARE(log.messages(), QStringList{QStringLiteral("value %1 and %2 \"%1%3\"")});
}

void tst_Logger::secondInitChangesNothing()
{
    LogCapture log;
    // The logger already runs since initTestCase. If this call made messages go out twice, "once"
    // would be found two times.
    Logger::init();
    qInfo("once");
    QCOMPARE(log.messages(QStringLiteral("  INFO  ")), QStringList{QStringLiteral("once")});
}

// Starts this executable again with the mode as its argument, which leads main to childMain. It
// returns without waiting, so callers wait for the end before they read the exit code or output.
// The test object is the parent and deletes the process.
QProcess *tst_Logger::child(const QString &mode, const QProcessEnvironment &env)
{
    auto *process = new QProcess(this);
    process->setProcessEnvironment(env);
    process->start(QCoreApplication::applicationFilePath(), {mode});
    return process;
}

void tst_Logger::twoRunsAppendToOneFile()
{
    skipWithoutMovableAppData();
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    for (const char *tag : {"first", "second"}) {
        env.insert(QStringLiteral("SKELVO_RUN_TAG"), QString::fromLatin1(tag));
        QProcess *p = child(QStringLiteral("--child-run"), env);
        // The first run has to end before the second starts; the order of the two lines checked
        // below depends on it.
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitCode(), 0);
    }
    QFile file(home.path() + QStringLiteral("/Orvel Engineering/Skelvo/Skelvo.log"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The text after the last line end is an empty part; skipping it leaves one entry per line
    // written.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(LogCapture::lineEnd(), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).mid(29), QStringLiteral("run \"first\""));
    QCOMPARE(lines.at(1).mid(29), QStringLiteral("run \"second\""));
}

void tst_Logger::unwritableFolderKeepsRunning_data()
{
    // Root ignores permission bits, so the log is made unopenable for anybody:
    // a file where the folder should be, or a folder where the file should be.
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<bool>("blockerIsFolder");
    // Here a plain file takes the name of the topmost log folder, so no folder can be made below
    // it. In the next row a folder takes the name of the log file itself.
    QTest::addRow("folder cannot be created") << QStringLiteral("Orvel Engineering") << false;
    QTest::addRow("file cannot be opened") << QStringLiteral("Orvel Engineering/Skelvo/Skelvo.log") << true;
}

void tst_Logger::unwritableFolderKeepsRunning()
{
    QFETCH(QString, blocker);
    QFETCH(bool, blockerIsFolder);
    skipWithoutMovableAppData();
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString blockerPath = home.path() + QLatin1Char('/') + blocker;
    if (blockerIsFolder) {
        QVERIFY(QDir().mkpath(blockerPath));
    } else {
        QFile file(blockerPath);
        // Opening for writing creates the file with no content. It is closed at the end of this
        // block, before the child starts.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    QProcess *p = child(QStringLiteral("--child-readonly"), env);
    QVERIFY(p->waitForFinished(10000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
    QCOMPARE(p->readAllStandardOutput(), QByteArray("still running\n"));
    QCOMPARE(p->readAllStandardError(), QByteArray());  // handler installed: nothing reaches the console
    QFileInfo info(blockerPath);
    // The blocker must be what it was before: a file of 0 bytes, or an empty folder.
    QCOMPARE(info.isDir(), blockerIsFolder);
    if (!blockerIsFolder)
        QCOMPARE(info.size(), 0);
    else
        QVERIFY(QDir(blockerPath).isEmpty());
}

void tst_Logger::threadsNeverShareALine()
{
    LogCapture log;
    constexpr int threads = 5;
    constexpr int perThread = 400;
    QList<QThread *> workers;
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value because t changes with the loop. The 40 letters
        // lengthen the line, so that a line cut short or mixed with another fails the pattern
        // below.
        workers.append(QThread::create([t] {
            for (int i = 0; i < perThread; ++i)
                qDebug().noquote() << QStringLiteral("thread %1 line %2 %3").arg(t).arg(i).arg(QString(40, QLatin1Char('x')));
        }));
    }
    for (int i = 0; i < perThread; ++i)
        qInfo().noquote() << QStringLiteral("main line %1").arg(i);
    // Starting them all before waiting for the first lets the workers write at the same time.
    for (QThread *w : workers)
        w->start();
    for (QThread *w : workers) {
        // A QThread must not be deleted while it runs, so deletion follows a successful wait.
        QVERIFY(w->wait(60000));
        delete w;
    }
    const QStringList lines = log.lines();
    // 5 * 400 lines from the workers and 400 from the main thread make 2400.
    QCOMPARE(lines.size(), threads * perThread + perThread);
    // Anchored at both ends, so a line holding parts of two messages does not match. One digit is
    // enough for thread numbers 0 to 4.
    static const QRegularExpression shape(QStringLiteral(
        "^\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2} ( DEBUG   thread (\\d) line (\\d+) x{40}|  INFO   main line \\d+)$"));
    QSet<QString> seen;
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = shape.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        // The time is cut off, since many lines share one. What remains is unique through its
        // thread and line numbers, so a repeated message would make the set smaller than the list.
        seen.insert(line.mid(29));
    }
    QCOMPARE(seen.size(), lines.size());  // none lost, none doubled
}

int main(int argc, char **argv)
{
    // Decided before the application object is created, because childMain makes its own, and
    // before qExec, which would not know the argument.
    if (argc > 1 && QByteArray(argv[1]).startsWith("--child-"))
        return childMain(QString::fromLatin1(argv[1]), argc, argv);
    QCoreApplication app(argc, argv);
    tst_Logger test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logger.moc"
