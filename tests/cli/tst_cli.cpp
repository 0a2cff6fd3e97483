#include "csvreader.h"
#include "lab.h"
#include "simulator.h"
#include "speed.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/types.h>

namespace {

// The simulated devices: two of each family, with texts a writer can get
// wrong (padding, quotes, commas, line breaks, control characters, formulas,
// letters beyond Latin-1).
const QStringList deviceArguments = {
    QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.0.11,name=Gr%C3%BC%C3%9Fe%2C%3D1,serial=SN-%22Q%22,fw=4.20,mac=02:5c:11:d1:ea:01"),
    QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.0.12,name=%3Dcmd%7Cx,serial=0123456789ABCDEF,fw=655.35,mac=00:1a:2b:3c:4d:5e"),
    QStringLiteral("--device"), QStringLiteral("family=new,ip=10.232.0.21,name1=Sens%C3%B6r,name2=AB,serial=N%22001,fw=2.05,mac=02:51:0a:e8:00:15"),
    QStringLiteral("--device"), QStringLiteral("family=new,ip=10.232.0.22,name1=Hall%2C3,name2=B,serial=N000022,fw=1.00,mac=02:51:0a:e8:00:16"),
    QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.31,f0=TK1,name1=W%C3%A4rme%22Q%22,name2=S%C3%BCd,serial=TV000031,fw=1.07"),
    QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.32,f0=TK2,name1=Line%0ABreak,name2=Tab%09,serial=TV000032,fw=2.0"),
    QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.0.41,name=K%C3%BChler%20%22Nord%22,serial=0x2a,fw=1.a,mac=00:1a:2b:3c:4d:5e"),
    QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.0.42,name=Esc%1B%0AEnd%7F%C2%9B%E2%80%AEgpj.exe,serial=7,fw=65546,mac=02:53:0a:e8:00:2a"),
};

// What each must come out as: family, ip, name, serial, firmware, mac; the
// local address is the lab workstation's.
const QList<QStringList> expectedDevices = {
    {QStringLiteral("old"), QStringLiteral("10.232.0.11"), QStringLiteral("Grüße,=1"), QStringLiteral("SN-\"Q\""), QStringLiteral("4.20"), QStringLiteral("02-5c-11-d1-ea-01")},
    {QStringLiteral("old"), QStringLiteral("10.232.0.12"), QStringLiteral("=cmd|x"), QStringLiteral("0123456789ABCDEF"), QStringLiteral("655.35"), QStringLiteral("00-1a-2b-3c-4d-5e")},
    {QStringLiteral("new"), QStringLiteral("10.232.0.21"), QStringLiteral("Sensör-AB"), QStringLiteral("N\"001"), QStringLiteral("2.05"), QStringLiteral("02-51-0a-e8-00-15")},
    {QStringLiteral("new"), QStringLiteral("10.232.0.22"), QStringLiteral("Hall,3-B"), QStringLiteral("N000022"), QStringLiteral("1.00"), QStringLiteral("02-51-0a-e8-00-16")},
    {QStringLiteral("tavik"), QStringLiteral("10.232.0.31"), QStringLiteral("Wärme\"Q\" ,Süd"), QStringLiteral("TV000031"), QStringLiteral("1.07"), QString()},
    {QStringLiteral("tavik"), QStringLiteral("10.232.0.32"), QStringLiteral("Line\nBreak ,Tab\t"), QStringLiteral("TV000032"), QStringLiteral("2.0"), QString()},
    {QStringLiteral("orveldevs"), QStringLiteral("10.232.0.41"), QStringLiteral("Kühler \"Nord\""), QStringLiteral("0000002A"), QStringLiteral("1.a"), QStringLiteral("00-1A-2B-3C-4D-5E")},
    {QStringLiteral("orveldevs"), QStringLiteral("10.232.0.42"), QStringLiteral("Esc\x1b\nEnd\x7f\u009b\u202egpj.exe"), QStringLiteral("00000007"), QStringLiteral("65546"), QStringLiteral("02-53-0A-E8-00-2A")},
};

// How CSV and the table show the characters above that would act on a
// terminal or reorder a line.
const QList<QPair<QString, QString>> visibleEscapes = {
    {QStringLiteral("\t"), QStringLiteral("\\x09")},   {QStringLiteral("\n"), QStringLiteral("\\x0a")},
    {QStringLiteral("\x1b"), QStringLiteral("\\x1b")}, {QStringLiteral("\x7f"), QStringLiteral("\\x7f")},
    {QStringLiteral("\u009b"), QStringLiteral("\\x9b")}, {QStringLiteral("\u202e"), QStringLiteral("\\u202e")},
};

// The order matters: rows are built and read by position, with the address at index 1, the MAC
// address at 5 and the local address at 6. The rows of expectedDevices follow the same order
// without the last one.
const QStringList jsonMembers = {QStringLiteral("family"), QStringLiteral("ip"), QStringLiteral("name"), QStringLiteral("serial"),
                                 QStringLiteral("firmware"), QStringLiteral("mac"), QStringLiteral("local")};
// The marks after the texts: true or false in JSON, "yes" or empty in CSV.
const QStringList markMembers = {QStringLiteral("conflict"), QStringLiteral("outside")};
// Built from the two lists above, which are initialised first because they stand earlier in the
// same file. The marks land at index 7 and 8, where withoutLabMarks() looks for them.
const QStringList csvColumns = jsonMembers + markMembers;

// Picks the expected rows of some families and appends the local address as the seventh cell. The
// rows keep the order of expectedDevices, not that of the families argument, so a sorted output
// can be compared without sorting it again: for Tavik and OrvelDevs the addresses end in 31, 32,
// 41 and 42.
QList<QStringList> expectedOf(const QStringList &families, const QString &local = QStringLiteral("10.231.0.1"))
{
    QList<QStringList> rows;
    for (const QStringList &device : expectedDevices) {
        if (families.contains(device.first()))
            rows.append(device + QStringList{local});
    }
    return rows;
}

// The rows as a CSV reader gives them back: escapes for the characters
// above, an apostrophe before a formula.
QList<QStringList> asCsvCells(QList<QStringList> rows)
{
    // The rows came in by value, so the caller's expected table stays as it was.
    for (QStringList &row : rows) {
        for (QString &cell : row) {
            // The order of the replacements does not matter, since the escapes hold only
            // backslashes, letters and digits, none of which is itself replaced. "Tab" with a tab
            // after it becomes "Tab\x09".
            for (const auto &[character, escape] : visibleEscapes)
                cell.replace(character, escape);
            // Only a leading equals sign counts: "=cmd|x" becomes "'=cmd|x", while "Grüße,=1"
            // stays as it is.
            if (cell.startsWith(u'='))
                cell.prepend(u'\'');
        }
    }
    return rows;
}

// Characters of the output that act on a terminal or reorder a line, apart
// from the line ends the format has.
QString rawControls(const QByteArray &output, const QString &lineEnd)
{
    QString text = QString::fromUtf8(output);
    // Only whole line ends go. With "\r\n" given, a single line feed inside a CSV cell stays in
    // the text and is reported below as U+000a.
    text.remove(lineEnd);
    QStringList found;
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        // The characters that change the direction of text: the Arabic letter mark, the two
        // direction marks, the embeddings and overrides from U+202A to U+202E and the isolates
        // from U+2066 to U+2069.
        const bool bidi = u == 0x061c || u == 0x200e || u == 0x200f || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
        // The first range is the C0 controls, the second DEL and the C1 controls. U+009B belongs
        // to the second: some terminals take it as the start of a control sequence, just like ESC
        // and a bracket.
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || bidi)
            found.append(QStringLiteral("U+%1").arg(int(u), 4, 16, QLatin1Char('0')));
    }
    // An empty result means nothing was found. The code points are joined into one text so that a
    // failed comparison with an empty string prints them.
    return found.join(u' ');
}

// The outcome of one run of the program. A run that did not end in time has finished at false, and
// its exit code then says nothing; a crash leaves -1, which is none of the codes the tests expect.
struct CliRun
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    qint64 elapsedMs = 0;
};

// skelvo-cli as a script runs it: no display of any kind, its own log folder.
void prepare(QProcess &process, const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With these variables gone, a program that needed a display would fail to start here, even
    // when the tests themselves run on a desktop.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    // This places the program's log below the test's folder, at the path ownLogPath() puts
    // together. The two have to change together.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("HOME"), home);
    process.setProcessEnvironment(environment);
}

QString cliPath()
{
    // An unset variable gives an empty path, which initTestCase() turns into a failure before a
    // test tries to start it.
    return qEnvironmentVariable("SKELVO_CLI");
}

// skelvo-cli.exe under Wine (scripts/windows-stage.sh) keeps its own log in
// the Wine prefix's AppData folder, which this names, and ends its lines as
// Windows text files do.
QString windowsLog()
{
    // Empty means the native program is under test. The other helpers and some tests use that as
    // their switch between the two platforms, so the variable must stay unset for a native run.
    return qEnvironmentVariable("SKELVO_CLI_WINDOWS_LOG");
}

// Wine 8 often posts no FD_CLOSE for a connection the peer resets (its
// winsock trace shows no event after the reset), so skelvo-cli.exe there may
// meet a device that falls silent, and say so; Windows reports the reset.
bool resetUnseenByWine(const QByteArray &err, const QString &device, const QString &silentMessage)
{
    // All three conditions have to hold, so the exception stays narrow: a Windows program, a
    // device set to reset the connection, and the very message for a silent device. The search for
    // "rpc-reset" also meets "rpc-reset@set", the form that resets one call only.
    return !windowsLog().isEmpty() && device.contains(QLatin1String("rpc-reset")) && err.contains(silentMessage.toUtf8());
}

QString ownLogPath(const QString &home)
{
    // The folder below home is not used by the Windows program, so the path handed in by the
    // environment wins.
    if (!windowsLog().isEmpty())
        return windowsLog();
    return home + QStringLiteral("/data/Orvel Engineering/Skelvo/Skelvo.log");
}

constexpr int wineHearingSeconds = 6;

QString logLineEnd()
{
    return windowsLog().isEmpty() ? QStringLiteral("\n") : QStringLiteral("\r\n");
}

// How long a scan searches that must hear the simulated devices. The lab
// answers within milliseconds; under Wine, on a busy machine, the first
// probe may leave seconds after the search started (every interface list
// and socket goes through the wineserver), so there the scan is long enough
// to hear them with room to spare. How long Wine takes to start the program
// is no part of it.
QString hearingSeconds()
{
    return windowsLog().isEmpty() ? QStringLiteral("1") : QStringLiteral("%1").arg(wineHearingSeconds);
}

// A bound on a program's whole run, which under Wine includes its start.
int runTimeoutMs()
{
    return windowsLog().isEmpty() ? 30000 : 120000;
}

// `whileRunning` is called once the program has been started, with the
// clock of its run.
CliRun runCli(const QString &home, const QStringList &arguments, const QString &netns = QString(), int timeoutMs = runTimeoutMs(),
              const std::function<void(const QElapsedTimer &)> &whileRunning = {})
{
    QProcess process;
    prepare(process, home);
    QElapsedTimer clock;
    clock.start();
    if (netns.isEmpty())
        process.start(cliPath(), arguments);
    else
        Lab::startInNamespace(process, netns, cliPath(), arguments);
    if (whileRunning)
        whileRunning(clock);
    CliRun run;
    // Ended already if `whileRunning` ran the event loop long enough.
    run.finished = process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
    run.elapsedMs = clock.elapsed();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Reads one JSON object per line. A bad line is skipped and noted in problem, which keeps the last
// fault and is not touched when all is well; several calls can therefore share one variable, and
// the caller has to check it before relying on the objects.
QList<QJsonObject> jsonLines(const QByteArray &out, QString *problem)
{
    QList<QJsonObject> objects;
    const QList<QByteArray> lines = out.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty()) {
            // Text that ends in a line feed splits into one empty part at the end, which is right.
            // An empty part elsewhere is a blank line in the output. Empty output gives a single
            // empty part and so no problem, which is what a search without devices needs.
            if (i != lines.size() - 1)
                *problem = QStringLiteral("empty line %1").arg(i);
            continue;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(lines.at(i), &error);
        // An array or a failed parse ends here too, since neither holds an object at its top.
        if (!document.isObject()) {
            *problem = QStringLiteral("line %1 is not a JSON object: %2").arg(i).arg(error.errorString());
            continue;
        }
        objects.append(document.object());
    }
    return objects;
}

// A JSON object as a row of its texts, after checking that it has exactly
// the seven string members and the two marks.
QStringList rowOf(const QJsonObject &object, QString *problem)
{
    QStringList keys = object.keys();
    // Both lists are sorted before the comparison, so the order of the members is free while a
    // missing or an additional one shows.
    QStringList wanted = jsonMembers + markMembers;
    keys.sort();
    wanted.sort();
    if (keys != wanted)
        *problem = QStringLiteral("members %1").arg(object.keys().join(u','));
    QStringList row;
    for (const QString &member : jsonMembers) {
        // toString() gives an empty text for a number or null, which would look like an empty
        // field. The type is checked so that a serial number written as a number does not slip
        // through as one.
        if (!object.value(member).isString())
            *problem = QStringLiteral("%1 is not a string").arg(member);
        row.append(object.value(member).toString());
    }
    // The marks are checked for their type only and are not put in the row. A test that cares
    // about their values reads them from the object itself.
    for (const QString &mark : markMembers) {
        if (!object.value(mark).isBool())
            *problem = QStringLiteral("%1 is not true or false").arg(mark);
    }
    return row;
}

// The lab's devices answer from a range routed beside the workstation's
// /24, each alone on its address: no conflict, outside. The rows without
// those two cells.
QList<QStringList> withoutLabMarks(QList<QStringList> rows, QString *problem)
{
    for (QStringList &row : rows) {
        // The size is tested first because at() must not be called beyond the end. In CSV a mark
        // that is not set is an empty cell, so conflict has to be empty and outside has to be
        // "yes".
        if (row.size() != csvColumns.size() || row.at(7) != QString() || row.at(8) != QLatin1String("yes"))
            *problem = QStringLiteral("marks of %1").arg(row.join(u','));
        // Cut to the seven texts, the width of the rows from expectedOf().
        row = row.mid(0, jsonMembers.size());
    }
    return rows;
}

QList<QStringList> sorted(QList<QStringList> rows)
{
    // The cells are joined with the unit separator, which none of the expected texts contains, so
    // the border between two cells stays part of the comparison. Used where the order of the
    // output is not under test, as with JSON lines.
    std::sort(rows.begin(), rows.end(), [](const QStringList &a, const QStringList &b) { return a.join(u'\x1f') < b.join(u'\x1f'); });
    return rows;
}

// Turns rows into one text, a line for each, so that a failed QCOMPARE prints the contents of the
// rows and not just the place where two lists differ.
QString describe(const QList<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &row : rows)
        lines.append(row.join(QLatin1String(" | ")));
    return lines.join(u'\n');
}

// Lines of devsim that show something reached a device.
QStringList deviceTraffic(Simulator &simulator, int from)
{
    QStringList traffic;
    // The start is a value from Simulator::mark(), so lines from before the command are left out.
    // Datagrams the simulator reports as ignored count as well: a command that should send nothing
    // must not send something unknown either.
    for (const QString &line : simulator.linesSince(from)) {
        if (line.startsWith(QLatin1String("probe ")) || line.startsWith(QLatin1String("tavik-set"))
            || line.startsWith(QLatin1String("rpc ")) || line.startsWith(QLatin1String("ignored")))
            traffic.append(line);
    }
    return traffic;
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void scanFormats_data();
    void scanFormats();
    void csvAndJsonOfOneScanCompareAlike();
    void tableShowsNoControlCharacters();
    void distinctAndAllReplies();
    void slowFirstAnswer();
    void familySelection();
    void nothingFound();
    void noUsableInterface();
    void badUsageSendsNothing_data();
    void badUsageSendsNothing();
    void targetBehindRouter();
    void tavikSet_data();
    void tavikSet();
    void orvelDevsGet_data();
    void orvelDevsGet();
    void orvelDevsSet_data();
    void orvelDevsSet();
    void interrupted_data();
    void interrupted();
    void logFile();
    void progressOnTerminalOnly();

private:
    // Shared by all tests and removed at the end. The log in it grows from test to test, so a test
    // that reads the log has to delete it first or remember its size.
    QTemporaryDir home;
};

void TestCli::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QVERIFY2(QFile::exists(cliPath()), "SKELVO_CLI names no program");
    QVERIFY(home.isValid());
}

void TestCli::init()
{
    // Qt Test calls init() before each test function and data row, so the lab is asked for again
    // there and not only once at the start.
    SKELVO_REQUIRE_LAB();
}

void TestCli::scanFormats_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("format");
    // Four families in two formats give eight rows, named like "tavik csv".
    for (const QString &family : {QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("tavik"), QStringLiteral("orveldevs")}) {
        for (const QString &format : {QStringLiteral("json"), QStringLiteral("csv")})
            QTest::addRow("%s %s", qPrintable(family), qPrintable(format)) << family << format;
    }
}

// Every family's devices, read back by a JSON parser and a CSV reader, field
// by field; CSV sorted by address; nothing on standard error off a terminal.
void TestCli::scanFormats()
{
    QFETCH(QString, family);
    QFETCH(QString, format);
    Simulator simulator;
    QVERIFY(simulator.start(deviceArguments));

    const CliRun run = runCli(home.path(), {QStringLiteral("scan"), QStringLiteral("--seconds"), hearingSeconds(),
                                            QStringLiteral("--family"), family, QStringLiteral("--format"), format});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());

    QList<QStringList> rows;
    QString problem;
    if (format == QLatin1String("json")) {
        for (const QJsonObject &object : jsonLines(run.out, &problem)) {
            rows.append(rowOf(object, &problem));
            if (object.value(QStringLiteral("conflict")).toBool() || !object.value(QStringLiteral("outside")).toBool())
                problem = QStringLiteral("marks of %1").arg(rows.last().join(u','));
        }
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(describe(sorted(rows)), describe(sorted(expectedOf({family}))));
        // Every character comes back, yet none is written raw.
        QCOMPARE(rawControls(run.out, QStringLiteral("\n")), QString());
    } else {
        QVERIFY(run.out.endsWith("\r\n"));
        QCOMPARE(rawControls(run.out, QStringLiteral("\r\n")), QString());
        QVERIFY(Csv::read(run.out, &rows));
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.takeFirst(), csvColumns);
        rows = withoutLabMarks(rows, &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The formula guard: a name a spreadsheet would run gets an apostrophe.
        QCOMPARE(describe(rows), describe(asCsvCells(expectedOf({family}))));
    }
}

// One scan's devices saved as CSV and as JSON, by two scans of the same
// devices, hold the same devices for compare, whatever their texts hold:
// besides the devices above, backslashes that look like escapes, one
// before a control character and an apostrophe before a formula.
void TestCli::csvAndJsonOfOneScanCompareAlike()
{
    Simulator simulator;
    QVERIFY(simulator.start(deviceArguments + QStringList{
        QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.0.13,name=C%3A%5Cx01%5C,serial=%5Cu202e,fw=1.00,mac=02:5c:11:d1:ea:13"),
        QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.0.43,name=%5C%1B%5C%5Cx1b%27%3D1%5C,serial=9,fw=1.a,mac=02:53:0a:e8:00:2b"),
    }));
    QDir dir(home.path());
    const QStringList scan = {QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("3"), QStringLiteral("--format")};
    for (const QString &format : {QStringLiteral("csv"), QStringLiteral("json")}) {
        const CliRun run = runCli(home.path(), scan + QStringList{format});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QFile file(dir.filePath(QStringLiteral("scan.") + format));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(run.out), run.out.size());
    }
    QVERIFY(QFile(dir.filePath(QStringLiteral("scan.csv"))).size() > 0);
    const QString csv = dir.filePath(QStringLiteral("scan.csv"));
    const QString json = dir.filePath(QStringLiteral("scan.json"));
    for (const QStringList &files : {QStringList{csv, json}, QStringList{json, csv}}) {
        const CliRun run = runCli(home.path(), QStringList{QStringLiteral("compare")} + files);
        QVERIFY(run.finished);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray("No differences.\n"));
        QCOMPARE(run.exitCode, 0);
    }
    // Ten devices in each, the two awkward ones among them.
    QFile empty(dir.filePath(QStringLiteral("none.json")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    const CliRun removed = runCli(home.path(), {QStringLiteral("compare"), csv, empty.fileName(), QStringLiteral("--format"),
                                                QStringLiteral("json")});
    QCOMPARE(removed.exitCode, 1);
    QCOMPARE(removed.out.count("\"change\":\"removed\""), 10);
    QVERIFY2(removed.out.contains("\"name\":\"C:\\\\x01\\\\\",\"serial\":\"\\\\u202e\""), removed.out.constData());
    QVERIFY2(removed.out.contains("\"name\":\"\\\\\\u001b\\\\\\\\x1b'=1\\\\\""), removed.out.constData());
}

void TestCli::tableShowsNoControlCharacters()
{
    Simulator simulator;
    QVERIFY(simulator.start(deviceArguments));
    const CliRun run = runCli(home.path(), {QStringLiteral("scan"), QStringLiteral("--seconds"), hearingSeconds(),
                                            QStringLiteral("--family"), QStringLiteral("orveldevs"), QStringLiteral("--family"),
                                            QStringLiteral("tavik")});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> lines = run.out.split('\n');
    // Title, four devices, the count line, and the end of the last line.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(rawControls(run.out, QStringLiteral("\n")), QString());
    const QString text = QString::fromUtf8(run.out);
    QVERIFY(text.contains(QLatin1String("Esc\\x1b\\x0aEnd\\x7f\\x9b\\u202egpj.exe")));
    QVERIFY(text.contains(QLatin1String("Line\\x0aBreak ,Tab\\x09")));
    QVERIFY(text.contains(QStringLiteral("Wärme\"Q\" ,Süd")));
    QCOMPARE(lines.at(5), QByteArray("4 devices found."));
    // Sorted: Tavik before OrvelDevs, each by address.
    QVERIFY(lines.at(1).startsWith("tavik ") && lines.at(1).contains("10.232.0.31"));
    QVERIFY(lines.at(2).contains("10.232.0.32"));
    QVERIFY(lines.at(3).startsWith("orveldevs ") && lines.at(3).contains("10.232.0.41"));
    // Aligned: every row's address starts in the title's column.
    const qsizetype column = lines.at(0).indexOf("IP ADDRESS");
    QVERIFY(column > 0);
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(lines.at(i).indexOf("10.232.0."), column);
}

// Heard through two local addresses, and the old family's detail answers
// repeated: once per device by default, every reply with --all.
void TestCli::distinctAndAllReplies()
{
    Simulator simulator;
    QVERIFY(simulator.start(deviceArguments));
    const Lab::SecondAddress second;
    QVERIFY(second.ok());
    const QStringList all = {QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("tavik"), QStringLiteral("orveldevs")};

    const QStringList scan = {QStringLiteral("scan"), QStringLiteral("--seconds"), hearingSeconds(), QStringLiteral("--format"),
                              QStringLiteral("json")};
    const CliRun distinct = runCli(home.path(), scan);
    QVERIFY(distinct.finished);
    QCOMPARE(distinct.exitCode, 0);
    QString problem;
    QList<QStringList> identities;
    for (const QJsonObject &object : jsonLines(distinct.out, &problem)) {
        QStringList row = rowOf(object, &problem);
        const QString local = row.takeLast();
        QVERIFY2(local == QLatin1String("10.231.0.1") || local == QLatin1String("10.231.0.3"), qPrintable(local));
        identities.append(row);
    }
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(describe(sorted(identities)), describe(sorted(expectedDevices)));

    const CliRun every = runCli(home.path(), scan + QStringList{QStringLiteral("--all")});
    QVERIFY(every.finished);
    QCOMPARE(every.exitCode, 0);
    QSet<QString> heard;
    int replies = 0;
    for (const QJsonObject &object : jsonLines(every.out, &problem)) {
        const QStringList row = rowOf(object, &problem);
        heard.insert(row.join(u'\x1f'));
        ++replies;
    }
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Each device through each address, and more replies than that.
    QSet<QString> wanted;
    for (const QStringList &row : expectedOf(all) + expectedOf(all, QStringLiteral("10.231.0.3")))
        wanted.insert(row.join(u'\x1f'));
    QCOMPARE(heard, wanted);
    QVERIFY2(replies > wanted.size(), qPrintable(QString::number(replies)));

    // The table says how many replies stand for how many devices.
    const CliRun table = runCli(home.path(), {QStringLiteral("scan"), QStringLiteral("--seconds"), hearingSeconds(),
                                              QStringLiteral("--family"), QStringLiteral("tavik"), QStringLiteral("--all")});
    QVERIFY(table.finished);
    QCOMPARE(table.exitCode, 0);
    QVERIFY2(table.out.endsWith("4 replies from 2 devices.\n"), table.out.constData());
}

// An old device whose first answer comes late answers the other device's
// detail request first: its reply is decoded without the MAC address, and
// again with it once its own first answer has come. Still one device, whose
// line carries the MAC address, in every format.
void TestCli::slowFirstAnswer()
{
    const QString prompt = QStringLiteral("family=old,ip=10.232.0.11,name=Prompt,serial=OLD-11,mac=02:5c:11:d1:ea:11");
    const QString slow = QStringLiteral("family=old,ip=10.232.0.12,name=Slow,serial=OLD-12,mac=02:5c:11:d1:ea:12,fault=late-first:%1");
    const QStringList scan = {QStringLiteral("scan"), QStringLiteral("--seconds"), hearingSeconds(), QStringLiteral("--family"),
                              QStringLiteral("old")};
    const QStringList expected = {QStringLiteral("10.232.0.11 02-5c-11-d1-ea-11"), QStringLiteral("10.232.0.12 02-5c-11-d1-ea-12")};
    const auto addressesAndMacs = [](const QList<QJsonObject> &objects) {
        QStringList found;
        for (const QJsonObject &object : objects)
            found.append(object.value(QStringLiteral("ip")).toString() + u' ' + object.value(QStringLiteral("mac")).toString());
        return found;
    };
    QString problem;

    {
        // A first answer that comes after the search: the line waits for
        // it until the end, then goes without the MAC address.
        Simulator simulator;
        QVERIFY(simulator.start({QStringLiteral("--device"), prompt, QStringLiteral("--device"), slow.arg(hearingSeconds().toInt() * 1000 + 2000)}));
        const CliRun json = runCli(home.path(), scan + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(json.exitCode, 0);
        QCOMPARE(addressesAndMacs(jsonLines(json.out, &problem)), QStringList({expected.first(), QStringLiteral("10.232.0.12 ")}));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    Simulator simulator;
    QVERIFY(simulator.start({QStringLiteral("--device"), prompt, QStringLiteral("--device"), slow.arg(400)}));

    // Every reply as it came: the slow device's first one without the MAC.
    const CliRun every = runCli(home.path(), scan + QStringList{QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--all")});
    QCOMPARE(every.exitCode, 0);
    QStringList slowReplies;
    for (const QString &reply : addressesAndMacs(jsonLines(every.out, &problem))) {
        if (reply.startsWith(QLatin1String("10.232.0.12")))
            slowReplies.append(reply);
    }
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(slowReplies.size() >= 2 && slowReplies.first() == QLatin1String("10.232.0.12 ") && slowReplies.last() == expected.last(),
             qPrintable(slowReplies.join(u'|')));
    const CliRun everyTable = runCli(home.path(), scan + QStringList{QStringLiteral("--all")});
    QCOMPARE(everyTable.exitCode, 0);
    QVERIFY2(everyTable.out.endsWith(" from 2 devices.\n"), everyTable.out.constData());

    const CliRun json = runCli(home.path(), scan + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(json.exitCode, 0);
    QStringList lines = addressesAndMacs(jsonLines(json.out, &problem));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    lines.sort();
    QCOMPARE(lines, expected);

    const CliRun csv = runCli(home.path(), scan + QStringList{QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(csv.exitCode, 0);
    QList<QStringList> rows;
    QVERIFY(Csv::read(csv.out, &rows));
    rows.removeFirst();
    QStringList cells;
    for (const QStringList &row : std::as_const(rows))
        cells.append(row.value(1) + u' ' + row.value(5));
    QCOMPARE(cells, expected);

    const CliRun table = runCli(home.path(), scan);
    QCOMPARE(table.exitCode, 0);
    const QList<QByteArray> tableLines = table.out.split('\n');
    // Title, two devices, the count line, and the end of the last line.
    QCOMPARE(tableLines.size(), 5);
    QVERIFY(tableLines.at(1).contains("10.232.0.11") && tableLines.at(1).contains("02-5c-11-d1-ea-11"));
    QVERIFY(tableLines.at(2).contains("10.232.0.12") && tableLines.at(2).contains("02-5c-11-d1-ea-12"));
    QCOMPARE(tableLines.at(3), QByteArray("2 devices found."));
}

void TestCli::familySelection()
{
    Simulator simulator;
    QVERIFY(simulator.start(deviceArguments));
    const int mark = simulator.mark();
    const CliRun run = runCli(home.path(), {QStringLiteral("scan"), QStringLiteral("--seconds"), hearingSeconds(), QStringLiteral("--family"),
                                            QStringLiteral("tavik"), QStringLiteral("--family"), QStringLiteral("orveldevs"),
                                            QStringLiteral("--family"), QStringLiteral("tavik"), QStringLiteral("--format"), QStringLiteral("csv")});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QList<QStringList> rows;
    QVERIFY(Csv::read(run.out, &rows));
    rows.removeFirst();
    QString problem;
    rows = withoutLabMarks(rows, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(describe(rows), describe(asCsvCells(expectedOf({QStringLiteral("tavik"), QStringLiteral("orveldevs")}))));
    // Only the two families' probes went out.
    QVERIFY(simulator.waitForLine(QStringLiteral("probe orvel"), mark));
    for (const QString &line : deviceTraffic(simulator, mark))
        QVERIFY2(line.startsWith(QLatin1String("probe tavik")) || line.startsWith(QLatin1String("probe orvel")), qPrintable(line));
}

void TestCli::nothingFound()
{
    // No simulator: nobody answers.
    for (const QString &format : {QStringLiteral("json"), QStringLiteral("csv"), QStringLiteral("table")}) {
        const CliRun run = runCli(home.path(), {QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("1"),
                                                QStringLiteral("--format"), format});
        QVERIFY(run.finished);
        // A search without a result is told apart by the exit code, so a script need not look at
        // the output. JSON is then empty, CSV keeps its title row and the table its count line.
        QCOMPARE(run.exitCode, 1);
        if (format == QLatin1String("json"))
            QCOMPARE(run.out, QByteArray());
        else if (format == QLatin1String("csv"))
            QCOMPARE(run.out, QByteArray("family,ip,name,serial,firmware,mac,local,conflict,outside\r\n"));
        else
            QCOMPARE(run.out, QByteArray("0 devices found.\n"));
    }
}

void TestCli::noUsableInterface()
{
    // Asked to search for an hour, it ends long before: nothing was tried.
    // Under Wine a program in the empty namespace may take some ten seconds
    // to start (cause not found; by hand it takes 0.2 s), more on a busy
    // machine.
    const CliRun run = runCli(home.path(), {QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("3600")}, Lab::emptyNamespace());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 4);
    QCOMPARE(run.out, QByteArray());
    QVERIFY(run.err.startsWith("skelvo-cli: "));
    QCOMPARE(run.err.count('\n'), 1);

    const CliRun tavik = runCli(home.path(), {QStringLiteral("set"), QStringLiteral("tavik"), QStringLiteral("TV000031"),
                                              QStringLiteral("--automatic")}, Lab::emptyNamespace());
    QVERIFY(tavik.finished);
    QCOMPARE(tavik.exitCode, 4);

    // Only the broadcasting commands say so; these connect to the address
    // and find no way there.
    for (const QStringList &command : {QStringList{QStringLiteral("get"), QStringLiteral("10.232.0.51")},
                                       QStringList{QStringLiteral("set"), QStringLiteral("orveldevs"), QStringLiteral("10.232.0.51"),
                                                   QStringLiteral("--automatic")}}) {
        const CliRun run = runCli(home.path(), command, Lab::emptyNamespace());
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith("skelvo-cli: ") && run.err.count('\n') == 1, run.err.constData());
    }
}

// A row is a command line that has to be refused. The fragments at the top are valid by
// themselves, so that a row built from them breaks one rule and fails for the reason in its name.
void TestCli::badUsageSendsNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QString ip = QStringLiteral("--ip");
    const QString mask = QStringLiteral("--mask");
    const QString gateway = QStringLiteral("--gateway");
    const QStringList setTavik = {QStringLiteral("set"), QStringLiteral("tavik"), QStringLiteral("TV000031")};
    const QStringList setOrvel = {QStringLiteral("set"), QStringLiteral("orveldevs"), QStringLiteral("10.232.0.41")};
    // A complete and valid fixed address. Added to --automatic it leaves the combination as the
    // sole mistake.
    const QStringList fixed = {ip, QStringLiteral("10.232.0.99"), mask, QStringLiteral("255.255.224.0"), gateway, QStringLiteral("10.232.31.254")};

    QTest::addRow("no command") << QStringList();
    QTest::addRow("unknown command") << QStringList{QStringLiteral("discover")};
    QTest::addRow("unknown option") << QStringList{QStringLiteral("scan"), QStringLiteral("--fast")};
    QTest::addRow("seconds zero") << QStringList{QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("0")};
    // One second more than the longest search allowed; interrupted() uses the 3600 that are still
    // accepted.
    QTest::addRow("seconds beyond an hour") << QStringList{QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("3601")};
    QTest::addRow("seconds not whole") << QStringList{QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("1.5")};
    QTest::addRow("seconds negative") << QStringList{QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("-3")};
    // "orvel" is what the simulator calls the family. The program's own name for it is
    // "orveldevs", so this must be refused.
    QTest::addRow("unknown family") << QStringList{QStringLiteral("scan"), QStringLiteral("--family"), QStringLiteral("orvel")};
    QTest::addRow("unknown format") << QStringList{QStringLiteral("scan"), QStringLiteral("--format"), QStringLiteral("xml")};
    QTest::addRow("target not an address") << QStringList{QStringLiteral("scan"), QStringLiteral("--target"), QStringLiteral("10.20.30.256")};
    QTest::addRow("scan with a set option") << QStringList{QStringLiteral("scan"), QStringLiteral("--automatic")};
    QTest::addRow("get without address") << QStringList{QStringLiteral("get")};
    QTest::addRow("get with a name") << QStringList{QStringLiteral("get"), QStringLiteral("device.local")};
    QTest::addRow("set an old device") << QStringList{QStringLiteral("set"), QStringLiteral("old"), QStringLiteral("10.232.0.11"), QStringLiteral("--automatic")};
    QTest::addRow("set without settings") << setTavik;
    // An address without mask and gateway is not completed from elsewhere; the three options
    // belong together.
    QTest::addRow("set with half a fixed address") << setTavik + QStringList{ip, QStringLiteral("10.232.0.99")};
    QTest::addRow("automatic and fixed") << setOrvel + fixed + QStringList{QStringLiteral("--automatic")};
    QTest::addRow("mask with a hole") << setTavik + QStringList{ip, QStringLiteral("10.232.0.99"), mask, QStringLiteral("255.0.255.0"), gateway, QStringLiteral("10.232.31.254")};
    QTest::addRow("mask of zeros") << setOrvel + QStringList{ip, QStringLiteral("10.232.0.99"), mask, QStringLiteral("0.0.0.0"), gateway, QStringLiteral("10.232.31.254")};
    QTest::addRow("address octet too big") << setOrvel + QStringList{ip, QStringLiteral("10.232.0.300"), mask, QStringLiteral("255.255.224.0"), gateway, QStringLiteral("10.232.31.254")};
    QTest::addRow("gateway three parts") << setTavik + QStringList{ip, QStringLiteral("10.232.0.99"), mask, QStringLiteral("255.255.224.0"), gateway, QStringLiteral("10.232.31")};
    QTest::addRow("--serial with --no-check") << setOrvel + QStringList{QStringLiteral("--serial"), QStringLiteral("2A"),
                                                                      QStringLiteral("--no-check"), QStringLiteral("--automatic")};
    // An option given with an empty value differs from one left out. It must not count as a wish
    // to do without the serial number check.
    QTest::addRow("--serial empty") << setOrvel + QStringList{QStringLiteral("--serial"), QString(), QStringLiteral("--automatic")};
    QTest::addRow("--serial on scan") << QStringList{QStringLiteral("scan"), QStringLiteral("--serial"), QStringLiteral("2A")};
    QTest::addRow("--no-check on get") << QStringList{QStringLiteral("get"), QStringLiteral("10.232.0.41"), QStringLiteral("--no-check")};
    QTest::addRow("--serial on set tavik") << setTavik + QStringList{QStringLiteral("--serial"), QStringLiteral("TV000031"),
                                                                     QStringLiteral("--automatic")};
    QTest::addRow("orveldevs address not IPv4") << QStringList{QStringLiteral("set"), QStringLiteral("orveldevs"), QStringLiteral("::1"), QStringLiteral("--automatic")};
    // A Tavik serial number that the set command cannot carry as typed.
    const QStringList automatic = {QStringLiteral("--automatic")};
    const QStringList tavik = {QStringLiteral("set"), QStringLiteral("tavik")};
    // The set command separates its fields with commas. With this serial number the automatic form
    // "INTS:serial,crc,1,10001" would have five fields and not four.
    QTest::addRow("serial with a comma") << tavik + QStringList{QStringLiteral("TV0000,31")} + automatic;
    // The literal is written in two parts because a hex escape takes all hex digits that follow:
    // in one piece, the zeros and digits of the serial number would become part of the character.
    QTest::addRow("serial with a control character") << tavik + QStringList{QStringLiteral("TV\x01" "000031")} + automatic;
    QTest::addRow("serial with a line end") << tavik + QStringList{QStringLiteral("TV000031\n")} + automatic;
    QTest::addRow("serial with DEL") << tavik + QStringList{QStringLiteral("TV000031\x7f")} + automatic;
    // tavikSetCommand() takes the check over the Latin-1 bytes while the command goes out as
    // UTF-8. U+00B9 is one byte in the first and two in the second, so the check would not cover
    // the bytes that are sent.
    QTest::addRow("serial beyond ASCII, within Latin-1") << tavik + QStringList{QStringLiteral("TV00003\u00b9")} + automatic;
    QTest::addRow("serial beyond Latin-1") << tavik + QStringList{QStringLiteral("TV\u6771000031")} + automatic;
}

void TestCli::badUsageSendsNothing()
{
    QFETCH(QStringList, arguments);
    Simulator simulator;
    QVERIFY(simulator.start(deviceArguments));
    const int mark = simulator.mark();

    const CliRun run = runCli(home.path(), arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.startsWith("skelvo-cli: ") && run.err.count('\n') == 1, run.err.constData());

    // A scan of one family afterwards is the fence: whatever the refused
    // command had sent would have arrived before its probe. Its probe leaves
    // however slowly the program starts; hearing the answer is not needed.
    const CliRun fence = runCli(home.path(), {QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("1"),
                                              QStringLiteral("--family"), QStringLiteral("tavik"), QStringLiteral("--format"), QStringLiteral("json")});
    QVERIFY(fence.finished);
    QVERIFY(simulator.waitForLine(QStringLiteral("probe tavik"), mark));
    const QStringList traffic = deviceTraffic(simulator, mark);
    QVERIFY2(traffic.size() == 1 && traffic.first().startsWith(QLatin1String("probe tavik")), qPrintable(traffic.join(u'\n')));
}

// The far devices answer only a probe sent to their network's broadcast
// address or to their own: the limited broadcast stops at the first router.
void TestCli::targetBehindRouter()
{
    const Lab::RoutedNetwork routed;
    QVERIFY2(routed.ok(), qPrintable(routed.error()));
    Simulator far;
    far.setNamespace(routed.farNamespace());
    QVERIFY(far.start({QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.20.30.7,name1=Far,name2=A,serial=TVFAR07,fw=1.07"),
                       QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.20.30.8,name=Far%20B,serial=8,fw=1.a,mac=02:53:0a:14:1e:08"),
                       QStringLiteral("--device"), QStringLiteral("family=old,ip=10.20.30.7,name=FarOld,serial=FAR7,fw=1.00,mac=02:50:0a:14:1e:07")}));

    auto ipsOf = [](const CliRun &run) {
        QString problem;
        QStringList found;
        // The old and the Tavik device share 10.20.30.7: the first one's line
        // comes again with "conflict":true once the second answers.
        for (const QJsonObject &object : jsonLines(run.out, &problem)) {
            const QString device = object.value(QStringLiteral("family")).toString() + u' ' + object.value(QStringLiteral("ip")).toString();
            if (!found.contains(device))
                found.append(device);
        }
        found.sort();
        return found;
    };
    const QStringList scan = {QStringLiteral("scan"), QStringLiteral("--seconds"), hearingSeconds(), QStringLiteral("--format"), QStringLiteral("json")};

    const CliRun unreached = runCli(home.path(), scan);
    QVERIFY(unreached.finished);
    QCOMPARE(unreached.exitCode, 1);
    QCOMPARE(ipsOf(unreached), QStringList());

    const CliRun broadcast = runCli(home.path(), scan + QStringList{QStringLiteral("--target"), Lab::RoutedNetwork::farBroadcast().toString()});
    QVERIFY(broadcast.finished);
    QCOMPARE(broadcast.exitCode, 0);
    // The old family's second stage goes to the target too.
    QCOMPARE(ipsOf(broadcast), QStringList({QStringLiteral("old 10.20.30.7"), QStringLiteral("orveldevs 10.20.30.8"),
                                            QStringLiteral("tavik 10.20.30.7")}));

    // devsim answers a datagram to an address that is not one of the
    // family's devices as it would a broadcast, so one family is asked.
    const CliRun unicast = runCli(home.path(), scan + QStringList{QStringLiteral("--family"), QStringLiteral("orveldevs"), QStringLiteral("--target"),
                                                                  Lab::RoutedNetwork::farAddress(8).toString()});
    QVERIFY(unicast.finished);
    QCOMPARE(unicast.exitCode, 0);
    QCOMPARE(ipsOf(unicast), QStringList({QStringLiteral("orveldevs 10.20.30.8")}));
}

// The wire lines are patterns in which an asterisk stands for any text: for the sender's port in
// each of them, and in some for the check of the serial number too. An empty device means that the
// common ones are enough.
void TestCli::tavikSet_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("wireLine");  // devsim's record of the command
    QTest::addColumn<QString>("device");    // one more Tavik device, if any

    const QStringList fixed = {QStringLiteral("--ip"), QStringLiteral("10.232.0.99"), QStringLiteral("--mask"), QStringLiteral("255.255.224.0"),
                               QStringLiteral("--gateway"), QStringLiteral("10.232.31.254")};
    // The fields of the command are the serial number, its check, the mode, where 1 is automatic,
    // and the port. An automatic command ends there and carries no addresses.
    QTest::addRow("automatic") << QStringList{QStringLiteral("--automatic")} << QStringLiteral("TV000031") << 0
                               << QStringLiteral("tavik-set applied 10.232.0.31 from 10.231.0.1:*: INTS:TV000031,48596,1,10001") << QString();
    QTest::addRow("fixed") << fixed << QStringLiteral("TV000031") << 0
                           << QStringLiteral("tavik-set applied 10.232.0.31 from 10.231.0.1:*: INTS:TV000031,48596,0,10001,182976611,4294959104,182984702") << QString();
    // Octets with leading zeros are read as decimal. The number is 182976611 again, as in the row
    // before; read as octal, 010 would be 8 and the device would get another address.
    QTest::addRow("fixed typed with leading zeros")
        << QStringList{QStringLiteral("--ip"), QStringLiteral("010.232.000.099"), QStringLiteral("--mask"), QStringLiteral("255.255.224.000"),
                       QStringLiteral("--gateway"), QStringLiteral("10.232.31.254")}
        << QStringLiteral("TV000032") << 0
        << QStringLiteral("tavik-set applied 10.232.0.32 from 10.231.0.1:*: INTS:TV000032,19924,0,10001,182976611,4294959104,182984702") << QString();
    // The command is sent although no device has this serial number, because only a missing
    // confirmation can show that. The program then ends with code 1.
    QTest::addRow("nobody has the serial") << QStringList{QStringLiteral("--automatic")} << QStringLiteral("TV000033") << 1
                                           << QStringLiteral("tavik-set unknown-serial - from 10.231.0.1:*: INTS:TV000033,*,1,10001") << QString();

    // Confirmations that end in what devices put after a text.
    const QString automaticSet = QStringLiteral("tavik-set applied 10.232.0.%1 from 10.231.0.1:*: INTS:%2,*,1,10001");
    // The ending is percent-coded, as other texts in the simulator's arguments are: %0D%0A is a
    // carriage return and a line feed after the serial number in the confirmation.
    const QString confirming = QStringLiteral("family=tavik,ip=10.232.0.%1,serial=%2,confirmend=%3");
    const struct
    {
        const char *row;
        int host;
        const char *ending;
    } endings[] = {
        {"confirmation ends in a line end", 34, "%0D%0A"},
        {"confirmation ends in NUL padding", 35, "%00%00%00%00"},
        {"confirmation ends in spaces", 36, "%20%20"},
    };
    for (const auto &ending : endings) {
        const QString serial = QStringLiteral("TV0000%1").arg(ending.host);
        QTest::addRow("%s", ending.row) << QStringList{QStringLiteral("--automatic")} << serial << 0
                                        << automaticSet.arg(ending.host).arg(serial)
                                        << confirming.arg(ending.host).arg(serial, QLatin1String(ending.ending));
    }
    // Only what devices put after a text goes: a longer serial is another device's.
    QTest::addRow("confirmation names a longer serial number")
        << QStringList{QStringLiteral("--automatic")} << QStringLiteral("TV000037") << 1 << automaticSet.arg(37).arg(QStringLiteral("TV000037"))
        << confirming.arg(37).arg(QStringLiteral("TV000037"), QStringLiteral("X"));
}

void TestCli::tavikSet()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, serial);
    QFETCH(int, exitCode);
    QFETCH(QString, wireLine);
    QFETCH(QString, device);
    Simulator simulator;
    QVERIFY(simulator.start(device.isEmpty() ? deviceArguments : deviceArguments + QStringList{QStringLiteral("--device"), device}));
    const int mark = simulator.mark();

    // The wait for a confirmation starts when the command goes out, however
    // long the program took to start.
    qint64 commandMs = -1;
    const CliRun run = runCli(home.path(), QStringList{QStringLiteral("set"), QStringLiteral("tavik"), serial} + settings, QString(),
                              runTimeoutMs(), [&](const QElapsedTimer &clock) {
                                  if (simulator.waitForLine(QStringLiteral("tavik-set"), mark, runTimeoutMs()))
                                      commandMs = clock.elapsed();
                              });
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(commandMs >= 0);
    const QStringList commands = simulator.linesStartingWith(QStringLiteral("tavik-set"), mark);
    QCOMPARE(commands.size(), 1);
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(wireLine, QRegularExpression::UnanchoredWildcardConversion));
    QVERIFY2(QRegularExpression(QLatin1Char('^') + pattern.pattern() + QLatin1Char('$')).match(commands.first()).hasMatch(),
             qPrintable(commands.first()));
    if (exitCode == 0) {
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out.count('\n'), 1);
        QVERIFY(run.out.contains(serial.toUtf8()));
    } else {
        QCOMPARE(run.out, QByteArray());
        QVERIFY(run.err.startsWith("skelvo-cli: ") && run.err.contains(serial.toUtf8()));
        // Waited the five seconds for a confirmation, not much longer.
        QVERIFY2(run.elapsedMs >= 4900 && run.elapsedMs - commandMs < 5000 + 3000 * Speed::sanitizerFactor,
                 qPrintable(QStringLiteral("%1 ms, the command after %2 ms").arg(run.elapsedMs).arg(commandMs)));
    }
}

void TestCli::orvelDevsGet_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("exitCode");
    // Which stream this text belongs to depends on the exit code: with 0 it is the whole of
    // standard output, otherwise a part of the message.
    QTest::addColumn<QString>("output");  // stdout, or what stderr must contain

    QTest::addRow("settings") << QStringLiteral("family=orvel,ip=10.232.0.51,ipmode=1,netmask=255.255.0.0,gateway=10.232.0.254") << 0
                              << QStringLiteral(R"({"ipMode":1,"address":"10.232.0.51","netmask":"255.255.0.0","gateway":"10.232.0.254"})");
    // Code 3 means that the device did answer, but with something the program cannot use. The rows
    // below get 1, because no answer came at all.
    QTest::addRow("answer not JSON") << QStringLiteral("family=orvel,ip=10.232.0.51,fault=rpc-garbage") << 3
                                     << QStringLiteral("Invalid response from device (JSON parse error).");
    QTest::addRow("silent device") << QStringLiteral("family=orvel,ip=10.232.0.51,fault=rpc-silent") << 1
                                   << QStringLiteral("Device did not respond to parameter request.");
    QTest::addRow("connection refused") << QStringLiteral("family=orvel,ip=10.232.0.51,fault=no-rpc") << 1
                                        << QStringLiteral("Connection error:Connection refused");
    QTest::addRow("connection reset") << QStringLiteral("family=orvel,ip=10.232.0.51,fault=rpc-reset") << 1
                                      << QStringLiteral("the connection closed before the device answered");
}

void TestCli::orvelDevsGet()
{
    QFETCH(QString, device);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    Simulator simulator;
    QVERIFY(simulator.start({QStringLiteral("--device"), device}));

    const CliRun run = runCli(home.path(), {QStringLiteral("get"), QStringLiteral("10.232.0.51")});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0) {
        const QJsonDocument got = QJsonDocument::fromJson(run.out);
        // Compared as parsed documents, so spaces and the order of the members may differ. The
        // line count after it still asks for a single line.
        QCOMPARE(got, QJsonDocument::fromJson(output.toUtf8()));
        QCOMPARE(run.out.count('\n'), 1);
        QCOMPARE(run.err, QByteArray());
    } else {
        QCOMPARE(run.out, QByteArray());
        const bool said = run.err.contains(output.toUtf8())
            || resetUnseenByWine(run.err, device, QStringLiteral("Device did not respond to parameter request."));
        QVERIFY2(said && run.err.count('\n') == 1, run.err.constData());
    }
}

void TestCli::orvelDevsSet_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("wire");  // rpc lines devsim printed: address, method, bytes
    QTest::addColumn<QString>("message");   // what stderr must contain on failure

    // The requests are compared as text, with their spaces, the order of the parameters and the id
    // numbers. A change in how the program writes them shows up here even if it is still the same
    // JSON.
    const QString get = QStringLiteral(R"(10.232.0.51 config.get: {"jsonrpc": "2.0", "method": "config.get", "params": ["inet_ipmode", "inet_address", "inet_netmask", "inet_gateway"], "id": 4858})");
    const QString reboot = QStringLiteral(R"(10.232.0.51 reboot: {"jsonrpc": "2.0", "method": "reboot", "params": null, "id": 1257})");
    // For automatic mode only the mode is new. The address, mask and gateway are those the device
    // gave in its answer to config.get, written back unchanged.
    const QString setAutomatic = QStringLiteral(R"(10.232.0.51 config.set: {"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":1, "inet_address":"10.232.0.51", "inet_netmask":"255.255.224.0", "inet_gateway":"10.232.31.254"}, "id": 8796})");
    const QString setFixed = QStringLiteral(R"(10.232.0.51 config.set: {"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":0, "inet_address":"10.232.0.60", "inet_netmask":"255.255.0.0", "inet_gateway":"10.232.0.254"}, "id": 8796})");
    const QStringList automatic = {QStringLiteral("--automatic")};
    const QStringList fixed = {QStringLiteral("--ip"), QStringLiteral("10.232.0.60"), QStringLiteral("--mask"), QStringLiteral("255.255.0.0"),
                               QStringLiteral("--gateway"), QStringLiteral("10.232.0.254")};
    const QString plain = QStringLiteral("family=orvel,ip=10.232.0.51");

    // The three calls of a complete run, in their order: read the settings, write them, restart
    // the device.
    QTest::addRow("automatic keeps the reported texts") << plain << automatic << 0 << QStringList{get, setAutomatic, reboot} << QString();
    QTest::addRow("fixed") << plain << fixed << 0 << QStringList{get, setFixed, reboot} << QString();
    QTest::addRow("written where the device says it is")
        << QStringLiteral("family=orvel,ip=10.232.0.51,reported=10.232.0.52,ipmode=1,netmask=255.255.255.0,gateway=10.232.0.1") << automatic << 0
        << QStringList{get, QStringLiteral(R"(10.232.0.52 config.set: {"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":1, "inet_address":"10.232.0.52", "inet_netmask":"255.255.255.0", "inet_gateway":"10.232.0.1"}, "id": 8796})"),
                       QStringLiteral(R"(10.232.0.52 reboot: {"jsonrpc": "2.0", "method": "reboot", "params": null, "id": 1257})")}
        << QString();
    // A result of false does not stop the program from sending the restart, as the reboot line
    // shows. The failure is still reported with code 3.
    QTest::addRow("result false") << plain + QStringLiteral(",fault=rpc-false@set") << fixed << 3 << QStringList{get, setFixed, reboot}
                                  << QStringLiteral("status: Failed");
    // An error answer, unlike a result of false, ends the run before the restart: the list stops
    // at config.set.
    QTest::addRow("error answer") << plain + QStringLiteral(",fault=rpc-error@set") << fixed << 3 << QStringList{get, setFixed}
                                  << QStringLiteral("Configuration error: Settings rejected by device");
    QTest::addRow("silent on set") << plain + QStringLiteral(",fault=rpc-silent@set") << automatic << 1 << QStringList{get, setAutomatic}
                                   << QStringLiteral("Device failed to respond to parameter changes.");
    // Settings are not written unless they could be read first, so only the first call is on the
    // wire.
    QTest::addRow("silent on get") << plain + QStringLiteral(",fault=rpc-silent@get") << automatic << 1 << QStringList{get}
                                   << QStringLiteral("Device did not respond to parameter request.");
    // No connection is made at all, so the simulator has nothing to print and the list is empty.
    QTest::addRow("connection refused") << plain + QStringLiteral(",fault=no-rpc") << fixed << 1 << QStringList()
                                        << QStringLiteral("Connection error:Connection refused");
    QTest::addRow("reset on set") << plain + QStringLiteral(",fault=rpc-reset@set") << fixed << 1 << QStringList{get, setFixed}
                                  << QStringLiteral("the connection closed before the device answered");
}

void TestCli::orvelDevsSet()
{
    QFETCH(QString, device);
    QFETCH(QStringList, settings);
    QFETCH(int, exitCode);
    QFETCH(QStringList, wire);
    QFETCH(QString, message);
    Simulator simulator;
    QVERIFY(simulator.start({QStringLiteral("--device"), device}));
    const int mark = simulator.mark();

    const CliRun run = runCli(home.path(), QStringList{QStringLiteral("set"), QStringLiteral("orveldevs"), QStringLiteral("10.232.0.51")} + settings);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, exitCode);
    // With no call expected there is no line to wait for, and last() must not be called on an
    // empty list.
    if (!wire.isEmpty())
        // The last call's own line (address and method): the program may end
        // before the simulator has printed it.
        QVERIFY(simulator.waitForLine(QStringLiteral("rpc ") + wire.last().section(u':', 0, 0) + u' ', mark));

    // "rpc LOCAL-IP METHOD from IP:PORT [FAULTS]: BYTES", without the port and faults.
    const QRegularExpression rpcLine(QStringLiteral(R"(^rpc (\S+) (\S+) from 10\.231\.0\.1:\d+(?: \[[^\]]*\])?: (.*)$)"));
    QStringList seen;
    // Built into the form of the expected texts, "address method: bytes". The fault list in
    // brackets is optional in the pattern because a device without a fault prints none.
    for (const QString &line : simulator.linesStartingWith(QStringLiteral("rpc "), mark)) {
        const QRegularExpressionMatch match = rpcLine.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        seen.append(match.captured(1) + u' ' + match.captured(2) + QLatin1String(": ") + match.captured(3));
    }
    // The order of the calls is part of the comparison, and a call too many or too few fails as
    // well.
    QCOMPARE(seen, wire);

    if (exitCode == 0) {
        QCOMPARE(run.err, QByteArray());
        QVERIFY2(run.out.contains("Success") && run.out.count('\n') == 1, run.out.constData());
    } else {
        QCOMPARE(run.out, QByteArray());
        const bool said = run.err.contains(message.toUtf8())
            || resetUnseenByWine(run.err, device, QStringLiteral("Device failed to respond to parameter changes."));
        QVERIFY2(said && run.err.count('\n') == 1, run.err.constData());
    }
}

void TestCli::interrupted_data()
{
    QTest::addColumn<int>("signalNumber");  // on Linux
    QTest::addColumn<QString>("sessionEnd");  // under Wine: how the session ends, if it does
    QTest::addRow("Ctrl+C") << int(SIGINT) << QString();
    QTest::addRow("SIGTERM") << int(SIGTERM) << QString();
    // A Linux session hangs up its terminal's programs; a Windows one tells
    // the program's top-level windows, never the console handler of a
    // program that loads user32.dll.
    QTest::addRow("logoff") << int(SIGHUP) << QStringLiteral("logoff");
    QTest::addRow("shutdown") << 0 << QStringLiteral("shutdown");
}

// Ends at once, not after the hour it was asked to search, with what it had.
void TestCli::interrupted()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, sessionEnd);
    const bool wine = !windowsLog().isEmpty();
    if (signalNumber != SIGINT && sessionEnd.isEmpty() && wine)
        QSKIP("Windows has no SIGTERM: Wine ends the process (it turns only SIGINT into Ctrl+C)");
    if (!wine && signalNumber == 0)
        QSKIP("Linux ends a session's programs with SIGTERM or SIGHUP, both above");
    const QString sessionEnder = qEnvironmentVariable("SKELVO_SESSION_END");
    if (wine && !sessionEnd.isEmpty() && sessionEnder.isEmpty())
        QSKIP("SKELVO_SESSION_END names no program that ends a Wine session (scripts/windows-stage.sh)");
    Simulator simulator;
    QVERIFY(simulator.start(deviceArguments));

    const QString log = ownLogPath(home.path());
    const qint64 logBefore = QFileInfo(log).size();
    QProcess process;
    prepare(process, home.path());
    process.start(cliPath(), {QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("3600"), QStringLiteral("--format"),
                              QStringLiteral("csv")});
    QVERIFY(process.waitForStarted());
    const auto logSince = [&] {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(qMax<qint64>(0, logBefore)))
            return QString();
        return QString::fromUtf8(file.readAll());
    };
    // Interrupted once the program has decoded every device (its log says
    // so), not merely once the simulator has sent the replies: a slow build
    // may still hold some of them unread.
    const auto foundSoFar = [&] {
        const QString text = logSince();
        int found = 0;
        for (const QStringList &device : expectedDevices)
            found += text.contains(QStringLiteral("| IP: \"%1\" |").arg(device.at(1))) ? 1 : 0;
        return found;
    };
    QTRY_COMPARE_WITH_TIMEOUT(foundSoFar(), int(expectedDevices.size()), runTimeoutMs());

    if (wine && !sessionEnd.isEmpty()) {
        // The ender, itself a Windows program, answers once the program has
        // ended or its windows stopped answering: how long Wine takes to
        // start it is no part of the program's end.
        QProcess ender;
        ender.setProcessChannelMode(QProcess::MergedChannels);
        ender.start(sessionEnder, {sessionEnd, QStringLiteral("skelvo-cli.exe")});
        QVERIFY(ender.waitForFinished(runTimeoutMs()));
        const QByteArray told = ender.readAll();
        QVERIFY2(ender.exitStatus() == QProcess::NormalExit && ender.exitCode() == 0, told.constData());
        QVERIFY2(process.waitForFinished(runTimeoutMs()), told.constData());
    } else if (wine) {
        // Wine turns the signal into Ctrl+C; a busy machine may take seconds
        // over it, still nothing beside the hour.
        ::kill(pid_t(process.processId()), signalNumber);
        QVERIFY(process.waitForFinished(runTimeoutMs()));
    } else {
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(process.processId()), signalNumber);
        QVERIFY(process.waitForFinished(3000 * Speed::sanitizerFactor));
        QVERIFY2(clock.elapsed() < 1000 * Speed::sanitizerFactor, qPrintable(QString::number(clock.elapsed())));
    }
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);

    QList<QStringList> rows;
    QVERIFY(Csv::read(process.readAllStandardOutput(), &rows));
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.takeFirst(), csvColumns);
    QCOMPARE(rows.size(), expectedDevices.size());
    // It ended as it ends by itself: the search stopped, every socket closed.
    const QStringList lines = logSince().split(logLineEnd(), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.last().endsWith(QLatin1String("  DEBUG   All sockets closed and scheduled for deletion.")), qPrintable(lines.last()));
    QCOMPARE(lines.filter(QStringLiteral("  DEBUG   Search stoped.")).size(), 1);
}

void TestCli::logFile()
{
    Simulator simulator;
    QVERIFY(simulator.start(deviceArguments));
    const QStringList scan = {QStringLiteral("scan"), QStringLiteral("--seconds"), hearingSeconds(), QStringLiteral("--family"),
                              QStringLiteral("tavik"), QStringLiteral("--format"), QStringLiteral("json")};

    // By default the window's own log, appended.
    const QString ownLog = ownLogPath(home.path());
    QFile::remove(ownLog);
    QCOMPARE(runCli(home.path(), scan).exitCode, 0);
    QCOMPARE(runCli(home.path(), scan).exitCode, 0);
    QFile log(ownLog);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    QCOMPARE(text.count(QLatin1String("  DEBUG   Search started.") + logLineEnd()), 2);
    QVERIFY(text.contains(QLatin1String("  DEBUG   Sent \"IDENTIFY?\" to 255.255.255.255 from \"10.231.0.1\" via")));
    QCOMPARE(text.count(QLatin1String("\" | IP: \"10.232.0.31\" | SN: \"TV000031\" | FW: \"1.07\"") + logLineEnd()), 2);
    QVERIFY(QRegularExpression(QStringLiteral(R"(^\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d  DEBUG   Search started\.)")
                                   + QRegularExpression::escape(logLineEnd()),
                               QRegularExpression::MultilineOption)
                .match(text)
                .hasMatch());

    // --log elsewhere; the program's own log is left alone.
    const QString chosen = home.path() + QStringLiteral("/chosen.log");
    const qint64 before = QFileInfo(ownLog).size();
    QCOMPARE(runCli(home.path(), scan + QStringList{QStringLiteral("--log"), chosen}).exitCode, 0);
    QFile chosenLog(chosen);
    QVERIFY(chosenLog.open(QIODevice::ReadOnly));
    QVERIFY(chosenLog.readAll().contains(" DEBUG   Search started."));
    QCOMPARE(QFileInfo(ownLog).size(), before);

    // A log that cannot be opened costs the lines, never the scan.
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("a-folder.log")));
    const CliRun unopenable = runCli(home.path(), scan + QStringList{QStringLiteral("--log"), home.path() + QStringLiteral("/a-folder.log")});
    QCOMPARE(unopenable.exitCode, 0);
    QCOMPARE(unopenable.out.count('\n'), 2);
}

// A person at a terminal sees the countdown; a pipe gets none of it (the
// scans above check an empty standard error).
void TestCli::progressOnTerminalOnly()
{
    Simulator simulator;
    QVERIFY(simulator.start(deviceArguments));
    QProcess process;
    prepare(process, home.path());
    // script gives the command a terminal; its standard output is dropped, so
    // what comes back is standard error alone.
    const QString seconds = QString::number(hearingSeconds().toInt() + 1);
    process.start(QStringLiteral("script"),
                  {QStringLiteral("-qfec"),
                   QStringLiteral("'%1' scan --seconds %2 --family tavik --format json 2>&1 >/dev/null").arg(cliPath(), seconds),
                   QStringLiteral("/dev/null")});
    QVERIFY(process.waitForFinished(runTimeoutMs()));
    QCOMPARE(process.exitCode(), 0);
    QByteArray shown = process.readAllStandardOutput();
    if (!windowsLog().isEmpty()) {
        // Wine's console redraws the line with cursor sequences where a
        // Windows console takes the carriage return itself; what is left is
        // what a person sees, each redraw starting the line again.
        static const QRegularExpression cursor(QStringLiteral("\x1b\\[[0-9;?]*[A-Za-z]"));
        shown = QString::fromUtf8(shown).remove(cursor).toUtf8();
        shown.replace("\r\n", "\n");
        shown.replace('\n', '\r');
    }
    QVERIFY2(shown.contains(QStringLiteral("\rSearching: %1 s left, 0 devices").arg(seconds).toUtf8()), shown.constData());
    QVERIFY2(shown.contains("s left, 2 devices"), shown.constData());
    QVERIFY(!shown.contains("IDENTIFY"));
    QVERIFY(!shown.contains("{"));
    // The line is blanked at the end, so a shell prompt starts clean.
    QVERIFY(shown.endsWith('\r'));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
