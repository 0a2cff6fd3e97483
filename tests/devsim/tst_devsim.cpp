/*
 * Checks the device simulator from outside: probes and commands go to it over UDP and TCP from the
 * workstation's side, and its answers are compared byte by byte or as JSON. The lines it logs
 * serve twice, as results to check and as signals that a step is over, so many tests wait for a
 * line before they count datagrams or send again. Datagrams are collected while the event loop
 * runs, which happens inside the waiting macros. Tests with a _data function run once per row,
 * with a fresh simulator or process each time.
 */
#include "lab.h"
#include "simulator.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace {

// An upper limit: the polling waits return as soon as their condition holds.
constexpr int answerTimeoutMs = 5000;

// The ids in these requests double as search marks: the tests look for "id":4858 in the answer,
// without the space the request has after its colon.
const QByteArray configGetRequest = QByteArrayLiteral(
    R"({"jsonrpc": "2.0", "method": "config.get", "params": ["inet_ipmode", "inet_address", "inet_netmask", "inet_gateway"], "id": 4858})");
// The four values come back in configurationExchange, which reads the settings again after the
// reboot; change them in both places.
const QByteArray configSetRequest = QByteArrayLiteral(
    R"({"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":0, "inet_address":"192.168.7.9", "inet_netmask":"255.255.255.0", "inet_gateway":"192.168.7.1"}, "id": 8796})");
const QByteArray rebootRequest = QByteArrayLiteral(R"({"jsonrpc": "2.0", "method": "reboot", "params": null, "id": 1257})");

// Padding and unused fields in the expected replies.
QByteArray zeros(int count)
{
    return QByteArray(count, '\0');
}

// QByteArray::fromHex skips characters that are not hexadecimal digits, so a typing error shortens
// the bytes without any warning.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The device address as text, for use in definitions and expected log lines.
QString ip(int index)
{
    return Lab::deviceAddress(index).toString();
}

// A workstation socket that collects every datagram it receives.
class Prober : public QObject
{
public:
    // Port 0 lets the system choose a free port, so probers do not collide. Replies are sent to
    // that port.
    Prober()
    {
        socket.bind(Lab::workstationAddress(), 0);
        // Asks for room for a burst: a thousand replies of 204 bytes, or a flood, can arrive
        // before the event loop reads the first, and datagrams that find the buffer full are lost.
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
        // Several datagrams can stand behind one signal, so the loop empties the socket every
        // time.
        connect(&socket, &QUdpSocket::readyRead, this, [this] {
            while (socket.hasPendingDatagrams())
                received << socket.receiveDatagram();
        });
    }

    // Without an address the payload is broadcast and reaches all simulated devices on that port;
    // with one, it goes to that device alone.
    void send(const QByteArray &payload, quint16 port, const QHostAddress &to = QHostAddress::Broadcast)
    {
        socket.writeDatagram(payload, to, port);
    }

    // Comparing the IPv4 form also matches a sender that is reported as an IPv4-mapped IPv6
    // address.
    QList<QNetworkDatagram> from(const QHostAddress &sender) const
    {
        QList<QNetworkDatagram> found;
        for (const QNetworkDatagram &d : received)
            if (QHostAddress(d.senderAddress().toIPv4Address()) == sender)
                found << d;
        return found;
    }

    // Public because a test needs the local port to recognise itself in the simulator's log.
    QUdpSocket socket;
    // In order of arrival, which some tests check. Clear it between two phases of a test, or the
    // counts add up.
    QList<QNetworkDatagram> received;
};

// Collects until the marker and a closing brace after it have arrived, as in "id":8796}. More may
// have come by then, such as the answer to a second request, and it is returned as well, so
// callers that send two requests must keep the result.
QByteArray readAnswer(QTcpSocket &socket, const QByteArray &marker)
{
    QByteArray data;
    const auto complete = [&] {
        data += socket.readAll();
        const qsizetype at = data.indexOf(marker);
        return at >= 0 && data.indexOf('}', at) >= 0;
    };
    // An incomplete answer fails the caller's checks on the returned bytes.
    if (!QTest::qWaitFor(complete, answerTimeoutMs))
        qWarning("incomplete answer: %s", data.left(200).constData());
    return data;
}

} // namespace

// Qt Test runs the slots in the order declared here and pairs each with its _data function by
// name.
class tst_Devsim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void discoveryReply_data();
    void discoveryReply();
    void probeToOneAddress_data();
    void probeToOneAddress();
    void malformedReplies_data();
    void malformedReplies();
    void lateReply();
    void lateFirstAnswer();
    void floodForAWhile();
    void tavikSetCommand_data();
    void tavikSetCommand();
    void configurationExchange_data();
    void configurationExchange();
    void serviceFaults_data();
    void serviceFaults();
    void reportedAddressIsServed();
    void orvelRestartsAfterReboot_data();
    void orvelRestartsAfterReboot();
    void tavikRestartsBySelf_data();
    void tavikRestartsBySelf();
    void manyDevices_data();
    void manyDevices();
    void devicesInCommandLineOrder_data();
    void devicesInCommandLineOrder();
    void badCommandLine_data();
    void badCommandLine();
    void helpListsOptionsAndDefinitions();
    void stopsOnTerminate();
};

// Skipping in initTestCase skips the whole class, so a build without the simulator reports a skip
// and no failures.
void tst_Devsim::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    if (Lab::simulatorPath().isEmpty())
        QSKIP("SKELVO_DEVSIM is not set: the simulator was not built");
}

// Each row has one device, a probe and the exact reply. The ip key must stand in the last
// argument, where the test reads the expected sender from.
void tst_Devsim::discoveryReply_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<quint16>("port");
    QTest::addColumn<QByteArray>("probe");
    QTest::addColumn<QByteArray>("expected");

    // The MAC given in the definition forms the last six of the reply's 30 bytes.
    QTest::addRow("old first answer carries the MAC")
        << QStringList{QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.0.11,mac=02:5c:11:d1:ea:01")}
        << quint16(30718) << hex("000100f6") << hex("000000f700202002583920000110000062a70d30ff000000025c11d1ea01");
    // Firmware 4.20 travels as 420, 0x01a4, high byte first. The serial number is filled up with
    // zeros to 16 bytes and the name to 14, which makes 130 bytes in all.
    QTest::addRow("old detail answer, padded texts")
        << QStringList{QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.0.11,name=SENSOR-7,serial=SN1234,fw=4.20")}
        << quint16(30718) << hex("000100e2")
        << hex("000000d2ff") + zeros(23) + hex("01a4") + zeros(1) + QByteArray("SN1234") + zeros(10) + zeros(60)
               + QByteArray("SENSOR-7") + zeros(6) + zeros(9);
    // The limits: 655.35 becomes 65535, the largest value two bytes hold, and texts of 16 and 14
    // characters fill their fields with no zero after them.
    QTest::addRow("old detail answer, full fields")
        << QStringList{QStringLiteral("--device"),
                       QStringLiteral("family=old,ip=10.232.0.11,name=ABCDEFGHIJKLMN,serial=0123456789ABCDEF,fw=655.35")}
        << quint16(30718) << hex("000100e2")
        << hex("000000d2ff") + zeros(23) + hex("ffff") + zeros(1) + QByteArray("0123456789ABCDEF") + zeros(60)
               + QByteArray("ABCDEFGHIJKLMN") + zeros(9);
    QTest::addRow("new answer, name split at the hyphen")
        << QStringList{QStringLiteral("--device"),
                       QStringLiteral("family=new,ip=10.232.0.12,mac=00:1a:2b:3c:4d:5e,name=SENSOR-ABC,serial=S42,fw=4.20")}
        << quint16(51455) << hex("cdf1000000000009f938a8df")
        << hex("e1980000c0000009") + zeros(60) + hex("0ae8000c") + zeros(8) + hex("001a2b3c4d5e") + zeros(34)
               + QByteArray("ABC") + zeros(1) + QByteArray("SENSOR") + zeros(10) + QByteArray("S42") + zeros(5)
               + hex("a401") + zeros(54);
    // An empty name2 has to give four zero bytes and leave name1 whole in its own field.
    QTest::addRow("new answer, explicit empty second part")
        << QStringList{QStringLiteral("--device"),
                       QStringLiteral("family=new,ip=10.232.0.12,mac=00:1a:2b:3c:4d:5e,name1=X,name2=,serial=1,fw=0")}
        << quint16(51455) << hex("cdf1000000000009f938a8df")
        << hex("e1980000c0000009") + zeros(60) + hex("0ae8000c") + zeros(8) + hex("001a2b3c4d5e") + zeros(34)
               + zeros(4) + QByteArray("X") + zeros(15) + QByteArray("1") + zeros(7) + hex("0000") + zeros(54);
    // This family answers in text: the name is split at the hyphen into two fields, and the
    // firmware is sent as it was written.
    QTest::addRow("tavik identify answer")
        << QStringList{QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.13,f0=x,name=Model-A,serial=1234,fw=1.07")}
        << quint16(10001) << QByteArray("IDENTIFY?") << QByteArray("IDENTIFY:x,Model,A,1234,1.07");
    // The definition needs percent-encoding for the line feed and the quotes; the answer carries
    // the plain characters, unescaped.
    QTest::addRow("tavik identify answer, control character and quotes in the name")
        << QStringList{QStringLiteral("--device"),
                       QStringLiteral("family=tavik,ip=10.232.0.13,f0=x,name1=A%0AB,name2=%22q%22,serial=s,fw=1")}
        << quint16(10001) << QByteArray("IDENTIFY?") << QByteArray("IDENTIFY:x,A\nB,\"q\",s,1");
    // Firmware 1.a is 1 in the upper and 0xa in the lower 16 bits, 0x0001000a, sent low byte first
    // as 0a 00 01 00. The name goes out as UTF-8, ten bytes here, followed by 55 zeros.
    QTest::addRow("orvel reply, hexadecimal firmware, escaped name")
        << QStringList{QStringLiteral("--device"),
                       QStringLiteral("family=orvel,ip=10.232.0.14,serial=0x2a,mac=00:1a:2b:3c:4d:5e,fw=1.a,"
                                      "name=Caf%C3%A9%2C%20%22X%22")}
        << quint16(23) << hex("ff0402fb")
        << hex("ff5402012aeb000000001a2b3c4d5e0a000100") + QByteArray("Caf\xc3\xa9, \"X\"") + zeros(55);
    // 65546 is 0x1000a, so the firmware bytes equal those of the row before, and serial 42 is
    // 0x2a. The replies differ in two bytes, 01 and eb there against 00 and ec here, which keeps
    // the sum of the reply the same.
    QTest::addRow("orvel reply, decimal firmware")
        << QStringList{QStringLiteral("--device"),
                       QStringLiteral("family=orvel,ip=10.232.0.14,serial=42,mac=001a2b3c4d5e,fw=65546,"
                                      "name=Caf%C3%A9%2C%20%22X%22")}
        << quint16(23) << hex("ff0402fb")
        << hex("ff5402002aec000000001a2b3c4d5e0a000100") + QByteArray("Caf\xc3\xa9, \"X\"") + zeros(55);
}

void tst_Devsim::discoveryReply()
{
    QFETCH(QStringList, arguments);
    QFETCH(quint16, port);
    QFETCH(QByteArray, probe);
    QFETCH(QByteArray, expected);
    const QHostAddress device(arguments.last().section(QLatin1String("ip="), 1).section(QLatin1Char(','), 0, 0));

    Simulator simulator;
    QVERIFY(simulator.start(arguments));
    Prober prober;
    prober.send(probe, port);
    QTRY_COMPARE_WITH_TIMEOUT(prober.received.size(), 1, answerTimeoutMs);
    const QNetworkDatagram reply = prober.received.first();
    // Compared as spaced hexadecimal text, so that a failure shows readable bytes.
    QCOMPARE(reply.data().toHex(' '), expected.toHex(' '));
    QCOMPARE(QHostAddress(reply.senderAddress().toIPv4Address()), device);
    // The reply must leave from the port that was probed, not from some other port of the device.
    QCOMPARE(reply.senderPort(), int(port));
    // The reply lines are counted right after this line appears, without another wait, so the test
    // relies on them being logged by then.
    QVERIFY(simulator.waitForLine(QStringLiteral("probe ")));
    QCOMPARE(simulator.linesStartingWith(QStringLiteral("reply ")).size(), 1);
}

void tst_Devsim::probeToOneAddress_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<quint16>("port");
    QTest::addColumn<QByteArray>("probe");

    QTest::addRow("old") << QStringLiteral("old") << quint16(30718) << hex("000100f6");
    QTest::addRow("new") << QStringLiteral("new") << quint16(51455) << hex("cdf1000000000009f938a8df");
    QTest::addRow("tavik") << QStringLiteral("tavik") << quint16(10001) << QByteArray("IDENTIFY?");
    QTest::addRow("orvel") << QStringLiteral("orvel") << quint16(23) << hex("ff0402fb");
}

// Sends to the middle one of three devices, so an answer from the first or from all of them would
// show, and then broadcasts to see that the other two were there and able to answer.
void tst_Devsim::probeToOneAddress()
{
    QFETCH(QString, family);
    QFETCH(quint16, port);
    QFETCH(QByteArray, probe);

    Simulator simulator;
    QVERIFY(simulator.start({QStringLiteral("--generate"), family + QStringLiteral(":3:") + ip(30)}));
    Prober prober;
    prober.send(probe, port, Lab::deviceAddress(31));
    QTRY_COMPARE_WITH_TIMEOUT(prober.received.size(), 1, answerTimeoutMs);
    QCOMPARE(prober.from(Lab::deviceAddress(31)).size(), 1);

    // Drops the first reply, so that the three counted next belong to the broadcast.
    prober.received.clear();
    prober.send(probe, port);
    QTRY_COMPARE_WITH_TIMEOUT(prober.received.size(), 3, answerTimeoutMs);
    for (int index : {30, 31, 32})
        QCOMPARE(prober.from(Lab::deviceAddress(index)).size(), 1);
}

// In lengths, -1 stands for a datagram of any size but zero. An empty list with an empty start
// means that nothing may arrive; an empty list with a start means one reply whose length is not
// fixed. The family must be the first key of the device, because the test takes it from there.
void tst_Devsim::malformedReplies_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<quint16>("port");
    QTest::addColumn<QByteArray>("probe");
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<int>("byteSum");  // of the whole reply modulo 256, -1 for none

    const QByteArray old = hex("000100f6");
    const QByteArray fresh = hex("cdf1000000000009f938a8df");
    const QByteArray orvel = hex("ff0402fb");
    QTest::addRow("silent device sends nothing")
        << QStringLiteral("family=old,fault=silent") << quint16(30718) << old << QList<int>{} << QByteArray() << -1;
    // The regular reply has 30 bytes, so these two faults give 29 and 31 while the start stays
    // correct.
    QTest::addRow("old reply one byte short")
        << QStringLiteral("family=old,fault=short") << quint16(30718) << old << QList<int>{29} << hex("000000f7") << -1;
    QTest::addRow("old reply one byte long")
        << QStringLiteral("family=old,fault=long") << quint16(30718) << old << QList<int>{31} << hex("000000f7") << -1;
    // Just one byte of the start is wrong, 77 in place of f7, and the length stays right. A check
    // of the length alone would let this reply pass.
    QTest::addRow("old reply with wrong header byte")
        << QStringLiteral("family=old,fault=bad-header") << quint16(30718) << old << QList<int>{30} << hex("00000077") << -1;
    QTest::addRow("new reply with wrong header byte")
        << QStringLiteral("family=new,fault=bad-header") << quint16(51455) << fresh << QList<int>{204}
        << hex("61980000c0000009") << -1;
    // The regular 204 bytes as two halves of 102. The test joins the pieces, so the start is
    // compared with the whole.
    QTest::addRow("new reply in two datagrams")
        << QStringLiteral("family=new,fault=split") << quint16(51455) << fresh << QList<int>{102, 102}
        << hex("e1980000c0000009") << -1;
    QTest::addRow("tavik reply with lower-case prefix")
        << QStringLiteral("family=tavik,fault=bad-header") << quint16(10001) << QByteArray("IDENTIFY?") << QList<int>{}
        << QByteArray("identify:") << -1;
    // The bytes of a regular reply add up to a multiple of 256; the next row expects the sum to be
    // off by one.
    QTest::addRow("orvel reply with a good checksum")
        << QStringLiteral("family=orvel") << quint16(23) << orvel << QList<int>{84} << hex("ff5402") << 0;
    QTest::addRow("orvel reply with a bad checksum")
        << QStringLiteral("family=orvel,fault=bad-checksum") << quint16(23) << orvel << QList<int>{84} << hex("ff5402") << 1;
    QTest::addRow("orvel reply with a foreign command byte")
        << QStringLiteral("family=orvel,fault=bad-header") << quint16(23) << orvel << QList<int>{84} << hex("ff0301") << -1;
    QTest::addRow("orvel garbage instead of a reply")
        << QStringLiteral("family=orvel,fault=garbage") << quint16(23) << orvel << QList<int>{37} << QByteArray() << -1;
    // Five datagrams of unknown size and then the real reply, whose 84 bytes show that it comes
    // last.
    QTest::addRow("orvel flood before the reply")
        << QStringLiteral("family=orvel,fault=flood:5") << quint16(23) << orvel << QList<int>{-1, -1, -1, -1, -1, 84}
        << QByteArray() << -1;
}

void tst_Devsim::malformedReplies()
{
    QFETCH(QString, device);
    QFETCH(quint16, port);
    QFETCH(QByteArray, probe);
    QFETCH(QList<int>, lengths);
    QFETCH(QByteArray, start);
    QFETCH(int, byteSum);

    // A healthy twin answers after the faulty device: its reply marks the end.
    const QString family = device.section(QLatin1Char(','), 0, 0);
    // The twin gets the same family and no fault. Its probe is sent second, so once it has
    // answered, what the faulty device had to send is expected to be there; that is how silence
    // can be checked without a fixed wait.
    Simulator simulator;
    QVERIFY(simulator.start({QStringLiteral("--device"), device + QStringLiteral(",ip=") + ip(21), QStringLiteral("--device"),
                             family + QStringLiteral(",ip=") + ip(22)}));
    Prober prober;
    prober.send(probe, port, Lab::deviceAddress(21));
    prober.send(probe, port, Lab::deviceAddress(22));
    QTRY_VERIFY_WITH_TIMEOUT(!prober.from(Lab::deviceAddress(22)).isEmpty(), answerTimeoutMs);

    const QList<QNetworkDatagram> faulty = prober.from(Lab::deviceAddress(21));
    QByteArray whole;
    // A start without lengths marks a text reply, which must come as a single datagram.
    if (lengths.isEmpty() && !start.isEmpty()) {
        QCOMPARE(faulty.size(), 1);  // a reply without fixed length
        whole = faulty.first().data();
    } else {
        QCOMPARE(faulty.size(), lengths.size());
        for (int i = 0; i < faulty.size(); ++i) {
            if (lengths[i] >= 0)
                QCOMPARE(faulty[i].data().size(), lengths[i]);
            else
                QVERIFY(!faulty[i].data().isEmpty());
            whole += faulty[i].data();
        }
    }
    // Rows without a start pass here, since every byte array starts with the empty one.
    QVERIFY2(whole.startsWith(start), whole.left(16).toHex(' ').constData());
    if (byteSum >= 0) {
        int sum = 0;
        // char may be signed: without the cast 0xff would count as -1, and the remainder could
        // turn out negative.
        for (char c : whole)
            sum += quint8(c);
        QCOMPARE(sum % 256, byteSum);
    }
    // Garbage that began like a regular reply would not test what the row is named for.
    if (device.contains(QLatin1String("garbage")))
        QVERIFY(!whole.startsWith(hex("ff5402")));
}

// Both devices get the same broadcast, so the order of arrival shows that the delay holds back the
// faulty device and not the healthy one.
void tst_Devsim::lateReply()
{
    Simulator simulator;
    QVERIFY(simulator.start({QStringLiteral("--device"), QStringLiteral("family=new,fault=late:600,ip=") + ip(23),
                             QStringLiteral("--device"), QStringLiteral("family=new,ip=") + ip(24)}));
    Prober prober;
    QElapsedTimer clock;
    clock.start();
    prober.send(hex("cdf1000000000009f938a8df"), 51455);
    QTRY_COMPARE_WITH_TIMEOUT(prober.received.size(), 2, answerTimeoutMs);
    QCOMPARE(QHostAddress(prober.received[0].senderAddress().toIPv4Address()), Lab::deviceAddress(24));
    QCOMPARE(QHostAddress(prober.received[1].senderAddress().toIPv4Address()), Lab::deviceAddress(23));
    // 50 ms of slack below the 600 ms asked for.
    QVERIFY2(clock.elapsed() >= 550, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(prober.received[1].data().size(), 204);
}

// Only the first answer waits: the device answers a detail request at once,
// as a slow device answers another device's.
void tst_Devsim::lateFirstAnswer()
{
    Simulator simulator;
    QVERIFY(simulator.start({QStringLiteral("--device"), QStringLiteral("family=old,fault=late-first:600,ip=") + ip(23),
                             QStringLiteral("--device"), QStringLiteral("family=old,ip=") + ip(24)}));
    Prober prober;
    QElapsedTimer clock;
    clock.start();
    prober.send(hex("000100f6"), 30718);
    // The first answer has to come from the healthy device before the detail request goes out. The
    // four datagrams then have a fixed order of sizes: 30, 130, 130 and the late 30.
    QTRY_COMPARE_WITH_TIMEOUT(prober.received.size(), 1, answerTimeoutMs);
    prober.send(hex("000100e2"), 30718);
    QTRY_COMPARE_WITH_TIMEOUT(prober.received.size(), 3, answerTimeoutMs);
    // Two detail answers within this time show that the slow device did not wait with its own; the
    // lower bound further down shows that its first answer did.
    QVERIFY2(clock.elapsed() < 550, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(prober.received.size(), 4, answerTimeoutMs);
    QVERIFY2(clock.elapsed() >= 550, qPrintable(QString::number(clock.elapsed())));

    QCOMPARE(QHostAddress(prober.received[0].senderAddress().toIPv4Address()), Lab::deviceAddress(24));
    QCOMPARE(prober.received[0].data().size(), 30);
    QCOMPARE(prober.received[1].data().size(), 130);
    QCOMPARE(prober.received[2].data().size(), 130);
    QCOMPARE(QHostAddress(prober.received[3].senderAddress().toIPv4Address()), Lab::deviceAddress(23));
    QCOMPARE(prober.received[3].data().size(), 30);
}

void tst_Devsim::floodForAWhile()
{
    // Used in the definition and in both checks of the duration, the measured and the logged one.
    constexpr int floodMs = 400;
    Simulator simulator;
    QVERIFY(simulator.start({QStringLiteral("--quiet"), QStringLiteral("--device"),
                             QStringLiteral("family=new,ip=%1,fault=flood-for:%2").arg(ip(25)).arg(floodMs)}));
    Prober prober;
    QElapsedTimer clock;
    clock.start();
    prober.send(hex("cdf1000000000009f938a8df"), 51455);
    // The summary line marks the end of the flood, so the time measured here covers it whole.
    QVERIFY(simulator.waitForLine(QStringLiteral("flood ")));
    QVERIFY2(clock.elapsed() >= floodMs, qPrintable(QString::number(clock.elapsed())));
    const QStringList summary = simulator.linesStartingWith(QStringLiteral("flood "));
    QCOMPARE(summary.size(), 1);
    // The log names the asker by address and port, for which the prober's own port is needed.
    const QString asker = QStringLiteral("%1:%2").arg(Lab::workstationAddress().toString()).arg(prober.socket.localPort());
    // Both addresses are escaped because their dots would otherwise match any character. The two
    // groups catch the number of datagrams and the duration.
    const QRegularExpression pattern(QStringLiteral("^flood new %1 -> %2: (\\d+) datagrams in (\\d+) ms$")
                                         .arg(QRegularExpression::escape(ip(25)), QRegularExpression::escape(asker)));
    const QRegularExpressionMatch match = pattern.match(summary.first());
    QVERIFY2(match.hasMatch(), qPrintable(summary.first()));
    QVERIFY(match.captured(2).toInt() >= floodMs);

    // The reply first, then garbage only, all from the device, and nothing once it is over.
    QTRY_VERIFY_WITH_TIMEOUT(prober.received.size() > 100, answerTimeoutMs);
    // Time to read what is still waiting in the socket before the total is taken.
    QTest::qWait(200);
    const qsizetype total = prober.received.size();
    // An upper limit only, as UDP may lose datagrams in a flood. The extra one allows for the
    // regular reply on top of the logged number.
    QVERIFY(total <= match.captured(1).toLongLong() + 1);
    QTest::qWait(200);
    // The total must not have grown in another 200 ms: the flood really is over.
    QCOMPARE(prober.received.size(), total);
    QCOMPARE(prober.received.first().data().size(), 204);
    QCOMPARE(prober.from(Lab::deviceAddress(25)).size(), total);
    // Starts at 1 because the first datagram is the regular reply, checked above.
    for (qsizetype i = 1; i < total; ++i) {
        const qsizetype size = prober.received.at(i).data().size();
        QVERIFY2(size >= 1 && size <= 300, qPrintable(QString::number(size)));
    }
}

// A command holds the serial number, a check number, the mode and a port, and in fixed mode also
// address, mask and gateway as decimal numbers. 53910 is accepted in both modes, so it does not
// depend on the fields that follow it.
void tst_Devsim::tavikSetCommand_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QByteArray>("ending");  // what the device puts after its serial number

    // In automatic mode the device keeps its present address. The expected text ends in a space so
    // that a longer address cannot match.
    QTest::addRow("automatic, good CRC is confirmed")
        << QByteArray("INTS:abc,53910,1,10001") << true << QStringLiteral("applied ") + ip(25)
        << QStringLiteral("settings %1 ipmode=1 address=%1 ").arg(ip(25)) << QByteArray();
    QTest::addRow("fixed address, good CRC is confirmed")
        << QByteArray("INTS:abc,53910,0,10001,3232235826,4294967040,3232235777") << true
        << QStringLiteral("applied ") + ip(25)
        << QStringLiteral("settings %1 ipmode=0 address=192.168.1.50 netmask=255.255.255.0 gateway=192.168.1.1").arg(ip(25)) << QByteArray();
    // One above the accepted number. The serial number is known, so the log can still name the
    // device.
    QTest::addRow("bad CRC is not applied")
        << QByteArray("INTS:abc,53911,1,10001") << false << QStringLiteral("bad-crc ") + ip(25) << QString() << QByteArray();
    // No device has this serial number, so the log shows a dash in place of an address.
    QTest::addRow("unknown serial is not applied")
        << QByteArray("INTS:abd,53910,1,10001") << false << QStringLiteral("unknown-serial -") << QString() << QByteArray();
    QTest::addRow("fixed mode with automatic's fields is malformed")
        << QByteArray("INTS:abc,53910,0,10001") << false << QStringLiteral("malformed -") << QString() << QByteArray();
    QTest::addRow("confirmation with a line end after the serial")
        << QByteArray("INTS:abc,53910,1,10001") << true << QStringLiteral("applied ") + ip(25)
        << QStringLiteral("settings %1 ipmode=1 address=%1 ").arg(ip(25)) << QByteArray("\r\n");
}

void tst_Devsim::tavikSetCommand()
{
    QFETCH(QByteArray, command);
    QFETCH(bool, confirmed);
    QFETCH(QString, outcome);
    QFETCH(QString, settings);
    QFETCH(QByteArray, ending);

    // Encoded because the definition is one comma-separated text: CR LF is passed as %0D%0A.
    const QString confirmEnd = ending.isEmpty() ? QString() : QStringLiteral(",confirmend=") + QString::fromLatin1(ending.toPercentEncoding());
    Simulator simulator;
    // The second device hears the broadcast command too and must neither confirm nor log it.
    QVERIFY(simulator.start({QStringLiteral("--device"), QStringLiteral("family=tavik,serial=abc,ip=") + ip(25) + confirmEnd,
                             QStringLiteral("--device"), QStringLiteral("family=tavik,serial=other,ip=") + ip(26)}));
    Prober prober;
    prober.send(command, 10000);
    // The line appears once any confirmation has left; an identify answer
    // asked for after it arrives behind that confirmation.
    QVERIFY(simulator.waitForLine(QStringLiteral("tavik-set ")));
    // Because this answer comes after any confirmation, its arrival also proves the absence of one
    // in the rows that expect none.
    prober.send("IDENTIFY?", 10001, Lab::deviceAddress(25));
    QTRY_VERIFY_WITH_TIMEOUT(!prober.received.isEmpty() && prober.received.last().data().startsWith("IDENTIFY:"),
                             answerTimeoutMs);

    QList<QByteArray> confirmations;
    for (const QNetworkDatagram &d : prober.received)
        if (d.data().startsWith("INTO:")) {
            confirmations << d.data();
            QCOMPARE(QHostAddress(d.senderAddress().toIPv4Address()), Lab::deviceAddress(25));
        }
    // Compares whole lists, so a second confirmation fails as well as a missing one.
    QCOMPARE(confirmations, confirmed ? QList<QByteArray>{"INTO:abc" + ending} : QList<QByteArray>{});

    const QStringList lines = simulator.linesStartingWith(QStringLiteral("tavik-set "));
    // One line for one command, although two devices could hear it.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("tavik-set ") + outcome + QStringLiteral(" from ")), qPrintable(lines.first()));
    QVERIFY2(lines.first().endsWith(QStringLiteral(": ") + QString::fromLatin1(command)), qPrintable(lines.first()));
    // Settings are logged when they are applied; a refused command must leave no such line.
    const QStringList stored = simulator.linesStartingWith(QStringLiteral("settings "));
    if (settings.isEmpty()) {
        QVERIFY(stored.isEmpty());
    } else {
        QCOMPARE(stored.size(), 1);
        QVERIFY2(stored.first().startsWith(settings), qPrintable(stored.first()));
    }
}

// A request may be spread over several TCP segments, or share one with the next request. The rows
// cover a set in one piece, in two pieces, and together with the reboot.
void tst_Devsim::configurationExchange_data()
{
    QTest::addColumn<bool>("setInPieces");
    QTest::addColumn<bool>("rebootWithSet");

    QTest::addRow("set, then reboot on the same connection") << false << false;
    QTest::addRow("set written in two pieces") << true << false;
    QTest::addRow("set and reboot in one write") << false << true;
}

void tst_Devsim::configurationExchange()
{
    QFETCH(bool, setInPieces);
    QFETCH(bool, rebootWithSet);
    const QHostAddress device = Lab::deviceAddress(27);

    Simulator simulator;
    QVERIFY(simulator.start({QStringLiteral("--device"),
                             QStringLiteral("family=orvel,ip=%1,ipmode=1,netmask=255.255.0.0,gateway=10.232.0.1").arg(device.toString())}));

    QTcpSocket get;
    get.connectToHost(device, 2353);
    QVERIFY(get.waitForConnected(answerTimeoutMs));
    get.write(configGetRequest);
    const QByteArray got = readAnswer(get, "\"id\":4858");
    QVERIFY2(got.contains("\"id\":4858"), got.constData());
    const QJsonObject getAnswer = QJsonDocument::fromJson(got).object();
    QCOMPARE(getAnswer.value(QLatin1String("jsonrpc")).toString(), QStringLiteral("2.0"));
    // JSON objects are compared by their members, so the order in the answer does not matter.
    const QJsonObject expectedBefore{{QStringLiteral("inet_ipmode"), 1},
                                     {QStringLiteral("inet_address"), device.toString()},
                                     {QStringLiteral("inet_netmask"), QStringLiteral("255.255.0.0")},
                                     {QStringLiteral("inet_gateway"), QStringLiteral("10.232.0.1")}};
    QCOMPARE(getAnswer.value(QLatin1String("result")).toObject(), expectedBefore);

    QTcpSocket set;
    set.connectToHost(device, 2353);
    QVERIFY(set.waitForConnected(answerTimeoutMs));
    if (setInPieces) {
        // Keeps the system from holding back small segments, so that the first 40 bytes travel on
        // their own.
        set.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        set.write(configSetRequest.left(40));
        // The first piece has to be handed to the system before the second is written, or Qt could
        // send both at once.
        QVERIFY(set.waitForBytesWritten(answerTimeoutMs));
        set.write(configSetRequest.mid(40));
    } else {
        set.write(rebootWithSet ? configSetRequest + rebootRequest : configSetRequest);
    }
    // May already hold the answer to the reboot when both requests went out together; later data
    // is added to it for that reason.
    QByteArray answers = readAnswer(set, "\"id\":8796");
    QVERIFY2(answers.startsWith(R"({"jsonrpc":"2.0","result":true,"id":8796})"), answers.constData());
    if (!rebootWithSet)
        set.write(rebootRequest);
    QTRY_VERIFY_WITH_TIMEOUT((answers += set.readAll()).contains("\"id\":1257"), answerTimeoutMs);
    // After the reboot the device closes the connection, which the socket reports as unconnected.
    QTRY_COMPARE_WITH_TIMEOUT(set.state(), QAbstractSocket::UnconnectedState, answerTimeoutMs);

    QVERIFY(simulator.waitForLine(QStringLiteral("rpc %1 reboot from ").arg(device.toString())));
    const QStringList setLines = simulator.linesStartingWith(QStringLiteral("rpc %1 config.set from ").arg(device.toString()));
    // A set that arrives in two pieces must still be logged once, with its full text.
    QCOMPARE(setLines.size(), 1);
    QVERIFY(setLines.first().endsWith(QStringLiteral(": ") + QString::fromLatin1(configSetRequest)));

    QTcpSocket again;
    // The definition has no restart key, so the device still answers at its old address while it
    // reports the new settings.
    again.connectToHost(device, 2353);
    QVERIFY(again.waitForConnected(answerTimeoutMs));
    again.write(configGetRequest);
    const QJsonObject after = QJsonDocument::fromJson(readAnswer(again, "\"id\":4858")).object();
    const QJsonObject expectedAfter{{QStringLiteral("inet_ipmode"), 0},
                                    {QStringLiteral("inet_address"), QStringLiteral("192.168.7.9")},
                                    {QStringLiteral("inet_netmask"), QStringLiteral("255.255.255.0")},
                                    {QStringLiteral("inet_gateway"), QStringLiteral("192.168.7.1")}};
    QCOMPARE(after.value(QLatin1String("result")).toObject(), expectedAfter);
}

// An "@get" or "@set" after a fault limits it to that method; the last row shows that the other
// method is answered as usual. A pieces value of -1 leaves the number of arrivals unchecked.
void tst_Devsim::serviceFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("pieces");       // separate arrivals expected, 0 for none at all
    QTest::addColumn<QByteArray>("firstPieceHas");
    QTest::addColumn<QByteArray>("firstPieceLacks");
    QTest::addColumn<QString>("member");   // top-level member of the parsed answer, empty: not JSON
    QTest::addColumn<QByteArray>("memberJson");

    // A valid answer to a JSON parser, but a search for the exact text "id":4858 finds nothing in
    // it.
    QTest::addRow("id with a space")
        << QStringLiteral("rpc-id-space") << configGetRequest << 1 << QByteArray("\"id\": 4858")
        << QByteArray("\"id\":4858") << QStringLiteral("id") << QByteArray("4858");
    QTest::addRow("error object with code and message")
        << QStringLiteral("rpc-error@set") << configSetRequest << 1 << QByteArray("\"id\":8796") << QByteArray("result")
        << QStringLiteral("error") << QByteArray(R"({"code":-32000,"message":"Settings rejected by device"})");
    QTest::addRow("error object without code and message")
        << QStringLiteral("rpc-error-bare@set") << configSetRequest << 1 << QByteArray("\"id\":8796")
        << QByteArray("result") << QStringLiteral("error") << QByteArray("{}");
    QTest::addRow("result false")
        << QStringLiteral("rpc-false@set") << configSetRequest << 1 << QByteArray("\"id\":8796") << QByteArray("true")
        << QStringLiteral("result") << QByteArray("false");
    // Has the marker a text search looks for, yet does not parse: an empty member name tells the
    // test to expect that.
    QTest::addRow("garbage holding the marker")
        << QStringLiteral("rpc-garbage@get") << configGetRequest << 1 << QByteArray("\"id\":4858") << QByteArray("result")
        << QString() << QByteArray();
    QTest::addRow("two pieces, marker in the first")
        << QStringLiteral("rpc-split-first:400@get") << configGetRequest << 2 << QByteArray("\"id\":4858")
        << QByteArray() << QStringLiteral("id") << QByteArray("4858");
    // The first piece holds the result without the id, so a reader that waits for the id has to go
    // on reading.
    QTest::addRow("two pieces, marker only in the second")
        << QStringLiteral("rpc-split-second:400@get") << configGetRequest << 2 << QByteArray("\"result\"")
        << QByteArray("\"id\"") << QStringLiteral("id") << QByteArray("4858");
    QTest::addRow("reset on receipt")
        << QStringLiteral("rpc-reset@get") << configGetRequest << 0 << QByteArray() << QByteArray() << QString()
        << QByteArray();
    // A megabyte arrives in as many reads as the network gives it, so the number cannot be fixed.
    QTest::addRow("megabyte answer")
        << QStringLiteral("rpc-big:1M@get") << configGetRequest << -1 << QByteArray("{\"jsonrpc\":\"2.0\"")
        << QByteArray() << QStringLiteral("id") << QByteArray("4858");
    QTest::addRow("fault scoped to another method leaves this one alone")
        << QStringLiteral("rpc-reset@set") << configGetRequest << 1 << QByteArray("\"id\":4858") << QByteArray("error")
        << QStringLiteral("id") << QByteArray("4858");
}

void tst_Devsim::serviceFaults()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, request);
    QFETCH(int, pieces);
    QFETCH(QByteArray, firstPieceHas);
    QFETCH(QByteArray, firstPieceLacks);
    QFETCH(QString, member);
    QFETCH(QByteArray, memberJson);
    const QHostAddress device = Lab::deviceAddress(28);

    Simulator simulator;
    QVERIFY(simulator.start({QStringLiteral("--device"), QStringLiteral("family=orvel,ip=%1,fault=%2").arg(device.toString(), fault)}));
    QTcpSocket socket;
    QList<QByteArray> arrivals;
    // Keeps what each signal delivers as an entry of its own; this is how the test counts pieces,
    // and the 400 ms between them keeps them apart.
    connect(&socket, &QTcpSocket::readyRead, this, [&] { arrivals << socket.readAll(); });
    socket.connectToHost(device, 2353);
    QVERIFY(socket.waitForConnected(answerTimeoutMs));
    socket.write(request);

    if (pieces == 0) {
        // Qt reports a reset and an orderly close alike; the kernel tells them apart.
        QVERIFY(socket.flush() || socket.bytesToWrite() == 0);
        // Waits on the descriptor itself and not in Qt's event loop, so that Qt does not read the
        // socket first and take away the error. An orderly close would make recv return 0, a reset
        // gives -1 with ECONNRESET.
        pollfd watch{int(socket.socketDescriptor()), POLLIN, 0};
        QCOMPARE(::poll(&watch, 1, answerTimeoutMs), 1);
        char byte;
        QCOMPARE(::recv(int(socket.socketDescriptor()), &byte, 1, 0), ssize_t(-1));
        QCOMPARE(errno, ECONNRESET);
        QVERIFY(arrivals.isEmpty());
        QVERIFY(simulator.waitForLine(QStringLiteral("rpc %1 config.get from ").arg(device.toString())));
        QVERIFY(simulator.linesStartingWith(QStringLiteral("rpc ")).first().contains(QLatin1String("[rpc-reset]")));
        return;
    }
    // The bare number, without "id": before it, because one fault puts a space between them.
    const QByteArray marker = request.contains("4858") ? QByteArray("4858") : QByteArray("8796");
    // Three conditions: the id has arrived, the second piece too where two are expected, and the
    // text parses where an answer must be JSON. Without the last, the id could be there while the
    // rest is still on its way.
    QTRY_VERIFY_WITH_TIMEOUT(arrivals.join().contains(marker) && (pieces != 2 || arrivals.size() >= 2)
                                 && (member.isEmpty() || QJsonDocument::fromJson(arrivals.join()).isObject()),
                             answerTimeoutMs);
    if (pieces > 0)
        QCOMPARE(arrivals.size(), pieces);
    QVERIFY2(arrivals.first().contains(firstPieceHas), arrivals.first().left(200).constData());
    if (!firstPieceLacks.isEmpty())
        QVERIFY2(!arrivals.first().contains(firstPieceLacks), arrivals.first().left(200).constData());
    const QByteArray whole = arrivals.join();
    const QJsonDocument document = QJsonDocument::fromJson(whole);
    if (member.isEmpty()) {
        QVERIFY(document.isNull());
        return;
    }
    QVERIFY(document.isObject());
    const QJsonValue value = document.object().value(member);
    // A JSON document holds an array or an object, not a bare value, so the value is wrapped for
    // printing: false is compared as [false].
    const QByteArray valueJson = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    QCOMPARE(valueJson, "[" + memberJson + "]");
    // 1M in the fault means 1024 * 1024 characters of padding, not the size of the whole answer.
    if (fault.startsWith(QLatin1String("rpc-big")))
        QCOMPARE(document.object().value(QLatin1String("result")).toObject().value(QLatin1String("padding")).toString().size(),
                 1024 * 1024);
}

// A device can be found at one address and report another. Both must take connections, and the log
// names the address that was connected to.
void tst_Devsim::reportedAddressIsServed()
{
    const QHostAddress discovered = Lab::deviceAddress(40);
    const QHostAddress reported = Lab::deviceAddress(41);
    const QHostAddress refusing = Lab::deviceAddress(42);
    Simulator simulator;
    QVERIFY(simulator.start({QStringLiteral("--device"),
                             QStringLiteral("family=orvel,ip=%1,reported=%2").arg(discovered.toString(), reported.toString()),
                             QStringLiteral("--device"), QStringLiteral("family=orvel,fault=no-rpc,ip=") + refusing.toString()}));

    QTcpSocket get;
    get.connectToHost(discovered, 2353);
    QVERIFY(get.waitForConnected(answerTimeoutMs));
    get.write(configGetRequest);
    const QJsonObject result = QJsonDocument::fromJson(readAnswer(get, "\"id\":4858")).object().value(QLatin1String("result")).toObject();
    QCOMPARE(result.value(QLatin1String("inet_address")).toString(), reported.toString());

    QTcpSocket set;
    set.connectToHost(reported, 2353);
    QVERIFY(set.waitForConnected(answerTimeoutMs));
    set.write(configSetRequest);
    QVERIFY(readAnswer(set, "\"id\":8796").contains("\"result\":true"));
    QVERIFY(simulator.waitForLine(QStringLiteral("rpc %1 config.set from ").arg(reported.toString())));
    QVERIFY(simulator.linesStartingWith(QStringLiteral("rpc %1 config.get from ").arg(discovered.toString())).size() == 1);

    QTcpSocket refused;
    refused.connectToHost(refusing, 2353);
    QVERIFY(!refused.waitForConnected(answerTimeoutMs));
    // Refused, not timed out: the device's address exists, but nothing listens on the port.
    QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);
}

// One config.set (as configSetRequest, to `address`) and the reboot on one connection.
QByteArray setAndReboot(const QString &address, int ipMode)
{
    // Both requests go out in one write, so the reboot follows the set without a wait for its
    // answer. The address is sent in automatic mode too, where the device must not move to it.
    return QStringLiteral(R"({"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":%1, "inet_address":"%2", )"
                          R"("inet_netmask":"255.255.255.0", "inet_gateway":"10.231.0.254"}, "id": 8796})")
               .arg(ipMode)
               .arg(address)
               .toLatin1()
           + rebootRequest;
}

// A silentMs of 0 marks the device that does not restart. The address sent is always
// insideAddress(5), so a different "after" shows where the rule of the row comes from.
void tst_Devsim::orvelRestartsAfterReboot_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("ipMode");
    QTest::addColumn<int>("silentMs");
    QTest::addColumn<QHostAddress>("after");

    const QHostAddress before = Lab::deviceAddress(60);
    // The value yes stands for the default of 2000 ms; a number sets the milliseconds itself.
    QTest::addRow("fixed: silent for the default 2 s, then at its new address")
        << QStringLiteral("restart=yes") << 0 << 2000 << Lab::insideAddress(5);
    QTest::addRow("fixed: silent as long as its definition says")
        << QStringLiteral("restart=700") << 0 << 700 << Lab::insideAddress(5);
    // The set carries another address, but with mode 1 the device has to come back where it was.
    QTest::addRow("automatic keeps its address") << QStringLiteral("restart=500") << 1 << 500 << before;
    QTest::addRow("automatic takes the address its definition gives")
        << QStringLiteral("restart=500,automatic=%1").arg(Lab::insideAddress(9).toString()) << 1 << 500
        << Lab::insideAddress(9);
    QTest::addRow("without restart it stays where it was") << QString() << 0 << 0 << before;
}

void tst_Devsim::orvelRestartsAfterReboot()
{
    QFETCH(QString, keys);
    QFETCH(int, ipMode);
    QFETCH(int, silentMs);
    QFETCH(QHostAddress, after);
    const QHostAddress before = Lab::deviceAddress(60);
    const QByteArray probe = hex("ff0402fb");

    Simulator simulator;
    // The comma is added only with keys, so that the row without any does not end in an empty key.
    QVERIFY(simulator.start({QStringLiteral("--device"), QStringLiteral("family=orvel,ip=%1,serial=7,mac=02:53:00:00:00:3c%2")
                                                             .arg(before.toString(), keys.isEmpty() ? QString() : u',' + keys)}));
    QTcpSocket set;
    set.connectToHost(before, 2353);
    QVERIFY(set.waitForConnected(answerTimeoutMs));
    set.write(setAndReboot(Lab::insideAddress(5).toString(), ipMode));
    QElapsedTimer sinceReboot;
    QVERIFY(simulator.waitForLine(QStringLiteral("rpc %1 reboot from ").arg(before.toString())));
    // Starts once the log line has been seen, a little after the reboot itself, so the silence
    // measured is slightly too short; the check below allows 50 ms for that.
    sinceReboot.start();

    Prober prober;
    if (silentMs > 0) {
        // While it restarts it answers neither a probe nor a connection.
        prober.send(probe, 23);
        QTcpSocket during;
        during.connectToHost(before, 2353);
        // The attempt may last until the device is back, so a connection counts as wrong only if
        // it was made within the silent time. The probe's answer is judged under the same
        // condition.
        QVERIFY(!during.waitForConnected(answerTimeoutMs) || sinceReboot.elapsed() >= silentMs);
        QTest::qWait(200);
        if (sinceReboot.elapsed() < silentMs)
            QVERIFY(prober.received.isEmpty());
        // The wait must cover the silence and the usual time for an answer on top of it.
        QVERIFY(simulator.waitForLine(QStringLiteral("restarted orvel %1 -> %2").arg(before.toString(), after.toString()),
                                      0, silentMs + answerTimeoutMs));
        QVERIFY2(sinceReboot.elapsed() >= silentMs - 50, qPrintable(QString::number(sinceReboot.elapsed())));
    } else {
        QTest::qWait(300);
        QCOMPARE(simulator.linesStartingWith(QStringLiteral("restart")), QStringList());
    }

    // Discards anything received during the restart, so that the replies below come from the new
    // probe.
    prober.received.clear();
    prober.send(probe, 23);
    QTRY_VERIFY_WITH_TIMEOUT(!prober.from(after).isEmpty(), answerTimeoutMs);
    if (after != before)
        QVERIFY(prober.from(before).isEmpty());

    QTcpSocket get;
    get.connectToHost(after, 2353);
    QVERIFY(get.waitForConnected(answerTimeoutMs));
    get.write(configGetRequest);
    const QJsonObject result = QJsonDocument::fromJson(readAnswer(get, "\"id\":4858")).object().value(QLatin1String("result")).toObject();
    // After a restart the device reports the address it now has. Without one it reports the
    // address it was given, although it still answers at the old one.
    QCOMPARE(result.value(QLatin1String("inet_address")).toString(), silentMs > 0 ? after.toString() : Lab::insideAddress(5).toString());
    QCOMPARE(result.value(QLatin1String("inet_ipmode")).toInt(), ipMode);
    // A device that has moved must be gone from its old address for connections as well as for
    // probes.
    if (after != before) {
        QTcpSocket old;
        old.connectToHost(before, 2353);
        QVERIFY(!old.waitForConnected(answerTimeoutMs));
    }
}

void tst_Devsim::tavikRestartsBySelf_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QHostAddress>("after");

    // 10.231.0.133 is 0x0ae70085.
    const QByteArray fixed = "INTS:abc,53910,0,10001,182911109,4294967040,182911230";
    QTest::addRow("fixed: it answers from its new address") << QStringLiteral(",restart=400") << fixed << Lab::insideAddress(5);
    QTest::addRow("automatic: it takes the address its definition gives")
        << QStringLiteral(",restart=400,automatic=%1").arg(Lab::insideAddress(7).toString())
        << QByteArray("INTS:abc,53910,1,10001") << Lab::insideAddress(7);
    QTest::addRow("without restart it waits for a hand") << QString() << fixed << Lab::deviceAddress(61);
}

// No reboot command is sent: the set alone starts the time until the restart. In that time the
// device confirms and still answers from its old address.
void tst_Devsim::tavikRestartsBySelf()
{
    QFETCH(QString, keys);
    QFETCH(QByteArray, command);
    QFETCH(QHostAddress, after);
    const QHostAddress before = Lab::deviceAddress(61);

    Simulator simulator;
    QVERIFY(simulator.start({QStringLiteral("--device"), QStringLiteral("family=tavik,serial=abc,ip=") + before.toString() + keys}));
    Prober prober;
    prober.send(command, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!prober.from(before).isEmpty(), answerTimeoutMs);
    QElapsedTimer sinceSet;
    sinceSet.start();
    // Until it restarts it answers from where it was.
    prober.received.clear();
    prober.send("IDENTIFY?", 10001);
    QTRY_VERIFY_WITH_TIMEOUT(!prober.from(before).isEmpty(), answerTimeoutMs);
    // Makes sure that the answer above came before the restart; later it would prove nothing.
    QVERIFY(sinceSet.elapsed() < 400);

    // Longer than the 400 ms in the definitions, so a device with a restart key should be back.
    // For the one without, the same wait shows that it stays.
    QTest::qWait(600);
    prober.received.clear();
    prober.send("IDENTIFY?", 10001);
    QTRY_VERIFY_WITH_TIMEOUT(!prober.from(after).isEmpty(), answerTimeoutMs);
    if (after != before) {
        QVERIFY(prober.from(before).isEmpty());
        QVERIFY(simulator.waitForLine(QStringLiteral("restarted tavik %1 -> %2").arg(before.toString(), after.toString())));
    }
}

void tst_Devsim::manyDevices_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<quint16>("port");
    QTest::addColumn<QByteArray>("probe");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("extra");

    QTest::addRow("300 orvel devices at full speed")
        << QStringLiteral("orvel") << quint16(23) << hex("ff0402fb") << 300 << QStringList{};
    // The pace is COUNT:MS: with 100:10, a thousand replies are spread over ten groups 10 ms
    // apart.
    QTest::addRow("1000 new devices, paced")
        << QStringLiteral("new") << quint16(51455) << hex("cdf1000000000009f938a8df") << 1000
        << QStringList{QStringLiteral("--pace"), QStringLiteral("100:10")};
}

void tst_Devsim::manyDevices()
{
    QFETCH(QString, family);
    QFETCH(quint16, port);
    QFETCH(QByteArray, probe);
    QFETCH(int, count);
    QFETCH(QStringList, extra);

    Simulator simulator;
    QVERIFY(simulator.start(QStringList{QStringLiteral("--quiet"), QStringLiteral("--generate"),
                                        QStringLiteral("%1:%2").arg(family).arg(count)} + extra));
    Prober prober;
    prober.send(probe, port);
    QTRY_COMPARE_WITH_TIMEOUT(prober.received.size(), count, 20000);
    // The number of datagrams alone would also be right if one device answered twice and another
    // not at all; counting the senders rules that out.
    QSet<quint32> senders;
    for (const QNetworkDatagram &d : prober.received)
        senders.insert(d.senderAddress().toIPv4Address());
    QCOMPARE(senders.size(), count);
    // The first and last address, together with the count, show that the devices lie where
    // --generate puts them when no first address is given.
    QVERIFY(senders.contains(Lab::deviceAddress(1).toIPv4Address()));
    QVERIFY(senders.contains(Lab::deviceAddress(count).toIPv4Address()));

    QVERIFY(simulator.waitForLine(QStringLiteral("probe ")));
    const QStringList summary = simulator.linesStartingWith(QStringLiteral("probe "));
    QCOMPARE(summary.size(), 1);
    QVERIFY2(summary.first().endsWith(QStringLiteral(": %1 replies, 0 silent").arg(count)), qPrintable(summary.first()));
    // With --quiet the summary replaces the line per reply.
    QVERIFY(simulator.linesStartingWith(QStringLiteral("reply ")).isEmpty());
}

// newDeviceAt is the place of the one "new" device. After old:2 has taken addresses 1 and 2 it
// gets 3; between two single devices it gets 2.
void tst_Devsim::devicesInCommandLineOrder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("newDeviceAt");

    const QStringList device{QStringLiteral("--device"), QStringLiteral("family=new")};
    const QStringList generated{QStringLiteral("--generate"), QStringLiteral("old:2")};
    QTest::addRow("--device first takes the first free address") << device + generated << 1;
    QTest::addRow("--generate first leaves the device the next one") << generated + device << 3;
    QTest::addRow("--device between two --generate, inline values")
        << QStringList{QStringLiteral("--generate=tavik:1"), QStringLiteral("--device=family=new"),
                       QStringLiteral("--generate=old:1")}
        << 2;
}

// Devices take the next free address in command-line order, whichever option adds them.
void tst_Devsim::devicesInCommandLineOrder()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, newDeviceAt);

    Simulator simulator;
    QVERIFY(simulator.start(arguments));
    Prober prober;
    prober.send(hex("cdf1000000000009f938a8df"), 51455);
    // The probe is one that only the "new" family answers, so a single reply identifies the device
    // whatever the others are.
    QTRY_COMPARE_WITH_TIMEOUT(prober.received.size(), 1, answerTimeoutMs);
    QCOMPARE(QHostAddress(prober.received.first().senderAddress().toIPv4Address()), Lab::deviceAddress(newDeviceAt));
}

// The complaint is a part of the error message that names the cause, so an error for some other
// reason does not pass.
void tst_Devsim::badCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");

    QTest::addRow("unknown family") << QStringList{QStringLiteral("--device"), QStringLiteral("family=bogus")}
                                    << QStringLiteral("family=");
    // Fifteen letters for a field of 14 bytes: refused, not cut off.
    QTest::addRow("old name longer than its field")
        << QStringList{QStringLiteral("--device"), QStringLiteral("family=old,name=ABCDEFGHIJKLMNO")} << QStringLiteral("14 bytes");
    QTest::addRow("unknown fault") << QStringList{QStringLiteral("--device"), QStringLiteral("family=new,fault=noisy")}
                                   << QStringLiteral("noisy");
    QTest::addRow("bad MAC") << QStringList{QStringLiteral("--device"), QStringLiteral("family=new,mac=01:02")}
                             << QStringLiteral("mac");
    QTest::addRow("two devices of one family on one address")
        << QStringList{QStringLiteral("--device"), QStringLiteral("family=new,ip=10.232.0.9"), QStringLiteral("--device"),
                       QStringLiteral("family=new,ip=10.232.0.9")}
        << QStringLiteral("two new devices");
    QTest::addRow("unknown option") << QStringList{QStringLiteral("--loud")} << QStringLiteral("loud");
    QTest::addRow("option without its value") << QStringList{QStringLiteral("--device")} << QStringLiteral("--device");
    QTest::addRow("stray argument") << QStringList{QStringLiteral("family=old")} << QStringLiteral("unknown argument \"family=old\"");
    QTest::addRow("pace without milliseconds") << QStringList{QStringLiteral("--pace"), QStringLiteral("5")}
                                               << QStringLiteral("--pace needs COUNT:MS");
    QTest::addRow("fault for an unknown family") << QStringList{QStringLiteral("--fault"), QStringLiteral("any:silent")}
                                                 << QStringLiteral("--fault needs FAMILY:FAULTS");
}

// Runs the program as a plain process, because it has to end by itself with 1 and without the
// ready line.
void tst_Devsim::badCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);

    QProcess process;
    Lab::startInDeviceNamespace(process, Lab::simulatorPath(), arguments);
    QVERIFY(process.waitForFinished(Simulator::readyTimeoutMs));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(!process.readAllStandardOutput().contains("devsim ready"));
    const QString error = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(error.contains(complaint), qPrintable(error));
}

// --help prints the options and the definitions after them and starts no device.
void tst_Devsim::helpListsOptionsAndDefinitions()
{
    for (const QString &help : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        QProcess process;
        // The help option follows a valid device, which must not be started all the same.
        Lab::startInDeviceNamespace(process, Lab::simulatorPath(), {QStringLiteral("--device"), QStringLiteral("family=old"), help});
        QVERIFY(process.waitForFinished(Simulator::readyTimeoutMs));
        QCOMPARE(process.exitCode(), 0);
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(text.startsWith(QStringLiteral("Usage: ")), qPrintable(text));
        // Looks for the ready message at the start of a line, so help text that mentions it
        // elsewhere does not count.
        QVERIFY2(!text.contains(QStringLiteral("\ndevsim ready")), qPrintable(text));
        for (const QString &expected :
             {QStringLiteral("--device <DEF>"), QStringLiteral("--generate <FAM:COUNT[:FIRSTIP]>"), QStringLiteral("--fault <FAM:FAULTS>"),
              QStringLiteral("--quiet, -q"), QStringLiteral("--pace <COUNT:MS>"), QStringLiteral("--help, -h"),
              QStringLiteral("Families: old (UDP 30718)"), QStringLiteral("  rpc-big[:SIZE]"),
              QStringLiteral("  settings DEVICE-IP ipmode=N address=A netmask=M gateway=G")})
            QVERIFY2(text.contains(expected), qPrintable(expected));
        // The options come before the definitions that explain their values.
        QVERIFY(text.indexOf(QStringLiteral("--pace <COUNT:MS>")) < text.indexOf(QStringLiteral("Device DEF:")));
    }
}

// Without arguments the simulator starts one device of each family, and just the orvel one brings
// an RPC listener. Exit code 0 and the last line show an orderly end.
void tst_Devsim::stopsOnTerminate()
{
    Simulator simulator;
    QVERIFY(simulator.start({}));
    QCOMPARE(simulator.linesStartingWith(QStringLiteral("devsim ready")).first(),
             QStringLiteral("devsim ready: 4 devices (old 1, new 1, tavik 1, orvel 1), 1 rpc listeners"));
    QCOMPARE(simulator.stop(), 0);
    QCOMPARE(simulator.lines().last(), QStringLiteral("devsim stopped"));
}

QTEST_GUILESS_MAIN(tst_Devsim)
#include "tst_devsim.moc"
