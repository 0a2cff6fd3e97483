#include "devicelist.h"
#include "listwatch.h"
#include "outsidenetworks.h"

#include <QIcon>
#include <QTest>
#include <QTreeWidget>

// "Keep searching" keeps its rows from search to search: the marks must
// follow where each device answers now. The real list and watch, fed with
// replies as searches hand them over; no sockets.
namespace {

const QString factory = QStringLiteral("10.232.0.50");

BaseDeviceInfo box(int serial, const QString &ip, const QString &local = QStringLiteral("10.231.0.1"))
{
    return {DeviceType::OrvelDevs, QStringLiteral("Box%1").arg(serial), ip,
            QStringLiteral("%1").arg(serial, 8, 16, QLatin1Char('0')), QStringLiteral("1.a"),
            QStringLiteral("02-53-0A-E8-00-%1").arg(serial, 2, 16, QLatin1Char('0')), local};
}

struct Watched
{
    Watched()
    {
        tree.setColumnCount(DeviceList::ColumnCount);
        list = new DeviceList(&tree, QByteArray());
        list->setOutsideNetworks(OutsideNetworks({{QHostAddress(QStringLiteral("10.231.0.1")), 8},
                                                  {QHostAddress(QStringLiteral("192.168.1.5")), 24},
                                                  {QHostAddress(QStringLiteral("10.20.0.9")), 16}}));
        watch = new ListWatch(list, &tree);
    }
    // The list of one search, then "Keep searching" turned on.
    void begin(const QList<BaseDeviceInfo> &replies)
    {
        for (const BaseDeviceInfo &reply : replies)
            list->addRecord(reply);
        watch->begin();
    }
    // One search of its full time that heard these replies.
    void search(const QList<BaseDeviceInfo> &replies)
    {
        watch->searchStarted();
        for (const BaseDeviceInfo &reply : replies)
            watch->heard(reply);
        watch->searchEnded();
    }
    QTreeWidgetItem *rowOf(int serial) const
    {
        const QString wanted = box(serial, QString()).serialNumber;
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            if (DeviceList::recordOf(tree.topLevelItem(i)).serialNumber == wanted)
                return tree.topLevelItem(i);
        }
        return nullptr;
    }
    bool marked(int serial) const
    {
        return !rowOf(serial)->data(DeviceList::IpColumn, Qt::DecorationRole).value<QIcon>().isNull();
    }
    // The marks as the list judges a device's current record.
    RecordWriter::Marks marksOf(int serial) const { return list->marksOf(DeviceList::recordOf(rowOf(serial))); }

    QTreeWidget tree;
    DeviceList *list = nullptr;
    ListWatch *watch = nullptr;
};

} // namespace

class tst_ListWatchMarks : public QObject
{
    Q_OBJECT

private slots:
    void conflictsFollowTheDevices_data();
    void conflictsFollowTheDevices();
    void vanishedDeviceHoldsNoAddress();
    void secondHearingAddressClearsOutside();
};

void tst_ListWatchMarks::conflictsFollowTheDevices_data()
{
    QTest::addColumn<QList<QList<BaseDeviceInfo>>>("searches");
    QTest::addColumn<QStringList>("count");
    QTest::addColumn<QList<int>>("sharing");  // serials of the devices listed with another at their address

    QTest::addRow("moved away, another plugged in at the old address")
        << QList<QList<BaseDeviceInfo>>{{box(1, factory)},
                                        {box(1, QStringLiteral("10.232.0.11"))},
                                        {box(1, QStringLiteral("10.232.0.11")), box(2, factory)}}
        << QStringList{QStringLiteral("1 device"), QStringLiteral("1 device"), QStringLiteral("2 devices, 1 new")}
        << QList<int>{};
    QTest::addRow("two devices swap their addresses")
        << QList<QList<BaseDeviceInfo>>{{box(1, factory), box(2, QStringLiteral("10.232.0.51"))},
                                        {box(1, QStringLiteral("10.232.0.51")), box(2, factory)}}
        << QStringList{QStringLiteral("2 devices"), QStringLiteral("2 devices")} << QList<int>{};
    QTest::addRow("two on one address, one moves away")
        << QList<QList<BaseDeviceInfo>>{{box(1, factory), box(2, factory)},
                                        {box(1, factory), box(2, QStringLiteral("10.232.0.12"))}}
        << QStringList{QStringLiteral("2 devices, 1 address conflict"), QStringLiteral("2 devices")} << QList<int>{};
    QTest::addRow("moves onto an address in use")
        << QList<QList<BaseDeviceInfo>>{{box(1, factory), box(2, QStringLiteral("10.232.0.12"))},
                                        {box(1, factory), box(2, factory)}}
        << QStringList{QStringLiteral("2 devices"), QStringLiteral("2 devices, 1 address conflict")} << QList<int>{1, 2};
}

void tst_ListWatchMarks::conflictsFollowTheDevices()
{
    QFETCH(QList<QList<BaseDeviceInfo>>, searches);
    QFETCH(QStringList, count);
    QFETCH(QList<int>, sharing);

    Watched w;
    QStringList counts;
    w.begin(searches.first());
    counts << w.list->countText() + w.watch->summary();
    for (const QList<BaseDeviceInfo> &replies : searches.mid(1)) {
        w.search(replies);
        counts << w.list->countText() + w.watch->summary();
    }
    QCOMPARE(counts, count);
    for (int serial : {1, 2}) {
        if (!w.rowOf(serial))
            continue;
        const bool shares = sharing.contains(serial);
        QCOMPARE(w.marksOf(serial).conflict, shares);
        QCOMPARE(w.list->sharingAddressWith(DeviceList::recordOf(w.rowOf(serial))).isEmpty(), !shares);
        QCOMPARE(w.marked(serial), shares);
    }
}

void tst_ListWatchMarks::vanishedDeviceHoldsNoAddress()
{
    Watched w;
    w.begin({box(1, factory), box(2, factory)});
    QCOMPARE(w.list->countText(), QStringLiteral("2 devices, 1 address conflict"));
    QVERIFY(w.marked(1));

    // Unplugged: once greyed, it holds no address.
    for (int i = 0; i < ListWatch::missedLimit; ++i)
        w.search({box(1, factory)});
    QCOMPARE(w.watch->notHeardCount(), 1);
    QCOMPARE(w.list->countText(), QStringLiteral("2 devices"));
    QVERIFY(!w.marksOf(1).conflict);
    QVERIFY(!w.marked(1));
    QVERIFY(w.list->sharingAddressWith(DeviceList::recordOf(w.rowOf(1))).isEmpty());

    // Plugged in again, on the same address: the conflict is back.
    w.search({box(1, factory), box(2, factory)});
    QCOMPARE(w.watch->notHeardCount(), 0);
    QCOMPARE(w.list->countText(), QStringLiteral("2 devices, 1 address conflict"));
    QVERIFY(w.marked(1));
    QVERIFY(w.marked(2));

    // Both unplugged, then two others in conflict there: the greyed rows
    // share the address with no one.
    for (int i = 0; i < ListWatch::missedLimit; ++i)
        w.search({});
    QCOMPARE(w.watch->notHeardCount(), 2);
    w.search({box(3, factory), box(4, factory)});
    QVERIFY(w.marked(3));
    QVERIFY(w.marked(4));
    QVERIFY(!w.marked(1));
    QVERIFY(!w.marked(2));
    QVERIFY(w.list->countText().endsWith(QStringLiteral("1 address conflict")));
}

// A device first heard only through an address of another network is
// outside; heard also through an address of its own network (the advice the
// mark gives), it is not, though its record did not change.
void tst_ListWatchMarks::secondHearingAddressClearsOutside()
{
    Watched w;
    const QString device = QStringLiteral("10.20.0.77");
    w.begin({box(1, device, QStringLiteral("192.168.1.5"))});
    QVERIFY(w.marksOf(1).outside);
    QVERIFY(w.marked(1));

    w.search({box(1, device, QStringLiteral("192.168.1.5")), box(1, device, QStringLiteral("10.20.0.9"))});
    QVERIFY(!w.marksOf(1).outside);
    QVERIFY(!w.marked(1));
    QCOMPARE(w.tree.topLevelItemCount(), 1);
}

QTEST_MAIN(tst_ListWatchMarks)
#include "tst_listwatchmarks.moc"
