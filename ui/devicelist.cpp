#include "devicelist.h"

#include "recordwriter.h"
#include "visibletextdelegate.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QStringBuilder>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeWidget>

#include <utility>


namespace {

// One long name must not push the other columns out of sight.
constexpr int fittedColumnLimit = 300;

enum class Mark { None, Conflict, Outside };

// A row that holds its record and shows its texts and its mark from what it
// holds: a burst adds and marks thousands of rows, and item data would copy
// each text and the record into variants of their own, growing the item's
// lists column by column, and change each marked row twice.
class DeviceRow : public QTreeWidgetItem
{
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 1;

    DeviceRow()
        : QTreeWidgetItem(Type)
    {
        // An item counts its columns by the data it stores, and tells its
        // list of a change only within them: one entry in the last column
        // gives it all of the list's.
        setData(DeviceList::ColumnCount - 1, columnsRole, true);
    }

    const BaseDeviceInfo &record() const { return shown; }

    void setRecord(const BaseDeviceInfo &record)
    {
        shown = record;
        serialText = QLatin1String("0x") % record.serialNumber;
        familyText = DeviceList::familyText(record.deviceType);
        emitDataChanged();
    }

    void setMark(Mark newMark, const QIcon &newIcon)
    {
        if (newMark == mark)
            return;
        mark = newMark;
        icon = newMark == Mark::None ? QIcon() : newIcon;
        emitDataChanged();
    }

    QVariant data(int column, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            if (const QString *text = textOf(column))
                return *text;
        } else if (column == DeviceList::IpColumn) {
            if (role == Qt::UserRole)
                return QVariant::fromValue(shown);
            if (role == Qt::DecorationRole && !icon.isNull())
                return icon;
        }
        return QTreeWidgetItem::data(column, role);
    }

    // As a list item compares its texts, by the locale, without wrapping
    // each text of each comparison in a variant: sorting 10,000 rows makes
    // some 130,000 comparisons.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QString *text = textOf(column);
        const QString *otherText = other.type() == Type ? static_cast<const DeviceRow &>(other).textOf(column) : nullptr;
        if (!text || !otherText)
            return QTreeWidgetItem::operator<(other);
        return text->localeAwareCompare(*otherText) < 0;
    }

private:
    static constexpr int columnsRole = Qt::UserRole + 1;

    const QString *textOf(int column) const
    {
        switch (column) {
        case DeviceList::IpColumn:
            return &shown.ipAddress;
        case DeviceList::NameColumn:
            return &shown.name;
        case DeviceList::SerialColumn:
            return &serialText;
        case DeviceList::FirmwareColumn:
            return &shown.firmwareVersion;
        case DeviceList::MacColumn:
            return &shown.macAddress;
        case DeviceList::FamilyColumn:
            return &familyText;
        default:
            return nullptr;
        }
    }

    BaseDeviceInfo shown;
    QString serialText;
    QString familyText;
    Mark mark = Mark::None;
    QIcon icon;
};

} // namespace

DeviceList::DeviceList(QTreeWidget *tree, const QByteArray &savedColumns)
    : QObject(tree)
    , tree(tree)
    , conflictIcon(tree->style()->standardIcon(QStyle::SP_MessageBoxWarning))
    , outsideIcon(tree->style()->standardIcon(QStyle::SP_MessageBoxInformation))
{
    QHeaderView *header = tree->header();
    header->setSectionResizeMode(QHeaderView::Interactive);
    tree->setItemDelegate(new VisibleTextDelegate(tree, [this](const QModelIndex &index) { return toolTipText(index); }));
    fitPending = savedColumns.isEmpty() || !header->restoreState(savedColumns);
    // Every row is one line of the list's font, its mark's icon no taller:
    // the list then lays out thousands of rows without asking each its
    // height, which it does whenever a burst sorts new rows in.
    tree->setUniformRowHeights(true);
    tree->setSortingEnabled(true);
    connect(header, &QHeaderView::sectionResized, this, [this] {
        // A drag with the mouse is the user's own layout; it stays.
        if (!fittingColumns && QGuiApplication::mouseButtons().testFlag(Qt::LeftButton))
            fitPending = false;
    });
}

BaseDeviceInfo DeviceList::recordOf(const QTreeWidgetItem *item)
{
    if (item && item->type() == DeviceRow::Type)
        return static_cast<const DeviceRow *>(item)->record();
    return item ? item->data(IpColumn, Qt::UserRole).value<BaseDeviceInfo>() : BaseDeviceInfo();
}

// The list's texts keep the window's translation context, where the
// catalogues hold them.
QString DeviceList::devicesText(qsizetype count)
{
    return count == 1 ? QCoreApplication::translate("MainWindow", "1 device")
                      : QCoreApplication::translate("MainWindow", "%1 devices").arg(count);
}

QString DeviceList::familyText(qint32 deviceType)
{
    switch (deviceType) {
    case DeviceType::OldProtocol:
        return QCoreApplication::translate("MainWindow", "Old protocol");
    case DeviceType::NewProtocol:
        return QCoreApplication::translate("MainWindow", "New protocol");
    case DeviceType::Tavik:
        return QStringLiteral("Tavik");
    case DeviceType::OrvelDevs:
        return QStringLiteral("OrvelDevs");
    default:
        // A family added later is named by its row in the family table.
        return RecordWriter::familyName(deviceType);
    }
}

QTreeWidgetItem *DeviceList::addRecord(const BaseDeviceInfo &info)
{
    auto *item = new DeviceRow;
    item->setRecord(info);
    // Marked once in the list: telling the list of a mark makes it find the
    // row, still the last, and remember where it is. When another device
    // comes to the address, the row is found there, not by a search
    // through all rows after it (as an unmarked row still is).
    tree->addTopLevelItem(item);
    markAtAddress(item, info);

    bool shown = !oneRowPerDevice || groupRow(item, info);
    if (shown && !filterText.isEmpty())
        shown = matchesFilter(item);
    if (shown)
        ++shownRows;
    else
        rowsToHide.insert(item);
    arrangeLater();
    return item;
}

void DeviceList::updateRecord(QTreeWidgetItem *item, const BaseDeviceInfo &info)
{
    if (!item)
        return;
    // The device answers from where it answers now: it leaves its old
    // address, and the rows left there are marked by who is still there.
    leaveAddress(item);
    vanishedRows.remove(item);
    // Every row of the list is made by addRecord.
    static_cast<DeviceRow *>(item)->setRecord(info);
    markAtAddress(item, info);
    showCount();
    // Rare: a device that changed may now match the filter, or no longer.
    if (!filterText.isEmpty())
        showMatchingRows();
}

void DeviceList::leaveAddress(QTreeWidgetItem *item)
{
    const BaseDeviceInfo record = recordOf(item);
    const QString address = RecordWriter::withoutPadding(record.ipAddress);
    const auto before = rowsAt.find(address);
    if (before != rowsAt.end())
        before->removeOne(item);
    if (!marks.remove(record) || before == rowsAt.end())
        return;
    for (QTreeWidgetItem *row : std::as_const(*before))
        showMarks(row, marks.marksOf(recordOf(row)));
}

void DeviceList::heardAgain(QTreeWidgetItem *item, const BaseDeviceInfo &reply)
{
    if (!item)
        return;
    vanishedRows.remove(item);
    RecordWriter::Marks marked;
    const bool back = marks.add(reply, &marked);
    auto &sameAddress = rowsAt[RecordWriter::withoutPadding(reply.ipAddress)];
    if (back && !sameAddress.contains(item))
        sameAddress.append(item);
    // A new workstation address may have changed the device's own mark.
    showMarks(item, marked);
    if (back) {
        for (QTreeWidgetItem *row : std::as_const(sameAddress))
            showMarks(row, marked);
    }
    if (back)
        showCount();
}

void DeviceList::vanished(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const BaseDeviceInfo record = recordOf(item);
    leaveAddress(item);
    vanishedRows.insert(item);
    // The greyed row stays where it was listed, without a conflict of its own.
    rowsAt[RecordWriter::withoutPadding(record.ipAddress)].append(item);
    showMarks(item, marks.marksOf(record));
    showCount();
}

void DeviceList::markAtAddress(QTreeWidgetItem *item, const BaseDeviceInfo &info)
{
    RecordWriter::Marks marked;
    marks.add(info, &marked);
    // All rows at an address show one mark: they are one device's, which
    // was heard through the same addresses of this computer, or the address
    // is in conflict, which every row there shows.
    auto &sameAddress = rowsAt[RecordWriter::withoutPadding(info.ipAddress)];
    sameAddress.append(item);
    for (QTreeWidgetItem *row : std::as_const(sameAddress))
        showMarks(row, marked);
}

void DeviceList::clear()
{
    tree->clear();
    marks.clear();
    rowsAt.clear();
    vanishedRows.clear();
    devices.clear();
    deviceRows.clear();
    repeatedRows.clear();
    rowsToHide.clear();
    shownRows = 0;
    showCount();
}

void DeviceList::setFilter(const QString &text)
{
    filterText = text;
    showMatchingRows();
}

void DeviceList::setOneRowPerDevice(bool on)
{
    if (on == oneRowPerDevice)
        return;
    oneRowPerDevice = on;
    devices.clear();
    deviceRows.clear();
    repeatedRows.clear();
    if (on) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            groupRow(tree->topLevelItem(i), recordOf(tree->topLevelItem(i)));
    }
    showMatchingRows();
}

bool DeviceList::groupRow(const QTreeWidgetItem *item, const BaseDeviceInfo &info)
{
    const DistinctDevices::Heard heard = devices.add(info);
    if (heard.isNew) {
        deviceRows.append(item);
        return true;
    }
    if (!heard.completed) {
        repeatedRows.insert(item);
        return false;
    }
    // The reply that brought the MAC address shows the device from now on.
    const QTreeWidgetItem *before = std::exchange(deviceRows[heard.device], item);
    repeatedRows.insert(before);
    if (isShown(before)) {
        rowsToHide.insert(before);
        --shownRows;
    }
    return true;
}

QString DeviceList::repliesText(const QModelIndex &index) const
{
    // A row with a tool tip of its own says that instead.
    if (!oneRowPerDevice || index.data(Qt::ToolTipRole).isValid())
        return QString();
    const auto record = index.siblingAtColumn(IpColumn).data(Qt::UserRole).value<BaseDeviceInfo>();
    const qsizetype device = devices.indexOf(record);
    if (device < 0)
        return QString();
    const int replies = devices.replies(device);
    return replies == 1 ? QCoreApplication::translate("MainWindow", "1 reply from this device")
                        : QCoreApplication::translate("MainWindow", "%1 replies from this device").arg(replies);
}

void DeviceList::setOutsideNetworks(const OutsideNetworks &networks)
{
    marks.setOutside(networks);
}

RecordWriter::Marks DeviceList::marksOf(const BaseDeviceInfo &record) const
{
    return marks.marksOf(record);
}

QList<BaseDeviceInfo> DeviceList::sharingAddressWith(const BaseDeviceInfo &record) const
{
    return marks.addressConflicts().othersThan(record);
}

QList<BaseDeviceInfo> DeviceList::devicesAt(const QString &ipAddress) const
{
    return marks.addressConflicts().devicesAt(ipAddress);
}

void DeviceList::showMarks(QTreeWidgetItem *item, const RecordWriter::Marks &marked) const
{
    // The warning wins: a conflict makes the device's setup unsafe, being
    // outside only out of reach.
    // A device no longer heard holds no address: its greyed row is in
    // conflict with no one.
    const bool conflict = marked.conflict && !vanishedRows.contains(item);
    const Mark mark = conflict ? Mark::Conflict : marked.outside ? Mark::Outside : Mark::None;
    // Every row of the list is made by addRecord.
    static_cast<DeviceRow *>(item)->setMark(mark, mark == Mark::Conflict ? conflictIcon : outsideIcon);
}

QString DeviceList::toolTipText(const QModelIndex &index) const
{
    const auto record = index.siblingAtColumn(IpColumn).data(Qt::UserRole).value<BaseDeviceInfo>();
    QStringList parts;
    const QString marked = marksText(record);
    if (!marked.isEmpty()) {
        parts << marked;
        // Shown here, the row's own tool tip would be hidden by the marks.
        const QString own = index.data(Qt::ToolTipRole).toString();
        if (!own.isEmpty())
            parts << own;
    }
    const QString replies = repliesText(index);
    if (!replies.isEmpty())
        parts << replies;
    return parts.join(QLatin1String("\n\n"));
}

QString DeviceList::marksText(const BaseDeviceInfo &record) const
{
    QStringList parts;
    const QList<BaseDeviceInfo> others = sharingAddressWith(record);
    if (!others.isEmpty()) {
        QString text = QCoreApplication::translate("MainWindow", "Address conflict: these devices answer from %1 too:")
                           .arg(RecordWriter::visibleText(record.ipAddress));
        for (const BaseDeviceInfo &other : others)
            text += QStringLiteral("\n\u2022 ") + AddressConflicts::describe(other);
        parts << text;
    }
    const QList<WorkstationNetwork> missed = marks.missedNetworks(record);
    if (!missed.isEmpty()) {
        QStringList networks;
        for (const WorkstationNetwork &network : missed)
            networks << QCoreApplication::translate("MainWindow", "%1 (heard through %2)")
                            .arg(network.networkText(), network.address.toString());
        QString text = missed.size() == 1
                           ? QCoreApplication::translate("MainWindow", "Not in this computer's network %1.").arg(networks.first())
                           : QCoreApplication::translate("MainWindow", "Not in this computer's networks %1.")
                                 .arg(networks.join(QLatin1String(", ")));
        switch (record.deviceType) {
        case DeviceType::Tavik:
            text += u' ' + QCoreApplication::translate(
                               "MainWindow", "Its setup works by broadcast: give it an address in the network from here.");
            break;
        case DeviceType::OrvelDevs:
            text += u' ' + QCoreApplication::translate(
                               "MainWindow", "Its web page and its setup are out of reach until it has an address in the "
                                             "network: reset it to obtain one automatically, or give this computer an "
                                             "address in the device's network for a while.");
            break;
        default:
            text += u' ' + QCoreApplication::translate(
                               "MainWindow", "Its web page is out of reach until it has an address in the network: give "
                                             "this computer an address in the device's network for a while.");
            break;
        }
        parts << text;
    }
    return parts.join(QLatin1String("\n\n"));
}

bool DeviceList::matchesFilter(const QTreeWidgetItem *item) const
{
    // The filter finds what it always found: "new" or "tavik" would
    // otherwise match every row of a family by its column.
    for (int column = 0; column < FamilyColumn; ++column) {
        const QString text = item->text(column);
        if (text.contains(filterText, Qt::CaseInsensitive))
            return true;
        // The escapes that stand for control characters are searched as shown.
        const QString shown = RecordWriter::visibleText(text);
        if (shown != text && shown.contains(filterText, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void DeviceList::showMatchingRows()
{
    shownRows = 0;
    rowsToHide.clear();
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = tree->topLevelItem(row);
        const bool shown = !(oneRowPerDevice && repeatedRows.contains(item)) && (filterText.isEmpty() || matchesFilter(item));
        // By row number: an item finds its own row by searching the list
        // once sorting has moved it, for every item a pass through all rows.
        if (tree->isRowHidden(row, QModelIndex()) == shown)
            tree->setRowHidden(row, QModelIndex(), !shown);
        shownRows += shown;
    }
    // Settings and web page act on the selected row: never on one out of
    // sight (which selectedItems leaves out, so the buttons would not know).
    if (tree->selectedItems().isEmpty() && tree->selectionModel()->hasSelection())
        tree->clearSelection();
    showCount();
}

void DeviceList::arrangeLater()
{
    // Rows come in bursts: one pass for all that arrive together.
    if (arrangePending)
        return;
    arrangePending = true;
    QTimer::singleShot(0, this, &DeviceList::arrangeNewRows);
}

void DeviceList::arrangeNewRows()
{
    arrangePending = false;
    for (int row = 0; row < tree->topLevelItemCount() && !rowsToHide.isEmpty(); ++row) {
        if (rowsToHide.remove(tree->topLevelItem(row)))
            tree->setRowHidden(row, QModelIndex(), true);
    }
    showCount();
}

QString DeviceList::countText() const
{
    const qsizetype total = oneRowPerDevice ? devices.count() : tree->topLevelItemCount();
    QString text;
    if (filterText.isEmpty())
        text = devicesText(total);
    else if (total == 1)
        text = QCoreApplication::translate("MainWindow", "%1 of 1 device").arg(shownRows);
    else
        text = QCoreApplication::translate("MainWindow", "%1 of %2 devices").arg(shownRows).arg(total);
    const int conflicts = marks.addressConflicts().count();
    if (conflicts == 0)
        return text;
    //: "28 devices, 2 address conflicts"
    return conflicts == 1 ? QCoreApplication::translate("MainWindow", "%1, 1 address conflict").arg(text)
                          : QCoreApplication::translate("MainWindow", "%1, %2 address conflicts").arg(text).arg(conflicts);
}

void DeviceList::showCount()
{
    const QString text = countText();
    if (text == shownCount)
        return;
    shownCount = text;
    emit countChanged(text);
}

bool DeviceList::isShown(const QTreeWidgetItem *item) const
{
    // A new row waiting to be hidden is out of sight already: the count
    // leaves it out, and a list saved in the same pass must too.
    return !item->isHidden() && !rowsToHide.contains(item);
}

QTreeWidgetItem *DeviceList::firstShownRow() const
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (isShown(tree->topLevelItem(i)))
            return tree->topLevelItem(i);
    }
    return nullptr;
}

QList<BaseDeviceInfo> DeviceList::shownRecords() const
{
    QList<BaseDeviceInfo> records;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (isShown(tree->topLevelItem(i)))
            records << recordOf(tree->topLevelItem(i));
    }
    return records;
}

QList<BaseDeviceInfo> DeviceList::selectedRecords() const
{
    QList<BaseDeviceInfo> records;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tree->topLevelItem(i);
        if (item->isSelected() && isShown(item))
            records << recordOf(item);
    }
    return records;
}

QList<BaseDeviceInfo> DeviceList::allRecords() const
{
    QList<BaseDeviceInfo> records;
    records.reserve(tree->topLevelItemCount());
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        records << recordOf(tree->topLevelItem(i));
    return records;
}

int DeviceList::widestAddressWidth() const
{
    // A new device's row is bold, and a marked one carries an icon: the
    // widest address is both, and a later search may make any row so.
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.font = tree->font();
    option.font.setBold(true);
    option.fontMetrics = QFontMetrics(option.font);
    option.text = QStringLiteral("255.255.255.255");
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    const int side = tree->iconSize().isValid() ? tree->iconSize().width()
                                                : tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
    option.decorationSize = QSize(side, side);
    option.decorationPosition = QStyleOptionViewItem::Left;
    return tree->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), tree).width();
}

void DeviceList::fitColumnsToTypicalRows()
{
    // The title (after sorting is on, with room for the arrow) or what a
    // typical row holds, whichever is wider.
    static const char *const typicalTexts[ColumnCount] = {"255.255.255.255", "Pump station north 12", "0xOLDSN000000001",
                                                          "", "00-1A-2B-3C-4D-5F", "OrvelDevs"};
    // The cell's text margins, as the style draws them.
    const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    fittingColumns = true;
    for (int column = 0; column < ColumnCount; ++column) {
        tree->resizeColumnToContents(column);
        const int typical = tree->fontMetrics().horizontalAdvance(QLatin1String(typicalTexts[column])) + margins;
        if (tree->header()->sectionSize(column) < typical)
            tree->header()->resizeSection(column, typical);
    }
    if (tree->header()->sectionSize(IpColumn) < widestAddressWidth())
        tree->header()->resizeSection(IpColumn, widestAddressWidth());
    fittingColumns = false;
}

void DeviceList::fitColumnsToFoundRows()
{
    if (!fitPending || tree->topLevelItemCount() == 0)
        return;
    QHeaderView *header = tree->header();
    fittingColumns = true;
    for (int column = 0; column < ColumnCount; ++column) {
        tree->resizeColumnToContents(column);
        if (header->sectionSize(column) > fittedColumnLimit)
            header->resizeSection(column, fittedColumnLimit);
    }
    if (header->sectionSize(IpColumn) < widestAddressWidth())
        header->resizeSection(IpColumn, widestAddressWidth());
    // A MAC address has one length: room for it in bold too.
    QFont bold = tree->font();
    bold.setBold(true);
    const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    const int mac = QFontMetrics(bold).horizontalAdvance(QStringLiteral("DD-DD-DD-DD-DD-DD")) + margins;
    if (header->sectionSize(MacColumn) < mac)
        header->resizeSection(MacColumn, mac);
    fittingColumns = false;
    fitPending = false;
}

QByteArray DeviceList::columnsState() const
{
    return tree->header()->saveState();
}
