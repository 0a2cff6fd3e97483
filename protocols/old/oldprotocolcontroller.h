/*
 * Connects the old discovery worker to the common controller interface; its two settings handlers
 * do nothing.
 */
#pragma once

#include "basedevicecontroller.h"

class OldProtocolController : public BaseDeviceController
{
public:
    OldProtocolController();

    int typeId() const override;
    void openSetupDialog(QWidget *parent, BaseDeviceInfo info) override;
    void SettingsApplied(QString msg) override;
};
