#include "devicemanager.h"

#include "basedevicecontroller.h"

#include <QDebug>
#include <QTimer>

DeviceManager::DeviceManager(QObject *parent)
    : QObject(parent)
    , timer(new QTimer(this))
{
    timer->setSingleShot(true);
    // A coarse timer may fire 5% early, before the 8 s progress bar is full.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &DeviceManager::onGlobalTimeout);
}

DeviceManager::~DeviceManager()
{
    qDebug() << "Shutdown.";
    // In order: each destructor joins its worker thread.
    for (BaseDeviceController *controller : std::as_const(controllers))
        delete controller;
    controllers.clear();
    delete timer;
    timer = nullptr;
}

void DeviceManager::addController(BaseDeviceController *controller)
{
    if (!controller)
        return;
    connect(controller, &BaseDeviceController::dataReady, this, &DeviceManager::dataReady);
    connect(this, &DeviceManager::startAll, controller, &BaseDeviceController::start);
    connect(this, &DeviceManager::stopAll, controller, &BaseDeviceController::stop);
    controllers.append(controller);
    controller->startWorkerThread();
}

void DeviceManager::startSearch()
{
    qDebug() << "Search started.";
    timer->start(searchDurationMs);
    emit startAll();
}

void DeviceManager::stopSearch()
{
    qDebug() << "Search stoped.";
    if (timer->isActive())
        timer->stop();
    emit stopAll();
}

void DeviceManager::openSetup(QWidget *parent, BaseDeviceInfo info)
{
    for (BaseDeviceController *controller : std::as_const(controllers)) {
        if (controller->typeId() == info.deviceType) {
            controller->openSetupDialog(parent, info);
            return;
        }
    }
}

void DeviceManager::onGlobalTimeout()
{
    qDebug() << "Search ended.";
    stopSearch();
    emit searchEnded();
}
