#pragma once

#include "basedeviceinfo.h"
#include "interfacechoice.h"
#include "linkconfig.h"
#include "searchloop.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

#include <functional>

class BaseDeviceController;
class QWidget;

// Runs a timed search over every device family and routes settings requests
// to the family that found the device.
class DeviceManager : public QObject
{
    Q_OBJECT

public:
    // How long one search runs; the window's progress bar fills over the same time.
    static constexpr int searchDurationMs = SearchLoop::defaultMs;

    explicit DeviceManager(QObject *parent = nullptr);
    ~DeviceManager() override;

    void addController(BaseDeviceController *controller);
    // For the searches that start after it; the one running keeps its sockets.
    void setInterfaceChoice(const InterfaceChoice &choice);
    void startSearch();
    void stopSearch();
    void openSetup(QWidget *parent, BaseDeviceInfo info);
    // As above; errorNote is added to the family's "Error" boxes until the
    // next setup (why the device may be out of reach).
    void openSetup(QWidget *parent, BaseDeviceInfo info, const QString &errorNote);
    // Addresses every family's probes also go to from the next search on.
    void setExtraTargets(const QList<QHostAddress> &targets);
    // Every family's check before it writes settings (BaseDeviceController::setWriteGuard).
    void setWriteGuard(const std::function<bool(QWidget *, const BaseDeviceInfo &, const QString &)> &guard);
    // The same check without its box, for quiet writes (BaseDeviceController::setWriteCheck).
    void setWriteCheck(const std::function<QString(const BaseDeviceInfo &, const QString &)> &check);
    // Has the device's family write the settings as its own setup does; the
    // outcome comes as writeEnded with the caller's request number.
    void writeQuietly(const BaseDeviceInfo &device, const ConfigPtr &config, quint64 request);

signals:
    void startAll();
    void stopAll();
    void interfaceChoiceChanged(InterfaceChoice choice);
    void dataReady(BaseDeviceInfo info);
    void searchEnded();
    void writeEnded(quint64 request, bool written, QString text);

private slots:
    void onGlobalTimeout();

private:
    QList<BaseDeviceController *> controllers;
    SearchLoop *search = nullptr;
};
