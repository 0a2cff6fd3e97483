#pragma once

#include "basedeviceinfo.h"
#include "clirequest.h"
#include "devicemarks.h"
#include "distinctdevices.h"

#include <QHash>

#include <QList>
#include <QObject>

class BaseDeviceWorker;
class SearchLoop;
class QTimer;

// One timed search over the chosen families, with the window's workers on
// this thread, printing as the request asks.
class ScanCommand : public QObject
{
    Q_OBJECT

public:
    explicit ScanCommand(const CliRequest &request, QObject *parent = nullptr);

    // Starts the search; `finished` comes with the exit status.
    void start();

    // The table's note on a device's marks ("address conflict, outside …"),
    // empty without one; watch's table shows the same.
    static QString marksNote(RecordWriter::Marks marked);

public slots:
    void interrupt();

signals:
    void finished(int exitStatus);

private:
    void onFound(const BaseDeviceInfo &info);
    void printJsonLine(const BaseDeviceInfo &info);
    void printDeviceLine(qsizetype device);
    void reprintMarksChangedAt(const QString &ipAddress);
    void onSearchEnded();
    void stopWorkers();
    void finish(int exitStatus);
    void showProgress();
    void printTable(const QList<BaseDeviceInfo> &records) const;
    static QString deviceCount(int count);
    QString conflictCount() const;

    CliRequest request;
    QList<BaseDeviceWorker *> workers;
    SearchLoop *search = nullptr;
    QTimer *progressTimer = nullptr;
    DistinctDevices devices;
    QList<BaseDeviceInfo> replies;  // with --all: what the table or CSV will hold
    // JSON lines of old-family devices whose MAC address may still come.
    QList<qsizetype> awaitingMac;
    DeviceMarks marks;
    // JSON lines printed, by device, with the marks they carried: a device
    // whose marks change later (another device answers from its address)
    // gets its line again.
    QHash<qsizetype, RecordWriter::Marks> printedMarks;
    QHash<QString, QList<qsizetype>> printedAt;
    bool done = false;
};
