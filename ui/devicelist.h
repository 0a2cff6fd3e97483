#pragma once

#include "basedeviceinfo.h"
#include "devicemarks.h"
#include "distinctdevices.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QSet>
#include <QVarLengthArray>

class QModelIndex;
class QTreeWidget;
class QTreeWidgetItem;

// The found devices in the window's list: one row for each record, the
// filter, the one-row-per-device view, the count of what is shown and the
// rows a saved list holds. The list widget is the form's; this sets it up and
// is its child.
class DeviceList : public QObject
{
    Q_OBJECT

public:
    // The family column came last, so a layout saved before it restores as it was.
    enum Column { IpColumn, NameColumn, SerialColumn, FirmwareColumn, MacColumn, FamilyColumn, ColumnCount };

    // Restores the column layout from savedColumns, when it holds one, before
    // sorting starts, so the list sorts by the restored indicator.
    DeviceList(QTreeWidget *tree, const QByteArray &savedColumns);

    static BaseDeviceInfo recordOf(const QTreeWidgetItem *item);
    // "1 device", "28 devices".
    static QString devicesText(qsizetype count);
    // The family's name as a person reads it: "Tavik", "Old protocol".
    static QString familyText(qint32 deviceType);

    QTreeWidgetItem *addRecord(const BaseDeviceInfo &info);
    // A row whose device has a new address, name or firmware.
    void updateRecord(QTreeWidgetItem *item, const BaseDeviceInfo &info);
    void clear();
    // Keep searching: a reply of the row's device that changed nothing
    // still counts for the marks (a workstation address that heard it, its
    // return after it vanished); the device vanished and holds no address.
    void heardAgain(QTreeWidgetItem *item, const BaseDeviceInfo &reply);
    void vanished(QTreeWidgetItem *item);

    // What a search judges "outside this computer's networks" by; taken at
    // the start of each search.
    void setOutsideNetworks(const OutsideNetworks &networks);
    // Marks of a row's device among all rows, shown or not: the address
    // conflicts and the devices outside the computer's networks.
    RecordWriter::Marks marksOf(const BaseDeviceInfo &record) const;
    // The other devices that answer from the record's address.
    QList<BaseDeviceInfo> sharingAddressWith(const BaseDeviceInfo &record) const;
    // The devices heard at an address, each once.
    QList<BaseDeviceInfo> devicesAt(const QString &ipAddress) const;
    // The computer's networks that heard the device, when it lies outside
    // all of them.
    QList<WorkstationNetwork> missedNetworks(const BaseDeviceInfo &record) const { return marks.missedNetworks(record); }

    void setFilter(const QString &text);
    void setOneRowPerDevice(bool on);
    bool isOneRowPerDevice() const { return oneRowPerDevice; }

    // "28 devices", or "4 of 28 devices" while a filter is set; the devices
    // are rows, or devices in the one-row view; ", 2 address conflicts"
    // follows while any address is in conflict.
    QString countText() const;
    bool isShown(const QTreeWidgetItem *item) const;
    QTreeWidgetItem *firstShownRow() const;
    // The records of the rows shown, in the list's order: what a saved list
    // holds.
    QList<BaseDeviceInfo> shownRecords() const;
    // The records of the selected rows that are shown, in the list's order.
    QList<BaseDeviceInfo> selectedRecords() const;
    // Every record of the list, shown or not.
    QList<BaseDeviceInfo> allRecords() const;

    // False when the saved layout was used or the user has sized a column.
    bool columnsFitPending() const { return fitPending; }
    // Before any row has come: room for the titles and typical rows.
    void fitColumnsToTypicalRows();
    // Once, after the first search that found something.
    void fitColumnsToFoundRows();
    // What the address column needs so that no address is cut off.
    int widestAddressWidth() const;
    QByteArray columnsState() const;

signals:
    void countChanged(const QString &text);

private:
    bool groupRow(const QTreeWidgetItem *item, const BaseDeviceInfo &info);
    QString repliesText(const QModelIndex &index) const;
    QString toolTipText(const QModelIndex &index) const;
    QString marksText(const BaseDeviceInfo &record) const;
    // Adds the record to the marks and the row to those at its address, and
    // shows the marks on all of them.
    void markAtAddress(QTreeWidgetItem *item, const BaseDeviceInfo &info);
    // The row's device no longer answers from the row's address.
    void leaveAddress(QTreeWidgetItem *item);
    void showMarks(QTreeWidgetItem *item, const RecordWriter::Marks &marked) const;
    bool matchesFilter(const QTreeWidgetItem *item) const;
    void showMatchingRows();
    void arrangeLater();
    void arrangeNewRows();
    void showCount();

    QTreeWidget *tree = nullptr;
    // Asked of the style once: a burst marks thousands of rows.
    QIcon conflictIcon;
    QIcon outsideIcon;
    QString filterText;
    int shownRows = 0;
    QString shownCount;
    // New rows that the filter or the one-row view hides, until the list has
    // sorted them in: hiding a row by its item sorts the whole list first.
    QSet<const QTreeWidgetItem *> rowsToHide;
    bool arrangePending = false;
    // Until a search has ended with rows, unless a layout was restored or the
    // user sized a column.
    bool fitPending = false;
    bool fittingColumns = false;

    // One row per device: each device's first row stands for all its
    // replies, or its first with the MAC address once one has come; the
    // others are hidden. Kept only while that view is on.
    bool oneRowPerDevice = false;
    DistinctDevices devices;
    QList<const QTreeWidgetItem *> deviceRows;  // by device
    QSet<const QTreeWidgetItem *> repeatedRows;
    // Rows of devices that Keep searching no longer hears.
    QSet<const QTreeWidgetItem *> vanishedRows;

    DeviceMarks marks;
    // By IP address without padding, for marks that change; mostly one row.
    QHash<QString, QVarLengthArray<QTreeWidgetItem *, 2>> rowsAt;
};
