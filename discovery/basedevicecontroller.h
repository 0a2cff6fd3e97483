#pragma once

#include "basedeviceinfo.h"
#include "interfacechoice.h"
#include "linkconfig.h"

#include <QHostAddress>
#include <QList>
#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QWaitCondition>

#include <functional>

class BaseDeviceWorker;
class QThread;
class QWidget;

// The families of one search opening their sockets: each, on its own
// thread, says it has and waits until all have, or until the time given
// for it has passed.
class SocketsOpening
{
public:
    SocketsOpening(int families, int waitMs);
    // Returns once every family has opened, or the time is over.
    void openedAndWait();
    // A family that opens nothing: the others need not wait for it.
    void skip();

private:
    QMutex mutex;
    QWaitCondition allOpened;
    int left = 0;
    QDeadlineTimer deadline;
};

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
    // Has the worker open its sockets for the coming search, on its thread
    // (BaseDeviceWorker::openSocketsAhead), and hold its start there until
    // every family of `opening` has.
    void openSocketsAhead(const QSharedPointer<SocketsOpening> &opening);

    // Addresses the worker's next probes also go to
    // (BaseDeviceWorker::setExtraTargets), before the next start.
    void setExtraTargets(const QList<QHostAddress> &targets);
    // A sentence the "Error" box adds until the next setup: why the device
    // being set up may be out of reach.
    void setErrorNote(const QString &note) { errorNote = note; }
    // Asked before settings are written to `address` on the device's behalf
    // (an OrvelDevs device takes them at the address it reports, which may
    // not be where it was found): false when nothing may be written there;
    // the guard has told the user why.
    using WriteGuard = std::function<bool(QWidget *parent, const BaseDeviceInfo &device, const QString &address)>;
    void setWriteGuard(const WriteGuard &guard) { writeGuard = guard; }
    // The guard's check without its box: why nothing may be written to
    // `address`, or an empty text.
    using WriteCheck = std::function<QString(const BaseDeviceInfo &device, const QString &address)>;
    void setWriteCheck(const WriteCheck &check) { writeCheck = check; }

    // Writes settings as the family's own setup writes them, the same bytes,
    // time-outs and log lines, but tells the outcome only by writeEnded, with
    // no box: for many devices, one after another. A family without
    // settings ends it failed.
    virtual void writeQuietly(const BaseDeviceInfo &device, const ConfigPtr &config, quint64 request);

public slots:
    virtual void SettingsApplied(QString msg) = 0;
    void ErrorOccurred(QString message);

signals:
    void start();
    void stop();
    void sendConfigToWorker(ConfigPtr config);
    void interfaceChoiceChanged(InterfaceChoice choice);
    void dataReady(BaseDeviceInfo info);
    // A quiet write's outcome: written, or why not (a text for people, which
    // may hold a device's own text).
    void writeEnded(quint64 request, bool written, QString text);

protected:
    // A settings outcome: an information box that deletes itself on close and
    // opens window-modal over the active window without blocking.
    static void showInformation(const QString &title, const QString &text, const QString &informativeText);

    // Ends the quiet write in progress; nothing when none is.
    void endQuietWrite(bool written, const QString &text);
    // Ends a quiet write that never started, once the caller has returned.
    void refuseQuietly(quint64 request, const QString &text);

    WriteGuard writeGuard;
    WriteCheck writeCheck;
    // The quiet write in progress, 0 when none: its outcomes open no box.
    quint64 quietRequest = 0;
    BaseDeviceWorker *worker = nullptr;
    QThread *thread = nullptr;

private:
    QString errorNote;
};
