/*
 * Checks when two replies from one address count as two devices, and what an AddressConflicts
 * object keeps of the replies added to it. A table of reply pairs drives both the static
 * comparison and a fresh object, so the pairwise rule and the bookkeeping have to agree. The other
 * tests feed longer series of replies and read back the conflict count, the devices at an address,
 * the text that describes them and the local addresses they were heard through. Each test builds
 * its own object, so no state passes between them and they can run in any order. No socket is
 * opened; the replies are plain records made here.
 */
#include "addressconflicts.h"

#include <QTest>

// Which replies are distinct devices at one address, and what the conflicts
// of a search are.
namespace {

// Name and firmware are fixed, so two records made here differ only in what the caller passes. A
// row that needs another name or firmware fills in a BaseDeviceInfo itself. `local` is the
// workstation's address the reply was heard through.
BaseDeviceInfo reply(qint32 family, const QString &ip, const QString &serial, const QString &mac,
                     const QString &local = QStringLiteral("10.231.0.1"))
{
    return {family, QStringLiteral("Box"), ip, serial, QStringLiteral("1.0"), mac, local};
}

// Every row of distinct_data() has to use this address for both replies, because distinct() looks
// for the conflict here and nowhere else.
const QString factoryAddress = QStringLiteral("192.168.1.100");

} // namespace

class tst_AddressConflicts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs these two by name: the _data slot fills the table, then distinct() runs once
    // for each row.
    void distinct_data();
    void distinct();
    void countsAddressesNotDevices();
    void othersAreTheDevicesBesideTheRecord();
    void heardThroughEveryAddress();
};

void tst_AddressConflicts::distinct_data()
{
    QTest::addColumn<BaseDeviceInfo>("a");
    QTest::addColumn<BaseDeviceInfo>("b");
    QTest::addColumn<bool>("distinct");

    // Left-hand reply of most rows: it has both a serial number and a usable MAC address, so a row
    // can take away or change one of them at a time.
    const BaseDeviceInfo orvel = reply(DeviceType::OrvelDevs, factoryAddress, QStringLiteral("0000002A"),
                                       QStringLiteral("02-53-0A-E8-00-2A"));
    QTest::addRow("other MAC address") << orvel
                                       << reply(DeviceType::OrvelDevs, factoryAddress, QStringLiteral("0000002A"),
                                                QStringLiteral("02-53-0A-E8-00-2B"))
                                       << true;
    // The MAC address outranks the serial number: 0000002A and 0000002B are still one device when
    // the MAC addresses match.
    QTest::addRow("same MAC address, other serial number")
        << orvel << reply(DeviceType::OrvelDevs, factoryAddress, QStringLiteral("0000002B"), QStringLiteral("02-53-0A-E8-00-2A"))
        << false;
    QTest::addRow("same MAC address written otherwise, other family")
        << orvel << reply(DeviceType::NewProtocol, factoryAddress, QStringLiteral("N1"), QStringLiteral("02:53:0a:e8:00:2a"))
        << false;
    // The characters beside the letters in ASCII are separators too.
    QTest::addRow("same MAC address, other separators")
        << orvel << reply(DeviceType::NewProtocol, factoryAddress, QStringLiteral("N1"), QStringLiteral("02@53[0a`e8{00/2a"))
        << false;
    // Counterpart of the row above: only the last digit differs, a against b, so a comparison that
    // skips too many characters fails here.
    QTest::addRow("other MAC address, other separators")
        << orvel << reply(DeviceType::NewProtocol, factoryAddress, QStringLiteral("N1"), QStringLiteral("02@53[0a`e8{00/2b"))
        << true;
    // A device's text beyond ASCII: case does not count there either.
    QTest::addRow("same MAC address in full-width letters of either case")
        << reply(DeviceType::OrvelDevs, factoryAddress, QStringLiteral("1"), QStringLiteral("02-53-0A-E8-00-\uFF21\uFF22"))
        << reply(DeviceType::OrvelDevs, factoryAddress, QStringLiteral("2"), QStringLiteral("02-53-0a-e8-00-\uFF41\uFF42")) << false;
    // With a MAC address on one side only, there is nothing to compare it with, and the serial
    // numbers decide.
    QTest::addRow("no MAC address, other serial number")
        << orvel << reply(DeviceType::Tavik, factoryAddress, QStringLiteral("TV000031"), QString()) << true;
    // The trailing null character is padding and must not make the serial number a different one.
    QTest::addRow("no MAC address, same serial number padded")
        << orvel << reply(DeviceType::OrvelDevs, factoryAddress, QStringLiteral("0000002A") + QChar(0), QString()) << false;
    // Taken as a real address, the zeros would differ from 02-5c-11-d1-ea-01 and give two devices.
    // Taken as missing, they leave the equal serial numbers S1 to decide, which gives one.
    QTest::addRow("MAC address of zeros is none")
        << reply(DeviceType::OldProtocol, factoryAddress, QStringLiteral("S1"), QStringLiteral("00-00-00-00-00-00"))
        << reply(DeviceType::OldProtocol, factoryAddress, QStringLiteral("S1"), QStringLiteral("02-5c-11-d1-ea-01")) << false;
    // OrvelDevs boxes give one byte of their serial number; without a MAC
    // address of their own, what else they report tells them apart.
    const auto zeroMacBox = [](const char *name, const char *firmware) {
        return BaseDeviceInfo{DeviceType::OrvelDevs, QString::fromLatin1(name), factoryAddress,
                              QStringLiteral("0000002A"), QString::fromLatin1(firmware),
                              QStringLiteral("00-00-00-00-00-00"), QStringLiteral("10.231.0.1")};
    };
    QTest::addRow("MAC address of zeros, same serial number, other name")
        << zeroMacBox("Pump 1", "1.0") << zeroMacBox("Pump 2", "1.0") << true;
    QTest::addRow("MAC address of zeros, same serial number, other firmware")
        << zeroMacBox("Pump", "1.0") << zeroMacBox("Pump", "1.1") << true;
    QTest::addRow("MAC address of zeros, the same reply twice")
        << zeroMacBox("Pump", "1.0") << zeroMacBox("Pump", "1.0") << false;
    // An empty text is missing information, not a different value, so it cannot separate two
    // replies.
    QTest::addRow("MAC address of zeros, a name that one reply lacks tells nothing")
        << zeroMacBox("Pump", "1.0") << zeroMacBox("", "1.0") << false;
    // A box that answers in two families: each decoder writes its texts its own way.
    QTest::addRow("no MAC address, same serial number, other family and name")
        << reply(DeviceType::Tavik, factoryAddress, QStringLiteral("1234"), QString())
        << BaseDeviceInfo{DeviceType::OrvelDevs + 1, QStringLiteral("Fifth: Box"), factoryAddress, QStringLiteral("1234"),
                          QStringLiteral("1.07"), QString(), QStringLiteral("10.231.0.1")}
        << false;
    // With a usable MAC address on both sides the name has no say, so a device that is renamed
    // between two replies stays one device.
    QTest::addRow("same MAC address, other name")
        << reply(DeviceType::OrvelDevs, factoryAddress, QStringLiteral("1"), QStringLiteral("02-53-0A-E8-00-2A"))
        << BaseDeviceInfo{DeviceType::OrvelDevs, QStringLiteral("Renamed"), factoryAddress, QStringLiteral("1"),
                          QStringLiteral("1.0"), QStringLiteral("02-53-0A-E8-00-2A"), QStringLiteral("10.231.0.1")}
        << false;
    // Without evidence of a difference the replies count as one device: one serial number is
    // empty, and name and firmware are equal.
    QTest::addRow("nothing to tell them apart")
        << reply(DeviceType::Tavik, factoryAddress, QString(), QString())
        << reply(DeviceType::Tavik, factoryAddress, QStringLiteral("TV1"), QString()) << false;
}

void tst_AddressConflicts::distinct()
{
    QFETCH(BaseDeviceInfo, a);
    QFETCH(BaseDeviceInfo, b);
    QFETCH(bool, distinct);
    QCOMPARE(AddressConflicts::distinct(a, b), distinct);
    // Replies can arrive in either order, so the answer must not depend on which one comes first.
    QCOMPARE(AddressConflicts::distinct(b, a), distinct);

    AddressConflicts conflicts;
    QVERIFY(conflicts.add(a));
    // add() returns true only for a device not yet known at its address: the first reply always is
    // one, the second only if the row calls it distinct.
    QCOMPARE(conflicts.add(b), distinct);
    QCOMPARE(conflicts.inConflict(factoryAddress), distinct);
    QCOMPARE(conflicts.count(), distinct ? 1 : 0);
}

void tst_AddressConflicts::countsAddressesNotDevices()
{
    AddressConflicts conflicts;
    // Three devices of two families on one address, two on another, and a
    // device alone, each heard twice, the addresses' replies interleaved.
    const QList<BaseDeviceInfo> replies = {
        reply(DeviceType::OrvelDevs, factoryAddress, QStringLiteral("01"), QStringLiteral("02-53-00-00-00-01")),
        reply(DeviceType::NewProtocol, QStringLiteral("10.0.0.7"), QStringLiteral("N1"), QStringLiteral("02-51-00-00-00-01")),
        reply(DeviceType::OrvelDevs, factoryAddress, QStringLiteral("02"), QStringLiteral("02-53-00-00-00-02")),
        reply(DeviceType::OldProtocol, QStringLiteral("10.0.0.8"), QStringLiteral("O1"), QStringLiteral("02-50-00-00-00-01")),
        reply(DeviceType::NewProtocol, QStringLiteral("10.0.0.7"), QStringLiteral("N2"), QStringLiteral("02-51-00-00-00-02")),
        reply(DeviceType::Tavik, factoryAddress, QStringLiteral("TV1"), QString()),
    };
    // The second round repeats replies already known, so it must change neither the count nor the
    // device lists.
    for (int round = 0; round < 2; ++round) {
        for (const BaseDeviceInfo &r : replies)
            conflicts.add(r);
    }
    // Captures the object by reference, so each call sees its present state, including after
    // clear().
    const auto serials = [&conflicts](const QString &address) {
        QStringList found;
        for (const BaseDeviceInfo &device : conflicts.devicesAt(address))
            found << device.serialNumber;
        return found;
    };
    QCOMPARE(conflicts.count(), 2);
    // Each address's own devices, in the order they first answered.
    QCOMPARE(serials(factoryAddress), QStringList({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("TV1")}));
    QCOMPARE(serials(QStringLiteral("10.0.0.7")), QStringList({QStringLiteral("N1"), QStringLiteral("N2")}));
    QCOMPARE(serials(QStringLiteral("10.0.0.8")), QStringList({QStringLiteral("O1")}));
    QVERIFY(!conflicts.inConflict(QStringLiteral("10.0.0.8")));
    conflicts.clear();
    QCOMPARE(conflicts.count(), 0);
    QVERIFY(!conflicts.inConflict(factoryAddress));
    QVERIFY(conflicts.devicesAt(factoryAddress).isEmpty());
    // A search after the clear starts from nothing.
    conflicts.add(replies.at(2));
    // The third reply has serial number 02. Had clear() left anything behind, 01 would still be
    // listed before it.
    QCOMPARE(serials(factoryAddress), QStringList({QStringLiteral("02")}));
}

void tst_AddressConflicts::othersAreTheDevicesBesideTheRecord()
{
    AddressConflicts conflicts;
    const BaseDeviceInfo first = reply(DeviceType::OrvelDevs, factoryAddress, QStringLiteral("0000002A"),
                                       QStringLiteral("02-53-0A-E8-00-2A"));
    const BaseDeviceInfo second = reply(DeviceType::Tavik, factoryAddress, QStringLiteral("TV000031"), QString());
    conflicts.add(first);
    conflicts.add(second);

    const QList<BaseDeviceInfo> othersOfFirst = conflicts.othersThan(first);
    // A failed QCOMPARE returns from the test, so first() below is not reached with an empty list.
    QCOMPARE(othersOfFirst.size(), 1);
    QCOMPARE(othersOfFirst.first().serialNumber, QStringLiteral("TV000031"));
    // This device has no MAC address, and the description leaves that part out rather than showing
    // an empty one.
    QCOMPARE(AddressConflicts::describe(othersOfFirst.first()), QStringLiteral("tavik, serial number TV000031"));
    QCOMPARE(AddressConflicts::describe(conflicts.othersThan(second).first()),
             QStringLiteral("orveldevs, serial number 0000002A, MAC address 02-53-0A-E8-00-2A"));
    // An address that never answered has no others, and asking about it is allowed.
    QVERIFY(conflicts.othersThan(reply(DeviceType::OrvelDevs, QStringLiteral("10.9.9.9"), QStringLiteral("1"), QString())).isEmpty());
    // Boxes whose MAC address is zeros are told apart by their name and firmware.
    QCOMPARE(AddressConflicts::describe(reply(DeviceType::OrvelDevs, factoryAddress, QStringLiteral("00000007"),
                                              QStringLiteral("00-00-00-00-00-00"))),
             QStringLiteral("orveldevs, serial number 00000007, MAC address 00-00-00-00-00-00, name Box, firmware 1.0"));
}

void tst_AddressConflicts::heardThroughEveryAddress()
{
    AddressConflicts conflicts;
    const BaseDeviceInfo device = reply(DeviceType::NewProtocol, factoryAddress, QStringLiteral("N1"), QStringLiteral("02-51-00-00-00-01"));
    conflicts.add(device);
    // The same device again, with only the local address changed: this adds a way it was heard,
    // not a second device.
    conflicts.add(reply(DeviceType::NewProtocol, factoryAddress, QStringLiteral("N1"), QStringLiteral("02-51-00-00-00-01"),
                        QStringLiteral("10.231.0.3")));
    conflicts.add(device);
    // The outer parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    QCOMPARE(conflicts.heardThrough(device), (QStringList{QStringLiteral("10.231.0.1"), QStringLiteral("10.231.0.3")}));
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// after it.
QTEST_GUILESS_MAIN(tst_AddressConflicts)
#include "tst_addressconflicts.moc"
