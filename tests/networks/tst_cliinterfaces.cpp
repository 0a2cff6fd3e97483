/*
 * Runs the command-line program as a child process and checks that its listing, its scans and its
 * setting of a device keep to the interfaces named on the command line. What the program prints is
 * compared with what `ip` reports, and what it sends is read from simulators, one on each link.
 * Those tests take a mark in a simulator's log after it has started, run the program, and then
 * count only the lines logged since the mark. To show that nothing was sent, a test does not just
 * wait: it runs one more scan and counts what arrived up to that scan's probe.
 */
#include "lab.h"
#include "simulator.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// skelvo-cli's choice of networks, in the lab with a second link: its own
// simulator shows whether anything went through it.
namespace {

// The serials tell the two devices apart in the program's output, and the addresses are repeated
// as targets further down. A change here has to be made there too.
const QString nearTavik = QStringLiteral("family=tavik,ip=10.232.0.31,name1=Near,name2=A,serial=TVNEAR31,fw=1.07");
const QString farTavik = QStringLiteral("family=tavik,ip=10.236.0.254,name1=Other,name2=B,serial=TVOTHER1,fw=1.07");

struct CliRun
{
    bool finished = false;
    // Ends up as -1 for a program that crashed, so a crash matches none of the codes the tests
    // expect. QProcess has a meaningful exit code only once the process has ended, which is what
    // `finished` tells.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Blocks until the program ends or 30 seconds have passed, and collects its output either way. A
// process still running then is killed when the local QProcess goes out of scope, so it does not
// outlive the call. An empty `netns` starts the program in the namespace the test itself runs in.
CliRun runCli(const QString &home, const QStringList &arguments, const QString &netns = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Added to a copy of the test's own environment, so PATH and the rest are kept while user data
    // is directed below the temporary directory.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    process.setProcessEnvironment(environment);
    const QString cli = qEnvironmentVariable("SKELVO_CLI");
    if (netns.isEmpty())
        process.start(cli, arguments);
    else
        Lab::startInNamespace(process, netns, cli, arguments);
    CliRun run;
    run.finished = process.waitForFinished(30000);
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// What reached a simulator's devices since `from`.
QStringList traffic(Simulator &simulator, int from)
{
    // Keeps two kinds of log line, those beginning with "probe " and those beginning with
    // "tavik-set", in the order they were logged. Anything else the simulator writes is dropped,
    // so the counts in the tests are not disturbed by it.
    QStringList lines;
    for (const QString &line : simulator.linesSince(from)) {
        if (line.startsWith(QLatin1String("probe ")) || line.startsWith(QLatin1String("tavik-set")))
            lines.append(line);
    }
    return lines;
}

// name -> "address/prefix" list of the up, non-loopback interfaces with
// IPv4 addresses, as `ip` reports them in the workstation namespace.
QMap<QString, QStringList> addressesByIp()
{
    // The independent source for the listing test. A failing `ip` gives an empty map, which the
    // caller's check for two interfaces turns into a test failure.
    QString output;
    if (!Lab::run(QStringLiteral("ip"), {QStringLiteral("-j"), QStringLiteral("-4"), QStringLiteral("addr"), QStringLiteral("show"),
                                         QStringLiteral("up")}, &output))
        return {};
    QMap<QString, QStringList> found;
    for (const QJsonValue &link : QJsonDocument::fromJson(output.toUtf8()).array()) {
        const QString name = link[QStringLiteral("ifname")].toString();
        if (name == QLatin1String("lo"))
            continue;
        for (const QJsonValue &address : link[QStringLiteral("addr_info")].toArray())
            found[name].append(QStringLiteral("%1/%2").arg(address[QStringLiteral("local")].toString())
                                   .arg(address[QStringLiteral("prefixlen")].toInt()));
    }
    return found;
}

} // namespace

class TestCliInterfaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void listing();
    void noUsableInterface();
    void scanThroughChosen_data();
    void scanThroughChosen();
    void unknownInterfaceSendsNothing_data();
    void unknownInterfaceSendsNothing();
    void setTavikThroughChosen();

private:
    // Shared by every run of the program in this class, so data stored by one run is there for the
    // next. The directory is removed with the test object.
    QTemporaryDir home;
};

void TestCliInterfaces::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QVERIFY(home.isValid());
}

void TestCliInterfaces::init()
{
    // Qt Test calls this before each test function and, for functions with data, before each row,
    // whereas initTestCase runs once.
    SKELVO_REQUIRE_LAB();
}

// Compares both output formats with `ip`, then narrows the listing to one interface. The second
// link exists only as long as the local object does, so it has to stay in scope for all three
// runs.
void TestCliInterfaces::listing()
{
    const Lab::SecondLink second;
    QVERIFY2(second.ok(), qPrintable(second.error()));
    const QMap<QString, QStringList> expected = addressesByIp();
    // The lab's own link and the second one. Checking this first keeps the later comparisons from
    // passing on two empty maps.
    QCOMPARE(expected.size(), 2);

    const CliRun json = runCli(home.path(), {QStringLiteral("interfaces"), QStringLiteral("--format"), QStringLiteral("json")});
    QVERIFY(json.finished);
    QCOMPARE(json.exitCode, 0);
    QMap<QString, QStringList> listed;
    // The output is one JSON object per line, not an array. Splitting after the last newline
    // leaves an empty piece, which is skipped.
    for (const QByteArray &line : json.out.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever order
        // the program writes them in. A missing key fails here, and so does an additional one.
        QCOMPARE(object.keys(), QStringList({QStringLiteral("addresses"), QStringLiteral("name"), QStringLiteral("readableName"),
                                             QStringLiteral("type")}));
        const QString name = object[QStringLiteral("name")].toString();
        // Linux has no other name for an interface.
        QCOMPARE(object[QStringLiteral("readableName")].toString(), name);
        QCOMPARE(object[QStringLiteral("type")].toString(), QStringLiteral("ethernet"));
        for (const QJsonValue &address : object[QStringLiteral("addresses")].toArray())
            listed[name].append(address.toString());
    }
    // Compares names and, for each name, the addresses in order, so the program has to list them
    // in the order `ip` does.
    QCOMPARE(listed, expected);

    const CliRun table = runCli(home.path(), {QStringLiteral("interfaces")});
    QCOMPARE(table.exitCode, 0);
    const QList<QByteArray> lines = table.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 1 + expected.size());
    QVERIFY(lines.first().startsWith("NAME"));
    QStringList rows;
    // Column padding varies with the width of the contents, so runs of spaces are reduced to one
    // before comparing.
    for (const QByteArray &line : lines.mid(1))
        rows.append(QString::fromUtf8(line.simplified()));
    rows.sort();
    QStringList expectedRows;
    // QMap iterates in key order, which is why the program's rows were sorted above. The name
    // stands twice in a row because the readable name is the same as the system name here.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        expectedRows.append(QStringLiteral("%1 %1 ethernet %2").arg(it.key(), it.value().join(QLatin1String(", "))));
    QCOMPARE(rows, expectedRows);

    // Limited as a scan would be.
    const CliRun one = runCli(home.path(), {QStringLiteral("interfaces"), QStringLiteral("--format"), QStringLiteral("json"),
                                            QStringLiteral("--interface"), Lab::SecondLink::workstationAddress().toString()});
    QCOMPARE(one.exitCode, 0);
    // One newline means one JSON object: the interface was picked by its address, and the check
    // below confirms it by name.
    QCOMPARE(one.out.count('\n'), 1);
    QVERIFY(one.out.contains(Lab::SecondLink::workstationInterface().toUtf8()));
}

// Exit code 4 stands for having no network to use, as opposed to the 2 expected for an interface
// that does not exist. The error goes to stderr as a single line and stdout stays empty, so a
// script reading JSON gets no stray text.
void TestCliInterfaces::noUsableInterface()
{
    for (const QString &format : {QStringLiteral("table"), QStringLiteral("json")}) {
        const CliRun run = runCli(home.path(), {QStringLiteral("interfaces"), QStringLiteral("--format"), format}, Lab::emptyNamespace());
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 4);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.startsWith("skelvo-cli: no usable network interface") && run.err.count('\n') == 1, run.err.constData());
    }
    // Loopback is there, and is not a network to search.
    const CliRun loopback = runCli(home.path(), {QStringLiteral("scan"), QStringLiteral("--interface"), QStringLiteral("lo")});
    QCOMPARE(loopback.exitCode, 4);
    QCOMPARE(loopback.out, QByteArray());
}

void TestCliInterfaces::scanThroughChosen_data()
{
    // An interface is passed by name or by address depending on `byAddress`, and an empty `target`
    // leaves out the --target option.
    QTest::addColumn<QString>("chosen");  // "first", "second", "both"
    QTest::addColumn<bool>("byAddress");
    QTest::addColumn<QString>("target");

    QTest::addRow("first by name") << QStringLiteral("first") << false << QString();
    QTest::addRow("second by address") << QStringLiteral("second") << true << QString();
    QTest::addRow("both by name") << QStringLiteral("both") << false << QString();
    // The second network's broadcast address routes through the second
    // link: not sent when only the first is chosen.
    QTest::addRow("target on the other network") << QStringLiteral("first") << false << QStringLiteral("10.236.0.255");
}

// Checks each row twice over: by the serials in the scan's output, and by the probes that reached
// each simulator. The second check also catches a probe sent through the wrong link whose answer
// was never shown.
void TestCliInterfaces::scanThroughChosen()
{
    QFETCH(QString, chosen);
    QFETCH(bool, byAddress);
    QFETCH(QString, target);
    const Lab::SecondLink second;
    QVERIFY2(second.ok(), qPrintable(second.error()));
    Simulator near;
    QVERIFY(near.start({QStringLiteral("--device"), nearTavik}));
    Simulator far;
    far.setNamespace(second.deviceNamespace());
    QVERIFY(far.start({QStringLiteral("--device"), farTavik}));
    // Taken once both simulators are running and before the scan, so everything the scan causes
    // lies after the marks.
    const int nearMark = near.mark();
    const int farMark = far.mark();

    const QString first = byAddress ? Lab::workstationAddress().toString() : Lab::workstationInterface();
    const QString other = byAddress ? Lab::SecondLink::workstationAddress().toString() : Lab::SecondLink::workstationInterface();
    QStringList arguments = {QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("1"), QStringLiteral("--family"),
                             QStringLiteral("tavik"), QStringLiteral("--format"), QStringLiteral("json")};
    // The two conditions are not exclusive: "both" passes each of them and gives two --interface
    // options.
    if (chosen != QLatin1String("second"))
        arguments += {QStringLiteral("--interface"), first};
    if (chosen != QLatin1String("first"))
        arguments += {QStringLiteral("--interface"), other};
    if (!target.isEmpty())
        arguments += {QStringLiteral("--target"), target};
    const CliRun run = runCli(home.path(), arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);

    // "first" gives true and false, "second" false and true, "both" true twice. The row with a
    // target on the other network expects the same as plain "first", and exit code 0, so the
    // unreachable target is left out without an error.
    const bool throughFirst = chosen != QLatin1String("second");
    const bool throughSecond = chosen != QLatin1String("first");
    QCOMPARE(run.out.contains("TVNEAR31"), throughFirst);
    QCOMPARE(run.out.contains("TVOTHER1"), throughSecond);

    // A scan through one side afterwards is that side's fence: whatever the
    // first had sent there arrived before the fence's probe to the device's
    // own address. Left: the broadcasts, the fence's one among them.
    const auto fenced = [this](Simulator &simulator, int mark, const QString &through, const QString &device) {
        const CliRun fence = runCli(home.path(), {QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("1"),
                                                  QStringLiteral("--family"), QStringLiteral("tavik"), QStringLiteral("--interface"),
                                                  through, QStringLiteral("--target"), device});
        const QString fenceLine = QStringLiteral(" to %1: ").arg(device);
        // The exit code is tested first, so a failed fence does not wait for the timeout. The wait
        // is needed because the simulator's log reaches the test separately from the end of the
        // program.
        const bool arrived = fence.exitCode == 0 && QTest::qWaitFor([&] {
            return !simulator.linesSince(mark).filter(fenceLine).isEmpty();
        }, Simulator::lineTimeoutMs);
        QStringList broadcasts;
        for (const QString &line : traffic(simulator, mark)) {
            if (!line.contains(fenceLine))
                broadcasts.append(line);
        }
        return arrived ? broadcasts : QStringList{QStringLiteral("no fence")};
    };
    const QStringList nearTraffic = fenced(near, nearMark, Lab::workstationInterface(), QStringLiteral("10.232.0.31"));
    const QStringList farTraffic = fenced(far, farMark, Lab::SecondLink::workstationInterface(), QStringLiteral("10.236.0.254"));
    // The fence's own probe, after the scan's if it sent one.
    QVERIFY2(nearTraffic.size() == (throughFirst ? 2 : 1), qPrintable(nearTraffic.join(u'\n')));
    QVERIFY2(farTraffic.size() == (throughSecond ? 2 : 1), qPrintable(farTraffic.join(u'\n')));
    // Being on the right link is not enough: the probe must also carry the source address
    // 10.236.0.1. This covers the fence's broadcast as well as the scan's.
    for (const QString &line : farTraffic)
        QVERIFY2(line.contains(QLatin1String(" from 10.236.0.1:")), qPrintable(line));
}

// Each row is a command line that has to be refused as a whole, before anything is sent.
void TestCliInterfaces::unknownInterfaceSendsNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QStringList unknown = {QStringLiteral("--interface"), QStringLiteral("nosuch0")};
    QTest::addRow("scan") << QStringList{QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("1")} + unknown;
    // The valid interface comes first, so a program that began scanning while still reading its
    // options would be caught.
    QTest::addRow("scan, one known and one unknown")
        << QStringList{QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("1"), QStringLiteral("--interface"),
                       Lab::workstationInterface()} + unknown;
    QTest::addRow("address of no interface")
        << QStringList{QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("1"), QStringLiteral("--interface"),
                       QStringLiteral("10.231.0.77")};
    QTest::addRow("set tavik") << QStringList{QStringLiteral("set"), QStringLiteral("tavik"), QStringLiteral("TVNEAR31"),
                                              QStringLiteral("--automatic")} + unknown;
    // The interface named here exists. It is the option itself that this form of the command
    // refuses, with the same exit code as for an unknown name.
    QTest::addRow("set orveldevs takes no interface")
        << QStringList{QStringLiteral("set"), QStringLiteral("orveldevs"), QStringLiteral("10.232.0.41"), QStringLiteral("--automatic"),
                       QStringLiteral("--interface"), Lab::workstationInterface()};
}

// Needs only the near simulator, as no row names the second link.
void TestCliInterfaces::unknownInterfaceSendsNothing()
{
    QFETCH(QStringList, arguments);
    Simulator near;
    QVERIFY(near.start({QStringLiteral("--device"), nearTavik}));
    const int mark = near.mark();

    const CliRun run = runCli(home.path(), arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.startsWith("skelvo-cli: ") && run.err.count('\n') == 1, run.err.constData());

    // A scan afterwards is the fence: what the refused command had sent
    // would have arrived before its probe.
    const CliRun fence = runCli(home.path(), {QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("1"),
                                              QStringLiteral("--family"), QStringLiteral("tavik")});
    QCOMPARE(fence.exitCode, 0);
    QVERIFY(near.waitForLine(QStringLiteral("probe tavik"), mark));
    // One line is the fence's own probe. A probe or a setting sent by the refused command would
    // make it two or more.
    const QStringList seen = traffic(near, mark);
    QVERIFY2(seen.size() == 1, qPrintable(seen.join(u'\n')));
}

// The device with serial TVOTHER1 is on the second link only, so the command can succeed only by
// going through the interface it was given.
void TestCliInterfaces::setTavikThroughChosen()
{
    const Lab::SecondLink second;
    QVERIFY2(second.ok(), qPrintable(second.error()));
    Simulator near;
    QVERIFY(near.start({QStringLiteral("--device"), nearTavik}));
    Simulator far;
    far.setNamespace(second.deviceNamespace());
    QVERIFY(far.start({QStringLiteral("--device"), farTavik}));
    const int nearMark = near.mark();
    const int farMark = far.mark();

    const CliRun run = runCli(home.path(), {QStringLiteral("set"), QStringLiteral("tavik"), QStringLiteral("TVOTHER1"),
                                            QStringLiteral("--automatic"), QStringLiteral("--interface"),
                                            Lab::SecondLink::workstationInterface()});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    // Exit code 0 is the program's own account; this line shows that the setting reached the
    // device.
    QVERIFY(far.waitForLine(QStringLiteral("tavik-set"), farMark));
    // The filter keeps probes as well as settings, so the command may not even have searched for
    // the device on the first link.
    QCOMPARE(traffic(near, nearMark), QStringList());
}

// Supplies a main() with a QCoreApplication, so no display is needed. The .moc include has to
// follow because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCliInterfaces)
#include "tst_cliinterfaces.moc"
