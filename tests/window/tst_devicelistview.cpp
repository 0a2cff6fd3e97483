/*
 * Checks a DeviceList placed on a real QTreeWidget by handing it records and comparing what its
 * rows, marks, tool tips and count then show. The constant records cover padded texts, control
 * characters and an empty MAC address, and small helper functions vary them into repeated replies
 * or other devices. Each test builds its own List, adds records and reads back either from the
 * tree, which shows the state on screen, or from the DeviceList, which answers at once. Hiding
 * rows, sorting new ones and announcing the count may wait for the event loop, so checks that
 * depend on these use QTRY_COMPARE or process events first.
 */
#include "devicelist.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLocale>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolTip>
#include <QStyle>
#include <QTreeWidget>

// The device list on a bare list widget, fed with records as the search
// hands them over: rows, filter, one row per device, count and the rows a
// saved list holds. No sockets, no window.
namespace {

// A QString may hold null characters, so this name is 14 characters long and not equal to
// "Boiler". Rows keep the padding, and the display drops it.
const QString boilerName = QStringLiteral("Boiler") + QString(8, QChar(0));

// The fields run family, name, device address, serial number, firmware version, MAC address, and
// last the workstation address that heard the reply. The serial number carries padding as the name
// does.
const BaseDeviceInfo boiler{DeviceType::OldProtocol, boilerName, QStringLiteral("10.232.2.1"),
                            QStringLiteral("OLD-1") + QString(11, QChar(0)), QStringLiteral("4.20"),
                            QStringLiteral("02-5c-11-d1-ea-01"), QStringLiteral("10.232.0.2")};
// The control character is written in octal because an octal escape ends after three digits. As
// "\x01A" the compiler would take the A as a hex digit and make one character of the two.
const BaseDeviceInfo valve{DeviceType::NewProtocol, QStringLiteral("Valve\001A-X"), QStringLiteral("10.232.2.2"), QStringLiteral("NP7"),
                           QStringLiteral("1.05"), QStringLiteral("00-1a-2b-3c-4d-5e"), QStringLiteral("10.232.0.2")};
// The empty MAC address is a case of its own: a tool tip leaves that part out, and the device must
// be told apart by its other fields. The serial number is the one the filter "0x12" finds, since
// its row shows "0x1234".
const BaseDeviceInfo model{DeviceType::Tavik, QStringLiteral("Model-A"), QStringLiteral("10.232.2.3"), QStringLiteral("1234"),
                           QStringLiteral("1.07"), QString(), QStringLiteral("10.232.0.2")};
// The MAC address differs from the valve's in its last digit, so the filter "4D-5E" must pass over
// this row. The lower-case "a" in the firmware version lets the filter "1.A" check that case is
// ignored.
const BaseDeviceInfo pump{DeviceType::OrvelDevs, QStringLiteral("Pump station north"), QStringLiteral("10.232.2.4"),
                          QStringLiteral("0000002A"), QStringLiteral("1.a"), QStringLiteral("00-1A-2B-3C-4D-5F"),
                          QStringLiteral("10.232.0.2")};
// A name that would reorder its line and act on a terminal.
const BaseDeviceInfo spoof{DeviceType::OrvelDevs, QStringLiteral("Report\u202egpj.exe\x7f\u009b"), QStringLiteral("10.232.2.5"),
                           QStringLiteral("0000002B"), QStringLiteral("1.a"), QStringLiteral("00-1A-2B-3C-4D-60"),
                           QStringLiteral("10.232.0.2")};

// The same reply heard through the workstation's second address.
BaseDeviceInfo againThroughSecondAddress(BaseDeviceInfo info)
{
    // Nothing but the hearing address changes, so the one-row view must join this reply to the
    // original, while rowOf can still tell the two rows apart.
    info.localAddress = QStringLiteral("10.231.0.3");
    return info;
}

// An old device's detail answer decoded before its first answer came.
BaseDeviceInfo beforeItsMacAddress(BaseDeviceInfo info)
{
    // The serial number stays, so it alone has to link this reply to the later one that brings the
    // MAC address.
    info.macAddress.clear();
    return info;
}

// Another device that answers from the same address.
BaseDeviceInfo otherDeviceAtSameAddress(BaseDeviceInfo info)
{
    // The MAC address stays the same on purpose: the serial number alone makes this a second
    // device.
    info.serialNumber = QStringLiteral("OLD-2");
    return info;
}

QStringList addressesOf(const QList<BaseDeviceInfo> &records)
{
    QStringList addresses;
    for (const BaseDeviceInfo &record : records)
        addresses << record.ipAddress;
    return addresses;
}

// A list widget as the window's form makes it, with the device list on it.
struct List
{
    // The columns are set before the list is made on the tree. The spy is attached after that, so
    // it hears nothing the constructor might announce, and announcedCount() is empty until a later
    // announcement. Pass true for tests that ask for tool tips, which need rows laid out on
    // screen.
    explicit List(bool shown = false)
    {
        tree.setColumnCount(DeviceList::ColumnCount);
        list = new DeviceList(&tree, QByteArray());
        counts = std::make_unique<QSignalSpy>(list, &DeviceList::countChanged);
        if (shown) {
            tree.resize(800, 300);
            tree.show();
        }
    }
    void add(const QList<BaseDeviceInfo> &records)
    {
        // Records go in one at a time, in the order given. This matters in the one-row view, where
        // a device's first reply is the one its row stands for.
        for (const BaseDeviceInfo &record : records)
            list->addRecord(record);
    }
    // The addresses of the rows not hidden, in the list's order.
    QStringList rowsInSight() const
    {
        QStringList addresses;
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            if (!tree.topLevelItem(i)->isHidden())
                addresses << tree.topLevelItem(i)->text(DeviceList::IpColumn);
        }
        return addresses;
    }
    // Finds a row by hearing address, device address and serial number, the three that separate
    // the records used here. The name and MAC address are not compared, so a row is still found
    // after its MAC address was filled in. The address must match with its padding, and of equal
    // replies the first in list order is returned.
    QTreeWidgetItem *rowOf(const BaseDeviceInfo &record) const
    {
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            if (DeviceList::recordOf(tree.topLevelItem(i)).localAddress == record.localAddress
                && tree.topLevelItem(i)->text(DeviceList::IpColumn) == record.ipAddress
                && DeviceList::recordOf(tree.topLevelItem(i)).serialNumber == record.serialNumber)
                return tree.topLevelItem(i);
        }
        return nullptr;
    }
    // The mark a row shows: "none", "warning" or "information".
    QString markOf(const BaseDeviceInfo &record) const
    {
        // The record must have a row, because the result of rowOf is used without a check for
        // null.
        const QIcon icon = rowOf(record)->data(DeviceList::IpColumn, Qt::DecorationRole).value<QIcon>();
        if (icon.isNull())
            return QStringLiteral("none");
        // QIcon has no comparison, so the icons are drawn at one size and their pixels compared.
        // The style is the tree's own, so the result does not depend on the platform's look.
        const QImage shown = icon.pixmap(16).toImage();
        if (shown == tree.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16).toImage())
            return QStringLiteral("warning");
        if (shown == tree.style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16).toImage())
            return QStringLiteral("information");
        return QStringLiteral("another icon");
    }
    // The text the window's status line shows: the last one announced.
    QString announcedCount() const { return counts->isEmpty() ? QString() : counts->last().first().toString(); }
    // Asks for a tool tip as a resting mouse would and returns its text, or an empty string when
    // none appears. The row must be in sight, since a hidden one has no rectangle to point at.
    QString shownToolTip(const QTreeWidgetItem *item, int column)
    {
        // The tool tip is shared by the whole application and goes away with a delay. Without the
        // wait, the text of an earlier call could be taken for this one's.
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            return QStringLiteral("an earlier tool tip stays");
        // indexOfTopLevelItem takes a pointer to a non-const item but does not change it, hence
        // the cast.
        const QModelIndex index = tree.model()->index(tree.indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)), column);
        const QPoint at = tree.visualRect(index).center();
        // An item view handles tool tips on its viewport, so the position is in viewport
        // coordinates and the event goes there. sendEvent returns after the event was handled, so
        // the result can be read straight away.
        QHelpEvent help(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    QTreeWidget tree;
    DeviceList *list = nullptr;
    // Members are destroyed in reverse order, so the spy, declared last, goes before the tree.
    std::unique_ptr<QSignalSpy> counts;
};

} // namespace

// Qt Test calls the private slots as tests and takes a slot ending in _data as the source of rows
// for the slot it is named after. The class stands in a source file, so its moc output has to be
// included at the end, after the declaration.
class tst_DeviceListView : public QObject
{
    Q_OBJECT

private slots:
    void rowsHoldTheirRecords();
    void sortsAsAPlainList_data();
    void sortsAsAPlainList();
    void shownRowsAndCount_data();
    void shownRowsAndCount();
    void toolTipCountsReplies();
    void marksConflictsAndOutside();
    void marksFollowTheAddress();
    void macAddressThatCameLater();
    void clearForgetsEveryRow();
    void selectionOutOfSightIsDropped();
    void rowsToSaveInTheSamePass_data();
    void rowsToSaveInTheSamePass();
};

void tst_DeviceListView::rowsHoldTheirRecords()
{
    // A row holds the raw texts and the delegate tidies them when they are drawn. Both sides are
    // checked, so that cleaning up the display cannot change what is saved.
    List l;
    l.add({boiler, valve});
    QCOMPARE(l.tree.topLevelItemCount(), 2);
    const QTreeWidgetItem *row = l.rowOf(boiler);
    QVERIFY(row);
    // The texts stand in column order. The serial number gets "0x" in front and keeps its padding
    // behind, and the family's name is the last column.
    const QStringList texts{boiler.ipAddress, boilerName, QStringLiteral("0x") + boiler.serialNumber, boiler.firmwareVersion,
                            boiler.macAddress, QStringLiteral("Old protocol")};
    // Guards the loop below: with a column added to the list, texts.at(column) would run past the
    // end.
    QCOMPARE(texts.size(), DeviceList::ColumnCount);
    for (int column = 0; column < DeviceList::ColumnCount; ++column)
        QCOMPARE(row->text(column), texts.at(column));
    const BaseDeviceInfo kept = DeviceList::recordOf(row);
    QCOMPARE(kept.deviceType, boiler.deviceType);
    QCOMPARE(kept.name, boiler.name);
    QCOMPARE(kept.serialNumber, boiler.serialNumber);
    QCOMPARE(kept.localAddress, boiler.localAddress);
    // No row gives an empty record of family None, so callers may pass on a null row.
    QCOMPARE(DeviceList::recordOf(nullptr).deviceType, DeviceType::None);

    // Shown without the padding, other control characters as escapes.
    auto *delegate = qobject_cast<QStyledItemDelegate *>(l.tree.itemDelegate());
    QVERIFY(delegate);
    QCOMPARE(delegate->displayText(row->text(1), QLocale()), QStringLiteral("Boiler"));
    QCOMPARE(delegate->displayText(l.rowOf(valve)->text(1), QLocale()), QStringLiteral("Valve\\x01A-X"));
    // Nor does a text reorder its line as it is read.
    l.add({spoof});
    // The bidirectional control takes four hex digits, while U+007F and U+009B, which fit in two,
    // use the short \x form.
    QCOMPARE(delegate->displayText(l.rowOf(spoof)->text(1), QLocale()), QStringLiteral("Report\\u202egpj.exe\\x7f\\x9b"));
    QCOMPARE(DeviceList::recordOf(l.rowOf(spoof)).name, spoof.name);
}

void tst_DeviceListView::sortsAsAPlainList_data()
{
    // One case for each column and direction. The column numbers come from ColumnCount, so a new
    // column is covered without a change here.
    QTest::addColumn<int>("column");
    QTest::addColumn<Qt::SortOrder>("order");
    for (int column = 0; column < DeviceList::ColumnCount; ++column) {
        QTest::addRow("column %d, ascending", column) << column << Qt::AscendingOrder;
        QTest::addRow("column %d, descending", column) << column << Qt::DescendingOrder;
    }
}

// The rows compare their texts themselves; their order is the one a list
// of plain items with the same texts takes, by every column, either way.
void tst_DeviceListView::sortsAsAPlainList()
{
    QFETCH(int, column);
    QFETCH(Qt::SortOrder, order);
    // A locale whose order is not the characters' codes, whatever the
    // machine's.
    const QLocale machineLocale;
    // The default locale is shared by the process, so it has to be put back for the tests that
    // follow.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A failed QCOMPARE or QVERIFY returns from the function at once. The guard restores the
    // locale on that path too.
    const auto restoreLocale = qScopeGuard([&machineLocale] { QLocale::setDefault(machineLocale); });
    // Makes sure the locale has taken effect: by character code "Pump" (P is 0x50) comes before
    // "pump" (p is 0x70), while German order puts the small letter first. Without this the test
    // could pass on a plain code comparison.
    QVERIFY(QStringLiteral("pump").localeAwareCompare(QStringLiteral("Pump")) < 0);
    QList<BaseDeviceInfo> records = {boiler, valve, model, pump, spoof};
    // Numbers that sort as text, case, letters beyond ASCII, padding, ties
    // and empty texts.
    const QStringList names = {QStringLiteral("pump"), QStringLiteral("Pump"), QStringLiteral("Kühlung"),
                               QStringLiteral("Kuhlung"), QString(), QStringLiteral("Zebra") + QString(2, QChar(0))};
    const QStringList addresses = {QStringLiteral("10.232.2.10"), QStringLiteral("10.232.2.9"),
                                   QStringLiteral("10.232.2.100") + QString(2, QChar(0)), QStringLiteral("10.232.2.100"),
                                   QStringLiteral("192.168.1.1"), QStringLiteral("10.232.2.9")};
    // Adds six records to the five. The index i % 5 stays within the original five while the list
    // grows, and the sixth starts from boiler again.
    for (qsizetype i = 0; i < names.size(); ++i) {
        BaseDeviceInfo record = records.at(i % 5);
        record.name = names.at(i);
        record.ipAddress = addresses.at(i);
        // Serial numbers and firmware versions take the lists backwards, so sorting by them gives
        // another order than sorting by name or address. For i = 0 the serial number is the padded
        // "Zebra" and for i = 5 it is "pump".
        record.serialNumber = names.at(names.size() - 1 - i);
        record.firmwareVersion = addresses.at(addresses.size() - 1 - i);
        // Odd rows get no MAC address, and neither does i = 4, whose name is empty. That leaves
        // several empty texts to tie in this column.
        record.macAddress = i % 2 ? QString() : names.at(i).toUpper();
        records << record;
    }

    List l;
    QTreeWidget plain;
    plain.setColumnCount(DeviceList::ColumnCount);
    plain.setSortingEnabled(true);
    for (const BaseDeviceInfo &record : std::as_const(records)) {
        // The plain item copies its texts from the finished row, so both trees sort the same
        // strings and can differ in nothing but how they compare them.
        const QTreeWidgetItem *row = l.list->addRecord(record);
        auto *item = new QTreeWidgetItem;
        for (int c = 0; c < DeviceList::ColumnCount; ++c)
            item->setText(c, row->text(c));
        // Which record it is, for the comparison of the two orders.
        item->setData(0, Qt::UserRole, plain.topLevelItemCount());
        // The count was read before the item went in, so it equals the record's index, starting at
        // 0. The tree owns the item from here on.
        plain.addTopLevelItem(item);
    }
    l.tree.sortByColumn(column, order);
    plain.sortByColumn(column, order);

    QCOMPARE(l.tree.topLevelItemCount(), plain.topLevelItemCount());
    for (int i = 0; i < plain.topLevelItemCount(); ++i) {
        const BaseDeviceInfo shown = DeviceList::recordOf(l.tree.topLevelItem(i));
        const BaseDeviceInfo expected = records.at(plain.topLevelItem(i)->data(0, Qt::UserRole).toInt());
        // Addresses and names are compared as they are displayed, without regard to padding.
        QCOMPARE(RecordWriter::visibleText(shown.ipAddress), RecordWriter::visibleText(expected.ipAddress));
        QCOMPARE(RecordWriter::visibleText(shown.name), RecordWriter::visibleText(expected.name));
        QCOMPARE(shown.serialNumber, expected.serialNumber);
    }
}

void tst_DeviceListView::shownRowsAndCount_data()
{
    QTest::addColumn<QList<BaseDeviceInfo>>("records");
    QTest::addColumn<bool>("onePerDevice");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("count");
    // The expected addresses in each case may be listed in any order, as the test sorts them. The
    // count is the exact text of the status line.
    const QList<BaseDeviceInfo> four{boiler, valve, model, pump};
    const QStringList all{boiler.ipAddress, valve.ipAddress, model.ipAddress, pump.ipAddress};
    // Five replies from three devices: boiler and valve are heard twice, model once.
    const QList<BaseDeviceInfo> repeated{boiler, againThroughSecondAddress(boiler), valve, againThroughSecondAddress(valve), model};

    // Plain literals fit the text columns because Qt Test stores them as QString. An empty filter
    // means no filter, and the count then has no "of".
    QTest::addRow("no rows") << QList<BaseDeviceInfo>() << false << QString() << QStringList() << "0 devices";
    QTest::addRow("one row") << QList<BaseDeviceInfo>{model} << false << QString() << QStringList{model.ipAddress} << "1 device";
    QTest::addRow("every record a row") << four << false << QString() << all << "4 devices";
    QTest::addRow("every reply a row, without the one-row view")
        << repeated << false << QString()
        << QStringList{boiler.ipAddress, boiler.ipAddress, valve.ipAddress, valve.ipAddress, model.ipAddress} << "5 devices";

    // With a filter the count reads "shown of total", and the noun follows the total: "1 of 4
    // devices", but "0 of 1 device".
    QTest::addRow("filter: a name, other case") << four << false << "bOILER" << QStringList{boiler.ipAddress} << "1 of 4 devices";
    QTest::addRow("filter: a serial number as shown, with 0x") << four << false << "0x12" << QStringList{model.ipAddress}
                                                               << "1 of 4 devices";
    QTest::addRow("filter: a firmware version") << four << false << "1.A" << QStringList{pump.ipAddress} << "1 of 4 devices";
    QTest::addRow("filter: a MAC address") << four << false << "4D-5E" << QStringList{valve.ipAddress} << "1 of 4 devices";
    // The filter is the four typed characters \, x, 0 and 1. It has to match the text as
    // displayed, since the row itself holds the single control character.
    QTest::addRow("filter: a control character's escape") << four << false << "\\x01" << QStringList{valve.ipAddress}
                                                           << "1 of 4 devices";
    QTest::addRow("filter: a bidirectional control's escape")
        << QList<BaseDeviceInfo>{boiler, spoof} << false << "\\u202Egpj" << QStringList{spoof.ipAddress} << "1 of 2 devices";
    QTest::addRow("filter: DEL's and a C1 control's escape")
        << QList<BaseDeviceInfo>{boiler, spoof} << false << "\\x7f\\x9b" << QStringList{spoof.ipAddress} << "1 of 2 devices";
    // A filter that hides nothing still counts as one, so the text is "4 of 4 devices" and not "4
    // devices".
    QTest::addRow("filter: part of every address") << four << false << "10.232.2." << all << "4 of 4 devices";
    QTest::addRow("filter: nothing like it") << four << false << "no such device" << QStringList() << "0 of 4 devices";
    QTest::addRow("filter: of one device") << QList<BaseDeviceInfo>{model} << false << "pump" << QStringList() << "0 of 1 device";
    // The boiler's family column reads "Old protocol", so a filter that looked there would find at
    // least that row.
    QTest::addRow("filter: not by the family column") << four << false << "protocol" << QStringList() << "0 of 4 devices";

    QTest::addRow("one row per device: a device's replies are one row")
        << repeated << true << QString() << QStringList{boiler.ipAddress, valve.ipAddress, model.ipAddress} << "3 devices";
    // Address and MAC address are equal here, so joining replies by either of them would wrongly
    // leave one row.
    QTest::addRow("one row per device: two devices at one address stay two")
        << QList<BaseDeviceInfo>{boiler, otherDeviceAtSameAddress(boiler)} << true << QString()
        << QStringList{boiler.ipAddress, boiler.ipAddress} << "2 devices";
    QTest::addRow("one row per device: a reply without the MAC address, then with it")
        << QList<BaseDeviceInfo>{beforeItsMacAddress(boiler), boiler, againThroughSecondAddress(boiler), valve} << true << QString()
        << QStringList{boiler.ipAddress, valve.ipAddress} << "2 devices";
    // The first reply, which has no MAC address, stands for the device. The filter has to find it
    // by the address that the second reply brought.
    QTest::addRow("one row per device, filtered by the MAC address that came later")
        << QList<BaseDeviceInfo>{beforeItsMacAddress(boiler), boiler, valve} << true << "ea-01" << QStringList{boiler.ipAddress}
        << "1 of 2 devices";
    // Five rows are in the tree, but the total counts the three devices, so repeated replies must
    // not reach the "of 3".
    QTest::addRow("one row per device, filtered: devices counted")
        << repeated << true << "valve" << QStringList{valve.ipAddress} << "1 of 3 devices";
    QTest::addRow("one row per device, filtered: of one device")
        << QList<BaseDeviceInfo>{boiler, againThroughSecondAddress(boiler)} << true << "valve" << QStringList() << "0 of 1 device";
}

// Set before the rows come (each row placed as it arrives) or after them
// (every row looked at again), the list shows the same.
void tst_DeviceListView::shownRowsAndCount()
{
    QFETCH(QList<BaseDeviceInfo>, records);
    QFETCH(bool, onePerDevice);
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    QFETCH(QString, count);
    // The tree has its own sort order, so the expected addresses and those in sight are both
    // sorted before they are compared.
    std::sort(shown.begin(), shown.end());

    for (const bool viewFirst : {true, false}) {
        const QByteArray when = viewFirst ? "view set before the rows" : "view set after the rows";
        List l;
        // Clearing announces a count at once, so the case with no records has a text to compare as
        // well.
        l.list->clear();
        if (viewFirst) {
            l.list->setOneRowPerDevice(onePerDevice);
            l.list->setFilter(filter);
        }
        l.add(records);
        if (!viewFirst) {
            l.list->setOneRowPerDevice(onePerDevice);
            l.list->setFilter(filter);
        }
        // Filtered and repeated rows are hidden, not removed, so the tree holds one row per record
        // in every case.
        QCOMPARE(l.tree.topLevelItemCount(), records.size());
        QCOMPARE(l.list->isOneRowPerDevice(), onePerDevice);
        // The announcement may come from the event loop. Waiting for it also gives the list time
        // to hide its rows before rowsInSight() is read, while countText() needs no wait.
        QTRY_COMPARE(l.announcedCount(), count);
        QCOMPARE(l.list->countText(), count);

        QStringList inSight = l.rowsInSight();
        // Compared before sorting: the records to save must come in the same order as the rows on
        // screen.
        QVERIFY2(addressesOf(l.list->shownRecords()) == inSight, when.constData());
        std::sort(inSight.begin(), inSight.end());
        QVERIFY2(inSight == shown, (when + ": " + inSight.join(u' ').toUtf8()).constData());
        if (shown.isEmpty())
            QCOMPARE(l.list->firstShownRow(), nullptr);
        else
            QCOMPARE(l.list->firstShownRow()->text(DeviceList::IpColumn), l.rowsInSight().first());
    }
}

// Three devices of two families on one factory address outside the
// workstation's network, and one inside it.
void tst_DeviceListView::marksConflictsAndOutside()
{
    const QString factory = QStringLiteral("192.168.1.100");
    const QString local = QStringLiteral("10.231.0.1");
    const BaseDeviceInfo first{DeviceType::OrvelDevs, QStringLiteral("Pump"), factory, QStringLiteral("00000001"), QStringLiteral("1.a"),
                               QStringLiteral("02-53-00-00-00-01"), local};
    const BaseDeviceInfo second{DeviceType::OrvelDevs, QStringLiteral("Pump"), factory, QStringLiteral("00000002"), QStringLiteral("1.a"),
                                QStringLiteral("02-53-00-00-00-02"), local};
    const BaseDeviceInfo tavik{DeviceType::Tavik, QStringLiteral("Valve ,"), factory, QStringLiteral("TV000050"), QStringLiteral("1.07"),
                               QString(), local};
    const BaseDeviceInfo inside{DeviceType::OldProtocol, QStringLiteral("Boiler"), QStringLiteral("10.231.0.20"), QStringLiteral("OLD-9"),
                                QStringLiteral("4.20"), QStringLiteral("02-5c-11-d1-ea-09"), local};

    List l(true);
    // Set before the rows come, so that each one is judged against this network as it arrives.
    l.list->setOutsideNetworks(OutsideNetworks({{QHostAddress(local), 24}}));
    const auto markOf = [&l](const BaseDeviceInfo &record) { return l.markOf(record); };

    l.add({first, inside});
    QTRY_COMPARE(l.announcedCount(), QStringLiteral("2 devices"));
    QCOMPARE(markOf(first), QStringLiteral("information"));
    QCOMPARE(markOf(inside), QStringLiteral("none"));
    QCOMPARE(l.shownToolTip(l.rowOf(inside), 0), QString());

    // The second device turns the first one's mark too.
    l.add({second, tavik, first});
    // Five rows, because the repeated reply of the first device counts as a row. Conflicts are
    // counted by address, so three devices on one address make one conflict.
    QTRY_COMPARE(l.announcedCount(), QStringLiteral("5 devices, 1 address conflict"));
    // The address is outside the network too, so this also shows that the conflict mark goes
    // before the outside mark.
    for (const BaseDeviceInfo &record : {first, second, tavik})
        QCOMPARE(markOf(record), QStringLiteral("warning"));
    QCOMPARE(markOf(inside), QStringLiteral("none"));

    // The tip names the other devices and not the row's own, even though that one replied twice.
    // The device without a MAC address gets no empty field. Further text may follow, so the start
    // alone is compared.
    const QString firstTip = l.shownToolTip(l.rowOf(first), DeviceList::NameColumn);
    QVERIFY2(firstTip.startsWith(QStringLiteral("Address conflict: these devices answer from 192.168.1.100 too:\n"
                                                 "\u2022 orveldevs, serial number 00000002, MAC address 02-53-00-00-00-02\n"
                                                 "\u2022 tavik, serial number TV000050\n\n"
                                                 "Not in this computer's network 10.231.0.0/24 (heard through 10.231.0.1). "
                                                 "Its web page and its setup are out of reach")),
             qPrintable(firstTip));
    // The closing advice depends on the family: this device is told about broadcast, the other one
    // about its web page.
    const QString tavikTip = l.shownToolTip(l.rowOf(tavik), 0);
    QVERIFY2(tavikTip.contains(QStringLiteral("orveldevs, serial number 00000001")) && !tavikTip.contains(QStringLiteral("TV000050"))
                 && tavikTip.contains(QStringLiteral("Its setup works by broadcast")),
             qPrintable(tavikTip));
    // Both facts are kept side by side, although the row has room for one icon.
    QCOMPARE(l.list->marksOf(second).conflict, true);
    QCOMPARE(l.list->marksOf(second).outside, true);
    QCOMPARE(l.list->marksOf(inside).conflict || l.list->marksOf(inside).outside, false);

    // One row per device keeps the three apart; a filter keeps the count of conflicts.
    l.list->setOneRowPerDevice(true);
    QCOMPARE(l.rowsInSight().count(factory), 3);
    // The repeated reply folds into its device, which turns five rows into four devices.
    QTRY_COMPARE(l.announcedCount(), QStringLiteral("4 devices, 1 address conflict"));
    l.list->setFilter(QStringLiteral("Boiler"));
    // The conflict is counted over the whole list, though the filter has hidden every row that
    // takes part in it.
    QTRY_COMPARE(l.announcedCount(), QStringLiteral("1 of 4 devices, 1 address conflict"));

    // The filter has to go first. With one set, an empty list would announce "0 of 0 devices".
    l.list->setFilter(QString());
    l.list->clear();
    QTRY_COMPARE(l.announcedCount(), QStringLiteral("0 devices"));
    // Clearing must also empty what the list knows about each address, or devices that are gone
    // would go on causing conflicts.
    QVERIFY(l.list->sharingAddressWith(first).isEmpty());
}

// Every row at an address shows its mark, whichever reply changed it, and a
// row that moved to another address shows that address's.
void tst_DeviceListView::marksFollowTheAddress()
{
    const QString factory = QStringLiteral("192.168.1.100");
    const QString otherNetwork = QStringLiteral("10.231.0.1");
    const QString ownNetwork = QStringLiteral("192.168.1.5");
    // This local pump hides the record of the same name at the top of the file.
    const BaseDeviceInfo pump{DeviceType::OrvelDevs, QStringLiteral("Pump"), factory, QStringLiteral("00000001"), QStringLiteral("1.a"),
                              QStringLiteral("02-53-00-00-00-01"), otherNetwork};
    BaseDeviceInfo pumpFromItsNetwork = pump;
    pumpFromItsNetwork.localAddress = ownNetwork;
    // The same address with a decoder's padding after it.
    BaseDeviceInfo padded{DeviceType::NewProtocol, QStringLiteral("Valve"), factory + QString(2, QChar(0)), QStringLiteral("NP1"),
                          QStringLiteral("1.05"), QStringLiteral("00-1a-2b-3c-4d-01"), otherNetwork};
    const BaseDeviceInfo boilerAt20{DeviceType::OldProtocol, QStringLiteral("Boiler"), QStringLiteral("10.231.0.20"), QStringLiteral("OLD-1"),
                                    QStringLiteral("4.20"), QStringLiteral("02-5c-11-d1-ea-01"), otherNetwork};
    BaseDeviceInfo boilerAt21 = boilerAt20;
    boilerAt21.ipAddress = QStringLiteral("10.231.0.21");
    BaseDeviceInfo secondAt20 = boilerAt20;
    secondAt20.serialNumber = QStringLiteral("OLD-2");
    secondAt20.macAddress = QStringLiteral("02-5c-11-d1-ea-02");

    List l;
    l.list->setOutsideNetworks(OutsideNetworks({{QHostAddress(otherNetwork), 24}, {QHostAddress(ownNetwork), 24}}));

    // Outside the network that heard it, until its own network hears it too.
    l.add({pump});
    QCOMPARE(l.markOf(pump), QStringLiteral("information"));
    l.add({pumpFromItsNetwork});
    // The new reply clears the mark of the older row too, as the device is now known to be within
    // reach.
    QCOMPARE(l.markOf(pump), QStringLiteral("none"));
    QCOMPARE(l.markOf(pumpFromItsNetwork), QStringLiteral("none"));

    // Padding does not make another address. The list hears once of each
    // row whose mark changed: the new one, marked as it comes, and the two
    // it joined.
    QSignalSpy changes(l.tree.model(), &QAbstractItemModel::dataChanged);
    // The spy is read straight after adding, so the marks must change during the call and not
    // later in the event loop.
    l.add({padded});
    QSet<int> changedRows;
    for (const QList<QVariant> &change : std::as_const(changes))
        changedRows << change.at(0).toModelIndex().row();
    QCOMPARE(changes.count(), 3);
    // Three signals from three different rows mean one for each. The number of signals alone would
    // also fit one row that changed twice.
    QCOMPARE(changedRows.size(), 3);
    QCOMPARE(l.markOf(padded), QStringLiteral("warning"));
    QCOMPARE(l.markOf(pump), QStringLiteral("warning"));
    QCOMPARE(l.markOf(pumpFromItsNetwork), QStringLiteral("warning"));

    // A row that moved keeps the mark of its new address, whatever comes to
    // its old one; the device left that address, so what comes there is
    // alone.
    QTreeWidgetItem *boilerRow = l.list->addRecord(boilerAt20);
    // The row moves from .20 to .21, so the list must take the device off the old address as well
    // as put it on the new one. If it stayed listed at .20, the next record would be marked as a
    // conflict.
    l.list->updateRecord(boilerRow, boilerAt21);
    l.add({secondAt20});
    QCOMPARE(l.markOf(secondAt20), QStringLiteral("none"));
    QCOMPARE(l.markOf(boilerAt21), QStringLiteral("none"));
    QCOMPARE(DeviceList::recordOf(boilerRow).ipAddress, boilerAt21.ipAddress);
    // The record is also stored as item data under Qt::UserRole in the address column, and it must
    // move along with the row.
    QCOMPARE(boilerRow->data(DeviceList::IpColumn, Qt::UserRole).value<BaseDeviceInfo>().ipAddress, boilerAt21.ipAddress);

    // A changed row is sorted in at once, as the list hears of it.
    QCoreApplication::processEvents();  // the sort the new rows are waiting for
    const auto addresses = [&l] {
        QStringList shown;
        for (int i = 0; i < l.tree.topLevelItemCount(); ++i)
            shown << l.tree.topLevelItem(i)->text(DeviceList::IpColumn);
        return shown;
    };
    // In the order the list's header shows, compared as the list compares:
    // by the locale (which on Windows passes over the padding), ties kept in
    // their order.
    const auto sortedAsShown = [&l](QStringList texts) {
        const bool descending = l.tree.header()->sortIndicatorOrder() == Qt::DescendingOrder;
        // Descending order swaps the two operands instead of reversing a sorted list, because
        // reversing would also turn round the texts that tie.
        std::stable_sort(texts.begin(), texts.end(), [descending](const QString &a, const QString &b) {
            return descending ? b.localeAwareCompare(a) < 0 : a.localeAwareCompare(b) < 0;
        });
        return texts;
    };
    QStringList before = addresses();
    // The list has to be in order before the change, or the last comparison would say nothing
    // about what the update did.
    QCOMPARE(before, sortedAsShown(before));
    BaseDeviceInfo boilerAt10 = boilerAt20;
    // Going from .21 to .10 takes the row past the one at .20, so it has to change place in either
    // sort direction.
    boilerAt10.ipAddress = QStringLiteral("10.231.0.10");
    changes.clear();
    // No events are processed between this call and the checks, so the row must be sorted in
    // before updateRecord returns. One signal means the list hears once of the whole change.
    l.list->updateRecord(boilerRow, boilerAt10);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(boilerRow->text(DeviceList::IpColumn), boilerAt10.ipAddress);
    // The expected order is the old one with a single text exchanged and sorted again.
    before.replace(before.indexOf(boilerAt21.ipAddress), boilerAt10.ipAddress);
    QCOMPARE(addresses(), sortedAsShown(before));
}

void tst_DeviceListView::toolTipCountsReplies()
{
    List l(true);
    // The tree must be on screen before row rectangles are asked for and tool tips appear.
    QVERIFY(QTest::qWaitForWindowExposed(&l.tree));
    const BaseDeviceInfo boilerAgain = againThroughSecondAddress(boiler);
    l.add({boiler, boilerAgain, valve});
    QCOMPARE(l.shownToolTip(l.rowOf(boiler), 0), QString());  // one row per reply: nothing to add

    l.list->setOneRowPerDevice(true);
    QTRY_COMPARE(l.rowsInSight().size(), 2);
    // Either of the boiler's two rows may be the hidden one, so the row in sight is looked up.
    const QTreeWidgetItem *boilerRow = l.rowOf(boiler)->isHidden() ? l.rowOf(boilerAgain) : l.rowOf(boiler);
    for (int column = 0; column < DeviceList::ColumnCount; ++column) {
        // The tip belongs to the whole row, so every column must give the same text.
        QCOMPARE(l.shownToolTip(boilerRow, column), QStringLiteral("2 replies from this device"));
        QCOMPARE(l.shownToolTip(l.rowOf(valve), column), QStringLiteral("1 reply from this device"));
    }
    // A reply that comes later is counted with its device.
    l.add({againThroughSecondAddress(valve)});
    // The new row may be in sight until the list has hidden it, hence the wait for two rows.
    QTRY_COMPARE(l.rowsInSight().size(), 2);
    QCOMPARE(l.shownToolTip(l.rowOf(valve), 0), QStringLiteral("2 replies from this device"));

    l.list->setOneRowPerDevice(false);
    // Two replies each from boiler and valve: turning the view off brings the hidden rows back at
    // once.
    QCOMPARE(l.rowsInSight().size(), 4);
    QCOMPARE(l.shownToolTip(l.rowOf(valve), 0), QString());
    // A tool tip left open would outlive this tree and could show up in the next test.
    QToolTip::hideText();
}

// The row that shows a device shows its MAC address once one has come, and
// a saved list holds it; without the one-row view every reply is as it came.
void tst_DeviceListView::macAddressThatCameLater()
{
    for (const bool viewFirst : {true, false}) {
        const QByteArray when = viewFirst ? "view set before the rows" : "view set after the rows";
        List l(true);
        QVERIFY(QTest::qWaitForWindowExposed(&l.tree));
        if (viewFirst)
            l.list->setOneRowPerDevice(true);
        // The reply without a MAC address comes first, so it is the one the boiler's row stands
        // for. The third record has to fill in that row.
        l.add({beforeItsMacAddress(boiler), valve, boiler});
        if (!viewFirst)
            l.list->setOneRowPerDevice(true);
        QTRY_COMPARE(l.rowsInSight().size(), 2);
        QCOMPARE(l.list->countText(), QStringLiteral("2 devices"));
        const QList<BaseDeviceInfo> saved = l.list->shownRecords();
        QStringList macs;
        for (const BaseDeviceInfo &record : saved)
            macs << record.macAddress;
        macs.sort();
        // After sorting, the valve's "00-…" comes before the boiler's "02-…". A reply saved
        // without its MAC address would put an empty text in front and fail here.
        QVERIFY2(macs == QStringList({valve.macAddress, boiler.macAddress}), (when + ": " + macs.join(u' ').toUtf8()).constData());
        for (int i = 0; i < l.tree.topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = l.tree.topLevelItem(i);
            // The boiler has two rows at this address, and the hidden one is passed over.
            if (!row->isHidden() && row->text(DeviceList::IpColumn) == boiler.ipAddress) {
                QCOMPARE(row->text(DeviceList::MacColumn), boiler.macAddress);
                QCOMPARE(l.shownToolTip(row, 0), QStringLiteral("2 replies from this device"));
            }
        }

        l.list->setOneRowPerDevice(false);
        QCOMPARE(l.list->countText(), QStringLiteral("3 devices"));
        QStringList boilerMacs;
        for (const BaseDeviceInfo &record : l.list->shownRecords()) {
            if (record.ipAddress == boiler.ipAddress)
                boilerMacs << record.macAddress;
        }
        boilerMacs.sort();
        // The MAC address was lent to the row for the one-row view alone: with the view off, the
        // first reply is without one again.
        QCOMPARE(boilerMacs, QStringList({QString(), boiler.macAddress}));
        QToolTip::hideText();
    }
}

void tst_DeviceListView::clearForgetsEveryRow()
{
    List l;
    l.list->setOneRowPerDevice(true);
    l.list->setFilter(QStringLiteral("boiler"));
    l.add({boiler, valve});
    QTRY_COMPARE(l.announcedCount(), QStringLiteral("1 of 2 devices"));
    l.list->clear();
    QCOMPARE(l.tree.topLevelItemCount(), 0);
    // Compared without waiting, because clear() announces the count before it returns. The filter
    // outlives clearing, so the text keeps the form "0 of 0".
    QCOMPARE(l.announcedCount(), QStringLiteral("0 of 0 devices"));
    QVERIFY(l.list->shownRecords().isEmpty());
    // The device is new again: its next reply is its row.
    l.add({againThroughSecondAddress(boiler)});
    QTRY_COMPARE(l.announcedCount(), QStringLiteral("1 of 1 device"));
    QCOMPARE(l.rowsInSight(), QStringList{boiler.ipAddress});
}

void tst_DeviceListView::selectionOutOfSightIsDropped()
{
    List l;
    l.add({boiler, valve});
    // setCurrentItem also selects the row.
    l.tree.setCurrentItem(l.rowOf(valve));
    // Both addresses match this filter, so the row stays in sight and its selection must stay too.
    l.list->setFilter(QStringLiteral("10.232.2"));
    QCOMPARE(l.tree.selectedItems(), QList<QTreeWidgetItem *>{l.rowOf(valve)});
    l.list->setFilter(QStringLiteral("boiler"));
    QVERIFY(l.tree.selectedItems().isEmpty());
    // selectedItems() leaves out hidden items, so it would be empty even if the hidden row were
    // still selected. The selection model has to be asked as well.
    QVERIFY(!l.tree.selectionModel()->hasSelection());
}

void tst_DeviceListView::rowsToSaveInTheSamePass_data()
{
    QTest::addColumn<bool>("onePerDevice");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<BaseDeviceInfo>>("records");
    QTest::addColumn<QList<BaseDeviceInfo>>("saved");
    // The repeated reply has the same device address, so the hearing address is what separates it
    // from the first one.
    const BaseDeviceInfo boilerAgain = againThroughSecondAddress(boiler);
    QTest::addRow("a reply the filter hides") << false << "boiler" << QList<BaseDeviceInfo>{boiler, valve}
                                              << QList<BaseDeviceInfo>{boiler};
    QTest::addRow("a repeated reply the one-row view hides")
        << true << QString() << QList<BaseDeviceInfo>{valve, boiler, boilerAgain} << QList<BaseDeviceInfo>{valve, boiler};
    // The one-row view hides the second boiler reply and the filter hides the valve, which leaves
    // one record of three.
    QTest::addRow("both") << true << "boiler" << QList<BaseDeviceInfo>{valve, boiler, boilerAgain}
                          << QList<BaseDeviceInfo>{boiler};
}

// A reply handed over in the same event-loop pass as the save, before the
// list has hidden its new rows: the list saved is still the list shown.
void tst_DeviceListView::rowsToSaveInTheSamePass()
{
    QFETCH(bool, onePerDevice);
    QFETCH(QString, filter);
    QFETCH(QList<BaseDeviceInfo>, records);
    QFETCH(QList<BaseDeviceInfo>, saved);
    List l;
    l.list->setOneRowPerDevice(onePerDevice);
    l.list->setFilter(filter);
    l.add(records);

    // No event has been processed since the rows were added, so the tree may still show rows due
    // to be hidden. The list has to work out the answer itself.
    const QList<BaseDeviceInfo> now = l.list->shownRecords();
    QCOMPARE(now.size(), saved.size());
    for (const BaseDeviceInfo &record : now) {
        // Each device's first reply is the one its row stands for.
        const bool expected = std::any_of(saved.cbegin(), saved.cend(), [&](const BaseDeviceInfo &s) {
            // The device address alone would accept either of the boiler's replies. With the
            // hearing address, the first one is required.
            return s.ipAddress == record.ipAddress && s.localAddress == record.localAddress;
        });
        QVERIFY2(expected, qPrintable(record.ipAddress + u' ' + record.localAddress));
    }
    for (int i = 0; i < l.tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = l.tree.topLevelItem(i);
        const BaseDeviceInfo record = DeviceList::recordOf(row);
        const bool savedRow = std::any_of(now.cbegin(), now.cend(), [&](const BaseDeviceInfo &s) {
            return s.ipAddress == record.ipAddress && s.localAddress == record.localAddress;
        });
        // isShown() must agree with the saved records for every row, whether or not the tree has
        // hidden it yet.
        QCOMPARE(l.list->isShown(row), savedRow);
    }
    QVERIFY(l.list->firstShownRow());
    QCOMPARE(DeviceList::recordOf(l.list->firstShownRow()).ipAddress, now.first().ipAddress);

    // Once the list has placed them: the same rows, in sight.
    QTRY_COMPARE(l.rowsInSight().size(), saved.size());
    QCOMPARE(addressesOf(l.list->shownRecords()), l.rowsInSight());
    // Placing the rows must not change their order either: what was saved early equals what is
    // saved now.
    QCOMPARE(addressesOf(l.list->shownRecords()), addressesOf(now));
}

// The application object must exist before any widget is made. qExec returns the number of failed
// tests, so the process ends with 0 when all have passed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tst_DeviceListView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicelistview.moc"
