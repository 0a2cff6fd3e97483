#pragma once

#include "basedeviceinfo.h"
#include "devicewatch.h"

#include <QHash>
#include <QObject>
#include <QSet>

class DeviceList;
class QTreeWidget;
class QTreeWidgetItem;

// The window's list while "Keep searching" is on: one row per device, kept
// from search to search and updated when the device is heard again; devices
// first heard after the watch began marked until selected; devices not heard
// in the last two searches greyed.
class ListWatch : public QObject
{
    Q_OBJECT

public:
    // Searches in a row without a reply before a row greys.
    static constexpr int missedLimit = 2;

    ListWatch(DeviceList *list, QTreeWidget *tree);

    bool isActive() const { return active; }
    // Takes the rows the list holds as devices already known, one row each,
    // as heard in the running search (or the last one).
    void begin();
    // Back to the list as it is without watching: rows stay, marks go.
    void end();

    void searchStarted();
    void heard(const BaseDeviceInfo &info);
    // The search ran its full time; one stopped early proves no absence.
    void searchEnded();

    // ", 1 new, 2 not heard since 10:42:13", or empty when neither.
    QString summary() const;
    qsizetype newCount() const { return newDevices.size(); }
    qsizetype notHeardCount() const { return notHeard.size(); }

signals:
    void summaryChanged();

private:
    enum class Mark { None, New, NotHeard };
    void add(const BaseDeviceInfo &info, bool isNew);
    void setMark(qint64 device, Mark mark);
    void onSelectionChanged();

    DeviceList *list = nullptr;
    QTreeWidget *tree = nullptr;
    bool active = false;
    DeviceWatch watch;
    // Replies of this search and before are the devices known at the start.
    qint64 knownUntilSearch = 0;
    QHash<qint64, QTreeWidgetItem *> rows;
    QHash<const QTreeWidgetItem *, qint64> deviceOfRow;
    QSet<qint64> newDevices;
    QSet<qint64> notHeard;
};
