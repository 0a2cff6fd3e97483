#include "logcapture.h"
#include "logger.h"
#include "startup.h"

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
    // A file of the user's choice, as skelvo-cli --log names it, or the
    // program's own log.
    if (qEnvironmentVariableIsSet("SKELVO_TEST_LOG_FILE")) {
        Startup::nameApplication();
        Logger::init(qEnvironmentVariable("SKELVO_TEST_LOG_FILE"));
    } else {
        startProgramLog();
    }
    if (mode == QLatin1String("--child-run")) {
        qDebug() << "run" << qEnvironmentVariable("SKELVO_RUN_TAG");
    } else if (mode == QLatin1String("--child-lines")) {
        const QString tag = qEnvironmentVariable("SKELVO_RUN_TAG");
        const int count = qEnvironmentVariableIntValue("SKELVO_LINE_COUNT");
        // With the log open, wait for the word to write, so that two
        // programs surely write at the same time.
        const QString go = qEnvironmentVariable("SKELVO_GO_FILE");
        if (!go.isEmpty()) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            while (!QFile::exists(go))
                QThread::msleep(2);
        }
        for (int i = 0; i < count; ++i)
            qDebug().noquote() << QStringLiteral("%1 line %2 %3").arg(tag).arg(i).arg(QString(40, u'x'));
    } else if (mode == QLatin1String("--child-readonly")) {
        qDebug() << "nobody reads this";
        qWarning() << "nor this";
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
    void boundedLog_data();
    void boundedLog();
    void failedRenameLosesNoLine();
    void twoProgramsShareTheBoundedLog();
    void quietProgramFollowsTwoRenames();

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

namespace {

// The lines of a log file, without their ends; none for a missing file.
QStringList logLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(LogCapture::lineEnd(), Qt::SkipEmptyParts);
}

// The numbers of a child's lines ("A line 7 xxx…"), in the order of the
// file; -1 for a line of another shape.
QList<int> lineNumbers(const QStringList &lines, const QString &tag)
{
    static const QRegularExpression shape(
        QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}  DEBUG   (\\w+) line (\\d+) x{40}$"));
    QList<int> numbers;
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = shape.match(line);
        if (!m.hasMatch())
            numbers.append(-1);
        else if (m.captured(1) == tag)
            numbers.append(m.captured(2).toInt());
    }
    return numbers;
}

QList<int> count(int from, int to)
{
    QList<int> numbers;
    for (int i = from; i < to; ++i)
        numbers.append(i);
    return numbers;
}

// Lines as the log writes them on this system ("\r\n" on Windows).
QByteArray inLogLineEnds(QByteArray lines)
{
    return lines.replace('\n', LogCapture::lineEnd().toUtf8());
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// A watch runs for weeks: past its bound the log becomes Skelvo.log.1, the
// older one replaced, and a new log begins, with no line lost on the way.
// Each line of a child is some 80 bytes.
void tst_Logger::boundedLog_data()
{
    QTest::addColumn<bool>("programsOwnLog");  // else a file the user named
    QTest::addColumn<QByteArray>("limit");     // SKELVO_LOG_LIMIT; empty: not set
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QByteArray>("earlierLog");  // what earlier runs left
    QTest::addColumn<int>("expectedBound");      // 0: the log is never renamed

    const QByteArray olderRun = QByteArray("2026.01.01 00:00:00  DEBUG   from an earlier run\n").repeated(200);
    QTest::addRow("the program's log past its bound") << true << QByteArray("4096") << 400 << QByteArray() << 4096;
    QTest::addRow("a file of the user's choice past its bound") << false << QByteArray("4096") << 400 << QByteArray() << 4096;
    QTest::addRow("a bound of one line") << false << QByteArray("100") << 20 << QByteArray() << 100;
    QTest::addRow("over the bound from earlier runs") << false << QByteArray("4096") << 3 << olderRun << 4096;
    QTest::addRow("no bound set: 16 MiB") << false << QByteArray() << 400 << QByteArray() << 0;
    QTest::addRow("a bound that is no number") << false << QByteArray("4k") << 400 << QByteArray() << 0;
    QTest::addRow("a bound of zero") << false << QByteArray("0") << 400 << QByteArray() << 0;
    QTest::addRow("a negative bound") << false << QByteArray("-4096") << 400 << QByteArray() << 0;
}

void tst_Logger::boundedLog()
{
    QFETCH(bool, programsOwnLog);
    QFETCH(QByteArray, limit);
    QFETCH(int, lineCount);
    QFETCH(QByteArray, earlierLog);
    QFETCH(int, expectedBound);
    earlierLog = inLogLineEnds(earlierLog);
    if (programsOwnLog)
        skipWithoutMovableAppData();
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    QString log = home.filePath(QStringLiteral("chosen.log"));
    if (programsOwnLog)
        log = home.path() + QStringLiteral("/Orvel Engineering/Skelvo/Skelvo.log");
    else
        env.insert(QStringLiteral("SKELVO_TEST_LOG_FILE"), log);
    if (limit.isEmpty())
        env.remove(QStringLiteral("SKELVO_LOG_LIMIT"));
    else
        env.insert(QStringLiteral("SKELVO_LOG_LIMIT"), QString::fromLatin1(limit));
    const QString older = log + QStringLiteral(".1");
    QVERIFY(QDir().mkpath(QFileInfo(log).path()));
    // The run before last's: replaced by the first rename.
    QVERIFY(writeFile(older, inLogLineEnds("2025.01.01 00:00:00  DEBUG   the run before last\n")));
    if (!earlierLog.isEmpty())
        QVERIFY(writeFile(log, earlierLog));

    env.insert(QStringLiteral("SKELVO_RUN_TAG"), QStringLiteral("A"));
    env.insert(QStringLiteral("SKELVO_LINE_COUNT"), QString::number(lineCount));
    QProcess *p = child(QStringLiteral("--child-lines"), env);
    QVERIFY(p->waitForFinished(30000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
    QCOMPARE(p->readAllStandardError(), QByteArray());

    const QStringList newest = logLines(log);
    const QStringList before = logLines(older);
    if (expectedBound == 0) {
        QCOMPARE(lineNumbers(newest, QStringLiteral("A")), count(0, lineCount));
        QCOMPARE(before, QStringList{QStringLiteral("2025.01.01 00:00:00  DEBUG   the run before last")});
        return;
    }
    QVERIFY(!before.isEmpty());
    QVERIFY2(!before.first().contains(QLatin1String("the run before last")), qPrintable(before.first()));
    QVERIFY(!QFile::exists(log + QStringLiteral(".2")));
    QVERIFY(!QFile::exists(log + QStringLiteral(".lock")));
    if (!earlierLog.isEmpty()) {
        // The earlier runs' log went whole, before the first line.
        QFile file(older);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlierLog);
        QCOMPARE(lineNumbers(newest, QStringLiteral("A")), count(0, lineCount));
        return;
    }
    // Each file within the bound, give or take the lines written between
    // two looks at its size (a sixteenth of the bound) and the last line.
    const qint64 slack = expectedBound / 16 + 100;
    QVERIFY2(QFileInfo(log).size() <= expectedBound + slack, qPrintable(QString::number(QFileInfo(log).size())));
    QVERIFY2(QFileInfo(older).size() <= expectedBound + slack, qPrintable(QString::number(QFileInfo(older).size())));
    // The older log ends where the new one begins: whole lines, none lost.
    const QList<int> kept = lineNumbers(before, QStringLiteral("A")) + lineNumbers(newest, QStringLiteral("A"));
    QVERIFY(!kept.isEmpty());
    QVERIFY(QFile::exists(log));  // begun anew, maybe just after the last line
    QCOMPARE(kept, count(lineCount - int(kept.size()), lineCount));
    QVERIFY(kept.size() < lineCount);  // older lines went with the log before
}

// A rename that fails (here Skelvo.log.1 is a folder that holds a file; on
// Windows also while the other program holds the log open) leaves every
// line in the log, and the program runs on.
void tst_Logger::failedRenameLosesNoLine()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString log = home.filePath(QStringLiteral("Skelvo.log"));
    QVERIFY(QDir().mkpath(log + QStringLiteral(".1")));
    QVERIFY(writeFile(log + QStringLiteral(".1/kept"), "kept"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    env.insert(QStringLiteral("SKELVO_TEST_LOG_FILE"), log);
    env.insert(QStringLiteral("SKELVO_LOG_LIMIT"), QStringLiteral("2048"));
    env.insert(QStringLiteral("SKELVO_RUN_TAG"), QStringLiteral("A"));
    env.insert(QStringLiteral("SKELVO_LINE_COUNT"), QStringLiteral("300"));
    QProcess *p = child(QStringLiteral("--child-lines"), env);
    QVERIFY(p->waitForFinished(30000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
    QCOMPARE(p->readAllStandardError(), QByteArray());
    QCOMPARE(lineNumbers(logLines(log), QStringLiteral("A")), count(0, 300));
    QVERIFY(QFile::exists(log + QStringLiteral(".1/kept")));
}

// The window and skelvo-cli write one log at the same time. Either renames
// it; the other follows into the new log. Enough lines for one rename: each
// line is in one of the two files once, each program's in its order.
void tst_Logger::twoProgramsShareTheBoundedLog()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString log = home.filePath(QStringLiteral("Skelvo.log"));
    constexpr int lineCount = 600;  // some 48 KB from each
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    env.insert(QStringLiteral("SKELVO_TEST_LOG_FILE"), log);
    env.insert(QStringLiteral("SKELVO_LOG_LIMIT"), QStringLiteral("65536"));
    env.insert(QStringLiteral("SKELVO_LINE_COUNT"), QString::number(lineCount));
    const QString go = home.filePath(QStringLiteral("go"));
    env.insert(QStringLiteral("SKELVO_GO_FILE"), go);
    QList<QProcess *> programs;
    for (const QString &tag : {QStringLiteral("A"), QStringLiteral("B")}) {
        env.insert(QStringLiteral("SKELVO_RUN_TAG"), tag);
        programs.append(child(QStringLiteral("--child-lines"), env));
    }
    for (QProcess *p : std::as_const(programs))
        QTRY_VERIFY_WITH_TIMEOUT(p->peek(5) == "ready", 30000);
    QVERIFY(writeFile(go, "go"));
    for (QProcess *p : std::as_const(programs)) {
        QVERIFY(p->waitForFinished(30000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }
    const QStringList before = logLines(log + QStringLiteral(".1"));
    const QStringList newest = logLines(log);
#ifndef Q_OS_WIN
    // Windows renames no file that the other program holds open.
    QVERIFY(!before.isEmpty());
#endif
    QVERIFY(!newest.isEmpty());
    // Whole lines only.
    const QStringList all = before + newest;
    const qsizetype broken = lineNumbers(all, QString()).indexOf(-1);
    QVERIFY2(broken == -1, qPrintable(all.value(broken)));
    for (const QString &tag : {QStringLiteral("A"), QStringLiteral("B")})
        QCOMPARE(lineNumbers(before, tag) + lineNumbers(newest, tag), count(0, lineCount));
}

// A window idle beside a long watch: the watch renames the log twice, so the
// file the window holds is gone. Its next lines, a while later, still reach
// the log.
void tst_Logger::quietProgramFollowsTwoRenames()
{
#ifdef Q_OS_WIN
    QSKIP("Windows renames no file that another program holds open");
#endif
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString log = home.filePath(QStringLiteral("Skelvo.log"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    env.insert(QStringLiteral("SKELVO_TEST_LOG_FILE"), log);
    env.insert(QStringLiteral("SKELVO_LINE_COUNT"), QStringLiteral("3"));
    env.insert(QStringLiteral("SKELVO_RUN_TAG"), QStringLiteral("A"));
    const QString go = home.filePath(QStringLiteral("go"));
    env.insert(QStringLiteral("SKELVO_GO_FILE"), go);
    QProcess *program = child(QStringLiteral("--child-lines"), env);
    QTRY_VERIFY_WITH_TIMEOUT(program->peek(5) == "ready", 30000);
    for (int other = 0; other < 2; ++other) {
        QVERIFY(std::rename(QFile::encodeName(log).constData(), QFile::encodeName(log + QStringLiteral(".1")).constData()) == 0);
        QVERIFY(writeFile(log, inLogLineEnds("2027.01.03 10:00:00  DEBUG   B line " + QByteArray::number(other) + ' '
                                             + QByteArray(40, 'x') + '\n')));
    }
    QTest::qWait(1200);
    QVERIFY(writeFile(go, "go"));
    QVERIFY(program->waitForFinished(30000));
    QCOMPARE(program->exitCode(), 0);
    QCOMPARE(lineNumbers(logLines(log), QStringLiteral("A")), count(0, 3));
    QCOMPARE(lineNumbers(logLines(log), QStringLiteral("B")), QList<int>{1});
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
