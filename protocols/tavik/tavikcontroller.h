/*
 * Links the worker to a setup dialog whose accepted configuration is sent on by signal.
 */
#pragma once

#include "basedevicecontroller.h"

class TavikController : public BaseDeviceController
{
    Q_OBJECT

public:
    TavikController();

    int typeId() const override;
    void openSetupDialog(QWidget *parent, BaseDeviceInfo info) override;

public slots:
    void SettingsApplied(QString msg) override;
};
