/*
 * Runs the command line program as a child process against simulated devices and judges it from
 * three sides: exit code, printed rows and what the simulator logged. Small helpers build device
 * descriptions and plan rows; writePlan puts a plan into a file, runCli runs the program to its
 * end, and jsonLines and results boil its output down to short texts to compare. sentBeyondProbes
 * reads the other side, the simulator's log. A simulator must be up before the program starts, and
 * the tests wait a little before they read its log for things that must not be there. The tests
 * share one temporary home directory and a counter that names the plan files.
 */
#include "lab.h"
#include "simulator.h"
#include "speed.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// skelvo-cli apply in the lab, through real sockets against the simulator:
// a malformed plan and every refusal send nothing, a dry run sends nothing
// but probes, the writes are those of set, --verify tells a device that
// moved from one that stayed, and Ctrl+C ends after the device in progress.
namespace {

// Bounds the wait for one program run. runCli multiplies it by the sanitizer factor; the tests
// that drive a process themselves use it as it is.
constexpr int runTimeoutMs = 60000;
const QString header = QStringLiteral("family,serial,ip,mask,gateway\n");
const QString mask = QStringLiteral("255.255.255.0");
const QString gateway = QStringLiteral("10.231.0.254");

// An address to move a device to; routed() gives the one it starts from. Rows built on this one
// use the mask and gateway above.
QString inside(int index)
{
    return Lab::insideAddress(index).toString();
}

QString routed(int index)
{
    return Lab::deviceAddress(index).toString();
}

// A device description for the simulator's --device option. Index 1 gives serial TV000001 and a
// MAC address ending in 01; the serial is decimal and the MAC byte hexadecimal, so index 31 would
// end in 1f. Settings in extra must bring their own leading comma, as in ",restart=300". They are
// filled in last, so a percent sign in them is not taken for a place marker.
QString tavik(int index, const QString &extra = QString())
{
    return QStringLiteral("family=tavik,ip=%1,serial=TV%2,mac=02:52:00:00:00:%3%4")
        .arg(routed(index))
        .arg(index, 6, 10, QLatin1Char('0'))
        .arg(index, 2, 16, QLatin1Char('0'))
        .arg(extra);
}

// The serial number is left without leading zeros here: index 3 is serial=3, while the program
// prints it as 00000003. The fifth MAC digit pair and those before it are fixed, so only the last
// pair tells two of these devices apart.
QString orvel(int index, const QString &extra = QString())
{
    return QStringLiteral("family=orvel,ip=%1,serial=%2,mac=02:53:00:00:00:%3%4")
        .arg(routed(index))
        .arg(index)
        .arg(index, 2, 16, QLatin1Char('0'))
        .arg(extra);
}

// All five values go in with one arg call, so text from one cannot be mistaken for the marker of
// another. The row ends with its own line feed, so rows can simply be added to the header.
QString fixedRow(const QString &family, const QString &serial, const QString &ip)
{
    return QStringLiteral("%1,%2,%3,%4,%5\n").arg(family, serial, ip, mask, gateway);
}

// A row whose new address is in the routed device range.
QString routedRow(const QString &family, const QString &serial, const QString &ip)
{
    return QStringLiteral("%1,%2,%3,255.255.224.0,10.232.31.254\n").arg(family, serial, ip);
}

// The exit code stays -1 unless the program ended by itself in time, so a hang or a crash fails
// the comparison with whichever code a test expects.
struct CliRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Points the program's data and home directories into the test's own directory, so a run neither
// reads nor changes those of the user. It must be called before the process starts, since a
// running process keeps the environment it was started with.
void prepare(QProcess &process, const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("HOME"), home);
    process.setProcessEnvironment(environment);
}

// Runs the program to its end and collects what it printed. An empty netns runs it where the test
// runs, and an empty language leaves the locale as inherited. Because it blocks, tests that must
// act during a run start the process themselves.
CliRun runCli(const QString &home, const QStringList &arguments, const QString &netns = QString(),
             const QString &language = QString())
{
    QProcess process;
    prepare(process, home);
    if (!language.isEmpty()) {
        QProcessEnvironment environment = process.processEnvironment();
        // These variables take precedence over LANG, so a value inherited from the machine would
        // win over the language asked for.
        for (const char *stronger : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            environment.remove(QString::fromLatin1(stronger));
        environment.insert(QStringLiteral("LANG"), language);
        // The environment fetched above is a copy, so the change has no effect until it is set
        // again.
        process.setProcessEnvironment(environment);
    }
    if (netns.isEmpty())
        process.start(qEnvironmentVariable("SKELVO_CLI"), arguments);
    else
        Lab::startInNamespace(process, netns, qEnvironmentVariable("SKELVO_CLI"), arguments);
    CliRun run;
    // After a timeout or a crash there is no meaningful exit code, so the default is kept. If the
    // process is still running, it is killed when the QProcess goes out of scope at the return.
    if (process.waitForFinished(runTimeoutMs * Speed::sanitizerFactor) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    // Read in both cases, so a failed run still shows what was printed up to then.
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Expects one JSON object per line. The line feed at the end leaves an empty last piece, which is
// skipped. A line that is not JSON becomes an empty object instead of vanishing, so the number of
// rows still counts it and the comparison fails.
QList<QJsonObject> jsonLines(const QByteArray &out)
{
    QList<QJsonObject> objects;
    for (const QByteArray &line : out.split('\n')) {
        if (!line.isEmpty())
            objects.append(QJsonDocument::fromJson(line).object());
    }
    return objects;
}

// "result" of each row, with "reason" or "verified" where the row has one.
QStringList results(const QList<QJsonObject> &rows)
{
    // A row with result "confirmed" and verified false becomes "confirmed unverified". Without a
    // "verified" member the bare result is kept, so runs without --verify compare with single
    // words.
    QStringList texts;
    for (const QJsonObject &row : rows) {
        QString text = row.value(QLatin1String("result")).toString();
        if (row.contains(QLatin1String("verified")))
            text += row.value(QLatin1String("verified")).toBool() ? QStringLiteral(" verified") : QStringLiteral(" unverified");
        texts.append(text);
    }
    return texts;
}

// What the simulator saw that is more than a probe: set commands,
// connections and requests of the configuration service.
QStringList sentBeyondProbes(Simulator &simulator, int from = 0)
{
    // The lines keep the order in which the simulator wrote them, so two runs can be compared line
    // by line. Returning the lines and not a count lets a failed comparison print what was sent.
    // Bare connections are collected as well, so opening one without a request already breaks a
    // test that expects nothing.
    QStringList lines;
    for (const QString &line : simulator.linesSince(from)) {
        if (line.startsWith(QLatin1String("tavik-set ")) || line.startsWith(QLatin1String("connection "))
            || line.startsWith(QLatin1String("rpc ")) || line.startsWith(QLatin1String("ignored ")))
            lines.append(line);
    }
    return lines;
}

// A line of the simulator without the asker's port, which differs from run to run.
QString withoutPort(QString line)
{
    static const QRegularExpression port(QStringLiteral(" from ([0-9.]+):[0-9]+"));
    return line.replace(port, QStringLiteral(" from \\1"));
}

} // namespace

// Qt Test calls the private slots in the order they are declared, all on one object, so the home
// directory and what the program stored there carry over from one test to the next.
class tst_Apply : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before each test function and before each row of a data-driven one,
    // whereas initTestCase runs just once.
    void init() { SKELVO_REQUIRE_LAB(); }
    void malformedPlanSendsNothing_data();
    void malformedPlanSendsNothing();
    void dryRunSendsNothing();
    void wrongMacSaysWhatWasHeard();
    void refusalSendsNothing_data();
    void refusalSendsNothing();
    void writesAsSetWrites();
    void swappedBoxIsNotWritten();
    void tavikSerialAsTheDeviceGivesIt();
    void verifyTellsMovedFromStayed();
    void verifyWhereTheAddressStays();
    void verifyQuickRestartsWhereTheAddressStays();
    void interruptEndsAfterDeviceInProgress();
    void noUsableInterface();
    void speaksGerman();

private:
    QString writePlan(const QString &text, const QByteArray &bom = QByteArray());

    // Holds the plan files and serves as the program's home. It is deleted with the test object.
    QTemporaryDir home;
    // Counts the plans written, so a test that needs several, as speaksGerman does, never
    // overwrites one it still uses.
    int plans = 0;
};

void tst_Apply::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QVERIFY(home.isValid());
    // Both the program and the simulator are needed. A skip in initTestCase skips all the test
    // functions, so the tests below use both paths without checking them again.
    if (qEnvironmentVariableIsEmpty("SKELVO_CLI") || Lab::simulatorPath().isEmpty())
        QSKIP("SKELVO_CLI or SKELVO_DEVSIM is not set");
}

// Writes the plan under a new name, plan1.csv first, and returns its path, or an empty string if
// the file cannot be opened. The file object closes on return, so the content is complete on disk
// before the program reads it.
QString tst_Apply::writePlan(const QString &text, const QByteArray &bom)
{
    const QString path = home.filePath(QStringLiteral("plan%1.csv").arg(++plans));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // The file is not opened in text mode, so the bytes arrive as given, including a byte order
    // mark and CR LF line ends.
    file.write(bom + text.toUtf8());
    return path;
}

// Each row gives a plan, the line the message must name and part of its reason. Each plan is meant
// to break one rule only, so that the reason can come from nothing else.
void tst_Apply::malformedPlanSendsNothing_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    const QString good = fixedRow(QStringLiteral("tavik"), QStringLiteral("TV000001"), inside(1));
    QTest::addRow("no gateway column") << QStringLiteral("family,serial,ip,mask\ntavik,TV000001,%1,%2\n").arg(inside(1), mask)
                                       << 1 << QStringLiteral("no \"gateway\" column");
    QTest::addRow("a family without settings") << header + good + fixedRow(QStringLiteral("old"), QStringLiteral("A"), inside(2))
                                               << 3 << QStringLiteral("unknown family \"old\"");
    QTest::addRow("an address the editors refuse")
        << header + good + fixedRow(QStringLiteral("tavik"), QStringLiteral("TV000002"), QStringLiteral("10.231.0.256")) << 3
        << QStringLiteral("not an IPv4 address");
    QTest::addRow("a mask with a gap")
        << header + QStringLiteral("tavik,TV000001,%1,255.0.255.0,%2\n").arg(inside(1), gateway) << 2
        << QStringLiteral("not a subnet mask");
    QTest::addRow("a gateway outside the network")
        << header + QStringLiteral("orveldevs,1,%1,%2,10.231.1.1\n").arg(inside(1), mask) << 2
        << QStringLiteral("outside the network");
    QTest::addRow("the network's own address")
        << header + QStringLiteral("tavik,TV000001,10.231.0.128,255.255.255.192,10.231.0.129\n") << 2
        << QStringLiteral("network's own address");
    QTest::addRow("the broadcast address") << header + good + fixedRow(QStringLiteral("tavik"), QStringLiteral("TV000002"), QStringLiteral("10.231.0.255"))
                                           << 3 << QStringLiteral("broadcast address");
    // The gateway is left empty, so the mask alone must be enough to refuse the row.
    QTest::addRow("automatic with a mask") << header + QStringLiteral("tavik,TV000001,automatic,%1,\n").arg(mask) << 2
                                           << QStringLiteral("empty with automatic");
    QTest::addRow("a quoted field that never ends")
        << header + good + QStringLiteral("tavik,\"TV000002,%1,%2,%3\n").arg(inside(2), mask, gateway) << 3
        << QStringLiteral("never ends");
    // With no device row to point at, the message names the header's line.
    QTest::addRow("header only") << header << 1 << QStringLiteral("no device");
}

void tst_Apply::malformedPlanSendsNothing()
{
    QFETCH(QString, plan);
    QFETCH(int, line);
    QFETCH(QString, reason);

    Simulator simulator;
    // The devices are there although none may hear anything: with no simulator listening, an empty
    // log would prove nothing.
    QVERIFY2(simulator.start({QStringLiteral("--device"), tavik(1), QStringLiteral("--device"), tavik(2),
                              QStringLiteral("--device"), orvel(3)}),
             qPrintable(simulator.errors()));
    const QString file = writePlan(plan);
    // No search time is given, because the plan has to be refused before a search begins.
    const CliRun run = runCli(home.path(), {QStringLiteral("apply"), file});
    QCOMPARE(run.exitCode, 2);
    const QString err = QString::fromUtf8(run.err);
    // The message starts with file and line, for example "plan1.csv:3: " after the directory, so
    // the faulty row can be found at once.
    QVERIFY2(err.contains(QStringLiteral("%1:%2: ").arg(file).arg(line)), qPrintable(err));
    QVERIFY2(err.contains(reason), qPrintable(err));
    QVERIFY(run.out.isEmpty());
    // Not even a probe.
    QTest::qWait(200);
    QCOMPARE(simulator.linesStartingWith(QStringLiteral("probe ")), QStringList());
    // Looked at after the wait, so that a packet still on its way when the program ended would be
    // in the log by now.
    QCOMPARE(sentBeyondProbes(simulator), QStringList());
}

void tst_Apply::dryRunSendsNothing()
{
    Simulator simulator;
    QVERIFY2(simulator.start({QStringLiteral("--device"), tavik(1), QStringLiteral("--device"), orvel(3)}),
             qPrintable(simulator.errors()));
    // As a spreadsheet saves it: a byte order mark, CR LF, the columns in
    // another order and case, a note with a comma and a line break, an
    // OrvelDevs serial number with leading zeros.
    const QString plan = QStringLiteral("Serial,Notes,FAMILY,IP,Mask,Gateway,MAC\r\n"
                                        "TV000001,\"Hall, left\r\nsecond line\",tavik,%1,%2,%3,\r\n"
                                        "0003,,OrvelDevs,%4,%2,%3,02-53-00-00-00-03\r\n"
                                        "TV000009,,tavik,automatic,,,\r\n")
                             .arg(inside(1), mask, gateway, inside(2));
    // The three bytes are the UTF-8 byte order mark. They stand right before the first column
    // name, so a reader that kept them would not recognise "Serial".
    const CliRun run = runCli(home.path(), {QStringLiteral("apply"), writePlan(plan, "\xEF\xBB\xBF"), QStringLiteral("--dry-run"),
                                            QStringLiteral("--seconds"), QStringLiteral("1"), QStringLiteral("--format"),
                                            QStringLiteral("json")});
    QCOMPARE(run.exitCode, 1);  // the third row names no device that answered
    const QList<QJsonObject> rows = jsonLines(run.out);
    // The rows come out in the order of the plan, which is what lets the checks below pick them by
    // position.
    QCOMPARE(results(rows), (QStringList{QStringLiteral("planned"), QStringLiteral("planned"), QStringLiteral("not-found")}));
    // "ip" is where the device answers now and "new" is what the plan gives it; a dry run must
    // show both without changing either.
    QCOMPARE(rows.at(0).value(QLatin1String("ip")).toString(), routed(1));
    QCOMPARE(rows.at(0).value(QLatin1String("new")).toString(), inside(1));
    // The plan spells the family "OrvelDevs"; the output uses one lower-case spelling whatever the
    // plan typed.
    QCOMPARE(rows.at(1).value(QLatin1String("family")).toString(), QStringLiteral("orveldevs"));
    QCOMPARE(rows.at(1).value(QLatin1String("mac")).toString(), QStringLiteral("02-53-00-00-00-03"));
    // A device heard is named as scan names it; one not heard as the plan typed it.
    QCOMPARE(rows.at(1).value(QLatin1String("serial")).toString(), QStringLiteral("00000003"));
    QCOMPARE(rows.at(2).value(QLatin1String("serial")).toString(), QStringLiteral("TV000009"));
    QCOMPARE(rows.at(2).value(QLatin1String("new")).toString(), QStringLiteral("automatic"));
    // No address is known for a device that did not answer, so the field reads as empty.
    QCOMPARE(rows.at(2).value(QLatin1String("ip")).toString(), QString());
    // Proves that the search did reach the simulator. Without it the empty list below could also
    // mean that nothing was sent at all.
    QVERIFY(simulator.waitForLine(QStringLiteral("probe ")));
    QTest::qWait(200);
    QCOMPARE(sentBeyondProbes(simulator), QStringList());
}

// A row pinned to a MAC address that the device with its serial number does
// not carry: the table says which MAC address was heard instead.
void tst_Apply::wrongMacSaysWhatWasHeard()
{
    Simulator simulator;
    QVERIFY2(simulator.start({QStringLiteral("--device"), orvel(3)}), qPrintable(simulator.errors()));
    // The row asks for serial number 3 with a MAC address ending in 04, while the simulated device
    // with that serial number has one ending in 03.
    const QString plan = QStringLiteral("family,serial,mac,ip,mask,gateway\n"
                                        "orveldevs,3,02-53-00-00-00-04,%1,%2,%3\n")
                             .arg(inside(2), mask, gateway);
    // JSON is not asked for, because the text looked for below is that of the printed table.
    const CliRun run = runCli(home.path(), {QStringLiteral("apply"), writePlan(plan), QStringLiteral("--dry-run"),
                                            QStringLiteral("--seconds"), QStringLiteral("1")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.contains("not-found  heard only with another MAC address: 02-53-00-00-00-03"), run.out.constData());
    QCOMPARE(sentBeyondProbes(simulator), QStringList());
}

// These plans are well formed, so they get past the checks on the file; what is wrong shows only
// once they are held against each other's rows, the devices heard or this computer. The reason is
// compared with the first refused row only.
void tst_Apply::refusalSendsNothing_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("reason");  // of the first refused row

    const QStringList two = {QStringLiteral("--device"), tavik(1), QStringLiteral("--device"), orvel(3)};
    QTest::addRow("two rows give one address")
        << two << header + fixedRow(QStringLiteral("tavik"), QStringLiteral("TV000001"), inside(1))
                      + fixedRow(QStringLiteral("orveldevs"), QStringLiteral("3"), inside(1))
        << QStringList{QStringLiteral("refused"), QStringLiteral("refused")} << QStringLiteral("line 3 gives %1 too").arg(inside(1));
    QTest::addRow("another device answers from the new address")
        << two << header + routedRow(QStringLiteral("tavik"), QStringLiteral("TV000001"), routed(3))
        << QStringList{QStringLiteral("refused")} << QStringLiteral("answers from %1 already").arg(routed(3));
    // Device 3 would leave the address that device 1 is to take, but a plan may not rely on that.
    // The row of device 3 is fine by itself and stays "planned".
    QTest::addRow("a device that moves away in the same plan still counts")
        << two << header + fixedRow(QStringLiteral("orveldevs"), QStringLiteral("3"), inside(2))
                      + routedRow(QStringLiteral("tavik"), QStringLiteral("TV000001"), routed(3))
        << QStringList{QStringLiteral("planned"), QStringLiteral("refused")} << QStringLiteral("answers from %1 already").arg(routed(3));
    // 3 and 03 are the same serial number. The two new addresses differ, so the clash of addresses
    // tested above cannot be what refuses them.
    QTest::addRow("one device planned twice")
        << two << header + fixedRow(QStringLiteral("orveldevs"), QStringLiteral("3"), inside(1))
                      + fixedRow(QStringLiteral("orveldevs"), QStringLiteral("03"), inside(2))
        << QStringList{QStringLiteral("refused"), QStringLiteral("refused")} << QStringLiteral("planned twice");
    // The replace puts device 4 on the address of device 3, while its serial number and MAC
    // address remain its own. Two devices then answer from one address, and a write to that
    // address could reach either. The Tavik row is unaffected and stays "planned".
    QTest::addRow("an OrvelDevs device on a shared address")
        << (two + QStringList{QStringLiteral("--device"), orvel(4, QStringLiteral(",shared=yes")).replace(routed(4), routed(3))})
        << header + fixedRow(QStringLiteral("orveldevs"), QStringLiteral("4"), inside(1))
                      + fixedRow(QStringLiteral("tavik"), QStringLiteral("TV000001"), inside(2))
        << QStringList{QStringLiteral("refused"), QStringLiteral("planned")} << QStringLiteral("2 devices answer from %1").arg(routed(3));
    QTest::addRow("this computer's own address")
        << two << header + fixedRow(QStringLiteral("tavik"), QStringLiteral("TV000001"), Lab::workstationAddress().toString())
        << QStringList{QStringLiteral("refused")} << QStringLiteral("this computer's own address");
}

void tst_Apply::refusalSendsNothing()
{
    QFETCH(QStringList, devices);
    QFETCH(QString, plan);
    QFETCH(QStringList, expected);
    QFETCH(QString, reason);

    Simulator simulator;
    QVERIFY2(simulator.start(devices), qPrintable(simulator.errors()));
    const CliRun run = runCli(home.path(), {QStringLiteral("apply"), writePlan(plan), QStringLiteral("--seconds"),
                                            QStringLiteral("1"), QStringLiteral("--format"), QStringLiteral("json")});
    // One refused row holds back the whole plan: the run ends with 5, and the rows shown as
    // "planned" are not written either, as the empty log at the end confirms.
    QCOMPARE(run.exitCode, 5);
    const QList<QJsonObject> rows = jsonLines(run.out);
    QCOMPARE(results(rows), expected);
    // Each data row expects at least one "refused", so the index is never -1.
    const qsizetype refused = expected.indexOf(QStringLiteral("refused"));
    const QString said = rows.at(refused).value(QLatin1String("reason")).toString();
    QVERIFY2(said.contains(reason), qPrintable(said));
    QTest::qWait(300);
    QCOMPARE(sentBeyondProbes(simulator), QStringList());
}

// Runs one plan with apply, then the same changes as separate set commands against a fresh
// simulator, and compares the two logs line by line. The plan covers a fixed and an automatic
// address for both families.
void tst_Apply::writesAsSetWrites()
{
    const QStringList devices = {QStringLiteral("--device"), tavik(1), QStringLiteral("--device"), tavik(2),
                                 QStringLiteral("--device"), orvel(3), QStringLiteral("--device"), orvel(4)};
    const QString plan = header + fixedRow(QStringLiteral("tavik"), QStringLiteral("TV000001"), inside(1))
                         + QStringLiteral("tavik,TV000002,automatic,,\n")
                         + fixedRow(QStringLiteral("orveldevs"), QStringLiteral("3"), inside(3))
                         + QStringLiteral("orveldevs,4,automatic,,\n");
    QStringList applied;
    {
        // The block ends this simulator before the second half starts another on the same
        // addresses, so both halves begin with devices in their first state.
        Simulator simulator;
        QVERIFY2(simulator.start(devices), qPrintable(simulator.errors()));
        const CliRun run = runCli(home.path(), {QStringLiteral("apply"), writePlan(plan), QStringLiteral("--seconds"),
                                                QStringLiteral("1"), QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(run.exitCode, 0);
        // A Tavik write ends as "confirmed", an OrvelDevs write as "written"; both count as
        // success for exit code 0.
        QCOMPARE(results(jsonLines(run.out)), (QStringList{QStringLiteral("confirmed"), QStringLiteral("confirmed"),
                                                           QStringLiteral("written"), QStringLiteral("written")}));
        // The reboot of device 4, the last row, is the last thing expected. Reading the log
        // earlier could miss its final lines.
        QVERIFY(simulator.waitForLine(QStringLiteral("rpc %1 reboot ").arg(routed(4))));
        for (const QString &line : sentBeyondProbes(simulator))
            applied.append(withoutPort(line));
    }
    // The same devices set one by one, as a script of set commands would.
    QStringList set;
    {
        Simulator simulator;
        QVERIFY2(simulator.start(devices), qPrintable(simulator.errors()));
        // The empty string at index 1 is the place for the address, which withIp fills in on a
        // copy. Moving the options around means changing that index too.
        const QStringList fixed = {QStringLiteral("--ip"), QString(), QStringLiteral("--mask"), mask, QStringLiteral("--gateway"), gateway};
        const auto withIp = [&](const QString &ip) {
            QStringList arguments = fixed;
            arguments[1] = ip;
            return arguments;
        };
        // Same order as the rows of the plan, since the logs are compared in order. An OrvelDevs
        // device is named by its present address, with the serial number given in addition.
        const QList<QStringList> commands = {
            QStringList{QStringLiteral("set"), QStringLiteral("tavik"), QStringLiteral("TV000001")} + withIp(inside(1)),
            {QStringLiteral("set"), QStringLiteral("tavik"), QStringLiteral("TV000002"), QStringLiteral("--automatic")},
            QStringList{QStringLiteral("set"), QStringLiteral("orveldevs"), routed(3), QStringLiteral("--serial"), QStringLiteral("3")}
                + withIp(inside(3)),
            {QStringLiteral("set"), QStringLiteral("orveldevs"), routed(4), QStringLiteral("--serial"), QStringLiteral("4"),
             QStringLiteral("--automatic")}};
        // Each command is a process of its own and asks from other ports than the single apply
        // run, which is why both logs go through withoutPort.
        for (const QStringList &command : commands)
            QCOMPARE(runCli(home.path(), command).exitCode, 0);
        QVERIFY(simulator.waitForLine(QStringLiteral("rpc %1 reboot ").arg(routed(4))));
        for (const QString &line : sentBeyondProbes(simulator))
            set.append(withoutPort(line));
    }
    // The count comes to 12. It also keeps two empty logs from passing as equal.
    QCOMPARE(applied.size(), 2 + 2 * 5);  // two set commands; per OrvelDevs two connections and three requests
    QCOMPARE(applied, set);
}

// One-byte serial numbers repeat: the box the search found is swapped for
// another with its serial number before the write. The other box gets nothing.
void tst_Apply::swappedBoxIsNotWritten()
{
    Simulator simulator;
    // The --control option is what allows devices to be removed and added while the simulator
    // runs.
    QVERIFY2(simulator.start({QStringLiteral("--control"), QStringLiteral("--device"), orvel(3)}), qPrintable(simulator.errors()));
    // runCli would return only after the program ended, but the swap has to happen between the
    // search and the write.
    QProcess process;
    prepare(process, home.path());
    process.start(qEnvironmentVariable("SKELVO_CLI"),
                  {QStringLiteral("apply"), writePlan(header + fixedRow(QStringLiteral("orveldevs"), QStringLiteral("3"), inside(3))),
                   QStringLiteral("--seconds"), QStringLiteral("1"), QStringLiteral("--format"), QStringLiteral("json")});
    QVERIFY(process.waitForStarted());
    // The search's probe was answered; the write's look at the address comes after the search's second.
    QVERIFY(simulator.waitForLine(QStringLiteral("probe orvel "), 0, runTimeoutMs));
    QVERIFY(simulator.control(QStringLiteral("remove orvel %1").arg(routed(3))));
    // The description is that of device 3 with the end of its MAC address changed from 00:03 to
    // 00:33. Address and serial number match the plan, so the MAC address is the one thing that
    // can give the swap away.
    QVERIFY(simulator.control(QStringLiteral("add ") + orvel(3).replace(QStringLiteral("00:03"), QStringLiteral("00:33"))));
    QVERIFY(process.waitForFinished(runTimeoutMs));
    QCOMPARE(process.exitCode(), 1);
    const QList<QJsonObject> rows = jsonLines(process.readAllStandardOutput());
    QCOMPARE(results(rows), QStringList{QStringLiteral("failed")});
    // The row keeps the MAC address the search heard, ending in 03; the one found at the time of
    // the write, ending in 33, appears in the error.
    QCOMPARE(rows.at(0).value(QLatin1String("mac")).toString(), QStringLiteral("02-53-00-00-00-03"));
    const QString error = rows.at(0).value(QLatin1String("error")).toString();
    QVERIFY2(error.contains(QStringLiteral("MAC address 02-53-00-00-00-33")) && error.contains(QStringLiteral("nothing was sent")),
             qPrintable(error));
    QTest::qWait(300);
    QCOMPARE(sentBeyondProbes(simulator), QStringList());
}

// A plan's cells are trimmed; the set command names the device as it
// answered, blanks and all, or no device would take it.
void tst_Apply::tavikSerialAsTheDeviceGivesIt()
{
    Simulator simulator;
    // A single arg call fills only the lowest marker, %1, so %20 reaches the simulator unchanged.
    // A second call would take %20 for a marker and spoil the serial number.
    QVERIFY2(simulator.start({QStringLiteral("--device"), QStringLiteral("family=tavik,ip=%1,serial=TV31%20%20").arg(routed(31))}),
             qPrintable(simulator.errors()));
    const CliRun run = runCli(home.path(), {QStringLiteral("apply"),
                                            writePlan(header + fixedRow(QStringLiteral("tavik"), QStringLiteral("TV31"), inside(31))),
                                            QStringLiteral("--seconds"), QStringLiteral("1"), QStringLiteral("--format"),
                                            QStringLiteral("json")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(results(jsonLines(run.out)), QStringList{QStringLiteral("confirmed")});
    // The simulator's own word that the device took the command, beside the program's "confirmed".
    QVERIFY(simulator.waitForLine(QStringLiteral("tavik-set applied %1 ").arg(routed(31))));
}

void tst_Apply::verifyTellsMovedFromStayed()
{
    Simulator simulator;
    // Two that take their new address (one restarts by itself, one as any
    // OrvelDevs device after its reboot), one that stays where it was, as a
    // Tavik device without a hand on its power switch does.
    QVERIFY2(simulator.start({QStringLiteral("--device"), tavik(1, QStringLiteral(",restart=300")), QStringLiteral("--device"),
                              tavik(2), QStringLiteral("--device"), orvel(3, QStringLiteral(",restart=500"))}),
             qPrintable(simulator.errors()));
    // The fourth row names a serial number that no simulated device has, to see how a row that was
    // never written fares in the check.
    const QString plan = header + fixedRow(QStringLiteral("tavik"), QStringLiteral("TV000001"), inside(11))
                         + fixedRow(QStringLiteral("tavik"), QStringLiteral("TV000002"), inside(12))
                         + fixedRow(QStringLiteral("orveldevs"), QStringLiteral("3"), inside(13))
                         + fixedRow(QStringLiteral("tavik"), QStringLiteral("TV000404"), inside(14));
    const CliRun run = runCli(home.path(), {QStringLiteral("apply"), writePlan(plan), QStringLiteral("--seconds"),
                                            QStringLiteral("1"), QStringLiteral("--verify"), QStringLiteral("4"),
                                            QStringLiteral("--format"), QStringLiteral("json")});
    // Two rows are to blame: TV000002 did not move, and TV000404 was never found.
    QCOMPARE(run.exitCode, 1);
    const QList<QJsonObject> rows = jsonLines(run.out);
    // A row that was not found still carries "verified", set to false, so with --verify a script
    // finds the member in these rows too.
    QCOMPARE(results(rows), (QStringList{QStringLiteral("confirmed verified"), QStringLiteral("confirmed unverified"),
                                         QStringLiteral("written verified"), QStringLiteral("not-found unverified")}));
    QVERIFY(simulator.waitForLine(QStringLiteral("restarted orvel %1 -> %2").arg(routed(3), inside(13))));

    // Every row moved and verified: exit 0.
    const QString back = header + fixedRow(QStringLiteral("tavik"), QStringLiteral("TV000001"), inside(21))
                         + fixedRow(QStringLiteral("orveldevs"), QStringLiteral("3"), inside(23));
    // The same simulator is still running, so devices 1 and 3 are now found at the addresses the
    // first plan gave them and move on from there. The table is printed this time, since its
    // summary line is checked.
    const CliRun again = runCli(home.path(), {QStringLiteral("apply"), writePlan(back), QStringLiteral("--seconds"),
                                              QStringLiteral("1"), QStringLiteral("--verify"), QStringLiteral("10")});
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.out.contains("2 of 2 rows applied, 2 of 2 verified."), again.out.constData());
}

// A device that keeps its address (automatic addressing, or the address it
// has) answers there before its restart as after it: verified only once a
// whole round of the check has passed without it. (Each write looks at its
// device's address for 2 s first, so the one written before the last
// restarts for longer.)
void tst_Apply::verifyWhereTheAddressStays()
{
    Simulator simulator;
    QVERIFY2(simulator.start({QStringLiteral("--device"), orvel(3, QStringLiteral(",restart=1500")), QStringLiteral("--device"),
                              orvel(4), QStringLiteral("--device"), orvel(5, QStringLiteral(",restart=4500"))}),
             qPrintable(simulator.errors()));
    // Device 5 gets the address it already has, the other two get automatic addressing. The order
    // matters: device 5 is written before device 3, whose look at its address takes 2 of the 4.5
    // seconds, so about 2.5 seconds of silence are left for the check to notice.
    const QString plan = header + QStringLiteral("orveldevs,4,automatic,,\n")
                         + routedRow(QStringLiteral("orveldevs"), QStringLiteral("5"), routed(5))
                         + QStringLiteral("orveldevs,3,automatic,,\n");
    const CliRun run = runCli(home.path(), {QStringLiteral("apply"), writePlan(plan), QStringLiteral("--seconds"),
                                            QStringLiteral("1"), QStringLiteral("--verify"), QStringLiteral("8"),
                                            QStringLiteral("--format"), QStringLiteral("json")});
    // Device 4 was given no restart time and goes on answering, so nothing shows that it took the
    // new settings. That one unverified row makes the exit code 1.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(results(jsonLines(run.out)), (QStringList{QStringLiteral("written unverified"), QStringLiteral("written verified"),
                                                       QStringLiteral("written verified")}));
}

// Quick restarts, each over while the next device is written: the later
// writes' looks at their addresses miss the earlier devices, and that counts.
void tst_Apply::verifyQuickRestartsWhereTheAddressStays()
{
    Simulator simulator;
    QStringList devices;
    // Half a second is shorter than the 2 seconds a write spends looking at its device's address,
    // so devices 6 and 7 are back before the check begins.
    for (int i = 6; i <= 8; ++i)
        devices << QStringLiteral("--device") << orvel(i, QStringLiteral(",restart=500"));
    QVERIFY2(simulator.start(devices), qPrintable(simulator.errors()));
    // Device 8 comes last, so no later write can notice its absence; that is left to the check
    // itself.
    const QString plan = header + routedRow(QStringLiteral("orveldevs"), QStringLiteral("6"), routed(6))
                         + routedRow(QStringLiteral("orveldevs"), QStringLiteral("7"), routed(7))
                         + QStringLiteral("orveldevs,8,automatic,,\n");
    const CliRun run = runCli(home.path(), {QStringLiteral("apply"), writePlan(plan), QStringLiteral("--seconds"),
                                            QStringLiteral("1"), QStringLiteral("--verify"), QStringLiteral("8"),
                                            QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(results(jsonLines(run.out)), (QStringList{QStringLiteral("written verified"), QStringLiteral("written verified"),
                                                       QStringLiteral("written verified")}));
}

void tst_Apply::interruptEndsAfterDeviceInProgress()
{
    // Each confirmation comes late, so Ctrl+C falls while a device is in progress.
    QStringList devices;
    QString plan = header;
    for (int i = 1; i <= 4; ++i) {
        // The fault delays each confirmation by 700 ms, which leaves a gap between the device
        // taking the command and the program hearing of it.
        devices << QStringLiteral("--device") << tavik(i, QStringLiteral(",fault=late:700"));
        // Device 1 goes to inside(31), device 4 to inside(34), so no two rows ask for the same
        // address and the plan is not refused.
        plan += fixedRow(QStringLiteral("tavik"), QStringLiteral("TV%1").arg(i, 6, 10, QLatin1Char('0')), inside(30 + i));
    }
    Simulator simulator;
    QVERIFY2(simulator.start(devices), qPrintable(simulator.errors()));
    QProcess process;
    prepare(process, home.path());
    process.start(qEnvironmentVariable("SKELVO_CLI"), {QStringLiteral("apply"), writePlan(plan), QStringLiteral("--seconds"),
                                                       QStringLiteral("1"), QStringLiteral("--format"), QStringLiteral("json")});
    QVERIFY(process.waitForStarted());
    // At this line the second device has taken its command but its confirmation is still to come,
    // so the signal sent next arrives in the middle of that row.
    QVERIFY(simulator.waitForLine(QStringLiteral("tavik-set applied %1 ").arg(routed(2)), 0, runTimeoutMs));
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(runTimeoutMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The usual code for a program ended by Ctrl+C: 128 plus the signal number 2. The exit status
    // above is still normal, so the program must handle the signal and not die of it.
    QCOMPARE(process.exitCode(), 130);
    // The second row is waited for to its end and reported as confirmed; the two after it are
    // listed as skipped and not left out.
    QCOMPARE(results(jsonLines(process.readAllStandardOutput())),
             (QStringList{QStringLiteral("confirmed"), QStringLiteral("confirmed"), QStringLiteral("skipped"), QStringLiteral("skipped")}));
    QTest::qWait(300);
    // Two commands for four devices: the wait before gives a third one time to show up in the log.
    QCOMPARE(simulator.linesStartingWith(QStringLiteral("tavik-set ")).size(), 2);
}

void tst_Apply::noUsableInterface()
{
    // The plan itself is valid, so the exit code can only speak of the network and not of the
    // file, which would give 2.
    const QString plan = header + fixedRow(QStringLiteral("tavik"), QStringLiteral("TV000001"), inside(1));
    // Runs in a network namespace without a usable interface. No simulator is started, since no
    // packet could reach it.
    const CliRun run = runCli(home.path(), {QStringLiteral("apply"), writePlan(plan)}, Lab::emptyNamespace());
    QCOMPARE(run.exitCode, 4);
    QVERIFY(run.out.isEmpty());
}

// The messages and the table in German; the JSON stays as scripts read it.
void tst_Apply::speaksGerman()
{
    const QString german = QStringLiteral("de_DE.UTF-8");
    const QString malformed = writePlan(header + fixedRow(QStringLiteral("old"), QStringLiteral("A"), inside(1)));
    // The empty string stands for the namespace, so that the language can be given after it. No
    // simulator is needed yet, because a malformed plan is refused before a search.
    const CliRun refused = runCli(home.path(), {QStringLiteral("apply"), malformed}, QString(), german);
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains(QStringLiteral("%1:2: unbekannte Familie \"old\" (tavik oder orveldevs); es wurde nichts "
                                                 "gesendet").arg(malformed).toUtf8()),
             refused.err.constData());

    Simulator simulator;
    QVERIFY2(simulator.start({QStringLiteral("--device"), tavik(1)}), qPrintable(simulator.errors()));
    const QString plan = writePlan(header + fixedRow(QStringLiteral("tavik"), QStringLiteral("TV000001"), inside(1)));
    const CliRun table = runCli(home.path(), {QStringLiteral("apply"), plan, QStringLiteral("--dry-run"), QStringLiteral("--seconds"),
                                              QStringLiteral("1")}, QString(), german);
    QCOMPARE(table.exitCode, 0);
    QVERIFY2(table.out.startsWith("ZEILE  FAMILIE  SERIENNUMMER"), table.out.constData());
    QVERIFY2(table.out.contains("Probelauf: 1 von 1 Zeilen gefunden; es wurde nichts gesendet."), table.out.constData());
    // Same plan and same language as the table above; only the format differs. "planned" must come
    // out in English, as scripts compare it word for word.
    const CliRun json = runCli(home.path(), {QStringLiteral("apply"), plan, QStringLiteral("--dry-run"), QStringLiteral("--seconds"),
                                             QStringLiteral("1"), QStringLiteral("--format"), QStringLiteral("json")}, QString(), german);
    QCOMPARE(results(jsonLines(json.out)), QStringList{QStringLiteral("planned")});
}

// Supplies main with an application object that needs no display. The moc file is included after
// it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_Apply)
#include "tst_apply.moc"
