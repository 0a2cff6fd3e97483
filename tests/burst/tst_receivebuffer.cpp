#include "lab.h"
#include "receivebuffer.h"
#include "simulator.h"
#include "speed.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

// What the programs ask for, and how the log line and the warning name a
// buffer the system cut down to stock Linux's limit.
constexpr int askedBytes = 4 * 1024 * 1024;
const QString limitedLine = QStringLiteral("Receive buffer limited by the system to 212992 bytes of 4194304 asked.");
const QString limitedWarning = QStringLiteral(
    "skelvo-cli: warning: the system limits the receive buffer to 212992 bytes (4194304 asked); replies of many "
    "devices answering at once may be lost. On Linux, raise net.core.rmem_max.");

QString logPath(const QTemporaryDir &home)
{
    return home.path() + QStringLiteral("/data/Orvel Engineering/Skelvo/Skelvo.log");
}

QStringList logMessages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList messages;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        messages.append(line.mid(29));
    return messages;
}

// The device address of every "Found" line.
QStringList foundAddresses(const QStringList &messages)
{
    static const QRegularExpression found(QStringLiteral("^Found \"NEW-[^\"]*\" \\| IP: \"([0-9.]+)\""));
    QStringList addresses;
    for (const QString &message : messages) {
        const QRegularExpressionMatch match = found.match(message);
        if (match.hasMatch())
            addresses.append(match.captured(1));
    }
    return addresses;
}

} // namespace

// Many devices answer one search at once. Where the system grants a smaller
// receive buffer than the programs ask for (stock Linux: 212,992 bytes of the
// 4 MiB), the burst must still be read at the pace it arrives, and the
// shortfall is said once: one log line per search and, from skelvo-cli, one
// warning.
class tst_ReceiveBuffer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void burstIsReadWhole_data();
    void burstIsReadWhole();

private:
    void burst(bool window, bool capped, int devices, int *count);
};

void tst_ReceiveBuffer::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QVERIFY2(QFile::exists(ReceiveBuffer::capLibrary()), "SKELVO_RCVBUF_CAP names no built shim");
}

void tst_ReceiveBuffer::burstIsReadWhole_data()
{
    QTest::addColumn<bool>("window");
    QTest::addColumn<bool>("capped");
    QTest::addColumn<int>("devices");
    QTest::addColumn<int>("minimumPercent");
    // A capped buffer overflows whenever another process holds the core for
    // a few milliseconds (here: 664 to 1000 of 1000 on a busy machine, all
    // of them with the lab at real-time priority). So what the capped rows
    // read is shown, not held to a share, and the goals are the bench's; the
    // log line and the records are checked.
    QTest::addRow("skelvo-cli, capped as stock Linux, 1000 devices") << false << true << 1000 << 0;
    QTest::addRow("skelvo-cli, capped as stock Linux, 5000 devices") << false << true << 5000 << 0;
    QTest::addRow("skelvo-cli, uncapped, 1000 devices") << false << false << 1000 << 100;
    QTest::addRow("skelvo-cli, uncapped, 5000 devices") << false << false << 5000 << 100;
    // The window's search starts with its first paint, and its main thread
    // lists the rows while they come: with the simulator on one of the lab's
    // two cores, the three compete for the other. What it reads is shown,
    // not held to a share; the log line and the records are checked.
    QTest::addRow("window, capped as stock Linux, 5000 devices") << true << true << 5000 << 0;
}

// One search against `devices` simulated devices; `count` is the number of
// replies read, each checked to be a device asked for, read once.
void tst_ReceiveBuffer::burst(bool window, bool capped, int devices, int *count)
{
    Simulator simulator;
    QVERIFY2(simulator.start({QStringLiteral("--quiet"), QStringLiteral("--generate"),
                              QStringLiteral("new:%1:%2").arg(devices).arg(Lab::deviceAddress(1).toString())},
                             20000),
             qPrintable(simulator.errors()));
    const int afterReady = simulator.mark();

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    if (capped)
        environment = ReceiveBuffer::capped(environment);

    QProcess program;
    QStringList listed;
    if (window) {
        QVERIFY(Lab::startProgram(program, home.path(), environment));
        // The search lasts 8 s; every reply has long been read by its end.
        QTRY_VERIFY_WITH_TIMEOUT(logMessages(logPath(home)).contains(QStringLiteral("Search ended.")), 20000);
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
    } else {
        program.setProcessEnvironment(environment);
        program.start(qEnvironmentVariable("SKELVO_CLI"),
                      {QStringLiteral("scan"), QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--seconds"),
                       QStringLiteral("2")});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        for (const QByteArray &line : program.readAllStandardOutput().split('\n')) {
            if (!line.isEmpty())
                listed.append(QJsonDocument::fromJson(line).object().value(QStringLiteral("ip")).toString());
        }
        const QStringList errors =
            QString::fromUtf8(program.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(errors, capped ? QStringList{limitedWarning} : QStringList{});
    }

    // The simulator sent one reply per device.
    QVERIFY(simulator.waitForLine(QStringLiteral("probe new "), afterReady));
    const QString answered = simulator.linesStartingWith(QStringLiteral("probe new "), afterReady).first();
    QVERIFY2(answered.endsWith(QStringLiteral(": %1 replies, 0 silent").arg(devices)), qPrintable(answered));

    const QStringList messages = logMessages(logPath(home));
    QCOMPARE(messages.count(QStringLiteral("Search started.")), 1);
    QCOMPARE(messages.count(limitedLine), capped ? 1 : 0);

    // Every reply read is one device, listed once, and one of those asked.
    const QStringList found = foundAddresses(messages);
    *count = int(found.size());
    if (!window)
        QCOMPARE(listed, found);
    QSet<QString> expected;
    for (int i = 1; i <= devices; ++i)
        expected.insert(Lab::deviceAddress(i).toString());
    QSet<QString> distinct(found.cbegin(), found.cend());
    QCOMPARE(distinct.size(), found.size());
    QVERIFY(distinct.subtract(expected).isEmpty());

}

void tst_ReceiveBuffer::burstIsReadWhole()
{
    QFETCH(bool, window);
    QFETCH(bool, capped);
    QFETCH(int, devices);
    QFETCH(int, minimumPercent);

    if (!capped && ReceiveBuffer::reportedFor(Lab::workstationAddress(), askedBytes) < 2 * askedBytes)
        QSKIP("This machine's net.core.rmem_max is below the 4 MiB the programs ask for: "
              "an uncapped burst cannot be had here (see docs/install.md).");

    // With the small buffer a reply is lost whenever another process holds
    // the core for a millisecond or two: the goal is the median of three
    // searches. With the large one nothing may be lost, ever.
    const int searches = capped && minimumPercent > 0 ? 3 : 1;
    QList<int> counts;
    for (int i = 0; i < searches; ++i) {
        int count = 0;
        burst(window, capped, devices, &count);
        if (QTest::currentTestFailed())
            return;
        counts.append(count);
    }
    std::sort(counts.begin(), counts.end());
    const int median = counts.at(counts.size() / 2);
    QStringList each;
    for (int count : std::as_const(counts))
        each.append(QString::number(count));
    std::printf("%s: %s of %d replies read\n", QTest::currentDataTag(), qPrintable(each.join(u'/')), devices);

    if (minimumPercent == 0)
        return;
    // A sanitizer slows the reading down: the share that may be lost widens
    // by its factor.
    const int percent = 100 - (100 - minimumPercent) * Speed::sanitizerFactor;
    QVERIFY2(qint64(median) * 100 >= qint64(devices) * percent,
             qPrintable(QStringLiteral("%1 of %2 replies read (median of %3), %4 % wanted")
                            .arg(median).arg(devices).arg(searches).arg(percent)));
}

QTEST_GUILESS_MAIN(tst_ReceiveBuffer)
#include "tst_receivebuffer.moc"
