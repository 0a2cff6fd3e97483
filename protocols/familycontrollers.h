#pragma once

#include <QList>

class BaseDeviceController;

namespace FamilyControllers {

// The window's controllers, new and without a parent, in the order they are
// added: the four families' own (old, new, Tavik, OrvelDevs), then one
// discovery-only controller for every other family of the table, in search
// order.
QList<BaseDeviceController *> create();

} // namespace FamilyControllers
