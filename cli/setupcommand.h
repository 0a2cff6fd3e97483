#pragma once

#include "clirequest.h"
#include "jsondata.h"
#include "orveldevs/orveldevsworker.h"

#include <QObject>

class QTimer;
class TavikWorker;

// get and set: one exchange with one device through the window's own
// workers, ending in one line and an exit status.
class SetupCommand : public QObject
{
    Q_OBJECT

public:
    explicit SetupCommand(const CliRequest &request, QObject *parent = nullptr);

    void start();

public slots:
    void interrupt();

signals:
    void finished(int exitStatus);

private:
    void startTavik();
    void startOrvelDevs();
    void onSettingsArrived(const JsonData &data);
    void onOrvelDevsApplied(const QString &status);
    void onRequestFailed();
    void reportFailure();
    void succeed(const QString &line);
    void fail(int exitStatus, const QString &line);

    CliRequest request;
    TavikWorker *tavik = nullptr;
    OrvelDevsWorker *orvelDevs = nullptr;
    QTimer *confirmationTimer = nullptr;
    int phase = 0;  // counts the requests, so a late outcome finds its own
    bool failureReported = false;
    QString deviceMessage;
    bool done = false;
};
