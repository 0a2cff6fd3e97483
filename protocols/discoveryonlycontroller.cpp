/*
 * Builds a controller from a table row, keeping its code and a new worker but no reference to the
 * row.
 */
#include "discoveryonlycontroller.h"

DiscoveryOnlyController::DiscoveryOnlyController(const Families::Family &family)
    : code(family.code)
{
    worker = family.createWorker();
}

int DiscoveryOnlyController::typeId() const
{
    return code;
}

void DiscoveryOnlyController::openSetupDialog(QWidget *, BaseDeviceInfo)
{
}

void DiscoveryOnlyController::SettingsApplied(QString)
{
}
