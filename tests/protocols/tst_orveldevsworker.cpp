/*
 * Checks how OrvelDevsWorker turns an 84-byte reply into a device record and a log line, and which
 * datagrams it has to drop. Two base replies, one with a checksum and one without, are altered by
 * patched(), so a row differs from an accepted reply in a few known bytes. The data tables feed
 * acceptedReply() and droppedReply(), which pass the payload on to the shared checkDecoded and
 * checkDropped helpers. sameReplyTwice() drives one worker itself through decodeWith(), because
 * there the second datagram has to meet whatever the first one left behind.
 */
#include "datagrams.h"
#include "orveldevs/orveldevsworker.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// N 0x54: all 84 bytes add up to 0. Serial 0x2a, MAC 00 1a 2b 3c 4d 5e,
// firmware 0x0001000a with flag 1, name "ORV-100".
QByteArray checkedReply()
{
    // The fixed fields take offsets 0 to 18 and the name starts at 19. The bytes add up to 0x400,
    // whose low byte is 0: 0x93 + 0x54 is 0xe7 and the others give 0x319. Changing one byte
    // therefore needs a matching change in another to keep the reply valid.
    return QByteArray::fromHex("935402012a00000000001a2b3c4d5e0a0001004f52562d31303000000000000000000000000000000000"
                               "000000000000000000000000000000000000000000000000000000000000000000000000000000000000");
}

// N 0x80 (negative: no checksum, flag read). Serial 0x07, MAC 0a 1b 2c ab cd
// ef, firmware 0x0001000a with flag 1, name "Node".
QByteArray uncheckedReply()
{
    // These bytes do not add up to 0. Rows can change the serial, MAC, firmware or name without
    // repairing a sum, as long as byte 1 keeps a value that turns the checksum off.
    return QByteArray::fromHex("1180020107000000000a1b2cabcdef0a0001004e6f646500000000000000000000000000000000000000"
                               "000000000000000000000000000000000000000000000000000000000000000000000000000000000000");
}

// Takes the array by value, so the caller's reply stays as it was and calls can be nested to
// change two places. The length is kept as long as the patch fits: 65 bytes at offset 19 just
// reach the end of 84.
QByteArray patched(QByteArray bytes, qsizetype offset, const char *hex)
{
    const QByteArray replacement = QByteArray::fromHex(hex);
    bytes.replace(offset, replacement.size(), replacement);
    return bytes;
}

void decodeWith(OrvelDevsWorker &worker, const QByteArray &payload, const QString &sender)
{
    // The decoder is a private slot of this worker; the framework calls it
    // through the base, and so does the test.
    static_cast<BaseDeviceWorker &>(worker).processIncomingDatagram(datagramFrom(payload, sender));
}

} // namespace

class tst_OrvelDevsWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void acceptedReply_data();
    void acceptedReply();
    void droppedReply_data();
    void droppedReply();
    void sameReplyTwice();

private:
    void addAccepted(const char *row, const QByteArray &payload, const QString &firmware);
};

void tst_OrvelDevsWorker::initTestCase()
{
    initProtocolTest();
}

// A row based on uncheckedReply() whose only varying outcome is the firmware.
void tst_OrvelDevsWorker::addAccepted(const char *row, const QByteArray &payload, const QString &firmware)
{
    // newRow() takes the name as plain text, where addRow() would read it as a printf format. The
    // fixed columns repeat the fields of uncheckedReply(), so the payload must keep its serial,
    // MAC and name.
    QTest::newRow(row) << payload << "192.168.1.20" << "Node" << "192.168.1.20" << "00000007" << firmware
                       << "0A-1B-2C-AB-CD-EF"
                       << QStringLiteral(R"(Found "Node" | IP: "192.168.1.20" | SN: "00000007" | FW: "%1")").arg(firmware);
}

void tst_OrvelDevsWorker::acceptedReply_data()
{
    QTest::addColumn<QByteArray>("payload");
    // Qt Test stores a plain string literal in a row as a QString, so the literals below fit these
    // columns. A QByteArray column needs an explicit QByteArray.
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("foundLine");

    const QByteArray checked = checkedReply();
    const QByteArray unchecked = uncheckedReply();

    // Firmware bytes 0a 00 01 00 are little-endian 0x0001000a. With flag 1 in byte 3, the high and
    // low 16 bits are written in hex with a dot between them: 0x0001 and 0x000a give "1.a".
    QTest::addRow("N 0x54 with all 84 bytes adding up to 0")
        << checked << "192.168.1.20" << "ORV-100" << "192.168.1.20" << "0000002A" << "1.a" << "00-1A-2B-3C-4D-5E"
        << R"(Found "ORV-100" | IP: "192.168.1.20" | SN: "0000002A" | FW: "1.a")";
    // 0x94 + 0x53 equals 0x93 + 0x54, so bytes 0 to 82 still add up to 0. The 0x5a at offset 83
    // would spoil the sum if it were counted.
    QTest::addRow("N 0x53 leaves the last byte out of the checksum")
        << patched(patched(checked, 0, "9453"), 83, "5a") << "192.168.1.20" << "ORV-100" << "192.168.1.20"
        << "0000002A" << "1.a" << "00-1A-2B-3C-4D-5E"
        << R"(Found "ORV-100" | IP: "192.168.1.20" | SN: "0000002A" | FW: "1.a")";

    // Bytes 0 to N-1 add up to 0 in each of these; N up to 4 hides the flag.
    addAccepted("N 0x01 with byte 0 zero", patched(unchecked, 0, "000102"), QStringLiteral("65546"));
    // 0xfe + 0x02 is 0x100, and only the low byte of the sum counts. In the next row 0xfb + 0x03 +
    // 0x02 gives 0x100 again.
    addAccepted("N 0x02 with bytes 0..1 adding up to 0", patched(unchecked, 0, "fe0202"), QStringLiteral("65546"));
    addAccepted("N 0x03 with byte 2 0x02", patched(unchecked, 0, "fb0302"), QStringLiteral("65546"));
    // 0xf4 + 0x04 + 0x07 + 0x01 is 0x100. Byte 2 may be 0x07 here, while the dropped rows show N
    // 0x00, 0x03, 0x80 and 0xff refused for a byte 2 other than 0x02.
    addAccepted("N 0x04 with any byte 2", patched(unchecked, 0, "f4040701"), QStringLiteral("65546"));
    // Byte 3 is 1, yet 0x0001000a is shown as decimal 65546.
    addAccepted("N 0x04 shows firmware in decimal despite flag byte 1", patched(unchecked, 0, "f9040201"),
                QStringLiteral("65546"));
    // The sum now reaches the serial byte at offset 4: 0xf1 + 0x05 + 0x02 + 0x01 + 0x07 is 0x100.
    // This is the smallest N in the table for which flag 1 changes the firmware text.
    addAccepted("N 0x05 reads the flag byte", patched(unchecked, 0, "f105020107"), QStringLiteral("1.a"));
    // Zero skips the checksum like the negative values below, but unlike them it leaves the flag
    // unread.
    addAccepted("N 0x00 with byte 2 0x02, no checksum", patched(unchecked, 0, "110002"), QStringLiteral("65546"));
    addAccepted("N 0x80 with byte 2 0x02, no checksum, flag read", patched(unchecked, 0, "118002"),
                QStringLiteral("1.a"));
    addAccepted("N 0xc0 with byte 2 0x02, no checksum, flag read", patched(unchecked, 0, "11c002"),
                QStringLiteral("1.a"));
    addAccepted("N 0xff with byte 2 0x02, no checksum, flag read", patched(unchecked, 0, "11ff02"),
                QStringLiteral("1.a"));

    addAccepted("firmware flag 0 is decimal", patched(unchecked, 3, "00"), QStringLiteral("65546"));
    addAccepted("firmware flag 2 is decimal", patched(unchecked, 3, "02"), QStringLiteral("65546"));
    // Both notations are unsigned: the halves give ffff.ffff, and the next row gives 4294967295
    // rather than -1.
    addAccepted("firmware ffffffff with flag 1", patched(unchecked, 15, "ffffffff"), QStringLiteral("ffff.ffff"));
    addAccepted("firmware ffffffff with flag 0", patched(patched(unchecked, 3, "00"), 15, "ffffffff"),
                QStringLiteral("4294967295"));
    addAccepted("firmware 0 with flag 1", patched(unchecked, 15, "00000000"), QStringLiteral("0.0"));
    // 01 00 0a 00 is 0x000a0001, so the high half, a, comes first.
    addAccepted("firmware is little-endian with flag 1", patched(unchecked, 15, "01000a00"), QStringLiteral("a.1"));
    addAccepted("firmware is little-endian with flag 0", patched(patched(unchecked, 3, "00"), 15, "01000000"),
                QStringLiteral("1"));

    // The patch spans offsets 4 to 14: the serial byte, four zero bytes and the six MAC bytes.
    QTest::addRow("serial byte 0xff and upper-case MAC")
        << patched(unchecked, 4, "ff00000000ffeeddccbbaa") << "192.168.1.20" << "Node" << "192.168.1.20"
        << "000000FF" << "1.a" << "FF-EE-DD-CC-BB-AA"
        << R"(Found "Node" | IP: "192.168.1.20" | SN: "000000FF" | FW: "1.a")";
    QTest::addRow("serial byte 0x00")
        << patched(unchecked, 4, "00") << "192.168.1.20" << "Node" << "192.168.1.20" << "00000000" << "1.a"
        << "0A-1B-2C-AB-CD-EF" << R"(Found "Node" | IP: "192.168.1.20" | SN: "00000000" | FW: "1.a")";
    QTest::addRow("zero byte at offset 19 gives an empty name")
        << patched(unchecked, 19, "00") << "192.168.1.20" << "" << "192.168.1.20" << "00000007" << "1.a"
        << "0A-1B-2C-AB-CD-EF" << R"(Found "" | IP: "192.168.1.20" | SN: "00000007" | FW: "1.a")";
    // Offsets 19 to 83 are 65 bytes, 64 times N and one Z. With no terminator, the end of the
    // datagram has to end the name.
    QTest::addRow("name without zero byte runs to the end, last byte included")
        << patched(unchecked, 19,
                   "4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e"
                   "4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e5a")
        << "192.168.1.20" << QString(64, QLatin1Char('N')) + QLatin1Char('Z') << "192.168.1.20" << "00000007" << "1.a"
        << "0A-1B-2C-AB-CD-EF"
        << QStringLiteral(R"(Found ")") + QString(64, QLatin1Char('N'))
               + QStringLiteral(R"(Z" | IP: "192.168.1.20" | SN: "00000007" | FW: "1.a")");
    // The record holds the bare quote, while the log line holds it with a backslash in front, the
    // way QDebug writes a quoted string.
    QTest::addRow("UTF-8 name with a quote")
        << patched(unchecked, 19, "476572c3a474224100") << "192.168.1.20" << QStringLiteral("Gerät\"A")
        << "192.168.1.20" << "00000007" << "1.a" << "0A-1B-2C-AB-CD-EF"
        << QStringLiteral(R"(Found "Gerät\"A" | IP: "192.168.1.20" | SN: "00000007" | FW: "1.a")");
    QTest::addRow("IPv4-mapped IPv6 sender is written as IPv4")
        << unchecked << "::ffff:10.0.0.5" << "Node" << "10.0.0.5" << "00000007" << "1.a" << "0A-1B-2C-AB-CD-EF"
        << R"(Found "Node" | IP: "10.0.0.5" | SN: "00000007" | FW: "1.a")";
    QTest::addRow("other IPv6 sender becomes 0.0.0.0")
        << unchecked << "fe80::1" << "Node" << "0.0.0.0" << "00000007" << "1.a" << "0A-1B-2C-AB-CD-EF"
        << R"(Found "Node" | IP: "0.0.0.0" | SN: "00000007" | FW: "1.a")";
}

void tst_OrvelDevsWorker::acceptedReply()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, sender);
    QFETCH(QString, name);
    QFETCH(QString, ip);
    QFETCH(QString, serial);
    QFETCH(QString, firmware);
    QFETCH(QString, mac);
    QFETCH(QString, foundLine);

    // 3 is the type id that tst_protocolcontrollers expects from OrvelDevsController.
    checkDecoded<OrvelDevsWorker>(payload, sender, 3, name, ip, serial, firmware, mac, foundLine);
}

void tst_OrvelDevsWorker::droppedReply_data()
{
    QTest::addColumn<QByteArray>("payload");

    const QByteArray checked = checkedReply();
    const QByteArray unchecked = uncheckedReply();

    // The byte cut off here and the bytes appended below are zero, so the sum is unchanged and
    // only the length differs.
    QTest::addRow("83 bytes") << checked.left(83);
    QTest::addRow("85 bytes") << checked + '\0';
    QTest::addRow("85 bytes with N 0x80") << unchecked + '\0';
    // Adding 1 to one byte makes the sum 1 instead of 0. For i = 1 it also turns N from 0x54 into
    // 0x55, which is 85 and so one more than the bytes at hand.
    for (int i = 0; i < 84; ++i) {
        QByteArray changed = checked;
        changed[i] = char(changed.at(i) + 1);
        QTest::addRow("N 0x54 with byte %d changed", i) << changed;
    }
    QTest::addRow("N 0x01 with byte 0 non-zero") << patched(unchecked, 0, "010102");
    // 0xfc + 0x03 + 0x01 is 0x100, so the sum holds and byte 2 alone causes the drop. The next row
    // is the reverse: byte 2 is right, but the sum is 0x101.
    QTest::addRow("N 0x03 with byte 2 0x01") << patched(unchecked, 0, "fc0301");
    QTest::addRow("N 0x03 with bytes 0..2 not adding up to 0") << patched(unchecked, 0, "fc0302");
    QTest::addRow("N 0x04 with bytes 0..3 not adding up to 0") << patched(unchecked, 0, "f5040701");
    QTest::addRow("N 0x00 with byte 2 0x01") << patched(unchecked, 0, "110001");
    QTest::addRow("N 0x80 with byte 2 0x03") << patched(unchecked, 0, "118003");
    QTest::addRow("N 0xff with byte 2 0x00") << patched(unchecked, 0, "11ff00");
    // All 84 bytes add up to 0: only the length beyond the datagram drops them.
    QTest::addRow("N 0x55 beyond the datagram") << patched(checked, 0, "9255");
    // 0x7f is the largest N that is not negative as a signed byte. 0x68 + 0x7f is 0xe7, the same
    // as the two bytes they replace.
    QTest::addRow("N 0x7f beyond the datagram") << patched(checked, 0, "687f");
    // The four bytes add up to 0x200, so a sum check would let them through; the length has to
    // stop them.
    QTest::addRow("own probe") << QByteArray::fromHex("ff0402fb");
    QTest::addRow("empty datagram") << QByteArray();
}

void tst_OrvelDevsWorker::droppedReply()
{
    QFETCH(QByteArray, payload);

    checkDropped<OrvelDevsWorker>(payload);
}

void tst_OrvelDevsWorker::sameReplyTwice()
{
    // Both replies go to the same worker, so a filter for devices already seen would show up as a
    // missing second signal.
    OrvelDevsWorker worker;
    QSignalSpy found(&worker, &BaseDeviceWorker::dataReady);

    decodeWith(worker, checkedReply(), QStringLiteral("192.168.1.20"));
    decodeWith(worker, checkedReply(), QStringLiteral("192.168.1.20"));

    // The count is compared first because QCOMPARE leaves the test on failure, and found.at(1)
    // below needs two entries.
    QCOMPARE(found.count(), 2);
    const auto first = found.at(0).at(0).value<BaseDeviceInfo>();
    const auto second = found.at(1).at(0).value<BaseDeviceInfo>();
    QCOMPARE(second.name, first.name);
    QCOMPARE(second.ipAddress, first.ipAddress);
    QCOMPARE(second.serialNumber, first.serialNumber);
    QCOMPARE(second.firmwareVersion, first.firmwareVersion);
    QCOMPARE(second.macAddress, first.macAddress);
}

QTEST_GUILESS_MAIN(tst_OrvelDevsWorker)
#include "tst_orveldevsworker.moc"
