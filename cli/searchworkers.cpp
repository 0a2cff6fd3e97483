/*
 * Makes a worker for each requested family and starts them together. create() gives each one its
 * targets and interfaces, so its list can go straight to start(), which opens sockets on all
 * workers before it starts the first.
 */
#include "searchworkers.h"

#include "basedeviceworker.h"
#include "clirequest.h"
#include "console.h"
#include "families.h"

#include <QCoreApplication>

namespace SearchWorkers {

QList<BaseDeviceWorker *> create(const CliRequest &request, QObject *parent)
{
    QList<BaseDeviceWorker *> workers;
    for (const Families::Family &family : Families::all()) {
        // An empty list in the request means no filter.
        if (!request.families.isEmpty() && !request.families.contains(family.code))
            continue;
        BaseDeviceWorker *worker = family.createWorker();
        worker->setParent(parent);
        worker->setExtraTargets(request.targets);
        worker->setInterfaceChoice(request.interfaceChoice);
        workers.append(worker);
    }
    return workers;
}

void start(const QList<BaseDeviceWorker *> &workers)
{
    // Every family's sockets first: replies to the first probe are read only
    // once all have been sent, and a capped buffer fills meanwhile.
    for (BaseDeviceWorker *worker : workers)
        worker->openSocketsAhead();
    // A second loop, so no worker starts while another has yet to be asked to open its sockets.
    for (BaseDeviceWorker *worker : workers)
        worker->Start();
}

void warnIfBufferLimited()
{
    // A value of zero or less gives no warning.
    const int granted = BaseDeviceWorker::grantedReceiveBufferBytes();
    if (granted > 0 && granted < BaseDeviceWorker::receiveBufferBytes) {
        // Translated under ScanCommand's context, where the same text is used, so one translation
        // serves both.
        Console::errLine(QCoreApplication::translate(
                             "ScanCommand",
                             "warning: the system limits the receive buffer to %1 bytes (%2 asked); replies of many "
                             "devices answering at once may be lost. On Linux, raise net.core.rmem_max.")
                             .arg(granted)
                             .arg(BaseDeviceWorker::receiveBufferBytes));
    }
}

} // namespace SearchWorkers
