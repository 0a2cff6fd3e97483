#pragma once

#include "basedevicecontroller.h"

#include <QPointer>

class OrvelDevsSetupDlg;

class OrvelDevsController : public BaseDeviceController
{
    Q_OBJECT

public:
    OrvelDevsController();

    int typeId() const override;
    void openSetupDialog(QWidget *parent, BaseDeviceInfo info) override;
    void writeQuietly(const BaseDeviceInfo &device, const ConfigPtr &config, quint64 request) override;

public slots:
    void SettingsApplied(QString msg) override;

signals:
    void jsonSendGet(QString);
    void sendConfigGet(QString ip, quint64 request);
    void sendConfigSet(ConfigPtr config, quint64 request);

private:
    // The dialog whose config.get has not ended yet; no other setup starts
    // meanwhile, so no dialog can show, and write, another device's settings.
    QPointer<OrvelDevsSetupDlg> waitingDialog;
    quint64 lastConfigGet = 0;
    // The accepted dialog's config.set not ended yet: until then a new
    // request would take its connection and end it unseen.
    quint64 pendingWrite = 0;
    quint64 lastConfigSet = 0;
    // A quiet write's requests, its device and its settings.
    quint64 quietGet = 0;
    quint64 quietSet = 0;
    BaseDeviceInfo quietDevice;
    QSharedPointer<OrvelDevsConfig> quietConfig;
};
