/*
 * Makes the window's controllers in two passes: the families with a class of their own first, then
 * the table rows still unserved. The caller takes over the returned objects.
 */
#include "familycontrollers.h"

#include "discoveryonlycontroller.h"
#include "families.h"
#include "new/newprotocolcontroller.h"
#include "old/oldprotocolcontroller.h"
#include "orveldevs/orveldevscontroller.h"
#include "tavik/tavikcontroller.h"

#include <QSet>

QList<BaseDeviceController *> FamilyControllers::create()
{
    // A family with a controller of its own gets it here, in this order.
    QList<BaseDeviceController *> controllers = {new OldProtocolController, new NewProtocolController,
                                                 new TavikController, new OrvelDevsController};
    // Filled from the controllers' own typeId(), so a family served above does not get a second
    // controller, and with it a second worker.
    QSet<int> served;
    for (const BaseDeviceController *controller : std::as_const(controllers))
        served.insert(controller->typeId());
    for (const Families::Family &family : Families::all()) {
        if (!served.contains(family.code))
            controllers.append(new DiscoveryOnlyController(family));
    }
    return controllers;
}
