#include "devicemanager.h"

#include "basedevicecontroller.h"

#include <QDebug>
#include <QTimer>

namespace {

// Opening a family's sockets takes a millisecond or two; the families wait
// no longer than this for one another, even on a busy machine.
constexpr int socketsAheadWaitMs = 250;

} // namespace

DeviceManager::DeviceManager(QObject *parent)
    : QObject(parent)
    , search(new SearchLoop(searchDurationMs, this))
{
    connect(search, &SearchLoop::stopped, this, &DeviceManager::stopAll);
    connect(search, &SearchLoop::ended, this, &DeviceManager::onGlobalTimeout);
}

DeviceManager::~DeviceManager()
{
    qDebug() << "Shutdown.";
    // In order: each destructor joins its worker thread.
    for (BaseDeviceController *controller : std::as_const(controllers))
        delete controller;
    controllers.clear();
    // Also a child of this object; deleting it here takes it off the parent's list, so QObject
    // does not delete it again.
    delete search;
    search = nullptr;
}

void DeviceManager::addController(BaseDeviceController *controller)
{
    if (!controller)
        return;
    connect(controller, &BaseDeviceController::dataReady, this, &DeviceManager::dataReady);
    connect(controller, &BaseDeviceController::writeEnded, this, &DeviceManager::writeEnded);
    connect(this, &DeviceManager::startAll, controller, &BaseDeviceController::start);
    connect(this, &DeviceManager::stopAll, controller, &BaseDeviceController::stop);
    connect(this, &DeviceManager::interfaceChoiceChanged, controller, &BaseDeviceController::interfaceChoiceChanged);
    controllers.append(controller);
    controller->startWorkerThread();
}

void DeviceManager::setInterfaceChoice(const InterfaceChoice &choice)
{
    // Queued to each worker before any later start, so it opens its sockets by it.
    emit interfaceChoiceChanged(choice);
}

void DeviceManager::startSearch()
{
    search->start();
    // Every family's sockets are open before the first probe leaves: each
    // family opens its own on its thread, then waits there for the others
    // before it takes its start, so this thread waits for none of them. A
    // family busy elsewhere (an OrvelDevs setup waits up to 1 s for its
    // connection) opens its own when it starts, as the others' probes go.
    const auto opening = QSharedPointer<SocketsOpening>::create(int(controllers.size()), socketsAheadWaitMs);
    for (BaseDeviceController *controller : std::as_const(controllers))
        controller->openSocketsAhead(opening);
    emit startAll();
}

void DeviceManager::stopSearch()
{
    // stopAll follows through the search's `stopped`.
    search->stop();
}

void DeviceManager::openSetup(QWidget *parent, BaseDeviceInfo info)
{
    openSetup(parent, info, QString());
}

void DeviceManager::openSetup(QWidget *parent, BaseDeviceInfo info, const QString &errorNote)
{
    for (BaseDeviceController *controller : std::as_const(controllers)) {
        if (controller->typeId() == info.deviceType) {
            // Set even when empty, so a note from an earlier setup does not stay.
            controller->setErrorNote(errorNote);
            controller->openSetupDialog(parent, info);
            return;
        }
    }
}

void DeviceManager::setExtraTargets(const QList<QHostAddress> &targets)
{
    // Reaches the controllers added so far; one added later does not get these targets.
    for (BaseDeviceController *controller : std::as_const(controllers))
        controller->setExtraTargets(targets);
}

void DeviceManager::setWriteGuard(const std::function<bool(QWidget *, const BaseDeviceInfo &, const QString &)> &guard)
{
    for (BaseDeviceController *controller : std::as_const(controllers))
        controller->setWriteGuard(guard);
}

void DeviceManager::setWriteCheck(const std::function<QString(const BaseDeviceInfo &, const QString &)> &check)
{
    for (BaseDeviceController *controller : std::as_const(controllers))
        controller->setWriteCheck(check);
}

void DeviceManager::writeQuietly(const BaseDeviceInfo &device, const ConfigPtr &config, quint64 request)
{
    for (BaseDeviceController *controller : std::as_const(controllers)) {
        if (controller->typeId() == device.deviceType) {
            controller->writeQuietly(device, config, request);
            return;
        }
    }
    // After the caller has returned, as every outcome comes.
    QTimer::singleShot(0, this, [this, request] {
        emit writeEnded(request, false, tr("This family has no network settings."));
    });
}

void DeviceManager::onGlobalTimeout()
{
    // The search has logged its end and stopped every family already.
    emit searchEnded();
}
