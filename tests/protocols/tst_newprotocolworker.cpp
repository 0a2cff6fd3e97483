/*
 * Feeds hand-built answer datagrams to NewProtocolWorker and checks what it reports, or that it
 * reports nothing. answerBytes() lays the fields at their offsets; the rows of answer_data() vary
 * them and pair the bytes with the expected texts and log line, which answer() hands to
 * checkDecoded(). droppedDatagrams_data() instead damages a valid answer in length or header and
 * adds foreign datagrams for checkDropped(). The last two tests drive a worker directly, with a
 * repeated answer and with settings.
 */
#include "datagrams.h"
#include "new/newprotocolworker.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// 204-byte answer built from its fields at their offsets: the address at 68,
// the MAC at 80, the texts at 120 (4 bytes), 124 (16) and 140 (8), the
// firmware at 148. Unread bytes hold the filler, non-zero so no text stops
// early by accident.
QByteArray answerBytes(const char *ipHex, const char *macHex, const char *at120Hex, const char *at124Hex,
                       const char *at140Hex, const char *firmwareHex, char filler = '\xee')
{
    // The parts add up to 204: 8 header bytes and 60 filler reach 68, the address and 8 more reach
    // 80, the MAC and 34 more reach 120, then 4 + 16 + 8 reach 148, and 2 firmware bytes with 54
    // filler end it. Each hex argument has to decode to exactly its field's size, since a shorter
    // one would pull the later fields forward.
    return QByteArray::fromHex("e1980000c0000009") + QByteArray(60, filler) + QByteArray::fromHex(ipHex)
        + QByteArray(8, filler) + QByteArray::fromHex(macHex) + QByteArray(34, filler)
        + QByteArray::fromHex(at120Hex) + QByteArray::fromHex(at124Hex) + QByteArray::fromHex(at140Hex)
        + QByteArray::fromHex(firmwareHex) + QByteArray(54, filler);
}

// "ABC" at 120, "SENSOR" at 124, "X1" at 140, 192.168.1.20, firmware 4.20.
QByteArray standardAnswer()
{
    // Firmware a4 01 is read low byte first: 0x01a4 is 420, shown as 4.20. The name is put
    // together from the text at 124, a hyphen and the text at 120, hence SENSOR-ABC.
    return answerBytes("c0a80114", "001a2b3c4d5e", "41424300", "53454e534f5200000000000000000000",
                       "5831000000000000", "a401");
}

} // namespace

class tst_NewProtocolWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answer_data();
    void answer();
    void droppedDatagrams_data();
    void droppedDatagrams();
    void sameAnswerTwice();
    void settingsAreIgnored();
};

void tst_NewProtocolWorker::initTestCase()
{
    initProtocolTest();
}

void tst_NewProtocolWorker::answer_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("foundLine");

    const char *const sensor = "53454e534f5200000000000000000000";
    const char *const x1 = "5831000000000000";

    QTest::addRow("texts, address, MAC and firmware 4.20")
        << standardAnswer() << "SENSOR-ABC" << "192.168.1.20" << "X1" << "4.20" << "00-1a-2b-3c-4d-5e"
        << R"(Found "SENSOR-ABC" | IP: "192.168.1.20" | SN: "X1" | FW: "4.20")";
    QTest::addRow("two empty texts give a lone hyphen")
        << answerBytes("c0a80114", "001a2b3c4d5e", "00000000", "00000000000000000000000000000000",
                       "0000000000000000", "a401")
        << "-" << "192.168.1.20" << "" << "4.20" << "00-1a-2b-3c-4d-5e"
        << R"(Found "-" | IP: "192.168.1.20" | SN: "" | FW: "4.20")";
    QTest::addRow("empty first part gives a leading hyphen")
        << answerBytes("c0a80114", "001a2b3c4d5e", "41424300", "00000000000000000000000000000000", x1, "a401")
        << "-ABC" << "192.168.1.20" << "X1" << "4.20" << "00-1a-2b-3c-4d-5e"
        << R"(Found "-ABC" | IP: "192.168.1.20" | SN: "X1" | FW: "4.20")";
    // The bytes ABCD fill the field, so reading goes on to the zero at 126 and yields ABCDEF; the
    // field at 124 is still read by itself as EF.
    QTest::addRow("text at 120 without zero runs on into 124")
        << answerBytes("c0a80114", "001a2b3c4d5e", "41424344", "45460000000000000000000000000000", x1, "a401")
        << "EF-ABCDEF" << "192.168.1.20" << "X1" << "4.20" << "00-1a-2b-3c-4d-5e"
        << R"(Found "EF-ABCDEF" | IP: "192.168.1.20" | SN: "X1" | FW: "4.20")";
    // 8 serial bytes, the firmware bytes 41 42 read as AB, and 54 filler bytes make a 64-character
    // serial. The filler is z here so that the run-on is plain text. The same two bytes still
    // count as firmware: 0x4241 is 16961, so 169.61.
    QTest::addRow("serial without zero runs to the end of the datagram")
        << answerBytes("c0a80114", "001a2b3c4d5e", "41424300", sensor, "534e313233343558", "4142", 'z')
        << "SENSOR-ABC" << "192.168.1.20" << QStringLiteral("SN12345XAB") + QString(54, QLatin1Char('z'))
        << "169.61" << "00-1a-2b-3c-4d-5e"
        << QStringLiteral(R"(Found "SENSOR-ABC" | IP: "192.168.1.20" | SN: "SN12345XAB)")
               + QString(54, QLatin1Char('z')) + QStringLiteral(R"(" | FW: "169.61")");
    // If the log line were filled in by chained arg() calls, the %2 brought in by the name would
    // be taken for a placeholder and replaced.
    QTest::addRow("percent signs in the texts stay text")
        << answerBytes("c0a80114", "001a2b3c4d5e", "42000000", "41253200000000000000000000000000", x1, "a401")
        << "A%2-B" << "192.168.1.20" << "X1" << "4.20" << "00-1a-2b-3c-4d-5e"
        << R"(Found "A%2-B" | IP: "192.168.1.20" | SN: "X1" | FW: "4.20")";
    QTest::addRow("UTF-8 name")
        << answerBytes("c0a80114", "001a2b3c4d5e", "41424300", "476572c3a47400000000000000000000", x1, "a401")
        << QStringLiteral("Gerät-ABC") << "192.168.1.20" << "X1" << "4.20" << "00-1a-2b-3c-4d-5e"
        << QStringLiteral(R"(Found "Gerät-ABC" | IP: "192.168.1.20" | SN: "X1" | FW: "4.20")");
    QTest::addRow("firmware 00 00 is 0.00")
        << answerBytes("c0a80114", "001a2b3c4d5e", "41424300", sensor, x1, "0000")
        << "SENSOR-ABC" << "192.168.1.20" << "X1" << "0.00" << "00-1a-2b-3c-4d-5e"
        << R"(Found "SENSOR-ABC" | IP: "192.168.1.20" | SN: "X1" | FW: "0.00")";
    QTest::addRow("firmware ff ff is 655.35")
        << answerBytes("c0a80114", "001a2b3c4d5e", "41424300", sensor, x1, "ffff")
        << "SENSOR-ABC" << "192.168.1.20" << "X1" << "655.35" << "00-1a-2b-3c-4d-5e"
        << R"(Found "SENSOR-ABC" | IP: "192.168.1.20" | SN: "X1" | FW: "655.35")";
    // The bytes of 4.20 swapped: 0xa401 is 41985, and divided by 100 that gives 419.85.
    QTest::addRow("firmware is little-endian: 01 a4 is 419.85")
        << answerBytes("c0a80114", "001a2b3c4d5e", "41424300", sensor, x1, "01a4")
        << "SENSOR-ABC" << "192.168.1.20" << "X1" << "419.85" << "00-1a-2b-3c-4d-5e"
        << R"(Found "SENSOR-ABC" | IP: "192.168.1.20" | SN: "X1" | FW: "419.85")";
    QTest::addRow("address 255.255.255.255 and lower-case MAC")
        << answerBytes("ffffffff", "0a1b2cabcdef", "41424300", sensor, x1, "a401")
        << "SENSOR-ABC" << "255.255.255.255" << "X1" << "4.20" << "0a-1b-2c-ab-cd-ef"
        << R"(Found "SENSOR-ABC" | IP: "255.255.255.255" | SN: "X1" | FW: "4.20")";
    QTest::addRow("address octets without leading zeros")
        << answerBytes("0a000001", "000000000000", "41424300", sensor, x1, "a401")
        << "SENSOR-ABC" << "10.0.0.1" << "X1" << "4.20" << "00-00-00-00-00-00"
        << R"(Found "SENSOR-ABC" | IP: "10.0.0.1" | SN: "X1" | FW: "4.20")";
}

void tst_NewProtocolWorker::answer()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, name);
    QFETCH(QString, ip);
    QFETCH(QString, serial);
    QFETCH(QString, firmware);
    QFETCH(QString, mac);
    QFETCH(QString, foundLine);

    // The address comes from the payload, never from the sender.
    checkDecoded<NewProtocolWorker>(payload, QStringLiteral("10.9.9.9"), 1, name, ip, serial, firmware, mac, foundLine);
}

void tst_NewProtocolWorker::droppedDatagrams_data()
{
    QTest::addColumn<QByteArray>("payload");

    const QByteArray valid = standardAnswer();
    // Only an unread filler byte is missing, so nothing but the exact length can reject this one.
    QTest::addRow("answer of 203 bytes") << valid.left(203);
    QTest::addRow("answer of 205 bytes") << valid + '\0';
    for (int i = 0; i < 8; ++i) {
        QByteArray changed = valid;
        // Flipping the lowest bit always changes the byte, e1 to e0 for instance. The write
        // detaches the copy, so valid stays intact for the next pass.
        changed[i] = char(changed.at(i) ^ 0x01);
        QTest::addRow("header byte %d changed", i) << changed;
    }
    QTest::addRow("own probe") << QByteArray::fromHex("cdf1000000000009f938a8df");
    // The header is right but no field follows it, so the length has to be checked before anything
    // is read at an offset.
    QTest::addRow("header alone") << QByteArray::fromHex("e1980000c0000009");
    QTest::addRow("empty datagram") << QByteArray();
}

void tst_NewProtocolWorker::droppedDatagrams()
{
    QFETCH(QByteArray, payload);

    checkDropped<NewProtocolWorker>(payload);
}

void tst_NewProtocolWorker::sameAnswerTwice()
{
    NewProtocolWorker worker;
    QSignalSpy found(&worker, &BaseDeviceWorker::dataReady);

    worker.processIncomingDatagram(datagramFrom(standardAnswer(), QStringLiteral("192.168.1.20")));
    worker.processIncomingDatagram(datagramFrom(standardAnswer(), QStringLiteral("10.0.0.1")));

    // No event loop runs before this check, so both signals have to be emitted inside
    // processIncomingDatagram(). The count is 2 because a repeated answer is reported again, not
    // filtered out. QCOMPARE leaves the test on a mismatch, which keeps the at() calls below in
    // range.
    QCOMPARE(found.count(), 2);
    const auto first = found.at(0).at(0).value<BaseDeviceInfo>();
    const auto second = found.at(1).at(0).value<BaseDeviceInfo>();
    QCOMPARE(second.name, first.name);
    // The two datagrams had different senders, so equal addresses show that the value comes from
    // the payload.
    QCOMPARE(second.ipAddress, first.ipAddress);
    QCOMPARE(second.serialNumber, first.serialNumber);
    QCOMPARE(second.firmwareVersion, first.firmwareVersion);
    QCOMPARE(second.macAddress, first.macAddress);
}

void tst_NewProtocolWorker::settingsAreIgnored()
{
    NewProtocolWorker worker;
    QSignalSpy applied(&worker, &BaseDeviceWorker::settingsApplied);
    QSignalSpy failed(&worker, &BaseDeviceWorker::errorOccurred);
    const LogCapture log;
    auto config = QSharedPointer<TavikConfig>::create();
    config->serialNumber = QStringLiteral("abc");

    worker.SetNewParams(config);
    // A null config has to be ignored just like a filled one, so the worker must not dereference
    // it.
    worker.SetNewParams(ConfigPtr());

    QCOMPARE(applied.count() + failed.count(), 0);
    QCOMPARE(log.messages(), QStringList());
}

QTEST_GUILESS_MAIN(tst_NewProtocolWorker)
#include "tst_newprotocolworker.moc"
