/*
 * Checks the text protocol of TavikWorker: the answers it decodes, the confirmations it reports,
 * the datagrams it ignores, and the command text it would send. Datagrams go straight to
 * processIncomingDatagram(), and signal spies and a LogCapture show what came out, with no event
 * loop needed. The checksum and the set command are tested as plain functions, where the command
 * contains the checksum of the serial, so a change to one moves the expected values of the other.
 */
#include "datagrams.h"
#include "tavik/tavikworker.h"

#include <QSignalSpy>
#include <QTest>

// Everything here runs without sockets; SetNewParams, which opens them, is
// tested in the lab (tst_protocolsockets).
class tst_TavikWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void identifyAnswer_data();
    void identifyAnswer();
    void confirmation_data();
    void confirmation();
    void ignoredDatagrams_data();
    void ignoredDatagrams();
    void crc_data();
    void crc();
    void setCommand_data();
    void setCommand();
};

void tst_TavikWorker::initTestCase()
{
    initProtocolTest();
}

void tst_TavikWorker::identifyAnswer_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("accepted");
    // The name is built from the second and third fields with " ," between them, so Model and A
    // give "Model ,A". The first field appears only in the log line.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("firmware");
    // An accepted answer logs two lines, the raw response and then the found device. The first is
    // quoted as a whole, so quotes and line ends inside it appear escaped.
    QTest::addColumn<QStringList>("logLines");

    QTest::addRow("five fields")
        << QByteArray("IDENTIFY:x,Model,A,1234,1.07") << "192.168.1.20" << true << "Model ,A" << "192.168.1.20"
        << "1234" << "1.07"
        << QStringList{R"("Response from 192.168.1.20 : IDENTIFY:x,Model,A,1234,1.07")",
                       R"(Found "Model ,A" | IP: "192.168.1.20" | SN: "1234" | FW: "1.07")"};
    // The fields after the fifth are missing from the record, but the response line still shows
    // the whole payload.
    QTest::addRow("more than five fields are cut after the fifth")
        << QByteArray("IDENTIFY:x,Model,A,1234,1.07,extra,9") << "192.168.1.20" << true << "Model ,A"
        << "192.168.1.20" << "1234" << "1.07"
        << QStringList{R"("Response from 192.168.1.20 : IDENTIFY:x,Model,A,1234,1.07,extra,9")",
                       R"(Found "Model ,A" | IP: "192.168.1.20" | SN: "1234" | FW: "1.07")"};
    QTest::addRow("empty field is kept")
        << QByteArray("IDENTIFY:x,Model,,1234,1.07") << "192.168.1.20" << true << "Model ," << "192.168.1.20"
        << "1234" << "1.07"
        << QStringList{R"("Response from 192.168.1.20 : IDENTIFY:x,Model,,1234,1.07")",
                       R"(Found "Model ," | IP: "192.168.1.20" | SN: "1234" | FW: "1.07")"};
    // Four commas make five empty fields, which is enough for a record. The name is then just the
    // separator.
    QTest::addRow("five empty fields")
        << QByteArray("IDENTIFY:,,,,") << "192.168.1.20" << true << " ," << "192.168.1.20" << "" << ""
        << QStringList{R"("Response from 192.168.1.20 : IDENTIFY:,,,,")",
                       R"(Found " ," | IP: "192.168.1.20" | SN: "" | FW: "")"};
    // The firmware is the rest of its field, so a device that ends its answer with CR LF gets both
    // characters in its version text.
    QTest::addRow("line end stays in the last field")
        << QByteArray("IDENTIFY:x,M,A,1,2.00\r\n") << "192.168.1.20" << true << "M ,A" << "192.168.1.20" << "1"
        << "2.00\r\n"
        << QStringList{R"("Response from 192.168.1.20 : IDENTIFY:x,M,A,1,2.00\r\n")",
                       R"(Found "M ,A" | IP: "192.168.1.20" | SN: "1" | FW: "2.00\r\n")"};
    QTest::addRow("spaces are not trimmed")
        << QByteArray("IDENTIFY: x, Model , A ,12 ,1.0") << "192.168.1.20" << true << " Model  , A "
        << "192.168.1.20" << "12 " << "1.0"
        << QStringList{R"("Response from 192.168.1.20 : IDENTIFY: x, Model , A ,12 ,1.0")",
                       R"(Found " Model  , A " | IP: "192.168.1.20" | SN: "12 " | FW: "1.0")"};
    // The bytes c3 a4 are one letter in UTF-8, so fields are decoded as UTF-8. The checksum of a
    // serial uses Latin-1 instead, see crc_data().
    QTest::addRow("UTF-8 name")
        << QByteArray::fromHex("4944454e544946593a782c476572c3a4742c422c392c312e30") << "192.168.1.20" << true
        << QStringLiteral("Gerät ,B") << "192.168.1.20" << "9" << "1.0"
        << QStringList{QStringLiteral(R"("Response from 192.168.1.20 : IDENTIFY:x,Gerät,B,9,1.0")"),
                       QStringLiteral(R"(Found "Gerät ,B" | IP: "192.168.1.20" | SN: "9" | FW: "1.0")")};
    QTest::addRow("quote in a field is escaped in both lines")
        << QByteArray("IDENTIFY:x,A\"B,C,1,2") << "192.168.1.20" << true << "A\"B ,C" << "192.168.1.20" << "1"
        << "2"
        << QStringList{R"("Response from 192.168.1.20 : IDENTIFY:x,A\"B,C,1,2")",
                       R"(Found "A\"B ,C" | IP: "192.168.1.20" | SN: "1" | FW: "2")"};
    // Payload text that looks like a marker of QString::arg() must not be replaced while the name
    // or the log lines are put together.
    QTest::addRow("percent signs stay text")
        << QByteArray("IDENTIFY:%1,M%2,A,1,2") << "192.168.1.20" << true << "M%2 ,A" << "192.168.1.20" << "1"
        << "2"
        << QStringList{R"("Response from 192.168.1.20 : IDENTIFY:%1,M%2,A,1,2")",
                       R"(Found "M%2 ,A" | IP: "192.168.1.20" | SN: "1" | FW: "2")"};
    QTest::addRow("IPv4-mapped IPv6 sender is written as IPv4")
        << QByteArray("IDENTIFY:x,Model,A,1234,1.07") << "::ffff:10.0.0.5" << true << "Model ,A" << "10.0.0.5"
        << "1234" << "1.07"
        << QStringList{R"("Response from 10.0.0.5 : IDENTIFY:x,Model,A,1234,1.07")",
                       R"(Found "Model ,A" | IP: "10.0.0.5" | SN: "1234" | FW: "1.07")"};
    // An address without an IPv4 form does not stop the answer from being accepted; the record and
    // both log lines show 0.0.0.0.
    QTest::addRow("other IPv6 sender becomes 0.0.0.0")
        << QByteArray("IDENTIFY:x,Model,A,1234,1.07") << "fe80::1" << true << "Model ,A" << "0.0.0.0" << "1234"
        << "1.07"
        << QStringList{R"("Response from 0.0.0.0 : IDENTIFY:x,Model,A,1234,1.07")",
                       R"(Found "Model ,A" | IP: "0.0.0.0" | SN: "1234" | FW: "1.07")"};
    // The trailing comma counts: it makes a fifth, empty field. Without it, as in the next row,
    // there are only four and no record follows.
    QTest::addRow("five fields with an empty last one are enough")
        << QByteArray("IDENTIFY:x,Model,A,1234,") << "192.168.1.20" << true << "Model ,A" << "192.168.1.20"
        << "1234" << ""
        << QStringList{R"("Response from 192.168.1.20 : IDENTIFY:x,Model,A,1234,")",
                       R"(Found "Model ,A" | IP: "192.168.1.20" | SN: "1234" | FW: "")"};
    // Fewer than five fields: logged as a response, but no record.
    QTest::addRow("four fields are logged but give no record")
        << QByteArray("IDENTIFY:x,Model,A,1234") << "192.168.1.20" << false << "" << "" << "" << ""
        << QStringList{R"("Response from 192.168.1.20 : IDENTIFY:x,Model,A,1234")"};
    // Shows that the response line depends on the prefix alone and is written before the fields
    // are counted.
    QTest::addRow("prefix alone is logged but gives no record")
        << QByteArray("IDENTIFY:") << "192.168.1.20" << false << "" << "" << "" << ""
        << QStringList{R"("Response from 192.168.1.20 : IDENTIFY:")"};
}

void tst_TavikWorker::identifyAnswer()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, sender);
    QFETCH(bool, accepted);
    QFETCH(QString, name);
    QFETCH(QString, ip);
    QFETCH(QString, serial);
    QFETCH(QString, firmware);
    QFETCH(QStringList, logLines);

    TavikWorker worker;
    QSignalSpy found(&worker, &BaseDeviceWorker::dataReady);
    QSignalSpy applied(&worker, &BaseDeviceWorker::settingsApplied);
    const LogCapture log;

    worker.processIncomingDatagram(datagramFrom(payload, sender));

    QCOMPARE(log.messages(debugLevel), logLines);
    // An identify answer must not be taken for a confirmation, which would report settings as
    // applied.
    QCOMPARE(applied.count(), 0);
    QCOMPARE(found.count(), accepted ? 1 : 0);
    // Rejected rows have no record, and their name, address, serial and firmware columns are only
    // placeholders. The 2 is the Tavik type id, and the MAC is expected empty because the answer
    // carries none.
    if (accepted)
        compareRecord(found.at(0).at(0).value<BaseDeviceInfo>(), 2, name, ip, serial, firmware, QString());
}

void tst_TavikWorker::confirmation_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("logLine");

    QTest::addRow("serial number after the prefix")
        << QByteArray("INTO:abc") << "abc" << R"(Settings applied successfully for device SN: "abc")";
    // The worker does not compare the serial with one it sent before. It passes on what the device
    // wrote, so a receiver that cares has to compare it.
    QTest::addRow("another serial number than configured is reported as sent")
        << QByteArray("INTO:xyz") << "xyz" << R"(Settings applied successfully for device SN: "xyz")";
    // The bare prefix is enough for a signal, in contrast to a bare IDENTIFY: prefix, which gives
    // no record.
    QTest::addRow("empty serial number")
        << QByteArray("INTO:") << "" << R"(Settings applied successfully for device SN: "")";
    QTest::addRow("line end is kept")
        << QByteArray("INTO:abc\r\n") << "abc\r\n" << R"(Settings applied successfully for device SN: "abc\r\n")";
    // Five characters are cut from the front once. Removing each occurrence would leave "1"
    // instead of "INTO:1".
    QTest::addRow("only the first prefix is removed")
        << QByteArray("INTO:INTO:1") << "INTO:1" << R"(Settings applied successfully for device SN: "INTO:1")";
}

void tst_TavikWorker::confirmation()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, serial);
    QFETCH(QString, logLine);

    TavikWorker worker;
    QSignalSpy found(&worker, &BaseDeviceWorker::dataReady);
    QSignalSpy applied(&worker, &BaseDeviceWorker::settingsApplied);
    const LogCapture log;

    worker.processIncomingDatagram(datagramFrom(payload, QStringLiteral("192.168.1.20")));

    QCOMPARE(applied.count(), 1);
    QCOMPARE(applied.at(0).at(0).toString(), serial);
    QCOMPARE(found.count(), 0);
    // Exactly one line: a confirmation does not get the "Response from" line of an identify
    // answer.
    QCOMPARE(log.messages(debugLevel), QStringList{logLine});
}

void tst_TavikWorker::ignoredDatagrams_data()
{
    QTest::addColumn<QByteArray>("payload");

    // Prefixes are matched with their case, from the first byte and including the colon. Each row
    // breaks one of these conditions or carries another word.
    QTest::addRow("lower-case identify") << QByteArray("identify:x,Model,A,1234,1.07");
    // The worker broadcasts this text and the INTS command itself, so a copy that comes back must
    // not count as an answer.
    QTest::addRow("own probe") << QByteArray("IDENTIFY?");
    QTest::addRow("identify without colon") << QByteArray("IDENTIFY");
    QTest::addRow("leading space before identify") << QByteArray(" IDENTIFY:x,Model,A,1234,1.07");
    QTest::addRow("own set command") << QByteArray("INTS:abc,53910,1,10001");
    QTest::addRow("lower-case confirmation") << QByteArray("into:abc");
    QTest::addRow("confirmation without colon") << QByteArray("INTO");
    QTest::addRow("empty datagram") << QByteArray();
}

void tst_TavikWorker::ignoredDatagrams()
{
    QFETCH(QByteArray, payload);

    TavikWorker worker;
    QSignalSpy found(&worker, &BaseDeviceWorker::dataReady);
    QSignalSpy applied(&worker, &BaseDeviceWorker::settingsApplied);
    const LogCapture log;

    worker.processIncomingDatagram(datagramFrom(payload, QStringLiteral("192.168.1.20")));

    QCOMPARE(found.count(), 0);
    QCOMPARE(applied.count(), 0);
    // Ignored datagrams leave no trace in the log either, unlike an identify answer with too few
    // fields.
    QCOMPARE(log.messages(), QStringList());
}

void tst_TavikWorker::crc_data()
{
    QTest::addColumn<bool>("withZeroByte");
    QTest::addColumn<QString>("text");
    // Declared as int because a row value must have exactly the column's type, and a literal such
    // as 0xBB3D is an int. crc() widens the quint16 result to match.
    QTest::addColumn<int>("expected");

    QTest::addRow("CRC-16/ARC check value of 123456789") << false << "123456789" << 0xBB3D;
    // CRC-16/ARC starts from 0, so no input leaves 0.
    QTest::addRow("CRC-16/ARC of nothing") << false << "" << 0;
    QTest::addRow("CRC-16/ARC of abc without zero byte") << false << "abc" << 38712;
    // The extra zero byte changes the result: abc alone gives 38712 (0x9738), and feeding one more
    // zero byte gives 53910 (0xD296). The set command uses the second value.
    QTest::addRow("serial abc checks abc and a zero byte") << true << "abc" << 53910;
    // A single zero byte is checked here, and it leaves a checksum of 0 at 0.
    QTest::addRow("empty serial") << true << "" << 0;
    QTest::addRow("serial 1234") << true << "1234" << 45973;
    // In Latin-1 the first letter is the single byte 0xC4. In UTF-8 it would be two bytes and give
    // another checksum, so the encoding is part of what the device has to agree on.
    QTest::addRow("serial is checked as Latin-1") << true << QStringLiteral("Ä1") << 27988;
}

void tst_TavikWorker::crc()
{
    QFETCH(bool, withZeroByte);
    QFETCH(QString, text);
    QFETCH(int, expected);

    // Only serialCrc() adds the zero byte. crc16Arc() takes the bytes as given, which is why the
    // text is converted here.
    const quint16 actual = withZeroByte ? serialCrc(text) : crc16Arc(text.toLatin1());
    QCOMPARE(int(actual), expected);
}

void tst_TavikWorker::setCommand_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("command");

    // The fields are the serial, its checksum, 1 for automatic and the constant 10001. Nothing
    // follows in automatic mode, even when the addresses are filled in, as the next row shows.
    QTest::addRow("automatic") << true << "abc" << "" << "" << "" << "INTS:abc,53910,1,10001";
    QTest::addRow("automatic ignores the addresses")
        << true << "abc" << "192.168.1.50" << "255.255.255.0" << "192.168.1.1" << "INTS:abc,53910,1,10001";
    QTest::addRow("fixed addresses as unsigned numbers")
        << false << "abc" << "192.168.1.50" << "255.255.255.0" << "192.168.1.1"
        << "INTS:abc,53910,0,10001,3232235826,4294967040,3232235777";
    QTest::addRow("fixed with all-zero and all-one addresses")
        << false << "1234" << "10.0.0.1" << "255.255.255.255" << "0.0.0.0"
        << "INTS:1234,45973,0,10001,167772161,4294967295,0";
    // Text that gives no IPv4 address becomes 0 in its place. The command keeps its seven fields,
    // so the mask and gateway do not move.
    QTest::addRow("invalid address text gives 0")
        << false << "abc" << "not an address" << "255.255.255.0" << "192.168.1.1"
        << "INTS:abc,53910,0,10001,0,4294967040,3232235777";
    QTest::addRow("empty and out-of-range addresses give 0")
        << false << "abc" << "192.168.1.50" << "" << "256.1.1.1" << "INTS:abc,53910,0,10001,3232235826,0,0";
    QTest::addRow("IPv6 address gives 0")
        << false << "abc" << "::1" << "255.255.255.0" << "192.168.1.1"
        << "INTS:abc,53910,0,10001,0,4294967040,3232235777";
    // An empty serial leaves its field empty but keeps the comma. Its checksum is 0, as in
    // crc_data().
    QTest::addRow("empty serial") << true << "" << "" << "" << "" << "INTS:,0,1,10001";
    // Filling the command one arg() call at a time would let a later value replace the %1 inside
    // the serial. The checksum 27598 covers the serial as typed.
    QTest::addRow("percent sign in the serial stays text") << true << "a%1b" << "" << "" << ""
                                                           << "INTS:a%1b,27598,1,10001";
}

void tst_TavikWorker::setCommand()
{
    QFETCH(bool, automatic);
    QFETCH(QString, serial);
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(QString, command);

    TavikConfig config;
    config.automatic = automatic;
    config.serialNumber = serial;
    config.ipAddress = ip;
    config.subnetMask = mask;
    config.gateway = gateway;

    // Only the text is compared here. Sending it through SetNewParams is covered by
    // tst_protocolsockets, which expects the same strings for serial abc.
    QCOMPARE(tavikSetCommand(config), command);
}

QTEST_GUILESS_MAIN(tst_TavikWorker)
#include "tst_tavikworker.moc"
