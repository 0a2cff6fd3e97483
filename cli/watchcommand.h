#pragma once

#include "basedeviceinfo.h"
#include "clirequest.h"
#include "devicewatch.h"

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
    void print(Event event, const BaseDeviceInfo &record, const QList<DeviceWatch::OldValue> &changes = {});
    QByteArray jsonLine(Event event, const QString &time, const BaseDeviceInfo &record,
                        const QList<DeviceWatch::OldValue> &changes) const;
    QByteArray tableLine(Event event, const QDateTime &when, const BaseDeviceInfo &record,
                         const QList<DeviceWatch::OldValue> &changes) const;

    CliRequest request;
    QList<BaseDeviceWorker *> workers;
    SearchLoop *search = nullptr;
    DeviceWatch watch;
    // Old-family devices heard without their MAC address: their line waits
    // for it, or for the end of the search.
    QSet<qint64> awaitingMac;
    bool done = false;
};
