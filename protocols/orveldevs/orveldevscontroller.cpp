#include "orveldevscontroller.h"

#include "jsondata.h"
#include "orveldevsworker.h"

OrvelDevsController::OrvelDevsController()
{
    qRegisterMetaType<JsonData>("JsonData");
    worker = new OrvelDevsWorker;
    // TODO(settings flow): connect jsonSendGet to the worker's JsonSendGet
    // (automatic type, so it is queued once the worker has its thread).
}

int OrvelDevsController::typeId() const
{
    return DeviceType::OrvelDevs;
}

void OrvelDevsController::openSetupDialog(QWidget *, BaseDeviceInfo)
{
    // TODO(settings flow): unless a request is pending, create a hidden
    // OrvelDevsSetupDlg, show it on jsonArrived or delete it on tcpError, and
    // emit jsonSendGet with the device's address.
}

void OrvelDevsController::SettingsApplied(QString)
{
    // TODO(settings flow): show the "config.set" status in a non-blocking
    // information box.
}
