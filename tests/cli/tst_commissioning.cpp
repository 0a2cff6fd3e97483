/*
 * Starts the program named by SKELVO_CLI as a child process against simulated devices and judges
 * each run by exit code, stdout, stderr and the simulator's log. The data functions supply device
 * specs and arguments as rows; the test function starts a Simulator, takes a mark in its log, runs
 * the program through runCli() and then queries the log from that mark on. Order matters: the lab
 * network comes before the simulator, the simulator before the mark, the mark before the run. The
 * runs share one temporary home directory, so what the program keeps there outlives a row.
 */
#include "csvreader.h"
#include "lab.h"
#include "simulator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Commissioning with skelvo-cli in the lab, through real sockets against the
// simulator: boxes on one factory address, a box inside the workstation's
// network among boxes outside it, a box behind a router, and set orveldevs
// refusing to write where more than one device answers.
namespace {

// batch() keeps box 1 here whatever its parameters, so moving the second box and the Tavik device
// away leaves box 1 alone on the address.
const QString shared = QStringLiteral("10.232.0.50");
// Inside the workstation's 10.231.0.0/24; the others are in the routed range.
const QHostAddress insideAddress(QStringLiteral("10.231.0.77"));

// Builds a simulator device spec. The serial also makes the name and the last MAC octet: serial 1
// gives name=Box1 and a MAC ending in 00:01. %2 stands twice and one arg() call fills both places.
// The serial must stay below 256, or the octet grows to three hex digits. extra is appended as it
// is and has to bring its own leading comma.
QString orvel(const QString &ip, int serial, const QString &extra = QString())
{
    return QStringLiteral("family=orvel,ip=%1,name=Box%2,serial=%2,fw=1.a,mac=02:53:0a:e8:00:%3%4")
        .arg(ip)
        .arg(serial)
        .arg(serial, 2, 16, QLatin1Char('0'))
        .arg(extra);
}

// Three devices of two families on one address and one alone beside them.
QStringList batch(const QString &secondOrvelAt = shared, const QString &tavikAt = shared)
{
    return {QStringLiteral("--device"), orvel(shared, 1),
            QStringLiteral("--device"), orvel(secondOrvelAt, 2, secondOrvelAt == shared ? QStringLiteral(",shared=yes") : QString()),
            QStringLiteral("--device"), QStringLiteral("family=tavik,ip=%1,name1=Valve,serial=TV000050,fw=1.07").arg(tavikAt),
            QStringLiteral("--device"), orvel(QStringLiteral("10.232.0.60"), 3)};
}

// What one run left behind, with stdout and stderr kept apart so that a test can require one of
// them to be empty.
struct CliRun
{
    // Stays -1 when the program did not start, crashed or ran past the time limit. No test expects
    // -1, so such a run fails at the exit code comparison.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program to its end and blocks meanwhile. The child inherits this process's environment,
// except that HOME and XDG_DATA_HOME point below the given directory, which keeps the user's own
// data directory out of the test. If the 30 seconds pass, the QProcess destructor kills the child
// on return.
CliRun runCli(const QString &home, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("HOME"), home);
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("SKELVO_CLI"), arguments);
    CliRun run;
    // waitForFinished() is also false when the program could not be started. The exit status is
    // asked as well because exitCode() means nothing after a crash.
    if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// "family ip serial conflict outside" of each device, by its last JSON line.
QStringList marksByDevice(const QByteArray &out)
{
    // insert() replaces the value of an equal key, so a device first printed without a mark and
    // later with " conflict" ends up as the marked entry alone. QMap also returns its values
    // sorted by key, which is why expected lists are written in the order of family, ip and serial
    // and do not depend on who answered first.
    QMap<QString, QString> last;
    for (const QByteArray &line : out.split('\n')) {
        // The output ends in a line feed, so split() yields an empty last piece. A line that is
        // not JSON is not dropped: it becomes an entry of blanks and breaks the comparison.
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const QString device = o.value(QStringLiteral("family")).toString() + u' ' + o.value(QStringLiteral("ip")).toString() + u' '
                               + o.value(QStringLiteral("serial")).toString();
        // A missing member reads as false, the same as a mark written as false.
        last.insert(device, device + (o.value(QStringLiteral("conflict")).toBool() ? QStringLiteral(" conflict") : QString())
                                + (o.value(QStringLiteral("outside")).toBool() ? QStringLiteral(" outside") : QString()));
    }
    return last.values();
}

// The common start of the set commands; rows append further options to a copy. It has to stay
// below shared, since objects at namespace scope are initialized in the order they are defined.
const QStringList setAutomatic = {QStringLiteral("set"), QStringLiteral("orveldevs"), shared, QStringLiteral("--automatic")};

} // namespace

// Qt Test finds the tests by their slots: it runs them in the order declared here and calls the
// slot of the same name with _data first to fill the rows. Renaming one of a pair without the
// other separates a test from its rows.
class tst_Commissioning : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Called before each test function and again before each data row, whereas initTestCase() runs
    // once.
    void init() { SKELVO_REQUIRE_LAB(); }
    void scanMarksConflictsAndOutside();
    void guardRefusesSharedAddress_data();
    void guardRefusesSharedAddress();
    void guardLetsThroughOnceMoved_data();
    void guardLetsThroughOnceMoved();
    void routedDeviceIsNotOutside();
    void typedAddressIsDecimal_data();
    void typedAddressIsDecimal();
    void reportedAddressIsChecked_data();
    void reportedAddressIsChecked();

private:
    // Lives as long as the test object and is removed with it. All runs get this same path as
    // their home.
    QTemporaryDir home;
};

void tst_Commissioning::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    // A QTemporaryDir that could not be created has an empty path, and runCli() would then build
    // "/data" as the data directory.
    QVERIFY(home.isValid());
}

void tst_Commissioning::scanMarksConflictsAndOutside()
{
    const Lab::DeviceOnWorkstationNetwork inside(insideAddress);
    QVERIFY(inside.ok());
    Simulator simulator;
    // And one inside the workstation's network.
    QVERIFY2(simulator.start(batch() + QStringList{QStringLiteral("--device"), orvel(insideAddress.toString(), 4)}),
             qPrintable(simulator.errors()));
    // The same search runs three times, as JSON, as CSV and, without --format, as a table. The
    // devices stay the same, so the three outputs must agree on the marks.
    const QStringList scan = {QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("1")};

    const CliRun json = runCli(home.path(), scan + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
    // Finding a conflict is a result of the scan and not a failure: the exit code stays 0.
    QCOMPARE(json.exitCode, 0);
    // A device's line comes again when a later one shares its address; the
    // last line of each says what the search found.
    QCOMPARE(marksByDevice(json.out),
             (QStringList{QStringLiteral("orveldevs 10.231.0.77 00000004"),
                          QStringLiteral("orveldevs 10.232.0.50 00000001 conflict outside"),
                          QStringLiteral("orveldevs 10.232.0.50 00000002 conflict outside"),
                          QStringLiteral("orveldevs 10.232.0.60 00000003 outside"),
                          QStringLiteral("tavik 10.232.0.50 TV000050 conflict outside")}));

    const CliRun csv = runCli(home.path(), scan + QStringList{QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(csv.exitCode, 0);
    QList<QStringList> rows;
    QVERIFY(Csv::read(csv.out, &rows));
    // takeFirst() also takes the header off, so the loop below sees devices only.
    QCOMPARE(rows.takeFirst().join(u','), QStringLiteral("family,ip,name,serial,firmware,mac,local,conflict,outside"));
    QStringList cells;
    // Columns 1, 3, 7 and 8 are ip, serial, conflict and outside. Empty cells keep their
    // separator: box 4, with neither mark, ends in two blanks, and box 3, outside only, has two
    // blanks before its yes.
    for (const QStringList &row : std::as_const(rows))
        cells << QStringList{row.value(1), row.value(3), row.value(7), row.value(8)}.join(u' ');
    // CSV rows come in the order the search printed them; sorting makes the comparison independent
    // of it. Digits sort before letters, hence TV000050 after 00000002.
    cells.sort();
    QCOMPARE(cells, (QStringList{QStringLiteral("10.231.0.77 00000004  "), QStringLiteral("10.232.0.50 00000001 yes yes"),
                                 QStringLiteral("10.232.0.50 00000002 yes yes"), QStringLiteral("10.232.0.50 TV000050 yes yes"),
                                 QStringLiteral("10.232.0.60 00000003  yes")}));

    const CliRun table = runCli(home.path(), scan);
    QCOMPARE(table.exitCode, 0);
    QVERIFY2(table.out.endsWith("\n5 devices found, 1 address conflict.\n"), table.out.constData());
    const QList<QByteArray> tableRows = table.out.split('\n');
    QVERIFY2(tableRows.first().endsWith("NOTE"), tableRows.first().constData());
    // Row 0 is the heading and the next five are the devices. Both notes are tested in both
    // directions, so a note on a row that should have none fails too.
    for (const QByteArray &row : tableRows.mid(1, 5)) {
        const bool atShared = row.contains(shared.toUtf8());
        QCOMPARE(row.contains("address conflict"), atShared);
        QCOMPARE(row.contains("outside this computer's networks"), !row.contains("10.231.0.77"));
    }
}

// Each row is a combination that must be refused, with the texts that stderr has to contain.
void tst_Commissioning::guardRefusesSharedAddress_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("named");  // in the refusal

    QTest::addRow("two OrvelDevs devices on the address")
        << batch() << setAutomatic << QStringList{QStringLiteral("00000001"), QStringLiteral("00000002")};
    // Naming the right serial number does not lift the refusal while a second OrvelDevs box
    // answers from the same address.
    QTest::addRow("two devices, --serial of one of them")
        << batch() << setAutomatic + QStringList{QStringLiteral("--serial"), QStringLiteral("1")}
        << QStringList{QStringLiteral("00000001"), QStringLiteral("00000002")};
    // Here one OrvelDevs box is left on the address, serial 1, and serial 2 belongs to the box
    // moved to 10.232.0.51. The message must repeat the number as typed, seven digits, rather than
    // padded to eight.
    QTest::addRow("one device, another serial number")
        << batch(QStringLiteral("10.232.0.51")) << setAutomatic + QStringList{QStringLiteral("--serial"), QStringLiteral("0000002")}
        << QStringList{QStringLiteral("00000001"), QStringLiteral("not serial number 0000002")};
}

// Exit 5, the devices named, and no TCP connection to any device.
void tst_Commissioning::guardRefusesSharedAddress()
{
    QFETCH(QStringList, devices);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, named);
    Simulator simulator;
    QVERIFY2(simulator.start(devices), qPrintable(simulator.errors()));
    // Taken after the start and before the run, so that the log queries below speak of this run.
    const int mark = simulator.mark();

    const CliRun run = runCli(home.path(), arguments);
    QCOMPARE(run.exitCode, 5);
    QCOMPARE(run.out, QByteArray());
    for (const QString &text : named)
        QVERIFY2(run.err.contains(text.toUtf8()), run.err.constData());
    QVERIFY2(run.err.contains("nothing was sent"), run.err.constData());
    // The broadcast and the probe to the address itself went out.
    QVERIFY(simulator.waitForLine(QStringLiteral("probe orvel probe from 10.231.0.1:"), mark));
    // The wait above is satisfied by a probe to any destination. This second look narrows the
    // lines to those sent to the address itself; the colon after it ends the address, so a longer
    // one cannot match.
    QVERIFY(!simulator.linesStartingWith(QStringLiteral("probe orvel probe from 10.231.0.1:"), mark)
                 .filter(QStringLiteral(" to %1:").arg(shared))
                 .isEmpty());
    // The prefixes carry no address, so a connection or call to any simulated device fails the
    // test, not just one to the shared address.
    QCOMPARE(simulator.linesStartingWith(QStringLiteral("connection "), mark), QStringList());
    QCOMPARE(simulator.linesStartingWith(QStringLiteral("rpc "), mark), QStringList());
}

// The counterpart of the refusals: the same set command, with devices arranged so that it may go
// ahead, or with the check turned off.
void tst_Commissioning::guardLetsThroughOnceMoved_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("arguments");

    QTest::addRow("the others moved") << batch(QStringLiteral("10.232.0.51"), QStringLiteral("10.232.0.52")) << setAutomatic;
    QTest::addRow("the others moved, --serial as listed")
        << batch(QStringLiteral("10.232.0.51"), QStringLiteral("10.232.0.52"))
        << setAutomatic + QStringList{QStringLiteral("--serial"), QStringLiteral("00000001")};
    // Tavik devices are set by serial number; an OrvelDevs discovery does not see them.
    QTest::addRow("a Tavik device still beside it") << batch(QStringLiteral("10.232.0.51")) << setAutomatic;
    // These are the devices and the address that are refused with exit 5 above; the added option
    // alone turns that into exit 0.
    QTest::addRow("--no-check takes the risk") << batch() << setAutomatic + QStringList{QStringLiteral("--no-check")};
}

void tst_Commissioning::guardLetsThroughOnceMoved()
{
    QFETCH(QStringList, devices);
    QFETCH(QStringList, arguments);
    Simulator simulator;
    QVERIFY2(simulator.start(devices), qPrintable(simulator.errors()));
    const int mark = simulator.mark();

    const CliRun run = runCli(home.path(), arguments);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("settings applied"), run.out.constData());
    // Waiting for the reboot comes before the counting below, because the log is filled by another
    // process and may lag behind the run's end.
    QVERIFY(simulator.waitForLine(QStringLiteral("rpc %1 reboot ").arg(shared), mark));
    // The count is exact: one connection more fails the row just as one fewer does.
    QCOMPARE(simulator.linesStartingWith(QStringLiteral("connection %1 from ").arg(shared), mark).size(), 2);
    // Works both ways: with --no-check not a single OrvelDevs probe may be logged, without it
    // there must be at least one.
    const bool checked = !arguments.contains(QStringLiteral("--no-check"));
    QCOMPARE(!simulator.linesStartingWith(QStringLiteral("probe orvel"), mark).isEmpty(), checked);
}

// A device behind a router, searched by its network's broadcast, is reached
// by routing: not outside. set orveldevs finds it by the probe to its own
// address, which the limited broadcast never reaches.
void tst_Commissioning::routedDeviceIsNotOutside()
{
    // Has to outlive the simulator that runs inside its namespace, hence declared first.
    // setNamespace() must come before start().
    const Lab::RoutedNetwork routed;
    QVERIFY2(routed.ok(), qPrintable(routed.error()));
    Simulator far;
    far.setNamespace(routed.farNamespace());
    QVERIFY(far.start({QStringLiteral("--device"), orvel(QStringLiteral("10.20.30.8"), 8)}));

    const CliRun scan = runCli(home.path(), {QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("1"), QStringLiteral("--format"),
                                             QStringLiteral("json"), QStringLiteral("--target"), QStringLiteral("10.20.30.255")});
    QCOMPARE(scan.exitCode, 0);
    // The comparison is with the whole text, so either mark on this device would fail it.
    QCOMPARE(marksByDevice(scan.out), QStringList{QStringLiteral("orveldevs 10.20.30.8 00000008")});

    // Taken after the scan, whose own probe would otherwise satisfy the wait at the end.
    const int mark = far.mark();
    // The serial is given as 8 while the scan lists 00000008; the command accepts the short form.
    const CliRun set = runCli(home.path(), {QStringLiteral("set"), QStringLiteral("orveldevs"), QStringLiteral("10.20.30.8"),
                                            QStringLiteral("--serial"), QStringLiteral("8"), QStringLiteral("--automatic")});
    QCOMPARE(set.exitCode, 0);
    QVERIFY(far.waitForLine(QStringLiteral("probe orvel probe from 10.231.0.1:"), mark));
}

// An address typed with leading zeros is the address a person reads, not
// the octal one a system call would make of it: the check, the connection and
// the messages all name 10.232.0.50, and the box at .40 is never reached.
void tst_Commissioning::typedAddressIsDecimal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");  // on stdout or stderr

    const QStringList automatic{QStringLiteral("--automatic")};
    // Read as octal, 050 is 5 * 8 = 40, which would lead to the second box at 10.232.0.40. That
    // box makes a wrong reading visible as a connection instead of a mere timeout.
    const QString lastOctet = QStringLiteral("10.232.0.050");
    QTest::addRow("set, last octet 050")
        << QStringList{QStringLiteral("set"), QStringLiteral("orveldevs"), lastOctet} + automatic << 0
        << QByteArray("10.232.0.50: settings applied");
    QTest::addRow("set, every octet padded")
        << QStringList{QStringLiteral("set"), QStringLiteral("orveldevs"), QStringLiteral("010.232.000.050")} + automatic
        << 0 << QByteArray("10.232.0.50: settings applied");
    QTest::addRow("set, --serial")
        << QStringList{QStringLiteral("set"), QStringLiteral("orveldevs"), lastOctet, QStringLiteral("--serial"),
                       QStringLiteral("1")} + automatic
        << 0 << QByteArray("10.232.0.50: settings applied");
    // Serial 2 is the box at .40. An octal reading would find it and succeed; the decimal one
    // meets serial 1 and has to refuse with 5.
    QTest::addRow("set, --serial of the box at .40")
        << QStringList{QStringLiteral("set"), QStringLiteral("orveldevs"), lastOctet, QStringLiteral("--serial"),
                       QStringLiteral("2")} + automatic
        << 5 << QByteArray("10.232.0.50: the device answering from this address is orveldevs, serial number 00000001");
    QTest::addRow("set, --no-check")
        << QStringList{QStringLiteral("set"), QStringLiteral("orveldevs"), QStringLiteral("10.232.00.50"),
                       QStringLiteral("--no-check")} + automatic
        << 0 << QByteArray("10.232.0.50: settings applied");
    // The values to be written are padded as well. As octal, 077 would be 63, 031 would be 25 and
    // 010 would be 8; the test function looks for 77, 31 and 10 in the written call.
    QTest::addRow("set, fixed values padded")
        << QStringList{QStringLiteral("set"), QStringLiteral("orveldevs"), lastOctet, QStringLiteral("--ip"),
                       QStringLiteral("10.232.000.077"), QStringLiteral("--mask"), QStringLiteral("255.255.224.000"),
                       QStringLiteral("--gateway"), QStringLiteral("010.232.031.254")}
        << 0 << QByteArray("10.232.0.50: settings applied");
    QTest::addRow("get") << QStringList{QStringLiteral("get"), lastOctet} << 0
                         << QByteArray(R"("address":"10.232.0.50")");
    // Three digits is the limit for an octet even where the value, 50, would fit. Exit 2 marks an
    // argument that was not accepted, against 5 for a refusal after asking the network.
    QTest::addRow("get, four digits refused") << QStringList{QStringLiteral("get"), QStringLiteral("10.232.0.0050")} << 2
                                              << QByteArray("not an IPv4 address: 10.232.0.0050");
    QTest::addRow("set, octet 256 refused")
        << QStringList{QStringLiteral("set"), QStringLiteral("orveldevs"), QStringLiteral("10.232.0.256")} + automatic << 2
        << QByteArray("not an IPv4 address: 10.232.0.256");
}

void tst_Commissioning::typedAddressIsDecimal()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    Simulator simulator;
    QVERIFY2(simulator.start({QStringLiteral("--device"), orvel(shared, 1), QStringLiteral("--device"),
                              orvel(QStringLiteral("10.232.0.40"), 2)}),
             qPrintable(simulator.errors()));
    const int mark = simulator.mark();

    const CliRun run = runCli(home.path(), arguments);
    QCOMPARE(run.exitCode, exitCode);
    // Success is reported on stdout and refusals on stderr, so the two are searched as one.
    QVERIFY2((run.out + run.err).contains(said), (run.out + run.err).constData());
    if (exitCode == 0)
        QVERIFY(simulator.waitForLine(QStringLiteral("connection %1 from ").arg(shared), mark));
    // Just the row with fixed values passes --ip. The size is compared before first() is called,
    // which needs a list that is not empty. The expected text is one string made of two raw
    // literals, so member order and spacing count too.
    if (arguments.contains(QStringLiteral("--ip"))) {
        QVERIFY(simulator.waitForLine(QStringLiteral("rpc %1 reboot ").arg(shared), mark));
        const QStringList written = simulator.linesStartingWith(QStringLiteral("rpc %1 config.set ").arg(shared), mark);
        QCOMPARE(written.size(), 1);
        QVERIFY2(written.first().contains(QStringLiteral(
                     R"("inet_ipmode":0, "inet_address":"10.232.0.77", "inet_netmask":"255.255.224.0", )"
                     R"("inet_gateway":"10.232.31.254"})")),
                 qPrintable(written.first()));
    }
    QCOMPARE(simulator.linesStartingWith(QStringLiteral("connection 10.232.0.40 "), mark), QStringList());
    // Whether the address was malformed or the serial wrong, no device may have received a call.
    if (exitCode != 0)
        QCOMPARE(simulator.linesStartingWith(QStringLiteral("rpc "), mark), QStringList());
}

// config.set goes to the address the device reports. Where that is not the
// address checked, whoever answers there is checked too before a byte of the
// settings goes out.
void tst_Commissioning::reportedAddressIsChecked_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");
    QTest::addColumn<QString>("writtenAt");  // where config.set went; empty: nowhere

    const QString reportsShared = orvel(QStringLiteral("10.232.0.60"), 3, QStringLiteral(",reported=10.232.0.50,shared=yes"));
    QTest::addRow("reports an address two boxes share")
        << QStringList{QStringLiteral("--device"), orvel(shared, 1), QStringLiteral("--device"),
                       orvel(shared, 2, QStringLiteral(",shared=yes")), QStringLiteral("--device"), reportsShared}
        << QStringList() << 5 << QByteArray("reports 10.232.0.50 as its address, and 2 devices answer from there")
        << QString();
    QTest::addRow("reports the address of another box")
        << QStringList{QStringLiteral("--device"), orvel(shared, 1), QStringLiteral("--device"), reportsShared}
        << QStringList() << 5
        << QByteArray("reports 10.232.0.50 as its address, where another device answers: orveldevs, serial number 00000001")
        << QString();
    QTest::addRow("reports the address of another box, --serial of its own")
        << QStringList{QStringLiteral("--device"), orvel(shared, 1), QStringLiteral("--device"), reportsShared}
        << QStringList{QStringLiteral("--serial"), QStringLiteral("3")} << 5
        << QByteArray("where another device answers") << QString();
    QTest::addRow("reports a free address")
        << QStringList{QStringLiteral("--device"),
                       orvel(QStringLiteral("10.232.0.60"), 3, QStringLiteral(",reported=10.232.0.70"))}
        << QStringList() << 0 << QByteArray("settings applied at 10.232.0.70, the address the device reports")
        << QStringLiteral("10.232.0.70");
    QTest::addRow("--no-check takes the risk")
        << QStringList{QStringLiteral("--device"), orvel(shared, 1), QStringLiteral("--device"), reportsShared}
        << QStringList{QStringLiteral("--no-check")} << 0
        << QByteArray("10.232.0.60: settings applied at 10.232.0.50, the address the device reports") << shared;
}

void tst_Commissioning::reportedAddressIsChecked()
{
    QFETCH(QStringList, devices);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    QFETCH(QString, writtenAt);
    Simulator simulator;
    QVERIFY2(simulator.start(devices), qPrintable(simulator.errors()));
    const int mark = simulator.mark();

    // The typed address is the same in all rows; what varies is the devices and the options after
    // it.
    const CliRun run = runCli(home.path(), QStringList{QStringLiteral("set"), QStringLiteral("orveldevs"),
                                                       QStringLiteral("10.232.0.60"), QStringLiteral("--automatic")}
                                               + options);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2((run.out + run.err).contains(said), (run.out + run.err).constData());
    // The settings were read where the device was found.
    QVERIFY(simulator.waitForLine(QStringLiteral("rpc 10.232.0.60 config.get "), mark));
    if (writtenAt.isEmpty()) {
        QVERIFY2(run.err.contains("nothing was written"), run.err.constData());
        // Unlike the other refusals, this one comes after config.get has been answered, so calls
        // as such are allowed and just config.set and reboot are ruled out.
        QCOMPARE(simulator.linesStartingWith(QStringLiteral("rpc "), mark).filter(QStringLiteral(" config.set ")), QStringList());
        QCOMPARE(simulator.linesStartingWith(QStringLiteral("rpc "), mark).filter(QStringLiteral(" reboot")), QStringList());
    } else {
        QVERIFY(simulator.waitForLine(QStringLiteral("rpc %1 reboot ").arg(writtenAt), mark));
    }
}

// Provides main() with a QCoreApplication, so no display is needed. The moc include below is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_Commissioning)
#include "tst_commissioning.moc"
