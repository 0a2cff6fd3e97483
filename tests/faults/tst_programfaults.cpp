/*
 * Plants one fault per row in a fresh temporary home, starts the real program on it, and checks
 * that the search still works and that the program ends quickly and normally. A simulator with one
 * device per family serves all rows; its request lines, or the program's own log, show that the
 * search got its answers. Each row then checks what the program left on disk. The helpers ahead of
 * the class list a folder tree and build intact or damaged settings files with real Qt windows.
 */
#include "faultsupport.h"
#include "simulator.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QHeaderView>

#include <algorithm>
#include <csignal>

// Skelvo itself, started as a user would (offscreen) in the lab, with a
// broken application data folder or settings file.
namespace {

// Starts with a slash because it is appended to the temporary home's path. Faults are planted here
// before the program starts, and its files are looked for here afterwards.
const QString appFolder = QStringLiteral("/data/Orvel Engineering/Skelvo");
// The first-run size (on the offscreen screen of 800 x 600), used when no
// stored geometry can be.
const QSize firstRunSize(800, 450);

// Every file and folder under a root, with its size, for "nothing was written".
QStringList tree(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // The link test comes first because isDir() follows a link to its target. A dangling link
        // is listed as "link", a file of 12 bytes as its path followed by 12.
        entries << QDir(root).relativeFilePath(info.filePath())
                       + (info.isSymLink() ? QStringLiteral(" link") : info.isDir() ? QStringLiteral(" dir")
                                                                                      : QStringLiteral(" %1").arg(info.size()));
    }
    // QDirIterator promises no order, so two listings can be compared only once sorted.
    entries.sort();
    return entries;
}

// A linear congruential generator: the same seed gives the same bytes in each run, so a failing
// row can be repeated. Each byte is bits 23 to 30 of the new state: seed 7 becomes 3429651764,
// which gives 0x98 as the first byte.
QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = char(seed >> 23);
    }
    return bytes;
}

QByteArray savedGeometry(const QSize &size)
{
    QMainWindow window;
    window.resize(size);
    return window.saveGeometry();
}

// Lets QSettings do the escaping of the geometry bytes and returns the raw content of the file, or
// an empty array if it cannot be opened.
QByteArray settingsWith(const QByteArray &geometry)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/settings.ini");
    // The unnamed QSettings is destroyed at the end of this statement, which writes the file
    // before it is read below.
    QSettings(path, QSettings::IniFormat).setValue(QStringLiteral("MainWindow/geometry"), geometry);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A settings file as the program writes it, for a window of the given size.
QByteArray goodSettings(const QSize &size)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/settings.ini");
    {
        // This block must end before the file is read: the destructor of QSettings is what flushes
        // the three values to disk.
        QSettings settings(path, QSettings::IniFormat);
        QMainWindow window;
        window.resize(size);
        QTreeWidget list;
        list.setColumnCount(5);
        settings.setValue(QStringLiteral("MainWindow/geometry"), window.saveGeometry());
        settings.setValue(QStringLiteral("MainWindow/state"), window.saveState(0));
        settings.setValue(QStringLiteral("TreeWidget/headerState"), list.header()->saveState());
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_ProgramFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void logFolderUnopenable_data();
    void logFolderUnopenable();
    void corruptSettings_data();
    void corruptSettings();

private:
    void stopProgram(QProcess &program);
    bool everyFamilyProbedAndAnswered(int from);

    // Shared by all rows, so its lines pile up; logFolderUnopenable() takes a mark first and looks
    // only at later lines.
    Simulator simulator;
};

void tst_ProgramFaults::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QVERIFY(!qEnvironmentVariableIsEmpty("SKELVO_PROGRAM"));
    // One device per family: the probes awaited in everyFamilyProbedAndAnswered() and the four
    // "Found" lines in corruptSettings() depend on this list.
    QVERIFY(simulator.start({QStringLiteral("--device"), QStringLiteral("family=old,ip=") + Lab::deviceAddress(201).toString(),
                             QStringLiteral("--device"), QStringLiteral("family=new,ip=") + Lab::deviceAddress(202).toString(),
                             QStringLiteral("--device"), QStringLiteral("family=tavik,ip=") + Lab::deviceAddress(203).toString(),
                             QStringLiteral("--device"), QStringLiteral("family=orvel,ip=") + Lab::deviceAddress(204).toString()}));
}

// Closed during its search, as its window would be: it must not wait for any
// worker time-out.
void tst_ProgramFaults::stopProgram(QProcess &program)
{
    QElapsedTimer closing;
    closing.start();
    ::kill(pid_t(program.processId()), SIGTERM);
    // The 15 s bound a hang; the time really taken is then held against the shortest answer
    // time-out.
    QVERIFY(program.waitForFinished(15000));
    QVERIFY2(closing.elapsed() < Faults::shortestAnswerTimeoutMs, qPrintable(QString::number(closing.elapsed())));
    // SIGTERM left to its default action would count as a crash exit, so this shows that the
    // program handled the signal and shut down by itself.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// The program probed every family, and it decoded the old family's first
// answer (that alone makes it send the detail request).
bool tst_ProgramFaults::everyFamilyProbedAndAnswered(int from)
{
    const QString workstation = Lab::workstationAddress().toString();
    const QStringList wanted{QStringLiteral("probe old probe from "), QStringLiteral("probe new probe from "),
                             QStringLiteral("probe tavik probe from "), QStringLiteral("probe orvel probe from "),
                             QStringLiteral("probe old detail-request from ")};
    // Polls until each wanted start has a matching line, in whatever order, or the time runs out.
    return QTest::qWaitFor(
        [&] {
            const QStringList recent = simulator.linesSince(from);
            return std::all_of(wanted.begin(), wanted.end(), [&](const QString &start) {
                return std::any_of(recent.begin(), recent.end(), [&](const QString &line) {
                    return line.startsWith(start + workstation + QLatin1Char(':')) && line.contains(QStringLiteral(": 1 replies"));
                });
            });
        },
        Lab::programFindsMs);
}

void tst_ProgramFaults::logFolderUnopenable_data()
{
    QTest::addColumn<QString>("fault");
    // False where a file takes the application folder's place, since nothing can be stored inside
    // it. In the other two rows the folder is usable and just the log's path is blocked.
    QTest::addColumn<bool>("settingsWritten");
    QTest::addRow("log path is a folder") << QStringLiteral("folder") << true;
    QTest::addRow("log path links into a missing folder") << QStringLiteral("dangling") << true;
    QTest::addRow("application folder is a file") << QStringLiteral("file") << false;
}

void tst_ProgramFaults::logFolderUnopenable()
{
    QFETCH(QString, fault);
    QFETCH(bool, settingsWritten);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString folder = home.path() + appFolder;
    if (fault == QStringLiteral("file")) {
        // Creates the parent folder only, because the blocking file needs the last name of the
        // path for itself.
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        QCOMPARE(blocker.write("not a folder"), qint64(12));
    } else if (fault == QStringLiteral("folder")) {
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Skelvo.log")));
    } else {
        QVERIFY(QDir().mkpath(folder));
        // Opening the log for writing follows the link and fails, as the folder it points into
        // does not exist.
        QVERIFY(QFile::link(home.path() + QStringLiteral("/missing/Skelvo.log"), folder + QStringLiteral("/Skelvo.log")));
    }
    // Taken after the fault is planted and before the program starts, so the later comparison
    // shows just what the program changed.
    const QStringList before = tree(home.path());

    QProcess program;
    const int from = simulator.mark();
    QVERIFY(Lab::startProgram(program, home.path()));
    QVERIFY2(everyFamilyProbedAndAnswered(from), qPrintable(simulator.linesSince(from).join(QLatin1Char('\n'))));
    QCOMPARE(program.state(), QProcess::Running);
    stopProgram(program);

    // No log line went anywhere; only the layout may have been saved.
    QStringList expected = before;
    if (settingsWritten) {
        const QString ini = folder + QStringLiteral("/settings.ini");
        QVERIFY(QFile::exists(ini));
        QVERIFY(!QSettings(ini, QSettings::IniFormat).value(QStringLiteral("MainWindow/geometry")).toByteArray().isEmpty());
        expected << QStringLiteral("data/Orvel Engineering/Skelvo/settings.ini %1").arg(QFileInfo(ini).size());
        expected.sort();
    }
    QCOMPARE(tree(home.path()), expected);
    QVERIFY(!QFile::exists(home.path() + QStringLiteral("/missing")));
}

void tst_ProgramFaults::corruptSettings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QSize>("opensAt");

    // Has to differ from firstRunSize, or the control row could not tell a restored window from
    // one that fell back.
    const QSize stored(700, 320);
    const QByteArray good = goodSettings(stored);
    QVERIFY(good.contains("geometry=@ByteArray("));
    // The marker is 20 characters long, so the cut keeps the first 20 characters of the escaped
    // value and loses its end. The check above keeps indexOf() from giving -1 here.
    const qsizetype cut = good.indexOf("geometry=@ByteArray(") + 40;

    QTest::addRow("intact file (control)") << good << stored;
    QTest::addRow("garbage bytes") << noise(4096, 7) << firstRunSize;
    QTest::addRow("only zero bytes") << QByteArray(512, '\0') << firstRunSize;
    QTest::addRow("truncated inside the geometry") << good.left(cut) << firstRunSize;
    QTest::addRow("wrong types in the keys")
        << QByteArray("[MainWindow]\ngeometry=42\nstate=true\n[TreeWidget]\nheaderState=@Rect(1 2 3 4)\n") << firstRunSize;
    // The doubled backslashes put the escapes into the file as text, for QSettings to decode when
    // the file is read.
    QTest::addRow("values of other kinds")
        << QByteArray("[MainWindow]\ngeometry=@Size(800 600)\nstate=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x4QFoo)\n"
                      "[TreeWidget]\nheaderState=@ByteArray(\\0\\0\\0\\xff\\0\\0\\0\\0\\0\\0\\0\\x1\\0\\x7f\\xff\\xff)\n")
        << firstRunSize;
    QTest::addRow("broken syntax")
        << QByteArray("[MainWindow\ngeometry\n=@ByteArray(\n[TreeWidget]]\nheaderState=@ByteArray(\\x\n\"unterminated\n")
        << firstRunSize;
    QByteArray futureGeometry = savedGeometry(stored);
    // Byte 4 is the high byte of Qt's 16-bit major version, which becomes at least 0x7f00 (32512).
    // The four bytes before it stay intact, so it is the version that gets the geometry refused.
    futureGeometry[4] = '\x7f';  // a major format version from the future
    QTest::addRow("geometry in an unknown format version") << settingsWith(futureGeometry) << firstRunSize;
}

void tst_ProgramFaults::corruptSettings()
{
    QFETCH(QByteArray, content);
    QFETCH(QSize, opensAt);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString folder = home.path() + appFolder;
    QVERIFY(QDir().mkpath(folder));
    const QString ini = folder + QStringLiteral("/settings.ini");
    {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
    }

    QProcess program;
    QVERIFY(Lab::startProgram(program, home.path()));
    const auto log = [&] {
        QFile file(folder + QStringLiteral("/Skelvo.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // The log is read afresh at each poll; while it cannot be opened it counts as empty and the
    // wait goes on.
    QTRY_COMPARE_WITH_TIMEOUT(log().count(QStringLiteral(" DEBUG   Found ")), 4, Lab::programFindsMs);
    stopProgram(program);
    QStringList messages;
    // Drops the first 29 characters of each line, so that just the message text is compared.
    for (const QString &line : log().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        messages << line.mid(29);
    // These five lines must come last and in this order; anything logged between or after them
    // fails the row.
    QCOMPARE(messages.mid(messages.size() - 5),
             (QStringList{QStringLiteral("Shutdown."), Faults::socketsClosed, Faults::socketsClosed, Faults::socketsClosed,
                          Faults::socketsClosed}));

    // A normal exit wrote a good file again: every key readable, and the
    // geometry opens the window at the size it had.
    QSettings settings(ini, QSettings::IniFormat);
    QCOMPARE(settings.status(), QSettings::NoError);
    // Keys the garbage happened to form stay; the program's own are rewritten.
    QVERIFY(settings.childGroups().contains(QStringLiteral("MainWindow")));
    QVERIFY(settings.childGroups().contains(QStringLiteral("TreeWidget")));
    QMainWindow window;
    QVERIFY(window.restoreGeometry(settings.value(QStringLiteral("MainWindow/geometry")).toByteArray()));
    // The size tells which geometry was saved: 700 by 320 for the control row, 800 by 450 for the
    // damaged files.
    QCOMPARE(window.size(), opensAt);
    QVERIFY(window.restoreState(settings.value(QStringLiteral("MainWindow/state")).toByteArray(), 0));
    QTreeWidget list;
    list.setColumnCount(5);
    QVERIFY(list.header()->restoreState(settings.value(QStringLiteral("TreeWidget/headerState")).toByteArray()));
}

// With Qt Widgets this creates a QApplication, which the windows and lists made by the helpers
// need.
QTEST_MAIN(tst_ProgramFaults)
#include "tst_programfaults.moc"
