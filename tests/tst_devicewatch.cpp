/*
 * Checks how DeviceWatch tells a known device from a new one, which old field values it reports,
 * and when a run of missed searches is reported. The tables feed either two replies eight seconds
 * apart or a string of heard and missed searches into a fresh watch for each row. Device ids
 * returned by heard() link the steps: they are compared with each other, looked up with device()
 * and passed to forget(). Searches are opened with beginSearch() before replies are heard, and
 * only the missed-search test closes them with endSearch().
 */
#include "devicewatch.h"

#include <QTest>

namespace {

// The parameters put the address before the name, while the braces follow the member order of
// BaseDeviceInfo, name first. Most members are strings, so a changed order there would still
// compile and silently swap values.
BaseDeviceInfo record(qint32 type, const char *ip, const char *name, const char *serial, const char *firmware,
                      const char *mac, const char *local = "10.231.0.1")
{
    return {type, QString::fromUtf8(name), QString::fromLatin1(ip), QString::fromUtf8(serial),
            QString::fromLatin1(firmware), QString::fromLatin1(mac), QString::fromLatin1(local)};
}

// A fixed time instead of the clock, so that firstHeard and lastHeard can be compared exactly.
const QDateTime start = QDateTime(QDate(2024, 5, 1), QTime(10, 42, 13));

QStringList describe(const QList<DeviceWatch::OldValue> &changes)
{
    QStringList text;
    for (const DeviceWatch::OldValue &change : changes)
        text << change.field + u'=' + change.value;
    return text;
}

// Appends NUL characters to the name and the serial number, which makes strings that differ under
// == but must count as equal.
BaseDeviceInfo padded(BaseDeviceInfo info)
{
    info.name += QString(3, QChar(u'\0'));
    info.serialNumber += QString(2, QChar(u'\0'));
    return info;
}

} // namespace

class tst_DeviceWatch : public QObject
{
    Q_OBJECT

private slots:
    void heardAgain_data();
    void heardAgain();
    void missedSearches_data();
    void missedSearches();
    void forgottenAppearsAnew();
};

void tst_DeviceWatch::heardAgain_data()
{
    QTest::addColumn<BaseDeviceInfo>("first");
    QTest::addColumn<BaseDeviceInfo>("second");
    QTest::addColumn<bool>("sameDevice");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QString>("macAfter");

    // The base reply for most rows. The rows vary it, so the outcome can be put down to the fields
    // that differ.
    const BaseDeviceInfo pump = record(3, "10.232.0.41", "Pump", "0000002A", "1.a", "00-1A-2B-3C-4D-5E");
    QTest::addRow("the same reply again changes nothing") << pump << pump << true << QStringList() << false
                                                          << QStringLiteral("00-1A-2B-3C-4D-5E");
    // The change carries the old address, .41, while the record itself moves on to .77;
    // heardAgain() checks both.
    QTest::addRow("moved address is a change of the same device")
        << pump << record(3, "10.232.0.77", "Pump", "0000002A", "1.a", "00-1A-2B-3C-4D-5E") << true
        << QStringList{QStringLiteral("ip=10.232.0.41")} << false << QStringLiteral("00-1A-2B-3C-4D-5E");
    QTest::addRow("new name and firmware, old values in the writer's order")
        << pump << record(3, "10.232.0.41", "Pump 2", "0000002A", "1.b", "00-1A-2B-3C-4D-5E") << true
        << QStringList{QStringLiteral("name=Pump"), QStringLiteral("firmware=1.a")} << false
        << QStringLiteral("00-1A-2B-3C-4D-5E");
    QTest::addRow("heard through another workstation address is no change")
        << pump << record(3, "10.232.0.41", "Pump", "0000002A", "1.a", "00-1A-2B-3C-4D-5E", "10.231.0.3") << true
        << QStringList() << false << QStringLiteral("00-1A-2B-3C-4D-5E");
    QTest::addRow("padding is no change")
        << record(0, "10.232.0.11", "OLD-DEV-1", "OLDSN1", "4.20", "02-50-0a-e8-00-0b")
        << padded(record(0, "10.232.0.11", "OLD-DEV-1", "OLDSN1", "4.20", "02-50-0a-e8-00-0b")) << true
        << QStringList() << false << QStringLiteral("02-50-0a-e8-00-0b");
    // When the second reply is another device, macAfter is still that of the first one, here
    // ending in 5E, because heardAgain() looks up the first id.
    QTest::addRow("another MAC address is another device")
        << pump << record(3, "10.232.0.41", "Pump", "0000002A", "1.a", "00-1A-2B-3C-4D-5F") << false << QStringList()
        << false << QStringLiteral("00-1A-2B-3C-4D-5E");
    QTest::addRow("another family is another device")
        << pump << record(2, "10.232.0.41", "Pump", "0000002A", "1.a", "00-1A-2B-3C-4D-5E") << false
        << QStringList() << false << QStringLiteral("00-1A-2B-3C-4D-5E");
    // Filling in a missing MAC address is told through completed alone; the list of changes stays
    // empty.
    QTest::addRow("old reply before the MAC address, then with it: one device, completed")
        << record(0, "10.232.0.11", "OLD-DEV-1", "OLDSN1", "4.20", "")
        << record(0, "10.232.0.11", "OLD-DEV-1", "OLDSN1", "4.20", "02-50-0a-e8-00-0b") << true << QStringList()
        << true << QStringLiteral("02-50-0a-e8-00-0b");
    // The empty MAC address of the later reply must not wipe the known one, and the differing
    // address does not stop the match: it is reported as a change.
    QTest::addRow("a reply without the MAC address of a known device")
        << record(0, "10.232.0.11", "OLD-DEV-1", "OLDSN1", "4.20", "02-50-0a-e8-00-0b")
        << record(0, "10.232.0.12", "OLD-DEV-1", "OLDSN1", "4.20", "") << true
        << QStringList{QStringLiteral("ip=10.232.0.11")} << false << QStringLiteral("02-50-0a-e8-00-0b");
    // OrvelDevs boxes give one byte of their serial number; without a MAC
    // address of their own, name and firmware tell them apart.
    const BaseDeviceInfo zeroPump = record(3, "10.232.0.41", "Pump", "0000002A", "1.a", "00-00-00-00-00-00");
    QTest::addRow("MAC address of zeros, same serial number, another name is another device")
        << zeroPump << record(3, "10.232.0.41", "Valve", "0000002A", "1.a", "00-00-00-00-00-00") << false
        << QStringList() << false << QStringLiteral("00-00-00-00-00-00");
    // The second reply writes its zeros with colons, so this row covers that separator as well.
    QTest::addRow("MAC address of zeros, same serial number, another firmware is another device")
        << zeroPump << record(3, "10.232.0.41", "Pump", "0000002A", "1.b", "00:00:00:00:00:00") << false
        << QStringList() << false << QStringLiteral("00-00-00-00-00-00");
    // Name, serial number and firmware agree, so the new address alone does not make a second
    // device.
    QTest::addRow("MAC address of zeros, moved: the same device")
        << zeroPump << record(3, "10.232.0.77", "Pump", "0000002A", "1.a", "00-00-00-00-00-00") << true
        << QStringList{QStringLiteral("ip=10.232.0.41")} << false << QStringLiteral("00-00-00-00-00-00");
}

void tst_DeviceWatch::heardAgain()
{
    QFETCH(BaseDeviceInfo, first);
    QFETCH(BaseDeviceInfo, second);
    QFETCH(bool, sameDevice);
    QFETCH(QStringList, changes);
    QFETCH(bool, completed);
    QFETCH(QString, macAfter);

    DeviceWatch watch;
    watch.beginSearch();
    const DeviceWatch::Heard one = watch.heard(first, start);
    QVERIFY(one.appeared);
    const DeviceWatch::Heard two = watch.heard(second, start.addSecs(8));
    QCOMPARE(two.device == one.device, sameDevice);
    QCOMPARE(two.appeared, !sameDevice);
    QCOMPARE(watch.count(), sameDevice ? 1 : 2);
    QCOMPARE(describe(two.changes), changes);
    QCOMPARE(two.completed, completed);
    // Looked up after the second reply, by the first id. For rows with two devices this shows that
    // the second reply left the first record alone: its lastHeard stays at start.
    const DeviceWatch::Device *device = watch.device(one.device);
    QCOMPARE(device->record.macAddress, macAfter);
    QCOMPARE(device->firstHeard, start);
    QCOMPARE(device->lastHeard, sameDevice ? start.addSecs(8) : start);
    if (!changes.isEmpty())
        QCOMPARE(device->record.ipAddress, second.ipAddress);
}

void tst_DeviceWatch::missedSearches_data()
{
    QTest::addColumn<QString>("heardIn");  // one letter per search: h heard, - not
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("reachedAfter");  // the search that reports it, from 1; 0 never
    QTest::addColumn<int>("missedAtEnd");

    // Heard in search 1, missed once after search 2 and twice after search 3, so a limit of two is
    // reached in search 3.
    QTest::addRow("two misses in a row reach two") << "h--" << 2 << 3 << 2;
    // The third search sets the count back to 0, so the last miss makes it 1 and the limit is
    // never reached.
    QTest::addRow("heard between misses starts again") << "h-h-" << 2 << 0 << 1;
    // The count goes on to 4 after the report in search 3, but searches 4 and 5 must return an
    // empty list.
    QTest::addRow("reported once, not at every later miss") << "h----" << 2 << 3 << 4;
    QTest::addRow("a limit of one reports the first miss") << "h-" << 1 << 2 << 1;
    QTest::addRow("heard in every search, never") << "hhhh" << 2 << 0 << 0;
}

void tst_DeviceWatch::missedSearches()
{
    QFETCH(QString, heardIn);
    QFETCH(int, limit);
    QFETCH(int, reachedAfter);
    QFETCH(int, missedAtEnd);

    DeviceWatch watch;
    const BaseDeviceInfo tavik = record(2, "10.232.0.31", "Tavik-1", "TV000001", "1.07", "");
    int reported = 0;
    // Set by the first heard search. Every row begins with h, so the id is valid before any search
    // can report it.
    qint64 id = -1;
    // Counted from 1 to match reachedAfter, where 0 means never; hence the search - 1 when reading
    // the letter.
    for (int search = 1; search <= heardIn.size(); ++search) {
        watch.beginSearch();
        if (heardIn.at(search - 1) == u'h')
            id = watch.heard(tavik, start.addSecs(8 * search)).device;
        const QList<qint64> reached = watch.endSearch(limit);
        if (!reached.isEmpty()) {
            QCOMPARE(reached, QList<qint64>{id});
            // Fails on a second report, since reported is no longer 0 after the first.
            QCOMPARE(reported, 0);
            reported = search;
        }
    }
    QCOMPARE(reported, reachedAfter);
    QCOMPARE(watch.device(id)->missed, missedAtEnd);
}

void tst_DeviceWatch::forgottenAppearsAnew()
{
    DeviceWatch watch;
    const BaseDeviceInfo tavik = record(2, "10.232.0.31", "Tavik-1", "TV000001", "1.07", "");
    watch.beginSearch();
    const qint64 first = watch.heard(tavik, start).device;
    watch.forget(first);
    QCOMPARE(watch.count(), 0);
    QVERIFY(!watch.device(first));
    // Still within the same search: a forgotten device may appear again without a new
    // beginSearch().
    const DeviceWatch::Heard again = watch.heard(tavik, start.addSecs(60));
    QVERIFY(again.appeared);
    // The old id is not given out again, so whoever still holds it cannot mistake the new entry
    // for the old.
    QVERIFY(again.device != first);
    QCOMPARE(watch.device(again.device)->firstHeard, start.addSecs(60));
}

QTEST_GUILESS_MAIN(tst_DeviceWatch)

#include "tst_devicewatch.moc"
