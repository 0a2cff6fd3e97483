/*
 * Feeds hand-built datagrams straight into the old family's decoder and checks the records it
 * reports, without any sockets. Two answers matter: a first answer of 30 bytes that carries the
 * MAC address, and a detail answer of 130 bytes that carries name, serial number and firmware but
 * no MAC address. The worker joins the two by sender address, so the order in which datagrams
 * arrive decides what a record holds. The later tests put two boxes on one address, where that
 * join would be a guess, and expect the MAC address to be left empty.
 */
#include "addressconflicts.h"
#include "datagrams.h"
#include "distinctdevices.h"
#include "old/oldprotocolworker.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// 130-byte detail answer. Every byte the decoder must not read is 0xee, so a
// field read at a wrong offset shows in the result.
QByteArray detailBytes(const char *firmwareHex, const char *serialHex, const char *nameHex)
{
    // The parts add up to 130 bytes: firmware at offset 28 (2 bytes), serial number at 31 (16) and
    // name at 107 (14). The hex texts must have exactly these sizes; another size changes the
    // total length, and the decoder drops the datagram.
    return QByteArray::fromHex("000000d2ff") + QByteArray(23, '\xee') + QByteArray::fromHex(firmwareHex)
        + QByteArray(1, '\xee') + QByteArray::fromHex(serialHex) + QByteArray(60, '\xee')
        + QByteArray::fromHex(nameHex) + QByteArray(9, '\xee');
}

// "X1" and "SENSOR-ABC", zero-padded to their field sizes.
const char *const serialX1 = "58310000000000000000000000000000";
const char *const nameSensorAbc = "53454e534f522d41424300000000";

QByteArray standardDetail()
{
    // 0x01a4 is 420, which the decoder writes as firmware 4.20.
    return detailBytes("01a4", serialX1, nameSensorAbc);
}

// The one first answer the family is known to send.
QByteArray knownFirstAnswer()
{
    // 30 bytes. The last six, from offset 24, are the MAC address 02-5c-11-d1-ea-01.
    return QByteArray::fromHex("000000f700202002583920000110000062a70d30ff000000025c11d1ea01");
}

// The decoder keeps the zero bytes of a field as null characters, so expected texts need them too.
// The length counts characters, which equals bytes only for plain ASCII text such as "X1".
QString padded(const char *text, qsizetype length)
{
    QString result = QString::fromUtf8(text);
    return result + QString(length - result.size(), QChar::Null);
}

// Gives a test access to the table, to count its entries.
class InspectedWorker : public OldProtocolWorker
{
public:
    using OldProtocolWorker::beginSearch;
    using OldProtocolWorker::deviceTable;
};

} // namespace

// The worker is called directly and reports during the call, so the spies can be read right after
// it without an event loop.
class tst_OldProtocolWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void detailAnswer_data();
    void detailAnswer();
    void droppedDatagrams_data();
    void droppedDatagrams();
    void firstAnswerGivesMac_data();
    void firstAnswerGivesMac();
    void repeatedDetailAnswers();
    void detailBeforeFirstAnswerIsOneDevice();
    void devicesSharingAnAddress_data();
    void devicesSharingAnAddress();
    void sharedAddressInTheNextSearch();
    void settingsAreIgnored();
};

void tst_OldProtocolWorker::initTestCase()
{
    // Also registers BaseDeviceInfo as a metatype, which the signal spies need to keep the
    // reported records.
    initProtocolTest();
}

void tst_OldProtocolWorker::detailAnswer_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("foundLine");

    const QString sensorAbc = padded("SENSOR-ABC", 14);
    const QString x1 = padded("X1", 16);
    const QString abcLog = QStringLiteral(R"("SENSOR-ABC\u0000\u0000\u0000\u0000")");
    const QString x1Log = QStringLiteral(
        R"("X1\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000")");
    // The found line for the padded SENSOR-ABC and X1.
    const auto foundAbcX1 = [&](const char *ip, const char *firmware) {
        return QStringLiteral(R"(Found %1 | IP: "%2" | SN: %3 | FW: "%4")")
            .arg(abcLog, QString::fromLatin1(ip), x1Log, QString::fromLatin1(firmware));
    };

    QTest::addRow("padded texts kept whole, firmware 4.20")
        << standardDetail() << "192.168.1.20" << sensorAbc << "192.168.1.20" << x1 << "4.20"
        << foundAbcX1("192.168.1.20", "4.20");
    QTest::addRow("firmware 00 00 is 0.00")
        << detailBytes("0000", serialX1, nameSensorAbc) << "10.0.0.7" << sensorAbc << "10.0.0.7" << x1 << "0.00"
        << foundAbcX1("10.0.0.7", "0.00");
    // The hundredths have two digits: 5 is 0.05, not 0.5.
    QTest::addRow("firmware 00 05 is 0.05")
        << detailBytes("0005", serialX1, nameSensorAbc) << "10.0.0.7" << sensorAbc << "10.0.0.7" << x1 << "0.05"
        << foundAbcX1("10.0.0.7", "0.05");
    // The value is unsigned: 0xffff is 65535, so 655.35. Read as signed it would be -1.
    QTest::addRow("firmware ff ff is 655.35")
        << detailBytes("ffff", serialX1, nameSensorAbc) << "10.0.0.7" << sensorAbc << "10.0.0.7" << x1 << "655.35"
        << foundAbcX1("10.0.0.7", "655.35");
    // 0xa401 is 41985. With the bytes swapped it would be 0x01a4 and give 4.20, the value of the
    // standard answer.
    QTest::addRow("firmware is big-endian: a4 01 is 419.85")
        << detailBytes("a401", serialX1, nameSensorAbc) << "10.0.0.7" << sensorAbc << "10.0.0.7" << x1 << "419.85"
        << foundAbcX1("10.0.0.7", "419.85");
    // Both fields are filled to the last byte, so no zero marks the end and the decoder must stop
    // at the field size. The name is 14 bytes but 13 characters, because "ä" takes two bytes.
    QTest::addRow("full-length UTF-8 texts without padding")
        << detailBytes("01a4", "53455249414c2d303132333435363738", "470c709081294b6baa13095e3554")
        << "192.168.1.20" << QStringLiteral("Gerät-Sensor1") << "192.168.1.20" << QStringLiteral("SERIAL-012345678")
        << "4.20"
        << QStringLiteral(R"(Found "Gerät-Sensor1" | IP: "192.168.1.20" | SN: "SERIAL-012345678" | FW: "4.20")");
    // The record keeps the name as sent; only the log line has the added backslashes.
    QTest::addRow("quote and backslash in the name are escaped in the log")
        << detailBytes("01a4", serialX1, "412242425c43434444454546464a") << "192.168.1.20"
        << QStringLiteral("A\"BB\\CCDDEEFFJ") << "192.168.1.20" << x1 << "4.20"
        << QStringLiteral(R"(Found "A\"BB\\CCDDEEFFJ" | IP: "192.168.1.20" | SN: )") + x1Log
               + QStringLiteral(R"( | FW: "4.20")");
    QTest::addRow("IPv4-mapped IPv6 sender is written as IPv4")
        << standardDetail() << "::ffff:192.168.1.20" << sensorAbc << "192.168.1.20" << x1 << "4.20"
        << foundAbcX1("192.168.1.20", "4.20");
    QTest::addRow("other IPv6 sender becomes 0.0.0.0")
        << standardDetail() << "fe80::1" << sensorAbc << "0.0.0.0" << x1 << "4.20"
        << foundAbcX1("0.0.0.0", "4.20");
}

void tst_OldProtocolWorker::detailAnswer()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, sender);
    QFETCH(QString, name);
    QFETCH(QString, ip);
    QFETCH(QString, serial);
    QFETCH(QString, firmware);
    QFETCH(QString, foundLine);

    // The MAC address is expected to be empty because the fresh worker has heard no first answer.
    // The device type of this family is 0.
    checkDecoded<OldProtocolWorker>(payload, sender, 0, name, ip, serial, firmware, QString(), foundLine);
}

void tst_OldProtocolWorker::droppedDatagrams_data()
{
    QTest::addColumn<QByteArray>("payload");

    const QByteArray valid = standardDetail();
    // One byte short here and one byte long in the next row: the length must be exactly 130.
    QTest::addRow("detail answer of 129 bytes") << valid.left(129);
    QTest::addRow("detail answer of 131 bytes") << valid + '\0';
    // Flips the lowest bit of one header byte per row, for example d2 to d3, so each of the five
    // bytes is shown to count.
    for (int i = 0; i < 5; ++i) {
        QByteArray changed = valid;
        changed[i] = char(changed.at(i) ^ 0x01);
        QTest::addRow("detail header byte %d changed", i) << changed;
    }
    // This request and the next have four bytes, a length that fits neither answer.
    QTest::addRow("own probe") << QByteArray::fromHex("000100f6");
    QTest::addRow("own detail request") << QByteArray::fromHex("000100e2");
    QTest::addRow("empty datagram") << QByteArray();
    // A first answer is remembered for its sender but is not yet a device to report.
    QTest::addRow("first answer alone") << knownFirstAnswer();
}

void tst_OldProtocolWorker::droppedDatagrams()
{
    QFETCH(QByteArray, payload);

    checkDropped<OldProtocolWorker>(payload);
}

void tst_OldProtocolWorker::firstAnswerGivesMac_data()
{
    QTest::addColumn<QByteArray>("firstAnswer");
    QTest::addColumn<QString>("firstSender");
    QTest::addColumn<QString>("detailSender");
    QTest::addColumn<QString>("mac");

    const QByteArray known = knownFirstAnswer();
    const QString knownMac = QStringLiteral("02-5c-11-d1-ea-01");
    QTest::addRow("known first answer, then detail from the same sender")
        << known << "192.168.1.20" << "192.168.1.20" << knownMac;
    // The mapped form and the plain IPv4 form must lead to the same remembered entry, or the
    // detail answer would find no MAC address.
    QTest::addRow("first answer from mapped IPv6 of the same sender")
        << known << "::ffff:192.168.1.20" << "192.168.1.20" << knownMac;
    QTest::addRow("detail from another sender has no MAC") << known << "192.168.1.20" << "192.168.1.21" << QString();
    // Only length 30 and the four bytes 00 00 00 f7 decide.
    QTest::addRow("first answer with other bytes after the header")
        << QByteArray::fromHex("000000f7ffffffffffffffffffffffffffffffffffffffff001a2b3c4d5e")
        << "10.0.0.9" << "10.0.0.9" << QStringLiteral("00-1a-2b-3c-4d-5e");
    // As with the detail header, one flipped bit in any of the four bytes is enough. The detail
    // answer is still reported then, just without a MAC address.
    for (int i = 0; i < 4; ++i) {
        QByteArray changed = known;
        changed[i] = char(changed.at(i) ^ 0x01);
        QTest::addRow("first answer header byte %d changed is not recognised", i)
            << changed << "192.168.1.20" << "192.168.1.20" << QString();
    }
    QTest::addRow("first answer of 29 bytes is not recognised") << known.left(29) << "192.168.1.20"
                                                                << "192.168.1.20" << QString();
    QTest::addRow("first answer of 31 bytes is not recognised") << known + '\x01' << "192.168.1.20"
                                                                << "192.168.1.20" << QString();
    // 30 bytes that begin with the detail header: the length is wrong for a detail answer and the
    // header is wrong for a first answer.
    QTest::addRow("detail answer header with first-answer length is not recognised")
        << QByteArray::fromHex("000000d2ff202002583920000110000062a70d30ff000000025c11d1ea01") << "192.168.1.20"
        << "192.168.1.20" << QString();
}

void tst_OldProtocolWorker::firstAnswerGivesMac()
{
    QFETCH(QByteArray, firstAnswer);
    QFETCH(QString, firstSender);
    QFETCH(QString, detailSender);
    QFETCH(QString, mac);

    OldProtocolWorker worker;
    QSignalSpy found(&worker, &BaseDeviceWorker::dataReady);
    const LogCapture log;

    worker.processIncomingDatagram(datagramFrom(firstAnswer, firstSender));
    // Checked before the detail answer is sent, so the one record counted later must come from
    // that answer.
    QCOMPARE(found.count(), 0);
    QCOMPARE(log.messages(), QStringList());

    worker.processIncomingDatagram(datagramFrom(standardDetail(), detailSender));
    QCOMPARE(found.count(), 1);
    const auto info = found.at(0).at(0).value<BaseDeviceInfo>();
    QCOMPARE(info.macAddress, mac);
    QCOMPARE(info.ipAddress, detailSender);
    QCOMPARE(info.deviceType, 0);
}

void tst_OldProtocolWorker::repeatedDetailAnswers()
{
    InspectedWorker worker;
    QSignalSpy found(&worker, &BaseDeviceWorker::dataReady);
    const LogCapture log;

    worker.processIncomingDatagram(datagramFrom(knownFirstAnswer(), QStringLiteral("192.168.1.20")));
    worker.processIncomingDatagram(datagramFrom(standardDetail(), QStringLiteral("192.168.1.20")));
    worker.processIncomingDatagram(datagramFrom(standardDetail(), QStringLiteral("192.168.1.20")));

    // A repeated answer is reported again, not held back. Joining records into one device is left
    // to the receiver, as DistinctDevices does in the next test.
    QCOMPARE(found.count(), 2);
    const auto first = found.at(0).at(0).value<BaseDeviceInfo>();
    const auto second = found.at(1).at(0).value<BaseDeviceInfo>();
    QCOMPARE(second.name, first.name);
    QCOMPARE(second.ipAddress, first.ipAddress);
    QCOMPARE(second.serialNumber, first.serialNumber);
    QCOMPARE(second.firmwareVersion, first.firmwareVersion);
    // The remembered MAC address is not used up by the first detail answer.
    QCOMPARE(second.macAddress, QStringLiteral("02-5c-11-d1-ea-01"));
    // Two reports but one table entry: the repeat updates or finds the entry of the same device.
    QCOMPARE(worker.deviceTable.size(), 1);
    QCOMPARE(log.messages(debugLevel).size(), 2);

    // The same name and serial number from another address make a second entry.
    worker.processIncomingDatagram(datagramFrom(standardDetail(), QStringLiteral("192.168.1.21")));
    QCOMPARE(worker.deviceTable.size(), 2);
}

// A device whose first answer comes after another device's detail request
// answers that request first: its detail answer is decoded without the MAC
// address, and again with it once its own first answer has come. One device,
// which carries the MAC address.
void tst_OldProtocolWorker::detailBeforeFirstAnswerIsOneDevice()
{
    OldProtocolWorker worker;
    QSignalSpy found(&worker, &BaseDeviceWorker::dataReady);
    const LogCapture log;

    worker.processIncomingDatagram(datagramFrom(standardDetail(), QStringLiteral("192.168.1.20")));
    worker.processIncomingDatagram(datagramFrom(knownFirstAnswer(), QStringLiteral("192.168.1.20")));
    worker.processIncomingDatagram(datagramFrom(standardDetail(), QStringLiteral("192.168.1.20")));

    QCOMPARE(found.count(), 2);
    QCOMPARE(found.at(0).at(0).value<BaseDeviceInfo>().macAddress, QString());
    // The first record has no MAC address and the second has one. They must be joined through what
    // else they share, and the joined record must take the later MAC address.
    DistinctDevices devices;
    for (const QList<QVariant> &arguments : std::as_const(found))
        devices.add(arguments.at(0).value<BaseDeviceInfo>());
    QCOMPARE(devices.count(), 1);
    QCOMPARE(devices.record(0).macAddress, QStringLiteral("02-5c-11-d1-ea-01"));
    QCOMPARE(devices.record(0).serialNumber, padded("X1", 16));
    // Both records count as replies of the one device.
    QCOMPARE(devices.replies(0), 2);
}

QByteArray firstAnswerWithMac(const char *macHex)
{
    // Keeps the first 24 bytes and replaces the MAC address. macHex must be six bytes, as only a
    // datagram of 30 bytes is recognised.
    return knownFirstAnswer().left(24) + QByteArray::fromHex(macHex);
}

// Two boxes of the old family, A and B: their answers and MAC addresses.
struct TwoBoxes
{
    QByteArray firstA = firstAnswerWithMac("02aa00000001");
    QByteArray firstB = firstAnswerWithMac("02bb00000002");
    // A and B have the same name. They differ in serial number, "X1" and "X2", and in firmware,
    // 4.20 and 4.21, so their detail answers can be told apart from each other but not tied to a
    // MAC address.
    QByteArray detailA = detailBytes("01a4", serialX1, nameSensorAbc);
    QByteArray detailB = detailBytes("01a5", "58320000000000000000000000000000", nameSensorAbc);
    QString macA = QStringLiteral("02-aa-00-00-00-01");
    QString macB = QStringLiteral("02-bb-00-00-00-02");
};

// Two boxes on one address: a detail answer carries no MAC address, so it
// cannot say which of them sent it. Each box is listed by its own MAC
// address, the address is in conflict, and no detail record carries a MAC
// address of the wrong box.
void tst_OldProtocolWorker::devicesSharingAnAddress_data()
{
    QTest::addColumn<QList<QByteArray>>("datagrams");
    QTest::addColumn<QStringList>("macs");  // of the records, in order

    const TwoBoxes boxes;
    // The names are bound in the order the members are declared, so a member added or moved in
    // TwoBoxes must be added or moved here and in the next test too.
    const auto &[firstA, firstB, detailA, detailB, macA, macB] = boxes;

    // Neither first answer is followed by a detail, yet two records come at once: as soon as two
    // MAC addresses are known, each box is reported by its own. The four details then carry none.
    QTest::addRow("both first answers before the details")
        << QList<QByteArray>{firstA, firstB, detailA, detailB, detailA, detailB}
        << QStringList{macA, macB, QString(), QString(), QString(), QString()};
    // Once a second box shows, the MAC address an earlier detail took may be
    // the other box's: both boxes are listed by their MAC addresses alone.
    QTest::addRow("a detail while one box was known, then the second box")
        << QList<QByteArray>{firstA, detailA, firstB, detailA, detailB}
        << QStringList{macA, macA, macB, QString(), QString()};
    // detailA takes A's MAC address while A seems alone. detailB has another serial number, so a
    // second box must be there: it gets no MAC address, and A's is reported once more. B's follows
    // when its first answer comes.
    QTest::addRow("the second box's detail before its late first answer")
        << QList<QByteArray>{firstA, detailA, detailB, firstB, detailA, detailB}
        << QStringList{macA, QString(), macA, macB, QString(), QString()};
    // Here detailB comes first and takes A's MAC address, which is wrong but cannot be known yet.
    // The differing detailA reveals it, and A's MAC address is then reported again.
    QTest::addRow("the second box's detail first, its first answer late")
        << QList<QByteArray>{firstA, detailB, detailA, firstB, detailB, detailA}
        << QStringList{macA, QString(), macA, macB, QString(), QString()};
    // Two different details are enough to show a second box. B's MAC address stays unknown, and
    // even A's own later detail is reported without one.
    QTest::addRow("a second box whose first answer never comes")
        << QList<QByteArray>{firstA, detailA, detailB, detailA}
        << QStringList{macA, QString(), macA, QString()};
    // A first answer with the MAC address already known is no sign of a second box, so each of the
    // three details keeps it.
    QTest::addRow("one box answering every detail request")
        << QList<QByteArray>{firstA, detailA, firstA, detailA, detailA} << QStringList{macA, macA, macA};
    QTest::addRow("the same first answer twice is one box")
        << QList<QByteArray>{firstA, firstA, detailA} << QStringList{macA};
    // The details do not differ, so here the two MAC addresses alone show that there are two
    // boxes.
    QTest::addRow("identical details, two MAC addresses")
        << QList<QByteArray>{firstA, firstB, detailA, detailA}
        << QStringList{macA, macB, QString(), QString()};
}

void tst_OldProtocolWorker::devicesSharingAnAddress()
{
    QFETCH(QList<QByteArray>, datagrams);
    QFETCH(QStringList, macs);

    OldProtocolWorker worker;
    QSignalSpy found(&worker, &BaseDeviceWorker::dataReady);
    const LogCapture log;
    for (const QByteArray &datagram : std::as_const(datagrams))
        worker.processIncomingDatagram(datagramFrom(datagram, QStringLiteral("10.0.0.7")));

    QStringList foundMacs;
    AddressConflicts conflicts;
    for (const QList<QVariant> &arguments : std::as_const(found)) {
        const auto info = arguments.at(0).value<BaseDeviceInfo>();
        // Holds for the records made from a MAC address alone as well; without the address the
        // conflict could not be found.
        QCOMPARE(info.ipAddress, QStringLiteral("10.0.0.7"));
        QCOMPARE(info.deviceType, 0);
        foundMacs.append(info.macAddress);
        conflicts.add(info);
    }
    QCOMPARE(foundMacs, macs);
    // Derived from the expected list: B's MAC address or an empty one appears just in the rows
    // with two boxes. The row where B's first answer never comes is recognised by the empty one.
    const bool twoBoxes = macs.contains(QStringLiteral("02-bb-00-00-00-02")) || macs.contains(QString());
    QCOMPARE(conflicts.inConflict(QStringLiteral("10.0.0.7")), twoBoxes);
    // Two boxes stay two devices, although they may be reported by MAC address and again by
    // details without one.
    QCOMPARE(conflicts.devicesAt(QStringLiteral("10.0.0.7")).size(), twoBoxes ? 2 : 1);
}

// Each search the boxes answer in another order. Where two shared an address
// in the last search, no detail takes a MAC address by the order it came in;
// a search that hears one box there gives it back.
void tst_OldProtocolWorker::sharedAddressInTheNextSearch()
{
    const TwoBoxes boxes;
    const auto &[firstA, firstB, detailA, detailB, macA, macB] = boxes;
    const QString sender = QStringLiteral("10.0.0.7");

    InspectedWorker worker;
    const LogCapture log;
    // One worker serves every search, so what it learned about the address carries over. The spy
    // is new each time and holds the records of that search only.
    const auto search = [&](const QList<QByteArray> &datagrams) {
        QSignalSpy found(&worker, &BaseDeviceWorker::dataReady);
        worker.beginSearch();
        for (const QByteArray &datagram : datagrams)
            worker.processIncomingDatagram(datagramFrom(datagram, sender));
        QStringList macs;
        for (const QList<QVariant> &arguments : std::as_const(found))
            macs.append(arguments.at(0).value<BaseDeviceInfo>().macAddress);
        return macs;
    };

    // The first search makes the address a shared one, which the following searches depend on;
    // their order cannot be changed.
    QCOMPARE(search({firstA, firstB, detailA, detailB}), (QStringList{macA, macB, QString(), QString()}));
    // B's first answer late: its detail would have taken A's MAC address.
    QCOMPARE(search({firstA, detailB, detailA, firstB}), (QStringList{macA, QString(), QString(), macB}));
    // B gone: one more search without guessing, then A has its MAC address back.
    QCOMPARE(search({firstA, detailA}), (QStringList{macA, QString()}));
    // The search before heard only A, so the address counts as one box's again. The detail takes
    // the MAC address, and no separate record for the MAC address is sent.
    QCOMPARE(search({firstA, detailA}), (QStringList{macA}));
    // Another address is not touched by it.
    worker.beginSearch();
    QSignalSpy found(&worker, &BaseDeviceWorker::dataReady);
    worker.processIncomingDatagram(datagramFrom(firstA, QStringLiteral("10.0.0.8")));
    worker.processIncomingDatagram(datagramFrom(detailA, QStringLiteral("10.0.0.8")));
    // One record with the MAC address in it, as for an address that was not shared before.
    QCOMPARE(found.count(), 1);
    QCOMPARE(found.at(0).at(0).value<BaseDeviceInfo>().macAddress, macA);
}

void tst_OldProtocolWorker::settingsAreIgnored()
{
    OldProtocolWorker worker;
    QSignalSpy found(&worker, &BaseDeviceWorker::dataReady);
    QSignalSpy applied(&worker, &BaseDeviceWorker::settingsApplied);
    QSignalSpy failed(&worker, &BaseDeviceWorker::errorOccurred);
    const LogCapture log;
    // Settings of another family with a serial number filled in; the old family's worker must not
    // act on them.
    auto config = QSharedPointer<TavikConfig>::create();
    config->serialNumber = QStringLiteral("abc");

    worker.SetNewParams(config);
    // An empty pointer must be ignored as well, not followed.
    worker.SetNewParams(ConfigPtr());

    // Counts cannot be negative, so a sum of 0 means that none of the three signals was sent: no
    // record, no success and no error.
    QCOMPARE(found.count() + applied.count() + failed.count(), 0);
    QCOMPARE(log.messages(), QStringList());
}

QTEST_GUILESS_MAIN(tst_OldProtocolWorker)
#include "tst_oldprotocolworker.moc"
