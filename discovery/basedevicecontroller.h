#pragma once

#include "basedeviceinfo.h"
#include "interfacechoice.h"
#include "linkconfig.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

class BaseDeviceWorker;
class QThread;
class QWidget;

// Main-thread half of one device family: owns the worker and its thread and
// shows the worker's errors to the user.
class BaseDeviceController : public QObject
{
    Q_OBJECT

public:
    BaseDeviceController();
    ~BaseDeviceController() override;

    virtual int typeId() const = 0;
    virtual void openSetupDialog(QWidget *parent, BaseDeviceInfo info) = 0;

    void startWorkerThread();

    // Addresses the worker's next probes also go to
    // (BaseDeviceWorker::setExtraTargets), before the next start.
    void setExtraTargets(const QList<QHostAddress> &targets);
    // A sentence the "Error" box adds until the next setup: why the device
    // being set up may be out of reach.
    void setErrorNote(const QString &note) { errorNote = note; }

public slots:
    virtual void SettingsApplied(QString msg) = 0;
    void ErrorOccurred(QString message);

signals:
    void start();
    void stop();
    void sendConfigToWorker(ConfigPtr config);
    void interfaceChoiceChanged(InterfaceChoice choice);
    void dataReady(BaseDeviceInfo info);

protected:
    // A settings outcome: an information box that deletes itself on close and
    // opens window-modal over the active window without blocking.
    static void showInformation(const QString &title, const QString &text, const QString &informativeText);

    BaseDeviceWorker *worker = nullptr;
    QThread *thread = nullptr;

private:
    QString errorNote;
};
