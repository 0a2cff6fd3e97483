#pragma once

#include "basedevicecontroller.h"

class OrvelDevsController : public BaseDeviceController
{
    Q_OBJECT

public:
    OrvelDevsController();

    int typeId() const override;
    void openSetupDialog(QWidget *parent, BaseDeviceInfo info) override;

public slots:
    void SettingsApplied(QString msg) override;

signals:
    void jsonSendGet(QString);
};
