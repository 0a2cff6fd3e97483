#include "old/oldprotocolcontroller.h"

#include "old/oldprotocolworker.h"

OldProtocolController::OldProtocolController()
{
    worker = new OldProtocolWorker;
}

int OldProtocolController::typeId() const
{
    return DeviceType::OldProtocol;
}

// The family has no settings the system can change.
void OldProtocolController::openSetupDialog(QWidget *, BaseDeviceInfo)
{
}

void OldProtocolController::SettingsApplied(QString)
{
}
