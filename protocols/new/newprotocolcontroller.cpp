#include "new/newprotocolcontroller.h"

#include "new/newprotocolworker.h"

NewProtocolController::NewProtocolController()
{
    worker = new NewProtocolWorker;
}

int NewProtocolController::typeId() const
{
    return DeviceType::NewProtocol;
}

// The family has no settings the system can change.
void NewProtocolController::openSetupDialog(QWidget *, BaseDeviceInfo)
{
}

void NewProtocolController::SettingsApplied(QString)
{
}
