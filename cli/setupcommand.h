#pragma once

#include "clirequest.h"
#include "jsondata.h"
#include "orveldevs/orveldevsworker.h"

#include <QList>
#include <QObject>

#include <optional>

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
    // The outcome goes to `ended` alone, not to the console: apply writes
    // its own table of them.
    void setReportOnly(bool reportOnly) { reportsOnly = reportOnly; }

public slots:
    void interrupt();

signals:
    // With the line that says how it ended, before `finished`.
    void ended(int exitStatus, const QString &line);
    void finished(int exitStatus);
    // Every OrvelDevs reply of one whole look at an address, from any
    // address: apply sees in it which devices it wrote are silent.
    void listened(const QList<BaseDeviceInfo> &replies);

private:
    void startTavik();
    void startOrvelDevs();
    void checkAddress();
    // Who answers from `address`, for addressCheckMs; then `checked` runs.
    void listenAt(const QString &address, void (SetupCommand::*checked)());
    void onAddressChecked();
    void onReportedAddressChecked();
    void onSettingsArrived(quint64 answered, const JsonData &data);
    void writeSettings();
    void onOrvelDevsApplied(quint64 answered, const QString &status);
    void onOrvelDevsFailed(quint64 failed, OrvelDevsWorker::Failure reason, const QString &message);
    void succeed(const QString &line);
    void fail(int exitStatus, const QString &line);

    CliRequest request;
    TavikWorker *tavik = nullptr;
    OrvelDevsWorker *orvelDevs = nullptr;
    QTimer *confirmationTimer = nullptr;
    QString listenedAt;  // the address the check listens at
    QList<BaseDeviceInfo> answeredAtAddress;  // the check's replies from it
    QList<BaseDeviceInfo> heardInCheck;       // and from anywhere
    // The device the check found at the typed address, if one answered.
    std::optional<BaseDeviceInfo> checkedDevice;
    JsonData reported;  // the device's settings, as config.get gave them
    QString writeAddress;  // where config.set goes: the address the device reports
    quint64 orvelRequest = 0;  // the request under way; a late outcome of an earlier one is not ours
    bool done = false;
    bool reportsOnly = false;
};
