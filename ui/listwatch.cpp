/*
 * Keeps one row per device from search to search and marks those that are new or have fallen
 * silent. Each reply goes through heard into the DeviceWatch, whose device number links the row
 * maps and the two mark sets. A search runs as searchStarted, heard for its replies, then
 * searchEnded. setMark is the one place that adds a mark, and it takes the device out of both sets
 * first, so a device is never new and not heard at once. The row pointers hold only as long as the
 * list is not cleared during a watch.
 */
#include "listwatch.h"

#include "devicelist.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTreeWidget>


namespace {

QString clockTime(const QDateTime &when)
{
    return when.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

// The list's texts keep the window's translation context, where the
// catalogues hold them.

ListWatch::ListWatch(DeviceList *list, QTreeWidget *tree)
    : QObject(list)
    , list(list)
    , tree(tree)
{
    connect(tree, &QTreeWidget::itemSelectionChanged, this, &ListWatch::onSelectionChanged);
}

void ListWatch::begin()
{
    if (active)
        return;
    // Every row, also those the filter hides: they are devices all the same.
    QList<BaseDeviceInfo> known;
    // The records are copied out first, because clearing the list removes the rows they are read
    // from.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        known << DeviceList::recordOf(tree->topLevelItem(i));
    list->clear();
    watch.clear();
    rows.clear();
    deviceOfRow.clear();
    newDevices.clear();
    notHeard.clear();
    // Set only after the list is cleared, so a selection change caused by the clearing is ignored.
    active = true;
    watch.beginSearch();
    // Taken after beginSearch, so the rows fed back below and later replies of the same search
    // count as known. If the count is 1 here, a device first heard while it is 2 is marked new.
    knownUntilSearch = watch.searches();
    // Going through heard merges the rows: several records of one device give a single row, since
    // only its first appearance adds one.
    for (const BaseDeviceInfo &info : known)
        heard(info);
    emit summaryChanged();
}

void ListWatch::end()
{
    if (!active)
        return;
    // Must come before the clearing below: setMark finds the row and the device through the maps
    // and the watch.
    for (qint64 device : watch.devices())
        setMark(device, Mark::None);
    active = false;
    watch.clear();
    rows.clear();
    deviceOfRow.clear();
    newDevices.clear();
    notHeard.clear();
    // Sent once active is false, so whoever asks for the summary now gets an empty one.
    emit summaryChanged();
}

void ListWatch::searchStarted()
{
    watch.beginSearch();
}

void ListWatch::heard(const BaseDeviceInfo &info)
{
    const DeviceWatch::Heard heard = watch.heard(info, QDateTime::currentDateTime());
    const DeviceWatch::Device *device = watch.device(heard.device);
    if (heard.appeared) {
        QTreeWidgetItem *row = list->addRecord(info);
        rows.insert(heard.device, row);
        deviceOfRow.insert(row, heard.device);
        // The row must already be in the maps, or setMark would return without marking it.
        if (watch.searches() > knownUntilSearch)
            setMark(heard.device, Mark::New);
        return;
    }
    QTreeWidgetItem *row = rows.value(heard.device);
    if (heard.completed || !heard.changes.isEmpty())
        list->updateRecord(row, device->record);
    // Every reply counts for the marks, also one that changed nothing: it
    // may come through another address of this computer.
    BaseDeviceInfo heardAs = device->record;
    heardAs.localAddress = info.localAddress;
    list->heardAgain(row, heardAs);
    // Only the grey goes when a device is heard again; a new one stays marked until it is
    // selected.
    if (notHeard.contains(heard.device))
        setMark(heard.device, Mark::None);
}

void ListWatch::searchEnded()
{
    const QList<qint64> missing = watch.endSearch(missedLimit);
    // Gone, a device holds no address: it is in conflict with no one.
    for (qint64 device : missing)
        list->vanished(rows.value(device));
    for (qint64 device : missing) {
        if (!newDevices.contains(device))
            setMark(device, Mark::NotHeard);
    }
    // A new device that goes again is both; gone matters more.
    for (qint64 device : missing) {
        // This takes the device out of newDevices, so if it is heard again it comes back unmarked,
        // not as new.
        if (newDevices.contains(device))
            setMark(device, Mark::NotHeard);
    }
}

void ListWatch::setMark(qint64 device, Mark mark)
{
    QTreeWidgetItem *row = rows.value(device);
    const DeviceWatch::Device *known = watch.device(device);
    if (!row || !known)
        return;
    // A single | on purpose: with || the second remove would be skipped whenever the first one
    // succeeded.
    const bool wasMarked = newDevices.remove(device) | notHeard.remove(device);
    // Left invalid, these reset their role to the list's default, which is how Mark::None clears
    // an earlier mark.
    QVariant font;
    QVariant foreground;
    QVariant background;
    QString toolTip;
    switch (mark) {
    case Mark::None:
        break;
    case Mark::New: {
        newDevices.insert(device);
        QFont bold = tree->font();
        bold.setBold(true);
        font = bold;
        QColor tint = tree->palette().color(QPalette::Highlight);
        // 48 of 255 is about a fifth opaque, so the row is tinted and not painted like a selected
        // one.
        tint.setAlpha(48);
        background = tint;
        toolTip = QCoreApplication::translate("MainWindow", "New: first heard at %1").arg(clockTime(known->firstHeard));
        break;
    }
    case Mark::NotHeard:
        notHeard.insert(device);
        foreground = tree->palette().color(QPalette::Disabled, QPalette::Text);
        toolTip = QCoreApplication::translate("MainWindow", "Not heard since %1").arg(clockTime(known->lastHeard));
        break;
    }
    for (int column = 0; column < DeviceList::ColumnCount; ++column) {
        row->setData(column, Qt::FontRole, font);
        row->setData(column, Qt::ForegroundRole, foreground);
        row->setData(column, Qt::BackgroundRole, background);
        row->setData(column, Qt::ToolTipRole, toolTip.isEmpty() ? QVariant() : QVariant(toolTip));
    }
    // Clearing a row that had no mark emits nothing.
    if (wasMarked || mark != Mark::None)
        emit summaryChanged();
}

void ListWatch::onSelectionChanged()
{
    if (!active)
        return;
    for (const QTreeWidgetItem *item : tree->selectedItems()) {
        // -1 stands for a row the watch does not know. Selecting removes only the new mark; a
        // greyed row stays grey.
        const qint64 device = deviceOfRow.value(item, -1);
        if (newDevices.contains(device))
            setMark(device, Mark::None);
    }
}

QString ListWatch::summary() const
{
    if (!active)
        return QString();
    QString summary;
    if (!newDevices.isEmpty())
        summary += QCoreApplication::translate("MainWindow", ", %1 new").arg(newDevices.size());
    if (!notHeard.isEmpty()) {
        // Every greyed device has been silent at least since the latest of
        // their last replies.
        QDateTime since;
        // With last replies at 10:40:05 and 10:42:13 the text says 10:42:13: before that, one of
        // the two was still answering.
        for (qint64 device : notHeard) {
            const QDateTime last = watch.device(device)->lastHeard;
            if (!since.isValid() || last > since)
                since = last;
        }
        summary += QCoreApplication::translate("MainWindow", ", %1 not heard since %2").arg(notHeard.size()).arg(clockTime(since));
    }
    return summary;
}
