/*
 * Ties the window to the new protocol's worker; setup requests and confirmations are ignored.
 */
#pragma once

#include "basedevicecontroller.h"

class NewProtocolController : public BaseDeviceController
{
public:
    NewProtocolController();

    int typeId() const override;
    void openSetupDialog(QWidget *parent, BaseDeviceInfo info) override;
    void SettingsApplied(QString msg) override;
};
