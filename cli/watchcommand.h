#pragma once

#include "basedeviceinfo.h"
#include "clirequest.h"
#include "devicemarks.h"
#include "devicewatch.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

class BaseDeviceWorker;
class SearchLoop;

// Searches back to back over the chosen families until interrupted, and
// prints one line for each device that appears, changes or vanishes.
class WatchCommand : public QObject
{
    Q_OBJECT

public:
    explicit WatchCommand(const CliRequest &request, QObject *parent = nullptr);

    // Starts the first search; `finished` comes only with an interrupt.
    void start();

public slots:
    void interrupt();

signals:
    void finished(int exitStatus);
    // A search has run its full time and its events are printed.
    void searchEnded(qint64 searches);

private:
    enum class Event { Appeared, Changed, Vanished };

    void startSearch();
    void onFound(const BaseDeviceInfo &info);
    void onSearchEnded();
    void stopWorkers();
    // Prints the device's line with its marks now.
    void print(Event event, qint64 device, const QList<DeviceWatch::OldValue> &changes = {});
    // Marks the device by its reply; returns its old and new address where
    // the others' marks may have changed with it.
    QStringList mark(qint64 device, const BaseDeviceInfo &reply);
    void unmark(qint64 device);
    void printMarksChangedAt(const QString &address, qint64 except);
    QByteArray jsonLine(Event event, const QString &time, const BaseDeviceInfo &record, RecordWriter::Marks marks,
                        const QList<DeviceWatch::OldValue> &changes, const RecordWriter::Marks *marksBefore) const;
    QByteArray tableLine(Event event, const QDateTime &when, const BaseDeviceInfo &record, RecordWriter::Marks marks,
                         const QList<DeviceWatch::OldValue> &changes) const;

    CliRequest request;
    QList<BaseDeviceWorker *> workers;
    SearchLoop *search = nullptr;
    DeviceWatch watch;
    // Old-family devices heard without their MAC address: their line waits
    // for it, or for the end of the search.
    QSet<qint64> awaitingMac;
    // The marks as devices answer now: each device's entry is the record it
    // was last marked by, and the marks its last line showed.
    DeviceMarks marks;
    QHash<qint64, BaseDeviceInfo> markedRecords;
    QHash<qint64, RecordWriter::Marks> shownMarks;
    QHash<QString, QSet<qint64>> devicesAt;
    bool done = false;
};
