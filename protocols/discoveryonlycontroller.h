#pragma once

#include "basedevicecontroller.h"
#include "families.h"

// The window's half of a family that is only discovered, made from its row
// of the family table: its worker comes from the row's factory, and there is
// nothing to set up.
class DiscoveryOnlyController : public BaseDeviceController
{
public:
    explicit DiscoveryOnlyController(const Families::Family &family);

    int typeId() const override;
    void openSetupDialog(QWidget *parent, BaseDeviceInfo info) override;
    void SettingsApplied(QString msg) override;

private:
    qint32 code;
};
