#include "tavikcontroller.h"

#include "tavikworker.h"

TavikController::TavikController()
{
    worker = new TavikWorker;
}

int TavikController::typeId() const
{
    return DeviceType::Tavik;
}

void TavikController::openSetupDialog(QWidget *, BaseDeviceInfo)
{
    // TODO(settings flow): open a TavikSetupDlg for the device (delete on
    // close, filled with setDeviceInfo, window-modal via open()) and emit
    // sendConfigToWorker with its config() when it is accepted.
}

void TavikController::SettingsApplied(QString)
{
    // TODO(settings flow): tell the user in a non-blocking information box
    // that the device with this serial number must be rebooted.
}
