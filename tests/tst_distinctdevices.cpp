/*
 * Checks how DistinctDevices folds a sequence of replies into devices, above all when some replies
 * lack a MAC address and a later one brings it. The main table gives the replies with the expected
 * devices, their reply counts and the reply that completes one. Its test adds them in order,
 * checks every result, and then checks that indexOf() agrees with add(). The remaining tests cover
 * the two static helpers, which need no instance, and the state after clear().
 */
#include "distinctdevices.h"
#include "recordwriter.h"

#include <QTest>

namespace {

const QString macA = QStringLiteral("02-5c-11-d1-ea-01");
const QString macB = QStringLiteral("02-5c-11-d1-ea-02");

// The default serial number and the name end in NUL characters, so most rows run on padded text.
// The defaults describe one old-family box, and two calls that differ only in mac stand for the
// same box before and after its MAC address is known.
BaseDeviceInfo reply(const QString &mac, const QString &serial = QStringLiteral("SN1") + QString(13, QChar(0)),
                     const QString &ip = QStringLiteral("10.232.0.11"), qint32 type = DeviceType::OldProtocol)
{
    BaseDeviceInfo info;
    info.deviceType = type;
    info.name = QStringLiteral("OLD-DEV-1") + QString(5, QChar(0));
    info.ipAddress = ip;
    info.serialNumber = serial;
    info.firmwareVersion = QStringLiteral("4.20");
    info.macAddress = mac;
    info.localAddress = QStringLiteral("10.231.0.1");
    return info;
}

} // namespace

class TestDistinctDevices : public QObject
{
    Q_OBJECT

private slots:
    void replies_data();
    void replies();
    void awaitsMacAddress_data();
    void awaitsMacAddress();
    void doubtfulMacAddresses();
    void clear();
};

void TestDistinctDevices::replies_data()
{
    QTest::addColumn<QList<BaseDeviceInfo>>("replies");
    QTest::addColumn<QStringList>("macs");         // each device's, in order of first reply
    QTest::addColumn<QList<int>>("repliesPer");    // each device's replies
    QTest::addColumn<int>("completingReply");      // the reply that brought a MAC address, or -1

    // Differs from reply(macA) in firmware and local address. It serves two rows with opposite
    // results, depending on whether the earlier reply already had macA.
    BaseDeviceInfo otherFirmware = reply(macA);
    otherFirmware.firmwareVersion = QStringLiteral("9.99");
    otherFirmware.localAddress = QStringLiteral("10.231.0.3");

    // completingReply is an index from 0, so 1 means the second reply.
    QTest::addRow("without the MAC address, then with it: one device with the MAC address")
        << QList<BaseDeviceInfo>{reply(QString()), reply(macA)} << QStringList{macA} << QList<int>{2} << 1;
    QTest::addRow("with the MAC address, then without it: one device")
        << QList<BaseDeviceInfo>{reply(macA), reply(QString())} << QStringList{macA} << QList<int>{2} << -1;
    QTest::addRow("twice without, then with, then again without")
        << QList<BaseDeviceInfo>{reply(QString()), reply(QString()), reply(macA), reply(QString())} << QStringList{macA}
        << QList<int>{4} << 2;
    QTest::addRow("only without the MAC address: one device without")
        << QList<BaseDeviceInfo>{reply(QString()), reply(QString())} << QStringList{QString()} << QList<int>{2} << -1;
    QTest::addRow("two MAC addresses are two devices")
        << QList<BaseDeviceInfo>{reply(macA), reply(macB)} << QStringList{macA, macB} << QList<int>{1, 1} << -1;
    // The last reply fits both devices equally well. It is counted with the earlier one, which
    // gives 2 and 1 replies.
    QTest::addRow("without the MAC address joins the first device that agrees")
        << QList<BaseDeviceInfo>{reply(macA), reply(macB), reply(QString())} << QStringList{macA, macB} << QList<int>{2, 1} << -1;
    // Once macA has filled the gap, macB no longer fits that device and opens a second one.
    QTest::addRow("a completed device is not completed again")
        << QList<BaseDeviceInfo>{reply(QString()), reply(macA), reply(macB)} << QStringList{macA, macB} << QList<int>{2, 1} << 1;
    // The first device stays without a MAC address: a reply that does not agree must not complete
    // it.
    QTest::addRow("another serial number is another device")
        << QList<BaseDeviceInfo>{reply(QString()), reply(macA, QStringLiteral("SN2"))} << QStringList{QString(), macA}
        << QList<int>{1, 1} << -1;
    // With the MAC address missing on one side, the IP address must agree too. DeviceWatch differs
    // here: its table expects a moved device to stay the same one. The serial number is spelled
    // out only because the IP address comes after it in the parameters.
    QTest::addRow("another address is another device")
        << QList<BaseDeviceInfo>{reply(QString()), reply(macA, QStringLiteral("SN1") + QString(13, QChar(0)), QStringLiteral("10.232.0.12"))}
        << QStringList{QString(), macA} << QList<int>{1, 1} << -1;
    QTest::addRow("another family is another device")
        << QList<BaseDeviceInfo>{reply(QString()), reply(macA, QStringLiteral("SN1") + QString(13, QChar(0)), QStringLiteral("10.232.0.11"),
                                                         DeviceType::NewProtocol)}
        << QStringList{QString(), macA} << QList<int>{1, 1} << -1;
    BaseDeviceInfo otherLocal = reply(macA);
    otherLocal.localAddress = QStringLiteral("10.231.0.3");
    BaseDeviceInfo otherFirmwareWithoutMac = reply(QString());
    otherFirmwareWithoutMac.firmwareVersion = QStringLiteral("9.99");
    const QString zeros = QStringLiteral("00-00-00-00-00-00");
    BaseDeviceInfo zerosOtherFirmware = reply(zeros);
    zerosOtherFirmware.firmwareVersion = QStringLiteral("9.99");
    QTest::addRow("the local address is no part of the device")
        << QList<BaseDeviceInfo>{reply(QString()), otherLocal} << QStringList{macA} << QList<int>{2} << 1;
    QTest::addRow("one MAC address on both: another firmware is the same device")
        << QList<BaseDeviceInfo>{reply(macA), otherFirmware} << QStringList{macA} << QList<int>{2} << -1;
    // The same second reply as in the row before, but now no MAC address links the two, so the
    // firmware decides.
    QTest::addRow("no MAC address yet: another firmware is another device")
        << QList<BaseDeviceInfo>{reply(QString()), otherFirmware} << QStringList{QString(), macA} << QList<int>{1, 1} << -1;
    QTest::addRow("no MAC address on both: another firmware is another device")
        << QList<BaseDeviceInfo>{reply(QString()), otherFirmwareWithoutMac} << QStringList{QString(), QString()}
        << QList<int>{1, 1} << -1;
    // All three share the zeros, yet firmware splits them, and the third finds the first device
    // again. Zeros are kept in the record but complete nothing.
    QTest::addRow("zeros, the same serial number and name, another firmware: two devices")
        << QList<BaseDeviceInfo>{reply(zeros), zerosOtherFirmware, reply(zeros)} << QStringList{zeros, zeros}
        << QList<int>{2, 1} << -1;
}

void TestDistinctDevices::replies()
{
    QFETCH(QList<BaseDeviceInfo>, replies);
    QFETCH(QStringList, macs);
    QFETCH(QList<int>, repliesPer);
    QFETCH(int, completingReply);

    DistinctDevices devices;
    // Runs parallel to the devices: index n holds the reply that opened device n.
    QList<BaseDeviceInfo> firstReplies;
    for (int i = 0; i < replies.size(); ++i) {
        const DistinctDevices::Heard heard = devices.add(replies.at(i));
        // A new device must get the next free index, so indexes follow the order of first replies
        // without gaps. The comparison has to come before the append below, which changes the
        // size.
        QCOMPARE(heard.isNew, heard.device == firstReplies.size());
        if (heard.isNew)
            firstReplies.append(replies.at(i));
        QCOMPARE(heard.completed, i == completingReply);
        QCOMPARE(devices.count(), firstReplies.size());
    }

    QCOMPARE(devices.count(), macs.size());
    QStringList gotMacs;
    QList<int> gotReplies;
    for (qsizetype device = 0; device < devices.count(); ++device) {
        gotMacs.append(devices.record(device).macAddress);
        gotReplies.append(devices.replies(device));
        // Otherwise the device is its first reply.
        BaseDeviceInfo first = firstReplies.at(device);
        // The MAC address is the one field a later reply may fill in, so it is copied before
        // comparing. Everything else must come from the first reply; with one MAC address and two
        // firmware versions, the record keeps 4.20.
        first.macAddress = devices.record(device).macAddress;
        QCOMPARE(RecordWriter::jsonLine(devices.record(device)), RecordWriter::jsonLine(first));
    }
    QCOMPARE(gotMacs, macs);
    QCOMPARE(gotReplies, repliesPer);
    QCOMPARE(devices.records().size(), devices.count());

    // Every reply finds the device it was counted with.
    DistinctDevices again;
    // Replays the replies to learn the index each one got when it was added, and asks the filled
    // instance for the same. A reply without a MAC address must still find its device after that
    // device was completed.
    for (const BaseDeviceInfo &info : replies) {
        const qsizetype device = again.add(info).device;
        QCOMPARE(devices.indexOf(info), device);
    }
}

void TestDistinctDevices::awaitsMacAddress_data()
{
    QTest::addColumn<BaseDeviceInfo>("info");
    QTest::addColumn<bool>("awaits");
    QTest::addRow("old family without a MAC address") << reply(QString()) << true;
    QTest::addRow("old family with one") << reply(macA) << false;
    // Seventeen NUL characters, as long as a written MAC address: the string is not empty but
    // still counts as missing.
    QTest::addRow("old family, MAC address only padding") << reply(QString(17, QChar(0))) << true;
    QTest::addRow("Tavik, which never has one")
        << reply(QString(), QStringLiteral("TV000031"), QStringLiteral("10.232.0.31"), DeviceType::Tavik) << false;
}

void TestDistinctDevices::awaitsMacAddress()
{
    QFETCH(BaseDeviceInfo, info);
    QFETCH(bool, awaits);
    QCOMPARE(DistinctDevices::awaitsMacAddress(info), awaits);
}

// Where the old family lists a box by its MAC address alone, boxes share the
// address: no detail there keeps a MAC address; elsewhere, and other
// families, keep theirs.
void TestDistinctDevices::doubtfulMacAddresses()
{
    // Only family, IP address and MAC address are set; name, serial number and firmware stay
    // empty. Such an entry marks its IP address as shared.
    BaseDeviceInfo alone;
    alone.deviceType = DeviceType::OldProtocol;
    alone.ipAddress = QStringLiteral("10.232.0.30");
    alone.macAddress = macB;
    const BaseDeviceInfo guessed = reply(macA, QStringLiteral("SN2"), QStringLiteral("10.232.0.30"));
    const BaseDeviceInfo elsewhere = reply(macA, QStringLiteral("SN3"), QStringLiteral("10.232.0.31"));
    const BaseDeviceInfo otherFamily = reply(macA, QStringLiteral("SN4"), QStringLiteral("10.232.0.30"), DeviceType::NewProtocol);

    // Takes the list by value because dropDoubtfulMacAddresses() edits it in place; each call
    // starts from untouched records.
    const auto macsAfter = [](QList<BaseDeviceInfo> records) {
        DistinctDevices::dropDoubtfulMacAddresses(records);
        QStringList macs;
        for (const BaseDeviceInfo &info : std::as_const(records))
            macs.append(info.macAddress);
        return macs;
    };
    // Without the bare entry nothing is dropped. The parentheses around QStringList keep the macro
    // from splitting at its commas.
    QCOMPARE(macsAfter({guessed, elsewhere, otherFamily}), (QStringList{macA, macA, macA}));
    // Only guessed loses its MAC address, since it shares both family and IP address with alone.
    // The bare entry keeps macB, elsewhere has another IP address, and otherFamily has the same
    // one but another family.
    QCOMPARE(macsAfter({guessed, elsewhere, alone, otherFamily}), (QStringList{QString(), macA, macB, macA}));
}

void TestDistinctDevices::clear()
{
    DistinctDevices devices;
    devices.add(reply(QString()));
    devices.clear();
    QCOMPARE(devices.count(), 0);
    QCOMPARE(devices.indexOf(reply(QString())), -1);
    // Had clear() left the earlier device behind, this reply would have completed it instead of
    // opening a new one.
    const DistinctDevices::Heard heard = devices.add(reply(macA));
    QVERIFY(heard.isNew);
    QVERIFY(!heard.completed);
}

QTEST_GUILESS_MAIN(TestDistinctDevices)
#include "tst_distinctdevices.moc"
